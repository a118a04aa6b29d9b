/*
 * Wraps a PWDrawingView by reference so tools reach it only through the PWToolView interface. The
 * adapter owns nothing and must not outlive the view.
 */
#pragma once

#include "frameworks/penwork/tools/PWToolView.h"

class PWDrawingView;

// The drawing view as the tools see it.
class PWDrawingViewToolAdapter : public PWToolView {
public:
    explicit PWDrawingViewToolAdapter(PWDrawingView& view) : m_view(view) { }

    // Answers the mutable view even through a const adapter, for code that needs more than the
    // tool interface.
    PWDrawingView& drawingView() const { return m_view; }

    PWDrawing* drawing() const override;
    PWLayer* activeLayer() const override;
    double scale() const override;
    void setScale(double scale) override;
    QRectF visibleDrawingRect() const override;
    void zoomViewToRect(const QRectF& drawingRect) override;
    void scrollToDrawingRect(const QRectF& drawingRect) override;
    QPointF convertFromDrawing(const QPointF& drawingPoint) const override;
    void setNeedsDisplayInDrawingRect(const QRectF& drawingRect) override;
    void beginTextEditing(PWDrawableObject* object) override;
    bool beginTextEditingOfNewObject(PWDrawableObject& object, const QString& actionName) override;
    void setToolCursor(const QCursor& cursor) override;
    QWidget* widget() const override;
    void refuse(const QString& message, const QString& information) override;

private:
    // A reference member, so the adapter cannot be reseated or copy-assigned.
    PWDrawingView& m_view;
};
