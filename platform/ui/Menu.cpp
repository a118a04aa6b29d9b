/*
 * Keeps an ordered list of shared MenuItems and maintains the back-links between items, menus and
 * submenus. It realises the list as a QMenu that is made on first use and rebuilt from the items
 * whenever they change. Just before the QMenu shows, update runs the delegate pass, which either
 * sizes the menu by count or calls menuNeedsUpdate. It then validates every item when autoenabling
 * is on. A Reflective delegate is held through its liveness token, so that a destroyed delegate is
 * answered as null rather than called.
 */
#include "platform/ui/Menu.h"

#include "platform/foundation/Exception.h"
#include "platform/foundation/Variant.h"
#include "platform/ui/Event.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/PresentationHook.h"
#include "platform/ui/Responder.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QProxyStyle>
#include <QWidget>

PF_DEFINE_CLASS_NAMED(pf::Menu, pf::Object, "pf::Menu")
{
    b.property("title", &pf::Menu::title, &pf::Menu::setTitle);
    b.property("autoenablesItems", &pf::Menu::autoenablesItems, &pf::Menu::setAutoenablesItems);
}

namespace pf {

namespace {

// The application's style, with menus that scroll when they are taller than the screen: Qt's
// own styles lay a long menu out in columns instead, which run off the screen's side.
class ScrollingMenuStyle : public QProxyStyle {
public:
    explicit ScrollingMenuStyle(const QString& key) : QProxyStyle(key) { }

    // Answers 1 for SH_Menu_Scrollable and defers every other hint to the base style.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_Menu_Scrollable)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// One shared style, made on the first call once qApp exists and based on the current style's name.
// Parenting it to qApp deletes it with the application, which nulls the QPointer; before qApp
// exists, null is answered and menus keep their default style.
QStyle* scrollingMenuStyle()
{
    static QPointer<QStyle> style;
    if (!style && qApp) {
        style = new ScrollingMenuStyle(QApplication::style()->name());
        style->setParent(qApp);
    }
    return style;
}

} // namespace

Menu::Menu(const QString& title) : m_title(title)
{
}

Menu::~Menu()
{
    // Clears back-links only on items that point at this menu. It also empties the QMenu before
    // the unique_ptr deletes it, because the QActions belong to the items.
    for (const auto& item : m_items) {
        if (item->m_menu == this)
            item->m_menu = nullptr;
    }
    if (m_qmenu) {
        // Item actions belong to the items; only the menu's own widget goes.
        for (QAction* action : m_qmenu->actions())
            m_qmenu->removeAction(action);
    }
}

Ref<Menu> Menu::make(const QString& title)
{
    return std::make_shared<Menu>(title);
}

void Menu::setTitle(const QString& title)
{
    m_title = title;
    if (m_qmenu)
        m_qmenu->setTitle(title);
}

MenuItem* Menu::itemAtIndex(int index) const
{
    // Out-of-range indexes, including the -1 of the failed indexOf searches, answer null.
    return index >= 0 && index < m_items.size() ? m_items[index].get() : nullptr;
}

void Menu::addItem(const Ref<MenuItem>& item)
{
    insertItem(item, int(m_items.size()));
}

Ref<MenuItem> Menu::addItem(const QString& title, const QString& action, const QKeySequence& key)
{
    Ref<MenuItem> item = MenuItem::make(title, action, key);
    addItem(item);
    return item;
}

void Menu::insertItem(const Ref<MenuItem>& item, int index)
{
    PF_PARAMETER_ASSERT(item != nullptr);
    // An item may be in only one menu. Its back-link and its submenu's supermenu are set before
    // insertion, and the QMenu is rebuilt to match.
    if (index < 0 || index > m_items.size())
        raise(NSRangeException, QStringLiteral("menu item index %1 beyond %2 items").arg(index).arg(m_items.size()));
    if (item->m_menu)
        raise(NSInternalInconsistencyException,
              QStringLiteral("the item \"%1\" is already in a menu").arg(item->title()));
    item->m_menu = this;
    if (item->m_submenu)
        item->m_submenu->m_supermenu = this;
    m_items.insert(index, item);
    rebuildQMenu();
}

void Menu::removeItem(MenuItem* item)
{
    // Items that are not in this menu are ignored.
    const int index = indexOfItem(item);
    if (index >= 0)
        removeItemAtIndex(index);
}

void Menu::removeItemAtIndex(int index)
{
    if (index < 0 || index >= m_items.size())
        raise(NSRangeException, QStringLiteral("menu item index %1 beyond %2 items").arg(index).arg(m_items.size()));
    // Only this item's action is removed from the QMenu, with no full rebuild. The submenu's
    // supermenu is cleared only if it still points here.
    Ref<MenuItem> item = m_items.takeAt(index);
    if (m_qmenu && item->m_qaction)
        m_qmenu->removeAction(item->m_qaction);
    item->m_menu = nullptr;
    if (item->m_submenu && item->m_submenu->m_supermenu == this)
        item->m_submenu->m_supermenu = nullptr;
}

void Menu::removeAllItems()
{
    // Removing from the end keeps every remaining index valid.
    while (!m_items.isEmpty())
        removeItemAtIndex(int(m_items.size()) - 1);
}

int Menu::indexOfItem(const MenuItem* item) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i].get() == item)
            return i;
    }
    return -1;
}

