// The application's launch order, termination, modal runs and its catch-all for exceptions.
#include "platform/foundation/Exception.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PlatformNotifications.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/AutosaveSession.h"
#include "platform/ui/Document.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/ModalSession.h"
#include "platform/ui/PresentationHook.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/WindowController.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

namespace {

// Appends each callback it receives to calls, so tests compare the exact order of the launch and
// termination steps.
class LaunchDelegate : public pf::ApplicationDelegate {
    PF_CLASS(LaunchDelegate)
public:
    QStringList calls;
    // applicationOpenFile returns true only for these names; any other file is declined and left
    // for the document controller.
    QStringList accepted; // files this delegate opens itself
    pf::TerminateReply reply = pf::TerminateReply::Now;
    bool wantsUntitled = false;

    void applicationWillFinishLaunching(const pf::Notification&) override { calls << QStringLiteral("will"); }
    void applicationDidFinishLaunching(const pf::Notification&) override { calls << QStringLiteral("did"); }
    bool applicationOpenFile(pf::Application&, const QString& path) override
    {
        calls << QStringLiteral("open ") + QFileInfo(path).fileName();
        return accepted.contains(QFileInfo(path).fileName());
    }
    bool applicationShouldOpenUntitledFile(pf::Application&) override
    {
        calls << QStringLiteral("untitled?");
        return wantsUntitled;
    }
    pf::TerminateReply applicationShouldTerminate(pf::Application&) override
    {
        calls << QStringLiteral("should terminate");
        return reply;
    }
    void applicationWillTerminate(const pf::Notification&) override { calls << QStringLiteral("will terminate"); }
};

// Reads any data successfully, so any file of the "plain" type opens, and names the window nib
// SetUp registers.
class PlainDocument : public pf::Document {
    PF_CLASS(PlainDocument)
public:
    bool readFromData(const QByteArray&, const QString&, pf::Error*) override { return true; }
    QString windowNibName() const override { return QStringLiteral("PlainWindow"); }
};

// An application whose new copy starts, or fails to, without starting any process.
class RelaunchingApplication : public pf::Application {
    PF_CLASS(RelaunchingApplication)
public:
    QStringList* calls = nullptr;
    bool starts = true;

protected:
    // Only logs the attempt; an error is filled in only when starting fails and an error pointer
    // was given.
    bool startNewInstance(pf::Error* error) override
    {
        *calls << QStringLiteral("start new copy");
        if (!starts && error)
            *error = pf::Error::make(pf::kPFFoundationErrorDomain, pf::kErrorFileNotFound,
                                     QStringLiteral("The program could not be started."));
        return starts;
    }
};

} // namespace

// Registers the test classes by name; the document controller reaches PlainDocument through the
// class name given in registerDocumentType.
PF_DEFINE_CLASS(LaunchDelegate, pf::ApplicationDelegate)
{
}
PF_DEFINE_CLASS(RelaunchingApplication, pf::Application)
{
}
PF_DEFINE_CLASS(PlainDocument, pf::Document)
{
}

