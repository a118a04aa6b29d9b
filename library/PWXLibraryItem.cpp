/*
 * A library item: one style or clip-art master, held in memory as m_object, stored as a package
 * directory in its library's folder, or both. The package holds the object's data, the info
 * property list and a preview folder. The object is read lazily by representedObject. info() comes
 * from m_info once valid, otherwise from the object or the package's info file. While an object is
 * loaded, the item subscribes to its change notifications through PWXLibraryObjectWatch, and
 * objectChanged copies those changes into info and rewrites the package. Renaming cleans the name,
 * makes it unique in the library and moves the package before adopting it.
 */
#include "library/PWXLibraryItem.h"

#include "drawing/PWXSymbolMaster.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/support/RVLog.h"
#include "library/PWXLibrary.h"
#include "library/PWXLibraryCategory.h"
#include "library/PWXLibraryObjectProtocol.h"
#include "library/PWXLibraryObjectWatch.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/FileWrapper.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OutsideFile.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>
#include <QImageWriter>
#include <QMutex>
#include <QSet>
#include <QTimeZone>

#include <algorithm>

namespace {

// Translations are looked up under the "PWXLibraryItem" context.
QString tr(const char* text)
{
    return QCoreApplication::translate("PWXLibraryItem", text);
}

// Upper bound on the bytes read from one package member: 256 × 1024 × 1024.
constexpr qint64 kMaxDataSize = qint64(256) * 1024 * 1024;

// Callers treat an empty result as a missing member.
QByteArray readPackageMember(const QString& packagePath, const QString& member)
{
    return pf::OutsideFile::read(QDir(packagePath).filePath(member), kMaxDataSize);
}

QByteArray encodeImage(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    // An empty result means encoding failed; writeToFile uses that to fall back from TIFF to PNG.
    return writer.write(image) ? bytes : QByteArray();
}

} // namespace

PF_DEFINE_CLASS(PWXLibraryItem, PWXLibraryElement)
{
    // These properties can be read by name, matching the keys that predicateValueForKey answers.
    b.protocol(pf::kCodingProtocol);
    b.property("classCode", &PWXLibraryItem::classCode);
    b.property("uniqueKey", &PWXLibraryItem::uniqueKey);
    b.property("kind", &PWXLibraryItem::kind);
    b.property("userDescription", &PWXLibraryItem::userDescription);
    b.property("locked", &PWXLibraryItem::locked);
    b.property("creationDate", &PWXLibraryItem::creationDate);
    b.property("lastModificationDate", &PWXLibraryItem::lastModificationDate);
    b.property("createdBy", &PWXLibraryItem::createdBy);
}

PWXLibraryItem::~PWXLibraryItem()
{
    // Stops watching before destruction, so notifications no longer go to this item.
    stopObserving();
}

// Making items -------------------------------------------------------------------------------------

pf::Ref<PWXLibraryItem> PWXLibraryItem::itemWithLibraryObject(const pf::Ref<pf::Object>& object)
{
    auto item = std::make_shared<PWXLibraryItem>();
    item->setRepresentedObject(object);
    // Added after setRepresentedObject has marked info invalid. rebuildInfoFromObject later
    // carries these two keys over.
    item->m_info.insert(kInfoCreationDateKey, QDateTime::currentDateTimeUtc());
    item->m_info.insert(kInfoCreatedByKey, PWXLibrary::registeredUserName());
    return item;
}

pf::Ref<PWXLibraryItem> PWXLibraryItem::itemWithName(const QString& name, PWXLibrary* library)
{
    auto item = std::make_shared<PWXLibraryItem>();
    // The name is set as given: it is not cleaned, made unique or applied to disk.
    item->setNameInternal(name);
    item->setLibrary(library);
    return item;
}

pf::Ref<PWXLibraryItem> PWXLibraryItem::itemWithInfo(const QVariantMap& info, PWXLibrary* library)
{
    // Both a unique key and a library are needed; without either the result is null.
    const QString key = nameFromInfoValue(info.value(kIDKey));
    if (key.isEmpty() || !library)
        return nullptr;
    // A key that is already in the library returns its existing item, so each key has a single
    // item per library.
    if (pf::Ref<PWXLibraryItem> existing = library->itemWithUniqueID(key))
        return existing;
    pf::Ref<PWXLibraryItem> item = itemWithName(nameFromInfoValue(info.value(kNameKey)), library);
    // The item is returned only if its package exists as a directory.
    if (item->name().isEmpty() || !item->hasValidPath())
        return nullptr;
    item->m_classCode = int(info.value(kClassCodeKey).toLongLong());
    item->m_key = key;
    return item;
}

