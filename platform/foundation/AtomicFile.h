#pragma once

#include "platform/foundation/Error.h"

#include <QByteArray>
#include <QString>

#include <limits>

namespace pf {

// Further codes of the foundation domain for file failures, numbered as the rest of the
// system expects them.
enum FileErrorCode : int {
    kErrorFileReadNoPermission = 257,
    kErrorFileReadInvalidFileName = 258,
    kErrorFileWriteNoPermission = 513,
    kErrorFileWriteInvalidFileName = 514,
    kErrorFileWriteOutOfSpace = 640,
};

// A file-system failure in the foundation domain: the description names the path; a POSIX
// error, when there is one, becomes the underlying error, and the failure reason unless
// `reason` words it otherwise (a Qt error string).
Error fileSystemError(int code, const QString& description, const QString& path, int posixError = 0,
                      const QString& reason = {});
// The same with a failure reason worded elsewhere (a Qt error string) and no system error.
Error fileSystemError(int code, const QString& description, const QString& path, const QString& reason);
// The foundation code for a failed read or write that ended with `posixError`.
int readErrorCode(int posixError);
int writeErrorCode(int posixError);
// Writes all of `data` to the open file `fd`, going on after a short write; answers 0, or the
// system's error number (a disk that fills up part way through gives ENOSPC, never a short
// write that no error explains).
int writeAll(int fd, const QByteArray& data);

// Replaces the file at `path` with `data` through a temporary file in the same folder, so that
// a failure leaves the old file as it was. The folder must exist.
bool writeDataAtomically(const QByteArray& data, const QString& path, Error* error = nullptr);

// The mode a new file of the user's gets: read and write for everyone, less the process's
// umask, as any program's output has. Temporary files are made private (0600); one that is
// renamed or linked into place as the user's file is given this mode first.
unsigned userFileMode();
// Gives the open file `fd` the user's file mode; answers whether that worked.
bool giveUserFileMode(int fd);

// The contents of the regular file at `path`: a null QByteArray on failure, an empty but not
// null one for an empty file. `mapped` asks for a mapping of a large file; the file is read
// into memory either way, because a mapping cannot be tied to the returned bytes' lifetime and
// a file truncated by another process would crash a reader of its mapping.
QByteArray readData(const QString& path, bool mapped = false, Error* error = nullptr);

namespace detail {

// Opens the regular file `name` relative to the folder descriptor `dirFd` (AT_FDCWD for a
// plain path) for reading, without blocking on a FIFO and, unless `followLink`, without
// following a final symbolic link. Anything else than a regular file is refused, and so is a
// file of the kernel's own file systems. Answers the
// descriptor, or -1 with the error filled in naming `displayPath`.
int openRegularFileAt(int dirFd, const QByteArray& name, bool followLink, const QString& displayPath, Error* error);
// Reads the whole regular file as openRegularFileAt opens it, no more than `maxBytes` of it (a
// longer file fails with OutsideFile's error that says so); null on failure.
QByteArray readRegularFileAt(int dirFd, const QByteArray& name, bool followLink, const QString& displayPath,
                             Error* error, qint64 maxBytes = std::numeric_limits<qint64>::max() - 1);

// The bytes readRegularFileAt has read in this process.
qint64 regularFileBytesRead();

// Removes the file, link or folder tree at `path` without following links. Answers 0, or the
// POSIX error that stopped it.
int removeTree(const QString& path);
// The same for a tree this program moved out of the way while replacing it (an old package),
// folders made read-only inside it included: they are opened to their owner first.
int removeReplacedTree(const QString& path);

} // namespace detail

} // namespace pf
