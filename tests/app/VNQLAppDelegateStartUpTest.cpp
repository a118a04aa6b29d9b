/*
 * Tests how the program's application delegate starts up and shuts down, and what that leaves
 * behind process-wide. The fixture makes a fresh VNQLAppDelegate for each test and installs it as
 * the shared application's delegate. launch() sends the will-finish and did-finish notifications
 * in that order, and terminate() sends will-terminate. The tests then check the state launching
 * sets up: registered defaults, the drawing framework's class-wide settings, tools and cursors,
 * saved dashes, the tools palette, the migration of earlier files, and the welcome window.
 * TearDown undoes that shared state, so tests running in one process do not see each other's
 * changes. Delayed effects are awaited with waitUntil, and dialogs are answered through
 * PresentationHook.
 */
#include "DocumentTestSupport.h"

#include "app/QLRYVideoSplashController.h"
#include "app/VNQLAppDelegate.h"
#include "app/VNQLApplicationMigrator.h"
#include "drawing/PWXStylePickUpTool.h"
#include "frameworks/penwork/drawables/PWDrawableObject.h"
#include "frameworks/penwork/drawables/PWRegularPolygonPath.h"
#include "frameworks/penwork/drawables/PWTextPath.h"
#include "frameworks/penwork/drawables/PWTextShape.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWLayer.h"
#include "frameworks/penwork/styles/PWFill.h"
#include "frameworks/penwork/styles/PWStroke.h"
#include "frameworks/penwork/styles/PWStrokeDash.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/svg/PWSVGPreview.h"
#include "frameworks/penwork/tools/PWObjectCreationTool.h"
#include "frameworks/penwork/tools/PWToolController.h"
#include "frameworks/penwork/tools/PWToolRegistry.h"
#include "inspectors/CVLToolsController.h"
#include "library/PWXLibrary.h"
#include "library/PWXLibraryGroup.h"
#include "library/PWXLibraryItem.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Color.h"
#include "platform/ui/Application.h"
#include "platform/ui/Event.h"
#include "platform/ui/PresentationHook.h"
#include "platform/ui/Workspace.h"
#include "tests/support/LogCapture.h"
#include "widgets/FileManager+FindFolder.h"

#include <QAbstractButton>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>

namespace {

using namespace quillory::test;

// Defaults keys that launching or the tests write. They are removed from the user domain before
// and after each test, so a value one test sets is not read by the next as the user's own choice.
const QString kKeysTouched[] = {
    QStringLiteral("RVInkfold_defaultQualityModulationFlag"),
    QStringLiteral("PWDrawableObjectDisplaysSizeInfoWhenDragging"),
    QStringLiteral("PWToolControllerAutoActivateValidLayer"),
    QStringLiteral("PWDrawingToolSettings"),
    QStringLiteral("kVNLayerClippingMenuEnabled"),
};

// Joins the name onto the local path of the support folder URL. Nothing here checks that the
// folder or the file exists, so it also serves for files a test is about to create or expects
// launching to create.
QString supportFile(const QString& name)
{
    return QDir(thisApplicationsSupportFolderURL().toLocalFile()).filePath(name);
}

// Launching a delegate as the application does, and putting back afterwards what launching
// sets process-wide.
class StartUpTest : public ::testing::Test {
protected:
    // documentController() is called only for its side effect; its result is discarded.
    void SetUp() override
    {
        documentController();
        // Kept so TearDown can reinstall whatever delegate was there before. It is null when the
        // application had none.
        previousDelegate = pf::Application::shared()->delegate()
            ? pf::Application::shared()->delegate()->ref<pf::ApplicationDelegate>()
            : nullptr;
        // A new delegate for each test, installed before anything is launched. Tests that launch a
        // second time replace both the delegate and the installation in the same order.
        delegate = std::make_shared<VNQLAppDelegate>();
        pf::Application::shared()->setDelegate(delegate);
        // Clears user values left by earlier tests, which would otherwise hide the defaults this
        // test's launch registers.
        forgetTouchedDefaults();
    }

    // Clears the test hooks, and releases the shared tools controller only if one was made. It
    // then puts back the earlier delegate and resets what launching set class-wide: the default
    // style, the quality flag, the registered dashes and their file, and the polygon tool's star
    // shape. Defaults are forgotten last.
    void TearDown() override
    {
        VNQLAppDelegate::setFatalFailureHandlerForTesting({});
        pf::Workspace::shared().setFailureReporter({});
        if (CVLToolsController::sharedToolsControllerAvailable())
            CVLToolsController::releaseSharedToolsController();
        pf::PresentationHook::clear();
        pf::Application::shared()->setDelegate(previousDelegate);
        PWStyle::setDefaultStyle(nullptr);
        RVCartavelDocument::setDefaultQualityModulation(false);
        PWStrokeDash::removeAllRegisteredDashes();
        QFile::remove(supportFile(VNQLAppDelegate::kSavedDashesFileName));
        // The prototype is null when the polygon tool is not registered, hence the guard. A launch
        // leaves it a five-pointed star; it is turned back into a plain six-sided polygon.
        if (auto star = polygonPrototype()) {
            star->setStar(false);
            star->setNumberOfSides(6);
        }
        forgetTouchedDefaults();
    }

