/*
 * Watches folders for changes and notifies the RVWatcher objects registered for each one, after a
 * delay set by the latency. Each folder is stored under a key: its cleaned path with one trailing
 * slash. The first watcher added for a key starts an inotify watch, or polling when inotify is
 * missing or out of watches. Removing the last watcher for a key stops that watch or poll. Kernel
 * events and poll differences each queue the key once. A single-shot timer then passes the batch
 * to eventsDidOccurForPaths, which notifies the watchers registered for each path.
 */
#include "browsers/RVFolderWatcher.h"

#include "frameworks/penwork/support/RVLog.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Exception.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

PF_DEFINE_CLASS(RVFolderWatcher, pf::Object)
{
}

namespace {

// The events that count as a folder change: entries created, deleted, modified, moved in or out,
// attributes changed, writes finished, and the folder itself deleted or moved. IN_ONLYDIR makes a
// watch on anything but a directory fail.
constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB
    | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// Turns a key back into a path by dropping its trailing slash. The root key "/" stays as it is.
// Example: "/tmp/a/" gives "/tmp/a".
QString pathOfKey(const QString& key)
{
    return key.size() > 1 && key.endsWith(QLatin1Char('/')) ? key.chopped(1) : key;
}

} // namespace

RVFolderWatcher::RVFolderWatcher()
{
    // Non-blocking so readEvents can read until nothing is left. Close-on-exec keeps the
    // descriptor out of child processes.
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Without a descriptor no notifier is made, and watchKey sends every key to polling.
    if (m_fd < 0) {
        RVLog(kFileEvent,
              QStringLiteral("folder watching falls back to polling: inotify is unavailable (%1)")
                  .arg(QString::fromLocal8Bit(std::strerror(errno))));
    } else {
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read);
        // The notifier is the connection context, so the lambda is disconnected once the
        // destructor deletes the notifier.
        QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this] { readEvents(); });
    }
    // Single-shot: the first queued change starts it, and every change queued before it fires goes
    // out in the same batch.
    m_deliveryTimer = new QTimer;
    m_deliveryTimer->setSingleShot(true);
    QObject::connect(m_deliveryTimer, &QTimer::timeout, m_deliveryTimer, [this] { deliverPending(); });
    // Repeating. watchKey starts it when the first key is polled, and unwatchKey stops it when no
    // polled key is left.
    m_pollTimer = new QTimer;
    QObject::connect(m_pollTimer, &QTimer::timeout, m_pollTimer, [this] { pollFolders(); });
}

RVFolderWatcher::~RVFolderWatcher()
{
    // Runs before the timers are deleted, because unwatchKey stops the poll timer and needs it to
    // still exist.
    stopWatching();
    delete m_notifier;
    delete m_deliveryTimer;
    delete m_pollTimer;
    if (m_fd >= 0)
        ::close(m_fd);
}

RVFolderWatcher& RVFolderWatcher::defaultWatcher()
{
    // Serializes first calls from several threads so only one watcher is made.
    static QMutex lock;
    QMutexLocker locker(&lock);
    // Made once and never destroyed: folder nodes held by other statics remove themselves from
    // it while the program exits, after every static made before them is gone.
    static RVFolderWatcher* watcher = new RVFolderWatcher;
    return *watcher;
}