namespace {

// Each test gets a fresh application object and delegate.
class AppLifecycleTest : public ::testing::Test {
protected:
    // The application is installed before its delegate is set, and the "plain" extension maps to
    // PlainDocument as a viewer type.
    void SetUp() override
    {
        application = std::make_shared<pf::Application>();
        pf::Application::install(application);
        delegate = std::make_shared<LaunchDelegate>();
        application->setDelegate(delegate);
        documents = std::make_shared<pf::DocumentController>();
        documents->registerDocumentType({QStringLiteral("Plain"),
                                         {QStringLiteral("plain")},
                                         pf::DocumentTypeRole::Viewer,
                                         QStringLiteral("PlainDocument"),
                                         false});
        // The notification observer writes into the delegate's call list, so the tests see it come
        // before applicationWillTerminate; its token is kept for TearDown.
        observation = pf::NotificationCenter::defaultCenter().addObserver(
            pf::NSApplicationWillTerminateNotification, nullptr,
            [this](const pf::Notification&) { delegate->calls << QStringLiteral("notification"); });
        pf::WindowController::registerWindowNib(QStringLiteral("PlainWindow"),
                                                [](pf::WindowController&) { return new QWidget; });
        // No test waits for a person: unexpected dialogs are dismissed.
        pf::PresentationHook::set([](QWidget* dialog) { dialog->close(); });
    }
    // Documents are closed over a copy of the list, so any change a close makes to the
    // controller's list does not disturb the loop.
    void TearDown() override
    {
        pf::NotificationCenter::defaultCenter().removeObserver(observation);
        pf::PresentationHook::clear();
        pf::WindowController::registerWindowNib(QStringLiteral("PlainWindow"), nullptr);
        for (const auto& document : QList<pf::Ref<pf::Document>>(documents->documents()))
            document->close();
        // A fresh application replaces this test's one, so its delegate and state are not left
        // installed.
        pf::Application::install(std::make_shared<pf::Application>());
    }

