/*
 * Keeps a collection of items in a folder: items by unique key in m_itemsByID, a case-folded name
 * index built on first use, and categories held as container elements, including All Items,
 * Recently Added, Recently Used and smart categories. initWithPath builds the standard categories,
 * then creates the folder, then loads the category file. The flags m_loadingFromDisk,
 * m_addingItems, m_updatingManagedCategories and m_keepingPackageName change how addItem and the
 * category methods behave. Changes call markDirty, and writeCategoryFile writes libraryInfo
 * through m_storage only while an update is pending. A category file that cannot be read marks the
 * library damaged, which makes it read-only and stops all writes.
 */
#include "library/PWXLibrary.h"

#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/support/RVLog.h"
#include "library/PWXFixedLengthLibraryCategory.h"
#include "library/PWXLibraryCategory.h"
#include "library/PWXLibraryGroup.h"
#include "library/PWXLibraryItem.h"
#include "library/PWXLibraryObjectProtocol.h"
#include "library/PWXLibrarySmartCategory.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PlatformNotifications.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace {

QString tr(const char* text)
{
    // Every string in this file is looked up under the "PWXLibrary" translation context.
    return QCoreApplication::translate("PWXLibrary", text);
}

} // namespace

// Replaces '/', ':', '\\' and NUL with '-' and trims the result, so " a/b " becomes "a-b". An
// empty result, "." or ".." becomes the localized "Untitled".
QString PWXLibrary::safeFolderName(const QString& name)
{
    QString clean = name;
    for (QChar c : {QChar(u'/'), QChar(u':'), QChar(u'\\'), QChar(u'\0')})
        clean.replace(c, QLatin1Char('-'));
    clean = clean.trimmed();
    if (clean.isEmpty() || clean == QLatin1String(".") || clean == QLatin1String(".."))
        clean = tr("Untitled");
    return clean;
}

PF_DEFINE_CLASS(PWXLibrary, PWXLibraryElementContainer)
{
    b.protocol(pf::kCodingProtocol);
}

PWXLibrary::~PWXLibrary()
{
    // The name provider is cleared only when it is this library, so another library's registration
    // survives.
    if (PWStyle::nameProvider() == static_cast<PWStyleNameProvider*>(this))
        PWStyle::setNameProvider(nullptr);
    RVLog(kLifeEvent,
          QStringLiteral("deallocating library: %1")
              .arg(m_storage.isNull() ? PWXLibraryElement::name() : m_storage.basePath()));
}

pf::Ref<PWXLibrary> PWXLibrary::libraryWithPath(const QString& path, bool addingStandardCategories)
{
    auto library = std::make_shared<PWXLibrary>();
    library->initWithPath(path, addingStandardCategories);
    return library;
}

void PWXLibrary::initWithPath(const QString& path, bool addingStandardCategories)
{
    m_storage = PWXLibraryStorage(path);
    m_creator = registeredUserName();
    if (addingStandardCategories) {
        // addCategory recognizes these fixed-length categories by name and stores them in
        // m_recentlyUsed or m_recentlyAdded; the pointer here only chooses the name.
        for (pf::Ref<PWXFixedLengthLibraryCategory>* managed : {&m_recentlyUsed, &m_recentlyAdded}) {
            const QString name =
                managed == &m_recentlyUsed ? localizedRecentlyUsedCategoryName() : localizedRecentlyAddedCategoryName();
            auto category = std::make_shared<PWXFixedLengthLibraryCategory>(name);
            addCategory(category);
            category->setDeletable(false);
            category->setAllowsNameChange(false);
            category->setReadOnly(true);
        }
        for (pf::Ref<PWXLibrarySmartCategory> smart :
             {PWXLibrarySmartCategory::allStylesSmartCategory(), PWXLibrarySmartCategory::allSymbolsSmartCategory()}) {
            addCategory(smart);
            smart->setDeletable(true);
        }
    }
    // The counter is read from user defaults under a key built from this library's name.
    m_adHocSeedValue = unsigned(pf::UserDefaults::standard().integerForKey(adHocSeedKey()));
    m_allItems = addCategoryWithName(localizedAllItemsCategoryName());
    // addCategoryWithName returns nullptr when category changes are off outside loading, so All
    // Items is then built directly and always exists.
    if (!m_allItems) {
        m_allItems = PWXLibraryCategory::categoryWithName(localizedAllItemsCategoryName(), this);
        addCategory(m_allItems);
    }
    m_allItems->setDeletable(false);
    m_allItems->setAllowsNameChange(false);
    m_allItems->setReadOnly(true);
    // Setting up the categories does not count as an unsaved change; createOnDisk can set this
    // again when the category file is missing.
    m_needsUpdateOnDisk = false;
    // Null storage means a library that lives only in memory.
    if (!m_storage.isNull()) {
        m_noDisk = false;
        createOnDisk();
        load();
    } else {
        m_noDisk = true;
    }
    RVLog(kLifeEvent, QStringLiteral("inited library: %1").arg(name()));
}