QString RVFolderWatcher::keyForURL(const QUrl& folder)
{
    QString path = folder.isLocalFile() ? folder.toLocalFile() : folder.path();
    path = QDir::cleanPath(path);
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

void RVFolderWatcher::setLatency(double seconds)
{
    // Zero or negative seconds mean kDefaultLatency. Timers take milliseconds: 0.5 becomes 500.
    m_latency = seconds > 0 ? seconds : kDefaultLatency;
    // Restarted so the repeating poll uses the new interval at once.
    if (m_pollTimer && m_pollTimer->isActive())
        m_pollTimer->start(int(m_latency * 1000));
    // Changes already waiting are delivered after the new latency, not the old one.
    if (m_deliveryTimer && m_deliveryTimer->isActive())
        m_deliveryTimer->start(int(m_latency * 1000));
}

pf::Ref<RVWatcher> RVFolderWatcher::watcherForObserver(pf::Reflective* observer, const QString& selector,
                                                       const QUrl& folder, const QVariantMap& userInfo)
{
    // The URL is built from the cleaned key, so keyForURL of this watcher's URL in removeWatcher
    // gives back the key it was stored under.
    auto watcher =
        std::make_shared<RVWatcher>(observer, QUrl::fromLocalFile(pathOfKey(keyForURL(folder))), selector, userInfo);
    watcher->setOwner(this);
    return watcher;
}

void RVFolderWatcher::addObserver(pf::Reflective* observer, const QString& selector, const QUrl& folder,
                                  const QVariantMap& userInfo)
{
    const QString key = keyForURL(folder);
    if (!QFileInfo(pathOfKey(key)).isDir())
        pf::raise(pf::NSInternalInconsistencyException,
                  QStringLiteral("Attempt to observe a directory that does not exist or is not a directory: %1, "
                                 "offending observer: %2")
                      .arg(folder.toString(), observer ? observer->description() : QStringLiteral("(null)")));
    // Watching starts only for a folder with no watchers yet. watchKey also skips keys that are
    // already watched or polled.
    const bool restart = !m_watchers.contains(key);
    addWatcher(watcherForObserver(observer, selector, folder, userInfo), key, restart);
}

void RVFolderWatcher::addWatcher(const pf::Ref<RVWatcher>& watcher, const QString& key, bool restartStream)
{
    QList<pf::Ref<RVWatcher>> list = m_watchers.value(key);
    // Null watchers are ignored, and so is a watcher already in the list, so each watcher appears
    // at most once per key.
    if (!watcher || list.contains(watcher))
        return;
    list.append(watcher);
    m_watchers.insert(key, list);
    if (restartStream)
        watchKey(key);
}

void RVFolderWatcher::removeObserver(pf::Reflective* observer, const QUrl& folder)
{
    // An empty folder URL removes the observer from every folder.
    QStringList keys = folder.isEmpty() ? m_watchers.keys() : QStringList{keyForURL(folder)};
    for (const QString& key : keys) {
        auto found = m_watchers.find(key);
        if (found == m_watchers.end())
            continue;
        found->erase(std::remove_if(found->begin(), found->end(),
                                    [observer](const pf::Ref<RVWatcher>& w) { return w->observer() == observer; }),
                     found->end());
        // A folder left with no watchers stops being watched or polled, and any change queued for
        // it is dropped.
        if (found->isEmpty()) {
            m_watchers.erase(found);
            unwatchKey(key);
        }
    }
}

void RVFolderWatcher::removeWatcher(const pf::Ref<RVWatcher>& watcher)
{
    if (!watcher)
        return;
    const QString key = keyForURL(watcher->url());
    auto found = m_watchers.find(key);
    if (found == m_watchers.end())
        return;
    found->removeAll(watcher);
    if (found->isEmpty()) {
        m_watchers.erase(found);
        unwatchKey(key);
    }
}

void RVFolderWatcher::startWatching()
{
    // Keys that are already watched or polled are skipped inside watchKey, so calling this twice
    // adds nothing.
    for (const QString& key : m_watchers.keys())
        watchKey(key);
}

void RVFolderWatcher::stopWatching()
{
    // Clears the watched and polled keys but keeps m_watchers, so startWatching can set the same
    // folders up again.
    for (const QString& key : m_watched.keys())
        unwatchKey(key);
    for (const QString& key : m_polled.keys())
        unwatchKey(key);
}

void RVFolderWatcher::watchKey(const QString& key)
{
    // A key is either watched or polled, never both, and is set up at most once.
    if (m_watched.contains(key) || m_polled.contains(key))
        return;
    const QString path = pathOfKey(key);
    // A test limit of zero or more treats keys past that count as out of watches. Example: with a
    // limit of 2 and 2 keys watched, the third key is polled.
    const bool limited = m_watchLimitForTesting >= 0 && m_watched.size() >= m_watchLimitForTesting;
    int descriptor = -1;
    // ENOSPC by default, so a limited key or a watcher without inotify takes the polling path
    // below.
    int failure = ENOSPC;
    if (m_fd >= 0 && !limited) {
        descriptor = inotify_add_watch(m_fd, QFile::encodeName(path).constData(), kWatchMask);
        // errno is read straight after the call, before anything else can change it. It only
        // matters when the descriptor is negative.
        failure = errno;
    }
    if (descriptor >= 0) {
        m_watched.insert(key, descriptor);
        // The reverse map lets readEvents find the key for each event's watch descriptor.
        m_keyForDescriptor.insert(descriptor, key);
        return;
    }
    // Running out of watches or memory, or having no inotify at all, falls back to polling. Any
    // other failure, such as a missing folder, leaves the key unwatched and is only logged.
    if (failure == ENOSPC || failure == ENOMEM || m_fd < 0) {
        if (!m_reportedLimit)
            RVLog(kFileEvent,
                  QStringLiteral("the folder watch limit is reached: folders such as '%1' are polled "
                                 "every %2 seconds")
                      .arg(path)
                      .arg(m_latency));
        // The limit is reported once per watcher, not once per key.
        m_reportedLimit = true;
        // The current stamp is the baseline, so the first poll reports only changes made after
        // this point.
        m_polled.insert(key, stampOf(path));
        if (!m_pollTimer->isActive())
            m_pollTimer->start(int(m_latency * 1000));
        return;
    }
    RVLog(kFileEvent,
          QStringLiteral("the folder '%1' cannot be watched: %2")
              .arg(path, QString::fromLocal8Bit(std::strerror(failure))));
}

void RVFolderWatcher::unwatchKey(const QString& key)
{
    if (auto found = m_watched.find(key); found != m_watched.end()) {
        m_keyForDescriptor.remove(*found);
        if (m_fd >= 0)
            inotify_rm_watch(m_fd, *found);
        m_watched.erase(found);
    }
    m_polled.remove(key);
    if (m_polled.isEmpty() && m_pollTimer)
        m_pollTimer->stop();
    // Drops a change queued for this key so it is not delivered after the folder is removed.
    m_pending.removeAll(key);
}

void RVFolderWatcher::readEvents()
{
    // Aligned for inotify_event so the casts below are valid. Records vary in length: a header
    // followed by len bytes of name.
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        // A non-blocking read returns -1 once the queue is empty, so one notifier activation
        // drains every event that is waiting.
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Moves past the header and its name bytes to the next record.
            at += ssize_t(sizeof(inotify_event)) + event->len;
            if (event->mask & IN_Q_OVERFLOW) {
                // Changes were dropped: every folder may have changed, so all are scanned again.
                RVLog(kFileEvent, "the folder change queue overflowed: every watched folder is read again");
                for (const QString& key : m_watchers.keys())
                    queueChange(key);
                continue;
            }
            // An event whose descriptor is no longer mapped, for example after unwatchKey removed
            // it, gives an empty key and is skipped.
            const QString key = m_keyForDescriptor.value(event->wd);
            if (key.isEmpty())
                continue;
            if (event->mask & IN_IGNORED) {
                // The folder went away (or was unmounted): the kernel dropped the watch.
                m_keyForDescriptor.remove(event->wd);
                // The key stays in m_watchers but is neither watched nor polled after this, and
                // its observers are still told to read the folder again.
                m_watched.remove(key);
            }
            queueChange(key);
        }
    }
}

