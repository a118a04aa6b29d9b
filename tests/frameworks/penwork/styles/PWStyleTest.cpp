// Styles: undo of renderer and style changes, clients, notifications, the lock, opacity,
// archiving, copies, the class-wide switches and swatches.
#include "platform/foundation/UserDefaults.h"
#include <gtest/gtest.h>

#include "StylesTestSupport.h"

#include "frameworks/penwork/renderers/PWImageAdornment.h"
#include "frameworks/penwork/renderers/PWTextAdornment.h"
#include "frameworks/penwork/styles/PWFill.h"
#include "frameworks/penwork/styles/PWStroke.h"
#include "frameworks/penwork/styles/PWStyle.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UndoManager.h"

#include <cmath>
#include <limits>

namespace {

using styles_test::PathShape;

// Counts notifications of one name from one sender for the life of the fixture.
class NotificationCount {
public:
    // Observes one notification name from one sender. The token addObserver returns is kept so
    // that the destructor can remove the observer, and the count stops changing once the object is
    // gone.
    NotificationCount(const QString& name, const pf::Reflective* sender)
        : m_token(pf::NotificationCenter::defaultCenter().addObserver(name, sender,
                                                                      [this](const pf::Notification&) { ++count; }))
    {
    }
    ~NotificationCount() { pf::NotificationCenter::defaultCenter().removeObserver(m_token); }
    int count = 0;

private:
    quint64 m_token;
};

// A style client that records each will and did message as a string, together with its key path.
class RecordingClient : public PWStyleClient {
public:
    QStringList messages;
    // 999 marks an index the style has not yet assigned.
    unsigned index = 999;
    void styleWillChange(PWStyle&, const QString& keyPath) override { messages << "will:" + keyPath; }
    void styleDidChange(PWStyle&, const QString& keyPath) override { messages << "did:" + keyPath; }
    unsigned clientIndex() const override { return index; }
    void setClientIndex(unsigned i) override { index = i; }
};

// A style of a fill and a stroke, recording its undo explicitly grouped.
struct UndoableStyle {
    // The undo manager is declared first, so it is destroyed last and outlives the style, which
    // holds only a raw pointer to it.
    pf::Ref<pf::UndoManager> undo = std::make_shared<pf::UndoManager>();
    pf::Ref<PWStyle> style = PWStyle::styleWithFillColour(pf::Color::red(), pf::Color::blue());
    // value(0) gives a null Ref, not an assertion, when no renderer of that class exists.
    pf::Ref<PWFill> fill = style->renderersOfClass<PWFill>().value(0);
    pf::Ref<PWStroke> stroke = style->renderersOfClass<PWStroke>().value(0);

