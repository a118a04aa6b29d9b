/*
 * Keeps the process-wide registry of symbol masters and the operations on it. The registry is
 * chosen lazily under a mutex: the application delegate's symbol manager when it supplies one,
 * else a fresh PWXSymbolManager. Static operations fetch that registry and dynamic-cast it to a
 * category manager or PWXSymbolManager, doing nothing when the cast fails. Instance operations
 * resolve names by walking the default category's keys. Each manager also listens for
 * master-change notifications and reposts them for masters it holds, and archives an image data
 * manager ahead of its category contents.
 */
#include "drawing/PWXSymbolManager.h"

#include "drawing/PWXSymbolMaster.h"
#include "frameworks/penwork/drawables/PWImageDataManager.h"
#include "frameworks/penwork/registries/PWRegistryProvider.h"
#include "frameworks/penwork/support/RVLog.h"
#include "widgets/FileManager+FindFolder.h"

#include "platform/foundation/Exception.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QPixmap>

#include <algorithm>

namespace {

// Passed unchanged to createMenuWithItemDelegate by managedSymbolsMenu.
constexpr unsigned kMenuOptions = 23; // root item, category submenus, recent items, sort by name
const QString kImagesManagerKey = QStringLiteral("PWXSymbolManager_imagesManager");

// The mutex guards both the lazy choice in sharedSymbolManager and the clearing in
// resetSharedSymbolManager.
struct SharedRegistry {
    QMutex mutex;
    pf::Ref<PWStyleRegistry> registry;
};

// A function-local static, so the store is built on first call and its construction is thread-safe
// under C++11.
SharedRegistry& sharedRegistryStore()
{
    static SharedRegistry store;
    return store;
}

QString tr(const char* text)
{
    return QCoreApplication::translate("PWXSymbolManager", text);
}

// Null when the registry is not a category manager (a delegate-supplied registry, say); callers
// then skip their work.
PWCategoryManager* categoryManagerOf(const pf::Ref<PWStyleRegistry>& registry)
{
    return dynamic_cast<PWCategoryManager*>(registry.get());
}

// With sorting off, names keep the category's key order; stable_sort keeps names that compare
// equal in that order too.
QStringList sortedNames(QStringList names, bool sorting)
{
    if (!sorting)
        return names;
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return PWCategoryManager::compareNames(a, b) < 0; });
    return names;
}

} // namespace

PF_DEFINE_CLASS(PWXSymbolManager, PWCategoryManager)
{
    b.protocol(pf::kCodingProtocol);
}

// The observer is registered for any sender, so every master-change notification reaches
// masterDidChange; the lambda captures this, which is why the destructor must remove it.
PWXSymbolManager::PWXSymbolManager() : m_symbolImagesManager(std::make_shared<PWImageDataManager>())
{
    addCategory(kPWXAutomaticKeyItemsCategory);
    m_changeObserver = pf::NotificationCenter::defaultCenter().addObserver(
        kPWXSymbolMasterDidChange, nullptr, [this](const pf::Notification& note) { masterDidChange(note.object); });
}

PWXSymbolManager::~PWXSymbolManager()
{
    pf::NotificationCenter::defaultCenter().removeObserver(m_changeObserver);
}

// The shared registry ---------------------------------------------------------------------------

pf::Ref<PWStyleRegistry> PWXSymbolManager::sharedSymbolManager()
{
    // The null check runs under the lock so two threads cannot each create a registry. The
    // delegate is asked while the non-recursive QMutex is held, so the provider must not call
    // sharedSymbolManager itself. A null answer, or a delegate that is not a provider, falls back
    // to a fresh manager.
    SharedRegistry& store = sharedRegistryStore();
    QMutexLocker lock(&store.mutex);
    if (!store.registry) {
        pf::Application* application = pf::Application::shared();
        if (auto* provider = application ? dynamic_cast<PWRegistryProvider*>(application->delegate()) : nullptr)
            store.registry = provider->applicationWillReturnSymbolManager();
        if (!store.registry)
            store.registry = std::make_shared<PWXSymbolManager>();
    }
    return store.registry;
}

