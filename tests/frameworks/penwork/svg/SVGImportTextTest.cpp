// Text as the importer makes it: fills and strokes of colours, gradients and patterns in their
// paint order, and the character data of links and trefs, checked by the shapes made, how they
// draw, and a save and reopen.
#include "frameworks/penwork/archiving/PWDrawingArchiving.h"
#include "frameworks/penwork/drawables/PWClippingGroup.h"
#include "frameworks/penwork/drawables/PWTextLayout.h"
#include "frameworks/penwork/drawables/PWTextShape.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/output/PWRenderingOutput.h"
#include "frameworks/penwork/svg/PWSVGImporter.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

pf::Ref<PWDrawing> imported(const QString& body)
{
    pf::Error error;
    auto drawing = PWSVGImporter::drawingWithSVGData(
        QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                       "width=\"100\" height=\"100\" font-family=\"Noto Sans\" font-size=\"40\">%1</svg>")
            .arg(body)
            .toUtf8(),
        &error);
    EXPECT_TRUE(drawing) << error.description().toStdString();
    return drawing;
}

// The objects of the drawing, groups of several runs opened up.
QList<pf::Ref<PWDrawableObject>> objectsOf(const pf::Ref<PWDrawing>& drawing)
{
    auto layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(
        drawing->firstLayerOfClass(PWObjectDrawingLayer::staticClass()));
    QList<pf::Ref<PWDrawableObject>> objects;
    for (const auto& object : layer ? layer->objectList() : QList<pf::Ref<PWDrawableObject>>()) {
        auto group = std::dynamic_pointer_cast<PWShapeGroup>(object);
        if (group && !std::dynamic_pointer_cast<PWClippingGroup>(object))
            objects.append(group->members());
        else
            objects.append(object);
    }
    return objects;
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

int count(const QImage& image, const std::function<bool(QRgb)>& test)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += test(image.pixel(x, y)) ? 1 : 0;
    return n;
}

bool isBlue(QRgb p)
{
    return qBlue(p) > 180 && qRed(p) < 80 && qGreen(p) < 80;
}
bool isRed(QRgb p)
{
    return qRed(p) > 180 && qBlue(p) < 80 && qGreen(p) < 80;
}

} // namespace

