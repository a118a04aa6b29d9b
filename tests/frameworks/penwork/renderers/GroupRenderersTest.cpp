// The image adornment and the renderer groups: where they draw, what their settings do to the
// pixels, their guards against hostile settings and their damaged archives.
#include <gtest/gtest.h>

#include "RenderersTestSupport.h"

#include "frameworks/penwork/renderers/PWBlendGroup.h"
#include "frameworks/penwork/renderers/PWCIFilterRastGroup.h"
#include "frameworks/penwork/renderers/PWCIFilterTypeBlurGroup.h"
#include "frameworks/penwork/renderers/PWCompositing.h"
#include "frameworks/penwork/renderers/PWGloomGroup.h"
#include "frameworks/penwork/renderers/PWImageAdornment.h"
#include "frameworks/penwork/renderers/PWQuartzBlendRastGroup.h"
#include "frameworks/penwork/renderers/PWRepeatTransformGroup.h"
#include "frameworks/penwork/styles/PWFill.h"
#include "frameworks/penwork/styles/PWStyle.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

#include <cmath>

using namespace renderers_test;

namespace {

QImage solid(const QColor& colour, const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Makes a plain colour fill, used as a member of the groups under test.
pf::Ref<PWFill> fill(const pf::Color& colour)
{
    return std::make_shared<PWFill>(colour);
}

QColor at(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y);
}

// Writes whatever keys and values it is given, as a damaged file might hold them.
class GroupsDamagedWriter
    : public pf::Object
    , public pf::Coding {
    PF_CLASS(GroupsDamagedWriter)
public:
    // The keys and values to write. They need not be ones the target class would ever write
    // itself.
    QVariantMap values;
    // Int values are written as 32-bit integers and strings as strings. Everything else, including
    // NaN and values such as 1e9, is written as a double.
    void encodeWithCoder(pf::KeyedArchiver& coder) const override
    {
        for (auto it = values.begin(); it != values.end(); ++it) {
            if (it.value().typeId() == QMetaType::Int)
                coder.encodeInt32(it.value().toInt(), it.key());
            else if (it.value().typeId() == QMetaType::QString)
                coder.encodeString(it.value().toString(), it.key());
            else
                coder.encodeDouble(it.value().toDouble(), it.key());
        }
    }
    // Never decoded as itself: decodeDamaged records the writer under another class name, so
    // reading builds that class instead.
    void initWithCoder(pf::KeyedUnarchiver&) override { }
};

} // namespace

// Registers the writer as following the coding protocol, so the archiver can encode it.
PF_DEFINE_CLASS(GroupsDamagedWriter, pf::Object)
{
    b.protocol(pf::kCodingProtocol);
}

// Watches one key.
class GroupsKeyWatcher : public pf::Object {
    PF_CLASS(GroupsKeyWatcher)
public:
    int changes = 0;
    // Counts every notification it receives, whatever the key path.
    void observeValueForKeyPath(const QString&, pf::Reflective*, const QVariantMap&, void*) override { ++changes; }
};

PF_DEFINE_CLASS(GroupsKeyWatcher, pf::Object)
{
}

