// Where a stroke's shadow lands in a drawing view that sits inside a window, as the document
// window's view does (beside the sidebar, under the rulers): its distance, at the view's scale,
// from the stroke, wherever the view is.
#include "drawing/PWXTunnelRasterizer.h"

#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/styles/PWStroke.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/view/PWDrawingView.h"

#include "platform/graphics/Shadow.h"

#include <QCoreApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

// The smallest rectangle holding the pixels that pass `test`; null when none does.
QRect pixelsWhere(const QImage& image, const std::function<bool(QColor)>& test)
{
    QRect found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (test(image.pixelColor(x, y)))
                found |= QRect(x, y, 1, 1);
    return found;
}

bool isInk(QColor colour)
{
    return colour.red() < 60 && colour.green() < 60 && colour.blue() < 60;
}
bool isShadow(QColor colour)
{
    return colour.red() > 200 && colour.green() < 70 && colour.blue() < 70;
}

struct StrokeCase {
    const char* name;
    std::function<pf::Ref<PWStroke>()> make;
};

struct PlacementCase {
    StrokeCase stroke;
    double scale;
};

void PrintTo(const PlacementCase& c, std::ostream* out)
{
    *out << c.stroke.name << " at scale " << c.scale;
}

class ShadowInAWindowTest : public testing::Test {
protected:
    void SetUp() override { PWDrawingView::setShouldCreateAutomaticDrawing(false); }
    void TearDown() override { PWDrawingView::setShouldCreateAutomaticDrawing(true); }
};

class ShadowPlacementTest
    : public ShadowInAWindowTest
    , public testing::WithParamInterface<PlacementCase> { };

// A drawing of one line, drawn by `stroke` with an opaque red shadow `offset` away (y up, as
// shadows are), in a view at `scale` placed at (150, 60) in a window: the window's picture.
QImage windowPicture(const pf::Ref<PWStroke>& stroke, QSizeF offset, double scale, QSizeF drawingSize = {300, 200})
{
    pf::Ref<PWDrawing> drawing = PWDrawing::defaultDrawing();
    drawing->setDrawingSize(drawingSize);
    for (const pf::Ref<PWLayer>& layer : drawing->layers())
        if (!layer->isKindOf<PWObjectDrawingLayer>())
            layer->setVisible(false);
    auto layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(drawing->activeLayer());
    auto line = pf::BezierPath::path();
    line->moveTo(QPointF(60, 80));
    line->lineTo(QPointF(220, 80));
    auto shadow = std::make_shared<pf::Shadow>();
    shadow->setShadowOffset(offset);
    shadow->setShadowBlurRadius(0.0);
    shadow->setShadowColor(pf::Color::red());
    stroke->setColour(pf::Color::black());
    stroke->setShadow(shadow);
    auto style = std::make_shared<PWStyle>();
    style->addRenderer(stroke);
    layer->addObject(PWDrawablePath::drawablePathWithPath(*line, style));

    QWidget window;
    window.resize(900, 600);
    auto* view = new PWDrawingView(&window);
    view->setDrawing(drawing);
    view->setScale(scale);
    view->move(150, 60);
    QCoreApplication::processEvents();
    return window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST_P(ShadowPlacementTest, LiesItsDistanceTimesTheScaleFromTheStroke)
{
    const PlacementCase& c = GetParam();
    // 12 right and 9 down on the page: the shadow's lowest and rightmost pixels lie that far,
    // times the scale, past the stroke's, whatever else of it the stroke covers.
    const QImage picture = windowPicture(c.stroke.make(), QSizeF(12, -9), c.scale);
    const QRect ink = pixelsWhere(picture, isInk);
    const QRect cast = pixelsWhere(picture, isShadow);
    ASSERT_FALSE(ink.isNull());
    ASSERT_FALSE(cast.isNull()) << "no shadow in the window";
    EXPECT_NEAR(cast.right() - ink.right(), 12 * c.scale, 1.0) << "shadow " << cast.x() << "," << cast.y();
    EXPECT_NEAR(cast.bottom() - ink.bottom(), 9 * c.scale, 1.0) << "shadow " << cast.x() << "," << cast.y();
}

// A view far larger than its window casts the shadow of what the window shows at the window's
// own resolution: the line's shadow has edges as crisp as the line's.
TEST_F(ShadowInAWindowTest, ALargeViewCastsCrispShadows)
{
    auto stroke = std::make_shared<PWStroke>();
    stroke->setWidth(4.0);
    const QImage picture = windowPicture(stroke, QSizeF(0, -9), 1.0, QSizeF(4000, 3000));
    // The line covers rows 138 to 141 of the window, its shadow 147 to 150, at every column.
    for (int x : {250, 300, 350}) {
        EXPECT_TRUE(isInk(picture.pixelColor(x, 138)) && isInk(picture.pixelColor(x, 141))) << x;
        EXPECT_EQ(picture.pixelColor(x, 146), QColor(Qt::white)) << x;
        EXPECT_EQ(picture.pixelColor(x, 147), QColor(Qt::red)) << x;
        EXPECT_EQ(picture.pixelColor(x, 150), QColor(Qt::red)) << x;
        EXPECT_EQ(picture.pixelColor(x, 151), QColor(Qt::white)) << x;
    }
}

const StrokeCase kPlainStroke{"PlainStroke", [] {
                                  auto stroke = std::make_shared<PWStroke>();
                                  stroke->setWidth(4.0);
                                  return stroke;
                              }};
const StrokeCase kTunnel{"Tunnel", [] {
                             auto tunnel = std::make_shared<PWXTunnelRasterizer>();
                             tunnel->setWidth(10.0);
                             return std::static_pointer_cast<PWStroke>(tunnel);
                         }};

INSTANTIATE_TEST_SUITE_P(Strokes, ShadowPlacementTest,
                         testing::Values(PlacementCase{kPlainStroke, 1.0}, PlacementCase{kPlainStroke, 2.0},
                                         PlacementCase{kTunnel, 1.0}, PlacementCase{kTunnel, 2.0}),
                         [](const testing::TestParamInfo<PlacementCase>& info) {
                             return std::string(info.param.stroke.name)
                                 + (info.param.scale == 1.0 ? "AtFullSize" : "AtTwice");
                         });

} // namespace