pf::Ref<PWXLibraryItem> PWXLibraryItem::itemWithFile(const QString& path)
{
    if (QFileInfo(path).suffix() != libraryItemExtension())
        return nullptr;
    const QByteArray data = readPackageMember(path, kDataEntry);
    if (data.isEmpty()) {
        RVLog(kFileEvent, QStringLiteral("data was nil trying to read file '%1'").arg(path));
        return nullptr;
    }
    const QVariant info = pf::PropertyList::value(readPackageMember(path, kInfoEntry));
    pf::Ref<pf::Object> object;
    // The file does not say what it holds, so a style is tried first and then a master. The first
    // that decodes wins, and failures are logged before the next is tried.
    for (int code : {PWXLibraryObjectProtocol::kStyleClassCode, PWXLibraryObjectProtocol::kSymbolMasterClassCode}) {
        try {
            object = PWXLibraryObjectProtocol::libraryObjectWithFileData(code, data);
        } catch (const pf::Exception& exception) {
            RVLog(kFileEvent, QStringLiteral("item data of '%1' could not be read: %2").arg(path, exception.reason()));
        }
        if (object)
            break;
    }
    if (!object)
        return nullptr;
    pf::Ref<PWXLibraryItem> item = itemWithLibraryObject(object);
    if (info.typeId() == QMetaType::QVariantMap) {
        item->m_info = info.toMap();
        item->m_infoValid = true;
    }
    return item;
}

int PWXLibraryItem::codeForClass(const QString& className)
{
    static QMutex mutex;
    // Other class names get 3, 4 and so on in the order they are first asked for during the
    // process; the mutex guards the table and the counter.
    static QHash<QString, int> codes{{QStringLiteral("PWStyle"), 1}, {QStringLiteral("PWXSymbolMaster"), 2}};
    static int next = 3;
    QMutexLocker lock(&mutex);
    auto found = codes.constFind(className);
    if (found != codes.constEnd())
        return *found;
    codes.insert(className, next);
    return next++;
}

QString PWXLibraryItem::localisedKindStringForClassCode(int code)
{
    if (code == PWXLibraryObjectProtocol::kStyleClassCode)
        return tr("Style");
    if (code == PWXLibraryObjectProtocol::kSymbolMasterClassCode)
        return tr("Clip Art");
    return QStringLiteral("--");
}

QString PWXLibraryItem::nextAdHocStyleName()
{
    static long counter = 0;
    // The prefix is translated once. The counter is shared by the process, so the first name ends
    // in "- 1".
    static const QString prefix = tr("Untitled Style") + QStringLiteral(" - ");
    return prefix + QString::number(++counter);
}

QString PWXLibraryItem::cleanedName(const QString& name)
{
    QString clean = name;
    // "a/b:c" becomes "a-b-c".
    for (QChar c : {QChar(u'/'), QChar(u':'), QChar(u'\\'), QChar(u'\0')})
        clean.replace(c, QLatin1Char('-'));
    return clean;
}

QList<pf::Ref<PWXLibraryItem>> PWXLibraryItem::libraryItemsWithUnknownObjects(const QList<pf::Ref<pf::Object>>& objects,
                                                                              const QStringList& groups)
{
    QList<pf::Ref<PWXLibraryItem>> items;
    QSet<QString> seen;
    seen.reserve(objects.size());
    // The libraries are listed once: a document's library is checked for each of its styles.
    const QList<pf::Ref<PWXLibrary>> libraries = PWXLibrary::librariesInGroups(groups);
    // A key counts as known when any listed library contains it.
    const auto known = [&](const QString& key) {
        return std::any_of(libraries.begin(), libraries.end(),
                           [&](const pf::Ref<PWXLibrary>& library) { return library->containsUniqueID(key); });
    };
    for (const pf::Ref<pf::Object>& object : objects) {
        if (!PWXLibraryObjectProtocol::conforms(object))
            continue;
        const QString key = PWXLibraryObjectProtocol::uniqueKey(object);
        // Skips objects without a key, keys seen earlier in this call, and keys already in those
        // libraries.
        if (key.isEmpty() || seen.contains(key) || known(key))
            continue;
        seen.insert(key);
        items.append(itemWithLibraryObject(object));
    }
    return items;
}

