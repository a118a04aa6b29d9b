/*
 * Drives the application delegate through its life. The class definition maps action selector
 * strings to handlers. launch builds the main menu and installs a new delegate, and the two
 * launching callbacks set up the drawing framework, defaults, tools and palettes in a fixed order.
 * Most start-up work runs inside guardedStep, so a failing step is logged and launch goes on; a
 * failed self-installation check instead aborts, ending the process or calling a test handler.
 * Files opened during launch hold back the template chooser and welcome window, and termination
 * writes tools, dashes and palette states back unless the preferences were reset.
 */
#include "app/VNQLAppDelegate.h"

#include "app/CVLDearchivingHelper.h"
#include "app/CVLPrefsController.h"
#include "app/CartavelDocumentController.h"
#include "app/QLRYVideoSplashController.h"
#include "app/QuilloryDocumentMenus.h"
#include "app/QuilloryFileMenu.h"
#include "app/QuillorySidebarMenu.h"
#include "app/QuilloryStartWindow.h"
#include "app/RVCartavelDocument.h"
#include "app/VNQLApplication.h"
#include "app/VNQLApplicationMigrator.h"
#include "app/VNQLHelpTrampoline.h"
#include "drawing/PWXPathCuttingTool.h"
#include "drawing/PWXStylePickUpTool.h"
#include "drawing/PWXSymbolMaster.h"
#include "drawing/PWXSymbolTool.h"
#include "drawing/VNQLDrawingExtensions.h"
#include "drawing/VNQLPWDrawableNameProvider.h"
#include "frameworks/feedback/DMFeedbackController.h"
#include "frameworks/penwork/drawables/PWDrawableObject.h"
#include "frameworks/penwork/drawables/PWRegularPolygonPath.h"
#include "frameworks/penwork/drawables/PWTextPath.h"
#include "frameworks/penwork/drawables/PWTextShape.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWLayer.h"
#include "frameworks/penwork/layers/PWObjectOwnerLayer.h"
#include "frameworks/penwork/registries/PWStyleRegistry.h"
#include "frameworks/penwork/styles/PWStrokeDash.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/support/RVLog.h"
#include "frameworks/penwork/svg/PWSVGPreview.h"
#include "frameworks/penwork/tools/PWObjectCreationTool.h"
#include "frameworks/penwork/tools/PWToolController.h"
#include "frameworks/penwork/tools/PWToolRegistry.h"
#include "frameworks/penwork/tools/PWZoomTool.h"
#include "frameworks/penwork/view/PWDrawingView.h"
#include "inspectors/CVLToolsController.h"
#include "library/PWXLibrary.h"
#include "library/PWXLibraryManagerWindowController.h"
#include "library/PWXLibraryPickerPaletteController.h"
#include "library/PWXLibraryRegistryShim.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/ColorList.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/ColorPanel.h"
#include "platform/ui/Event.h"
#include "platform/ui/MainMenu.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/PresentationHook.h"
#include "platform/ui/WindowController.h"
#include "platform/ui/Workspace.h"
#include "widgets/FileManager+FindFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>

#include <cstdlib>
#include <ctime>

namespace {

QString supportFolderPath()
{
    // An empty string when the support folder has no URL. supportFilePath then also gives a null
    // path, which callers test before use.
    return thisApplicationsSupportFolderURL().toLocalFile();
}

QString supportFilePath(const QString& name)
{
    const QString folder = supportFolderPath();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(name);
}

// One start-up step: what it throws is logged and launching goes on.
void guardedStep(const char* what, const std::function<void()>& step)
{
    // Catches std::exception and anything else, logs the step's name, and never rethrows. One
    // broken subsystem therefore cannot stop the later steps.
    try {
        step();
    } catch (const std::exception& error) {
        RVLog(kInfoEvent,
              QStringLiteral("start-up step '%1' failed: %2")
                  .arg(QLatin1String(what), QString::fromLocal8Bit(error.what())));
    } catch (...) {
        RVLog(kInfoEvent, QStringLiteral("start-up step '%1' failed").arg(QLatin1String(what)));
    }
}

std::function<void(const QString&)>& fatalFailureHandler()
{
    // Function-local static, empty until a test installs one. While it is empty, an aborted launch
    // shows an alert and exits the process.
    static std::function<void(const QString&)> handler;
    return handler;
}

} // namespace

