#include "platform/graphics/OutlineStroker.h"

#include "platform/graphics/OutlineHypot.h"

// Qt's stroker itself, which QPainterPathStroker only wraps: its hooks hand each element over.
#include <QtGui/private/qstroker_p.h>

#include <cmath>

namespace pf {

namespace {

// What QPainterPath keeps of what it is given, the sink seeing only that.
class PathFilter {
public:
    explicit PathFilter(OutlineSink& sink) : m_sink(sink) { }

    void moveTo(const QPointF& p)
    {
        if (!holds(p))
            return;
        // A move after a move takes its place: held back until something follows it.
        m_pendingMove = true;
        m_last = p;
    }

    void lineTo(const QPointF& p)
    {
        if (!holds(p))
            return;
        if (p == m_last)
            return;
        flushMove();
        m_sink.lineTo(p);
        m_last = p;
    }

    void cubicTo(const QPointF& c1, const QPointF& c2, const QPointF& end)
    {
        if (!holds(c1) || !holds(c2) || !holds(end))
            return;
        if (m_last == c1 && c1 == c2 && c2 == end)
            return;
        flushMove();
        m_sink.cubicTo(c1, c2, end);
        m_last = end;
    }

    // The last move, where nothing followed it.
    void finish() { flushMove(); }

private:
    // Coordinates QPainterPath refuses: not finite, or too far out to compute with.
    static bool holds(const QPointF& p)
    {
        return std::isfinite(p.x()) && std::isfinite(p.y()) && std::abs(p.x()) < 1e128 && std::abs(p.y()) < 1e128;
    }

    void flushMove()
    {
        if (!m_pendingMove)
            return;
        m_pendingMove = false;
        m_sink.moveTo(m_last);
    }

    OutlineSink& m_sink;
    // A path starts at a move to the origin, which the first move replaces.
    QPointF m_last{0.0, 0.0};
    bool m_pendingMove = false;
};

void moveToHook(qfixed x, qfixed y, void* data)
{
    static_cast<PathFilter*>(data)->moveTo(QPointF(qt_fixed_to_real(x), qt_fixed_to_real(y)));
}

void lineToHook(qfixed x, qfixed y, void* data)
{
    static_cast<PathFilter*>(data)->lineTo(QPointF(qt_fixed_to_real(x), qt_fixed_to_real(y)));
}

void cubicToHook(qfixed c1x, qfixed c1y, qfixed c2x, qfixed c2y, qfixed ex, qfixed ey, void* data)
{
    static_cast<PathFilter*>(data)->cubicTo(QPointF(qt_fixed_to_real(c1x), qt_fixed_to_real(c1y)),
                                            QPointF(qt_fixed_to_real(c2x), qt_fixed_to_real(c2y)),
                                            QPointF(qt_fixed_to_real(ex), qt_fixed_to_real(ey)));
}

} // namespace

void OutlineStroker::outline(const QPainterPath& path, const QPen& pen, double threshold, OutlineSink& sink)
{
    // createStroke hands an empty path back as it is: nothing, or a lone move.
    if (path.isEmpty()) {
        if (path.elementCount() == 1)
            sink.moveTo(path.elementAt(0));
        return;
    }
    const OutlineHypot::Scope cheaperHypot;
    QStroker stroker;
    stroker.setMoveToHook(moveToHook);
    stroker.setLineToHook(lineToHook);
    stroker.setCubicToHook(cubicToHook);
    // As QPainterPathStroker(pen) and setCurveThreshold: the width first, as setting it also
    // sets a threshold of its own.
    const double width = pen.widthF();
    stroker.setStrokeWidth(qt_real_to_fixed(width <= 0.0 ? 1.0 : width));
    stroker.setCapStyle(pen.capStyle());
    stroker.setJoinStyle(pen.joinStyle());
    stroker.setMiterLimit(qt_real_to_fixed(pen.miterLimit()));
    stroker.setCurveThreshold(qt_real_to_fixed(threshold));
    PathFilter filter(sink);
    stroker.strokePath(path, &filter, QTransform());
    filter.finish();
}

} // namespace pf
