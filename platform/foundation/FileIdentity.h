#pragma once

#include <QString>

#include <sys/types.h>

namespace pf {

// Which file a path names: its device and inode. A file renamed or moved within its disk keeps
// them, so a file gone from its path can be found again under its new name.
class FileIdentity {
public:
    FileIdentity() = default;
    // The identity of what `path` names (a symbolic link itself, not what it points to); an
    // invalid identity when nothing is there.
    static FileIdentity of(const QString& path);

    bool isValid() const { return m_valid; }
    bool operator==(const FileIdentity& other) const = default;

    // The path in `folder` that names this file, or empty: the folder's own entries are looked
    // at, once each, and nothing below them.
    QString findIn(const QString& folder) const;

private:
    bool m_valid = false;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

} // namespace pf