    // Removes each key from the user domain, then resets the standard defaults so that the
    // registration domain is dropped as well. A later launch then has to register its defaults
    // again.
    static void forgetTouchedDefaults()
    {
        for (const QString& key : kKeysTouched)
            pf::UserDefaults::standard().removeObjectForKey(key);
        pf::UserDefaults::resetStandardUserDefaults(); // the registration domain too
    }

    // Looks up the standard regular-polygon tool by name and returns its prototype. Either cast
    // yields null when the tool is missing or of another class, so callers must check the result.
    static pf::Ref<PWRegularPolygonPath> polygonPrototype()
    {
        auto tool = std::dynamic_pointer_cast<PWObjectCreationTool>(
            PWDrawingTool::drawingToolWithName(kPWStandardRegularPolygonPathToolName));
        return tool ? std::dynamic_pointer_cast<PWRegularPolygonPath>(tool->prototype()) : nullptr;
    }

    // Sends both launch notifications in the order the platform does. Tests that need a step
    // between them, such as opening a file or aborting at will-finish, call the two methods
    // separately.
    void launch()
    {
        delegate->applicationWillFinishLaunching({pf::NSApplicationWillFinishLaunchingNotification, nullptr, {}});
        delegate->applicationDidFinishLaunching({pf::NSApplicationDidFinishLaunchingNotification, nullptr, {}});
    }

    // Sends only will-terminate. The tests below check what the delegate saves at that point:
    // dashes, palette visibility, tool settings and the quality flag.
    void terminate()
    {
        delegate->applicationWillTerminate({QStringLiteral("NSApplicationWillTerminateNotification"), nullptr, {}});
    }

