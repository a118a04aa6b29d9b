// Strokes and fills: pixels drawn, bounds, attributes given to paths, outlines.
#include <gtest/gtest.h>

#include "StylesTestSupport.h"

#include "frameworks/penwork/styles/PWFill.h"
#include "frameworks/penwork/styles/PWStroke.h"

#include <QPainterPathStroker>

namespace {

using styles_test::PathShape;
using styles_test::renderToImage;

// Reads one pixel as a QColor, so expectations can compare against named Qt colours.
QColor at(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y);
}

TEST(StylesStrokeRendering, DrawsTheLineInItsColourAndWidth)
{
    // A width of 6 centred on y = 30 covers y 27 to 33, so rows 28 and 30 are painted and row 25
    // is not.
    PWStroke stroke(6.0, pf::Color::red());
    const PathShape line = PathShape::line(QPointF(10, 30), QPointF(50, 30));
    const QImage image = renderToImage([&] { stroke.render(line); });
    EXPECT_EQ(at(image, 30, 30), QColor(Qt::red));
    EXPECT_EQ(at(image, 30, 28), QColor(Qt::red));
    EXPECT_EQ(at(image, 30, 25), QColor(Qt::white));
    EXPECT_EQ(at(image, 7, 30), QColor(Qt::white)); // butt caps stop at the ends
}

TEST(StylesStrokeRendering, LateralOffsetMovesTheLineToTheLeftOfItsDirection)
{
    PWStroke stroke(4.0, pf::Color::blue());
    // An offset of 10 moves the line's centre from y = 30 to y = 20. At width 4 the stroke then
    // spans 18 to 22.
    stroke.setLateralOffset(10.0);
    const PathShape line = PathShape::line(QPointF(10, 30), QPointF(50, 30));
    const QImage image = renderToImage([&] { stroke.render(line); });
    // Nothing is left on the original centre line.
    EXPECT_EQ(at(image, 30, 30), QColor(Qt::white));
    EXPECT_EQ(at(image, 30, 20), QColor(Qt::blue)); // running along +x, left is -y
    // The bounds follow the moved line, not the path: 20 ± 2.
    const QRectF bounds = stroke.boundsNeededForObject(line);
    EXPECT_NEAR(bounds.top(), 18.0, 1e-6);
    EXPECT_NEAR(bounds.bottom(), 22.0, 1e-6);
}

TEST(StylesStrokeRendering, DashLeavesGapsAndClippingKeepsOneSide)
{
    PWStroke stroke(4.0, pf::Color::black());
    // 10 on, 10 off: marks at x 0 to 10 and 20 to 30, with a gap at 10 to 20, so x = 5 and x = 25
    // are black and x = 15 is white.
    stroke.setDash(PWStrokeDash::dashWithPattern({10.0, 10.0}, 2));
    // Without this, the pattern would be scaled by the width 4 to 40 and 40, and x = 15 would fall
    // inside the first mark.
    stroke.dash()->setScalesToLineWidth(false);
    const PathShape line = PathShape::line(QPointF(0, 30), QPointF(60, 30));
    QImage image = renderToImage([&] { stroke.render(line); });
    EXPECT_EQ(at(image, 5, 30), QColor(Qt::black));
    EXPECT_EQ(at(image, 15, 30), QColor(Qt::white));
    EXPECT_EQ(at(image, 25, 30), QColor(Qt::black));

    // Width 8 on the square's left edge at x = 20 spans x 16 to 24. ClipInside keeps 20 to 24, so
    // x = 22 is painted; ClipOutside keeps 16 to 20, so x = 18 is painted.
    PWStroke edge(8.0, pf::Color::black());
    const PathShape square = PathShape::rect(QRectF(20, 20, 20, 20));
    edge.setClipping(PWStroke::ClipInside);
    image = renderToImage([&] { edge.render(square); });
    EXPECT_EQ(at(image, 22, 30), QColor(Qt::black));
    EXPECT_EQ(at(image, 18, 30), QColor(Qt::white));
    // The same stroke and square, now keeping only the half outside the edge.
    edge.setClipping(PWStroke::ClipOutside);
    image = renderToImage([&] { edge.render(square); });
    EXPECT_EQ(at(image, 22, 30), QColor(Qt::white));
    EXPECT_EQ(at(image, 18, 30), QColor(Qt::black));
}

