/*
 * Moves or copies items into this library from another one, sends items or the whole library
 * folder to the trash, finds packages that no item claims, merges the original category file back
 * in, and starts zip archiving. In transferItem, the package is copied in under a free name first.
 * Only then does the source drop the item, after which the item is added here with
 * m_keepingPackageName set, so that addItem leaves that name alone. trashItems likewise trashes
 * the packages before it touches m_itemsByID, the name index or any category. A failed disk step
 * therefore leaves the in-memory library unchanged.
 */
#include "library/PWXLibrary.h"

#include "frameworks/penwork/support/RVLog.h"
#include "library/PWXLibraryArchivingTask.h"
#include "library/PWXLibraryCategory.h"
#include "library/PWXLibraryGroup.h"
#include "library/PWXLibraryItem.h"
#include "library/PWXLibraryObjectProtocol.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"

// Items moving between libraries, to the trash and out of the library folder; whole
// collections going to the trash or into zip archives.

pf::Ref<PWXLibraryItem> PWXLibrary::transferItem(const pf::Ref<PWXLibraryItem>& item,
                                                 const pf::Ref<PWXLibraryCategory>& category, bool makingCopy)
{
    // Returns nullptr for a null item, an item already here, a library that is read-only or
    // damaged, or a unique key this library already holds.
    if (!item || item->library() == this || !m_allowsContentChanges || m_damaged || containsUniqueID(item->uniqueKey()))
        return nullptr;
    pf::Ref<PWXLibrary> source = item->libraryRef();
    bool substitution = false;
    bool copying = makingCopy;
    // A style taken from a library in the documents group is always copied, never moved, and the
    // copy is announced below as a substitution.
    if (item->classCode() == PWXLibraryObjectProtocol::kStyleClassCode && source
        && source->group() == PWXLibraryGroup::kDocumentsGroupName) {
        copying = true;
        substitution = true;
    } else if (!copying && source && !source->allowsContentChanges()) {
        return nullptr;
    }
    // Chosen before the package copy so that package, item and represented object all share it;
    // with "Road" taken, this gives "Road-1".
    const QString newName = uniqueItemName(item->name());
    pf::Ref<PWXLibraryItem> moving = item;
    // Held before any copy so that the substitution notice can name the style being replaced.
    pf::Ref<pf::Object> oldObject = item->representedObject();
    if (copying) {
        moving = item->copyItem();
        if (!moving)
            return nullptr;
    }
    // The package goes first, under the new name: when it cannot, nothing has changed.
    if (item->hasValidPath() && !m_noDisk && !m_storage.copyPackageIn(item->path(), newName))
        return nullptr;
    // The source's removeItem also deletes the old package and clears the item's library; it runs
    // only once the new package is in place.
    if (!copying && source)
        source->removeItem(moving);
    moving->setLibrary(this);
    // The package is already in place under the new name: only the item and its object take it.
    moving->setNameKeepingObjectName(newName);
    if (pf::Ref<pf::Object> object = moving->representedObject())
        PWXLibraryObjectProtocol::setName(object, moving->name());
    // While this is set, addItem skips giveItemAFreePackageName, which could otherwise rename the
    // item away from the package just copied.
    m_keepingPackageName = true;
    if (category && category->library() == this)
        category->addItem(moving);
    else
        addItem(moving);
    m_keepingPackageName = false;
    itemUpdateCouldAffectCategories(moving.get());
    if (substitution)
        pf::NotificationCenter::defaultCenter().post(
            kPWXStyleSubstitutionWasPerformed, this,
            {{kOldStyleUserInfoKey, pf::toVariant(oldObject)},
             {kNewStyleUserInfoKey, pf::toVariant(moving->representedObject())}});
    // addItem can still refuse quietly, for example while managed categories are updating, so
    // success is judged by looking the key up.
    return containsUniqueID(moving->uniqueKey()) ? moving : nullptr;
}

