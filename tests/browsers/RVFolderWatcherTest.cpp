/*
 * Checks the folder watcher and the folder enumerator against a temporary tree of real files.
 * Listener records every folder-change notification it receives, so a test can count deliveries
 * and read their paths and user info. The watcher fixture builds nested and sibling folders and
 * shortens the latency so that real changes arrive within waitUntil's wait. The enumerator fixture
 * builds a tree of packages, hidden files, names without extensions and links back to ancestors,
 * and sets the latency on the process-wide default watcher. TearDown puts the default latency
 * back, because that watcher outlives each test.
 */
#include "browsers/RVFolderWatcher.h"
#include "browsers/RVFolderEnumerator.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Notification.h"
#include "tests/browsers/BrowsersTestSupport.h"
#include "tests/support/TestSupport.h"
#include "widgets/FileManager+FindFolder.h"

#include <QDir>
#include <QFile>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

using pf::Ref;
using namespace quillory::test;

// Receives notifications by the selector name "changed:" and appends one path and one extra per
// call, in the order they are delivered.
class Listener : public pf::Object {
    PF_CLASS(Listener)
public:
    void changed(const QVariant& notification)
    {
        const auto note = notification.value<pf::Notification>();
        // A notification with any other name fails the test, but its path and extra are still
        // appended.
        EXPECT_EQ(note.name, RVFolderWatcher::kRVFolderWatcherFolderDidChangeNotification);
        paths.append(note.userInfo.value("path").toString());
        // A missing "user_info" key gives an invalid QVariant, so an observer added without user
        // info leaves an invalid entry here.
        extras.append(note.userInfo.value("user_info"));
    }
    QStringList paths;
    QVariantList extras;
};

} // namespace

PF_DEFINE_CLASS(Listener, pf::Object)
{
    // Binds the selector string that addObserver's second argument names to this member, which is
    // how the watcher calls a Listener.
    b.method("changed:", &Listener::changed);
}

namespace {

class FolderWatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The watcher holds a change for the latency before it notifies, so 0.1 s keeps each real
        // change within waitUntil's wait.
        watcher.setLatency(0.1);
        // B is nested inside A so that a change in B can be shown to reach B's observer and not
        // A's.
        QDir().mkpath(dir.filePath("A/B"));
        QDir().mkpath(dir.filePath("C"));
    }
    // cleanPath removes doubled separators, so expected paths compare equal to the paths the
    // watcher reports.
    QString path(const QString& relative) const { return QDir::cleanPath(dir.filePath(relative)); }
    QUrl url(const QString& relative) const { return QUrl::fromLocalFile(path(relative)); }

    QTemporaryDir dir;
    RVFolderWatcher watcher;
    Listener a, b, c;
};

TEST_F(FolderWatcherTest, ReportsAChangeToTheFolderItHappenedInOnly)
{
    watcher.addObserver(&a, "changed:", url("A"), {{"tag", "a"}});
    watcher.addObserver(&b, "changed:", url("A/B"));
    // Each watched folder appears once, with a trailing slash, in the order the observers were
    // added.
    EXPECT_EQ(watcher.pathsToWatch(), (QStringList{path("A") + "/", path("A/B") + "/"}));

    touch(dir.filePath("A/B/new.png"));
    ASSERT_TRUE(waitUntil([&] { return !b.paths.isEmpty(); }));
    EXPECT_EQ(b.paths, QStringList{path("A/B")});
    EXPECT_FALSE(b.extras.first().isValid()) << "no user_info without one given";

    touch(dir.filePath("A/top.png"));
    ASSERT_TRUE(waitUntil([&] { return !a.paths.isEmpty(); }));
    EXPECT_EQ(a.paths, QStringList{path("A")});
    // The map passed to addObserver comes back unchanged as the notification's user_info.
    EXPECT_EQ(a.extras.first().toMap().value("tag"), "a");
    // b still holds exactly one path, so the change directly inside A was reported to A's observer
    // only.
    EXPECT_EQ(b.paths.size(), 1);
}

