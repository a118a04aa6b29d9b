// Paths that write subpaths more than once: what their fill covers against the plain fill of the
// same path, and what an imported icon of that kind shows.
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/output/PWRenderingOutput.h"
#include "frameworks/penwork/svg/PWSVGImporter.h"
#include "frameworks/penwork/svg/PWSVGRepeatedSubpaths.h"
#include "platform/graphics/BezierPath.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <random>
#include <tuple>
#include <utility>

namespace {

using Rule = pf::BezierPath::WindingRule;

pf::Ref<pf::BezierPath> polygon(const QList<QPointF>& corners)
{
    return pf::BezierPath::pathWithPolygon(corners, true);
}

// The same closed polygon started from its `shift`th corner.
pf::Ref<pf::BezierPath> startedAt(const QList<QPointF>& corners, int shift)
{
    QList<QPointF> turned;
    for (int i = 0; i < int(corners.size()); ++i)
        turned.append(corners[(i + shift) % corners.size()]);
    return polygon(turned);
}

// The path's fill and `other`'s told apart on a grid of points. Points within a hair of an
// edge, where the answer turns on rounding, are passed over: a point counts only where `path`
// answers alike a little to each side of it.
int pointsFilledDifferently(const pf::BezierPath& path, const pf::BezierPath& other)
{
    int differ = 0;
    for (double y = 0.137; y < 100.0; y += 1.231)
        for (double x = 0.291; x < 100.0; x += 1.177) {
            const bool inside = path.containsPoint(QPointF(x, y));
            if (inside == other.containsPoint(QPointF(x, y)))
                continue;
            bool settled = true;
            for (const QPointF step : {QPointF(0.02, 0), QPointF(-0.02, 0), QPointF(0, 0.02), QPointF(0, -0.02)})
                settled = settled && path.containsPoint(QPointF(x, y) + step) == inside;
            differ += settled;
        }
    return differ;
}

// Pixels at which the two paths' aliased fills differ, drawn at 4 pixels a unit.
int pixelsFilledDifferently(const pf::BezierPath& path, const pf::BezierPath& other)
{
    auto draw = [](const pf::BezierPath& p) {
        QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.scale(4.0, 4.0);
        painter.fillPath(p.toQPainterPath(), Qt::black);
        return image;
    };
    const QImage a = draw(path);
    const QImage b = draw(other);
    int differ = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differ += a.pixel(x, y) != b.pixel(x, y);
    return differ;
}

// A random path of a few shapes, each written one to four times: again as it was, reversed,
// from another corner, or moved by a hair or by a visible step.
pf::Ref<pf::BezierPath> randomPathWithRepeats(std::mt19937& random, Rule rule)
{
    std::uniform_real_distribution<double> coordinate(5.0, 95.0);
    std::uniform_int_distribution<int> pick(0, 5);
    QList<pf::Ref<pf::BezierPath>> subpaths;
    const int shapes = 2 + int(random() % 4);
    for (int s = 0; s < shapes; ++s) {
        QList<QPointF> corners;
        const int count = 3 + int(random() % 4);
        for (int i = 0; i < count; ++i)
            corners.append(QPointF(coordinate(random), coordinate(random)));
        const bool oval = random() % 3 == 0;
        const QRectF box = QRectF(corners[0], corners[1]).normalized();
        auto shape = oval ? pf::BezierPath::pathWithOval(box) : polygon(corners);
        subpaths.append(shape);
        const int copies = int(random() % 4);
        for (int c = 0; c < copies; ++c) {
            switch (pick(random)) {
            case 0:
            case 1: subpaths.append(shape); break;
            case 2: subpaths.append(shape->reversed()); break;
            case 3: subpaths.append(oval ? shape : startedAt(corners, 1 + int(random() % (count - 1)))); break;
            case 4: subpaths.append(shape->transformed(QTransform::fromTranslate(1e-9, 0.0))); break;
            default: subpaths.append(shape->transformed(QTransform::fromTranslate(0.0, 0.8))); break;
            }
        }
    }
    std::shuffle(subpaths.begin(), subpaths.end(), random);
    auto path = pf::BezierPath::path();
    path->setWindingRule(rule);
    for (const auto& subpath : subpaths)
        path->appendPath(*subpath);
    return path;
}

// A random path of rectangles and circles, plain or rings (a hole, reversed, as often as the
// outline), each inside one drawn before it (in a ring's hole), clear of its edges, or
// anywhere; each runs either way and is written one to four times. Outlines then wind round
// others without meeting them, as a frame round a drawing does or a dot in a hole.
pf::Ref<pf::BezierPath> randomNestedPathWithRepeats(std::mt19937& random)
{
    struct Shape {
        QRectF inside; // the room a shape drawn inside it may take
    };
    QList<Shape> shapes;
    QList<pf::Ref<pf::BezierPath>> subpaths;
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto outline = [](const QRectF& box, bool oval) {
        return oval ? pf::BezierPath::pathWithOval(box) : pf::BezierPath::pathWithRect(box);
    };
    // The room inside an outline, clear of its edge.
    auto roomIn = [](const QRectF& box, bool oval) {
        const double inset = 1.5 + (oval ? box.width() * (1.0 - M_SQRT1_2) / 2.0 : 0.0);
        return box.adjusted(inset, inset, -inset, -inset);
    };
    const int count = 3 + int(random() % 4);
    for (int s = 0; s < count; ++s) {
        const QRectF room = !shapes.isEmpty() && random() % 4 != 0 ? shapes[int(random() % shapes.size())].inside
                                                                   : QRectF(2, 2, 96, 96);
        if (room.width() < 6.0 || room.height() < 6.0)
            continue;
        const bool oval = random() % 2 == 0;
        const double w = room.width() * (0.4 + 0.6 * unit(random));
        const double h = oval ? w : room.height() * (0.4 + 0.6 * unit(random));
        if (h > room.height())
            continue;
        const QRectF box(room.left() + (room.width() - w) * unit(random),
                         room.top() + (room.height() - h) * unit(random), w, h);
        auto shape = outline(box, oval);
        QRectF inside = roomIn(box, oval);
        if (random() % 2 && inside.width() > 8.0 && inside.height() > 8.0) {
            const QRectF hole =
                inside.adjusted(inside.width() / 8, inside.height() / 8, -inside.width() / 8, -inside.height() / 8);
            const bool ovalHole = random() % 2 == 0 && std::abs(hole.width() - hole.height()) < 1e-9;
            shape->appendPath(*outline(hole, ovalHole)->reversed());
            inside = roomIn(hole, ovalHole);
        }
        shapes.append({inside});
        if (random() % 2)
            shape = shape->reversed();
        const int copies = 1 + int(random() % 4);
        for (int c = 0; c < copies; ++c)
            subpaths.append(shape);
    }
    std::shuffle(subpaths.begin(), subpaths.end(), random);
    auto path = pf::BezierPath::path();
    path->setWindingRule(Rule::NonZero);
    for (const auto& subpath : subpaths)
        path->appendPath(*subpath);
    return path;
}

// A ring as an outline and a reversed hole; `holeShift` moves the hole's copy by a hair.
pf::Ref<pf::BezierPath> ring(const QPointF& centre, double outer, double inner, double holeShift = 0.0)
{
    auto path = pf::BezierPath::pathWithOval(QRectF(centre.x() - outer, centre.y() - outer, 2 * outer, 2 * outer));
    path->appendPath(
        *pf::BezierPath::pathWithOval(QRectF(centre.x() - inner + holeShift, centre.y() - inner, 2 * inner, 2 * inner))
             ->reversed());
    return path;
}

int subpaths(const pf::BezierPath& path)
{
    return path.subpathCount();
}

} // namespace