    pf::Ref<pf::ApplicationDelegate> previousDelegate;
    pf::Ref<VNQLAppDelegate> delegate;
};

// Every key a part of the program reads with a stated default is registered with that value
// from the resource. The keys are spelt out here as the program's readers spell them.
TEST_F(StartUpTest, RegistersTheDefaultsOfTheResource)
{
    // Each entry pairs a key with the value it should have once launching has registered the
    // defaults. The C type of the value picks how the key is read below.
    launch();
    const std::pair<const char*, QVariant> expected[] = {
        {"RVInkfold_defaultQualityModulationFlag", false},
        {"kVNLayerClippingMenuEnabled", false},
        {"QLRY_HIDE_QUIT_ALERT", false},
        {"PWDrawableObjectDisplaysSizeInfoWhenDragging", false},
        {"PWToolControllerAutoActivateValidLayer", true},
        {"kPWUnitsDisplayOptions", 0},
        {"kPWPaperMarginsVisible", false},
        {"kPWDocumentDefaultSize", QStringLiteral("{1814.1732283464569, 1360.6299212598428}")},
        {"kPWDocumentPrescaleDefault", 1.0},
        {"kPWDocumentDontClearUndoOnSave", false},
        {"kCentreDocumentViewDefaultState", false},
        {"CVLQ_SHOW_TEMPLATES_AT_STARTUP", false},
        {"kVNQLHelpOpensInExternalBrowser", false},
        {"kQuilloryShouldShowWelcomeVideoCloseAlert", true},
        {"kQuilloryConfirmObjectConversionAlert", false},
        {"kVNQLTabViewOptionsPreferencesKey", 2},
        {"kVNQLTabViewAlignmentPreferencesKey", 0},
        {"kVNQLGeometryControllerUseDrawingUnits", 0},
        {"kQLRYToolsControllerVisible", true},
        {"kCartavelToolStyleBindingEnabled", false},
        {"kPWXLibraryDocumentLibsAreTemporary", false},
        {"kPWXLibraryConfirmCategoryDelete", false},
        {"kPWXLibraryConfirmCategoryCopy", false},
        {"kLibraryPickerHideNonMatchingItems", false},
        {"kCartavelToolsWindowConfirmDirectApply", false},
    };
    pf::UserDefaults& defaults = pf::UserDefaults::standard();
    for (const auto& [key, value] : expected) {
        // What the user set (another test, in the same process) would hide the registered value.
        defaults.removeObjectForKey(QString::fromLatin1(key));
        // objectForKey falls back to the registration domain once the user value has been removed.
        // An invalid QVariant therefore means the key was never registered. The test stops there,
        // because the typed getters would return false or 0 and hide that.
        const QVariant registered = defaults.objectForKey(QString::fromLatin1(key));
        ASSERT_TRUE(registered.isValid()) << key;
        // Bools are read with boolForKey and strings with stringForKey. Ints and doubles are both
        // compared as doubles. For example, {"kVNQLTabViewOptionsPreferencesKey", 2} is an int, so
        // it takes the last branch and doubleForKey must return 2.0.
        if (value.typeId() == QMetaType::Bool)
            EXPECT_EQ(defaults.boolForKey(QString::fromLatin1(key)), value.toBool()) << key;
        else if (value.typeId() == QMetaType::QString)
            EXPECT_EQ(defaults.stringForKey(QString::fromLatin1(key)), value.toString()) << key;
        else
            EXPECT_DOUBLE_EQ(defaults.doubleForKey(QString::fromLatin1(key)), value.toDouble()) << key;
    }
    // The documents read their fallback size through the registered string.
    EXPECT_NEAR(RVCartavelDocument::defaultDrawingSize().width(), 1814.1732283464569, 1e-9);
}

// Registering, not setting: what the user chose in the preferences survives the next start.
TEST_F(StartUpTest, SizeReadOutAndLayerActivationKeepTheUsersChoice)
{
    // Straight after launch, with no user values, the getters return the registered defaults.
    launch();
    EXPECT_FALSE(PWDrawableObject::displaysSizeInfoWhenDragging());
    EXPECT_TRUE(PWToolController::toolsAutoActivateValidLayer());

    // The setters store user values that differ from the registered ones.
    PWDrawableObject::setDisplaysSizeInfoWhenDragging(true);
    PWToolController::setToolsAutoActivateValidLayer(false);
    pf::UserDefaults::resetStandardUserDefaults(); // as at the next start
    // A second delegate launches after the reset. If launching set these keys instead of
    // registering them, it would overwrite the user values and both expectations below would fail.
    delegate = std::make_shared<VNQLAppDelegate>();
    pf::Application::shared()->setDelegate(delegate);
    launch();
    EXPECT_TRUE(PWDrawableObject::displaysSizeInfoWhenDragging());
    EXPECT_FALSE(PWToolController::toolsAutoActivateValidLayer());
}

TEST_F(StartUpTest, SetsUpTheDrawingFramework)
{
    // Set before launching, because launching reads this flag into RVCartavelDocument's default
    // quality modulation, which is checked below.
    pf::UserDefaults::standard().setBool(true, VNQLAppDelegate::kQualityModulationFlagKey);
    launch();

    // Launching installs a default style with exactly one fill and one stroke. The colours are
    // compared by QColor::name(), which is lower-case #rrggbb.
    pf::Ref<PWStyle> style = PWStyle::defaultStyle();
    ASSERT_EQ(style->renderersOfClass<PWFill>().size(), 1);
    ASSERT_EQ(style->renderersOfClass<PWStroke>().size(), 1);
    EXPECT_EQ(style->renderersOfClass<PWFill>().first()->colour().qColor().name(), QStringLiteral("#aad0e5"));
    EXPECT_EQ(style->renderersOfClass<PWStroke>().first()->colour().qColor().name(), QStringLiteral("#333333"));

    // Both paths pass through cleanPath, so a trailing separator or a doubled one does not fail
    // the comparison.
    EXPECT_EQ(QDir::cleanPath(PWSVGPreview::svgThumbnailsCacheFolder()),
              QDir::cleanPath(supportFile("SVG Thumbnails")));
    EXPECT_FALSE(PWTextShape::allowsGraphicStyle());
    EXPECT_FALSE(PWTextPath::allowsGraphicStyle());
    EXPECT_TRUE(PWTextShape::showsTextOverflowIndicator());
    EXPECT_EQ(PWDrawing::dearchivingHelperClass(), QStringLiteral("CVLDearchivingHelper"));
    EXPECT_TRUE(RVCartavelDocument::defaultQualityModulation());
    // Launching creates the templates folder inside the support folder.
    EXPECT_TRUE(QFileInfo(supportFile("My Templates")).isDir());

    // The selection colours in the order of their keys in the resource's list.
    const QList<QColor> colours = PWLayer::selectionColours();
    // The first and last colours are compared with QColors built through the same fromRgbF
    // conversion, so the float rounding is the same on both sides.
    ASSERT_EQ(colours.size(), 8);
    EXPECT_EQ(colours.first(), QColor::fromRgbF(0.16f, 0.45f, 0.90f));
    EXPECT_EQ(colours.last(), QColor::fromRgbF(0.55f, 0.36f, 0.20f));
}

// Without a browser or file manager to start, the user is told so.
TEST_F(StartUpTest, ADesktopThatCannotOpenAPageOrAFolderIsReportedInAnAlert)
{
    // Launching comes first. The alerts are expected only after the failed calls, and waitUntil
    // shows they may arrive later than the calls return.
    launch();
    QStringList texts;
    // Records each message box as "text|informative text", then dismisses it with Ok, or with its
    // first button if it has no Ok. Without the click the modal box would block the test.
    pf::PresentationHook::set([&texts](QWidget* shown) {
        if (auto* box = qobject_cast<QMessageBox*>(shown)) {
            texts << box->text() + QLatin1Char('|') + box->informativeText();
            box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->buttons().first()->click();
        }
    });
    // Other alerts may come up meanwhile (the welcome window's own, on a slow machine): each
    // failure is looked for by what it names.
    const auto alertNaming = [&texts](const QString& needle) {
        for (const QString& text : texts)
            if (text.contains(needle))
                return text;
        return QString();
    };
    // The test platform starts no programs.
    EXPECT_FALSE(pf::Workspace::shared().openURL(QUrl(QStringLiteral("https://quillory.org/quillory/"))));
    ASSERT_TRUE(
        waitUntil([&] { return !alertNaming(QStringLiteral("https://quillory.org/quillory/")).isEmpty(); }, 10000));
    EXPECT_TRUE(alertNaming(QStringLiteral("https://quillory.org/quillory/")).contains(QStringLiteral("browser")))
        << qPrintable(texts.join(QLatin1Char('\n')));

    // With the file manager service off, revealing the file fails. The service is switched back on
    // straight after the call, before the wait, so that state does not outlive the check.
    pf::Workspace::shared().setUsesFileManagerService(false);
    const QString file = supportFile("My Templates");
    EXPECT_FALSE(pf::Workspace::shared().activateFileViewerSelectingURLs({QUrl::fromLocalFile(file)}));
    pf::Workspace::shared().setUsesFileManagerService(true);
    ASSERT_TRUE(waitUntil([&] { return !alertNaming(QStringLiteral("My Templates")).isEmpty(); }, 10000))
        << qPrintable(texts.join(QLatin1Char('\n')));
    EXPECT_TRUE(alertNaming(QStringLiteral("My Templates")).contains(QStringLiteral("file manager")))
        << qPrintable(texts.join(QLatin1Char('\n')));
}

TEST_F(StartUpTest, RegistersTheToolsWithTheirKeysTheStarAndTheDropper)
{
    launch();
    // Each tool name with the single key that selects it. All four are expected to take no
    // modifier.
    const std::pair<const char*, const char*> tools[] = {
        {"Clip-Art Stamp", "y"}, {"Style Dropper", "d"}, {"Zoom Out", "x"}, {"Path Cutter", "u"}};
    for (const auto& [name, key] : tools) {
        pf::Ref<PWDrawingTool> tool = PWDrawingTool::drawingToolWithName(QString::fromLatin1(name));
        ASSERT_TRUE(tool) << name;
        EXPECT_EQ(tool->keyboardEquivalent(), QString::fromLatin1(key)) << name;
        EXPECT_EQ(tool->keyboardEquivalentModifiers(), Qt::NoModifier) << name;
    }
    // Launching turns the polygon tool's prototype into a five-pointed star with an inner radius
    // of 0.38. TearDown undoes this.
    pf::Ref<PWRegularPolygonPath> star = polygonPrototype();
    ASSERT_TRUE(star);
    EXPECT_EQ(star->numberOfSides(), 5);
    EXPECT_TRUE(star->isStar());
    EXPECT_DOUBLE_EQ(star->innerRadius(), 0.38);

    // Command alone shows the dropper over every tool; other modifiers do not.
    const QImage dropper = PWXStylePickUpTool::dropperCursor().pixmap().toImage();
    for (const pf::Ref<PWDrawingTool>& tool : PWToolRegistry::shared().allTools()) {
        EXPECT_EQ(tool->cursorForModifiers(Qt::ControlModifier).pixmap().toImage(), dropper)
            << qPrintable(tool->registeredName());
    }
    // With Shift alone, the rectangle tool keeps a cursor of its own rather than the dropper.
    EXPECT_NE(PWToolRegistry::shared()
                  .toolWithName(kPWRectangleToolName)
                  ->cursorForModifiers(Qt::ShiftModifier)
                  .pixmap()
                  .toImage(),
              dropper);
}

TEST_F(StartUpTest, RestoresAndSavesTheDashes)
{
    // Writes a file holding exactly one dash, at the name launching reads from. The registry is
    // cleared before registering so the file holds only this dash. It is cleared again afterwards,
    // so the single dash seen after launch can only have come from the file.
    auto dash = std::make_shared<PWStrokeDash>();
    dash->setDashPattern(QList<double>{4.0, 2.0, 1.0, 2.0});
    PWStrokeDash::removeAllRegisteredDashes();
    ASSERT_TRUE(PWStrokeDash::registerDash(dash));
    ASSERT_TRUE(PWStrokeDash::writeRegisteredDashesToFile(supportFile("Saved Dashes.dashes")));
    PWStrokeDash::removeAllRegisteredDashes();

    launch();
    ASSERT_EQ(PWStrokeDash::registeredDashes().size(), 1);
    EXPECT_EQ(PWStrokeDash::registeredDashes().first()->pattern(), dash->pattern());

    // A second dash is registered after launch. Terminating writes both to the file, so restoring
    // from it into an empty registry yields 2.
    auto another = std::make_shared<PWStrokeDash>();
    another->setDashPattern(QList<double>{1.0, 1.0});
    PWStrokeDash::registerDash(another);
    terminate();
    PWStrokeDash::removeAllRegisteredDashes();
    ASSERT_TRUE(PWStrokeDash::restoreRegisteredDashesFromFile(supportFile("Saved Dashes.dashes")));
    EXPECT_EQ(PWStrokeDash::registeredDashes().size(), 2);
}

// A damaged file met on the way is logged; the program still starts.
TEST_F(StartUpTest, AFailingStepIsLoggedAndLaunchingGoesOn)
{
    // Writes a truncated plist over the saved-dashes file, so reading it fails during launch.
    QFile damaged(supportFile("Saved Dashes.dashes"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("<plist><dict><key>broken");
    damaged.close();
    bool fatal = false;
    // Records whether launching treats the failure as fatal. TearDown clears the handler.
    VNQLAppDelegate::setFatalFailureHandlerForTesting([&](const QString&) { fatal = true; });
    // Captures the log lines written while it is in scope. Exactly one line must mention the
    // dashes.
    LogCapture log;
    launch();
    EXPECT_FALSE(fatal);
    EXPECT_FALSE(delegate->launchAborted());
    EXPECT_TRUE(log.lines().filter(QStringLiteral("could not read the saved dashes")).size() == 1)
        << qPrintable(log.lines().join('\n'));
    // The later launch steps still ran: an untitled file is allowed and the path cutter tool is
    // registered.
    EXPECT_TRUE(delegate->applicationShouldOpenUntitledFile(*pf::Application::shared()));
    EXPECT_TRUE(PWDrawingTool::drawingToolWithName(VNQLAppDelegate::kPathCutterToolName));
}

// Without a folder for its own files the program cannot keep anything: it says so and stops
// (non-zero), rather than ending quietly as though all went well.
TEST_F(StartUpTest, NoFolderForItsOwnFilesStopsLaunching)
{
    // Moves the real support folder aside and puts a plain file at its path, so the folder cannot
    // be made there.
    const QString folder = thisApplicationsSupportFolderURL().toLocalFile();
    const QString aside = folder + QStringLiteral(".aside");
    ASSERT_TRUE(QDir().rename(folder, aside));
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    QString reason;
    VNQLAppDelegate::setFatalFailureHandlerForTesting([&](const QString& why) { reason = why; });
    // Only will-finish is sent, because the launch is expected to stop during that step.
    delegate->applicationWillFinishLaunching({pf::NSApplicationWillFinishLaunchingNotification, nullptr, {}});
    // The folder is put back before any expectation runs, so a failed check cannot leave the
    // support folder renamed.
    QFile::remove(folder);
    QDir().rename(aside, folder);

    EXPECT_TRUE(delegate->launchAborted());
    EXPECT_TRUE(reason.contains(folder)) << qPrintable(reason);
    // An aborted launch refuses to open an untitled document.
    EXPECT_FALSE(delegate->applicationShouldOpenUntitledFile(*pf::Application::shared()));
}

// The palette shows at the first launch, and comes back as the user left it.
TEST_F(StartUpTest, TheToolsPaletteComesBackAsItWasLeft)
{
    // Without a user value the registered default applies, so this is a first launch and the
    // palette shows.
    pf::UserDefaults::standard().removeObjectForKey(QStringLiteral("kQLRYToolsControllerVisible"));
    launch();
    ASSERT_TRUE(CVLToolsController::sharedToolsControllerAvailable());
    QWidget* palette = CVLToolsController::sharedToolsController()->window();
    EXPECT_TRUE(palette->isVisible());
    // showToolPalette toggles the palette, so here it hides it.
    delegate->showToolPalette({}); // Window > Tools hides a shown palette
    EXPECT_FALSE(palette->isVisible());
    // Terminating stores the palette's visibility. Releasing the shared controller makes the next
    // launch build a new one from the stored state.
    terminate();
    CVLToolsController::releaseSharedToolsController();

    delegate = std::make_shared<VNQLAppDelegate>();
    pf::Application::shared()->setDelegate(delegate);
    launch();
    palette = CVLToolsController::sharedToolsController()->window();
    EXPECT_FALSE(palette->isVisible());
    delegate->showToolPalette({});
    EXPECT_TRUE(palette->isVisible());
    // The rebuilt controller's delegate is the second app delegate, not the one from the first
    // launch.
    EXPECT_EQ(CVLToolsController::sharedToolsController()->delegate(), delegate.get());
    terminate();
    // The palette was shown again before terminating, so true is stored.
    EXPECT_TRUE(pf::UserDefaults::standard().boolForKey(QStringLiteral("kQLRYToolsControllerVisible")));
    pf::UserDefaults::standard().removeObjectForKey(QStringLiteral("kQLRYToolsControllerVisible"));
}

// The palette's state is kept when the first document shows its earlier versions and comes
// back only when the last one is done.
TEST_F(StartUpTest, VersionsBrowsersSaveAndRestoreThePaletteOnce)
{
    // Entering the browser twice counts two documents. Only the first entry saves the palette
    // state, and only the last exit restores it.
    launch();
    QWidget* palette = CVLToolsController::sharedToolsController()->window();
    ASSERT_TRUE(palette->isVisible());
    delegate->willEnterVersionsBrowserWithDocument(nullptr);
    delegate->willEnterVersionsBrowserWithDocument(nullptr);
    EXPECT_TRUE(delegate->isVersionsBrowserActive());
    // Hiding the palette here shows that the restore puts back the saved state, not the current
    // one.
    palette->hide();
    // After the first of two exits the browser still counts as active, and nothing is restored
    // yet.
    delegate->didExitVersionsBrowserWithDocument(nullptr);
    EXPECT_FALSE(palette->isVisible());
    EXPECT_TRUE(delegate->isVersionsBrowserActive());
    delegate->didExitVersionsBrowserWithDocument(nullptr);
    EXPECT_TRUE(palette->isVisible());
    EXPECT_FALSE(delegate->isVersionsBrowserActive());
    pf::UserDefaults::standard().removeObjectForKey(QStringLiteral("kQLRYToolsControllerVisible"));
}

TEST_F(StartUpTest, QuittingSavesTheToolsSettingsAndTheQualityFlag)
{
    // Launching first, then changing the quality flag and the rectangle tool's style, gives
    // terminate running values that differ from the registered ones.
    launch();
    RVCartavelDocument::setDefaultQualityModulation(true);
    auto rectangle =
        std::dynamic_pointer_cast<PWObjectCreationTool>(PWDrawingTool::drawingToolWithName(kPWRectangleToolName));
    ASSERT_TRUE(rectangle);
    rectangle->setStyle(PWStyle::styleWithFillColour(pf::Color(QColor(Qt::red)), pf::Color()));
    terminate();
    // Cleared straight after terminate, because TearDown does not put back a tool's style.
    rectangle->setStyle(nullptr);
    pf::UserDefaults& defaults = pf::UserDefaults::standard();
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("RVInkfold_defaultQualityModulationFlag")));
    // The drawing tools' settings, not the symbol manager's, are what is kept.
    EXPECT_TRUE(defaults.dictionaryForKey(kPWDrawingToolSettingsDefaultsKey).contains(kPWRectangleToolName));
}

// After Reset Preferences the preferences start from the defaults again: quitting must not
// write the running settings back over them.
TEST_F(StartUpTest, ResetPreferencesIsNotUndoneAtQuit)
{
    launch();
    pf::UserDefaults& defaults = pf::UserDefaults::standard();
    RVCartavelDocument::setDefaultQualityModulation(true);
    defaults.setBool(true, QStringLiteral("kVNLayerClippingMenuEnabled"));
    auto rectangle =
        std::dynamic_pointer_cast<PWObjectCreationTool>(PWDrawingTool::drawingToolWithName(kPWRectangleToolName));
    ASSERT_TRUE(rectangle);
    rectangle->setStyle(PWStyle::styleWithFillColour(pf::Color(QColor(Qt::red)), pf::Color()));
    // Presses the button labelled "Reset Preferences" in any dialog shown, stopping at the first
    // match.
    pf::PresentationHook::set([](QWidget* dialog) {
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
            if (button->text() == QStringLiteral("Reset Preferences")) {
                button->click();
                return;
            }
        }
    });
    // Returns true once the user has confirmed the reset.
    ASSERT_TRUE(delegate->confirmAndDiscardApplicationPreferences());
    // Terminating after a reset must not write the running settings back.
    terminate();
    rectangle->setStyle(nullptr);
    // Reloads from storage, as the next start would. None of the three keys may be there again.
    pf::UserDefaults::resetStandardUserDefaults(); // the next start reads the file
    EXPECT_FALSE(defaults.objectForKey(QStringLiteral("kVNLayerClippingMenuEnabled")).isValid());
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("RVInkfold_defaultQualityModulationFlag")));
    EXPECT_FALSE(defaults.objectForKey(kPWDrawingToolSettingsDefaultsKey).isValid());
}