    UndoableStyle()
    {
        // With grouping by event off, only the explicit groups made by step record actions, so
        // each step is exactly one undo.
        undo->setGroupsByEvent(false);
        style->setUndoManager(undo.get());
    }
    // Wraps one change in its own undo group.
    void step(const std::function<void()>& change)
    {
        undo->beginUndoGrouping();
        change();
        undo->endUndoGrouping();
    }
};

TEST(StylesStyleUndo, RendererChangeUndoesUnderItsKindName)
{
    UndoableStyle s;
    s.step([&] { s.stroke->setWidth(4.0); });
    // The action name joins the renderer's kind with the property changed.
    EXPECT_EQ(s.undo->undoActionName(), "Stroke Width");
    s.step([&] { s.fill->setColour(pf::Color::green()); });
    EXPECT_EQ(s.undo->undoActionName(), "Fill Colour");

    // Undo runs in reverse: the fill colour first, then the width.
    s.undo->undo();
    EXPECT_EQ(s.fill->colour(), pf::Color::red());
    s.undo->undo();
    // 1.0 is the width the stroke had when styleWithFillColour made it.
    EXPECT_EQ(s.stroke->width(), 1.0);
    s.undo->redo();
    EXPECT_EQ(s.stroke->width(), 4.0);

    // No message and no undo for a value that does not change.
    const int steps = s.undo->numberOfUndoActions();
    // Setting the width it already has records nothing.
    s.step([&] { s.stroke->setWidth(4.0); });
    EXPECT_EQ(s.undo->numberOfUndoActions(), steps);
}

TEST(StylesStyleUndo, DragOfSmallChangesUndoesInOneAction)
{
    UndoableStyle s;
    // Nine width changes, 1.5 to 6.0, fall in one group, so one undo takes the width back to 1.0.
    s.step([&] {
        for (double width = 1.5; width <= 6.0; width += 0.5)
            s.stroke->setWidth(width);
    });
    s.undo->undo();
    EXPECT_EQ(s.stroke->width(), 1.0);
}

TEST(StylesStyleUndo, ShadowEditedInPlaceUndoesToItsOldValues)
{
    UndoableStyle s;
    s.step([&] { s.stroke->setShadow(PWStyle::defaultShadow()); });
    const double blur = s.stroke->shadow()->shadowBlurRadius();
    s.step([&] {
        // notifyWillChange returns true when the change may go ahead, and false when locked, as
        // the lock test shows. Here it records the shadow before it is edited in place.
        ASSERT_TRUE(s.stroke->notifyWillChange("shadow"));
        s.stroke->shadow()->setShadowBlurRadius(blur + 10.0);
        // The will and did calls bracket the in-place edit, so undo can bring back the blur
        // recorded before it.
        s.stroke->notifyDidChange("shadow");
    });
    EXPECT_EQ(s.undo->undoActionName(), "Stroke Shadow");
    s.undo->undo();
    EXPECT_EQ(s.stroke->shadow()->shadowBlurRadius(), blur);

    // A key path into the shadow undoes through key-value coding.
    s.step([&] {
        // A key path into the shadow works the same way, through key-value coding.
        ASSERT_TRUE(s.stroke->notifyWillChange("shadow.shadowBlurRadius"));
        s.stroke->shadow()->setShadowBlurRadius(1.0);
        s.stroke->notifyDidChange("shadow.shadowBlurRadius");
    });
    s.undo->undo();
    EXPECT_EQ(s.stroke->shadow()->shadowBlurRadius(), blur);
}

TEST(StylesStyleUndo, RenderListAndStylePropertiesUndo)
{
    UndoableStyle s;
    // A nested group of renderers, added to the style.
    auto inner = std::make_shared<PWRastGroup>();
    s.step([&] { s.style->addRenderer(inner); });
    auto deep = std::make_shared<PWStroke>();
    s.step([&] { inner->addRenderer(deep); });
    // A change to a renderer two containers deep is still recorded on the style's undo manager.
    s.step([&] { deep->setColour(pf::Color::green()); }); // two groups down
    s.step([&] { s.stroke->removeFromContainer(); });
    s.step([&] { s.style->setOpacity(0.25); });
    s.step([&] { s.style->setName("Sea"); });
    EXPECT_EQ(s.undo->undoActionName(), "Rename Style");

    s.undo->undo();
    EXPECT_EQ(s.style->name(), "");
    s.undo->undo();
    EXPECT_EQ(s.style->opacity(), 1.0);
    s.undo->undo();
    // The same stroke object comes back at index 1, between the fill at 0 and the group at 2.
    EXPECT_EQ(s.style->indexOfRenderer(s.stroke.get()), 1); // the very renderer is back
    EXPECT_EQ(s.stroke->container(), s.style.get());
    s.undo->undo();
    // This is the colour deep had when it was made.
    EXPECT_EQ(deep->colour(), pf::Color::black());
    s.undo->undo();
    EXPECT_EQ(inner->count(), 0);
    s.undo->undo();
    // The style is back to its fill and stroke, and the group no longer has a container.
    EXPECT_EQ(s.style->count(), 2);
    EXPECT_EQ(inner->container(), nullptr);
}

TEST(StylesStyleClients, ClientsAndNotificationsHearEveryChange)
{
    auto style = PWStyle::styleWithFillColour(pf::Color::red(), pf::Color::blue());
    RecordingClient first;
    RecordingClient second;
    style->addClient(&first);
    style->addClient(&second);
    // Adding a client a second time does not make a second entry.
    style->addClient(&first);
    EXPECT_EQ(style->countOfClients(), 2);
    // Each client gets its own index.
    EXPECT_NE(first.index, second.index);

    NotificationCount changed(kPWStyleDidChangeNotification, style.get());
    NotificationCount renamed(kPWStyleNameChangedNotification, style.get());
    NotificationCount locks(kPWStyleLockStateChangedNotification, style.get());
    const double stamp = style->lastModificationTimestamp();

    style->renderersOfClass<PWStroke>().first()->setWidth(2.0);
    style->setName("Lake");
    // A second setName with the same value sends no message and no notification.
    style->setName("Lake");
    EXPECT_EQ(first.messages, (QStringList{"will:width", "did:width", "will:name", "did:name"}));
    // Both changes, width and name, post a did-change notification.
    EXPECT_EQ(changed.count, 2);
    EXPECT_EQ(renamed.count, 1);
    EXPECT_GE(style->lastModificationTimestamp(), stamp);

    style->removeClient(&second);
    // Locking posts one lock notification. second was removed first, so it keeps the four messages
    // it had.
    style->setLocked(true);
    EXPECT_EQ(locks.count, 1);
    EXPECT_EQ(second.messages.size(), 4);
}

TEST(StylesStyleClients, ManyClientsComeAndGoAndTheRestStillHearEveryChange)
{
    // Enough clients come and go for the list to be tidied several times.
    auto style = PWStyle::styleWithFillColour(pf::Color::red(), pf::Color::blue());
    // The vector is never resized, so the client pointers given to the style stay valid.
    std::vector<RecordingClient> clients(200);
    for (RecordingClient& client : clients)
        style->addClient(&client);
    // Only every fifth client stays, 40 of the 200.
    for (size_t i = 0; i < clients.size(); ++i)
        if (i % 5 != 0)
            style->removeClient(&clients[i]);
    style->removeClient(&clients[1]); // already gone
    // The 40 kept clients plus client 7, back again, make 41.
    style->addClient(&clients[7]); // back again
    EXPECT_EQ(style->countOfClients(), 41);

    style->setName("Lake");
    for (size_t i = 0; i < clients.size(); ++i) {
        SCOPED_TRACE(i);
        const bool kept = i % 5 == 0 || i == 7;
        // Each remaining client hears the rename as one will and one did message.
        EXPECT_EQ(clients[i].messages.size(), kept ? 2 : 0);
    }
    EXPECT_GT(clients[7].index, clients[195].index); // re-added clients come last
    for (RecordingClient& client : clients)
        style->removeClient(&client);
    EXPECT_EQ(style->countOfClients(), 0);
}

TEST(StylesStyleClients, ClientsAreFoundAsWellBeforeAndAfterTheStyleIndexesThem)
{
    // Few clients are looked for in order, more in a table: counts on either side of the switch,
    // with clients gone before it.
    for (const size_t count : {size_t(1), size_t(8), size_t(9), size_t(12), size_t(40)}) {
        SCOPED_TRACE(count);
        auto style = PWStyle::styleWithFillColour(pf::Color::red(), pf::Color::blue());
        // One client more than needed, never added, to check lookups of a stranger.
        std::vector<RecordingClient> clients(count + 1); // the last is never added
        for (size_t i = 0; i < count; ++i) {
            style->addClient(&clients[i]);
            // Adding a client at i % 3 == 1 removes the one just before it. With 8 clients, 0, 3
            // and 6 go, and 1, 2, 4, 5 and 7 stay.
            if (i % 3 == 1)
                style->removeClient(&clients[i - 1]);
        }
        // The last client is already there, so adding it again changes nothing.
        style->addClient(&clients[count - 1]); // already there
        style->removeClient(&clients[count]); // never added
        // Removing null is ignored.
        style->removeClient(nullptr);
        size_t kept = 0;
        for (size_t i = 0; i < count; ++i) {
            // A client at i % 3 == 0 is removed only if a later one was added, so with a count of
            // 1, client 0 stays.
            const bool expected = !(i % 3 == 0 && i + 1 < count);
            EXPECT_EQ(style->hasClient(&clients[i]), expected) << i;
            kept += expected;
        }
        EXPECT_FALSE(style->hasClient(&clients[count]));
        EXPECT_EQ(style->countOfClients(), int(kept));
        style->setName("Lake");
        // Only clients still in the list receive the rename's two messages.
        for (size_t i = 0; i <= count; ++i)
            EXPECT_EQ(clients[i].messages.size(), style->hasClient(&clients[i]) ? 2u : 0u) << i;
    }
}

TEST(StylesStyleLock, LockedStyleRefusesEveryChangeButItsLock)
{
    auto style = PWStyle::styleWithFillColour(pf::Color::red(), pf::Color::blue());
    auto stroke = style->renderersOfClass<PWStroke>().first();
    RecordingClient client;
    style->addClient(&client);
    style->setLocked(true);
    client.messages.clear();

    // The style's lock reaches its renderers.
    EXPECT_TRUE(stroke->locked());
    stroke->setWidth(9.0);
    style->setOpacity(0.5);
    style->setName("Changed");
    style->addRenderer(std::make_shared<PWFill>());
    stroke->removeFromContainer();
    // notifyWillChange reports false while locked, so an in-place edit cannot begin.
    EXPECT_FALSE(stroke->notifyWillChange("shadow"));
    EXPECT_EQ(stroke->width(), 1.0);
    EXPECT_EQ(style->opacity(), 1.0);
    EXPECT_EQ(style->name(), "");
    EXPECT_EQ(style->count(), 2);
    // A refused change sends no message to clients.
    EXPECT_TRUE(client.messages.isEmpty());

    style->setLocked(false);
    stroke->setWidth(9.0);
    EXPECT_EQ(stroke->width(), 9.0);
}

TEST(StylesStyleProperties, OpacityIsClampedAndNaNRefused)
{
    PWStyle style;
    // Opacity is clamped to the range 0 to 1.
    style.setOpacity(1.7);
    EXPECT_EQ(style.opacity(), 1.0);
    style.setOpacity(-0.2);
    EXPECT_EQ(style.opacity(), 0.0);
    style.setOpacity(std::numeric_limits<double>::quiet_NaN());
    // After NaN, the opacity reads 0, not NaN.
    EXPECT_EQ(style.opacity(), 0.0);
    QVariant value = 3.0;
    // validateValue clamps the proposed value in place and accepts it.
    EXPECT_TRUE(style.validateValue(&value, "opacity", nullptr));
    EXPECT_EQ(value.toDouble(), 1.0);
}

TEST(StylesStyleRendering, OpacityCompositesTheRenderersAsOneLayer)
{
    // A fill under a wide stroke of the same colour: drawn as one layer at half opacity, the
    // overlap is no darker than the rest.
    auto style = PWStyle::styleWithFillColour(pf::Color::black(), pf::Color());
    style->addRenderer(PWStroke::strokeWithWidth(10.0, pf::Color::black()));
    style->setOpacity(0.5);
    const PathShape shape = PathShape::rect(QRectF(15, 15, 30, 30));
    const QImage image = styles_test::renderToImage([&] { style->render(shape); });
    // (16, 30) is inside the square and within the stroke's 10-to-20 band, so both renderers cover
    // it.
    const int overlap = qGray(image.pixel(16, 30));
    const int fillOnly = qGray(image.pixel(30, 30));
    const int strokeOnly = qGray(image.pixel(12, 30));
    // Black at half opacity over white gives a grey near 128. Were each renderer blended on its
    // own, the overlap would come out darker.
    EXPECT_NEAR(overlap, 128, 3);
    EXPECT_NEAR(fillOnly, overlap, 2);
    EXPECT_NEAR(strokeOnly, overlap, 2);
    // (5, 5) is outside both the fill and the stroke.
    EXPECT_EQ(qGray(image.pixel(5, 5)), 255);
}

TEST(StylesStyleRendering, PlaceholderSwitchDrawsOnlyTheOutline)
{
    auto style = PWStyle::styleWithFillColour(pf::Color::red(), pf::Color());
    // Edges on pixel centres, so that the antialiased hairline covers whole pixels.
    const PathShape shape = PathShape::rect(QRectF(10.5, 10.5, 30, 30));
    // The switch is class-wide, so it is turned off again straight after the draw, before other
    // tests run.
    PWStyle::setShouldSubstitutePlaceholderStyle(true);
    const QImage image = styles_test::renderToImage([&] { style->render(shape); });
    PWStyle::setShouldSubstitutePlaceholderStyle(false);
    EXPECT_EQ(image.pixelColor(25, 25), QColor(Qt::white));
    // The outline is drawn black at the square's left edge; the red fill inside is not drawn.
    EXPECT_EQ(image.pixelColor(10, 25), QColor(Qt::black));
}

TEST(StylesStyleArchive, RoundTripKeepsRenderersDashShadowAndIdentity)
{
    auto style = PWStyle::styleWithFillColour(pf::Color::fromHexString("#AAD0E5"), pf::Color::fromHexString("#333333"));
    auto stroke = style->renderersOfClass<PWStroke>().first();
    stroke->setWidth(2.5);
    stroke->setLineCapStyle(pf::BezierPath::LineCap::Round);
    stroke->setDash(PWStrokeDash::dashWithPattern({3, 1, 1, 1}, 4));
    stroke->dash()->setPhase(0.5);
    stroke->setShadow(PWStyle::defaultShadow());
    stroke->setLateralOffset(-1.0);
    stroke->setClipping(PWStroke::ClipInside);
    style->renderersOfClass<PWFill>().first()->setEnabled(false);
    style->setName("Water");
    style->setOpacity(0.75);
    style->setUserDescription("Lakes and rivers");
    style->setString("label");
    // The style is locked last, since a locked style refuses the setters above.
    style->setLocked(true);

    pf::Error error;
    const QByteArray data = pf::KeyedArchiver::archivedData(style);
    auto read = pf::KeyedUnarchiver::unarchiveObjectOfClass<PWStyle>(data, &error);
    ASSERT_TRUE(read) << error.description().toStdString();
    // isEqual fails for a copy with a new key, as the copies test shows, but holds here because
    // the archive keeps uniqueKey.
    EXPECT_TRUE(read->isEqualToStyle(style.get()));
    EXPECT_TRUE(read->isEqual(style.get()));
    EXPECT_EQ(read->uniqueKey(), style->uniqueKey());
    EXPECT_EQ(read->name(), "Water");
    EXPECT_EQ(read->userDescription(), "Lakes and rivers");
    EXPECT_EQ(read->string(), "label");
    EXPECT_TRUE(read->locked());
    auto readStroke = read->renderersOfClass<PWStroke>().value(0);
    ASSERT_TRUE(readStroke);
    ASSERT_TRUE(readStroke->dash());
    EXPECT_EQ(readStroke->dash()->pattern(), (QList<double>{3, 1, 1, 1}));
    EXPECT_EQ(readStroke->dash()->phase(), 0.5);
    EXPECT_EQ(readStroke->container(), read.get());
    EXPECT_TRUE(readStroke->locked());

    // A changed renderer makes the styles look different.
    read->setLocked(false);
    readStroke->setWidth(1.0);
    EXPECT_FALSE(read->isEqualToStyle(style.get()));
}

TEST(StylesStyleArchive, SharingFlagIsReadBackAndOlderArchivesStayShared)
{
    for (const bool sharable : {false, true}) {
        auto style = PWStyle::styleWithFillColour(pf::Color::red(), pf::Color::black());
        // Both values of the flag must come back as set.
        style->setStyleSharable(sharable);
        auto read =
            pf::KeyedUnarchiver::unarchiveObjectOfClass<PWStyle>(pf::KeyedArchiver::archivedData(style), nullptr);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->styleSharable(), sharable);
    }

