/*
 * Keeps a stack of drawing contexts for each thread, and for each context the drawing state a
 * QPainter does not hold: the shadow, the fill and stroke colours, the compositing and
 * interpolation choices, and the default line width of new paths. GraphicsContextScope pushes a
 * context so that current() finds it. Fills and strokes go through draw(), which casts the current
 * shadow when one is set. Each saveGraphicsState pairs a copy of that state with a painter save,
 * and restore pops both, so the two stacks stay in step; the destructor unwinds any saves left
 * over.
 */
#include "platform/graphics/GraphicsContext.h"

#include "platform/foundation/Log.h"
#include "platform/graphics/BezierPath.h"

#include <QPagedPaintDevice>
#include <QPaintDevice>

#include <algorithm>

namespace pf {

namespace {

// The contexts of this thread, innermost last.
thread_local std::vector<GraphicsContext*> t_contexts;
// Bumped only when a context is pushed onto an empty stack, so nested contexts share the pass of
// the outermost.
thread_local quint64 t_pass = 0;

bool deviceIsScreenLike(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    // A painter with no device counts as drawing to the screen.
    if (!device)
        return true;
    // Printers and PDF writers are both paged devices.
    return device->devType() != QInternal::Printer && !dynamic_cast<const QPagedPaintDevice*>(device);
}

} // namespace

GraphicsContext::GraphicsContext(QPainter& painter, bool flipped)
    : GraphicsContext(painter, flipped, deviceIsScreenLike(painter))
{
}

GraphicsContext::GraphicsContext(QPainter& painter, bool flipped, bool drawingToScreen)
    : m_painter(painter), m_flipped(flipped), m_drawingToScreen(drawingToScreen)
{
    // Starts from the width paths have now, so restoring down to this state never leaves a width
    // older than the context.
    m_state.defaultLineWidth = BezierPath::defaultLineWidth();
}

GraphicsContext::~GraphicsContext()
{
    // States left saved are restored, so the painter is handed back as it was lent.
    while (!m_saved.empty())
        restoreGraphicsState();
}

GraphicsContext* GraphicsContext::current()
{
    return t_contexts.empty() ? nullptr : t_contexts.back();
}

quint64 GraphicsContext::passNumber()
{
    return t_pass;
}

// With t_pass at 4, the first push onto an empty stack makes it 5; a nested push leaves it at 5.
void GraphicsContext::push()
{
    if (t_contexts.empty())
        ++t_pass;
    t_contexts.push_back(this);
}

void GraphicsContext::pop()
{
    // Scopes end in the reverse order they began, so this is the innermost; the search only
    // guards against a context popped out of turn.
    auto it = std::find(t_contexts.rbegin(), t_contexts.rend(), this);
    // std::next(it).base() is the forward iterator at the element the reverse iterator points to,
    // so erase removes this context and nothing else.
    if (it != t_contexts.rend())
        t_contexts.erase(std::next(it).base());
}

void GraphicsContext::saveGraphicsState()
{
    // The default line width lives in BezierPath, not in the painter, so it is read again at each
    // save to catch changes made since.
    m_state.defaultLineWidth = BezierPath::defaultLineWidth();
    m_saved.push_back(m_state);
    m_painter.save();
}

void GraphicsContext::restoreGraphicsState()
{
    // The painter is left alone here too, so an unbalanced restore cannot pop a save the painter's
    // owner made.
    if (m_saved.empty()) {
        PF_LOG("pf::GraphicsContext: restoreGraphicsState without a matching save; ignored");
        return;
    }
    m_painter.restore();
    m_state = std::move(m_saved.back());
    m_saved.pop_back();
    // Puts the saved width back into BezierPath, where new paths read it.
    BezierPath::setDefaultLineWidth(m_state.defaultLineWidth);
}

void GraphicsContext::setShadow(const Shadow* shadow)
{
    if (shadow)
        m_state.shadow.emplace(*shadow);
    else
        m_state.shadow.reset();
}

QPainter::CompositionMode GraphicsContext::compositionMode(CompositingOperation operation)
{
    switch (operation) {
    case CompositingOperation::SourceOver: return QPainter::CompositionMode_SourceOver;
    case CompositingOperation::Copy: return QPainter::CompositionMode_Source;
    case CompositingOperation::SourceAtop: return QPainter::CompositionMode_SourceAtop;
    case CompositingOperation::DestinationIn: return QPainter::CompositionMode_DestinationIn;
    case CompositingOperation::DestinationAtop: return QPainter::CompositionMode_DestinationAtop;
    case CompositingOperation::DestinationOver: return QPainter::CompositionMode_DestinationOver;
    }
    // Reached only for a value outside the enumerators.
    return QPainter::CompositionMode_SourceOver;
}

void GraphicsContext::setCompositingOperation(CompositingOperation operation)
{
    m_state.compositing = operation;
    // The painter's save and restore bring the mode back together with m_state.compositing.
    m_painter.setCompositionMode(compositionMode(operation));
}

void GraphicsContext::setImageInterpolation(ImageInterpolation interpolation)
{
    m_state.interpolation = interpolation;
    // Qt knows only smooth or not: low and none both draw the nearest pixel.
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform,
                            interpolation == ImageInterpolation::High || interpolation == ImageInterpolation::Default);
}

