/*
 * A titled pane: a title bar holding a disclosure button, optional checkbox, icon, help and close
 * buttons, above a content view that stacks hosted views top to bottom. Containers nest: a hosted
 * container gets this one as parent and an indent one deeper, and its size changes call the
 * parent's containedViewFrameDidChange, so heights ripple upward, with mIsChangingFrame breaking
 * the loop. Collapsing animates the height down to the title bar and keeps the expanded height in
 * mHeight. A pane is reordered by dragging its title bar, with the parent as drag source and
 * target and a shared slot holding the pane in flight. Configuration is written as nested XML
 * property lists and restored, and the delegate hears of changes after a coalescing delay.
 */
#include "widgets/RVCollapsibleContainerView.h"

#include "widgets/BezierPath+RoundRectangles.h"
#include "widgets/CGShinyGradient.h"
#include "widgets/Color+VNQLApplicationColors.h"
#include "widgets/RVCollapsibleContainerViewDelegate.h"
#include "widgets/RVFlippedView.h"
#include "widgets/RVRectString.h"
#include "widgets/TitleAttributes.h"

#include "platform/foundation/Exception.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/SystemColor.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/ScrollView.h"

#include <QPainter>
#include <QUuid>

#include <algorithm>
#include <cmath>

PF_DEFINE_CLASS(RVCollapsibleContainerView, pf::View)
{
    // These names reach the methods through name-built calls; the button actions set below must
    // match them.
    b.property("title", &RVCollapsibleContainerView::title, &RVCollapsibleContainerView::setTitle);
    b.property("cvident", &RVCollapsibleContainerView::cvident, &RVCollapsibleContainerView::setCvident);
    b.property("collapsed", &RVCollapsibleContainerView::collapsed, &RVCollapsibleContainerView::setCollapsed);
    b.method("collapseAction:", &RVCollapsibleContainerView::collapseAction);
    b.method("closeAction:", &RVCollapsibleContainerView::closeAction);
    b.method("helpButtonInternalAction:", &RVCollapsibleContainerView::helpButtonInternalAction);
}

namespace {

// The least room kept on each side of the centred title.
constexpr double kTitleInset = 28.0;
// Keys of the saved configuration dictionary; data saved earlier is read back only under the same
// keys.
const QString kIdentKey = QStringLiteral("cv_ident");
const QString kTitleKey = QStringLiteral("cv_title");
const QString kFrameKey = QStringLiteral("cv_frame");
const QString kCollapsedKey = QStringLiteral("cv_collapsed");
const QString kSubviewsKey = QStringLiteral("cv_subviews");

QPointer<RVCollapsibleContainerView>& draggingViewSlot()
{
    // The pane being dragged, shared by every container so a drop target can find it; it reads as
    // null if the pane is deleted.
    static QPointer<RVCollapsibleContainerView> slot;
    return slot;
}

QString localized(const char* key)
{
    return pf::Bundle::main().localizedString(QString::fromUtf8(key), QString());
}

} // namespace

// --- Class-level hooks

const QVariantMap& RVCollapsibleContainerView::titleAttributes()
{
    // Built once, on the first call.
    static const QVariantMap attributes =
        oneLineTitleAttributes(pf::Font::boldSystemFont(11.0), pf::Color::withWhite(0.25), true);
    return attributes;
}

pf::Button* RVCollapsibleContainerView::collapsingButton()
{
    auto* button = new pf::Button(QRectF(8, 4, 10, 10));
    button->setBezelStyle(pf::BezelStyle::Disclosure);
    button->setButtonType(pf::ButtonType::PushOnPushOff);
    button->setImagePosition(pf::CellImagePosition::ImageOnly);
    // On means expanded; collapseAction reads Off as collapsed.
    button->setState(pf::ControlState::On);
    // Shown with the view it is added to: shown now, without a parent, it would open as a
    // window of its own (and close any menu that is open).
    button->setEnabled(true);
    button->setToolTip(collapseButtonTooltip());
    return button;
}

pf::Button* RVCollapsibleContainerView::closeButton()
{
    auto* button = new pf::Button(QRectF(0, 0, 15.4, 15.4));
    button->setButtonType(pf::ButtonType::MomentaryChange);
    button->setBordered(false);
    button->setImage(pf::Image::imageNamed(QStringLiteral("NSRemoveTemplate")));
    button->setImagePosition(pf::CellImagePosition::ImageOnly);
    button->setImageScaling(pf::ImageScaling::ProportionallyDown);
    button->setToolTip(closeButtonTooltip());
    return button;
}

pf::Button* RVCollapsibleContainerView::helpButton()
{
    auto* button = new pf::Button(QRectF(0, 0, 17.6, 17.6));
    button->setButtonType(pf::ButtonType::MomentaryChange);
    button->setBordered(false);
    button->setImage(pf::Image::imageNamed(QStringLiteral("NSInfo")));
    button->setImagePosition(pf::CellImagePosition::ImageOnly);
    button->setImageScaling(pf::ImageScaling::ProportionallyDown);
    button->setToolTip(localized("Help"));
    return button;
}

pf::ImageView* RVCollapsibleContainerView::auxiliaryIconView()
{
    auto* view = new pf::ImageView;
    view->setFrame(QRectF(0, 0, 17.6, 17.6));
    return view;
}

QString RVCollapsibleContainerView::closeButtonTooltip()
{
    return localized("Delete Component");
}

QString RVCollapsibleContainerView::collapseButtonTooltip()
{
    return localized("Collapse Component");
}

pf::Color RVCollapsibleContainerView::titlebarHighightColour()
{
    return pf::SystemColor::currentControlTint();
}

pf::Color RVCollapsibleContainerView::indentationStripColour()
{
    return titlebarHighightColour();
}

QString RVCollapsibleContainerView::uniqueCVIdentifier()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// --- Creation

