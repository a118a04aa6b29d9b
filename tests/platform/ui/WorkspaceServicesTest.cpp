/*
 * Checks Workspace against a temporary home folder: moving files to the trash and reporting those
 * that could not be moved, revealing files by opening their folders when no file manager service
 * is used, and launching a program and reading the user's details. UrlCatcher takes over the file
 * scheme for as long as it lives, so folders that would open in the desktop's viewer are recorded
 * instead.
 */
#include "platform/ui/Workspace.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

using namespace pf;

namespace {

// Catches what would go to the desktop's handlers.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // QDesktopServices sends each file URL it is asked to open to open() while this handler is
    // set; the destructor removes it so later tests reach the desktop again.
    UrlCatcher() { QDesktopServices::setUrlHandler("file", this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler("file"); }
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

// Creates the file under the test home with any missing folders and one byte in it, then returns
// its path; the file closes when QFile goes out of scope.
QString makeFile(const QString& name)
{
    const QString path = QDir(quillory::test::homeFolder()).filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("x");
    return path;
}

} // namespace

TEST(WorkspaceTrash, TrashesWhatItCanAndReportsTheRest)
{
    const QString a = makeFile("trash-me/a.txt");
    const QString b = makeFile("trash-me/b.txt");
    const QUrl missing = QUrl::fromLocalFile(QDir(quillory::test::homeFolder()).filePath("trash-me/missing.txt"));
    QMap<QUrl, QUrl> moved;
    Error error;
    bool done = false;
    // The missing file sits between the two real ones, so the report must list it while both files
    // around it are still moved.
    Workspace::shared().recycleURLs({QUrl::fromLocalFile(a), missing, QUrl::fromLocalFile(b)},
                                    [&](const QMap<QUrl, QUrl>& urls, const Error& e) {
                                        moved = urls;
                                        error = e;
                                        done = true;
                                    });
    EXPECT_FALSE(done); // the completion comes from the event loop
    ASSERT_TRUE(quillory::test::waitUntil([&] { return done; }));
    EXPECT_EQ(moved.size(), 2);
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_FALSE(QFile::exists(b));
    // moved maps each original URL to where it went; only moved files appear in it, hence the size
    // of 2.
    const QString inTrash = moved.value(QUrl::fromLocalFile(a)).toLocalFile();
    EXPECT_TRUE(QFile::exists(inTrash));
    // The trash of the (temporary) home, with the record the freedesktop trash keeps.
    EXPECT_TRUE(inTrash.startsWith(quillory::test::homeFolder())) << inTrash.toStdString();
    EXPECT_TRUE(inTrash.startsWith(qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files/")) << inTrash.toStdString();
    // The freedesktop trash keeps each file under Trash/files and a record of the same name plus
    // .trashinfo under Trash/info.
    EXPECT_TRUE(QFile::exists(QString(inTrash).replace("/Trash/files/", "/Trash/info/") + ".trashinfo"));
    EXPECT_FALSE(error.isNull());
    EXPECT_EQ(error.userInfo().value(kWorkspaceFailedURLsKey).toList(), QVariantList{missing});
}

TEST(WorkspaceReveal, WithoutAFileManagerTheContainingFoldersOpen)
{
    UrlCatcher catcher;
    // Workspace::shared is one object for all tests, so the service switched off here is switched
    // back on at the end.
    Workspace::shared().setUsesFileManagerService(false);
    const QString a = makeFile("reveal/one/a.svg");
    const QString b = makeFile("reveal/one/b.svg");
    const QString c = makeFile("reveal/two/c.svg");
    EXPECT_TRUE(Workspace::shared().activateFileViewerSelectingURLs(
        {QUrl::fromLocalFile(a), QUrl::fromLocalFile(b), QUrl::fromLocalFile(c)}));
    // a and b share a folder, so three files open two folders, each once, in the order first met.
    EXPECT_EQ(catcher.opened,
              (QList<QUrl>{QUrl::fromLocalFile(QFileInfo(a).absolutePath()),
                           QUrl::fromLocalFile(QFileInfo(c).absolutePath())}));
    catcher.opened.clear();
    EXPECT_TRUE(Workspace::shared().selectFile({}, QFileInfo(c).absolutePath()));
    EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(c).absolutePath())});
    // A URL that is not a local file cannot be revealed, and the call returns false.
    EXPECT_FALSE(Workspace::shared().activateFileViewerSelectingURLs({QUrl("https://example.org")}));
    Workspace::shared().setUsesFileManagerService(true);
}

TEST(WorkspaceMisc, LaunchingNeedsAProgramAndTheUserHasAName)
{
    Error error;
    // A text file is not a program: the launch fails and fills in the error.
    EXPECT_FALSE(Workspace::shared().launchApplication(makeFile("not-a-program.txt"), {}, &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_FALSE(Workspace::fullUserName().isEmpty());
    // Passes if either the folder type or the home folder yields an icon.
    EXPECT_FALSE(Workspace::shared().iconForFileType("fldr").isNull()
                 && Workspace::shared().iconForFile(quillory::test::homeFolder()).isNull());
}

#include "WorkspaceServicesTest.moc"
