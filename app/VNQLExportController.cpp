/*
 * Runs the export dialog. It builds the controls, shows them as a sheet on a parent window or as
 * an application-modal dialog, and writes the export operation to files when the user confirms. An
 * edit goes from a control's action through takeValue into the VNQLExportOperationController,
 * whose content is the operation. That key path is then reloaded, which reaches the set…: methods
 * registered below; they update the controls with signals blocked, so no edit loops back. The
 * sources table is rebuilt from the operation's sources when source type, format, dpi or scale
 * change. The grid layer is made to print while the sheet is up.
 */
#include "app/VNQLExportController.h"

#include "app/PWDrawing+VNQLExportHelper.h"
#include "app/VNQLExportControllerDelegate.h"
#include "app/VNQLExportOperation.h"
#include "app/VNQLExportOperationController.h"
#include "drawing/PWDrawing+SlicesLayer.h"
#include "drawing/PWXSlice.h"
#include "drawing/VNQLSlicesLayer.h"
#include "frameworks/penwork/drawables/PWDrawableObject.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWGridLayer.h"
#include "frameworks/penwork/layers/PWLayerGroup.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/support/RVLog.h"
#include "platform/foundation/Bookmark.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UndoManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Variant.h"
#include "platform/graphics/ColorSpace.h"
#include "platform/ui/Alert.h"
#include "platform/ui/HelpManager.h"
#include "platform/ui/OpenPanel.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/Workspace.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("VNQLExportController", text);
}

// Column identifiers in table order: column 0 holds the include check box, 1 the source name, 2
// its export size; buildWindow sizes the table from kColumns.
const QString kVisibleColumn = QStringLiteral("visible");
const QString kNameColumn = QStringLiteral("name");
const QString kSizeColumn = QStringLiteral("size");
const QStringList kColumns{kVisibleColumn, kNameColumn, kSizeColumn};

// A number from a control or the model: none when it is not a finite number.
std::optional<double> finite(const QVariant& value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
}

// The value a sender (a control given as a QVariant holding a widget) shows; the plain value
// otherwise.
QVariant senderValue(const QVariant& sender)
{
    // The casts are tried in turn: double spin box, integer spin box, any checkable button, line
    // edit. A widget of another kind, or a value that is not a widget, falls through and the
    // variant itself is returned.
    if (auto* widget = sender.value<QWidget*>()) {
        if (auto* spin = qobject_cast<QDoubleSpinBox*>(widget))
            return spin->value();
        if (auto* spin = qobject_cast<QSpinBox*>(widget))
            return spin->value();
        if (auto* check = qobject_cast<QAbstractButton*>(widget))
            return check->isChecked();
        if (auto* line = qobject_cast<QLineEdit*>(widget))
            return line->text();
    }
    return sender;
}

// Shows a number without emitting valueChanged, so a value read back from the operation does not
// run dpiAction or its peers again; a non-finite or non-numeric value leaves the spin box as it
// is.
void setSpin(QDoubleSpinBox* spin, const QVariant& value)
{
    if (!spin)
        return;
    if (std::optional<double> number = finite(value)) {
        QSignalBlocker block(spin);
        spin->setValue(*number);
        spin->setSpecialValueText({});
    }
}

// Selects the first item whose data equals data, with signals blocked; with no match the current
// selection stays.
void selectItemWithData(QComboBox* popUp, const QVariant& data)
{
    if (!popUp)
        return;
    QSignalBlocker block(popUp);
    for (int i = 0; i < popUp->count(); ++i)
        if (pf::isEqual(popUp->itemData(i), data)) {
            popUp->setCurrentIndex(i);
            return;
        }
}

// popUp must not be null. Only items of a QStandardItemModel can be disabled this way; with
// another model, or an index that has no item, nothing changes.
void setItemEnabled(QComboBox* popUp, int index, bool enabled)
{
    if (auto* model = qobject_cast<QStandardItemModel*>(popUp->model()))
        if (QStandardItem* item = model->item(index))
            item->setEnabled(enabled);
}

// Controllers whose sheet has ended, let go of once the current event has been handled. The
// queued call owns nothing, so an event dropped at exit destroys no controller inside Qt's
// event list.
void releaseAfterCurrentEvent(pf::Ref<VNQLExportController> controller)
{
    // Each call queues its own clear; the first one to run releases every controller pending at
    // that moment, and later ones find the list empty.
    static auto* pending = new QList<pf::Ref<VNQLExportController>>;
    pending->append(std::move(controller));
    QMetaObject::invokeMethod(
        qApp, [] { pending->clear(); }, Qt::QueuedConnection);
}

} // namespace

// Registers each action and setter under a selector-style name so it can be invoked by that name;
// a method renamed here without its entry can no longer be reached that way.
PF_DEFINE_CLASS(VNQLExportController, pf::WindowController)
{
    b.method("exportHelpAction:", &VNQLExportController::exportHelpAction);
    b.method("setFolderURL:", &VNQLExportController::setFolderURL);
    b.method("setDpi:", &VNQLExportController::setDpi);
    b.method("setQuality:", &VNQLExportController::setQuality);
    b.method("setScale:", &VNQLExportController::setScale);
    b.method("setTransparent:", &VNQLExportController::setTransparent);
    b.method("setFileNameRoot:", &VNQLExportController::setFileNameRoot);
    b.method("setFirstIndex:", &VNQLExportController::setFirstIndex);
    b.method("setShowInFinder:", &VNQLExportController::setShowInFinder);
    b.method("setOverwriteExisting:", &VNQLExportController::setOverwriteExisting);
    b.method("setColorspace:", &VNQLExportController::setColorspace);
    b.method("setSources:", &VNQLExportController::setSources);
    b.method("setSourceType:", &VNQLExportController::setSourceType);
    b.method("setFormat:", &VNQLExportController::setFormat);
    b.method("setFileNamingOption:", &VNQLExportController::setFileNamingOption);
    b.method("exportAction:", &VNQLExportController::exportAction);
    b.method("cancelAction:", &VNQLExportController::cancelAction);
    b.method("showInFinderAction:", &VNQLExportController::showInFinderAction);
    b.method("activateLayerByName:", &VNQLExportController::activateLayerByName);
}

// Creates the controller inside a shared pointer, which beginSheetExportOperation needs when it
// takes a strong reference to itself.
pf::Ref<VNQLExportController> VNQLExportController::exportController()
{
    return std::make_shared<VNQLExportController>();
}

QUrl VNQLExportController::defaultExportLocation()
{
    return VNQLExportOperation::defaultExportLocation();
}

