/*
 * Keeps two lists of guide positions, with horizontal guides as y values and vertical guides as x
 * values, and draws them as full-length lines. Adding, removing and moving a guide each register
 * the inverse change for undo, send will/did change notices for the list and redraw a thin band
 * round the affected position; adding and removing also post a notification. Snapping finds the
 * nearest guide within m_tolerance on each axis. A move that lands outside the deletion rect
 * removes the guide. The lists are archived as property lists of numbers.
 */
#include "frameworks/penwork/layers/PWGuideLayer.h"

#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/GraphicsContext.h"

#include <QPen>

#include <cmath>

namespace {

const QString kHorizontalKey = QStringLiteral("pw_guides_horizontal");
const QString kVerticalKey = QStringLiteral("pw_guides_vertical");
const QString kDeletionRectKey = QStringLiteral("pw_guides_deletionRect");

// A damaged archive must not make us allocate without bound.
constexpr qsizetype kMaxGuides = 100000;

// Boxes each position as a double QVariant, for archiving and for the read-only guide properties.
QVariantList toList(const QList<double>& values)
{
    QVariantList list;
    for (double value : values)
        list.append(value);
    return list;
}

// Rebuilds a list of positions from an archived value. It skips entries that are not numbers or
// not finite, and stops once kMaxGuides positions have been kept.
QList<double> fromList(const QVariant& stored)
{
    QList<double> values;
    for (const QVariant& value : stored.toList()) {
        if (values.size() >= kMaxGuides)
            break;
        if (pf::isNumber(value) && std::isfinite(value.toDouble()))
            values.append(value.toDouble());
    }
    return values;
}

} // namespace

PF_DEFINE_CLASS(PWGuideLayer, PWLayer)
{
    b.protocol(pf::kCodingProtocol);
    // The guide lists can be read by key but have no setter; they change only through the add,
    // remove, move and clear methods.
    b.property("horizontalGuides", std::function<QVariant(const PWGuideLayer&)>([](const PWGuideLayer& layer) {
                   return QVariant(toList(layer.horizontalGuides()));
               }),
               {});
    b.property("verticalGuides", std::function<QVariant(const PWGuideLayer&)>([](const PWGuideLayer& layer) {
                   return QVariant(toList(layer.verticalGuides()));
               }),
               {});
    b.property("countOfGuides", &PWGuideLayer::countOfGuides);
    b.property("hasGuides", &PWGuideLayer::hasGuides);
    b.property("guideDeletionRect", &PWGuideLayer::guideDeletionRect, &PWGuideLayer::setGuideDeletionRect);
    b.property("snapTolerance", &PWGuideLayer::snapTolerance, &PWGuideLayer::setSnapTolerance);
    b.method("clearGuides:",
             std::function<QVariant(PWGuideLayer&, const QVariantList&)>([](PWGuideLayer& layer, const QVariantList&) {
                 layer.clearGuides();
                 return QVariant();
             }));
    b.method("addHorizontalGuide:", &PWGuideLayer::addHorizontalGuide);
    b.method("addVerticalGuide:", &PWGuideLayer::addVerticalGuide);
    b.method("removeHorizontalGuide:", &PWGuideLayer::removeHorizontalGuide);
    b.method("removeVerticalGuide:", &PWGuideLayer::removeVerticalGuide);
}

PWGuideLayer::PWGuideLayer()
{
    setSelectionColour(QColor(Qt::cyan));
}

void PWGuideLayer::addHorizontalGuide(double y)
{
    addGuide(Axis::Horizontal, y);
}

void PWGuideLayer::addVerticalGuide(double x)
{
    addGuide(Axis::Vertical, x);
}

bool PWGuideLayer::removeHorizontalGuide(double y)
{
    return removeGuide(Axis::Horizontal, y);
}

bool PWGuideLayer::removeVerticalGuide(double x)
{
    return removeGuide(Axis::Vertical, x);
}

bool PWGuideLayer::moveHorizontalGuide(double from, double to)
{
    return moveGuide(Axis::Horizontal, from, to);
}

bool PWGuideLayer::moveVerticalGuide(double from, double to)
{
    return moveGuide(Axis::Vertical, from, to);
}

