/*
 * Moves or copies items into this library, recycles items and whole libraries, lists item packages
 * the category file does not name, merges a factory library's original category file into its
 * working one, and hands zip archiving to a task. transferItem copies the package on disk before
 * it changes any state in memory, then detaches the item from its source, renames it and files it
 * under a category. trashItems recycles the files first and updates indexes and categories only
 * once every file is gone. Both refuse to work when content changes are not allowed or the library
 * is damaged.
 */
#include "library/PWXLibrary.h"

#include "frameworks/penwork/support/RVLog.h"
#include "library/PWXLibraryArchivingTask.h"
#include "library/PWXLibraryCategory.h"
#include "library/PWXLibraryGroup.h"
#include "library/PWXLibraryItem.h"
#include "library/PWXLibraryObjectProtocol.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/Workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Items moving between libraries, to the trash and out of the library folder; whole
// collections going to the trash or into zip archives.

pf::Ref<PWXLibraryItem> PWXLibrary::transferItem(const pf::Ref<PWXLibraryItem>& item,
                                                 const pf::Ref<PWXLibraryCategory>& category, bool makingCopy)
{
    // Nothing happens for an item already in this library or already known here by its unique key,
    // or when this library cannot take new content.
    if (!item || item->library() == this || !m_allowsContentChanges || m_damaged
        || containsUniqueID(item->uniqueKey()))
        return nullptr;
    pf::Ref<PWXLibrary> source = item->libraryRef();
    bool substitution = false;
    bool copying = makingCopy;
    // A style from a library in the documents group is always copied, and the substitution flag
    // makes a notification pairing the old and new style objects at the end. Otherwise, moving out
    // of a read-only source is refused, while copying from it is allowed.
    if (item->classCode() == PWXLibraryObjectProtocol::kStyleClassCode && source
        && source->group() == PWXLibraryGroup::kDocumentsGroupName) {
        copying = true;
        substitution = true;
    } else if (!copying && source && !source->allowsContentChanges()) {
        return nullptr;
    }
    // The name is made unique before anything is written, so the package folder and the item agree
    // on it.
    const QString newName = uniqueItemName(item->name());
    pf::Ref<PWXLibraryItem> moving = item;
    // Taken before any copy is made, so the substitution notification can name the original style
    // object.
    pf::Ref<pf::Object> oldObject = item->representedObject();
    if (copying) {
        moving = item->copyItem();
        if (!moving)
            return nullptr;
    }
    // The package goes first, under the new name: when it cannot, nothing has changed.
    if (item->hasValidPath() && !m_noDisk) {
        // The destination is the cleaned new name with the item extension, inside this library's
        // folder.
        const QString destination =
            QDir(path()).filePath(PWXLibraryItem::cleanedName(newName) + QLatin1Char('.') + PWXLibraryItem::libraryItemExtension());
        RVLog(kFileEvent, QStringLiteral("will attempt to copy file, src = '%1', dest = '%2'").arg(item->path(), destination));
        pf::Error error;
        if (!pf::FileManager::defaultManager().copyItem(item->path(), destination, &error)) {
            RVLog(kFileEvent, QStringLiteral("failed to copy item: %1, error = %2").arg(item->name(), error.localizedDescription()));
            return nullptr;
        }
    }
    // Only a move takes the item out of its source; a copy leaves the original where it is.
    if (!copying && source)
        source->removeItem(moving);
    moving->setLibrary(this);
    // The package is already in place under the new name: only the item and its object take it.
    moving->setNameKeepingObjectName(newName);
    // The represented object takes the same name, so the library and the object show one name.
    if (pf::Ref<pf::Object> object = moving->representedObject())
        PWXLibraryObjectProtocol::setName(object, moving->name());
    // The flag is held only for the length of the add and cleared straight after, so later
    // additions don't see it.
    m_keepingPackageName = true;
    // A category that belongs to another library is ignored, and the item goes into the library
    // itself.
    if (category && category->library() == this)
        category->addItem(moving);
    else
        addItem(moving);
    m_keepingPackageName = false;
    itemUpdateCouldAffectCategories(moving.get());
    if (substitution)
        pf::NotificationCenter::defaultCenter().post(
            kPWXStyleSubstitutionWasPerformed, this,
            {{kOldStyleUserInfoKey, pf::toVariant(oldObject)}, {kNewStyleUserInfoKey, pf::toVariant(moving->representedObject())}});
    // The item counts as transferred only if it is now registered under its unique key; otherwise
    // null is returned.
    return containsUniqueID(moving->uniqueKey()) ? moving : nullptr;
}

