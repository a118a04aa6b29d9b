// Filter regions and units, in/result wiring, turbulence, the CSS filter functions and the
// limits that keep hostile input cheap.
#include <gtest/gtest.h>

#include "tests/platform/graphics/svgfilter/FilterTestSupport.h"

#include "platform/graphics/svgfilter/FilterRegion.h"
#include "platform/graphics/svgfilter/SpatialFilters.h"

#include <limits>

using namespace filtertest;
using pf::svgfilter::FilterRegion;

namespace {

// Each case builds a filter element from its attributes and reads the region against the box 10,20
// 100x50. Left out, the margins give x = 10 - 0.1 x 100 = 0, y = 20 - 0.1 x 50 = 15, width 120 and
// height 60; fractions and percentages of the box give x = 10 + 0.25 x 100 = 35 and width 0.5 x
// 100 = 50.
TEST(SvgFilterRegion, FilterRegionTable)
{
    const QRectF box(10, 20, 100, 50);
    struct Case {
        const char* name;
        Attributes attributes;
        std::optional<QRectF> expected;
    };
    const Case cases[] = {
        {"default margins", {}, QRectF(0, 15, 120, 60)},
        {"bounding box fractions",
         {{"x", "0.25"}, {"y", "0"}, {"width", "0.5"}, {"height", "1"}},
         QRectF(35, 20, 50, 50)},
        {"bounding box percentages", {{"x", "25%"}, {"width", "50%"}}, QRectF(35, 15, 50, 60)},
        {"user space",
         {{"filterUnits", "userSpaceOnUse"}, {"x", "1"}, {"y", "2"}, {"width", "3"}, {"height", "4"}},
         QRectF(1, 2, 3, 4)},
        {"unknown units are the default", {{"filterUnits", "bogus"}, {"width", "0.5"}}, QRectF(0, 15, 50, 60)},
        {"zero width", {{"width", "0"}}, std::nullopt},
        {"negative height", {{"filterUnits", "userSpaceOnUse"}, {"height", "-4"}}, std::nullopt},
        {"unreadable value is the default", {{"x", "abc"}}, QRectF(0, 15, 120, 60)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty optional means the filter has no region, so the element it applies to is not
        // drawn.
        auto region = FilterRegion::filterRegion(element("filter", c.attributes), box);
        ASSERT_EQ(region.has_value(), c.expected.has_value());
        // The region's presence is checked first with ASSERT, so the rectangle is compared only
        // when both sides hold one.
        if (region)
            EXPECT_EQ(*region, *c.expected);
    }
    // An element without area under objectBoundingBox has no region: it is not drawn.
    EXPECT_FALSE(FilterRegion::filterRegion(element("filter"), QRectF(5, 5, 0, 40)));
    // In user space the region does not depend on the box, so a box without area still leaves the
    // filter a 5 x 5 region.
    EXPECT_TRUE(FilterRegion::filterRegion(
        element("filter", {{"filterUnits", "userSpaceOnUse"}, {"width", "5"}, {"height", "5"}}), QRectF(5, 5, 0, 40)));
}

TEST(SvgFilterRegion, PrimitiveSubregionTable)
{
    // The region here is the default region of the same box, as worked out in the table above.
    const QRectF box(10, 20, 100, 50);
    const QRectF region(0, 15, 120, 60);
    struct Case {
        const char* name;
        Element primitive;
        bool boundingBoxUnits;
        std::optional<QRectF> expected;
    };
    // With bounding-box units a flood reads x = 10 + 0.5 x 100 = 60 and width 0.5 x 100 = 50, and
    // its y and height default to the box's 20 and 50 rather than to the region.
    const Case cases[] = {
        {"defaults to the region", element("feGaussianBlur"), false, region},
        {"user space values", element("feFlood", {{"x", "5"}, {"width", "10"}}), false, QRectF(5, 15, 10, 60)},
        {"flood on the bounding box", element("feFlood", {{"x", "0.5"}, {"width", "0.5"}}), true,
         QRectF(60, 20, 50, 50)},
        // Region 0,15 120x60 scaled by a half, corner included: 0,7.5 60x30.
        {"others scale their default", element("feGaussianBlur", {{"width", "50%"}, {"height", "50%"}}), true,
         QRectF(0, 7.5, 60, 30)},
        {"others move by x", element("feGaussianBlur", {{"x", "0.25"}, {"width", "0.5"}}), true,
         QRectF(0.25, 15, 60, 60)},
        {"zero width", element("feFlood", {{"width", "0"}}), false, std::nullopt},
        {"negative width", element("feFlood", {{"width", "-50"}}), false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag tells whether the primitive's values are read as fractions of the box.
        auto sub = FilterRegion::primitiveSubregion(c.primitive, c.boundingBoxUnits, box, region);
        ASSERT_EQ(sub.has_value(), c.expected.has_value());
        if (sub)
            EXPECT_EQ(*sub, *c.expected);
    }
    // Pixels: the corner rounds down and the size up, cut to the picture.
    EXPECT_EQ(FilterRegion::toPixels(QRectF(0.6, 0, 1.8, 1), QPointF(0, 0), 1, 1, QSize(100, 100)), QRect(0, 0, 2, 1));
    // At 2 pixels a unit, 1.5,2 3x4.2 becomes corner 3,4 and size 6 x 8.4, whose height rounds up
    // to 9.
    EXPECT_EQ(FilterRegion::toPixels(QRectF(1.5, 2, 3, 4.2), QPointF(0, 0), 2, 2, QSize(100, 100)), QRect(3, 4, 6, 9));
    // The rectangle reaches from -10 to 5 on each axis; cut to the picture, only 0..5 is left.
    EXPECT_EQ(FilterRegion::toPixels(QRectF(-10, -10, 15, 15), QPointF(0, 0), 1, 1, QSize(100, 100)),
              QRect(0, 0, 5, 5));
    // A width that does not fit a pixel count gives an empty rectangle.
    EXPECT_TRUE(
        FilterRegion::toPixels(QRectF(0, 0, std::numeric_limits<double>::infinity(), 1), QPointF(), 1, 1, QSize(9, 9))
            .isEmpty());
}

// The filter region here comes from the box 10,10 20x20, so it is 8..32 on each axis inside the 40
// x 40 picture.
TEST(SvgFilterRegion, ResultIsCutToRegionAndSubregion)
{
    auto s = source(Qt::red, 40, 40);
    s.boundingBox = QRectF(10, 10, 20, 20);
    // Default region: 8..32. The flood covers 20..40 of it.
    QImage out = pf::svgfilter::runChain({element("filter", {},
                                                  {
                                                      srgb("feFlood", {{"flood-color", "blue"}, {"x", "20"}}),
                                                  })},
                                         s);
    // Pixel 5 lies outside the region, pixel 15 inside it but left of the flood's x of 20, pixel
    // 25 inside both, and pixel 35 past the region's right edge at 32.
    EXPECT_EQ(px(out, 5, 15), (Px{0, 0, 0, 0}));
    EXPECT_EQ(px(out, 15, 15), (Px{0, 0, 0, 0}));
    EXPECT_EQ(px(out, 25, 15), (Px{0, 0, 255, 255}));
    EXPECT_EQ(px(out, 35, 15), (Px{0, 0, 0, 0}));
    // 20 less 10 % on each side gives 8, and 20 plus 20 % gives 24.
    EXPECT_EQ(pf::svgfilter::chainRegion({element("filter")}, s.boundingBox), QRectF(8, 8, 24, 24));
    // A zero width leaves the chain without a region.
    EXPECT_FALSE(pf::svgfilter::chainRegion({element("filter", {{"width", "0"}})}, s.boundingBox));
    // A filter without primitives draws nothing.
    EXPECT_EQ(px(pf::svgfilter::runChain({element("filter")}, s), 20, 20), (Px{0, 0, 0, 0}));
}

TEST(SvgFilterGraph, InputsAndResults)
{
    // The source is 10 x 10, so pixel 5,5 in the cases below lies inside every result.
    auto s = source(QColor(0, 128, 0), 10, 10);
    struct Case {
        const char* name;
        QList<Element> primitives;
        Px expected;
    };
    // Names the chain does not know, BackgroundImage and FillPaint among them, fall back either to
    // the source or to the previous result, as each case shows.
    const Case cases[] = {
        {"first primitive reads the source", {srgb("feOffset")}, {0, 128, 0, 255}},
        {"SourceAlpha is black", {srgb("feOffset", {{"in", "SourceAlpha"}})}, {0, 0, 0, 255}},
        {"background reads as the source", {srgb("feOffset", {{"in", "BackgroundImage"}})}, {0, 128, 0, 255}},
        {"fill paint reads as the source", {srgb("feOffset", {{"in", "FillPaint"}})}, {0, 128, 0, 255}},
        {"no in takes the previous result",
         {srgb("feFlood", {{"flood-color", "blue"}}), srgb("feOffset")},
         {0, 0, 255, 255}},
        {"unknown name takes the previous result",
         {srgb("feFlood", {{"flood-color", "blue"}}), srgb("feOffset", {{"in", "nothing"}})},
         {0, 0, 255, 255}},
        {"named result",
         {srgb("feFlood", {{"flood-color", "blue"}, {"result", "a"}}), srgb("feFlood", {{"flood-color", "red"}}),
          srgb("feOffset", {{"in", "a"}})},
         {0, 0, 255, 255}},
        {"a later result of the same name wins",
         {srgb("feFlood", {{"flood-color", "blue"}, {"result", "a"}}),
          srgb("feFlood", {{"flood-color", "red"}, {"result", "a"}}), srgb("feOffset", {{"in", "a"}})},
         {255, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(px(run(c.primitives, s), 5, 5), c.expected);
    }
}

TEST(SvgFilterGraph, FeImageIsPlacedInUserSpace)
{
    // At 2 pixels a unit the 20 x 20 source is 40 x 40 pixels, and user point p is pixel 2p.
    auto s = source(Qt::transparent, 20, 20, 2);
    QImage picture(1, 1, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::blue);
    // Pictures are keyed by the primitive's index among the filter's children: the flood is 0 and
    // the feImage 1.
    s.images.insert(1, {picture, QRectF(5, 5, 5, 5)});
    QImage out = run({srgb("feFlood", {{"flood-color", "red"}}), srgb("feImage")}, s);
    // The picture's place 5..10 in user units covers pixels 10..20, so pixel 12 is blue and pixel
    // 8 clear.
    EXPECT_EQ(px(out, 12, 12), (Px{0, 0, 255, 255}));
    EXPECT_EQ(px(out, 8, 8), (Px{0, 0, 0, 0}));
    // The drawn element's space starts at the subregion's corner: x = 2 moves it 4 pixels.
    QImage moved = run({srgb("feFlood", {{"flood-color", "red"}}), srgb("feImage", {{"x", "2"}, {"y", "2"}})}, s);
    // x = 2 moves the place to 7..12 in user units, pixels 14..24.
    EXPECT_EQ(px(moved, 12, 12), (Px{0, 0, 0, 0}));
    EXPECT_EQ(px(moved, 16, 16), (Px{0, 0, 255, 255}));
    // A subregion reaching out of the filter region still sets the corner.
    QImage outside = run(
        {srgb("feFlood", {{"flood-color", "red"}, {"width", "1"}}), srgb("feImage", {{"x", "-4"}, {"y", "-4"}})}, s);
    // x = -4 moves the place to 1..6 in user units, pixels 2..12, the right edge not included.
    EXPECT_EQ(px(outside, 4, 4), (Px{0, 0, 255, 255}));
    EXPECT_EQ(px(outside, 12, 12), (Px{0, 0, 0, 0}));
}

TEST(SvgFilterGraph, FeImageKeysCountEveryChildAcrossTheChain)
{
    auto s = source(Qt::transparent, 20, 20);
    QImage red(1, 1, QImage::Format_ARGB32_Premultiplied), blue = red;
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    s.images.insert(1, {red, QRectF()});
    s.images.insert(3, {blue, QRectF()});
    // The first filter's description counts (index 0), its feImage is 1; the second filter's
    // children are 2 and 3.
    const Element first = wholeFilter({element("desc"), srgb("feImage")});
    const Element second = wholeFilter({srgb("feOffset"), srgb("feImage", {{"width", "10"}})});
    // Run alone, the first filter's feImage takes the red picture under index 1 and fills the
    // region with it.
    EXPECT_EQ(px(pf::svgfilter::runChain({first}, s), 5, 5), (Px{255, 0, 0, 255}));
    // The second filter's feImage takes index 3, blue, over only its 10-unit width, so pixel 5 is
    // blue and pixel 15 clear.
    QImage both = pf::svgfilter::runChain({first, second}, s);
    EXPECT_EQ(px(both, 5, 5), (Px{0, 0, 255, 255}));
    EXPECT_EQ(px(both, 15, 5), (Px{0, 0, 0, 0}));
}

TEST(SvgFilterGraph, FeImageFileFitsItsSubregion)
{
    using pf::svgfilter::SpatialFilters;
    const QRectF viewport(0, 0, 20, 10);
    // Left out, the fit is centred and meets: 4 x 4 scales by min(20/4, 10/4) = 2.5 to 10 x 10,
    // centred at x = (20 - 10) / 2 = 5.
    EXPECT_EQ(SpatialFilters::fitted(QSizeF(4, 4), viewport, QString()), QRectF(5, 0, 10, 10));
    EXPECT_EQ(SpatialFilters::fitted(QSizeF(4, 4), viewport, QStringLiteral("xMinYMax meet")), QRectF(0, 0, 10, 10));
    EXPECT_EQ(SpatialFilters::fitted(QSizeF(4, 4), viewport, QStringLiteral("xMaxYMid")), QRectF(10, 0, 10, 10));
    // Slice scales by the larger factor, 5, to 20 x 20, which overflows the viewport's height.
    EXPECT_EQ(SpatialFilters::fitted(QSizeF(4, 4), viewport, QStringLiteral("xMidYMin slice")), QRectF(0, 0, 20, 20));
    // Aligned to the bottom, the 20-high picture starts at 10 - 20 = -10.
    EXPECT_EQ(SpatialFilters::fitted(QSizeF(4, 4), viewport, QStringLiteral("xMidYMax slice")), QRectF(0, -10, 20, 20));
    // With none the picture is stretched to the viewport whatever its own proportions.
    EXPECT_EQ(SpatialFilters::fitted(QSizeF(4, 4), viewport, QStringLiteral("none")), viewport);

    // A picture without a place: the 2 x 1 picture fills the middle rows of the 20 x 20 region.
    auto s = source(Qt::transparent, 20, 20);
    QImage picture(2, 1, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::blue);
    s.images.insert(0, {picture, QRectF()});
    // The 2 x 1 picture meets the 20 x 20 region at a scale of 10: 20 x 10, centred at rows 5..15,
    // so rows 2 and 17 stay clear.
    QImage out = run({srgb("feImage")}, s);
    EXPECT_EQ(px(out, 10, 2), (Px{0, 0, 0, 0}));
    EXPECT_EQ(px(out, 10, 10), (Px{0, 0, 255, 255}));
    EXPECT_EQ(px(out, 0, 6), (Px{0, 0, 255, 255}));
    EXPECT_EQ(px(out, 10, 17), (Px{0, 0, 0, 0}));
}

// Each case runs a single turbulence primitive at 1 and at 2 pixels a unit, and checks the same
// user point within a tolerance of 1 per channel.
TEST(SvgFilterTurbulence, MatchesTheReferenceAlgorithm)
{
    // Values from the published reference code at user point (7, 3), baseFrequency 0.05,
    // two octaves, stored premultiplied.
    struct Case {
        const char* seed;
        const char* type;
        Px expected;
    };
    // Seed 20.9 gives the same pixel as seed 20, so its fraction is dropped rather than rounded up
    // to 21.
    const Case cases[] = {
        {"0", "turbulence", {12, 26, 6, 57}},      {"0", "fractalNoise", {74, 33, 67, 122}},
        {"20", "turbulence", {16, 50, 17, 120}},   {"20.9", "turbulence", {16, 50, 17, 120}},
        {"-20", "fractalNoise", {40, 44, 42, 93}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.seed) + " " + c.type);
        Element turbulence = srgb("feTurbulence", {{"baseFrequency", "0.05"}, {"numOctaves", "2"}});
        turbulence.attributes.insert(QStringLiteral("seed"), QString::fromLatin1(c.seed));
        turbulence.attributes.insert(QStringLiteral("type"), QString::fromLatin1(c.type));
        QImage out = run({turbulence}, source(Qt::transparent, 20, 20));
        EXPECT_TRUE(near(px(out, 7, 3), c.expected)) << px(out, 7, 3);
        // At twice the resolution the same user point is pixel (14, 6).
        QImage twice = run({turbulence}, source(Qt::transparent, 20, 20, 2));
        // The noise is sampled in user space, so the scale changes which pixel holds the point but
        // not its value.
        EXPECT_TRUE(near(px(twice, 14, 6), c.expected)) << px(twice, 14, 6);
    }
    // No octaves: turbulence is empty, fractal noise a flat half grey.
    EXPECT_EQ(
        px(run({srgb("feTurbulence", {{"baseFrequency", "0.05"}, {"numOctaves", "-1"}})}, source(Qt::transparent)), 4,
           4),
        (Px{0, 0, 0, 0}));
}

// The parser is given blue as the colour for a shadow without one and 10 as the length of an em.
TEST(SvgFilterFunctions, ParserTable)
{
    struct Case {
        const char* value;
        int filters; // -1: invalid
        const char* primitive; // first primitive of the first filter
        const char* attribute;
        const char* expected;
    };
    // Lengths become pixels: 1mm is 96 / 25.4 = 3.7795 px, 0.5em is 0.5 x 10 = 5, and 1ex is half
    // of that em, 5. Angles need a unit: 0.25turn and 100grad are both 90 degrees, while a bare 45
    // is refused.
    const Case cases[] = {
        {"blur(2px)", 1, "feGaussianBlur", "stdDeviation", "2"},
        {"blur()", 1, "feGaussianBlur", "stdDeviation", "0"},
        {"blur(1mm)", 1, "feGaussianBlur", "stdDeviation", "3.77952755906"},
        {"blur(-1px)", -1, nullptr, nullptr, nullptr},
        {"blur(1px 2px)", -1, nullptr, nullptr, nullptr},
        {"blur(3)", 1, "feGaussianBlur", "stdDeviation", "3"},
        {"blur(0.5em)", 1, "feGaussianBlur", "stdDeviation", "5"},
        {"blur(1ex)", 1, "feGaussianBlur", "stdDeviation", "5"},
        {"blur(3vw)", -1, nullptr, nullptr, nullptr},
        {"drop-shadow(blue 4 5 6)", 1, "feDropShadow", "stdDeviation", "6"},
        {"hue-rotate(0.25turn)", 1, "feColorMatrix", "values", "90"},
        {"hue-rotate(100grad)", 1, "feColorMatrix", "values", "90"},
        {"hue-rotate(45deg)", 1, "feColorMatrix", "values", "45"},
        {"hue-rotate()", 1, "feColorMatrix", "values", "0"},
        {"hue-rotate(45)", -1, nullptr, nullptr, nullptr},
        {"saturate()", 1, "feColorMatrix", "values", "1 0 0 0 0 0 1 0 0 0 0 0 1 0 0 0 0 0 1 0"},
        {"saturate(250%)", 1, "feColorMatrix", "values",
         "2.1805 -1.0725 -0.108 0 0 -0.3195 1.4275 -0.108 0 0 -0.3195 -1.0725 2.392 0 0 0 0 0 1 0"},
        {"saturate(-1)", -1, nullptr, nullptr, nullptr},
        {"grayscale(50%)", 1, "feColorMatrix", "values",
         "0.6063 0.3576 0.0361 0 0 0.1063 0.8576 0.0361 0 0 0.1063 0.3576 0.5361 0 0 0 0 0 1 0"},
        {"drop-shadow(1px 2px 3px red)", 1, "feDropShadow", "flood-color", "rgba(255,0,0,1)"},
        {"drop-shadow(red 1px 2px)", 1, "feDropShadow", "dy", "2"},
        {"drop-shadow(1px 2px)", 1, "feDropShadow", "flood-color", "rgba(0,0,255,1)"},
        {"drop-shadow(1px 2px 3px 4px)", -1, nullptr, nullptr, nullptr},
        {"drop-shadow(1px 2px -3px)", -1, nullptr, nullptr, nullptr},
        {"url(#a) blur(1px)", 2, nullptr, nullptr, nullptr},
        {"none", 0, nullptr, nullptr, nullptr},
        {"wobble(1)", -1, nullptr, nullptr, nullptr},
        {"blur(1px", -1, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        auto chain = pf::svgfilter::parseFilterFunctions(QString::fromLatin1(c.value), Qt::blue, 10);
        if (c.filters < 0) {
            EXPECT_FALSE(chain);
            continue;
        }
        ASSERT_TRUE(chain);
        ASSERT_EQ(chain->size(), c.filters);
        // Cases without a primitive check only the number of filters the value became.
        if (!c.primitive)
            continue;
        // Each filter function becomes a filter element of its own, and its first child is the
        // primitive looked at.
        const Element& first = chain->at(0).children.at(0);
        EXPECT_EQ(first.name, QString::fromLatin1(c.primitive));
        const QString value = first.attributes.value(QString::fromLatin1(c.attribute));
        // Matrix values are compared number by number within 1e-9, single numbers as numbers, and
        // anything else, such as a colour, as text.
        if (QString::fromLatin1(c.attribute) == u"values" && value.contains(u' ')) {
            const QStringList got = value.split(u' '), want = QString::fromLatin1(c.expected).split(u' ');
            ASSERT_EQ(got.size(), want.size());
            for (int i = 0; i < got.size(); ++i)
                EXPECT_NEAR(got[i].toDouble(), want[i].toDouble(), 1e-9) << i;
        } else if (bool ok = false; value.toDouble(&ok), ok) {
            EXPECT_NEAR(value.toDouble(), QString::fromLatin1(c.expected).toDouble(), 1e-9);
        } else {
            EXPECT_EQ(value, QString::fromLatin1(c.expected));
        }
    }
    // Quoted or not, url() keeps the reference as written, hash included, under href.
    auto urls = pf::svgfilter::parseFilterFunctions(u"url(\"#a\") url(#b)", Qt::black);
    ASSERT_TRUE(urls);
    EXPECT_EQ(urls->at(0), element("url", {{"href", "#a"}}));
    EXPECT_EQ(urls->at(1), element("url", {{"href", "#b"}}));
}

TEST(SvgFilterFunctions, RunOnPixels)
{
    // Each value is parsed with black as the shadow colour and run over a 20 x 20 fill, looking at
    // the middle pixel.
    auto apply = [](const char* value, QColor fill) {
        auto chain = pf::svgfilter::parseFilterFunctions(QString::fromLatin1(value), Qt::black);
        auto s = source(fill, 20, 20);
        return px(pf::svgfilter::runChain(*chain, s), 10, 10);
    };
    EXPECT_EQ(apply("invert()", QColor(255, 0, 100)), (Px{0, 255, 155, 255}));
    // An amount over 100 % inverts no further than invert() does.
    EXPECT_EQ(apply("invert(200%)", QColor(255, 0, 100)), (Px{0, 255, 155, 255}));
    // Half opacity of opaque red is stored premultiplied: 255 x 0.5 = 127.5 rounds to 128 in both
    // red and alpha.
    EXPECT_EQ(apply("opacity(50%)", QColor(255, 0, 0)), (Px{128, 0, 0, 128}));
    EXPECT_EQ(apply("brightness(0.5)", QColor(200, 100, 0)), (Px{100, 50, 0, 255}));
    // 2 * 128/255 - 0.5 = 0.5039 => 128.5 rounds up.
    EXPECT_EQ(apply("contrast(2)", QColor(192, 64, 128)), (Px{255, 0, 129, 255}));
    EXPECT_EQ(apply("sepia(0)", QColor(12, 34, 56)), (Px{12, 34, 56, 255}));
    // Grayscale turns red into about 0.2126 x 255 = 54, and invert then gives 255 - 54 = 201 on
    // every channel.
    EXPECT_EQ(apply("grayscale(1) invert()", QColor(255, 0, 0)), (Px{201, 201, 201, 255}));
    // The blur reaches past the bounding box, and the region grows with it.
    auto blur = pf::svgfilter::parseFilterFunctions(u"blur(5px)", Qt::black);
    // The region grows by three deviations on each side: 3 x 5 = 15, so 0..10 becomes -15..25.
    EXPECT_EQ(pf::svgfilter::chainRegion(*blur, QRectF(0, 0, 10, 10)), QRectF(-15, -15, 40, 40));
}

// Every primitive is given values far outside any usable range; each must still return a picture
// the size of the source.
TEST(SvgFilterLimits, HostileValuesStayCheapAndSafe)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto s = source(Qt::red, 60, 60);
    const QList<Element> hostile = {
        srgb("feGaussianBlur", {{"stdDeviation", "1e30"}}),
        srgb("feGaussianBlur", {{"stdDeviation", "nan"}}),
        srgb("feMorphology", {{"operator", "dilate"}, {"radius", "1e12"}}),
        srgb("feTurbulence", {{"baseFrequency", "1e300"}, {"numOctaves", "1e9"}, {"seed", "-1e300"}}),
        srgb("feOffset", {{"dx", "1e300"}, {"dy", "-inf"}}),
        srgb("feConvolveMatrix", {{"order", "1e9"}, {"kernelMatrix", "1"}}),
        srgb("feDisplacementMap", {{"in2", "SourceGraphic"}, {"scale", "1e308"}}),
        srgb("feFlood", {{"x", "1e308"}, {"width", "1e308"}}),
        srgb("feComposite", {{"operator", "arithmetic"}, {"k1", "1e308"}, {"k2", "-1e308"}}),
        srgb("feSpecularLighting", {{"specularExponent", "1e9"}}, {element("feSpotLight", {{"z", "1e308"}})}),
    };
    for (const Element& primitive : hostile) {
        SCOPED_TRACE(primitive.name.toStdString());
        QImage out = run({primitive}, s);
        EXPECT_EQ(out.size(), s.graphic.size());
    }
    // Pictures without pixels and unusable scales come back as they went in.
    auto empty = source(Qt::red, 0, 0);
    // A 0 x 0 source has no pixels, so the chain returns a null image.
    EXPECT_TRUE(
        pf::svgfilter::runChain({wholeFilter({srgb("feGaussianBlur", {{"stdDeviation", "3"}})})}, empty).isNull());
    auto badScale = source(Qt::red, 10, 10);
    // A NaN scale leaves the source as it is: the flood is not drawn and pixel 1,1 stays red.
    badScale.scaleX = nan;
    EXPECT_EQ(pf::svgfilter::runChain({wholeFilter({srgb("feFlood")})}, badScale).pixel(1, 1), QColor(Qt::red).rgba());
    // A box whose width is NaN gives the chain no region.
    EXPECT_FALSE(pf::svgfilter::chainRegion({element("filter")}, QRectF(0, 0, nan, 5)));
}

} // namespace