// Non-finite positions are ignored. Duplicates are kept, and undo removes one guide at this exact
// value.
void PWGuideLayer::addGuide(Axis axis, double position)
{
    if (!std::isfinite(position))
        return;
    if (RVUndoManager* manager = undoManager())
        manager->registerUndo(this, [this, axis, position] { removeGuide(axis, position); });
    const QString key =
        axis == Axis::Horizontal ? QStringLiteral("horizontalGuides") : QStringLiteral("verticalGuides");
    willChangeValueForKey(key);
    guides(axis).append(position);
    didChangeValueForKey(key);
    guideChanged(position, axis);
    pf::NotificationCenter::defaultCenter().post(kPWGuideLayerDidAddGuide, this);
}

// Finds the guide by exact double equality, so callers must pass the stored value; returns false
// when it is absent. Its undo closure adds the guide back at the end of the list, not at its old
// index.
bool PWGuideLayer::removeGuide(Axis axis, double position)
{
    QList<double>& list = guides(axis);
    const qsizetype index = list.indexOf(position);
    if (index < 0)
        return false;
    if (RVUndoManager* manager = undoManager())
        manager->registerUndo(this, [this, axis, position] { addGuide(axis, position); });
    const QString key =
        axis == Axis::Horizontal ? QStringLiteral("horizontalGuides") : QStringLiteral("verticalGuides");
    willChangeValueForKey(key);
    list.removeAt(index);
    didChangeValueForKey(key);
    guideChanged(position, axis);
    pf::NotificationCenter::defaultCenter().post(kPWGuideLayerDidRemoveGuide, this);
    return true;
}

// Returns false when `from` is not a guide or `to` is not finite. With a deletion rect set, a
// target outside the rect's extent on this axis removes the guide instead: with the rect spanning
// y 0 to 800, moving a horizontal guide to -10 deletes it. A move to the same position succeeds
// without registering undo.
bool PWGuideLayer::moveGuide(Axis axis, double from, double to)
{
    QList<double>& list = guides(axis);
    const qsizetype index = list.indexOf(from);
    if (index < 0 || !std::isfinite(to))
        return false;
    if (!m_deletionRect.isNull()) {
        const bool inside = axis == Axis::Horizontal ? (to >= m_deletionRect.top() && to <= m_deletionRect.bottom())
                                                     : (to >= m_deletionRect.left() && to <= m_deletionRect.right());
        if (!inside)
            return removeGuide(axis, from);
    }
    if (to == from)
        return true;
    if (RVUndoManager* manager = undoManager())
        manager->registerUndo(this, [this, axis, from, to] { moveGuide(axis, to, from); });
    const QString key =
        axis == Axis::Horizontal ? QStringLiteral("horizontalGuides") : QStringLiteral("verticalGuides");
    willChangeValueForKey(key);
    list[index] = to;
    didChangeValueForKey(key);
    // Both bands are redrawn, because the line leaves one and appears in the other.
    guideChanged(from, axis);
    guideChanged(to, axis);
    return true;
}

// Empties both lists and redraws the whole layer, since the guides may lie anywhere. No undo step
// is registered on this path.
void PWGuideLayer::clearGuides()
{
    if (!hasGuides())
        return;
    // The will-change notices come before the change and the did-change notices follow in reverse
    // order, so the notices nest.
    willChangeValueForKey(QStringLiteral("horizontalGuides"));
    willChangeValueForKey(QStringLiteral("verticalGuides"));
    m_horizontal.clear();
    m_vertical.clear();
    didChangeValueForKey(QStringLiteral("verticalGuides"));
    didChangeValueForKey(QStringLiteral("horizontalGuides"));
    setNeedsDisplay(true);
    pf::NotificationCenter::defaultCenter().post(kPWGuideLayerDidRemoveGuide, this);
}

// Without a drawing there is nothing to redraw. The band runs the full drawing size along the
// guide.
void PWGuideLayer::guideChanged(double position, Axis axis)
{
    PWDrawing* drawing = this->drawing();
    if (!drawing)
        return;
    const QSizeF size = drawing->drawingSize();
    // A thin band round the line covers its antialiased pixels.
    if (axis == Axis::Horizontal)
        setNeedsDisplayInRect(QRectF(0, position - 2, size.width(), 4));
    else
        setNeedsDisplayInRect(QRectF(position - 2, 0, 4, size.height()));
}

// A negative or non-finite tolerance is ignored, and the previous value stays.
void PWGuideLayer::setSnapTolerance(double tolerance)
{
    if (std::isfinite(tolerance) && tolerance >= 0.0)
        m_tolerance = tolerance;
}