bool PWXLibrary::trashItems(const QList<pf::Ref<PWXLibraryItem>>& items)
{
    // A library with no disk presence has no files to recycle, so it refuses.
    if (items.isEmpty() || !m_allowsContentChanges || m_damaged || m_noDisk)
        return false;
    QList<QUrl> urls;
    // Items from other libraries, or without a valid path, are not sent to the recycler.
    for (const pf::Ref<PWXLibraryItem>& item : items)
        if (item && item->library() == this && item->hasValidPath())
            urls.append(QUrl::fromLocalFile(item->path()));
    QStringList left;
    // The recycler's outcome is judged afterwards by which files still exist.
    pf::Workspace::shared().recycleURLs(urls, nullptr);
    for (const QUrl& url : urls)
        if (QFileInfo::exists(url.toLocalFile()))
            left.append(QFileInfo(url.toLocalFile()).fileName());
    // A single file left behind fails the whole call before any index or category changes, so the
    // library still lists every item.
    if (!left.isEmpty()) {
        RVLog(kFileEvent, QStringLiteral("deletion of items {%1} failed, result = %2, path = %3")
                              .arg(left.join(QStringLiteral(", ")))
                              .arg(left.size())
                              .arg(path()));
        return false;
    }
    for (const pf::Ref<PWXLibraryItem>& item : items) {
        if (!item || item->library() != this)
            continue;
        // Each item leaves both the unique-key map and the name index.
        m_itemsByID.remove(item->uniqueKey());
        unindexItemName(item.get(), item->name());
    }
    // The flag stays raised while categories are edited and is cleared once both passes are done.
    m_updatingManagedCategories = true;
    // The first pass covers the top-level categories; the next covers nested ones found through
    // categoriesWithItem.
    for (const pf::Ref<PWXLibraryCategory>& category : categories())
        category->removeItems(items);
    // Filed below the top level too: no category file may name them again.
    for (const pf::Ref<PWXLibraryItem>& item : items)
        if (item)
            for (const pf::Ref<PWXLibraryCategory>& category : categoriesWithItem(item.get()))
                category->removeItem(item);
    m_updatingManagedCategories = false;
    // Detaching comes last: the index loop above checks item->library() and would skip every item
    // if it had already been cleared.
    for (const pf::Ref<PWXLibraryItem>& item : items)
        if (item && item->library() == this)
            item->setLibrary(nullptr);
    // The library is marked dirty and its category file rewritten without the trashed items.
    markDirty();
    writeCategoryFile();
    return true;
}