void PWXSymbolManager::resetSharedSymbolManager()
{
    SharedRegistry& store = sharedRegistryStore();
    QMutexLocker lock(&store.mutex);
    // Holders of the old Ref keep that registry alive; only the next sharedSymbolManager call
    // chooses again.
    store.registry.reset();
}

pf::Ref<PWXSymbolMaster> PWXSymbolManager::registeredSymbolForKey(const QString& key)
{
    pf::Ref<PWStyleRegistry> registry = sharedSymbolManager();
    // Null both when the key is absent and when its object is not a master.
    return registry ? std::dynamic_pointer_cast<PWXSymbolMaster>(registry->symbolForKey(key)) : nullptr;
}

pf::Ref<PWXSymbolMaster> PWXSymbolManager::symbolForKeyAddingToRecentlyUsed(const QString& key)
{
    pf::Ref<PWStyleRegistry> registry = sharedSymbolManager();
    pf::Ref<PWXSymbolMaster> master = registeredSymbolForKey(key);
    // The recent list changes only when a master was found and the registry is a category manager.
    if (master)
        if (PWCategoryManager* manager = categoryManagerOf(registry))
            manager->addKeyToRecentList(key, 1);
    return master;
}

void PWXSymbolManager::registerSymbol(const pf::Ref<PWXSymbolMaster>& master)
{
    registerSymbol(master, {kPWXAllUserSymbolsCategory});
}

void PWXSymbolManager::registerSymbol(const pf::Ref<PWXSymbolMaster>& master, const QStringList& categories)
{
    PF_ASSERT(master, "attempt to register a nil symbol");
    pf::Ref<PWStyleRegistry> registry = sharedSymbolManager();
    PF_ASSERT(registry, "cannot continue - registry could not be initialised");
    // A key already present returns early, so the master is neither renamed nor announced again.
    if (registry->symbolForKey(master->uniqueKey()))
        return;
    // An empty name becomes the translated "untitled symbol". Renaming happens before addObject,
    // so the master's own entry is not counted: with "Arrow" taken, a new "Arrow" becomes "Arrow
    // 1".
    const QString name = master->name().isEmpty() ? tr("untitled symbol") : master->name();
    master->setName(registry->uniqueNameForName(name));
    registry->addObject(master, master->uniqueKey(), categories, true);
    RVLog(kStateEvent,
          QStringLiteral("registered new symbol %1; key = %2 '%3'")
              .arg(master->description(), master->uniqueKey(), master->name()));
    // The notification's object is null when the registry is not a Reflective.
    pf::NotificationCenter::defaultCenter().post(kPWXSymbolWasRegisteredNotification,
                                                 dynamic_cast<pf::Reflective*>(registry.get()));
}

void PWXSymbolManager::unregisterSymbol(const pf::Ref<PWXSymbolMaster>& master)
{
    if (!master)
        return;
    if (PWCategoryManager* manager = categoryManagerOf(sharedSymbolManager()))
        manager->removeObjectForKey(master->uniqueKey());
}

QStringList PWXSymbolManager::registeredSymbolKeys()
{
    PWCategoryManager* manager = categoryManagerOf(sharedSymbolManager());
    return manager ? manager->allKeysInCategory(kPWDefaultCategoryName) : QStringList();
}

QByteArray PWXSymbolManager::registeredSymbolsData()
{
    PWCategoryManager* manager = categoryManagerOf(sharedSymbolManager());
    return manager ? manager->data() : QByteArray();
}

void PWXSymbolManager::saveDefaults()
{
    const QByteArray data = registeredSymbolsData();
    // Empty data leaves whatever was saved before untouched.
    if (!data.isEmpty())
        pf::UserDefaults::standard().setObject(data, kPWXSymbolManagerDefaultsKey);
}

void PWXSymbolManager::loadDefaults()
{
    const QByteArray data = pf::UserDefaults::standard().dataForKey(kPWXSymbolManagerDefaultsKey);
    // Loaded masters are appended to the current contents, not swapped in. The library scan that
    // follows only logs the folder's files and creates the folder if needed; its list is
    // discarded.
    if (!data.isEmpty())
        if (PWCategoryManager* manager = categoryManagerOf(sharedSymbolManager()))
            manager->appendContentsWithData(data);
    availableSymbolLibrariesOnDisk();
}

