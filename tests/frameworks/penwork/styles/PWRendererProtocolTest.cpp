// The renderer change protocol, validation of renderer properties and their action names.
#include <gtest/gtest.h>

#include "StylesTestSupport.h"

#include "frameworks/penwork/styles/PWFill.h"
#include "frameworks/penwork/styles/PWStroke.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/Exception.h"

#include <cmath>
#include <limits>

namespace {

using styles_test::RecordingObserver;

// Counts key-value notifications, to see that they go with the protocol's messages.
class ProtocolKvoCounter : public pf::Object {
    PF_CLASS(ProtocolKvoCounter)
public:
    // Number of key-value notifications received, whatever their key.
    int changes = 0;
    void observeValueForKeyPath(const QString&, pf::Reflective*, const QVariantMap&, void*) override { ++changes; }
};

// A renderer of the system's kind: a stroke with one more property and its own kind name.
class ProtocolTagStroke : public PWStroke {
    PF_CLASS(ProtocolTagStroke)
public:
    double tagLength() const { return m_tagLength; }
    // Goes through changeProperty, which sends nothing when the value is equal: setTagLength(4.0)
    // below equals the default and produces no messages.
    void setTagLength(double length) { changeProperty(m_tagLength, length, QStringLiteral("tagLength")); }
    QString displayName() const override { return QStringLiteral("Tagged Stroke"); }

protected:
    // Calls the base first so the stroke's own names stay registered, then adds tagLength. #kind#
    // becomes displayName(), which gives "Tagged Stroke Tag Length".
    void registerActionNames() const override
    {
        PWStroke::registerActionNames();
        setActionName(QStringLiteral("#kind# Tag Length"), QStringLiteral("tagLength"));
    }

private:
    // The default of 4.0 is what makes the first setTagLength in the action-name test a no-op.
    double m_tagLength = 4.0;
};

} // namespace

PF_DEFINE_CLASS(ProtocolKvoCounter, pf::Object)
{
}
PF_DEFINE_CLASS(ProtocolTagStroke, PWStroke)
{
    // Registers tagLength with its getter and setter, so it can be reached by key.
    b.property("tagLength", &ProtocolTagStroke::tagLength, &ProtocolTagStroke::setTagLength);
}