namespace {

// Writes the given values as if they were an archived object of className, then unarchives them.
// The target class's own decoder then meets out-of-range, NaN or missing keys.
pf::Ref<pf::Object> decodeDamaged(const QString& className, const QVariantMap& values)
{
    auto writer = std::make_shared<GroupsDamagedWriter>();
    writer->values = values;
    pf::KeyedArchiver archiver;
    archiver.setClassNameForClass(className, GroupsDamagedWriter::staticClass());
    archiver.encodeObject(writer, pf::KeyedArchiver::kRootKey);
    return pf::KeyedUnarchiver::unarchiveObject(archiver.encodedData());
}

const Shape kSquare = Shape::rect(QRectF(20, 20, 60, 60));

// The image is 10 × 5 over a 60 × 60 square centred on (50, 50). Fitting scales by 6 to 60 × 30,
// so y runs 35 to 65. A factor of 2 gives 20 × 10 about the centre. A factor of 12 gives 120 × 60,
// which runs past the 100-pixel canvas, until clipping 2 cuts it to the square.
TEST(GroupsImageAdornment, FittingAngleAndClippingPlaceTheImage)
{
    struct Case {
        const char* what;
        int fitting;
        double scale;
        double angle;
        unsigned clipping;
        QRect inked;
    };
    // A 10 x 5 image over a 60 x 60 square centred on (50, 50).
    const Case cases[] = {
        {"fit keeps proportions", PWImageAdornment::FitProportionally, 1.0, 0.0, 0, QRect(20, 35, 60, 30)},
        {"stretch fills the object", PWImageAdornment::StretchToFill, 1.0, 0.0, 0, QRect(20, 20, 60, 60)},
        {"scale by factor", PWImageAdornment::ScaleByFactor, 2.0, 0.0, 0, QRect(40, 45, 20, 10)},
        {"turned a quarter", PWImageAdornment::ScaleByFactor, 2.0, 90.0, 0, QRect(45, 40, 10, 20)},
        {"too large, unclipped", PWImageAdornment::ScaleByFactor, 12.0, 0.0, 0, QRect(0, 20, 100, 60)},
        {"too large, clipped", PWImageAdornment::ScaleByFactor, 12.0, 0.0, 2, QRect(20, 20, 60, 60)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PWImageAdornment adornment(solid(Qt::red, QSize(10, 5)));
        adornment.setFittingOption(c.fitting);
        adornment.setScale(c.scale);
        adornment.setAngleInDegrees(c.angle);
        adornment.setClipping(c.clipping);
        const QImage image = draw(adornment, kSquare);
        EXPECT_EQ(inkedArea(image), c.inked);
        EXPECT_TRUE(inkInside(image, adornment.boundsNeededForObject(kSquare)));
    }
}

TEST(GroupsImageAdornment, TurnsWithTheObjectOpacityAndOperation)
{
    PWImageAdornment adornment(solid(Qt::red, QSize(10, 5)));
    adornment.setFittingOption(PWImageAdornment::ScaleByFactor);
    adornment.setScale(2.0);
    // Turning the object a quarter turns the image with it, giving the same 10 × 20 area as the
    // 90-degree angle case.
    const Shape turned(pf::BezierPath::pathWithRect(QRectF(20, 20, 60, 60)), M_PI / 2.0);
    EXPECT_EQ(inkedArea(draw(adornment, turned)), QRect(45, 40, 10, 20));

    // Half-opaque red over white keeps red at 255 and brings green to about 128.
    adornment.setOpacity(0.5);
    const QColor half = at(draw(adornment, kSquare), 50, 50);
    EXPECT_NEAR(half.green(), 128, 2);
    EXPECT_EQ(half.red(), 255);

    // Clear wipes what lies under the image instead of drawing it.
    adornment.setOpacity(1.0);
    adornment.setOperation(pw::renderers::CompositeClear);
    const QImage cleared = draw(adornment, kSquare);
    EXPECT_EQ(at(cleared, 50, 50).alpha(), 0);
    EXPECT_EQ(at(cleared, 10, 10), QColor(Qt::white));
    // Multiply maps to QPainter's multiply composition mode.
    EXPECT_EQ(pw::renderers::compositionModeForValue(pw::renderers::CompositeMultiply),
              QPainter::CompositionMode_Multiply);
}

// Each setter keeps its earlier value, or clamps it, when given a value outside its choices.
// Clipping 1 is refused while 0 and 2 are taken elsewhere. Fitting 7 and operation 99 leave the
// defaults, NaN opacity gives 1, and a scale of 1e9 is capped at kMaxScale.
TEST(GroupsImageAdornment, RefusesValuesOutsideItsChoices)
{
    PWImageAdornment adornment;
    adornment.setClipping(1);
    adornment.setFittingOption(7);
    adornment.setOperation(99);
    adornment.setOpacity(std::nan(""));
    adornment.setScale(1e9);
    EXPECT_EQ(adornment.clipping(), 0u);
    EXPECT_EQ(adornment.fittingOption(), PWImageAdornment::FitProportionally);
    EXPECT_EQ(adornment.operation(), 2u);
    EXPECT_EQ(adornment.opacity(), 1.0);
    EXPECT_EQ(adornment.scale(), PWImageAdornment::kMaxScale);
    pf::Error error;
    QVariant value = 3;
    // validateValue refuses rather than coerces here: a fitting of 3 and a string for the image
    // both return false.
    EXPECT_FALSE(adornment.validateValue(&value, PWImageAdornment::kFittingOptionKey, &error));
    value = QStringLiteral("picture");
    EXPECT_FALSE(adornment.validateValue(&value, PWImageAdornment::kImageKey, &error));
    // Nothing to draw without an image, and no area claimed.
    EXPECT_TRUE(inkedArea(draw(adornment, kSquare)).isNull());
    EXPECT_TRUE(adornment.boundsNeededForObject(kSquare).isNull());
}

// A 10-wide cell stepped 20 at a time leaves ink at 15, 35, 55 and 75 and gaps at 25, 45, 65 and
// 85.
TEST(GroupsRepeat, StepsOffsetsTintsAndOrder)
{
    PWRepeatTransformGroup group;
    group.addRenderer(fill(pf::Color::black()));
    group.setDeltaX(20.0);
    const Shape cell = Shape::rect(QRectF(10, 40, 10, 10));
    QImage image = draw(group, cell);
    for (int x : {15, 35, 55, 75})
        EXPECT_FALSE(isWhite(image, x, 45)) << x;
    for (int x : {25, 45, 65, 85})
        EXPECT_TRUE(isWhite(image, x, 45)) << x;
    EXPECT_TRUE(inkInside(image, group.boundsNeededForObject(cell)));

    // Relative steps follow the object's turn: a quarter turn sends them down the image.
    const Shape turned(pf::BezierPath::pathWithRect(QRectF(10, 10, 10, 10)), M_PI / 2.0);
    group.setAngleIsRelative(true);
    // One repeat of the cell at (10, 10): a step of 20 turned a quarter moves it down to y 30–40,
    // not across.
    group.setNumberOfRepeats(1);
    image = draw(group, turned);
    EXPECT_FALSE(isWhite(image, 15, 35));
    EXPECT_TRUE(isWhite(image, 35, 15));

    // Tints grow toward the blend colour; reversed, the untinted members end on top.
    group.setAngleIsRelative(false);
    // Two repeats 5 apart place copies at x 10–20, 15–25 and 20–30. Pixel 12 has only the untinted
    // original. Pixel 28 has only the last copy, tinted fully red. Pixel 22 is covered by two
    // copies and shows the last one's red.
    group.setNumberOfRepeats(2);
    group.setDeltaX(5.0);
    group.setBlendColour(pf::Color::red());
    image = draw(group, cell);
    EXPECT_EQ(at(image, 12, 45), QColor(Qt::black));
    EXPECT_EQ(at(image, 28, 45), QColor(Qt::red));
    EXPECT_EQ(at(image, 22, 45), QColor(Qt::red)); // the last repeat lies on top
    // Reversed, pixel 17, covered by the original and the first repeat, shows the original's
    // black.
    group.setReversed(true);
    image = draw(group, cell);
    EXPECT_EQ(at(image, 17, 45), QColor(Qt::black));
    EXPECT_EQ(at(image, 28, 45), QColor(Qt::red));
}

TEST(GroupsRepeat, HostileCountsAndScalesStayBounded)
{
    PWRepeatTransformGroup group;
    group.addRenderer(fill(pf::Color::black()));
    // A count of INT_MAX is capped at kMaxRepeats. A NaN angle becomes 0 and a NaN scale becomes
    // 1, meaning no change.
    group.setNumberOfRepeats(INT_MAX);
    EXPECT_EQ(group.numberOfRepeats(), PWRepeatTransformGroup::kMaxRepeats);
    group.setDeltaAngle(std::nan(""));
    group.setScaleX(std::nan(""));
    EXPECT_EQ(group.deltaAngle(), 0.0);
    EXPECT_EQ(group.scaleX(), 1.0);
    // Growing by 100 a step leaves drawable sizes within a few repeats: the rest are not made.
    group.setScaleX(1e6);
    group.setScaleY(1e6);
    const Shape cell = Shape::rect(QRectF(45, 45, 10, 10));
    // Fewer than ten transforms are made, the bounds stay finite, and drawing completes.
    EXPECT_LT(group.repeatTransformsForObject(cell).size(), 10);
    const QRectF bounds = group.boundsNeededForObject(cell);
    EXPECT_TRUE(std::isfinite(bounds.width()));
    draw(group, cell);

    // From an archive, INT_MAX is capped and a scale of 0 is raised to kMinScale. The missing
    // scaleY falls back to 1, and the NaN angle becomes 0.
    const auto decoded = std::dynamic_pointer_cast<PWRepeatTransformGroup>(
        decodeDamaged("PWRepeatTransformGroup",
                      {{"pw_repeatTransformGroup_numberOfRepeats", INT_MAX},
                       {"pw_repeatTransformGroup_scaleX", 0.0},
                       {"pw_repeatTransformGroup_deltaAngle", std::nan("")}}));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->numberOfRepeats(), PWRepeatTransformGroup::kMaxRepeats);
    EXPECT_EQ(decoded->scaleX(), PWRepeatTransformGroup::kMinScale);
    EXPECT_EQ(decoded->scaleY(), 1.0); // missing: no scaling
    EXPECT_EQ(decoded->deltaAngle(), 0.0);
}

TEST(GroupsGloom, GlowAndShadowSpreadAroundTheMembersAndClip)
{
    struct Case {
        const char* what;
        int type;
        int clipping;
        bool haloOutside;
        bool dark;
    };
    // The halo probe (63, 50) lies 3 beyond the square's right edge at 60, within the radius of 4.
    // A glow leaves it light blue, a shadow makes its blue fall below 200, and clipping 2 keeps it
    // white.
    const Case cases[] = {
        {"glow", PWGloomGroup::GloomGlow, 0, true, false},
        {"shadow", PWGloomGroup::GloomShadow, 0, true, true},
        {"glow kept inside", PWGloomGroup::GloomGlow, 2, false, false},
    };
    const Shape square = Shape::rect(QRectF(40, 40, 20, 20));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PWGloomGroup group;
        group.addRenderer(fill(pf::Color::blue()));
        group.setRadius(4.0);
        group.setIntensity(2.0);
        group.setType(c.type);
        group.setClipping(c.clipping);
        const QImage image = draw(group, square);
        EXPECT_EQ(at(image, 50, 50), QColor(Qt::blue)); // the members, unchanged
        const QColor halo = at(image, 63, 50);
        EXPECT_EQ(halo != QColor(Qt::white), c.haloOutside);
        if (c.haloOutside)
            EXPECT_EQ(halo.blue() < 200, c.dark);
        EXPECT_TRUE(inkInside(image, group.boundsNeededForObject(square)));
    }
}

