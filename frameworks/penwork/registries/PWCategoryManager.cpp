/*
 * Keeps a store of objects by key, files those keys into named categories and numbered recent
 * lists, and builds menus from them. One mutex guards m_contents. prepare() seeds the default
 * categories on first use and takes the lock itself, so methods call it before locking. Each
 * change is made under the lock; didAddObject/didRemoveObject and a change notification naming its
 * kind follow only after the lock is released. writeContents and readContents carry the contents
 * as property-list values, shared by data()/appendContentsWithData (merging) and the coding
 * protocol (replacing).
 */
#include "frameworks/penwork/registries/PWCategoryManager.h"

#include "frameworks/penwork/archiving/PWErrors.h"
#include "frameworks/penwork/drawables/PWImageDataManager.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SortDescriptor.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include <algorithm>

namespace {

// The first three keys are written by writeContents and read by readContents; the length and image
// manager keys belong only to encodeWithCoder and initWithCoder.
const QString kObjectsKey = QStringLiteral("pw_categoryManager_objects");
const QString kCategoriesKey = QStringLiteral("pw_categoryManager_categories");
const QString kRecentListsKey = QStringLiteral("pw_categoryManager_recentLists");
const QString kRecentListLengthKey = QStringLiteral("pw_categoryManager_recentListLength");
const QString kImageManagerKey = QStringLiteral("pw_categoryManager_imageManager");
// Field names inside each archived category map.
const QString kCategoryNameKey = QStringLiteral("name");
const QString kCategoryKeysKey = QStringLiteral("keys");

// What data() writes at the top of its archive, so that a stray archive is told apart.
const QString kContentsMarkKey = QStringLiteral("pw_categoryManager_contents");

// The recent list the menu shows.
constexpr int kMenuRecentList = 1;

// True only for a variant list or string list whose every item is a QString, which also fills
// `out` (an empty list gives true and an empty `out`); on false `out` may hold a partial list.
bool isStringList(const QVariant& value, QStringList& out)
{
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
        return false;
    out.clear();
    for (const QVariant& item : value.toList()) {
        if (item.typeId() != QMetaType::QString)
            return false;
        out.append(item.toString());
    }
    return true;
}

} // namespace

// The order in which a contents' keys are filed: first the keys the default category lists, in its
// order and only if their object is present, then every other key sorted. Example: default lists
// [b, x, a] and objects are {a, b, c} with no x, giving [b, a, c].
QStringList PWCategoryManager::filingOrder(const Contents& contents)
{
    QStringList order;
    QSet<QString> listed;
    for (const Category& category : contents.categories) {
        if (category.name != kPWDefaultCategoryName)
            continue;
        for (const QString& key : category.keys) {
            if (contents.objects.contains(key)) {
                order.append(key);
                listed.insert(key);
            }
        }
    }
    // Objects the default category does not list follow in key order, so the outcome never
    // depends on hashing.
    QStringList rest;
    for (auto it = contents.objects.cbegin(); it != contents.objects.cend(); ++it)
        if (!listed.contains(it.key()))
            rest.append(it.key());
    rest.sort();
    return order + rest;
}

// Reflective registration. The four-argument add unpacks a QVariantList by position; a missing
// argument comes out empty or false through value(), so createCategories defaults to false.
PF_DEFINE_CLASS(PWCategoryManager, pf::Object)
{
    b.protocol(pf::kCodingProtocol);
    b.property("categories", &PWCategoryManager::categories);
    b.property("count", &PWCategoryManager::count);
    b.property("imageManager", &PWCategoryManager::imageManager, &PWCategoryManager::setImageManager);
    b.method("allKeysInCategory:", &PWCategoryManager::allKeysInCategory);
    b.method("objectForKey:", &PWCategoryManager::objectForKey);
    b.method("removeObjectForKey:", &PWCategoryManager::removeObjectForKey);
    b.method("addKey:toRecentList:", &PWCategoryManager::addKeyToRecentList);
    b.method("addCategory:", &PWCategoryManager::addCategory);
    b.method("removeCategory:", &PWCategoryManager::removeCategory);
    b.method("removeAllCategories", &PWCategoryManager::removeAllCategories);
    b.method("addObject:forKey:toCategories:createCategories:", [](PWCategoryManager& self, const QVariantList& args) {
        return QVariant(self.addObject(pf::objectFromVariant(args.value(0)), args.value(1).toString(),
                                       args.value(2).toStringList(), args.value(3).toBool()));
    });
}