// Maps each selector string that menus and other objects send to a member or lambda.
// "showStyleManagerDialog:" deliberately reaches showLibraryManager too. Each lambda reads its
// arguments with value(0), which gives an invalid QVariant when the list is empty, so a missing
// URL or string arrives empty rather than failing.
PF_DEFINE_CLASS(VNQLAppDelegate, pf::ApplicationDelegate)
{
    using D = VNQLAppDelegate;
    b.method("showLibraryManager:", &D::showLibraryManager);
    b.method("showStyleManagerDialog:", &D::showLibraryManager);
    b.method("cartavelAboutBox:", &D::cartavelAboutBox);
    b.method("showToolPalette:", &D::showToolPalette);
    b.method("showToolOptionsPalette:", &D::showToolOptionsPalette);
    b.method("showMediaBrowser:", &D::showMediaBrowser);
    b.method("showUserFeedbackDialog:", [](D&, const QVariantList& args) {
        DMFeedbackController::sharedController()->showFeedbackDialog(args.value(0), 0);
        return QVariant();
    });
    // The media browser's "New Document With Image" and "... With SVG File".
    b.method("createDocumentWithImageAtURL:", [](D& self, const QVariantList& args) {
        self.createDocumentWithImageAtURL(args.value(0).toUrl());
        return QVariant();
    });
    b.method("createDocumentWithSVGAtURL:", [](D& self, const QVariantList& args) {
        self.createDocumentWithSVGAtURL(args.value(0).toUrl());
        return QVariant();
    });
    b.method("confirmAndDiscardApplicationPreferences",
             [](D& self, const QVariantList&) { return QVariant(self.confirmAndDiscardApplicationPreferences()); });
    b.method("showHelpItemNamed:", [](D& self, const QVariantList& args) {
        self.showHelpItemNamed(args.value(0).toString());
        return QVariant();
    });
    // The Help menu's main item: the guide's contents.
    b.method("showHelp:", [](D& self, const QVariantList&) {
        self.showHelpItemNamed(VNQLHelpTrampoline::kContentsIdentifier);
        return QVariant();
    });
    b.method("openPreferences:", [](D&, const QVariantList& args) {
        CVLPrefsController::sharedPrefsController()->showWindow(args.value(0));
        return QVariant();
    });
    b.method("showWelcomeToQuillory:", [](D&, const QVariantList& args) {
        QLRYVideoSplashController::sharedVideoSplashController()->showWindow(args.value(0));
        return QVariant();
    });
    b.method("resetPreferences:", &D::resetPreferences);
    // The preferences window's layer clipping box.
    b.method("enableLayerClippingMenu:", [](D& self, const QVariantList& args) {
        self.enableLayerClippingMenu(args.value(0).toBool());
        return QVariant();
    });
    b.method("layerClippingMenuEnabled",
             [](D& self, const QVariantList&) { return QVariant(self.layerClippingMenuEnabled()); });
    b.method("shutdownMessage:", &D::shutdownMessage);
    b.method("newDocumentFromTemplate:", &D::newDocumentFromTemplate);
    b.method("showHelpItemWithTitleOfSender:", [](D& self, const QVariantList& args) {
        auto* item = dynamic_cast<pf::MenuItem*>(pf::objectFromVariant(args.value(0)).get());
        // The '&' mnemonic markers are stripped from the title, so "&Forum" asks for help named
        // "Forum".
        if (item)
            self.showHelpItemNamed(item->title().remove(QLatin1Char('&')));
        return QVariant();
    });
    b.method("openURLItemWithTagOfSender:", [](D& self, const QVariantList& args) {
        auto* item = dynamic_cast<pf::MenuItem*>(pf::objectFromVariant(args.value(0)).get());
        // A sender that is not a menu item counts as tag 0, which opens the home page.
        self.openURLItemWithIdentifier(item ? item->tag() : 0);
        return QVariant();
    });
    b.method("currentDocumentWillBeDeallocated", [](D& self, const QVariantList&) {
        self.currentDocumentWillBeDeallocated();
        return QVariant();
    });
    b.method("validateMenuItem:", [](D& self, const QVariantList& args) {
        auto* item = dynamic_cast<pf::MenuItem*>(pf::objectFromVariant(args.value(0)).get());
        // Anything that is not a menu item is reported as disabled.
        return QVariant(item ? self.validateMenuItem(*item) : false);
    });
    b.method("debug_makeFactoryLibrariesWritableAction:", [](D&, const QVariantList&) {
        PWXLibrary::setFactoryLibrariesWritable(true);
        return QVariant();
    });
    b.method("debug_logPenworkVersion:", [](D&, const QVariantList&) {
        const QString path = QCoreApplication::applicationFilePath();
        RVLog(kInfoEvent,
              QStringLiteral("Penwork Version: %1\nLoad Path: \"%2\"")
                  .arg(PWDrawing::penworkVersionString(), path.isEmpty() ? QStringLiteral("not found") : path));
        return QVariant();
    });
    // The symbol menus' "Manage Symbols..." item is sent here with no target; answering it
    // keeps the item enabled, though the sidebars took over what it once opened.
    b.method("manageSymbolsAction:", [](D&, const QVariantList&) { return QVariant(); });
}