TEST(GroupsGloom, DisplayNameFollowsTheTypeForObservers)
{
    auto group = std::make_shared<PWGloomGroup>();
    auto watcher = std::make_shared<GroupsKeyWatcher>();
    // Changing the type changes the display name, and the observer of that key gets exactly one
    // notification.
    group->addObserver(watcher.get(), PWGloomGroup::kDisplayNameKey);
    EXPECT_EQ(group->displayName(), "Glow");
    group->setType(PWGloomGroup::GloomShadow);
    EXPECT_EQ(group->displayName(), "Shadow");
    EXPECT_EQ(watcher->changes, 1);
    // Type 5 is refused, and Shadow stays.
    group->setType(5);
    EXPECT_EQ(group->type(), PWGloomGroup::GloomShadow);
    group->removeObserver(watcher.get());

    // From an archive, a radius of 1e9 is capped and type 9 falls back to Glow, not to the last
    // type. Clipping -1 becomes 0, and the missing intensity reads 1.
    const auto decoded = std::dynamic_pointer_cast<PWGloomGroup>(decodeDamaged(
        "PWGloomGroup", {{"pw_gloomGroup_radius", 1e9}, {"pw_gloomGroup_type", 9}, {"pw_gloomGroup_clipping", -1}}));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->radius(), PWGloomGroup::kMaxRadius);
    EXPECT_EQ(decoded->type(), PWGloomGroup::GloomGlow);
    EXPECT_EQ(decoded->clipping(), 0);
    EXPECT_EQ(decoded->intensity(), 1.0);
}

