// Menus: delegate filling, validation before showing and before a shortcut sends, item
// appearance, copies, and the main menu's standard items.
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/Variant.h"
#include "platform/ui/Application.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/MainMenu.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/RecentDocuments.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QThread>
#include <QWidgetAction>

namespace {

// Stands in as an item's target: its validateMenuItem answers with allow for every item, and its
// choose: method, registered below, records the tag of each item sent to it.
class MenuTarget
    : public pf::Object
    , public pf::Responder {
    PF_CLASS(MenuTarget)
public:
    // Flipped between updates so the same item can be validated first as allowed, then as refused.
    bool allow = true;
    // Empty means choose: was never reached; each send appends one tag.
    QList<int> chosenTags;
    bool validateMenuItem(pf::MenuItem& item) override { return allow; }
};

} // namespace

// Registers choose: with the class builder so an item whose action is "choose:" finds a method to
// call on this target; the handler takes the sending item as its first argument.
PF_DEFINE_CLASS(MenuTarget, pf::Object)
{
    b.method("choose:",
             std::function<QVariant(MenuTarget&, const QVariantList&)>([](MenuTarget& t, const QVariantList& args) {
                 // args.value(0) yields an empty QVariant when no argument came, so the cast fails
                 // and no tag is recorded rather than reading past the list.
                 if (auto item = pf::objectCast<pf::MenuItem>(args.value(0)))
                     t.chosenTags << item->tag();
                 return QVariant();
             }));
}

