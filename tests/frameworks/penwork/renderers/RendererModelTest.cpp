// The renderer family as model objects: archiving, the retired class name, damaged archives,
// copies and the change protocol.
#include <gtest/gtest.h>

#include "RenderersTestSupport.h"

#include "frameworks/penwork/renderers/PWArrowStroke.h"
#include "frameworks/penwork/renderers/PWFillPattern.h"
#include "frameworks/penwork/renderers/PWGradientFill.h"
#include "frameworks/penwork/renderers/PWHatching.h"
#include "frameworks/penwork/renderers/PWPathDecorator.h"
#include "frameworks/penwork/renderers/PWRoughStroke.h"
#include "frameworks/penwork/renderers/PWTilingFill.h"
#include "frameworks/penwork/renderers/PWZigZagFill.h"
#include "frameworks/penwork/renderers/PWZigZagStroke.h"
#include "frameworks/penwork/styles/PWStyle.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

#include <QBuffer>

namespace {

// A 3 x 2 magenta image, kept small so its size is cheap to check after a round trip; the tiling
// fill's decoded image is expected to come back as exactly 3 x 2.
QImage smallImage()
{
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    return image;
}

// One of each renderer, every one with settings away from its defaults.
QList<pf::Ref<PWRasterizer>> everyRenderer()
{
    // Every setter here moves a value away from what a freshly made renderer holds, so an equality
    // check after archiving or copying cannot pass on defaults alone.
    auto arrow = std::make_shared<PWArrowStroke>();
    arrow->setArrowHeadAtStart(PWArrowStroke::HeadDiamond);
    arrow->setArrowHeadWidth(12);
    arrow->setOutlineColour(pf::Color::red());
    arrow->setOutlineWidth(1.5);
    arrow->setDimensioningLineOptions(PWArrowStroke::DimensionTextBelow);
    arrow->setDimensionToleranceOption(1);
    auto zigZag = std::make_shared<PWZigZagStroke>();
    zigZag->setAmplitude(7);
    zigZag->setClosed(false);
    auto rough = std::make_shared<PWRoughStroke>();
    rough->setRoughness(3.5);
    auto zigZagFill = std::make_shared<PWZigZagFill>();
    zigZagFill->setWavelength(33);
    zigZagFill->setSpread(2);
    auto gradient = std::make_shared<PWGradientFill>();
    gradient->setGradientType(PWGradientFill::Radial);
    gradient->setGradient(std::make_shared<pf::Gradient>(pf::Color::red(), pf::Color::blue()));
    gradient->setStartingLocation(QPointF(0.1, -0.2));
    gradient->setEndingRadius(0.75);
    gradient->setRadialParametersAreRelative(true);
    auto hatching = std::make_shared<PWHatching>();
    hatching->setSpacing(3);
    hatching->setAngleInDegrees(-30);
    hatching->setDash(PWStrokeDash::defaultDash());
    hatching->setLineCapStyle(pf::BezierPath::LineCap::Round);
    // The tiling fill is given encoded PNG bytes written through a QBuffer, not a QImage, so the
    // archive carries that data and image() must decode it back.
    auto tiling = std::make_shared<PWTilingFill>();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    smallImage().save(&buffer, "PNG");
    tiling->setImageData(png);
    tiling->setOpacity(0.25);
    auto decorator = std::make_shared<PWPathDecorator>(smallImage());
    decorator->setInterval(14);
    decorator->setNormalToPath(false);
    decorator->setClipping(1);
    auto pattern = std::make_shared<PWFillPattern>(smallImage());
    pattern->setMotifAngleInDegrees(15);
    pattern->setAutoTile(true);
    pattern->setPatternAlternateYOffset(0.5);
    // The order matters: the archiving test reads index 6 back as the tiling fill, so inserting a
    // renderer before it shifts that index.
    return {arrow, zigZag, rough, zigZagFill, gradient, hatching, tiling, decorator, pattern};
}

// The style holds every renderer at once, so all of them go through one archive and must come back
// in the same order, of the same class and equal.
TEST(RenderersModel, StyleOfEveryRendererSurvivesArchiving)
{
    auto style = std::make_shared<PWStyle>();
    const QList<pf::Ref<PWRasterizer>> renderers = everyRenderer();
    for (const pf::Ref<PWRasterizer>& renderer : renderers)
        style->addRenderer(renderer);
    pf::Error error;
    const QByteArray data = pf::KeyedArchiver::archivedData(style);
    const auto decoded = pf::KeyedUnarchiver::unarchiveObjectOfClass<PWStyle>(data, &error);
    ASSERT_TRUE(decoded) << qPrintable(error.description());
    ASSERT_EQ(decoded->countOfRenderList(), renderers.size());
    for (int i = 0; i < renderers.size(); ++i) {
        SCOPED_TRACE(qPrintable(renderers[i]->className()));
        const pf::Ref<PWRasterizer> back = decoded->rendererAtIndex(i);
        EXPECT_EQ(back->className(), renderers[i]->className());
        EXPECT_TRUE(back->isEqual(renderers[i].get()));
        // Comparing with a freshly created base renderer must fail, which shows isEqual compares
        // settings rather than answering true for any renderer.
        EXPECT_FALSE(back->isEqual(PWRasterizer::staticClass().create().get()));
    }
    const auto tiling = std::static_pointer_cast<PWTilingFill>(decoded->rendererAtIndex(6));
    EXPECT_EQ(tiling->image().size(), QSize(3, 2));
}

// The archiver is told to write the gradient fill under its retired name, so the data holds only
// that name; decoding it must still yield a PWGradientFill with its angle intact.
TEST(RenderersModel, RetiredGradientFillNameDecodesAsGradientFill)
{
    auto fill = std::make_shared<PWGradientFill>();
    fill->setGradientAngle(1.25);
    pf::KeyedArchiver archiver;
    archiver.setClassNameForClass(PWGradientFill::kRetiredClassName, PWGradientFill::staticClass());
    archiver.encodeObject(fill, pf::KeyedArchiver::kRootKey);
    const QByteArray data = archiver.encodedData();
    // Both checks hold the archive to the retired name alone; if the current name leaked in, the
    // test would no longer prove the retired name decodes.
    ASSERT_TRUE(data.contains("PWXGradientFill"));
    ASSERT_FALSE(data.contains(QByteArray("PWGradientFill")));
    const auto decoded = pf::KeyedUnarchiver::unarchiveObjectOfClass<PWGradientFill>(data);
    ASSERT_TRUE(decoded);
    EXPECT_DOUBLE_EQ(decoded->gradientAngle(), 1.25);
}

// Writes the keys of a renderer with values no setter accepts, as a damaged file might hold.
class DamagedRendererWriter
    : public pf::Object
    , public pf::Coding {
    PF_CLASS(DamagedRendererWriter)
public:
    QVariantMap values;
    // The archive type follows the QVariant type: ints go as int32, lists and strings as property
    // list values, anything else as a double. A case writes 9 to get an integer key and 0.0 to get
    // a double one.
    void encodeWithCoder(pf::KeyedArchiver& coder) const override
    {
        for (auto it = values.begin(); it != values.end(); ++it) {
            if (it.value().typeId() == QMetaType::Int)
                coder.encodeInt32(it.value().toInt(), it.key());
            else if (it.value().typeId() == QMetaType::QVariantList || it.value().typeId() == QMetaType::QString)
                coder.encodePropertyListValue(it.value(), it.key());
            else
                coder.encodeDouble(it.value().toDouble(), it.key());
        }
    }
    // Nothing is ever decoded as this class, because the archive names it as the renderer under
    // test, so reading is left empty.
    void initWithCoder(pf::KeyedUnarchiver&) override { }
};

// Declaring the coding protocol lets the keyed archiver encode the writer through encodeWithCoder.
PF_DEFINE_CLASS(DamagedRendererWriter, pf::Object)
{
    b.protocol(pf::kCodingProtocol);
}

// The writer is archived under `className`, so the unarchiver builds that renderer from the
// writer's keys. The result is a plain object; callers cast it and assert the cast, which fails if
// the class name did not resolve.
pf::Ref<pf::Object> decodeDamaged(const QString& className, const QVariantMap& values)
{
    auto writer = std::make_shared<DamagedRendererWriter>();
    writer->values = values;
    pf::KeyedArchiver archiver;
    archiver.setClassNameForClass(className, DamagedRendererWriter::staticClass());
    archiver.encodeObject(writer, pf::KeyedArchiver::kRootKey);
    return pf::KeyedUnarchiver::unarchiveObject(archiver.encodedData());
}

TEST(RenderersModel, DamagedArchivesDecodeClamped)
{
    const double nan = std::nan("");
    const auto zigZag = std::dynamic_pointer_cast<PWZigZagStroke>(
        decodeDamaged("PWZigZagStroke", {{"pw_zigZagStroke_wavelength", 0.0}, {"pw_zigZagStroke_amplitude", -9.0}}));
    ASSERT_TRUE(zigZag);
    // A wavelength of 0 is raised to the minimum, and the negative amplitude -9 is held at 0.
    EXPECT_EQ(zigZag->wavelength(), PWZigZagStroke::kMinWavelength);
    EXPECT_EQ(zigZag->amplitude(), 0.0);

    const auto hatching = std::dynamic_pointer_cast<PWHatching>(decodeDamaged(
        "PWHatching",
        {{"pw_hatching_spacing", 0.0}, {"pw_hatching_lineCapStyle", 9}, {"pw_hatching_angleInDegrees", nan}}));
    ASSERT_TRUE(hatching);
    EXPECT_EQ(hatching->spacing(), PWHatching::kMinSpacing);
    // Cap style 9 names no cap and becomes Butt, and a NaN angle becomes 45 degrees rather than
    // staying NaN.
    EXPECT_EQ(hatching->lineCapStyle(), pf::BezierPath::LineCap::Butt);
    EXPECT_EQ(hatching->angleInDegrees(), 45.0);

    const auto decorator = std::dynamic_pointer_cast<PWPathDecorator>(
        decodeDamaged("PWPathDecorator", {{"pw_pathDecorator_interval", -5.0}, {"pw_pathDecorator_clipping", 12}}));
    ASSERT_TRUE(decorator);
    // The negative interval -5 is raised to the minimum, and the out-of-range clipping 12 falls to
    // 0.
    EXPECT_EQ(decorator->interval(), PWPathDecorator::kMinInterval);
    EXPECT_EQ(decorator->clipping(), 0);

    const auto arrow = std::dynamic_pointer_cast<PWArrowStroke>(decodeDamaged(
        "PWArrowStroke", {{"pw_arrowStroke_arrowHeadAtEnd", 99}, {"pw_arrowStroke_arrowHeadLength", 1e12}}));
    ASSERT_TRUE(arrow);
    // Head kind 99 falls back to HeadArrow, and a length of 1e12 is capped at kMaxHeadSize.
    EXPECT_EQ(arrow->arrowHeadAtEnd(), PWArrowStroke::HeadArrow);
    EXPECT_EQ(arrow->arrowHeadLength(), PWArrowStroke::kMaxHeadSize);

    const auto gradient = std::dynamic_pointer_cast<PWGradientFill>(
        decodeDamaged("PWGradientFill", {{"pw_gradientFill_type", 5}, {"pw_gradientFill_startingRadius", nan}}));
    ASSERT_TRUE(gradient);
    // Type 5 falls back to Linear, and a NaN starting radius becomes 0.
    EXPECT_EQ(gradient->gradientType(), PWGradientFill::Linear);
    EXPECT_EQ(gradient->startingRadius(), 0.0);
    // Documents from before the spread was kept open padded; an unknown spread pads too.
    EXPECT_EQ(gradient->spreadMethod(), PWGradientFill::Pad);
    // Stored values 1 and 2 map to Reflect and Repeat; 7 names no spread and pads.
    for (const auto& [value, spread] : {std::pair{1, PWGradientFill::Reflect}, std::pair{2, PWGradientFill::Repeat},
                                        std::pair{7, PWGradientFill::Pad}}) {
        const auto decoded = std::dynamic_pointer_cast<PWGradientFill>(
            decodeDamaged("PWGradientFill", {{"pw_gradientFill_spreadMethod", value}}));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->spreadMethod(), spread);
    }
    // The radial transform: six numbers that do not flatten the plane nor move it out of
    // reach; else circles.
    EXPECT_TRUE(gradient->radialTransform().isIdentity());
    // A usable transform is kept number for number: here its determinant is 2 x 1 - 0 x 0.5 = 2.
    const auto stretched = std::dynamic_pointer_cast<PWGradientFill>(decodeDamaged(
        "PWGradientFill", {{"pw_gradientFill_radialTransform", QVariantList{2.0, 0.0, 0.5, 1.0, 0.25, -3.0}}}));
    ASSERT_TRUE(stretched);
    EXPECT_EQ(stretched->radialTransform(), QTransform(2.0, 0.0, 0.5, 1.0, 0.25, -3.0));
    // Each case falls back to the identity: {2, 0, 4, 0} has determinant 2 x 0 - 0 x 4 = 0 and
    // flattens the plane, one holds NaN, one moves by 1e12, one has four numbers, and one is a
    // string.
    for (const QVariant& damaged :
         {QVariant(QVariantList{2.0, 0.0, 4.0, 0.0, 0.0, 0.0}), QVariant(QVariantList{nan, 0.0, 0.0, 1.0, 0.0, 0.0}),
          QVariant(QVariantList{1.0, 0.0, 0.0, 1.0, 1e12, 0.0}), QVariant(QVariantList{1.0, 0.0, 0.0, 1.0}),
          QVariant("wide")}) {
        const auto decoded = std::dynamic_pointer_cast<PWGradientFill>(
            decodeDamaged("PWGradientFill", {{"pw_gradientFill_radialTransform", damaged}}));
        ASSERT_TRUE(decoded);
        EXPECT_TRUE(decoded->radialTransform().isIdentity());
    }
}

