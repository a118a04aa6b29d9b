// Gradients as the importer makes them: spreads, focal circles and stop colours, checked by the
// fill made, by how it draws, and by a save and reopen.
#include "frameworks/penwork/archiving/PWDrawingArchiving.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/output/PWRenderingOutput.h"
#include "frameworks/penwork/renderers/PWGradientFill.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/svg/PWSVGImporter.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

pf::Ref<PWDrawing> imported(const QString& body)
{
    pf::Error error;
    auto drawing = PWSVGImporter::drawingWithSVGData(
        QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                       "width=\"100\" height=\"100\">%1</svg>")
            .arg(body)
            .toUtf8(),
        &error);
    EXPECT_TRUE(drawing) << error.description().toStdString();
    return drawing;
}

pf::Ref<PWGradientFill> gradientOf(const pf::Ref<PWDrawing>& drawing)
{
    auto layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(
        drawing->firstLayerOfClass(PWObjectDrawingLayer::staticClass()));
    if (!layer || layer->objectList().isEmpty())
        return nullptr;
    auto style = layer->objectList().first()->style();
    const auto fills = style ? style->renderersOfClass<PWGradientFill>() : QList<pf::Ref<PWGradientFill>>();
    return fills.isEmpty() ? nullptr : fills.first();
}

QImage rendered(const pf::Ref<PWDrawing>& drawing)
{
    return PWRenderingOutput::image(*drawing, QRectF(0, 0, 100, 100), QSize(100, 100), pf::Color::white())
        .convertToFormat(QImage::Format_ARGB32);
}

pf::Ref<PWDrawing> savedAndReopened(const pf::Ref<PWDrawing>& drawing)
{
    pf::Error error;
    const QByteArray data = PWDrawingArchiving::dataWithDrawing(drawing, pf::PropertyListFormat::Binary, &error);
    EXPECT_FALSE(data.isEmpty()) << error.description().toStdString();
    auto reopened = PWDrawingArchiving::drawingWithData(data, &error);
    EXPECT_TRUE(reopened) << error.description().toStdString();
    return reopened;
}

int grey(const QImage& image, int x, int y)
{
    return qGreen(image.pixel(x, y));
}

} // namespace

TEST(SVGImportGradients, RadialSpreadIsKeptByTheFillAndDrawsBeyondTheCircle)
{
    // White at the centre to black at the circle (radius 25 about 50,50). At 86,50, 1.44
    // radii out: black padded; reflected back to 0.56 (grey 112); repeated at 0.44 (grey 143).
    struct Case {
        const char* spread;
        int expected;
        int grey;
    } cases[] = {{"pad", PWGradientFill::Pad, 0},
                 {"reflect", PWGradientFill::Reflect, 112},
                 {"repeat", PWGradientFill::Repeat, 143},
                 {"sideways", PWGradientFill::Pad, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spread);
        auto drawing =
            imported(QStringLiteral("<radialGradient id='g' r='0.25' spreadMethod='%1'>"
                                    "<stop offset='0' stop-color='white'/><stop offset='1' stop-color='black'/>"
                                    "</radialGradient><rect width='100' height='100' fill='url(#g)'/>")
                         .arg(c.spread));
        auto fill = gradientOf(drawing);
        ASSERT_TRUE(fill);
        EXPECT_EQ(fill->spreadMethod(), c.expected);
        for (const auto& image : {rendered(drawing), rendered(savedAndReopened(drawing))}) {
            EXPECT_GT(grey(image, 50, 50), 230);
            EXPECT_NEAR(grey(image, 86, 50), c.grey, 12);
        }
        EXPECT_EQ(gradientOf(savedAndReopened(drawing))->spreadMethod(), c.expected);
    }
    // Reflect and repeat differ just past the circle: one turns back, the other starts white.
    auto reflect = rendered(imported(
        "<radialGradient id='g' r='0.25' spreadMethod='reflect'><stop offset='0' stop-color='white'/>"
        "<stop offset='1' stop-color='black'/></radialGradient><rect width='100' height='100' fill='url(#g)'/>"));
    auto repeat = rendered(imported(
        "<radialGradient id='g' r='0.25' spreadMethod='repeat'><stop offset='0' stop-color='white'/>"
        "<stop offset='1' stop-color='black'/></radialGradient><rect width='100' height='100' fill='url(#g)'/>"));
    EXPECT_LT(grey(reflect, 78, 50), 60);
    EXPECT_GT(grey(repeat, 78, 50), 190);
}

