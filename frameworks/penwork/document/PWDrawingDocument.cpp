/*
 * Backs a document holding one drawing: it reads and writes the drawing as a keyed archive, builds
 * the default drawing, and through setDrawing ties the drawing to the document's long-lived undo
 * manager, delegate role and ownership. Notifications from views showing this drawing drive a
 * typing flag, so an ongoing text edit marks the document changed once and withdraws that mark
 * when the edit ends. Printing makes a throwaway full-size view, recorded in m_printViews so
 * mainView skips it, and deletes it when the job finishes.
 */
#include "frameworks/penwork/document/PWDrawingDocument.h"
#include "platform/ui/PrintInfo.h"
#include "platform/ui/PrintOperation.h"

#include "frameworks/measurement/RVUnitLength.h"
#include "frameworks/penwork/archiving/PWDrawingArchiving.h"
#include "frameworks/penwork/archiving/PWErrors.h"
#include "frameworks/penwork/layers/PWGridLayer.h"
#include "frameworks/penwork/layers/PWGuideLayer.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "frameworks/penwork/tools/PWDrawingTool.h"
#include "frameworks/penwork/tools/PWToolController.h"
#include "frameworks/penwork/view/PWDrawingView.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QHash>

#include <limits>

namespace {

const QString kDefaultLevelsOfUndoDefault = QStringLiteral("kPWDrawingDocumentDefaultLevelsOfUndo");
const QString kDrawingKey = QStringLiteral("drawing");

// Builds the error for a type other than the two drawing types; reading picks the read
// description, writing the save one, and the reason names the type.
pf::Error unsupportedType(const QString& type, bool reading)
{
    const QString description = reading
        ? QCoreApplication::translate("PWDrawingDocument", "The drawing could not be read.")
        : QCoreApplication::translate("PWDrawingDocument", "The drawing could not be saved.");
    return pf::Error(
        kPWErrorDomain, kPWErrorUnsupportedType,
        {{pf::NSLocalizedDescriptionKey, description},
         {pf::NSLocalizedFailureReasonErrorKey,
          QCoreApplication::translate("PWDrawingDocument", "Drawings are not kept as \u201c%1\u201d.").arg(type)}});
}

bool isDrawingType(const QString& type)
{
    return type == kPWDrawingDocumentType || type == kPWDrawingDocumentXMLType;
}

} // namespace

PF_DEFINE_CLASS(PWDrawingDocument, pf::Document)
{
    b.property("drawing", &PWDrawingDocument::drawing, &PWDrawingDocument::setDrawing);
    b.property("documentStyleCategoryName", &PWDrawingDocument::documentStyleCategoryName);
    b.property("wantsInfoLayer", &PWDrawingDocument::wantsInfoLayer);
}

PWDrawingDocument::PWDrawingDocument() : m_undoManager(std::make_shared<RVUndoManager>())
{
    // The undo manager is made in the initializer list, so it exists before any drawing is
    // installed; its level count comes from the user defaults.
    m_undoManager->setLevelsOfUndo(defaultLevelsOfUndo());
    setUndoManager(m_undoManager);
    auto& centre = pf::NotificationCenter::defaultCenter();
    centre.addObserver(
        this,
        [this](const pf::Notification& notification) {
            // Observers accept notifications from any sender; showsDrawing keeps only views
            // displaying this document's drawing.
            if (showsDrawing(notification))
                editedTextChanged();
        },
        kPWDrawingViewDidChangeEditedText, nullptr);
    centre.addObserver(
        this,
        [this](const pf::Notification& notification) {
            if (showsDrawing(notification))
                textEditingEnded();
        },
        kPWDrawingViewDidEndTextEditing, nullptr);
}

PWDrawingDocument::~PWDrawingDocument()
{
    // The observers capture this, so they are removed before the document goes; the drawing's
    // delegate is cleared only if it still points here.
    pf::NotificationCenter::defaultCenter().removeObserver(this);
    if (m_drawing && m_drawing->delegate() == this)
        m_drawing->setDelegate(nullptr);
}

int PWDrawingDocument::defaultLevelsOfUndo()
{
    const qint64 levels = pf::UserDefaults::standard().integerForKey(kDefaultLevelsOfUndoDefault);
    // Zero, negative and out-of-int-range values all read as 0, meaning unlimited; for example a
    // stored 5 gives 5, while a stored 3000000000 gives 0.
    return levels > 0 && levels <= std::numeric_limits<int>::max() ? int(levels) : 0;
}

void PWDrawingDocument::setDefaultLevelsOfUndo(int levels)
{
    if (levels < 0)
        return;
    pf::UserDefaults::standard().setInteger(levels, kDefaultLevelsOfUndoDefault);
}

