/*
 * Draws a ruler along one edge of a drawing view in the drawing's own units, and turns presses in
 * it into guide drags handled by the view's tool controller. Units live in a process-wide list
 * guarded by a mutex; each gives points per unit plus a cycle of factors for coarser steps and one
 * for finer steps. currentUnit picks the registered unit matching the drawing's units, or builds a
 * default one, and labelStep and tickStep walk its cycles to find spacings that stay readable at
 * the view's scale. drawRect paints the background, the marker band, the ticks and labels, then
 * the mouse line, in that order. Until setDrawingView gives it a view with a drawing, the ruler
 * paints only its background and edge line.
 */
#include "frameworks/penwork/view/PWRulerView.h"

#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/tools/PWToolController.h"
#include "frameworks/penwork/view/PWDrawingScrollArea.h"
#include "frameworks/penwork/view/PWDrawingView.h"

#include "platform/graphics/GraphicsContext.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPainter>

#include <algorithm>

#include <cmath>

PF_DEFINE_CLASS(PWRulerView, pf::RulerView)
{
}

PWRulerView::PWRulerView(Qt::Orientation orientation, QWidget* parent) : pf::RulerView(orientation, parent)
{
    setRuleThickness(PWDrawingScrollArea::kRulerThickness);
    // drawRect fills the whole bounds before drawing anything, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

PWDrawingView* PWRulerView::drawingView() const
{
    // qobject_cast yields null when nothing is stored or the stored object is not a PWDrawingView.
    return qobject_cast<PWDrawingView*>(m_view.data());
}

void PWRulerView::setDrawingView(PWDrawingView* view)
{
    m_view = view;
    // Ticks and labels depend on the view's drawing and scale, so the ruler is repainted.
    setNeedsDisplay(true);
}

namespace {

// Registered units in registration order; rulers of any thread may look them up.
struct UnitRegistry {
    QMutex mutex;
    QList<PWRulerView::Unit> units;
};

UnitRegistry& unitRegistry()
{
    // A function-local static is built on first use, and C++ makes that first construction
    // thread-safe.
    static UnitRegistry registry;
    return registry;
}

// Factors of an upward cycle must be finite and above 1, and those of a downward cycle must lie
// strictly between 0 and 1. This makes every walk in labelStep and tickStep move in one direction
// only. An empty cycle is rejected, and so is {1.0} for an upward cycle, because its step would
// never grow.
bool isValidCycle(const QList<double>& cycle, bool up)
{
    if (cycle.isEmpty())
        return false;
    return std::all_of(cycle.begin(), cycle.end(), [up](double factor) {
        return std::isfinite(factor) && (up ? factor > 1.0 : factor > 0.0 && factor < 1.0);
    });
}

// Bounds the walks through the cycles whatever the scale.
constexpr int kMaximumCycleSteps = 2000;
// Caps the ticks drawn in one paint, whatever the scale and ruler length.
constexpr int kMaximumTicks = 20000;

// Screen pixels per unit at the view's scale. For example, 72 points per unit at scale 2 gives
// 144. A result of 0 marks an unusable value (non-finite, zero or negative), and callers fall back
// on a step of 1.
double pixelsPerUnit(const PWRulerView::Unit& unit, double scale)
{
    const double pixels = unit.pointsPerUnit * scale;
    return std::isfinite(pixels) && pixels > 0 ? pixels : 0.0;
}

} // namespace

// Returns false only for invalid input. A unit whose name matches an existing one, ignoring case,
// replaces it in its current slot; any other unit is appended.
bool PWRulerView::registerUnit(const QString& name, const QString& abbreviation, double pointsPerUnit,
                               const QList<double>& stepUpCycle, const QList<double>& stepDownCycle)
{
    if (name.isEmpty() || abbreviation.isEmpty() || !std::isfinite(pointsPerUnit) || pointsPerUnit <= 0
        || !isValidCycle(stepUpCycle, true) || !isValidCycle(stepDownCycle, false))
        return false;
    UnitRegistry& registry = unitRegistry();
    QMutexLocker lock(&registry.mutex);
    Unit unit{name, abbreviation, pointsPerUnit, stepUpCycle, stepDownCycle};
    for (Unit& existing : registry.units) {
        if (existing.name.compare(name, Qt::CaseInsensitive) == 0) {
            existing = unit;
            return true;
        }
    }
    registry.units.append(unit);
    return true;
}

// Returns a copy taken under the lock, so the caller holds no reference into the list.
std::optional<PWRulerView::Unit> PWRulerView::registeredUnit(const QString& nameOrAbbreviation)
{
    if (nameOrAbbreviation.isEmpty())
        return std::nullopt;
    UnitRegistry& registry = unitRegistry();
    QMutexLocker lock(&registry.mutex);
    // Names first: an abbreviation of one unit must not hide another unit's name.
    for (const Unit& unit : registry.units)
        if (unit.name.compare(nameOrAbbreviation, Qt::CaseInsensitive) == 0)
            return unit;
    for (const Unit& unit : registry.units)
        if (unit.abbreviation.compare(nameOrAbbreviation, Qt::CaseInsensitive) == 0)
            return unit;
    return std::nullopt;
}

// Names come back in registration order; a replaced unit keeps its original place.
QStringList PWRulerView::registeredUnitNames()
{
    UnitRegistry& registry = unitRegistry();
    QMutexLocker lock(&registry.mutex);
    QStringList names;
    for (const Unit& unit : registry.units)
        names.append(unit.name);
    return names;
}

// Looks up the drawing's unit name first, then its abbreviation. Otherwise it builds an
// unregistered unit from the drawing's own conversion factor. With these cycles, coarser steps run
// 1, 2, 5, 10, 20, 50, 100, and finer steps run 1, 0.5, 0.1, 0.05, 0.01.
PWRulerView::Unit PWRulerView::unitForDrawingUnits(const QString& name, const QString& abbreviation,
                                                   double pointsPerUnit)
{
    if (std::optional<Unit> unit = registeredUnit(name))
        return *unit;
    if (std::optional<Unit> unit = registeredUnit(abbreviation))
        return *unit;
    // 1, 2, 5, 10 ... up; halves then fifths down.
    return Unit{name, abbreviation, pointsPerUnit, {2.0, 2.5, 2.0}, {0.5, 0.2}};
}

// Returns nullopt only when there is no view or drawing; otherwise it always returns a unit,
// registered or default.
std::optional<PWRulerView::Unit> PWRulerView::currentUnit() const
{
    PWDrawingView* view = drawingView();
    pf::Ref<PWDrawing> drawing = view ? view->drawing() : nullptr;
    if (!drawing)
        return std::nullopt;
    return unitForDrawingUnits(drawing->drawingUnits(), drawing->abbreviatedDrawingUnits(),
                               drawing->unitToPointsConversionFactor());
}

// Starts from one unit. If that is closer than kMinimumLabelSpacing pixels, it multiplies through
// the upward cycle until it is wide enough. Otherwise it steps down while the next finer step
// still meets the spacing. For example, with the default cycles, a spacing of 50 pixels and 12
// pixels per unit, the steps run 2 (24 px), then 5 (60 px), and the result is 5.
double PWRulerView::labelStep(const Unit& unit, double scale)
{
    const double pixels = pixelsPerUnit(unit, scale);
    if (pixels == 0 || unit.stepUpCycle.isEmpty() || unit.stepDownCycle.isEmpty())
        return 1.0;
    double step = 1.0;
    if (step * pixels < kMinimumLabelSpacing) {
        for (int i = 0; step * pixels < kMinimumLabelSpacing && i < kMaximumCycleSteps; ++i)
            step *= unit.stepUpCycle[i % unit.stepUpCycle.size()];
    } else {
        // Stops before a step would fall under the spacing, so the result is the finest step that
        // still meets it.
        for (int i = 0; i < kMaximumCycleSteps; ++i) {
            const double closer = step * unit.stepDownCycle[i % unit.stepDownCycle.size()];
            if (closer * pixels < kMinimumLabelSpacing)
                break;
            step = closer;
        }
    }
    // If the upward walk overflowed to infinity, the step falls back to 1.
    return std::isfinite(step) && step > 0 ? step : 1.0;
}

// Starts from the label step and subdivides with the downward cycle, starting again at its first
// factor, while ticks stay at least kMinimumTickSpacing pixels apart. drawRect's ticksPerHalf also
// relies on that first factor. For example, with the default unit, a label step of 10 can refine
// to 5, then 1, then 0.5, and so on.
double PWRulerView::tickStep(const Unit& unit, double scale)
{
    const double pixels = pixelsPerUnit(unit, scale);
    double step = labelStep(unit, scale);
    if (pixels == 0 || unit.stepDownCycle.isEmpty())
        return step;
    for (int i = 0; i < kMaximumCycleSteps; ++i) {
        const double finer = step * unit.stepDownCycle[i % unit.stepDownCycle.size()];
        // Also stops if the step underflows to zero.
        if (finer * pixels < kMinimumTickSpacing || finer <= 0)
            break;
        step = finer;
    }
    return step;
}

double PWRulerView::rulerPosition(double drawingCoordinate) const
{
    // The view's bounds are drawing coordinates.
    const QPointF here = convertPointFromView(QPointF(drawingCoordinate, drawingCoordinate), drawingView());
    // Only the component along the ruler is kept, so both components are fed the same coordinate.
    return orientation() == Qt::Horizontal ? here.x() : here.y();
}

// Ignores the dirty rectangle and repaints the whole bounds each time.
void PWRulerView::drawRect(const QRectF&)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    QPainter& painter = context->painter();
    const QRectF area = bounds();
    painter.fillRect(area, palette().window());
    PWDrawingView* view = drawingView();
    pf::Ref<PWDrawing> drawing = view ? view->drawing() : nullptr;
    const bool horizontal = orientation() == Qt::Horizontal;
    const double length = horizontal ? area.width() : area.height();
    const double thickness = horizontal ? area.height() : area.width();
    painter.setPen(palette().mid().color());
    // The half-pixel offset puts the 1-pixel edge line on pixel centres, at the side of the
    // thickness where ticks start.
    if (horizontal)
        painter.drawLine(QPointF(0, thickness - 0.5), QPointF(length, thickness - 0.5));
    else
        painter.drawLine(QPointF(thickness - 0.5, 0), QPointF(thickness - 0.5, length));
    if (!drawing)
        return;

    // currentUnit always returns a unit when a drawing exists, and that was just checked.
    const Unit unit = *currentUnit();
    const double step = labelStep(unit, view->scale());
    const double tick = tickStep(unit, view->scale());
    const double tickPoints = tick * unit.pointsPerUnit;
    // The negated comparisons also reject NaN.
    if (!(tickPoints > 0) || !std::isfinite(tickPoints) || !(view->scale() > 0))
        return;
    // Whole ticks per label and per first subdivision, so labels fall on ticks.
    const qint64 ticksPerLabel = std::max<qint64>(1, std::llround(step / tick));
    const qint64 ticksPerHalf = std::max<qint64>(1, std::llround(step * unit.stepDownCycle.first() / tick));
    // The drawing range the ruler covers.
    const double start = horizontal ? drawingPoint(QPointF(0, 0)).x() : drawingPoint(QPointF(0, 0)).y();
    // The visible ruler length in pixels, divided by scale, gives drawing units. For example, 800
    // pixels at scale 2 cover 400 points.
    const double end = start + length / view->scale();

    // Ruler markers first, under the ticks.
    const QRectF markers = view->rulerMarkerRect();
    if (!markers.isNull()) {
        const double a = rulerPosition(horizontal ? markers.left() : markers.top());
        const double b = rulerPosition(horizontal ? markers.right() : markers.bottom());
        const QRectF band = horizontal ? QRectF(a, 0, b - a, thickness) : QRectF(0, a, thickness, b - a);
        painter.fillRect(band, palette().highlight().color().lighter(160));
    }

    QFont font = painter.font();
    font.setPointSizeF(7.5);
    painter.setFont(font);
    painter.setPen(palette().windowText().color());
    // Indices use floor and ceil so partly visible ticks at both ends are drawn. i × tickPoints is
    // a tick's drawing coordinate. For example, ticks of 72 points over 100–500 give indices 1 to
    // 7.
    const qint64 first = qint64(std::floor(start / tickPoints));
    const qint64 last = qint64(std::ceil(end / tickPoints));
    for (qint64 i = first; i <= last && i - first < kMaximumTicks; ++i) {
        const double at = rulerPosition(i * tickPoints);
        // The test against zero also holds for negative i, even though C++'s % keeps the sign.
        // Label ticks are full height, half ticks 40% and the rest 20%.
        const bool labelled = i % ticksPerLabel == 0;
        const double height = labelled ? thickness : (i % ticksPerHalf == 0 ? thickness * 0.4 : thickness * 0.2);
        if (horizontal)
            painter.drawLine(QPointF(at, thickness - height), QPointF(at, thickness));
        else
            painter.drawLine(QPointF(thickness - height, at), QPointF(thickness, at));
        if (!labelled)
            continue;
        // The division is exact because i is a multiple of ticksPerLabel. For example, i = 20, 10
        // ticks per label and a step of 10 give "20". The 'g' format drops trailing zeros.
        const QString label = QString::number(double(i / ticksPerLabel) * step, 'g', 6);
        if (horizontal) {
            painter.drawText(QPointF(at + 2, 9), label);
        } else {
            // Vertical labels are rotated to run down the ruler. save and restore keep the
            // rotation from reaching later ticks.
            painter.save();
            painter.translate(9, at + 2);
            painter.rotate(90);
            painter.drawText(QPointF(0, 0), label);
            painter.restore();
        }
    }

    // Drawn last so the mouse line shows over the ticks.
    if (std::optional<QPointF> mouse = view->lastMouseLocation()) {
        const double at = rulerPosition(horizontal ? mouse->x() : mouse->y());
        painter.setPen(palette().highlight().color());
        if (horizontal)
            painter.drawLine(QPointF(at, 0), QPointF(at, thickness));
        else
            painter.drawLine(QPointF(0, at), QPointF(thickness, at));
    }
}