VNQLExportController::VNQLExportController()
    : pf::WindowController(QStringLiteral("VNQLExportController")),
      m_operation(std::make_shared<VNQLExportOperation>()), m_tramp(std::make_shared<VNQLExportOperationController>())
{
    // The object controller is pointed back at this controller as its data source and trampoline
    // target; both links are cleared again in the destructor.
    m_tramp->setDataSource(this);
    m_tramp->setTrampolineTarget(this);
}

VNQLExportController::~VNQLExportController()
{
    // The observer's callback captures this, so its registration is removed before the controller
    // goes.
    if (m_activeLayerObservation)
        pf::NotificationCenter::defaultCenter().removeObserver(m_activeLayerObservation);
    // Clearing the back-links and the content leaves the object controller, which may be held
    // elsewhere, with no reference to this controller or its operation.
    m_tramp->setTrampolineTarget(nullptr);
    m_tramp->setDataSource(nullptr);
    m_tramp->setContent({});
}

pf::Ref<PWDrawing> VNQLExportController::drawing() const
{
    return m_operation ? m_operation->drawing() : nullptr;
}

void VNQLExportController::observeDrawing(const pf::Ref<PWDrawing>& drawing)
{
    // Replaces any earlier observation, with 0 marking none; a null drawing leaves nothing
    // observed.
    if (m_activeLayerObservation)
        pf::NotificationCenter::defaultCenter().removeObserver(m_activeLayerObservation);
    m_activeLayerObservation = 0;
    if (!drawing)
        return;
    // The callback captures this without ownership; the weak liveness token lets it skip
    // activeLayerChanged once the controller is gone.
    std::weak_ptr<void> alive = livenessToken();
    m_activeLayerObservation = pf::NotificationCenter::defaultCenter().addObserver(
        kPWDrawingActiveLayerDidChange, drawing.get(), [this, alive](const pf::Notification&) {
            if (!alive.expired())
                activeLayerChanged();
        });
}

void VNQLExportController::setExportOperation(const pf::Ref<VNQLExportOperation>& operation)
{
    // A null operation is ignored and the current one kept.
    if (!operation)
        return;
    // The controller keeps the object copy() returns rather than the caller's operation, observes
    // that object's drawing, and makes it the object controller's content.
    m_operation = std::static_pointer_cast<VNQLExportOperation>(operation->copy());
    observeDrawing(m_operation->drawing());
    m_tramp->setContent({m_operation});
    // Before the window is loaded there are no controls to refresh; windowDidLoad sets the content
    // and reloads then.
    if (isWindowLoaded())
        m_tramp->reloadData();
}

QList<pf::Ref<pf::Object>> VNQLExportController::selectedContentForObjectController(VNQLGenericObjectController*)
{
    // Hands the object controller the one operation being edited, or nothing when there is none.
    if (!m_operation)
        return {};
    return {m_operation};
}

// --- Window -----------------------------------------------------------------------------------------

void VNQLExportController::loadWindow()
{
    buildWindow();
}