void PWDrawingDocument::setDrawing(const pf::Ref<PWDrawing>& drawing)
{
    // Installing the same drawing again does nothing, so its undo history is kept.
    if (drawing == m_drawing)
        return;
    // Undo registration stays off for the whole swap, so installing a drawing never becomes an
    // undoable step.
    pf::UndoRegistrationDisabled noUndo(m_undoManager);
    willChangeValueForKey(kDrawingKey);
    if (m_drawing) {
        if (m_drawing->delegate() == this)
            m_drawing->setDelegate(nullptr);
        m_drawing->setOwner(nullptr);
        m_undoManager->removeAllActions();
    }
    m_drawing = drawing;
    if (m_drawing) {
        // The drawing's previous manager is read before it is replaced, so styles that recorded
        // with it, or with none, move over; styles tied to another manager keep it.
        RVUndoManager* previous = m_drawing->undoManager();
        m_drawing->setUndoManager(m_undoManager);
        for (const pf::Ref<PWStyle>& style : m_drawing->allStyles()) {
            pf::UndoManager* own = style->undoManager();
            if (!own || own == previous)
                style->setUndoManager(m_undoManager.get());
        }
        m_drawing->setDelegate(this);
        // weak_from_this().lock() gives null when the document is not held by a shared pointer, in
        // which case the drawing gets no owner.
        m_drawing->setOwner(weak_from_this().lock());
    }
    didChangeValueForKey(kDrawingKey);
}

bool PWDrawingDocument::initWithType(const QString& type, pf::Error* error)
{
    if (!pf::Document::initWithType(type, error))
        return false;
    // The default drawing is made only when no drawing is present yet.
    if (!m_drawing)
        setDrawing(makeDefaultDrawing());
    return true;
}

bool PWDrawingDocument::readFromData(const QByteArray& data, const QString& type, pf::Error* error)
{
    if (!isDrawingType(type))
        return pf::fail(error, unsupportedType(type, true));
    pf::Ref<PWDrawing> drawing = PWDrawingArchiving::drawingWithData(data, error);
    if (!drawing)
        return false;
    setDrawing(drawing);
    return true;
}

QByteArray PWDrawingDocument::dataOfType(const QString& type, pf::Error* error)
{
    if (!isDrawingType(type)) {
        pf::fail(error, unsupportedType(type, false));
        return {};
    }
    const auto format =
        type == kPWDrawingDocumentXMLType ? pf::PropertyListFormat::XML : pf::PropertyListFormat::Binary;
    return PWDrawingArchiving::dataWithDrawing(m_drawing, format, error);
}

pf::FileWrapperRef PWDrawingDocument::fileWrapperOfType(const QString& type, pf::Error* error)
{
    QByteArray data = dataOfType(type, error);
    // An empty result counts as failure, with whatever error dataOfType reported.
    if (data.isEmpty())
        return nullptr;
    return pf::FileWrapper::regularFile(std::move(data));
}

pf::Ref<PWDrawing> PWDrawingDocument::makeDefaultDrawing()
{
    auto drawing = std::make_shared<PWDrawing>();
    pf::UndoRegistrationDisabled noUndo(drawing->undoManager());
    drawing->setUnits(RVUnitLength::centimeters());

    auto grid = std::make_shared<PWGridLayer>();
    grid->setLayerName(QCoreApplication::translate("PWDrawingDocument", "Grid"));
    drawing->addLayer(grid);

    // A class that cannot be created, is not a layer, or is a layer group falls back to
    // PWObjectDrawingLayer.
    auto layer = std::dynamic_pointer_cast<PWLayer>(classOfDefaultDrawingLayer().create());
    if (!layer || dynamic_cast<PWLayerGroup*>(layer.get()))
        layer = std::make_shared<PWObjectDrawingLayer>();
    layer->setLayerName(QCoreApplication::translate("PWDrawingDocument", "Layer 1"));
    drawing->addLayer(layer);

    auto guides = std::make_shared<PWGuideLayer>();
    guides->setLayerName(QCoreApplication::translate("PWDrawingDocument", "Guides"));
    drawing->addLayer(guides);
    guides->setGuideDeletionRect(drawing->interior());

    drawing->setActiveLayer(layer);
    return drawing;
}

QString PWDrawingDocument::documentStyleCategoryName() const
{
    return QCoreApplication::translate("PWDrawingDocument", "Document Styles");
}

const pf::Class& PWDrawingDocument::classOfDefaultDrawingLayer() const
{
    return PWObjectDrawingLayer::staticClass();
}

QWidget* PWDrawingDocument::makePrintDrawingView()
{
    if (!m_drawing)
        return nullptr;
    // Made without an automatic drawing: the view shows this document's drawing only.
    const bool automatic = PWDrawingView::shouldCreateAutomaticDrawing();
    // The global flag is switched off only around the view's construction and restored right
    // after, so other views keep the caller's setting.
    PWDrawingView::setShouldCreateAutomaticDrawing(false);
    auto* view = new PWDrawingView(QRectF(QPointF(), m_drawing->drawingSize()));
    PWDrawingView::setShouldCreateAutomaticDrawing(automatic);
    view->setDrawing(m_drawing);
    view->setScale(1.0);
    addPrintView(view);
    return view;
}