TEST(SVGImportGradients, LinearSpreadRunsOverTheWholeShape)
{
    // The vector covers 40...60 of the width: beyond it, pad holds the end colours, reflect
    // runs back and forth and repeat starts again.
    auto drawing = [](const char* spread) {
        return imported(QStringLiteral("<linearGradient id='g' x1='0.4' x2='0.6' spreadMethod='%1'>"
                                       "<stop offset='0' stop-color='white'/><stop offset='1' stop-color='black'/>"
                                       "</linearGradient><rect width='100' height='100' fill='url(#g)'/>")
                            .arg(QLatin1String(spread)));
    };
    const QImage pad = rendered(drawing("pad"));
    const QImage reflect = rendered(drawing("reflect"));
    const QImage repeat = rendered(drawing("repeat"));
    // At x = 75 (1.75 vectors along): pad black; reflect 0.25 (light); repeat 0.75 (dark).
    // At x = 25 (-0.75): pad white; reflect 0.75 (dark); repeat 0.25 (light).
    EXPECT_LT(grey(pad, 75, 50), 20);
    EXPECT_GT(grey(pad, 25, 50), 235);
    EXPECT_GT(grey(reflect, 75, 50), 160);
    EXPECT_LT(grey(reflect, 25, 50), 100);
    EXPECT_LT(grey(repeat, 75, 50), 100);
    EXPECT_GT(grey(repeat, 25, 50), 160);
    // Within the vector all three agree.
    EXPECT_NEAR(grey(reflect, 50, 50), grey(pad, 50, 50), 12);
    EXPECT_NEAR(grey(repeat, 50, 50), grey(pad, 50, 50), 12);
    // A vector a thousandth of the shape paints its average colour, not a thousand bands.
    const QImage fine = rendered(imported(
        "<linearGradient id='g' x2='0.0005' spreadMethod='repeat'><stop offset='0' stop-color='white'/>"
        "<stop offset='1' stop-color='black'/></linearGradient><rect width='100' height='100' fill='url(#g)'/>"));
    EXPECT_NEAR(grey(fine, 30, 50), 128, 20);
    EXPECT_NEAR(grey(fine, 70, 50), 128, 20);
}