VNQLAppDelegate::VNQLAppDelegate() = default;

VNQLAppDelegate::~VNQLAppDelegate()
{
    // Unregisters every observation for this object, so the notification center cannot call into a
    // destroyed delegate.
    pf::NotificationCenter::defaultCenter().removeObserver(this);
}

// --- The main menu ---------------------------------------------------------------------------

void VNQLAppDelegate::setFatalFailureHandlerForTesting(std::function<void(const QString&)> handler)
{
    fatalFailureHandler() = std::move(handler);
}

bool VNQLAppDelegate::isUserDebugModeFlags(unsigned modifierFlags)
{
    // Only the six modifier keys are kept; other flag bits are ignored. The result must be exactly
    // Shift plus Alt: Shift+Alt+Command gives false, and so does Shift alone.
    const unsigned held = modifierFlags
        & (pf::ShiftKeyMask | pf::ControlKeyMask | pf::AlternateKeyMask | pf::CommandKeyMask | pf::AlphaShiftKeyMask
           | pf::FunctionKeyMask);
    return held == (pf::ShiftKeyMask | pf::AlternateKeyMask);
}

bool VNQLAppDelegate::isUserDebugMode()
{
    return isUserDebugModeFlags(pf::Application::currentModifierFlags());
}

void VNQLAppDelegate::relaunch()
{
    pf::Error error;
    if (!pf::Application::shared()->relaunch({}, &error))
        RVLog(kInfoEvent, QStringLiteral("The app could not be relaunched. Error = $%1").arg(error.description()));
}

// --- Launching ---------------------------------------------------------------------------------

pf::Ref<PWStyleRegistry> VNQLAppDelegate::applicationWillReturnStyleRegistry()
{
    // Both the style registry and the symbol manager are served by the same shim object.
    return PWXLibraryRegistryShim::shim();
}

pf::Ref<PWStyleRegistry> VNQLAppDelegate::applicationWillReturnSymbolManager()
{
    return PWXLibraryRegistryShim::shim();
}

void VNQLAppDelegate::registerApplicationDefaults()
{
    const QString path = pf::Bundle::main().pathForResource(kDefaultsResourceName, QStringLiteral("plist"));
    pf::Error error;
    // An empty path means the defaults resource is missing. The log then names the resource, since
    // there is no path to show.
    if (path.isEmpty() || !pf::UserDefaults::standard().registerDefaultsFromFile(path, &error))
        RVLog(kInfoEvent,
              QStringLiteral("could not register the defaults from '%1': %2")
                  .arg(path.isEmpty() ? kDefaultsResourceName : path, error.description()));
}