    // An archive written before the flag was stored: the key spelt otherwise, same length.
    auto style = PWStyle::styleWithFillColour(pf::Color::red(), pf::Color::black());
    style->setStyleSharable(false);
    QByteArray data = pf::KeyedArchiver::archivedData(style);
    ASSERT_TRUE(data.contains("pw_style_styleSharable"));
    data.replace("pw_style_styleSharable", "pw_style_oldUnusedKeyX");
    pf::Error error;
    auto read = pf::KeyedUnarchiver::unarchiveObjectOfClass<PWStyle>(data, &error);
    ASSERT_TRUE(read) << error.description().toStdString();
    // Without the stored flag, the style reads back sharable, though it was written unsharable.
    EXPECT_TRUE(read->styleSharable());
}

TEST(StylesStyleArchive, DamagedArchiveFailsWithAnError)
{
    pf::Error error;
    QByteArray data = pf::KeyedArchiver::archivedData(PWStyle::defaultStyle());
    // Cutting the archive in half leaves it unreadable.
    data.truncate(data.size() / 2);
    EXPECT_EQ(pf::KeyedUnarchiver::unarchiveObjectOfClass<PWStyle>(data, &error), nullptr);
    EXPECT_FALSE(error.isNull());
}

// Names copies "<name> copy"; counts its calls.
class SuffixNameProvider : public PWStyleNameProvider {
public:
    // Counts how many copies asked the provider for a name.
    int calls = 0;
    QString nameForCopyOfStyle(const PWStyle& style) override
    {
        ++calls;
        return style.name() + " copy";
    }
};

