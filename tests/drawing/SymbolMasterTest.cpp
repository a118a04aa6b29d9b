/*
 * Tests for symbol masters (PWXSymbolMaster), the shared drawings that instances draw. They cover
 * archiving and registration in the shared symbol manager, client index slots, which drawables a
 * master may take as its object, locking, copying, templates and sequence placeholders. They also
 * cover the swatch cache, change notification, pasteboard round trips, drawing with a local style,
 * reading on a worker thread, the default master and donor filtering. Tests that read an archive
 * usually first call PWXSymbolManager::resetSharedSymbolManager(), so that the read decides on its
 * own whether the key is registered.
 */
#include "SymbolsTestSupport.h"

#include "drawing/PWDrawableObject+CartavelExtensions.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/drawables/PWShapeGroup.h"
#include "frameworks/penwork/renderers/PWTextAdornment.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Pasteboard.h"

#include <QPainter>

#include <QThread>

#include <atomic>
#include <cmath>
#include <thread>

using namespace symbols_test;

namespace {

class SymbolMaster : public SymbolsTest { };

} // namespace

TEST_F(SymbolMaster, ArchiveRoundTripKeepsTheReadKeysAndResetsTheOthers)
{
    // Run once for each value of detachesStyle, so that both values of the flag are shown to
    // survive archiving.
    for (const bool detaches : {true, false}) {
        SCOPED_TRACE(detaches);
        auto master = rectMaster("Tree");
        master->setDetachesStyle(detaches);
        master->setUserDescription("a tree");
        master->setDefaultSequenceKind(3);
        master->setSequenceable(true);
        // These values differ from the defaults seen after reading, so the checks below can tell
        // which keys are read back.
        master->setAutoDetachesInstances(false);
        master->setPrescale(2.5);
        master->setAttributesTemplate({{"kind", "oak"}});
        master->setLocked(true);
        const QByteArray data = archive(master);
        // A registry that does not know the key yet, so the read master is itself.
        PWXSymbolManager::resetSharedSymbolManager();
        auto read = unarchive<PWXSymbolMaster>(data);
        ASSERT_TRUE(read);
        // With the registry empty, the read builds a new master object, yet it keeps the
        // original's key.
        EXPECT_NE(read, master);
        EXPECT_EQ(read->uniqueKey(), master->uniqueKey());
        EXPECT_EQ(read->name(), "Tree");
        EXPECT_EQ(read->userDescription(), "a tree");
        EXPECT_EQ(read->defaultSequenceKind(), 3);
        EXPECT_EQ(read->attributesTemplate(), (QVariantMap{{"kind", "oak"}}));
        EXPECT_TRUE(read->locked());
        EXPECT_EQ(read->detachesStyle(), detaches);
        EXPECT_DOUBLE_EQ(read->lastModificationTimestamp(), master->lastModificationTimestamp());
        // The stored 2.5 is kept, but prescale() reads 1.0 after the round trip.
        EXPECT_FLOAT_EQ(float(read->storedPrescale()), 2.5f);
        EXPECT_DOUBLE_EQ(read->prescale(), 1.0);
        // Written but not read back.
        EXPECT_FALSE(read->sequenceable());
        EXPECT_TRUE(read->autoDetachesInstances());
        ASSERT_TRUE(read->object());
        // The drawable reads back at its original 20 by 10 and is placed at the origin.
        EXPECT_EQ(read->objectSize(), QSizeF(20, 10));
        EXPECT_EQ(read->object()->location(), QPointF());
        // Read masters are registered.
        EXPECT_EQ(PWXSymbolManager::registeredSymbolForKey(read->uniqueKey()), read);
    }
}

TEST_F(SymbolMaster, AStoredPrescaleOfZeroReadsAsOne)
{
    auto master = rectMaster("Tree");
    master->setPrescale(0.0);
    PWXSymbolManager::resetSharedSymbolManager();
    // A stored prescale of zero would collapse the drawing, so it reads back as 1.0.
    EXPECT_DOUBLE_EQ(unarchive<PWXSymbolMaster>(archive(master))->storedPrescale(), 1.0);
}