RVCollapsibleContainerView::RVCollapsibleContainerView(const QRectF& frame, QWidget* parent) : pf::View(frame, parent)
{
    mCollapsingButton = collapsingButton();
    mCollapsingButton->setTarget(this);
    mCollapsingButton->setAction(QStringLiteral("collapseAction:"));
    // A first placement only; awakeFromNib centres the button in the title bar.
    mCollapsingButton->setFrameOrigin(QPointF(bounds().x() + 5.0, bounds().y() + 6.5));
    addSubview(mCollapsingButton);

    // mHeight is the expanded height, restored when the pane is expanded.
    mHeight = frame.height();
    mBackgroundColour = VNQLWindowBackgroundColour();
    mTitleBarColour = VNQLLightBackgroundColour();

    // The content view fills the frame below the title bar, inset by mContentInset on every side:
    // width frame.width − 2·inset, height frame.height − bar height − 2·inset.
    mContentView =
        new RVFlippedView(QRectF(mContentInset, kTitleBarHeight + mContentInset, frame.width() - 2 * mContentInset,
                                 frame.height() - (kTitleBarHeight + 2 * mContentInset)));
    mContentView->setAutoresizingMask(pf::ViewWidthSizable | pf::ViewHeightSizable);
    addSubview(mContentView);

    mIdentifier = uniqueCVIdentifier();

    mHelpButton = helpButton();
    mHelpButton->setHidden(true);
    mHelpButton->setTarget(this);
    mHelpButton->setAction(QStringLiteral("helpButtonInternalAction:"));
    mHelpButton->setAutoresizingMask(pf::ViewMinXMargin);
    // The help button sits one button-width plus 3 in from the right edge, clear of where
    // setCloseButton puts the close button; the MinX margin keeps it there as the width changes.
    mHelpButton->setFrameOrigin(
        QPointF(bounds().right() - 2 * mHelpButton->frame().width() - 3.0, bounds().top() + 1.5));
    addSubview(mHelpButton);

    mAuxiliaryImageView = auxiliaryIconView();
    mAuxiliaryImageView->setFrameOrigin(QPointF(36.0, bounds().top() + 2.5));
    addSubview(mAuxiliaryImageView);

    setTitleBarStyle(1);
}

void RVCollapsibleContainerView::awakeFromNib()
{
    // Style 0 hides the disclosure button, checkbox and icon; the disclosure button is still
    // centred on the bar, 1.5 above its middle, so a later style change shows it in place.
    setTitleBarStyle(0);
    const QRectF bar = titleBarRect();
    const double middle = bar.center().y();
    if (mCollapsingButton) {
        const QSizeF size = mCollapsingButton->frame().size();
        mCollapsingButton->setFrameOrigin(QPointF(bar.x() + 5.0, middle - 1.5 - size.height() / 2));
        mCollapsingButton->setState(mCollapsed ? pf::ControlState::Off : pf::ControlState::On);
    }
    if (mTitleCheckbox)
        mTitleCheckbox->setFrameOrigin(QPointF(bar.x() + 16.0, middle - mTitleCheckbox->frame().height() / 2));
    if (mClosingButton)
        mClosingButton->setHidden(true);
    mAllowsReordering = true;
}

RVCollapsibleContainerView::~RVCollapsibleContainerView()
{
    // The frame animation, timer and pending notice could otherwise call back into this view after
    // it is freed.
    if (auto animation = animations().value(QStringLiteral("frameSize")))
        animation->setDelegate(nullptr);
    if (mMoveTimer)
        mMoveTimer->cancel();
    if (mPendingConfigurationNotice)
        pf::RunLoop::main().cancel(mPendingConfigurationNotice);
    mDelegate = nullptr;
}

pf::View* RVCollapsibleContainerView::contentView() const
{
    return mContentView;
}

QList<pf::View*> RVCollapsibleContainerView::hostedViews() const
{
    return mContentView ? mContentView->subviews() : QList<pf::View*>{};
}

bool RVCollapsibleContainerView::isLastInStack() const
{
    // A top-level container is never last in a stack; this decides whether a collapsed pane draws
    // a bottom line.
    if (!mParentContainerView)
        return false;
    const QList<pf::View*> siblings = mParentContainerView->hostedViews();
    return !siblings.isEmpty() && siblings.last() == this;
}

// --- Properties

void RVCollapsibleContainerView::setTitle(const QString& title)
{
    mTitle = title;
    setNeedsDisplayInRect(titleBarRect());
}

void RVCollapsibleContainerView::setTitleBarStyle(int style)
{
    // Styles: 0 shows no disclosure button or icon; 1 shows both; 2 adds the checkbox, built once
    // and kept afterwards.
    if (style == mTitleBarStyle)
        return;
    mTitleBarStyle = style;
    if (style == 2 && !mTitleCheckbox) {
        mTitleCheckbox = new pf::Button;
        mTitleCheckbox->setButtonType(pf::ButtonType::Switch);
        mTitleCheckbox->setTitle(QString());
        mTitleCheckbox->setControlSize(pf::ControlSize::Small);
        QRectF frame = titleBarRect().adjusted(4.0, 4.0, -4.0, -4.0);
        // The checkbox follows the indent: with indent level 2 and an indent amount of 10 it
        // starts at x 36 and is 24 wide.
        frame.setX(double(mIndentLevel) * mIndentAmount + 16.0);
        frame.setWidth(24.0);
        mTitleCheckbox->setFrame(frame);
        addSubview(mTitleCheckbox);
    }
    if (mCollapsingButton)
        mCollapsingButton->setHidden(style == 0);
    if (mTitleCheckbox)
        mTitleCheckbox->setHidden(style != 2);
    // A style change never shows the help button: only setHelpButtonVisible does.
    if (mHelpButton && !mHelpButton->isHidden() && style == 0)
        mHelpButton->setHidden(true);
    if (mAuxiliaryImageView)
        mAuxiliaryImageView->setHidden(style == 0);
    // The content area is recomputed from titleBarHeight() after the style change.
    layOutContentArea();
}

