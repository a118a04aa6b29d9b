// How the importer reads a document's structure: entities, namespaces, the root's size and
// conditions, and absolute units; checked by the objects it makes.
#include <QFontMetricsF>

#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/drawables/PWShapeGroup.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/styles/PWFill.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/svg/PWSVGErrors.h"
#include "frameworks/penwork/svg/PWSVGImporter.h"
#include "frameworks/penwork/svg/PWSVGStyle.h"
#include "tests/frameworks/penwork/svg/SVGTestDocuments.h"

#include <2geom/pathvector.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

using quillory::test::objectsOf;

// Imports the bytes and records a non-fatal failure carrying the importer's description when no
// drawing comes back. The result may still be null, and shapeBounds turns a null drawing into an
// empty list.
pf::Ref<PWDrawing> importedData(const QByteArray& data)
{
    pf::Error error;
    auto drawing = PWSVGImporter::drawingWithSVGData(data, &error);
    EXPECT_TRUE(drawing) << error.description().toStdString();
    return drawing;
}

// Every shape's bounds, groups looked into, in drawing order.
void collectBounds(const QList<pf::Ref<PWDrawableObject>>& objects, QList<QRectF>& out)
{
    // Groups add no bounds of their own; only their leaves do, depth first. A group holding two
    // rects therefore yields the two rect bounds in member order.
    for (const auto& object : objects) {
        if (auto group = std::dynamic_pointer_cast<PWShapeGroup>(object))
            collectBounds(group->members(), out);
        else
            out.append(object->bounds());
    }
}

QList<QRectF> shapeBounds(const pf::Ref<PWDrawing>& drawing)
{
    QList<QRectF> bounds;
    // A refused import reads as nothing drawn, which lets a test accept either refusal or an empty
    // drawing.
    if (drawing)
        collectBounds(objectsOf(drawing), bounds);
    return bounds;
}

// Declares the xlink namespace so bodies may use xlink:href. Callers append the body and the
// closing "</svg>" themselves.
const char* const kHead = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                          "width=\"100\" height=\"100\">";

} // namespace

// Neither comment holding "&R;" may expand it, and the "]>" inside the internal subset's comment
// must not end the DOCTYPE.
TEST(SVGImportStructure, EntitiesHoldingElementsAreWrittenOutWhereTheyAreUsed)
{
    // The value's use carries a prefixed attribute, which Qt's reader refuses inside an
    // entity; the second reference stands after a comment that names the entity as text.
    const QByteArray data =
        QByteArray("<?xml version=\"1.0\"?>\n<!-- &R; -->\n<!DOCTYPE svg [\n"
                   "  <!-- ]> in a comment -->\n"
                   "  <!ENTITY R \"<rect id='r' width='10' height='10'/> <use xlink:href='#r' y='20'/>\">\n"
                   "  <!ENTITY word \"plain\">\n]>\n")
        + kHead + "<g transform=\"translate(50 0)\">&R;</g><!-- &R; --><desc>&word; &amp;</desc></svg>";
    // R expands to a rect and a use of it, both inside translate(50 0). The rect lands at (50, 0)
    // and the use's y of 20 moves its copy to (50, 20).
    const QList<QRectF> bounds = shapeBounds(importedData(data));
    ASSERT_EQ(bounds.size(), 2);
    EXPECT_EQ(bounds[0], QRectF(50, 0, 10, 10));
    EXPECT_EQ(bounds[1], QRectF(50, 20, 10, 10));
}

TEST(SVGImportStructure, EntitiesThatReferToThemselvesOrGrowTooFarAreRefused)
{
    QByteArray laughs = "<!DOCTYPE svg [<!ENTITY a0 \"<g><rect width='1' height='1'/></g>\">";
    // a0 holds one rect, and each level repeats the one below ten times, so a7 would expand to
    // 10^7 rects.
    for (int i = 1; i <= 7; ++i) // each level ten of the one below: 10^7 rects
        laughs +=
            QStringLiteral("<!ENTITY a%1 \"<g>%2</g>\">").arg(i).arg(QString("&a%1;").arg(i - 1).repeated(10)).toUtf8();
    laughs += QByteArray("]>") + kHead + "&a7;</svg>";
    const QByteArray cycle =
        QByteArray("<!DOCTYPE svg [<!ENTITY a \"<g>&b;</g>\"><!ENTITY b \"<g>&a;</g>\">]>") + kHead + "&a;</svg>";
    // Both the exponential expansion and the a-to-b-to-a cycle must fail with the too-complex
    // code, each with a fresh error.
    for (const QByteArray& data : {laughs, cycle}) {
        pf::Error error;
        EXPECT_FALSE(PWSVGImporter::drawingWithSVGData(data, &error));
        EXPECT_EQ(error.code(), kPWSVGErrorTooComplex) << error.description().toStdString();
    }
}