PWCategoryManager::PWCategoryManager() = default;
PWCategoryManager::~PWCategoryManager() = default;

// The key is the object's "uniqueKey" value as a string. It is empty for a null object, one
// without that key, or a lookup that throws, and addObject refuses an empty key.
QString PWCategoryManager::categoryManagerKeyForObject(const pf::Ref<pf::Object>& object) const
{
    if (!object || !object->respondsTo(QStringLiteral("uniqueKey")))
        return {};
    try {
        return object->valueForKey(QStringLiteral("uniqueKey")).toString();
    } catch (const pf::Exception&) {
        return {};
    }
}

// The names prepare and addDefaultCategories seed; here only the default category.
QStringList PWCategoryManager::defaultCategories() const
{
    return {kPWDefaultCategoryName};
}

// Menu title and sort text; only a QString value counts. Any other type gives an empty name, and
// callers then use the key.
QString PWCategoryManager::nameOfObject(const pf::Ref<pf::Object>& object)
{
    if (!object || !object->respondsTo(QStringLiteral("name")))
        return {};
    try {
        const QVariant name = object->valueForKey(QStringLiteral("name"));
        return name.typeId() == QMetaType::QString ? name.toString() : QString();
    } catch (const pf::Exception&) {
        return {};
    }
}

// Tables ------------------------------------------------------------------------------------

void PWCategoryManager::prepare() const
{
    // Seeds at most once per manager; later calls return at once, even after removeAllCategories
    // has emptied the categories.
    QMutexLocker lock(&m_mutex);
    if (m_prepared)
        return;
    m_prepared = true;
    const QStringList defaults = defaultCategories();
    for (const QString& name : defaults) {
        if (name.isEmpty() || categoryNamed(name))
            continue;
        m_contents.categories.append(Category{name, {}, {}});
    }
    // The default category is always there after this, put first even when defaultCategories()
    // leaves it out.
    if (!categoryNamed(kPWDefaultCategoryName))
        m_contents.categories.prepend(Category{kPWDefaultCategoryName, {}, {}});
}

// Linear search by exact name; callers hold m_mutex. The pointer is only good until the category
// list changes.
PWCategoryManager::Category* PWCategoryManager::categoryNamed(const QString& name)
{
    for (Category& category : m_contents.categories)
        if (category.name == name)
            return &category;
    return nullptr;
}

const PWCategoryManager::Category* PWCategoryManager::categoryNamed(const QString& name) const
{
    for (const Category& category : m_contents.categories)
        if (category.name == name)
            return &category;
    return nullptr;
}

// Adds `key` to a category once, using `members` for the membership test and `keys` for the order.
// Callers hold m_mutex.
void PWCategoryManager::fileKey(const QString& key, const QString& name)
{
    Category* category = categoryNamed(name);
    if (!category) {
        // Only the default category is made here (it may have gone with removeAllCategories);
        // callers decide on the others.
        if (name != kPWDefaultCategoryName)
            return;
        // Prepended, so first() is the new category.
        m_contents.categories.prepend(Category{kPWDefaultCategoryName, {}, {}});
        category = &m_contents.categories.first();
    }
    if (!category->members.contains(key)) {
        category->members.insert(key);
        category->keys.append(key);
    }
}

// Sent with this manager as sender and `kind` in the user info; every caller posts after releasing
// the lock.
void PWCategoryManager::post(const QString& kind)
{
    pf::NotificationCenter::defaultCenter().post(kPWCategoryManagerDidChangeNotification, this,
                                                 {{kPWCategoryManagerChangeKindKey, kind}});
}

// Objects -----------------------------------------------------------------------------------

