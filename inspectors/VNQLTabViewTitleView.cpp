/*
 * The strip of tabs above a sidebar's panel. It places, draws and gives tooltips to each tab's
 * layer using rectangles that its owning tab view computes, and it forwards mouse presses and
 * drags to that tab view. Geometry arrives in the tab view's coordinates and is shifted by the
 * strip's own origin. A tab dragged in from another tab view becomes a proxy tab: it is inserted
 * on entry, moved on each update, removed on exit and imported on drop. The context menu is the
 * tab view's menu, extended with one item per tab.
 */
#include "inspectors/VNQLTabViewTitleView.h"

#include "inspectors/VNQLDragTabProxy.h"
#include "inspectors/VNQLTabLayer.h"
#include "inspectors/VNQLTabView.h"

#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "widgets/Color+VNQLApplicationColors.h"

#include <QIcon>
#include <QPainter>

#include <algorithm>

PF_DEFINE_CLASS(VNQLTabViewTitleView, pf::View)
{
}

VNQLTabViewTitleView::VNQLTabViewTitleView(const QRectF& frame, VNQLTabView* parent)
    : pf::View(frame, nullptr), m_parent(parent)
{
    // Only the private tab drag type is registered; acceptableSource checks the pasteboard for it
    // again on every drag message.
    registerForDraggedTypes({kVNQLTabViewDragType});
}

VNQLTabView* VNQLTabViewTitleView::parentView() const
{
    // Callers check this for null before use; draggingUpdated is the exception and relies on
    // acceptableSource, which answers null whenever there is no parent.
    return static_cast<VNQLTabView*>(m_parent.data());
}

pf::Color VNQLTabViewTitleView::titleBackgroundColour()
{
    return VNQLUnderpageBackgroundColour();
}

void VNQLTabViewTitleView::doLayout()
{
    layoutTabs();
    redisplay();
}

void VNQLTabViewTitleView::redisplay()
{
    setNeedsDisplay();
    updateTooltips();
}

void VNQLTabViewTitleView::layoutTabs()
{
    VNQLTabView* parent = parentView();
    if (!parent)
        return;
    // The tab view reports tab rectangles in its own coordinates, and subtracting the strip's
    // origin gives layer frames in the strip's coordinates. For example, with the strip at y = 10,
    // a tab rectangle (40, 10, 60×29) becomes (40, 0, 60×29).
    const QPointF origin = frame().topLeft();
    const auto& tabs = parent->tabViews();
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        VNQLTabLayer* layer = tabs.at(i)->tabLayer();
        if (!layer)
            continue;
        layer->setInStrip(true);
        layer->setFrame(parent->rectOfTabAtIndex(i).translated(-origin));
    }
    setNeedsDisplay();
}

void VNQLTabViewTitleView::updateTooltips()
{
    // Tooltips are rebuilt from nothing, so a removed or moved tab leaves no stale rectangle
    // behind.
    removeAllToolTips();
    VNQLTabView* parent = parentView();
    if (!parent)
        return;
    const QPointF origin = frame().topLeft();
    const auto& tabs = parent->tabViews();
    for (qsizetype i = 0; i < tabs.size(); ++i)
        addToolTipRect(parent->rectOfTabAtIndex(i).translated(-origin), tabs.at(i));
}

QRectF VNQLTabViewTitleView::rectOfTabAtIndex(qint64 index) const
{
    VNQLTabView* parent = parentView();
    // Unlike the layer frames, this is not shifted, so it stays in the tab view's coordinates; it
    // is empty once the tab view is gone.
    return parent ? parent->rectOfTabAtIndex(index) : QRectF();
}

