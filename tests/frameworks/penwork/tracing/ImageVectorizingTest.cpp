/*
 * Checks the tracer's two entry points, greyscale and colour, against small images painted with
 * Qt. Each call returns a list of traced objects, and the tests read back each object's colour,
 * its path and the tracing parameters recorded on it. Every shape is a known pixel rectangle drawn
 * by canvas and fill, so path bounds and point containment can be checked against exact numbers.
 * The cases cover layers per level, holes, speck removal, parameter fallback, rejected images, and
 * whether a Grayscale8 scan traces exactly as its ARGB32 copy.
 */
#include <gtest/gtest.h>

#include "frameworks/penwork/tracing/ImageVectorizing.h"

#include <QPainter>

namespace {

// Builds an ARGB32 image of one colour. The default is white, so an untouched canvas has nothing
// dark to trace in greyscale mode, as the all-white case below expects.
QImage canvas(int width, int height, QColor background = Qt::white)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(background);
    return image;
}

// Paints one solid rectangle. The painter is destroyed on return, so painting has ended before the
// image is traced.
void fill(QImage& image, const QRect& rect, QColor colour)
{
    QPainter painter(&image);
    painter.fillRect(rect, colour);
}

} // namespace

TEST(ImageVectorizing, BlackSquareTracesToOneFilledSquare)
{
    QImage image = canvas(40, 40);
    fill(image, QRect(10, 6, 20, 16), Qt::black); // off centre in y, so a flipped y would show

    // With one level the black square is expected to give a single object. Its recorded levels
    // value of 1 is checked below.
    const auto objects = pw::vectorizeToGrayscaleWithPrecision(image, 1);
    ASSERT_EQ(objects.size(), 1);
    const pf::BezierPath& path = *objects[0]->vectorPath();
    EXPECT_EQ(objects[0]->colour(), pf::Color::rgbGrey(0.0));
    // (20,14) is the square's centre. A y-flipped trace would put the square at y 18..34 in this
    // 40-high image, which would cover (20,30), so that point catches a flip.
    EXPECT_TRUE(path.containsPoint(QPointF(20, 14)));
    EXPECT_FALSE(path.containsPoint(QPointF(5, 5)));
    EXPECT_FALSE(path.containsPoint(QPointF(20, 30)));
    // QRect(10, 6, 20, 16) spans x 10..30 and y 6..22. The one-pixel tolerance allows for the
    // curve fitting at the corners.
    const QRectF bounds = path.bounds();
    EXPECT_NEAR(bounds.left(), 10, 1.0);
    EXPECT_NEAR(bounds.top(), 6, 1.0);
    EXPECT_NEAR(bounds.right(), 30, 1.0);
    EXPECT_NEAR(bounds.bottom(), 22, 1.0);
    EXPECT_EQ(objects[0]->tracingParameters().value(pw::kPWTracingParam_levels).toInt(), 1);
}

TEST(ImageVectorizing, RingLeavesItsHoleOpen)
{
    QImage image = canvas(60, 60);
    fill(image, QRect(10, 10, 40, 40), Qt::black);
    // The ring runs 10..50 outside and 22..38 inside, so it is 12 pixels wide. (15,30) lies in the
    // ring, (30,30) in the hole and (5,30) outside both.
    fill(image, QRect(22, 22, 16, 16), Qt::white);

    // A hole is expected as a second subpath of the same object, not as a separate white object,
    // so the size stays 1.
    const auto objects = pw::vectorizeToGrayscaleWithPrecision(image, 1);
    ASSERT_EQ(objects.size(), 1);
    const pf::BezierPath& path = *objects[0]->vectorPath();
    EXPECT_TRUE(path.containsPoint(QPointF(15, 30)));
    EXPECT_FALSE(path.containsPoint(QPointF(30, 30)));
    EXPECT_FALSE(path.containsPoint(QPointF(5, 30)));
}