TEST(SVGRepeatedSubpaths, FillCoversWhatThePlainFillCoversOnRandomPaths)
{
    std::mt19937 random(20261213);
    int reduced = 0;
    for (int trial = 0; trial < 200; ++trial) {
        const Rule rule = trial % 2 ? Rule::EvenOdd : Rule::NonZero;
        const auto path = randomPathWithRepeats(random, rule);
        const auto filled = PWSVGRepeatedSubpaths::forFill(*path, rule == Rule::EvenOdd);
        if (!filled)
            continue;
        ++reduced;
        ASSERT_EQ(filled->windingRule(), rule);
        ASSERT_LE(filled->elementCount(), path->elementCount()) << "trial " << trial;
        ASSERT_EQ(pointsFilledDifferently(*path, *filled), 0) << "trial " << trial;
        if (trial % 10 < 2)
            ASSERT_EQ(pixelsFilledDifferently(*path, *filled), 0) << "trial " << trial;
    }
    // Most random paths repeat something that can go.
    EXPECT_GT(reduced, 100);
}

TEST(SVGRepeatedSubpaths, NestedOutlinesKeepTheirFillAsTheirCopiesGo)
{
    std::mt19937 random(20261214);
    int fewer = 0;
    for (int trial = 0; trial < 60; ++trial) {
        const auto path = randomNestedPathWithRepeats(random);
        const auto filled = PWSVGRepeatedSubpaths::forFill(*path, false);
        if (!filled)
            continue;
        ASSERT_EQ(pointsFilledDifferently(*path, *filled), 0) << "trial " << trial;
        if (trial % 10 < 2)
            ASSERT_EQ(pixelsFilledDifferently(*path, *filled), 0) << "trial " << trial;
        fewer += filled->subpathCount() < path->subpathCount();
    }
    // The generator makes paths whose copies can go, most often.
    EXPECT_GT(fewer, 15);
}