void VNQLTabViewTitleView::drawRect(const QRectF& dirtyRect)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    QPainter& painter = context->painter();
    // The background is filled before the parent check, so a strip without a tab view still paints
    // as plain background.
    painter.fillRect(dirtyRect, titleBackgroundColour().qColor());
    VNQLTabView* parent = parentView();
    if (!parent)
        return;

    // The layers in the strip, the selected one last so it covers its neighbours' overlap.
    std::vector<VNQLTabLayer*> layers;
    for (VNQLTabContentView* tab : parent->tabViews())
        if (VNQLTabLayer* layer = tab->existingTabLayer(); layer && layer->hasSuperlayer() && !layer->isHidden())
            layers.push_back(layer);
    // A stable sort keeps strip order among equal z positions, so overlaps between unselected tabs
    // always resolve the same way.
    std::stable_sort(layers.begin(), layers.end(),
                     [](const VNQLTabLayer* a, const VNQLTabLayer* b) { return a->zPosition() < b->zPosition(); });
    for (const VNQLTabLayer* layer : layers) {
        painter.save();
        painter.translate(layer->frame().topLeft());
        // The clip is as wide as the layer but as tall as the whole strip, so a layer cannot paint
        // over its neighbours sideways.
        painter.setClipRect(QRectF(QPointF(0, 0), QSizeF(layer->frame().width(), bounds().height())));
        layer->draw(painter);
        painter.restore();
    }

    // The bottom edge, open under the current tab so it runs into its panel.
    const QRectF b = bounds();
    const double y = b.bottom() - 0.5;
    QPen edge(VNQLControlFrameColour().qColor());
    edge.setWidthF(0.25);
    painter.setPen(edge);
    VNQLTabContentView* current = parent->selectedTab();
    VNQLTabLayer* currentLayer = current ? current->existingTabLayer() : nullptr;
    if (currentLayer && !currentLayer->isHidden()) {
        const QRectF tab = currentLayer->frame();
        // The gap runs from 1.5 past the tab's left edge to 0.5 before its right edge. For a tab
        // spanning 40 to 100, the edge is drawn from 0 to 41.5 and from 99.5 to the right end, and
        // a 1‑unit line in the window background colour covers 41.5 to 99.5.
        const double gapLeft = tab.left() + 1.5;
        const double gapRight = tab.right() - 0.5;
        painter.drawLine(QPointF(b.left(), y), QPointF(gapLeft, y));
        painter.drawLine(QPointF(gapRight, y), QPointF(b.right(), y));
        QPen gap(VNQLWindowBackgroundColour().qColor());
        gap.setWidthF(1.0);
        painter.setPen(gap);
        painter.drawLine(QPointF(gapLeft, y), QPointF(gapRight, y));
    } else {
        // With no current tab, or with its layer hidden, the edge runs the full width.
        painter.drawLine(QPointF(b.left(), y), QPointF(b.right(), y));
    }
}

pf::Ref<pf::Menu> VNQLTabViewTitleView::menuWithTabs() const
{
    VNQLTabView* parent = parentView();
    // When no tab items are wanted, the shared menu itself is returned. Otherwise a copy is made,
    // so tab items never pile up in m_menu across invocations.
    if (!m_menu || !parent || !parent->addTabTitlesToMenu() || parent->numberOfTabs() == 0)
        return m_menu;
    pf::Ref<pf::Menu> menu = m_menu->copyMenu();
    menu->addItem(pf::MenuItem::separator());
    for (VNQLTabContentView* tab : parent->tabViews()) {
        // Each item sends selectTabWithName: to the tab view, which picks the tab using the item
        // as its sender.
        auto item = pf::MenuItem::make(tab->title(), QStringLiteral("selectTabWithName:"));
        item->setTarget(parent);
        if (!tab->icon().isNull())
            item->setImage(
                QIcon(QPixmap::fromImage(tab->icon().scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation))));
        menu->addItem(item);
    }
    return menu;
}

QMenu* VNQLTabViewTitleView::menuForEvent(const pf::Event& event)
{
    // The menu is kept in m_shownMenu so that a copied menu stays alive while its QMenu is on
    // screen.
    m_shownMenu = menuWithTabs();
    if (!m_shownMenu)
        return nullptr;
    // Items without a target act on the tab view.
    if (VNQLTabView* parent = parentView())
        for (const auto& item : m_shownMenu->items())
            if (!item->isSeparatorItem() && !item->target())
                item->setTarget(parent);
    m_shownMenu->update();
    return m_shownMenu->qMenu();
}