TEST(StylesStrokeRendering, FillUsesThePathsWindingRuleAndSkipsClearColours)
{
    // An outer 10 to 50 square holds an inner 20 to 40 one. Under even-odd the inner area is
    // crossed twice and stays unfilled.
    auto path = pf::BezierPath::pathWithRect(QRectF(10, 10, 40, 40));
    path->appendRect(QRectF(20, 20, 20, 20));
    path->setWindingRule(pf::BezierPath::WindingRule::EvenOdd);
    const PathShape ring(path);
    PWFill fill(pf::Color::green());
    QImage image = renderToImage([&] { fill.render(ring); });
    EXPECT_EQ(at(image, 15, 15), QColor(Qt::green));
    EXPECT_EQ(at(image, 30, 30), QColor(Qt::white)); // the hole

    // A clear fill draws nothing, its shadow included. Moved 5 right and 5 down, the shadow would
    // cover 15 to 55, and (52, 52) would be black.
    fill.setColour(pf::Color::clear());
    auto shadow = std::make_shared<pf::Shadow>();
    shadow->setShadowColor(pf::Color::black());
    shadow->setShadowOffset(QSizeF(5, -5));
    fill.setShadow(shadow);
    image = renderToImage([&] { fill.render(ring); });
    EXPECT_EQ(at(image, 52, 52), QColor(Qt::white));
}

TEST(StylesStrokeRendering, NothingIsDrawnWithoutACurrentContext)
{
    PWStroke stroke(4.0, pf::Color::red());
    const PathShape line = PathShape::line(QPointF(0, 0), QPointF(10, 10));
    // The precondition: no current context is installed, so render has nowhere to draw.
    ASSERT_EQ(pf::GraphicsContext::current(), nullptr);
    stroke.render(line); // must neither crash nor draw anywhere
    SUCCEED();
}

// Round joins and caps: the outline reaches half the width past the curve's own extremes, not
// past its control points; the stroker's outline agrees.
TEST(StylesStrokeBounds, RoundLinesReachHalfTheWidthPastTheirCurves)
{
    auto wave = pf::BezierPath::path();
    wave->moveTo(QPointF(10, 40));
    wave->curveTo(QPointF(70, 40), QPointF(30, -20), QPointF(50, 100)); // end, then the controls
    wave->curveTo(QPointF(95, 60), QPointF(80, 10), QPointF(90, 10));
    PWStroke stroke(6.0, pf::Color::black());
    stroke.setLineCapStyle(pf::BezierPath::LineCap::Round);
    stroke.setLineJoinStyle(pf::BezierPath::LineJoin::Round);
    // PWStroke's own bounds for the wave, checked below against the outline Qt's stroker produces.
    const QRectF bounds = stroke.boundsNeededForObject(PathShape(wave));

    // The same geometry and line attributes go on a plain path, so QPainterPathStroker can build a
    // reference outline.
    pf::BezierPath solid(*wave);
    solid.setLineWidth(6.0);
    solid.setLineCapStyle(pf::BezierPath::LineCap::Round);
    solid.setLineJoinStyle(pf::BezierPath::LineJoin::Round);
    const QRectF outline =
        QPainterPathStroker(solid.pen(QBrush(Qt::black))).createStroke(solid.toQPainterPath()).boundingRect();
    // The stroker follows the curve to within a fraction of a point, inside the exact bounds.
    EXPECT_TRUE(bounds.contains(outline));
    // The 0.25 tolerance covers the stroker flattening the curves into segments.
    EXPECT_NEAR(bounds.left(), outline.left(), 0.25);
    EXPECT_NEAR(bounds.top(), outline.top(), 0.25);
    EXPECT_NEAR(bounds.right(), outline.right(), 0.25);
    EXPECT_NEAR(bounds.bottom(), outline.bottom(), 0.25);
    EXPECT_GT(bounds.top(), -20.0 + 3.0); // the control point's height is not reached
}