void PWDrawingDocument::addPrintView(QWidget* view) const
{
    // Null QPointers are views that were destroyed; they are swept out before each addition so
    // dead entries do not pile up.
    m_printViews.removeAll(nullptr);
    if (view)
        m_printViews.append(view);
}

pf::Ref<pf::PrintOperation> PWDrawingDocument::printOperationWithSettings(const QVariantMap&, pf::Error* error)
{
    QWidget* view = makePrintDrawingView();
    if (!view)
        return pf::Document::printOperationWithSettings({}, error);
    auto info = std::static_pointer_cast<pf::PrintInfo>(printInfo()->copy());
    // qobject_cast covers overrides of makePrintDrawingView that return a widget that is not a
    // drawing view.
    if (auto* drawingView = qobject_cast<PWDrawingView*>(view))
        drawingView->setPrintInfo(info);
    return pf::PrintOperation::printOperationWithView(view, info);
}

void PWDrawingDocument::runModalPrintOperation(const pf::Ref<pf::PrintOperation>& operation,
                                               std::function<void(bool printed)> done)
{
    if (!operation)
        return;
    QPointer<QWidget> view = operation->view();
    pf::Document::runModalPrintOperation(operation, [view, done](bool printed) {
        // The print view was made for this job alone.
        if (view && !view->parentWidget())
            view->deleteLater();
        if (done)
            done(printed);
    });
}

bool PWDrawingDocument::showsDrawing(const pf::Notification& notification) const
{
    auto* view = dynamic_cast<PWDrawingView*>(notification.object);
    // True only for a drawing view showing this very drawing object; any other sender, or having
    // no drawing installed, gives false.
    return view && m_drawing && view->drawing() == m_drawing;
}

void PWDrawingDocument::editedTextChanged()
{
    // The first key of an edit bumps the change count once; later keys only schedule an autosave.
    if (!m_countsTyping) {
        m_countsTyping = true;
        updateChangeCount(pf::DocumentChangeType::Done);
        return;
    }
    // Autosaving commits the typing as one step: it waits until the typing pauses.
    scheduleAutosave();
}

void PWDrawingDocument::textEditingEnded()
{
    if (!m_countsTyping)
        return;
    m_countsTyping = false;
    // Undone offsets the Done counted at the first key, so the typing leaves no change count of
    // its own.
    updateChangeCount(pf::DocumentChangeType::Undone);
}

void PWDrawingDocument::commitEditing()
{
    // The base commit runs first, then each drawing view attached to the drawing commits its text.
    pf::Document::commitEditing();
    if (!m_drawing)
        return;
    // The typed text joins the drawing and the typing goes on, as in a text editor that saves:
    // were the editor closed, the next keys would reach the drawing's shortcuts. Closing the
    // window ends the editing for good. Reopening an editor changes nothing in the list, but a
    // copy is safe either way.
    const auto controllers = m_drawing->controllers();
    for (PWDrawingViewTarget* controller : controllers)
        if (auto* view = dynamic_cast<PWDrawingView*>(controller ? controller->view() : nullptr))
            view->commitTextEditing();
}

PWDrawingView* PWDrawingDocument::mainView() const
{
    if (!m_drawing)
        return nullptr;
    for (PWDrawingViewTarget* controller : m_drawing->controllers())
        if (auto view = dynamic_cast<PWDrawingView*>(controller ? controller->view() : nullptr);
            view && !m_printViews.contains(view))
            return view;
    return nullptr;
}

pf::Ref<PWDrawingTool> PWDrawingDocument::drawingTool() const
{
    PWDrawingView* view = mainView();
    if (!view || !view->toolController())
        return nullptr;
    return view->toolController()->currentTool();
}

void PWDrawingDocument::replaceDocumentStylesWithMatchingStylesFromSet(const QList<pf::Ref<PWStyle>>& styles)
{
    if (!m_drawing)
        return;
    QHash<QString, pf::Ref<PWStyle>> byKey;
    // Null and keyless styles are ignored; among styles sharing a key, the last in the list wins.
    for (const auto& style : styles)
        if (style && !style->uniqueKey().isEmpty())
            byKey.insert(style->uniqueKey(), style);
    QList<pf::Ref<PWStyle>> replaced;
    QList<pf::Ref<PWStyle>> replacements;
    for (const auto& used : m_drawing->allStyles()) {
        const pf::Ref<PWStyle> match = byKey.value(used->uniqueKey());
        // A style that already is its match is left alone, and all swaps go through one
        // replaceStyles call.
        if (match && match != used) {
            replaced.append(used);
            replacements.append(match);
        }
    }
    if (!replaced.isEmpty())
        m_drawing->replaceStyles(replaced, replacements);
}

pf::Ref<RVUnitLength> PWDrawingDocument::convertedDisplayUnitsForDrawing(const PWDrawing& drawing) const
{
    return drawing.units();
}

double PWDrawingDocument::conversionMultiplierForDisplayUnits() const
{
    return m_drawing ? m_drawing->unitToPointsConversionFactor() : 1.0;
}