void VNQLAppDelegate::applicationWillFinishLaunching(const pf::Notification&)
{
    // applicationOpenFile reads these two flags to learn whether a file arrived while launching.
    m_launching = true;
    m_openedFilesAtLaunch = false;
    // The first document controller made is the shared one.
    if (!pf::DocumentController::sharedIfMade()) {
        // Created before anything asks for DocumentController::shared(), so this subclass becomes
        // the shared controller, with the document types registered on it.
        m_documentController = std::make_shared<CartavelDocumentController>();
        RVCartavelDocument::registerDocumentTypes(*m_documentController);
    }
    RVLog(kInfoEvent,
          QStringLiteral("\n####################           Starting up....            #########################"));
    guardedStep("class aliases", [] {
        // Documents of earlier versions name these classes by their old names.
        const std::pair<const char*, const char*> aliases[] = {
            {"PWXGradientFill", "PWGradientFill"},
            {"PWXTaperedStrokeRasterizer", "PWXTaperedStroke"},
            {"PWXTaggedStrokeRasterizer", "PWXTaggedStroke"},
        };
        // Each old name is mapped to the current class, so the unarchiver can still rebuild
        // objects from documents that use the old name. A current class that cannot be found is
        // logged and skipped.
        for (const auto& [old, current] : aliases) {
            if (pf::Class* cls = pf::Class::named(QString::fromLatin1(current)))
                pf::KeyedUnarchiver::setClassForClassName(cls, QString::fromLatin1(old));
            else
                RVLog(
                    kInfoEvent,
                    QStringLiteral("no class %1 for the old name %2").arg(QLatin1String(current), QLatin1String(old)));
        }
    });
    guardedStep("desktop failures", [] {
        // A button that opens a web page or the file manager tells the user when the desktop
        // has no program for it, instead of doing nothing. The alert waits beside the work
        // rather than blocking it: nothing is lost if it is left open, or the program quits.
        pf::Workspace::shared().setFailureReporter([](const QString& message, const QString& information) {
            // Beside the main window, never inside another alert: an alert closed a moment
            // before would take this one with it as it goes.
            QWidget* owner = pf::Application::shared()->mainWindow();
            // When the main window is itself a message box, the alert is left without a parent.
            if (qobject_cast<QMessageBox*>(owner))
                owner = nullptr;
            auto* box = new QMessageBox(QMessageBox::Warning, QCoreApplication::applicationName(), message,
                                        QMessageBox::Ok, owner);
            box->setInformativeText(information);
            // Deletes itself on close and is non-modal, so nothing else needs to keep it or wait
            // on it.
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setWindowModality(Qt::NonModal);
            box->show();
            pf::PresentationHook::presented(box);
        });
    });
    guardedStep("default style", [] {
        PWStyle::setDefaultStyle(PWStyle::styleWithFillColour(pf::Color(QColor(QStringLiteral("#AAD0E5"))),
                                                              pf::Color(QColor(QStringLiteral("#333333")))));
    });
    guardedStep("extensions", [] {
        VNQLDrawingExtensions::install();
        PWDrawableObject::setNameProvider(VNQLPWDrawableNameProvider::sharedNameProvider());
    });
    // The size read-out is off unless the user turned it on in the preferences.
    pf::UserDefaults::standard().registerDefaults(
        {{PWDrawableObject::kDisplaysSizeInfoWhenDraggingDefaultsKey, false}});
    registerApplicationDefaults();
    // Before anything loads the item library: collections copied later would only be found at
    // the next launch, and the earlier default collection would arrive beside a new empty one.
    if (!isUserDebugMode())
        guardedStep("migration", [] { VNQLApplicationMigrator::migrateFromEarlierVersion(); });
    guardedStep("SVG thumbnails", [] {
        // Only set when a support folder exists, so the thumbnail cache is never pointed at an
        // empty path.
        const QString folder = supportFilePath(kSVGThumbnailsFolderName);
        if (!folder.isEmpty())
            PWSVGPreview::setSVGThumbnailsCacheFolder(folder);
    });
    PWTextShape::setAllowsGraphicStyle(false);
    PWTextPath::setAllowsGraphicStyle(false);
    PWDrawing::setDearchivingHelperClass(CVLDearchivingHelper::staticClass().name());
    PWDrawingView::setShouldCreateAutomaticDrawing(false);
    // Tools find a layer they can work on, unless the user chose otherwise.
    pf::UserDefaults::standard().registerDefaults({{PWToolController::kAutoActivateValidLayerDefaultsKey, true}});
    // Read after the defaults file is registered, so an unset user value takes the file's default.
    RVCartavelDocument::setDefaultQualityModulation(pf::UserDefaults::standard().boolForKey(kQualityModulationFlagKey));
    PWStyleRegistry::installFromApplicationDelegate();
    guardedStep("library", [] { PWXLibrary::initializeRegistry(); });

    // Only the self-installation check can abort the launch. The flag it sets later stops
    // applicationDidFinishLaunching from showing the template chooser, and stops an untitled file
    // from opening.
    try {
        performSelfInstallationIfNeeded(false);
    } catch (const std::exception& error) {
        m_launchAborted = true;
        const QString reason = QString::fromLocal8Bit(error.what());
        RVLog(kInfoEvent, QStringLiteral("launch aborted: %1").arg(reason));
        // A test handler receives the reason and the process keeps running. Otherwise a critical
        // alert is shown and the process exits with failure.
        if (fatalFailureHandler()) {
            fatalFailureHandler()(reason);
            return;
        }
        auto alert = std::make_shared<pf::Alert>();
        alert->setAlertStyle(pf::AlertStyle::Critical);
        alert->setMessageText(QObject::tr("Quillory cannot start."));
        alert->setInformativeText(reason);
        alert->runModal();
        pf::Application::exitProcess(EXIT_FAILURE);
    }
}

