// Long path data is read on several threads before the document is built; the drawing must be
// the one reading each path in its place gives.
#include <QFontMetricsF>

#include "frameworks/penwork/drawables/PWShapeGroup.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/svg/PWSVGImporter.h"
#include "frameworks/penwork/svg/PWSVGPathsAhead.h"

#include "platform/graphics/BezierPath.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <QRandomGenerator>

#include <cmath>

namespace {

// A wandering line of `segments` cubic pieces: data far longer than the read-ahead threshold.
QString longData(int segments, quint32 seed)
{
    QRandomGenerator random(seed);
    QString data = QStringLiteral("M %1 %2").arg(random.bounded(300.0)).arg(random.bounded(300.0));
    for (int i = 0; i < segments; ++i)
        data += QStringLiteral(" c %1 %2 %3 %4 %5 %6")
                    .arg(random.bounded(6.0) - 3)
                    .arg(random.bounded(6.0) - 3)
                    .arg(random.bounded(6.0) - 3)
                    .arg(random.bounded(6.0) - 3)
                    .arg(random.bounded(6.0) - 3)
                    .arg(random.bounded(6.0) - 3);
    return data;
}

QList<pf::Ref<PWDrawableObject>> importedObjects(const QString& body)
{
    const QByteArray document =
        QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                       "width=\"300\" height=\"300\">%1</svg>")
            .arg(body)
            .toUtf8();
    pf::Error error;
    const pf::Ref<PWDrawing> drawing = PWSVGImporter::drawingWithSVGData(document, &error);
    EXPECT_TRUE(drawing) << qPrintable(error.localizedDescription());
    if (!drawing)
        return {};
    auto layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(
        drawing->firstLayerOfClass(PWObjectDrawingLayer::staticClass()));
    return layer ? layer->objectList() : QList<pf::Ref<PWDrawableObject>>();
}

// The object's outline as drawn, through the groups uses make.
QList<pf::BezierPath::Element> outlineOf(const pf::Ref<PWDrawableObject>& object)
{
    if (auto group = std::dynamic_pointer_cast<PWShapeGroup>(object)) {
        QList<pf::BezierPath::Element> all;
        for (const auto& member : group->members())
            all += outlineOf(member);
        return all;
    }
    QList<pf::BezierPath::Element> elements;
    const pf::Ref<pf::BezierPath> path = object->renderingPath();
    for (int i = 0; path && i < path->elementCount(); ++i)
        elements.append(path->elementAt(i));
    return elements;
}

TEST(SVGPathsAheadTest, LongPathsReadAheadDrawAsReadInTheirPlace)
{
    const QString first = longData(400, 1);
    ASSERT_GE(first.size(), PWSVGPathsAhead::kLongData);
    const QString defs =
        QStringLiteral("<defs><path id=\"used\" d=\"%1\" stroke=\"blue\" fill=\"none\"/></defs>").arg(longData(300, 3));
    // Each piece alone holds one long path at most, which is read in its place.
    const QStringList pieces{
        QStringLiteral("<path d=\"%1\" stroke=\"black\" fill=\"none\"/>").arg(first),
        // A command short of numbers at the end: what comes before it stays.
        QStringLiteral("<path d=\"%1 c 1 2\" stroke=\"red\" fill=\"none\" stroke-width=\"3\"/>").arg(longData(350, 2)),
        QStringLiteral("<path d=\"M 10 10 L 40 40\" stroke=\"green\"/>"),
        // One path used twice: the second use reads it again.
        QStringLiteral("<use xlink:href=\"#used\"/>"),
        QStringLiteral("<use xlink:href=\"#used\" transform=\"translate(5 7)\"/>"),
    };
    const QList<pf::Ref<PWDrawableObject>> together = importedObjects(defs + pieces.join(QString()));
    ASSERT_EQ(together.size(), pieces.size());
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE(i);
        const QList<pf::Ref<PWDrawableObject>> alone = importedObjects(defs + pieces[i]);
        ASSERT_EQ(alone.size(), 1);
        EXPECT_EQ(together[i]->bounds(), alone[0]->bounds());
        const QList<pf::BezierPath::Element> outline = outlineOf(together[i]);
        EXPECT_GT(outline.size(), 1);
        EXPECT_EQ(outline, outlineOf(alone[0]));
    }
}

// Elliptical arcs become cubics through lib2geom, which fills a table of binomial coefficients
// on first use without a lock: two threads reading long arc paths at once, the first time a
// process did, grew it together and crashed about one import in five. Each import here is the
// first of a process of its own.
TEST(SVGPathsAheadTest, LongArcPathsReadOnSeveralThreadsImportTheFirstTimeEveryTime)
{
    const QString svg =
        quillory::test::fixturePath(QStringLiteral("fuzz/svg_import/crash-arcs-converted-on-two-threads.svg"));
    for (int run = 0; run < 50; ++run) {
        SCOPED_TRACE(run);
        QProcess child;
        child.start(QStringLiteral(QUILLORY_SVG_IMPORT_CHILD), {svg});
        ASSERT_TRUE(child.waitForFinished(60000));
        ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << "the import crashed";
        ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().constData();
        // The document's eight paths, each made.
        EXPECT_EQ(child.readAllStandardOutput().trimmed(), QByteArray("8"));
    }
}

} // namespace