int Menu::indexOfItemWithTag(int tag) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->tag() == tag)
            return i;
    }
    return -1;
}

int Menu::indexOfItemWithTitle(const QString& title) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->title() == title)
            return i;
    }
    return -1;
}

int Menu::indexOfItemWithRepresentedObject(const QVariant& object) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        // Compares with pf::isEqual rather than QVariant's own operator.
        if (pf::isEqual(m_items[i]->representedObject(), object))
            return i;
    }
    return -1;
}

MenuItem* Menu::itemWithTag(int tag) const
{
    return itemAtIndex(indexOfItemWithTag(tag));
}

MenuItem* Menu::itemWithTitle(const QString& title) const
{
    return itemAtIndex(indexOfItemWithTitle(title));
}

MenuItem* Menu::itemWithSubmenu(const Menu* submenu) const
{
    for (const auto& item : m_items) {
        if (item->submenu() == submenu)
            return item.get();
    }
    return nullptr;
}

void Menu::setFont(const QFont& font)
{
    // Each item is synced so its QAction is refreshed with the new font.
    m_font = font;
    for (const auto& item : m_items)
        item->sync();
}

MenuDelegate* Menu::delegate() const
{
    // A non-Reflective delegate is answered as stored; a Reflective one is answered as null once
    // its liveness token has expired.
    if (!m_delegate || (m_delegateIsReflective && m_delegateLiveness.expired()))
        return nullptr;
    return m_delegate;
}

void Menu::setDelegate(MenuDelegate* delegate)
{
    m_delegate = delegate;
    m_delegateLiveness.reset();
    m_delegateIsReflective = false;
    // dynamic_cast detects a Reflective delegate, and only that kind gets a liveness token.
    if (auto* reflective = dynamic_cast<Reflective*>(delegate)) {
        m_delegateLiveness = reflective->livenessToken();
        m_delegateIsReflective = true;
    }
}

void Menu::update()
{
    if (MenuDelegate* d = delegate()) {
        const int count = d->numberOfItemsInMenu(*this);
        // Trims from the end or pads with untitled items, then hands each item to updateItem. For
        // example, a count of 3 on 5 items removes 2 items and makes at most 3 calls. A negative
        // count falls back to menuNeedsUpdate.
        if (count >= 0) {
            while (m_items.size() > count)
                removeItemAtIndex(int(m_items.size()) - 1);
            while (m_items.size() < count)
                addItem(MenuItem::make(QString()));
            for (int i = 0; i < count && i < m_items.size(); ++i) {
                // Keep the item alive should the delegate remove it.
                Ref<MenuItem> item = m_items[i];
                if (!d->updateItem(*this, *item, i, false))
                    break;
            }
        } else {
            d->menuNeedsUpdate(*this);
        }
    }
    if (m_autoenables) {
        // Iterates over a copy so that validation which changes the menu cannot disturb the loop.
        // Items with an action are validated by the responder chain; an item without one is
        // enabled only if it has a submenu.
        const QList<Ref<MenuItem>> items = m_items;
        for (const auto& item : items) {
            if (item->isSeparatorItem())
                continue;
            if (!item->action().isEmpty())
                validateUserInterfaceItem(*item);
            else
                item->setEnabled(item->hasSubmenu());
        }
    }
    rebuildQMenu();
}

