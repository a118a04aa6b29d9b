/*
 * Carries out the desktop requests that Workspace.h declares: opening URLs with QDesktopServices,
 * showing files through the freedesktop FileManager1 service on the session bus, moving files to
 * the trash, starting detached processes, choosing icons and reading the account's name. Showing
 * files goes from activateFileViewerSelectingURLs or selectFile to callFileManager, which sends an
 * asynchronous call. If that call later fails, its handler opens the folders instead and passes
 * any failure to m_reportFailure. Trashing first tries a rename into the home trash and then
 * QFile::moveToTrash, and it delivers its result through a zero-delay timer.
 */
#include "platform/ui/Workspace.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Bundle.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <pwd.h>
#include <unistd.h>

namespace pf {

namespace {
// The same string serves as both the service name and the interface name of each method call.
const QString kFileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString kFileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");

// The user's home trash, as the desktop's file managers share it: $XDG_DATA_HOME/Trash.
QString homeTrashFolder()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored as well as an unset one, so the trash is never placed
    // relative to the working directory.
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return dataHome + QStringLiteral("/Trash");
}

// Moves `path` into the home trash when it is on the same file system (a rename), writing its
// record first so that the trash never holds a file it cannot put back. Answers the new path,
// or empty when the home trash cannot take it.
QString moveToHomeTrash(const QString& path)
{
    const QString trash = homeTrashFolder();
    // Both subfolders must exist before any record is written; if either cannot be made, nothing
    // is moved here.
    if (!QDir().mkpath(trash + QStringLiteral("/files")) || !QDir().mkpath(trash + QStringLiteral("/info")))
        return {};
    // Leaves the trash folder readable, writable and searchable by its owner alone.
    QFile::setPermissions(trash, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QFileInfo source(path);
    const QString base = source.fileName();
    // The record holds the absolute path percent-encoded with slashes kept. left(19) keeps the
    // date and time to the second and drops anything after, such as a zone offset.
    const QByteArray record = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(source.absoluteFilePath(), "/")
        + "\nDeletionDate=" + QDateTime::currentDateTime().toString(Qt::ISODate).left(19).toUtf8() + "\n";
    if (!QFileInfo(trash + QStringLiteral("/info")).isWritable())
        return {};
    // Names are tried in the order base, base.2, base.3 and so on, e.g. "notes.txt" then
    // "notes.txt.2", for at most 9999 attempts.
    for (int n = 1; n < 10000; ++n) {
        const QString name = n == 1 ? base : QStringLiteral("%1.%2").arg(base).arg(n);
        QFile info(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
        // NewOnly makes claiming a name atomic: opening fails when that record already exists, so
        // two trashing processes never share a name.
        if (!info.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            continue; // the name is taken (or the folder refuses us, and every name will fail)
        const bool written = info.write(record) == record.size();
        info.close();
        const QString target = trash + QStringLiteral("/files/") + name;
        // The record is removed again, so a name with a file but no record is skipped without
        // leaving a second record behind.
        if (QFileInfo::exists(target)) {
            info.remove();
            continue; // a stray file without its record holds the name
        }
        // rename cannot cross file systems, so success here means the source was on the home
        // trash's file system.
        if (written && ::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) == 0)
            return target;
        info.remove();
        // Any rename failure ends the search instead of trying the next name, because every other
        // name would fail the same way.
        return {}; // another file system, or no permission: not for the home trash
    }
    return {};
}
} // namespace

Workspace& Workspace::shared()
{
    // A function-local static, created on first use and kept until the program exits;
    // callFileManager's completion handler captures its address.
    static Workspace workspace;
    return workspace;
}

bool Workspace::openURL(const QUrl& url)
{
    if (!url.isValid() || url.isEmpty())
        return false;
    if (openWithDesktop(url))
        return true;
    reportOpenFailure(url);
    return false;
}

bool Workspace::openWithDesktop(const QUrl& url)
{
    // openUrl answers false when no handler for the scheme could be started.
    return url.isValid() && !url.isEmpty() && QDesktopServices::openUrl(url);
}

void Workspace::reportOpenFailure(const QUrl& url)
{
    const QString shown = url.isLocalFile() ? url.toLocalFile() : url.toDisplayString();
    PF_LOG("no program could be started to open %s", qPrintable(shown));
    if (m_reportFailure)
        m_reportFailure(QObject::tr("\u201C%1\u201D could not be opened.").arg(shown),
                        url.isLocalFile() ? QObject::tr("No program to open it could be started.")
                                          : QObject::tr("No web browser could be started. You can open the address in "
                                                        "a browser yourself."));
}

void Workspace::reportRevealFailure(const QList<QUrl>& urls)
{
    // Only the first URL is named: "/home/u/a.txt" gives the item name "a.txt" and the folder
    // "/home/u".
    const QString shown = urls.isEmpty() ? QString() : urls.first().toLocalFile();
    PF_LOG("no file manager could be started to show %s", qPrintable(shown));
    if (m_reportFailure)
        m_reportFailure(
            QObject::tr("\u201C%1\u201D could not be shown in a file manager.").arg(QFileInfo(shown).fileName()),
            QObject::tr("No file manager could be started. The item is in the folder \u201C%1\u201D.")
                .arg(QFileInfo(shown).absolutePath()));
}

bool Workspace::openContainingFolders(const QList<QUrl>& urls)
{
    QStringList folders;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString folder = QFileInfo(url.toLocalFile()).absolutePath();
        // Duplicates are dropped, so two files in one folder open that folder once.
        if (!folders.contains(folder))
            folders.append(folder);
    }
    bool opened = !folders.isEmpty();
    for (const QString& folder : folders)
        opened = openWithDesktop(QUrl::fromLocalFile(folder)) && opened;
    return opened;
}

bool Workspace::callFileManager(const QString& method, const QStringList& uris)
{
    if (!m_useService)
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusConnectionInterface* busInterface = bus.interface();
    if (!busInterface)
        return false;
    // The file manager may be started by the bus on demand.
    const bool available = busInterface->isServiceRegistered(kFileManagerService).value()
        || busInterface->activatableServiceNames().value().contains(kFileManagerService);
    if (!available)
        return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kFileManagerService, kFileManagerPath, kFileManagerService, method);
    // The empty string is the startup id argument that FileManager1 methods take after the URI
    // list.
    call << uris << QString();
    // The watcher belongs to qApp and deletes itself in its handler. Answering true means only
    // that the call was sent; an error arrives later.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), qApp);
    QList<QUrl> urls;
    for (const QString& uri : uris)
        urls.append(QUrl(uri));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, qApp, [this, watcher, urls, method] {
        if (watcher->isError()) {
            PF_WARN("file manager %s failed (%s); opening the folder instead", qPrintable(method),
                    qPrintable(watcher->error().message()));
            bool opened = true;
            // ShowFolders URIs are the folders themselves and are opened directly; ShowItems URIs
            // are files, so their containing folders are opened.
            if (method == QLatin1String("ShowFolders")) {
                for (const QUrl& url : urls)
                    opened = openWithDesktop(url) && opened;
            } else {
                opened = openContainingFolders(urls);
            }
            if (!opened)
                reportRevealFailure(urls);
        }
        watcher->deleteLater();
    });
    return true;
}

