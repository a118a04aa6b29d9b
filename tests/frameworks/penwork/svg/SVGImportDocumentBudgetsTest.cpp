// Documents that multiply a bounded thing by a count: what one element, entity reference or
// picture may take is bounded, and so is what the whole document takes. The work is counted,
// never timed.
#include "frameworks/penwork/drawables/PWClippingGroup.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/drawables/PWImageShape.h"
#include "frameworks/penwork/drawables/PWShapeGroup.h"
#include "frameworks/penwork/drawables/PWTextLayoutCache.h"
#include "frameworks/penwork/drawables/PWTextShape.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/output/PWRenderingOutput.h"
#include "frameworks/penwork/renderers/PWObjectPatternFill.h"
#include "frameworks/penwork/renderers/PWSVGFilterGroup.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/svg/PWSVGDrawingBuilder.h"
#include "frameworks/penwork/svg/PWSVGElement.h"
#include "frameworks/penwork/svg/PWSVGEntityExpander.h"
#include "frameworks/penwork/svg/PWSVGErrors.h"
#include "frameworks/penwork/svg/PWSVGImporter.h"
#include "frameworks/penwork/svg/PWSVGLinkedPictures.h"
#include "frameworks/penwork/svg/PWSVGStyleSheet.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Color.h"
#include "tests/frameworks/penwork/svg/SVGTestDocuments.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <functional>