bool PWCategoryManager::addObject(const pf::Ref<pf::Object>& object, const QString& key, const QStringList& categories,
                                  bool createCategories)
{
    // Refused with no notification.
    if (!object || key.isEmpty())
        return false;
    prepare();
    pf::Ref<pf::Object> replaced;
    bool madeCategory = false;
    {
        QMutexLocker lock(&m_mutex);
        auto existing = m_contents.objects.find(key);
        // A key already in use takes the new object. `replaced` is set only when it is a different
        // object, so re-adding the same object reports no removal but still calls didAddObject.
        if (existing != m_contents.objects.end()) {
            if (existing.value() != object)
                replaced = existing.value();
            existing.value() = object;
        } else {
            m_contents.objects.insert(key, object);
        }
        // Every stored object is in the default category.
        fileKey(key, kPWDefaultCategoryName);
        // Filing only adds: memberships from an earlier add under this key stay. Unknown names are
        // created at the end when createCategories is set, otherwise skipped.
        for (const QString& name : categories) {
            if (name.isEmpty() || name == kPWDefaultCategoryName)
                continue;
            if (!categoryNamed(name)) {
                if (!createCategories)
                    continue;
                m_contents.categories.append(Category{name, {}, {}});
                madeCategory = true;
            }
            fileKey(key, name);
        }
    }
    // Hooks run outside the lock; a replacement reports the removal before the add.
    if (replaced)
        didRemoveObject(replaced, key);
    didAddObject(object, key);
    if (madeCategory)
        post(kPWCategoryManagerCategoriesChanged);
    post(kPWCategoryManagerObjectsChanged);
    return true;
}

bool PWCategoryManager::addObject(const pf::Ref<pf::Object>& object, const QStringList& categories,
                                  bool createCategories)
{
    // Keyed by the object's uniqueKey; false when that key is empty.
    return addObject(object, categoryManagerKeyForObject(object), categories, createCategories);
}

void PWCategoryManager::removeObjectForKey(const QString& key)
{
    prepare();
    pf::Ref<pf::Object> removed;
    {
        QMutexLocker lock(&m_mutex);
        // take() gives a null Ref for an unknown key, and nothing is posted then.
        removed = m_contents.objects.take(key);
        if (!removed)
            return;
        // The key leaves every category and recent list, so no list keeps a key without an object.
        for (Category& category : m_contents.categories) {
            if (category.members.remove(key))
                category.keys.removeOne(key);
        }
        for (QStringList& list : m_contents.recentLists)
            list.removeAll(key);
    }
    didRemoveObject(removed, key);
    post(kPWCategoryManagerObjectsChanged);
}

void PWCategoryManager::removeObject(const pf::Ref<pf::Object>& object)
{
    const QString key = categoryManagerKeyForObject(object);
    // Only the object itself: another one stored under the same key stays.
    if (!key.isEmpty() && objectForKey(key) == object)
        removeObjectForKey(key);
}

// Null for an unknown key.
pf::Ref<pf::Object> PWCategoryManager::objectForKey(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_contents.objects.value(key);
}

bool PWCategoryManager::containsKey(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_contents.objects.contains(key);
}

int PWCategoryManager::count() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_contents.objects.size());
}

// Keys in filing order; empty both for an unknown category and for an empty one.
QStringList PWCategoryManager::allKeysInCategory(const QString& name) const
{
    prepare();
    QMutexLocker lock(&m_mutex);
    const Category* category = categoryNamed(name);
    return category ? category->keys : QStringList();
}

// Objects of the named categories in name order, then key order, each key once even when it is in
// several categories; unknown names are skipped.
QList<pf::Ref<pf::Object>> PWCategoryManager::objectsInCategories(const QStringList& names) const
{
    prepare();
    QMutexLocker lock(&m_mutex);
    QList<pf::Ref<pf::Object>> out;
    QSet<QString> seen;
    for (const QString& name : names) {
        const Category* category = categoryNamed(name);
        if (!category)
            continue;
        for (const QString& key : category->keys) {
            if (seen.contains(key))
                continue;
            seen.insert(key);
            if (auto object = m_contents.objects.value(key))
                out.append(object);
        }
    }
    return out;
}

// Categories --------------------------------------------------------------------------------

QStringList PWCategoryManager::categories() const
{
    // Names in stored order.
    prepare();
    QMutexLocker lock(&m_mutex);
    QStringList names;
    for (const Category& category : m_contents.categories)
        names.append(category.name);
    return names;
}