QList<pf::Ref<PWXLibraryItem>> PWXLibraryItem::libraryItemsWithObjects(const QList<pf::Ref<pf::Object>>& objects,
                                                                       bool returnAnyExisting)
{
    QList<pf::Ref<PWXLibraryItem>> items;
    for (const pf::Ref<pf::Object>& object : objects) {
        if (!PWXLibraryObjectProtocol::conforms(object))
            continue;
        if (returnAnyExisting) {
            const QString key = PWXLibraryObjectProtocol::uniqueKey(object);
            // With returnAnyExisting, an object already in some library yields that library's item
            // instead of a new one.
            if (pf::Ref<PWXLibrary> library = PWXLibrary::libraryContainingItemWithUniqueID(key)) {
                items.append(library->itemWithUniqueID(key));
                continue;
            }
        }
        items.append(itemWithLibraryObject(object));
    }
    return items;
}

QList<pf::Ref<PWXLibraryItem>>
PWXLibraryItem::existingLibraryItemsWithObjects(const QList<pf::Ref<pf::Object>>& objects)
{
    QList<pf::Ref<PWXLibraryItem>> items;
    for (const pf::Ref<pf::Object>& object : objects) {
        // Objects found in no library are left out, so the result can be shorter than the input.
        const QString key = PWXLibraryObjectProtocol::uniqueKey(object);
        if (pf::Ref<PWXLibrary> library = PWXLibrary::libraryContainingItemWithUniqueID(key))
            if (pf::Ref<PWXLibraryItem> item = library->itemWithUniqueID(key))
                items.append(item);
    }
    return items;
}

QList<pf::Ref<PWXLibraryItem>> PWXLibraryItem::predefinedFontStyleItems()
{
    QList<pf::Ref<PWXLibraryItem>> items;
    const QStringList families = QFontDatabase::families();
    for (const QString& face :
         {QStringLiteral("Helvetica"), QStringLiteral("Helvetica Bold"), QStringLiteral("Gill Sans")}) {
        // "Helvetica Bold" becomes family "Helvetica" in bold; chopped(5) removes " Bold".
        const bool bold = face.endsWith(QLatin1String(" Bold"));
        const QString family = bold ? face.chopped(5) : face;
        if (!families.contains(family, Qt::CaseInsensitive))
            continue; // a missing font is left out, not stood in for
        // Eleven sizes for each installed face, so at most 33 items.
        for (int size : {6, 7, 9, 10, 11, 12, 14, 18, 24, 28, 36}) {
            QFont font(family, size);
            font.setBold(bold);
            if (pf::Ref<PWStyle> style = PWStyle::textStyleWithFont(font))
                items.append(itemWithLibraryObject(style));
        }
    }
    return items;
}

// Names and paths ----------------------------------------------------------------------------------

QString PWXLibraryItem::name() const
{
    QString current = PWXLibraryElement::name();
    // An empty name is filled on first read from the object's name, or else from an ad-hoc name.
    // It is then stored, so repeated calls give the same name.
    if (current.isEmpty() && m_object) {
        current = PWXLibraryObjectProtocol::name(m_object);
        if (current.isEmpty())
            current = library() ? library()->nextAdHocStyleName() : nextAdHocStyleName();
        const_cast<PWXLibraryItem*>(this)->setNameInternal(current);
        current = PWXLibraryElement::name();
    }
    return current;
}