void RVCollapsibleContainerView::layOutContentArea()
{
    if (!mContentView)
        return;
    const QRectF f = frame();
    mContentView->setFrame(QRectF(mContentInset, titleBarHeight() + mContentInset, f.width() - 2 * mContentInset,
                                  f.height() - titleBarHeight() - 2 * mContentInset));
}

void RVCollapsibleContainerView::setIndentationLevel(qint64 level)
{
    mIndentLevel = level;
    // Hosted containers are offset by this level times mIndentAmount, so they are rearranged now.
    arrangeSubviews();
}

void RVCollapsibleContainerView::setHighlightForDrag(bool highlighted)
{
    mHighlighted = highlighted;
    setNeedsDisplayInRect(titleBarRect());
}

QRectF RVCollapsibleContainerView::titleBarRect() const
{
    const QRectF b = bounds();
    return QRectF(b.x(), b.y(), b.width(), titleBarHeight());
}

// --- Hosting and layout

void RVCollapsibleContainerView::addViewToContent(pf::View* view)
{
    // Null views, a container without content view, and a view already hosted here are ignored, so
    // a view is never added twice.
    if (!view || !mContentView || view->superview() == mContentView)
        return;
    // Width is set to the content width and height rounded down to a whole point; arrangeSubviews
    // sets the position.
    view->setFrame(QRectF(view->frame().x(), view->frame().y(), mContentView->bounds().width(),
                          std::floor(view->frame().height())));
    view->setAutoresizingMask(view->autoresizingMask() | pf::ViewWidthSizable);
    if (mDelegate)
        mDelegate->containerViewWillAddSubview(*this, view);
    mContentView->addSubview(view);
    arrangeSubviews();
    setNeedsDisplay();
    // A hosted container gets its parent link, an indent one deeper and an identifier if it has
    // none; only once a container is hosted does this view take internal drags.
    if (auto* container = qobject_cast<RVCollapsibleContainerView*>(view)) {
        container->mParentContainerView = this;
        container->setIndentationLevel(mIndentLevel + 1);
        if (container->mIdentifier.isEmpty())
            container->mIdentifier = uniqueCVIdentifier();
        registerForDraggedTypes({kRVCollapsibleContainerViewInternalDragType});
    }
    if (mDelegate)
        mDelegate->containerViewDidAddSubview(*this, view);
}

void RVCollapsibleContainerView::removeViewFromContent(pf::View* view)
{
    // Only views hosted here are removed; the delegate hears before and after.
    if (!view || !mContentView || view->superview() != mContentView)
        return;
    if (mDelegate)
        mDelegate->containerViewWillRemoveSubview(*this, view);
    if (auto* container = qobject_cast<RVCollapsibleContainerView*>(view)) {
        container->mParentContainerView = nullptr;
        // The detached pane's checkbox stops sending its action.
        if (container->mTitleCheckbox)
            container->mTitleCheckbox->setTarget(nullptr);
    }
    // Removed views live on to the end of the event cycle, so a caller may add it elsewhere.
    view->removeFromSuperview();
    arrangeSubviews();
    setNeedsDisplay();
    if (mDelegate)
        mDelegate->containerViewDidRemoveSubview(*this, view);
}

void RVCollapsibleContainerView::removeAllContentViews()
{
    // hostedViews() returns a copy, so removing views while looping over it is fine; unlike
    // removeViewFromContent, no delegate call is made.
    for (pf::View* view : hostedViews()) {
        if (auto* container = qobject_cast<RVCollapsibleContainerView*>(view))
            container->mParentContainerView = nullptr;
        view->removeFromSuperview();
    }
    arrangeSubviews();
    setNeedsDisplay();
}

void RVCollapsibleContainerView::arrangeSubviewsWithAnimation(bool animate)
{
    // Hosted containers are indented by level·mIndentAmount and narrowed by as much; other views
    // take the full content width at x 0.
    const double level = double(mIndentLevel) * mIndentAmount;
    const double contentWidth = frame().width() - 2 * mContentInset;
    double y = 0;
    for (pf::View* view : hostedViews()) {
        const double height = view->frame().height();
        auto* container = qobject_cast<RVCollapsibleContainerView*>(view);
        const QRectF target =
            container ? QRectF(level, y, contentWidth - level, height) : QRectF(0, y, contentWidth, height);
        // Only containers slide; other views jump to their place.
        if (animate && container) {
            container->setAnimatedFrame(target);
        } else {
            // A pane still sliding would otherwise carry on to its old target.
            if (container)
                container->stopMoveAnimation();
            // The child's size notice must not arrange this container again meanwhile.
            const bool wasChanging = mIsChangingFrame;
            mIsChangingFrame = true;
            view->setFrame(target);
            mIsChangingFrame = wasChanging;
        }
        // Each view starts below the last plus the inset, rounded down: heights 40.5 and 30 with
        // inset 4 give tops 0 and 44, and y ends at 78, so mHeight becomes 78 + bar height + 4.
        y += std::floor(height + mContentInset);
    }
    mHeight = y + titleBarHeight() + mContentInset;
    // A collapsed container keeps its bar height; mHeight holds the size it will expand to.
    if (!mCollapsed)
        setFrameSize(QSizeF(frame().width(), mHeight));
}

