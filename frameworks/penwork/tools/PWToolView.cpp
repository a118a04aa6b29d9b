/*
 * Default PWToolView answers: the drawing's active layer, null without a drawing, and a beep on
 * refusal.
 */
#include "frameworks/penwork/tools/PWToolView.h"

#include "frameworks/penwork/layers/PWDrawing.h"

#include <QApplication>

PWLayer* PWToolView::activeLayer() const
{
    PWDrawing* d = drawing();
    return d ? d->activeLayer().get() : nullptr;
}

void PWToolView::refuse(const QString&, const QString&)
{
    QApplication::beep();
}