namespace {

using quillory::test::LogCapture;
using quillory::test::objectsOf;
using quillory::test::svg;

pf::Ref<PWDrawing> imported(const QByteArray& data)
{
    pf::Error error;
    auto drawing = PWSVGImporter::drawingWithSVGData(data, &error);
    EXPECT_TRUE(drawing) << error.description().toStdString();
    return drawing;
}

// Every object of the drawing, members of groups and clipping groups (not their clips) too.
QList<pf::Ref<PWDrawableObject>> allObjects(const pf::Ref<PWDrawing>& drawing)
{
    QList<pf::Ref<PWDrawableObject>> all;
    std::function<void(const pf::Ref<PWDrawableObject>&)> add = [&](const pf::Ref<PWDrawableObject>& object) {
        all.append(object);
        if (auto group = std::dynamic_pointer_cast<PWShapeGroup>(object))
            for (const auto& member : group->members())
                add(member);
    };
    for (const auto& object : objectsOf(drawing))
        add(object);
    return all;
}

template <typename T>
QList<pf::Ref<T>> objectsOfClass(const pf::Ref<PWDrawing>& drawing)
{
    QList<pf::Ref<T>> found;
    for (const auto& object : allObjects(drawing))
        if (auto cast = std::dynamic_pointer_cast<T>(object))
            found.append(cast);
    return found;
}

TEST(SVGImportDocumentBudgets, EntityExpansionsCountOverTheWholeDocumentTable)
{
    // An entity of 1,024 characters: 4,096 references add exactly the budget, one more passes
    // it, in character data or in attribute values alike, however the references nest.
    static_assert(PWSVGEntityExpander::kMaxAddedBytes == 4096 * 1024);
    const QByteArray kilobyte(1024, 'x');
    auto document = [&](const QByteArray& declarations, const QByteArray& body) {
        return "<!DOCTYPE svg [" + declarations + "]>" + svg(QString::fromLatin1(body));
    };
    const QByteArray plain = "<!ENTITY k \"" + kilobyte + "\">";
    const QByteArray nested = plain + "<!ENTITY s \"" + QByteArray("&k;").repeated(16) + "\">";
    struct Case {
        const char* what;
        QByteArray data;
        bool read;
    } cases[] = {
        {"text at the bound", document(plain, "<desc>" + QByteArray("&k;").repeated(4096) + "</desc>"), true},
        {"text past it", document(plain, "<desc>" + QByteArray("&k;").repeated(4097) + "</desc>"), false},
        {"attributes past it", document(plain, "<desc>" + QByteArray("<g class=\"&k;\"/>").repeated(4097) + "</desc>"),
         false},
        {"nested at the bound", document(nested, "<desc>" + QByteArray("&s;").repeated(256) + "</desc>"), true},
        {"nested past it", document(nested, "<desc>" + QByteArray("&s;").repeated(256) + "&k;</desc>"), false},
    };
    for (const Case& c : cases) {
        pf::Error error;
        const bool read = bool(PWSVGDocumentReader::read(c.data, &error));
        EXPECT_EQ(read, c.read) << c.what;
        if (!c.read)
            EXPECT_EQ(error.code(), kPWSVGErrorTooComplex) << c.what;
    }
}

TEST(SVGImportDocumentBudgets, LongTextIsCutOffAndLaidOutInStretchesOnOneLine)
{
    const qint64 limit = PWSVGDrawingBuilder::kMaxTextCharacters;
    LogCapture log;
    const QString letters(limit + 10, u'x');
    auto drawing = imported(svg("<text y=\"20\">" + letters + "</text>"));
    const auto shapes = objectsOfClass<PWTextShape>(drawing);
    qint64 total = 0;
    for (const auto& shape : shapes) {
        EXPECT_LE(shape->text().size(), PWSVGDrawingBuilder::kMaxCharactersPerTextShape);
        total += shape->text().size();
    }
    EXPECT_EQ(total, limit);
    EXPECT_EQ(shapes.size(),
              (limit + PWSVGDrawingBuilder::kMaxCharactersPerTextShape - 1)
                  / PWSVGDrawingBuilder::kMaxCharactersPerTextShape);
    EXPECT_TRUE(log.lines().join('\n').contains("cut off"));
    // Each stretch stays on one line: its box is as tall as one line, its text never wraps.
    ASSERT_FALSE(shapes.isEmpty());
    EXPECT_FALSE(shapes.first()->textOverflows());
    EXPECT_FALSE(shapes.last()->textOverflows());
}

TEST(SVGImportDocumentBudgets, TextCharactersAreCountedOverAllItsRunsTable)
{
    // The bound holds for the whole text, its tspans together: a text of exactly the bound keeps
    // all and says nothing; two runs that pass it together are cut off where they do.
    const qint64 limit = PWSVGDrawingBuilder::kMaxTextCharacters;
    // A bound that falls between the halves of a character written as a surrogate pair cuts
    // before the pair, never leaving half a character.
    struct Case {
        const char* what;
        QList<qint64> runs;
        QString after; // written after the runs' letters
        qint64 kept;
        bool cut;
    };
    const QString pair = QString::fromUcs4(U"\U0001F600");
    const Case cases[] = {
        {"exactly the bound", {limit}, {}, limit, false},
        {"two runs past it together", {limit / 2 + 5, limit / 2 + 5}, {}, limit, true},
        {"a pair across the bound", {limit - 1}, pair, limit - 1, true},
        {"a pair across the bound in a second run", {limit / 2, limit / 2 - 1}, pair, limit - 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString body;
        for (qint64 run : c.runs)
            body += "<tspan>" + QString(run, u'x') + "</tspan>";
        body.insert(body.size() - int(qstrlen("</tspan>")), c.after);
        LogCapture log;
        auto drawing = imported(svg("<text y=\"20\">" + body + "</text>"));
        QString text;
        for (const auto& shape : objectsOfClass<PWTextShape>(drawing))
            text += shape->text();
        EXPECT_EQ(text.size(), c.kept);
        EXPECT_FALSE(text.isEmpty() || text.back().isSurrogate());
        EXPECT_EQ(log.lines().join('\n').contains("cut off"), c.cut);
    }
}

TEST(SVGImportDocumentBudgets, TspansWithPositionListsAreLaidOutOnceForImportAndDrawing)
{
    // Each tspan placed by x and y starts a text shape of its own: measured when it is added,
    // then drawn twice, its text is laid out once.
    QString spans;
    for (int i = 0; i < 300; ++i)
        spans += QStringLiteral("<tspan x=\"%1\" y=\"%2\" dx=\"1 2 3\" dy=\"1 -1 1\" rotate=\"5 10 15\">ab</tspan>")
                     .arg(i % 20 * 5)
                     .arg(i / 20 * 6 + 5);
    const qint64 before = PWTextLayoutCache::layoutsMade();
    auto drawing = imported(svg("<text font-size=\"4\">" + spans + "</text>"));
    ASSERT_TRUE(drawing);
    EXPECT_EQ(objectsOfClass<PWTextShape>(drawing).size(), 300);
    for (int pass = 0; pass < 2; ++pass) {
        const QImage image =
            PWRenderingOutput::image(*drawing, QRectF(0, 0, 100, 100), QSize(200, 200), pf::Color::white());
        EXPECT_FALSE(image.isNull());
    }
    EXPECT_EQ(PWTextLayoutCache::layoutsMade() - before, 300);
}

// The work of a pass's filters after `count` rectangles filtered by a chain of 500 floods (each
// step costs the same whatever its size) are drawn, and the times the pass said it ran out.
std::pair<double, int> filterPassWork(int count)
{
    const QString floods = QStringLiteral("<feFlood flood-color=\"teal\"/>").repeated(500);
    QString rects;
    for (int i = 0; i < count; ++i)
        rects += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"8\" height=\"8\" filter=\"url(#f)\"/>")
                     .arg(i % 10 * 10)
                     .arg(i / 10 % 10 * 10);
    auto drawing = imported(svg("<filter id=\"f\">" + floods + "</filter>" + rects));
    if (!drawing)
        return {-1.0, -1};
    LogCapture log;
    PWRenderingOutput::image(*drawing, QRectF(0, 0, 100, 100), QSize(100, 100), pf::Color::white());
    return {PWSVGFilterGroup::passWorkSpent(), int(log.lines().filter("their work together").size())};
}

TEST(SVGImportDocumentBudgets, FiltersOfOnePassShareOneBudgetOfWork)
{
    // Each rectangle's run is counted: 500 steps of 20,000 and 100 pixels (its region of 9.6
    // units on whole pixels) at one unit a flood. Three cost three times one; 99 runs fit the
    // pass's 1e9 and the rest are drawn unfiltered, with one warning.
    const auto [one, oneWarnings] = filterPassWork(1);
    EXPECT_DOUBLE_EQ(one, 500 * 20000.0 + 100 * 500.0);
    EXPECT_EQ(oneWarnings, 0);
    EXPECT_DOUBLE_EQ(filterPassWork(3).first, 3 * one);
    const auto [many, manyWarnings] = filterPassWork(150);
    EXPECT_DOUBLE_EQ(many, 99 * one);
    EXPECT_EQ(manyWarnings, 1);
    // Each pass starts afresh: drawn again, the same work, and the pass says again that it ran
    // out.
    const auto [again, againWarnings] = filterPassWork(150);
    EXPECT_DOUBLE_EQ(again, many);
    EXPECT_EQ(againWarnings, 1);
}

TEST(SVGImportDocumentBudgets, AMarkersStyleIsWorkedOutOncePerPathNotPerVertex)
{
    // A marker inside 100 styled groups at each vertex of a polyline: each further vertex
    // costs only the style of the marker's circle, not the marker's 100 ancestors again.
    auto stylesFor = [](int vertices) {
        QString points;
        for (int i = 0; i < vertices; ++i)
            points += QStringLiteral("%1 %2 ").arg(i % 100).arg(i * 37 % 100);
        const QByteArray data = svg(QStringLiteral("<g style=\"color:navy\">").repeated(100)
                                    + "<marker id=\"m\" markerWidth=\"4\" markerHeight=\"4\">"
                                      "<circle cx=\"2\" cy=\"2\" r=\"2\" fill=\"currentColor\"/></marker>"
                                      "<polyline points=\""
                                    + points + "\" fill=\"none\" stroke=\"gray\" marker-mid=\"url(#m)\"/>"
                                    + QStringLiteral("</g>").repeated(100));
        std::unique_ptr<PWSVGElement> root = PWSVGDocumentReader::read(data, nullptr);
        EXPECT_TRUE(root);
        if (!root)
            return qint64(-1);
        PWSVGDrawingBuilder builder(std::move(root));
        pf::Error error;
        EXPECT_TRUE(builder.build(&error)) << error.description().toStdString();
        return builder.stylesComputed();
    };
    EXPECT_EQ(stylesFor(1010) - stylesFor(10), 1000);
}

TEST(SVGImportDocumentBudgets, APictureShownManyTimesIsDecodedOnceAndSharesItsPixels)
{
    QImage picture(40, 30, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    QString uses;
    for (int i = 0; i < 50; ++i)
        uses += QStringLiteral("<use xlink:href=\"#i\" x=\"%1\"/>").arg(i);
    auto drawing = imported(svg("<defs><image id=\"i\" width=\"4\" height=\"3\" xlink:href=\"data:image/png;base64,"
                                + QString::fromLatin1(png.toBase64()) + "\"/></defs>" + uses));
    const auto images = objectsOfClass<PWImageShape>(drawing);
    ASSERT_EQ(images.size(), 50);
    for (const auto& image : images) {
        EXPECT_EQ(image->image().size(), QSize(40, 30));
        EXPECT_EQ(image->image().constBits(), images.first()->image().constBits());
    }
}

// An element tree of `depth` nested groups with a rect at the bottom, and that rect.
struct Tree {
    std::unique_ptr<PWSVGElement> root;
    const PWSVGElement* leaf = nullptr;
};

Tree nestedGroups(int depth)
{
    Tree tree;
    tree.root = std::make_unique<PWSVGElement>();
    tree.root->name = QStringLiteral("svg");
    PWSVGElement* at = tree.root.get();
    for (int i = 0; i <= depth; ++i) {
        auto child = std::make_unique<PWSVGElement>();
        child->name = i == depth ? QStringLiteral("rect") : QStringLiteral("g");
        child->parent = at;
        at->children.push_back(std::move(child));
        at = at->children.back().get();
    }
    tree.leaf = at;
    return tree;
}

TEST(SVGImportDocumentBudgets, BitmapsOfOneImportShareABudgetOfPixelsTable)
{
    // A total of 1,000 bytes (250 pixels at four bytes): two pictures of 10 x 10 fit, a third
    // would pass the total and is left out (its size read from its header), one of 10 x 5
    // reaches it exactly, a picture shown again takes nothing more, and one pixel more passes.
    const auto png = [](int width, int height) {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(Qt::darkCyan);
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return data;
    };
    PWSVGLinkedPictures pictures(PWSVGLinkedPictures::kMaxLinkedBytes, 1000);
    struct Step {
        const char* key;
        QSize size;
        bool shown;
    };
    const Step steps[] = {
        {"a", {10, 10}, true}, {"b", {10, 10}, true}, {"c", {10, 10}, false},
        {"d", {10, 5}, true},  {"a", {10, 10}, true}, {"e", {1, 1}, false},
    };
    LogCapture log;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        EXPECT_EQ(bool(pictures.imageShape(QString::fromLatin1(step.key), png(step.size.width(), step.size.height()))),
                  step.shown);
    }
    EXPECT_EQ(log.lines().filter("left out").size(), 1);
}

TEST(SVGImportDocumentBudgets, SelectorMatchingTakesAStepPerElementAndCompound)
{
    // 100 rules "xN * * *" that match nothing, over 250 nested groups: each element's answer
    // for each compound is worked out once, whatever asks for it.
    const Tree tree = nestedGroups(250);
    PWSVGStyleSheet sheet;
    QString css;
    for (int i = 0; i < 100; ++i)
        css += QStringLiteral("x%1 * * * { fill: red }\n").arg(i);
    sheet.addSheet(css);
    std::vector<const PWSVGElement*> path;
    for (const PWSVGElement* e = tree.leaf; e; e = e->parent)
        path.push_back(e);
    for (auto it = path.rbegin(); it != path.rend(); ++it)
        EXPECT_TRUE(sheet.declarationsFor(**it, nullptr).isEmpty());
    // Asking again takes no step.
    const qint64 steps = sheet.matchSteps();
    sheet.declarationsFor(*tree.leaf, nullptr);
    EXPECT_EQ(sheet.matchSteps(), steps);
    // 252 elements, 100 rules of 4 compounds, an answer up and an answer here for each.
    EXPECT_LE(steps, 252 * 100 * 4 * 2);
    EXPECT_GT(steps, 252 * 100);
}

TEST(SVGImportDocumentBudgets, SelectorBoundsHoldAtTheirEdges)
{
    // A rule keeps its first 1,000 selectors: the 1,000th still applies, the 1,001st does not.
    PWSVGElement rect;
    rect.name = QStringLiteral("rect");
    for (const int count : {PWSVGStyleSheet::kMaxSelectorsPerRule, PWSVGStyleSheet::kMaxSelectorsPerRule + 1}) {
        SCOPED_TRACE(count);
        QStringList selectors(count - 1, QStringLiteral("a"));
        selectors.append(QStringLiteral("rect"));
        PWSVGStyleSheet sheet;
        sheet.addSheet(selectors.join(u',') + QStringLiteral(" { fill: red }"));
        EXPECT_EQ(sheet.declarationsFor(rect, nullptr).contains("fill"),
                  count == PWSVGStyleSheet::kMaxSelectorsPerRule);
    }

    // 10,000 rules "r" take a step each for each element r: 400 elements reach the 4,000,000
    // steps exactly and are styled by every rule, the 401st by none, and one warning says so.
    PWSVGElement root;
    root.name = QStringLiteral("svg");
    for (int i = 0; i < 401; ++i) {
        auto child = std::make_unique<PWSVGElement>();
        child->name = QStringLiteral("r");
        child->parent = &root;
        root.children.push_back(std::move(child));
    }
    QString css;
    for (int i = 0; i < PWSVGStyleSheet::kMaxRules; ++i)
        css += QStringLiteral("r { fill: #%1 }\n").arg(i % 4096, 3, 16, QChar(u'0'));
    PWSVGStyleSheet sheet;
    sheet.addSheet(css);
    LogCapture log;
    // The last rule wins: 9,999 is #70f.
    EXPECT_EQ(sheet.declarationsFor(*root.children.front(), nullptr).value("fill"), "#70f");
    EXPECT_EQ(sheet.matchSteps(), PWSVGStyleSheet::kMaxRules);
    for (int i = 1; i < 400; ++i)
        sheet.declarationsFor(*root.children[size_t(i)], nullptr);
    EXPECT_EQ(sheet.matchSteps(), PWSVGStyleSheet::kMaxMatchSteps);
    EXPECT_EQ(sheet.declarationsFor(*root.children[399], nullptr).value("fill"), "#70f");
    EXPECT_FALSE(sheet.declarationsFor(*root.children[400], nullptr).contains("fill"));
    EXPECT_EQ(log.lines().filter("steps to match").size(), 1);
}

TEST(SVGImportDocumentBudgets, SiblingSelectorsTakeAStepPerSibling)
{
    PWSVGElement root;
    root.name = QStringLiteral("svg");
    for (int i = 0; i < 4000; ++i) {
        auto child = std::make_unique<PWSVGElement>();
        child->name = i == 0 ? QStringLiteral("x") : QStringLiteral("rect");
        child->parent = &root;
        root.children.push_back(std::move(child));
    }
    PWSVGStyleSheet sheet;
    sheet.addSheet(QStringLiteral("x ~ * { fill: red } y ~ * { stroke: blue }"));
    for (const auto& child : root.children) {
        const auto declared = sheet.declarationsFor(*child, nullptr);
        // The first has no sibling before it; every later one has x before it, and no y.
        EXPECT_EQ(declared.contains("fill"), child.get() != root.children.front().get());
        EXPECT_FALSE(declared.contains("stroke"));
    }
    EXPECT_LE(sheet.matchSteps(), 4000 * 2 * 4);
}

TEST(SVGImportDocumentBudgets, ARuleOfManySelectorsLeavesRoomForTheRulesAfterIt)
{
    const QString selectors = QStringList(70000, QStringLiteral("a")).join(u',');
    auto drawing = imported(svg("<style>" + selectors
                                + " { fill: black } rect { fill: #008080 }</style>"
                                  "<rect width=\"10\" height=\"10\"/>"));
    const auto shapes = objectsOfClass<PWDrawableShape>(drawing);
    ASSERT_EQ(shapes.size(), 1);
    const auto fills = shapes.first()->style()->renderersOfClass<PWFill>();
    ASSERT_FALSE(fills.isEmpty());
    EXPECT_EQ(fills.first()->colour().qColor(), QColor(0, 128, 128));
}

TEST(SVGImportDocumentBudgets, PatternsWithinPatternsShareTheirContentAtEachLevel)
{
    // Four cells of each level filled with the next, six levels deep: one set of objects per
    // level, not four times the level above.
    QString levels;
    for (int k = 0; k < 6; ++k) {
        QString cells;
        for (const QPoint& at : {QPoint(0, 0), QPoint(5, 0), QPoint(0, 5), QPoint(5, 5)})
            cells += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"5\" height=\"5\" fill=\"url(#p%3)\"/>")
                         .arg(at.x())
                         .arg(at.y())
                         .arg(k + 1);
        levels += QStringLiteral("<pattern id=\"p%1\" width=\"10\" height=\"10\" patternUnits=\"userSpaceOnUse\">%2"
                                 "</pattern>")
                      .arg(k)
                      .arg(cells);
    }
    levels += "<pattern id=\"p6\" width=\"10\" height=\"10\" patternUnits=\"userSpaceOnUse\">"
              "<rect width=\"5\" height=\"5\" fill=\"red\"/></pattern>";
    auto drawing = imported(svg(levels + "<rect width=\"100\" height=\"100\" fill=\"url(#p0)\"/>"));
    auto fillOf = [](const pf::Ref<PWDrawableObject>& object) -> pf::Ref<PWObjectPatternFill> {
        const auto fills = object->style()->renderersOfClass<PWObjectPatternFill>();
        return fills.isEmpty() ? nullptr : fills.first();
    };
    const auto shapes = objectsOfClass<PWDrawableShape>(drawing);
    ASSERT_EQ(shapes.size(), 1);
    pf::Ref<PWObjectPatternFill> fill = fillOf(shapes.first());
    int levelsSeen = 0;
    while (fill) {
        const auto cells = fill->objects();
        ++levelsSeen;
        if (cells.size() != 4)
            break;
        const pf::Ref<PWObjectPatternFill> first = fillOf(cells.first());
        ASSERT_TRUE(first);
        for (const auto& cell : cells) {
            const pf::Ref<PWObjectPatternFill> next = fillOf(cell);
            ASSERT_TRUE(next);
            EXPECT_EQ(next->objects(), first->objects()) << "level " << levelsSeen;
        }
        fill = first;
    }
    EXPECT_EQ(levelsSeen, 7);
}