void RVCollapsibleContainerView::setFrameSize(QSizeF size)
{
    // Re-entry guard: the parent's rearrangement and this container's own moves must not resize it
    // again.
    if (mIsChangingFrame)
        return;
    mIsChangingFrame = true;
    pf::View::setFrameSize(size);
    // The parent re-stacks its panes around the new size, and so on upward.
    if (mParentContainerView)
        mParentContainerView->containedViewFrameDidChange(this);
    notifyConfigurationChange();
    mIsChangingFrame = false;
}

void RVCollapsibleContainerView::containedViewFrameDidChange(RVCollapsibleContainerView*)
{
    // Ignored while this container is itself resizing or sliding.
    if (!mIsChangingFrame)
        arrangeSubviews();
}

void RVCollapsibleContainerView::notifyConfigurationChange()
{
    if (!mDelegate)
        return;
    // Each call cancels the pending notice and schedules a new one, so a burst of changes gives
    // one delegate call kConfigurationDelay after the last; with no delegate nothing is scheduled.
    if (mPendingConfigurationNotice)
        pf::RunLoop::main().cancel(mPendingConfigurationNotice);
    QPointer<RVCollapsibleContainerView> self(this);
    mPendingConfigurationNotice = pf::RunLoop::main().perform(
        [self] {
            // The container may be gone by the time the notice runs.
            if (!self)
                return;
            self->mPendingConfigurationNotice = 0;
            if (self->mDelegate)
                self->mDelegate->containerViewConfigurationDidChange(*self);
        },
        kConfigurationDelay);
}

// --- Collapsing and closing

void RVCollapsibleContainerView::setCollapsed(bool collapsed)
{
    // Setting the same state does nothing, so no animation starts.
    if (collapsed == mCollapsed)
        return;
    mCollapsed = collapsed;
    const QRectF current = frame();
    double target = 0;
    if (collapsed) {
        // Mid-animation heights are not the container's: keep the arranged one then.
        if (!pf::Animator::isAnimating(this, QStringLiteral("frameSize")))
            mHeight = current.height();
        target = titleBarHeight();
        if (mContentView)
            mContentView->setHidden(true);
    } else {
        if (mContentView)
            mContentView->setHidden(false);
        target = mHeight;
    }
    // The frame-size animation reports its end to animationDidStop, which tells the delegate.
    if (auto animation = animationForKey(QStringLiteral("frameSize")))
        animation->setDelegate(this);
    animator().setFrameSize(QSizeF(current.width(), target));
    // The disclosure button stays in step when the state is set in code.
    if (mCollapsingButton)
        mCollapsingButton->setState(collapsed ? pf::ControlState::Off : pf::ControlState::On);
}

void RVCollapsibleContainerView::animationDidStop(pf::Animation&, bool)
{
    if (!mDelegate)
        return;
    // Reports the state at the moment the animation stops, so a toggle during the animation
    // reports only the final state.
    if (mCollapsed)
        mDelegate->containerViewDidCollapse(*this);
    else
        mDelegate->containerViewDidUncollapse(*this);
}

void RVCollapsibleContainerView::scheduleArrange(double delay)
{
    QPointer<RVCollapsibleContainerView> self(this);
    // Deferred: the container may be freed before the call runs.
    pf::RunLoop::main().perform(
        [self] {
            if (self)
                self->arrangeSubviews();
        },
        delay);
}

void RVCollapsibleContainerView::collapseAll()
{
    for (pf::View* view : hostedViews()) {
        if (auto* container = qobject_cast<RVCollapsibleContainerView*>(view); container && !container->collapsed())
            container->setCollapsed(true);
    }
    // The rearrange waits kArrangeAfterCollapseAllDelay instead of running while the children are
    // still animating.
    scheduleArrange(kArrangeAfterCollapseAllDelay);
}

void RVCollapsibleContainerView::expandAll()
{
    for (pf::View* view : hostedViews()) {
        if (auto* container = qobject_cast<RVCollapsibleContainerView*>(view); container && container->collapsed())
            container->setCollapsed(false);
    }
    scheduleArrange(kArrangeAfterCollapseAllDelay);
}

void RVCollapsibleContainerView::collapseAction(const QVariant& sender)
{
    const pf::Event* current = pf::Application::shared()->currentEvent();
    const bool option = current && (current->modifierFlags & pf::AlternateKeyMask);
    // Option-click with a parent acts on all siblings: expand every one if this pane is collapsed,
    // else collapse every one.
    if (option && mParentContainerView) {
        if (mCollapsed)
            mParentContainerView->expandAll();
        else
            mParentContainerView->collapseAll();
        return;
    }
    auto* button = qobject_cast<pf::Button*>(sender.value<QObject*>());
    // A sender that is not a button, as in a call by name, falls back to the pane's own disclosure
    // button.
    if (!button)
        button = mCollapsingButton;
    if (button)
        setCollapsed(button->state() == pf::ControlState::Off);
}

void RVCollapsibleContainerView::doubleClickInTitleBar(const pf::Event&)
{
    setCollapsed(!mCollapsed);
}

void RVCollapsibleContainerView::closeAction(const QVariant&)
{
    // Going through the parent lets its delegate hear of the removal and the remaining panes close
    // up.
    if (mParentContainerView)
        mParentContainerView->removeViewFromContent(this);
    else
        removeFromSuperview();
}

// --- Title-bar controls

void RVCollapsibleContainerView::setCloseButton(pf::Button* button)
{
    if (mClosingButton == button)
        return;
    // The old button is owned: removed and deleted later, not at once.
    if (mClosingButton) {
        mClosingButton->removeFromSuperview();
        mClosingButton->deleteLater();
    }
    mClosingButton = button;
    if (!button)
        return;
    button->setTarget(this);
    button->setAction(QStringLiteral("closeAction:"));
    button->setAutoresizingMask(pf::ViewMinXMargin);
    addSubview(button);
    const QRectF bar = titleBarRect();
    // Placed 3 in from the right of the bar, centred vertically half a point low, and kept at the
    // right as the width changes.
    button->setFrameOrigin(
        QPointF(bar.right() - button->frame().width() - 3.0, bar.center().y() - button->frame().height() / 2 + 0.5));
}