TEST_F(StartUpTest, CancellingResetKeepsThePreferences)
{
    launch();
    pf::UserDefaults& defaults = pf::UserDefaults::standard();
    defaults.setBool(true, QStringLiteral("kVNLayerClippingMenuEnabled"));
    // Answers the confirmation dialog with Cancel.
    pf::PresentationHook::set([](QWidget* dialog) {
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
            if (button->text() == QStringLiteral("Cancel"))
                button->click();
        }
    });
    // A cancelled reset returns false and leaves the user's value in place.
    EXPECT_FALSE(delegate->confirmAndDiscardApplicationPreferences());
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("kVNLayerClippingMenuEnabled")));
}

// The earlier version's collections, its default one among them, are in the library from the
// first launch on: the migration comes before the library first loads.
TEST_F(StartUpTest, TheEarlierVersionsCollectionsAreThereAtTheFirstLaunch)
{
    // The user's support folder; the true argument asks for it to be created if needed. The
    // earlier version's folder is a subfolder of it named by the migrator's identifier.
    const QString userSupport =
        pf::FileManager::defaultManager().URLForDirectory(pf::FileManager::SearchPath::ApplicationSupport, {}, true);
    const QString earlier = QDir(userSupport).filePath(VNQLApplicationMigrator::kEarlierDirectIdentifier);
    const QString ownCollections = PWXLibrary::userLibraryFolder();
    // Resets the library registry, removes both sets of collections and removes the marker, so the
    // migration runs again. It runs before the test too, in case a failed earlier run left files
    // behind.
    auto cleanUp = [&] {
        PWXLibrary::resetRegistryForTesting();
        QDir(earlier).removeRecursively();
        QDir(ownCollections).removeRecursively();
        QFile::remove(supportFile(VNQLApplicationMigrator::kMarkerFileName));
    };
    cleanUp();
    const QString defaultName = PWXLibrary::defaultUserLibraryName();
    {
        pf::Ref<PWXLibrary> old =
            PWXLibrary::libraryWithPath(QDir(earlier).filePath("Symbol Libraries/" + defaultName), true);
        auto style = PWStyle::styleWithFillColour(pf::Color(QColor(Qt::red)), pf::Color(QColor(Qt::black)));
        style->setName("Kept");
        old->addItem(PWXLibraryItem::itemWithLibraryObject(style));
        // Writes the default collection, holding one named style, to disk under the earlier
        // folder.
        ASSERT_TRUE(old->updateOnDisk());
        // A second collection, created with no items.
        pf::Ref<PWXLibrary> other =
            PWXLibrary::libraryWithPath(QDir(earlier).filePath("Symbol Libraries/Rivers"), true);
    }
    // The marker is absent, so launching has to migrate.
    ASSERT_FALSE(VNQLApplicationMigrator::hasMigrated());

    launch();
    QStringList names;
    for (const pf::Ref<PWXLibrary>& library : PWXLibrary::librariesInGroup(PWXLibraryGroup::kUserGroupName))
        names.append(library->name());
    pf::Ref<PWXLibrary> defaultLibrary = PWXLibrary::defaultUserLibrary();
    // -1 when there is no default library, so the count check then fails rather than crashing.
    const qsizetype defaultCount = defaultLibrary ? defaultLibrary->itemCount() : -1;
    // The reference is dropped before cleanUp resets the library registry.
    defaultLibrary.reset();
    cleanUp();

    // Both lists are sorted, so the order librariesInGroup returns does not matter.
    names.sort();
    QStringList expected{defaultName, "Rivers"};
    expected.sort();
    EXPECT_EQ(names.join('|'), expected.join('|'));
    EXPECT_EQ(defaultCount, 1);
}

