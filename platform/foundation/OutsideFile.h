#pragma once

#include "platform/foundation/Error.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

namespace pf {

// Codes of the foundation domain for files refused before they are read.
enum OutsideFileErrorCode : int {
    kErrorFileReadTooLarge = 263,
};

// Every file that comes from outside the program (preferences, lists of recent files, a
// library's files, templates, pictures, anything the user names) is opened here. Only a
// regular file is opened, a final symbolic link followed: a FIFO, socket or device is refused
// without blocking, and so is a file of the kernel's own file systems (/proc, /sys...), whose
// files say they are empty and then never end. Each caller gives the most its kind of file
// may hold; a larger file is refused with an error that says its size and that limit, and
// read() takes no more than the limit, whatever the file says of its size.
class OutsideFile {
public:
    // Opens the file for a reader that takes what it needs from it (an image header, a
    // stream of XML), its size checked as it opens. Null, with `error` filled in, when refused.
    static std::unique_ptr<QFile> open(const QString& path, qint64 maxBytes, Error* error = nullptr);
    // The whole file: null on failure, empty but not null for an empty file.
    static QByteArray read(const QString& path, qint64 maxBytes, Error* error = nullptr);

    // The error for a file of `size` bytes refused by the limit `maxBytes`.
    static Error tooLargeError(const QString& path, qint64 size, qint64 maxBytes);
    // "12 KB", "3.4 MB", "2.5 GB": a size as the user reads it.
    static QString sizeText(qint64 bytes);

    // Bytes read whole (through read(), and by FileWrapper) in this process, so tests can
    // count what a reader took.
    static qint64 bytesRead();
};

} // namespace pf