void VNQLAppDelegate::performSelfInstallationIfNeeded(bool reinstall)
{
    RVLog(kInfoEvent, QStringLiteral("checking for self installation..."));
    QString folder = supportFolderPath();
    // Without it nothing the user makes outside documents could be kept.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw pf::Exception(QStringLiteral("NSInternalInconsistencyException"),
                            QObject::tr("The folder for Quillory's own files could not be made (%1).")
                                .arg(folder.isEmpty() ? QObject::tr("no location") : folder));
    if (reinstall) {
        // After a reinstall removes the folder, the path is asked for again. When removal fails,
        // the old folder is kept and only logged.
        if (QDir(folder).removeRecursively())
            folder = supportFolderPath();
        else
            RVLog(kInfoEvent,
                  QStringLiteral("unable to reinstall at '%1', error = %2")
                      .arg(folder, QObject::tr("could not remove it")));
    }
    guardedStep("user templates", [] { RVCartavelDocument::userTemplatesURL(); });
    PWTextShape::setShowsTextOverflowIndicator(true);
    guardedStep("selection colours", [] {
        const QString path = pf::Bundle::main().pathForResource(kSelectionColorsName, pf::ColorList::kFileExtension);
        // A missing colour resource is not an error: the selection colours stay as they are.
        if (path.isEmpty())
            return;
        pf::Error error;
        pf::Ref<pf::ColorList> list = pf::ColorList::fromFile(kSelectionColorsName, path, &error);
        if (!list) {
            RVLog(kInfoEvent, QStringLiteral("could not read the selection colours: %1").arg(error.description()));
            return;
        }
        pf::ColorList::registerColorList(list);
        // Checked first, so the colour panel is not created just to attach a list.
        if (pf::ColorPanel::sharedExists())
            pf::ColorPanel::shared()->attachColorList(list);
        QStringList keys = list->allKeys();
        // Sorting by key gives the layers' selection colours a stable order that does not depend
        // on the list's own key order.
        std::sort(keys.begin(), keys.end());
        QList<QColor> colours;
        for (const QString& key : keys)
            colours.append(list->colorWithKey(key).qColor());
        PWLayer::setSelectionColours(colours);
    });
    guardedStep("saved dashes", [] {
        pf::Error error;
        // A null path from supportFilePath makes the restore fail, and that failure is logged like
        // any other.
        if (!PWStrokeDash::restoreRegisteredDashesFromFile(supportFilePath(kSavedDashesFileName), &error))
            RVLog(kInfoEvent, QStringLiteral("could not read the saved dashes: %1").arg(error.description()));
    });
}

void VNQLAppDelegate::registerCartavelTools()
{
    // Sets the tool's single-key shortcut before registering it. A rejected registration is only
    // logged, and the remaining tools are still registered.
    auto registered = [](const pf::Ref<PWDrawingTool>& tool, const QString& name, const char* key) {
        tool->setKeyboardEquivalent(QString::fromLatin1(key));
        if (!PWDrawingTool::registerDrawingTool(tool, name))
            RVLog(kInfoEvent, QStringLiteral("could not register the tool %1").arg(name));
    };
    registered(std::make_shared<PWXSymbolTool>(PWXSymbolMaster::defaultSymbolMaster()), kClipArtStampToolName, "y");
    registered(std::make_shared<PWXStylePickUpTool>(), kStyleDropperToolName, "d");
    // The zoom-out tool is an ordinary zoom tool with zoomsOut set.
    auto zoomOut = std::make_shared<PWZoomTool>();
    zoomOut->setZoomsOut(true);
    registered(zoomOut, kZoomOutToolName, "x");
    registered(std::make_shared<PWXPathCuttingTool>(), kPathCutterToolName, "u");

    // The standard polygon tool draws a five-pointed star.
    auto polygonTool = std::dynamic_pointer_cast<PWObjectCreationTool>(
        PWDrawingTool::drawingToolWithName(kPWStandardRegularPolygonPathToolName));
    // Changes the registered tool's prototype, so each new polygon is a five-pointed star with
    // inner radius 0.38. Nothing changes if the tool or its prototype has another type.
    if (auto star = polygonTool ? std::dynamic_pointer_cast<PWRegularPolygonPath>(polygonTool->prototype()) : nullptr) {
        star->setNumberOfSides(5);
        star->setStar(true);
        star->setInnerRadius(0.38);
    }
    // Command held over the drawing picks up a style with any tool.
    const QCursor dropper = PWXStylePickUpTool::dropperCursor();
    // Runs after the app's own tools are registered, so they get the dropper cursor for this
    // modifier too.
    for (const pf::Ref<PWDrawingTool>& tool : PWToolRegistry::shared().allTools())
        tool->setCursor(dropper, Qt::ControlModifier);
    RVLog(kInfoEvent, QStringLiteral("completed registering tools"));
}