// Builds the dialog in code. Each control is parented to the dialog and each connection uses it as
// context, so the lambdas, which capture this without ownership, go away with the dialog.
void VNQLExportController::buildWindow()
{
    auto* dialog = new QDialog;
    dialog->setWindowTitle(tr("Export"));
    auto* outer = new QVBoxLayout(dialog);

    auto* sources = new QHBoxLayout;
    m_sourceButtons = new QButtonGroup(dialog);
    // Each source button's id in the group is its source-type constant, which idClicked hands to
    // exportSourceTypeAction and setSourceType uses to find the button.
    const QList<std::pair<QString, int>> sourceItems{{tr("Drawing"), VNQLExportOperation::kDrawingSource},
                                                     {tr("Layers"), VNQLExportOperation::kLayersSource},
                                                     {tr("Slices"), VNQLExportOperation::kSlicesSource},
                                                     {tr("Selected Objects"), VNQLExportOperation::kSelectionSource}};
    for (const auto& [title, tag] : sourceItems) {
        auto* button = new QRadioButton(title, dialog);
        m_sourceButtons->addButton(button, tag);
        sources->addWidget(button);
    }
    m_sourceButtons->setExclusive(false); // all four can be clear
    // The layer popup picks the active layer; setSourceType shows it only for the selected-objects
    // source.
    m_layers = new QComboBox(dialog);
    sources->addWidget(m_layers);
    sources->addStretch();
    outer->addLayout(sources);

    // The three columns follow kColumns; reloadTable fills them by index 0, 1 and 2.
    m_table = new QTableWidget(0, int(kColumns.size()), dialog);
    m_table->setHorizontalHeaderLabels({QString(), tr("Layers"), tr("Size")});
    // The names take the room the check boxes and sizes leave; one still too long is shortened
    // in the middle and shown whole in its tool tip.
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    m_table->setTextElideMode(Qt::ElideMiddle);
    m_table->verticalHeader()->hide();
    m_table->setMinimumHeight(140);
    outer->addWidget(m_table);
    auto* allNone = new QHBoxLayout;
    auto* all = new QPushButton(tr("All"), dialog);
    auto* none = new QPushButton(tr("None"), dialog);
    allNone->addWidget(all);
    allNone->addWidget(none);
    allNone->addStretch();
    outer->addLayout(allNone);

    auto* form = new QFormLayout;
    m_format = new QComboBox(dialog);
    // Format data is stored as quint64; isBitmapFormat later counts a format as bitmap when that
    // value, read as a signed 64-bit number, is not negative.
    const QList<std::pair<QString, quint64>> formats{{QStringLiteral("TIFF"), VNQLExportOperation::kTIFFFormat},
                                                     {QStringLiteral("BMP"), VNQLExportOperation::kBMPFormat},
                                                     {QStringLiteral("GIF"), VNQLExportOperation::kGIFFormat},
                                                     {QStringLiteral("JPEG"), VNQLExportOperation::kJPEGFormat},
                                                     {QStringLiteral("PNG"), VNQLExportOperation::kPNGFormat},
                                                     {QStringLiteral("PDF"), VNQLExportOperation::kPDFFormat},
                                                     {tr("Slice formats"), VNQLExportOperation::kSliceFormat}};
    for (const auto& [title, format] : formats)
        m_format->addItem(title, QVariant::fromValue(format));
    form->addRow(tr("Format:"), m_format);
    m_colorspace = new QComboBox(dialog);
    form->addRow(tr("Colour space:"), m_colorspace);
    m_dpi = new QDoubleSpinBox(dialog);
    // The range matches the clamp in dpiAction, which also covers values that arrive as a sender
    // rather than typed here.
    m_dpi->setRange(kMinimumDpi, kMaximumDpi);
    m_dpi->setDecimals(0);
    // With keyboard tracking off, valueChanged fires only when the user commits a value, not on
    // every keystroke, and each emission writes to the operation.
    m_dpi->setKeyboardTracking(false);
    form->addRow(tr("Resolution (dpi):"), m_dpi);
    m_scale = new QDoubleSpinBox(dialog);
    m_scale->setRange(kMinimumScale, kMaximumScale);
    m_scale->setDecimals(2);
    m_scale->setSingleStep(0.25);
    m_scale->setKeyboardTracking(false);
    form->addRow(tr("Scale:"), m_scale);
    m_quality = new QDoubleSpinBox(dialog);
    // Quality runs from 0 to 1 in steps of 0.05, the same bounds qualityAction clamps to.
    m_quality->setRange(0.0, 1.0);
    m_quality->setDecimals(2);
    m_quality->setSingleStep(0.05);
    m_quality->setKeyboardTracking(false);
    form->addRow(tr("JPEG quality:"), m_quality);
    m_transparent = new QCheckBox(tr("Transparent background"), dialog);
    form->addRow(m_transparent);

    m_fileNameRoot = new QLineEdit(dialog);
    form->addRow(tr("File name:"), m_fileNameRoot);
    auto* naming = new QHBoxLayout;
    m_namingButtons = new QButtonGroup(dialog);
    // Non-exclusive, like the source buttons, so setFileNamingOption can clear every button before
    // checking the one the operation holds.
    m_namingButtons->setExclusive(false);
    const QList<std::pair<QString, int>> namingItems{{tr("Add index"), VNQLExportOperation::kRootAndIndex},
                                                     {tr("Add source name"), VNQLExportOperation::kRootAndName},
                                                     {tr("Name only"), VNQLExportOperation::kRootOnly}};
    for (const auto& [title, tag] : namingItems) {
        auto* button = new QRadioButton(title, dialog);
        m_namingButtons->addButton(button, tag);
        naming->addWidget(button);
    }
    form->addRow(naming);
    m_firstIndex = new QSpinBox(dialog);
    // The same range firstIndexAction and setFirstIndex clamp to.
    m_firstIndex->setRange(0, 999999);
    m_firstIndex->setKeyboardTracking(false);
    form->addRow(tr("First index:"), m_firstIndex);

    auto* folderRow = new QHBoxLayout;
    m_folderLabel = new QLabel(dialog);
    m_folderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Choose… opens a folder panel; Show reveals the current folder in the file viewer.
    auto* choose = new QPushButton(tr("Choose\u2026"), dialog);
    auto* reveal = new QPushButton(tr("Show"), dialog);
    folderRow->addWidget(m_folderLabel, 1);
    folderRow->addWidget(choose);
    folderRow->addWidget(reveal);
    form->addRow(tr("Folder:"), folderRow);
    m_showInFinder = new QCheckBox(tr("Show files when done"), dialog);
    m_overwrite = new QCheckBox(tr("Replace existing files"), dialog);
    form->addRow(m_showInFinder);
    form->addRow(m_overwrite);
    outer->addLayout(form);

    auto* buttons = new QHBoxLayout;
    auto* help = new QPushButton(QStringLiteral("?"), dialog);
    help->setToolTip(tr("Help"));
    help->setFixedWidth(32);
    QObject::connect(help, &QPushButton::clicked, dialog, [this] { exportHelpAction(); });
    buttons->addWidget(help);
    buttons->addStretch();
    auto* cancel = new QPushButton(tr("Cancel"), dialog);
    m_export = new QPushButton(tr("Export"), dialog);
    m_export->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_export);
    outer->addLayout(buttons);

    QObject::connect(m_sourceButtons, &QButtonGroup::idClicked, dialog,
                     [this](int tag) { exportSourceTypeAction(tag); });
    QObject::connect(m_namingButtons, &QButtonGroup::idClicked, dialog, [this](int tag) { namingSchemeAction(tag); });
    // QComboBox::activated fires only on the user's choice, not on setCurrentIndex, while spin
    // boxes emit valueChanged for programmatic changes as well; the setters block signals for that
    // reason.
    QObject::connect(m_format, &QComboBox::activated, dialog, [this] { formatAction(); });
    QObject::connect(m_colorspace, &QComboBox::activated, dialog, [this] { colorspaceAction(); });
    QObject::connect(m_layers, &QComboBox::activated, dialog,
                     [this](int index) { activateLayerByName(m_layers->itemData(index)); });
    QObject::connect(m_dpi, &QDoubleSpinBox::valueChanged, dialog, [this] { dpiAction(); });
    QObject::connect(m_scale, &QDoubleSpinBox::valueChanged, dialog, [this] { scaleAction(); });
    QObject::connect(m_quality, &QDoubleSpinBox::valueChanged, dialog, [this] { qualityAction(); });
    QObject::connect(m_transparent, &QCheckBox::clicked, dialog, [this] { transparentAction(); });
    QObject::connect(m_fileNameRoot, &QLineEdit::editingFinished, dialog, [this] { fileNameRootAction(); });
    QObject::connect(m_firstIndex, &QSpinBox::valueChanged, dialog, [this] { firstIndexAction(); });
    QObject::connect(m_showInFinder, &QCheckBox::clicked, dialog, [this] { showInFinderOptionAction(); });
    QObject::connect(m_overwrite, &QCheckBox::clicked, dialog, [this] { overwriteExistingAction(); });
    QObject::connect(choose, &QPushButton::clicked, dialog, [this] { pathToFolderAction(); });
    QObject::connect(reveal, &QPushButton::clicked, dialog, [this] { showInFinderAction(); });
    // All passes segment 0 and None passes 1; allNoneAction includes every source only for 0.
    QObject::connect(all, &QPushButton::clicked, dialog, [this] { allNoneAction(0); });
    QObject::connect(none, &QPushButton::clicked, dialog, [this] { allNoneAction(1); });
    // cellChanged also fires for each item reloadTable sets; tableCellChanged ignores those
    // through m_reloadingTable.
    QObject::connect(m_table, &QTableWidget::cellChanged, dialog,
                     [this](int row, int column) { tableCellChanged(row, column); });
    QObject::connect(cancel, &QPushButton::clicked, dialog, [this] { cancelAction(); });
    QObject::connect(m_export, &QPushButton::clicked, dialog, [this] { exportAction(); });
    setWindow(dialog);
}

void VNQLExportController::windowDidLoad()
{
    // The menus are filled before reloadData so that setColorspace and updateActiveLayersControl
    // find items to select. The content is set again here because setExportOperation skips the
    // reload while the window does not yet exist.
    populateColorspacesMenu();
    populateLayersActivationMenu();
    m_tramp->setContent({m_operation});
    m_tramp->reloadData();
    updateActiveLayersControl();
}

// --- The sheet ------------------------------------------------------------------------------------

