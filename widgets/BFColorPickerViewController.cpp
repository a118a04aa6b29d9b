/*
 * Builds the popover's content view and keeps the shared colour panel in step with the tab bar.
 * loadView puts away a visible panel and deactivates colour wells, then takes the panel with alpha
 * on. It builds one tab per panel mode, with its icon and tooltip, and borrows the panel's picker
 * widget under the bar. When the user picks a tab, the delegate callback turns the tab index back
 * into the panel's mode item and applies it. The destructor clears the panel's target.
 */
#include "widgets/BFColorPickerViewController.h"

#include "widgets/BFColorPickerPopoverView.h"
#include "widgets/BFIconTabBar.h"

#include "platform/ui/ColorPanel.h"
#include "platform/ui/ColorPanelModeItem.h"
#include "platform/ui/ColorWell.h"

PF_DEFINE_CLASS(BFColorPickerViewController, pf::ViewController)
{
}

BFColorPickerViewController::~BFColorPickerViewController()
{
    if (mColorPanel)
        mColorPanel->setTarget(nullptr);
}

void BFColorPickerViewController::loadView()
{
    auto* view = new BFColorPickerPopoverView(QRectF(0, 0, kWidth, kHeight));
    const double W = kWidth;
    const double H = kHeight;
    if (pf::ColorPanel::sharedExists() && pf::ColorPanel::shared()->isVisible()) {
        pf::ColorPanel::shared()->orderOut();
        pf::ColorWell::deactivateAll();
    }
    mColorPanel = pf::ColorPanel::shared();
    mColorPanel->setShowsAlpha(true);

    QList<pf::Ref<BFIconTabBarItem>> items;
    // If no mode matches the panel's selected identifier, the first tab is selected.
    int selected = 0;
    const QString selectedIdentifier = mColorPanel->selectedItemIdentifier();
    const QList<pf::Ref<pf::ColorPanelModeItem>> modes = mColorPanel->modeItems();
    for (qsizetype i = 0; i < modes.size(); ++i) {
        const QIcon icon = modes[i]->image();
        const pf::Ref<pf::Image> image =
            icon.isNull() ? nullptr : pf::Image::fromQImage(icon.pixmap(24, 24).toImage(), QSizeF(24, 24));
        items.append(BFIconTabBarItem::itemWithIcon(image, modes[i]->toolTip()));
        if (modes[i]->itemIdentifier() == selectedIdentifier)
            selected = int(i);
    }
    // The bar's frame sits at the top edge of the 400-point view, from y 366 to 400. The
    // autoresizing mask keeps it full width and lets the margin below it stretch.
    auto* tabBar = new BFIconTabBar(QRectF(0, H - kTabBarHeight, W, kTabBarHeight));
    tabBar->setDelegate(this);
    tabBar->setItems(items);
    tabBar->setAutoresizingMask(pf::ViewWidthSizable | pf::ViewMinYMargin);
    // setItems has already selected tab 0. This call moves the selection to the panel's current
    // mode. Selection set from code is not reported, so the mode is not re-applied.
    if (!items.isEmpty())
        tabBar->selectIndex(selected);
    view->addSubview(tabBar);
    mTabbar = tabBar;

    mColorPanelView = mColorPanel->pickerView();
    view->setPickerView(mColorPanelView, kTabBarHeight);
    setView(view);
}

void BFColorPickerViewController::tabBarChangedSelection(BFIconTabBar& tabBar)
{
    const int index = tabBar.selectedIndex();
    // -1 means no tab is selected.
    if (index == -1 || !mColorPanel)
        return;
    const QList<pf::Ref<pf::ColorPanelModeItem>> modes = mColorPanel->modeItems();
    // The mode list is fetched again, so an index past its current end is ignored.
    if (index >= modes.size())
        return;
    const pf::Ref<pf::ColorPanelModeItem> item = modes[index];
    const QString action = item->action();
    // A mode that names an action the panel handles gets that action. Any other mode is simply
    // selected.
    if (!action.isEmpty() && mColorPanel->respondsTo(action))
        mColorPanel->perform(action, {pf::toVariant(item)});
    else
        mColorPanel->selectMode(pf::toVariant(item));
}