TEST(SVGRepeatedSubpaths, ACopyOfAHoleNearlyEqualToItKeepsTheHole)
{
    // Written twice, the second hole a hair off the first: the outlines' copies are equal and
    // the holes' are not, so dropping one outline would leave the hole's centre winding -1.
    auto path = ring(QPointF(50, 50), 40, 20);
    path->appendPath(*ring(QPointF(50, 50), 40, 20, 1e-7));
    const auto filled = PWSVGRepeatedSubpaths::forFill(*path, false);
    ASSERT_TRUE(filled);
    EXPECT_FALSE(filled->containsPoint(QPointF(50, 50)));
    EXPECT_TRUE(filled->containsPoint(QPointF(50, 15)));
    EXPECT_EQ(pointsFilledDifferently(*path, *filled), 0);
    // A hair (a millionth of the path's size) apart, the hole's copies count as copies: one
    // of each is left.
    EXPECT_EQ(subpaths(*filled), 2);

    // A step a pixel could show is no hair: the holes stay apart, and so, for the winding
    // numbers' sake, do the outline's copies.
    auto stepped = ring(QPointF(50, 50), 40, 20);
    stepped->appendPath(*ring(QPointF(50, 50), 40, 20, 0.05));
    const auto kept = PWSVGRepeatedSubpaths::forFill(*stepped, false);
    const pf::BezierPath& drawn = kept ? *kept : *stepped;
    EXPECT_EQ(subpaths(drawn), 4);
    EXPECT_FALSE(drawn.containsPoint(QPointF(50, 50)));
    EXPECT_EQ(pointsFilledDifferently(*stepped, drawn), 0);
}

