/*
 * Builds the program's main menu as a tree of Menu and MenuItem objects and mirrors the root's
 * submenus into the menu bar of each main window it is installed on. makeStandard fills the root
 * with the File, Edit, Window and Help menus. It records the Window and Open Recent menus so that,
 * as their delegate, it can fill them each time they open. Every change to the root (insertMenu,
 * removeMenu, installOn) ends in refreshBars, which rebuilds all living bars and makes every
 * shortcut application-wide. Window menu entries target this object and reach makeKeyAndOrderFront
 * with the chosen item as sender.
 */
#include "platform/ui/MainMenu.h"

#include "platform/foundation/Variant.h"
#include "platform/ui/Application.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/MenuItem.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

// Registers makeKeyAndOrderFront under the selector that the Window menu's list items send, so
// that it can be found by name.
PF_DEFINE_CLASS_NAMED(pf::MainMenu, pf::Object, "pf::MainMenu")
{
    b.method("makeKeyAndOrderFront:", &pf::MainMenu::makeKeyAndOrderFront);
}

namespace pf {

namespace {

// The copy taken by value is stripped of '&' mnemonic markers, so that "&File" and "File" compare
// equal.
QString plainTitle(QString title)
{
    return title.remove(QLatin1Char('&'));
}

// Appends to `root` an item carrying a new submenu, both with the same title, and answers the
// submenu so the caller can fill it.
Ref<Menu> submenuOf(Menu& root, const QString& title)
{
    Ref<Menu> menu = Menu::make(title);
    Ref<MenuItem> item = MenuItem::make(title);
    item->setSubmenu(menu);
    root.addItem(item);
    return menu;
}

} // namespace

MainMenu::MainMenu() : m_root(Menu::make(QStringLiteral("Main Menu")))
{
}

// Empties every bar that is still alive, so that no bar keeps showing the QMenus owned by the Menu
// objects.
MainMenu::~MainMenu()
{
    for (const auto& bar : m_bars) {
        if (bar)
            bar->clear();
    }
}

Ref<MainMenu> MainMenu::makeStandard()
{
    auto main = std::make_shared<MainMenu>();
    Menu& root = main->root();

    Ref<Menu> file = submenuOf(root, QObject::tr("&File"));
    file->addItem(QObject::tr("&New"), QStringLiteral("newDocument:"), QKeySequence::New);
    file->addItem(QObject::tr("&Open\u2026"), QStringLiteral("openDocument:"), QKeySequence::Open);
    // Open Recent sits inside File rather than in the root, so it is built by hand instead of with
    // submenuOf. The pointer kept for it lets menuNeedsUpdate recognise it when it opens.
    Ref<Menu> recent = Menu::make(QObject::tr("Open &Recent"));
    recent->setDelegate(main.get());
    Ref<MenuItem> recentItem = MenuItem::make(QObject::tr("Open &Recent"));
    recentItem->setSubmenu(recent);
    file->addItem(recentItem);
    main->m_recentMenu = recent.get();
    file->addItem(MenuItem::separator());
    file->addItem(QObject::tr("&Close"), QStringLiteral("performClose:"), QKeySequence(QStringLiteral("Ctrl+W")));
    file->addItem(QObject::tr("&Save"), QStringLiteral("saveDocument:"), QKeySequence::Save);
    file->addItem(QObject::tr("Save &As\u2026"), QStringLiteral("saveDocumentAs:"),
                  QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    file->addItem(QObject::tr("Re&vert to Saved"), QStringLiteral("revertDocumentToSaved:"));
    file->addItem(MenuItem::separator());
    file->addItem(QObject::tr("Page Set&up\u2026"), QStringLiteral("runPageLayout:"),
                  QKeySequence(QStringLiteral("Ctrl+Shift+P")));
    file->addItem(QObject::tr("&Print\u2026"), QStringLiteral("printDocument:"), QKeySequence::Print);
    file->addItem(MenuItem::separator());
    file->addItem(QObject::tr("&Quit"), QStringLiteral("terminate:"), QKeySequence(QStringLiteral("Ctrl+Q")));

    Ref<Menu> edit = submenuOf(root, QObject::tr("&Edit"));
    edit->addItem(QObject::tr("&Undo"), QStringLiteral("undo:"), QKeySequence(QStringLiteral("Ctrl+Z")));
    edit->addItem(QObject::tr("&Redo"), QStringLiteral("redo:"), QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
    edit->addItem(MenuItem::separator());
    edit->addItem(QObject::tr("Cu&t"), QStringLiteral("cut:"), QKeySequence(QStringLiteral("Ctrl+X")));
    edit->addItem(QObject::tr("&Copy"), QStringLiteral("copy:"), QKeySequence(QStringLiteral("Ctrl+C")));
    edit->addItem(QObject::tr("&Paste"), QStringLiteral("paste:"), QKeySequence(QStringLiteral("Ctrl+V")));
    edit->addItem(QObject::tr("&Delete"), QStringLiteral("delete:"));
    edit->addItem(QObject::tr("Select &All"), QStringLiteral("selectAll:"), QKeySequence(QStringLiteral("Ctrl+A")));
    edit->addItem(MenuItem::separator());
    edit->addItem(QObject::tr("Pr&eferences\u2026"), QStringLiteral("openPreferences:"),
                  QKeySequence(QStringLiteral("Ctrl+,")));

    Ref<Menu> window = submenuOf(root, QObject::tr("&Window"));
    window->addItem(QObject::tr("&Minimize"), QStringLiteral("performMiniaturize:"),
                    QKeySequence(QStringLiteral("Ctrl+M")));
    window->addItem(QObject::tr("&Zoom"), QStringLiteral("performZoom:"));
    window->addItem(MenuItem::separator());
    window->addItem(QObject::tr("&Bring All to Front"), QStringLiteral("arrangeInFront:"));
    // The fixed items stay in place; fillWindowsMenu appends the window list after them each time
    // the menu opens.
    window->setDelegate(main.get());
    main->m_windowMenu = window.get();

    Ref<Menu> help = submenuOf(root, QObject::tr("&Help"));
    help->addItem(QObject::tr("%1 &Help").arg(QCoreApplication::applicationName()), QStringLiteral("showHelp:"),
                  QKeySequence::HelpContents);
    help->addItem(QObject::tr("&Welcome To %1").arg(QCoreApplication::applicationName()),
                  QStringLiteral("showWelcomeToQuillory:"));
    return main;
}

// Skips items without a submenu and answers the first match, so menuWithTitle("Edit") finds the
// "&Edit" menu.
Menu* MainMenu::menuWithTitle(const QString& title) const
{
    for (const auto& item : m_root->items()) {
        if (item->submenu() && plainTitle(item->title()) == plainTitle(title))
            return item->submenu();
    }
    return nullptr;
}

void MainMenu::insertMenu(const Ref<Menu>& menu, int index)
{
    Ref<MenuItem> item = MenuItem::make(menu->title());
    item->setSubmenu(menu);
    // A negative or too-large index appends. For example, addMenu's -1, or 9 with 4 menus, both
    // land at index 4.
    m_root->insertItem(item, index < 0 || index > m_root->numberOfItems() ? m_root->numberOfItems() : index);
    refreshBars();
}

void MainMenu::removeMenu(Menu* menu)
{
    // A menu that is not in the bar is ignored. Clearing m_windowMenu stops menuNeedsUpdate from
    // filling a menu that is no longer in the bar.
    if (MenuItem* item = m_root->itemWithSubmenu(menu)) {
        m_root->removeItem(item);
        if (menu == m_windowMenu)
            m_windowMenu = nullptr;
        refreshBars();
    }
}

QMenuBar* MainMenu::installOn(QMainWindow* window)
{
    // The bar is parented to the window, so it dies with the window. Its QPointer in m_bars then
    // reads null and is dropped by the next refreshBars.
    auto* bar = new QMenuBar(window);
    window->setMenuBar(bar);
    m_bars.append(bar);
    refreshBars();
    return bar;
}

// Recurses through submenus. With ApplicationShortcut, a shortcut fires whichever window is
// active, not only the window whose bar holds the action.
void MainMenu::applyShortcutContext(Menu& menu)
{
    for (const auto& item : menu.items()) {
        item->qAction()->setShortcutContext(Qt::ApplicationShortcut);
        if (item->submenu())
            applyShortcutContext(*item->submenu());
    }
}

void MainMenu::refreshBars()
{
    // Drops bars whose windows have been destroyed, then re-applies the shortcut context because
    // items may have been added since. Each bar is rebuilt from the root's submenus, so the same
    // QMenu is shown in every bar.
    m_bars.removeAll(nullptr);
    applyShortcutContext(*m_root);
    for (const auto& bar : m_bars) {
        bar->clear();
        for (const auto& item : m_root->items()) {
            if (item->submenu())
                bar->addMenu(item->submenu()->qMenu());
        }
    }
}

void MainMenu::menuNeedsUpdate(Menu& menu)
{
    if (&menu == m_windowMenu)
        fillWindowsMenu(menu);
    else if (&menu == m_recentMenu)
        fillRecentMenu(menu);
}

void MainMenu::fillWindowsMenu(Menu& menu)
{
    // Removes only the window list from the last opening; items that others added to the menu
    // stay.
    for (const Ref<MenuItem>& item : std::as_const(m_windowListItems))
        menu.removeItem(item.get());
    m_windowListItems.clear();
    // The active window is read once so that its entry alone gets the check mark.
    QWidget* key = QApplication::activeWindow();
    bool first = true;
    for (QWidget* window : Application::shared()->windows()) {
        // Lists only visible, titled windows that can become main and are not marked
        // excludedFromWindowsMenu. The separator is added before the first listed window, so no
        // separator appears when none qualifies.
        if (!window->isVisible() || window->windowTitle().isEmpty() || !Application::canBecomeMainWindow(window)
            || window->property("excludedFromWindowsMenu").toBool())
            continue;
        if (first) {
            Ref<MenuItem> separator = MenuItem::separator();
            menu.addItem(separator);
            m_windowListItems.append(separator);
            first = false;
        }
        QString title = window->windowTitle();
        // Qt's "[*]" placeholder becomes "*" for a modified window and disappears otherwise. For
        // example, "Notes[*]" becomes "Notes*" or "Notes".
        title.replace(QStringLiteral("[*]"), window->isWindowModified() ? QStringLiteral("*") : QString());
        Ref<MenuItem> item = menu.addItem(title, QStringLiteral("makeKeyAndOrderFront:"));
        item->setTarget(this);
        item->setRepresentedObject(QVariant::fromValue(window));
        item->setState(window == key ? ControlState::On : ControlState::Off);
        m_windowListItems.append(item);
        applyShortcutContext(menu);
    }
}

void MainMenu::fillRecentMenu(Menu& menu)
{
    // Rebuilt from scratch on every opening. Each item shows the file name, keeps the URL as
    // represented object and shows the full path as tool tip. The separator appears only when
    // there are recent URLs; Clear Menu is always last.
    menu.removeAllItems();
    const QList<QUrl> urls = DocumentController::shared()->recentDocumentURLs();
    for (const QUrl& url : urls) {
        Ref<MenuItem> item =
            menu.addItem(QFileInfo(url.toLocalFile()).fileName(), QStringLiteral("openRecentDocument:"));
        item->setRepresentedObject(url);
        item->setToolTip(url.toLocalFile());
    }
    if (!urls.isEmpty())
        menu.addItem(MenuItem::separator());
    menu.addItem(QObject::tr("Clear Menu"), QStringLiteral("clearRecentDocuments:"));
    applyShortcutContext(menu);
}

void MainMenu::makeKeyAndOrderFront(const QVariant& sender)
{
    // The sender is the chosen menu item, and its represented object holds the window stored by
    // fillWindowsMenu.
    Ref<MenuItem> item = objectCast<MenuItem>(sender);
    if (!item)
        return;
    auto* window = item->representedObject().value<QWidget*>();
    // The window may have gone since the menu was filled.
    if (!window || !QApplication::topLevelWidgets().contains(window))
        return;
    // showNormal restores a minimised window before raise and activateWindow bring it forward.
    window->showNormal();
    window->raise();
    window->activateWindow();
}

} // namespace pf