void VNQLExportController::setGridPrinting(bool printing)
{
    // Does nothing when there is no drawing or no grid layer.
    pf::Ref<PWDrawing> drawing = this->drawing();
    pf::Ref<PWGridLayer> grid = drawing ? drawing->gridLayer() : nullptr;
    if (!grid)
        return;
    // Not an edit of the drawing: nothing goes on the undo stack.
    pf::UndoRegistrationDisabled noUndo(drawing->undoManager());
    grid->setShouldDrawToPrinter(printing);
}

void VNQLExportController::restoreGridPrinting()
{
    // Restores only a setting recorded by beginSheetExportOperation, then forgets it, so a second
    // call changes nothing.
    if (m_gridPrintedBefore)
        setGridPrinting(*m_gridPrintedBefore);
    m_gridPrintedBefore.reset();
}

void VNQLExportController::beginSheetExportOperation(const pf::Ref<VNQLExportOperation>& operation, QWidget* parent)
{
    // With a null operation the current one stays in use.
    if (operation)
        setExportOperation(operation);
    // The grid layer prints while the sheet is up, so it is offered with the other layers; its
    // own setting comes back when the sheet ends.
    if (pf::Ref<PWDrawing> drawing = this->drawing())
        if (pf::Ref<PWGridLayer> grid = drawing->gridLayer()) {
            // Only the first begin records the setting, so beginning again before the sheet ends
            // keeps the user's original value.
            if (!m_gridPrintedBefore)
                m_gridPrintedBefore = grid->shouldDrawToPrinter();
            setGridPrinting(true);
        }
    QWidget* dialog = window();
    // The reload comes after the grid starts printing, so printableLayers lists it among the
    // sources.
    m_tramp->reloadData();
    // The sheet attaches to the parent's top-level window; with no parent the dialog opens
    // application-modal instead.
    m_parentWindow = parent ? parent->window() : nullptr;
    // The controller lives until its completion has run, whoever else lets go of it.
    pf::Ref<VNQLExportController> self = std::static_pointer_cast<VNQLExportController>(ref<pf::Object>());
    if (m_parentWindow) {
        // The sheet's return code reaches sheetDidEnd as given; exportAction ends it with 1 and
        // cancelAction with 0.
        pf::Sheet::beginSheet(dialog, m_parentWindow, [self](int returnCode) {
            self->sheetDidEnd(returnCode);
            releaseAfterCurrentEvent(self);
        });
    } else {
        auto* modal = static_cast<QDialog*>(dialog);
        modal->setWindowModality(Qt::ApplicationModal);
        // The handler disconnects itself so it runs once, and maps Accepted to 1 and any other
        // result to 0, the same codes the sheet path uses.
        QObject::connect(modal, &QDialog::finished, modal, [self, modal](int result) {
            QObject::disconnect(modal, &QDialog::finished, modal, nullptr);
            self->sheetDidEnd(result == QDialog::Accepted ? 1 : 0);
            releaseAfterCurrentEvent(self);
        });
        modal->open();
    }
}

void VNQLExportController::exportAction(const QVariant&)
{
    // Ends the sheet or accepts the visible dialog, whose completion then calls sheetDidEnd; with
    // neither showing, sheetDidEnd runs directly and its result is dropped.
    if (isWindowLoaded() && pf::Sheet::isSheet(window()))
        pf::Sheet::endSheet(window(), 1);
    else if (auto* dialog = qobject_cast<QDialog*>(isWindowLoaded() ? window() : nullptr);
             dialog && dialog->isVisible())
        dialog->accept();
    else
        sheetDidEnd(1);
}

void VNQLExportController::cancelAction(const QVariant&)
{
    // Mirrors exportAction with return code 0, so sheetDidEnd writes nothing but still restores
    // the grid setting.
    if (isWindowLoaded() && pf::Sheet::isSheet(window()))
        pf::Sheet::endSheet(window(), 0);
    else if (auto* dialog = qobject_cast<QDialog*>(isWindowLoaded() ? window() : nullptr);
             dialog && dialog->isVisible())
        dialog->reject();
    else
        sheetDidEnd(0);
}

QString VNQLExportController::informativeTextForError(const pf::Error& error)
{
    // Puts the description first. After two carriage returns come, in parentheses, the error's
    // code, the underlying error's code and the underlying failure reason.
    const pf::Error underlying = error.underlyingError();
    return QStringLiteral("%1 \r\r(Error %2, Underlying error %3, %4)")
        .arg(error.localizedDescription())
        .arg(error.code())
        .arg(underlying.code())
        .arg(underlying.localizedFailureReason());
}

bool VNQLExportController::sheetDidEnd(int returnCode)
{
    // A file name still being typed has not sent editingFinished, so it is committed before the
    // operation is written.
    if (QWidget* focus = isWindowLoaded() ? window()->focusWidget() : nullptr)
        if (auto* line = qobject_cast<QLineEdit*>(focus); line && line == m_fileNameRoot)
            fileNameRootAction();
    // While writing, the grid prints exactly when it is visible.
    if (pf::Ref<PWDrawing> drawing = this->drawing())
        if (pf::Ref<PWGridLayer> grid = drawing->gridLayer())
            setGridPrinting(grid->visible());
    // written stays false when the sheet was cancelled, when there is no operation, when the
    // delegate declines, or when writing fails.
    bool written = false;
    if (returnCode == 1 && m_operation) {
        // Without a delegate the export goes ahead.
        const bool consent =
            m_delegate ? m_delegate->exportControllerWillExportWithOperation(*this, m_operation) : true;
        if (consent) {
            pf::Error error;
            if (m_operation->writeToFiles(&error)) {
                written = true;
                // A successful write clears any error kept from an earlier failure.
                m_lastError = {};
                // Files are revealed only when the option is on and at least one file was written;
                // the delegate hears of success after that.
                if (m_operation->showInFinder() && !m_operation->filesWrittenURLs().isEmpty())
                    pf::Workspace::shared().activateFileViewerSelectingURLs(m_operation->filesWrittenURLs());
                if (m_delegate)
                    m_delegate->exportControllerDidExportWithOperation(*this, m_operation);
            } else {
                m_lastError = error;
                RVLog(kFileEvent, QStringLiteral("export failed, error = %1").arg(error.description()));
                // The alert is captured by its own completion, which keeps it alive until it is
                // dismissed. It attaches to m_parentWindow, which is null when the dialog was
                // opened without a parent.
                auto alert = std::make_shared<pf::Alert>();
                alert->setMessageText(
                    QCoreApplication::translate("VNQLExportController", kErrorMessage.toUtf8().constData()));
                alert->setInformativeText(informativeTextForError(error));
                alert->beginSheetModal(m_parentWindow, [alert](int) {});
            }
        }
    }
    // The grid setting comes back on every path, whether or not files were written.
    restoreGridPrinting();
    return written;
}