TEST(SVGRepeatedSubpaths, CopiesGoWhereEveryWindingNumberKeepsItsSign)
{
    // The whole ring twice: one copy of each subpath is left.
    auto twice = ring(QPointF(50, 50), 40, 20);
    twice->appendPath(*ring(QPointF(50, 50), 40, 20));
    auto filled = PWSVGRepeatedSubpaths::forFill(*twice, false);
    ASSERT_TRUE(filled);
    EXPECT_EQ(subpaths(*filled), 2);
    EXPECT_FALSE(filled->containsPoint(QPointF(50, 50)));

    // A square twice, a hole in it (reversed) twice and a square in the hole three times: the
    // winding numbers 2, 0 and 3 keep their signs with one copy of each, each running its way.
    const QList<QPointF> outer{{10, 10}, {90, 10}, {90, 90}, {10, 90}};
    const QList<QPointF> hole{{30, 30}, {70, 30}, {70, 70}, {30, 70}};
    const QList<QPointF> middle{{40, 40}, {60, 40}, {60, 60}, {40, 60}};
    auto nested = pf::BezierPath::path();
    for (const auto& [corners, copies, reversed] :
         {std::tuple{outer, 2, false}, std::tuple{hole, 2, true}, std::tuple{middle, 3, false}})
        for (int copy = 0; copy < copies; ++copy)
            nested->appendPath(reversed ? *polygon(corners)->reversed() : *polygon(corners));
    filled = PWSVGRepeatedSubpaths::forFill(*nested, false);
    ASSERT_TRUE(filled);
    EXPECT_EQ(subpaths(*filled), 3);
    for (const auto& [point, inside] : {std::pair{QPointF(20, 20), true}, std::pair{QPointF(35, 50), false},
                                        std::pair{QPointF(50, 50), true}, std::pair{QPointF(95, 50), false}})
        EXPECT_EQ(filled->containsPoint(point), inside) << point.x() << ", " << point.y();
    auto once = polygon(outer);
    once->appendPath(*polygon(hole)->reversed());
    once->appendPath(*polygon(middle));
    EXPECT_EQ(pointsFilledDifferently(*nested, *filled), 0);
    EXPECT_EQ(pointsFilledDifferently(*once, *filled), 0);
    // The outermost outline sets the way, not the smallest: a hole (twice, reversed) smaller
    // than a square beside it in the same outline (three times) still leaves one of each.
    const QList<QPointF> smallHole{{20, 20}, {35, 20}, {35, 35}, {20, 35}};
    const QList<QPointF> beside{{50, 50}, {80, 50}, {80, 80}, {50, 80}};
    auto smallest = pf::BezierPath::path();
    for (const auto& [corners, copies, reversed] :
         {std::tuple{outer, 2, false}, std::tuple{smallHole, 2, true}, std::tuple{beside, 3, false}})
        for (int copy = 0; copy < copies; ++copy)
            smallest->appendPath(reversed ? *polygon(corners)->reversed() : *polygon(corners));
    filled = PWSVGRepeatedSubpaths::forFill(*smallest, false);
    ASSERT_TRUE(filled);
    EXPECT_EQ(subpaths(*filled), 3);
    EXPECT_EQ(pointsFilledDifferently(*smallest, *filled), 0);

    // A ring written twice beside a dot written once and apart from it: the ring's copies go.
    auto apart = ring(QPointF(30, 30), 20, 10);
    apart->appendPath(*pf::BezierPath::pathWithOval(QRectF(70, 70, 20, 20)));
    apart->appendPath(*ring(QPointF(30, 30), 20, 10));
    filled = PWSVGRepeatedSubpaths::forFill(*apart, false);
    ASSERT_TRUE(filled);
    EXPECT_EQ(subpaths(*filled), 3);
    EXPECT_EQ(pointsFilledDifferently(*apart, *filled), 0);

    // A dot written once inside the hole of a ring written twice: every winding number is of
    // one sign, so one copy of each is enough.
    auto inside = ring(QPointF(50, 50), 40, 20);
    inside->appendPath(*pf::BezierPath::pathWithOval(QRectF(45, 45, 10, 10)));
    inside->appendPath(*ring(QPointF(50, 50), 40, 20));
    filled = PWSVGRepeatedSubpaths::forFill(*inside, false);
    ASSERT_TRUE(filled);
    EXPECT_EQ(subpaths(*filled), 3);
    EXPECT_TRUE(filled->containsPoint(QPointF(50, 50)));
    EXPECT_FALSE(filled->containsPoint(QPointF(50, 35)));
    // The dot wound the other way fills too (2 - 2 - 1 is not 0): the ring winds 0 round it,
    // so its copies go apart from the dot, which keeps its way.
    auto against = ring(QPointF(50, 50), 40, 20);
    against->appendPath(*pf::BezierPath::pathWithOval(QRectF(45, 45, 10, 10))->reversed());
    against->appendPath(*ring(QPointF(50, 50), 40, 20));
    filled = PWSVGRepeatedSubpaths::forFill(*against, false);
    ASSERT_TRUE(filled);
    EXPECT_EQ(subpaths(*filled), 3);
    EXPECT_TRUE(filled->containsPoint(QPointF(50, 50)));
    EXPECT_FALSE(filled->containsPoint(QPointF(50, 35)));
    EXPECT_EQ(pointsFilledDifferently(*against, *filled), 0);
    // A dot wound against a ring's outline inside it (in the ring itself, not its hole) stays
    // with the ring: 2 - 1 is not 1 - 1.
    auto inRing = ring(QPointF(50, 50), 40, 10);
    inRing->appendPath(*pf::BezierPath::pathWithOval(QRectF(20, 45, 10, 10))->reversed());
    inRing->appendPath(*ring(QPointF(50, 50), 40, 10));
    filled = PWSVGRepeatedSubpaths::forFill(*inRing, false);
    EXPECT_TRUE((filled ? *filled : *inRing).containsPoint(QPointF(25, 50)));
    EXPECT_EQ(pointsFilledDifferently(*inRing, filled ? *filled : *inRing), 0);
    // A frame written once round a ring written twice: their bounds meet, their fills do not,
    // and the ring's copies go.
    auto framed = ring(QPointF(50, 50), 30, 15);
    framed->appendPath(*polygon({{2, 2}, {98, 2}, {98, 98}, {2, 98}}));
    framed->appendPath(*polygon({{8, 8}, {8, 92}, {92, 92}, {92, 8}}));
    framed->appendPath(*ring(QPointF(50, 50), 30, 15));
    filled = PWSVGRepeatedSubpaths::forFill(*framed, false);
    ASSERT_TRUE(filled);
    EXPECT_EQ(subpaths(*filled), 4);
    EXPECT_EQ(pointsFilledDifferently(*framed, *filled), 0);

    // A hole written once in an outline written twice stays filled (2 - 1 is not 0): the
    // copies stay.
    auto halfHole = ring(QPointF(50, 50), 40, 20);
    halfHole->appendPath(*pf::BezierPath::pathWithOval(QRectF(10, 10, 80, 80)));
    filled = PWSVGRepeatedSubpaths::forFill(*halfHole, false);
    EXPECT_TRUE((filled ? *filled : *halfHole).containsPoint(QPointF(50, 50)));

    // An L written twice beside another written once, apart from it: the first's copies go, as
    // its own part of the path, though neither is convex.
    const QList<QPointF> ell{{5, 5}, {40, 5}, {40, 15}, {15, 15}, {15, 40}, {5, 40}};
    QList<QPointF> farEll;
    for (const QPointF& p : ell)
        farEll.append(p + QPointF(50, 50));
    auto ells = polygon(ell);
    ells->appendPath(*polygon(farEll));
    ells->appendPath(*polygon(ell));
    filled = PWSVGRepeatedSubpaths::forFill(*ells, false);
    ASSERT_TRUE(filled);
    EXPECT_EQ(subpaths(*filled), 2);

    // A square and its reverse started from another corner cancel out; a third copy fills.
    const QList<QPointF> square{{10, 10}, {60, 10}, {60, 60}, {10, 60}};
    auto cancelled = polygon(square);
    cancelled->appendPath(*startedAt(square, 2)->reversed());
    cancelled->appendPath(*pf::BezierPath::pathWithOval(QRectF(70, 70, 20, 20)));
    filled = PWSVGRepeatedSubpaths::forFill(*cancelled, false);
    ASSERT_TRUE(filled);
    EXPECT_EQ(subpaths(*filled), 1);
    cancelled->appendPath(*startedAt(square, 1));
    filled = PWSVGRepeatedSubpaths::forFill(*cancelled, false);
    ASSERT_TRUE(filled);
    EXPECT_EQ(subpaths(*filled), 2);
    EXPECT_TRUE(filled->containsPoint(QPointF(30, 30)));

    // Even-odd: three copies leave one, two leave none; direction does not count.
    filled = PWSVGRepeatedSubpaths::forFill(*cancelled, true);
    ASSERT_TRUE(filled);
    EXPECT_EQ(subpaths(*filled), 2);

    // Nothing repeated: nothing to do.
    EXPECT_FALSE(PWSVGRepeatedSubpaths::forFill(*ring(QPointF(50, 50), 40, 20), false));

    // Lines alone, every outline apart from the others: an outline that runs out and back over
    // itself winds nowhere and is left out all the same.
    auto outAndBack = polygon({{0, 0}, {10, 10}, {20, 20}, {10, 10}});
    outAndBack->appendPath(*polygon(square));
    filled = PWSVGRepeatedSubpaths::forFill(*outAndBack, false);
    ASSERT_TRUE(filled);
    EXPECT_EQ(subpaths(*filled), 1);
    EXPECT_TRUE(filled->containsPoint(QPointF(30, 30)));
}

