/*
 * Packs a collection folder into a zip archive and unpacks such an archive with size and name
 * checks, using libzip. writeFolder walks the folder, adds sorted entries under the folder's own
 * name, writes to a ".partial" file and renames it into place. extractCollection opens the archive
 * read-only and makes two passes: the first rejects names leaving the top folder, more than one
 * top entry, and sizes beyond per-package, outside-package, total, compression-ratio and budget
 * limits; the second writes entries, skipping links and "__MACOSX/", and removes the unpacked
 * folder when any entry fails.
 */
#include "library/PWXLibraryZipArchive.h"
#include "platform/foundation/OutsideFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringList>

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void fail(QString* error, const QString& reason)
{
    // A null `error` drops the reason.
    if (error)
        *error = reason;
}

QString zipErrorText(zip_t* archive)
{
    // A null archive has no error state, so a fixed text is used.
    return archive ? QString::fromUtf8(zip_strerror(archive)) : QStringLiteral("unknown zip error");
}

QString openErrorText(int code)
{
    zip_error_t error;
    // zip_open reports only an integer code; a temporary zip_error_t turns it into text and is
    // finalized after the text is copied.
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// The entry name split into its components; empty when it names anything outside the
// archive's own tree.
QStringList safeComponents(const QString& name)
{
    // Refuses absolute names, backslash separators and NUL characters before splitting.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QChar(u'\0')))
        return {};
    // Empty parts are dropped: "N.symlibrary//a/" gives ["N.symlibrary", "a"], so a trailing slash
    // shows only in the name itself, which callers check.
    QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts)
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return {};
    return parts;
}

bool isSymbolicLink(zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return false;
    // Unix archivers keep st_mode in the upper 16 bits of the external attributes; entries from
    // other systems never count as links.
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

} // namespace

qint64 PWXLibraryZipArchive::unpackBudget(qint64 packages)
{
    // Clamped to 0..64 (4 GiB / 64 MiB) so the product cannot overflow: 3 packages give 16 MiB +
    // 192 MiB = 208 MiB, 100 are clamped to 64 and the sum is capped at 4 GiB, a negative count
    // gives 16 MiB.
    packages = std::clamp<qint64>(packages, 0, kMaxUnpackedBytes / kMaxBytesPerPackage);
    return std::min(kMaxUnpackedBytes, kMaxBytesOutsidePackages + packages * kMaxBytesPerPackage);
}

bool PWXLibraryZipArchive::looksLikeZip(const QString& path)
{
    // Only the signature is read, whatever the file's size.
    const std::unique_ptr<QFile> file = pf::OutsideFile::open(path, std::numeric_limits<qint64>::max());
    // A null file or a file shorter than four bytes gives false.
    return file && file->read(4) == QByteArray("PK\x03\x04", 4);
}

bool PWXLibraryZipArchive::writeFolder(const QString& folder, const QString& destination, QString* error)
{
    const QFileInfo source(folder);
    // A symbolic link to a folder is refused even though isDir follows it.
    if (!source.isDir() || source.isSymLink()) {
        fail(error, QStringLiteral("'%1' is not a folder").arg(folder));
        return false;
    }
    const QString partial = destination + QStringLiteral(".partial");
    // A leftover partial file from an earlier run is removed before ZIP_CREATE | ZIP_TRUNCATE
    // opens a fresh one.
    QFile::remove(partial);
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(partial).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        fail(error, QStringLiteral("the archive could not be made: %1").arg(openErrorText(code)));
        return false;
    }
    // Frees the archive without writing it and removes the partial file; answers false so each
    // failure is a single `return discard(...)`.
    auto discard = [&](const QString& reason) {
        fail(error, reason);
        zip_discard(archive);
        QFile::remove(partial);
        return false;
    };
    // The folder's own name leads every entry: the archive unpacks to the folder.
    const QString top = source.fileName();
    const QDir base = source.absoluteDir();
    // The top entry "N.symlibrary/" is added first.
    if (zip_dir_add(archive, (top + QLatin1Char('/')).toUtf8().constData(), ZIP_FL_ENC_UTF_8) < 0)
        return discard(zipErrorText(archive));
    QDirIterator it(source.absoluteFilePath(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    QStringList entries;
    while (it.hasNext())
        entries.append(it.next());
    // Sorting fixes the entry order whatever the directory listing gives, and puts each folder
    // before its contents, "N/a" before "N/a/b".
    entries.sort();
    for (const QString& path : entries) {
        const QFileInfo info(path);
        if (info.isSymLink())
            continue; // a link could name anything on this machine
        // Relative to the folder's parent, so every name starts with the top:
        // "N.symlibrary/Star.libitem/data".
        const QByteArray name = base.relativeFilePath(path).toUtf8();
        if (info.isDir()) {
            if (zip_dir_add(archive, (name + '/').constData(), ZIP_FL_ENC_UTF_8) < 0)
                return discard(zipErrorText(archive));
            continue;
        }
        // Sockets, FIFOs and other non-regular entries are left out.
        if (!info.isFile())
            continue;
        // Offset 0 and length -1 take the whole file; libzip reads it when the archive is closed,
        // so read failures surface at zip_close.
        zip_source_t* data = zip_source_file(archive, QFile::encodeName(path).constData(), 0, -1);
        if (!data)
            return discard(zipErrorText(archive));
        const zip_int64_t index = zip_file_add(archive, name.constData(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        // libzip takes the source only when adding succeeds, so it is freed here on failure.
        if (index < 0) {
            zip_source_free(data);
            return discard(zipErrorText(archive));
        }
        // Level 9 for each file; folders keep their default.
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 9);
    }
    if (zip_close(archive) != 0)
        return discard(QStringLiteral("the archive could not be written: %1").arg(zipErrorText(archive)));
    // rename replaces any file at the destination in one step, so the destination never holds a
    // half-written archive.
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(destination).constData()) != 0) {
        QFile::remove(partial);
        fail(error, QStringLiteral("the archive could not be moved to '%1'").arg(destination));
        return false;
    }
    return true;
}