// --- Actions --------------------------------------------------------------------------------------

void VNQLExportController::takeValue(const QVariant& value, const QString& keyPath)
{
    // The value is written to the operation held as the object controller's content.
    m_tramp->setCommonValue(value, keyPath);
    // The operation posts no change notes of its own: the sheet reads the value back.
    m_tramp->reloadDataForKeyPath(keyPath);
}

void VNQLExportController::exportSourceTypeAction(int tag)
{
    // The tag is the clicked button's id, one of the source-type constants.
    takeValue(tag, QStringLiteral("sourceType"));
}

void VNQLExportController::namingSchemeAction(int tag)
{
    takeValue(tag, QStringLiteral("fileNamingOption"));
}

void VNQLExportController::formatAction(const QVariant&)
{
    takeValue(m_format->currentData(), QStringLiteral("format"));
}

void VNQLExportController::dpiAction(const QVariant& sender)
{
    // Signal lambdas pass no sender, so the spin box is read; a sender may be a widget, read
    // through senderValue, or a plain value. A non-finite value is dropped, and one outside the
    // range is stored clamped, so a value above kMaximumDpi is stored as kMaximumDpi.
    const std::optional<double> dpi = finite(sender.isValid() ? senderValue(sender) : QVariant(m_dpi->value()));
    if (!dpi)
        return;
    takeValue(std::clamp(*dpi, kMinimumDpi, kMaximumDpi), QStringLiteral("dpi"));
}

void VNQLExportController::qualityAction(const QVariant& sender)
{
    // Works as dpiAction does, with bounds 0 and 1: 1.4 is stored as 1.0 and -0.2 as 0.0.
    const std::optional<double> quality = finite(sender.isValid() ? senderValue(sender) : QVariant(m_quality->value()));
    if (!quality)
        return;
    takeValue(std::clamp(*quality, 0.0, 1.0), QStringLiteral("quality"));
}

void VNQLExportController::scaleAction(const QVariant& sender)
{
    // Works as dpiAction does, clamped to kMinimumScale through kMaximumScale.
    const std::optional<double> scale = finite(sender.isValid() ? senderValue(sender) : QVariant(m_scale->value()));
    if (!scale)
        return;
    takeValue(std::clamp(*scale, kMinimumScale, kMaximumScale), QStringLiteral("scale"));
}

void VNQLExportController::transparentAction(const QVariant& sender)
{
    // Unlike the numeric actions, the value is neither checked nor clamped.
    takeValue(sender.isValid() ? senderValue(sender) : QVariant(m_transparent->isChecked()),
              QStringLiteral("transparent"));
}

void VNQLExportController::fileNameRootAction(const QVariant& sender)
{
    // The root is one file name: separators cannot lead out of the chosen folder.
    const QString root = (sender.isValid() ? senderValue(sender) : QVariant(m_fileNameRoot->text())).toString();
    // An empty root is stored as a null string without going through safeFileNameComponent, and is
    // then also handed to takeCommonValueFromValue.
    takeValue(root.isEmpty() ? QString() : VNQLExportOperation::safeFileNameComponent(root),
              QStringLiteral("fileNameRoot"));
    if (root.isEmpty())
        m_tramp->takeCommonValueFromValue(QString(), QStringLiteral("fileNameRoot"), true);
}

void VNQLExportController::showInFinderOptionAction(const QVariant& sender)
{
    const QVariant show = sender.isValid() ? senderValue(sender) : QVariant(m_showInFinder->isChecked());
    takeValue(show, QStringLiteral("showInFinder"));
    // The choice stays for the exports of other drawings and later sessions, as the folder does.
    pf::UserDefaults::standard().setBool(pf::variantToBool(show), VNQLExportOperation::kShowInFinderDefault);
}

void VNQLExportController::overwriteExistingAction(const QVariant& sender)
{
    // Stored as given, like transparentAction.
    takeValue(sender.isValid() ? senderValue(sender) : QVariant(m_overwrite->isChecked()),
              QStringLiteral("overwriteExisting"));
}

void VNQLExportController::firstIndexAction(const QVariant& sender)
{
    // Clamped to 0 through 999999 and then cut to an integer: 1e7 gives 999999, -3 gives 0, 12.7
    // gives 12.
    const std::optional<double> index =
        finite(sender.isValid() ? senderValue(sender) : QVariant(m_firstIndex->value()));
    if (!index)
        return;
    takeValue(quint64(std::clamp(*index, 0.0, 999999.0)), QStringLiteral("firstIndex"));
}

void VNQLExportController::colorspaceAction(const QVariant& sender)
{
    // A sender is stored as it is, without senderValue, so it must already hold the colour space;
    // without one the selected item's data is used.
    takeValue(sender.isValid() ? sender : m_colorspace->currentData(), QStringLiteral("colorspace"));
}

void VNQLExportController::chooseFolder(const QUrl& folder)
{
    // Only local folders are taken; anything else leaves the operation's folder unchanged.
    if (!m_operation || !folder.isLocalFile())
        return;
    // The folder is set on the operation even when no bookmark can be made for it below.
    m_operation->setFolderURL(folder);
    pf::Error error;
    const QByteArray bookmark = pf::Bookmark::create(folder.toLocalFile(), 0, &error);
    // An empty bookmark marks failure: it is logged and the saved default folder is left as it
    // was. Otherwise the bookmark becomes the default folder for later exports.
    if (bookmark.isEmpty())
        RVLog(kFileEvent,
              QStringLiteral(
                  "an error occured creating security-scoped bookmark for the chosen location. URL=%1, error=%2")
                  .arg(folder.toString(), error.description()));
    else
        pf::UserDefaults::standard().setObject(bookmark, VNQLExportOperation::kFolderURLDefault);
    // Reloading the key path refreshes the folder label from the operation.
    m_tramp->reloadDataForKeyPath(QStringLiteral("folderURL"));
}

void VNQLExportController::pathToFolderAction(const QVariant&)
{
    auto panel = std::make_shared<pf::OpenPanel>();
    panel->setCanChooseFiles(false);
    panel->setCanChooseDirectories(true);
    panel->setAllowsMultipleSelection(false);
    panel->setCanCreateDirectories(true);
    // The panel starts in the operation's current folder.
    if (m_operation)
        panel->setDirectoryURL(m_operation->folderURL());
    std::weak_ptr<void> alive = livenessToken();
    // The panel is captured by its completion, so it lives until answered. The liveness check
    // skips the choice if the controller is gone, a cancel or an empty result changes nothing, and
    // only the first URL is used.
    panel->beginSheetModal(window(), [this, alive, panel](int result) {
        if (alive.expired() || result != pf::kModalResponseOK || panel->URLs().isEmpty())
            return;
        chooseFolder(panel->URLs().constFirst());
    });
}