// Acts like an overflow: every folder that has watchers is queued.
void RVFolderWatcher::simulateQueueOverflowForTesting()
{
    for (const QString& key : m_watchers.keys())
        queueChange(key);
}

void RVFolderWatcher::queueChange(const QString& key)
{
    // Only folders that still have watchers are queued, and each one at most once per batch.
    if (!m_watchers.contains(key) || m_pending.contains(key))
        return;
    m_pending.append(key);
    // The timer is not restarted for later changes, so a batch goes out one latency after its
    // first change, not its last.
    if (!m_deliveryTimer->isActive())
        m_deliveryTimer->start(int(m_latency * 1000));
}

void RVFolderWatcher::deliverPending()
{
    QStringList paths;
    // The pending list is emptied before delivery, so changes that observers queue during delivery
    // start a new batch.
    for (const QString& key : std::exchange(m_pending, {}))
        paths.append(pathOfKey(key));
    eventsDidOccurForPaths(paths);
}

QString RVFolderWatcher::stampOf(const QString& path)
{
    // A missing path gives an empty stamp, so a folder that appears or vanishes also counts as
    // changed.
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    const QStringList names =
        QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Modification time, metadata change time and a hash of the entry names. Adding, removing or
    // renaming an entry changes the stamp even when the times do not.
    return QStringLiteral("%1/%2/%3")
        .arg(info.lastModified().toMSecsSinceEpoch())
        .arg(info.metadataChangeTime().toMSecsSinceEpoch())
        .arg(qHash(names.join(QLatin1Char('\n'))));
}

void RVFolderWatcher::pollFolders()
{
    for (auto it = m_polled.begin(); it != m_polled.end(); ++it) {
        const QString stamp = stampOf(pathOfKey(it.key()));
        if (stamp != it.value()) {
            // The stored stamp is updated before queueing, so each difference is reported once.
            it.value() = stamp;
            queueChange(it.key());
        }
    }
}

void RVFolderWatcher::eventsDidOccurForPaths(const QStringList& paths)
{
    for (const QString& path : paths) {
        // Turns paths back into keys: "/tmp/b" gives "/tmp/b/".
        const QString key = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
        // A copy: an observer may register or remove while it is called.
        const QList<pf::Ref<RVWatcher>> watchers = m_watchers.value(key);
        for (const pf::Ref<RVWatcher>& watcher : watchers) {
            if (!m_watchers.value(key).contains(watcher))
                continue; // removed by an earlier observer of this batch
            watcher->sendNotificationWithUserInfo({});
        }
    }
}