TEST(RenderersModel, CopiesAreEqualAndIndependent)
{
    for (const pf::Ref<PWRasterizer>& original : everyRenderer()) {
        SCOPED_TRACE(qPrintable(original->className()));
        const auto copy = std::static_pointer_cast<PWRasterizer>(original->copy());
        EXPECT_EQ(copy->className(), original->className());
        EXPECT_TRUE(copy->isEqual(original.get()));
        // Disabling only the copy shows the enabled flag is not shared with the original.
        copy->setEnabled(false);
        EXPECT_TRUE(original->enabled());
        // Objects the renderer holds are its own in the copy as well.
        if (auto hatching = std::dynamic_pointer_cast<PWHatching>(copy)) {
            // The original's dash is the default dash with phase 0, so a change that showed
            // through would mean both renderers held one dash object.
            hatching->dash()->setPhase(3.0);
            EXPECT_EQ(std::static_pointer_cast<PWHatching>(original)->dash()->phase(), 0.0);
        }
        if (auto arrow = std::dynamic_pointer_cast<PWArrowStroke>(copy)) {
            // The original never set its end head and holds HeadArrow; it must keep it after the
            // copy changes.
            arrow->setArrowHeadAtEnd(PWArrowStroke::HeadCircle);
            EXPECT_EQ(std::static_pointer_cast<PWArrowStroke>(original)->arrowHeadAtEnd(), PWArrowStroke::HeadArrow);
        }
    }
}