TEST_F(SymbolMaster, ReadingAKeyAlreadyRegisteredAnswersTheRegisteredMaster)
{
    auto master = rectMaster("Tree");
    PWXSymbolManager::registerSymbol(master);
    auto read = unarchive<PWXSymbolMaster>(archive(master));
    // The key is already registered, so reading answers the registered master itself instead of a
    // copy.
    EXPECT_EQ(read, master);
}

TEST_F(SymbolMaster, ClientSlotsKeepTheirIndexAndAreNeverReused)
{
    auto master = rectMaster("Tree");
    auto a = master->symbolWithLocation({});
    auto b = master->symbolWithLocation({});
    // Indexes follow creation order, starting at 0.
    EXPECT_EQ(a->symbolMasterClientIndex(), 0u);
    EXPECT_EQ(b->symbolMasterClientIndex(), 1u);
    // Releasing b removes it from the clients. Its slot index 1 is not given to the next instance,
    // so c gets 2.
    b.reset();
    EXPECT_EQ(master->symbols().size(), 1);
    auto c = master->symbolWithLocation({});
    EXPECT_EQ(c->symbolMasterClientIndex(), 2u);
    EXPECT_EQ(master->symbols().size(), 2);
    // The released client leaves no null entry behind in symbols().
    EXPECT_FALSE(master->symbols().contains(nullptr));
}

TEST_F(SymbolMaster, AnInstanceAsDrawableBakesInItsScaleAndAngle)
{
    auto other = rectMaster("Leaf");
    auto instance = other->symbolWithLocation(QPointF(50, 50));
    instance->setScaleFactor(2.0);
    instance->setAngle(0.5);
    auto master = std::make_shared<PWXSymbolMaster>();
    // An instance given as the drawable is replaced by a plain drawable with its scale and angle
    // baked in.
    ASSERT_TRUE(master->setObject(instance));
    ASSERT_TRUE(master->object());
    EXPECT_FALSE(dynamic_cast<PWXSymbol*>(master->object().get()));
    // The 20 by 10 leaf at scale 2 gives 40 by 20.
    EXPECT_EQ(master->objectSize(), QSizeF(40, 20));
    EXPECT_DOUBLE_EQ(master->object()->angle(), 0.5);
    // The baked drawable moves to the origin, whatever the instance's location was.
    EXPECT_EQ(master->object()->location(), QPointF());
}

TEST_F(SymbolMaster, ADonorThatDrawsTheMasterIsRefused)
{
    auto master = rectMaster("Tree");
    auto instance = master->symbolWithLocation({});
    // Directly.
    EXPECT_FALSE(master->setObject(instance));
    // Inside a group.
    auto group = PWShapeGroup::groupWithObjects({PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 5, 5)),
                                                 std::static_pointer_cast<PWDrawableObject>(instance->copy())});
    // The copy inside the group still draws this master, so the group is refused too.
    EXPECT_FALSE(master->setObject(group));
    // Through a chain: another master draws this one, so this one may not draw the other.
    auto other = std::make_shared<PWXSymbolMaster>();
    ASSERT_TRUE(other->setObject(group));
    // other now draws master through the group, so an instance of other would make master draw
    // itself.
    EXPECT_FALSE(master->setObject(other->symbolWithLocation({})));
    // The refused donors left the drawable as it was.
    EXPECT_EQ(master->objectSize(), QSizeF(20, 10));
    EXPECT_FALSE(master->isGroupObject());
    // A master that does not reach this one is a fine donor.
    EXPECT_TRUE(master->setObject(rectMaster("Leaf")->symbolWithLocation({})));
}