// Butt caps with round joins, both ends inside the path's bounds: every extreme is a join's,
// reached half the width out, as the stroker's outline is.
TEST(StylesStrokeBounds, ButtLinesEndingInsideReachHalfTheWidthAtTheirJoins)
{
    // The hook runs right, down, left, up and right around the box 10 to 60 by 20 to 70, then
    // curls back inside. Its start (30, 40) and end (50, 30) are both inside the box, so the butt
    // caps reach no edge. The extremes are four corners grown by 3: 7, 17, 63 and 73.
    auto hook = pf::BezierPath::path();
    hook->moveTo(QPointF(30, 40));
    for (const QPointF p : {QPointF(60, 40), QPointF(60, 70), QPointF(10, 70), QPointF(10, 20), QPointF(50, 20)})
        hook->lineTo(p);
    // This curve ends at (50, 30) with controls (55, 22) and (52, 28), all inside the box, so it
    // adds nothing to the bounds.
    hook->curveTo(QPointF(50, 30), QPointF(55, 22), QPointF(52, 28));
    PWStroke stroke(6.0, pf::Color::black());
    stroke.setLineJoinStyle(pf::BezierPath::LineJoin::Round);
    const QRectF bounds = stroke.boundsNeededForObject(PathShape(hook));

    pf::BezierPath solid(*hook);
    solid.setLineWidth(6.0);
    solid.setLineJoinStyle(pf::BezierPath::LineJoin::Round);
    const QRectF outline =
        QPainterPathStroker(solid.pen(QBrush(Qt::black))).createStroke(solid.toQPainterPath()).boundingRect();
    EXPECT_TRUE(bounds.contains(outline));
    EXPECT_NEAR(bounds.left(), 7.0, 0.01);
    EXPECT_NEAR(bounds.top(), 17.0, 0.01);
    EXPECT_NEAR(bounds.right(), 63.0, 0.01);
    EXPECT_NEAR(bounds.bottom(), 73.0, 0.01);

    // Starting on the left side alone: the slanted butt cap there reaches less far.
    auto kite = pf::BezierPath::path();
    // The path starts at its leftmost point, with a butt cap, on a 45° segment. The cap's corner
    // then lies 3·cos 45° = 3/√2 ≈ 2.12 left of x = 10, so the left bound is about 7.88 instead of
    // 7.
    kite->moveTo(QPointF(10, 40));
    for (const QPointF p : {QPointF(40, 10), QPointF(60, 40), QPointF(40, 70), QPointF(30, 40)})
        kite->lineTo(p);
    EXPECT_NEAR(stroke.boundsNeededForObject(PathShape(kite)).left(), 10.0 - 3.0 / std::sqrt(2.0), 0.05);
}

// A closed path without corners has no caps and no miters: its bounds are its own grown by half
// the width whatever the join. A closed path with a sharp corner still reaches out by its miter.
TEST(StylesStrokeBounds, ClosedPathsWithoutCornersReachHalfTheWidth)
{
    // Builds the reference outline with a miter join, so it can be compared with the stroke's own
    // bounds.
    const auto outlineOf = [](const pf::BezierPath& path, double width) {
        pf::BezierPath solid(path);
        solid.setLineWidth(width);
        solid.setLineJoinStyle(pf::BezierPath::LineJoin::Miter);
        return QPainterPathStroker(solid.pen(QBrush(Qt::black))).createStroke(solid.toQPainterPath()).boundingRect();
    };
    PWStroke stroke(4.0, pf::Color::black());
    // Miter joins and square caps are chosen to show that neither adds anything to a closed,
    // smooth path.
    stroke.setLineJoinStyle(pf::BezierPath::LineJoin::Miter);
    stroke.setLineCapStyle(pf::BezierPath::LineCap::Square);

    // The oval's box, 10 to 70 by 20 to 50, grows by 2 on each side: 8, 18, 72, 52.
    const pf::Ref<pf::BezierPath> oval = pf::BezierPath::pathWithOval(QRectF(10, 20, 60, 30));
    const QRectF ovalBounds = stroke.boundsNeededForObject(PathShape(oval));
    EXPECT_NEAR(ovalBounds.left(), 8.0, 0.01);
    EXPECT_NEAR(ovalBounds.top(), 18.0, 0.01);
    EXPECT_NEAR(ovalBounds.right(), 72.0, 0.01);
    EXPECT_NEAR(ovalBounds.bottom(), 52.0, 0.01);
    EXPECT_TRUE(ovalBounds.contains(outlineOf(*oval, 4.0)));

    // The apex at (30, 10) has sides 20 across for every 50 down, a half-angle of about 21.8°. A
    // miter of half-width 2 reaches 2/sin 21.8° ≈ 5.4 past the apex, to a top near 4.6.
    auto triangle = pf::BezierPath::path();
    triangle->moveTo(QPointF(10, 60));
    triangle->lineTo(QPointF(30, 10));
    triangle->lineTo(QPointF(50, 60));
    triangle->closePath();
    const QRectF triangleBounds = stroke.boundsNeededForObject(PathShape(triangle));
    EXPECT_LT(triangleBounds.top(), 10.0 - 2.0 - 1.0); // the apex's miter
    // The small margin absorbs floating-point differences at the edges.
    EXPECT_TRUE(triangleBounds.adjusted(-0.01, -0.01, 0.01, 0.01).contains(outlineOf(*triangle, 4.0)));
}