// Records the renderer change protocol.
class Recorder : public PWRasterizerObserver {
public:
    // Each call appends "will:" or "did:" followed by the key path, so a test can compare the
    // whole sequence of notifications at once.
    QStringList messages;
    void rasterizerWillChange(PWRasterizer&, const QString& keyPath) override { messages << "will:" + keyPath; }
    void rasterizerDidChange(PWRasterizer&, const QString& keyPath) override { messages << "did:" + keyPath; }
};

TEST(RenderersModel, KeyedChangesFollowTheProtocolAndLockedStylesRefuse)
{
    struct Case {
        const char* cls;
        const char* key;
        QVariant value;
        const char* actionName;
    };
    // Each row gives a class, one of its keys, a value that differs from a new renderer's, and the
    // action name expected for that key.
    const Case cases[] = {
        {"PWArrowStroke", "arrowHeadAtStart", 3, "Arrow Head"},
        {"PWArrowStroke", "outlineWidth", 2.0, "Arrow Stroke Outline Width"},
        {"PWZigZagStroke", "spread", 4.0, "Zig-Zag Stroke Spread"},
        {"PWRoughStroke", "roughness", 6.0, "Rough Stroke Roughness"},
        {"PWZigZagFill", "closed", false, "Zig-Zag Fill Closed"},
        {"PWGradientFill", "gradientAngle", 0.5, "Gradient Fill Angle"},
        {"PWHatching", "spacing", 12.0, "Hatch Fill Spacing"},
        {"PWTilingFill", "opacity", 0.5, "Tiling Fill Opacity"},
        {"PWPathDecorator", "wobblyness", 2.0, "Path Decorator Wobble"},
        {"PWFillPattern", "motifAngleRandomness", 0.3, "Pattern Fill Motif Angle Randomness"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        pf::Class* cls = pf::Class::named(c.cls);
        ASSERT_NE(cls, nullptr);
        const auto renderer = std::dynamic_pointer_cast<PWRasterizer>(cls->create());
        ASSERT_TRUE(renderer);
        // The key must be listed as observable before its notifications are checked.
        EXPECT_TRUE(renderer->observableKeyPaths().contains(c.key));
        Recorder recorder;
        renderer->setRastObserver(&recorder);
        renderer->setValueForKey(c.value, c.key);
        // One change sends exactly one will and then one did, both carrying the key.
        EXPECT_EQ(recorder.messages, QStringList({QStringLiteral("will:") + c.key, QStringLiteral("did:") + c.key}));
        EXPECT_TRUE(pf::isEqual(renderer->valueForKey(c.key), c.value));
        renderer->setValueForKey(c.value, c.key); // the same value again sends nothing
        EXPECT_EQ(recorder.messages.size(), 2);
        // The action name is looked up by key path and must match the row's text exactly.
        EXPECT_EQ(renderer->actionNameForKeyPath(c.key), QString::fromUtf8(c.actionName));
        renderer->setRastObserver(nullptr);

        // A second renderer is used, without an observer, and its style is locked only after it is
        // added. The setter must then leave the value as it was before the call.
        auto style = std::make_shared<PWStyle>();
        const auto fresh = std::dynamic_pointer_cast<PWRasterizer>(cls->create());
        style->addRenderer(fresh);
        style->setLocked(true);
        const QVariant before = fresh->valueForKey(c.key);
        fresh->setValueForKey(c.value, c.key);
        EXPECT_TRUE(pf::isEqual(fresh->valueForKey(c.key), before));
    }
}

} // namespace