TEST(SVGRepeatedSubpaths, StrokeDrawsEachSubpathWrittenAgainOnce)
{
    const QList<QPointF> square{{10, 10}, {60, 10}, {60, 60}, {10, 60}};
    auto hairApart = ring(QPointF(50, 50), 40, 20);
    hairApart->appendPath(*ring(QPointF(50, 50), 40, 20, 1e-7));
    auto started = polygon(square);
    started->appendPath(*startedAt(square, 2));
    auto reversed = polygon(square);
    reversed->appendPath(*startedAt(square, 1)->reversed());
    auto stepped = polygon(square);
    stepped->appendPath(*polygon(square)->transformed(QTransform::fromTranslate(0.05, 0.0)));
    auto open = pf::BezierPath::pathWithPolygon(square, false);
    open->appendPath(*pf::BezierPath::pathWithPolygon(square, false));
    open->appendPath(*pf::BezierPath::pathWithPolygon({square[1], square[2], square[3], square[0]}, false));
    const auto single = ring(QPointF(50, 50), 40, 20);
    const struct {
        const char* name;
        const pf::BezierPath& path;
        bool dashed;
        double within;
        int stroked; // subpaths left, 0 where nothing goes
    } cases[] = {
        {"hair apart", *hairApart, false, 0.0, 2},
        {"hair apart, dashed", *hairApart, true, 0.0, 3},
        {"started elsewhere", *started, false, 0.0, 1},
        {"started elsewhere, dashed", *started, true, 0.0, 0},
        {"reversed", *reversed, false, 0.0, 1},
        {"a step apart", *stepped, false, 0.0, 0},
        {"a step apart, within reach", *stepped, false, 0.1, 1},
        {"open, started elsewhere", *open, false, 0.0, 2},
        {"nothing repeated", *single, false, 0.0, 0},
    };
    for (const auto& c : cases) {
        const auto stroked = PWSVGRepeatedSubpaths::forStroke(c.path, c.dashed, c.within);
        EXPECT_EQ(stroked ? subpaths(*stroked) : 0, c.stroked) << c.name;
        // The copy written first is the one stroked.
        if (stroked)
            EXPECT_EQ(stroked->elements().mid(0, 3), c.path.elements().mid(0, 3)) << c.name;
    }
}

