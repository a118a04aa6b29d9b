#pragma once

#include <QString>

#include <memory>

namespace pf {

class AutosaveLock;

// Tells other copies of the program which files this one has open. An open document holds a
// lock on a small file of the program's own ("Open Documents" under its data folder) named
// after its file's path; the kernel lets go of it when the process ends, however it ends.
class OpenDocumentLock {
public:
    // The lock for `filePath`, taken; null when another copy of the program holds it (or the
    // folder cannot be written, when nobody can be told).
    static std::unique_ptr<OpenDocumentLock> take(const QString& filePath);
    // Whether another copy of the program has the file at `filePath` open.
    static bool isHeldElsewhere(const QString& filePath);

    ~OpenDocumentLock();
    OpenDocumentLock(const OpenDocumentLock&) = delete;
    OpenDocumentLock& operator=(const OpenDocumentLock&) = delete;

    QString filePath() const { return m_filePath; }

private:
    OpenDocumentLock(QString filePath, std::unique_ptr<AutosaveLock> lock);
    // "<application data>/Open Documents/<hash of the file's path>.lock"; empty when the
    // folder cannot be made.
    static QString lockPathFor(const QString& filePath);

    QString m_filePath;
    std::unique_ptr<AutosaveLock> m_lock;
};

} // namespace pf