QPointF PWRulerView::drawingPoint(const QPointF& rulerPoint) const
{
    // Ruler coordinates go into the drawing view's coordinates, which rulerPosition's note calls
    // drawing coordinates.
    return drawingView()->convertPointFromView(rulerPoint, this);
}

void PWRulerView::mouseDown(const pf::Event& event)
{
    PWDrawingView* view = drawingView();
    if (!view || !view->drawing() || !view->toolController())
        return pf::RulerView::mouseDown(event);
    // A null view converts from window coordinates.
    const QPointF point = convertPointFromView(event.locationInWindow, nullptr);
    // The tool controller's answer decides whether the drag and release go to it or to the base
    // ruler.
    m_draggingGuide =
        view->toolController()->beginGuideDragFromRuler(*view, orientation() == Qt::Horizontal, drawingPoint(point));
}

void PWRulerView::mouseDragged(const pf::Event& event)
{
    PWDrawingView* view = drawingView();
    if (!m_draggingGuide || !view)
        return pf::RulerView::mouseDragged(event);
    const QPointF point = convertPointFromView(event.locationInWindow, nullptr);
    view->toolController()->mouseDragged(*view, drawingPoint(point), pf::qtModifiersFromFlags(event.modifierFlags));
}

void PWRulerView::mouseUp(const pf::Event& event)
{
    PWDrawingView* view = drawingView();
    if (!m_draggingGuide || !view)
        return pf::RulerView::mouseUp(event);
    // Cleared before forwarding, so the next press starts with no guide drag.
    m_draggingGuide = false;
    const QPointF point = convertPointFromView(event.locationInWindow, nullptr);
    view->toolController()->mouseUp(*view, drawingPoint(point), pf::qtModifiersFromFlags(event.modifierFlags));
}