void PWXSymbolManager::resetRegistry()
{
    // Only a PWXSymbolManager registry is cleared; any other registry is left as it is.
    if (auto manager = std::dynamic_pointer_cast<PWXSymbolManager>(sharedSymbolManager()))
        manager->removeAllSymbols();
}

QStringList PWXSymbolManager::availableSymbolLibrariesOnDisk(bool* ok)
{
    const QUrl support = thisApplicationsSupportFolderURL();
    // An empty support URL leaves folder empty, which takes the failure branch.
    const QString folder = support.isEmpty() ? QString() : QDir(support.toLocalFile()).filePath("Symbol Libraries");
    if (folder.isEmpty() || !createDirectoryIfNeeded(QUrl::fromLocalFile(folder))) {
        RVLog(kInfoEvent, QStringLiteral("symbol libraries: (null)"));
        if (ok)
            *ok = false;
        return {};
    }
    QStringList paths;
    const QDir dir(folder);
    // Hidden files are included, entries are sorted by name, and full paths are returned.
    for (const QString& file : dir.entryList({"*.sslib", "*.ssf"}, QDir::Files | QDir::Hidden, QDir::Name))
        paths.append(dir.filePath(file));
    RVLog(kInfoEvent, QStringLiteral("symbol libraries: %1").arg(paths.join(QStringLiteral(", "))));
    if (ok)
        *ok = true;
    return paths;
}

pf::Ref<pf::Menu> PWXSymbolManager::managedSymbolsMenuWithItemTarget(pf::Reflective* target, const QString& action)
{
    auto manager = std::dynamic_pointer_cast<PWXSymbolManager>(sharedSymbolManager());
    // When the shared registry is not a PWXSymbolManager, the menu holds only the separator and
    // the manage item.
    pf::Ref<pf::Menu> menu = manager ? manager->managedSymbolsMenu(target, action) : pf::Menu::make();
    menu->addItem(pf::MenuItem::separator());
    // No target: the action travels the responder chain to the application delegate.
    menu->addItem(pf::MenuItem::make(tr("Manage Symbols..."), QStringLiteral("manageSymbolsAction:")));
    return menu;
}

// Instance operations ----------------------------------------------------------------------------

pf::Ref<pf::Object> PWXSymbolManager::symbolForKey(const QString& key) const
{
    return objectForKey(key);
}

QString PWXSymbolManager::symbolNameForKey(const QString& key) const
{
    auto master = std::dynamic_pointer_cast<PWXSymbolMaster>(objectForKey(key));
    return master ? master->name() : QString();
}

QString PWXSymbolManager::uniqueNameForName(const QString& name) const
{
    // Names are taken unsorted from the default category; masters without names contribute empty
    // strings.
    const QStringList names = symbolNames(false);
    if (!names.contains(name))
        return name;
    // Tries "name 1", "name 2" and so on, returning the first that is free: with {"Pin", "Pin 1"}
    // taken, "Pin" yields "Pin 2". The list is finite, so the loop ends.
    for (int i = 1;; ++i) {
        const QString candidate = QStringLiteral("%1 %2").arg(name).arg(i);
        if (!names.contains(candidate))
            return candidate;
    }
}

QList<pf::Ref<PWXSymbolMaster>> PWXSymbolManager::symbolsInCategories(const QStringList& categories) const
{
    QList<pf::Ref<PWXSymbolMaster>> out;
    // Objects that are not masters are dropped from the result.
    for (const auto& object : objectsInCategories(categories))
        if (auto master = std::dynamic_pointer_cast<PWXSymbolMaster>(object))
            out.append(master);
    return out;
}

QStringList PWXSymbolManager::symbolNames(bool sorting) const
{
    return symbolNamesInCategory(kPWDefaultCategoryName, sorting);
}

QStringList PWXSymbolManager::symbolNamesInCategory(const QString& category, bool sorting) const
{
    QStringList names;
    // A key whose object is not a master adds an empty string, so the count matches the category's
    // keys.
    for (const QString& key : allKeysInCategory(category))
        names.append(symbolNameForKey(key));
    return sortedNames(names, sorting);
}