TEST(GroupsBlur, EachTypeSpreadsAsItShould)
{
    struct Case {
        int type;
        double angle;
        const char* name;
        bool spreadsAcross; // to the right of the square
        bool spreadsDown; // below it
    };
    // The probes (62, 50) and (50, 62) lie 2 beyond the square's right and bottom edges. A motion
    // blur at angle 0 spreads only across, and at 90 only down. (80, 80) stays white at an amount
    // of 4.
    const Case cases[] = {
        {PWCIFilterTypeBlurGroup::BlurGaussian, 0.0, "Gaussian Blur", true, true},
        {PWCIFilterTypeBlurGroup::BlurBox, 0.0, "Box Blur", true, true},
        {PWCIFilterTypeBlurGroup::BlurDisc, 0.0, "Disc Blur", true, true},
        {PWCIFilterTypeBlurGroup::BlurMotion, 0.0, "Motion Blur", true, false},
        {PWCIFilterTypeBlurGroup::BlurMotion, 90.0, "Motion Blur", false, true},
    };
    const Shape square = Shape::rect(QRectF(40, 40, 20, 20));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PWCIFilterTypeBlurGroup group;
        group.addRenderer(fill(pf::Color::black()));
        group.setBlurType(c.type);
        group.setBlurAngle(c.angle);
        group.setBlurAmount(4.0);
        EXPECT_EQ(group.displayName(), c.name);
        const QImage image = draw(group, square);
        EXPECT_LT(at(image, 50, 50).lightness(), 60);
        EXPECT_EQ(!isWhite(image, 62, 50), c.spreadsAcross);
        EXPECT_EQ(!isWhite(image, 50, 62), c.spreadsDown);
        EXPECT_TRUE(isWhite(image, 80, 80));
        EXPECT_TRUE(inkInside(image, group.boundsNeededForObject(square)));
    }
}