// Names -----------------------------------------------------------------------------------------

QString PWXLibrary::path() const
{
    return m_storage.folderPath();
}

QString PWXLibrary::internalName() const
{
    return m_storage.internalName();
}

QString PWXLibrary::displayName() const
{
    // Cached in a mutable field; setName and setHasPresenceOnDisk-driven renames clear it so that
    // it is read again.
    if (m_displayName.isEmpty())
        m_displayName = m_storage.isNull() ? PWXLibraryElement::name() : internalName();
    return m_displayName;
}

QString PWXLibrary::name() const
{
    return displayName();
}

void PWXLibrary::setName(const QString& proposed)
{
    // A library with no folder renames only the element.
    if (m_noDisk) {
        PWXLibraryElement::setName(proposed);
        m_displayName.clear();
        return;
    }
    const QString name = safeFolderName(proposed);
    // Factory and damaged libraries keep their folder name; an unchanged sanitized name does
    // nothing.
    if (name == internalName() || isFactoryLibrary() || m_damaged)
        return;
    switch (m_storage.renameFolder(name)) {
    // A name held by another folder beeps and changes nothing; any other failure is silent.
    case PWXLibraryStorage::Renaming::NameTaken: pf::Application::beep(); return;
    case PWXLibraryStorage::Renaming::Failed: return;
    case PWXLibraryStorage::Renaming::Done: break;
    }
    m_displayName.clear();
    // The group is told so that it does not keep serving the old name.
    if (PWXLibraryElementContainer* group = container())
        group->invalidateElementsCache();
    markDirty();
    post(kPWXLibraryDidChangeName);
}

QString PWXLibrary::identifier() const
{
    // Identifiers are split at their dots: names keep theirs out of them.
    QString group = m_group;
    QString library = displayName();
    group.remove(QLatin1Char('.'));
    library.remove(QLatin1Char('.'));
    // For example, group "My.Group" and library "Roads 1.2" give "MyGroup.Roads 12";
    // itemWithIdentifier depends on exactly one dot here.
    return QStringLiteral("%1.%2").arg(group, library);
}

void PWXLibrary::setCreator(const QString& creator)
{
    m_creator = creator;
    markDirty();
}

void PWXLibrary::setUserDescription(const QString& description)
{
    m_description = description;
    markDirty();
}

bool PWXLibrary::isFactoryLibrary() const
{
    return m_storage.isShipped();
}

void PWXLibrary::setHasPresenceOnDisk(bool present)
{
    // An absent library also loses its storage, which empties path and categoryFilePath.
    m_noDisk = !present;
    if (!present)
        m_storage = PWXLibraryStorage();
}

int PWXLibrary::versionNumber() const
{
    // Cached in m_version. A missing original file or version key reads as 0, and 0 falls back to
    // libraryVersion().
    if (m_version != 0)
        return m_version;
    QVariantMap info;
    m_storage.readCategoryFile(originalCategoryFilePath(), &info);
    m_version = int(info.value(kVersionKey).toLongLong());
    if (m_version == 0)
        m_version = libraryVersion();
    return m_version;
}

void PWXLibrary::post(const QString& name, const QVariantMap& userInfo)
{
    pf::NotificationCenter::defaultCenter().post(name, this, userInfo);
}

// Items -----------------------------------------------------------------------------------------