void RVCollapsibleContainerView::setHelpButtonVisible(bool visible)
{
    if (mHelpButton)
        mHelpButton->setHidden(!visible);
}

void RVCollapsibleContainerView::setHelpButtonIcon(const pf::Ref<pf::Image>& image)
{
    if (mHelpButton)
        mHelpButton->setImage(image);
}

void RVCollapsibleContainerView::helpButtonInternalAction(const QVariant&)
{
    // The rect is in this view's coordinates, since it is a frame of one of its subviews.
    if (mDelegate && mHelpButton)
        mDelegate->containerViewShowHelpPopoverInRect(*this, mHelpButton->frame());
}

void RVCollapsibleContainerView::setAuxiliaryIcon(const pf::Ref<pf::Image>& image)
{
    if (mAuxiliaryImageView)
        mAuxiliaryImageView->setImage(image);
}

// --- Drawing

double RVCollapsibleContainerView::bodyCornerRadius() const
{
    const QRectF b = centerScanRect(bounds());
    // The radius is capped at half the rect's width and height and never negative: a radius of 8
    // in a rect 12 tall gives 6.
    const double radius = std::min({mCornerRadius, b.width() / 2, b.height() / 2});
    return radius > 0 ? radius : 0;
}

pf::Ref<pf::BezierPath> RVCollapsibleContainerView::bodyPath() const
{
    // Only the two top corners (minimum y in this flipped view) are rounded.
    return bezierPathWithRoundedRect(centerScanRect(bounds()), bodyCornerRadius(),
                                     kRoundMinXMinYCorner | kRoundMaxXMinYCorner);
}

pf::Ref<pf::BezierPath> RVCollapsibleContainerView::zigZagEdgeInRect(const QRectF& rect)
{
    // The count of zigzag segments is rounded up to even so the edge ends on the right: a height
    // of 35 gives 3, then 4, with points every 8.75 alternating left, right, left, right. Under 10
    // tall the count is 0 and the shape becomes a triangle.
    int n = int(std::floor(rect.height() / 10.0));
    if (n % 2 == 1)
        ++n;
    auto path = std::make_shared<pf::BezierPath>();
    path->moveTo(QPointF(rect.right(), rect.top()));
    for (int i = 1; i <= n; ++i) {
        const double y = rect.top() + i * rect.height() / n;
        path->lineTo(QPointF(i % 2 == 1 ? rect.left() : rect.right(), y));
    }
    // The shape is closed along the left edge, so filling it colours the area left of the zigzag.
    path->lineTo(QPointF(rect.left(), rect.bottom()));
    path->lineTo(QPointF(rect.left(), rect.top()));
    path->closePath();
    path->setLineWidth(0.5);
    return path;
}

void RVCollapsibleContainerView::drawRect(const QRectF&)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    QPainter& painter = context->painter();
    const auto body = bodyPath();
    const QPainterPath shape = body->toQPainterPath();
    painter.save();
    // Background, strips and title bar are clipped to the rounded body.
    painter.setClipPath(shape, Qt::IntersectClip);
    if (mBackgroundColour.isValid())
        painter.fillPath(shape, mBackgroundColour.qColor());
    if (mIndentLevel > 0) {
        const QColor strip = indentationStripColour().qColor();
        for (pf::View* view : hostedViews()) {
            auto* container = qobject_cast<RVCollapsibleContainerView*>(view);
            if (!container || container->indentationLevel() <= 0)
                continue;
            // Child frames are in content-view coordinates; the strip starts at this view's left
            // edge at the child's top and is (child level − 1)·mIndentAmount wide.
            const double top = convertPointFromView(container->frame().topLeft(), mContentView).y();
            const QRectF rect(bounds().left(), top, double(container->indentationLevel() - 1) * mIndentAmount,
                              container->frame().height());
            painter.fillPath(zigZagEdgeInRect(rect)->toQPainterPath(), strip);
        }
    }
    if (mTitleBarStyle != 0)
        drawTitleBar(titleBarRect());
    painter.restore();
    // The border is stroked after restore, so the clip does not cut off its outer half.
    if (mBorderWidth > 0)
        painter.strokePath(shape, QPen(VNQLControlFrameColour().qColor(), mBorderWidth));
}

double RVCollapsibleContainerView::titleInset(const QRectF& bar) const
{
    // The centred title keeps clear of the controls shown in the bar on either side (the
    // checkbox and icon of a style component reach past the usual inset).
    double inset = kTitleInset;
    for (pf::View* control : std::initializer_list<pf::View*>{mCollapsingButton, mTitleCheckbox, mAuxiliaryImageView,
                                                              mHelpButton, mClosingButton}) {
        if (!control || control->isHidden() || !control->frame().intersects(bar))
            continue;
        if (control == mAuxiliaryImageView && !mAuxiliaryImageView->image())
            continue; // an icon not given takes no room
        const QRectF frame = control->frame();
        if (frame.center().x() < bar.center().x())
            inset = std::max(inset, frame.right() + 4.0 - bar.left());
        else
            inset = std::max(inset, bar.right() - frame.left() + 4.0);
    }
    // Example: a bar 300 wide with a help button at x 260 gives max(28, 300 − 260 + 4) = 44; a
    // disclosure button ending at 15 needs only 19, so 28 stands there. The inset is capped at
    // half the bar.
    return std::min(inset, bar.width() / 2);
}