// Finds the guide nearest `position` within m_tolerance and writes the signed move to it into
// *offset. Example: tolerance 4, guides at 10 and 17, position 14: deltas -4 and 3 both qualify,
// and 3 wins as the smaller. On a tie the earlier guide stays. *offset is left untouched when no
// guide is in range.
bool PWGuideLayer::nearestOffset(const QList<double>& positions, double position, double* offset) const
{
    bool found = false;
    for (double guide : positions) {
        const double delta = guide - position;
        if (std::abs(delta) <= m_tolerance && (!found || std::abs(delta) < std::abs(*offset))) {
            *offset = delta;
            found = true;
        }
    }
    return found;
}

// An invisible layer does not snap. X is snapped to vertical guides and y to horizontal ones,
// independently of each other.
QPointF PWGuideLayer::snapPointToGuides(const QPointF& point) const
{
    if (!visible())
        return point;
    QPointF snapped = point;
    double offset = 0.0;
    if (nearestOffset(m_vertical, point.x(), &offset))
        snapped.setX(point.x() + offset);
    if (nearestOffset(m_horizontal, point.y(), &offset))
        snapped.setY(point.y() + offset);
    return snapped;
}

// Finds one shift for a whole set of points: on each axis, the smallest offset any point has to a
// guide. Example: points at x 12 and 40, guides at 10 and 43, tolerance 4: the offsets are -2 and
// 3, so dx is -2. An axis on which no point comes within range gets 0.
QSizeF PWGuideLayer::snapPointsToGuide(const QList<QPointF>& points) const
{
    if (!visible())
        return QSizeF(0, 0);
    bool foundX = false, foundY = false;
    double dx = 0.0, dy = 0.0;
    for (const QPointF& point : points) {
        double offset = 0.0;
        if (nearestOffset(m_vertical, point.x(), &offset) && (!foundX || std::abs(offset) < std::abs(dx))) {
            dx = offset;
            foundX = true;
        }
        if (nearestOffset(m_horizontal, point.y(), &offset) && (!foundY || std::abs(offset) < std::abs(dy))) {
            dy = offset;
            foundY = true;
        }
    }
    return QSizeF(dx, dy);
}

// A point hits when it lies within tolerance of any guide on either axis; visibility is not
// checked here.
bool PWGuideLayer::hitLayer(const QPointF& point) const
{
    double offset = 0.0;
    return nearestOffset(m_vertical, point.x(), &offset) || nearestOffset(m_horizontal, point.y(), &offset);
}

bool PWGuideLayer::respondsTo(const QString& selector) const
{
    if (selector == QLatin1String("duplicateLayer"))
        return false;
    return PWLayer::respondsTo(selector);
}

// Guides are drawn across the drawing's full size, not only its interior, limited to the dirty
// rect; a guide outside the area is skipped. The pen falls back to cyan when the selection colour
// is invalid.
void PWGuideLayer::drawInContext(pf::GraphicsContext& context, const QRectF& rect, bool showingHighlighting)
{
    if (!hasGuides())
        return;
    PWDrawing* drawing = this->drawing();
    const QRectF extent = drawing ? QRectF(QPointF(0, 0), drawing->drawingSize()) : rect;
    const QRectF area = rect.isNull() ? extent : extent.intersected(rect);
    if (area.isEmpty())
        return;
    QPainter& painter = context.painter();
    painter.save();
    QPen pen(selectionColour().isValid() ? selectionColour() : QColor(Qt::cyan));
    pen.setCosmetic(true);
    pen.setWidthF(1.0);
    painter.setPen(pen);
    for (double y : m_horizontal)
        if (y >= area.top() && y <= area.bottom())
            painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    for (double x : m_vertical)
        if (x >= area.left() && x <= area.right())
            painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    painter.restore();
}

void PWGuideLayer::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    PWLayer::encodeWithCoder(coder);
    coder.encodePropertyListValue(toList(m_horizontal), kHorizontalKey);
    coder.encodePropertyListValue(toList(m_vertical), kVerticalKey);
    coder.encodeRect(m_deletionRect, kDeletionRectKey);
}

// The guide lists are filtered by fromList. A deletion rect with any non-finite part is ignored.
// Otherwise it is normalized, so its top is at most its bottom and its left at most its right,
// which moveGuide's range test relies on.
void PWGuideLayer::initWithCoder(pf::KeyedUnarchiver& coder)
{
    PWLayer::initWithCoder(coder);
    m_horizontal = fromList(coder.decodePropertyListValue(kHorizontalKey));
    m_vertical = fromList(coder.decodePropertyListValue(kVerticalKey));
    const QRectF rect = coder.decodeRect(kDeletionRectKey);
    if (std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width())
        && std::isfinite(rect.height()))
        m_deletionRect = rect.normalized();
}
