// Each primitive against values worked out by hand from its formula.
#include <gtest/gtest.h>

#include "tests/platform/graphics/svgfilter/FilterTestSupport.h"

#include "platform/graphics/svgfilter/FilterColorSpace.h"

using namespace filtertest;
using pf::svgfilter::FilterColorSpace;

namespace {

TEST(SvgFilterColor, ColorMatrixTypes)
{
    struct Case {
        const char* name;
        Attributes attributes;
        QColor fill;
        Px expected;
    };
    const Case cases[] = {
        // saturate(0): every channel 0.213 R + 0.715 G + 0.072 B.
        {"saturate 0 of red", {{"type", "saturate"}, {"values", "0"}}, QColor(255, 0, 0), {54, 54, 54, 255}},
        {"saturate 0 of green", {{"type", "saturate"}, {"values", "0"}}, QColor(0, 255, 0), {182, 182, 182, 255}},
        {"saturate without values is identity", {{"type", "saturate"}}, QColor(10, 20, 30), {10, 20, 30, 255}},
        {"negative saturate is read as 0",
         {{"type", "saturate"}, {"values", "-0.5"}},
         QColor(255, 0, 0),
         {54, 54, 54, 255}},
        {"saturate above 1 is read as 1",
         {{"type", "saturate"}, {"values", "5"}},
         QColor(200, 100, 50),
         {200, 100, 50, 255}},
        {"hueRotate 180 of red", {{"type", "hueRotate"}, {"values", "180"}}, QColor(255, 0, 0), {0, 109, 109, 255}},
        {"luminanceToAlpha of red", {{"type", "luminanceToAlpha"}}, QColor(255, 0, 0), {0, 0, 0, 54}},
        {"matrix swaps red and blue",
         {{"type", "matrix"}, {"values", "0 0 1 0 0  0 1 0 0 0  1 0 0 0 0  0 0 0 1 0"}},
         QColor(200, 100, 50),
         {50, 100, 200, 255}},
        {"matrix with 19 values is identity",
         {{"type", "matrix"}, {"values", "0 0 1 0 0  0 1 0 0 0  1 0 0 0 0  0 0 0 1"}},
         QColor(200, 100, 50),
         {200, 100, 50, 255}},
        {"matrix offset clamps",
         {{"values", "1 0 0 0 2  0 1 0 0 -2  0 0 1 0 0  0 0 0 1 0"}},
         QColor(10, 200, 30),
         {255, 0, 30, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage out = run({srgb("feColorMatrix", c.attributes)}, source(c.fill));
        EXPECT_EQ(px(out, 5, 5), c.expected);
    }
}

TEST(SvgFilterColor, ComponentTransferFunctions)
{
    struct Case {
        const char* name;
        Attributes function;
        int in;
        int expected;
    };
    const Case cases[] = {
        {"identity", {{"type", "identity"}}, 100, 100},
        {"table inverts", {{"type", "table"}, {"tableValues", "1 0"}}, 51, 204},
        {"table 1 0 1 at the middle", {{"type", "table"}, {"tableValues", "1 0 1"}}, 128, 1},
        {"empty table is identity", {{"type", "table"}, {"tableValues", ""}}, 77, 77},
        {"discrete picks a step", {{"type", "discrete"}, {"tableValues", "0.2 0.6"}}, 200, 153},
        {"linear", {{"type", "linear"}, {"slope", "0.5"}, {"intercept", "0.25"}}, 102, 115},
        {"linear clamps", {{"type", "linear"}, {"slope", "4"}}, 102, 255},
        {"gamma", {{"type", "gamma"}, {"amplitude", "2"}, {"exponent", "2"}, {"offset", "0.1"}}, 51, 46},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage out =
            run({srgb("feComponentTransfer", {}, {element("feFuncR", c.function)})}, source(QColor(c.in, 40, 60)));
        EXPECT_EQ(px(out, 3, 3), (Px{c.expected, 40, 60, 255}));
    }
}

TEST(SvgFilterColor, LinearRgbConversions)
{
    EXPECT_EQ(FilterColorSpace::linearFromSrgb(0), 0);
    EXPECT_EQ(FilterColorSpace::linearFromSrgb(128), 55);
    EXPECT_EQ(FilterColorSpace::linearFromSrgb(255), 255);
    EXPECT_EQ(FilterColorSpace::srgbFromLinear(128), 188);
    for (int v : {0, 60, 128, 200, 255})
        EXPECT_NEAR(FilterColorSpace::srgbFromLinear(FilterColorSpace::linearFromSrgb(quint8(v))), v, 3) << v;

    // Halving red in linearRGB (the default) lands at sRGB 188; in sRGB at 128.
    const Element half = element("feFuncR", {{"type", "linear"}, {"slope", "0.5"}});
    EXPECT_EQ(px(run({element("feComponentTransfer", {}, {half})}, source(Qt::red)), 4, 4), (Px{188, 0, 0, 255}));
    EXPECT_EQ(px(run({srgb("feComponentTransfer", {}, {half})}, source(Qt::red)), 4, 4), (Px{128, 0, 0, 255}));
    // A flood colour passes through linear primitives unchanged.
    EXPECT_EQ(px(run({element("feFlood", {{"flood-color", "#336699"}}), element("feOffset", {{"dx", "1"}})},
                     source(Qt::transparent)),
                 10, 10),
              (Px{0x33, 0x66, 0x99, 255}));
}

TEST(SvgFilterCompositing, CompositeOperators)
{
    // in = half-transparent blue flood, in2 = the opaque red source.
    struct Case {
        const char* name;
        Attributes attributes;
        Px expected;
    };
    const Case cases[] = {
        {"over", {{"operator", "over"}}, {127, 0, 128, 255}},
        {"in", {{"operator", "in"}}, {0, 0, 128, 128}},
        {"out", {{"operator", "out"}}, {0, 0, 0, 0}},
        {"atop", {{"operator", "atop"}}, {127, 0, 128, 255}},
        {"xor", {{"operator", "xor"}}, {128, 0, 0, 128}},
        {"arithmetic sums and clamps", {{"operator", "arithmetic"}, {"k2", "1"}, {"k3", "1"}}, {255, 0, 128, 255}},
        {"arithmetic k4 alone", {{"operator", "arithmetic"}, {"k4", "0.5"}}, {128, 128, 128, 128}},
        {"arithmetic below zero", {{"operator", "arithmetic"}, {"k2", "1"}, {"k4", "-1"}}, {0, 0, 0, 0}},
        {"arithmetic k1 product", {{"operator", "arithmetic"}, {"k1", "1"}}, {0, 0, 0, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Element composite = srgb("feComposite", c.attributes);
        composite.attributes.insert(QStringLiteral("in2"), QStringLiteral("SourceGraphic"));
        QImage out =
            run({srgb("feFlood", {{"flood-color", "blue"}, {"flood-opacity", "0.5"}}), composite}, source(Qt::red));
        EXPECT_TRUE(near(px(out, 5, 5), c.expected)) << px(out, 5, 5);
    }
}

TEST(SvgFilterCompositing, BlendModes)
{
    struct Case {
        const char* mode;
        Px expected;
    };
    // in = (200, 100, 50) flood over in2 = the source (100, 200, 255), both opaque.
    const Case cases[] = {
        {"normal", {200, 100, 50, 255}},     {"multiply", {78, 78, 50, 255}},     {"screen", {222, 222, 255, 255}},
        {"darken", {100, 100, 50, 255}},     {"lighten", {200, 200, 255, 255}},   {"difference", {100, 100, 205, 255}},
        {"exclusion", {143, 143, 205, 255}}, {"luminosity", {48, 148, 203, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Element blend = srgb("feBlend", {{"in2", "SourceGraphic"}});
        blend.attributes.insert(QStringLiteral("mode"), QString::fromLatin1(c.mode));
        QImage out = run({srgb("feFlood", {{"flood-color", "rgb(200,100,50)"}}), blend}, source(QColor(100, 200, 255)));
        EXPECT_TRUE(near(px(out, 5, 5), c.expected)) << px(out, 5, 5);
    }
}

TEST(SvgFilterColor, FloodOpacityMultipliesTheColoursAlpha)
{
    QImage out = run({srgb("feFlood", {{"flood-color", "rgba(0,0,255,0.5)"}, {"flood-opacity", "0.5"}})},
                     source(Qt::transparent));
    EXPECT_EQ(px(out, 5, 5), (Px{0, 0, 64, 64}));
    QImage percent =
        run({srgb("feFlood", {{"flood-color", "blue"}, {"flood-opacity", "150%"}})}, source(Qt::transparent));
    EXPECT_EQ(px(percent, 5, 5), (Px{0, 0, 255, 255}));
}

TEST(SvgFilterCompositing, MergeLaysNodesInOrder)
{
    QImage out = run({srgb("feFlood", {{"flood-color", "blue"}, {"x", "0"}, {"width", "10"}, {"result", "b"}}),
                      srgb("feMerge", {},
                           {element("feMergeNode", {{"in", "SourceGraphic"}}), element("feMergeNode", {{"in", "b"}})})},
                     source(Qt::red));
    EXPECT_EQ(px(out, 2, 2), (Px{0, 0, 255, 255}));
    EXPECT_EQ(px(out, 15, 2), (Px{255, 0, 0, 255}));
    // A merge without nodes draws nothing.
    EXPECT_EQ(px(run({srgb("feMerge")}, source(Qt::red)), 5, 5), (Px{0, 0, 0, 0}));
}

pf::svgfilter::Source dotSource(int size, int x, int y, double scale = 1)
{
    auto s = source(Qt::transparent, size, size, scale);
    s.graphic.setPixel(x, y, 0xffffffffu);
    return s;
}

int opaqueCount(const QImage& image, QRect* bounds = nullptr)
{
    int count = 0;
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255) {
                ++count;
                box = box.united(QRect(x, y, 1, 1));
            }
    if (bounds)
        *bounds = box;
    return count;
}

TEST(SvgFilterSpatial, MorphologyOnADot)
{
    // The kernel is 2 * radius pixels wide: [x - r, x + r - 1] around each pixel.
    QRect bounds;
    auto dilate = [&](const char* radius, int size, int x, int y, double scale = 1) {
        return opaqueCount(
            run({srgb("feMorphology", {{"operator", "dilate"}, {"radius", radius}})}, dotSource(size, x, y, scale)),
            &bounds);
    };
    EXPECT_EQ(dilate("1", 11, 5, 5), 4);
    EXPECT_EQ(bounds, QRect(5, 5, 2, 2));
    EXPECT_EQ(dilate("2", 11, 5, 5), 16);
    EXPECT_EQ(bounds, QRect(4, 4, 4, 4));
    // A fraction rounds up to whole pixels; a zero radius beside another takes the least window.
    EXPECT_EQ(dilate("1.5", 11, 5, 5), 16);
    EXPECT_EQ(dilate("2 0", 11, 5, 5), 8);
    EXPECT_EQ(bounds, QRect(4, 5, 4, 2));
    EXPECT_EQ(opaqueCount(run({srgb("feMorphology", {{"operator", "erode"}, {"radius", "1"}})}, dotSource(11, 5, 5))),
              0);
    // No radius, a zero or a negative one passes the input on.
    EXPECT_EQ(opaqueCount(run({srgb("feMorphology", {{"operator", "dilate"}})}, dotSource(11, 5, 5))), 1);
    EXPECT_EQ(dilate("0", 11, 5, 5), 1);
    EXPECT_EQ(dilate("-3", 11, 5, 5), 1);
    // At 2 pixels per unit a radius of 1 reaches 2 pixels.
    EXPECT_EQ(dilate("1", 10, 10, 10, 2), 16);
    EXPECT_EQ(bounds, QRect(9, 9, 4, 4));
    // Erosion of a full square (outside it is transparent) keeps [r, size - r].
    QImage eroded = run({srgb("feMorphology", {{"radius", "2"}})}, source(Qt::white, 20, 20));
    EXPECT_EQ(opaqueCount(eroded, &bounds), 17 * 17);
    EXPECT_EQ(bounds, QRect(2, 2, 17, 17));
}

TEST(SvgFilterSpatial, OffsetScalesWithResolution)
{
    QRect bounds;
    QImage out = run({srgb("feOffset", {{"dx", "3"}, {"dy", "-1"}})}, dotSource(10, 4, 4, 2));
    EXPECT_EQ(opaqueCount(out, &bounds), 1);
    EXPECT_EQ(bounds, QRect(10, 2, 1, 1));
    // Fractions of a pixel are cut towards zero.
    EXPECT_EQ(opaqueCount(run({srgb("feOffset", {{"dx", "1.75"}, {"dy", "-1.75"}})}, dotSource(10, 4, 4)), &bounds), 1);
    EXPECT_EQ(bounds, QRect(5, 3, 1, 1));
    // An offset is not cut to its input's subregion, only to its own (the filter region).
    QImage moved = run({srgb("feFlood", {{"flood-color", "red"}, {"width", "5"}}), srgb("feOffset", {{"dx", "5"}})},
                       source(Qt::transparent, 20, 20));
    EXPECT_EQ(qAlpha(moved.pixel(7, 7)), 255);
    EXPECT_EQ(qAlpha(moved.pixel(2, 7)), 0);
    // What moves out of the filter region is gone.
    EXPECT_EQ(opaqueCount(run({srgb("feOffset", {{"dx", "30"}})}, dotSource(10, 4, 4))), 0);
}

TEST(SvgFilterSpatial, TileRepeatsTheInputSubregion)
{
    // A 2 x 2 flood at (0,0) offset by one inside its own subregion, tiled over the region.
    QImage out =
        run({srgb("feFlood", {{"flood-color", "red"}, {"x", "0"}, {"y", "0"}, {"width", "2"}, {"height", "2"}}),
             srgb("feOffset", {{"dx", "1"}, {"dy", "1"}}), srgb("feTile")},
            source(Qt::transparent, 8, 8));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(qAlpha(out.pixel(x, y)), (x % 2 == 1 && y % 2 == 1) ? 255 : 0) << x << "," << y;
}

TEST(SvgFilterSpatial, DisplacementMapMovesBySelectedChannel)
{
    auto s = dotSource(21, 10, 10);
    // Map = flood with R = 1: x moves by scale * (1 - 0.5) = +5 pixels, reading from the right.
    QImage out = run({srgb("feFlood", {{"flood-color", "#ff8080"}, {"result", "map"}}),
                      srgb("feDisplacementMap",
                           {{"in", "SourceGraphic"},
                            {"in2", "map"},
                            {"scale", "10"},
                            {"xChannelSelector", "R"},
                            {"yChannelSelector", "A"}})},
                     s);
    QRect bounds;
    EXPECT_EQ(opaqueCount(out, &bounds), 1);
    // Pixel x takes the source at x + 5 and y + 5 (alpha 1): the dot appears at (5, 5).
    EXPECT_EQ(bounds, QRect(5, 5, 1, 1));
    // The map is read premultiplied: red at half opacity stores 128, which moves nothing.
    QImage half = run({srgb("feFlood", {{"flood-color", "#ff0000"}, {"flood-opacity", "0.5"}, {"result", "map"}}),
                       srgb("feDisplacementMap",
                            {{"in", "SourceGraphic"},
                             {"in2", "map"},
                             {"scale", "10"},
                             {"xChannelSelector", "R"},
                             {"yChannelSelector", "R"}})},
                      s);
    EXPECT_EQ(opaqueCount(half, &bounds), 1);
    EXPECT_EQ(bounds, QRect(10, 10, 1, 1));
}

TEST(SvgFilterBlur, GaussianKernelAndBoxBlur)
{
    // Deviation 1: a true Gaussian; the centre keeps 0.399^2 of the dot.
    QImage small = run({srgb("feGaussianBlur", {{"stdDeviation", "1"}})}, dotSource(21, 10, 10));
    EXPECT_NEAR(qAlpha(small.pixel(10, 10)), 41, 1);
    EXPECT_EQ(qAlpha(small.pixel(14, 10)), 0);
    // Deviation 5: boxes of 9 pixels three times; an opaque square stays opaque inside and is
    // half covered at its edge.
    auto square = source(Qt::transparent, 100, 100);
    for (int y = 30; y < 70; ++y)
        for (int x = 30; x < 70; ++x)
            square.graphic.setPixel(x, y, 0xff000000u);
    QImage out = run({srgb("feGaussianBlur", {{"stdDeviation", "5"}})}, square);
    EXPECT_EQ(qAlpha(out.pixel(50, 50)), 255);
    EXPECT_NEAR(qAlpha(out.pixel(30, 50)), 128, 12);
    EXPECT_EQ(qAlpha(out.pixel(10, 50)), 0);
    // Deviation 2.5: boxes of floor(2.5 * 1.88 + 0.5) = 5 pixels, three times, reach 6 pixels.
    QImage reach = run({srgb("feGaussianBlur", {{"stdDeviation", "2.5 0"}})}, dotSource(21, 10, 10));
    EXPECT_GT(qAlpha(reach.pixel(4, 10)), 0);
    EXPECT_EQ(qAlpha(reach.pixel(3, 10)), 0);
    EXPECT_GT(qAlpha(reach.pixel(16, 10)), 0);
    EXPECT_EQ(qAlpha(reach.pixel(17, 10)), 0);
    // One direction only.
    QImage horizontal = run({srgb("feGaussianBlur", {{"stdDeviation", "5 0"}})}, square);
    EXPECT_EQ(qAlpha(horizontal.pixel(50, 29)), 0);
    EXPECT_LT(qAlpha(horizontal.pixel(30, 50)), 255);
    // A negative deviation counts as none in its direction.
    QImage negative = run({srgb("feGaussianBlur", {{"stdDeviation", "5 -1"}})}, square);
    EXPECT_EQ(qAlpha(negative.pixel(50, 29)), 0);
    EXPECT_LT(qAlpha(negative.pixel(30, 50)), 255);
    // Zero, negative or missing deviations pass the input on.
    for (const char* deviation : {"0", "-2", "-2 -1", "0 -3"})
        EXPECT_EQ(run({srgb("feGaussianBlur", {{"stdDeviation", deviation}})}, square).pixel(30, 30), 0xff000000u)
            << deviation;
}

TEST(SvgFilterBlur, KeepsItsSizeAtAnyScale)
{
    auto at = [](double scale) {
        auto s = source(Qt::transparent, 100, 100, scale);
        for (int y = int(30 * scale); y < int(70 * scale); ++y)
            for (int x = int(30 * scale); x < int(70 * scale); ++x)
                s.graphic.setPixel(x, y, 0xff000000u);
        return run({srgb("feGaussianBlur", {{"stdDeviation", "4"}})}, s);
    };
    QImage one = at(1), three = at(3);
    for (int x : {20, 24, 28, 32, 36})
        EXPECT_NEAR(qAlpha(one.pixel(x, 50)), qAlpha(three.pixel(x * 3 + 1, 150)), 12) << x;
}

TEST(SvgFilterBlur, DropShadow)
{
    auto s = dotSource(11, 5, 5);
    QImage out =
        run({srgb("feDropShadow", {{"dx", "2"}, {"dy", "1"}, {"stdDeviation", "0"}, {"flood-color", "red"}})}, s);
    EXPECT_EQ(px(out, 7, 6), (Px{255, 0, 0, 255}));
    EXPECT_EQ(px(out, 5, 5), (Px{255, 255, 255, 255}));
}

TEST(SvgFilterConvolve, KernelsAndInvalidInput)
{
    auto s = dotSource(9, 4, 4);
    // The kernel is applied turned half round: a weight left of the target reads the pixel
    // to the right, which moves the picture one pixel to the left.
    QImage moved = run({srgb("feConvolveMatrix", {{"kernelMatrix", "0 0 0 1 0 0 0 0 0"}})}, s);
    EXPECT_EQ(px(moved, 3, 4), (Px{255, 255, 255, 255}));
    EXPECT_EQ(px(moved, 4, 4), (Px{0, 0, 0, 0}));
    // Divisor and bias.
    QImage divided = run({srgb("feConvolveMatrix", {{"kernelMatrix", "0 0 0 0 1 0 0 0 0"}, {"divisor", "2"}})}, s);
    EXPECT_TRUE(near(px(divided, 4, 4), {128, 128, 128, 128}));
    QImage biased = run({srgb("feConvolveMatrix", {{"kernelMatrix", "0 0 0 0 1 0 0 0 0"}, {"bias", "0.5"}})}, s);
    EXPECT_TRUE(near(px(biased, 0, 0), {64, 64, 64, 128})) << px(biased, 0, 0);
    // Unusable kernels give transparent black.
    for (Attributes bad :
         {Attributes{{"kernelMatrix", "1 2 3"}}, Attributes{}, Attributes{{"order", "0"}, {"kernelMatrix", ""}},
          Attributes{{"order", "2.5"}, {"kernelMatrix", "1 1 1 1"}},
          Attributes{{"kernelMatrix", "0 0 0 0 1 0 0 0 0"}, {"targetX", "3"}},
          Attributes{{"kernelMatrix", "0 0 0 0 1 0 0 0 0"}, {"targetX", "-1"}},
          Attributes{{"kernelMatrix", "0 0 0 0 1 0 0 0 0"}, {"divisor", "0"}},
          Attributes{{"order", "100 1"}, {"kernelMatrix", "1"}}, Attributes{{"order", "40"}, {"kernelMatrix", "1"}}}) {
        QImage out = run({srgb("feConvolveMatrix", bad)}, s);
        EXPECT_EQ(px(out, 4, 4), (Px{0, 0, 0, 0}));
    }
    // Wide kernels work up to the limit of cells; past it the result is transparent.
    auto kernel = [](int columns, int rows) {
        Element e = srgb("feConvolveMatrix", {{"targetX", "0"}, {"targetY", "0"}});
        QStringList cells(columns * rows, QStringLiteral("0"));
        cells[0] = QStringLiteral("1");
        e.attributes.insert(QStringLiteral("order"), QStringLiteral("%1 %2").arg(columns).arg(rows));
        e.attributes.insert(QStringLiteral("kernelMatrix"), cells.join(u' '));
        return e;
    };
    EXPECT_EQ(px(run({kernel(20, 1)}, s), 4, 4).a, 0); // moved away by the kernel's far corner
    EXPECT_EQ(px(run({kernel(32, 32)}, s), 4, 4).a, 0);
    EXPECT_EQ(px(run({kernel(1, 1)}, s), 4, 4).a, 255);
    // The same single weight at the target in a 32 x 32 kernel keeps the dot; in 33 x 33 (past
    // the limit) nothing is drawn.
    auto centred = [&](int order) {
        Element e = kernel(order, order);
        QStringList cells(order * order, QStringLiteral("0"));
        cells[order * order - 1] = QStringLiteral("1");
        e.attributes.insert(QStringLiteral("kernelMatrix"), cells.join(u' '));
        return px(run({e}, s), 4, 4).a;
    };
    EXPECT_EQ(centred(32), 255);
    EXPECT_EQ(centred(33), 0);
}

TEST(SvgFilterLighting, FlatSurfaces)
{
    // A flat opaque surface: the normal is (0, 0, 1).
    struct Case {
        const char* name;
        Element primitive;
        Px expected;
    };
    const Case cases[] = {
        {"diffuse, light overhead",
         srgb("feDiffuseLighting", {}, {element("feDistantLight", {{"elevation", "90"}})}),
         {255, 255, 255, 255}},
        {"diffuse, light at 30 degrees",
         srgb("feDiffuseLighting", {{"lighting-color", "#ff0000"}}, {element("feDistantLight", {{"elevation", "30"}})}),
         {128, 0, 0, 255}},
        {"diffuse constant 0.5",
         srgb("feDiffuseLighting", {{"diffuseConstant", "0.5"}}, {element("feDistantLight", {{"elevation", "90"}})}),
         {128, 128, 128, 255}},
        {"specular overhead",
         srgb("feSpecularLighting", {}, {element("feDistantLight", {{"elevation", "90"}})}),
         {255, 255, 255, 255}},
        // Specular colour is kept as premultiplied, alpha its brightest channel.
        {"coloured specular",
         srgb("feSpecularLighting", {{"lighting-color", "#2e8b57"}},
              {element("feDistantLight", {{"elevation", "90"}})}),
         {46, 139, 87, 139}},
        {"specular exponent out of range",
         srgb("feSpecularLighting", {{"specularExponent", "200"}}, {element("feDistantLight", {{"elevation", "90"}})}),
         {0, 0, 0, 0}},
        {"negative diffuse constant is dark",
         srgb("feDiffuseLighting", {{"diffuseConstant", "-1"}}, {element("feDistantLight", {{"elevation", "90"}})}),
         {0, 0, 0, 255}},
        // A spot right above, aimed 45 degrees away: its light falls off by cos 45 to the power
        // of its exponent, a negative exponent being read as 1.
        {"negative spot exponent",
         srgb("feDiffuseLighting", {{"surfaceScale", "0"}},
              {element("feSpotLight",
                       {{"x", "10"},
                        {"y", "10"},
                        {"z", "10"},
                        {"pointsAtX", "20"},
                        {"pointsAtY", "10"},
                        {"specularExponent", "-10"}})}),
         {180, 180, 180, 255}},
        {"spot exponent 2",
         srgb("feDiffuseLighting", {{"surfaceScale", "0"}},
              {element("feSpotLight",
                       {{"x", "10"},
                        {"y", "10"},
                        {"z", "10"},
                        {"pointsAtX", "20"},
                        {"pointsAtY", "10"},
                        {"specularExponent", "2"}})}),
         {128, 128, 128, 255}},
        // Point light right above (10, 10) at height 10: straight down onto the centre pixel.
        {"point light above",
         srgb("feDiffuseLighting", {{"surfaceScale", "0"}},
              {element("fePointLight", {{"x", "10"}, {"y", "10"}, {"z", "10"}})}),
         {255, 255, 255, 255}},
        {"spot light outside its cone",
         srgb("feDiffuseLighting", {},
              {element("feSpotLight",
                       {{"x", "10"},
                        {"y", "10"},
                        {"z", "10"},
                        {"pointsAtX", "100"},
                        {"pointsAtZ", "10"},
                        {"limitingConeAngle", "10"}})}),
         {0, 0, 0, 255}},
        {"no light", srgb("feDiffuseLighting"), {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage out = run({c.primitive}, source(Qt::black));
        EXPECT_TRUE(near(px(out, 10, 10), c.expected)) << px(out, 10, 10);
    }
}

TEST(SvgFilterLighting, LightColourIsTakenAsWrittenInLinearRgb)
{
    // Grey 128 lights at full strength in linearRGB; the result, read as linear, comes out
    // as sRGB 188.
    QImage out = run({element("feDiffuseLighting", {{"lighting-color", "#808080"}},
                              {element("feDistantLight", {{"elevation", "90"}})})},
                     source(Qt::black));
    EXPECT_EQ(px(out, 10, 10), (Px{188, 188, 188, 255}));
}

TEST(SvgFilterLighting, SlopeFacesTheLight)
{
    // A ramp of alpha rising to the right: a light from the right (azimuth 0) lights it less
    // than one from the left (azimuth 180), whose rays meet the rising face.
    auto s = source(Qt::transparent, 20, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            s.graphic.setPixel(x, y, qPremultiply(qRgba(0, 0, 0, x * 12)));
    auto lit = [&](const char* azimuth) {
        return qRed(run({srgb("feDiffuseLighting", {{"surfaceScale", "10"}},
                              {element("feDistantLight", {{"azimuth", azimuth}, {"elevation", "45"}})})},
                        s)
                        .pixel(10, 10));
    };
    EXPECT_LT(lit("0"), lit("180"));
    // Overhead light: the Sobel slope is 10 * 1/4 * 4 * 24/255 = 0.941, so N.L = 1/sqrt(1 + 0.886).
    EXPECT_EQ(qRed(run({srgb("feDiffuseLighting", {{"surfaceScale", "10"}},
                             {element("feDistantLight", {{"elevation", "90"}})})},
                       s)
                       .pixel(10, 10)),
              186);
}

} // namespace