TEST(SVGImportDocumentBudgets, APatternsKeptTileServesOnlyFillsOfItsOwnSize)
{
    // Within one outer tile, the inner pattern fills a square as written and one at half the
    // scale: each is drawn as an inner pattern of its own (written twice) draws it.
    const QString inner =
        QStringLiteral("<pattern id=\"%1\" width=\"10\" height=\"10\" patternUnits=\"userSpaceOnUse\">"
                       "<rect width=\"5\" height=\"5\" fill=\"#c00\"/></pattern>");
    auto document = [&](const QString& second) {
        return svg(inner.arg("a") + inner.arg("b")
                   + "<pattern id=\"outer\" width=\"100\" height=\"100\" patternUnits=\"userSpaceOnUse\">"
                     "<rect width=\"40\" height=\"40\" fill=\"url(#a)\"/>"
                     "<g transform=\"translate(50 50) scale(0.5)\">"
                     "<rect width=\"80\" height=\"80\" fill=\"url(#"
                   + second + ")\"/></g></pattern><rect width=\"100\" height=\"100\" fill=\"url(#outer)\"/>");
    };
    auto rendered = [](const QByteArray& data) {
        auto drawing = imported(data);
        return drawing ? PWRenderingOutput::image(*drawing, QRectF(0, 0, 100, 100), QSize(200, 200), pf::Color::white())
                       : QImage();
    };
    const QImage shared = rendered(document("a"));
    ASSERT_FALSE(shared.isNull());
    EXPECT_EQ(shared, rendered(document("b")));
    // The half-scale squares are 2.5 units a side from (50, 50) on, 2.5 apart: at (53.75,
    // 53.75) (pixels 107, 107) lies a gap, at (51, 51) a square.
    EXPECT_EQ(shared.pixel(107, 107), qRgb(255, 255, 255));
    EXPECT_EQ(QColor(shared.pixel(102, 102)).red(), 204);
}