TEST(SVGImportText, FillAndStrokeColoursBecomeTextShapesInPaintOrder)
{
    // Each case: the text's paints, then per shape made (in drawing order) its colour's alpha
    // and red, and its outline width in percent of the size (negative: filled too).
    struct Shape {
        int alpha;
        int red;
        double outline;
        int outlineRed;
    };
    struct Case {
        const char* paints;
        QList<Shape> shapes;
    } cases[] = {
        {"fill='red' stroke='blue' stroke-width='4'", {{255, 255, -10.0, 0}}},
        {"fill='none' stroke='red' stroke-width='2'", {{0, 0, 5.0, 255}}},
        {"fill='red' stroke='blue' stroke-width='4' paint-order='stroke'", {{0, 0, 10.0, 0}, {255, 255, 0.0, -1}}},
        {"fill='red' fill-opacity='0.5' stroke='red' stroke-opacity='0.25' stroke-width='4'", {{128, 255, -10.0, 255}}},
        {"fill='red'", {{255, 255, 0.0, -1}}},
        {"fill='red' stroke='blue' stroke-width='0'", {{255, 255, 0.0, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paints);
        auto drawing = imported(QStringLiteral("<text x='5' y='60' %1>Tx</text>").arg(QLatin1String(c.paints)));
        const auto objects = objectsOf(drawing);
        ASSERT_EQ(objects.size(), c.shapes.size());
        for (qsizetype i = 0; i < objects.size(); ++i) {
            auto shape = std::dynamic_pointer_cast<PWTextShape>(objects[i]);
            ASSERT_TRUE(shape);
            EXPECT_EQ(shape->text(), "Tx");
            const QVariantMap attributes = shape->textAttributes();
            const QColor colour = attributes.value("colour").value<QColor>();
            EXPECT_NEAR(colour.alpha(), c.shapes[i].alpha, 1);
            EXPECT_EQ(colour.red(), c.shapes[i].red);
            EXPECT_NEAR(attributes.value("strokeWidth").toDouble(), c.shapes[i].outline, 1e-6);
            if (c.shapes[i].outlineRed >= 0)
                EXPECT_EQ(attributes.value("strokeColour").value<QColor>().red(), c.shapes[i].outlineRed);
            EXPECT_NEAR(shape->textFormat().outlineWidth, c.shapes[i].outline, 1e-6);
        }
    }
}

TEST(SVGImportText, StrokesDrawAroundTheGlyphsAndSurviveSaving)
{
    auto filled = imported("<text x='5' y='60' fill='red'>Tx</text>");
    auto outlined = imported("<text x='5' y='60' fill='red' stroke='blue' stroke-width='3'>Tx</text>");
    auto strokeOnly = imported("<text x='5' y='60' fill='none' stroke='blue' stroke-width='3'>Tx</text>");
    auto strokeUnder = imported("<text x='5' y='60' fill='red' stroke='blue' stroke-width='3' "
                                "paint-order='stroke fill'>Tx</text>");
    const int redFilled = count(rendered(filled), isRed);
    ASSERT_GT(redFilled, 100);
    for (const auto& drawing : {outlined, savedAndReopened(outlined)}) {
        const QImage image = rendered(drawing);
        // The stroke's inner half covers part of the fill; its outer half reaches beyond it.
        EXPECT_LT(count(image, isRed), redFilled * 0.8);
        EXPECT_GT(count(image, isBlue), 100);
    }
    const QImage hollow = rendered(strokeOnly);
    EXPECT_EQ(count(hollow, isRed), 0);
    EXPECT_GT(count(hollow, isBlue), 100);
    // Stroked first, the fill covers the stroke's inner half: more red than stroked last.
    EXPECT_GT(count(rendered(strokeUnder), isRed), count(rendered(outlined), isRed) + 50);
}

TEST(SVGImportText, OpacityOfAFilledAndStrokedTextIsOnePicture)
{
    // Half opaque: the stroke's inner half shows blue over white, not blue over the red fill.
    auto drawing = imported("<text x='5' y='60' fill='red' stroke='blue' stroke-width='4' opacity='0.5'>Tx</text>");
    auto isPurple = [](QRgb p) { return qRed(p) > 100 && qBlue(p) > 150 && qGreen(p) < 90; };
    auto isLightBlue = [](QRgb p) {
        return std::abs(qRed(p) - 128) < 20 && std::abs(qGreen(p) - 128) < 20 && qBlue(p) > 235;
    };
    for (const auto& image : {rendered(drawing), rendered(savedAndReopened(drawing))}) {
        EXPECT_LT(count(image, isPurple), 20);
        EXPECT_GT(count(image, isLightBlue), 100);
    }
    // One paint alone keeps the opacity in its colour.
    auto filled = std::dynamic_pointer_cast<PWTextShape>(
        objectsOf(imported("<text x='5' y='60' fill='red' opacity='0.5'>Tx</text>")).value(0));
    ASSERT_TRUE(filled);
    EXPECT_NEAR(filled->textAttributes().value("colour").value<QColor>().alpha(), 128, 1);
}

TEST(SVGImportText, GradientStrokesShowThroughTheOutline)
{
    auto drawing = imported("<linearGradient id='g'><stop offset='0' stop-color='rgb(0,0,255)'/>"
                            "<stop offset='1' stop-color='rgb(0,0,255)' stop-opacity='0.99'/></linearGradient>"
                            "<text x='5' y='60' fill='none' stroke='url(#g)' stroke-width='3'>Tx</text>");
    const auto objects = objectsOf(drawing);
    ASSERT_EQ(objects.size(), 1);
    auto group = std::dynamic_pointer_cast<PWClippingGroup>(objects.first());
    ASSERT_TRUE(group);
    auto clip = std::dynamic_pointer_cast<PWTextShape>(group->clip());
    ASSERT_TRUE(clip);
    EXPECT_GT(clip->textFormat().outlineWidth, 0.0);
    EXPECT_EQ(clip->textFormat().colour.alpha(), 0);
    // Drawn as the same text outlined in one colour would be.
    const QImage painted = rendered(savedAndReopened(drawing));
    const QImage plain = rendered(imported("<text x='5' y='60' fill='none' stroke='blue' stroke-width='3'>Tx</text>"));
    EXPECT_NEAR(count(painted, isBlue), count(plain, isBlue), count(plain, isBlue) / 10);
}

TEST(SVGImportText, AGradientOverTheBoundingBoxSpansTheWholeText)
{
    // The box is the whole text's, so a tspan takes its part of the one gradient rather than
    // starting it again: the text draws as it would in one piece.
    const char* gradient = "<linearGradient id='g'><stop offset='0' stop-color='red'/>"
                           "<stop offset='1' stop-color='blue'/></linearGradient>";
    const QImage split = rendered(
        imported(QString::fromLatin1(gradient) + "<text x='5' y='60' fill='url(#g)'>HH<tspan>HH</tspan></text>"));
    const QImage whole =
        rendered(imported(QString::fromLatin1(gradient) + "<text x='5' y='60' fill='url(#g)'>HHHH</text>"));
    int differing = 0;
    int inked = 0;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x) {
            const QRgb a = split.pixel(x, y);
            const QRgb b = whole.pixel(x, y);
            inked += qGreen(b) < 128 ? 1 : 0;
            differing += std::abs(qRed(a) - qRed(b)) > 40 || std::abs(qBlue(a) - qBlue(b)) > 40 ? 1 : 0;
        }
    EXPECT_GT(inked, 500);
    EXPECT_LT(differing, inked / 50);
}

TEST(SVGImportText, AClipOverTheBoundingBoxOfTurnedTextTakesTheTextsOwnBox)
{
    // Half the box of four equal letters turned 45 degrees: the first two letters show, as the
    // box is the text's in its own user space, not the turned box's bounds taken back there.
    auto inked = [](const QImage& image) { return count(image, [](QRgb p) { return qGreen(p) < 160; }); };
    const char* text = "<text x='20' y='30' font-size='20' transform='rotate(45 20 30)'";
    const int whole = inked(rendered(imported(QString::fromLatin1(text) + ">HHHH</text>")));
    const int half = inked(
        rendered(imported("<clipPath id='c' clipPathUnits='objectBoundingBox'><rect width='0.5' height='1'/></clipPath>"
                          + QString::fromLatin1(text) + " clip-path='url(#c)'>HHHH</text>")));
    ASSERT_GT(whole, 200);
    EXPECT_NEAR(half, whole / 2, whole / 20);
}

TEST(SVGImportText, LinksAndTrefsGiveTheirCharacterData)
{
    auto texts = [](const pf::Ref<PWDrawing>& drawing) {
        QStringList strings;
        for (const auto& object : objectsOf(drawing))
            if (auto shape = std::dynamic_pointer_cast<PWTextShape>(object))
                strings.append(shape->text());
        return strings;
    };
    EXPECT_EQ(texts(imported("<text x='5' y='60'>A <a href='#x'>link <tspan fill='blue'>more</tspan></a> here</text>")),
              QStringList({"A ", "link ", "more", " here"}));
    EXPECT_EQ(texts(imported("<defs><text id='t'>Te<tspan>xt</tspan></text></defs>"
                             "<text y='60'><tref x='5' xlink:href='#t' fill='green'/>"
                             "<tref xlink:href='#t' display='none'/><tref xlink:href='#missing'/></text>")),
              QStringList({"Text"}));
}

// Text under half a point (a map's labels in kilometres) imports at its size, directly and
// through a scale, measures, draws in proportion and survives saving; a size of nothing draws
// nothing.
TEST(SVGImportText, SmallAndZeroFontSizesImportAtTheirSize)
{
    struct Case {
        const char* body;
        double size; // 0: no text
    };
    const Case cases[] = {
        {R"svg(<text font-size="0.3" x="10" y="50">small</text>)svg", 0.3},
        {R"svg(<text font-size="0.1" x="10" y="50">small</text>)svg", 0.1},
        {R"svg(<text font-size="1e-9" x="10" y="50">small</text>)svg", 1e-9},
        {R"svg(<text font-size="0.005" x="10" y="50">small</text>)svg", 0.005},
        {R"svg(<g transform="scale(0.001)"><text font-size="300" x="10000" y="50000">small</text></g>)svg", 0.3},
        {R"svg(<text font-size="0" x="10" y="50">small</text>)svg", 0.0},
        {R"svg(<g font-size="0"><text x="10" y="50">small</text></g>)svg", 0.0},
    };
    auto inkIn = [](const pf::Ref<PWDrawing>& drawing, const QRectF& area) {
        return PWRenderingOutput::image(*drawing, area, QSize(300, 150), pf::Color::white())
            .convertToFormat(QImage::Format_ARGB32);
    };
    auto isDark = [](QRgb p) { return qGray(p) < 128; };
    const int referenceInk = count(
        inkIn(imported(R"svg(<text font-size="30" x="10" y="50">small</text>)svg"), QRectF(4, 14, 90, 45)), isDark);
    EXPECT_GT(referenceInk, 1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        auto drawing = imported(QString::fromUtf8(c.body));
        ASSERT_TRUE(drawing);
        const auto objects = objectsOf(drawing);
        if (c.size == 0.0) {
            EXPECT_TRUE(objects.isEmpty());
            continue;
        }
        ASSERT_EQ(objects.size(), 1);
        auto shape = std::dynamic_pointer_cast<PWTextShape>(objects.first());
        ASSERT_TRUE(shape);
        EXPECT_DOUBLE_EQ(shape->textAttributes().value(kPWTextFontSizeAttribute).toDouble(), c.size);
        // Drawn where it stands, as large as the same text of size 30 is seen a hundredth as close.
        const QRectF area(10.0 - 0.2 * c.size, 50.0 - 1.2 * c.size, 3.0 * c.size, 1.5 * c.size);
        EXPECT_NEAR(count(inkIn(drawing, area), isDark), referenceInk, referenceInk * 0.15);
        const QRectF bounds = shape->bounds();
        auto reopened = savedAndReopened(drawing);
        ASSERT_TRUE(reopened);
        ASSERT_EQ(objectsOf(reopened).size(), 1);
        EXPECT_EQ(objectsOf(reopened).first()->bounds(), bounds);
    }
}