    pf::Ref<pf::Application> application;
    pf::Ref<LaunchDelegate> delegate;
    pf::Ref<pf::DocumentController> documents;
    quint64 observation = 0;
};

TEST_F(AppLifecycleTest, LaunchOrderAndFilesDeclinedByTheDelegate)
{
    QTemporaryDir folder;
    for (const char* name : {"mine.plain", "theirs.plain"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    delegate->accepted = {QStringLiteral("mine.plain")};
    // Files are offered in the order given: "mine" is accepted by the delegate, and the declined
    // "theirs" is opened by the document controller under the display name "theirs".
    application->finishLaunching(
        {folder.filePath(QStringLiteral("mine.plain")), folder.filePath(QStringLiteral("theirs.plain"))});
    EXPECT_EQ(delegate->calls,
              (QStringList{QStringLiteral("will"), QStringLiteral("open mine.plain"),
                           QStringLiteral("open theirs.plain"), QStringLiteral("did")}));
    ASSERT_EQ(documents->documents().size(), 1) << "the declined file goes to the document controller";
    EXPECT_EQ(documents->documents().first()->displayName(), QStringLiteral("theirs"));
    EXPECT_TRUE(application->hasFinishedLaunching());
}

TEST_F(AppLifecycleTest, LaunchWithoutFilesAsksForAnUntitledDocument)
{
    // With no files the delegate is asked for an untitled document; it answers false, so nothing
    // opens.
    application->finishLaunching({});
    EXPECT_EQ(delegate->calls,
              (QStringList{QStringLiteral("will"), QStringLiteral("untitled?"), QStringLiteral("did")}));
    EXPECT_TRUE(documents->documents().isEmpty());
}

// Changes a run left autosaved are offered before anything else opens; a restored document
// takes the untitled one's place.
TEST_F(AppLifecycleTest, LaunchOffersLeftAutosavesFirst)
{
    // Writes a copy and records it in a session, then releases the session so its folder looks
    // left by an earlier run.
    pf::AutosaveSession left;
    const QString copy = left.folder() + QStringLiteral("/notes.plain");
    {
        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(left.record({QUrl::fromLocalFile(copy), {}, QStringLiteral("Plain"), QStringLiteral("notes")}));
    left.release();
    QStringList offered;
    // Records each alert's text and clicks Restore where there is one, closing any other dialog.
    pf::PresentationHook::set([&](QWidget* dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            offered << box->text();
        for (auto* button : dialog->findChildren<QAbstractButton*>())
            if (button->text() == QStringLiteral("Restore"))
                return button->click();
        dialog->close();
    });
    delegate->wantsUntitled = true;
    application->finishLaunching({});
    EXPECT_EQ(offered, QStringList{QStringLiteral("Do you want to restore the unsaved changes to \u201cnotes\u201d?")});
    // Though wantsUntitled is true, "untitled?" is never asked, because the restored document
    // takes the untitled one's place.
    EXPECT_EQ(delegate->calls, (QStringList{QStringLiteral("will"), QStringLiteral("did")}));
    ASSERT_EQ(documents->documents().size(), 1);
    // The restored document counts as edited, since it holds unsaved changes.
    EXPECT_TRUE(documents->documents().first()->isDocumentEdited());
}

TEST_F(AppLifecycleTest, FileThatCannotBeOpenedShowsTheControllersAlert)
{
    QString shown;
    pf::PresentationHook::set([&](QWidget* dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            shown = box->text();
        dialog->close();
    });
    // A path that does not exist yields no document and an alert whose text names the file.
    application->openFile(QStringLiteral("/nonexistent/file.plain"));
    EXPECT_TRUE(shown.contains(QStringLiteral("file.plain"))) << qPrintable(shown);
    EXPECT_TRUE(documents->documents().isEmpty());
}

TEST_F(AppLifecycleTest, TerminationAsksTheDelegate)
{
    const struct {
        pf::TerminateReply reply;
        bool terminates;
    } cases[] = {{pf::TerminateReply::Cancel, false}, {pf::TerminateReply::Now, true}};
    for (const auto& c : cases) {
        // Each case installs a fresh application, so the first case's outcome does not carry into
        // the second.
        application = std::make_shared<pf::Application>();
        pf::Application::install(application);
        application->setDelegate(delegate);
        delegate->calls.clear();
        delegate->reply = c.reply;
        application->terminate({});
        EXPECT_EQ(application->isTerminating(), c.terminates);
        QStringList expected{QStringLiteral("should terminate")};
        // Only a termination that goes ahead posts the notification and then calls
        // applicationWillTerminate.
        if (c.terminates)
            expected << QStringLiteral("notification") << QStringLiteral("will terminate");
        EXPECT_EQ(delegate->calls, expected);
    }
}

TEST_F(AppLifecycleTest, RelaunchQuitsOnlyOnceTheNewCopyStarted)
{
    const struct {
        bool starts;
        QStringList calls;
    } cases[] = {
        {true, {"start new copy", "should terminate", "notification", "will terminate"}},
        {false, {"start new copy"}},
    };
    for (const auto& c : cases) {
        auto relaunching = std::make_shared<RelaunchingApplication>();
        // startNewInstance logs into the delegate's own list, so its entry falls in order with the
        // delegate's callbacks.
        relaunching->calls = &delegate->calls;
        relaunching->starts = c.starts;
        pf::Application::install(relaunching);
        relaunching->setDelegate(delegate);
        delegate->calls.clear();
        pf::Error error;
        // When the new copy fails to start, relaunch returns false before the delegate is asked
        // anything and leaves the failure in error.
        EXPECT_EQ(relaunching->relaunch({}, &error), c.starts);
        EXPECT_EQ(relaunching->isTerminating(), c.starts);
        EXPECT_EQ(delegate->calls, c.calls);
        EXPECT_EQ(error.isNull(), c.starts) << "a failure says why";
    }
}

TEST_F(AppLifecycleTest, TerminateLaterWaitsForTheReply)
{
    delegate->reply = pf::TerminateReply::Later;
    // A Later reply leaves the application waiting; a second terminate in that state does not ask
    // the delegate again.
    application->terminate({});
    EXPECT_FALSE(application->isTerminating());
    application->terminate({}); // asked once only while waiting
    EXPECT_EQ(delegate->calls.count(QStringLiteral("should terminate")), 1);
    // Replying true finishes the termination that was waiting, down to applicationWillTerminate.
    application->replyToApplicationShouldTerminate(true);
    EXPECT_TRUE(application->isTerminating());
    EXPECT_TRUE(delegate->calls.contains(QStringLiteral("will terminate")));
}

TEST_F(AppLifecycleTest, AnEditedDocumentThatRefusesStopsTermination)
{
    auto document = std::make_shared<PlainDocument>();
    documents->addDocument(document);
    // Marks the document as edited, so terminating must first ask whether to save it.
    document->updateChangeCount(pf::DocumentChangeType::Done);
    pf::PresentationHook::set([](QWidget* dialog) {
        for (auto* button : dialog->findChildren<QAbstractButton*>()) {
            if (button->text() == QStringLiteral("Cancel"))
                button->click();
        }
    });
    // Cancel in the save dialog ends termination before the delegate is ever asked.
    application->terminate({});
    EXPECT_FALSE(application->isTerminating());
    EXPECT_FALSE(delegate->calls.contains(QStringLiteral("should terminate")));
}

TEST_F(AppLifecycleTest, ModalRunsAnswerTheirStopCode)
{
    QWidget window;
    // The zero-delay timer fires inside the modal run's loop, so the stop code becomes
    // runModalForWindow's answer.
    QTimer::singleShot(0, [&] { application->stopModalWithCode(42); });
    EXPECT_EQ(application->runModalForWindow(&window), 42);
    EXPECT_EQ(window.windowModality(), Qt::NonModal);
    EXPECT_EQ(application->modalWindow(), nullptr);

    // Nested runs stop innermost first.
    QWidget inner;
    QList<int> codes;
    // The outer run starts an inner one from a timer; the inner stops with 2, then stopModal ends
    // the outer with kModalResponseStop, giving the codes {2, Stop}.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] { application->stopModalWithCode(2); });
        codes << application->runModalForWindow(&inner);
        application->stopModal();
    });
    codes << application->runModalForWindow(&window);
    EXPECT_EQ(codes, (QList<int>{2, pf::kModalResponseStop}));
}

TEST_F(AppLifecycleTest, SessionsStepAndEndWhenTheirWindowGoes)
{
    auto* window = new QWidget;
    {
        // The window is modal while the session lives; run() answers Continue until abortModal,
        // then Abort.
        pf::ModalSession session(window);
        EXPECT_EQ(application->modalWindow(), window);
        EXPECT_EQ(session.run(), pf::kModalResponseContinue);
        application->abortModal();
        EXPECT_EQ(session.run(), pf::kModalResponseAbort);
    }
    EXPECT_EQ(application->modalWindow(), nullptr);

    pf::ModalSession session(window);
    // Deleting the window during runUntilStopped ends the session with kModalResponseAbort.
    QTimer::singleShot(0, [window] { delete window; });
    EXPECT_EQ(session.runUntilStopped(), pf::kModalResponseAbort);
}

TEST_F(AppLifecycleTest, ExceptionsReachingTheLoopAreReportedNotFatal)
{
    int alerts = 0;
    pf::PresentationHook::set([&](QWidget* dialog) {
        ++alerts;
        dialog->close();
    });
    // deliverGuarded returns false when its function throws, whether a pf exception or any other
    // value such as an int, and passes a normal result through.
    EXPECT_FALSE(pf::Application::deliverGuarded(
        []() -> bool { pf::raise(pf::NSInternalInconsistencyException, QStringLiteral("boom")); }));
    EXPECT_FALSE(pf::Application::deliverGuarded([]() -> bool { throw 17; }));
    EXPECT_TRUE(pf::Application::deliverGuarded([] { return true; }));
    // Both throws are counted, yet only one alert is presented, since the second came while the
    // first was still pending.
    EXPECT_EQ(application->reportedExceptionCount(), 2);
    ASSERT_TRUE(quillory::test::waitUntil([&] { return alerts == 1; }));
    // The second report came while the first alert was pending: logged, not stacked.
    quillory::test::waitUntil([] { return false; }, 100);
    EXPECT_EQ(alerts, 1);
}

} // namespace
