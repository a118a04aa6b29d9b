// Clips the importer reads beyond clipPath references (the clip property of viewports, CSS
// basic shapes for clip-path, a clip path on the root) and how pictures are resampled; checked
// by the objects made and by how the drawing looks before and after a save and reopen.
#include <QFontMetricsF>

#include "frameworks/penwork/archiving/PWDrawingArchiving.h"
#include "frameworks/penwork/drawables/PWClippingGroup.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/drawables/PWImageShape.h"
#include "frameworks/penwork/drawables/PWShapeGroup.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/output/PWRenderingOutput.h"
#include "frameworks/penwork/svg/PWSVGImporter.h"
#include "frameworks/penwork/svg/PWSVGValueParsing.h"
#include "tests/frameworks/penwork/svg/SVGTestDocuments.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

namespace {

using quillory::test::objectsOf;

pf::Ref<PWDrawing> imported(const QString& body, const QString& root = QString())
{
    const QByteArray data = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" "
                                           "%1>%2</svg>")
                                .arg(root, body)
                                .toUtf8();
    pf::Error error;
    auto drawing = PWSVGImporter::drawingWithSVGData(data, &error);
    EXPECT_TRUE(drawing) << error.description().toStdString();
    return drawing;
}

pf::Ref<PWDrawing> savedAndReopened(const pf::Ref<PWDrawing>& drawing)
{
    pf::Error error;
    const QByteArray data = PWDrawingArchiving::dataWithDrawing(drawing, pf::PropertyListFormat::Binary, &error);
    auto reopened = PWDrawingArchiving::drawingWithData(data, &error);
    EXPECT_TRUE(reopened) << error.description().toStdString();
    return reopened;
}

QImage rendered(const pf::Ref<PWDrawing>& drawing)
{
    return PWRenderingOutput::image(*drawing, QRectF(0, 0, 100, 100), QSize(100, 100), pf::Color::white())
        .convertToFormat(QImage::Format_ARGB32);
}

bool isGreen(QRgb pixel)
{
    return qGreen(pixel) > 100 && qRed(pixel) < 60 && qBlue(pixel) < 60;
}
bool isWhite(QRgb pixel)
{
    return qRed(pixel) > 220 && qGreen(pixel) > 220 && qBlue(pixel) > 220;
}

// The clip's drawn extent of the only object, a clipping group.
QRectF clipBounds(const pf::Ref<PWDrawing>& drawing)
{
    const auto objects = objectsOf(drawing);
    auto group = objects.size() == 1 ? std::dynamic_pointer_cast<PWClippingGroup>(objects.first()) : nullptr;
    return group && group->clip() ? group->clip()->bounds() : QRectF();
}

