// Filters read by the SVG importer: a blur that keeps its size relative to the drawing at every
// export scale, masks whose content a colour matrix whitens, SVG's own answers to
// references that filter nothing, and a filtered drawing saved and reopened.
#include "frameworks/penwork/archiving/PWDrawingArchiving.h"
#include "frameworks/penwork/drawables/PWClippingGroup.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/output/PWRenderingOutput.h"
#include "frameworks/penwork/renderers/PWSVGFilterGroup.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/svg/PWSVGImporter.h"
#include "tests/frameworks/penwork/svg/SVGTestDocuments.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

using quillory::test::objectsOf;

QByteArray svg(const QString& body)
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">%1</svg>")
        .arg(body)
        .toUtf8();
}

pf::Ref<PWDrawing> imported(const QString& body)
{
    pf::Error error;
    auto drawing = PWSVGImporter::drawingWithSVGData(svg(body), &error);
    EXPECT_TRUE(drawing) << error.description().toStdString();
    return drawing;
}

// The drawing's 100 x 100 page exported at `scale` pixels per point over white.
QImage exported(const pf::Ref<PWDrawing>& drawing, int scale = 1)
{
    return PWRenderingOutput::image(*drawing, QRectF(0, 0, 100, 100), QSize(100 * scale, 100 * scale),
                                    pf::Color::white())
        .convertToFormat(QImage::Format_ARGB32);
}

// How many pixels of the middle row are neither white nor the full blue of the rect: the
// width of the blur's soft edges.
int softPixels(const QImage& image)
{
    int soft = 0;
    const int y = image.height() / 2;
    for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.red() < 250 && c.red() > 5)
            ++soft;
    }
    return soft;
}

// The same along the middle column.
int softPixelsDown(const QImage& image)
{
    int soft = 0;
    const int x = image.width() / 2;
    for (int y = 0; y < image.height(); ++y) {
        const QColor c = image.pixelColor(x, y);
        if (c.red() < 250 && c.red() > 5)
            ++soft;
    }
    return soft;
}

// Filters are on for the importer during each test, whatever the preference says.
class SVGImportFilters : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_ignored = PWStyle::ignoresFilterElements();
        PWStyle::setIgnoresFilterElements(false);
    }
    void TearDown() override { PWStyle::setIgnoresFilterElements(m_ignored); }

private:
    bool m_ignored = false;
};

const QString kBlurredRect = QStringLiteral("<filter id=\"b\"><feGaussianBlur stdDeviation=\"4\"/></filter>"
                                            "<rect x=\"30\" y=\"30\" width=\"40\" height=\"40\" fill=\"blue\" "
                                            "filter=\"url(#b)\"/>");

} // namespace

TEST_F(SVGImportFilters, BlurKeepsItsSizeRelativeToTheDrawingAtEveryScale)
{
    const auto drawing = imported(kBlurredRect);
    ASSERT_TRUE(drawing);
    const QImage once = exported(drawing, 1);
    const QImage twice = exported(drawing, 2);
    // A deviation of 4 points softens about twelve points on each side of each edge.
    const int soft = softPixels(once);
    EXPECT_GE(soft, 24);
    EXPECT_LE(soft, 52);
    EXPECT_NEAR(softPixels(twice), 2 * soft, 6);
    // Three points outside the edge the blur shows; beyond the filter region (a tenth of the
    // rect's size round it) nothing does; the rect's middle keeps its colour.
    EXPECT_LT(once.pixelColor(27, 50).red(), 240);
    EXPECT_LT(twice.pixelColor(54, 100).red(), 240);
    EXPECT_EQ(once.pixelColor(25, 50), QColor(Qt::white));
    EXPECT_EQ(twice.pixelColor(50, 100), QColor(Qt::white));
    EXPECT_EQ(once.pixelColor(50, 50), QColor(0, 0, 255));
}