void PWXLibrary::addItem(const pf::Ref<PWXLibraryItem>& item, bool notifying)
{
    PF_ASSERT(item, "nil passed to -addItem:notifying:");
    // Calls made while managed categories update are ignored; this is what stops categories from
    // adding items back.
    if (!item || m_updatingManagedCategories)
        return;
    // During loading, the content-change and damage checks are skipped so that a read-only library
    // can still be filled.
    if (!m_loadingFromDisk && (!m_allowsContentChanges || m_damaged))
        return;
    const QString key = item->uniqueKey();
    PF_ASSERT(!key.isEmpty(), "a valid key is required");
    if (key.isEmpty())
        return;
    // A duplicate key is ignored, and the item already held stays.
    if (m_itemsByID.contains(key))
        return;
    // Only items added by hand get a free package name; loaded items and transferred packages keep
    // theirs.
    if (!m_loadingFromDisk && !m_noDisk && !m_keepingPackageName)
        giveItemAFreePackageName(*item);
    m_itemsByID.insert(key, item);
    item->setLibrary(this);
    indexItemName(item);
    if (m_loadingFromDisk)
        return;
    markDirty();
    m_updatingManagedCategories = true;
    // Inside a batch, Recently Added is filled later by addBatchToRecentlyAdded.
    if (m_recentlyAdded && m_addingItems)
        m_addedInBatch.append(item);
    else if (m_recentlyAdded)
        m_recentlyAdded->addItem(item);
    if (m_allItems)
        m_allItems->addItem(item);
    m_updatingManagedCategories = false;
    // A batch defers the smart-category refresh and the category file write to addItems, which
    // does each once.
    if (m_addingItems)
        m_itemsAddedInBatch = true;
    else
        refreshSmartCategories(item.get());
    // Each item's own file is still written at once, even inside a batch.
    item->writeToFile();
    if (notifying)
        post(kPWXLibraryDidAddItem, {{kItemUserInfoKey, pf::toVariant(item)}});
    if (!m_addingItems)
        writeCategoryFile();
}

void PWXLibrary::addItems(const QList<pf::Ref<PWXLibraryItem>>& items, bool notifying)
{
    // A nested call joins the batch already running.
    if (m_addingItems) {
        for (const pf::Ref<PWXLibraryItem>& item : items)
            addItem(item, notifying);
        return;
    }
    // The destructor clears m_addingItems even if an addItem call throws.
    struct Batch {
        PWXLibrary& library;
        explicit Batch(PWXLibrary& l) : library(l) { library.m_addingItems = true; }
        ~Batch() { library.m_addingItems = false; }
    };
    m_itemsAddedInBatch = false;
    m_addedInBatch.clear();
    // Room for every item, taking no account of duplicates.
    const qsizetype room = m_itemsByID.size() + items.size();
    m_itemsByID.reserve(room);
    if (m_nameIndexBuilt)
        m_itemsByName.reserve(room);
    if (m_allItems)
        m_allItems->reserveElements(room);
    {
        Batch batch(*this);
        for (const pf::Ref<PWXLibraryItem>& item : items)
            addItem(item, notifying);
    }
    addBatchToRecentlyAdded();
    // If nothing was actually added, because every item was refused or a duplicate, there is no
    // refresh and no write.
    if (!m_itemsAddedInBatch)
        return;
    m_itemsAddedInBatch = false;
    refreshSmartCategories(nullptr);
    writeCategoryFile();
}

void PWXLibrary::addBatchToRecentlyAdded()
{
    // The member is emptied before use, so a later batch starts clean.
    const QList<pf::Ref<PWXLibraryItem>> added = std::exchange(m_addedInBatch, {});
    if (!m_recentlyAdded || added.isEmpty())
        return;
    // A short list keeps only the newest: those it would drop again at once are not added.
    const qsizetype length = qsizetype(m_recentlyAdded->maximumLength());
    // With a maximum length of 10 and 25 items added, first is 15 and only the last 10 go in. A
    // length of 0 or less adds them all.
    const qsizetype first = length > 0 ? std::max<qsizetype>(0, added.size() - length) : 0;
    m_updatingManagedCategories = true;
    for (qsizetype i = first; i < added.size(); ++i)
        if (added[i]->library() == this)
            m_recentlyAdded->addItem(added[i]);
    m_updatingManagedCategories = false;
}

void PWXLibrary::giveItemAFreePackageName(PWXLibraryItem& item)
{
    // Items are stored under their names: a second "Road" must not write over the first
    // one's package (nor over a package the category file has lost track of).
    const QString base = item.name();
    if (base.isEmpty())
        return;
    // A name counts as taken when an item here has it (case-folded) or a package of that name is
    // already on disk.
    auto taken = [&](const QString& name) { return itemWithName(name) != nullptr || m_storage.hasPackageNamed(name); };
    QString candidate = base;
    for (qint64 n = 1; taken(candidate); ++n)
        candidate = QStringLiteral("%1-%2").arg(base).arg(n);
    if (candidate != base)
        item.setNameKeepingObjectName(candidate);
}

