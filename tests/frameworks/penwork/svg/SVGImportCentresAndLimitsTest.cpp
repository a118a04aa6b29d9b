// Imported values that a slip in one coordinate or one count would change: a huge radial
// gradient's centres, the number of SVG pictures a document may make, and a filter's region
// when its element is stretched one way.
#include "frameworks/penwork/drawables/PWDrawableObject.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/renderers/PWGradientFill.h"
#include "frameworks/penwork/renderers/PWSVGFilterGroup.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/svg/PWSVGDrawingBuilder.h"
#include "frameworks/penwork/svg/PWSVGImporter.h"

#include <gtest/gtest.h>

namespace {

QList<pf::Ref<PWDrawableObject>> importedObjects(const QByteArray& svg)
{
    pf::Error error;
    auto drawing = PWSVGImporter::drawingWithSVGData(svg, &error);
    EXPECT_TRUE(drawing) << error.description().toStdString();
    if (!drawing)
        return {};
    auto layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(
        drawing->firstLayerOfClass(PWObjectDrawingLayer::staticClass()));
    return layer ? layer->objectList() : QList<pf::Ref<PWDrawableObject>>();
}

} // namespace

TEST(SVGImportCentresAndLimits, AHugeRadialGradientBroughtInKeepsBothCentres)
{
    // A radius of a million over a 20 unit square is brought in to 400,000, 0.4 of the way from
    // the focus (40, 70) to the centre (50, 30): the centre drawn is (44, 54).
    const auto objects = importedObjects(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">"
        "<radialGradient id=\"g\" gradientUnits=\"userSpaceOnUse\" cx=\"50\" cy=\"30\" fx=\"40\" fy=\"70\" "
        "r=\"1000000\"><stop offset=\"0\" stop-color=\"lime\"/><stop offset=\"1\" stop-color=\"black\"/>"
        "</radialGradient><rect x=\"40\" y=\"40\" width=\"20\" height=\"20\" fill=\"url(#g)\"/></svg>");
    ASSERT_EQ(objects.size(), 1);
    const auto fills = objects[0]->style()->renderersOfClass<PWGradientFill>();
    ASSERT_EQ(fills.size(), 1);
    const PWGradientFill& fill = *fills.first();
    EXPECT_DOUBLE_EQ(fill.endingRadius(), PWGradientFill::kMaxRadius);
    // Centres are kept relative to the square's middle (50, 50), moved by the radial transform.
    const QTransform& shaping = fill.radialTransform();
    EXPECT_NEAR(shaping.m11(), 1.0, 1e-9);
    EXPECT_NEAR(shaping.m22(), 1.0, 1e-9);
    auto placed = [&](const QPointF& location) {
        return QPointF(50 + 20 * (shaping.dx() + location.x()), 50 + 20 * (shaping.dy() + location.y()));
    };
    const QPointF centre = placed(fill.endingLocation());
    const QPointF focus = placed(fill.startingLocation());
    EXPECT_NEAR(centre.x(), 44, 1e-6);
    EXPECT_NEAR(centre.y(), 54, 1e-6);
    EXPECT_NEAR(focus.x(), 40, 1e-6);
    EXPECT_NEAR(focus.y(), 70, 1e-6);
}

TEST(SVGImportCentresAndLimits, PicturesBeyondTheLimitAreLeftOut)
{
    const QByteArray picture = QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1\" height=\"1\">"
                                          "<rect width=\"1\" height=\"1\"/></svg>")
                                   .toBase64();
    QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"200\">";
    const int count = PWSVGDrawingBuilder::kMaxPictureDocuments + 1;
    ASSERT_EQ(count, 10001);
    for (int i = 0; i < count; ++i)
        svg += "<image x=\"" + QByteArray::number(i % 100) + "\" y=\"" + QByteArray::number(i / 100)
            + "\" width=\"1\" height=\"1\" href=\"data:image/svg+xml;base64," + picture + "\"/>";
    svg += "</svg>";
    EXPECT_EQ(importedObjects(svg).size(), 10000);
}

TEST(SVGImportCentresAndLimits, AFilterRegionInUserUnitsFollowsAResizeInHeightOnly)
{
    PWSVGFilterGroup group;
    pf::svgfilter::Element filter{
        QStringLiteral("filter"),
        {{QStringLiteral("filterUnits"), QStringLiteral("userSpaceOnUse")},
         {QStringLiteral("x"), QStringLiteral("0")},
         {QStringLiteral("y"), QStringLiteral("10")},
         {QStringLiteral("width"), QStringLiteral("50")},
         {QStringLiteral("height"), QStringLiteral("100")}},
        {{QStringLiteral("feGaussianBlur"), {{QStringLiteral("stdDeviation"), QStringLiteral("3")}}, {}}}};
    group.setChain({filter});
    group.setPlacedBoundingBox(QRectF(10, 30, 30, 40));
    EXPECT_EQ(group.regionForBoundingBox(QRectF(10, 30, 30, 40)), QRectF(0, 10, 50, 100));
    // Twice as tall from the same top: the region's height doubles about the box's top, its
    // width stays.
    const std::optional<QRectF> taller = group.regionForBoundingBox(QRectF(10, 30, 30, 80));
    ASSERT_TRUE(taller);
    EXPECT_NEAR(taller->x(), 0, 1e-9);
    EXPECT_NEAR(taller->width(), 50, 1e-9);
    EXPECT_NEAR(taller->y(), -10, 1e-9);
    EXPECT_NEAR(taller->height(), 200, 1e-9);
}