QString pngDataURI()
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(QColor(0, 128, 0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

} // namespace

TEST(SVGImportClipShapes, BasicShapesAreReadAgainstTheirReferenceBox)
{
    const QRectF fill(20, 20, 60, 40);
    const QRectF stroke(10, 10, 80, 60);
    const QRectF view(0, 0, 200, 100);
    struct Case {
        const char* value;
        std::optional<QRectF> bounds; // of the path; nothing for a value not read
    };
    const Case cases[] = {
        // The stroke box by default; the closest side of the centre.
        {"circle()", QRectF(20, 10, 60, 60)},
        {"circle(10 at 0 0) fill-box", QRectF(10, 10, 20, 20)},
        // 50% of the box's diagonal over the root of two.
        {"fill-box circle(50% at right bottom)", QRectF(80 - 25.4951, 60 - 25.4951, 50.9902, 50.9902)},
        {"circle(farthest-side at 25% 50%) view-box", QRectF(-100, -100, 300, 300)},
        {"ellipse(20% 10 at center top) fill-box", QRectF(38, 10, 24, 20)},
        {"inset(5 10%) fill-box", QRectF(26, 25, 48, 30)},
        {"inset(1 2 3) fill-box", QRectF(22, 21, 56, 36)},
        {"inset(1 2 3 4) fill-box", QRectF(24, 21, 54, 36)},
        {"polygon(evenodd, 0 0, 100% 0, 50% 100%) fill-box", QRectF(20, 20, 60, 40)},
        {"inset(0 round 10) fill-box", QRectF(20, 20, 60, 40)},
        // path() is placed at the box's corner.
        {"path('M 0 0 L 10 0 L 0 10 Z') fill-box", QRectF(20, 20, 10, 10)},
        {"path(evenodd, \"M 5 5 h 10 v 10 z\")", QRectF(15, 15, 10, 10)},
        {"circle(-5)", std::nullopt},
        {"square()", std::nullopt},
        {"inset(1 round -3)", std::nullopt},
        {"inset(1 round 2 3 4 5 6)", std::nullopt},
        {"path(M 0 0 h 10 v 10)", std::nullopt},
        {"path(wobbly, 'M 0 0 h 10 v 10')", std::nullopt},
        {"circle() padding-wheel", std::nullopt},
        {"polygon(0 0, 5)", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto path = pwsvg::basicShapePath(QString::fromLatin1(c.value), fill, stroke, view);
        ASSERT_EQ(path.has_value(), c.bounds.has_value()) << c.value;
        if (!path)
            continue;
        const QRectF b = path->boundingRect();
        EXPECT_NEAR(b.left(), c.bounds->left(), 0.01) << c.value;
        EXPECT_NEAR(b.top(), c.bounds->top(), 0.01) << c.value;
        EXPECT_NEAR(b.width(), c.bounds->width(), 0.01) << c.value;
        EXPECT_NEAR(b.height(), c.bounds->height(), 0.01) << c.value;
    }
    EXPECT_EQ(pwsvg::basicShapePath(u"polygon(evenodd, 0 0, 1 0, 0 1)", fill, stroke, view)->fillRule(),
              Qt::OddEvenFill);
    EXPECT_EQ(pwsvg::basicShapePath(u"path(evenodd, 'M 0 0 h 1 v 1 z')", fill, stroke, view)->fillRule(),
              Qt::OddEvenFill);
    EXPECT_EQ(pwsvg::basicShapePath(u"path('M 0 0 h 1 v 1 z')", fill, stroke, view)->fillRule(), Qt::WindingFill);
}

TEST(SVGImportClipShapes, InsetCornersAreRoundedAsBorderRadiiSay)
{
    const QRectF fill(0, 0, 100, 60);
    struct Case {
        const char* value;
        QPointF outside; // just within the square corner, outside the rounded one
        QPointF inside;
    };
    const Case cases[] = {
        // One radius for all four corners.
        {"inset(0 round 10) fill-box", QPointF(1, 1), QPointF(10, 1)},
        {"inset(0 round 10) fill-box", QPointF(99, 59), QPointF(99, 50)},
        // Top left and bottom right 20, the others none.
        {"inset(0 round 20 0) fill-box", QPointF(2, 2), QPointF(98, 2)},
        {"inset(0 round 20 0) fill-box", QPointF(98, 58), QPointF(2, 58)},
        // Horizontal / vertical radii, in percentages of the box: 10 across, 30 down.
        {"inset(0 round 10%/50%) fill-box", QPointF(1, 8), QPointF(9, 8)},
        {"inset(0 round 10% / 50%) fill-box", QPointF(1, 8), QPointF(9, 8)},
        // Radii that do not fit are scaled down together: 100 and 100 on a side of 100.
        {"inset(0 round 100) fill-box", QPointF(3, 3), QPointF(50, 1)},
    };
    for (const Case& c : cases) {
        const auto path = pwsvg::basicShapePath(QString::fromLatin1(c.value), fill, fill, fill);
        ASSERT_TRUE(path) << c.value;
        EXPECT_EQ(path->boundingRect(), fill) << c.value;
        EXPECT_FALSE(path->contains(c.outside)) << c.value;
        EXPECT_TRUE(path->contains(c.inside)) << c.value;
    }
    EXPECT_FALSE(pwsvg::basicShapePath(u"inset(0 round) fill-box", fill, fill, fill));
    EXPECT_FALSE(pwsvg::basicShapePath(u"inset(0 round 1 / 2 / 3) fill-box", fill, fill, fill));
}

TEST(SVGImportClipShapes, ClipPathShapesAndTheClipPropertyClipWhatIsDrawn)
{
    struct Case {
        const char* body;
        QRectF clip;
        QPoint inside;
        QPoint outside;
    };
    const QString picture = pngDataURI();
    const QList<Case> cases = {
        // The stroke box of a rect stroked 20 wide is 10 larger each side.
        {"<rect x=\"30\" y=\"30\" width=\"40\" height=\"40\" fill=\"green\" stroke=\"green\" stroke-width=\"20\" "
         "clip-path=\"circle() stroke-box\"/>",
         {20, 20, 60, 60},
         {50, 25},
         {23, 23}},
        {"<rect x=\"30\" y=\"30\" width=\"40\" height=\"40\" fill=\"green\" clip-path=\"inset(10 0 0 0)\"/>",
         {30, 40, 40, 30},
         {50, 45},
         {50, 35}},
        {"<rect x=\"30\" y=\"30\" width=\"40\" height=\"40\" fill=\"green\" "
         "clip-path=\"path('M 10 0 h 20 v 40 h -20 z') fill-box\"/>",
         {40, 30, 20, 40},
         {50, 50},
         {35, 50}},
        // clip: rect(top, right, bottom, left) moves each side of the image's viewport in.
        {"<image x=\"10\" y=\"10\" width=\"80\" height=\"80\" clip=\"rect(10, auto, 20, 30)\" href=\"%1\"/>",
         {40, 20, 50, 50},
         {45, 25},
         {35, 25}},
        {"<svg x=\"10\" y=\"10\" width=\"80\" height=\"80\" style=\"clip: rect(0 40 0 0)\">"
         "<rect width=\"80\" height=\"80\" fill=\"green\"/></svg>",
         {10, 10, 40, 80},
         {45, 50},
         {55, 50}},
    };
    for (const Case& c : cases) {
        auto drawing = imported(QString::fromLatin1(c.body).replace(QStringLiteral("%1"), picture));
        ASSERT_TRUE(drawing) << c.body;
        const QRectF clip = clipBounds(drawing);
        EXPECT_NEAR(clip.left(), c.clip.left(), 0.01) << c.body;
        EXPECT_NEAR(clip.top(), c.clip.top(), 0.01) << c.body;
        EXPECT_NEAR(clip.right(), c.clip.right(), 0.01) << c.body;
        EXPECT_NEAR(clip.bottom(), c.clip.bottom(), 0.01) << c.body;
        for (const QImage& image : {rendered(drawing), rendered(savedAndReopened(drawing))}) {
            EXPECT_TRUE(isGreen(image.pixel(c.inside))) << c.body;
            EXPECT_TRUE(isWhite(image.pixel(c.outside))) << c.body;
        }
    }
    // A shape that cannot be read clips nothing; an empty one hides the element.
    EXPECT_TRUE(clipBounds(imported("<rect width=\"40\" height=\"40\" clip-path=\"circle(nonsense)\"/>")).isNull());
    EXPECT_TRUE(objectsOf(imported("<rect width=\"40\" height=\"40\" clip-path=\"inset(30 30)\"/>")).isEmpty());
}

TEST(SVGImportClipShapes, AClipPathOnTheRootClipsTheWholeDrawing)
{
    auto drawing =
        imported("<clipPath id=\"c\"><circle cx=\"50\" cy=\"50\" r=\"20\"/></clipPath>"
                 "<rect width=\"100\" height=\"100\" fill=\"green\"/><rect y=\"80\" width=\"100\" height=\"20\"/>",
                 "clip-path=\"url(#c)\"");
    ASSERT_TRUE(drawing);
    const QRectF clip = clipBounds(drawing);
    EXPECT_NEAR(clip.width(), 40.0, 0.01);
    ASSERT_EQ(objectsOf(drawing).size(), 1);
    const QImage image = rendered(drawing);
    EXPECT_TRUE(isGreen(image.pixel(50, 50)));
    EXPECT_TRUE(isWhite(image.pixel(10, 10)));
    EXPECT_TRUE(isWhite(image.pixel(50, 90)));
}

TEST(SVGImportClipShapes, ImageRenderingKeepsPicturesSharpWhereItAsks)
{
    struct Case {
        const char* body; // %1 the picture
        bool smooth;
    };
    const Case cases[] = {
        {"<image width=\"80\" height=\"80\" href=\"%1\"/>", true},
        {"<image width=\"80\" height=\"80\" image-rendering=\"optimizeSpeed\" href=\"%1\"/>", false},
        {"<image width=\"80\" height=\"80\" style=\"image-rendering: pixelated\" href=\"%1\"/>", false},
        // Inherited from a group, and set back by an image of its own.
        {"<g image-rendering=\"crisp-edges\"><image width=\"80\" height=\"80\" href=\"%1\"/></g>", false},
        {"<g image-rendering=\"crisp-edges\"><image width=\"80\" height=\"80\" image-rendering=\"optimizeQuality\" "
         "href=\"%1\"/></g>",
         true},
    };
    const QString picture = pngDataURI();
    for (const Case& c : cases) {
        auto drawing = imported(QString::fromLatin1(c.body).arg(picture));
        ASSERT_TRUE(drawing);
        auto shape = std::dynamic_pointer_cast<PWImageShape>(objectsOf(drawing).value(0));
        ASSERT_TRUE(shape) << c.body;
        EXPECT_EQ(shape->imageSmoothing(), c.smooth) << c.body;
        auto reopened = std::dynamic_pointer_cast<PWImageShape>(objectsOf(savedAndReopened(drawing)).value(0));
        ASSERT_TRUE(reopened) << c.body;
        EXPECT_EQ(reopened->imageSmoothing(), c.smooth) << c.body;
    }
}

TEST(SVGImportClipShapes, HiddenShapesCountTowardsTheBoxThatSizesAClip)
{
    // The hidden rect draws nothing, yet makes the group's box 10..90, so the clip's circle is
    // 80 across; without it the box would be the visible rect's 40..60.
    auto drawing =
        imported("<clipPath id=\"c\" clipPathUnits=\"objectBoundingBox\"><circle cx=\"0.5\" cy=\"0.5\" "
                 "r=\"0.5\"/></clipPath>"
                 "<g clip-path=\"url(#c)\"><rect x=\"10\" y=\"10\" width=\"80\" height=\"80\" fill=\"red\" "
                 "visibility=\"hidden\"/><rect x=\"40\" y=\"40\" width=\"20\" height=\"20\" fill=\"green\"/></g>");
    ASSERT_TRUE(drawing);
    const QRectF clip = clipBounds(drawing);
    EXPECT_NEAR(clip.left(), 10.0, 0.01);
    EXPECT_NEAR(clip.width(), 80.0, 0.01);
    const QImage image = rendered(drawing);
    EXPECT_TRUE(isGreen(image.pixel(41, 41))); // inside the large circle, not the small one
    EXPECT_TRUE(isWhite(image.pixel(20, 50))); // the hidden rect stays hidden
}

TEST(SVGImportClipShapes, StrokesUnderAStretchAreWiderOneWayThanTheOther)
{
    // Scaled twice as far across as down: the rect's 4-unit line is 8 wide on its left and
    // right sides and 4 tall on its top and bottom ones.
    auto drawing = imported("<rect x=\"10\" y=\"20\" width=\"30\" height=\"60\" fill=\"green\" stroke=\"black\" "
                            "stroke-width=\"4\" transform=\"scale(2 1)\"/>");
    ASSERT_TRUE(drawing);
    const auto objects = objectsOf(drawing);
    ASSERT_EQ(objects.size(), 1);
    auto group = std::dynamic_pointer_cast<PWShapeGroup>(objects.first());
    ASSERT_TRUE(group);
    // The rect stays a rect with its fill; its stroke is an outline drawn over it.
    ASSERT_EQ(group->countOfMembers(), 2);
    EXPECT_TRUE(std::dynamic_pointer_cast<PWDrawableShape>(group->members()[0]));
    EXPECT_NEAR(group->members()[1]->bounds().left(), 16.0, 0.01);
    EXPECT_NEAR(group->members()[1]->bounds().top(), 18.0, 0.01);
    EXPECT_NEAR(group->members()[1]->bounds().right(), 84.0, 0.01);
    EXPECT_NEAR(group->members()[1]->bounds().bottom(), 82.0, 0.01);
    for (const QImage& image : {rendered(drawing), rendered(savedAndReopened(drawing))}) {
        EXPECT_FALSE(isWhite(image.pixel(23, 50)) || isGreen(image.pixel(23, 50))); // left side, 3 in
        EXPECT_TRUE(isGreen(image.pixel(50, 23))); // 3 below the top: inside
        EXPECT_TRUE(isGreen(image.pixel(25, 50)));
    }
    // A uniform scale keeps a stroke renderer.
    auto uniform = imported("<rect width=\"30\" height=\"60\" stroke=\"black\" transform=\"scale(2)\"/>");
    EXPECT_TRUE(std::dynamic_pointer_cast<PWDrawableShape>(objectsOf(uniform).value(0)));
}