void RVCollapsibleContainerView::drawTitleBar(const QRectF& r)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    QPainter& painter = context->painter();
    // Precedence: drag highlight, then shiny gradient, then gradient, then flat colour.
    if (mHighlighted)
        painter.fillRect(r, titlebarHighightColour().qColor());
    else if (mDrawShinyGradient)
        CGContextDrawShinyGradient(&painter, r, pf::Color(mTitleBarColour.qColor().toRgb()), isFlipped());
    else if (mTitleBarGradient)
        mTitleBarGradient->drawInRect(painter, r, -90.0);
    else
        painter.fillRect(r, mTitleBarColour.qColor());

    if (!mTitle.isEmpty()) {
        const pf::AttributedString text(mTitle, titleAttributes());
        const double inset = titleInset(r);
        QRectF textRect = r.adjusted(inset, 1.0, -inset, -1.0);
        const double textHeight = pf::StringDrawing::size(text).height();
        // With the 1-point top inset, a 20-high bar and 14-high text put the text 4 below the
        // bar's top.
        textRect.setTop(textRect.top() + (r.height() - textHeight) / 2);
        pf::StringDrawing::draw(painter, text, textRect);
    }

    painter.save();
    painter.setPen(QPen(VNQLLightControlFrameColour().qColor(), 0.25));
    // A collapsed last pane draws a bottom line; the top line is drawn only when no border is
    // stroked.
    if (mCollapsed && isLastInStack())
        painter.drawLine(QPointF(r.left(), r.bottom() - 0.5), QPointF(r.right(), r.bottom() - 0.5));
    if (mBorderWidth == 0)
        painter.drawLine(QPointF(r.left(), r.top() + 0.5), QPointF(r.right(), r.top() + 0.5));
    painter.restore();
}

// --- Configuration

QByteArray RVCollapsibleContainerView::configurationData()
{
    // A container from an interface file may have no identifier yet; it needs one to be found.
    if (mIdentifier.isEmpty())
        mIdentifier = uniqueCVIdentifier();
    QVariantMap configuration{
        {kIdentKey, mIdentifier},
        {kFrameKey, RVRectString::stringFromRect(frame())},
        {kCollapsedKey, mCollapsed},
    };
    // The title is saved only when there is one; restoring reads a missing title as empty.
    if (!mTitle.isEmpty())
        configuration.insert(kTitleKey, mTitle);
    QVariantList subviews;
    for (pf::View* view : hostedViews()) {
        // Only hosted containers are saved, each as its own XML data nested in the list; other
        // views are not saved.
        if (auto* container = qobject_cast<RVCollapsibleContainerView*>(view))
            subviews.append(container->configurationData());
    }
    configuration.insert(kSubviewsKey, subviews);
    return pf::PropertyList::data(configuration, pf::PropertyListFormat::XML);
}