void PWXLibraryItem::setName(const QString& proposed)
{
    // The name is cleaned first; an empty result or the current name changes nothing.
    QString name = cleanedName(proposed);
    if (name.isEmpty() || name == PWXLibraryElement::name())
        return;
    if (PWXLibrary* owner = library())
        name = owner->uniqueItemName(name);
    RVLog(kFileEvent,
          QStringLiteral("changing lib item name, old = %1, new = %2").arg(PWXLibraryElement::name(), name));
    // The package is moved before anything else changes. If that fails, the user is alerted and
    // the item keeps its old name.
    if (!setFilename(name)) {
        pf::Ref<pf::Alert> alert = std::make_shared<pf::Alert>();
        alert->setMessageText(tr("Name Error"));
        alert->setInformativeText(tr("The name “%1” could not be used because an error occurred (possibly an orphaned "
                                     "file having the same name). Please try again with a different name.")
                                      .arg(proposed));
        alert->addButton(tr("OK"));
        alert->runModal();
        pf::Application::beep();
        return;
    }
    setElementName(name);
    if (m_object) {
        // Marks the change as coming from this item, so objectChanged does not call setName again.
        m_isSettingProperty = true;
        PWXLibraryObjectProtocol::setName(m_object, name);
        m_isSettingProperty = false;
    }
    // An object read from disk rewrites the whole package; an item whose object stays on disk
    // keeps its new name in "__info", which is what the next launch reads.
    info();
    m_info.insert(kInfoNameKey, name);
    if (!writeToFile())
        setInfoValue(kInfoNameKey, name);
    // The category file lists the item under its package name: without it, the next launch
    // finds no package for the old name and leaves the item out.
    if (PWXLibrary* owner = library())
        owner->itemRenamedOnDisk();
}

void PWXLibraryItem::setNameKeepingObjectName(const QString& name)
{
    // The name is set without cleaning and without moving the package, and the object keeps its
    // own name. Only info records the new one.
    setNameInternal(name);
    info();
    m_info.insert(kInfoNameKey, PWXLibraryElement::name());
    m_infoValid = true;
}

bool PWXLibraryItem::setFilename(const QString& name)
{
    PWXLibrary* owner = library();
    // With no library, or a library without a folder, there is nothing on disk to rename, so this
    // succeeds.
    if (!owner || owner->path().isEmpty())
        return true;
    const QString target = QDir(owner->path()).filePath(cleanedName(name) + QLatin1Char('.') + libraryItemExtension());
    pf::FileManager& files = pf::FileManager::defaultManager();
    // A file already at the destination is never overwritten; the rename is refused.
    if (files.fileExists(target)) {
        RVLog(kFileEvent, QStringLiteral("the name '%1' is already in use - will not be changed").arg(name));
        return false;
    }
    const QString current = path();
    // An item with no package yet has nothing to move.
    if (current.isEmpty() || !files.fileExists(current))
        return true;
    RVLog(kFileEvent, QStringLiteral("moving file '%1' to '%2'").arg(current, target));
    pf::Error error;
    if (!files.moveItem(current, target, &error)) {
        RVLog(kFileEvent,
              QStringLiteral("name on disk could not be changed, error = %1").arg(error.localizedDescription()));
        return false;
    }
    return true;
}

QString PWXLibraryItem::path() const
{
    PWXLibrary* owner = library();
    const QString base = name();
    // Empty when there is no library, no library folder or no name. Asking for the name can assign
    // an ad-hoc one.
    if (!owner || owner->path().isEmpty() || base.isEmpty())
        return {};
    return QDir(owner->path()).filePath(filename());
}

bool PWXLibraryItem::hasValidPath() const
{
    const QString package = path();
    bool isDirectory = false;
    // Only an existing directory counts; a plain file at that path does not.
    return !package.isEmpty() && pf::FileManager::defaultManager().fileExists(package, &isDirectory) && isDirectory;
}

// Info -------------------------------------------------------------------------------------------

QVariantMap PWXLibraryItem::info() const
{
    // The sources in order: cached info, the loaded object, the package's info file, then whatever
    // m_info holds, which may be empty.
    if (m_infoValid)
        return m_info;
    if (m_object) {
        const_cast<PWXLibraryItem*>(this)->rebuildInfoFromObject();
        return m_info;
    }
    // A package whose info file is missing or is not a map leaves m_infoValid unset, so the next
    // call reads it again.
    if (hasValidPath()) {
        const QVariant read = pf::PropertyList::value(readPackageMember(path(), kInfoEntry));
        if (read.typeId() == QMetaType::QVariantMap) {
            m_info = read.toMap();
            m_infoValid = true;
            return m_info;
        }
    }
    return m_info;
}