TEST_F(SymbolMaster, ALockedMasterIgnoresEditsButNotItsLock)
{
    auto master = rectMaster("Tree");
    master->setLocked(true);
    // Both edits are ignored while locked: the name stays "Tree" and setObject answers false.
    master->setName("Bush");
    EXPECT_FALSE(master->setObject(PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 1, 1))));
    EXPECT_EQ(master->name(), "Tree");
    // Unlocking still works on a locked master; afterwards the same rename takes effect.
    master->setLocked(false);
    master->setName("Bush");
    EXPECT_EQ(master->name(), "Bush");
}

TEST_F(SymbolMaster, ACopyKeepsTheTemplateAndFlagsWithANewKey)
{
    auto master = rectMaster("Tree");
    master->setAttributesTemplate({{"kind", "oak"}});
    master->setSequenceable(true);
    master->setDefaultSequenceKind(2);
    master->setLocked(true);
    auto copy = master->clone();
    // A clone gets its own key, so the manager can register it alongside the original.
    EXPECT_NE(copy->uniqueKey(), master->uniqueKey());
    EXPECT_EQ(copy->attributesTemplate(), master->attributesTemplate());
    EXPECT_TRUE(copy->sequenceable());
    EXPECT_EQ(copy->defaultSequenceKind(), 2);
    EXPECT_TRUE(copy->locked());
    EXPECT_EQ(copy->objectSize(), master->objectSize());
    // The clone has a separate drawable object of the same size, so edits to one leave the other
    // alone.
    EXPECT_NE(copy->object(), master->object());
}

TEST_F(SymbolMaster, TheDrawablesMetadataBecomesTheTemplate)
{
    auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 4, 4));
    shape->setMetadata({{"height", 12}});
    auto master = PWXSymbolMaster::symbolMasterWithObject(shape, "Post");
    // The drawable's metadata moves to the template and is cleared from the drawable.
    EXPECT_EQ(master->attributesTemplate(), (QVariantMap{{"height", 12}}));
    EXPECT_TRUE(master->object()->metadata().isEmpty());
}

TEST_F(SymbolMaster, TheSequencePlaceholderInAnyCaseMakesTheMasterSequenceable)
{
    // The first two strings differ only in letter case and both mark the master sequenceable; the
    // third has no placeholder and does not.
    for (const QString& text : {QStringLiteral("No. %%CVLQ_SEQUENCE_NUMBER"), QStringLiteral("%%cvlq_sequence_number"),
                                QStringLiteral("plain label")}) {
        SCOPED_TRACE(text.toStdString());
        auto style = PWStyle::styleWithFillColour(pf::Color(QColor(Qt::white)), pf::Color(QColor(Qt::black)));
        auto label = std::make_shared<PWTextAdornment>();
        label->setString(text);
        style->addRenderer(label);
        auto master = PWXSymbolMaster::symbolMasterWithObject(
            PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 9, 9), style), "N");
        // The expected result follows from the text: only the label starting with "plain" is not
        // sequenceable.
        EXPECT_EQ(master->sequenceable(), !text.startsWith("plain"));
    }
}

TEST_F(SymbolMaster, TheSwatchIsCachedUntilTheStyleChanges)
{
    auto master = rectMaster("Tree");
    const QImage first = master->imageToFitSize(QSizeF(10, 10));
    // A much larger size still gives back the same cached image, so the swatch is not redrawn for
    // each size.
    EXPECT_EQ(master->imageToFitSize(QSizeF(300, 300)).cacheKey(), first.cacheKey());
    master->style()->setFillColour(pf::Color(QColor(Qt::red)));
    // A style change drops the cache, so the next request yields a new image.
    EXPECT_NE(master->imageToFitSize(QSizeF(10, 10)).cacheKey(), first.cacheKey());
}

