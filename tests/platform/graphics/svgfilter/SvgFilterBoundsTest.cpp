// What a chain holds and costs: results let go after their last reader, colour spaces
// converted without keeping both copies where no reader needs them, the pixels a chain's
// memory and work allow, and the answers kept for drawing the same picture again.
#include <gtest/gtest.h>

#include "tests/platform/graphics/svgfilter/FilterTestSupport.h"

#include "platform/graphics/svgfilter/FilterPlan.h"
#include "platform/graphics/svgfilter/FilterResultCache.h"

using namespace filtertest;
using pf::svgfilter::FilterPlan;
using pf::svgfilter::FilterResultCache;

namespace {

// `count` floods, each taking a name, merged at the end when `merged`.
Element namedFloods(int count, bool merged)
{
    QList<Element> primitives;
    Element merge = element("feMerge");
    for (int i = 0; i < count; ++i) {
        const QByteArray name = "r" + QByteArray::number(i);
        primitives.append(element("feFlood", {{"flood-color", "#008080"}, {"result", name.constData()}}));
        merge.children.append(element("feMergeNode", {{"in", name.constData()}}));
    }
    if (merged)
        primitives.append(merge);
    return wholeFilter(primitives);
}

Element repeated(const Element& primitive, int count)
{
    return wholeFilter(QList<Element>(count, primitive));
}

// A flood read first by a linearRGB step and then by an sRGB one, the two merged in sRGB.
Element floodReadInBothSpaces(const char* colour)
{
    return wholeFilter(
        {srgb("feFlood", {{"flood-color", colour}, {"result", "f"}}),
         element("feComponentTransfer", {{"in", "f"}, {"result", "a"}}),
         srgb("feComponentTransfer", {{"in", "f"}, {"result", "b"}}),
         srgb("feMerge", {}, {element("feMergeNode", {{"in", "a"}}), element("feMergeNode", {{"in", "b"}})})});
}

TEST(SvgFilterBounds, PicturesHeldAtOnceTable)
{
    struct Case {
        const char* name;
        Element filter;
        int canvases;
    };
    const Case cases[] = {
        {"a flood alone", wholeFilter({element("feFlood")}), 1},
        // Results nobody reads go as soon as they are made.
        {"500 named results read by nobody", namedFloods(500, false), 1},
        // All 500 are read at the end: each is held until then, and converted in place there.
        {"500 named results merged", namedFloods(500, true), 501},
        {"a drop shadow: source, its alpha and one result",
         wholeFilter(
             {element("feGaussianBlur", {{"in", "SourceAlpha"}, {"stdDeviation", "2"}}),
              element("feOffset", {{"dx", "2"}}),
              element("feMerge", {}, {element("feMergeNode"), element("feMergeNode", {{"in", "SourceGraphic"}})})}),
         3},
        // Every step converts its input in place: no conversion is kept.
        {"100 steps switching colour space", wholeFilter([] {
             QList<Element> steps;
             for (int i = 0; i < 100; ++i)
                 steps.append(i % 2 ? element("feColorMatrix", {{"type", "hueRotate"}, {"values", "5"}})
                                    : srgb("feColorMatrix", {{"type", "hueRotate"}, {"values", "5"}}));
             return steps;
         }()),
         2},
        // The flood is wanted in both spaces: the linear copy lives only for its one reader.
        {"a result read in both spaces", floodReadInBothSpaces("#0a0a0a"), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FilterPlan(c.filter).peakCanvases(), c.canvases);
    }
}

TEST(SvgFilterBounds, AResultStillWantedInItsOwnSpaceIsNotConvertedInPlace)
{
    // sRGB 10 goes to linear 1 and back to 13: the sRGB reader must see the flood as made.
    FilterResultCache::shared().clear();
    const QImage out = pf::svgfilter::runChain({floodReadInBothSpaces("#0a0a0a")}, source(Qt::transparent));
    EXPECT_EQ(px(out, 10, 10), (Px{10, 10, 10, 255}));
}

TEST(SvgFilterBounds, ResultsNamedAgainAndReadLaterTable)
{
    // A name taken again stands for the newer result from there on; the older one is still
    // read by the step between.
    FilterResultCache::shared().clear();
    const QImage out =
        run({srgb("feFlood", {{"flood-color", "#ff0000"}, {"result", "x"}}),
             srgb("feOffset", {{"in", "x"}, {"dx", "0"}, {"result", "first"}}),
             srgb("feFlood", {{"flood-color", "#0000ff"}, {"result", "x"}}),
             srgb("feComposite",
                  {{"in", "first"}, {"in2", "x"}, {"operator", "arithmetic"}, {"k2", "0.5"}, {"k3", "0.25"}})},
            source(Qt::transparent));
    // 0.5 x red + 0.25 x blue.
    EXPECT_TRUE(near(px(out, 5, 5), (Px{128, 0, 64, 191}))) << px(out, 5, 5);
}

TEST(SvgFilterBounds, PixelsAChainMayRunOverTable)
{
    struct Case {
        const char* name;
        pf::svgfilter::Chain chain;
        qint64 pixels;
    };
    const Element blur = element("feGaussianBlur", {{"stdDeviation", "50"}});
    const Case cases[] = {
        {"no filter", {}, pf::svgfilter::kMaxPixels},
        {"one blur: the pixel limit", {repeated(blur, 1)}, pf::svgfilter::kMaxPixels},
        // 256 MiB over 501 canvases of 4 bytes a pixel.
        {"500 named results merged: memory", {namedFloods(500, true)}, 133949},
        // (1e9 - 1000 steps x 20,000) over 1000 x (10 + 3) a pixel.
        {"1000 blurs: work", {repeated(blur, 1000)}, 75384},
        // Both filters' work, the larger one's canvases.
        {"two filters", {repeated(blur, 500), repeated(blur, 500)}, 75384},
        {"steps alone pass the bound", {repeated(element("feFlood"), 50001)}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pf::svgfilter::pixelBudget(c.chain), c.pixels);
    }
}

TEST(SvgFilterBounds, TheSameRunIsAnsweredFromTheKeptResult)
{
    FilterResultCache::shared().clear();
    const pf::svgfilter::Chain chain = {wholeFilter({srgb("feColorMatrix", {{"type", "saturate"}, {"values", "0"}})})};
    const pf::svgfilter::Source s = source(QColor(200, 100, 0));
    const QImage first = pf::svgfilter::runChain(chain, s);
    const QImage again = pf::svgfilter::runChain(chain, s);
    EXPECT_EQ(again.cacheKey(), first.cacheKey());
    // One pixel drawn differently, another scale, another chain: each is filtered afresh.
    pf::svgfilter::Source changed = s;
    changed.graphic.setPixel(3, 4, qRgb(0, 0, 255));
    const QImage redrawn = pf::svgfilter::runChain(chain, changed);
    EXPECT_NE(redrawn.cacheKey(), first.cacheKey());
    EXPECT_NE(redrawn.pixel(3, 4), first.pixel(3, 4));
    pf::svgfilter::Source rescaled = s;
    rescaled.scaleY = 2;
    EXPECT_NE(pf::svgfilter::runChain(chain, rescaled).cacheKey(), first.cacheKey());
    const pf::svgfilter::Chain other = {wholeFilter({srgb("feColorMatrix", {{"type", "saturate"}, {"values", "1"}})})};
    EXPECT_EQ(px(pf::svgfilter::runChain(other, s), 1, 1), (Px{200, 100, 0, 255}));

    // The same feImage chain over another picture, or over the same picture placed elsewhere,
    // or with the picture at another primitive's index: each is filtered afresh.
    const pf::svgfilter::Chain pictured = {wholeFilter({srgb("feImage")})};
    const auto picture = [](QColor colour) {
        QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
        image.fill(colour);
        return image;
    };
    const QImage redPicture = picture(Qt::red), bluePicture = picture(Qt::blue);
    const auto shown = [&](const QImage& image, QRectF place, int index) {
        pf::svgfilter::Source placed = s;
        placed.images.insert(index, {image, place});
        const QImage out = pf::svgfilter::runChain(pictured, placed);
        return std::pair{px(out, 2, 2), px(out, 10, 10)};
    };
    const Px red{255, 0, 0, 255}, blue{0, 0, 255, 255}, clear{0, 0, 0, 0};
    EXPECT_EQ(shown(redPicture, QRectF(), 0), std::pair(red, red));
    EXPECT_EQ(shown(bluePicture, QRectF(), 0), std::pair(blue, blue));
    EXPECT_EQ(shown(bluePicture, QRectF(0, 0, 5, 5), 0), std::pair(blue, clear));
    EXPECT_EQ(shown(bluePicture, QRectF(), 1), std::pair(clear, clear));
}

TEST(SvgFilterBounds, KeptResultsStayWithinTheirBytes)
{
    FilterResultCache cache;
    const auto picture = [](int width) {
        QImage image(width, 2048, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        return image;
    };
    // Five answers of 16 MiB: the oldest goes to keep 64 MiB.
    for (quint64 i = 0; i < 5; ++i)
        cache.keep({i, 1}, picture(2048));
    EXPECT_EQ(cache.bytes(), FilterResultCache::kMaxBytes);
    EXPECT_FALSE(cache.find({0, 1}));
    EXPECT_TRUE(cache.find({1, 1}));
    // Found last, kept longest.
    cache.keep({5, 1}, picture(2048));
    EXPECT_TRUE(cache.find({1, 1}));
    EXPECT_FALSE(cache.find({2, 1}));
    // An answer over a quarter of the cache is not kept at all.
    cache.keep({6, 1}, picture(2049));
    EXPECT_FALSE(cache.find({6, 1}));
    EXPECT_EQ(cache.bytes(), FilterResultCache::kMaxBytes);
}

} // namespace