void PWXLibraryItem::rebuildInfoFromObject()
{
    // Creation date and creator are not provided by the object, so they are carried over from the
    // old map.
    const QVariantMap kept = m_info;
    m_info.clear();
    const QString objectName = PWXLibraryObjectProtocol::name(m_object);
    if (!objectName.isEmpty())
        m_info.insert(kInfoNameKey, objectName);
    m_info.insert(kInfoIDKey, PWXLibraryObjectProtocol::uniqueKey(m_object));
    m_info.insert(kInfoLockedKey, PWXLibraryObjectProtocol::locked(m_object));
    bool autoDetach = false;
    if (PWXLibraryObjectProtocol::answersAutoDetachesInstances(m_object, &autoDetach))
        m_info.insert(kInfoAutoDetachKey, autoDetach);
    // Timestamps count seconds from the reference date, 1 January 2001.
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    // A timestamp of 86400.5 lands one day and half a second after the reference date.
    m_info.insert(kInfoLastModDateKey,
                  reference.addMSecs(qint64(PWXLibraryObjectProtocol::lastModificationTimestamp(m_object) * 1000.0)));
    m_info.insert(kInfoUserDescriptionKey, PWXLibraryObjectProtocol::userDescription(m_object));
    QSizeF size;
    // An original size is recorded only for objects that report one.
    if (PWXLibraryObjectProtocol::answersObjectSize(m_object, &size))
        m_info.insert(kInfoOriginalSizeKey, PWXLibraryObjectProtocol::stringFromSize(size));
    for (const QString& key : {kInfoCreationDateKey, kInfoCreatedByKey})
        if (kept.contains(key))
            m_info.insert(key, kept.value(key));
    m_infoValid = true;
}

void PWXLibraryItem::setInfoValue(const QString& key, const QVariant& value)
{
    info();
    // An invalid QVariant removes the key instead of storing it.
    if (value.isValid())
        m_info.insert(key, value);
    else
        m_info.remove(key);
    m_infoValid = true;
    // Stays set when the file cannot be written now; updateOnDiskIfNeeded or unload will write the
    // whole package later.
    m_needsUpdate = true;
    PWXLibrary* owner = library();
    // Only the info file is written, and only for an existing package in a library that allows
    // content changes.
    if (hasValidPath() && owner && owner->allowsContentChanges()) {
        const QString infoPath = QDir(path()).filePath(kInfoEntry);
        if (pf::PropertyList::write(m_info, infoPath, pf::PropertyListFormat::XML))
            m_needsUpdate = false;
    }
}

bool PWXLibraryItem::locked() const
{
    // A loaded object is the authority; without one, the stored info answers.
    if (m_object)
        return PWXLibraryObjectProtocol::locked(m_object);
    return info().value(kInfoLockedKey).toBool();
}

void PWXLibraryItem::setLocked(bool locked)
{
    PWXLibrary* owner = library();
    // A library that allows no content changes ignores this; an item with no library may still
    // change.
    if (owner && !owner->allowsContentChanges())
        return;
    // A loaded object's own lock-change notification updates info through objectChanged; without
    // an object, info is written directly.
    if (m_object)
        PWXLibraryObjectProtocol::setLocked(m_object, locked);
    else
        setInfoValue(kInfoLockedKey, locked);
}

QString PWXLibraryItem::userDescription() const
{
    return info().value(kInfoUserDescriptionKey).toString();
}

void PWXLibraryItem::setUserDescription(const QString& description)
{
    // An unchanged description does nothing, so no write and no library update happen.
    if (description == userDescription())
        return;
    info();
    m_infoValid = true;
    if (m_object && !PWXLibraryObjectProtocol::locked(m_object)) {
        m_info.insert(kInfoUserDescriptionKey, description);
        // The object's change notification writes the package.
        m_isSettingProperty = true;
        PWXLibraryObjectProtocol::setUserDescription(m_object, description);
        m_isSettingProperty = false;
        // If the object did not keep the new description, it is stored in info and written
        // directly.
        if (PWXLibraryObjectProtocol::userDescription(m_object) != description)
            setInfoValue(kInfoUserDescriptionKey, description);
    } else {
        // Nothing would write it otherwise: an unloaded or locked object never announces a
        // change, so "__info" is written now and the description survives the run.
        setInfoValue(kInfoUserDescriptionKey, description);
    }
    tellLibraryItemUpdated();
}

QString PWXLibraryItem::infoFilePath() const
{
    return hasValidPath() ? QDir(path()).filePath(kInfoEntry) : QString();
}

QByteArray PWXLibraryItem::infoData() const
{
    return pf::PropertyList::data(info(), pf::PropertyListFormat::XML);
}