TEST(GroupsBlur, ClippingHugeAmountsAndDamagedArchives)
{
    const Shape square = Shape::rect(QRectF(40, 40, 20, 20));
    PWCIFilterTypeBlurGroup group;
    group.addRenderer(fill(pf::Color::black()));
    // With clipping 2, nothing spreads outside. White from outside still blurs into the edge pixel
    // 41, so it is lighter than black.
    group.setClipping(2);
    QImage image = draw(group, square);
    EXPECT_TRUE(isWhite(image, 62, 50));
    EXPECT_NE(at(image, 41, 50), QColor(Qt::black)); // blurred toward the outside's white

    // The largest amount on every type finishes, and washes a large square out to grey.
    group.setClipping(0);
    // An amount of 1e9 is capped at kMaxBlurAmount. Each type, from 0 through kLastBlurType, is
    // then drawn over a 220-wide square.
    group.setBlurAmount(1e9);
    EXPECT_EQ(group.blurAmount(), PWCIFilterTypeBlurGroup::kMaxBlurAmount);
    const Shape large = Shape::rect(QRectF(40, 40, 220, 220));
    for (int type = 0; type <= PWCIFilterTypeBlurGroup::kLastBlurType; ++type) {
        group.setBlurType(type);
        image = draw(group, large, 300);
        EXPECT_FALSE(isWhite(image, 150, 150)) << type;
        EXPECT_GT(at(image, 150, 150).lightness(), 60) << type;
    }

    // From an archive, an amount of -3 becomes 0, type 12 falls back to Gaussian, and a NaN angle
    // becomes 0.
    const auto decoded = std::dynamic_pointer_cast<PWCIFilterTypeBlurGroup>(decodeDamaged(
        "PWCIFilterTypeBlurGroup",
        {{"pw_blurGroup_blurAmount", -3.0}, {"pw_blurGroup_blurType", 12}, {"pw_blurGroup_blurAngle", std::nan("")}}));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->blurAmount(), 0.0);
    EXPECT_EQ(decoded->blurType(), PWCIFilterTypeBlurGroup::BlurGaussian);
    EXPECT_EQ(decoded->blurAngle(), 0.0);
}