TEST(SVGRepeatedSubpaths, OutlinesWrittenWithOtherPiecesCountAsCopiesWithinReach)
{
    // A circle as four curves and again as six from another point; a square and again with a
    // side written as a straight curve.
    auto circle = pf::BezierPath::pathWithOval(QRectF(20, 20, 60, 60));
    auto otherCircle = pf::BezierPath::path();
    const QPointF centre(50, 50);
    for (int k = 0; k < 6; ++k) {
        // A sixth of a turn per curve, starting a twelfth of a turn round.
        const double from = M_PI / 6 + k * M_PI / 3, to = from + M_PI / 3;
        const double handle = 4.0 / 3.0 * std::tan((to - from) / 4.0) * 30.0;
        const QPointF p0 = centre + 30.0 * QPointF(std::cos(from), std::sin(from));
        const QPointF p3 = centre + 30.0 * QPointF(std::cos(to), std::sin(to));
        if (k == 0)
            otherCircle->moveTo(p0);
        otherCircle->curveTo(p3, p0 + handle * QPointF(-std::sin(from), std::cos(from)),
                             p3 - handle * QPointF(-std::sin(to), std::cos(to)));
    }
    otherCircle->closePath();
    const QList<QPointF> square{{10, 10}, {60, 10}, {60, 60}, {10, 60}};
    auto curvedSquare = pf::BezierPath::path();
    curvedSquare->moveTo(square[0]);
    curvedSquare->curveTo(square[1], QPointF(25, 10), QPointF(45, 10));
    for (int i = 2; i < 4; ++i)
        curvedSquare->lineTo(square[i]);
    curvedSquare->closePath();

    const struct {
        const char* name;
        pf::Ref<pf::BezierPath> first, second;
        bool evenOdd;
        double within;
        int filled; // subpaths left; -1 where the path is left as it stands
    } cases[] = {
        {"circles", circle, otherCircle, false, 0.05, 1},
        {"circles out of reach", circle, otherCircle, false, 0.001, -1},
        {"circle reversed", circle, otherCircle->reversed(), false, 0.05, 0},
        {"circles, even-odd", circle, otherCircle, true, 0.05, 0},
        {"squares", polygon(square), curvedSquare, false, 0.001, 1},
        {"squares a step apart", polygon(square), curvedSquare->transformed(QTransform::fromTranslate(0.0, 0.3)), false,
         0.05, -1},
        {"a square and a circle", polygon(square), circle, false, 0.05, -1},
    };
    for (const auto& c : cases) {
        auto path = pf::BezierPath::path();
        path->appendPath(*c.first);
        path->appendPath(*c.second);
        const auto filled = PWSVGRepeatedSubpaths::forFill(*path, c.evenOdd, c.within);
        ASSERT_EQ(filled ? subpaths(*filled) : -1, c.filled) << c.name;
        // The copy written first stands for both.
        if (c.filled == 1)
            EXPECT_EQ(filled->elements(), c.first->elements()) << c.name;
    }
}

