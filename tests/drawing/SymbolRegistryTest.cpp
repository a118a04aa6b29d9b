/*
 * Tests of the shared symbol manager's registry: how it names, keys, files and looks up registered
 * masters, which notifications it posts, how it saves to and loads from user defaults, and the
 * menu it builds. They also check how it defers to a registry that an application delegate
 * supplies. Every test acts on the manager's shared state through static calls, so DelegateScope
 * resets the shared manager each time it swaps the delegate. countNotifications counts the posts
 * of one name during an action by observing the default notification center, then stops observing.
 */
#include "SymbolsTestSupport.h"

#include "frameworks/penwork/registries/PWDefaultStyleRegistry.h"
#include "frameworks/penwork/registries/PWRegistryProvider.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"

using namespace symbols_test;

namespace {

// The fixture adds nothing to SymbolsTest; it only groups these tests under their own name.
class SymbolRegistry : public SymbolsTest { };

int countNotifications(const QString& name, const std::function<void()>& action)
{
    int count = 0;
    // The object argument is null, so a post of this name from any sender counts; the observer
    // captures count by reference.
    const quint64 token =
        pf::NotificationCenter::defaultCenter().addObserver(name, nullptr, [&](const pf::Notification&) { ++count; });
    action();
    // The observer is removed before returning, so no later post can reach the lambda after count
    // is gone.
    pf::NotificationCenter::defaultCenter().removeObserver(token);
    return count;
}

// An application delegate that supplies a symbol manager of its own (or none).
class SupplyingDelegate
    : public pf::ApplicationDelegate
    , public PWRegistryProvider {
public:
    explicit SupplyingDelegate(pf::Ref<PWStyleRegistry> registry) : m_registry(std::move(registry)) { }
    // No style registry is offered, so the supplied registry reaches the manager only through the
    // symbol manager hook.
    pf::Ref<PWStyleRegistry> applicationWillReturnStyleRegistry() override { return nullptr; }
    // This hands back whatever registry the delegate was built with, null included; a null lets a
    // test see the manager build its own.
    pf::Ref<PWStyleRegistry> applicationWillReturnSymbolManager() override { return m_registry; }
    pf::Ref<PWStyleRegistry> m_registry;
};

// Installs a delegate for the life of the scope.
struct DelegateScope {
    explicit DelegateScope(pf::Ref<PWStyleRegistry> registry)
    {
        pf::Application::shared()->setDelegate(std::make_shared<SupplyingDelegate>(std::move(registry)));
        // Resetting after the delegate is set makes the next sharedSymbolManager call consult the
        // new delegate instead of returning an instance made earlier.
        PWXSymbolManager::resetSharedSymbolManager();
    }
    ~DelegateScope()
    {
        // Clearing the delegate and resetting again keeps a supplied registry from carrying into
        // later tests.
        pf::Application::shared()->setDelegate(nullptr);
        PWXSymbolManager::resetSharedSymbolManager();
    }
};

} // namespace

TEST_F(SymbolRegistry, NamesAreMadeUniqueAndEmptyNamesGetAName)
{
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        auto master = rectMaster("Tree");
        PWXSymbolManager::registerSymbol(master);
        names.append(master->name());
    }
    // Each later master with the same name gets a space and a counter from 1: Tree, Tree 1, Tree
    // 2.
    EXPECT_EQ(names, (QStringList{"Tree", "Tree 1", "Tree 2"}));
    auto unnamed = rectMaster("");
    PWXSymbolManager::registerSymbol(unnamed);
    // An empty name is replaced by the default name when the master is registered.
    EXPECT_EQ(unnamed->name(), "untitled symbol");
}

TEST_F(SymbolRegistry, RegisteringTwiceRegistersOnceAndNotifiesOnce)
{
    auto master = rectMaster("Tree");
    // Registering the same object twice posts once, keeps one key and leaves the name alone,
    // unlike the distinct masters above, which became Tree 1 and so on.
    const int posted = countNotifications(kPWXSymbolWasRegisteredNotification, [&] {
        PWXSymbolManager::registerSymbol(master);
        PWXSymbolManager::registerSymbol(master);
    });
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(PWXSymbolManager::registeredSymbolKeys(), QStringList{master->uniqueKey()});
    EXPECT_EQ(master->name(), "Tree");
}

TEST_F(SymbolRegistry, KeysLookupsAndUnregistering)
{
    auto a = rectMaster("b-tree 10");
    auto b = rectMaster("B-tree 9");
    PWXSymbolManager::registerSymbol(a);
    PWXSymbolManager::registerSymbol(b, {"Mine"});
    // The static calls act on the shared instance; the cast reaches its instance methods and
    // yields null if a delegate has put another registry type in its place.
    auto registry = std::dynamic_pointer_cast<PWXSymbolManager>(PWXSymbolManager::sharedSymbolManager());
    ASSERT_TRUE(registry);
    // The two names differ in both letter case and number, and the expected order is B-tree 9,
    // then b-tree 10.
    EXPECT_EQ(registry->symbolNames(), (QStringList{"B-tree 9", "b-tree 10"}));
    EXPECT_EQ(registry->symbolNamesInCategory("Mine"), QStringList{"B-tree 9"});
    // The master registered without categories is expected under the all-user category, and the
    // one filed under Mine is not.
    EXPECT_EQ(registry->symbolNamesInCategory(kPWXAllUserSymbolsCategory), QStringList{"b-tree 10"});
    EXPECT_EQ(registry->symbolWithName("B-tree 9"), b);
    EXPECT_EQ(registry->symbolNameForKey(a->uniqueKey()), "b-tree 10");
    EXPECT_TRUE(registry->categories().contains(kPWXAutomaticKeyItemsCategory));
    // This lookup also records the key as recently used, which is why keysInRecentList(1) then
    // returns it.
    EXPECT_EQ(PWXSymbolManager::symbolForKeyAddingToRecentlyUsed(a->uniqueKey()), a);
    EXPECT_EQ(registry->keysInRecentList(1), QStringList{a->uniqueKey()});
    EXPECT_FALSE(PWXSymbolManager::registeredSymbolForKey("no such key"));
    PWXSymbolManager::unregisterSymbol(a);
    EXPECT_FALSE(PWXSymbolManager::registeredSymbolForKey(a->uniqueKey()));
    // resetRegistry removes every master but keeps the built-in categories, as the next two checks
    // show.
    PWXSymbolManager::resetRegistry();
    EXPECT_TRUE(PWXSymbolManager::registeredSymbolKeys().isEmpty());
    EXPECT_TRUE(registry->categories().contains(kPWXAllUserSymbolsCategory));
}

