/*
 * Implements a menu-backed choice button that holds a Menu and an index, m_selected, into it, and
 * keeps the two consistent as items are inserted, removed or replaced. Each mutator first shifts
 * m_selected to follow moved items. It then calls ensureSelection, which in pop-up form picks the
 * first non-separator when nothing is selected, and synchronizeTitleAndSelectedItem, which marks
 * the selected item on and requests a redraw. A click pops the menu up at the button's corner, and
 * itemChosen turns the choice into a selection and an action.
 */
#include "platform/ui/PopUpButton.h"

#include "platform/foundation/Variant.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionComboBox>

// Registers these properties and methods under the given names for lookup by name; members not
// listed here are not registered.
PF_DEFINE_CLASS_NAMED(pf::PopUpButton, pf::Control, "pf::PopUpButton")
{
    b.property("indexOfSelectedItem", &pf::PopUpButton::indexOfSelectedItem);
    b.property("titleOfSelectedItem", &pf::PopUpButton::titleOfSelectedItem);
    b.property("title", &pf::PopUpButton::title);
    b.method("selectItemAtIndex:", &pf::PopUpButton::selectItemAtIndex);
    b.method("selectItemWithTag:", &pf::PopUpButton::selectItemWithTag);
    b.method("indexOfItemWithRepresentedObject:", &pf::PopUpButton::indexOfItemWithRepresentedObject);
}