TEST(SVGImportStructure, EntitiesOutsideTheDocumentAreNeverRead)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile outside(folder.filePath("outside.xml"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("<rect width='10' height='10'/>");
    outside.close();
    // The name x is declared twice, first as the outside file and then inline.
    const QByteArray data = "<!DOCTYPE svg [<!ENTITY x SYSTEM \"file://" + outside.fileName().toUtf8()
        + "\"><!ENTITY x \"<rect width='5' height='5'/>\">]>" + kHead + "<g>&x;</g></svg>";
    pf::Error error;
    // The drawing is not asserted, because a refusal (null) and an import without the entity both
    // give empty bounds.
    auto drawing = PWSVGImporter::drawingWithSVGData(data, &error);
    // Refused or read without it; never the file's rect, nor the later declaration of the name.
    EXPECT_TRUE(shapeBounds(drawing).isEmpty());
}

TEST(SVGImportStructure, ElementsOfOtherNamespacesDrawNothing)
{
    // The default namespace inside s:g is the other one, so its unprefixed rect and the o:rect
    // belong to it. Only s:rect at the origin is SVG.
    const QByteArray data = QByteArray(kHead)
        + "<s:g xmlns=\"http://example.org/other\" xmlns:s=\"http://www.w3.org/2000/svg\">"
          "<s:rect width=\"10\" height=\"10\"/><rect x=\"50\" width=\"10\" height=\"10\"/></s:g>"
          "<o:rect xmlns:o=\"http://example.org/other\" x=\"70\" width=\"10\" height=\"10\"/></svg>";
    const QList<QRectF> bounds = shapeBounds(importedData(data));
    ASSERT_EQ(bounds.size(), 1);
    EXPECT_EQ(bounds[0], QRectF(0, 0, 10, 10));
}

TEST(SVGImportStructure, RootsThatDrawNothing)
{
    struct Case {
        const char* root;
        // The drawing size expected even though nothing is drawn.
        QSizeF page;
    };
    // For example, width 0, height 40 and a 20 by 10 viewBox expect an 80 by 40 page: 40 scaled by
    // the viewBox's 2:1 ratio.
    const Case cases[] = {
        {"width=\"-50\" height=\"-100\"", {100, 100}},
        {"width=\"0\" height=\"40\" viewBox=\"0 0 20 10\"", {80, 40}},
        {"width=\"30\" height=\"-1\"", {30, 30}},
        // A language the reader does not read (the tests run in English or the C locale).
        {"width=\"30\" height=\"20\" systemLanguage=\"x-none\"", {30, 20}},
    };
    for (const Case& c : cases) {
        // Every case draws the same 10 by 10 rect, so an empty bounds list means the root itself
        // suppressed drawing.
        const QByteArray data = QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" ") + c.root
            + "><rect width=\"10\" height=\"10\"/></svg>";
        auto drawing = importedData(data);
        ASSERT_TRUE(drawing) << c.root;
        EXPECT_TRUE(shapeBounds(drawing).isEmpty()) << c.root;
        EXPECT_EQ(drawing->drawingSize(), c.page) << c.root;
    }
    // A language the reader reads draws as usual.
    EXPECT_EQ(shapeBounds(importedData("<svg xmlns=\"http://www.w3.org/2000/svg\" systemLanguage=\"x-none, en\">"
                                       "<rect width=\"10\" height=\"10\"/></svg>"))
                  .size(),
              1);
}

// These are the CSS absolute units at 96 px to the inch: 25.4 mm, 2.54 cm, 72 pt, 6 pc (12 pt
// each) and 101.6 Q (quarter millimetres) each equal 1 in.
TEST(SVGImportStructure, AbsoluteUnitsAgreeWithPixels)
{
    // "1in" and "96px" are one size in one file, as are the other absolute units.
    const QByteArray data = QByteArray(kHead)
        + "<rect width=\"1in\" height=\"96\"/><rect width=\"25.4mm\" height=\"2.54cm\"/>"
          "<rect width=\"72pt\" height=\"6pc\"/><rect width=\"101.6Q\" height=\"96px\"/></svg>";
    const QList<QRectF> bounds = shapeBounds(importedData(data));
    ASSERT_EQ(bounds.size(), 4);
    for (const QRectF& rect : bounds) {
        EXPECT_NEAR(rect.width(), 96.0, 1e-9);
        EXPECT_NEAR(rect.height(), 96.0, 1e-9);
    }
}