void VNQLAppDelegate::applicationDidFinishLaunching(const pf::Notification&)
{
    m_launching = false;
    // After an aborted launch, the colour panel and template chooser are skipped, but tool
    // registration and palette setup below still run.
    if (!m_launchAborted) {
        guardedStep("colour panel", [] { pf::ColorPanel::shared()->setShowsAlpha(true); });
        if (willDisplayTemplateBrowserAtLaunch() && !m_openedFilesAtLaunch) {
            RVLog(kInfoEvent, QStringLiteral("will show template chooser at startup"));
            try {
                newDocumentFromTemplate({});
            } catch (const std::exception& error) {
                RVLog(kInfoEvent,
                      QStringLiteral("an exception occurred trying to show the template browser at launch: %1")
                          .arg(QString::fromLocal8Bit(error.what())));
            }
        }
    }
    RVLog(kInfoEvent, QStringLiteral("using storage class %1").arg(PWObjectOwnerLayer::storageClass().name()));
    // The style name provider is off while tools register and palette states are restored, and it
    // is turned on again afterwards.
    PWStyle::disableNameProvider();
    guardedStep("tools", [this] { registerCartavelTools(); });
    guardedStep("inspector states", [this] { restoreInspectorStates(); });
    guardedStep("tools palette", [] { CVLToolsController::sharedToolsController()->setEnabled(true); });
    // Seeds the C random generator once, from the current time.
    std::srand(unsigned(std::time(nullptr)));
    // A file the user named to start with comes up alone, with nothing in front of it.
    if (willDisplayWelcomeVideoAtLaunch() && !m_openedFilesAtLaunch) {
        pf::Weak<VNQLAppDelegate> weakSelf = weak<VNQLAppDelegate>();
        // Waits two seconds. Through the weak reference, a delegate already gone by then simply
        // shows nothing.
        QTimer::singleShot(2000, qApp, [weakSelf] {
            if (pf::Ref<VNQLAppDelegate> self = weakSelf.lock())
                self->perform(QStringLiteral("showWelcomeToQuillory:"), {QVariant()});
        });
    }
    PWStyle::enableNameProvider();
    // No document window at launch (a file that could not be read, the template chooser in its
    // place): the start window offers what to do.
    QuilloryStartWindow::updateSoon();
    RVLog(kInfoEvent, QStringLiteral("app finished launching"));
}

bool VNQLAppDelegate::applicationShouldOpenUntitledFile(pf::Application&)
{
    // No untitled document is opened after an aborted launch, or when another window takes its
    // place at launch.
    return !m_launchAborted && !willDisplayNonDocumentWindowAtLaunch();
}

bool VNQLAppDelegate::willDisplayTemplateBrowserAtLaunch() const
{
    return CVLTemplatePickerController::shouldDisplayTemplatePickerAtLaunch();
}

bool VNQLAppDelegate::willDisplayWelcomeVideoAtLaunch() const
{
    return QLRYVideoSplashController::shouldDisplayWelcomeVideoAtLaunch();
}

bool VNQLAppDelegate::applicationOpenFile(pf::Application&, const QString& path)
{
    // Only files that arrive during launch count. After launch, opening a file never changes the
    // flag.
    if (m_launching)
        m_openedFilesAtLaunch = true;
    // A library collection (or a zip archive of one) joins the library, after the user agrees;
    // it is no document.
    const QString suffix = QFileInfo(path).suffix();
    // Compares case-insensitively, so "Shapes.ZIP" is imported as a library collection like any
    // zip archive.
    if (suffix.compare(PWXLibrary::libraryExtension(), Qt::CaseInsensitive) == 0
        || suffix.compare(QStringLiteral("zip"), Qt::CaseInsensitive) == 0) {
        importLibraryCollection(path);
        return true;
    }
    // A file named on the command line or handed over by the desktop opens in its window, in
    // front of the others, where the user looks for it.
    pf::DocumentController* documents = pf::DocumentController::shared();
    // Opening is asynchronous, and the method answers true at once. A failure with an empty error
    // is not reported.
    documents->openDocumentWithContentsOfURL(
        QUrl::fromLocalFile(path), true,
        [documents](const pf::Ref<pf::Document>& document, bool, const pf::Error& error) {
            if (!document) {
                if (!error.isNull())
                    documents->presentError(error);
                return;
            }
            for (const auto& controller : document->windowControllers()) {
                if (QWidget* window = controller->window()) {
                    window->show();
                    window->raise();
                    window->activateWindow();
                }
            }
        });
    return true;
}

void VNQLAppDelegate::importLibraryCollection(const QString& path)
{
    PWXLibraryManagerWindowController::sharedLibraryManager()->confirmAndImportLibraryFile(path, true);
}

// --- Inspector states and the versions browser ------------------------------------------------

void VNQLAppDelegate::saveInspectorStates()
{
    CVLToolsController::saveToolsControllerState();
    PWXLibraryPickerPaletteController::saveLibraryPickerState();
}

void VNQLAppDelegate::restoreInspectorStates()
{
    CVLToolsController::restoreToolsControllerState();
    PWXLibraryPickerPaletteController::restoreLibraryPickerState();
}

void VNQLAppDelegate::willEnterVersionsBrowserWithDocument(RVCartavelDocument* document)
{
    RVLog(kStateEvent,
          QStringLiteral("entering versions, doc = %1, browser count=%2")
              .arg(document ? document->displayName() : QStringLiteral("(null)"))
              .arg(m_versionsBrowserCount));
    // A count below 1 means no browser is open: it is clamped to 0 and the palette states are
    // saved. Entering twice saves only on the first entry, leaving the count at 2.
    if (m_versionsBrowserCount < 1) {
        m_versionsBrowserCount = 0;
        saveInspectorStates();
    }
    ++m_versionsBrowserCount;
}