TEST_F(SVGImportFilters, BlurIsMeasuredInTheElementsOwnUserSpace)
{
    const int plain = softPixels(exported(imported(kBlurredRect)));
    // Half the deviation in a space twice as large blurs as much.
    const auto scaled = imported(QStringLiteral("<filter id=\"b\"><feGaussianBlur stdDeviation=\"2\"/></filter>"
                                                "<rect x=\"15\" y=\"15\" width=\"20\" height=\"20\" fill=\"blue\" "
                                                "transform=\"scale(2)\" filter=\"url(#b)\"/>"));
    EXPECT_NEAR(softPixels(exported(scaled)), plain, 2);
    // Stretched across only, it blurs twice as far across as down (in a region wide enough
    // for both).
    const QImage stretched =
        exported(imported(QStringLiteral("<filter id=\"b\" x=\"-1\" y=\"-1\" width=\"3\" height=\"3\">"
                                         "<feGaussianBlur stdDeviation=\"2\"/></filter>"
                                         "<rect x=\"15\" y=\"30\" width=\"20\" height=\"40\" fill=\"blue\" "
                                         "transform=\"scale(2 1)\" filter=\"url(#b)\"/>")));
    EXPECT_NEAR(softPixels(stretched), 2 * softPixelsDown(stretched), 3);
}

TEST_F(SVGImportFilters, MaskWhitenedByAColourMatrixLetsTheContentShow)
{
    // A mask drawn in black, made white (alpha kept) by the matrix, as exporters write it.
    const QString body = QStringLiteral(
        "<filter id=\"white\" x=\"0\" y=\"0\" width=\"1\" height=\"1\">"
        "<feColorMatrix values=\"0 0 0 0 1  0 0 0 0 1  0 0 0 0 1  0 0 0 1 0\"/></filter>"
        "<mask id=\"m\"><g filter=\"url(#white)\"><rect x=\"20\" y=\"20\" width=\"60\" height=\"60\"/></g></mask>"
        "<rect width=\"100\" height=\"100\" fill=\"green\" mask=\"url(#m)\"/>");
    const QImage image = exported(imported(body));
    EXPECT_EQ(image.pixelColor(50, 50), QColor(0, 128, 0));
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::white));
    // Unfiltered, the black mask hides everything.
    PWStyle::setIgnoresFilterElements(true);
    EXPECT_EQ(exported(imported(body)).pixelColor(50, 50), QColor(Qt::white));
}