QString PWXLibraryZipArchive::extractCollection(const QString& archivePath, const QString& intoFolder, QString* error)
{
    // Opened as an outside file: a FIFO or device is refused rather than waited on.
    pf::Error openError;
    const std::unique_ptr<QFile> file =
        pf::OutsideFile::open(archivePath, std::numeric_limits<qint64>::max(), &openError);
    if (!file) {
        fail(error, openError.localizedDescription());
        return {};
    }
    const qint64 archiveBytes = file->size();
    int code = 0;
    // dup gives libzip its own descriptor, closed by zip_discard, while the QFile closes its own;
    // when zip_fdopen fails the duplicate is closed here.
    const int fd = ::dup(file->handle());
    zip_t* archive = fd >= 0 ? zip_fdopen(fd, ZIP_RDONLY, &code) : nullptr;
    if (!archive) {
        if (fd >= 0)
            ::close(fd);
        fail(error, QStringLiteral("not a zip archive: %1").arg(openErrorText(code)));
        return {};
    }
    // Discards the read-only archive on every return below.
    struct Closer {
        zip_t* archive;
        ~Closer() { zip_discard(archive); }
    } closer{archive};

    const zip_int64_t count = zip_get_num_entries(archive, 0);
    // Also refuses an empty archive and a negative error count.
    if (count <= 0 || count > kMaxEntries) {
        fail(error, QStringLiteral("the archive holds %1 entries").arg(count));
        return {};
    }
    // First pass: every entry must lie inside one top folder with the collection extension.
    QString top;
    qint64 total = 0;
    qint64 compressed = 0;
    qint64 outside = 0;
    QHash<QString, qint64> packageBytes; // item package name -> bytes it unpacks to
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        // An entry without a name cannot be placed, so the archive is refused.
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)) {
            fail(error, QStringLiteral("entry %1 cannot be read").arg(i));
            return {};
        }
        const QString name = QString::fromUtf8(stat.name);
        // Skipped in both passes.
        if (name.startsWith(QLatin1String("__MACOSX/")))
            continue; // resource forks another system adds
        const QStringList parts = safeComponents(name);
        if (parts.isEmpty()) {
            fail(error, QStringLiteral("the entry '%1' names a place outside the archive").arg(name));
            return {};
        }
        // The first entry's first component fixes the top; every later entry must share it.
        if (top.isEmpty())
            top = parts.first();
        if (parts.first() != top) {
            fail(error, QStringLiteral("the archive holds more than one folder"));
            return {};
        }
        // A single component without a trailing slash is a file at the top, not a folder.
        if (parts.size() == 1 && !name.endsWith(QLatin1Char('/'))) {
            fail(error, QStringLiteral("the archive holds a file, not a collection folder"));
            return {};
        }
        // Each size is clamped to 4 GiB so the sum over at most 200000 entries cannot overflow; an
        // unknown size counts as 0, and the second pass then requires the entry to be empty.
        const qint64 size = (stat.valid & ZIP_STAT_SIZE)
            ? qint64(std::min<zip_uint64_t>(stat.size, zip_uint64_t(kMaxUnpackedBytes)))
            : 0;
        total += size;
        if (stat.valid & ZIP_STAT_COMP_SIZE)
            compressed += qint64(std::min<zip_uint64_t>(stat.comp_size, zip_uint64_t(kMaxUnpackedBytes)));
        // The second component decides the share: "N.symlibrary/Star.libitem/preview.png" counts
        // toward "Star.libitem", while "N.symlibrary/N.categories" counts as outside the packages.
        if (parts.size() >= 2 && parts[1].endsWith(QLatin1String(".libitem"))) {
            qint64& bytes = packageBytes[parts[1]];
            bytes += size;
            if (bytes > kMaxBytesPerPackage) {
                fail(error,
                     QStringLiteral("the item '%1' would unpack to more than %2 bytes")
                         .arg(parts[1])
                         .arg(kMaxBytesPerPackage));
                return {};
            }
        } else {
            outside += size;
            if (outside > kMaxBytesOutsidePackages) {
                fail(error,
                     QStringLiteral("the collection's own files would unpack to more than %1 bytes")
                         .arg(kMaxBytesOutsidePackages));
                return {};
            }
        }
        // Checked after every entry, so the pass stops as soon as the total passes 4 GiB.
        if (total > kMaxUnpackedBytes) {
            fail(error, QStringLiteral("the archive would unpack to more than %1 bytes").arg(kMaxUnpackedBytes));
            return {};
        }
    }
    // Entries may point at the same compressed data, each unpacking it again: a few kilobytes
    // would then fill the disk within the budgets above. Deflate cannot shrink data more than
    // kMaxCompressionRatio times, so an honest archive unpacks to no more than that many
    // times its own size.
    if (compressed > archiveBytes || total > archiveBytes * kMaxCompressionRatio) {
        // A 10 KiB archive may claim at most 10 KiB × 1032, about 10 MiB; compressed sizes summing
        // to more than the file itself mean entries share data.
        fail(error,
             QStringLiteral("the archive of %1 bytes claims to unpack to %2 bytes: its entries share their data")
                 .arg(archiveBytes)
                 .arg(total));
        return {};
    }
    // Checked once every package is known: an archive may list its files in any order.
    if (total > unpackBudget(packageBytes.size())) {
        // With 2 packages the budget is 16 MiB + 128 MiB = 144 MiB, whatever order the entries
        // came in.
        fail(error,
             QStringLiteral("the archive would unpack to %1 bytes, more than a collection of %2 items can need")
                 .arg(total)
                 .arg(packageBytes.size()));
        return {};
    }
    // "Photos/" passes the checks above but is refused here.
    if (!top.endsWith(QLatin1String(".symlibrary"))) {
        fail(error, QStringLiteral("the archive holds no collection folder"));
        return {};
    }
    const QDir into(intoFolder);
    const QString unpacked = into.filePath(top);
    // Refusing an existing target means the cleanup below removes only what this call made.
    if (QFileInfo::exists(unpacked)) {
        fail(error, QStringLiteral("'%1' exists already").arg(unpacked));
        return {};
    }
    // Second pass: unpack.
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    // The first pass already proved each entry's stat readable and its name acceptable.
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        const QString name = QString::fromUtf8(stat.name);
        // Link entries are skipped without being written.
        if (name.startsWith(QLatin1String("__MACOSX/")) || isSymbolicLink(archive, zip_uint64_t(i)))
            continue;
        const QStringList parts = safeComponents(name);
        // Built from the checked components, so the target stays under `intoFolder`.
        const QString target = into.filePath(parts.join(QLatin1Char('/')));
        if (name.endsWith(QLatin1Char('/'))) {
            // Directory entries are made with their parents; a failure removes the whole unpacked
            // folder.
            if (!QDir().mkpath(target)) {
                fail(error, QStringLiteral("the folder '%1' could not be made").arg(target));
                QDir(unpacked).removeRecursively();
                return {};
            }
            continue;
        }
        // Parents are made for files whose folder entries are absent or come later; a failure here
        // surfaces when the file is opened.
        QDir().mkpath(QFileInfo(target).path());
        zip_file_t* entry = zip_fopen_index(archive, zip_uint64_t(i), 0);
        QFile out(target);
        if (!entry || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            if (entry)
                zip_fclose(entry);
            fail(error, QStringLiteral("the entry '%1' could not be unpacked").arg(name));
            QDir(unpacked).removeRecursively();
            return {};
        }
        const zip_uint64_t expected = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
        zip_uint64_t written = 0;
        bool ok = true;
        for (;;) {
            const zip_int64_t got = zip_fread(entry, buffer.data(), zip_uint64_t(buffer.size()));
            if (got < 0) {
                ok = false;
                break;
            }
            if (got == 0)
                break;
            written += zip_uint64_t(got);
            // `written` is counted before writing, so an entry yielding more than its declared
            // size stops before the extra chunk reaches the disk.
            if (written > expected || out.write(buffer.constData(), got) != got) {
                ok = false;
                break;
            }
        }
        zip_fclose(entry);
        out.close();
        // An entry shorter than its declared size is also damaged.
        if (!ok || written != expected) {
            fail(error, QStringLiteral("the entry '%1' is damaged").arg(name));
            QDir(unpacked).removeRecursively();
            return {};
        }
    }
    // An archive whose entries below the top were all links or skipped leaves no folder.
    if (!QFileInfo(unpacked).isDir()) {
        fail(error, QStringLiteral("the archive holds no collection folder"));
        return {};
    }
    return unpacked;
}