namespace pf {

// Starts with a fresh empty menu, so m_menu is never null; setMenu keeps that rule.
PopUpButton::PopUpButton(QWidget* parent, bool pullsDown)
    : Control(parent), m_menu(Menu::make()), m_pullsDown(pullsDown)
{
}

void PopUpButton::setPullsDown(bool pullsDown)
{
    m_pullsDown = pullsDown;
    // Pulling down, nothing is selected until an item is chosen.
    if (pullsDown)
        m_selected = -1;
    // Switching to pop-up form keeps any existing selection, and with none picks the first
    // non-separator item.
    ensureSelection();
    synchronizeTitleAndSelectedItem();
}

void PopUpButton::setMenu(const Ref<Menu>& menu)
{
    m_menu = menu ? menu : Menu::make();
    m_selected = -1;
    // The first item already marked on becomes the selection. For example, with items 0 and 2 on,
    // item 0 is selected and, in pop-up form, synchronizing then turns item 2 off.
    for (int i = 0; i < m_menu->numberOfItems(); ++i) {
        if (m_menu->itemAtIndex(i)->state() == ControlState::On) {
            m_selected = i;
            break;
        }
    }
    ensureSelection();
    synchronizeTitleAndSelectedItem();
}

bool PopUpButton::autoenablesItems() const
{
    return m_menu->autoenablesItems();
}
void PopUpButton::setAutoenablesItems(bool autoenables)
{
    m_menu->setAutoenablesItems(autoenables);
}

// --- Items

int PopUpButton::numberOfItems() const
{
    return m_menu->numberOfItems();
}

QList<MenuItem*> PopUpButton::itemArray() const
{
    QList<MenuItem*> items;
    for (const Ref<MenuItem>& item : m_menu->items())
        items.append(item.get());
    return items;
}

QStringList PopUpButton::itemTitles() const
{
    QStringList titles;
    for (const Ref<MenuItem>& item : m_menu->items())
        titles.append(item->title());
    return titles;
}

MenuItem* PopUpButton::itemAtIndex(int index) const
{
    return m_menu->itemAtIndex(index);
}
MenuItem* PopUpButton::itemWithTitle(const QString& title) const
{
    return m_menu->itemWithTitle(title);
}

MenuItem* PopUpButton::addItemWithTitle(const QString& title)
{
    // Appends by inserting at the end, so the same moving rule for a repeated title applies.
    return insertItemWithTitle(title, numberOfItems());
}

void PopUpButton::addItemsWithTitles(const QStringList& titles)
{
    for (const QString& title : titles)
        addItemWithTitle(title);
}

MenuItem* PopUpButton::insertItemWithTitle(const QString& title, int index)
{
    // As on the platform, a title already there moves instead of appearing twice.
    const int existing = indexOfItemWithTitle(title);
    if (existing >= 0) {
        // If the moved item was the selected one, this removal drops the selection, and in pop-up
        // form ensureSelection has already picked the first non-separator before the reinsert.
        removeItemAtIndex(existing);
        // Removal shifts later items left, so a target past the old spot moves back one. For
        // example, with titles A, B, C, inserting B at 3 removes B at 1, the target becomes 2, and
        // the result is A, C, B.
        if (existing < index)
            --index;
    }
    // Clamped so an out-of-range index prepends or appends instead of failing.
    index = std::clamp(index, 0, numberOfItems());
    Ref<MenuItem> item = MenuItem::make(title);
    m_menu->insertItem(item, index);
    // The selected item moves one place right when the new item goes in at or before it.
    if (m_selected >= index)
        ++m_selected;
    ensureSelection();
    synchronizeTitleAndSelectedItem();
    return item.get();
}

void PopUpButton::removeItemAtIndex(int index)
{
    if (index < 0 || index >= numberOfItems())
        return;
    m_menu->removeItemAtIndex(index);
    // Removing the selected item clears the selection, which ensureSelection may refill; removing
    // an item before it shifts the index down.
    if (m_selected == index)
        m_selected = -1;
    else if (m_selected > index)
        --m_selected;
    ensureSelection();
    synchronizeTitleAndSelectedItem();
}

void PopUpButton::removeAllItems()
{
    m_menu->removeAllItems();
    // No ensureSelection here, because with no items there is nothing to pick; the next insert
    // makes the choice.
    m_selected = -1;
    synchronizeTitleAndSelectedItem();
}

int PopUpButton::indexOfItem(const MenuItem* item) const
{
    return m_menu->indexOfItem(item);
}
int PopUpButton::indexOfItemWithTag(int tag) const
{
    return m_menu->indexOfItemWithTag(tag);
}
int PopUpButton::indexOfItemWithTitle(const QString& title) const
{
    return m_menu->indexOfItemWithTitle(title);
}

int PopUpButton::indexOfItemWithRepresentedObject(const QVariant& object) const
{
    return m_menu->indexOfItemWithRepresentedObject(object);
}

// --- Selection

MenuItem* PopUpButton::selectedItem() const
{
    return itemAtIndex(m_selected);
}
int PopUpButton::indexOfSelectedItem() const
{
    return m_selected;
}

QString PopUpButton::titleOfSelectedItem() const
{
    MenuItem* item = selectedItem();
    return item ? item->title() : QString();
}

void PopUpButton::selectIndex(int index)
{
    MenuItem* item = itemAtIndex(index);
    // A separator, or an index with no item, becomes -1. The base Control::setObjectValue is
    // called rather than this class's override, which would call selectIndex again.
    m_selected = item && !item->isSeparatorItem() ? index : -1;
    Control::setObjectValue(m_selected);
    synchronizeTitleAndSelectedItem();
}

void PopUpButton::selectItemAtIndex(int index)
{
    selectIndex(index);
}
void PopUpButton::selectItem(MenuItem* item)
{
    selectIndex(item ? indexOfItem(item) : -1);
}

bool PopUpButton::selectItemWithTag(int tag)
{
    const int index = indexOfItemWithTag(tag);
    if (index < 0)
        return false;
    selectIndex(index);
    return true;
}

void PopUpButton::ensureSelection()
{
    // A pop-up always shows a choice once it has items.
    if (m_pullsDown || m_selected >= 0)
        return;
    // Pull-down form never auto-selects. A menu holding only separators keeps -1.
    for (int i = 0; i < numberOfItems(); ++i) {
        if (!itemAtIndex(i)->isSeparatorItem()) {
            m_selected = i;
            Control::setObjectValue(m_selected);
            return;
        }
    }
}

void PopUpButton::synchronizeTitleAndSelectedItem()
{
    // In pull-down form, item states are left as the caller set them.
    if (!m_pullsDown) {
        for (int i = 0; i < numberOfItems(); ++i)
            itemAtIndex(i)->setState(i == m_selected ? ControlState::On : ControlState::Off);
    }
    setNeedsDisplay(true);
}

QString PopUpButton::title() const
{
    if (m_pullsDown) {
        // Pull-down form shows the first item's title whatever is selected, and an empty string
        // when there are no items.
        MenuItem* first = itemAtIndex(0);
        return first ? first->title() : QString();
    }
    return titleOfSelectedItem();
}

void PopUpButton::setObjectValue(const QVariant& value)
{
    // An invalid variant clears the selection. Otherwise toInt is used, so a value that does not
    // convert gives 0.
    selectIndex(value.isValid() ? value.toInt() : -1);
}

void PopUpButton::sizeToFit()
{
    const QFontMetricsF metrics(font());
    double width = 0;
    for (const QString& title : itemTitles())
        width = std::max(width, metrics.horizontalAdvance(title));
    // Width is the widest title plus a fixed 40, and height is one line plus 8. For example,
    // titles measuring 57.3 and 80.6 give ceil(120.6) = 121 wide.
    setFrameSize(QSizeF(std::ceil(width + 40), std::ceil(metrics.height() + 8)));
}

// --- Clicks

void PopUpButton::mouseDown(const Event&)
{
    performClick();
}

void PopUpButton::performClick(const QVariant&)
{
    // A disabled or empty button ignores the click.
    if (!isEnabled() || numberOfItems() == 0)
        return;
    // Pulling down, the title item is not a choice: it is hidden while the menu shows.
    MenuItem* titleItem = m_pullsDown ? itemAtIndex(0) : nullptr;
    // The title item's own hidden flag is remembered so it is restored afterwards, not forced
    // visible.
    const bool titleWasHidden = titleItem && titleItem->isHidden();
    if (titleItem)
        titleItem->setHidden(true);
    highlight(true);
    QPointer<PopUpButton> self(this);
    const QRectF b = bounds();
    // Both corners are the visual bottom-left: flipped bounds grow downward, so it is bottomLeft;
    // otherwise y grows upward and the low-y corner is topLeft.
    const QPointF corner = boundsToWidgetTransform().map(isFlipped() ? b.bottomLeft() : b.topLeft());
    // This local reference keeps the menu alive during popUp even if the button replaces m_menu
    // meanwhile.
    Ref<Menu> menu = m_menu;
    MenuItem* chosen = menu->popUp(mapToGlobal(corner.toPoint()));
    if (titleItem)
        titleItem->setHidden(titleWasHidden);
    if (!self)
        return;
    highlight(false);
    if (chosen)
        itemChosen(chosen);
}

void PopUpButton::itemChosen(MenuItem* item)
{
    const int index = indexOfItem(item);
    // Items not in this menu are ignored, and so is the title item in pull-down form.
    if (index < 0 || (m_pullsDown && index == 0))
        return;
    if (!m_pullsDown)
        selectIndex(index);
    else
        m_selected = index;
    // An item with an action of its own has sent it already as it was chosen.
    if (item->action().isEmpty())
        sendAction();
}

QString PopUpButton::displayedTitle() const
{
    const QString whole = title();
    Qt::TextElideMode mode = Qt::ElideNone;
    // Only the three truncating modes elide. Any other mode, or having no cell, returns the title
    // whole.
    switch (cell() ? cell()->lineBreakMode() : LineBreakByClipping) {
    case LineBreakByTruncatingHead: mode = Qt::ElideLeft; break;
    case LineBreakByTruncatingMiddle: mode = Qt::ElideMiddle; break;
    case LineBreakByTruncatingTail: mode = Qt::ElideRight; break;
    default: return whole;
    }
    // The room the style gives the label, less the margin it draws the text within.
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.rect = rect();
    option.editable = false;
    if (MenuItem* item = m_pullsDown ? itemAtIndex(0) : selectedItem())
        option.currentIcon = item->image();
    const QRect label = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The text loses room for an icon plus a 4-pixel gap when there is one, then 2 more pixels,
    // never below zero. For example, a 120-pixel field with a 16-pixel icon leaves 98.
    const int iconRoom = option.currentIcon.isNull() ? 0 : option.iconSize.width() + 4;
    return QFontMetricsF(font()).elidedText(whole, mode, std::max(0, label.width() - iconRoom - 2));
}

void PopUpButton::drawRect(const QRectF&)
{
    const QString shown = displayedTitle();
    const bool enabled = isEnabled();
    const bool pressed = isHighlighted();
    Cell::drawUpright(bounds(), [&](QPainter& painter, const QRectF& rect) {
        QStyleOptionComboBox option;
        option.initFrom(this);
        option.rect = rect.toAlignedRect();
        option.currentText = shown;
        option.editable = false;
        // initFrom copies the widget's own state; the enabled bit is then set from isEnabled(),
        // and Sunken is added while highlighted.
        if (!enabled)
            option.state &= ~QStyle::State_Enabled;
        if (pressed)
            option.state |= QStyle::State_Sunken;
        if (MenuItem* item = m_pullsDown ? itemAtIndex(0) : selectedItem())
            option.currentIcon = item->image();
        painter.setFont(font());
        // The complex control draws the frame and arrow first; the label, with its text and icon,
        // is drawn on top of them.
        style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, this);
        style()->drawControl(QStyle::CE_ComboBoxLabel, &option, &painter, this);
    });
}

} // namespace pf