QSizeF PWXLibraryItem::originalSize() const
{
    // Only clip art has an original size; any other item returns an empty size.
    if (m_classCode != PWXLibraryObjectProtocol::kSymbolMasterClassCode)
        return QSizeF();
    return PWXLibraryObjectProtocol::sizeFromString(info().value(kInfoOriginalSizeKey).toString());
}

void PWXLibraryItem::elementNameDidChange(const QString& oldName)
{
    // The library is told before the notification goes out, so observers see it already updated.
    if (PWXLibrary* owner = library())
        owner->itemNameDidChange(this, oldName);
    pf::NotificationCenter::defaultCenter().post(kPWXLibraryItemDidChangeName, this);
}

QString PWXLibraryItem::title() const
{
    return QStringLiteral("%1 '%2'").arg(tr("Apply Style"), name());
}

QString PWXLibraryItem::description() const
{
    // "M" marks an item whose object is in memory, "D" one that is only on disk.
    return QStringLiteral("%1 '%2' (%3)")
        .arg(className(), name(), m_object ? QStringLiteral("M") : QStringLiteral("D"));
}

void PWXLibraryItem::setValueForUndefinedKey(const QVariant& value, const QString& key)
{
    // Unknown keys are forwarded only to a loaded object, and only when it has a settable property
    // of that name.
    if (!m_object)
        return;
    const auto property = m_object->objClass().property(key);
    if (!property || !property->set)
        return;
    // A failure from the object is logged, not passed on to the caller.
    try {
        m_object->setValueForKey(value, key);
    } catch (const pf::Exception& exception) {
        RVLog(kFileEvent, QStringLiteral("item '%1' could not set '%2': %3").arg(name(), key, exception.reason()));
    }
}

QList<pf::Ref<PWXLibraryCategory>> PWXLibraryItem::categories() const
{
    PWXLibrary* owner = library();
    return owner ? owner->categoriesWithItem(this) : QList<pf::Ref<PWXLibraryCategory>>();
}

QVariant PWXLibraryItem::predicateValueForKey(const QString& key) const
{
    if (key == QLatin1String("name"))
        return name();
    if (key == QLatin1String("classCode"))
        return m_classCode;
    if (key == QLatin1String("kind"))
        return kind();
    if (key == QLatin1String("uniqueKey"))
        return m_key;
    if (key == QLatin1String("userDescription"))
        return userDescription();
    if (key == QLatin1String("locked"))
        return locked();
    if (key == QLatin1String("creationDate"))
        return creationDate();
    if (key == QLatin1String("lastModificationDate"))
        return lastModificationDate();
    if (key == QLatin1String("createdBy"))
        return createdBy();
    // Any other key gives an invalid QVariant.
    return {};
}

void PWXLibraryItem::tellLibraryItemUpdated()
{
    if (PWXLibrary* owner = library())
        owner->itemUpdateCouldAffectCategories(this);
}

// Object -----------------------------------------------------------------------------------------

pf::Ref<pf::Object> PWXLibraryItem::representedObject()
{
    // Returns the current object, possibly null, when it is already loaded, a load is in progress,
    // or there is no package to read.
    if (m_object || m_loadingObject || !hasValidPath())
        return m_object;
    const QByteArray data = readPackageMember(path(), kDataEntry);
    // A missing or empty data file gives null without logging.
    if (data.isEmpty())
        return nullptr;
    // Reading a master asks the registry for its key, which leads back here: meanwhile the
    // item answers nothing rather than reading the package again.
    m_loadingObject = true;
    pf::Ref<pf::Object> object;
    try {
        object = PWXLibraryObjectProtocol::libraryObjectWithFileData(m_classCode, data);
    } catch (const pf::Exception& exception) {
        RVLog(kFileEvent, QStringLiteral("item '%1' could not be read: %2").arg(path(), exception.reason()));
    }
    m_loadingObject = false;
    // If an object was set during the read through re-entry, it is kept and the freshly read one
    // is dropped.
    if (!object || m_object)
        return m_object;
    // The loaded object is watched from here on, and kPWXLibraryObjectWasLoadedFromDisk announces
    // the load.
    m_object = object;
    startObserving();
    pf::NotificationCenter::defaultCenter().post(kPWXLibraryObjectWasLoadedFromDisk, this);
    return m_object;
}