void PWXLibrary::removeItem(const pf::Ref<PWXLibraryItem>& item)
{
    PF_ASSERT(item, "nil passed to -removeItem:");
    if (!item || !m_allowsContentChanges || m_damaged)
        return;
    // Copied first: item may be a reference into m_itemsByID or into a category's list, and the
    // removals below would destroy it.
    const pf::Ref<PWXLibraryItem> keep = item;
    m_itemsByID.remove(keep->uniqueKey());
    unindexItemName(keep.get(), keep->name());
    m_updatingManagedCategories = true;
    // Every category that files it, at any depth, so that no category file names it again.
    for (const pf::Ref<PWXLibraryCategory>& category : categoriesWithItem(keep.get()))
        category->removeItem(keep);
    m_updatingManagedCategories = false;
    // Smart categories are refreshed only after every filing category has dropped the item.
    refreshSmartCategories(keep.get());
    // The package is deleted while the item still belongs to this library.
    keep->deleteOnDisk();
    keep->setLibrary(nullptr);
    markDirty();
    post(kPWXLibraryDidRemoveItem, {{kItemUserInfoKey, pf::toVariant(keep)}});
    post(kPWXLibraryContentDidChange);
}

QList<pf::Ref<PWXLibraryItem>> PWXLibrary::items() const
{
    // Returned in the map's own order.
    return m_itemsByID.values();
}

pf::Ref<PWXLibraryItem> PWXLibrary::itemWithUniqueID(const QString& key) const
{
    return m_itemsByID.value(key);
}

bool PWXLibrary::containsUniqueID(const QString& key) const
{
    return !key.isEmpty() && m_itemsByID.contains(key);
}

pf::Ref<PWXLibraryItem> PWXLibrary::itemWithName(const QString& name) const
{
    buildNameIndex();
    // The first of that name to have been indexed.
    const QList<PWXLibraryItem*> found = m_itemsByName.values(name.toCaseFolded());
    for (auto item = found.crbegin(); item != found.crend(); ++item)
        if (pf::Ref<PWXLibraryItem> held = m_itemsByID.value((*item)->uniqueKey()); held.get() == *item)
            return held;
    return nullptr;
}

void PWXLibrary::buildNameIndex() const
{
    if (m_nameIndexBuilt)
        return;
    // The flag is set before the loop because indexItemName does nothing until it is set.
    m_nameIndexBuilt = true;
    m_itemsByName.reserve(m_itemsByID.size());
    for (const pf::Ref<PWXLibraryItem>& item : m_itemsByID)
        indexItemName(item);
}

void PWXLibrary::indexItemName(const pf::Ref<PWXLibraryItem>& item) const
{
    if (!m_nameIndexBuilt)
        return;
    // The element's stored name is indexed, bypassing any name override in PWXLibraryItem.
    const QString name = item->PWXLibraryElement::name();
    if (!name.isEmpty())
        m_itemsByName.insert(name.toCaseFolded(), item.get());
}

void PWXLibrary::unindexItemName(const PWXLibraryItem* item, const QString& name)
{
    if (!m_nameIndexBuilt)
        return;
    // Only this item's entry is removed; other items with the same name stay indexed.
    m_itemsByName.remove(name.toCaseFolded(), const_cast<PWXLibraryItem*>(item));
}

void PWXLibrary::itemNameDidChange(PWXLibraryItem* item, const QString& oldName)
{
    // Renames of items this library does not hold are ignored.
    if (!item || m_itemsByID.value(item->uniqueKey()).get() != item)
        return;
    unindexItemName(item, oldName);
    indexItemName(m_itemsByID.value(item->uniqueKey()));
    if (!m_loadingFromDisk)
        markDirty();
}

void PWXLibrary::itemRenamedOnDisk()
{
    if (m_loadingFromDisk)
        return;
    markDirty();
    writeCategoryFile();
}

// Case-insensitive through the name index. Unlike giveItemAFreePackageName it ignores packages on
// disk: with "Road" and "Road-1" held, it returns "Road-2".
QString PWXLibrary::uniqueItemName(const QString& name) const
{
    if (!itemWithName(name))
        return name;
    for (qint64 n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1-%2").arg(name).arg(n);
        if (!itemWithName(candidate))
            return candidate;
    }
}

void PWXLibrary::useItem(const pf::Ref<PWXLibraryItem>& item)
{
    if (m_recentlyUsed)
        m_recentlyUsed->renewItem(item);
}