TEST(ImageVectorizing, ColourModeTracesOneLayerPerColourMostCommonFirst)
{
    // The background is transparent, so only the two painted colours count. Red covers 40 x 40 =
    // 1600 pixels and blue covers 20 x 40 = 800, which makes red first.
    QImage image = canvas(60, 40, Qt::transparent);
    fill(image, QRect(0, 0, 40, 40), QColor(200, 30, 40)); // the larger area
    fill(image, QRect(40, 0, 20, 40), QColor(20, 60, 220));

    const auto objects = pw::vectorizeToColourWithPrecision(image, 3, 3);
    ASSERT_EQ(objects.size(), 2);
    EXPECT_EQ(objects[0]->colour().qColor().rgb(), QColor(200, 30, 40).rgb());
    EXPECT_EQ(objects[1]->colour().qColor().rgb(), QColor(20, 60, 220).rgb());
    EXPECT_TRUE(objects[0]->vectorPath()->containsPoint(QPointF(20, 20)));
    EXPECT_FALSE(objects[0]->vectorPath()->containsPoint(QPointF(50, 20)));
    EXPECT_TRUE(objects[1]->vectorPath()->containsPoint(QPointF(50, 20)));
    // A colour-mode result records colourmode 0, while the defaults checked below have 1.
    EXPECT_EQ(objects[0]->tracingParameters().value(pw::kPWTracingParam_colourmode).toInt(), 0);
}

TEST(ImageVectorizing, ColourModeSkipsTransparentPixelsAndMergesBeyondTheLevels)
{
    // Three colours in a field of nothing, cut down to two by one level.
    QImage image = canvas(90, 30, Qt::transparent);
    fill(image, QRect(0, 0, 30, 30), QColor(250, 0, 0));
    fill(image, QRect(30, 0, 20, 30), QColor(0, 0, 250));
    fill(image, QRect(60, 0, 20, 30), QColor(0, 0, 230));

    const auto objects = pw::vectorizeToColourWithPrecision(image, 1, 0);
    ASSERT_EQ(objects.size(), 2);
    for (const auto& object : objects) {
        EXPECT_FALSE(object->vectorPath()->containsPoint(QPointF(55, 15))); // transparent gap
        EXPECT_FALSE(object->vectorPath()->containsPoint(QPointF(85, 15)));
    }
    // The two blues, 0,0,250 and 0,0,230, are expected to merge into one layer of 2 x 600 = 1200
    // pixels. That is more than red's 900, so the merged blue comes first and covers both blue
    // strips.
    EXPECT_TRUE(objects[0]->vectorPath()->containsPoint(QPointF(40, 15)));
    EXPECT_TRUE(objects[0]->vectorPath()->containsPoint(QPointF(70, 15)));
}

TEST(ImageVectorizing, MoreLevelsGiveMoreLayersOnAGreyRamp)
{
    // Column x has grey value x, so all 256 grey values appear equally often.
    QImage image(256, 20, QImage::Format_ARGB32);
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 20; ++y)
            image.setPixel(x, y, qRgb(x, x, x));

    QList<qsizetype> counts;
    for (int levels : {1, 2, 3})
        counts.append(pw::vectorizeToGrayscaleWithPrecision(image, levels).size());
    // The counts follow 2^levels - 1: 1, 3 and 7 layers for 1, 2 and 3 levels.
    EXPECT_EQ(counts, (QList<qsizetype>{1, 3, 7}));

    // Lightest first, each layer covering every darker one.
    const auto objects = pw::vectorizeToGrayscaleWithPrecision(image, 2);
    ASSERT_EQ(objects.size(), 3);
    EXPECT_GT(objects[0]->colour().redComponent(), objects[1]->colour().redComponent());
    EXPECT_GT(objects[1]->colour().redComponent(), objects[2]->colour().redComponent());
    // The lightest layer covers the grey-180 column, and the darkest layer must not.
    EXPECT_TRUE(objects[0]->vectorPath()->containsPoint(QPointF(10, 10)));
    EXPECT_TRUE(objects[0]->vectorPath()->containsPoint(QPointF(180, 10)));
    EXPECT_FALSE(objects[2]->vectorPath()->containsPoint(QPointF(180, 10)));

    // Levels beyond the range are clamped rather than overflowing the band count.
    EXPECT_EQ(pw::vectorizeToGrayscaleWithPrecision(image, 0).size(), 1);
    EXPECT_EQ(pw::vectorizeToGrayscaleWithPrecision(image, 40).size(),
              pw::vectorizeToGrayscaleWithPrecision(image, 8).size());
}