bool PWCategoryManager::hasCategory(const QString& name) const
{
    prepare();
    QMutexLocker lock(&m_mutex);
    return categoryNamed(name) != nullptr;
}

// False, with no notification, for an empty or existing name.
bool PWCategoryManager::addCategory(const QString& name)
{
    if (name.isEmpty())
        return false;
    prepare();
    {
        QMutexLocker lock(&m_mutex);
        if (categoryNamed(name))
            return false;
        m_contents.categories.append(Category{name, {}, {}});
    }
    post(kPWCategoryManagerCategoriesChanged);
    return true;
}

bool PWCategoryManager::removeCategory(const QString& name)
{
    // The default category cannot be removed. Removing any other leaves its objects stored, and
    // they stay in the default category.
    if (name == kPWDefaultCategoryName)
        return false;
    prepare();
    {
        QMutexLocker lock(&m_mutex);
        const auto it = std::find_if(m_contents.categories.begin(), m_contents.categories.end(),
                                     [&](const Category& c) { return c.name == name; });
        if (it == m_contents.categories.end())
            return false;
        m_contents.categories.erase(it);
    }
    post(kPWCategoryManagerCategoriesChanged);
    return true;
}

void PWCategoryManager::removeAllCategories()
{
    // Empties everything: objects, categories (the default one too) and recent lists. The hooks
    // run for each object taken out.
    prepare();
    QHash<QString, pf::Ref<pf::Object>> removed;
    {
        QMutexLocker lock(&m_mutex);
        removed = std::move(m_contents.objects);
        // prepare() will not restore the default category, because m_prepared stays true; fileKey
        // recreates it on the next add, and so does addDefaultCategories.
        m_contents = Contents();
    }
    for (auto it = removed.cbegin(); it != removed.cend(); ++it)
        didRemoveObject(it.value(), it.key());
    // The categories notice is always sent; the objects notice only when objects were stored.
    post(kPWCategoryManagerCategoriesChanged);
    if (!removed.isEmpty())
        post(kPWCategoryManagerObjectsChanged);
}

// Puts back a missing default category first and appends the other defaults; posts only when
// something was added.
void PWCategoryManager::addDefaultCategories()
{
    prepare();
    const QStringList defaults = defaultCategories();
    bool added = false;
    {
        QMutexLocker lock(&m_mutex);
        if (!categoryNamed(kPWDefaultCategoryName)) {
            m_contents.categories.prepend(Category{kPWDefaultCategoryName, {}, {}});
            added = true;
        }
        for (const QString& name : defaults) {
            if (name.isEmpty() || categoryNamed(name))
                continue;
            m_contents.categories.append(Category{name, {}, {}});
            added = true;
        }
    }
    if (added)
        post(kPWCategoryManagerCategoriesChanged);
}

// Recent lists ------------------------------------------------------------------------------

bool PWCategoryManager::addKeyToRecentList(const QString& key, int list)
{
    // List numbers run from 0 to kMaxRecentListNumber inclusive.
    if (list < 0 || list > kMaxRecentListNumber)
        return false;
    {
        QMutexLocker lock(&m_mutex);
        // Only keys that have a stored object.
        if (!m_contents.objects.contains(key))
            return false;
        QStringList& keys = m_contents.recentLists[list];
        // Already at the front: true with no notification.
        if (!keys.isEmpty() && keys.first() == key)
            return true;
        // Moves the key to the front, then drops from the end beyond the length. Example: length 3
        // and [a, b, c]; adding c gives [c, a, b], then adding d gives [d, c, a, b], cut to [d, c,
        // a].
        keys.removeAll(key);
        keys.prepend(key);
        while (keys.size() > m_recentListLength)
            keys.removeLast();
    }
    post(kPWCategoryManagerRecentListChanged);
    return true;
}

QStringList PWCategoryManager::keysInRecentList(int list) const
{
    QMutexLocker lock(&m_mutex);
    // Empty for a list never used.
    return m_contents.recentLists.value(list);
}