// A change waiting under a long latency goes out after a shorter one set meanwhile (tests and
// the program shorten it; the old timer once kept its 5 s).
TEST_F(FolderWatcherTest, AShorterLatencyAppliesToChangesAlreadyWaiting)
{
    // Under 60 s the change must still be held once the 300 ms loop below ends.
    watcher.setLatency(60);
    watcher.addObserver(&a, "changed:", url("A"));
    touch(dir.filePath("A/new.png"));
    QElapsedTimer clock;
    clock.start();
    // Events run in 20 ms slices, so the watcher's native events and timers can fire while the
    // clock advances.
    while (clock.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(a.paths.isEmpty()) << "held for the latency";
    // Lowering the latency must also release the change that is already waiting, not only later
    // ones.
    watcher.setLatency(0.1);
    EXPECT_TRUE(waitUntil([&] { return !a.paths.isEmpty(); }));
}

TEST_F(FolderWatcherTest, RemovingOneFolderKeepsWatchingTheOthers)
{
    watcher.addObserver(&a, "changed:", url("A"));
    watcher.addObserver(&c, "changed:", url("C"));
    // Removing A's only registration drops A from the watch list but leaves C's native watch in
    // place.
    watcher.removeObserver(&a, url("A"));
    EXPECT_EQ(watcher.pathsToWatch(), QStringList{path("C") + "/"});
    EXPECT_TRUE(watcher.hasNativeWatch(path("C") + "/"));
    touch(dir.filePath("A/x"));
    touch(dir.filePath("C/x"));
    ASSERT_TRUE(waitUntil([&] { return !c.paths.isEmpty(); }));
    EXPECT_TRUE(a.paths.isEmpty());
    // removeObserver with no URL drops every registration of c; with no folders left the watcher
    // stops watching.
    watcher.removeObserver(&c);
    EXPECT_TRUE(watcher.pathsToWatch().isEmpty());
    EXPECT_FALSE(watcher.isWatching());
}

TEST_F(FolderWatcherTest, EventsCallEachRegistrationAndIgnoreUnwatchedPaths)
{
    watcher.addObserver(&a, "changed:", url("A"));
    watcher.addObserver(&a, "changed:", url("A"));
    // Called directly, without the file system: A is named twice and has two registrations, so 2 x
    // 2 = 4 calls, and C, which has no observer, adds none.
    watcher.eventsDidOccurForPaths({path("A"), path("C"), path("A")});
    EXPECT_EQ(a.paths.size(), 4) << "two registrations, the folder named twice";
    // A folder that does not exist is refused with a pf::Exception rather than being watched.
    EXPECT_THROW(watcher.addObserver(&a, "changed:", url("Missing")), pf::Exception);
}

TEST_F(FolderWatcherTest, SurvivesTheWatchLimitAndQueueOverflowByRescanning)
{
    // With a limit of one, A takes the only native watch and C, added second, must be polled.
    watcher.setNativeWatchLimitForTesting(1);
    watcher.addObserver(&a, "changed:", url("A"));
    watcher.addObserver(&c, "changed:", url("C"));
    EXPECT_TRUE(watcher.hasNativeWatch(path("A") + "/"));
    EXPECT_FALSE(watcher.hasNativeWatch(path("C") + "/")) << "beyond the limit: polled";
    touch(dir.filePath("C/polled.png"));
    ASSERT_TRUE(waitUntil([&] { return !c.paths.isEmpty(); }));

    a.paths.clear();
    c.paths.clear();
    // An overflow loses the details of which folders changed, so every watched folder is reported
    // again, both the native one and the polled one.
    watcher.simulateQueueOverflowForTesting();
    ASSERT_TRUE(waitUntil([&] { return !a.paths.isEmpty() && !c.paths.isEmpty(); }));
}

// --- Enumerator -----------------------------------------------------------------------------------

class FolderEnumeratorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The enumerator registers with the process-wide default watcher, so its latency is
        // shortened here and restored in TearDown.
        RVFolderWatcher::defaultWatcher().setLatency(0.1);
        // Registering the extension makes a folder named x.qlry count as a single file, which the
        // listing never enters.
        pf::FileManager::registerPackageExtension("qlry");
        // x.qlry becomes a folder holding files; as a package it is listed as one entry, and
        // inner.qlry inside it is never listed.
        touch(dir.filePath("x.qlry/VN_Content.drawing"));
        touch(dir.filePath("x.qlry/inner.qlry"));
        // The upper-case spelling does not match the type "qlry", so B.QLRY appears only in the
        // listing made with no types.
        touch(dir.filePath("Sub/B.QLRY"));
        touch(dir.filePath("Sub/c.qlry"));
        touch(dir.filePath("Sub/.hidden.qlry"));
        // README has no extension, so it is never listed, even when no types are given.
        touch(dir.filePath("Sub/README"));
        touch(dir.filePath("Sub/Deeper/d.qlry"));
        // Two links to an ancestor made the old scan exponential.
        link(dir.path(), dir.filePath("Sub/Deeper/up1"));
        link(dir.path(), dir.filePath("Sub/Deeper/up2"));
        // A link from Sub back to Sub itself; together with up1 and up2 it would make the scan
        // loop if links were followed.
        link(dir.filePath("Sub"), dir.filePath("Sub/again"));
    }
    // The default watcher is shared by the whole process, so its default latency is restored for
    // the tests that follow.
    void TearDown() override { RVFolderWatcher::defaultWatcher().setLatency(RVFolderWatcher::kDefaultLatency); }
    QTemporaryDir dir;
};

