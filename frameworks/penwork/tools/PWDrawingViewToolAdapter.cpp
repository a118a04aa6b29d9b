/*
 * Forwards each PWToolView request to the wrapped PWDrawingView. Shared references the view holds
 * become raw pointers, so the view keeps ownership of its drawing and layer.
 */
#include "frameworks/penwork/tools/PWDrawingViewToolAdapter.h"

#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/view/PWDrawingView.h"

PWDrawing* PWDrawingViewToolAdapter::drawing() const
{
    // The raw pointer stays valid only while the view still holds the drawing.
    return m_view.drawing().get();
}
PWLayer* PWDrawingViewToolAdapter::activeLayer() const
{
    return m_view.activeLayer().get();
}
double PWDrawingViewToolAdapter::scale() const
{
    return m_view.scale();
}
void PWDrawingViewToolAdapter::setScale(double scale)
{
    m_view.setScale(scale);
}
QRectF PWDrawingViewToolAdapter::visibleDrawingRect() const
{
    return m_view.visibleDrawingRect();
}
void PWDrawingViewToolAdapter::zoomViewToRect(const QRectF& rect)
{
    m_view.zoomViewToRect(rect);
}
void PWDrawingViewToolAdapter::scrollToDrawingRect(const QRectF& rect)
{
    m_view.scrollToDrawingRect(rect);
}
QPointF PWDrawingViewToolAdapter::convertFromDrawing(const QPointF& p) const
{
    return m_view.convertFromDrawing(p);
}
void PWDrawingViewToolAdapter::setNeedsDisplayInDrawingRect(const QRectF& rect)
{
    m_view.setNeedsDisplayInDrawingRect(rect);
}
void PWDrawingViewToolAdapter::beginTextEditing(PWDrawableObject* object)
{
    m_view.beginTextEditing(object);
}

bool PWDrawingViewToolAdapter::beginTextEditingOfNewObject(PWDrawableObject& object, const QString& actionName)
{
    return m_view.beginTextEditingOfNewObject(object, actionName);
}
void PWDrawingViewToolAdapter::setToolCursor(const QCursor& cursor)
{
    // The tool cursor becomes the view's cursor through setCursorForView.
    m_view.setCursorForView(cursor);
}
QWidget* PWDrawingViewToolAdapter::widget() const
{
    // The view itself is the widget, so tools can parent dialogs or map coordinates through it.
    return &m_view;
}

void PWDrawingViewToolAdapter::refuse(const QString& message, const QString& information)
{
    // The view decides how the refusal message and its detail are shown.
    m_view.reportRefusal(message, information);
}