TEST(GroupsFilter, NamedFiltersChangeThePixelsAndOthersDrawUnchanged)
{
    const Shape square = Shape::rect(QRectF(30, 30, 40, 40));
    // With no filter name, the group draws exactly as its single red member would alone.
    PWCIFilterRastGroup group;
    group.addRenderer(fill(pf::Color::red()));
    PWFill plain(pf::Color::red());
    const QImage unchanged = draw(plain, square);
    EXPECT_EQ(draw(group, square), unchanged);

    group.setFilterName(QStringLiteral("CIColorInvert"));
    // Inverting red (255, 0, 0) gives cyan (0, 255, 255). Mono makes the channels equal. Blur
    // carries ink 5 past the square's edge at 70.
    EXPECT_EQ(at(draw(group, square), 50, 50), QColor(Qt::cyan));
    group.setFilterName(QStringLiteral("CIPhotoEffectMono"));
    const QColor mono = at(draw(group, square), 50, 50);
    EXPECT_EQ(mono.red(), mono.green());
    group.setFilterName(QStringLiteral("CIGaussianBlur"));
    EXPECT_FALSE(isWhite(draw(group, square), 75, 50));

    // A filter this build cannot draw is kept, and the members are drawn as they are.
    group.setFilterName(QStringLiteral("CIPixellate"));
    EXPECT_FALSE(group.hasKnownFilter());
    EXPECT_EQ(draw(group, square), unchanged);
    // The unknown name survives copying and an archive round trip unchanged.
    const auto back = pf::KeyedUnarchiver::unarchiveObjectOfClass<PWCIFilterRastGroup>(
        pf::KeyedArchiver::archivedData(std::static_pointer_cast<PWCIFilterRastGroup>(group.copy())));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->filterName(), "CIPixellate");
    // A 1000-character name is refused, and the earlier name stays.
    group.setFilterName(QString(1000, QLatin1Char('x')));
    EXPECT_EQ(group.filterName(), "CIPixellate");
}

TEST(GroupsBlend, DirectBlendingAndBlendingAsOnePicture)
{
    // Yellow under the group; the group holds red and then white over the same square.
    const Shape square = Shape::rect(QRectF(30, 30, 40, 40));
    // The style starts empty, then gets a yellow fill under the group. Each call adds red and then
    // white to the group it is given.
    auto styleWith = [](const pf::Ref<PWBlendGroup>& group) {
        auto style = std::make_shared<PWStyle>();
        style->removeAllRenderers();
        style->addRenderer(fill(pf::Color(1, 1, 0)));
        group->addRenderer(fill(pf::Color::red()));
        group->addRenderer(fill(pf::Color::white()));
        style->addRenderer(group);
        return style;
    };
    // Each member multiplies what is under it: white leaves the red.
    auto direct = std::make_shared<PWBlendGroup>();
    // Yellow (1, 1, 0) × red gives red, and red × white stays red.
    EXPECT_EQ(at(draw(*styleWith(direct), square), 50, 50), QColor(Qt::red));
    // The members make one white picture first, which leaves the yellow.
    auto together = std::make_shared<PWQuartzBlendRastGroup>();
    // Red then white drawn normally give white, and white × yellow gives yellow.
    EXPECT_EQ(at(draw(*styleWith(together), square), 50, 50), QColor(Qt::yellow));
    EXPECT_EQ(together->displayName(), "Blend Mode Group");

    // Blend mode 99, set or read from an archive as -4, falls back to multiply.
    together->setBlendMode(99);
    EXPECT_EQ(together->blendMode(), pw::renderers::CompositeMultiply);
    const auto decoded = std::dynamic_pointer_cast<PWQuartzBlendRastGroup>(
        decodeDamaged("PWQuartzBlendRastGroup", {{"pw_blendGroup_blendMode", -4}}));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->blendMode(), pw::renderers::CompositeMultiply);
}

} // namespace