TEST(ImageVectorizing, TurdSizeDropsSpecks)
{
    QImage image = canvas(40, 40);
    fill(image, QRect(5, 5, 20, 20), Qt::black);
    // The speck is 2 x 2 = 4 pixels. A turdsize of 0 keeps it as a second subpath, and 10 is
    // larger than 4, so it drops the speck.
    fill(image, QRect(33, 33, 2, 2), Qt::black); // a speck of four pixels

    // Parameters in the map override the defaults for this one call only.
    const auto keep = pw::vectorizeToGrayscaleWithPrecision(image, 1, {{pw::kPWTracingParam_turdsize, 0}});
    ASSERT_EQ(keep.size(), 1);
    EXPECT_TRUE(keep[0]->vectorPath()->containsPoint(QPointF(34, 34)));
    EXPECT_EQ(keep[0]->vectorPath()->subpathCount(), 2);

    const auto dropped = pw::vectorizeToGrayscaleWithPrecision(image, 1, {{pw::kPWTracingParam_turdsize, 10}});
    ASSERT_EQ(dropped.size(), 1);
    EXPECT_FALSE(dropped[0]->vectorPath()->containsPoint(QPointF(34, 34)));
    EXPECT_EQ(dropped[0]->vectorPath()->subpathCount(), 1);
    EXPECT_EQ(dropped[0]->tracingParameters().value(pw::kPWTracingParam_turdsize).toInt(), 10);

    // Only a speck: nothing left to make an object of.
    QImage speck = canvas(20, 20);
    fill(speck, QRect(3, 3, 2, 2), Qt::black);
    EXPECT_TRUE(pw::vectorizeToGrayscaleWithPrecision(speck, 1, {{pw::kPWTracingParam_turdsize, 10}}).isEmpty());
}

TEST(ImageVectorizing, UnusableParametersFallBackToDefaults)
{
    QImage image = canvas(30, 30);
    fill(image, QRect(5, 5, 20, 20), Qt::black);
    // Each value is unusable in a different way: text for an integer, an alphamax far above its
    // range, a negative turn policy and a NaN tolerance.
    const auto objects = pw::vectorizeToGrayscaleWithPrecision(image, 1,
                                                               {{pw::kPWTracingParam_turdsize, QStringLiteral("many")},
                                                                {pw::kPWTracingParam_alphamax, 99.0},
                                                                {pw::kPWTracingParam_turnpolicy, -5},
                                                                {pw::kPWTracingParam_opttolerance, std::nan("")}});
    ASSERT_EQ(objects.size(), 1);
    const QVariantMap used = objects[0]->tracingParameters();
    const QVariantMap defaults = pw::defaultTracingParameters();
    EXPECT_EQ(used.value(pw::kPWTracingParam_turdsize), defaults.value(pw::kPWTracingParam_turdsize));
    EXPECT_LE(used.value(pw::kPWTracingParam_alphamax).toDouble(), 1.3334);
    // The negative turn policy reads back as 0, not as the default 4, so it is brought into range
    // rather than replaced. The NaN tolerance falls back to the 0.2 default.
    EXPECT_EQ(used.value(pw::kPWTracingParam_turnpolicy).toInt(), 0);
    EXPECT_DOUBLE_EQ(used.value(pw::kPWTracingParam_opttolerance).toDouble(), 0.2);
}

TEST(ImageVectorizing, BadImagesAnswerNothing)
{
    EXPECT_TRUE(pw::vectorizeToGrayscaleWithPrecision(QImage(), 2).isEmpty());
    EXPECT_TRUE(pw::vectorizeToColourWithPrecision(QImage(), 2, 3).isEmpty());
    // A null image and a one-row image 10001 pixels wide are both expected to give no objects in
    // either mode.
    const QImage tooWide(10001, 1, QImage::Format_ARGB32);
    EXPECT_TRUE(pw::vectorizeToGrayscaleWithPrecision(tooWide, 2).isEmpty());
    EXPECT_TRUE(pw::vectorizeToColourWithPrecision(tooWide, 2, 3).isEmpty());
    EXPECT_TRUE(pw::vectorizeToGrayscaleWithPrecision(canvas(10, 10), 3).isEmpty()); // all white
}