TEST(StylesStyleCopies, CopiesAreIndependentAndNamedByTheProvider)
{
    auto style = PWStyle::styleWithFillColour(pf::Color::red(), pf::Color::blue());
    style->setName("Road");
    style->setLocked(true);
    RecordingClient client;
    style->addClient(&client);

    SuffixNameProvider provider;
    PWStyle::setNameProvider(&provider);
    auto copied = std::static_pointer_cast<PWStyle>(style->mutableCopy());
    // Disabling twice and enabling once leaves the provider disabled, so the next copy keeps the
    // name "Road".
    PWStyle::disableNameProvider();
    PWStyle::disableNameProvider();
    PWStyle::enableNameProvider();
    auto unnamed = std::static_pointer_cast<PWStyle>(style->copy());
    PWStyle::enableNameProvider();
    PWStyle::enableNameProvider(); // one too many must not switch it off for good
    auto again = std::static_pointer_cast<PWStyle>(style->copy());
    // A clone keeps its name and its lock, and does not call the provider.
    auto cloned = style->clone();
    PWStyle::setNameProvider(nullptr);

    EXPECT_EQ(copied->name(), "Road copy");
    EXPECT_EQ(unnamed->name(), "Road");
    EXPECT_EQ(again->name(), "Road copy");
    EXPECT_EQ(cloned->name(), "Road");
    EXPECT_EQ(provider.calls, 2); // a clone keeps its name without taking one of the provider's
    EXPECT_TRUE(cloned->locked());
    // Copies come out unlocked; clones stay locked.
    EXPECT_FALSE(copied->locked());
    EXPECT_NE(copied->uniqueKey(), style->uniqueKey());
    EXPECT_FALSE(copied->isEqual(style.get()));
    EXPECT_TRUE(copied->isEqualToStyle(style.get()));
    // A copy takes none of the original's clients.
    EXPECT_EQ(copied->countOfClients(), 0);

    copied->renderersOfClass<PWStroke>().first()->setWidth(7.0);
    EXPECT_EQ(style->renderersOfClass<PWStroke>().first()->width(), 1.0);
    // The copy's change neither alters the original nor reaches the original's client.
    EXPECT_TRUE(client.messages.isEmpty());
}