int PWCategoryManager::recentListLength() const
{
    QMutexLocker lock(&m_mutex);
    return m_recentListLength;
}

void PWCategoryManager::setRecentListLength(int length)
{
    bool cut = false;
    {
        QMutexLocker lock(&m_mutex);
        // Clamped, e.g. 0 becomes 1. Lists are cut from the end, and the notice is sent only if
        // something was cut.
        m_recentListLength = std::clamp(length, 1, kMaxRecentListLength);
        for (QStringList& keys : m_contents.recentLists) {
            while (keys.size() > m_recentListLength) {
                keys.removeLast();
                cut = true;
            }
        }
    }
    if (cut)
        post(kPWCategoryManagerRecentListChanged);
}

// Data --------------------------------------------------------------------------------------

void PWCategoryManager::writeContents(pf::KeyedArchiver& coder) const
{
    // Objects as a key map, categories as an ordered list of name/keys maps, recent lists keyed by
    // their decimal number with empty lists left out. The recent list length and image manager are
    // not written here.
    prepare();
    QMutexLocker lock(&m_mutex);
    QVariantMap objects;
    for (auto it = m_contents.objects.cbegin(); it != m_contents.objects.cend(); ++it)
        objects.insert(it.key(), pf::toVariant(it.value()));
    QVariantList categories;
    for (const Category& category : m_contents.categories)
        categories.append(QVariantMap{{kCategoryNameKey, category.name}, {kCategoryKeysKey, category.keys}});
    QVariantMap recent;
    for (auto it = m_contents.recentLists.cbegin(); it != m_contents.recentLists.cend(); ++it) {
        if (!it.value().isEmpty())
            recent.insert(QString::number(it.key()), it.value());
    }
    coder.encodePropertyListValue(objects, kObjectsKey);
    coder.encodePropertyListValue(categories, kCategoriesKey);
    coder.encodePropertyListValue(recent, kRecentListsKey);
}

bool PWCategoryManager::readContents(pf::KeyedUnarchiver& coder, Contents& out, QString& problem)
{
    // `out` is reset first. On the first fault the read stops with false and `problem`, and `out`
    // may then be partial.
    out = Contents();
    const QVariant objects = coder.decodePropertyListValue(kObjectsKey);
    const QVariant categories = coder.decodePropertyListValue(kCategoriesKey);
    const QVariant recent = coder.decodePropertyListValue(kRecentListsKey);
    if (!coder.error().isNull()) {
        problem = coder.error().localizedDescription();
        return false;
    }
    // Objects must be a map and categories a list. Recent lists are optional: an absent value is
    // invalid and then reads as an empty map.
    if (objects.typeId() != QMetaType::QVariantMap || categories.typeId() != QMetaType::QVariantList
        || (recent.isValid() && recent.typeId() != QMetaType::QVariantMap)) {
        problem = QStringLiteral("the contents are not laid out as objects, categories and recent lists");
        return false;
    }
    const QVariantMap objectMap = objects.toMap();
    for (auto it = objectMap.cbegin(); it != objectMap.cend(); ++it) {
        pf::Ref<pf::Object> object = pf::objectFromVariant(it.value());
        // One entry with an empty key or no object rejects the whole read.
        if (!object || it.key().isEmpty()) {
            problem = QStringLiteral("the entry \"%1\" holds no object").arg(it.key());
            return false;
        }
        out.objects.insert(it.key(), object);
    }
    for (const QVariant& entry : categories.toList()) {
        // Converted before the type check; a non-map entry gives an empty map and fails on its
        // name.
        const QVariantMap fields = entry.toMap();
        const QVariant name = fields.value(kCategoryNameKey);
        QStringList keys;
        if (entry.typeId() != QMetaType::QVariantMap || name.typeId() != QMetaType::QString || name.toString().isEmpty()
            || !isStringList(fields.value(kCategoryKeysKey), keys)) {
            problem = QStringLiteral("a category is damaged");
            return false;
        }
        if (std::any_of(out.categories.cbegin(), out.categories.cend(),
                        [&](const Category& c) { return c.name == name.toString(); })) {
            problem = QStringLiteral("the category \"%1\" appears twice").arg(name.toString());
            return false;
        }
        Category category{name.toString(), {}, {}};
        // Duplicate keys within one category are also filed once.
        for (const QString& key : keys) {
            // Keys whose object is not in the data are dropped, not filed.
            if (out.objects.contains(key) && !category.members.contains(key)) {
                category.members.insert(key);
                category.keys.append(key);
            }
        }
        out.categories.append(category);
    }
    const QVariantMap recentMap = recent.toMap();
    for (auto it = recentMap.cbegin(); it != recentMap.cend(); ++it) {
        bool ok = false;
        // Number keys are parsed as integers, so "1" and "01" both land in list 1 and merge.
        const int list = it.key().toInt(&ok);
        QStringList keys;
        if (!ok || list < 0 || list > kMaxRecentListNumber || !isStringList(it.value(), keys)) {
            problem = QStringLiteral("the recent list \"%1\" is damaged").arg(it.key());
            return false;
        }
        QStringList& kept = out.recentLists[list];
        for (const QString& key : keys) {
            // Capped at kMaxRecentListLength, not the manager's current length; both readers cut
            // further later.
            if (out.objects.contains(key) && !kept.contains(key) && kept.size() < kMaxRecentListLength)
                kept.append(key);
        }
    }
    return true;
}