void VNQLExportController::showInFinderAction(const QVariant&)
{
    // Opens the file viewer on the export folder, and only when it is a local file URL.
    if (m_operation && m_operation->folderURL().isLocalFile())
        pf::Workspace::shared().activateFileViewerSelectingURLs({m_operation->folderURL()});
}

void VNQLExportController::activateLayerByName(const QVariant& sender)
{
    // The sender holds a layer. A missing drawing, or a layer that is not among the drawing's
    // flattened layers, is ignored.
    pf::Ref<PWDrawing> drawing = this->drawing();
    auto layer = pf::fromVariant<pf::Ref<PWLayer>>(sender);
    if (!drawing || !layer || !drawing->flattenedLayers().contains(layer))
        return;
    drawing->setActiveLayer(layer);
}

void VNQLExportController::allNoneAction(int segment)
{
    // Segment 0 includes every source and any other value excludes them all; the table is then
    // rebuilt to show the new check states.
    if (!m_operation)
        return;
    for (const pf::Ref<pf::Object>& source : m_operation->sources())
        m_operation->setSourceIncluded(source, segment == 0);
    reloadTable();
}

// --- Setters from the object controller -----------------------------------------------------------

void VNQLExportController::setFolderURL(const QVariant& value)
{
    // A non-local or empty URL shows the "No folder chosen" text.
    const QUrl url = value.toUrl();
    if (m_folderLabel)
        m_folderLabel->setText(url.isLocalFile() ? url.toLocalFile() : tr("No folder chosen"));
}

void VNQLExportController::setDpi(const QVariant& value)
{
    setSpin(m_dpi, value);
    reloadTable(); // the size column is in pixels, which follow the resolution
}

void VNQLExportController::setQuality(const QVariant& value)
{
    setSpin(m_quality, value);
}

void VNQLExportController::setScale(const QVariant& value)
{
    setSpin(m_scale, value);
    reloadTable(); // the size column follows the scale
}

void VNQLExportController::setTransparent(const QVariant& value)
{
    if (m_transparent) {
        // These setters block signals so that a value read back from the operation is not sent to
        // it again.
        QSignalBlocker block(m_transparent);
        m_transparent->setChecked(pf::variantToBool(value));
    }
}

void VNQLExportController::setFileNameRoot(const QVariant& value)
{
    // While the field has focus the user's typing is left alone; a nil or null value shows as
    // empty.
    if (m_fileNameRoot && !m_fileNameRoot->hasFocus())
        m_fileNameRoot->setText(pf::isNilOrNull(value) ? QString() : value.toString());
}

void VNQLExportController::setFirstIndex(const QVariant& value)
{
    if (!m_firstIndex)
        return;
    QSignalBlocker block(m_firstIndex);
    // A non-numeric value converts to 0; others are clamped to the spin box range, so 1e7 shows as
    // 999999.
    m_firstIndex->setValue(int(std::clamp(value.toDouble(), 0.0, 999999.0)));
}

void VNQLExportController::setShowInFinder(const QVariant& value)
{
    if (m_showInFinder) {
        QSignalBlocker block(m_showInFinder);
        m_showInFinder->setChecked(pf::variantToBool(value));
    }
}

void VNQLExportController::setOverwriteExisting(const QVariant& value)
{
    if (m_overwrite) {
        QSignalBlocker block(m_overwrite);
        m_overwrite->setChecked(pf::variantToBool(value));
    }
}

void VNQLExportController::setColorspace(const QVariant& value)
{
    // A value holding no colour space is ignored. Otherwise the first item equal to it by isEqual
    // is selected, and with no match the selection stays.
    auto space = pf::fromVariant<pf::Ref<pf::ColorSpace>>(value);
    if (!m_colorspace || !space)
        return;
    QSignalBlocker block(m_colorspace);
    for (int i = 0; i < m_colorspace->count(); ++i)
        if (auto item = pf::fromVariant<pf::Ref<pf::ColorSpace>>(m_colorspace->itemData(i));
            item && item->isEqual(space.get())) {
            m_colorspace->setCurrentIndex(i);
            return;
        }
}

void VNQLExportController::setSources(const QVariant&)
{
    // The value is not used: the table is rebuilt from the operation's own sources.
    reloadTable();
}

void VNQLExportController::setSourceType(const QVariant& value)
{
    const int type = value.toInt();
    RVLog(kStateEvent, QStringLiteral("setting source type:%1").arg(type));
    if (!m_sourceButtons)
        return;
    // Starts from a reset state: no source button checked, first index enabled only for index
    // naming, both naming choices enabled, layer popup hidden. The switch then sets up the given
    // type, and an unknown type leaves every button clear. The other controls are assumed built
    // along with the source buttons.
    for (QAbstractButton* button : m_sourceButtons->buttons()) {
        QSignalBlocker block(button);
        button->setChecked(false);
    }
    const int naming = m_operation ? m_operation->fileNamingOption() : 0;
    m_firstIndex->setEnabled(naming == VNQLExportOperation::kRootAndIndex);
    m_namingButtons->button(VNQLExportOperation::kRootAndIndex)->setEnabled(true);
    m_namingButtons->button(VNQLExportOperation::kRootAndName)->setEnabled(true);
    m_layers->setHidden(true);
    auto check = [this](int tag) {
        if (QAbstractButton* button = m_sourceButtons->button(tag)) {
            QSignalBlocker block(button);
            button->setChecked(true);
        }
    };
    switch (type) {
    // Index and source-name naming are turned off for the drawing source.
    case VNQLExportOperation::kDrawingSource:
        check(type);
        m_firstIndex->setEnabled(false);
        m_namingButtons->button(VNQLExportOperation::kRootAndIndex)->setEnabled(false);
        m_namingButtons->button(VNQLExportOperation::kRootAndName)->setEnabled(false);
        break;
    case VNQLExportOperation::kLayersSource:
    case VNQLExportOperation::kSlicesSource: check(type); break;
    // Exporting a selection needs an object layer: if the active layer is not one, or is no longer
    // in the drawing, the first activatable object layer is made active, if there is one.
    case VNQLExportOperation::kSelectionSource: {
        check(type);
        m_layers->setHidden(false);
        pf::Ref<PWDrawing> drawing = this->drawing();
        pf::Ref<PWLayer> active = drawing ? drawing->activeLayer() : nullptr;
        if (drawing
            && (!std::dynamic_pointer_cast<PWObjectDrawingLayer>(active)
                || !drawing->flattenedLayers().contains(active)))
            if (pf::Ref<PWLayer> first = drawing->firstActivateableLayerOfClass(PWObjectDrawingLayer::staticClass()))
                drawing->setActiveLayer(first);
        break;
    }
    default: break;
    }
    // The slices' own format belongs to slices.
    if (auto* formats = qobject_cast<QStandardItemModel*>(m_format->model())) {
        // The slice format item is found by its data and enabled only for the slices source; every
        // other source disables it.
        const int row = m_format->findData(QVariant::fromValue(VNQLExportOperation::kSliceFormat));
        if (QStandardItem* item = row >= 0 ? formats->item(row) : nullptr)
            item->setEnabled(type == VNQLExportOperation::kSlicesSource);
    }
    // The sources table is rebuilt last, after the active layer may have changed.
    prepareSourcesTableForSourceType(type);
}