void RVCollapsibleContainerView::restoreFromConfigurationData(const QByteArray& data)
{
    const QVariant parsed = pf::PropertyList::value(data);
    // Data that is not a dictionary leaves everything as it was.
    if (parsed.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap configuration = parsed.toMap();
    // All hosted views are removed, non-containers too, before the saved children are rebuilt.
    removeAllContentViews();
    const QString identifier = configuration.value(kIdentKey).toString();
    if (!identifier.isEmpty())
        mIdentifier = identifier;
    else if (mIdentifier.isEmpty())
        mIdentifier = uniqueCVIdentifier();
    mTitle = configuration.value(kTitleKey).toString();
    QRectF savedFrame;
    // Only the saved height is used, as the expanded height; position and width come from the
    // current layout. An unreadable frame leaves mHeight as it was.
    if (RVRectString::rectFromString(configuration.value(kFrameKey).toString(), &savedFrame))
        mHeight = savedFrame.height();
    setCollapsed(pf::variantToBool(configuration.value(kCollapsedKey)));
    for (const QVariant& element : configuration.value(kSubviewsKey).toList()) {
        // Each child starts at a placeholder 100×100, is added (taking parent, indent and a new
        // identifier) and then restored, which puts back its saved identifier and height.
        auto* container = new RVCollapsibleContainerView(QRectF(0, 0, 100, 100));
        addViewToContent(container);
        container->restoreFromConfigurationData(element.toByteArray());
    }
    arrangeSubviews();
}

RVCollapsibleContainerView* RVCollapsibleContainerView::subcontainerWithCVIdentifier(const QString& identifier) const
{
    // Depth first: each child is checked before its own subtree, and the first match wins; this
    // container itself is not checked.
    for (pf::View* view : hostedViews()) {
        auto* container = qobject_cast<RVCollapsibleContainerView*>(view);
        if (!container)
            continue;
        if (container->cvident() == identifier)
            return container;
        if (auto* found = container->subcontainerWithCVIdentifier(identifier))
            return found;
    }
    return nullptr;
}

QString RVCollapsibleContainerView::description() const
{
    return QStringLiteral("%1 '%2'").arg(pf::View::description(), mTitle);
}

// --- Events

void RVCollapsibleContainerView::mouseDown(const pf::Event& event)
{
    const QPointF point = convertPointFromView(event.locationInWindow, nullptr);
    // Remembered for mouseDragged: only a press in the title bar may start a drag.
    mPressInTitleBar = titleBarRect().contains(point);
    if (event.clickCount == 2 && mPressInTitleBar)
        doubleClickInTitleBar(event);
}

void RVCollapsibleContainerView::mouseDragged(const pf::Event& event)
{
    const QPointF point = convertPointFromView(event.locationInWindow, nullptr);
    if (mPressInTitleBar && mAllowsReordering && titleBarRect().contains(point)) {
        // One drag per press: the drag runs its own loop until the drop.
        mPressInTitleBar = false;
        dragViewTitleBarWithEvent(event);
    }
}

// --- Drag reordering

RVCollapsibleContainerView* RVCollapsibleContainerView::draggingView()
{
    return draggingViewSlot();
}

void RVCollapsibleContainerView::setDraggingView(RVCollapsibleContainerView* view)
{
    draggingViewSlot() = view;
}

void RVCollapsibleContainerView::dragViewTitleBarWithEvent(const pf::Event& event)
{
    // The drag is run by the parent, and only when the parent allows reordering.
    if (mParentContainerView && mParentContainerView->allowsReordering())
        mParentContainerView->dragContainerSubview(this, event);
}

void RVCollapsibleContainerView::dragContainerSubview(RVCollapsibleContainerView* view, const pf::Event& event)
{
    if (!view)
        return;
    // The slot is set before the session starts so the drop target can find the pane; the picture
    // is taken before the pane is hidden.
    setDraggingView(view);
    const QPixmap image = QPixmap::fromImage(view->cacheDisplayInRect(view->bounds()));
    pf::Ref<pf::Pasteboard> pasteboard = pf::Pasteboard::drag();
    pasteboard->declareTypes({kRVCollapsibleContainerViewInternalDragType}, this);
    // The pasteboard carries only a marker of the internal type; the pane itself is found through
    // draggingView().
    pasteboard->setString(QStringLiteral("A"), kRVCollapsibleContainerViewInternalDragType);
    // Hidden for the length of the drag, leaving a gap where it was.
    view->setHidden(true);
    // The picture covers the pane where it was.
    const QPoint paneTopLeft = view->mapTo(this, QPoint(0, 0));
    const QPoint pointer = mapFromGlobal(QCursor::pos());
    QPointer<RVCollapsibleContainerView> pane(view);
    pf::DraggingSession::begin(this, pasteboard, this, image, paneTopLeft - pointer, event);
    // The drag may have freed the pane; only a pane still alive is shown again.
    if (pane)
        pane->setHidden(false);
}

unsigned RVCollapsibleContainerView::draggingSourceOperationMask(pf::DraggingContext)
{
    return pf::DragOperationGeneric;
}

void RVCollapsibleContainerView::draggingSessionEnded(pf::DraggingSession&, QPointF, unsigned operation)
{
    // Nothing may keep pointing at a pane after its drag.
    setDraggingView(nullptr);
    // When nothing was dropped, the panes slide back into their places.
    if (operation == pf::DragOperationNone)
        arrangeSubviewsWithAnimation(true);
}

RVCollapsibleContainerView* RVCollapsibleContainerView::draggingSourceContainer(const pf::DraggingInfo& info) const
{
    return dynamic_cast<RVCollapsibleContainerView*>(info.draggingSource());
}

bool RVCollapsibleContainerView::canAcceptDragFrom(const pf::DraggingInfo& info) const
{
    RVCollapsibleContainerView* source = draggingSourceContainer(info);
    // Own drags are always taken; another container's only when such drags are allowed, both are
    // of exactly the same class and they share a window.
    if (source == this)
        return true;
    if (!mAllowsDragsFromOtherViews || !source)
        return false;
    return source->objClass().isSubclassOf(objClass()) && objClass().isSubclassOf(source->objClass())
        && source->window() == window();
}

unsigned RVCollapsibleContainerView::draggingEntered(const pf::DraggingInfo& info)
{
    if (draggingSourceContainer(info) == this) {
        setHighlightForDrag(true);
        return pf::DragOperationGeneric;
    }
    if (!canAcceptDragFrom(info)) {
        setHighlightForDrag(false);
        return pf::DragOperationNone;
    }
    // Room for the pane from elsewhere.
    const double paneHeight = draggingView() ? draggingView()->frame().height() : 0.0;
    // A pane from elsewhere needs room: this container grows by its height.
    setFrameSize(QSizeF(frame().width(), frame().height() + paneHeight));
    setHighlightForDrag(true);
    return pf::DragOperationGeneric;
}

unsigned RVCollapsibleContainerView::draggingUpdated(const pf::DraggingInfo& info)
{
    if (!canAcceptDragFrom(info))
        return pf::DragOperationNone;
    const QPointF p = convertPointFromView(info.draggingLocation(), nullptr);
    // Near the top or bottom margin, the view scrolls just past that edge.
    if (p.y() < kAutoscrollMargin)
        scrollRectToVisible(QRectF(0, -kAutoscrollMargin, 1, 1));
    else if (p.y() > bounds().bottom() - kAutoscrollMargin)
        scrollRectToVisible(QRectF(0, bounds().bottom() + kAutoscrollMargin, 1, 1));
    const double gap = draggingView() ? draggingView()->frame().height() : 0.0;
    // The gap is the dragged pane's height.
    mInsertionIndex = arrangeSubviewsForDraggingLocation(p, gap, draggingSourceContainer(info) != this);
    return pf::DragOperationGeneric;
}

quint64 RVCollapsibleContainerView::arrangeSubviewsForDraggingLocation(QPointF point, double gap, bool)
{
    // The first reorderable visible pane whose middle (in this view's coordinates) lies below the
    // pointer is pushed down by the gap and becomes the insertion index; kNotFound means below
    // them all. Panes close up without the inset gaps meanwhile.
    quint64 index = kNotFound;
    bool found = false;
    double y = 0;
    // The hosted views sit in the content area, below the title bar and the inset.
    const double contentTop = titleBarHeight() + mContentInset;
    const QList<pf::View*> views = hostedViews();
    for (int i = 0; i < views.size(); ++i) {
        pf::View* view = views.at(i);
        if (view->isHidden())
            continue;
        QRectF f = view->frame();
        // The first mIgnoredViewCount views never move and never take the index.
        const bool reorderable = quint64(i) >= mIgnoredViewCount;
        if (!found && reorderable && contentTop + f.y() + f.height() / 2 > point.y()) {
            f.moveTop(y + gap);
            // The index counts hidden views, so it is a position in hostedViews(): with the
            // content top at 24, panes 40 high at y 0 and 44, and the pointer at y 60, the first
            // middle (44) is above it and the second (88) below, so the index is 1.
            index = quint64(i);
            found = true;
        } else {
            f.moveTop(y);
        }
        if (reorderable) {
            if (auto* container = qobject_cast<RVCollapsibleContainerView*>(view))
                container->setAnimatedFrame(f);
            else
                view->setFrame(f);
        }
        y = f.y() + f.height();
    }
    return index;
}

void RVCollapsibleContainerView::draggingExited(const pf::DraggingInfo* info)
{
    if (info && canAcceptDragFrom(*info) && draggingSourceContainer(*info) != this)
        arrangeSubviewsWithAnimation(true);
    setHighlightForDrag(false);
}

bool RVCollapsibleContainerView::prepareForDragOperation(const pf::DraggingInfo& info)
{
    setHighlightForDrag(false);
    RVCollapsibleContainerView* source = draggingSourceContainer(info);
    // A foreign drop is taken if the drag can be accepted at all.
    if (source != this)
        return canAcceptDragFrom(info);
    const QList<pf::View*> views = hostedViews();
    const qsizetype own = views.indexOf(draggingView());
    // The hidden pane is skipped when indices are handed out, so own + 1 is the slot it left: such
    // a drop, or a pane not found here, moves nothing, so the panes are put back and the drop
    // refused.
    if (own < 0 || mInsertionIndex == quint64(own + 1)) {
        draggingExited(&info);
        arrangeSubviews();
        return false;
    }
    return true;
}

bool RVCollapsibleContainerView::performDragOperation(const pf::DraggingInfo& info)
{
    QPointer<RVCollapsibleContainerView> pane = draggingView();
    // Cleared first, so nothing points at the pane after the drop, even a refused one.
    setDraggingView(nullptr);
    if (!pane || !mContentView)
        return false;
    RVCollapsibleContainerView* source = draggingSourceContainer(info);
    const bool foreign = source != this && canAcceptDragFrom(info);
    if (foreign) {
        const quint64 count = quint64(hostedViews().size());
        // Below every pane means the end, as within a container.
        const quint64 proposed = mInsertionIndex == kNotFound ? count : mInsertionIndex;
        // The delegate sees the index without the ignored views: 5 hosted views, kNotFound and
        // mIgnoredViewCount 1 give 5, reported as 4.
        const int reported = int(proposed - std::min(proposed, mIgnoredViewCount));
        if (mDelegate && !mDelegate->containerViewWillAcceptDroppedView(*this, pane, reported)) {
            // Refused: close the gap here; the source slides its panes back.
            mInsertionIndex = kNotFound;
            arrangeSubviewsWithAnimation(true);
            return false;
        }
        pane->setHidden(false);
        // The pane leaves its old container and is appended here before being moved to its slot.
        if (RVCollapsibleContainerView* old = pane->parentContainerView())
            old->removeViewFromContent(pane);
        addViewToContent(pane);
    }
    QList<pf::View*> views = hostedViews();
    const qsizetype s = views.indexOf(pane.data());
    if (s < 0)
        pf::AssertionHandler::current().handleFailure(
            "RVCollapsibleContainerView", 1290, QStringLiteral("bad state: dragging view is not among the subviews"),
            false);
    quint64 insertion = mInsertionIndex == kNotFound ? quint64(views.size()) : mInsertionIndex;
    // The index counts the pane at its old place; removing it first shifts later slots by one:
    // views A, P, B, C with P at 1 and insertion 3 give index 2, and so A, B, P, C.
    if (quint64(s) < insertion)
        --insertion;
    mInsertionIndex = insertion;
    if (insertion == quint64(s)) {
        arrangeSubviews();
        // A pane taken in from another container did move, though it stays last here.
        return foreign;
    }
    views.removeAt(s);
    views.insert(qsizetype(insertion), pane.data());
    mContentView->setSubviews(views);
    arrangeSubviews();
    notifyConfigurationChange();
    if (mDelegate)
        mDelegate->containerViewDidMoveSubview(*this, pane, int(insertion - std::min(insertion, mIgnoredViewCount)));
    return true;
}

void RVCollapsibleContainerView::setAnimatedFrame(const QRectF& target)
{
    // A move already under way is only retargeted: it keeps its start and the current progress and
    // heads for the new target.
    if (!mMoveTimer && target != frame()) {
        mSrcFrame = frame();
        mMoveTimer = RVOneShotEffectTimer::oneShotWithTime(kMoveDuration, this, mLiveness);
        // The flag stays set for the whole move, so child size notices do not rearrange this
        // container meanwhile.
        mIsChangingFrame = true;
    }
    mDestFrame = target;
}

void RVCollapsibleContainerView::stopMoveAnimation()
{
    if (!mMoveTimer)
        return;
    mMoveTimer->cancel();
    mMoveTimer.reset();
    mIsChangingFrame = false;
}

void RVCollapsibleContainerView::oneShotHasReached(double t)
{
    // Linear in t: a move from y 0 to y 40 is at y 10 when t is 0.25. Only the origin is applied;
    // size is not animated here.
    const QRectF step(mSrcFrame.x() + (mDestFrame.x() - mSrcFrame.x()) * t,
                      mSrcFrame.y() + (mDestFrame.y() - mSrcFrame.y()) * t,
                      mSrcFrame.width() + (mDestFrame.width() - mSrcFrame.width()) * t,
                      mSrcFrame.height() + (mDestFrame.height() - mSrcFrame.height()) * t);
    if (step != frame())
        setFrameOrigin(step.topLeft());
}

void RVCollapsibleContainerView::oneShotComplete()
{
    mMoveTimer.reset();
    mIsChangingFrame = false;
    // The move ends exactly on the target, whatever the last step reached.
    setFrameOrigin(mDestFrame.topLeft());
}