void PWXLibrary::addUnknownItemsFromSet(const QList<pf::Ref<pf::Object>>& objects)
{
    // The objects are wrapped as new items and added as one notifying batch.
    const QList<pf::Ref<PWXLibraryItem>> items = PWXLibraryItem::libraryItemsWithUnknownObjects(objects, {});
    addItems(items, true);
    if (!items.isEmpty())
        markDirty();
    // Written at once when anything is pending.
    if (m_needsUpdateOnDisk)
        updateOnDisk();
}

void PWXLibrary::setLoadingFromDisk(bool loading)
{
    // Smart categories are refreshed once, when loading ends, not for each loaded item.
    const bool ended = m_loadingFromDisk && !loading;
    m_loadingFromDisk = loading;
    if (ended)
        refreshSmartCategories(nullptr);
}

void PWXLibrary::refreshSmartCategories(const PWXLibraryItem* item)
{
    // Smart categories at any depth: one inside a category follows that category's content.
    QList<pf::Ref<PWXLibraryCategory>> pending = categories();
    while (!pending.isEmpty()) {
        pf::Ref<PWXLibraryCategory> category = pending.takeFirst();
        if (auto smart = std::dynamic_pointer_cast<PWXLibrarySmartCategory>(category))
            smart->itemUpdateCouldAffectCategories(item);
        else
            pending.append(category->categories());
    }
}

void PWXLibrary::itemUpdateCouldAffectCategories(const PWXLibraryItem* item)
{
    // Only top-level categories are told; each one passes the update on itself.
    if (m_loadingFromDisk)
        return;
    for (const pf::Ref<PWXLibraryCategory>& category : categories())
        category->itemUpdateCouldAffectCategories(item);
    markDirty();
}

// Categories ------------------------------------------------------------------------------------

QList<pf::Ref<PWXLibraryCategory>> PWXLibrary::categories() const
{
    QList<pf::Ref<PWXLibraryCategory>> out;
    // Top-level elements only; nested categories are not included.
    for (const pf::Ref<PWXLibraryElement>& member : elements())
        if (auto category = std::dynamic_pointer_cast<PWXLibraryCategory>(member))
            out.append(category);
    return out;
}

QStringList PWXLibrary::categoryNames() const
{
    QStringList names;
    for (const pf::Ref<PWXLibraryCategory>& category : categories())
        names.append(category->name());
    return names;
}

void PWXLibrary::addCategory(const pf::Ref<PWXLibraryCategory>& category)
{
    PF_ASSERT(category, "can't add nil as a category");
    if (!category)
        return;
    // A category that is still in another container is taken out of it first.
    if (PWXLibraryElementContainer* present = category->container())
        present->removeElement(category);
    addElement(category);
    category->setLibrary(this);
    if (auto fixed = std::dynamic_pointer_cast<PWXFixedLengthLibraryCategory>(category)) {
        // The first fixed-length category with each localized name becomes the managed one; later
        // ones are ordinary categories.
        if (!m_recentlyUsed && fixed->name() == localizedRecentlyUsedCategoryName())
            m_recentlyUsed = fixed;
        else if (!m_recentlyAdded && fixed->name() == localizedRecentlyAddedCategoryName())
            m_recentlyAdded = fixed;
    }
    if (!m_loadingFromDisk) {
        markDirty();
        post(kPWXLibraryDidAddCategory, {{kCategoryUserInfoKey, pf::toVariant(category)}});
    }
}

void PWXLibrary::removeCategory(const pf::Ref<PWXLibraryCategory>& category)
{
    PF_ASSERT(category, "cannot remove nil category");
    if (!category)
        return;
    category->setLibrary(nullptr);
    removeElement(category);
    if (!m_loadingFromDisk) {
        markDirty();
        post(kPWXLibraryDidRemoveCategory, {{kCategoryUserInfoKey, pf::toVariant(category)}});
    }
}

pf::Ref<PWXLibraryCategory> PWXLibrary::addCategoryWithName(const QString& name)
{
    // An existing category is returned even when category changes are off.
    if (pf::Ref<PWXLibraryCategory> existing = categoryWithName(name))
        return existing;
    // Outside loading, a library with category changes off creates nothing.
    if (!m_allowsCategoryChanges && !m_loadingFromDisk)
        return nullptr;
    pf::Ref<PWXLibraryCategory> category = PWXLibraryCategory::categoryWithName(name, this);
    addCategory(category);
    return category;
}