QByteArray PWCategoryManager::data(pf::Error* error) const
{
    pf::KeyedArchiver archiver;
    try {
        // Written first so appendContentsWithData can refuse archives that lack it.
        archiver.encodeBool(true, kContentsMarkKey);
        writeContents(archiver);
    } catch (const pf::Exception& exception) {
        pf::fail(error,
                 pf::Error(kPWErrorDomain, kPWErrorCategoryDataUnwritable,
                           {{pf::NSLocalizedDescriptionKey,
                             QCoreApplication::translate("PWCategoryManager", "The items could not be saved.")},
                            {pf::NSLocalizedFailureReasonErrorKey, exception.reason()}}));
        return {};
    }
    pf::Error archiveError;
    QByteArray bytes = archiver.encodedData(&archiveError);
    // Empty encoded data counts as failure and is returned as it is, with the archiver's error as
    // the underlying error.
    if (bytes.isEmpty()) {
        pf::fail(error,
                 pf::Error(kPWErrorDomain, kPWErrorCategoryDataUnwritable,
                           {{pf::NSLocalizedDescriptionKey,
                             QCoreApplication::translate("PWCategoryManager", "The items could not be saved.")},
                            {pf::NSUnderlyingErrorKey, QVariant::fromValue(archiveError)}}));
    }
    return bytes;
}