void VNQLExportController::setFormat(const QVariant& value)
{
    if (!m_format)
        return;
    // The value is made quint64 to match the type the items' data was stored with.
    selectItemWithData(m_format, QVariant::fromValue(value.toULongLong()));
    // isBitmapFormat reads the format from the object controller, not from value. DPI, colour
    // space and scale apply to bitmaps only, quality only to JPEG, and transparency only to TIFF
    // and PNG.
    const bool bitmap = isBitmapFormat();
    const qint64 format = qint64(value.toULongLong());
    m_dpi->setEnabled(bitmap);
    m_colorspace->setEnabled(bitmap);
    m_scale->setEnabled(bitmap);
    m_quality->setEnabled(format == qint64(VNQLExportOperation::kJPEGFormat));
    m_transparent->setEnabled(format == qint64(VNQLExportOperation::kTIFFFormat)
                              || format == qint64(VNQLExportOperation::kPNGFormat));
    reloadTable(); // bitmaps show their size in pixels
}

void VNQLExportController::setFileNamingOption(const QVariant& value)
{
    if (!m_namingButtons)
        return;
    // Every button is cleared before the one for option is checked, so an unknown option leaves
    // none checked.
    for (QAbstractButton* button : m_namingButtons->buttons()) {
        QSignalBlocker block(button);
        button->setChecked(false);
    }
    const int option = value.toInt();
    if (QAbstractButton* button = m_namingButtons->button(option)) {
        QSignalBlocker block(button);
        button->setChecked(true);
    }
    m_firstIndex->setEnabled(option == VNQLExportOperation::kRootAndIndex);
}

bool VNQLExportController::isBitmapFormat() const
{
    // A format counts as bitmap when its value, read as a signed 64-bit number, is not negative.
    const QVariant format = m_tramp->commonValueForKeyPath(QStringLiteral("format"));
    return qint64(format.toULongLong()) >= 0;
}

// --- Sources --------------------------------------------------------------------------------------

QList<pf::Ref<pf::Object>> VNQLExportController::printableLayers(const PWDrawing& drawing)
{
    // Lists, in flattened order, the layers that either print or draw objects, so an object layer
    // is offered even when it does not print.
    QList<pf::Ref<pf::Object>> layers;
    for (const pf::Ref<PWLayer>& layer : drawing.flattenedLayers())
        if (layer->shouldDrawToPrinter() || layer->isKindOf<PWObjectDrawingLayer>())
            layers.append(layer);
    return layers;
}

void VNQLExportController::prepareSourcesTableForSourceType(int type)
{
    // Picks the column title and the sources for the type: drawing and layers both list printable
    // layers, slices list the slices layer's slices, and selected objects list the active object
    // layer's selection.
    pf::Ref<PWDrawing> drawing = this->drawing();
    QString title;
    QList<pf::Ref<pf::Object>> sources;
    bool enabled = true;
    // An unknown type clears the title but leaves the operation's sources as they are.
    bool setsSources = true;
    switch (type) {
    case VNQLExportOperation::kDrawingSource:
    case VNQLExportOperation::kLayersSource:
        title = tr("Layers");
        if (drawing)
            sources = printableLayers(*drawing);
        break;
    case VNQLExportOperation::kSlicesSource:
        title = tr("Slices");
        if (drawing)
            if (pf::Ref<VNQLSlicesLayer> slices = slicesLayer(*drawing)) {
                for (const pf::Ref<PWXSlice>& slice : slices->slices())
                    sources.append(slice);
            }
        break;
    case VNQLExportOperation::kSelectionSource: {
        title = tr("Objects");
        auto layer = drawing ? std::dynamic_pointer_cast<PWObjectDrawingLayer>(drawing->activeLayer()) : nullptr;
        // A layer removed from the drawing may still be remembered as active: it has nothing to export.
        if (layer && drawing->flattenedLayers().contains(layer)) {
            const auto selection = layer->selection();
            QList<pf::Ref<PWDrawableObject>> objects(selection.begin(), selection.end());
            // Sorted by name with locale-aware collation; the sort is stable, so objects with
            // equal names keep their selection order.
            QCollator collator;
            std::stable_sort(objects.begin(), objects.end(),
                             [&](const auto& a, const auto& b) { return collator.compare(a->name(), b->name()) < 0; });
            for (const auto& object : objects)
                sources.append(object);
        } else {
            // With no usable layer the list stays empty and the table is disabled.
            enabled = false;
        }
        break;
    }
    default:
        title.clear();
        setsSources = false;
        break;
    }
    if (m_table) {
        // The old header item is replaced by a new one, which the table owns.
        m_table->setHorizontalHeaderItem(1, new QTableWidgetItem(title));
        m_table->setEnabled(enabled);
    }
    if (setsSources && m_operation) {
        RVLog(kStateEvent, QStringLiteral("set export sources:%1").arg(sources.size()));
        QVariantList list;
        for (const pf::Ref<pf::Object>& source : sources)
            list.append(pf::toVariant(source));
        // The sources go to the object controller as a variant list, and to the operation directly
        // only when it does not already hold them in this order.
        m_tramp->setCommonValue(list, QStringLiteral("sources"));
        if (m_operation->sources() != sources)
            m_operation->setSources(sources);
    }
    reloadTable();
}

QString VNQLExportController::keyPathForColumnIdentifier(const QString& identifier, int sourceType)
{
    // Maps a column to the key path read from each source. For drawing or layers the name column
    // reads layerName and the size column drawing.size; for selected objects the size column reads
    // displaySize; slices read the identifier itself; an unknown type gives an empty path.
    // reloadTable asks only for the name column.
    switch (sourceType) {
    case VNQLExportOperation::kDrawingSource:
    case VNQLExportOperation::kLayersSource:
        if (identifier == kNameColumn)
            return QStringLiteral("layerName");
        if (identifier == kSizeColumn)
            return QStringLiteral("drawing.size");
        return identifier;
    case VNQLExportOperation::kSlicesSource: return identifier;
    case VNQLExportOperation::kSelectionSource:
        return identifier == kSizeColumn ? QStringLiteral("displaySize") : identifier;
    default: return {};
    }
}