void PWXLibrary::removeCategoryWithName(const QString& name)
{
    pf::Ref<PWXLibraryCategory> category = categoryWithName(name);
    // Categories marked not deletable stay.
    if (m_allowsCategoryChanges && category && category->isDeletable())
        removeCategory(category);
}

pf::Ref<PWXLibraryCategory> PWXLibrary::categoryWithName(const QString& name) const
{
    return std::dynamic_pointer_cast<PWXLibraryCategory>(subContainerWithName(name));
}

QList<pf::Ref<PWXLibraryCategory>> PWXLibrary::categoriesWithItem(const PWXLibraryItem* item) const
{
    QList<pf::Ref<PWXLibraryCategory>> out;
    for (const pf::Ref<PWXLibraryCategory>& category : categories()) {
        // Smart categories never count as filing the item, but categories nested inside them are
        // still searched.
        if (!std::dynamic_pointer_cast<PWXLibrarySmartCategory>(category) && category->hasMember(item))
            out.append(category);
        out.append(category->categoriesWithItem(item));
    }
    return out;
}

QList<pf::Ref<PWXLibraryCategory>> PWXLibrary::standardCategories() const
{
    QList<pf::Ref<PWXLibraryCategory>> out;
    if (m_allItems)
        out.append(m_allItems);
    if (m_recentlyAdded)
        out.append(m_recentlyAdded);
    if (m_recentlyUsed)
        out.append(m_recentlyUsed);
    return out;
}

pf::Ref<PWXLibraryElement> PWXLibrary::itemWithIdentifier(const QString& identifier) const
{
    const QStringList parts = identifier.split(QLatin1Char('.'));
    const QStringList own = this->identifier().split(QLatin1Char('.'));
    // Needs at least one category part after "group.library", a two-part own identifier and
    // matching first two parts. "G.L.Cat.Sub" walks into Cat, then Sub.
    if (parts.size() <= 2 || own.size() != 2 || parts[0] != own[0] || parts[1] != own[1])
        return nullptr;
    pf::Ref<const PWXLibraryElementContainer> here = ref<PWXLibraryElementContainer>();
    pf::Ref<PWXLibraryElementContainer> found;
    for (qsizetype i = 2; i < parts.size(); ++i) {
        found = here->subContainerWithName(parts[i]);
        if (!found)
            return nullptr;
        here = found;
    }
    return found;
}

void PWXLibrary::categoryDidChange(PWXLibraryCategory*)
{
    if (!m_loadingFromDisk)
        markDirty();
}

// Generated style names -------------------------------------------------------------------------

QString PWXLibrary::nextAdHocStyleName()
{
    return nextAdHocStyleNameWithCollection(true);
}

QString PWXLibrary::nextAdHocStyleNameWithCollection(bool withCollection)
{
    // The counter wraps from 9999 back to 0 and is saved on every call; 41 becomes "Style 42
    // (name)".
    m_adHocSeedValue = (m_adHocSeedValue + 1) % 10000;
    pf::UserDefaults::standard().setInteger(m_adHocSeedValue, adHocSeedKey());
    if (withCollection)
        return QStringLiteral("%1 %2 (%3)").arg(tr("Style")).arg(m_adHocSeedValue).arg(name());
    return QStringLiteral("%1 %2").arg(tr("Style")).arg(m_adHocSeedValue);
}

void PWXLibrary::resetAdHocStyleName()
{
    m_adHocSeedValue = 0;
    pf::UserDefaults::standard().setInteger(0, adHocSeedKey());
}

QString PWXLibrary::adHocSeedKey() const
{
    // The key includes the library's name, so a renamed library starts a fresh counter.
    return QStringLiteral("%1_%2").arg(kAdHocNameSeedDefault, name());
}

QString PWXLibrary::nameForCopyOfStyle(const PWStyle& style)
{
    // The counter belongs to the main thread; a copy made elsewhere keeps its original's name.
    if (!pf::RunLoop::isMainThread())
        return style.name();
    return nextAdHocStyleNameWithCollection(false);
}

// Disk ------------------------------------------------------------------------------------------

