/*
 * Implements the drawing editor's document: it reads and writes its own packages, map packages,
 * flat drawings and pictures, keeps class-wide defaults in user defaults, manages templates, and
 * keeps a per-document style library. Reading starts in readFromURL, which records the folder
 * being read. The base class then calls readFromFileWrapper, which decodes the drawing archive on
 * the calling thread while a dearchiving notification drives a progress view, then installs the
 * contents on the main thread through installContents and setDrawing. Writing goes through
 * fileWrapperOfType and buildPackage, which collect the drawing archive, settings, window state
 * and export settings into an RVCartavelDocumentPackage. The progress fields are shared between
 * the reading thread and notification callbacks, so every access to them takes m_openingMutex.
 * Saving a template runs from the dialog and save-panel callbacks into writeTemplateToURL, which
 * builds the same package a normal save would.
 */
#include "app/RVCartavelDocument.h"

#include "app/CVLDearchivingHelper.h"
#include "app/CVLMouseLocationController.h"
#include "app/PWXMapScale.h"
#include "app/PWXMeasurement.h"
#include "app/RVCartavelDocumentPackage.h"
#include "app/VNQLDrawingWindowController.h"
#include "app/VNQLExportOperation.h"
#include "browsers/RVFolderEnumerator.h"
#include "browsers/RVLimitedSavePanel.h"
#include "drawing/PWDrawing+SlicesLayer.h"
#include "drawing/PWLayerGroup+Symbols.h"
#include "drawing/PWXSymbol.h"
#include "drawing/PWXSymbolMaster.h"
#include "drawing/VNQLSlicesLayer.h"
#include "frameworks/measurement/RVUnitLength.h"
#include "frameworks/penwork/archiving/PWClassObject.h"
#include "frameworks/penwork/layers/PWGridLayer.h"
#include "frameworks/penwork/layers/PWGuideLayer.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/support/RVLog.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "frameworks/penwork/view/PWDrawingScrollArea.h"
#include "frameworks/penwork/view/PWDrawingView.h"
#include "frameworks/penwork/view/PWRulerView.h"
#include "inspectors/VNQLTabView.h"
#include "library/PWXLibrary.h"
#include "library/PWXLibraryItem.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UndoManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Variant.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/PopUpButton.h"
#include "platform/ui/PrintInfo.h"
#include "platform/ui/SavePanel.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/SplitView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowController.h"
#include "platform/ui/WindowFrame.h"
#include "platform/ui/Workspace.h"
#include "widgets/FileManager+FindFolder.h"
#include "widgets/RVBasicDialogController.h"
#include "widgets/RVProgressController.h"
#include "widgets/RVProgressViewController.h"
#include "widgets/RVShadowClipView.h"
#include "widgets/RVSplitViewController.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QScopeGuard>
#include <QSet>

#include <chrono>
#include <cmath>
#include <exception>

// Binds action selector names and property names to members, so a string such as "zoomIn:"
// dispatched to the document reaches the matching method; each property pairs a getter with a
// setter, and the command actions are added by registerCommandActions at the end.
PF_DEFINE_CLASS(RVCartavelDocument, PWDrawingDocument)
{
    b.method("saveXMLAction:", &RVCartavelDocument::saveXMLAction);
    b.method("shareDocumentAction:", &RVCartavelDocument::shareDocumentAction);
    b.method("savePreviewAction:", &RVCartavelDocument::savePreviewAction);
    b.method("saveCopyAsTemplateAction:", &RVCartavelDocument::saveCopyAsTemplateAction);
    b.method("saveTemplateAction:", &RVCartavelDocument::saveTemplateAction);
    b.method("vectorizeImageSelection:", &RVCartavelDocument::vectorizeImageSelection);
    b.method("exportAction:", &RVCartavelDocument::exportAction);
    b.method("openDrawingSizePanel:", &RVCartavelDocument::openDrawingSizePanel);
    b.method("openGridSettingsPanel:", &RVCartavelDocument::openGridSettingsPanel);
    // The lambda unpacks the argument list itself: with no first argument the preferred source is
    // -1.
    b.method("showExportDialogWithPreferredSource:", [](RVCartavelDocument& document, const QVariantList& arguments) {
        document.showExportDialogWithPreferredSource(arguments.value(0, -1).toInt());
        return QVariant();
    });
    b.method("selectTextTabAction:", &RVCartavelDocument::selectTextTabAction);
    b.method("selectLayersTabAction:", &RVCartavelDocument::selectLayersTabAction);
    b.method("selectGeometryTabAction:", &RVCartavelDocument::selectGeometryTabAction);
    b.method("selectStyleTabAction:", &RVCartavelDocument::selectStyleTabAction);
    b.method("selectAttributesTabAction:", &RVCartavelDocument::selectAttributesTabAction);
    b.method("toggleSidebarsAction:", &RVCartavelDocument::toggleSidebarsAction);
    b.method("toggleLeftSidebarAction:", &RVCartavelDocument::toggleLeftSidebarAction);
    b.method("toggleRightSidebarAction:", &RVCartavelDocument::toggleRightSidebarAction);
    b.method("toggleLayersListVisible:", &RVCartavelDocument::toggleLayersListVisible);
    b.method("performZoom:", &RVCartavelDocument::performZoom);
    b.method("zoomIn:", &RVCartavelDocument::zoomIn);
    b.method("zoomOut:", &RVCartavelDocument::zoomOut);
    b.method("zoomToActualSize:", &RVCartavelDocument::zoomToActualSize);
    b.method("zoomFitInWindow:", &RVCartavelDocument::zoomFitInWindow);
    b.method("group:", &RVCartavelDocument::group);
    b.method("ungroup:", &RVCartavelDocument::ungroup);
    b.method("toggleFullScreen:", &RVCartavelDocument::toggleFullScreen);
    b.property("layersSidebarVisible", &RVCartavelDocument::layersSidebarVisible,
               &RVCartavelDocument::setLayersSidebarVisible);
    b.property("mapScale", &RVCartavelDocument::mapScale, &RVCartavelDocument::setMapScale);
    b.property("unitDisplayOption", &RVCartavelDocument::unitDisplayOption, &RVCartavelDocument::setUnitDisplayOption);
    b.property("prescale", &RVCartavelDocument::prescale, &RVCartavelDocument::setPrescale);
    // Only a getter is bound, so savesXML is read-only through the property interface; the check
    // box changes it through saveXMLAction instead.
    b.property("savesXML", &RVCartavelDocument::savesXML);
    b.property("savesPreview", &RVCartavelDocument::savesPreview, &RVCartavelDocument::setSavesPreview);
    RVCartavelDocument::registerCommandActions(b);
}