void PWXLibraryItem::setRepresentedObject(const pf::Ref<pf::Object>& object)
{
    // A null object also fails the check and throws.
    if (!PWXLibraryObjectProtocol::conforms(object))
        throw pf::Exception(pf::NSInternalInconsistencyException,
                            QStringLiteral("%1 passed to -setRepresentedObject: does not conform to "
                                           "PWXLibraryObjectProtocol")
                                .arg(object ? object->className() : QStringLiteral("(null)")));
    // Setting the same object again does nothing, so no new watch and no write.
    if (object == m_object)
        return;
    stopObserving();
    m_object = object;
    // Class code and key follow the new object, replacing whatever the item held before.
    m_classCode = codeForClass(object->className());
    m_key = PWXLibraryObjectProtocol::uniqueKey(object);
    // Read from the object when first asked for: a document's library makes an item for each
    // of its styles, and few of them are ever looked at.
    m_infoValid = false;
    startObserving();
    writeToFile(); // not while decoding: a decoded item never rewrites its package
}

pf::Ref<pf::Object> PWXLibraryItem::style()
{
    return m_classCode == PWXLibraryObjectProtocol::kStyleClassCode ? representedObject() : nullptr;
}

pf::Ref<pf::Object> PWXLibraryItem::symbolMaster()
{
    return m_classCode == PWXLibraryObjectProtocol::kSymbolMasterClassCode ? representedObject() : nullptr;
}

void PWXLibraryItem::startObserving()
{
    // An object that is already being watched is not registered a second time.
    if (!m_object || m_watched == m_object.get())
        return;
    stopObserving();
    static const QStringList masterNames = {kPWXSymbolMasterDidChange, kPWXSymbolMasterNameDidChange,
                                            kPWXSymbolMasterLockStateDidChange};
    static const QStringList styleNames = {kPWStyleDidChangeNotification, kPWStyleNameChangedNotification,
                                           kPWStyleLockStateChangedNotification};
    // Only styles and masters have notifications to watch; items with other codes are left
    // unwatched.
    const QStringList* names = m_classCode == PWXLibraryObjectProtocol::kSymbolMasterClassCode ? &masterNames
        : m_classCode == PWXLibraryObjectProtocol::kStyleClassCode                             ? &styleNames
                                                                                               : nullptr;
    if (!names)
        return;
    // m_watched keeps the raw pointer that was registered, so stopObserving can name the same
    // object later.
    PWXLibraryObjectWatch::shared().watch(m_object.get(), ref<PWXLibraryItem>(), *names);
    m_watched = m_object.get();
}

void PWXLibraryItem::stopObserving()
{
    if (!m_watched)
        return;
    PWXLibraryObjectWatch::shared().stop(m_watched, this);
    m_watched = nullptr;
}

void PWXLibraryItem::objectChanged(const QString& notificationName)
{
    if (!m_object)
        return;
    // Info is loaded before it is edited, so the edits apply to the full set of keys.
    info();
    const bool isName =
        notificationName == kPWXSymbolMasterNameDidChange || notificationName == kPWStyleNameChangedNotification;
    const bool isLock = notificationName == kPWXSymbolMasterLockStateDidChange
        || notificationName == kPWStyleLockStateChangedNotification;
    const double stamp = PWXLibraryObjectProtocol::lastModificationTimestamp(m_object);
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    m_info.insert(kInfoLastModDateKey, reference.addMSecs(qint64(stamp * 1000.0)));
    if (isName) {
        // A rename made on the object itself is adopted through setName, which also writes the
        // package. A rename started by this item is skipped here.
        if (!m_isSettingProperty)
            setName(PWXLibraryObjectProtocol::name(m_object));
        pf::NotificationCenter::defaultCenter().post(kPWXLibraryObjectInternallyUpdated, this);
        tellLibraryItemUpdated();
        return;
    }
    // A lock change copies the lock state. Any other change copies the description unless this
    // item is the one setting it.
    if (isLock)
        m_info.insert(kInfoLockedKey, PWXLibraryObjectProtocol::locked(m_object));
    else if (!m_isSettingProperty)
        m_info.insert(kInfoUserDescriptionKey, PWXLibraryObjectProtocol::userDescription(m_object));
    // The cached preview is dropped and made again, so it shows the changed object.
    writeToFile();
    setIconForItem(QImage(), *this);
    previewImageLoadingAsynchronously(true);
    pf::NotificationCenter::defaultCenter().post(kPWXLibraryObjectInternallyUpdated, this);
    // The library hears about lock changes and about changes made outside this item.
    if (isLock || !m_isSettingProperty)
        tellLibraryItemUpdated();
}