TEST(StylesStyleClass, SwitchesAndDefaults)
{
    {
        // No sender is given here.
        NotificationCount sharing(kPWStyleSharingEnabledChangeNotification, nullptr);
        const bool was = PWStyle::styleSharingEnabled();
        // Setting the value it already has posts nothing; the two real changes post two
        // notifications and put the switch back.
        PWStyle::setStyleSharingEnabled(was);
        PWStyle::setStyleSharingEnabled(!was);
        PWStyle::setStyleSharingEnabled(was);
        EXPECT_EQ(sharing.count, 2);
    }

    // Private unless the user asks for sharing.
    EXPECT_FALSE(PWStyle::stylesAreSharableByDefault());
    EXPECT_FALSE(PWStyle().styleSharable());
    PWStyle::setStylesAreSharableByDefault(true);
    EXPECT_TRUE(PWStyle().styleSharable());
    PWStyle::setStylesAreSharableByDefault(false);
    EXPECT_FALSE(PWStyle().styleSharable());
    // Stored by the key the defaults hold it under, other than through the class, and taken
    // away again: a new style follows at once.
    const QString sharableKey = QStringLiteral("PWStyleStylesAreSharableByDefault");
    // A new style reads this default each time it is made, so the change shows at once.
    pf::UserDefaults::standard().setBool(true, sharableKey);
    EXPECT_TRUE(PWStyle().styleSharable());
    pf::UserDefaults::standard().removeObjectForKey(sharableKey);
    EXPECT_FALSE(PWStyle().styleSharable());

    // Without shadows, they are neither drawn nor counted in the bounds.
    auto fill = std::make_shared<PWFill>(pf::Color::black());
    auto shadow = std::make_shared<pf::Shadow>();
    // The shadow moves 10 right and 10 down, covering 20 to 40, so the bounds become 10 to 40.
    shadow->setShadowOffset(QSizeF(10, -10));
    shadow->setShadowColor(pf::Color::black());
    fill->setShadow(shadow);
    const PathShape shape = PathShape::rect(QRectF(10, 10, 20, 20));
    EXPECT_EQ(fill->boundsNeededForObject(shape), QRectF(10, 10, 30, 30));
    // With shadows off, the bounds are the square's alone, and (35, 35) is left unpainted.
    PWStyle::setWillDrawShadows(false);
    EXPECT_EQ(fill->boundsNeededForObject(shape), QRectF(10, 10, 20, 20));
    const QImage plain = styles_test::renderToImage([&] { fill->render(shape); });
    PWStyle::setWillDrawShadows(true);
    const QImage shadowed = styles_test::renderToImage([&] { fill->render(shape); });
    EXPECT_EQ(plain.pixelColor(35, 35), QColor(Qt::white));
    EXPECT_EQ(shadowed.pixelColor(35, 35), QColor(Qt::black));

    auto standard = PWStyle::defaultStyle();
    EXPECT_EQ(standard->renderersOfClass<PWFill>().size(), 1);
    auto replacement = PWStyle::styleWithFillColour(pf::Color::green(), pf::Color());
    // setDefaultStyle replaces the style defaultStyle returns.
    PWStyle::setDefaultStyle(replacement);
    EXPECT_EQ(PWStyle::defaultStyle(), replacement);
    // Passing null brings back a built-in default with one stroke.
    PWStyle::setDefaultStyle(nullptr);
    EXPECT_EQ(PWStyle::defaultStyle()->renderersOfClass<PWStroke>().size(), 1);
}