namespace {

// The default page: 64 cm by 48 cm.
const QSizeF kFallbackDrawingSize(1814.1732283464569, 1360.6299212598428);
// Process-wide and never written to user defaults, so every launch starts with quality modulation
// off until setDefaultQualityModulation is called.
bool g_defaultQualityModulation = false;

// File-local tr uses the same translation context as the kind lambda in registerDocumentTypes, so
// all strings in this file share one context.
QString tr(const char* text)
{
    return QCoreApplication::translate("RVCartavelDocument", text);
}

// Steady clock readings have no fixed epoch, so only the difference of two calls means anything;
// decodeWithProgress subtracts two of them to get the time a file took to open.
double secondsNow()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Every error this document reports itself carries kErrorDomain, so callers can tell them apart
// from framework errors by domain and code.
pf::Error cartavelError(int code, const QVariantMap& info = {})
{
    return pf::Error(RVCartavelDocument::kErrorDomain, code, info);
}

// Runs `work` on the main thread and waits: the document's model is a main-thread object, so
// a read on a worker thread installs what it decoded there.
void onMainThread(const std::function<void()>& work)
{
    // Without an application instance there is no event loop to post to, and a blocking queued
    // call made from the main thread would wait on itself, so both cases run the work inline.
    if (pf::RunLoop::isMainThread() || !QCoreApplication::instance()) {
        work();
        return;
    }
    // BlockingQueuedConnection holds the worker until the main thread has run the work, so values
    // the work writes by reference are set when this returns.
    QMetaObject::invokeMethod(QCoreApplication::instance(), work, Qt::BlockingQueuedConnection);
}

// Seventeen significant digits let any double be read back unchanged; QSizeF(100, 50) becomes
// "{100, 50}", the form sizeFromString parses.
QString sizeString(const QSizeF& size)
{
    return QStringLiteral("{%1, %2}").arg(size.width(), 0, 'g', 17).arg(size.height(), 0, 'g', 17);
}

QSizeF sizeFromString(const QString& text)
{
    QString inner = text.trimmed();
    // Braces are removed wherever they occur, not only at the ends, so "{{10}, 20}" still reads as
    // 10 by 20.
    inner.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    const QStringList parts = inner.split(QLatin1Char(','));
    if (parts.size() != 2)
        return {};
    bool okW = false;
    bool okH = false;
    const double w = parts[0].trimmed().toDouble(&okW);
    const double h = parts[1].trimmed().toDouble(&okH);
    if (!okW || !okH || !std::isfinite(w) || !std::isfinite(h) || w < 0 || h < 0)
        return {};
    return QSizeF(w, h);
}

// A whole path, "~" expanded and cleaned, as a list of components for comparison.
QStringList pathComponents(const QString& path)
{
    QString expanded = path;
    if (expanded == QStringLiteral("~") || expanded.startsWith(QStringLiteral("~/")))
        expanded.replace(0, 1, QDir::homePath());
    return QDir::cleanPath(expanded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// Whether `path` lies inside `folder` (or is it), comparing whole components without regard to
// letter case.
bool pathLiesInside(const QString& path, const QString& folder)
{
    const QStringList inner = pathComponents(path);
    const QStringList outer = pathComponents(folder);
    // An empty folder path would match everything, so it matches nothing instead.
    if (outer.isEmpty() || inner.size() < outer.size())
        return false;
    for (int i = 0; i < outer.size(); ++i)
        if (inner[i].compare(outer[i], Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

// A boolean or number; anything else counts as missing.
std::optional<QVariant> numberValue(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    if (!pf::isNumber(value))
        return std::nullopt;
    return value;
}

// An empty result is how isValidWindowState learns that a map cannot be written as an XML property
// list.
QByteArray serialisedPlist(const QVariant& value, pf::Error* error)
{
    return pf::PropertyList::data(value, pf::PropertyListFormat::XML, error);
}

} // namespace

// --- Construction -------------------------------------------------------------------------------

RVCartavelDocument::RVCartavelDocument()
{
    // Unit registration happens once per process no matter how many documents are made.
    registerRulerUnits();
    observeCommandNotifications();
}

void RVCartavelDocument::registerRulerUnits()
{
    // call_once makes the registration run once even if two documents are constructed on different
    // threads at the same time.
    static std::once_flag once;
    std::call_once(once, [] {
        PWRulerView::registerUnit(PWXMeasurement::unitsStringForMeasure(PWXMeasurement::kImperialSystem, 1),
                                  PWXMeasurement::abbreviationForMeasure(PWXMeasurement::kImperialSystem, 1), 72.0,
                                  {2.0}, {0.5});
        // 28.346456692913 is points per centimetre, 72 / 2.54, just as 72.0 above is points per
        // inch.
        PWRulerView::registerUnit(PWXMeasurement::unitsStringForMeasure(PWXMeasurement::kMetricSystem, 10),
                                  PWXMeasurement::abbreviationForMeasure(PWXMeasurement::kMetricSystem, 10),
                                  28.346456692913, {2.0}, {0.5, 0.2});
    });
}

RVCartavelDocument::~RVCartavelDocument()
{
    // The library and its substitution observer go first; if close already removed them,
    // removeTemporaryDocumentLibrary finds nothing to do.
    removeTemporaryDocumentLibrary();
    stopObservingFileOpening();
    auto& center = pf::NotificationCenter::defaultCenter();
    // Each token stored in m_drawingObservations is removed here, so no notification reaches a
    // destroyed document.
    for (quint64 token : m_drawingObservations)
        center.removeObserver(token);
    if (m_fileOpenProgress)
        m_fileOpenProgress->endProgress();
    detachWindow();
}

// setFileURL ignores any URL whose lowercased suffix is in this list, so a document opened from a
// picture or SVG never takes that file as its own and a save asks for a new location.
QStringList RVCartavelDocument::fileTypesForcingUntitledDocument()
{
    return {QStringLiteral("svg"), QStringLiteral("svgb"), QStringLiteral("jpg"),  QStringLiteral("jpeg"),
            QStringLiteral("gif"), QStringLiteral("tif"),  QStringLiteral("tiff"), QStringLiteral("png")};
}

bool RVCartavelDocument::isPackageType(const QString& type)
{
    // The native extension is accepted as well as the type name because some callers pass the
    // extension as the type (see setFileType).
    return type == kNativeType || type == kMapType || type == nativeFileExtension();
}

void RVCartavelDocument::registerDocumentTypes(pf::DocumentController& controller)
{
    const QString documentClass = staticClass().name();
    auto kind = [](const char* name) { return QCoreApplication::translate("RVCartavelDocument", name); };
    // Only the native type is registered with the Editor role; every other type, map packages
    // included, is opened for viewing.
    controller.registerDocumentType({kNativeType,
                                     {nativeFileExtension()},
                                     pf::DocumentTypeRole::Editor,
                                     documentClass,
                                     true,
                                     kind("Quillory drawings")});
    controller.registerDocumentType(
        {kMapType, {kMapExtension}, pf::DocumentTypeRole::Viewer, documentClass, true, kind("Cartavel maps")});
    controller.registerDocumentType({kPWDrawingDocumentType,
                                     {QStringLiteral("drawing")},
                                     pf::DocumentTypeRole::Viewer,
                                     documentClass,
                                     false,
                                     kind("Penwork drawings")});
    controller.registerDocumentType({kSVGType,
                                     {QStringLiteral("svg"), QStringLiteral("svgb")},
                                     pf::DocumentTypeRole::Viewer,
                                     documentClass,
                                     false,
                                     kind("SVG images")});
    controller.registerDocumentType(
        {kImageType,
         {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("gif"),
          QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("bmp")},
         pf::DocumentTypeRole::Viewer,
         documentClass,
         false,
         kind("Pictures")});
    // Both package extensions are registered with the file manager as well as with the controller.
    pf::FileManager::registerPackageExtension(nativeFileExtension());
    pf::FileManager::registerPackageExtension(kMapExtension);
}

bool RVCartavelDocument::initWithType(const QString& type, pf::Error* error)
{
    // Only the two package types can be made new and empty; asking for a picture or SVG type fails
    // with kErrorException.
    if (type != kNativeType && type != kMapType)
        return pf::fail(error, cartavelError(kErrorException));
    if (!PWDrawingDocument::initWithType(type, error))
        return false;
    prepareUsingDefaultSettings();
    if (pf::Ref<PWDrawing> drawing = this->drawing()) {
        pf::UndoRegistrationDisabled noUndo(undoManagerOrNull());
        // Whatever margins the defaults gave, a new document's drawing ends with zero margins, and
        // no undo action records the change.
        drawing->setMargins(0, 0, 0, 0);
    }
    return true;
}

// --- Class-wide settings --------------------------------------------------------------------------

int RVCartavelDocument::defaultUnitDisplayOption()
{
    return int(pf::UserDefaults::standard().integerForKey(kDefaultUnitDisplayOptionDefault));
}

void RVCartavelDocument::setDefaultUnitDisplayOption(int option)
{
    pf::UserDefaults::standard().setInteger(option, kDefaultUnitDisplayOptionDefault);
}

bool RVCartavelDocument::defaultPaperMarginsVisible()
{
    return pf::UserDefaults::standard().boolForKey(kDefaultPaperMarginsVisibleDefault);
}

void RVCartavelDocument::setDefaultPaperMarginsVisible(bool visible)
{
    pf::UserDefaults::standard().setBool(visible, kDefaultPaperMarginsVisibleDefault);
}

// A stored size that is unreadable or has zero area gives the fallback: "{0, 500}" parses but
// isEmpty is true, so the 64 by 48 cm page is used.
QSizeF RVCartavelDocument::defaultDrawingSize()
{
    const QSizeF stored = sizeFromString(pf::UserDefaults::standard().stringForKey(kDefaultSizeDefault));
    return stored.isEmpty() ? kFallbackDrawingSize : stored;
}

void RVCartavelDocument::setDefaultDrawingSize(const QSizeF& size)
{
    pf::UserDefaults::standard().setObject(sizeString(size), kDefaultSizeDefault);
}

// Written as "{{x, y}, {w, h}}" with QString::arg's default format, six significant digits, so a
// margin of 0.1234567 is stored as 0.123457.
void RVCartavelDocument::setDefaultDrawingMargins(const QRectF& margins)
{
    pf::UserDefaults::standard().setObject(QStringLiteral("{{%1, %2}, {%3, %4}}")
                                               .arg(margins.x())
                                               .arg(margins.y())
                                               .arg(margins.width())
                                               .arg(margins.height()),
                                           kDefaultMarginsDefault);
}

pf::Ref<PWXMapScale> RVCartavelDocument::defaultDrawingScale()
{
    // The scale is kept as keyed-archive bytes; a value of another type, or bytes that do not
    // unarchive as a PWXMapScale, fall back to the default scale.
    const QVariant stored = pf::UserDefaults::standard().objectForKey(kDefaultDrawingScaleDefault);
    if (stored.typeId() == QMetaType::QByteArray)
        if (auto scale = pf::KeyedUnarchiver::unarchiveObjectOfClass<PWXMapScale>(stored.toByteArray()))
            return scale;
    return PWXMapScale::defaultScale();
}

void RVCartavelDocument::setDefaultDrawingScale(const pf::Ref<PWXMapScale>& scale)
{
    // A null scale leaves the stored value as it was rather than clearing it.
    if (!scale)
        return;
    pf::UserDefaults::standard().setObject(pf::KeyedArchiver::archivedData(scale), kDefaultDrawingScaleDefault);
}

pf::Ref<RVUnitLength> RVCartavelDocument::defaultDrawingUnits()
{
    const QVariant stored = pf::UserDefaults::standard().objectForKey(kDefaultDrawingUnitsDefault);
    if (stored.typeId() == QMetaType::QByteArray)
        if (auto units = pf::KeyedUnarchiver::unarchiveObjectOfClass<RVUnitLength>(stored.toByteArray()))
            return units;
    return RVUnitLength::centimeters();
}

void RVCartavelDocument::setDefaultDrawingUnits(const pf::Ref<RVUnitLength>& units)
{
    if (!units)
        return;
    pf::UserDefaults::standard().setObject(pf::KeyedArchiver::archivedData(units), kDefaultDrawingUnitsDefault);
}

double RVCartavelDocument::defaultPrescale()
{
    const double stored = pf::UserDefaults::standard().doubleForKey(kDefaultPrescaleDefault);
    // A stored 0, a negative value or a NaN all give 1.0, so callers always get a usable positive
    // factor.
    return std::isfinite(stored) && stored > 0.0 ? stored : 1.0;
}

void RVCartavelDocument::setDefaultPrescale(double prescale)
{
    pf::UserDefaults::standard().setDouble(prescale, kDefaultPrescaleDefault);
}

QUrl RVCartavelDocument::defaultDocumentSaveURL()
{
    // The stored URL is used only if it still names an existing local folder; otherwise the
    // Documents folder is looked up and created if needed.
    const QUrl stored = pf::UserDefaults::standard().URLForKey(kDefaultDocumentSavingURLDefault);
    if (stored.isLocalFile() && QFileInfo(stored.toLocalFile()).isDir())
        return stored;
    pf::Error error;
    const QString documents =
        pf::FileManager::defaultManager().URLForDirectory(pf::FileManager::SearchPath::Documents, {}, true, &error);
    if (documents.isEmpty()) {
        RVLog(kFileEvent,
              QStringLiteral("%1 unable to determine default document location. Error = %2")
                  .arg(QStringLiteral("RVCartavelDocument"), error.description()));
        // When neither works the empty URL is returned and the reason is only logged.
        return {};
    }
    return QUrl::fromLocalFile(documents);
}

void RVCartavelDocument::setDefaultDocumentSaveURL(const QUrl& url)
{
    pf::UserDefaults::standard().setURL(url, kDefaultDocumentSavingURLDefault);
}

bool RVCartavelDocument::defaultQualityModulation()
{
    return g_defaultQualityModulation;
}

void RVCartavelDocument::setDefaultQualityModulation(bool enabled)
{
    g_defaultQualityModulation = enabled;
    // Existing documents pick the new value up at once; drawings installed later get it in
    // setDrawing. If the shared controller has not been made yet there are no documents to update.
    if (pf::DocumentController* controller = pf::DocumentController::sharedIfMade())
        for (const auto& document : controller->documents())
            if (auto* drawingDocument = dynamic_cast<PWDrawingDocument*>(document.get()))
                if (pf::Ref<PWDrawing> drawing = drawingDocument->drawing())
                    drawing->setDynamicQualityModulationEnabled(enabled);
}

// --- Defaults, drawing installation --------------------------------------------------------------

void RVCartavelDocument::prepareUsingDefaultSettings()
{
    // Applying defaults is not a user edit, so nothing here lands on the undo stack.
    pf::UndoRegistrationDisabled noUndo(undoManagerOrNull());
    // Goes through the setter, which redraws and posts the display-unit notification if the option
    // actually changes.
    setUnitDisplayOption(defaultUnitDisplayOption());
    pf::Ref<pf::PrintInfo> info;
    const QVariant stored = pf::UserDefaults::standard().objectForKey(kDefaultPrintInfoDefault);
    if (stored.typeId() == QMetaType::QByteArray)
        info = pf::KeyedUnarchiver::unarchiveObjectOfClass<pf::PrintInfo>(stored.toByteArray());
    // A stored page layout that fails to unarchive is treated the same as none.
    if (!info) {
        // No page layout chosen yet: print as close to the paper's edges as the printer can.
        info = std::static_pointer_cast<pf::PrintInfo>(pf::PrintInfo::sharedPrintInfo()->copy());
        const QMarginsF printable = info->paperMargins();
        info->setTopMargin(printable.top());
        info->setLeftMargin(printable.left());
        info->setBottomMargin(printable.bottom());
        info->setRightMargin(printable.right());
    }
    // The print info comes before the map scale; setMapScale posts its will/did change
    // notifications immediately.
    setPrintInfo(info);
    setMapScale(defaultDrawingScale());
    m_paperMarginsShouldBeShown = defaultPaperMarginsVisible();
    // Prescale resets to 1.0 directly; defaultPrescale is not read here.
    m_prescale = 1.0;
}

pf::Ref<PWDrawing> RVCartavelDocument::makeDefaultDrawing()
{
    // The drawing's own undo manager is switched off too, since these property changes would
    // otherwise record on it.
    pf::Ref<PWDrawing> drawing = PWDrawingDocument::makeDefaultDrawing();
    pf::UndoRegistrationDisabled noUndo(drawing->undoManager());
    drawing->setUnits(defaultDrawingUnits());
    drawing->setDrawingSize(defaultDrawingSize());
    const QRectF margins = defaultDrawingMargins();
    drawing->setMargins(margins.x(), margins.y(), margins.width(), margins.height());
    // The grid layer is named and locked so it cannot be edited as ordinary content.
    if (pf::Ref<PWGridLayer> grid = drawing->gridLayer()) {
        grid->setLayerName(tr("Graph Paper"));
        grid->setLocked(true);
    }
    if (pf::Ref<PWGuideLayer> guides = drawing->guideLayer()) {
        // Guides dragged outside the drawing's interior are deleted; the rectangle is taken from
        // the interior after the margins above are set.
        guides->setGuideDeletionRect(drawing->interior());
        guides->setSelectionColour(QColor(Qt::cyan));
    }
    // A new drawing always gets a slices layer; setDrawing adds one to drawings that arrive
    // without it.
    drawing->addLayer(std::make_shared<VNQLSlicesLayer>());
    return drawing;
}

void RVCartavelDocument::setDrawing(const pf::Ref<PWDrawing>& drawing)
{
    // Without a drawing there is nothing to install, and the current one stays.
    if (!drawing)
        return;
    pf::UndoRegistrationDisabled noUndo(undoManagerOrNull());
    // Installing the drawing gives it the document's undo manager; its own must outlive the
    // guard that switched it off.
    pf::Ref<pf::Object> drawingUndo;
    // Taking a reference before the guard keeps the drawing's undo manager alive for as long as
    // noDrawingUndo points at it.
    if (drawing->undoManager())
        drawingUndo = drawing->undoManager()->ref();
    pf::UndoRegistrationDisabled noDrawingUndo(drawing->undoManager());
    // A drawing read from a file without a slices layer gets a new one, so every installed drawing
    // has exactly the layer the slice tools expect.
    pf::Ref<VNQLSlicesLayer> slices = slicesLayer(*drawing);
    if (!slices) {
        slices = std::make_shared<VNQLSlicesLayer>();
        drawing->addLayer(slices);
    }
    // The slices layer shows only while it is the active layer: a drawing saved with it active
    // opens with it active, and so shown.
    slices->setVisible(drawing->activeLayer() == slices);

    // The window's view is found through the drawing it shows: ask before it is replaced.
    PWDrawingView* view = mainView();
    PWDrawingDocument::setDrawing(drawing);
    // The drawing's layer name follows the window's title; setDisplayName and
    // nameDrawingAfterDocument keep it in step later.
    drawing->setLayerName(displayName());
    drawing->setDynamicQualityModulationEnabled(defaultQualityModulation());
    // An empty QColor is passed, replacing whatever selection colour the drawing arrived with.
    drawing->setSelectionColour(QColor());
    // A drawing read again (Revert to Saved) shows in the open window too.
    if (view)
        view->setDrawing(drawing);
    // Tab controllers hold the drawing too, so they are pointed at the new one after the base
    // class installed it.
    applyDrawingToTabControllers();
}

void RVCartavelDocument::setDisplayName(const QString& name)
{
    // The drawing's row in the layers panel is renamed without an undo action, since a rename from
    // saving is not an edit.
    PWDrawingDocument::setDisplayName(name);
    if (pf::Ref<PWDrawing> drawing = this->drawing()) {
        pf::UndoRegistrationDisabled noUndo(drawing->undoManager());
        drawing->setLayerName(displayName());
    }
}

QString RVCartavelDocument::documentStyleCategoryName() const
{
    return tr("From Opened Files");
}

const pf::Class& RVCartavelDocument::classOfDefaultDrawingLayer() const
{
    return PWObjectDrawingLayer::staticClass();
}

pf::Ref<RVCartavelDocument> RVCartavelDocument::documentWithDrawing(const pf::Ref<PWDrawing>& drawing, bool display)
{
    return documentWithDrawing(drawing, display, nullptr, QRectF());
}

pf::Ref<RVCartavelDocument> RVCartavelDocument::documentWithDrawing(const pf::Ref<PWDrawing>& drawing, bool display,
                                                                    RVCartavelDocument* originalDocument, const QRectF&)
{
    // A null drawing is a programming error here, not a reading failure.
    PF_ASSERT(drawing != nullptr, "invalid drawing, can't be nil");
    pf::DocumentController* controller = pf::DocumentController::shared();
    pf::Error error;
    auto document =
        std::dynamic_pointer_cast<RVCartavelDocument>(controller->makeUntitledDocumentOfType(kNativeType, &error));
    if (!document) {
        RVLog(kFileEvent, QStringLiteral("the document could not be created. error=%1").arg(error.description()));
        return nullptr;
    }
    document->setDrawing(drawing);
    // The native extension is passed, and the setFileType override turns it into kNativeType.
    document->setFileType(nativeFileExtension());
    // Marking the change as done makes the new document count as edited, so closing it asks
    // whether to save.
    document->updateChangeCount(pf::DocumentChangeType::Done);
    if (originalDocument && originalDocument->mapScale())
        document->setMapScale(std::static_pointer_cast<PWXMapScale>(originalDocument->mapScale()->copy()));
    // The document is added to the controller before any window is made, so it appears among the
    // open documents even when display is false.
    controller->addDocument(document);
    if (display) {
        document->makeWindowControllers();
        document->showWindows();
    }
    return document;
}

// --- Map scale and units ---------------------------------------------------------------------------

void RVCartavelDocument::setMapScale(const pf::Ref<PWXMapScale>& scale)
{
    // Equal non-null scales change nothing: no undo action and no notifications; a null scale is
    // never treated as equal, so setting null again still registers and posts.
    if (scale && m_mapScale && scale->isEqualToMapScale(m_mapScale.get()))
        return;
    pf::UndoManager* manager = undoManagerOrNull();
    if (manager) {
        const pf::Ref<PWXMapScale> previous = m_mapScale;
        // The undo closure calls setMapScale again, so undoing registers the opposite change as a
        // redo.
        manager->registerUndo(this, [this, previous] { setMapScale(previous); });
    }
    auto& center = pf::NotificationCenter::defaultCenter();
    // Observers get the will notification while m_mapScale still holds the old scale and the did
    // notification after the new one is in place.
    center.post(kMapScaleWillChangeNotification, this);
    m_mapScale = scale;
    center.post(kMapScaleDidChangeNotification, this);
    // The action name is set only for a fresh user change, not while undoing or redoing or with
    // registration switched off as in prepareUsingDefaultSettings.
    if (manager && !manager->isUndoing() && !manager->isRedoing() && manager->isUndoRegistrationEnabled())
        manager->setActionName(tr("Change Map Scale"));
    RVLog(kStateEvent,
          QStringLiteral("set map scale = %1").arg(scale ? scale->description() : QStringLiteral("(nil)")));
}

void RVCartavelDocument::setUnitDisplayOption(int option)
{
    // Setting the same option again does not redraw or notify.
    if (option == m_unitDisplayOption)
        return;
    m_unitDisplayOption = option;
    if (pf::Ref<PWDrawing> drawing = this->drawing())
        drawing->setNeedsDisplay(true);
    pf::NotificationCenter::defaultCenter().post(kDisplayUnitOptionsChangedNotification, this);
}

void RVCartavelDocument::setPrescale(double prescale)
{
    // Non-finite, zero and negative values become 1.0, the same rule as defaultPrescale.
    m_prescale = std::isfinite(prescale) && prescale > 0.0 ? prescale : 1.0;
}

QVariantMap RVCartavelDocument::documentAuxiliaryInfo() const
{
    QVariantMap info{
        {kPaperMarginsVisibleKey, paperMarginsVisible()},  {kUnitDisplayOptionKey, m_unitDisplayOption},
        {kLayerSideBarVisibleKey, layersSidebarVisible()}, {kMainContentIsXMLKey, m_saveXML},
        {kPrescaleKey, double(float(m_prescale))},
    };
    const QString version = pf::Bundle::main().objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion")).toString();
    // The version entry is left out entirely when the bundle has none.
    if (!version.isEmpty())
        info.insert(kVersionKey, version);
    return info;
}

void RVCartavelDocument::setDocumentAuxiliaryInfo(const QVariantMap& info)
{
    // Missing keys or values that are not numbers give false, 0 and 1.0, the same values a new
    // document has apart from the paper-margins default.
    m_paperMarginsShouldBeShown = numberValue(info, kPaperMarginsVisibleKey).value_or(false).toBool();
    // Through the setter, so a changed option redraws the drawing and posts the display-unit
    // notification.
    setUnitDisplayOption(int(numberValue(info, kUnitDisplayOptionKey).value_or(0).toLongLong()));
    m_saveXML = numberValue(info, kMainContentIsXMLKey).value_or(false).toBool();
    const double prescale = double(numberValue(info, kPrescaleKey).value_or(0.0).toFloat());
    m_prescale = std::isfinite(prescale) && prescale > 0.0 ? prescale : 1.0;
}

void RVCartavelDocument::saveXMLAction(const QVariant& sender)
{
    // The save panel's check box passes its toggled state as sender, so the next save writes XML
    // exactly while it is ticked.
    m_saveXML = pf::variantToBool(sender);
}

void RVCartavelDocument::savePreviewAction(const QVariant& sender)
{
    m_savePreview = pf::variantToBool(sender);
}

// --- Window state -----------------------------------------------------------------------------------

bool RVCartavelDocument::isValidWindowState(const QVariant& state)
{
    // A valid state is a non-empty map whose "left_sidebar" and "right_sidebar" entries are
    // non-empty maps and whose "splits" entry, if present, is a map; {"left_sidebar": {}} fails.
    if (state.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap map = state.toMap();
    if (map.isEmpty())
        return false;
    for (const QString& key : {QStringLiteral("left_sidebar"), QStringLiteral("right_sidebar")}) {
        const QVariant side = map.value(key);
        if (side.typeId() != QMetaType::QVariantMap || side.toMap().isEmpty())
            return false;
    }
    if (map.contains(QStringLiteral("splits"))
        && map.value(QStringLiteral("splits")).typeId() != QMetaType::QVariantMap)
        return false;
    // A state the package cannot write back (a string with control characters, say, read from
    // a damaged binary entry) would be lost silently at the next save: it counts as damaged.
    return !serialisedPlist(map, nullptr).isEmpty();
}

void RVCartavelDocument::setWindowRestorationState(const QVariantMap& state)
{
    // An invalid state is stored as an empty map, so restorableStateInfo then builds a fresh one
    // from the window.
    m_windowRestorationState = isValidWindowState(state) ? state : QVariantMap();
}

QVariantMap RVCartavelDocument::restorableStateInfo() const
{
    // Without a window (or before its tabs are made) the state read is carried through.
    if (!m_sidebarTabView || !m_rightHandSidebarTabView || !m_windowRestorationState.isEmpty())
        return m_windowRestorationState;
    QVariantMap state;
    const QVariantMap left = m_sidebarTabView->restorableStateInfo();
    if (!left.isEmpty())
        state.insert(kLeftSidebarIdentifier, left);
    const QVariantMap right = m_rightHandSidebarTabView->restorableStateInfo();
    if (!right.isEmpty())
        state.insert(kRightSidebarIdentifier, right);
    if (m_splitViewController) {
        const QVariantMap splits = m_splitViewController->restorableStateInfo();
        if (!splits.isEmpty())
            state.insert(kSplitsKey, splits);
    }
    // The window comes back at the size and place the user gave it.
    if (m_window && !state.isEmpty())
        state.insert(kWindowFrameKey, pf::WindowFrame::stringWithSavedFrame(m_window));
    return state;
}

void RVCartavelDocument::restoreStateFromPreference()
{
    QVariantMap state = pf::UserDefaults::standard().dictionaryForKey(kDefaultRestorableStateDefault);
    // New windows take their size from the drawing, not from the last window.
    state.remove(kWindowFrameKey);
    setWindowRestorationState(state);
}

// --- Export -----------------------------------------------------------------------------------------

void RVCartavelDocument::setExportOperation(const pf::Ref<VNQLExportOperation>& operation)
{
    m_exportOperation = operation;
}

pf::Ref<VNQLExportOperation> RVCartavelDocument::exportOperationForExport()
{
    // The operation is made on first use and kept, so settings chosen in one export dialog are
    // there the next time.
    if (!m_exportOperation)
        m_exportOperation = std::make_shared<VNQLExportOperation>();
    // The drawing is set on every call because setDrawing may have replaced it since the operation
    // was made.
    m_exportOperation->setDrawing(drawing());
    // A saved document's files are named after it until the user names them otherwise.
    const QString root = m_exportOperation->fileNameRoot();
    if (!fileURL().isEmpty() && (root.isEmpty() || root == VNQLExportOperation::kDefaultFileNameRoot))
        m_exportOperation->setFileNameRoot(exportFileNameRootFor(fileURL()));
    return m_exportOperation;
}

QString RVCartavelDocument::exportFileNameRootFor(const QUrl& url)
{
    if (url.isEmpty())
        return {};
    // completeBaseName drops only the last suffix: "Coast.v2.qdr" gives "Coast.v2".
    return VNQLExportOperation::safeFileNameComponent(QFileInfo(url.toLocalFile()).completeBaseName());
}

// --- Reading ----------------------------------------------------------------------------------------

void RVCartavelDocument::setFileURL(const QUrl& url)
{
    // A picture or SVG URL is ignored altogether, so the document keeps its earlier URL (or none)
    // and its export root and library name stay unchanged.
    if (fileTypesForcingUntitledDocument().contains(QFileInfo(url.path()).suffix().toLower()))
        return;
    // Exported files named after the document follow it to its new name (Save As); a name the
    // user chose stays.
    const QString oldRoot = exportFileNameRootFor(fileURL());
    PWDrawingDocument::setFileURL(url);
    if (m_exportOperation && !oldRoot.isEmpty() && m_exportOperation->fileNameRoot() == oldRoot) {
        const QString newRoot = exportFileNameRootFor(url);
        // A new URL that yields no root sets the default root rather than an empty one.
        m_exportOperation->setFileNameRoot(newRoot.isEmpty() ? VNQLExportOperation::kDefaultFileNameRoot : newRoot);
    }
    nameDrawingAfterDocument();
    // Saving under a new name renames the document's library, and the first URL a document gets
    // creates it.
    makeTemporaryDocumentLibrary();
}

void RVCartavelDocument::nameDrawingAfterDocument()
{
    // The drawing's row in the layers panel names the document as its window does: an
    // untitled copy of a template is "Untitled 3" there too, not the template.
    if (pf::Ref<PWDrawing> drawing = this->drawing(); drawing && drawing->layerName() != displayName()) {
        // Renaming the layer is not a user edit, so it is kept off the drawing's undo stack.
        pf::UndoRegistrationDisabled noUndo(drawing->undoManager());
        drawing->setLayerName(displayName());
    }
}

void RVCartavelDocument::setFileType(const QString& type)
{
    // The extension some callers pass is the native type under another name.
    PWDrawingDocument::setFileType(type == nativeFileExtension() ? kNativeType : type);
}

void RVCartavelDocument::becomeUntitledCopy()
{
    // The base setter is called directly, skipping this class's override, so the export root and
    // the library are left as they were when the file's name is dropped.
    PWDrawingDocument::setFileURL(QUrl());
    setFileType(kNativeType);
    nameDrawingAfterDocument();
}

void RVCartavelDocument::setUpFileOpeningProgress(const QByteArray& data, const QString& name)
{
    // The mutex guards these fields because the dearchiving notification can arrive on the reading
    // thread while the main thread touches the same progress state.
    std::lock_guard lock(m_openingMutex);
    m_progressData = data;
    m_hasProgressData = true;
    m_fileOpenName = name;
    // At most one observer is installed; later calls only replace the data and name the observer
    // will match against.
    if (m_dearchivingObservation == 0) {
        std::weak_ptr<void> alive = livenessToken();
        m_dearchivingObservation = pf::NotificationCenter::defaultCenter().addObserver(
            kPWDrawingWillBeginDearchiving, PWClassObject::forClass(PWDrawing::staticClass()),
            [this, alive](const pf::Notification& notification) {
                if (!alive.expired())
                    startFileOpenProgress(notification);
            });
    }
}

void RVCartavelDocument::stopObservingFileOpening()
{
    // The token is swapped out under the lock and removed after it is released, because the
    // observer's callback takes the same lock.
    quint64 token = 0;
    {
        std::lock_guard lock(m_openingMutex);
        token = m_dearchivingObservation;
        m_dearchivingObservation = 0;
    }
    if (token)
        pf::NotificationCenter::defaultCenter().removeObserver(token);
}

void RVCartavelDocument::startFileOpenProgress(const pf::Notification& notification)
{
    pf::Ref<CVLDearchivingHelper> helper;
    QString name;
    {
        std::lock_guard lock(m_openingMutex);
        RVLog(kFileEvent, QStringLiteral("will start progress of '%1'").arg(m_fileOpenName));
        const QByteArray data = notification.userInfo.value(QStringLiteral("Data")).toByteArray();
        // Another document's data: not ours to show.
        if (!m_hasProgressData || data.constData() != m_progressData.constData()
            || data.size() != m_progressData.size())
            return;
        // Marks the start of decoding; decodeWithProgress turns this into an elapsed time when
        // decoding ends.
        m_timeToOpenFile = secondsNow();
        helper = pf::fromVariant<pf::Ref<CVLDearchivingHelper>>(notification.userInfo.value(QStringLiteral("Helper")));
        if (helper && notification.userInfo.value(QStringLiteral("NumberOfObjects")).toULongLong() == 0)
            helper->setTotalNumberOfObjects(kDefaultExpectedObjects);
        name = m_fileOpenName;
    }
    // The first matching notification ends observation, so one opening shows one progress view.
    stopObservingFileOpening();
    if (!helper)
        return;
    // The view is asked for outside the lock: asking may wait for the main thread.
    pf::Ref<RVProgressViewController> view = helper->progress();
    if (!view) {
        // The helper keeps the view, so a helper that already has one reuses it.
        view = RVProgressController::sharedProgress()->progressViewForDelegate(helper);
        helper->setProgress(view);
    }
    // The prompt reads, for a file named "Coast", Opening File followed by "Coast" in curly
    // quotes.
    view->setPromptString(QStringLiteral("%1 \u201c%2\u201d").arg(tr("Opening File"), name));
    view->setTimeRemainingHidden(false);
    view->setIndeterminate(false);
    setFileOpenProgress(view);
}

QString RVCartavelDocument::fileOpenName() const
{
    std::lock_guard lock(m_openingMutex);
    return m_fileOpenName;
}

void RVCartavelDocument::setFileOpenName(const QString& name)
{
    std::lock_guard lock(m_openingMutex);
    m_fileOpenName = name;
}

pf::Ref<RVProgressViewController> RVCartavelDocument::fileOpenProgress() const
{
    std::lock_guard lock(m_openingMutex);
    return m_fileOpenProgress;
}

void RVCartavelDocument::setFileOpenProgress(const pf::Ref<RVProgressViewController>& progress)
{
    std::lock_guard lock(m_openingMutex);
    m_fileOpenProgress = progress;
}

void RVCartavelDocument::endFileOpenProgress()
{
    pf::Ref<RVProgressViewController> progress;
    {
        std::lock_guard lock(m_openingMutex);
        // The progress is moved out under the lock and ended outside it; a second call finds
        // nothing and does nothing.
        progress = std::move(m_fileOpenProgress);
    }
    if (progress)
        progress->endProgress();
}

pf::FileWrapper::ReadingOptions RVCartavelDocument::readingOptionsForType(const QString& type) const
{
    return RVCartavelDocumentPackage::readingOptions(type);
}

bool RVCartavelDocument::readFromFileWrapper(const pf::FileWrapper& wrapper, const QString& type, pf::Error* error)
{
    // Only the decoding of a drawing archive runs on the calling thread (it makes new objects
    // nobody else sees); every change of the document happens on the main thread.
    RVCartavelDocumentPackage package(wrapper, type, m_readingFolder);
    pf::Error failure;
    // A decoding failure returns before anything is queued on the main thread, leaving the
    // document unchanged.
    if (!runReadingStep([&] { decodeWithProgress(package, wrapper); }, &failure))
        return pf::fail(error, failure);
    bool ok = false;
    std::exception_ptr passOn;
    onMainThread([&] {
        // Installing a read file is not an edit, so the document's undo registration stays off for
        // the whole install.
        pf::UndoRegistrationDisabled noUndo(undoManagerOrNull());
        try {
            if (!runReadingStep([&] { ok = installContents(package, type, &failure); }, &failure))
                ok = false;
        } catch (...) {
            // Any other exception is caught on the main thread and rethrown below on the calling
            // thread, so it never unwinds through the event loop.
            passOn = std::current_exception();
        }
    });
    if (passOn)
        std::rethrow_exception(passOn);
    // A failed install that set no error still returns false, but leaves the caller's error
    // untouched.
    if (!ok && !failure.isNull())
        pf::fail(error, failure);
    return ok;
}

bool RVCartavelDocument::runReadingStep(const std::function<void()>& step, pf::Error* failure)
{
    try {
        step();
        return true;
    } catch (const pf::Exception& exception) {
        RVLog(kFileEvent, QStringLiteral("exception while reading file: %1").arg(exception.reason()));
        // The progress view is ended before the error goes back, so it does not stay on screen
        // behind the error.
        endFileOpenProgress();
        *failure =
            cartavelError(kErrorException,
                          {{kOriginalExceptionKey, QStringLiteral("%1: %2").arg(exception.name(), exception.reason())},
                           {pf::NSLocalizedDescriptionKey, exception.reason()}});
        return false;
    }
}

void RVCartavelDocument::decodeWithProgress(RVCartavelDocumentPackage& package, const pf::FileWrapper& wrapper)
{
    // Only our own package shows the progress of its opening.
    const bool showsProgress = package.isPackage() && package.hasDrawingArchive();
    if (showsProgress) {
        RVLog(kFileEvent, QStringLiteral("reading file '%1', viewing mode = %2").arg(wrapper.filename()).arg(0));
        setUpFileOpeningProgress(package.drawingArchive(), wrapper.filenameWithoutExtension());
    }
    // The guard runs even when decodeDrawing throws, so the observer is always removed and the
    // data cleared.
    auto finish = qScopeGuard([&] {
        if (!showsProgress)
            return;
        stopObservingFileOpening();
        std::lock_guard lock(m_openingMutex);
        // Start 100.0 and end 102.5 give 2.5 seconds; if the notification never came the start is
        // 0 and the time stays 0.
        m_timeToOpenFile = m_timeToOpenFile > 0.0 ? secondsNow() - m_timeToOpenFile : 0.0;
        m_progressData.clear();
        m_hasProgressData = false;
    });
    package.decodeDrawing();
}

bool RVCartavelDocument::installContents(const RVCartavelDocumentPackage& package, const QString& type,
                                         pf::Error* failure)
{
    RVCartavelDocumentPackage::Contents contents;
    const bool ok = package.read(&contents, failure);
    // The drawing is installed before any settings, since setDrawing already needs the document's
    // undo manager and the settings refer to the drawing.
    if (ok)
        setDrawing(contents.drawing);
    if (!package.isPackage()) {
        // Whatever its extension, a flat drawing or a picture is the user's: the document is a
        // new, untitled one with the default settings.
        if (ok) {
            // Default settings replace whatever the install left, then the file name is dropped so
            // a save asks where to put the native package.
            prepareUsingDefaultSettings();
            becomeUntitledCopy();
        }
        return ok;
    }
    if (ok) {
        if (contents.settings) {
            // A missing map scale is null here, and the defaults stand in for it below.
            setMapScale(contents.settings->mapScale);
            if (contents.settings->printInfo)
                setPrintInfo(contents.settings->printInfo);
            setDocumentAuxiliaryInfo(contents.settings->documentInfo);
        }
        // A package without window state uses the layout last saved to preferences, without its
        // frame.
        if (contents.windowState)
            setWindowRestorationState(*contents.windowState);
        else
            restoreStateFromPreference();
        if (contents.exportSettings)
            setExportOperation(contents.exportSettings);
    }
    // A package document always has a map scale: without one, all its settings are the defaults.
    if (package.hasDrawingArchive() && !m_mapScale)
        prepareUsingDefaultSettings();
    // Only our own packages keep their file; a map package opens as a copy.
    if (ok && type == kMapType)
        becomeUntitledCopy();
    return ok;
}

bool RVCartavelDocument::readFromURL(const QUrl& url, const QString& type, pf::Error* error)
{
    // For "/x/Maps/Coast.qdr" the reading folder is "/x/Maps"; a URL that is not local gives an
    // empty folder.
    m_readingFolder = url.isLocalFile() ? QFileInfo(url.toLocalFile()).absolutePath() : QString();
    pf::Error failure;
    const bool ok = PWDrawingDocument::readFromURL(url, type, &failure);
    m_readingFolder.clear();
    // The opening progress goes before the error is shown, not over it still counting down.
    if (!ok)
        endFileOpenProgress();
    // The file path is added only when the error lacks one, so an error naming a file inside the
    // package keeps that path.
    if (!ok && !failure.isNull() && url.isLocalFile() && !failure.userInfo().contains(pf::NSFilePathErrorKey)) {
        QVariantMap info = failure.userInfo();
        info.insert(pf::NSFilePathErrorKey, url.toLocalFile());
        failure = pf::Error(failure.domain(), failure.code(), info);
    }
    if (!ok)
        pf::fail(error, failure);
    return ok;
}

// --- Writing ----------------------------------------------------------------------------------------

bool RVCartavelDocument::autosavesInPlace() const
{
    // The choice of autosaving in place is read from user defaults on every call, so a change in
    // preferences applies without reopening documents.
    return pf::UserDefaults::standard().boolForKey(kAutosavesInPlaceDefault);
}

bool RVCartavelDocument::canAsynchronouslyWriteToURL(const QUrl& url, const QString& type,
                                                     pf::SaveOperation operation) const
{
    RVLog(kFileEvent, QStringLiteral("url=%1, type=%2, saveop=%3").arg(url.toString(), type).arg(int(operation)));
    // Every URL, type and operation can be written asynchronously; the arguments are only logged.
    return true;
}

pf::FileWrapperRef RVCartavelDocument::fileWrapperOfType(const QString& type, pf::Error* error)
{
    pf::FileWrapperRef result;
    try {
        // The plain Penwork drawing type is written by the base class; every other type, the
        // native one included, becomes a package.
        result = type == kPWDrawingDocumentType ? PWDrawingDocument::fileWrapperOfType(type, error)
                                                : buildPackage(type, error);
    } catch (const pf::Exception& exception) {
        pf::fail(error,
                 cartavelError(
                     kErrorException,
                     {{QStringLiteral("exception"), QStringLiteral("%1: %2").arg(exception.name(), exception.reason())},
                      {pf::NSLocalizedDescriptionKey, exception.reason()}}));
        result = nullptr;
    }
    // Called after success and failure alike, so a failed save does not leave input blocked.
    unblockUserInteraction();
    return result;
}

pf::FileWrapperRef RVCartavelDocument::buildPackage(const QString& type, pf::Error* error)
{
    RVLog(kFileEvent, QStringLiteral("preparing file wrapper, type = %1, doc name = %2").arg(type, displayName()));
    RVCartavelDocumentPackage::PackageSource source;
    // The drawing is archived as XML or binary by the save panel's XML choice; an archiving error
    // is not passed on here.
    source.drawingArchive = dataOfType(m_saveXML ? kPWDrawingDocumentXMLType : kPWDrawingDocumentType, nullptr);
    source.drawing = drawing();
    source.settings = {m_mapScale, printInfo(), documentAuxiliaryInfo()};
    // An unticked "Save preview" keeps every picture of the drawing out of the package, and an
    // autosaved copy, which only a later start reads, has none either.
    source.withPreview = m_savePreview && !isWritingAutosaveCopy();
    source.windowState = restorableStateInfo();
    source.exportSettings = m_exportOperation;
    // Files named after the document are stored unnamed: a copy of the package (a template, a
    // package copied or renamed elsewhere) names them after its own file, not after this one.
    const QString ownRoot = exportFileNameRootFor(fileURL());
    // For a document at "Coast.qdr" whose root is "Coast", the stored copy gets the default root,
    // while a root of "Harbour" is stored unchanged; the live operation keeps its own root either
    // way.
    if (m_exportOperation && !ownRoot.isEmpty() && m_exportOperation->fileNameRoot() == ownRoot) {
        // A copy is changed so the document's own export operation still names files after it.
        auto stored = std::static_pointer_cast<VNQLExportOperation>(m_exportOperation->copy());
        stored->setFileNameRoot(VNQLExportOperation::kDefaultFileNameRoot);
        source.exportSettings = stored;
    }
    return RVCartavelDocumentPackage::packageWithSource(source, error);
}

bool RVCartavelDocument::prepareSavePanel(pf::SavePanel& panel)
{
    // A fresh accessory each time: the panel owns the one it shows.
    auto* accessory = new QWidget;
    auto* row = new QHBoxLayout(accessory);
    // The preview and XML boxes start from the document's current settings; the template box
    // always starts unticked.
    auto* preview = new QCheckBox(tr("Save preview"), accessory);
    preview->setObjectName(QStringLiteral("savePreview"));
    preview->setChecked(m_savePreview);
    auto* xml = new QCheckBox(tr("Save as XML"), accessory);
    xml->setObjectName(QStringLiteral("saveXML"));
    xml->setChecked(m_saveXML);
    auto* asTemplate = new QCheckBox(tr("Save as template"), accessory);
    asTemplate->setObjectName(QStringLiteral("saveAsTemplate"));
    row->addWidget(preview);
    row->addWidget(xml);
    row->addWidget(asTemplate);
    // Empty for a panel nobody holds by reference: then the check box has nothing to point.
    m_savePanel = std::static_pointer_cast<pf::SavePanel>(panel.weak_from_this().lock());
    std::weak_ptr<void> alive = livenessToken();
    // The accessory is the connection's context, so the connections go away with it, and the
    // liveness token covers a document destroyed while the panel is open.
    QObject::connect(asTemplate, &QCheckBox::toggled, accessory, [this, alive](bool on) {
        if (!alive.expired())
            saveTemplateAction(on);
    });
    QObject::connect(preview, &QCheckBox::toggled, accessory, [this, alive](bool on) {
        if (!alive.expired())
            savePreviewAction(on);
    });
    QObject::connect(xml, &QCheckBox::toggled, accessory, [this, alive](bool on) {
        if (!alive.expired())
            saveXMLAction(on);
    });
    panel.setAccessoryView(accessory);
    // Only the native extension can be chosen, with the extension hidden and no other type
    // allowed.
    panel.setAllowedFileTypes({nativeFileExtension()});
    panel.setExtensionHidden(true);
    panel.setAllowsOtherFileTypes(false);
    return true;
}

void RVCartavelDocument::updateChangeCount(pf::DocumentChangeType change)
{
    PWDrawingDocument::updateChangeCount(change);
    pf::UndoManager* manager = undoManagerOrNull();
    // After a save clears the change count, the undo history is dropped unless the
    // kDontClearUndoOnSaveDefault preference says to keep it.
    if (change == pf::DocumentChangeType::Cleared && manager
        && !pf::UserDefaults::standard().boolForKey(kDontClearUndoOnSaveDefault))
        manager->removeAllActions();
    const QString dump = drawingUndoManager() ? drawingUndoManager()->dumpOfUndoManagerState() : QString();
    const QString audit = QStringLiteral("%1:%2").arg(displayName(), dump);
    // Each change overwrites the stored audit with "name:dump", so the defaults hold only the most
    // recent document's undo state.
    pf::UserDefaults::standard().setObject(audit, kUndoAuditDefault);
    RVLog(kStateEvent, QStringLiteral("recorded undo state: %1").arg(audit));
}

// --- Windows ------------------------------------------------------------------------------------------

void RVCartavelDocument::makeWindowControllers()
{
    // Each call adds one more window controller; nothing here checks for an existing one.
    addWindowController(std::make_shared<VNQLDrawingWindowController>());
}

// --- Templates ----------------------------------------------------------------------------------------

namespace {

QUrl& documentTemplatesURLForTesting()
{
    // An empty URL means no override, so documentTemplatesURL falls back to the bundle's folder.
    static QUrl folder;
    return folder;
}

} // namespace

void RVCartavelDocument::setDocumentTemplatesURLForTesting(const QUrl& folder)
{
    documentTemplatesURLForTesting() = folder;
}

QUrl RVCartavelDocument::documentTemplatesURL()
{
    if (!documentTemplatesURLForTesting().isEmpty())
        return documentTemplatesURLForTesting();
    // Without an override, the built-in templates sit in the "Quillory Templates" folder of the
    // application's resources.
    const QString path = QDir(pf::Bundle::main().resourcePath()).filePath(QStringLiteral("Quillory Templates"));
    return QUrl::fromLocalFile(path);
}

QUrl RVCartavelDocument::userTemplatesURL()
{
    const QUrl support = thisApplicationsSupportFolderURL();
    if (support.isEmpty())
        return {};
    const QUrl folder = QUrl::fromLocalFile(QDir(support.toLocalFile()).filePath(QStringLiteral("My Templates")));
    // A folder that cannot be created is logged but its URL is still returned, and callers then
    // find no templates in it.
    if (!createDirectoryIfNeeded(folder))
        RVLog(kFileEvent, "could not create user templates folder");
    return folder;
}

QList<QUrl> RVCartavelDocument::availableTemplatesAtURL(const QUrl& folder, bool includingSubfolders)
{
    // The folder is created if missing, so asking for templates in an absent folder makes it and
    // returns an empty list.
    if (folder.isEmpty() || !createDirectoryIfNeeded(folder))
        return {};
    return RVFolderEnumerator::folderEnumeratorWithPath(folder.toLocalFile(), includingSubfolders, templatesFileTypes())
        ->fileURLs();
}

QList<QUrl> RVCartavelDocument::availableTemplateURLs()
{
    return availableTemplatesAtURL(documentTemplatesURL(), true);
}

bool RVCartavelDocument::hasTemplatesAvailable()
{
    // The user folder is only searched when the built-in folder has no templates.
    return !availableTemplateURLs().isEmpty() || !availableTemplatesAtURL(userTemplatesURL(), true).isEmpty();
}

bool RVCartavelDocument::isTemplateURL(const QUrl& url)
{
    if (url.isEmpty() || !url.isLocalFile())
        return false;
    // A URL inside either the built-in or the user templates folder counts, and each comparison is
    // logged whether or not it matches.
    for (const QUrl& folder : {documentTemplatesURL(), userTemplatesURL()}) {
        const bool match = !folder.isEmpty() && pathLiesInside(url.toLocalFile(), folder.toLocalFile());
        RVLog(kFileEvent,
              QStringLiteral("comparing paths %1 and %2, match = %3")
                  .arg(url.toLocalFile(), folder.toLocalFile(), match ? QStringLiteral("YES") : QStringLiteral("NO")));
        if (match)
            return true;
    }
    return false;
}

bool RVCartavelDocument::isUserTemplateURL(const QUrl& url)
{
    if (url.isEmpty() || !url.isLocalFile())
        return false;
    const QUrl folder = userTemplatesURL();
    return !folder.isEmpty() && pathLiesInside(url.toLocalFile(), folder.toLocalFile());
}

bool RVCartavelDocument::isValidTemplateName(const QString& name)
{
    // Backslashes and other characters pass; only the empty name, ".", "..", a slash and NUL are
    // rejected.
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

QUrl RVCartavelDocument::userTemplateURLForName(const QString& name)
{
    if (!isValidTemplateName(name))
        return {};
    // A name with a suffix loses it: "Coast.v2" becomes "Coast"; ".hidden" has an empty complete
    // base name and so stays ".hidden".
    const QString base = QFileInfo(name).completeBaseName().isEmpty() ? name : QFileInfo(name).completeBaseName();
    const QString fileName = base + QLatin1Char('.') + nativeFileExtension();
    const QUrl folder = userTemplatesURL();
    // The base is checked again because stripping can produce a bad name: "..." passes the first
    // check but its base is "..", so no URL is returned.
    if (folder.isEmpty() || !isValidTemplateName(base))
        return {};
    return QUrl::fromLocalFile(QDir(folder.toLocalFile()).filePath(fileName));
}

bool RVCartavelDocument::writeTemplateToURL(const QUrl& url, pf::Error* error)
{
    // Pending edits are committed first, so text still being typed is part of the template.
    commitEditing();
    pf::Error failure;
    // The template is the same native package a normal save would build, including preview and
    // window state.
    pf::FileWrapperRef package = fileWrapperOfType(kNativeType, &failure);
    if (!package) {
        RVLog(kFileEvent,
              QStringLiteral("unable to create document copy for saving as template. Error = %1")
                  .arg(failure.description()));
        return pf::fail(error, failure);
    }
    if (!package->writeToPath(url.toLocalFile(), 0, &failure)) {
        RVLog(kFileEvent,
              QStringLiteral("unable to write template content at %1, error = %2")
                  .arg(url.toLocalFile(), failure.description()));
        return pf::fail(error, failure);
    }
    return true;
}

void RVCartavelDocument::saveTemplateNamed(const QString& name)
{
    const QUrl target = userTemplateURLForName(name);
    RVLog(kFileEvent, QStringLiteral("proposed template with name '%1' at path %2").arg(name, target.toLocalFile()));
    if (target.isEmpty()) {
        // A name that yields no URL only beeps; there is no message.
        pf::Application::beep();
        return;
    }
    if (QFileInfo::exists(target.toLocalFile())) {
        pf::Application::beep();
        pf::Alert alert;
        alert.setMessageText(tr("Template Already Exists."));
        alert.addButton(tr("Replace"));
        alert.addButton(tr("Cancel"));
        alert.setInformativeText(tr("The template '%1' already exists. Do you want to replace it with this document?")
                                     .arg(QFileInfo(target.toLocalFile()).completeBaseName()));
        // Any answer other than Replace reopens the save dialog on the next turn of the main run
        // loop, after this alert has gone; Replace goes on to write at the same path.
        if (alert.runModal() != pf::kAlertFirstButtonReturn) {
            std::weak_ptr<void> alive = livenessToken();
            pf::RunLoop::main().perform(
                [this, alive] {
                    if (!alive.expired())
                        saveCopyAsTemplateAction({});
                },
                0.0);
            return;
        }
    }
    pf::Error error;
    if (!writeTemplateToURL(target, &error))
        presentError(error);
}

void RVCartavelDocument::savePanelDidEnd(RVLimitedSavePanel& panel, int returnCode)
{
    // Cancel or an empty URL ends here silently.
    if (returnCode != RVLimitedSavePanel::kSave || panel.URL().isEmpty())
        return;
    // Only paths inside the user templates folder are written; any other choice is logged and
    // dropped.
    if (!isUserTemplateURL(panel.URL())) {
        RVLog(kFileEvent,
              QStringLiteral("unable to write template content at %1, error = %2")
                  .arg(panel.URL().toLocalFile(), QStringLiteral("outside the templates folder")));
        return;
    }
    pf::Error error;
    if (!writeTemplateToURL(panel.URL(), &error))
        presentError(error);
}

void RVCartavelDocument::saveTemplateAction(const QVariant& sender)
{
    const std::shared_ptr<pf::SavePanel> panel = m_savePanel.lock();
    if (!panel)
        return;
    // Ticking "Save as template" points the panel at the user templates folder; unticking it
    // points the panel back at the default save folder.
    if (sender.toBool()) {
        const QUrl templates = userTemplatesURL();
        if (!templates.isEmpty())
            panel->setDirectoryURL(templates);
        return;
    }
    QUrl folder = defaultDocumentSaveURL();
    if (folder.isEmpty()) {
        pf::Error error;
        // When no default save folder exists, the Documents folder is looked up relative to the
        // document's file and remembered as the new default.
        const QString documents = pf::FileManager::defaultManager().URLForDirectory(
            pf::FileManager::SearchPath::Documents, fileURL().toLocalFile(), true, &error);
        if (documents.isEmpty()) {
            RVLog(kFileEvent,
                  QStringLiteral("error while trying to set the default documents folder, err: %1")
                      .arg(error.description()));
            return;
        }
        folder = QUrl::fromLocalFile(documents);
        setDefaultDocumentSaveURL(folder);
    }
    panel->setDirectoryURL(folder);
}

void RVCartavelDocument::basicDialogDidEndWithReturnCode(RVBasicDialogController& dialog, int returnCode)
{
    // Only OK with a primary item saves; any other return does nothing.
    if (returnCode != RVBasicDialogController::kReturnOK || !dialog.primaryItem())
        return;
    saveTemplateNamed(dialog.primaryItem()->stringValue());
}

bool RVCartavelDocument::basicDialogValidateDefaultButton(RVBasicDialogController& dialog)
{
    // The default button stays disabled until the name field holds at least one character.
    return dialog.primaryItem() && !dialog.primaryItem()->stringValue().isEmpty();
}

void RVCartavelDocument::basicDialogSetObjectValueForPrimaryItem(RVBasicDialogController&, pf::Control& item)
{
    // The name field starts with the document's display name.
    item.setStringValue(displayName());
}

void RVCartavelDocument::saveCopyAsTemplateAction(const QVariant&)
{
    showSaveTemplatesDialog();
}

void RVCartavelDocument::showSaveTemplatesDialog()
{
    // Without a user templates folder the dialog is not shown at all.
    const QUrl folder = userTemplatesURL();
    if (folder.isEmpty())
        return;
    pf::Ref<RVLimitedSavePanel> panel = RVLimitedSavePanel::limitedSavePanel();
    // The panel is rooted at the user templates folder, and savePanelDidEnd still checks that the
    // chosen URL lies inside it.
    panel->setRootFolder(folder);
    panel->setAllowedFileTypes(templatesFileTypes());
    panel->setPromptString(
        QStringLiteral("%1 \u201c%2\u201d %3").arg(tr("Save Copy of"), displayName(), tr("as a Template")));
    panel->setNameFieldStringValue(displayName());
    // The panel runs as a sheet on the document's window, and the document is handed to it for the
    // result.
    panel->runModalForWindow(windowForSheet(), this);
}

// --- Temporary library ----------------------------------------------------------------------------

void RVCartavelDocument::makeTemporaryDocumentLibrary()
{
    // Reading on a worker thread calls setFileURL there; the work is queued to the main thread and
    // the weak reference skips it if the document is gone by then.
    if (!pf::RunLoop::isMainThread()) {
        // The libraries belong to the main thread; a document read on a worker joins them there.
        std::weak_ptr<pf::Object> weakSelf = weak_from_this();
        pf::performOnMainThread(
            [weakSelf] {
                if (auto self = std::static_pointer_cast<RVCartavelDocument>(weakSelf.lock()))
                    self->makeTemporaryDocumentLibrary();
            },
            false);
        return;
    }
    pf::UndoRegistrationDisabled noUndo(undoManagerOrNull());
    const QList<pf::Ref<pf::Object>> objects = allLibraryObjects();
    if (m_library) {
        // An existing library gets any styles and symbol masters it does not hold yet.
        updateTemporaryDocumentLibraryWithItems(objects);
        // Saved under another name, the document's library follows it.
        if (m_library->name() != displayName() && !displayName().isEmpty())
            m_library->setName(displayName());
    } else {
        // Every open document has its library in "OPEN DOCUMENTS", an empty one too, so the
        // library window lists every document that is open; styles join it as they come.
        m_library = PWXLibrary::documentLibraryWithName(displayName(), objects, false);
        if (m_library)
            RVLog(kStateEvent, QStringLiteral("created document library %1").arg(m_library->name()));
    }
    // The substitution observer is added once per library lifetime; removeTemporaryDocumentLibrary
    // clears the token so a later call adds it again.
    if (m_substitutionObservation == 0) {
        std::weak_ptr<pf::Object> weakSelf = weak_from_this();
        m_substitutionObservation = pf::NotificationCenter::defaultCenter().addObserver(
            kPWXStyleSubstitutionWasPerformed, nullptr, [weakSelf](const pf::Notification& note) {
                if (auto self = std::static_pointer_cast<RVCartavelDocument>(weakSelf.lock()))
                    self->styleSubstitutionNotification(note);
            });
    }
}

void RVCartavelDocument::updateTemporaryDocumentLibraryWithItems(const QList<pf::Ref<pf::Object>>& objects)
{
    // Off the main thread the update is skipped, since the library belongs to the main thread.
    if (m_library && pf::RunLoop::isMainThread())
        m_library->addUnknownItemsFromSet(objects);
}

QList<pf::Ref<PWStyle>> RVCartavelDocument::allStyles() const
{
    pf::Ref<PWDrawing> drawing = this->drawing();
    return drawing ? drawing->allStyles() : QList<pf::Ref<PWStyle>>();
}

QList<pf::Ref<pf::Object>> RVCartavelDocument::allSymbolMasters() const
{
    QList<pf::Ref<pf::Object>> masters;
    pf::Ref<PWDrawing> drawing = this->drawing();
    if (!drawing)
        return masters;
    // Several symbols can share one master; the set keeps each master once, in the order its first
    // symbol appears.
    QSet<const pf::Object*> seen;
    for (const pf::Ref<PWXSymbol>& symbol : allSymbols(*drawing))
        if (pf::Ref<PWXSymbolMaster> master = symbol->master(); master && !seen.contains(master.get())) {
            seen.insert(master.get());
            masters.append(master);
        }
    return masters;
}

QList<pf::Ref<pf::Object>> RVCartavelDocument::allLibraryObjects() const
{
    // Each list holds each object once, and a style is never a symbol master.
    const QList<pf::Ref<PWStyle>> styles = allStyles();
    const QList<pf::Ref<pf::Object>> masters = allSymbolMasters();
    QList<pf::Ref<pf::Object>> objects;
    objects.reserve(styles.size() + masters.size());
    // The style references are converted to object references so both kinds can share one list.
    objects.append(QList<pf::Ref<pf::Object>>(styles.begin(), styles.end()));
    objects.append(masters);
    return objects;
}

void RVCartavelDocument::styleSubstitutionNotification(const pf::Notification& notification)
{
    auto oldStyle = pf::objectCast<PWStyle>(notification.userInfo.value(PWXLibrary::kOldStyleUserInfoKey));
    auto newStyle = pf::objectCast<PWStyle>(notification.userInfo.value(PWXLibrary::kNewStyleUserInfoKey));
    pf::Ref<PWDrawing> drawing = this->drawing();
    // The notification is ignored when either style is missing, when they are the same style, or
    // when there is no drawing.
    if (!oldStyle || !newStyle || oldStyle == newStyle || !drawing)
        return;
    drawing->replaceStyles({oldStyle}, {newStyle});
    // The old style's item leaves this document's library, since no drawing object uses it any
    // more.
    if (m_library)
        if (pf::Ref<PWXLibraryItem> item = m_library->itemWithUniqueID(oldStyle->uniqueKey()))
            m_library->removeItem(item);
}

void RVCartavelDocument::remergeStyles(const QList<pf::Ref<PWStyle>>& styles, const QUrl&)
{
    QList<pf::Ref<pf::Object>> objects;
    for (const pf::Ref<PWStyle>& style : styles)
        objects.append(style);
    QList<pf::Ref<PWStyle>> matched;
    // Only library items that are styles are kept; matching symbol masters or other objects are
    // dropped.
    for (const pf::Ref<pf::Object>& object : PWXLibrary::libraryItemsMatchingItemsInSet(objects))
        if (auto style = std::dynamic_pointer_cast<PWStyle>(object))
            matched.append(style);
    if (!matched.isEmpty())
        replaceDocumentStylesWithMatchingStylesFromSet(matched);
}

void RVCartavelDocument::removeTemporaryDocumentLibrary()
{
    if (m_substitutionObservation != 0) {
        pf::NotificationCenter::defaultCenter().removeObserver(m_substitutionObservation);
        m_substitutionObservation = 0;
    }
    // Moving the library out first leaves m_library null before the library is removed from the
    // shared list.
    pf::Ref<PWXLibrary> library = std::move(m_library);
    m_library.reset();
    if (library)
        PWXLibrary::removeDocumentLibrary(library);
}

void RVCartavelDocument::close()
{
    // The library leaves the library window as the document closes; the destructor's later call
    // then finds nothing to do.
    removeTemporaryDocumentLibrary();
    // The duplicate sheets go with the window they belong to, not whenever the document does.
    m_linearDuplicateController.reset();
    m_polarDuplicateController.reset();
    m_parallelDuplicateController.reset();
    // A history panel without a document window of its own would outlive the document, empty.
    if (m_undoHistoryWindow)
        m_undoHistoryWindow->close();
    PWDrawingDocument::close();
}