TEST(SVGImportDocumentBudgets, ClipPathsAndMasksWithinTheirKindAreBoundedPerDocumentTable)
{
    // Two rects in each level clipped or masked by the next, 14 levels: 2^14 clips without the
    // bound, which holds them to kMaxNestedClips and says so once. A mask may be masked in turn
    // as well: those count too. Each use makes one group of the kind's clip.
    struct Case {
        const char* kind;
        const char* property;
        const char* paint;
        bool maskedInTurn;
        int clipKind;
    };
    const Case cases[] = {
        {"clipPath", "clip-path", "", false, PWClippingGroup::ClipCoverage},
        {"mask", "mask", " fill=\"white\"", false, PWClippingGroup::ClipLuminance},
        {"mask", "mask", " fill=\"white\"", true, PWClippingGroup::ClipLuminance},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.maskedInTurn ? " masked in turn" : ""));
        QString levels;
        for (int k = 0; k < 14; ++k)
            levels += QStringLiteral("<%1 id=\"c%2\"%6><rect width=\"100\" height=\"60\"%4 %5=\"url(#c%3)\"/>"
                                     "<rect y=\"40\" width=\"100\" height=\"60\"%4 %5=\"url(#c%3)\"/></%1>")
                          .arg(c.kind)
                          .arg(k)
                          .arg(k + 1)
                          .arg(c.paint, c.property,
                               c.maskedInTurn ? QStringLiteral(" mask=\"url(#c%1)\"").arg(k + 1) : QString());
        levels += QStringLiteral("<%1 id=\"c14\"><circle cx=\"50\" cy=\"50\" r=\"40\"%2/></%1>").arg(c.kind, c.paint);
        LogCapture log;
        auto drawing = imported(svg(
            levels
            + QStringLiteral("<rect width=\"100\" height=\"100\" fill=\"navy\" %1=\"url(#c0)\"/>").arg(c.property)));
        int uses = 0;
        std::function<void(const pf::Ref<PWDrawableObject>&)> count = [&](const pf::Ref<PWDrawableObject>& object) {
            if (!object)
                return;
            if (auto clipping = std::dynamic_pointer_cast<PWClippingGroup>(object)) {
                uses += clipping->clipKind() == c.clipKind;
                count(clipping->clip());
            }
            if (auto group = std::dynamic_pointer_cast<PWShapeGroup>(object))
                for (const auto& member : group->members())
                    count(member);
        };
        for (const auto& object : objectsOf(drawing))
            count(object);
        EXPECT_GT(uses, PWSVGDrawingBuilder::kMaxNestedClips);
        EXPECT_LE(uses, PWSVGDrawingBuilder::kMaxNestedClips + 2);
        EXPECT_EQ(log.lines().filter("clip paths and masks within clip paths").size(), 1);
    }
}