bool PWCategoryManager::appendContentsWithData(const QByteArray& bytes, pf::Error* error)
{
    // Every refusal returns what pf::fail returns, with a readable reason.
    auto unreadable = [&](const QString& reason) {
        return pf::fail(error,
                        pf::Error(kPWErrorDomain, kPWErrorCategoryDataUnreadable,
                                  {{pf::NSLocalizedDescriptionKey,
                                    QCoreApplication::translate("PWCategoryManager",
                                                                "The items could not be read: the data is damaged.")},
                                   {pf::NSLocalizedFailureReasonErrorKey, reason}}));
    };
    pf::Error archiveError;
    pf::KeyedUnarchiver unarchiver(bytes, &archiveError);
    if (!unarchiver.isValid())
        return unreadable(archiveError.isNull() ? QStringLiteral("not an archive")
                                                : archiveError.localizedDescription());
    // An archive without a true mark is refused.
    if (!unarchiver.decodeBool(kContentsMarkKey))
        return unreadable(QStringLiteral("the archive holds no category manager contents"));
    Contents incoming;
    QString problem;
    // The whole archive is read and checked before anything changes, so damaged data leaves the
    // manager as it was.
    if (!readContents(unarchiver, incoming, problem))
        return unreadable(problem);
    unarchiver.finishDecoding();

    prepare();
    QList<std::pair<QString, pf::Ref<pf::Object>>> added;
    bool madeCategory = false;
    bool recentChanged = false;
    {
        QMutexLocker lock(&m_mutex);
        // New objects are added in filing order. A key already stored keeps its existing object,
        // and the incoming one is dropped.
        for (const QString& key : filingOrder(incoming)) {
            if (m_contents.objects.contains(key))
                continue;
            const pf::Ref<pf::Object> object = incoming.objects.value(key);
            m_contents.objects.insert(key, object);
            fileKey(key, kPWDefaultCategoryName);
            added.append({key, object});
        }
        // Incoming categories are created when missing, and all their keys are filed, including
        // keys whose existing object was kept, so memberships merge.
        for (const Category& category : incoming.categories) {
            if (!categoryNamed(category.name)) {
                m_contents.categories.append(Category{category.name, {}, {}});
                madeCategory = true;
            }
            for (const QString& key : category.keys)
                fileKey(key, category.name);
        }
        // Incoming keys go after the existing ones, skipping keys already listed, up to the
        // manager's length. Example: length 3, existing [a], incoming [b, a, c, d] gives [a, b,
        // c].
        for (auto it = incoming.recentLists.cbegin(); it != incoming.recentLists.cend(); ++it) {
            QStringList& keys = m_contents.recentLists[it.key()];
            for (const QString& key : it.value()) {
                if (keys.size() >= m_recentListLength)
                    break;
                if (!keys.contains(key)) {
                    keys.append(key);
                    recentChanged = true;
                }
            }
        }
    }
    // Hooks run outside the lock, in filing order. The call returns true even when nothing
    // changed.
    for (const auto& [key, object] : added)
        didAddObject(object, key);
    if (madeCategory)
        post(kPWCategoryManagerCategoriesChanged);
    if (!added.isEmpty())
        post(kPWCategoryManagerObjectsChanged);
    if (recentChanged)
        post(kPWCategoryManagerRecentListChanged);
    return true;
}

// Archiving ---------------------------------------------------------------------------------

void PWCategoryManager::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    // Unlike data(), no contents mark is written; the length and image manager are added.
    writeContents(coder);
    coder.encodeInt32(recentListLength(), kRecentListLengthKey);
    coder.encodeObject(imageManager(), kImageManagerKey);
}

void PWCategoryManager::initWithCoder(pf::KeyedUnarchiver& coder)
{
    Contents contents;
    QString problem;
    // Damaged contents are dropped whole: the manager starts empty, and no error is reported.
    if (!readContents(coder, contents, problem))
        contents = Contents();
    // Without a stored length, the default length is used before clamping.
    const int length = coder.containsValueForKey(kRecentListLengthKey) ? coder.decodeInt32(kRecentListLengthKey)
                                                                       : kDefaultRecentListLength;
    auto images = coder.decodeObjectOfClass<PWImageDataManager>(kImageManagerKey);
    {
        QMutexLocker lock(&m_mutex);
        m_contents = std::move(contents);
        // Marked prepared, so only the default category is ensured, not the other defaults.
        m_prepared = true;
        if (!categoryNamed(kPWDefaultCategoryName))
            m_contents.categories.prepend(Category{kPWDefaultCategoryName, {}, {}});
        // Every object belongs to the default category, whatever the archive said.
        for (const QString& key : filingOrder(m_contents))
            fileKey(key, kPWDefaultCategoryName);
        // Same clamp and cut as setRecentListLength, but with no notification.
        m_recentListLength = std::clamp(length, 1, kMaxRecentListLength);
        for (QStringList& keys : m_contents.recentLists) {
            while (keys.size() > m_recentListLength)
                keys.removeLast();
        }
    }
    // Without a decoded image manager, the one already set stays.
    if (images)
        setImageManager(images);
}

// Images ------------------------------------------------------------------------------------

pf::Ref<PWImageDataManager> PWCategoryManager::imageManager() const
{
    // Read and written under the lock, like the contents.
    QMutexLocker lock(&m_mutex);
    return m_imageManager;
}

void PWCategoryManager::setImageManager(const pf::Ref<PWImageDataManager>& manager)
{
    QMutexLocker lock(&m_mutex);
    m_imageManager = manager;
}

// Menus -------------------------------------------------------------------------------------

