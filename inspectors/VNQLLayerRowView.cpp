/*
 * Draws one row of the layers outline. The row can paint a coloured bar at its left edge in the
 * selection colour of the row's layer; a user default that every row reads turns the bar on or
 * off. The row finds its layer by asking its outline view which row it is and what item sits
 * there. It passes selection on to its child views, draws a thin line along its bottom edge, and
 * uses the outline's custom highlight when that outline is a VNQLCustomHighlightOutlineView.
 */
#include "inspectors/VNQLLayerRowView.h"

#include "frameworks/penwork/drawables/PWDrawableObject.h"
#include "frameworks/penwork/layers/PWLayer.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/OutlineView.h"
#include "widgets/Color+VNQLApplicationColors.h"
#include "widgets/Gradient+VNQLApplicationColors.h"
#include "widgets/VNQLCustomHighlightOutlineView.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// User-defaults key for showing the colour bar. It is read on every draw, so a change shows in
// each row at its next redraw.
const QString kColourBarShownDefault = QStringLiteral("kVNQLLayerColourBarShownDefault");

} // namespace

PF_DEFINE_CLASS(VNQLLayerRowView, pf::TableRowView)
{
}

VNQLLayerRowView::VNQLLayerRowView(const QRectF& frame, QWidget* parent) : pf::TableRowView(frame, parent)
{
}

bool VNQLLayerRowView::showsLayerColourBar()
{
    const QVariant stored = pf::UserDefaults::standard().objectForKey(kColourBarShownDefault);
    // An unset key means the bar is shown, so the bar is on until the user turns it off.
    return stored.isValid() ? pf::variantToBool(stored) : true;
}

void VNQLLayerRowView::setShowsLayerColourBar(bool shows)
{
    pf::UserDefaults::standard().setBool(shows, kColourBarShownDefault);
}

// Object rows take the colour of the layer that owns the object, so each row in a layer's group
// shows one colour. Returns null when the row is not in the outline (row < 0) or its item is
// neither an object nor a layer.
PWLayer* VNQLLayerRowView::layerForColourBar() const
{
    if (!mOutlineView)
        return nullptr;
    const int row = mOutlineView->rowForView(this);
    if (row < 0)
        return nullptr;
    const QVariant item = mOutlineView->itemAtRow(row);
    if (auto object = pf::fromVariant<pf::Ref<PWDrawableObject>>(item))
        return object->layer();
    return pf::fromVariant<pf::Ref<PWLayer>>(item).get();
}

void VNQLLayerRowView::updateColourBar()
{
    // Only the strip kColourBarWidth wide at the left edge is marked dirty, and nothing is marked
    // when the bar is hidden.
    if (showsLayerColourBar())
        setNeedsDisplayInRect(QRectF(bounds().x(), bounds().y(), kColourBarWidth, bounds().height()));
}

void VNQLLayerRowView::setSelected(bool selected)
{
    // Each child view that answers setSelected: gets the new state before the base class records
    // it. The full redraw afterwards repaints the bar and the bottom line.
    for (QObject* child : children())
        if (auto* view = dynamic_cast<pf::View*>(child); view && view->respondsTo(QStringLiteral("setSelected:")))
            view->perform(QStringLiteral("setSelected:"), {selected});
    pf::TableRowView::setSelected(selected);
    setNeedsDisplay();
}

void VNQLLayerRowView::drawRect(const QRectF& dirtyRect)
{
    pf::TableRowView::drawRect(dirtyRect);
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    QPainter& painter = context->painter();
    if (showsLayerColourBar()) {
        // Nothing is painted when the layer has no valid selection colour. The row then looks as
        // it does with the bar turned off.
        if (PWLayer* layer = layerForColourBar(); layer && layer->selectionColour().isValid())
            painter.fillRect(QRectF(bounds().x(), bounds().y(), kColourBarWidth, bounds().height()),
                             layer->selectionColour());
    }
    // The bottom line is a zero-height rect half a point above the bottom edge, passed through
    // centerScanRect to line it up with the device grid before it is stroked.
    const QRectF line = centerScanRect(QRectF(bounds().left(), bounds().bottom() - 0.5, bounds().width(), 0.0));
    painter.save();
    painter.setPen(QPen(VNQLLightControlFrameColour().qColor(), 0.25));
    painter.drawLine(QPointF(line.left(), line.top()), QPointF(line.right(), line.top()));
    painter.restore();
}

void VNQLLayerRowView::drawSelectionInRect(const QRectF&)
{
    // A custom-highlight outline draws the highlight for this row itself, and the gradient below
    // is skipped.
    if (auto* outline = qobject_cast<VNQLCustomHighlightOutlineView*>(mOutlineView.data())) {
        outline->drawCustomSelectionHighlightForView(this);
        return;
    }
    if (pf::GraphicsContext* context = pf::GraphicsContext::current())
        VNQLSelectedTableRowGradient()->drawInRect(context->painter(), bounds(), -90.0);
}

void VNQLLayerRowView::drawDraggingDestinationFeedbackInRect(const QRectF&)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    QPainter& painter = context->painter();
    QPainterPath path;
    // A rect inset 2 points on each side with 8-point corners, filled with the selection gradient
    // and outlined in white at 2 points, shows where a drop will land.
    path.addRoundedRect(bounds().adjusted(2, 2, -2, -2), 8, 8);
    VNQLSelectedTableRowGradient()->drawInPath(painter, path, -90.0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2.0));
    painter.drawPath(path);
    painter.restore();
}