// Launching moves the earlier version's files over once and greets the user two seconds
// later, unless they turned the welcome window off.
TEST_F(StartUpTest, LaunchingMigratesAndShowsTheWelcomeWindowAfterTwoSeconds)
{
    // Runs the launch twice, with the welcome window wanted and then not wanted.
    const QString marker = supportFile(VNQLApplicationMigrator::kMarkerFileName);
    auto welcomeShown = [] {
        return QLRYVideoSplashController::sharedVideoSplashControllerAvailable()
            && QLRYVideoSplashController::sharedVideoSplashController()->window()->isVisible();
    };
    for (const bool wanted : {true, false}) {
        // Removing the marker makes each launch migrate again; the marker existing afterwards
        // shows that it did.
        QFile::remove(marker);
        // Releases any welcome window from the previous round, so it cannot count as shown in this
        // one.
        QLRYVideoSplashController::releaseSharedVideoSplashController();
        pf::UserDefaults::standard().setBool(wanted, QLRYVideoSplashController::kShowAtLaunchDefault);
        QElapsedTimer clock;
        clock.start();
        launch();
        EXPECT_TRUE(QFileInfo::exists(marker));
        // The window must not show at once.
        EXPECT_FALSE(welcomeShown());
        // waitUntil returns whether the window showed within 3 seconds. When it is not wanted, the
        // window must stay hidden for the whole wait.
        EXPECT_EQ(waitUntil(welcomeShown, 3000), wanted) << wanted;
        if (wanted)
            EXPECT_GE(clock.elapsed(), 1900);
    }
    QLRYVideoSplashController::releaseSharedVideoSplashController();
    pf::UserDefaults::standard().removeObjectForKey(QLRYVideoSplashController::kShowAtLaunchDefault);
    QFile::remove(marker);
}