TEST_F(SymbolMaster, ChangesReachEveryInstanceAndTheNotificationCentre)
{
    auto master = rectMaster("Tree");
    auto instance = master->symbolWithLocation(QPointF(100, 100));
    // At (100, 100) the 20 by 10 drawable spans 90–110 across and 95–105 down.
    EXPECT_EQ(instance->logicalBounds(), QRectF(90, 95, 20, 10));
    int didChange = 0;
    const quint64 token = pf::NotificationCenter::defaultCenter().addObserver(
        kPWXSymbolMasterDidChange, master.get(), [&](const pf::Notification&) { ++didChange; });
    // Replacing the drawable posts one change notification for this master.
    master->setObject(rectMaster("Big", QRectF(-20, -20, 40, 40))->object());
    pf::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(didChange, 1);
    // The new 40 by 40 drawable reaches the existing instance: 100 − 20 = 80 on each axis.
    EXPECT_EQ(instance->logicalBounds(), QRectF(80, 80, 40, 40));
}

TEST_F(SymbolMaster, PasteboardGivesTheRegisteredMasterByKeyOrACopyByData)
{
    auto master = rectMaster("Tree");
    auto pasteboard = pf::Pasteboard::withName("symbols-test");
    pasteboard->clearContents();
    EXPECT_FALSE(PWXSymbolMaster::canInitWithPasteboard(pasteboard.get()));
    // An empty pasteboard and a null one both answer false.
    EXPECT_FALSE(PWXSymbolMaster::canInitWithPasteboard(nullptr));
    master->copyToPasteboard(pasteboard.get());
    EXPECT_TRUE(PWXSymbolMaster::canInitWithPasteboard(pasteboard.get()));
    // The key type is written before the data type.
    EXPECT_EQ(master->writableTypesForPasteboard(*pasteboard),
              (QStringList{PWXSymbolMaster::keyPasteboardType(), PWXSymbolMaster::dataPasteboardType()}));
    // Not registered: the data is read (and the read master registered).
    auto fromData = PWXSymbolMaster::symbolMasterWithPasteboard(pasteboard.get());
    ASSERT_TRUE(fromData);
    EXPECT_EQ(fromData->uniqueKey(), master->uniqueKey());
    // The first read registered the master, so a second read by key gives back that same object.
    EXPECT_EQ(PWXSymbolMaster::symbolMasterWithPasteboard(pasteboard.get()), fromData);
}

TEST_F(SymbolMaster, DrawingAnInstanceUsesItsLocalStyleAndGivesTheDrawableBack)
{
    auto master = rectMaster("Tree");
    auto instance = master->symbolWithLocation(QPointF(30, 30));
    instance->setUsesLocalStyle(true);
    instance->style()->setFillColour(pf::Color(QColor(Qt::blue)));
    QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // Drawing goes through this scope, so drawContent paints into the image.
        pf::GraphicsContextScope scope(painter, true);
        instance->drawContent();
    }
    // The centre pixel shows the local blue, while a corner outside the 20 by 10 drawable stays
    // white.
    EXPECT_EQ(QColor(image.pixel(30, 30)), QColor(Qt::blue));
    EXPECT_EQ(QColor(image.pixel(5, 5)), QColor(Qt::white));
    // After drawing, the master's drawable is back inside the master's own container.
    EXPECT_EQ(master->object()->container(), static_cast<PWDrawableContainer*>(master.get()));
    // The master's own style was not touched.
    EXPECT_EQ(master->style()->objClass().name(), "PWStyle");
}

