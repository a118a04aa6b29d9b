/*
 * Checks PainterPathBuilder::build against a QPainterPath drawn through its own moveTo, lineTo,
 * cubicTo and closeSubpath calls. Where build yields a path, it must match the called one in every
 * element, the fill rule and both bounding rectangles. Further drawing on both must still match,
 * which shows the builder leaves the subpath start and any pending close as the calls do. For some
 * inputs build yields nothing, and the case checks just that. These include a triangle or closed
 * four-point line followed only by curves, points at infinity or beyond reach, and a three-element
 * path.
 */
#include "platform/graphics/PainterPathBuilder.h"

#include <gtest/gtest.h>

#include <QPainterPath>

#include <limits>
#include <optional>

namespace {

using pf::BezierPath;
using pf::PainterPathBuilder;
using Type = BezierPath::ElementType;

// Unused point slots stay at (0, 0).
BezierPath::Element element(Type type, QPointF a = {}, QPointF b = {}, QPointF c = {})
{
    BezierPath::Element e;
    e.type = type;
    e.points = {a, b, c};
    return e;
}

BezierPath::Element move(double x, double y)
{
    return element(Type::MoveTo, {x, y});
}
BezierPath::Element line(double x, double y)
{
    return element(Type::LineTo, {x, y});
}
BezierPath::Element curve(QPointF c1, QPointF c2, QPointF end)
{
    return element(Type::CurveTo, c1, c2, end);
}
BezierPath::Element close()
{
    return element(Type::ClosePath);
}

// `count` lines zigzagging right from (x, y).
QList<BezierPath::Element> zigzag(double x, double y, int count)
{
    QList<BezierPath::Element> lines;
    // Odd steps rise by 3 and even steps return to y: zigzag(0, 0, 3) gives (1, 3), (2, 0), (3,
    // 3).
    for (int i = 1; i <= count; ++i)
        lines.append(line(x + i, y + (i % 2) * 3.0));
    return lines;
}

// The reference path, built call by call as a caller of QPainterPath would build it.
QPainterPath throughCalls(const QList<BezierPath::Element>& elements, Qt::FillRule rule)
{
    QPainterPath path;
    path.setFillRule(rule);
    for (const BezierPath::Element& e : elements) {
        switch (e.type) {
        case Type::MoveTo: path.moveTo(e.points[0]); break;
        case Type::LineTo: path.lineTo(e.points[0]); break;
        case Type::CurveTo: path.cubicTo(e.points[0], e.points[1], e.points[2]); break;
        case Type::ClosePath: path.closeSubpath(); break;
        }
    }
    return path;
}

void expectSame(const QPainterPath& built, const QPainterPath& called)
{
    ASSERT_EQ(built.elementCount(), called.elementCount());
    for (int i = 0; i < called.elementCount(); ++i) {
        const QPainterPath::Element a = built.elementAt(i);
        const QPainterPath::Element b = called.elementAt(i);
        EXPECT_EQ(a.type, b.type) << "element " << i;
        // Coordinates are compared exactly, not with the painter path's fuzzy compare.
        EXPECT_EQ(a.x, b.x) << "element " << i;
        EXPECT_EQ(a.y, b.y) << "element " << i;
    }
    EXPECT_EQ(built.fillRule(), called.fillRule());
    // Bounding rectangles are compared as well as elements, so any bounds the builder sets must
    // equal those the calls give.
    EXPECT_EQ(built.boundingRect(), called.boundingRect());
    EXPECT_EQ(built.controlPointRect(), called.controlPointRect());
}

TEST(PainterPathBuilder, BuildsThePathThePainterPathsOwnCallsBuild)
{
    const double nudge = 1e-13; // within the painter path's fuzzy compare of 10
    struct Case {
        const char* name;
        QList<BezierPath::Element> elements;
        Qt::FillRule rule = Qt::WindingFill;
        bool built = true;
    };
    std::vector<Case> cases;
    {
        // Closed where its end lies within the fuzzy compare of its start: the end is set there.
        QList<BezierPath::Element> e{move(10, 0)};
        e += zigzag(10, 0, 20);
        // The last line ends 1e-13 right of the start (10, 0), and the close follows it.
        e += {line(10 + nudge, 0), close()};
        cases.push_back({"closed onto a nearly equal end", e});
    }
    {
        QList<BezierPath::Element> e{move(0, 0)};
        e += zigzag(0, 0, 10);
        // (10, 1) is repeated exactly, then followed by two points each a nudge off it.
        e += {line(10, 1), line(10, 1), line(10 + nudge, 1), line(10, 1 - nudge)};
        e += zigzag(10, 1, 10);
        cases.push_back({"open, with repeated and nearly repeated points", e, Qt::OddEvenFill});
    }
    {
        // Islands: the last subpath is drawn after a close without a move of its own, and
        // the close draws a line home.
        QList<BezierPath::Element> e{move(0, 0)};
        e += zigzag(0, 0, 8);
        e += {close(), move(50, 50)};
        e += zigzag(50, 50, 8);
        e += {close()};
        e += zigzag(70, 0, 9);
        e += {close()};
        cases.push_back({"several subpaths, a line after a close", e});
    }
    {
        QList<BezierPath::Element> e{move(0, 0)};
        e += zigzag(0, 0, 12);
        e += {curve({12, 0}, {12, 0}, {12, 0}),
              curve({13, 5}, {14, -5}, {15, 0}),
              close(),
              curve({1, 1}, {2, 2}, {3, 0}),
              move(4, 4),
              move(5, 5)};
        e += zigzag(5, 5, 4);
        cases.push_back({"curves, one of a single point, a curve after a close, moves in a row", e});
    }
    {
        // A line comes before any move, and a close follows a move with nothing drawn.
        QList<BezierPath::Element> e{line(3, 3), move(6, 6), close()};
        e += zigzag(6, 6, 16);
        cases.push_back({"a line before any move, a close of a lone move", e});
    }
    {
        QList<BezierPath::Element> e{move(0, 0)};
        e += zigzag(0, 0, 16);
        e += {move(20, 20)};
        cases.push_back({"ends in a move", e});
    }
    for (const bool closed : {false, true}) {
        // A triangle, or a closed line of four points, is taken for convex by the painter
        // path, which fills it otherwise: left to its calls.
        QList<BezierPath::Element> e{move(0, 0), line(5, 0), line(5, 5)};
        if (closed)
            e += {line(0, 0), close()};
        // Fourteen curves follow, each sliding one unit right.
        for (int i = 0; i < 14; ++i)
            e.append(curve({6.0 + i, 6}, {7.0 + i, 7}, {8.0 + i, 5}));
        cases.push_back({closed ? "a closed line of four points then only curves" : "three points then only curves", e,
                         Qt::WindingFill, false});
    }
    {
        QList<BezierPath::Element> e{move(0, 0)};
        e += zigzag(0, 0, 16);
        // Infinity and 1e120 make build give up on the whole path.
        e += {line(std::numeric_limits<double>::infinity(), 0), line(1e120, 0)};
        cases.push_back({"points out of reach", e, Qt::WindingFill, false});
    }
    cases.push_back({"short", {move(0, 0), line(1, 1), line(2, 0)}, Qt::WindingFill, false});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<QPainterPath> built = PainterPathBuilder::build(c.elements, c.rule);
        // A mismatch here ends the test, since the remaining checks need the expected outcome.
        ASSERT_EQ(built.has_value(), c.built);
        if (!built)
            continue;
        QPainterPath called = throughCalls(c.elements, c.rule);
        expectSame(*built, called);
        // Its subpath's start and a close pending hold as the calls left them: more drawn on
        // both ends alike.
        for (QPainterPath* path : {&*built, &called}) {
            path->lineTo(-7, 9);
            path->closeSubpath();
            path->lineTo(4, -2);
            path->closeSubpath();
        }
        expectSame(*built, called);
    }
}

} // namespace