void VNQLAppDelegate::didExitVersionsBrowserWithDocument(RVCartavelDocument* document)
{
    RVLog(kStateEvent,
          QStringLiteral("exited versions, doc = %1, browser count=%2")
              .arg(document ? document->displayName() : QStringLiteral("(null)"))
              .arg(m_versionsBrowserCount));
    // Only the exit that takes the count from 1 (or less) restores the states: from 2, the first
    // exit leaves 1 and restores nothing, and the second exit restores.
    const qint64 before = m_versionsBrowserCount--;
    if (before <= 1)
        restoreInspectorStates();
}

// --- Terminating -----------------------------------------------------------------------------

void VNQLAppDelegate::applicationWillTerminate(const pf::Notification&)
{
    RVLog(
        kInfoEvent,
        QStringLiteral(
            "####################           Cartavel/Quillory will shut down....  bye.        #########################\n"));
    // Tool defaults and palette states are skipped after a reset, but the saved dashes are still
    // written.
    if (m_preferencesDiscarded) {
        // The user asked for the preferences to be forgotten: writing the running settings
        // back now would bring them all back at the next start.
        RVLog(kInfoEvent, QStringLiteral("preferences were reset: the tools' settings and panel states are not saved"));
    } else {
        guardedStep("tool defaults", [] { PWDrawingTool::saveDefaults(); });
    }
    guardedStep("saved dashes", [] {
        const QString path = supportFilePath(kSavedDashesFileName);
        pf::Error error;
        if (!path.isEmpty() && !PWStrokeDash::writeRegisteredDashesToFile(path, true, &error))
            RVLog(kInfoEvent, QStringLiteral("could not write the saved dashes: %1").arg(error.description()));
    });
    if (!m_preferencesDiscarded)
        guardedStep("inspector states", [this] { saveInspectorStates(); });
    // Always stored. After a reset, this writes the default value that
    // confirmAndDiscardApplicationPreferences set.
    pf::UserDefaults::standard().setBool(RVCartavelDocument::defaultQualityModulation(), kQualityModulationFlagKey);
}

// --- The main menu ---------------------------------------------------------------------------

namespace {

pf::Ref<pf::MenuItem> menuItem(const QString& title, const char* action, int tag = 0, const QString& key = {})
{
    // Tag 0 is the default. A key equivalent is set only when one is given.
    pf::Ref<pf::MenuItem> item = pf::MenuItem::make(title, QString::fromLatin1(action));
    item->setTag(tag);
    if (!key.isEmpty())
        item->setKeyEquivalent(QKeySequence(key));
    return item;
}

pf::Ref<pf::Menu> submenuWithTitle(pf::Menu& menu, const QString& title)
{
    // Returns the first item whose submenu has this exact title, or null when there is none.
    for (const pf::Ref<pf::MenuItem>& item : menu.items()) {
        if (item->submenu() && item->submenu()->title() == title)
            return item->submenu()->ref<pf::Menu>();
    }
    return nullptr;
}

} // namespace