bool Workspace::activateFileViewerSelectingURLs(const QList<QUrl>& urls)
{
    QStringList uris;
    QList<QUrl> files;
    for (const QUrl& url : urls) {
        if (url.isLocalFile()) {
            uris.append(url.toString(QUrl::FullyEncoded));
            files.append(url);
        }
    }
    if (uris.isEmpty())
        return false;
    if (callFileManager(QStringLiteral("ShowItems"), uris))
        return true;
    if (openContainingFolders(files))
        return true;
    reportRevealFailure(files);
    return false;
}

bool Workspace::selectFile(const QString& path, const QString& rootPath)
{
    // A non-empty path takes precedence and rootPath is then ignored.
    if (!path.isEmpty())
        return activateFileViewerSelectingURLs({QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())});
    if (rootPath.isEmpty())
        return false;
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(rootPath).absoluteFilePath());
    if (callFileManager(QStringLiteral("ShowFolders"), {folder.toString(QUrl::FullyEncoded)}))
        return true;
    if (openWithDesktop(folder))
        return true;
    reportRevealFailure({folder});
    return false;
}

void Workspace::recycleURLs(const QList<QUrl>& urls, RecycleCompletion completion)
{
    QMap<QUrl, QUrl> moved;
    QVariantList failed;
    QStringList reasons;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) {
            failed.append(url);
            reasons.append(QStringLiteral("%1 is not a local file").arg(url.toString()));
            continue;
        }
        const QString path = url.toLocalFile();
        QFile file(path);
        // exists() follows links, so the isSymLink test lets a dangling link be trashed.
        if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink()) {
            failed.append(url);
            reasons.append(QStringLiteral("%1 does not exist").arg(path));
            continue;
        }
        // Files on another file system go to that file system's trash, which Qt knows.
        QString trashed = moveToHomeTrash(path);
        if (trashed.isEmpty() && file.moveToTrash())
            trashed = QFileInfo(file.fileName()).absoluteFilePath();
        if (trashed.isEmpty()) {
            failed.append(url);
            reasons.append(QStringLiteral("%1 could not be moved to the trash: %2").arg(path, file.errorString()));
            continue;
        }
        moved.insert(url, QUrl::fromLocalFile(trashed));
    }
    // A default Error stands for success when no item failed.
    Error error;
    if (!failed.isEmpty()) {
        error = Error::make(kPFFoundationErrorDomain, kErrorFileWrite,
                            failed.size() == 1
                                ? QStringLiteral("An item could not be moved to the trash.")
                                : QStringLiteral("%1 items could not be moved to the trash.").arg(failed.size()),
                            reasons.join(QLatin1Char('\n')));
        QVariantMap info = error.userInfo();
        info.insert(kWorkspaceFailedURLsKey, failed);
        info.insert(kWorkspaceFailureReasonsKey, reasons);
        // Rebuilt with the extended user info while keeping the original domain and code.
        error = Error(error.domain(), error.code(), info);
    }
    // Without a completion the files are still trashed; only the report is dropped.
    if (!completion)
        return;
    // The zero-delay timer on qApp defers the call to the event loop, so the completion runs after
    // recycleURLs returns, on the main thread.
    QTimer::singleShot(0, qApp, [completion = std::move(completion), moved, error] { completion(moved, error); });
}