pf::Ref<pf::Object> PWXSymbolManager::symbolWithName(const QString& name) const
{
    // When names are duplicated, the first key in category order wins.
    for (const QString& key : allKeysInCategory(kPWDefaultCategoryName))
        if (symbolNameForKey(key) == name)
            return objectForKey(key);
    return nullptr;
}

void PWXSymbolManager::removeAllSymbols()
{
    // After clearing, the defaults are re-added, and these include the three symbol categories
    // from defaultCategories.
    removeAllCategories();
    addDefaultCategories();
}

void PWXSymbolManager::addObject(const pf::Ref<pf::Object>& object, const QString& key, const QStringList& categories,
                                 bool createCategories)
{
    PWCategoryManager::addObject(object, key, categories, createCategories);
}

pf::Ref<pf::Menu> PWXSymbolManager::managedSymbolsMenu(pf::Reflective* target, const QString& action) const
{
    // The manager passes itself as the item delegate, so menuItemWasAddedForObject is called for
    // each item; the const_cast exists because that parameter is non-const.
    return createMenuWithItemDelegate(const_cast<PWXSymbolManager*>(this), target, action, kMenuOptions);
}

void PWXSymbolManager::menuItemWasAddedForObject(pf::MenuItem& item, const pf::Ref<pf::Object>& object,
                                                 const QString& category)
{
    Q_UNUSED(category);
    // The manager itself stands for the menu's root item, which is titled "Symbol".
    if (object.get() == this) {
        item.setTitle(tr("Symbol"));
        return;
    }
    auto master = std::dynamic_pointer_cast<PWXSymbolMaster>(object);
    if (!master)
        return;
    // The icon is rendered at 36 by 24. Title and tool tip are replaced only when the master has a
    // non-empty value, otherwise the item keeps its defaults.
    item.setImage(QIcon(QPixmap::fromImage(master->imageToFitSize(QSizeF(36, 24)))));
    if (!master->name().isEmpty())
        item.setTitle(master->name());
    if (!master->userDescription().isEmpty())
        item.setToolTip(master->userDescription());
}

QStringList PWXSymbolManager::defaultCategories() const
{
    // The base defaults come first, followed by the three symbol categories.
    return PWCategoryManager::defaultCategories()
        + QStringList{kPWXAllUserSymbolsCategory, kPWXAllUserStylesCategory, kPWXAutomaticKeyItemsCategory};
}

void PWXSymbolManager::masterDidChange(pf::Reflective* changed)
{
    auto* master = dynamic_cast<PWXSymbolMaster*>(changed);
    // Reposts only when this exact object is the one registered under its key; another master
    // carrying the same key is ignored. Listeners find the master under "Symbol".
    if (!master || objectForKey(master->uniqueKey()).get() != master)
        return;
    pf::NotificationCenter::defaultCenter().post(
        kPWXRegisteredSymbolDidChangeNotification, this,
        {{QStringLiteral("Symbol"), pf::toVariant(master->ref<pf::Object>())}});
}

// Coding -----------------------------------------------------------------------------------------

void PWXSymbolManager::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    // The images entry is written before the base contents, under kImagesManagerKey.
    coder.encodeObject(imageManager(), kImagesManagerKey);
    PWCategoryManager::encodeWithCoder(coder);
}

void PWXSymbolManager::initWithCoder(pf::KeyedUnarchiver& coder)
{
    // An archive without images yields a fresh, empty image manager.
    auto images = coder.decodeObjectOfClass<PWImageDataManager>(kImagesManagerKey);
    if (!images)
        images = std::make_shared<PWImageDataManager>();
    // When decoding a manager other than the shared one, the shared registry receives the decoded
    // images. This check can itself create the shared registry.
    if (pf::Ref<PWStyleRegistry> shared = sharedSymbolManager(); shared && shared.get() != this)
        shared->setImageManager(images);
    PWCategoryManager::initWithCoder(coder);
    // Re-added after the base decoding, as at construction.
    addCategory(kPWXAutomaticKeyItemsCategory);
    m_symbolImagesManager = images;
}
