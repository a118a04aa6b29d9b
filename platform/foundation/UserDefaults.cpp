/*
 * A settings store backed by one XML property list, answering each key from a persistent map read
 * lazily from that file and then from an in-memory registration map that is never saved. Setters
 * check that the value can be encoded, change the map under m_mutex and call noteChange, which
 * bumps a process-wide generation count, marks the store dirty and queues a single endOfTurn on
 * the main thread. endOfTurn writes a snapshot under m_writeMutex and posts the change
 * notification. A file that will not parse is renamed aside; a file that cannot be read or moved
 * marks the store Blocked so no write replaces it. Other named domains are separate files in the
 * same folder, read and written directly.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PlatformNotifications.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QObject>
#include <QStandardPaths>
#include <atomic>

#include <algorithm>
#include <cmath>
#include <limits>

PF_DEFINE_CLASS_NAMED(pf::UserDefaults, pf::Object, "pf::UserDefaults")
{
}

namespace pf {

namespace {

// Used both to build file paths and to strip the name in domainName, so the two stay consistent.
const QString kPlistSuffix = QStringLiteral(".plist");

// A name that stays one file in the store's folder.
bool isUsableDomainName(const QString& name)
{
    // Keeps siblingPath inside the store's folder: "a/b", "." and ".." are refused, while a dotted
    // name such as "a.b" is accepted.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// The reversed organisation domain followed by the application name: "org.quillory.Quillory".
QString bundleIdentifier()
{
    // SkipEmptyParts drops empty segments, so "example..com" splits like "example.com". With
    // domain "example.com" and application "Tool" the parts become ["com", "example", "Tool"],
    // giving "com.example.Tool".
    QStringList parts = QCoreApplication::organizationDomain().split(QLatin1Char('.'), Qt::SkipEmptyParts);
    std::reverse(parts.begin(), parts.end());
    const QString application = QCoreApplication::applicationName();
    if (!application.isEmpty())
        parts.append(application);
    QString identifier = parts.join(QLatin1Char('.'));
    identifier.replace(QLatin1Char('/'), QLatin1Char('_'));
    identifier.remove(QChar(0));
    // When both the organisation domain and the application name are empty the joined text is
    // empty and fails the check, so the fixed name is used.
    return isUsableDomainName(identifier) ? identifier : QStringLiteral("UserDefaults");
}

QString standardStoragePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
        + bundleIdentifier() + kPlistSuffix;
}

// Why `value` cannot be kept under `key` in the XML file; empty when it can. Serialising is
// the one check that matches what the file will hold (XML refuses more than the binary form).
QString storageProblem(const QVariant& value, const QString& key)
{
    // Flags and numbers that fit are let through without the trial encoding (a counter stored
    // at each copy of thousands of objects would spend its time there); what does not fit is
    // told as the encoding tells it.
    if (isNumber(value) && PropertyList::xmlProblem(QVariantMap{{key, value}}).isEmpty())
        return {};
    // Encodes a one-entry map, so the message names the offending key just as a full save would.
    Error error;
    if (PropertyList::data(QVariantMap{{key, value}}, PropertyListFormat::XML, &error).isEmpty())
        return error.localizedDescription();
    return {};
}

// The whole domain is encoded once; an empty result means the encoder refused it.
QString domainProblem(const QVariantMap& domain)
{
    Error error;
    if (PropertyList::data(domain, PropertyListFormat::XML, &error).isEmpty())
        return error.localizedDescription();
    return {};
}

// Equal values of the same type: storing one again changes nothing, so it neither writes nor
// notifies (an observer that stores what it shows would otherwise be notified forever).
bool isSameValue(const QVariant& a, const QVariant& b)
{
    // An int 1 and a double 1.0 have different type ids, so storing 1.0 over 1 replaces it and the
    // stored type follows the latest setter.
    return a.typeId() == b.typeId() && isEqual(a, b);
}

// Truncates toward zero and saturates: 3.9 gives 3, -3.9 gives -3, 1e19 gives the qint64 maximum
// and infinities clamp to either end. NaN gives 0.
qint64 truncatedToInteger(double number)
{
    if (std::isnan(number))
        return 0;
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (number >= limit)
        return std::numeric_limits<qint64>::max();
    // -2^63 itself is exactly the qint64 minimum, so only values below it clamp here; -2^63 is
    // converted by the cast.
    if (number < -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(number);
}

qint64 toInteger(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong: return value.toLongLong();
    case QMetaType::ULongLong:
        // Values above the qint64 range clamp rather than wrap: 2^64 - 1 reads as 2^63 - 1.
        return qint64(std::min<qulonglong>(value.toULongLong(), std::numeric_limits<qint64>::max()));
    case QMetaType::Double:
    case QMetaType::Float: return truncatedToInteger(value.toDouble());
    // Integer parsing is tried first so that large integers keep full precision. " 42 " gives 42,
    // "2.5" fails that parse and truncates to 2, "1e3" gives 1000 and "abc" gives 0.
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        bool ok = false;
        const qint64 integer = text.toLongLong(&ok);
        if (ok)
            return integer;
        const double number = text.toDouble(&ok);
        return ok ? truncatedToInteger(number) : 0;
    }
    default: return 0;
    }
}

// Numbers convert directly. Strings are trimmed and parsed, so " 1.5" gives 1.5. Anything else,
// including unparsable text, gives 0.0.
double toDouble(const QVariant& value)
{
    if (isNumber(value))
        return value.toDouble();
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        return ok ? number : 0.0;
    }
    return 0.0;
}

// Data, arrays and maps give a null QString. A bool reads as "1" or "0". A double uses the
// shortest text that reads back to the same value, so 0.1 gives "0.1". A float is widened first,
// so 0.1f gives "0.10000000149011612".
QString toText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString: return value.toString();
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::LongLong: return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong: return QString::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    default: return {};
    }
}

// "/tmp/a" and "~/Notes" become file URLs, the latter under the home folder. "~user" is not
// expanded and, having no scheme, yields an empty URL, as does "docs/a".
QUrl urlFromText(const QString& text)
{
    if (text.startsWith(QLatin1Char('/')))
        return QUrl::fromLocalFile(text);
    if (text == QLatin1String("~") || text.startsWith(QLatin1String("~/")))
        return QUrl::fromLocalFile(QDir::homePath() + text.mid(1));
    // StrictMode makes malformed text, such as a bad percent escape, invalid instead of silently
    // corrected.
    const QUrl url(text, QUrl::StrictMode);
    // A relative path means nothing stable in a setting, so only absolute forms answer.
    if (url.isValid() && !url.scheme().isEmpty() && !url.isRelative())
        return url;
    return {};
}

// Moves a damaged store out of the way under a name no later save uses, without replacing an
// earlier damaged copy. Answers the new path, or an empty one when it could not be moved.
QString setAsideDamagedFile(const QString& path)
{
    for (int attempt = 1; attempt <= 100; ++attempt) {
        QString candidate = path + QStringLiteral(".damaged");
        if (attempt > 1)
            candidate += QStringLiteral("-%1").arg(attempt);
        const QFileInfo info(candidate);
        if (info.exists() || info.isSymLink())
            continue;
        // A failed rename on the first free name gives up at once rather than trying the next
        // name.
        return QFile::rename(path, candidate) ? candidate : QString();
    }
    return {};
}

} // namespace

namespace {
// Counts every change of any store's values (and every store made or forgotten), so that the
// per-thread answers of cachedObjectForKey know when they are out of date.
std::atomic<quint64> g_valuesGeneration{1};
} // namespace

// Non-standard stores keep their path across unload.
UserDefaults::UserDefaults(const QString& storagePath) : UserDefaults(storagePath, false)
{
}

UserDefaults::UserDefaults(const QString& storagePath, bool isStandard) : m_isStandard(isStandard), m_path(storagePath)
{
    // A new store may reuse the address of a destroyed one; bumping the count stops
    // cachedObjectForKey from matching the old store's per-thread answers by pointer.
    g_valuesGeneration.fetch_add(1, std::memory_order_acq_rel);
    // The queued endOfTurn calls target this object, so its thread decides where writing and
    // notifying run. Without an application instance it stays on the creating thread.
    m_mainThreadContext = std::make_unique<QObject>();
    // The end-of-turn work (writing, notifying) belongs to the main thread, whichever thread
    // made the store.
    if (QCoreApplication* app = QCoreApplication::instance(); app && m_mainThreadContext->thread() != app->thread())
        m_mainThreadContext->moveToThread(app->thread());
}

UserDefaults::~UserDefaults()
{
    // Dropping the context cancels a pending end-of-turn call before the last write.
    m_mainThreadContext.reset();
    // Posts no notification. A Blocked store keeps its pending changes unwritten here.
    write();
}

// The static is built once, even when first reached from several threads at the same time.
UserDefaults& UserDefaults::standard()
{
    static const Ref<UserDefaults> shared = [] {
        // The log category must outlive the shared store, whose destruction at exit may log.
        (void)logCategory();
        return Ref<UserDefaults>(new UserDefaults(standardStoragePath(), true));
    }();
    return *shared;
}

void UserDefaults::resetStandardUserDefaults()
{
    standard().unload();
}

void UserDefaults::unload()
{
    // Pending changes reach the file before the maps are cleared.
    synchronize();
    // Same lock order as write and removePersistentDomainForName (write lock, then value lock), so
    // none of them can deadlock with another.
    std::lock_guard writeLock(m_writeMutex);
    std::lock_guard lock(m_mutex);
    m_persistent.clear();
    m_registration.clear();
    g_valuesGeneration.fetch_add(1, std::memory_order_acq_rel);
    m_loaded = false;
    m_storage = Storage::Usable;
    // A turn already queued still runs, but with nothing dirty it writes nothing.
    m_dirty = false;
    if (m_isStandard)
        m_path = standardStoragePath();
}

QString UserDefaults::storagePath() const
{
    // Locked because unload can replace m_path.
    std::lock_guard lock(m_mutex);
    return m_path;
}

QString UserDefaults::domainName() const
{
    // "/cfg/com.example.Tool.plist" gives "com.example.Tool"; a file without the suffix keeps its
    // whole name.
    const QString name = QFileInfo(storagePath()).fileName();
    return name.endsWith(kPlistSuffix) ? name.chopped(kPlistSuffix.size()) : name;
}

void UserDefaults::ensureLoaded() const
{
    // m_loaded and the maps are mutable, so const readers can load lazily while holding m_mutex.
    if (!m_loaded)
        load();
}

void UserDefaults::load() const
{
    g_valuesGeneration.fetch_add(1, std::memory_order_acq_rel);
    // Marked loaded before reading so a failed read is not retried on every access.
    m_loaded = true;
    m_persistent.clear();
    m_storage = Storage::Usable;

    Error error;
    const QVariant root = PropertyList::read(m_path, nullptr, &error);
    if (error.isNull() && root.typeId() == QMetaType::QVariantMap) {
        m_persistent = root.toMap();
        return;
    }
    // A missing file is not an error: the store starts empty and Usable, and the first write
    // creates the file.
    if (!error.isNull() && error.code() == kErrorFileNotFound)
        return;
    // A failure other than a parse error, such as a permission error, blocks saving and leaves the
    // file untouched.
    if (!error.isNull() && error.code() != kErrorPropertyListRead) {
        // A file we cannot read may still hold good settings: leave it, and do not save over it.
        m_storage = Storage::Blocked;
        log(QStringLiteral("User defaults: %1 Changes will not be saved to “%2”.")
                .arg(error.localizedDescription(), m_path));
        return;
    }
    // Either a parse error or a readable root that is not a dictionary, such as an array, counts
    // as damage.
    const QString reason =
        error.isNull() ? QStringLiteral("it does not hold a dictionary") : error.localizedDescription();
    const QString keptAs = setAsideDamagedFile(m_path);
    if (keptAs.isEmpty()) {
        m_storage = Storage::Blocked;
        log(QStringLiteral("User defaults: “%1” is damaged (%2) and could not be set aside; changes will "
                           "not be saved over it.")
                .arg(m_path, reason));
        return;
    }
    log(QStringLiteral("User defaults: “%1” is damaged (%2); it was kept as “%3” and the settings start empty.")
            .arg(m_path, reason, keptAs));
}

QVariant UserDefaults::lookUp(const QString& key) const
{
    ensureLoaded();
    // A key present in both domains answers from the persistent one; a key in neither gives an
    // invalid QVariant.
    if (auto it = m_persistent.constFind(key); it != m_persistent.cend())
        return it.value();
    return m_registration.value(key);
}

quint64 UserDefaults::valuesGeneration()
{
    return g_valuesGeneration.load(std::memory_order_acquire);
}

QVariant UserDefaults::cachedObjectForKey(const QString& key) const
{
    struct Answers {
        const UserDefaults* store = nullptr;
        quint64 generation = 0;
        QHash<QString, QVariant> values;
    };
    // One store's answers per thread: alternating between two stores clears the copy at every
    // switch.
    thread_local Answers answers;
    const quint64 generation = g_valuesGeneration.load(std::memory_order_acquire);
    if (answers.store != this || answers.generation != generation) {
        answers.values.clear();
        answers.store = this;
        answers.generation = generation;
    }
    // Invalid answers for absent keys are kept too, so repeated misses also skip the lock.
    if (auto it = answers.values.constFind(key); it != answers.values.cend())
        return it.value();
    const QVariant value = objectForKey(key);
    // A change while reading leaves the answer out of the copy.
    if (g_valuesGeneration.load(std::memory_order_acquire) == generation)
        answers.values.insert(key, value);
    return value;
}

// Every caller holds m_mutex. m_dirty drives writing and m_changed drives notifying, because write
// clears only m_dirty.
void UserDefaults::noteChange()
{
    g_valuesGeneration.fetch_add(1, std::memory_order_acq_rel);
    m_dirty = true;
    m_changed = true;
    // A null context happens only during destruction, when the destructor's own write takes over.
    if (m_turnScheduled || !m_mainThreadContext)
        return;
    m_turnScheduled = true;
    // Queued so that every change of this turn shares one write and one notification.
    QMetaObject::invokeMethod(
        m_mainThreadContext.get(), [this] { endOfTurn(); }, Qt::QueuedConnection);
}

void UserDefaults::endOfTurn()
{
    bool changed = false;
    {
        std::lock_guard lock(m_mutex);
        // Cleared before notifying, so a change made by an observer schedules a fresh turn rather
        // than being dropped.
        m_turnScheduled = false;
        changed = m_changed;
        m_changed = false;
    }
    // Called without m_mutex because write takes it itself.
    write();
    if (changed) {
        // Posted outside m_mutex: an observer reading or setting values would otherwise deadlock
        // on the non-recursive mutex.
        detail::runLoggingExceptions(QStringLiteral("An observer of the user defaults"), [this] {
            NotificationCenter::defaultCenter().post(NSUserDefaultsDidChangeNotification, this);
        });
    }
}

bool UserDefaults::write()
{
    // m_dirty is only ever set after ensureLoaded, so a write never replaces an unread file with
    // an empty map.
    std::lock_guard writeLock(m_writeMutex);
    QVariantMap snapshot;
    QString path;
    {
        std::lock_guard lock(m_mutex);
        if (!m_dirty)
            return true;
        // Pending changes stay dirty but are never written over a file that was not understood.
        if (m_storage == Storage::Blocked)
            return false;
        snapshot = m_persistent;
        path = m_path;
        // The file is written after m_mutex is released, so readers and setters do not wait on the
        // disk. A change made meanwhile sets m_dirty again and its write waits on m_writeMutex, so
        // an older snapshot never lands after a newer one.
        m_dirty = false;
    }
    Error error;
    const QString folder = QFileInfo(path).absolutePath();
    // If mkpath fails the error stays null, which selects the folder message below.
    if (QDir().mkpath(folder) && PropertyList::write(snapshot, path, PropertyListFormat::XML, &error))
        return true;
    log(QStringLiteral("User defaults: could not save “%1”: %2")
            .arg(path, error.isNull() ? QStringLiteral("the folder could not be made") : error.localizedDescription()));
    std::lock_guard lock(m_mutex);
    // Restored so the next turn or synchronize retries.
    m_dirty = true;
    return false;
}

bool UserDefaults::synchronize()
{
    return write();
}

void UserDefaults::registerDefaults(const QVariantMap& defaults)
{
    std::lock_guard lock(m_mutex);
    // Later registrations replace earlier ones key by key. Nothing is written or notified; only
    // cached answers are invalidated.
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        m_registration.insert(it.key(), it.value());
    g_valuesGeneration.fetch_add(1, std::memory_order_acq_rel);
}

bool UserDefaults::registerDefaultsFromFile(const QString& path, Error* error)
{
    Error readError;
    // Unlike loading the store, a missing file here is reported as an error.
    const QVariant root = PropertyList::read(path, nullptr, &readError);
    if (!readError.isNull())
        return fail(error, readError);
    if (root.typeId() != QMetaType::QVariantMap) {
        return fail(error,
                    Error(kPFFoundationErrorDomain, kErrorPropertyListRead,
                          {{NSLocalizedDescriptionKey,
                            QStringLiteral("The file “%1” does not hold a dictionary of defaults.")
                                .arg(QFileInfo(path).fileName())},
                           {NSFilePathErrorKey, path}}));
    }
    registerDefaults(root.toMap());
    return true;
}

QVariant UserDefaults::objectForKey(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    return lookUp(key);
}

bool UserDefaults::boolForKey(const QString& key) const
{
    return variantToBool(objectForKey(key));
}

qint64 UserDefaults::integerForKey(const QString& key) const
{
    return toInteger(objectForKey(key));
}

float UserDefaults::floatForKey(const QString& key) const
{
    return float(doubleForKey(key));
}

double UserDefaults::doubleForKey(const QString& key) const
{
    return toDouble(objectForKey(key));
}

QString UserDefaults::stringForKey(const QString& key) const
{
    return toText(objectForKey(key));
}

QByteArray UserDefaults::dataForKey(const QString& key) const
{
    const QVariant value = objectForKey(key);
    // Only stored data answers; a string is not converted to bytes.
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
}

QVariantList UserDefaults::arrayForKey(const QString& key) const
{
    const QVariant value = objectForKey(key);
    // A QStringList comes back as a list of string variants.
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList)
        return value.toList();
    return {};
}

QVariantMap UserDefaults::dictionaryForKey(const QString& key) const
{
    const QVariant value = objectForKey(key);
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

QStringList UserDefaults::stringArrayForKey(const QString& key) const
{
    const QVariant value = objectForKey(key);
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() != QMetaType::QVariantList)
        return {};
    QStringList strings;
    // One non-string item empties the whole answer: ["a", 1] gives an empty list.
    for (const QVariant& item : value.toList()) {
        if (item.typeId() != QMetaType::QString)
            return {};
        strings.append(item.toString());
    }
    return strings;
}

QUrl UserDefaults::URLForKey(const QString& key) const
{
    const QVariant value = objectForKey(key);
    // Only strings answer, which is how setURL stores URLs, so they round-trip.
    return value.typeId() == QMetaType::QString ? urlFromText(value.toString()) : QUrl();
}

void UserDefaults::setObject(const QVariant& value, const QString& key)
{
    if (!value.isValid()) {
        removeObjectForKey(key);
        return;
    }
    // Checked before locking: the trial encoding can be slow and touches no state.
    if (const QString problem = storageProblem(value, key); !problem.isEmpty()) {
        log(QStringLiteral("User defaults: the value for the key “%1” was not stored: %2").arg(key, problem));
        return;
    }
    std::lock_guard lock(m_mutex);
    // Loaded first so the next write does not replace the file's other values with just this key.
    ensureLoaded();
    if (auto it = m_persistent.constFind(key); it != m_persistent.cend() && isSameValue(it.value(), value))
        return;
    m_persistent.insert(key, value);
    noteChange();
}

void UserDefaults::setBool(bool value, const QString& key)
{
    setObject(QVariant(value), key);
}

void UserDefaults::setInteger(qint64 value, const QString& key)
{
    setObject(QVariant(qlonglong(value)), key);
}

void UserDefaults::setFloat(float value, const QString& key)
{
    setObject(QVariant(value), key);
}

void UserDefaults::setDouble(double value, const QString& key)
{
    setObject(QVariant(value), key);
}

void UserDefaults::setURL(const QUrl& url, const QString& key)
{
    if (!url.isValid() || url.isEmpty()) {
        removeObjectForKey(key);
        return;
    }
    setObject(url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded), key);
}

void UserDefaults::removeObjectForKey(const QString& key)
{
    std::lock_guard lock(m_mutex);
    ensureLoaded();
    // Only the persistent value goes, so a registered default answers again. Removing an absent
    // key neither writes nor notifies.
    if (m_persistent.remove(key) > 0)
        noteChange();
}

QVariantMap UserDefaults::dictionaryRepresentation() const
{
    std::lock_guard lock(m_mutex);
    ensureLoaded();
    // Persistent values overwrite registered ones key by key.
    QVariantMap merged = m_registration;
    for (auto it = m_persistent.cbegin(); it != m_persistent.cend(); ++it)
        merged.insert(it.key(), it.value());
    return merged;
}

QString UserDefaults::siblingPath(const QString& name) const
{
    // Callers pass names that passed isUsableDomainName or the store's own name: "com.other" gives
    // "<folder>/com.other.plist".
    return QFileInfo(storagePath()).absoluteDir().filePath(name + kPlistSuffix);
}

QVariantMap UserDefaults::persistentDomainForName(const QString& name) const
{
    // The own domain comes from memory, unsaved changes included. Other domains are read from disk
    // on every call, without caching.
    if (name == domainName()) {
        std::lock_guard lock(m_mutex);
        ensureLoaded();
        return m_persistent;
    }
    if (!isUsableDomainName(name))
        return {};
    Error error;
    const QVariant root = PropertyList::read(siblingPath(name), nullptr, &error);
    if (!error.isNull() && error.code() != kErrorFileNotFound)
        log(QStringLiteral("User defaults: the domain “%1” could not be read: %2")
                .arg(name, error.localizedDescription()));
    // A missing file, a read error or a root that is not a dictionary all give an empty map.
    return root.typeId() == QMetaType::QVariantMap ? root.toMap() : QVariantMap();
}

void UserDefaults::setPersistentDomain(const QVariantMap& domain, const QString& name)
{
    if (const QString problem = domainProblem(domain); !problem.isEmpty()) {
        log(QStringLiteral("User defaults: the domain “%1” was not stored: %2").arg(name, problem));
        return;
    }
    // The own domain is replaced whole and goes through the usual deferred write and notification.
    if (name == domainName()) {
        std::lock_guard lock(m_mutex);
        // Loading first sets a damaged file aside before anything replaces it.
        ensureLoaded();
        if (isSameValue(QVariant(m_persistent), QVariant(domain)))
            return;
        m_persistent = domain;
        noteChange();
        return;
    }
    if (!isUsableDomainName(name)) {
        log(QStringLiteral("User defaults: “%1” cannot name a domain.").arg(name));
        return;
    }
    // Other domains are written at once, with no notification and no effect on cached answers.
    const QString path = siblingPath(name);
    Error error;
    if (!QDir().mkpath(QFileInfo(path).absolutePath())
        || !PropertyList::write(domain, path, PropertyListFormat::XML, &error))
        log(QStringLiteral("User defaults: the domain “%1” could not be saved: %2")
                .arg(name, error.localizedDescription()));
}

void UserDefaults::removePersistentDomainForName(const QString& name)
{
    // Another domain's file is deleted directly; a missing file is not an error.
    if (name != domainName()) {
        if (!isUsableDomainName(name))
            return;
        const QString path = siblingPath(name);
        const QFileInfo info(path);
        if ((info.exists() || info.isSymLink()) && !QFile::remove(path))
            log(QStringLiteral("User defaults: the domain “%1” could not be removed.").arg(name));
        return;
    }
    // Held across the deletion so that no write of an older snapshot recreates the file.
    std::lock_guard writeLock(m_writeMutex);
    std::lock_guard lock(m_mutex);
    const QFileInfo info(m_path);
    const bool fileExists = info.exists() || info.isSymLink();
    const bool hadValues = m_loaded && !m_persistent.isEmpty();
    m_persistent.clear();
    // Marked loaded so no later load reads a file that is about to go. Usable again, even if the
    // old file had blocked saving.
    m_loaded = true;
    m_storage = Storage::Usable;
    m_dirty = false;
    if (fileExists && !QFile::remove(m_path)) {
        log(QStringLiteral("User defaults: “%1” could not be deleted; it is emptied instead.").arg(m_path));
        // noteChange leaves the store dirty, so the next write overwrites the undeletable file
        // with an empty map.
        noteChange();
        return;
    }
    // An unloaded store whose file was already absent has nothing to announce, so no notification
    // is posted.
    if (fileExists || hadValues) {
        noteChange();
        // Nothing is left to write: the file is gone, as asked.
        m_dirty = false;
    }
}

} // namespace pf