// A drawing named on the command line (or handed over by the file manager as the program
// starts) comes up alone: neither the welcome window nor the template chooser in front of it.
// Opened once the program runs, a file changes nothing of what launching showed.
TEST_F(StartUpTest, AFileNamedAtLaunchComesUpWithoutTheWelcomeWindowInFront)
{
    const QString marker = supportFile(VNQLApplicationMigrator::kMarkerFileName);
    auto welcomeShown = [] {
        return QLRYVideoSplashController::sharedVideoSplashControllerAvailable()
            && QLRYVideoSplashController::sharedVideoSplashController()->window()->isVisible();
    };
    QLRYVideoSplashController::releaseSharedVideoSplashController();
    pf::UserDefaults::standard().setBool(true, QLRYVideoSplashController::kShowAtLaunchDefault);
    const qsizetype before = documentController().documents().size();
    // The file arrives between will-finish and did-finish, as a file named at launch would.
    delegate->applicationWillFinishLaunching({pf::NSApplicationWillFinishLaunchingNotification, nullptr, {}});
    EXPECT_TRUE(
        delegate->applicationOpenFile(*pf::Application::shared(), fixturePath(QStringLiteral("svg/gradients.svg"))));
    delegate->applicationDidFinishLaunching({pf::NSApplicationDidFinishLaunchingNotification, nullptr, {}});
    // Opening the file adds exactly one document within 3 seconds.
    EXPECT_TRUE(waitUntil([&] { return documentController().documents().size() == before + 1; }, 3000));
    // 2.6 seconds covers the two-second delay with margin, and the welcome window must not appear
    // in that time.
    EXPECT_FALSE(waitUntil(welcomeShown, 2600));

    // Launched again without a file, the welcome window is shown as before.
    launch();
    // A relaunch without a file shows the welcome window again.
    EXPECT_TRUE(waitUntil(welcomeShown, 3000));

    // Iterates over a copy, since closing a document changes the controller's own list.
    for (const auto& document : QList<pf::Ref<pf::Document>>(documentController().documents()))
        document->close();
    QLRYVideoSplashController::releaseSharedVideoSplashController();
    pf::UserDefaults::standard().removeObjectForKey(QLRYVideoSplashController::kShowAtLaunchDefault);
    QFile::remove(marker);
}

// Debug mode needs exactly Shift and Option. The numeric-pad flag is ignored because it is not a
// modifier key, while adding Command or Control, or leaving either key out, turns it off.
TEST(AppDelegate, UserDebugModeIsExactlyShiftAndOption)
{
    const std::pair<unsigned, bool> cases[] = {
        {pf::ShiftKeyMask | pf::AlternateKeyMask, true},
        {pf::ShiftKeyMask | pf::AlternateKeyMask | pf::NumericPadKeyMask, true}, // not a modifier key
        {pf::ShiftKeyMask | pf::AlternateKeyMask | pf::CommandKeyMask, false},
        {pf::ShiftKeyMask | pf::AlternateKeyMask | pf::ControlKeyMask, false},
        {pf::ShiftKeyMask, false},
        {pf::AlternateKeyMask, false},
        {0, false},
    };
    for (const auto& [flags, debug] : cases)
        EXPECT_EQ(VNQLAppDelegate::isUserDebugModeFlags(flags), debug) << flags;
}

} // namespace