TEST(SVGRepeatedSubpaths, AnIconWithRingsWrittenTwiceShowsTheirHoles)
{
    pf::Error error;
    auto drawing = PWSVGImporter::drawingWithContentsOfSVGFile(
        quillory::test::fixturePath(QStringLiteral("svg/cases/repeated-rings.svg")), &error);
    ASSERT_TRUE(drawing) << error.description().toStdString();
    const QImage image = PWRenderingOutput::image(*drawing, QRectF(0, 0, 100, 100), QSize(100, 100), pf::Color::white())
                             .convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(image.pixel(30, 30), qRgb(0, 0, 0)); // the dot
    const int ringEdge = qRed(image.pixel(30, 4)); // half covered, the copies drawn once
    EXPECT_GT(ringEdge, 90);
    EXPECT_LT(ringEdge, 170);
    EXPECT_EQ(image.pixel(30, 22), qRgb(255, 255, 255)); // the hole round it
    EXPECT_EQ(image.pixel(30, 10), qRgb(0, 0, 0)); // the ring
    EXPECT_EQ(image.pixel(30, 2), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(70, 75), qRgb(255, 255, 255)); // the second ring's hole
    EXPECT_EQ(image.pixel(70, 60), qRgb(0, 0, 0));
    // The edge of the ring drawn once: half covered, not darkened as by two copies.
    const int edge = qRed(image.pixel(70, 54));
    EXPECT_GT(edge, 90);
    EXPECT_LT(edge, 170);
}