// One row of the table below: a label for failures, the line width, cap, join, and the bounds
// expected.
struct BoundsCase {
    const char* name;
    double width;
    pf::BezierPath::LineCap cap;
    pf::BezierPath::LineJoin join;
    QRectF expected;
};

TEST(StylesStrokeBounds, GrowByHalfTheWidthCapsAndMiters)
{
    // An open right angle: (10,10) -> (30,10) -> (30,30).
    auto corner = pf::BezierPath::path();
    corner->moveTo(QPointF(10, 10));
    corner->lineTo(QPointF(30, 10));
    corner->lineTo(QPointF(30, 30));
    const PathShape shape(corner);
    // The corner's box is 10 to 30 on both axes, and half the width is 2. The butt caps at (10,
    // 10) and (30, 30) stop on the box, so left stays 10 and bottom stays 30. Square and round
    // caps add 2 there as well.
    const BoundsCase cases[] = {
        {"butt miter", 4.0, pf::BezierPath::LineCap::Butt, pf::BezierPath::LineJoin::Miter, QRectF(10, 8, 22, 22)},
        {"square caps", 4.0, pf::BezierPath::LineCap::Square, pf::BezierPath::LineJoin::Miter, QRectF(8, 8, 24, 24)},
        {"round", 4.0, pf::BezierPath::LineCap::Round, pf::BezierPath::LineJoin::Round, QRectF(8, 8, 24, 24)},
        // Both ends lie on the bounds: their butt caps stop there.
        {"butt round", 4.0, pf::BezierPath::LineCap::Butt, pf::BezierPath::LineJoin::Round, QRectF(10, 8, 22, 22)},
    };
    for (const BoundsCase& c : cases) {
        PWStroke stroke(c.width, pf::Color::black());
        stroke.setLineCapStyle(c.cap);
        stroke.setLineJoinStyle(c.join);
        const QRectF bounds = stroke.boundsNeededForObject(shape);
        EXPECT_NEAR(bounds.left(), c.expected.left(), 0.05) << c.name;
        EXPECT_NEAR(bounds.top(), c.expected.top(), 0.05) << c.name;
        EXPECT_NEAR(bounds.right(), c.expected.right(), 0.05) << c.name;
        EXPECT_NEAR(bounds.bottom(), c.expected.bottom(), 0.05) << c.name;
    }

    // A sharp miter reaches well beyond half the width.
    auto spike = pf::BezierPath::path();
    // The apex is at (20, 10), with sides 10 across for every 30 down, a half-angle of about
    // 18.4°. A miter there would reach 2/sin 18.4° ≈ 6.3 past the apex.
    spike->moveTo(QPointF(10, 40));
    spike->lineTo(QPointF(20, 10));
    spike->lineTo(QPointF(30, 40));
    PWStroke sharp(4.0, pf::Color::black());
    // The bound passes 6, beyond the 8 that half the width alone would give.
    EXPECT_LT(sharp.boundsNeededForObject(PathShape(spike)).top(), 10.0 - 2.0 - 2.0);
}