namespace {

TEST(StylesChangeProtocol, ChangedValueSendsWillStoreDidInOrder)
{
    PWStroke stroke;
    RecordingObserver observer;
    stroke.setRastObserver(&observer);
    // -1 is a sentinel: a changed value shows the will callback ran.
    double widthSeenAtWill = -1;
    struct Peeking : RecordingObserver {
        PWStroke* stroke;
        double* seen;
        // Reads the width before forwarding, which records what the stroke held at the moment of
        // the will message.
        void rasterizerWillChange(PWRasterizer& r, const QString& k) override
        {
            *seen = stroke->width();
            RecordingObserver::rasterizerWillChange(r, k);
        }
    } peeking;
    peeking.stroke = &stroke;
    peeking.seen = &widthSeenAtWill;
    // A renderer holds one rast observer, so this replaces observer, which then receives nothing.
    stroke.setRastObserver(&peeking);

    stroke.setWidth(3.0);
    // 1.0 is the default width; the new 3.0 is stored only after the will message.
    EXPECT_EQ(widthSeenAtWill, 1.0); // told before the value is stored
    EXPECT_EQ(peeking.messages, (QStringList{"will:width", "did:width"}));
    ASSERT_EQ(peeking.senders.size(), 2);
    EXPECT_EQ(peeking.senders.first(), &stroke);
}

TEST(StylesChangeProtocol, EqualValuesSendNothing)
{
    auto stroke = std::make_shared<PWStroke>();
    RecordingObserver observer;
    stroke->setRastObserver(&observer);
    ProtocolKvoCounter counter;
    stroke->addObserver(&counter, PWStroke::kDashKey);

    // Each value equals the current one, which the empty message list confirms.
    stroke->setWidth(1.0);
    stroke->setColour(pf::Color::black());
    stroke->setEnabled(true);
    stroke->setDash(nullptr);
    EXPECT_TRUE(observer.messages.isEmpty());

    // Dashes compare by value: an equal one is no change.
    stroke->setDash(PWStrokeDash::dashWithPattern({2, 3}, 2));
    // The second dash equals the first, so only one will/did pair is sent and the counter is 1.
    stroke->setDash(PWStrokeDash::dashWithPattern({2, 3}, 2));
    EXPECT_EQ(observer.messages, (QStringList{"will:dash", "did:dash"}));
    EXPECT_EQ(counter.changes, 1);

    // A change made inside a property (the dash's phase edited in place) is announced to
    // key-value observers as a change of the property, and to the renderer's observer with the
    // whole key path.
    observer.messages.clear();
    // notifyWillChange must return true before the did call is made. The dotted path counts as a
    // change of the observed "dash" key.
    ASSERT_TRUE(stroke->notifyWillChange(QStringLiteral("dash.phase")));
    stroke->notifyDidChange(QStringLiteral("dash.phase"));
    EXPECT_EQ(observer.messages, (QStringList{"will:dash.phase", "did:dash.phase"}));
    EXPECT_EQ(counter.changes, 2);
    stroke->removeObserver(&counter);
}

TEST(StylesChangeProtocol, DestroyedObserverIsNotCalled)
{
    PWFill fill;
    {
        // Both is a pf::Object as well as a rasterizer observer. The test checks that the fill's
        // pointer to it is cleared once it is destroyed.
        struct Both
            : ProtocolKvoCounter
            , PWRasterizerObserver {
            void rasterizerWillChange(PWRasterizer&, const QString&) override { ADD_FAILURE(); }
            void rasterizerDidChange(PWRasterizer&, const QString&) override { ADD_FAILURE(); }
        };
        auto both = std::make_shared<Both>();
        fill.setRastObserver(both.get());
        EXPECT_EQ(fill.rastObserver(), both.get());
    }
    EXPECT_EQ(fill.rastObserver(), nullptr);
    fill.setColour(pf::Color::red()); // must not reach the destroyed observer
}

TEST(StylesChangeProtocol, SettersValidate)
{
    PWStroke stroke;
    RecordingObserver observer;
    stroke.setRastObserver(&observer);

    // NaN and infinity are refused and leave the width at 1.0; a negative width is clamped to 0.
    stroke.setWidth(std::numeric_limits<double>::quiet_NaN());
    stroke.setWidth(std::numeric_limits<double>::infinity());
    EXPECT_EQ(stroke.width(), 1.0);
    stroke.setWidth(-4.0);
    EXPECT_EQ(stroke.width(), 0.0);
    // Out-of-range cap and clipping values fall back to Butt and ClipNone, and a NaN offset stays
    // 0. Only the width changed value, so only one will/did pair is recorded.
    stroke.setLineCapStyle(pf::BezierPath::LineCap(7));
    EXPECT_EQ(stroke.lineCapStyle(), pf::BezierPath::LineCap::Butt);
    stroke.setClipping(5);
    EXPECT_EQ(stroke.clipping(), PWStroke::ClipNone);
    stroke.setLateralOffset(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(stroke.lateralOffset(), 0.0);
    EXPECT_EQ(observer.messages, (QStringList{"will:width", "did:width"}));

    // Key-value validation: refuses what is not a number, clamps negative widths.
    QVariant value = -2.0;
    pf::Error error;
    // The clamp happens in place: validation accepts -2 and rewrites the value to 0.
    EXPECT_TRUE(stroke.validateValue(&value, PWStroke::kWidthKey, &error));
    EXPECT_EQ(value.toDouble(), 0.0);
    value = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(stroke.validateValue(&value, PWStroke::kWidthKey, &error));
    EXPECT_FALSE(error.isNull());
    // 9 is not an accepted clipping value, so validation fails.
    value = 9;
    EXPECT_FALSE(stroke.validateValue(&value, PWStroke::kClippingKey, &error));
}

TEST(StylesChangeProtocol, PropertiesByTheKeysThePanesUse)
{
    auto stroke = std::make_shared<PWStroke>();
    stroke->setValueForKey(2.5, "width");
    // Colours, dashes and shadows go in as variants wrapped by pf::toVariant, while enums go in as
    // unsigned numbers: 1u gives Round and 2u gives Bevel.
    stroke->setValueForKey(pf::toVariant(std::make_shared<pf::Color>(pf::Color::red())), "colour");
    stroke->setValueForKey(1u, "lineCapStyle");
    stroke->setValueForKey(2u, "lineJoinStyle");
    stroke->setValueForKey(pf::toVariant(PWStrokeDash::defaultDash()), "dash");
    stroke->setValueForKey(1.5, "lateralOffset");
    stroke->setValueForKey(pf::toVariant(std::make_shared<pf::Shadow>()), "shadow");
    stroke->setValueForKey(2, "clipping");
    stroke->setValueForKey(false, "enabled");

    EXPECT_EQ(stroke->width(), 2.5);
    EXPECT_EQ(stroke->colour(), pf::Color::red());
    EXPECT_EQ(stroke->lineCapStyle(), pf::BezierPath::LineCap::Round);
    EXPECT_EQ(stroke->lineJoinStyle(), pf::BezierPath::LineJoin::Bevel);
    ASSERT_NE(stroke->dash(), nullptr);
    EXPECT_EQ(stroke->lateralOffset(), 1.5);
    // hasShadow is read back as true after a shadow was set.
    EXPECT_TRUE(stroke->valueForKey("hasShadow").toBool());
    EXPECT_EQ(stroke->clipping(), 2);
    EXPECT_FALSE(stroke->enabled());
    EXPECT_EQ(stroke->valueForKeyPath("shadow.shadowBlurRadius").toDouble(), 0.0);
    // A string is not converted to a colour, so the call throws; an empty QVariant clears the
    // colour instead.
    EXPECT_THROW(stroke->setValueForKey(QStringLiteral("red"), "colour"), pf::InvalidArgumentException);
    stroke->setValueForKey(QVariant(), "colour");
    EXPECT_FALSE(stroke->colour().isValid());

    auto fill = std::make_shared<PWFill>();
    fill->setValueForKey(pf::toVariant(std::make_shared<pf::Color>(pf::Color::blue())), "colour");
    EXPECT_EQ(fill->colour(), pf::Color::blue());
    // The fill exposes exactly these three keys, in this order.
    EXPECT_EQ(fill->observableKeyPaths(), (QStringList{"enabled", "colour", "shadow"}));
}

TEST(StylesActionNames, KindIsReplacedBySubclassDisplayName)
{
    PWStroke stroke;
    // "#kind#" is replaced by displayName(), which is "Stroke" for PWStroke.
    EXPECT_EQ(stroke.actionNameForKeyPath("width"), "Stroke Width");
    EXPECT_EQ(stroke.actionNameForKeyPath("enabled"), "Enable/Disable Stroke");
    // Inside a registered property, the property's name.
    EXPECT_EQ(stroke.actionNameForKeyPath("shadow.shadowColor"), "Stroke Shadow");

    ProtocolTagStroke tagged;
    EXPECT_EQ(tagged.actionNameForKeyPath("tagLength"), "Tagged Stroke Tag Length");
    EXPECT_EQ(tagged.actionNameForKeyPath("width"), "Tagged Stroke Width");
    // A key with no entry falls back to "Change" followed by the kind.
    EXPECT_EQ(tagged.actionNameForKeyPath("unknownKey"), "Change Tagged Stroke");
    // The table of one class does not leak into another's.
    EXPECT_EQ(stroke.actionNameForKeyPath("tagLength"), "Change Stroke");

    RecordingObserver observer;
    tagged.setRastObserver(&observer);
    // 4.0 equals the default, so only the change to 6.0 is announced.
    tagged.setTagLength(4.0);
    tagged.setTagLength(6.0);
    EXPECT_EQ(observer.messages, (QStringList{"will:tagLength", "did:tagLength"}));
}

TEST(StylesRendererCopies, CopiesTakeSettingsButNotObserverOrContainer)
{
    PWStroke stroke(4.0, pf::Color::red());
    stroke.setDash(PWStrokeDash::defaultDash());
    stroke.setShadow(std::make_shared<pf::Shadow>());
    RecordingObserver observer;
    stroke.setRastObserver(&observer);

    // copy() returns a base pointer, hence the cast back to PWStroke.
    auto copied = std::static_pointer_cast<PWStroke>(stroke.copy());
    EXPECT_TRUE(copied->isEqual(&stroke));
    EXPECT_EQ(copied->rastObserver(), nullptr);
    // The copy holds different dash and shadow objects, while isEqual still reports the two as
    // equal.
    EXPECT_NE(copied->dash(), stroke.dash()); // its own dash and shadow to edit
    EXPECT_NE(copied->shadow(), stroke.shadow());
    copied->setWidth(1.0);
    EXPECT_FALSE(copied->isEqual(&stroke));
    // The copy has no observer, so editing it does not reach the original's observer.
    EXPECT_TRUE(observer.messages.isEmpty());
}

} // namespace