std::optional<QStringList> PWXLibrary::orphanedItems() const
{
    // std::nullopt means the folder could not be scanned, while an empty list means it was scanned
    // and nothing was orphaned.
    const QDir folder(path());
    if (m_noDisk || !folder.exists()) {
        pf::logWarning(QStringLiteral("scan for orphaned items failed: %1 cannot be listed").arg(path()));
        return std::nullopt;
    }
    // Every package is looked at: a count that happens to match says nothing about which
    // packages the category file names.
    QStringList orphans;
    const QString pattern = QStringLiteral("*.") + PWXLibraryItem::libraryItemExtension();
    // Only subfolders with the item extension are looked at, in name order.
    for (const QString& entry : folder.entryList({pattern}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QVariant info = pf::PropertyList::read(QDir(folder.filePath(entry)).filePath(PWXLibraryItem::kInfoEntry));
        const QString key = info.toMap().value(PWXLibraryItem::kInfoIDKey).toString();
        // A package whose info has no ID is not counted as an orphan.
        if (!key.isEmpty() && !containsUniqueID(key))
            orphans.append(entry);
    }
    return orphans;
}

bool PWXLibrary::moveToTrash()
{
    // Factory, disk-less and damaged libraries are never recycled.
    if (isFactoryLibrary() || m_noDisk || m_damaged)
        return false;
    // Pending changes are written first, so the recycled folder holds the library's current state.
    updateOnDisk();
    const QUrl url = QUrl::fromLocalFile(path());
    pf::Workspace::shared().recycleURLs({url}, nullptr);
    // Success is judged by whether the folder is still there.
    if (QFileInfo::exists(path())) {
        RVLog(kFileEvent, QStringLiteral("failed to move %1 to trash, tag = %2").arg(path()).arg(-1));
        return false;
    }
    // The library leaves its group only once its folder is gone, and no longer counts as having
    // changes to write.
    removeLibraryFromGroup(ref<PWXLibrary>(), m_group);
    m_needsUpdateOnDisk = false;
    return true;
}

bool PWXLibrary::needsCategoryFileMerge() const
{
    // Only a factory library whose categories may change has a working category file to merge
    // into.
    if (!isFactoryLibrary() || !m_allowsCategoryChanges)
        return false;
    const QString working = categoryFilePath();
    const QString original = originalCategoryFilePath();
    // A working path that is empty or the same as the original means there is nothing separate to
    // merge.
    if (working.isEmpty() || working == original)
        return false;
    QFile a(working), b(original);
    // A file that cannot be opened counts as no merge needed.
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly))
        return false;
    // The two files are compared byte for byte.
    return a.readAll() != b.readAll();
}

bool PWXLibrary::mergeCategoryFile()
{
    if (!needsCategoryFileMerge())
        return false;
    const QString original = originalCategoryFilePath();
    pf::Error error;
    // The original file is read; the working copy lives in the library as loaded.
    const QVariant parsed = pf::PropertyList::read(original, nullptr, &error);
    if (parsed.typeId() != QMetaType::QVariantMap) {
        RVLog(kFileEvent, QStringLiteral("an error occurred when reading the category list file '%1': %2")
                              .arg(original, error.localizedDescription()));
        return false;
    }
    const QVariantMap info = parsed.toMap();
    // The loading flag covers both the items and the category merges, and is cleared before the
    // library is marked dirty.
    setLoadingFromDisk(true);
    loadItems(info.value(kAllItemsKey).toList());
    for (const QVariant& entry : info.value(kCategoriesKey).toList()) {
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap categoryInfo = entry.toMap();
        // The current name key is preferred and the legacy key used when it is absent; dots are
        // removed, so "v1.2" looks up "v12".
        QString name = categoryInfo.value(PWXLibraryElement::kNameKey, categoryInfo.value(PWXLibraryCategory::kLegacyNameKey))
                           .toString();
        name.remove(QLatin1Char('.'));
        pf::Ref<PWXLibraryCategory> category = categoryWithName(name);
        // A category not yet in the library is built from its info; entries that yield no category
        // are skipped.
        if (!category)
            category = std::dynamic_pointer_cast<PWXLibraryCategory>(PWXLibraryElement::libraryElementWithInfo(categoryInfo, this));
        if (!category)
            continue;
        category->mergeIfNeededUsingInfo(categoryInfo, this);
        addCategory(category);
    }
    setLoadingFromDisk(false);
    // Marking dirty and writing puts the merged result back on disk.
    markDirty();
    updateOnDisk();
    return true;
}

// The task object is not kept here; the delegate passed in goes to the task.
void PWXLibrary::writeZipFileAtURL(const QUrl& url, const pf::Ref<PWXLibraryArchivingDelegate>& delegate)
{
    PWXLibraryArchivingTask::newArchivingTaskWithLibrary(ref<PWXLibrary>(), delegate, url);
}