QString VNQLExportController::stringWithExportSizeForSourceObject(const pf::Ref<pf::Object>& source) const
{
    // A bitmap shows the pixels the file gets, worked out as the export works them out.
    if (m_operation && m_operation->isBitmapFormat()) {
        const QSize pixels = m_operation->pixelSizeOfSource(source);
        return pixels.isEmpty() ? tr("too large")
                                : QStringLiteral("%1 x %2 px").arg(pixels.width()).arg(pixels.height());
    }
    // Otherwise the size comes from the kind of source: a layer uses its drawing's size, and a
    // source of no listed kind gives 0 x 0.
    QSizeF size;
    if (auto* drawing = dynamic_cast<PWDrawing*>(source.get()))
        size = drawing->drawingSize();
    else if (auto* object = dynamic_cast<PWDrawableObject*>(source.get()))
        size = object->bounds().size();
    else if (auto* slice = dynamic_cast<PWXSlice*>(source.get()))
        size = slice->bounds().size();
    else if (auto* layer = dynamic_cast<PWLayer*>(source.get()))
        size = layer->drawing() ? layer->drawing()->drawingSize() : QSizeF();
    // The size is scaled and rounded up: 100.2 x 50 at scale 2 reads "201 x 100 px".
    const double scale = m_operation ? m_operation->scale() : 1.0;
    return QString::asprintf("%.0f x %.0f px", std::ceil(size.width() * scale), std::ceil(size.height() * scale));
}

void VNQLExportController::reloadTable()
{
    if (!m_table || !m_operation)
        return;
    // Setting items emits cellChanged; the flag makes tableCellChanged ignore those.
    m_reloadingTable = true;
    const QList<pf::Ref<pf::Object>> sources = m_operation->sources();
    // Rows follow the operation's sources in order, which tableCellChanged relies on to map a row
    // back to its source.
    m_table->setRowCount(int(sources.size()));
    const int type = m_operation->sourceType();
    for (int row = 0; row < sources.size(); ++row) {
        const pf::Ref<pf::Object>& source = sources[row];
        auto* visible = new QTableWidgetItem;
        // Only the first column is user-checkable, and it is the only column whose edits are acted
        // on.
        visible->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        visible->setCheckState(m_operation->isSourceIncluded(source) ? Qt::Checked : Qt::Unchecked);
        m_table->setItem(row, 0, visible);
        QString name;
        // When the key path does not fit a source, pf::Exception is thrown and the operation's own
        // name for the source is used instead.
        try {
            name = source->valueForKeyPath(keyPathForColumnIdentifier(kNameColumn, type)).toString();
        } catch (const pf::Exception&) {
            name = m_operation->nameOfSource(source);
        }
        // Shown, not edited: renaming belongs to the drawing, which the sheet never changes.
        auto* nameItem = new QTableWidgetItem(name);
        nameItem->setFlags(Qt::ItemIsEnabled);
        nameItem->setToolTip(name);
        m_table->setItem(row, 1, nameItem);
        auto* sizeItem = new QTableWidgetItem(stringWithExportSizeForSourceObject(source));
        sizeItem->setFlags(Qt::ItemIsEnabled);
        m_table->setItem(row, 2, sizeItem);
    }
    m_reloadingTable = false;
    // The export button follows the check states just shown.
    updateExportButton();
}

void VNQLExportController::tableCellChanged(int row, int column)
{
    // Reload-driven changes and a missing operation are ignored, and the row must still lie within
    // the current sources.
    if (m_reloadingTable || !m_operation)
        return;
    const QList<pf::Ref<pf::Object>> sources = m_operation->sources();
    if (row < 0 || row >= sources.size())
        return;
    QTableWidgetItem* item = m_table->item(row, column);
    if (!item)
        return;
    // Only the choice of what to export is edited here; it is the export's own setting.
    if (column != 0)
        return;
    m_operation->setSourceIncluded(sources[row], item->checkState() == Qt::Checked);
    updateExportButton();
}

void VNQLExportController::updateExportButton()
{
    // Disabled when there is no operation or when the operation reports it cannot export.
    if (m_export)
        m_export->setEnabled(m_operation && m_operation->canExport());
}

// --- Menus ----------------------------------------------------------------------------------------

void VNQLExportController::populateColorspacesMenu()
{
    m_colorspace->clear();
    // Spaces are grouped by model in the order RGB, gray, CMYK; a separator follows each non-empty
    // group except the CMYK one.
    const QList<pf::ColorSpaceModel> models{pf::RGBColorSpaceModel, pf::GrayColorSpaceModel, pf::CMYKColorSpaceModel};
    for (int i = 0; i < models.size(); ++i) {
        const QList<pf::Ref<pf::ColorSpace>> spaces = pf::ColorSpace::availableColorSpaces(models[i]);
        for (const pf::Ref<pf::ColorSpace>& space : spaces)
            m_colorspace->addItem(space->localizedName(), pf::toVariant(space));
        if (!spaces.isEmpty() && i + 1 < models.size())
            m_colorspace->insertSeparator(m_colorspace->count());
    }
}

void VNQLExportController::populateLayersActivationMenu()
{
    m_layers->clear();
    pf::Ref<PWDrawing> drawing = this->drawing();
    if (!drawing)
        return;
    // Only groups and object layers are listed; groups are shown but disabled.
    for (const pf::Ref<PWLayer>& layer : drawing->flattenedLayersIncludingGroups(true)) {
        const bool group = layer->isKindOf<PWLayerGroup>();
        if (!group && !layer->isKindOf<PWObjectDrawingLayer>())
            continue;
        // Indented three spaces per level, with a negative level treated as 0: a layer at level 2
        // gets six spaces.
        const QString indent(qMax(0, layer->level()) * 3, QLatin1Char(' '));
        m_layers->addItem(indent + layer->layerName(), pf::toVariant(layer));
        // A group only shows where its layers sit.
        setItemEnabled(m_layers, m_layers->count() - 1, !group);
    }
}

void VNQLExportController::updateActiveLayersControl()
{
    pf::Ref<PWDrawing> drawing = this->drawing();
    // If the active layer is not in the menu, the selection stays as it was.
    if (drawing && m_layers)
        selectItemWithData(m_layers, pf::toVariant(drawing->activeLayer()));
}

void VNQLExportController::activeLayerChanged()
{
    // Before the window exists there is nothing to refresh; afterwards every control is reloaded
    // from the operation and the layer popup shows the new active layer.
    if (!isWindowLoaded())
        return;
    m_tramp->reloadData();
    updateActiveLayersControl();
}

void VNQLExportController::exportHelpAction(const QVariant&)
{
    pf::HelpManager::showHelpItemNamedByApplicationDelegate(QStringLiteral("export"));
}