TEST_F(SymbolMaster, ReadingOnAWorkerThreadRegistersOnTheMainThreadOnly)
{
    auto master = rectMaster("Tree");
    const QByteArray data = archive(master);
    PWXSymbolManager::resetSharedSymbolManager();
    // Set from the observer, which may run on any thread, so it is atomic.
    std::atomic<bool> postedOffMain{false};
    const quint64 token = pf::NotificationCenter::defaultCenter().addObserver(kPWXSymbolWasRegisteredNotification,
                                                                              nullptr, [&](const pf::Notification&) {
                                                                                  if (!pf::RunLoop::isMainThread())
                                                                                      postedOffMain = true;
                                                                              });
    pf::Ref<PWXSymbolMaster> read;
    pf::Ref<PWXSymbol> instance;
    std::thread reader([&] {
        read = unarchive<PWXSymbolMaster>(data);
        // An instance read in the same document shares the master.
        EXPECT_EQ(unarchive<PWXSymbolMaster>(data), read);
    });
    reader.join();
    ASSERT_TRUE(read);
    // Right after the worker finishes, the key is not yet registered.
    EXPECT_FALSE(PWXSymbolManager::registeredSymbolForKey(master->uniqueKey()));
    // Processing events lets the main thread carry out the registration posted by the worker.
    QCoreApplication::processEvents();
    pf::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(PWXSymbolManager::registeredSymbolForKey(master->uniqueKey()), read);
    // The registration notification was never posted off the main thread.
    EXPECT_FALSE(postedOffMain);
}

TEST_F(SymbolMaster, DefaultMasterIsAFivePointedStarMadeOnce)
{
    auto master = PWXSymbolMaster::defaultSymbolMaster();
    ASSERT_TRUE(master && master->object());
    EXPECT_EQ(master->name(), "Default Symbol");
    // A second call answers the same object, so the default master is built only once.
    EXPECT_EQ(PWXSymbolMaster::defaultSymbolMaster(), master);
    // The width is checked with a tolerance of 3 around 32, not exactly.
    EXPECT_NEAR(master->objectSize().width(), 32.0, 3.0);
    // The master for point object import is not sequenceable.
    EXPECT_FALSE(PWXSymbolMaster::defaultSymbolMasterForPointObjectImport()->sequenceable());
}

TEST_F(SymbolMaster, AnInstanceReadOnAWorkerThreadJoinsItsMasterOnTheMainThread)
{
    auto master = rectMaster("Tree");
    PWXSymbolManager::registerSymbol(master);
    const QByteArray data = archive(master->symbolWithLocation(QPointF(5, 5)));
    const int before = int(master->symbols().size());
    pf::Ref<PWXSymbol> read;
    std::thread reader([&] { read = unarchive<PWXSymbol>(data); });
    reader.join();
    ASSERT_TRUE(read);
    // The master is known at once on the worker thread.
    EXPECT_EQ(read->master(), master);
    // The instance has not yet joined the master's clients; that waits for the main thread.
    EXPECT_EQ(int(master->symbols().size()), before);
    QCoreApplication::processEvents();
    // After events are processed, the read instance is among the master's clients.
    EXPECT_TRUE(master->symbols().contains(static_cast<PWXSymbolMasterClient*>(read.get())));
}

namespace {

// Symbols are made of plain drawings: neither an instance nor a group holding one, at any
// depth, may give its objects to a new master.
TEST_F(SymbolMaster, DonorsLeaveOutInstancesAndTheGroupsThatHoldThem)
{
    // The extensions are installed before any donor check in this test.
    PWDrawableObjectCartavelExtensions::install();
    auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 10, 10));
    auto instance = rectMaster("Tree")->symbolWithLocation({});
    auto holding =
        PWShapeGroup::groupWithObjects({PWShapeGroup::groupWithObjects({rectMaster("Bush")->symbolWithLocation({})}),
                                        PWDrawableShape::drawableShapeWithRect(QRectF(20, 0, 5, 5))});
    auto plain = PWShapeGroup::groupWithObjects({PWDrawableShape::drawableShapeWithRect(QRectF(40, 0, 5, 5))});
    const QList<pf::Ref<pf::Object>> donors =
        PWXSymbolMaster::validSymbolDonorObjectsFromArray({shape, instance, holding, plain});
    // The instance and the group holding one two levels down are left out. The plain group is
    // kept, and the kept donors stay in their input order.
    EXPECT_EQ(donors, (QList<pf::Ref<pf::Object>>{shape, plain}));
}

} // namespace
