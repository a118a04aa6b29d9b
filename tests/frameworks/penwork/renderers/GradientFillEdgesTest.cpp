// The edges of a gradient-filled rectangle are smoothed as those of a colour-filled one: the
// gradient must not be cut to whole pixels.
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/output/PWRenderingOutput.h"
#include "frameworks/penwork/svg/PWSVGImporter.h"

#include <gtest/gtest.h>

#include <QImage>

// The view box maps 100 units onto 256 pixels, so the scale is 2.56. Each case changes only the
// rectangle's fill, so every fill must give the same partial edge coverage as plain colour.
TEST(GradientFillEdges, ARectangleHasPartlyCoveredEdgesWhateverItsFill)
{
    // The rectangle runs from 25.6 to 230.4 pixels: pixel 25 is 0.4 covered, pixel 230 0.4.
    struct Case {
        const char* name;
        const char* fill;
    };
    const Case cases[] = {
        {"colour", "#0000ff"},
        {"linear gradient", "url(#linear)"},
        {"radial gradient", "url(#radial)"},
        {"gradient in user space", "url(#user)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The three gradients are defined in every document. The user-space one runs top to bottom
        // in view units, not across the rectangle's own box.
        const QByteArray svg =
            QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 100 100\">"
                       "<linearGradient id=\"linear\"><stop offset=\"0\" stop-color=\"#0000ff\"/>"
                       "<stop offset=\"1\" stop-color=\"#00ff00\"/></linearGradient>"
                       "<radialGradient id=\"radial\"><stop offset=\"0\" stop-color=\"#00ff00\"/>"
                       "<stop offset=\"1\" stop-color=\"#0000ff\"/></radialGradient>"
                       "<linearGradient id=\"user\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"0\" x2=\"0\" "
                       "y2=\"100\"><stop offset=\"0\" stop-color=\"#0000ff\"/><stop offset=\"1\" "
                       "stop-color=\"#00ff00\"/></linearGradient>"
                       "<rect x=\"10\" y=\"10\" width=\"80\" height=\"80\" fill=\"")
            + c.fill + "\"/></svg>";
        pf::Error error;
        const auto drawing = PWSVGImporter::drawingWithSVGData(svg, &error);
        ASSERT_TRUE(drawing) << error.description().toStdString();
        // A clear background makes alpha alone measure coverage. Converting to Format_ARGB32 makes
        // qAlpha read straight, not premultiplied, values.
        const QImage image =
            PWRenderingOutput::image(*drawing, QRectF(0, 0, 256, 256), QSize(256, 256), pf::Color::clear())
                .convertToFormat(QImage::Format_ARGB32);
        // A coverage of 0.4 gives 0.4 × 255 = 102 on each of the four sides, allowing 16 either
        // way.
        for (const QPoint& edge : {QPoint(25, 128), QPoint(230, 128), QPoint(128, 25), QPoint(128, 230)}) {
            EXPECT_NEAR(qAlpha(image.pixel(edge)), 102, 16) << edge.x() << "," << edge.y();
        }
        // Pixel 24 lies wholly outside the rectangle and must be empty. Pixels 26 and 229 lie
        // wholly inside and must be opaque, whatever the fill.
        EXPECT_EQ(qAlpha(image.pixel(24, 128)), 0);
        EXPECT_EQ(qAlpha(image.pixel(26, 128)), 255);
        EXPECT_EQ(qAlpha(image.pixel(128, 229)), 255);
    }
}