bool Workspace::launchApplication(const QString& path, const QStringList& arguments, Error* error)
{
    const QFileInfo info(path);
    // isFile rejects directories, which can also carry the executable bit.
    if (!info.isFile() || !info.isExecutable())
        return fail(error,
                    Error::make(kPFFoundationErrorDomain, kErrorFileNotFound,
                                QStringLiteral("The program could not be started."),
                                QStringLiteral("%1 is not an executable file.").arg(path)));
    // startDetached does not wait for the program to finish; a false result means it could not be
    // started at all.
    if (!QProcess::startDetached(info.absoluteFilePath(), arguments))
        return fail(error,
                    Error::make(kPFFoundationErrorDomain, kErrorFileRead,
                                QStringLiteral("The program could not be started."), path));
    return true;
}

bool Workspace::launchNewInstance(const QStringList& arguments, Error* error)
{
    return launchApplication(QCoreApplication::applicationFilePath(), arguments, error);
}

bool Workspace::isFilePackageAtPath(const QString& path) const
{
    return FileManager::isPackage(path);
}

QIcon Workspace::iconForFile(const QString& path) const
{
    QFileIconProvider provider;
    QIcon icon = provider.icon(QFileInfo(path));
    if (icon.isNull())
        icon = iconForFileType(QFileInfo(path).isDir() ? QStringLiteral("fldr") : QFileInfo(path).suffix());
    return icon;
}

QIcon Workspace::iconForFileType(const QString& type) const
{
    QFileIconProvider provider;
    QIcon icon;
    QString fallback;
    if (type == QLatin1String("fldr")) {
        icon = provider.icon(QFileIconProvider::Folder);
        fallback = QStringLiteral("GenericFolderIcon");
    } else {
        const QMimeType mime =
            QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + type, QMimeDatabase::MatchExtension);
        // Tries the theme icon for the MIME type first, then the generic icon for its family.
        icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
        if (icon.isNull())
            icon = provider.icon(QFileIconProvider::File);
        fallback = QStringLiteral("GenericDocumentIcon");
    }
    // An icon that has no sizes and cannot render at 32 pixels counts as empty and is replaced
    // with the bundled image.
    if (icon.isNull() || (icon.availableSizes().isEmpty() && icon.pixmap(32).isNull())) {
        const QImage image = Bundle::main().imageForResource(fallback);
        if (!image.isNull())
            icon = QIcon(QPixmap::fromImage(image));
    }
    return icon;
}

QString Workspace::fullUserName()
{
    const passwd* account = getpwuid(getuid());
    // Without an account entry for the user id, the USER environment variable is the only name
    // left.
    if (!account)
        return qEnvironmentVariable("USER");
    const QString gecos = QString::fromLocal8Bit(account->pw_gecos ? account->pw_gecos : "");
    // Only the first comma-separated GECOS field is used: "Full Name,Room,Phone" gives "Full
    // Name".
    const QString name = gecos.section(QLatin1Char(','), 0, 0).trimmed();
    return name.isEmpty() ? QString::fromLocal8Bit(account->pw_name) : name;
}

} // namespace pf