TEST_F(SVGImportFilters, ReferencesThatFilterNothingFollowSVG)
{
    const QString rect = QStringLiteral("<rect x=\"20\" y=\"20\" width=\"60\" height=\"60\" fill=\"#00ff00\" "
                                        "filter=\"%1\"/><rect id=\"notAFilter\" width=\"1\" height=\"1\" "
                                        "fill=\"none\"/>");
    struct Case {
        const char* filter;
        QColor middle;
    };
    const Case cases[] = {
        // A reference to nothing, or to what is no filter: the element is not drawn.
        {"url(#missing)", Qt::white},
        {"url(#notAFilter)", Qt::white},
        // Beside a filter that applies, the missing one is passed over.
        {"invert(1) url(#missing)", QColor(255, 0, 255)},
        // A value that does not read is ignored: the element is drawn unfiltered.
        {"blur(-2px)", QColor(0, 255, 0)},
        {"none", QColor(0, 255, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        const QImage image = exported(imported(rect.arg(QLatin1String(c.filter))));
        EXPECT_EQ(image.pixelColor(50, 50), c.middle);
    }
}

TEST_F(SVGImportFilters, GroupsAndShapesKeepTheirFiltersThroughSaveAndReopen)
{
    const auto drawing = imported(kBlurredRect
                                  + QStringLiteral("<g filter=\"url(#b)\"><circle cx=\"20\" cy=\"80\" "
                                                   "r=\"8\"/><circle cx=\"40\" cy=\"80\" r=\"8\"/></g>"));
    ASSERT_TRUE(drawing);
    const auto objects = objectsOf(drawing);
    ASSERT_EQ(objects.size(), 2);
    // The lone rect carries the filter in its style; the group's members in a group's filter.
    EXPECT_EQ(objects[0]->style()->renderersOfClass<PWSVGFilterGroup>().size(), 1);
    const auto group = std::dynamic_pointer_cast<PWClippingGroup>(objects[1]);
    ASSERT_TRUE(group && group->filter());

    pf::Error error;
    const QByteArray data = PWDrawingArchiving::dataWithDrawing(drawing, pf::PropertyListFormat::Binary, &error);
    ASSERT_FALSE(data.isEmpty());
    const auto reopened = PWDrawingArchiving::drawingWithData(data, &error);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(exported(reopened, 2), exported(drawing, 2));
    EXPECT_EQ(PWDrawingArchiving::dataWithDrawing(reopened, pf::PropertyListFormat::Binary, &error), data);
}

TEST_F(SVGImportFilters, AnElementShownByItsOwnFiltersImageIsDrawnThereUnfiltered)
{
    // The filter's picture is the group, which is drawn through the same filter: inside the
    // picture the group goes unfiltered, and the red rect shows the picture in its place.
    const QString body = QStringLiteral(
        "<defs><filter id=\"f\"><feImage href=\"#g\"/></filter>"
        "<g id=\"g\" filter=\"url(#f)\"><rect x=\"30\" y=\"30\" width=\"40\" height=\"40\" fill=\"green\"/></g></defs>"
        "<rect x=\"20\" y=\"20\" width=\"60\" height=\"60\" fill=\"red\" filter=\"url(#f)\"/>");
    const QImage image = exported(imported(body));
    // The picture starts at the filter region's corner (14, 14): the green rect lies at 44...84.
    EXPECT_EQ(image.pixelColor(60, 60), QColor(0, 128, 0));
    EXPECT_EQ(image.pixelColor(30, 30), QColor(Qt::white));
}

TEST_F(SVGImportFilters, FilterElementsAreResolvedForTheEngine)
{
    // Attributes and primitives through href, lengths in user units, colours resolved, the
    // colour space on every primitive; under objectBoundingBox a percentage is a fraction.
    const QString body = QStringLiteral(
        "<filter id=\"base\" filterUnits=\"userSpaceOnUse\" x=\"10%\" width=\"1in\" flood-color=\"green\" "
        "color-interpolation-filters=\"sRGB\" style=\"color: blue\">"
        "<feFlood flood-color=\"inherit\" y=\"2mm\"/>"
        "<feDiffuseLighting lighting-color=\"currentColor\" color-interpolation-filters=\"linearRGB\">"
        "<feDistantLight/></feDiffuseLighting><feOffset dx=\"1in\" dy=\"0.5\"/></filter>"
        "<filter id=\"derived\" href=\"#base\" y=\"5\"/>"
        "<filter id=\"box\" primitiveUnits=\"objectBoundingBox\"><feFlood x=\"25%\" width=\"0.5\" flood-color=\"bogus\"/></filter>"
        "<rect width=\"10\" height=\"10\" filter=\"url(#derived)\"/>"
        "<rect width=\"10\" height=\"10\" filter=\"url(#box)\"/>");
    const auto objects = objectsOf(imported(body));
    ASSERT_EQ(objects.size(), 2);
    const auto groups = objects[0]->style()->renderersOfClass<PWSVGFilterGroup>();
    ASSERT_EQ(groups.size(), 1);
    const pf::svgfilter::Element filter = groups[0]->chain().value(0);
    // The colour space is a property: the derived filter's own (inherited from the root), not
    // taken through href; the primitives keep what they inherit where they stand.
    EXPECT_EQ(filter.attributes,
              (QMap<QString, QString>{{"filterUnits", "userSpaceOnUse"},
                                      {"x", "10"},
                                      {"y", "5"},
                                      {"width", "96"},
                                      {"color-interpolation-filters", "linearRGB"}}));
    ASSERT_EQ(filter.children.size(), 3);
    EXPECT_EQ(filter.children[0].attributes.value("flood-color"), QStringLiteral("#008000"));
    EXPECT_NEAR(filter.children[0].attributes.value("y").toDouble(), 7.559, 0.001);
    EXPECT_EQ(filter.children[0].attributes.value("color-interpolation-filters"), QStringLiteral("sRGB"));
    EXPECT_EQ(filter.children[1].attributes.value("lighting-color"), QStringLiteral("#0000ff"));
    EXPECT_EQ(filter.children[1].attributes.value("color-interpolation-filters"), QStringLiteral("linearRGB"));
    EXPECT_EQ(filter.children[1].children.value(0).name, QStringLiteral("feDistantLight"));
    EXPECT_EQ(filter.children[2].attributes.value("dx"), QStringLiteral("96"));
    EXPECT_EQ(filter.children[2].attributes.value("dy"), QStringLiteral("0.5"));

    const pf::svgfilter::Element box =
        objects[1]->style()->renderersOfClass<PWSVGFilterGroup>().value(0)->chain().value(0);
    ASSERT_EQ(box.children.size(), 1);
    EXPECT_EQ(box.children[0].attributes.value("x"), QStringLiteral("0.25"));
    EXPECT_EQ(box.children[0].attributes.value("width"), QStringLiteral("0.5"));
    // A colour that does not read is the initial black; no colour space written is linearRGB.
    EXPECT_EQ(box.children[0].attributes.value("flood-color"), QStringLiteral("#000000"));
    EXPECT_EQ(box.children[0].attributes.value("color-interpolation-filters"), QStringLiteral("linearRGB"));
}

// A region written in user units (as exporters write drop shadows) belongs to the element: when
// the user moves the element, the blur goes with it, uncut, and stays so after saving.
TEST_F(SVGImportFilters, UserSpaceRegionFollowsItsElementWhenMoved)
{
    const auto drawing = imported(
        QStringLiteral("<filter id=\"b\" filterUnits=\"userSpaceOnUse\" x=\"0\" y=\"0\" width=\"50\" height=\"100\">"
                       "<feGaussianBlur stdDeviation=\"3\"/></filter>"
                       "<rect x=\"10\" y=\"30\" width=\"30\" height=\"40\" fill=\"blue\" filter=\"url(#b)\"/>"));
    ASSERT_TRUE(drawing);
    const auto objects = objectsOf(drawing);
    ASSERT_EQ(objects.size(), 1);
    // Before the move: soft edges on both sides of the rect, nothing past the region's right side.
    EXPECT_LT(exported(drawing).pixelColor(7, 50).red(), 240);
    objects.first()->moveBy(45, 0);
    const QImage moved = exported(drawing);
    // The region moved with the rect (x 45..95): the blur shows on both of the moved rect's
    // sides, and nothing is left at its old place.
    EXPECT_LT(moved.pixelColor(52, 50).red(), 240);
    EXPECT_LT(moved.pixelColor(88, 50).red(), 240);
    EXPECT_EQ(moved.pixelColor(70, 50), QColor(0, 0, 255));
    EXPECT_EQ(moved.pixelColor(25, 50), QColor(Qt::white));

    pf::Error error;
    const QByteArray data = PWDrawingArchiving::dataWithDrawing(drawing, pf::PropertyListFormat::Binary, &error);
    ASSERT_FALSE(data.isEmpty()) << error.description().toStdString();
    const auto reopened = PWDrawingArchiving::drawingWithData(data, &error);
    ASSERT_TRUE(reopened) << error.description().toStdString();
    EXPECT_EQ(exported(reopened), moved);
}

// Text takes filters as shapes do: its drop shadow shows below and right of the letters.
TEST_F(SVGImportFilters, TextIsFiltered)
{
    for (const QString& filter :
         {QStringLiteral("filter=\"url(#f)\""), QStringLiteral("style=\"filter: drop-shadow(4px 6px 0 gray)\"")}) {
        const auto drawing = imported(QStringLiteral("<filter id=\"f\"><feDropShadow dx=\"4\" dy=\"6\" "
                                                     "stdDeviation=\"0\" flood-color=\"gray\"/></filter>"
                                                     "<text x=\"10\" y=\"60\" font-size=\"40\" fill=\"purple\" %1>"
                                                     "II</text>")
                                          .arg(filter));
        ASSERT_TRUE(drawing);
        const QImage image = exported(drawing);
        int grey = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                grey += std::abs(c.red() - c.blue()) < 8 && std::abs(c.red() - c.green()) < 8 && c.red() < 200;
            }
        EXPECT_GT(grey, 40) << filter.toStdString();
    }
}
