// Cases chosen so that a wrong term, a default or a unit read wrongly gives another answer:
// inputs that differ from each other, colours whose channels all differ, attributes left out,
// boxes with unequal sides.
#include <gtest/gtest.h>

#include "tests/platform/graphics/svgfilter/FilterTestSupport.h"

#include "platform/graphics/svgfilter/FilterRegion.h"

using namespace filtertest;
using pf::svgfilter::FilterRegion;

namespace {

// A transparent picture of size x size units with one opaque white pixel at (x, y).
pf::svgfilter::Source dotAt(int size, int x, int y)
{
    auto s = source(Qt::transparent, size, size);
    s.graphic.setPixel(x, y, 0xffffffffu);
    return s;
}

QRect opaqueBounds(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

TEST(SvgFilterFormulaCases, ArithmeticCompositeWeighsEachInputByItsOwnConstant)
{
    struct Case {
        const char* name;
        Attributes constants;
        Px expected;
    };
    // in = (200, 0, 0), in2 = (0, 0, 255), both opaque.
    const Case cases[] = {
        {"k2 alone gives in", {{"k2", "1"}}, {200, 0, 0, 255}},
        {"k3 alone gives in2", {{"k3", "1"}}, {0, 0, 255, 255}},
        {"k1 multiplies the inputs", {{"k1", "1"}}, {0, 0, 0, 255}},
        {"k2 and k3 weigh", {{"k2", "0.5"}, {"k3", "0.25"}}, {100, 0, 64, 191}},
        {"k4 is added to every channel", {{"k2", "1"}, {"k4", "0.2"}}, {251, 51, 51, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Element composite = srgb("feComposite", {{"in", "a"}, {"in2", "b"}, {"operator", "arithmetic"}});
        for (const auto& [key, value] : c.constants)
            composite.attributes.insert(QString::fromLatin1(key), QString::fromLatin1(value));
        const QImage out = run({srgb("feFlood", {{"flood-color", "#c80000"}, {"result", "a"}}),
                                srgb("feFlood", {{"flood-color", "#0000ff"}, {"result", "b"}}), composite},
                               source(Qt::transparent));
        EXPECT_TRUE(near(px(out, 7, 9), c.expected)) << px(out, 7, 9);
    }
}

TEST(SvgFilterFormulaCases, ColourMatricesMatchTheirFormulas)
{
    struct Case {
        const char* name;
        QList<Element> chain;
        QColor fill;
        Px expected;
    };
    const Case cases[] = {
        // cos 90 = 0, sin 90 = 1: rows (0, 0, 1), (0.356, 0.855, -0.211), (-0.574, 1.430, 0.144).
        {"hueRotate 90 of a mixed colour",
         {srgb("feColorMatrix", {{"type", "hueRotate"}, {"values", "90"}})},
         QColor(200, 100, 50),
         {50, 146, 35, 255}},
        // cos 30 = 0.866, sin 30 = 0.5.
        {"hueRotate 30 of a mixed colour",
         {srgb("feColorMatrix", {{"type", "hueRotate"}, {"values", "30"}})},
         QColor(200, 100, 50),
         {155, 117, 18, 255}},
        // Rows (0.393, 0.769, 0.189), (0.349, 0.686, 0.168), (0.272, 0.534, 0.131).
        {"sepia(1)",
         pf::svgfilter::parseFilterFunctions(u"sepia(1)", Qt::black).value(),
         QColor(100, 150, 50),
         {164, 146, 114, 255}},
        {"sepia(0.5)",
         pf::svgfilter::parseFilterFunctions(u"sepia(0.5)", Qt::black).value(),
         QColor(100, 150, 50),
         {132, 148, 82, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = source(c.fill);
        const QImage out =
            c.chain.first().name == u"feColorMatrix" ? run(c.chain, s) : pf::svgfilter::runChain(c.chain, s);
        EXPECT_TRUE(near(px(out, 10, 10), c.expected)) << px(out, 10, 10);
    }
}

TEST(SvgFilterFormulaCases, SpatialPrimitivesMoveWhereTheirAttributesSay)
{
    struct Case {
        const char* name;
        QList<Element> chain;
        QPoint dot;
        QRect expected; // the opaque pixels of the result
    };
    const Case cases[] = {
        // No dx or dy: the shadow falls 2 units right and 2 down.
        {"drop shadow by default",
         {srgb("feDropShadow", {{"stdDeviation", "0"}, {"flood-color", "red"}})},
         QPoint(4, 4),
         QRect(6, 6, 1, 1)},
        {"drop shadow dy only",
         {srgb("feDropShadow", {{"dy", "3"}, {"stdDeviation", "0"}, {"flood-color", "red"}})},
         QPoint(4, 4),
         QRect(6, 7, 1, 1)},
        // The map is (128, 255, 0): G moves x by +5, B would move it by -5, R not at all.
        {"displacement along G",
         {srgb("feFlood", {{"flood-color", "#80ff00"}, {"result", "map"}}),
          srgb("feDisplacementMap",
               {{"in", "SourceGraphic"},
                {"in2", "map"},
                {"scale", "10"},
                {"xChannelSelector", "G"},
                {"yChannelSelector", "R"}})},
         QPoint(10, 10),
         QRect(5, 10, 1, 1)},
        {"displacement along B",
         {srgb("feFlood", {{"flood-color", "#80ff00"}, {"result", "map"}}),
          srgb("feDisplacementMap",
               {{"in", "SourceGraphic"},
                {"in2", "map"},
                {"scale", "10"},
                {"xChannelSelector", "R"},
                {"yChannelSelector", "B"}})},
         QPoint(10, 10),
         QRect(10, 15, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Of a drop shadow, the red shadow alone is looked at, not the white dot drawn over it.
        QImage out = run(c.chain, dotAt(21, c.dot.x(), c.dot.y()));
        if (c.chain.last().name == u"feDropShadow")
            for (int y = 0; y < out.height(); ++y)
                for (int x = 0; x < out.width(); ++x)
                    if (qGreen(out.pixel(x, y)) > 0)
                        out.setPixel(x, y, 0);
        EXPECT_EQ(opaqueBounds(out), c.expected);
    }
}

TEST(SvgFilterFormulaCases, TileRepeatsASubregionInTheMiddleOnEverySide)
{
    // The tile is the 3 x 3 pixels at (3, 3), the middle one of its top row opaque: tiled, it
    // is opaque where x is 1 more than a multiple of 3 and y a multiple of 3, left of and above
    // the tile too.
    const QImage out = run(
        {srgb("feOffset", {{"x", "3"}, {"y", "3"}, {"width", "3"}, {"height", "3"}}), srgb("feTile")}, dotAt(11, 4, 3));
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 11; ++x)
            EXPECT_EQ(qAlpha(out.pixel(x, y)), x % 3 == 1 && y % 3 == 0 ? 255 : 0) << x << "," << y;
}

TEST(SvgFilterFormulaCases, BlurWithEvenBoxesStaysCentredOnTheDot)
{
    // Deviation 4 takes boxes of 8 pixels, whose halves differ by one: the three passes must
    // lean left, right and not at all, down the columns as along the rows.
    auto s = source(Qt::transparent, 41, 41);
    for (int y = 18; y <= 22; ++y)
        for (int x = 18; x <= 22; ++x)
            s.graphic.setPixel(x, y, 0xff000000u);
    const QImage out = run({srgb("feGaussianBlur", {{"stdDeviation", "4"}})}, s);
    for (int k = 1; k <= 14; ++k) {
        EXPECT_EQ(qAlpha(out.pixel(20, 20 - k)), qAlpha(out.pixel(20, 20 + k))) << "up and down " << k;
        EXPECT_EQ(qAlpha(out.pixel(20 - k, 20)), qAlpha(out.pixel(20 + k, 20))) << "left and right " << k;
    }
    EXPECT_GT(qAlpha(out.pixel(20, 30)), 0);
}

TEST(SvgFilterFormulaCases, PrimitiveUnitsOfTheBoundingBoxScaleLengths)
{
    // A 100 x 60 box, a square 30..70 across inside it: deviation 0.1 of the box blurs across
    // by 10 and down by 6.
    auto s = source(Qt::transparent, 100, 60);
    for (int y = 10; y < 50; ++y)
        for (int x = 30; x < 70; ++x)
            s.graphic.setPixel(x, y, 0xff000000u);
    Element filter = wholeFilter({srgb("feGaussianBlur", {{"stdDeviation", "0.1"}})}, 100, 60);
    filter.attributes.insert(QStringLiteral("primitiveUnits"), QStringLiteral("objectBoundingBox"));
    const QImage out = pf::svgfilter::runChain({filter}, s);
    EXPECT_NEAR(qAlpha(out.pixel(30, 30)), 128, 12);
    EXPECT_GT(qAlpha(out.pixel(18, 30)), 10); // 12 pixels out, reached by a deviation of 10
    EXPECT_LT(qAlpha(out.pixel(42, 30)), 245);
    // 6 pixels out: 0.6 of the deviation across, a whole one down.
    EXPECT_GT(qAlpha(out.pixel(24, 30)), qAlpha(out.pixel(50, 4)) + 15);
    // Left in user units, the same number hardly blurs.
    const QImage user = run({srgb("feGaussianBlur", {{"stdDeviation", "0.1"}})}, s);
    EXPECT_EQ(qAlpha(user.pixel(28, 30)), 0);
}

TEST(SvgFilterFormulaCases, FilterRegionDefaultsInUserSpace)
{
    const QRectF box(10, 20, 100, 50);
    struct Case {
        const char* name;
        Attributes attributes;
        QRectF expected;
    };
    // Left out, x, y, width and height are -10 %, -10 %, 120 % and 120 % of the box.
    const Case cases[] = {
        {"all left out", {{"filterUnits", "userSpaceOnUse"}}, QRectF(0, 15, 120, 60)},
        {"x given", {{"filterUnits", "userSpaceOnUse"}, {"x", "5"}}, QRectF(5, 15, 120, 60)},
        {"height given", {{"filterUnits", "userSpaceOnUse"}, {"height", "7"}}, QRectF(0, 15, 120, 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FilterRegion::filterRegion(element("filter", c.attributes), box), c.expected);
    }
}

TEST(SvgFilterFormulaCases, LightsStandAboveTheSurfaceHeight)
{
    // An opaque flat surface at height surfaceScale = 10, lit at pixel (0, 10) from (10, 10, 20):
    // the light is 10 across and 10 up, 45 degrees, not 20 up as from the ground.
    struct Case {
        const char* name;
        Element light;
        Px expected;
    };
    const Case cases[] = {
        {"point light", element("fePointLight", {{"x", "10"}, {"y", "10"}, {"z", "20"}}), {180, 180, 180, 255}},
        // Aimed straight down: the spot's falloff is cos 45 once more.
        {"spot light",
         element("feSpotLight",
                 {{"x", "10"}, {"y", "10"}, {"z", "20"}, {"pointsAtX", "10"}, {"pointsAtY", "10"}, {"pointsAtZ", "0"}}),
         {128, 128, 128, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage out = run({srgb("feDiffuseLighting", {{"surfaceScale", "10"}}, {c.light})}, source(Qt::black));
        EXPECT_TRUE(near(px(out, 0, 10), c.expected)) << px(out, 0, 10);
    }
}

TEST(SvgFilterFormulaCases, TurbulenceReadsEachFrequencyForItsOwnAxis)
{
    // A frequency of 0 along an axis leaves the noise the same all along it.
    auto sameAlong = [](const QImage& image, bool down) {
        for (int a = 0; a < 20; ++a)
            for (int b = 1; b < 20; ++b)
                if ((down ? image.pixel(a, b) : image.pixel(b, a)) != (down ? image.pixel(a, 0) : image.pixel(0, a)))
                    return false;
        return true;
    };
    const QImage across = run({srgb("feTurbulence", {{"baseFrequency", "0.1 0"}})}, source(Qt::transparent));
    EXPECT_TRUE(sameAlong(across, true));
    EXPECT_FALSE(sameAlong(across, false));
    const QImage down = run({srgb("feTurbulence", {{"baseFrequency", "0 0.1"}})}, source(Qt::transparent));
    EXPECT_TRUE(sameAlong(down, false));
    EXPECT_FALSE(sameAlong(down, true));
}

TEST(SvgFilterFormulaCases, ConvolveWithPreserveAlphaWorksOnUnpremultipliedColour)
{
    // (200, 100, 0) at half opacity, stored as (100, 50, 0, 128): the kernel doubles the colour
    // and halves it again, so only the alpha kept decides the stored values.
    const QImage out = run(
        {srgb("feConvolveMatrix",
              {{"order", "3"}, {"kernelMatrix", "0 0 0 0 2 0 0 0 0"}, {"divisor", "2"}, {"preserveAlpha", "true"}})},
        source(QColor(200, 100, 0, 128)));
    EXPECT_TRUE(near(px(out, 10, 10), Px{100, 50, 0, 128})) << px(out, 10, 10);
}

} // namespace