void GraphicsContext::setColour(const Color& colour)
{
    m_state.fillColour = colour;
    m_state.strokeColour = colour;
}

void GraphicsContext::concat(const QTransform& transform)
{
    m_painter.setWorldTransform(transform, true);
}

void GraphicsContext::addClip(const BezierPath& path)
{
    // The first clip replaces, since there is none yet; later ones intersect, so clips only narrow
    // until a restore.
    m_painter.setClipPath(path.toQPainterPath(), m_painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

QPointF GraphicsContext::convertFromDevice(const QPointF& point) const
{
    bool invertible = false;
    // A transform that cannot be inverted (a scale of 0, say) leaves the point unmapped instead of
    // giving a meaningless one.
    const QTransform inverse = userSpaceToDeviceSpace().inverted(&invertible);
    return invertible ? inverse.map(point) : point;
}

QRectF GraphicsContext::convertFromDevice(const QRectF& rect) const
{
    bool invertible = false;
    const QTransform inverse = userSpaceToDeviceSpace().inverted(&invertible);
    return invertible ? inverse.mapRect(rect) : rect;
}

void GraphicsContext::draw(const std::function<void(QPainter&)>& drawShape)
{
    // Nothing is drawn for an empty function or an inactive painter, and the shadow is skipped
    // too.
    if (!drawShape || !m_painter.isActive())
        return;
    if (m_state.shadow)
        m_state.shadow->drawWithShadow(m_painter, drawShape);
    else
        drawShape(m_painter);
}

void GraphicsContext::fillPath(const BezierPath& path)
{
    // Built from the fill colour at the time of the call; the lambda takes path and brush by
    // reference.
    const QBrush brush = m_state.fillColour.brush();
    draw([&](QPainter& painter) { path.fill(painter, brush); });
}

void GraphicsContext::strokePath(const BezierPath& path)
{
    const QBrush brush = m_state.strokeColour.brush();
    draw([&](QPainter& painter) { path.stroke(painter, brush); });
}

void GraphicsContext::fillRect(const QRectF& rect)
{
    const QBrush brush = m_state.fillColour.brush();
    draw([&](QPainter& painter) { painter.fillRect(rect, brush); });
}

GraphicsStateSaver::GraphicsStateSaver() : GraphicsStateSaver(GraphicsContext::current())
{
}

GraphicsStateSaver::GraphicsStateSaver(GraphicsContext* context) : m_context(context)
{
    // A null context, such as current() when nothing is drawing, makes the saver do nothing.
    if (m_context)
        m_context->saveGraphicsState();
}

GraphicsStateSaver::~GraphicsStateSaver()
{
    // Restores the context taken at construction, even if another has been made current since.
    if (m_context)
        m_context->restoreGraphicsState();
}

} // namespace pf
