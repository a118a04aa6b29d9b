/*
 * Checks that OutlineStroker::outline hands a sink the very elements
 * QPainterPathStroker::createStroke puts in its path, for the same pen and curve threshold.
 * RecordingSink records each call as a QPainterPath-style element, with a cubic taking three, so
 * both outputs become flat lists compared value for value. Cases cover two road paths, an awkward
 * path of degenerate pieces, a zero-width pen, a lone move and an empty path. Each is stroked with
 * OutlineHypot's cheaper hypot active.
 */
#include "platform/graphics/OutlineStroker.h"

#include "platform/graphics/OutlineHypot.h"

#include "tests/support/WanderingRoad.h"

#include <gtest/gtest.h>

#include <QPainterPathStroker>

#include <vector>

namespace {

struct Element {
    QPainterPath::ElementType type;
    double x, y;
    // Defaulted equality compares coordinates exactly, so a difference in the last bit fails the
    // case.
    bool operator==(const Element&) const = default;
};

// Lets gtest print mismatched elements as the type's number and the point.
std::ostream& operator<<(std::ostream& out, const Element& e)
{
    return out << int(e.type) << " (" << e.x << ", " << e.y << ")";
}

class RecordingSink : public pf::OutlineSink {
public:
    std::vector<Element> elements;
    void moveTo(const QPointF& p) override { elements.push_back({QPainterPath::MoveToElement, p.x(), p.y()}); }
    void lineTo(const QPointF& p) override { elements.push_back({QPainterPath::LineToElement, p.x(), p.y()}); }
    void cubicTo(const QPointF& c1, const QPointF& c2, const QPointF& end) override
    {
        // A cubic is laid out as QPainterPath stores it: the first control point as CurveTo, then
        // the second control point and the end as CurveToData.
        elements.push_back({QPainterPath::CurveToElement, c1.x(), c1.y()});
        elements.push_back({QPainterPath::CurveToDataElement, c2.x(), c2.y()});
        elements.push_back({QPainterPath::CurveToDataElement, end.x(), end.y()});
    }
};

std::vector<Element> elementsOf(const QPainterPath& path)
{
    std::vector<Element> elements;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        elements.push_back({e.type, e.x, e.y});
    }
    return elements;
}

QPen pen(double width, Qt::PenCapStyle cap, Qt::PenJoinStyle join, double miterLimit = 2.0)
{
    QPen pen(Qt::black, width, Qt::SolidLine, cap, join);
    // Cases that pass no limit get a miter limit of 2.
    pen.setMiterLimit(miterLimit);
    return pen;
}

TEST(OutlineStroker, HandsOverTheElementsOfQtsOutlinePath)
{
    // Lines doubling back, repeated points, a curve of no extent, a lone move and subpaths that
    // close: what the stroker emits there is partly left out of a path.
    QPainterPath awkward;
    awkward.moveTo(10, 10);
    awkward.lineTo(40, 12);
    awkward.lineTo(40, 12);
    awkward.lineTo(15, 11);
    awkward.cubicTo(15, 11, 15, 11, 15, 11);
    awkward.cubicTo(30, 40, 5, 45, 20, 25);
    awkward.moveTo(70, 70);
    awkward.moveTo(80, 20);
    awkward.lineTo(95, 20);
    awkward.lineTo(95, 35);
    awkward.closeSubpath();
    // Adds a closed subpath of curves after the line subpath closed above.
    awkward.addEllipse(QRectF(50, 50, 30, 14));
    QPainterPath lone;
    lone.moveTo(3, 4);
    struct Case {
        const char* name;
        QPainterPath path;
        QPen pen;
        double threshold;
    };
    const Case cases[] = {
        {"road, round joins", quillory::test::wanderingRoad(300, 400, 300, 7, true), pen(6, Qt::FlatCap, Qt::RoundJoin),
         0.05},
        {"road, miter joins", quillory::test::wanderingRoad(300, 400, 300, 8, true),
         pen(4, Qt::FlatCap, Qt::SvgMiterJoin, 4.0), 0.25},
        {"awkward, square caps", awkward, pen(3.5, Qt::SquareCap, Qt::MiterJoin, 2.5), 0.1},
        {"awkward, round caps", awkward, pen(9, Qt::RoundCap, Qt::BevelJoin), 0.01},
        {"no width", awkward, pen(0, Qt::FlatCap, Qt::RoundJoin), 0.25},
        {"a lone move", lone, pen(2, Qt::RoundCap, Qt::RoundJoin), 0.25},
        {"nothing", QPainterPath(), pen(2, Qt::FlatCap, Qt::RoundJoin), 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPainterPathStroker stroker(c.pen);
        stroker.setCurveThreshold(c.threshold);
        // As outlines are made: with the stroker's cheaper hypot.
        const pf::OutlineHypot::Scope cheaperHypot;
        const std::vector<Element> expected = elementsOf(stroker.createStroke(c.path));
        RecordingSink sink;
        pf::OutlineStroker::outline(c.path, c.pen, c.threshold, sink);
        // A size mismatch ends the whole test here, skipping the remaining cases, rather than
        // printing a long element diff.
        ASSERT_EQ(sink.elements.size(), expected.size());
        EXPECT_EQ(sink.elements, expected);
    }
}

} // namespace