bool PWXLibrary::createOnDisk()
{
    if (m_noDisk)
        return false;
    // Factory libraries get no folder. A folder that cannot be made turns the library into a
    // memory-only one.
    if (!isFactoryLibrary() && !m_storage.makeFolder()) {
        setHasPresenceOnDisk(false);
        return false;
    }
    const QString file = m_storage.installCategoryFile();
    // Without a category file the library is left as it is, and the call reports failure.
    if (file.isEmpty())
        return false;
    QVariantMap present;
    switch (m_storage.readCategoryFile(file, &present)) {
    case PWXLibraryStorage::Reading::Missing:
        // A missing file is written fresh from the current state.
        markDirty();
        writeCategoryFile();
        break;
    case PWXLibraryStorage::Reading::Unreadable:
        // Left exactly as it is: the items it lists are still on disk.
        RVLog(kFileEvent,
              QStringLiteral("library '%1' refused: its category file '%2' could not be read").arg(path(), file));
        // Shown empty and read-only, never written: its files stay as they are for the user
        // (or a backup) to mend.
        m_damaged = true;
        m_damageReason = tr("“%1” could not be read: the collection is shown empty and its files are left as they are.")
                             .arg(QFileInfo(file).fileName());
        m_allowsContentChanges = false;
        m_allowsCategoryChanges = false;
        break;
    case PWXLibraryStorage::Reading::Readable:
        // A working copy older than the shipped original is replaced by that original.
        if (file != originalCategoryFilePath() && present.value(kVersionKey).toLongLong() < versionNumber()) {
            RVLog(kFileEvent,
                  QStringLiteral("categories file will be replaced (library: %1) - old version").arg(name()));
            m_storage.replaceWorkingCopyWithOriginal(file);
        }
        break;
    }
    return true;
}

void PWXLibrary::load()
{
    // A damaged library stays empty.
    if (m_damaged)
        return;
    const QString file = m_storage.installCategoryFile();
    QVariantMap info;
    QString reason;
    if (m_storage.readCategoryFile(file, &info, &reason) == PWXLibraryStorage::Reading::Unreadable)
        RVLog(kFileEvent,
              QStringLiteral("an error occurred when reading the category list file '%1': %2").arg(file, reason));
    // An unreadable or missing file leaves info empty, and nothing is loaded.
    if (info.isEmpty()) {
        RVLog(kFileEvent, "category index file not found - need to load items by scanning disk (not implemented)");
        return;
    }
    setLoadingFromDisk(true);
    if (info.contains(kCreatorKey))
        m_creator = PWXLibraryElement::textFromInfoValue(info.value(kCreatorKey));
    if (info.contains(kDescriptionKey))
        m_description = PWXLibraryElement::textFromInfoValue(info.value(kDescriptionKey));
    // A stored peer group becomes the preferred group and is written back by libraryInfo.
    if (const QString peer = PWXLibraryElement::nameFromInfoValue(info.value(kPeerGroupKey)); !peer.isEmpty()) {
        m_group = peer;
        m_hasPreferredGroup = true;
    }
    loadItems(info.value(kAllItemsKey).toList());
    for (const QVariant& entry : info.value(kCategoriesKey).toList()) {
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap categoryInfo = entry.toMap();
        // A name listed twice gives one category; "All Items" is always the library's own.
        const QString name =
            PWXLibraryElement::nameFromInfoValue(categoryInfo.contains(PWXLibraryElement::kNameKey)
                                                     ? categoryInfo.value(PWXLibraryElement::kNameKey)
                                                     : categoryInfo.value(PWXLibraryCategory::kLegacyNameKey));
        QString clean = name;
        clean.remove(QLatin1Char('.'));
        // A name listed twice gives one category, and All Items, made in initWithPath, is never
        // built again.
        if (categoryWithName(clean))
            continue;
        if (auto category = std::dynamic_pointer_cast<PWXLibraryCategory>(
                PWXLibraryElement::libraryElementWithInfo(categoryInfo, this)))
            addCategory(category);
    }
    // Permissions are applied last so that loading is not blocked by them; missing keys read as
    // false.
    m_allowsContentChanges = info.value(kContentChangesKey).toBool();
    m_allowsCategoryChanges = info.value(kCategoryChangesKey).toBool();
    setLoadingFromDisk(false);
    // Loading does not leave an unsaved change.
    m_needsUpdateOnDisk = false;
}

void PWXLibrary::loadItems(const QVariantList& infos)
{
    for (const QVariant& entry : infos) {
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        // Without an item or without All Items, the entry is only logged.
        if (pf::Ref<PWXLibraryItem> item = PWXLibraryItem::itemWithInfo(entry.toMap(), this); item && m_allItems)
            m_allItems->addItem(item);
        else
            RVLog(kFileEvent,
                  QStringLiteral("library '%1': item '%2' has no package and is left out")
                      .arg(name(), entry.toMap().value(PWXLibraryElement::kNameKey).toString()));
    }
}