void VNQLAppDelegate::loadMainMenu(pf::Application& application)
{
    pf::Ref<pf::MainMenu> menu = pf::MainMenu::makeStandard();
    QuilloryFileMenu::addDocumentItems(*menu);
    QuilloryDocumentMenus::addDocumentMenus(*menu);
    QuillorySidebarMenu::addSidebarItems(*menu);

    // Each addition depends on the standard menu having a menu with that title; a missing one is
    // skipped without error.
    if (pf::Menu* edit = menu->menuWithTitle(QObject::tr("Edit"))) {
        // Beside Preferences..., which the standard menu has.
        edit->addItem(menuItem(QObject::tr("&Reset Preferences\u2026"), "resetPreferences:"));
    }
    if (pf::Menu* window = menu->menuWithTitle(QObject::tr("Window"))) {
        window->addItem(pf::MenuItem::separator());
        window->addItem(menuItem(QObject::tr("&Tools"), "showToolPalette:", 0, QStringLiteral("Ctrl+Alt+T")));
        window->addItem(
            menuItem(QObject::tr("Library &Picker"), "showToolOptionsPalette:", 0, QStringLiteral("Ctrl+Alt+P")));
        window->addItem(menuItem(QObject::tr("&Library"), "showLibraryManager:", 0, QStringLiteral("Ctrl+Alt+B")));
        window->addItem(menuItem(QObject::tr("&Media Browser"), "showMediaBrowser:", 0, QStringLiteral("Ctrl+Alt+M")));
    }
    if (pf::Menu* help = menu->menuWithTitle(QObject::tr("Help"))) {
        // The standard menu has the guide's contents and the welcome window.
        help->addItem(pf::MenuItem::separator());
        help->addItem(menuItem(QObject::tr("User &Guide"), "openURLItemWithTagOfSender:", 23));
        help->addItem(menuItem(QObject::tr("&Learn Quillory"), "openURLItemWithTagOfSender:", 21));
        help->addItem(menuItem(QObject::tr("&Gallery"), "openURLItemWithTagOfSender:", 22));
        help->addItem(menuItem(QObject::tr("&Forum"), "openURLItemWithTagOfSender:", 1));
        help->addItem(menuItem(QObject::tr("&Newsletter"), "openURLItemWithTagOfSender:", 27));
        help->addItem(menuItem(QObject::tr("Quillory &Home Page"), "openURLItemWithTagOfSender:", 0));
        help->addItem(menuItem(QObject::tr("Send &Feedback\u2026"), "showUserFeedbackDialog:"));
        help->addItem(pf::MenuItem::separator());
        help->addItem(menuItem(QObject::tr("&About Quillory"), "cartavelAboutBox:"));
    }
    // The debug menu is always built here, and awakeFromNib removes it unless Shift and Alt alone
    // are held at that moment.
    pf::Ref<pf::Menu> debug = pf::Menu::make(kDebugMenuTitle);
    debug->addItem(
        menuItem(QObject::tr("Make Factory Libraries Writable"), "debug_makeFactoryLibrariesWritableAction:"));
    debug->addItem(menuItem(QObject::tr("Log Penwork Version"), "debug_logPenworkVersion:"));
    menu->addMenu(debug);

    // A fresh delegate is made for each main menu. It receives the layer menus and awakeFromNib
    // before it becomes the application's delegate, so the menus are wired up by the time it
    // starts answering.
    auto delegate = std::make_shared<VNQLAppDelegate>();
    if (pf::Menu* arrange = menu->menuWithTitle(QObject::tr("&Arrange")))
        delegate->setLayerMenus(submenuWithTitle(*arrange, QuilloryDocumentMenus::kActivateLayerMenuTitle),
                                submenuWithTitle(*arrange, QuilloryDocumentMenus::kMoveToLayerMenuTitle));
    delegate->awakeFromNib(*menu);
    application.setMainMenu(menu);
    application.setDelegate(delegate);
}

void VNQLAppDelegate::launch(pf::Application& application)
{
    QCoreApplication::setApplicationName(QStringLiteral("Quillory"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("quillory.org"));
    QCoreApplication::setApplicationVersion(
        pf::Bundle::main().objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString")).toString());
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quillory.Quillory"));
    const QString icon = pf::Bundle::main().pathForResource(QStringLiteral("quillory"), QStringLiteral("svg"));
    // Without the icon resource, the application keeps its default icon.
    if (!icon.isEmpty())
        application.setApplicationIconImage(QIcon(icon));
    loadMainMenu(application);
    // The program ends by Quit alone (or by closing the start window, which is Quit): closing
    // the last document window brings up the start window instead, so the user is never left
    // with palettes that have no menus, nor with a program that has no window at all.
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

void VNQLAppDelegate::awakeFromNib(pf::MainMenu& menu)
{
    if (!isUserDebugMode()) {
        if (pf::Menu* debug = menu.menuWithTitle(kDebugMenuTitle))
            menu.removeMenu(debug);
    }
    // Keeps a weak reference to the item with the clipping action; if several match, the last one
    // wins.
    if (pf::Menu* arrange = menu.menuWithTitle(QObject::tr("&Arrange"))) {
        for (const pf::Ref<pf::MenuItem>& item : arrange->items())
            if (item->action() == QuilloryDocumentMenus::kLayerClippingAction)
                m_layerClippingMenuItem = item;
    }
    if (pf::Ref<pf::MenuItem> item = m_layerClippingMenuItem.lock())
        item->setHidden(!pf::UserDefaults::standard().boolForKey(kLayerClippingMenuEnabledKey));
}

void VNQLAppDelegate::enableLayerClippingMenu(bool enabled)
{
    if (pf::Ref<pf::MenuItem> item = m_layerClippingMenuItem.lock())
        item->setHidden(!enabled);
    // The preference is stored even when no clipping item exists.
    pf::UserDefaults::standard().setBool(enabled, kLayerClippingMenuEnabledKey);
}

bool VNQLAppDelegate::layerClippingMenuEnabled() const
{
    pf::Ref<pf::MenuItem> item = m_layerClippingMenuItem.lock();
    // Reports false when there is no clipping item at all, whatever the preference says.
    return item && !item->isHidden();
}