TEST(StylesStyleComponents, FillColourStringAndImage)
{
    PWStyle style;
    style.addRenderer(std::make_shared<PWStroke>());
    // With no fill present, setFillColour inserts one at index 0, beneath the stroke.
    style.setFillColour(pf::Color::red());
    ASSERT_EQ(style.count(), 2);
    EXPECT_TRUE(style.rendererAtIndex(0)->isKindOf<PWFill>()); // beneath the stroke
    // A second fill colour changes the existing fill rather than adding one.
    style.setFillColour(pf::Color::blue());
    EXPECT_EQ(style.count(), 2);
    EXPECT_EQ(style.renderersOfClass<PWFill>().first()->colour(), pf::Color::blue());
    // A string or image shows through an adornment: added on top at first, reused after.
    style.setString("42");
    // The string reads back through key-value coding as well.
    EXPECT_EQ(style.valueForKey("string").toString(), "42");
    ASSERT_TRUE(style.hasTextAdornment());
    // With a fill and a stroke present as well, this is not a pure text style.
    EXPECT_FALSE(style.isPureTextStyle());
    EXPECT_TRUE(style.rendererAtIndex(style.count() - 1)->isKindOf<PWTextAdornment>());
    style.setString("43");
    ASSERT_EQ(style.renderersOfClass<PWTextAdornment>().size(), 1);
    EXPECT_EQ(style.renderersOfClass<PWTextAdornment>().first()->string(), "43");

    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::green);
    style.setImageComponent(image);
    // The second image replaces the first in the same adornment, rather than adding another one.
    style.setImageComponent(image.scaled(8, 8));
    const auto images = style.renderersOfClass<PWImageAdornment>();
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images.first()->image().size(), QSize(8, 8));
    EXPECT_EQ(style.imageComponent().size(), QSize(8, 8));
}

TEST(StylesStyleSwatch, ImageShowsTheStyleAndRefusesAbsurdSizes)
{
    auto style = PWStyle::styleWithFillColour(pf::Color::red(), pf::Color::blue());
    // The default swatch is 64 by 64, red fill at the centre and transparent at the corner.
    const QImage image = style->image();
    ASSERT_EQ(image.size(), QSize(64, 64));
    EXPECT_EQ(image.pixelColor(32, 32), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);

    // Not scaled up, the 40-point sample sits in the middle of a large image.
    const QImage small = style->imageToFitSize(QSizeF(200, 200), false);
    // The 40-point sample sits at 80 to 120, so x = 100 is inside it and x = 30 is not.
    EXPECT_EQ(small.pixelColor(100, 100), QColor(Qt::red));
    EXPECT_EQ(small.pixelColor(30, 100).alpha(), 0);
    // An absurd width, or a NaN one, gives a null image instead of a drawing.
    EXPECT_TRUE(style->imageToFitSize(QSizeF(1e9, 10)).isNull());
    EXPECT_TRUE(style->imageToFitSize(QSizeF(std::nan(""), 10)).isNull());
}

} // namespace