namespace {

// Fills a menu by count: numberOfItemsInMenu reports count, or -1 when byCount is false, and
// updateItem titles and tags each index; needsUpdate counts the calls to menuNeedsUpdate.
class CountingDelegate : public pf::MenuDelegate {
public:
    int count = 3;
    // -1 matches no index, since indexes start at 0, so by default every item is updated.
    int stopAfter = -1;
    int needsUpdate = 0;
    bool byCount = true;
    // Returning -1 tells the menu not to fill by count; the test expects menuNeedsUpdate to be
    // called instead.
    int numberOfItemsInMenu(pf::Menu&) override { return byCount ? count : -1; }
    bool updateItem(pf::Menu&, pf::MenuItem& item, int index, bool) override
    {
        item.setTitle(QStringLiteral("Item %1").arg(index));
        item.setTag(index);
        // Returning false at stopAfter ends the pass, so later items keep whatever they had
        // before.
        return index != stopAfter;
    }
    void menuNeedsUpdate(pf::Menu&) override { ++needsUpdate; }
};

// Traces three updates: count 3 gives items 0 to 2 titled "Item 0" to "Item 2"; count 1 trims to
// one item; count 4 with stopAfter 1 still makes four items, but only 0 and 1 are titled, so item
// 2 has an empty title.
TEST(MenuValidation, DelegateFillsByCount)
{
    auto menu = pf::Menu::make();
    CountingDelegate delegate;
    menu->setDelegate(&delegate);
    menu->update();
    ASSERT_EQ(menu->numberOfItems(), 3);
    EXPECT_EQ(menu->itemAtIndex(2)->title(), QStringLiteral("Item 2"));

    delegate.count = 1;
    menu->update();
    EXPECT_EQ(menu->numberOfItems(), 1);

    delegate.count = 4;
    delegate.stopAfter = 1;
    menu->update();
    EXPECT_EQ(menu->numberOfItems(), 4);
    EXPECT_EQ(menu->itemAtIndex(1)->title(), QStringLiteral("Item 1"));
    EXPECT_TRUE(menu->itemAtIndex(2)->title().isEmpty()) << "the pass stops when the delegate says so";

    // The three updates above went through the count, so needsUpdate is still 0 here; only this
    // pass, with -1, calls menuNeedsUpdate, making it 1.
    delegate.byCount = false;
    menu->update();
    EXPECT_EQ(delegate.needsUpdate, 1);
}

// Autoenabling decides each item on update: an item whose target validates is enabled, an action
// nobody answers and an empty action are disabled, and an item with a submenu is enabled though it
// has no action.
TEST(MenuValidation, AutoenablingValidatesEveryItemBeforeShowing)
{
    auto target = std::make_shared<MenuTarget>();
    auto menu = pf::Menu::make();
    auto answered = menu->addItem(QStringLiteral("Choose"), QStringLiteral("choose:"));
    // The item gets a plain pointer; the shared_ptr keeps the target alive until the end of the
    // test, after the last update that asks it.
    answered->setTarget(target.get());
    auto unanswered = menu->addItem(QStringLiteral("Nobody"), QStringLiteral("nobodyAnswers:"));
    auto noAction = menu->addItem(QStringLiteral("Header"), QString());
    auto withSubmenu = menu->addItem(QStringLiteral("More"), QString());
    withSubmenu->setSubmenu(pf::Menu::make(QStringLiteral("More")));

    menu->update();
    EXPECT_TRUE(answered->isEnabled());
    EXPECT_FALSE(unanswered->isEnabled());
    EXPECT_FALSE(noAction->isEnabled());
    EXPECT_TRUE(withSubmenu->isEnabled());

    // The next update asks validateMenuItem again, so the same item now turns disabled.
    target->allow = false;
    menu->update();
    EXPECT_FALSE(answered->isEnabled());

    // Without autoenabling the flags stay as set.
    menu->setAutoenablesItems(false);
    // Set by hand after autoenabling is off; the update below must leave it as set.
    unanswered->setEnabled(true);
    menu->update();
    EXPECT_TRUE(unanswered->isEnabled());
}

// A shortcut fires the QAction directly, so the item checks validation at the moment it sends:
// refused, nothing is recorded; allowed, choose: receives the item and records its tag 5.
TEST(MenuValidation, ChoosingValidatesAgainAndSendsWithTheItem)
{
    auto target = std::make_shared<MenuTarget>();
    auto menu = pf::Menu::make();
    auto item = menu->addItem(QStringLiteral("Choose"), QStringLiteral("choose:"));
    item->setTarget(target.get());
    item->setTag(5);

    // While the menu is closed its actions stay live, so a shortcut reaches the item.
    menu->qMenu();
    target->allow = false;
    menu->update();
    // Validation refused, yet the action stays enabled; the refusal happens only when the action
    // fires.
    EXPECT_TRUE(item->qAction()->isEnabled());
    item->qAction()->trigger();
    EXPECT_TRUE(target->chosenTags.isEmpty()) << "the item validated before sending and refused";

    target->allow = true;
    item->qAction()->trigger();
    EXPECT_EQ(target->chosenTags, QList<int>{5});
}

// On shows as checked; Mixed is unchecked but carries a dash icon; hidden items are invisible;
// tool tips pass through. Indentation and attributed titles need a custom row, reached through a
// QWidgetAction, while plain items have none.
TEST(MenuValidation, ItemAppearance)
{
    auto menu = pf::Menu::make();
    auto on = menu->addItem(QStringLiteral("On"), QStringLiteral("x:"));
    on->setState(pf::ControlState::On);
    auto mixed = menu->addItem(QStringLiteral("Mixed"), QStringLiteral("x:"));
    mixed->setState(pf::ControlState::Mixed);
    auto hidden = menu->addItem(QStringLiteral("Hidden"), QStringLiteral("x:"));
    hidden->setHidden(true);
    auto indented = menu->addItem(QStringLiteral("Indented"), QStringLiteral("x:"));
    indented->setIndentationLevel(2);
    auto coloured = menu->addItem(QStringLiteral("Red"), QStringLiteral("x:"));
    // The test expects this title to give the row a red WindowText colour and an underlined font.
    coloured->setAttributedTitle(QStringLiteral("Red"), {std::nullopt, Qt::red, true});
    auto tip = menu->addItem(QStringLiteral("Tip"), QStringLiteral("x:"));
    tip->setToolTip(QStringLiteral("explains"));

    EXPECT_TRUE(on->qAction()->isChecked());
    EXPECT_FALSE(mixed->qAction()->isChecked());
    EXPECT_FALSE(mixed->qAction()->icon().isNull()) << "mixed shows a dash";
    EXPECT_FALSE(hidden->qAction()->isVisible());
    EXPECT_EQ(tip->qAction()->toolTip(), QStringLiteral("explains"));

    // Returns the row widget when the item's action is a QWidgetAction, and null for an ordinary
    // QAction.
    auto rowOf = [](pf::MenuItem& item) {
        auto* action = qobject_cast<QWidgetAction*>(item.qAction());
        return action ? action->defaultWidget() : nullptr;
    };
    EXPECT_EQ(rowOf(*on), nullptr);
    QWidget* indentRow = rowOf(*indented);
    ASSERT_NE(indentRow, nullptr);
    QWidget* plainRow = rowOf(*coloured);
    ASSERT_NE(plainRow, nullptr);
    EXPECT_EQ(indentRow->contentsMargins().left() - plainRow->contentsMargins().left(), 24);
    EXPECT_TRUE(plainRow->font().underline());
    EXPECT_EQ(plainRow->palette().color(QPalette::WindowText), QColor(Qt::red));

    // Rows change in place while a menu shows them.
    menu->qMenu();
    indented->setIndentationLevel(1);
    // The same widget is kept, only its margins change, so a menu that is showing it does not lose
    // the row.
    EXPECT_EQ(rowOf(*indented), indentRow);
    EXPECT_EQ(indentRow->contentsMargins().left() - plainRow->contentsMargins().left(), 12);
    // Empty attributes make the title plain; the row goes away only on the next update.
    coloured->setAttributedTitle(QStringLiteral("Plain"), {});
    menu->update();
    EXPECT_EQ(rowOf(*coloured), nullptr) << "a plain title drops its row once the menu lets go of it";
}

// Checks lookups by represented object and tag, the supermenu link, the refusals of a bad index
// and of an item already in a menu, and that copyMenu copies items and submenus instead of sharing
// them.
TEST(MenuValidation, StructureAndCopies)
{
    auto menu = pf::Menu::make(QStringLiteral("Top"));
    auto a = menu->addItem(QStringLiteral("A"), QStringLiteral("a:"));
    a->setTag(1);
    a->setRepresentedObject(QStringLiteral("alpha"));
    auto sub = pf::Menu::make(QStringLiteral("Sub"));
    sub->addItem(QStringLiteral("Inner"), QStringLiteral("inner:"));
    auto b = menu->addItem(QStringLiteral("B"), QString());
    b->setSubmenu(sub);

    EXPECT_EQ(menu->indexOfItemWithRepresentedObject(QStringLiteral("alpha")), 0);
    EXPECT_EQ(menu->itemWithTag(1), a.get());
    EXPECT_EQ(sub->supermenu(), menu.get());
    // The menu holds two items, so index 5 lies past the end and throws.
    EXPECT_THROW(menu->insertItem(pf::MenuItem::make(QStringLiteral("C")), 5), pf::Exception);
    EXPECT_THROW(sub->addItem(a), pf::Exception) << "an item lives in one menu";

    // The copy has new item objects and a new submenu but the same represented objects and
    // actions.
    auto copy = menu->copyMenu();
    ASSERT_EQ(copy->numberOfItems(), 2);
    EXPECT_NE(copy->itemAtIndex(0), a.get());
    EXPECT_EQ(copy->itemAtIndex(0)->representedObject(), QVariant(QStringLiteral("alpha")));
    ASSERT_TRUE(copy->itemAtIndex(1)->submenu());
    EXPECT_NE(copy->itemAtIndex(1)->submenu(), sub.get());
    EXPECT_EQ(copy->itemAtIndex(1)->submenu()->itemAtIndex(0)->action(), QStringLiteral("inner:"));

    // The QMenu follows removals.
    QMenu* qmenu = menu->qMenu();
    // Two QActions, one per item; after removeItem one remains and the removed item no longer
    // points at a menu.
    EXPECT_EQ(qmenu->actions().size(), 2);
    menu->removeItem(a.get());
    EXPECT_EQ(qmenu->actions().size(), 1);
    EXPECT_EQ(a->menu(), nullptr);
}

// Each row names a menu title, an action and a shortcut; an empty shortcut string makes an empty
// QKeySequence, so those items must have no key equivalent.
TEST(MenuValidation, StandardMainMenu)
{
    auto documents = std::make_shared<pf::DocumentController>();
    auto main = pf::MainMenu::makeStandard();
    const struct {
        const char* menu;
        const char* action;
        const char* shortcut;
    } cases[] = {
        {"File", "newDocument:", "Ctrl+N"},
        {"File", "openDocument:", "Ctrl+O"},
        {"File", "performClose:", "Ctrl+W"},
        {"File", "saveDocument:", "Ctrl+S"},
        {"File", "saveDocumentAs:", "Ctrl+Shift+S"},
        {"File", "revertDocumentToSaved:", ""},
        {"File", "runPageLayout:", "Ctrl+Shift+P"},
        {"File", "printDocument:", "Ctrl+P"},
        {"File", "terminate:", "Ctrl+Q"},
        {"Edit", "undo:", "Ctrl+Z"},
        {"Edit", "redo:", "Ctrl+Shift+Z"},
        {"Edit", "cut:", "Ctrl+X"},
        {"Edit", "copy:", "Ctrl+C"},
        {"Edit", "paste:", "Ctrl+V"},
        {"Edit", "delete:", ""},
        {"Edit", "selectAll:", "Ctrl+A"},
        {"Window", "performMiniaturize:", "Ctrl+M"},
    };
    for (const auto& c : cases) {
        pf::Menu* menu = main->menuWithTitle(QString::fromLatin1(c.menu));
        ASSERT_NE(menu, nullptr) << c.menu;
        pf::MenuItem* found = nullptr;
        // If two items shared an action, the last one would be the one checked.
        for (const auto& item : menu->items()) {
            if (item->action() == QString::fromLatin1(c.action))
                found = item.get();
        }
        ASSERT_NE(found, nullptr) << c.action;
        EXPECT_EQ(found->keyEquivalent(), QKeySequence(QString::fromLatin1(c.shortcut))) << c.action;
    }
    EXPECT_NE(main->menuWithTitle(QStringLiteral("Help")), nullptr);
    pf::Menu* file = main->menuWithTitle(QStringLiteral("File"));
    // The title includes the & mnemonic marker, so the lookup has to use the same translated text.
    pf::MenuItem* recent = file->itemWithTitle(QObject::tr("Open &Recent"));
    ASSERT_TRUE(recent && recent->submenu());

    QMainWindow window;
    QMenuBar* bar = main->installOn(&window);
    // The bar holds one action per top menu; adding the Debug menu adds one, and removing it takes
    // the count back to four.
    EXPECT_EQ(bar->actions().size(), 4);
    pf::Ref<pf::Menu> debug = pf::Menu::make(QStringLiteral("Debug"));
    main->addMenu(debug);
    EXPECT_EQ(bar->actions().size(), 5);
    main->removeMenu(debug.get());
    EXPECT_EQ(bar->actions().size(), 4);
    // Shortcuts work from any window, as a main menu's do.
    EXPECT_EQ(file->itemAtIndex(0)->qAction()->shortcutContext(), Qt::ApplicationShortcut);

    // The window list names visible windows; the recent list ends with Clear Menu.
    window.setWindowTitle(QStringLiteral("Listed[*]"));
    // The [*] in the title is Qt's placeholder for the modified mark; the Window menu is expected
    // to list the window as "Listed", without it.
    window.show();
    pf::Menu* windows = main->menuWithTitle(QStringLiteral("Window"));
    // Items the program adds to the Window menu after it is made stay when the list is refilled.
    windows->addItem(QStringLiteral("Library"), QStringLiteral("showLibraryManager:"));
    // Updating twice must give the same count, so the window list is replaced, not appended; the
    // listed window ends up last and the Library item added by hand survives.
    windows->update();
    EXPECT_GE(windows->indexOfItemWithTitle(QStringLiteral("Listed")), 0);
    const int itemsWithList = windows->numberOfItems();
    windows->update();
    EXPECT_EQ(windows->numberOfItems(), itemsWithList);
    EXPECT_GE(windows->indexOfItemWithTitle(QStringLiteral("Library")), 0);
    EXPECT_EQ(windows->indexOfItemWithTitle(QStringLiteral("Listed")), itemsWithList - 1);
    // Filling the recent submenu ends it with the item that clears the list.
    recent->submenu()->update();
    EXPECT_EQ(recent->submenu()->itemAtIndex(recent->submenu()->numberOfItems() - 1)->action(),
              QStringLiteral("clearRecentDocuments:"));
}

// The desktop's recently used list keeps other programs' entries.
TEST(MenuValidation, RecentDocumentsShareTheDesktopList)
{
    // Two empty files are made for this program; the list starts with one entry from another
    // program, pointing at a file that does not exist.
    QTemporaryDir folder;
    const QString list = folder.filePath(QStringLiteral("recently-used.xbel"));
    const QString a = folder.filePath(QStringLiteral("a.txt")), b = folder.filePath(QStringLiteral("b.txt"));
    for (const QString& path : {a, b}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    {
        QFile file(list);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "<?xml version=\"1.0\"?>\n<xbel version=\"1.0\" xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\">"
            "<bookmark href=\"file:///elsewhere/other.odt\" added=\"2020-01-01T00:00:00Z\"><info><metadata owner=\"http://freedesktop.org\">"
            "<bookmark:applications><bookmark:application name=\"Writer\" exec=\"w\" modified=\"2020-01-01T00:00:00Z\" count=\"1\"/>"
            "</bookmark:applications></metadata></info></bookmark></xbel>");
    }
    // Reads and writes the given list under the name passed here.
    pf::RecentDocuments recent(QStringLiteral("Quillory"), list);
    ASSERT_TRUE(recent.note(QUrl::fromLocalFile(a)));
    // Gives b a later time than a, so the newest-first order is b then a.
    QThread::msleep(5);
    ASSERT_TRUE(recent.note(QUrl::fromLocalFile(b)));
    EXPECT_EQ(recent.urls(), (QList<QUrl>{QUrl::fromLocalFile(b), QUrl::fromLocalFile(a)}));
    // The argument caps the count: of two entries only one comes back.
    EXPECT_EQ(recent.urls(1).size(), 1);
    // The other program's only entry points at a missing file, so its own view of the list is
    // empty.
    EXPECT_TRUE(pf::RecentDocuments(QStringLiteral("Writer"), list).urls().isEmpty()) << "missing files are left out";

    // Entries are checked against the disk when read, so deleting a drops it from urls() at once.
    QFile::remove(a);
    EXPECT_EQ(recent.urls(), QList<QUrl>{QUrl::fromLocalFile(b)});

    // clear removes this program's entries but must rewrite the file with the other program's
    // entry and its application record intact.
    ASSERT_TRUE(recent.clear());
    EXPECT_TRUE(recent.urls().isEmpty());
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray kept = file.readAll();
    EXPECT_TRUE(kept.contains("other.odt"));
    EXPECT_TRUE(kept.contains("name=\"Writer\""));
    EXPECT_FALSE(kept.contains("a.txt"));
}

// The list is cut off mid-tag, so it cannot be parsed; note must fail with an error, and the file
// must keep its exact bytes.
TEST(MenuValidation, DamagedRecentListIsNeverOverwritten)
{
    QTemporaryDir folder;
    const QString list = folder.filePath(QStringLiteral("recently-used.xbel"));
    const QByteArray damaged = "<xbel><bookmark href=";
    {
        QFile file(list);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    pf::RecentDocuments recent(QStringLiteral("Quillory"), list);
    pf::Error error;
    EXPECT_FALSE(recent.note(QUrl::fromLocalFile(folder.filePath(QStringLiteral("x"))), &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_TRUE(recent.urls().isEmpty());
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), damaged);
}

// A FIFO or a link to a device where the list is expected is refused at once and left as it is.
TEST(MenuValidation, ARecentListThatIsNoFileIsNeitherWaitedOnNorReplaced)
{
    // A FIFO and a link to /dev/zero, which never ends when read, each stand where the list file
    // should be; the loop runs the same checks on both.
    QTemporaryDir folder;
    const QString fifoList = folder.filePath(QStringLiteral("fifo.xbel"));
    quillory::test::FifoGuard fifo(fifoList);
    ASSERT_TRUE(fifo.isMade());
    const QString zeroList = folder.filePath(QStringLiteral("zero.xbel"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zeroList));
    for (const QString& list : {fifoList, zeroList}) {
        SCOPED_TRACE(qPrintable(list));
        pf::RecentDocuments recent(QStringLiteral("Quillory"), list);
        pf::Error error;
        EXPECT_FALSE(recent.note(QUrl::fromLocalFile(folder.filePath(QStringLiteral("x"))), &error));
        EXPECT_FALSE(error.isNull());
        EXPECT_TRUE(recent.urls().isEmpty());
    }
    EXPECT_FALSE(fifo.releasedAReader());
    // After both attempts the FIFO is still there and still not a regular file, and the link still
    // points at /dev/zero.
    EXPECT_TRUE(QFileInfo(fifoList).isReadable() && !QFileInfo(fifoList).isFile());
    EXPECT_EQ(QFileInfo(zeroList).symLinkTarget(), QStringLiteral("/dev/zero"));
}

} // namespace
