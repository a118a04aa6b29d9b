#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace pf {

class AutosaveLock;

// Where a run of the program keeps the autosaved copies of its documents: a folder of its own
// under "Autosave Information", with a record of the document each copy belongs to. The run
// holds a lock on its folder while it lives, so a folder whose lock nobody holds was left by a
// run that ended without closing its documents (a crash, a killed process): the next start
// offers its copies back. Several copies of the program may run at once; each keeps to its
// own folder and claims a left one by taking its lock.
class AutosaveSession {
public:
    // One autosaved copy: the copy, and the file, type and name of the document it belongs to
    // (no file for an untitled document). A saved version is the other way round: the copy is
    // the file as the user saved it, and the file itself holds the changes autosaved in place;
    // fileStamp tells that file as this run last left it (fileStampOf), so that a file saved
    // since is never overwritten with the old version. A copy found in a folder without a
    // record of it has no file, type or stamp: it is offered by what it contains.
    struct Entry {
        QUrl autosaveURL;
        QUrl fileURL;
        QString fileType;
        QString displayName;
        bool savedVersion = false;
        QString fileStamp;
    };

    AutosaveSession();
    ~AutosaveSession();
    AutosaveSession(const AutosaveSession&) = delete;
    AutosaveSession& operator=(const AutosaveSession&) = delete;

    // The session of this run, made on first use.
    static AutosaveSession& current();
    // "<application data>/Autosave Information".
    static QString rootFolder();

    // This run's folder, made and locked on first use; empty when it cannot be made.
    QString folder();
    // A path in this run's folder for a new copy named `fileName` (numbered when taken), held
    // for its taker until unreserve; empty when the folder cannot be made.
    QString pathForCopy(const QString& fileName);
    // The same with the names `nameFor(1)`, `nameFor(2)`, ... tried in turn. A name counts as
    // taken while it is reserved, recorded or on disk, so that copies still being written never
    // share a name.
    QString reservePath(const std::function<QString(int n)>& nameFor);
    bool isReserved(const QUrl& url) const;
    void unreserve(const QUrl& url);
    // Notes (or renews) the copy at entry.autosaveURL; false when the record cannot be written.
    bool record(const Entry& entry);
    // Removes the copy at `autosaveURL` (a file or a package) and its record.
    void discard(const QUrl& autosaveURL);
    QList<Entry> entries() const;

    // The sessions left by runs that ended without closing their documents, each claimed by
    // this run (its lock taken) until it is let go of. Left sessions that hold no copy are
    // removed on the way.
    static QList<std::shared_ptr<AutosaveSession>> claimLeftSessions();
    // Moves the copy of `entry` out of `from` into this session; answers the moved entry, or
    // an entry without an autosave URL when the copy cannot be moved.
    Entry adopt(AutosaveSession& from, const Entry& entry);
    // Lets go of the session's lock and forgets its copies: its folder goes when it holds no
    // copy, else it stays, unlocked, for a later start to offer.
    void release();

    // The size and modification time of the file or package at `path` (of every file in a
    // package); empty when there is nothing there.
    static QString fileStampOf(const QString& path);

private:
    explicit AutosaveSession(const QString& folder, std::unique_ptr<AutosaveLock> lock);
    QString recordPath() const;
    void load();
    bool save();

    QString m_folder;
    std::unique_ptr<AutosaveLock> m_lock;
    QList<Entry> m_entries;
    QSet<QString> m_reserved;
};

} // namespace pf