bool PWXLibrary::trashItems(const QList<pf::Ref<PWXLibraryItem>>& items)
{
    // An empty list, a read-only or damaged library, or one with no folder returns false with
    // nothing changed.
    if (items.isEmpty() || !m_allowsContentChanges || m_damaged || m_noDisk)
        return false;
    QStringList packages;
    for (const pf::Ref<PWXLibraryItem>& item : items)
        if (item && item->library() == this && item->hasValidPath())
            packages.append(item->path());
    // A non-empty result from movePackagesToTrash means some package stayed behind; nothing in
    // memory has changed yet, so the call just returns false.
    if (!m_storage.movePackagesToTrash(packages).isEmpty())
        return false;
    for (const pf::Ref<PWXLibraryItem>& item : items) {
        if (!item || item->library() != this)
            continue;
        m_itemsByID.remove(item->uniqueKey());
        unindexItemName(item.get(), item->name());
    }
    // While this is set, addItem ignores every call, so category updates cannot add the trashed
    // items back.
    m_updatingManagedCategories = true;
    for (const pf::Ref<PWXLibraryCategory>& category : categories())
        category->removeItems(items);
    // Filed below the top level too: no category file may name them again.
    for (const pf::Ref<PWXLibraryItem>& item : items)
        if (item)
            for (const pf::Ref<PWXLibraryCategory>& category : categoriesWithItem(item.get()))
                category->removeItem(item);
    m_updatingManagedCategories = false;
    // The library is cleared last, once no category lists the items any more.
    for (const pf::Ref<PWXLibraryItem>& item : items)
        if (item && item->library() == this)
            item->setLibrary(nullptr);
    markDirty();
    writeCategoryFile();
    return true;
}

// Returns nullopt when the library has no folder or its folder cannot be listed. Otherwise it
// returns the packages whose key is not the unique ID of any item held here.
std::optional<QStringList> PWXLibrary::orphanedItems() const
{
    std::optional<QStringList> orphans;
    if (!m_noDisk)
        orphans = m_storage.packagesNotKnown([this](const QString& key) { return containsUniqueID(key); });
    if (!orphans)
        pf::logWarning(QStringLiteral("scan for orphaned items failed: %1 cannot be listed").arg(path()));
    return orphans;
}

bool PWXLibrary::moveToTrash()
{
    // Factory libraries, libraries with no folder and damaged libraries are never trashed.
    if (isFactoryLibrary() || m_noDisk || m_damaged)
        return false;
    // Pending changes are written first, so the trashed folder carries an up-to-date category
    // file.
    updateOnDisk();
    if (!m_storage.moveFolderToTrash())
        return false;
    removeLibraryFromGroup(ref<PWXLibrary>(), m_group);
    // Nothing is left pending for a folder that is gone.
    m_needsUpdateOnDisk = false;
    return true;
}

bool PWXLibrary::needsCategoryFileMerge() const
{
    // No folder, or category changes turned off, means there is never anything to merge.
    if (m_noDisk || !m_allowsCategoryChanges)
        return false;
    return m_storage.workingCopyDiffersFromOriginal();
}

bool PWXLibrary::mergeCategoryFile()
{
    if (!needsCategoryFileMerge())
        return false;
    const QString original = originalCategoryFilePath();
    QVariantMap info;
    QString reason;
    if (m_storage.readCategoryFile(original, &info, &reason) != PWXLibraryStorage::Reading::Readable) {
        RVLog(kFileEvent,
              QStringLiteral("an error occurred when reading the category list file '%1': %2").arg(original, reason));
        return false;
    }
    // Loading mode keeps addItem and addCategory from checking permissions, marking dirty or
    // posting; ending it refreshes the smart categories once.
    setLoadingFromDisk(true);
    loadItems(info.value(kAllItemsKey).toList());
    for (const QVariant& entry : info.value(kCategoriesKey).toList()) {
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap categoryInfo = entry.toMap();
        QString name =
            categoryInfo.value(PWXLibraryElement::kNameKey, categoryInfo.value(PWXLibraryCategory::kLegacyNameKey))
                .toString();
        // Dots are stripped, as load does, because identifiers are split at dots.
        name.remove(QLatin1Char('.'));
        // A category that already exists takes the merged info, instead of a second one being
        // built under the same name.
        pf::Ref<PWXLibraryCategory> category = categoryWithName(name);
        if (!category)
            category = std::dynamic_pointer_cast<PWXLibraryCategory>(
                PWXLibraryElement::libraryElementWithInfo(categoryInfo, this));
        if (!category)
            continue;
        category->mergeIfNeededUsingInfo(categoryInfo, this);
        addCategory(category);
    }
    setLoadingFromDisk(false);
    markDirty();
    // markDirty makes sure updateOnDisk writes the merged result out.
    updateOnDisk();
    return true;
}

void PWXLibrary::writeZipFileAtURL(const QUrl& url, const pf::Ref<PWXLibraryArchivingDelegate>& delegate)
{
    // All archiving work, including reporting to the delegate, is left to the task.
    PWXLibraryArchivingTask::newArchivingTaskWithLibrary(ref<PWXLibrary>(), delegate, url);
}