TEST_F(FolderEnumeratorTest, ListsTypesExactlyWithoutEnteringPackagesOrLinks)
{
    // A deep listing by exact type: hidden files are included, B.QLRY is not, x.qlry is one entry
    // and no link is followed.
    auto deep = RVFolderEnumerator::folderEnumeratorWithPath(dir.path(), true, {"qlry"});
    EXPECT_EQ(relativePaths(dir.path(), deep->files()),
              (QStringList{"Sub/.hidden.qlry", "Sub/Deeper/d.qlry", "Sub/c.qlry", "x.qlry"}));
    EXPECT_EQ(deep->fileURLs().size(), 4);
    // Without subfolders only the top level is scanned, so x.qlry is the one match.
    EXPECT_EQ(relativePaths(dir.path(), RVFolderEnumerator::filesAtFolderPath(dir.path(), {"qlry"})),
              QStringList{"x.qlry"});
    // No types: everything with an extension, and never a name without one.
    const QStringList all = relativePaths(dir.path(), RVFolderEnumerator::filesAtFolderPath(dir.filePath("Sub"), {}));
    EXPECT_EQ(all, (QStringList{"Sub/.hidden.qlry", "Sub/B.QLRY", "Sub/c.qlry"}));
}

TEST_F(FolderEnumeratorTest, MissingFolderListsNothingWithoutRaising)
{
    Ref<RVFolderEnumerator> missing;
    // A missing folder gives an enumerator with an empty listing instead of an exception.
    EXPECT_NO_THROW(missing = RVFolderEnumerator::folderEnumeratorWithPath(dir.filePath("none"), true, {"qlry"}));
    EXPECT_TRUE(missing->files().isEmpty());
    auto vanishing = RVFolderEnumerator::folderEnumeratorWithPath(dir.filePath("Sub"), false, {});
    // The folder is deleted after the enumerator was made; reading it afterwards must neither
    // throw nor return entries.
    QDir(dir.filePath("Sub")).removeRecursively();
    EXPECT_NO_THROW(EXPECT_TRUE(vanishing->files().isEmpty()));
}

TEST_F(FolderEnumeratorTest, SettingsAndChangesInAnyScannedFolderReset)
{
    auto deep = RVFolderEnumerator::folderEnumeratorWithPath(dir.path(), true, {"qlry"});
    ASSERT_EQ(deep->files().size(), 4);
    touch(dir.filePath("Sub/Deeper/late.qlry"));
    // Sub/Deeper was entered by the deep scan, so it is watched, and the new file there resets the
    // listing: 4 becomes 5.
    ASSERT_TRUE(waitUntil([&] { return deep->files().size() == 5; })) << "a deep scan watches the folders it entered";

    deep->setIncludesSubFolders(true);
    // The check below comes at once, before any watcher notice could reset the listing, so this
    // file is seen only through a reset made by a setter.
    touch(dir.filePath("Sub/Deeper/unseen.qlry"), {});
    // setIncludesSubFolders(true) repeats the current value, so the cached listing of 5 is kept
    // and the new file is missed.
    EXPECT_EQ(deep->files().size(), 5) << "an unchanged setting keeps the listing";
    deep->setFileTypes({"qlry"});
    // setFileTypes with the same list still resets, so the next files() rescans and finds both new
    // files: 6.
    EXPECT_EQ(deep->files().size(), 6) << "setting the types always resets";
}

} // namespace

#include "browsers/Menu+FolderEnumeration.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"

namespace {

TEST_F(FolderEnumeratorTest, MenusOfferTheFilesOfAFolder)
{
    Listener target;
    // In Sub only .hidden.qlry and c.qlry match "qlry" exactly, so the menu has two items; item 1
    // is titled "c", without its extension, and carries the file's path.
    pf::Ref<pf::Menu> menu =
        MenuFolderEnumeration::menuWithFilesInFolder(dir.filePath("Sub"), {"qlry"}, "open:", &target);
    ASSERT_EQ(menu->numberOfItems(), 2);
    EXPECT_EQ(menu->title(), "");
    pf::MenuItem* item = menu->itemAtIndex(1);
    EXPECT_EQ(item->title(), "c");
    EXPECT_EQ(item->action(), "open:");
    EXPECT_EQ(item->target(), &target);
    EXPECT_EQ(QFileInfo(item->representedObject().toString()).fileName(), "c.qlry");
}

} // namespace

// The program's own support folder, where the rest of the program keeps its files.
TEST_F(FolderEnumeratorTest, ApplicationSupportFilesComeFromTheProgramsOwnFolder)
{
    // The file is given the extension "qlrytest" so that it is the only match, and it is removed
    // before the comparison so a failed check leaves nothing behind.
    const QString support = thisApplicationsSupportFolderURL().toLocalFile();
    ASSERT_FALSE(support.isEmpty());
    const QString file = QDir(support).filePath("Enumerated Here.qlrytest");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.close();
    const QStringList found = RVFolderEnumerator::filesInApplicationSupportFolderOfTypes({"qlrytest"});
    QFile::remove(file);
    EXPECT_EQ(found, QStringList{file});
}