QPointF VNQLTabViewTitleView::pointInParent(QPointF windowPoint) const
{
    VNQLTabView* parent = parentView();
    // The window point is converted into the tab view's coordinates, which
    // indexOfTabContainingPoint and moveCurrentTabWithPoint expect.
    return parent ? parent->convertPointFromView(windowPoint, nullptr) : QPointF();
}

void VNQLTabViewTitleView::mouseDown(const pf::Event& event)
{
    // The tab view takes events in window coordinates, so each event is forwarded unchanged.
    if (VNQLTabView* parent = parentView())
        parent->mouseDown(event);
}

void VNQLTabViewTitleView::mouseDragged(const pf::Event& event)
{
    if (VNQLTabView* parent = parentView())
        parent->mouseDragged(event);
}

void VNQLTabViewTitleView::mouseUp(const pf::Event& event)
{
    if (VNQLTabView* parent = parentView())
        parent->mouseUp(event);
}

VNQLTabView* VNQLTabViewTitleView::acceptableSource(const pf::DraggingInfo& info) const
{
    VNQLTabView* parent = parentView();
    // Rejections are checked in order: no tab view or dragging switched off, then a pasteboard
    // without the private type, then a source that is not a tab view, then a source in another
    // window when drags are limited. Each rejection answers null, which the callers turn into
    // DragOperationNone.
    if (!parent || !parent->allowsTabDragging())
        return nullptr;
    if (!info.draggingPasteboard()
        || info.draggingPasteboard()->availableTypeFromArray({kVNQLTabViewDragType}).isEmpty())
        return nullptr;
    auto* source = dynamic_cast<VNQLTabView*>(info.draggingSource());
    if (!source)
        return nullptr;
    if (parent->dragsLimitedToSameWindow() && source->window() != parent->window())
        return nullptr;
    return source;
}

unsigned VNQLTabViewTitleView::draggingEntered(const pf::DraggingInfo& info)
{
    VNQLTabView* source = acceptableSource(info);
    VNQLTabView* parent = parentView();
    if (!source)
        return pf::DragOperationNone;
    // A proxy is made only for a foreign source, only once per drag, and only while the source
    // still has a dragged tab. Within one tab view the real tab is moved instead.
    if (source != parent && !parent->hasExternalDrag() && source->draggingView()) {
        const qint64 under = parent->indexOfTabContainingPoint(pointInParent(info.draggingLocation()));
        // With the pointer over no tab, the proxy is appended: with three tabs it goes in at index
        // 3.
        const qint64 index = under == VNQLTabView::kNoTab ? parent->numberOfTabs() : under;
        parent->insertTabViewProxy(new VNQLDragTabProxy(source->draggingView()), index);
    }
    return pf::DragOperationPrivate;
}

unsigned VNQLTabViewTitleView::draggingUpdated(const pf::DraggingInfo& info)
{
    if (!acceptableSource(info))
        return pf::DragOperationNone;
    // parentView is non-null here, because acceptableSource succeeded only with a parent.
    parentView()->moveCurrentTabWithPoint(pointInParent(info.draggingLocation()));
    return pf::DragOperationPrivate;
}

void VNQLTabViewTitleView::draggingExited(const pf::DraggingInfo*)
{
    // Leaving the strip takes the proxy out again, so the tab view returns to its earlier tabs.
    if (VNQLTabView* parent = parentView())
        parent->removeTabViewProxyIfNeeded();
}

bool VNQLTabViewTitleView::prepareForDragOperation(const pf::DraggingInfo& info)
{
    // Only the pasteboard type is checked at this stage; the source and window checks happened
    // during entry and updates.
    return info.draggingPasteboard()
        && !info.draggingPasteboard()->availableTypeFromArray({kVNQLTabViewDragType}).isEmpty();
}

bool VNQLTabViewTitleView::performDragOperation(const pf::DraggingInfo&)
{
    if (VNQLTabView* parent = parentView())
        parent->importTabViewProxy();
    return true;
}
