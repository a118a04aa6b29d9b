#pragma once

#include <QString>

namespace pf {

// The lock a run holds on its autosave folder: a file locked with flock, which the kernel lets
// go of when the process ends, however it ends. A run that crashed therefore never seems
// alive, even when a later run has the same process id (as every run in a container may).
class AutosaveLock {
public:
    explicit AutosaveLock(const QString& path);
    ~AutosaveLock();
    AutosaveLock(const AutosaveLock&) = delete;
    AutosaveLock& operator=(const AutosaveLock&) = delete;

    // Takes the lock, making its file when there is none; false when someone holds it.
    bool tryLock();
    // Removes the lock file and lets go of the lock.
    void unlock();
    bool isLocked() const { return m_fd >= 0; }

private:
    QString m_path;
    int m_fd = -1;
};

} // namespace pf