TEST(SVGImportGradients, LinearBandsAreSquareToTheVectorInTheGradientsOwnSpace)
{
    // White to black; each case names a point that is a tenth and one that is half along.
    struct Case {
        const char* body;
        QPoint tenth;
        QPoint half;
    };
    const Case cases[] = {
        // Corner to corner of a box twice as wide as high: the half-way band is the box's other
        // diagonal, from (0, 50) to (100, 0), not the line square to (100, 50) in the drawing.
        {"<linearGradient id='g' x2='1' y2='1'><stop offset='0' stop-color='white'/>"
         "<stop offset='1' stop-color='black'/></linearGradient>"
         "<rect width='100' height='50' fill='url(#g)'/>",
         {5, 5},
         {10, 45}},
        // A slanting gradient transform slants the bands: along x in the gradient's space, so
        // (60, 50) lies at 60 - 50 = 10 units of 100.
        {"<linearGradient id='g' gradientUnits='userSpaceOnUse' x2='100' gradientTransform='skewX(45)'>"
         "<stop offset='0' stop-color='white'/><stop offset='1' stop-color='black'/></linearGradient>"
         "<rect width='100' height='100' fill='url(#g)'/>",
         {60, 50},
         {90, 40}},
        // So does the element's own slant, under which its box is measured.
        {"<linearGradient id='g'><stop offset='0' stop-color='white'/>"
         "<stop offset='1' stop-color='black'/></linearGradient>"
         "<rect width='50' height='50' fill='url(#g)' transform='skewX(45)'/>",
         {45, 40},
         {65, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const QImage picture = rendered(imported(c.body));
        EXPECT_NEAR(grey(picture, c.tenth.x(), c.tenth.y()), 230, 14);
        EXPECT_NEAR(grey(picture, c.half.x(), c.half.y()), 128, 14);
    }
}

TEST(SVGImportGradients, StopsAtOneOffsetPadWithTheFirstAndCurrentColorInherits)
{
    // Three stops at 0: before the vector the first colour pads, from it on the last of them.
    const QImage steps =
        rendered(imported("<linearGradient id='g' x1='0.2' x2='0.8'><stop offset='0' stop-color='black'/>"
                          "<stop offset='0' stop-color='red'/><stop offset='0' stop-color='rgb(0,0,255)'/>"
                          "<stop offset='1' stop-color='rgb(0,0,255)'/></linearGradient>"
                          "<rect width='100' height='100' fill='url(#g)'/>"));
    EXPECT_EQ(qRgb(0, 0, 0), steps.pixel(10, 50) & 0xffffff | 0xff000000);
    EXPECT_EQ(qRgb(0, 0, 255), steps.pixel(30, 50) & 0xffffff | 0xff000000);

    // currentColor in a stop is the color where the gradient stands, not where it is used.
    auto drawing =
        imported("<g color='rgb(0,128,0)'><linearGradient id='g'><stop offset='0' stop-color='currentColor'/>"
                 "<stop offset='1' stop-color='currentColor' color='rgb(0,0,255)'/></linearGradient></g>"
                 "<rect width='100' height='100' fill='url(#g)' color='red'/>");
    auto fill = gradientOf(drawing);
    ASSERT_TRUE(fill);
    const auto& stops = fill->gradient()->colorStops();
    EXPECT_EQ(stops.first().color.qColor().rgb(), qRgb(0, 128, 0));
    EXPECT_EQ(stops.last().color.qColor().rgb(), qRgb(0, 0, 255));

    // stop-color and stop-opacity do not inherit, but "inherit" takes the parent's own: the
    // gradient's where it gives one, the initial black and opaque where it does not.
    auto inherited =
        imported("<g stop-color='red' stop-opacity='0.2'><linearGradient id='g' stop-color='rgb(0,128,0)' "
                 "stop-opacity='0.5'><stop offset='0' stop-color='inherit' stop-opacity='inherit'/>"
                 "<stop offset='1' stop-color='rgb(0,0,255)'/></linearGradient>"
                 "<linearGradient id='h'><stop offset='0' stop-color='inherit' stop-opacity='inherit'/>"
                 "<stop offset='1' stop-color='rgb(0,0,255)'/></linearGradient></g>"
                 "<rect width='100' height='100' fill='url(#g)'/><rect width='100' height='100' fill='url(#h)'/>");
    auto layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(
        inherited->firstLayerOfClass(PWObjectDrawingLayer::staticClass()));
    ASSERT_TRUE(layer);
    ASSERT_EQ(layer->objectList().size(), 2);
    const QColor fromGradient = layer->objectList()[0]
                                    ->style()
                                    ->renderersOfClass<PWGradientFill>()
                                    .first()
                                    ->gradient()
                                    ->colorStops()
                                    .first()
                                    .color.qColor();
    EXPECT_EQ(fromGradient.rgb(), qRgb(0, 128, 0));
    EXPECT_NEAR(fromGradient.alphaF(), 0.5, 0.01);
    const QColor initial = layer->objectList()[1]
                               ->style()
                               ->renderersOfClass<PWGradientFill>()
                               .first()
                               ->gradient()
                               ->colorStops()
                               .first()
                               .color.qColor();
    EXPECT_EQ(initial.rgb(), qRgb(0, 0, 0));
    EXPECT_NEAR(initial.alphaF(), 1.0, 0.01);
}

TEST(SVGImportGradients, FocalCircles)
{
    // A focal circle larger than the end circle runs the gradient inwards: black at and
    // beyond the focal circle (0.7 of the box), white within the end circle (0.5).
    const QImage inwards = rendered(imported(
        "<radialGradient id='g' fr='0.7'><stop offset='0' stop-color='black'/><stop offset='1' stop-color='white'/>"
        "</radialGradient><rect width='100' height='100' fill='url(#g)'/>"));
    EXPECT_GT(grey(inwards, 50, 50), 240);
    EXPECT_GT(grey(inwards, 50, 5), 240);
    EXPECT_LT(grey(inwards, 1, 1), 40);
    EXPECT_GT(grey(inwards, 10, 10), 40); // 0.57: on the way between them
    EXPECT_LT(grey(inwards, 10, 10), 230);

    // A focal point outside the circle makes a cone: painted along it, blank beside it.
    const QImage cone = rendered(
        imported("<radialGradient id='g' gradientUnits='userSpaceOnUse' cx='10' cy='10' r='75' fx='83' fy='75'>"
                 "<stop offset='0' stop-color='white'/><stop offset='1' stop-color='black'/></radialGradient>"
                 "<rect width='100' height='100' fill='url(#g)'/>"));
    EXPECT_LT(grey(cone, 20, 20), 40);
    EXPECT_GT(grey(cone, 98, 40), 250);
    EXPECT_GT(grey(cone, 30, 98), 250);
}

TEST(SVGImportGradients, RadialGradientsOverOblongBoxesAreEllipses)
{
    // White in the middle to black at the box's edge, over a box twice as wide as high: the
    // same colour halfway to the side and halfway to the top, not a circle's.
    auto drawing = imported("<radialGradient id='g'><stop offset='0' stop-color='white'/>"
                            "<stop offset='1' stop-color='black'/></radialGradient>"
                            "<rect x='0' y='25' width='100' height='50' fill='url(#g)'/>");
    auto fill = gradientOf(drawing);
    ASSERT_TRUE(fill);
    const QTransform shaping = fill->radialTransform();
    EXPECT_NEAR(shaping.m11(), std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(shaping.m22(), 1.0 / std::sqrt(2.0), 1e-6);
    EXPECT_TRUE(gradientOf(savedAndReopened(drawing))->radialTransform() == shaping);
    for (const QImage& image : {rendered(drawing), rendered(savedAndReopened(drawing))}) {
        EXPECT_NEAR(grey(image, 75, 50), 128, 15);
        EXPECT_NEAR(grey(image, 50, 37), 128, 15);
        EXPECT_LT(grey(image, 97, 50), 20);
    }
    // A gradient across the whole picture lies the same over each shape, however far from
    // its centre the shape is.
    const QImage across = rendered(imported(
        "<radialGradient id='g' gradientUnits='userSpaceOnUse' cx='50' cy='50' r='50'>"
        "<stop offset='0' stop-color='white'/><stop offset='1' stop-color='black'/></radialGradient>"
        "<rect width='20' height='20' fill='url(#g)'/><rect x='40' y='40' width='20' height='20' fill='url(#g)'/>"
        "<rect x='85' y='40' width='15' height='20' fill='url(#g)'/>"));
    EXPECT_LT(grey(across, 2, 2), 15); // 1.36 radii out
    EXPECT_NEAR(grey(across, 18, 18), 25, 15); // 0.9
    EXPECT_GT(grey(across, 50, 50), 235);
    EXPECT_NEAR(grey(across, 87, 50), 66, 15); // 0.74
    // A square box keeps circles.
    EXPECT_TRUE(gradientOf(imported("<radialGradient id='g'><stop offset='0' stop-color='white'/>"
                                    "<stop offset='1' stop-color='black'/></radialGradient>"
                                    "<rect width='60' height='60' fill='url(#g)'/>"))
                    ->radialTransform()
                    .isIdentity());
}

TEST(SVGImportGradients, ContextPaintsLieOverTheContextElement)
{
    // A gradient from white (left) to black (right) taken by two squares side by side through
    // a use: it spans both, not each square on its own.
    const char* gradient = "<linearGradient id='g'><stop offset='0' stop-color='white'/>"
                           "<stop offset='1' stop-color='black'/></linearGradient>";
    auto used = imported(QString::fromLatin1(gradient)
                         + "<defs><g id='pair'><rect x='10' y='10' width='40' height='40' fill='context-fill'/>"
                           "<rect x='50' y='10' width='40' height='40' fill='context-fill'/></g></defs>"
                           "<use href='#pair' fill='url(#g)' y='20'/>");
    for (const auto& image : {rendered(used), rendered(savedAndReopened(used))}) {
        EXPECT_GT(grey(image, 12, 50), 230);
        EXPECT_NEAR(grey(image, 48, 50), 140, 20);
        EXPECT_NEAR(grey(image, 52, 50), 115, 20);
        EXPECT_LT(grey(image, 88, 50), 25);
    }
    // Markers take the marked path's gradient laid over the path: light at its start, dark at
    // its end.
    const QImage marked = rendered(
        imported(QStringLiteral("<linearGradient id='g'><stop offset='0' stop-color='rgb(210,210,210)'/>"
                                "<stop offset='1' stop-color='black'/></linearGradient>")
                 + "<marker id='m' markerWidth='10' markerHeight='10' refX='5' refY='5' markerUnits='userSpaceOnUse'>"
                   "<rect width='10' height='10' fill='context-stroke'/></marker>"
                   "<path d='M 10 40 L 90 60' stroke='url(#g)' stroke-width='0.5' marker-start='url(#m)' "
                   "marker-end='url(#m)'/>"));
    EXPECT_NEAR(grey(marked, 8, 38), 210, 12);
    EXPECT_LT(grey(marked, 92, 62), 35);
}