pf::Ref<pf::Menu> PWCategoryManager::createMenuWithItemDelegate(PWCategoryMenuItemDelegate* delegate,
                                                                pf::Reflective* target, const QString& action,
                                                                unsigned options) const
{
    prepare();
    // A snapshot, so the delegate may use the manager while the menu is built.
    Contents contents;
    {
        QMutexLocker lock(&m_mutex);
        contents = m_contents;
    }
    // Keys without an object in the snapshot are skipped.
    auto objectsOf = [&](const QStringList& keys) {
        QList<std::pair<QString, pf::Ref<pf::Object>>> out;
        for (const QString& key : keys)
            if (auto object = contents.objects.value(key))
                out.append({key, object});
        return out;
    };
    // Only with kPWCategoryMenuSortByName. The title is the name, or the key when the name is
    // empty; the stable sort keeps filing order among equal titles.
    auto sorted = [&](QList<std::pair<QString, pf::Ref<pf::Object>>> entries) {
        if (options & kPWCategoryMenuSortByName) {
            QHash<QString, QString> titles;
            for (const auto& [key, object] : entries) {
                const QString name = nameOfObject(object);
                titles.insert(key, name.isEmpty() ? key : name);
            }
            std::stable_sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
                return pf::compareByReading(titles.value(a.first), titles.value(b.first)) < 0;
            });
        }
        return entries;
    };
    // One item an object, titled like the sort, with the given target and action and the object as
    // represented object. The delegate gets the category title.
    auto fill = [&](pf::Menu& menu, const QList<std::pair<QString, pf::Ref<pf::Object>>>& entries,
                    const QString& category) {
        for (const auto& [key, object] : entries) {
            const QString name = nameOfObject(object);
            auto item = pf::MenuItem::make(name.isEmpty() ? key : name, action);
            item->setTarget(target);
            item->setRepresentedObject(pf::toVariant(object));
            menu.addItem(item);
            if (delegate)
                delegate->menuItemWasAddedForObject(*item, object, category);
        }
    };

    auto menu = pf::Menu::make();
    // An untitled first item. The delegate is handed the manager itself, with an empty category.
    if (options & kPWCategoryMenuRootItem) {
        auto root = pf::MenuItem::make(QString());
        menu->addItem(root);
        if (delegate) {
            auto self = std::const_pointer_cast<pf::Object>(weak_from_this().lock());
            delegate->menuItemWasAddedForObject(*root, self, QString());
        }
    }
    if (options & kPWCategoryMenuRecentItems) {
        // Recent list 1, unsorted, and only shown when it holds objects. Its delegate category is
        // the translated submenu title.
        const auto recent = objectsOf(contents.recentLists.value(kMenuRecentList));
        if (!recent.isEmpty()) {
            const QString title = QCoreApplication::translate("PWCategoryManager", "Recently Used");
            auto submenu = pf::Menu::make(title);
            fill(*submenu, recent, title);
            auto item = pf::MenuItem::make(title);
            item->setSubmenu(submenu);
            menu->addItem(item);
        }
    }
    // One submenu a category, in stored order. Empty categories are left out unless
    // kPWCategoryMenuEmptyCategories is set, and then they are shown disabled.
    if (options & kPWCategoryMenuCategorySubmenus) {
        for (const Category& category : contents.categories) {
            const auto entries = sorted(objectsOf(category.keys));
            if (entries.isEmpty() && !(options & kPWCategoryMenuEmptyCategories))
                continue;
            auto submenu = pf::Menu::make(category.name);
            fill(*submenu, entries, category.name);
            auto item = pf::MenuItem::make(category.name);
            item->setSubmenu(submenu);
            item->setEnabled(!entries.isEmpty());
            menu->addItem(item);
        }
    } else {
        // Without submenus, the default category's objects go straight into the menu; nothing is
        // added when that category is missing.
        const Category* all = nullptr;
        for (const Category& category : contents.categories)
            if (category.name == kPWDefaultCategoryName)
                all = &category;
        if (all)
            fill(*menu, sorted(objectsOf(all->keys)), kPWDefaultCategoryName);
    }
    return menu;
}

int PWCategoryManager::compareNames(const QString& a, const QString& b)
{
    // The same reading-order comparison the menu sort uses.
    return pf::compareByReading(a, b);
}