TEST(ImageVectorizing, DefaultsAndKeysAreTheTracersOwn)
{
    const QVariantMap defaults = pw::defaultTracingParameters();
    EXPECT_EQ(defaults.value(pw::kPWTracingParam_colourmode).toInt(), 1);
    EXPECT_EQ(defaults.value(pw::kPWTracingParam_levels).toInt(), 2);
    EXPECT_EQ(defaults.value(pw::kPWTracingParam_turdsize).toInt(), 2);
    EXPECT_DOUBLE_EQ(defaults.value(pw::kPWTracingParam_alphamax).toDouble(), 1.0);
    EXPECT_EQ(defaults.value(pw::kPWTracingParam_turnpolicy).toInt(), 4);
    EXPECT_TRUE(defaults.value(pw::kPWTracingParam_opticurve).toBool());
    EXPECT_DOUBLE_EQ(defaults.value(pw::kPWTracingParam_opttolerance).toDouble(), 0.2);
    EXPECT_EQ(pw::kPWTracingParam_opttolerance, QStringLiteral("kPWTracingParam_opttolerance"));

    // The traced object class must be creatable by name, and its vectorPath must be readable by
    // key.
    pf::Ref<pf::Object> made = pf::Class::named("PWTracedVectorObject")->create();
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->valueForKey("vectorPath").isValid());
}

// A greyscale scan is read without conversion: its layers are the ones its colour copy gives,
// band for band, at every number of levels. The width is not a multiple of the tracer's word,
// so the last word of each row is a partial one.
TEST(ImageVectorizing, GreyscaleScanTracesAsItsColourCopy)
{
    // A width of 131 leaves a partial last word. Each value is the column's share of 255 plus 40
    // per band of 10 rows, wrapped at 256. For x = 130 and y = 69 that gives 253 + 240 = 493,
    // which wraps to 237.
    QImage scan(131, 70, QImage::Format_Grayscale8);
    for (int y = 0; y < scan.height(); ++y)
        for (int x = 0; x < scan.width(); ++x)
            scan.scanLine(y)[x] = uchar((x * 255 / scan.width() + (y / 10) * 40) % 256);
    const QImage colour = scan.convertToFormat(QImage::Format_ARGB32);
    for (const int levels : {1, 2, 3}) {
        SCOPED_TRACE(levels);
        // The scan and its converted copy must give the same colours and identical path elements
        // at 1, 2 and 3 levels.
        const auto fromScan = pw::vectorizeToGrayscaleWithPrecision(scan, levels);
        const auto fromColour = pw::vectorizeToGrayscaleWithPrecision(colour, levels);
        ASSERT_EQ(fromScan.size(), fromColour.size());
        ASSERT_FALSE(fromScan.isEmpty());
        for (qsizetype i = 0; i < fromScan.size(); ++i) {
            EXPECT_EQ(fromScan[i]->colour(), fromColour[i]->colour());
            EXPECT_EQ(fromScan[i]->vectorPath()->elements(), fromColour[i]->vectorPath()->elements());
        }
    }
    // The darkest column is in the darkest layer; the last pixel of a row is traced too.
    const auto two = pw::vectorizeToGrayscaleWithPrecision(scan, 1);
    ASSERT_EQ(two.size(), 1);
    // Pixel (1,5) has value 1 * 255 / 131 + 0 = 1, nearly black, so it must fall in the single
    // layer.
    EXPECT_TRUE(two[0]->vectorPath()->containsPoint(QPointF(1.5, 5.5)));
    // Only columns 120..130 are black, so the traced shape has to reach the right edge at 131. If
    // the partial last word were dropped, the shape would stop short.
    QImage edge(131, 8, QImage::Format_Grayscale8);
    edge.fill(255);
    for (int y = 0; y < 8; ++y)
        for (int x = 120; x < 131; ++x)
            edge.scanLine(y)[x] = 0;
    const auto last = pw::vectorizeToGrayscaleWithPrecision(edge, 1);
    ASSERT_EQ(last.size(), 1);
    EXPECT_NEAR(last[0]->vectorPath()->bounds().right(), 131.0, 1.0);
}