// Disk -------------------------------------------------------------------------------------------

bool PWXLibraryItem::writeToFile()
{
    PWXLibrary* owner = library();
    const QString package = path();
    // A write needs a loaded object, a package path, an owning library that allows changes, and no
    // decode in progress.
    if (!m_object || package.isEmpty() || !owner || !owner->allowsContentChanges() || m_decoding)
        return false;
    const QByteArray data = PWXLibraryObjectProtocol::fileData(m_object);
    PF_ASSERT(!data.isEmpty(), "content data was nil - unable to proceed");
    if (data.isEmpty())
        return false;
    pf::Error error;
    const QByteArray infoData = pf::PropertyList::data(info(), pf::PropertyListFormat::XML, &error);
    pf::FileWrapperRef wrapper = pf::FileWrapper::directory();
    // The package is named after the item, and the preview folder sits inside it.
    wrapper->setPreferredFilename(filename());
    wrapper->addRegularFile(data, kDataEntry);
    wrapper->addRegularFile(infoData, kInfoEntry);
    const QImage preview = makePreviewImage();
    if (!preview.isNull()) {
        pf::FileWrapperRef quickLook = pf::FileWrapper::directory();
        quickLook->setPreferredFilename(kQuickLookEntry);
        // The thumbnail fits 64×64 and is stored as JPEG at quality 33.
        const QImage thumbnail = preview.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        quickLook->addRegularFile(encodeImage(thumbnail, "jpeg", 33), kThumbnailEntry);
        // Bitmap previews are kept as TIFF under the preview's name.
        QByteArray previewData = encodeImage(preview, "tiff");
        // If TIFF encoding fails, PNG data is stored under the same preview name.
        if (previewData.isEmpty())
            previewData = encodeImage(preview, "png");
        quickLook->addRegularFile(previewData, kPreviewEntry);
        wrapper->addFileWrapper(quickLook);
    }
    // Any failure is logged and leaves m_needsUpdate as it was, so a later updateOnDiskIfNeeded
    // tries again.
    if (!wrapper->writeToPath(package, pf::kFileWrapperWritingWithNameUpdating, &error)) {
        RVLog(kFileEvent,
              QStringLiteral("library item '%1' could not be written: %2").arg(package, error.localizedDescription()));
        return false;
    }
    // A written package settles any pending update, and kPWXLibraryObjectWasUpdatedOnDisk
    // announces it.
    m_needsUpdate = false;
    pf::NotificationCenter::defaultCenter().post(kPWXLibraryObjectWasUpdatedOnDisk, this);
    return true;
}

bool PWXLibraryItem::updateOnDiskIfNeeded()
{
    // With nothing pending this succeeds without writing.
    return m_needsUpdate ? writeToFile() : true;
}

bool PWXLibraryItem::deleteOnDisk()
{
    if (!hasValidPath())
        return false;
    pf::Error error;
    if (!pf::FileManager::defaultManager().removeItem(path(), &error)) {
        RVLog(kFileEvent,
              QStringLiteral("library item '%1' could not be removed: %2").arg(path(), error.localizedDescription()));
        return false;
    }
    return true;
}

bool PWXLibraryItem::unload()
{
    // Only a loaded item that has a package can unload; an item held only in memory would lose its
    // object.
    if (!hasValidPath() || !m_object)
        return false;
    // Pending changes are written first. Otherwise info() is computed from the object, so info
    // stays available after the object is released.
    if (m_needsUpdate)
        writeToFile();
    else
        info();
    // Watching stops before the object is released, so m_watched never points at a released
    // object.
    stopObserving();
    m_object.reset();
    return true;
}

QImage PWXLibraryItem::makePreviewImage()
{
    pf::Ref<pf::Object> object = representedObject();
    // Renders the object to fit 128×128; loads it from the package if needed, and gives null
    // without one.
    return object ? PWXLibraryObjectProtocol::imageToFitSize(object, QSizeF(128, 128)) : QImage();
}

QVariantMap PWXLibraryItem::elementInfo() const
{
    QVariantMap info = PWXLibraryElement::elementInfo();
    // The unique key and class code are the values that itemWithInfo reads back to find or rebuild
    // the item.
    info.insert(kIDKey, m_key);
    info.insert(kClassCodeKey, m_classCode);
    return info;
}
