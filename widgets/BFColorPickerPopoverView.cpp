/*
 * Lets the user drag the colour picker popover by its background and tear the pickers off into the
 * shared colour panel. The pickers are a widget borrowed from the panel: setPickerView reparents
 * it here, layoutPickerView keeps it filling the area under the tab bar, and the destructor hands
 * it back. A drag runs from mouseDown (record the start) through mouseDragged (move the window and
 * toggle the anchor arrow) to mouseUp (tear off or return). Only mDragging and the two recorded
 * points link the three handlers.
 */
#include "widgets/BFColorPickerPopoverView.h"

#include "widgets/BFColorPickerPopover.h"

#include "platform/ui/ColorPanel.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <cmath>

PF_DEFINE_CLASS(BFColorPickerPopoverView, pf::View)
{
}

BFColorPickerPopoverView::~BFColorPickerPopoverView()
{
    // The pickers are the colour panel's: they go back to it rather than down with this view.
    if (mPickerView && mPickerView->parentWidget() == this && pf::ColorPanel::sharedExists())
        pf::ColorPanel::shared()->reclaimPickerView();
}

// A null view only clears the pointer. Otherwise this view becomes the widget's parent and the
// widget is placed at once.
void BFColorPickerPopoverView::setPickerView(QWidget* view, double topInset)
{
    mPickerView = view;
    mPickerTopInset = topInset;
    if (!view)
        return;
    view->setParent(this);
    layoutPickerView();
    view->show();
}

void BFColorPickerPopoverView::setFrameSize(QSizeF size)
{
    // The base view resizes first, so the layout reads the new width and height.
    pf::View::setFrameSize(size);
    layoutPickerView();
}

void BFColorPickerPopoverView::layoutPickerView()
{
    // The pickers fill the view below the tab bar and follow its size.
    if (mPickerView && mPickerView->parentWidget() == this)
        mPickerView->setGeometry(
            QRectF(0, mPickerTopInset, width(), std::max(0.0, height() - mPickerTopInset)).toRect());
}

void BFColorPickerPopoverView::mouseDown(const pf::Event& event)
{
    // With no popover window there is nothing to move, so no drag starts.
    pf::Window* window = BFColorPickerPopover::sharedPopover()->window();
    if (!window)
        return;
    mOriginalWindowOrigin = window->frame().topLeft();
    // The press point within the window. Each later event is measured against it.
    mOriginalMouseOffset = event.locationInWindow;
    mDragging = true;
}

void BFColorPickerPopoverView::mouseDragged(const pf::Event& event)
{
    BFColorPickerPopover* popover = BFColorPickerPopover::sharedPopover();
    pf::Window* window = popover->window();
    if (!mDragging || !window)
        return;
    const QPointF before = window->frame().topLeft();
    // Moving the window by how far the pointer has shifted inside it keeps the grabbed spot under
    // the pointer.
    const QPointF offset = event.locationInWindow - mOriginalMouseOffset;
    window->setFrameOrigin(before + offset);
    // Distance from the start is measured from where the window was before this step.
    const QPointF moved = before - mOriginalWindowOrigin;
    // Far from its anchor, the popover hides its arrow.
    popover->setHidesAnchor(std::hypot(moved.x(), moved.y()) >= kTearOffDistance);
}

void BFColorPickerPopoverView::mouseUp(const pf::Event&)
{
    BFColorPickerPopover* popover = BFColorPickerPopover::sharedPopover();
    pf::Window* window = popover->window();
    if (!mDragging || !window) {
        mDragging = false;
        return;
    }
    const QPointF moved = window->frame().topLeft() - mOriginalWindowOrigin;
    // A displacement of (30, 40) is exactly 50 points, so it tears off. A displacement of (30, 39)
    // goes back.
    if (std::hypot(moved.x(), moved.y()) >= kTearOffDistance) {
        pf::ColorPanel* panel = pf::ColorPanel::shared();
        if (mPickerView) {
            // The panel is framed so that its content lands where the pickers were on screen.
            const QRectF onScreen = pf::Screen::fromQt(
                QRectF(QRectF(mPickerView->mapToGlobal(QPointF(0, 0)), QSizeF(mPickerView->size()))));
            panel->setFrameFromContentRect(onScreen);
        }
        popover->closeAndDeactivateColorWell(false, false, false);
        panel->orderFront();
    } else {
        QRectF frame = window->frame();
        // Only the origin is restored. The popover keeps its current size.
        frame.moveTopLeft(mOriginalWindowOrigin);
        window->setFrame(frame, true, true);
    }
    // Both outcomes restore the anchor arrow and end the drag.
    popover->setHidesAnchor(false);
    mDragging = false;
}