TEST(SVGImportStructure, PathDataDrawsItsWholeSegmentsUpToTheFirstError)
{
    struct Case {
        const char* data;
        QRectF bounds;
    };
    // Each case gives the expected bounds after damage truncates the path. "M 30 40 L 110 160"
    // spans (30, 40) to (110, 160), so a width of 80 and a height of 120.
    const Case cases[] = {
        {"M 30 40 L 110 160 L 150", {30, 40, 80, 120}},
        {"M 30 40 L 110 160 150", {30, 40, 80, 120}},
        {"M 30 40 L 110 160 L", {30, 40, 80, 120}},
        {"M 30 40 L 110 160 C 1 2 3 4 5", {30, 40, 80, 120}},
        {"M 30 40 L 110 160 L 120 170 V", {30, 40, 90, 130}},
        // Arc flags need no separator; the arc is whole, the L after it is not.
        {"M 30 40 L 110 160 A 5 5 0 01120 160 L 1", {30, 40, 90, 120}},
        {"M 30 40 L 110 160 Z L 5", {30, 40, 80, 120}},
        // Damage right after whole segments keeps them.
        {"M 30 40 L 110 160 L 120 170 # 5", {30, 40, 90, 130}},
        {"M 30 40 L 110 160 L 120 1x0", {30, 1, 90, 159}},
    };
    for (const Case& c : cases) {
        const QByteArray data = QByteArray(kHead) + "<path d=\"" + c.data + "\"/></svg>";
        const QList<QRectF> bounds = shapeBounds(importedData(data));
        ASSERT_EQ(bounds.size(), 1) << c.data;
        // Each edge is compared separately with a 0.01 tolerance, as arc bounds are approximate.
        EXPECT_NEAR(bounds[0].left(), c.bounds.left(), 0.01) << c.data;
        EXPECT_NEAR(bounds[0].top(), c.bounds.top(), 0.01) << c.data;
        EXPECT_NEAR(bounds[0].right(), c.bounds.right(), 0.01) << c.data;
        EXPECT_NEAR(bounds[0].bottom(), c.bounds.bottom(), 0.01) << c.data;
    }
}

TEST(SVGImportStructure, AClosepathBeforeDamageStaysClosed)
{
    for (const char* data : {"M 30 40 L 110 40 L 110 160 Z # 100 100", "M 30 40 L 110 40 L 110 160 Z x",
                             "M 30 40 L 110 40 L 110 160 Z L 1e999 5"}) {
        // Reads path data directly, with no drawing. In the third input, 1e999 overflows a double,
        // so that L counts as damage.
        const Geom::PathVector paths = pwsvg::readPathData(QString::fromLatin1(data));
        ASSERT_EQ(paths.size(), 1u) << data;
        EXPECT_TRUE(paths[0].closed()) << data;
        // There are three segments: the two lines and the closing segment back to (30, 40).
        EXPECT_EQ(paths[0].size_default(), 3u) << data;
    }
}

TEST(SVGImportStructure, RectsAndEllipsesTakeMarkersAtTheVerticesOfTheirSVGPaths)
{
    // A 2 x 2 marker centred on each vertex, turned to the path's direction there.
    const char* marker = "<marker id=\"m\" markerWidth=\"2\" markerHeight=\"2\" refX=\"1\" refY=\"1\" "
                         "markerUnits=\"userSpaceOnUse\"><rect width=\"2\" height=\"2\"/></marker>";
    struct Case {
        const char* shape;
        // A square-cornered rect lists 6 points, so its group should hold 7 members.
        QList<QPointF> vertices; // start, middles, end
    };
    const QList<Case> cases = {
        {"<rect x=\"10\" y=\"20\" width=\"60\" height=\"40\" rx=\"5\"",
         {{15, 20}, {65, 20}, {70, 25}, {70, 55}, {65, 60}, {15, 60}, {10, 55}, {10, 25}, {15, 20}, {15, 20}}},
        // Square corners are no arcs; the closing segment of no length still ends at a vertex.
        {"<rect x=\"10\" y=\"20\" width=\"60\" height=\"40\"",
         {{10, 20}, {70, 20}, {70, 60}, {10, 60}, {10, 20}, {10, 20}}},
        {"<circle cx=\"50\" cy=\"50\" r=\"20\"", {{70, 50}, {50, 70}, {30, 50}, {50, 30}, {70, 50}, {70, 50}}},
        {"<ellipse cx=\"50\" cy=\"50\" rx=\"30\" ry=\"10\"",
         {{80, 50}, {50, 60}, {20, 50}, {50, 40}, {80, 50}, {80, 50}}},
    };
    for (const Case& c : cases) {
        const QByteArray data = QByteArray(kHead) + marker + c.shape
            + " fill=\"none\" stroke=\"black\" marker-start=\"url(#m)\" marker-mid=\"url(#m)\" marker-end=\"url(#m)\"/></svg>";
        auto drawing = importedData(data);
        ASSERT_TRUE(drawing) << c.shape;
        auto group = std::dynamic_pointer_cast<PWShapeGroup>(objectsOf(drawing).value(0));
        ASSERT_TRUE(group) << c.shape;
        // The shape stays a shape, its stroke first; the markers follow it.
        EXPECT_TRUE(std::dynamic_pointer_cast<PWDrawableShape>(group->members().value(0))) << c.shape;
        // The group holds the shape plus one marker per listed vertex.
        EXPECT_EQ(group->countOfMembers(), c.vertices.size() + 1) << c.shape;
        // The second bound stops an index past the members when the count check above has already
        // failed.
        for (qsizetype i = 0; i < c.vertices.size() && i + 1 < group->countOfMembers(); ++i) {
            // Members after index 0 are the markers, in the vertices' order.
            const QPointF centre = group->members()[i + 1]->bounds().center();
            EXPECT_NEAR(centre.x(), c.vertices[i].x(), 0.01) << c.shape << " vertex " << i;
            EXPECT_NEAR(centre.y(), c.vertices[i].y(), 0.01) << c.shape << " vertex " << i;
        }
    }
}