TEST(SVGRepeatedSubpaths, AnIconWithOutlinesWrittenTwiceDrawsAsWrittenOnce)
{
    // The icon as written, and shown through a viewBox at a hundredth and at twice its size:
    // copies count as such by their distance in the drawing (a thirty-second of its unit),
    // whatever scale puts them there.
    auto draw = [](const QString& name, double viewScale, double pixelScale) {
        QFile file(quillory::test::fixturePath(QStringLiteral("svg/cases/") + name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray data = file.readAll();
        const QSizeF page = QSizeF(200, 100) * viewScale;
        data.replace("width=\"200\" height=\"100\"",
                     QStringLiteral("width=\"%1\" height=\"%2\" viewBox=\"0 0 200 100\"")
                         .arg(page.width())
                         .arg(page.height())
                         .toUtf8());
        pf::Error error;
        auto drawing = PWSVGImporter::drawingWithSVGData(data, &error);
        EXPECT_TRUE(drawing) << error.description().toStdString();
        if (!drawing)
            return QImage();
        return PWRenderingOutput::image(*drawing, QRectF(QPointF(), page), QSize(200, 100) * pixelScale,
                                        pf::Color::white())
            .convertToFormat(QImage::Format_RGB32);
    };
    for (const double viewScale : {1.0, 0.01, 2.0})
        for (const double pixelScale : {1.0, 2.5}) {
            SCOPED_TRACE(QStringLiteral("view %1, pixels %2").arg(viewScale).arg(pixelScale).toStdString());
            const QImage twice = draw(QStringLiteral("repeated-outlines.svg"), viewScale, pixelScale);
            const QImage once = draw(QStringLiteral("repeated-outlines-once.svg"), viewScale, pixelScale);
            ASSERT_EQ(twice.size(), once.size());
            int differ = 0, inked = 0;
            for (int y = 0; y < once.height(); ++y)
                for (int x = 0; x < once.width(); ++x) {
                    differ += twice.pixel(x, y) != once.pixel(x, y);
                    inked += once.pixel(x, y) != qRgb(255, 255, 255);
                }
            EXPECT_EQ(differ, 0);
            EXPECT_GT(inked, once.width() * once.height() / 4);
        }
}

// A frame round three crossing orbit rings written three times (once rounded otherwise) and a
// dot written twice in the hole the rings leave, all one path under the nonzero rule: the
// frame's and the dot's winding numbers never meet the rings', so each is drawn once, with the
// half-covered edge pixels other renderers show, and no edge darkened by the copies drawn over
// each other.
TEST(SVGRepeatedSubpaths, CopiesInsideAFrameOrAroundADotWrittenOtherTimesDrawOnce)
{
    auto draw = [](const QString& name) {
        pf::Error error;
        auto drawing = PWSVGImporter::drawingWithContentsOfSVGFile(
            quillory::test::fixturePath(QStringLiteral("svg/cases/") + name), &error);
        EXPECT_TRUE(drawing) << error.description().toStdString();
        if (!drawing)
            return QImage();
        return PWRenderingOutput::image(*drawing, QRectF(0, 0, 100, 100), QSize(100, 100), pf::Color::white())
            .convertToFormat(QImage::Format_RGB32);
    };
    const QImage three = draw(QStringLiteral("orbits-written-three-times.svg"));
    const QImage once = draw(QStringLiteral("orbits-written-once.svg"));
    ASSERT_EQ(three.size(), QSize(100, 100));
    ASSERT_EQ(once.size(), three.size());
    int differ = 0;
    for (int y = 0; y < three.height(); ++y)
        for (int x = 0; x < three.width(); ++x)
            differ += three.pixel(x, y) != once.pixel(x, y);
    EXPECT_EQ(differ, 0);
    // The level ring's edges cross the middle of rows 35 and 39, and the dot's the middle of
    // two pixels of row 50: each about half covered.
    struct Edge {
        int x, y;
    };
    for (const Edge edge : {Edge{50, 35}, Edge{50, 39}, Edge{44, 50}, Edge{55, 50}}) {
        const int level = qRed(three.pixel(edge.x, edge.y));
        EXPECT_GT(level, 80) << edge.x << "," << edge.y;
        EXPECT_LT(level, 180) << edge.x << "," << edge.y;
    }
    EXPECT_EQ(three.pixel(50, 37), qRgb(0, 0, 0)); // the ring
    EXPECT_EQ(three.pixel(50, 42), qRgb(255, 255, 255)); // inside the rings, round the dot
    EXPECT_EQ(three.pixel(50, 50), qRgb(0, 0, 0)); // the dot
    EXPECT_EQ(three.pixel(5, 50), qRgb(0, 0, 0)); // the frame
    EXPECT_EQ(three.pixel(9, 50), qRgb(255, 255, 255)); // inside it
}