Ref<Menu> Menu::copyMenu() const
{
    // Separators are remade and submenus are copied recursively. Each copy gets its menu back-link
    // through addItem, while the delegate pointer is shared with the original.
    Ref<Menu> copy = Menu::make(m_title);
    copy->m_autoenables = m_autoenables;
    copy->m_font = m_font;
    copy->setDelegate(delegate());
    for (const auto& item : m_items) {
        Ref<MenuItem> itemCopy = item->isSeparatorItem()
            ? MenuItem::separator()
            : MenuItem::make(item->title(), item->action(), item->keyEquivalent());
        itemCopy->m_attributes = item->m_attributes;
        itemCopy->m_target = item->m_target;
        itemCopy->m_tag = item->m_tag;
        itemCopy->m_representedObject = item->m_representedObject;
        itemCopy->m_enabled = item->m_enabled;
        itemCopy->m_hidden = item->m_hidden;
        itemCopy->m_state = item->m_state;
        itemCopy->m_image = item->m_image;
        itemCopy->m_indentation = item->m_indentation;
        itemCopy->m_toolTip = item->m_toolTip;
        if (item->submenu())
            itemCopy->setSubmenu(item->submenu()->copyMenu());
        copy->addItem(itemCopy);
    }
    return copy;
}

QMenu* Menu::qMenu()
{
    if (!m_qmenu) {
        m_qmenu = std::make_unique<QMenu>(m_title);
        if (QStyle* style = scrollingMenuStyle())
            m_qmenu->setStyle(style);
        m_qmenu->setToolTipsVisible(true);
        // The connections use the QMenu as context, so they go with it. Opening marks the menu
        // open and runs update before menuWillOpen. Closing marks it closed and re-syncs every
        // item before menuDidClose.
        QObject::connect(m_qmenu.get(), &QMenu::aboutToShow, m_qmenu.get(), [this] {
            m_open = true;
            update();
            if (MenuDelegate* d = delegate())
                d->menuWillOpen(*this);
        });
        QObject::connect(m_qmenu.get(), &QMenu::aboutToHide, m_qmenu.get(), [this] {
            m_open = false;
            for (const auto& item : m_items)
                item->sync();
            if (MenuDelegate* d = delegate())
                d->menuDidClose(*this);
        });
        rebuildQMenu();
    }
    return m_qmenu.get();
}

void Menu::rebuildQMenu()
{
    if (!m_qmenu)
        return;
    // Removes every action, then re-adds the items' actions in item order.
    for (QAction* action : m_qmenu->actions())
        m_qmenu->removeAction(action);
    // Synced while no menu holds their rows, so that row changes take.
    for (const auto& item : m_items) {
        QAction* action = item->qAction();
        item->sync();
        m_qmenu->addAction(action);
    }
}

void Menu::itemChanged(MenuItem* item)
{
    // Any single item change rebuilds the whole QMenu.
    rebuildQMenu();
}

MenuItem* Menu::popUp(const QPoint& globalPosition)
{
    QMenu* menu = qMenu();
    // PresentationHook is told before exec, which blocks until the menu closes. The chosen QAction
    // is then matched back to its item; dismissing the menu answers null.
    PresentationHook::presented(menu);
    QAction* chosen = menu->exec(globalPosition);
    if (!chosen)
        return nullptr;
    for (const auto& item : m_items) {
        if (item->m_qaction == chosen)
            return item.get();
    }
    return nullptr;
}

MenuItem* Menu::popUpContextMenu(Menu& menu, const Event* event, QWidget* view)
{
    // Falls back to the cursor position. With both an event and a view, the event's window
    // location is mapped to global coordinates through the view's window.
    QPoint position = QCursor::pos();
    if (event && view) {
        QWidget* window = view->window();
        position = window->mapToGlobal(Event::qtPointFromWindow(window, event->locationInWindow).toPoint());
    }
    return menu.popUp(position);
}

} // namespace pf