TEST_F(SymbolRegistry, OnlyTheRegisteredObjectRelaysItsChanges)
{
    auto master = rectMaster("Tree");
    PWXSymbolManager::registerSymbol(master);
    QVariantMap info;
    const quint64 token = pf::NotificationCenter::defaultCenter().addObserver(
        kPWXRegisteredSymbolDidChangeNotification, nullptr, [&](const pf::Notification& n) { info = n.userInfo; });
    // A stale copy under another key and one that merely shares a name relay nothing.
    auto stale = master->clone();
    stale->setName("Bush");
    EXPECT_TRUE(info.isEmpty());
    // Only a change to the registered master posts, and the post's userInfo carries that master
    // under Symbol.
    master->setUserDescription("changed");
    // The observer is removed before the assertion, so it does not outlive the local map it writes
    // into.
    pf::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(pf::objectCast<PWXSymbolMaster>(info.value("Symbol")), master);
}

TEST_F(SymbolRegistry, ContentsSurviveSavingAndLoadingTheDefaults)
{
    auto master = rectMaster("Tree");
    PWXSymbolManager::registerSymbol(master);
    PWXSymbolManager::saveDefaults();
    // Dropping the in-memory manager makes the failed lookup below prove that the later hit comes
    // from loadDefaults.
    PWXSymbolManager::resetSharedSymbolManager();
    EXPECT_FALSE(PWXSymbolManager::registeredSymbolForKey(master->uniqueKey()));
    PWXSymbolManager::loadDefaults();
    auto loaded = PWXSymbolManager::registeredSymbolForKey(master->uniqueKey());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->name(), "Tree");
    // This removes the saved entry so that later tests start with no stored symbols.
    pf::UserDefaults::standard().removeObjectForKey(kPWXSymbolManagerDefaultsKey);
}

TEST_F(SymbolRegistry, TheMenuListsMastersAndEndsWithManageSymbols)
{
    auto master = rectMaster("Tree");
    master->setUserDescription("a tree");
    PWXSymbolManager::registerSymbol(master);
    // The target is null and the selector is pick:; only titles, actions and the separator's place
    // are checked.
    pf::Ref<pf::Menu> menu = PWXSymbolManager::managedSymbolsMenuWithItemTarget(nullptr, "pick:");
    // The first item, the last item and the separator before it are all inspected, so at least
    // three items are needed.
    ASSERT_GE(menu->numberOfItems(), 3);
    EXPECT_EQ(menu->itemAtIndex(0)->title(), "Symbol");
    pf::MenuItem* last = menu->itemAtIndex(menu->numberOfItems() - 1);
    EXPECT_EQ(last->title(), "Manage Symbols...");
    EXPECT_EQ(last->action(), "manageSymbolsAction:");
    EXPECT_TRUE(menu->itemAtIndex(menu->numberOfItems() - 2)->isSeparatorItem());
}

TEST_F(SymbolRegistry, ADelegatesRegistryIsUsedAndWhatItLacksDoesNothing)
{
    {
        // Answering nil: a registry of our own is made.
        DelegateScope scope(nullptr);
        EXPECT_TRUE(std::dynamic_pointer_cast<PWXSymbolManager>(PWXSymbolManager::sharedSymbolManager()));
    }
    auto supplied = std::make_shared<PWDefaultStyleRegistry>();
    DelegateScope scope(supplied);
    // With a registry supplied, the shared manager is that very object, not a wrapper.
    EXPECT_EQ(PWXSymbolManager::sharedSymbolManager(), supplied);
    auto master = rectMaster("Tree");
    PWXSymbolManager::registerSymbol(master);
    EXPECT_EQ(PWXSymbolManager::registeredSymbolForKey(master->uniqueKey()), master);
    // Operations a plain style registry does not offer change nothing and raise nothing.
    PWXSymbolManager::resetRegistry();
    // resetRegistry on a plain style registry leaves the master registered.
    EXPECT_EQ(PWXSymbolManager::registeredSymbolForKey(master->uniqueKey()), master);
    EXPECT_NO_THROW(PWXSymbolManager::managedSymbolsMenuWithItemTarget(nullptr, "pick:"));
}

TEST_F(SymbolRegistry, TheSymbolLibrariesFolderIsMadeAndListed)
{
    bool ok = false;
    // ok reports whether making and listing the folder succeeded; no libraries are expected yet.
    EXPECT_TRUE(PWXSymbolManager::availableSymbolLibrariesOnDisk(&ok).isEmpty());
    EXPECT_TRUE(ok);
}