QVariantMap PWXLibrary::libraryInfo() const
{
    QVariantMap info;
    // By key, so that a library written again unchanged writes the same file.
    QStringList keys = m_itemsByID.keys();
    keys.sort();
    QVariantList all;
    all.reserve(keys.size());
    for (const QString& key : std::as_const(keys))
        all.append(m_itemsByID.value(key)->elementInfo());
    QVariantList categoryInfos;
    for (const pf::Ref<PWXLibraryCategory>& category : categories())
        if (category != m_allItems)
            categoryInfos.append(category->elementInfo());
    info.insert(kAllItemsKey, all);
    info.insert(kCategoriesKey, categoryInfos);
    // The checksum is only the number of items.
    info.insert(kChecksumKey, qulonglong(m_itemsByID.size()));
    info.insert(kLibNameKey, internalName());
    info.insert(kUpdatedKey, QDateTime::currentDateTimeUtc());
    // Content of a factory library is always recorded as not editable.
    info.insert(kContentChangesKey, m_allowsContentChanges && !isFactoryLibrary());
    info.insert(kCategoryChangesKey, m_allowsCategoryChanges);
    info.insert(kDisplayNameKey, displayName());
    info.insert(kVersionKey, versionNumber());
    if (!m_description.isEmpty())
        info.insert(kDescriptionKey, m_description);
    if (!m_creator.isEmpty())
        info.insert(kCreatorKey, m_creator);
    if (m_hasPreferredGroup && !m_group.isEmpty())
        info.insert(kPeerGroupKey, m_group);
    return info;
}

bool PWXLibrary::writeCategoryFile()
{
    // Writes only while an update is pending, and never for a memory-only or damaged library.
    if (!m_needsUpdateOnDisk || m_noDisk || m_damaged)
        return false;
    const QString file = m_storage.installCategoryFile();
    if (file.isEmpty())
        return false;
    // Cleared before writing and set back on failure, so that the next call tries again.
    m_needsUpdateOnDisk = false;
    if (!m_storage.writeCategoryFile(file, libraryInfo())) {
        m_needsUpdateOnDisk = true;
        return false;
    }
    return true;
}

QString PWXLibrary::categoryFilePath() const
{
    return m_noDisk ? QString() : m_storage.categoryFilePath();
}

QString PWXLibrary::originalCategoryFilePath() const
{
    return m_storage.originalCategoryFilePath();
}

bool PWXLibrary::updateOnDiskUnloadingItems(bool unloading)
{
    // createOnDisk runs each time and restores the folder and category file if they are gone.
    if (m_noDisk || !createOnDisk())
        return false;
    writeCategoryFile();
    if (unloading)
        for (const pf::Ref<PWXLibraryItem>& item : m_itemsByID)
            item->unload();
    return true;
}

bool PWXLibrary::deleteOnDisk()
{
    // Factory libraries and memory-only ones are never deleted.
    if (isFactoryLibrary() || m_noDisk)
        return false;
    QString reason;
    if (!m_storage.removeFolder(&reason)) {
        RVLog(kFileEvent, QStringLiteral("unable to delete library %1, error = %2").arg(name(), reason));
        return false;
    }
    // Taken out of its group only once the folder is really gone.
    removeLibraryFromGroup(ref<PWXLibrary>(), m_group);
    m_needsUpdateOnDisk = false;
    return true;
}

void PWXLibrary::applicationWillQuit()
{
    RVLog(
        kFileEvent,
        QStringLiteral("app terminating, updating lib %1 (will write = %2)").arg(name()).arg(int(m_needsUpdateOnDisk)));
    // Libraries whose categories cannot be changed are not written at quit, even with changes
    // pending.
    if (m_needsUpdateOnDisk && m_allowsCategoryChanges)
        updateOnDisk();
}

QString PWXLibrary::toolTipString() const
{
    // A damaged library shows its damage reason instead of counts.
    if (m_damaged)
        return QStringLiteral("%1: %2: %3").arg(m_group, name(), m_damageReason);
    // Lines are separated by '\r'; the item count is the number of keys held.
    return QStringLiteral("%1: %2: %3 items\rEditable content: %4\rEditable categories: %5")
        .arg(m_group, name())
        .arg(m_itemsByID.size())
        .arg(m_allowsContentChanges ? tr("Yes") : tr("No"), m_allowsCategoryChanges ? tr("Yes") : tr("No"));
}