// Rectangles take their stroke bounds without the stroker: they must be what it gives.
TEST(StylesStrokeBounds, RectanglesMatchTheStrokersBounds)
{
    using Join = pf::BezierPath::LineJoin;
    // Its explicit line back to the start leaves a zero-length closing segment, which the bounds
    // must take in their stride.
    auto withLineBack = pf::BezierPath::path(); // drawn the other way round, back at its start
    withLineBack->moveTo(QPointF(40, 5));
    withLineBack->lineTo(QPointF(40, 25));
    withLineBack->lineTo(QPointF(10, 25));
    withLineBack->lineTo(QPointF(10, 5));
    withLineBack->lineTo(QPointF(40, 5));
    withLineBack->closePath();
    // The second rectangle is only 0.5 wide, narrower than most of the widths tried, so its stroke
    // overlaps itself.
    const pf::Ref<pf::BezierPath> rectangles[] = {pf::BezierPath::pathWithRect(QRectF(10, 20, 30, 8)),
                                                  pf::BezierPath::pathWithRect(QRectF(0.25, -3, 0.5, 100)),
                                                  withLineBack};
    for (const auto& rectangle : rectangles)
        for (const Join join : {Join::Miter, Join::Round, Join::Bevel})
            for (const double width : {0.1, 3.0, 50.0}) {
                PWStroke stroke(width, pf::Color::black());
                stroke.setLineJoinStyle(join);
                pf::BezierPath solid(*rectangle);
                solid.setLineWidth(width);
                solid.setLineJoinStyle(join);
                const QRectF exact = QPainterPathStroker(solid.pen(QBrush(Qt::black)))
                                         .createStroke(solid.toQPainterPath())
                                         .boundingRect();
                const QRectF bounds = stroke.boundsNeededForObject(PathShape(rectangle));
                // The join appears as its integer value in the failure label.
                const QString label = QStringLiteral("join %1, width %2").arg(int(join)).arg(width);
                // The tolerance is 1e-9, not a fraction of a point: rectangles skip the stroker,
                // so their bounds must equal its result exactly.
                EXPECT_NEAR(bounds.left(), exact.left(), 1e-9) << qPrintable(label);
                EXPECT_NEAR(bounds.top(), exact.top(), 1e-9) << qPrintable(label);
                EXPECT_NEAR(bounds.right(), exact.right(), 1e-9) << qPrintable(label);
                EXPECT_NEAR(bounds.bottom(), exact.bottom(), 1e-9) << qPrintable(label);
            }
}

TEST(StylesStrokeBounds, ShadowAddsItsOffsetAndBlur)
{
    PWStroke stroke(2.0, pf::Color::black());
    // The square is 10 to 30; with half-width 1 the stroke reaches 9 to 31.
    const PathShape square = PathShape::rect(QRectF(10, 10, 20, 20));
    auto shadow = std::make_shared<pf::Shadow>();
    shadow->setShadowOffset(QSizeF(4, -6)); // right and down on screen
    shadow->setShadowBlurRadius(3);
    stroke.setShadow(shadow);
    const QRectF bounds = stroke.boundsNeededForObject(square);
    // The left and top sides grow only by the blur. The shadow moves right and down, so the
    // unshadowed stroke still sets those sides.
    EXPECT_NEAR(bounds.left(), 9 - 3, 0.05);
    EXPECT_NEAR(bounds.top(), 9 - 3, 0.05);
    EXPECT_NEAR(bounds.right(), 31 + 4 + 3, 0.05);
    EXPECT_NEAR(bounds.bottom(), 31 + 6 + 3, 0.05);
}

TEST(StylesStrokeAttributes, ApplyToPathAndCurrentColour)
{
    PWStroke stroke(3.0, pf::Color::red());
    stroke.setLineJoinStyle(pf::BezierPath::LineJoin::Round);
    // The width 3 scales this {2, 1} dash to {6, 3}.
    stroke.setDash(PWStrokeDash::dashWithPattern({2, 1}, 2)); // scaled to the width
    pf::BezierPath path;
    QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // The scope installs a current context over the painter; applyAttributesToPath sets the
    // colours on it.
    pf::GraphicsContextScope scope(painter, true);
    stroke.applyAttributesToPath(path);
    EXPECT_EQ(path.lineWidth(), 3.0);
    EXPECT_EQ(path.lineJoinStyle(), pf::BezierPath::LineJoin::Round);
    EXPECT_EQ(path.dashPattern(), (QList<double>{6.0, 3.0}));
    // Both context colours, stroke and fill, take the stroke's colour.
    EXPECT_EQ(scope.context().strokeColour(), pf::Color::red());
    EXPECT_EQ(scope.context().fillColour(), pf::Color::red());
}

TEST(StylesStrokeOutline, OutlineIsClosedAndCoversTheLine)
{
    PWStroke stroke(6.0, pf::Color::black());
    const PathShape line = PathShape::line(QPointF(10, 30), QPointF(50, 30));
    // Width 6 along y = 30 gives an outline from y 27 to 33, and butt caps add no height.
    const auto outline = stroke.outlinedStrokeForObject(line);
    ASSERT_FALSE(outline->isEmpty());
    // A final ClosePath element shows the outline is a closed shape, not an open one.
    EXPECT_EQ(outline->elementAt(outline->elementCount() - 1).type, pf::BezierPath::ElementType::ClosePath);
    EXPECT_TRUE(outline->containsPoint(QPointF(30, 32)));
    // y = 34 lies 4 from the centre, past the half-width of 3.
    EXPECT_FALSE(outline->containsPoint(QPointF(30, 34)));
    EXPECT_NEAR(outline->bounds().height(), 6.0, 1e-6);
}

} // namespace