TEST(SVGImportDocumentBudgets, DegenerateArcsAreDrawnAsSVGSaysTable)
{
    // Radii of zero or subnormal: a straight line; an arc to where it starts: nothing. Each path
    // comes out as the path written with lines in place of its arcs, and the rest of the
    // document draws.
    struct Case {
        const char* data;
        const char* plain;
    } cases[] = {
        {"M10 10 A1e-320 1e-320 0 0 1 90 90 L10 90 Z", "M10 10 L90 90 L10 90 Z"},
        {"M10 10 A0 5 0 0 1 90 90 L10 90 Z", "M10 10 L90 90 L10 90 Z"},
        {"M10 10 A1e-320 1 0 0 1 90 90 L10 90 Z", "M10 10 L90 90 L10 90 Z"},
        {"M10 10 L90 10 A5 5 0 0 1 90 10 L90 90 Z", "M10 10 L90 10 L90 90 Z"},
    };
    auto pathOf = [](const char* data) -> pf::Ref<pf::BezierPath> {
        auto drawing =
            imported(svg(QStringLiteral("<path d=\"%1\" fill=\"teal\"/><circle cx=\"50\" cy=\"50\" r=\"5\"/>")
                             .arg(QLatin1String(data))));
        if (!drawing)
            return nullptr;
        const auto objects = objectsOf(drawing);
        EXPECT_EQ(objects.size(), 2) << data;
        return objects.isEmpty() ? nullptr : objects.first()->renderingPath();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        const auto path = pathOf(c.data);
        const auto plain = pathOf(c.plain);
        ASSERT_TRUE(path && plain);
        EXPECT_EQ(path->elements(), plain->elements());
    }
}

} // namespace
