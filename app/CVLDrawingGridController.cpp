/*
 * Controls the drawing set-up dialog, a tabbed window of size, units, margins, paper and
 * graph-paper controls that edits a settings map supplied by a delegate. The delegate's map is
 * kept as the original settings, and each user edit is written into a separate working copy.
 * Loading goes through setSettingsWithDictionary, which blocks control signals, so only real edits
 * reach the action methods. Opening with beginDialogWithParentWindow has to come first, because it
 * sets the delegate and the open flag. With Preview on, each edit sends the working copy to the
 * delegate. Cancel sends back the originals, and OK sends the working copy as final through
 * dialogDidEnd.
 */
#include "app/CVLDrawingGridController.h"

#include "app/CVLDrawingGridControllerDelegate.h"
#include "app/PWXMapScale.h"
#include "app/RVCartavelDocument.h"
#include "drawing/PWXBackgroundTextureController.h"
#include "frameworks/measurement/RVUnitLength.h"
#include "frameworks/penwork/support/RVLog.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/Markers.h"
#include "platform/foundation/Variant.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageReader.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/ColorWell.h"
#include "platform/ui/HelpManager.h"
#include "platform/ui/OpenPanel.h"
#include "platform/ui/PageLayout.h"
#include "platform/ui/PrintInfo.h"
#include "platform/ui/Sheet.h"
#include "widgets/RVDocumentPreviewView.h"

#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

PF_DEFINE_CLASS(CVLDrawingGridController, pf::WindowController)
{
    // Registers the actions under selector names, so color wells, the texture controller and other
    // senders can reach these methods by name through the reflective class instead of through Qt
    // signals.
    b.method("drawingSetupHelpAction:", &CVLDrawingGridController::drawingSetupHelpAction);
    b.method("graphPaperHelpAction:", &CVLDrawingGridController::graphPaperHelpAction);
    b.method("okButtonAction:", &CVLDrawingGridController::okButtonAction);
    b.method("cancelButtonAction:", &CVLDrawingGridController::cancelButtonAction);
    b.method("applyButtonAction:", &CVLDrawingGridController::applyButtonAction);
    b.method("themeColourWellAction:", &CVLDrawingGridController::themeColourWellAction);
    b.method("spanColourAction:", &CVLDrawingGridController::spanColourAction);
    b.method("divisionsColourAction:", &CVLDrawingGridController::divisionsColourAction);
    b.method("majorsColourAction:", &CVLDrawingGridController::majorsColourAction);
    b.method("paperColourAction:", &CVLDrawingGridController::paperColourAction);
    b.method("mapScaleChanged:", &CVLDrawingGridController::mapScaleChanged);
    b.method("textureController:applyTexture:", &CVLDrawingGridController::textureControllerApplyTexture);
    b.method("textureController:setBackgroundTextureName:",
             &CVLDrawingGridController::textureControllerSetBackgroundTextureName);
    // These two queries answer from the working settings only; they never read the controls.
    b.method("currentBackgroundTexture", &CVLDrawingGridController::currentBackgroundTexture);
    b.method("currentBackgroundTextureName", &CVLDrawingGridController::currentBackgroundTextureName);
    // The font panel's attribute changes are accepted and change nothing.
    b.method("changeAttributes:",
             std::function<QVariant(CVLDrawingGridController&, const QVariantList&)>(
                 [](CVLDrawingGridController&, const QVariantList&) { return QVariant(); }));
}

namespace {

// Keys of the settings map exchanged with the delegate. The producer and the consumer of the map
// must use the same strings, so renaming one changes the stored format.
const QString kSizeBase = QStringLiteral("kCVLDrawingSizeBaseValue");
const QString kSizeHorizontal = QStringLiteral("kCVLDrawingSizeHorizontalValue");
const QString kSizeVertical = QStringLiteral("kCVLDrawingSizeVerticalValue");
const QString kSubtractPaperMargins = QStringLiteral("kCVLSubtractPaperMargins");
const QString kMarginTop = QStringLiteral("kCVLDrawingMarginTopValue");
const QString kMarginLeft = QStringLiteral("kCVLDrawingMarginLeftValue");
const QString kMarginRight = QStringLiteral("kCVLDrawingMarginRightValue");
const QString kMarginBottom = QStringLiteral("kCVLDrawingMarginBottomValue");
const QString kUnitConversion = QStringLiteral("kCVLDrawingUnitConversionValue");
const QString kUnitString = QStringLiteral("kCVLDrawingUnitStringValue");
const QString kUnitAbbreviation = QStringLiteral("kCVLDrawingUnitAbbreviatedStringValue");
const QString kModernUnits = QStringLiteral("kCVLDrawingModernUnitsKey");
const QString kTweakMargins = QStringLiteral("kCVLDrawingTweakMarginsFlagValue");
const QString kPaperColour = QStringLiteral("kCVLPaperColourValue");
const QString kPaperColourPrintable = QStringLiteral("kCVLPaperColourPrintableValue");
const QString kPaperImageName = QStringLiteral("kCVLPaperColourImageNameValue");
const QString kGridMissing = QStringLiteral("kCVLDrawingGridMissing");
const QString kGridSpan = QStringLiteral("kCVLGridSpanMultiplierValue");
const QString kGridDivisions = QStringLiteral("kCVLGridDivisionsValue");
const QString kGridMajors = QStringLiteral("kCVLGridMajorsValue");
const QString kRulerInterval = QStringLiteral("kCVLRulerLabelIntervalValue");
const QString kGridThemeSelector = QStringLiteral("kCVLGridThemeSelectorValue");
const QString kGridThemeColour = QStringLiteral("kCVLGridThemeColourValue");
const QString kGridSpanColour = QStringLiteral("kCVLGridSpanColourValue");
const QString kGridDivisionsColour = QStringLiteral("kCVLGridDivisionsColourValue");
const QString kGridMajorsColour = QStringLiteral("kCVLGridMajorsColourValue");
const QString kGridVisible = QStringLiteral("kCVLGridVisibleValue");
const QString kPrintGrid = QStringLiteral("kCVLPrintGridFlagValue");
const QString kGridLocked = QStringLiteral("kCVLGridLockedValue");
const QString kGridType = QStringLiteral("kCVLGridTypeValue");
const QString kIsoVerticals = QStringLiteral("kCVLGridIsoShowVerticalsFlagValue");
const QString kDocumentImage = QStringLiteral("kCVLDrawingDocumentImage");
const QString kMapScaleInfo = QStringLiteral("CVLQ_MAP_SCALE_INFO_KEY");

// Translates in this controller's context, so every string in the file shares one translation
// context.
QString tr(const char* text)
{
    return QCoreApplication::translate("CVLDrawingGridController", text);
}

// Reads a numeric setting. A missing key, a value that does not convert, NaN and infinity all give
// the fallback. For example, a stored string "abc" gives 0.0, and an absent span read with
// fallback 1.0 gives 1.0.
double number(const QVariantMap& settings, const QString& key, double fallback = 0.0)
{
    bool ok = false;
    const double value = settings.value(key).toDouble(&ok);
    return ok && std::isfinite(value) ? value : fallback;
}

bool flag(const QVariantMap& settings, const QString& key)
{
    return pf::variantToBool(settings.value(key));
}

// A colour as the settings carry it: a colour object (which may be a pattern) or a QColor.
std::optional<pf::Color> colourValue(const QVariant& value)
{
    // A colour object is tried first, so a pattern colour keeps its image instead of being reduced
    // to a QColor. Anything else, including an invalid value, gives nullopt, and each caller picks
    // its own default.
    if (auto colour = pf::fromVariant<pf::Ref<pf::Color>>(value))
        return *colour;
    if (value.typeId() == QMetaType::QColor)
        return pf::Color(value.value<QColor>());
    return std::nullopt;
}

// Wraps the colour in a new shared colour object, the form in which the paper colour is stored so
// that pattern colours survive.
QVariant colourObject(const pf::Color& colour)
{
    return pf::toVariant(std::make_shared<pf::Color>(colour));
}

// The units the sheet offers, in menu order.
QList<pf::Ref<RVUnitLength>> offeredUnits()
{
    // This order fixes the combo box indices. Selecting a unit matches on unit equality, never on
    // the index.
    return {RVUnitLength::points(), RVUnitLength::millimeters(), RVUnitLength::centimeters(), RVUnitLength::inches()};
}

// Length fields take 0 to 1,000,000 with three decimals. With keyboard tracking off, valueChanged
// fires when an edit is committed, not on each keystroke.
QDoubleSpinBox* lengthField(QWidget* parent)
{
    auto* field = new QDoubleSpinBox(parent);
    field->setRange(0.0, 1e6);
    field->setDecimals(3);
    field->setKeyboardTracking(false);
    return field;
}

// Count fields share the same commit-on-finish behaviour; their range is set by each caller.
QSpinBox* countField(QWidget* parent, int minimum, int maximum)
{
    auto* field = new QSpinBox(parent);
    field->setRange(minimum, maximum);
    field->setKeyboardTracking(false);
    return field;
}

// Setting a control during loading must not look like a user edit. Blocking its signals stops the
// action method from writing the value back into the settings or starting a preview.
void setChecked(QAbstractButton* button, bool on)
{
    if (!button)
        return;
    QSignalBlocker block(button);
    button->setChecked(on);
}

// Same rule for length and count fields: a null field is skipped, and the change raises no signal.
void setFieldValue(QDoubleSpinBox* field, double value)
{
    if (!field)
        return;
    QSignalBlocker block(field);
    field->setValue(value);
}

void setFieldValue(QSpinBox* field, int value)
{
    if (!field)
        return;
    QSignalBlocker block(field);
    field->setValue(value);
}

} // namespace

// The controller is created through a shared pointer, which the weak references taken in the sheet
// callbacks depend on.
pf::Ref<CVLDrawingGridController> CVLDrawingGridController::drawingGridController()
{
    return std::make_shared<CVLDrawingGridController>();
}

// The string names the window for the base controller. The widgets themselves are built in code by
// buildWindow when the window is loaded.
CVLDrawingGridController::CVLDrawingGridController() : pf::WindowController(QStringLiteral("CartavelGridUI(V2)"))
{
}

CVLDrawingGridController::~CVLDrawingGridController()
{
    // The texture controller holds a plain pointer to this object as its delegate. Clearing it
    // stops the texture controller from calling back into a destroyed controller if it outlives
    // this one.
    if (m_textureController)
        m_textureController->setDelegate(nullptr);
}

// --- Window ----------------------------------------------------------------------------------------

void CVLDrawingGridController::loadWindow()
{
    // Widgets come first, then the page is selected, then the original settings are loaded.
    // Loading needs the widgets, because setSettingsWithDictionary returns early while there is no
    // dialog.
    buildWindow();
    setWindow(m_dialog);
    // The page last asked for, and the units menu.
    selectPage(m_currentSettings.value(kInitialPageIndexKey, 0u).toUInt());
    if (!m_originalSettings.isEmpty())
        setSettingsWithDictionary(m_originalSettings);
}

void CVLDrawingGridController::buildWindow()
{
    // The dialog has no parent widget and is owned as the controller's window. It is hidden, not
    // deleted, when the sheet ends, so it can be opened again.
    auto* dialog = new QDialog;
    dialog->setWindowTitle(tr("Drawing Setup"));
    m_dialog = dialog;
    auto* outer = new QVBoxLayout(dialog);
    m_tabs = new QTabWidget(dialog);
    outer->addWidget(m_tabs);

    // The setup page.
    auto* setup = new QWidget;
    auto* setupLayout = new QHBoxLayout(setup);
    auto* form = new QFormLayout;
    setupLayout->addLayout(form);
    m_width = lengthField(setup);
    m_height = lengthField(setup);
    form->addRow(tr("Width:"), m_width);
    form->addRow(tr("Height:"), m_height);
    m_units = new QComboBox(setup);
    m_units->setToolTip(tr("Drawing Units"));
    for (const pf::Ref<RVUnitLength>& unit : offeredUnits())
        m_units->addItem(unit->fullName(), pf::toVariant(unit));
    form->addRow(tr("Drawing units:"), m_units);
    m_subtractMargins = new QCheckBox(tr("Subtract paper margins"), setup);
    form->addRow(m_subtractMargins);
    m_marginLeft = lengthField(setup);
    m_marginTop = lengthField(setup);
    m_marginRight = lengthField(setup);
    m_marginBottom = lengthField(setup);
    form->addRow(tr("Left margin:"), m_marginLeft);
    form->addRow(tr("Top margin:"), m_marginTop);
    form->addRow(tr("Right margin:"), m_marginRight);
    form->addRow(tr("Bottom margin:"), m_marginBottom);
    m_adjustMargins = new QCheckBox(tr("Adjust margins to fit the grid"), setup);
    form->addRow(m_adjustMargins);
    auto* prescaleRow = new QHBoxLayout;
    // The prescale factor runs from 0.01 to 100 in steps of 0.1.
    m_prescale = new QDoubleSpinBox(setup);
    m_prescale->setRange(0.01, 100.0);
    m_prescale->setDecimals(2);
    m_prescale->setSingleStep(0.1);
    m_prescale->setKeyboardTracking(false);
    // The slider spans 1 to 1000 hundredths, that is 0.01 to 10.00. A field value above 10 puts it
    // at its end.
    m_prescaleSlider = new QSlider(Qt::Horizontal, setup);
    m_prescaleSlider->setRange(1, 1000); // hundredths
    prescaleRow->addWidget(m_prescaleSlider);
    prescaleRow->addWidget(m_prescale);
    form->addRow(tr("Symbol prescale:"), prescaleRow);

    auto* paper = new QFormLayout;
    setupLayout->addLayout(paper);
    m_pagePreview = new RVDocumentPreviewView(setup);
    m_pagePreview->setMinimumSize(180, 180);
    paper->addRow(m_pagePreview);
    auto* paperRow = new QHBoxLayout;
    m_paperWell = new pf::ColorWell(setup);
    m_paperWell->setMinimumSize(44, 24);
    // The well reports changes by naming the action selector registered above on this target, not
    // through a Qt signal.
    m_paperWell->setTarget(this);
    m_paperWell->setAction(QStringLiteral("paperColourAction:"));
    m_paperImage = new QPushButton(tr("Image\u2026"), setup);
    // Given no title here; it is handed to the texture controller below, which manages it from
    // then on.
    m_texturePopUp = new QPushButton(setup);
    paperRow->addWidget(m_paperWell);
    paperRow->addWidget(m_paperImage);
    paperRow->addWidget(m_texturePopUp);
    paper->addRow(tr("Paper:"), paperRow);
    m_paperPrintable = new QCheckBox(tr("Print paper colour"), setup);
    paper->addRow(m_paperPrintable);
    auto* pageSetup = new QPushButton(tr("Page Setup\u2026"), setup);
    auto* setDefault = new QPushButton(tr("Set as Default"), setup);
    paper->addRow(pageSetup);
    paper->addRow(setDefault);
    m_tabs->addTab(setup, tr("Drawing"));

    // The graph-paper page.
    auto* graph = new QWidget;
    // The object name carries the tab identifier. Every index check in this file looks the page up
    // by its widget pointer.
    graph->setObjectName(kGraphPaperTabIdentifier);
    m_graphPaperPage = graph;
    auto* grid = new QFormLayout(graph);
    auto* spanRow = new QHBoxLayout;
    m_span = new QDoubleSpinBox(graph);
    m_span->setRange(0.001, 1e5);
    m_span->setDecimals(3);
    m_span->setKeyboardTracking(false);
    m_spanUnits = new QLabel(graph);
    spanRow->addWidget(m_span);
    spanRow->addWidget(m_spanUnits);
    grid->addRow(tr("Grid span:"), spanRow);
    // Divisions, majors and the ruler interval are whole numbers from 1 to 1000. Stored values
    // outside that range are clamped when shown.
    m_divisions = countField(graph, 1, 1000);
    m_majors = countField(graph, 1, 1000);
    m_rulerInterval = countField(graph, 1, 1000);
    grid->addRow(tr("Divisions:"), m_divisions);
    grid->addRow(tr("Majors:"), m_majors);
    grid->addRow(tr("Ruler label interval:"), m_rulerInterval);
    m_themeMatrix = new QButtonGroup(graph);
    auto* single = new QRadioButton(tr("One theme colour"), graph);
    auto* separate = new QRadioButton(tr("Separate colours"), graph);
    // The button ids are the values stored under the theme selector key: 0 means one theme colour
    // and 1 means separate span, divisions and majors colours.
    m_themeMatrix->addButton(single, 0);
    m_themeMatrix->addButton(separate, 1);
    // Every grid well targets this controller and names its own action, so each colour edit
    // reaches the matching setter.
    auto makeWell = [graph, this](const QString& action) {
        auto* well = new pf::ColorWell(graph);
        well->setMinimumSize(44, 24);
        well->setTarget(this);
        well->setAction(action);
        return well;
    };
    m_themeWell = makeWell(QStringLiteral("themeColourWellAction:"));
    m_spanWell = makeWell(QStringLiteral("spanColourAction:"));
    m_divisionsWell = makeWell(QStringLiteral("divisionsColourAction:"));
    m_majorsWell = makeWell(QStringLiteral("majorsColourAction:"));
    auto* themeRow = new QHBoxLayout;
    themeRow->addWidget(single);
    themeRow->addWidget(m_themeWell);
    grid->addRow(themeRow);
    auto* coloursRow = new QHBoxLayout;
    coloursRow->addWidget(separate);
    coloursRow->addWidget(new QLabel(tr("Span"), graph));
    coloursRow->addWidget(m_spanWell);
    coloursRow->addWidget(new QLabel(tr("Divisions"), graph));
    coloursRow->addWidget(m_divisionsWell);
    coloursRow->addWidget(new QLabel(tr("Majors"), graph));
    coloursRow->addWidget(m_majorsWell);
    grid->addRow(coloursRow);
    m_gridType = new QComboBox(graph);
    // The item data is the stored grid type, 0 for square and 1 for isometric, and loading finds
    // the item with findData.
    m_gridType->addItem(tr("Square"), 0);
    m_gridType->addItem(tr("Isometric"), 1);
    grid->addRow(tr("Grid type:"), m_gridType);
    auto* graphHelp = new QPushButton(QStringLiteral("?"), graph);
    graphHelp->setToolTip(tr("Help"));
    graphHelp->setFixedWidth(32);
    // The page widget is the connection's context, so the connection ends when that page is
    // destroyed.
    QObject::connect(graphHelp, &QPushButton::clicked, graph, [this] { graphPaperHelpAction(); });
    grid->addRow(graphHelp);
    m_isoVerticals = new QCheckBox(tr("Show vertical lines"), graph);
    grid->addRow(m_isoVerticals);
    m_gridVisible = new QCheckBox(tr("Grid visible"), graph);
    m_printGrid = new QCheckBox(tr("Print grid"), graph);
    grid->addRow(m_gridVisible);
    grid->addRow(m_printGrid);
    m_tabs->addTab(graph, tr("Graph Paper"));
    // The index-grid page is never available: no drawing has an index grid.
    m_indexGridPage = new QWidget;
    m_indexGridPage->setObjectName(kIndexGridTabIdentifier);

    // Buttons.
    auto* buttons = new QHBoxLayout;
    m_preview = new QCheckBox(tr("Preview"), dialog);
    m_apply = new QPushButton(tr("Apply"), dialog);
    m_cancel = new QPushButton(tr("Cancel"), dialog);
    m_ok = new QPushButton(tr("OK"), dialog);
    // OK is the default button, so Return commits the dialog through okButtonAction.
    m_ok->setDefault(true);
    auto* help = new QPushButton(QStringLiteral("?"), dialog);
    help->setToolTip(tr("Help"));
    help->setFixedWidth(32);
    QObject::connect(help, &QPushButton::clicked, dialog, [this] { drawingSetupHelpAction(); });
    buttons->addWidget(help);
    buttons->addWidget(m_preview);
    buttons->addStretch();
    buttons->addWidget(m_apply);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_ok);
    outer->addLayout(buttons);

    // A new texture controller is made each time the window is built. It calls back through the
    // "textureController:" selectors registered above and reads the paper through the two queries.
    m_textureController = std::make_shared<PWXBackgroundTextureController>();
    m_textureController->setDelegate(this);
    m_textureController->setPopUpButton(m_texturePopUp);

    // Wiring: every signal used here is sent for the user's edits only (or blocked while the
    // controls are loaded).
    QObject::connect(m_ok, &QPushButton::clicked, dialog, [this] { okButtonAction(); });
    QObject::connect(m_cancel, &QPushButton::clicked, dialog, [this] { cancelButtonAction(); });
    QObject::connect(m_apply, &QPushButton::clicked, dialog, [this] { applyButtonAction(); });
    // Escape or the close control rejects the dialog. Only an open sheet is cancelled, so a
    // rejection after dialogDidEnd has cleared the flag does nothing.
    QObject::connect(dialog, &QDialog::rejected, dialog, [this] {
        if (m_isOpen)
            cancelButtonAction();
    });
    QObject::connect(m_preview, &QCheckBox::clicked, dialog, [this] { previewCheckBoxAction(); });
    // With keyboard tracking off, a typed width reaches sizeFieldChanged once, when the field
    // commits, and not once per digit.
    QObject::connect(m_width, &QDoubleSpinBox::valueChanged, dialog, [this] { drawingSizeHFieldAction(); });
    QObject::connect(m_height, &QDoubleSpinBox::valueChanged, dialog, [this] { drawingSizeVFieldAction(); });
    QObject::connect(m_units, &QComboBox::activated, dialog, [this] { drawingUnitsPopUpAction(); });
    QObject::connect(m_subtractMargins, &QCheckBox::clicked, dialog, [this] { subtractMarginsAction(); });
    const QList<std::pair<QDoubleSpinBox*, QString>> margins{{m_marginLeft, kMarginLeft},
                                                             {m_marginTop, kMarginTop},
                                                             {m_marginRight, kMarginRight},
                                                             {m_marginBottom, kMarginBottom}};
    // Each margin field passes its own settings key to the shared handler. The key is copied into
    // the lambda because the list is gone once wiring ends.
    for (const auto& [field, key] : margins)
        QObject::connect(field, &QDoubleSpinBox::valueChanged, dialog,
                         [this, key = key] { marginTextFieldAction(key); });
    QObject::connect(m_adjustMargins, &QCheckBox::clicked, dialog, [this] { adjustMarginCheckboxAction(); });
    QObject::connect(m_prescale, &QDoubleSpinBox::valueChanged, dialog,
                     [this](double value) { prescaleAction(value); });
    // Slider positions are hundredths, so position 250 becomes prescale 2.5.
    QObject::connect(m_prescaleSlider, &QSlider::valueChanged, dialog,
                     [this](int value) { prescaleAction(value / 100.0); });
    QObject::connect(m_span, &QDoubleSpinBox::valueChanged, dialog,
                     [this](double value) { gridNumberAction(kGridSpan, value); });
    QObject::connect(m_divisions, &QSpinBox::valueChanged, dialog,
                     [this](int value) { gridNumberAction(kGridDivisions, value); });
    QObject::connect(m_majors, &QSpinBox::valueChanged, dialog,
                     [this](int value) { gridNumberAction(kGridMajors, value); });
    QObject::connect(m_rulerInterval, &QSpinBox::valueChanged, dialog,
                     [this](int value) { gridNumberAction(kRulerInterval, value); });
    QObject::connect(m_themeMatrix, &QButtonGroup::idClicked, dialog, [this](int tag) { themeMatrixAction(tag); });
    QObject::connect(m_gridType, &QComboBox::activated, dialog, [this] { gridTypeAction(); });
    QObject::connect(m_isoVerticals, &QCheckBox::clicked, dialog, [this] { isoGridVerticalsVisibleAction(); });
    QObject::connect(m_gridVisible, &QCheckBox::clicked, dialog, [this] { gridVisibleAction(); });
    QObject::connect(m_printGrid, &QCheckBox::clicked, dialog, [this] { printGridCheckBoxAction(); });
    QObject::connect(m_paperPrintable, &QCheckBox::clicked, dialog, [this] { paperColourPrintableAction(); });
    QObject::connect(m_paperImage, &QPushButton::clicked, dialog, [this] { paperImageButtonAction(); });
    QObject::connect(pageSetup, &QPushButton::clicked, dialog, [this] { pageSetupAction(); });
    QObject::connect(setDefault, &QPushButton::clicked, dialog, [this] { setDrawingSizeDefaultsAction(); });
    // Apply can be used only while Preview is off. previewCheckBoxAction keeps this in step
    // whenever the box is toggled.
    m_apply->setEnabled(!m_preview->isChecked());
}

// Only the focused field can hold text that has not been committed. interpretText commits it, and
// because signals are live, that field's action runs, so the settings catch up before the caller
// reads them.
void CVLDrawingGridController::endEditing()
{
    // Typed text that was not yet taken in is taken in now.
    for (QAbstractSpinBox* field :
         {static_cast<QAbstractSpinBox*>(m_width), static_cast<QAbstractSpinBox*>(m_height),
          static_cast<QAbstractSpinBox*>(m_marginLeft), static_cast<QAbstractSpinBox*>(m_marginTop),
          static_cast<QAbstractSpinBox*>(m_marginRight), static_cast<QAbstractSpinBox*>(m_marginBottom),
          static_cast<QAbstractSpinBox*>(m_span)})
        if (field && field->hasFocus())
            field->interpretText();
}

// --- Opening -------------------------------------------------------------------------------------

void CVLDrawingGridController::beginDialogWithParentWindow(QWidget* parent, CVLDrawingGridControllerDelegate* delegate,
                                                           unsigned page)
{
    // The delegate is kept as a plain pointer and used until the dialog ends; nothing here clears
    // it.
    m_delegate = delegate;
    // The working settings are emptied only on the first opening. Later openings keep earlier
    // entries, such as the page last asked for.
    if (!m_hasCurrentSettings) {
        m_currentSettings.clear();
        m_hasCurrentSettings = true;
    }
    if (m_delegate) {
        // When the delegate gives settings, they become the originals that Cancel restores. When
        // it gives none, the earlier originals stay.
        if (std::optional<QVariantMap> settings = m_delegate->dictionaryOfDrawingSettings()) {
            m_originalSettings = *settings;
            m_hasIndexGrid = false;
            // Either branch loads the originals exactly once: an unloaded window takes them in
            // during loadWindow, and a loaded one is refreshed here.
            if (!isWindowLoaded())
                window(); // loading takes the original settings in
            else
                setSettingsWithDictionary(m_originalSettings);
        }
    }
    // Makes sure the window exists even when the delegate gave no settings.
    window();
    selectPage(page);
    // The page is stored in the working settings, so a later loadWindow reselects it.
    m_currentSettings[kInitialPageIndexKey] = page;
    // A second call while the dialog is open only reselects the page and reloads the settings; no
    // second sheet is started.
    if (m_isOpen)
        return;
    m_isOpen = true;
    if (parent) {
        // The callback holds only a weak reference, so the open sheet does not keep the controller
        // alive. If the controller is gone when the sheet ends, nothing runs.
        std::weak_ptr<CVLDrawingGridController> weak =
            std::static_pointer_cast<CVLDrawingGridController>(ref<pf::Object>());
        pf::Sheet::beginSheet(m_dialog, parent->window(), [weak](int returnCode) {
            if (pf::Ref<CVLDrawingGridController> self = weak.lock())
                self->dialogDidEnd(returnCode);
        });
    } else {
        // Without a parent window the dialog is application-modal. Since it is then no sheet, OK
        // and Cancel call dialogDidEnd directly.
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->show();
    }
}

// Page numbers: 0 is the drawing page, 1 graph paper and 2 the index grid. Page 1 is chosen only
// when the drawing has a grid and its tab is still present; otherwise the current tab stays. Any
// number other than 1 or 2, including 0, selects the first tab.
void CVLDrawingGridController::selectPage(unsigned page)
{
    if (!m_tabs)
        return;
    switch (page) {
    case 1:
        if (m_hasDrawingGrid && m_graphPaperPage && m_tabs->indexOf(m_graphPaperPage) >= 0)
            m_tabs->setCurrentWidget(m_graphPaperPage);
        break;
    case 2:
        // The index grid never exists: the page stays as it is.
        if (!m_hasIndexGrid)
            pf::Application::beep();
        break;
    default: m_tabs->setCurrentIndex(0); break;
    }
}

// Answers only 0 or 1, since the index-grid page is never added to the tabs.
int CVLDrawingGridController::selectedPage() const
{
    if (!m_tabs)
        return 0;
    return m_tabs->currentWidget() == m_graphPaperPage ? 1 : 0;
}

bool CVLDrawingGridController::hasGraphPaperPage() const
{
    return m_tabs && m_graphPaperPage && m_tabs->indexOf(m_graphPaperPage) >= 0;
}

// The key is removed on every load, so after setSettingsWithDictionary has run this returns an
// invalid QVariant.
QVariant CVLDrawingGridController::mapScale() const
{
    return m_currentSettings.value(kMapScaleInfo);
}

// --- Loading settings ------------------------------------------------------------------------------

void CVLDrawingGridController::setSettingsWithDictionary(const QVariantMap& settings)
{
    // Loading the working copy onto itself skips the copy. Otherwise the incoming map replaces it,
    // but the selected page is carried over unless the map brings its own.
    if (&settings != &m_currentSettings) {
        const QVariant page = m_currentSettings.value(kInitialPageIndexKey);
        m_currentSettings = settings;
        if (page.isValid() && !m_currentSettings.contains(kInitialPageIndexKey))
            m_currentSettings[kInitialPageIndexKey] = page;
    }
    // The sheet has no map-scale page: the map scale is never edited or handed back.
    m_currentSettings.remove(kMapScaleInfo);
    // Without widgets only the map is updated; loadWindow fills the controls later.
    if (!m_dialog)
        return;

    // Width and height are shown in drawing units. The base size key holds the same size in
    // points, as sizeFieldChanged writes it.
    setFieldValue(m_width, number(m_currentSettings, kSizeHorizontal));
    setFieldValue(m_height, number(m_currentSettings, kSizeVertical));
    // The preview gets the width and height as a size; for example, 210 by 297 draws a page
    // outline taller than it is wide.
    m_pagePreview->setAspect(
        QSizeF(number(m_currentSettings, kSizeHorizontal), number(m_currentSettings, kSizeVertical)));
    // The document image may arrive either as a QImage or as an image object; a QImage is
    // converted first.
    const QVariant image = m_currentSettings.value(kDocumentImage);
    if (image.typeId() == QMetaType::QImage)
        m_pagePreview->setContentImage(pf::Image::fromQImage(image.value<QImage>()));
    else
        m_pagePreview->setContentImage(pf::fromVariant<pf::Ref<pf::Image>>(image));

    setChecked(m_subtractMargins, flag(m_currentSettings, kSubtractPaperMargins));
    // Units are applied before the margins are shown, so those fields carry the unit suffix. A map
    // without a unit leaves the menu and suffixes as they were.
    if (auto unit = pf::fromVariant<pf::Ref<RVUnitLength>>(m_currentSettings.value(kModernUnits)))
        setupUIForUnits(unit);
    // With no readable paper colour the well shows white, while the preview gets a
    // default-constructed colour.
    const std::optional<pf::Color> paper = colourValue(m_currentSettings.value(kPaperColour));
    m_paperWell->setColor(paper.value_or(pf::Color::white()));
    m_pagePreview->setDocumentColour(paper.value_or(pf::Color()));
    setChecked(m_paperPrintable, flag(m_currentSettings, kPaperColourPrintable));
    setFieldValue(m_marginLeft, number(m_currentSettings, kMarginLeft));
    setFieldValue(m_marginTop, number(m_currentSettings, kMarginTop));
    setFieldValue(m_marginRight, number(m_currentSettings, kMarginRight));
    setFieldValue(m_marginBottom, number(m_currentSettings, kMarginBottom));
    setChecked(m_adjustMargins, flag(m_currentSettings, kTweakMargins));
    // Prescale defaults to 1 when it is absent. The slider shows it rounded to hundredths, so
    // 1.234 becomes position 123.
    const double prescale = number(m_currentSettings, kPrescaleKey, 1.0);
    setFieldValue(m_prescale, prescale);
    {
        QSignalBlocker block(m_prescaleSlider);
        m_prescaleSlider->setValue(int(std::lround(prescale * 100.0)));
    }

    // A drawing without a grid loses the graph-paper tab, and its controls are not loaded. Nothing
    // in this file adds the tab back, so within one window the removal lasts.
    m_hasDrawingGrid = !flag(m_currentSettings, kGridMissing);
    if (!m_hasDrawingGrid) {
        if (const int index = m_tabs->indexOf(m_graphPaperPage); index >= 0)
            m_tabs->removeTab(index);
    } else {
        // Counts are stored as numbers and truncated to int, so 4.7 divisions shows as 4. The spin
        // boxes then clamp to 1..1000.
        setFieldValue(m_span, number(m_currentSettings, kGridSpan, 1.0));
        setFieldValue(m_divisions, int(number(m_currentSettings, kGridDivisions, 1.0)));
        setFieldValue(m_majors, int(number(m_currentSettings, kGridMajors, 1.0)));
        setChecked(m_printGrid, flag(m_currentSettings, kPrintGrid));
        setFieldValue(m_rulerInterval, int(number(m_currentSettings, kRulerInterval, 1.0)));
        m_themeWell->setColor(colourValue(m_currentSettings.value(kGridThemeColour)).value_or(pf::Color::grey()));
        m_spanWell->setColor(colourValue(m_currentSettings.value(kGridSpanColour)).value_or(pf::Color::grey()));
        m_divisionsWell->setColor(
            colourValue(m_currentSettings.value(kGridDivisionsColour)).value_or(pf::Color::grey()));
        m_majorsWell->setColor(colourValue(m_currentSettings.value(kGridMajorsColour)).value_or(pf::Color::grey()));
        // The selector picks radio button 0 or 1. Any other value finds no button and leaves the
        // current choice checked.
        if (QAbstractButton* cell = m_themeMatrix->button(int(number(m_currentSettings, kGridThemeSelector))))
            setChecked(cell, true);
        setChecked(m_gridVisible, flag(m_currentSettings, kGridVisible));
        const int type = int(number(m_currentSettings, kGridType));
        // A grid type with no matching menu item leaves the menu as it was.
        if (const int item = m_gridType->findData(type); item >= 0) {
            QSignalBlocker block(m_gridType);
            m_gridType->setCurrentIndex(item);
        }
        setChecked(m_isoVerticals, flag(m_currentSettings, kIsoVerticals));
        // The verticals option applies to isometric grids only, so it is hidden for type 0 and
        // shown for any other type.
        m_isoVerticals->setHidden(type == 0);
    }
    validateCurrentSettings();
    // Enablement and the texture controller are brought in line with the settings just loaded.
    if (m_textureController)
        m_textureController->sync();
}

// Sets which controls are enabled from the settings. A locked grid disables every grid number,
// colour and visibility control, but not the grid type or verticals. The selector decides whether
// the single theme well or the three separate wells are live. For example, selector 1 with the
// grid unlocked disables the theme well and enables the span, divisions and majors wells.
void CVLDrawingGridController::validateCurrentSettings()
{
    if (!m_dialog)
        return;
    const bool locked = flag(m_currentSettings, kGridLocked);
    const bool theme = int(number(m_currentSettings, kGridThemeSelector)) == 0;
    m_themeWell->setEnabled(theme && !locked);
    m_spanWell->setEnabled(!theme && !locked);
    m_divisionsWell->setEnabled(!theme && !locked);
    m_majorsWell->setEnabled(!theme && !locked);
    for (QWidget* control : {static_cast<QWidget*>(m_span), static_cast<QWidget*>(m_divisions),
                             static_cast<QWidget*>(m_majors), static_cast<QWidget*>(m_rulerInterval),
                             static_cast<QWidget*>(m_printGrid), static_cast<QWidget*>(m_gridVisible)})
        control->setEnabled(!locked);
    for (QAbstractButton* cell : m_themeMatrix->buttons())
        cell->setEnabled(!locked);
}

// --- Units ------------------------------------------------------------------------------------------

void CVLDrawingGridController::setupUIForUnits(const pf::Ref<RVUnitLength>& unit)
{
    // A null unit is a caller error and raises an internal-inconsistency exception rather than
    // being ignored.
    if (!unit)
        throw pf::InternalInconsistencyException(
            kUnitsAssertion, {{QStringLiteral("file"), QStringLiteral("Source/Code/CVLDrawingGridController")}});
    // Pending text is committed first, so a half-typed length is stored under the old factor and
    // then converted with the others, rather than lost.
    endEditing();
    selectUnitsMenuItemForUnits(unit);
    // The factor change rescales the stored lengths before the new unit's name and symbol are
    // recorded.
    setNewConversionFactor(unit->conversionFactorForPoints());
    m_currentSettings[kUnitString] = unit->fullName();
    m_currentSettings[kUnitAbbreviation] = unit->symbol();
    if (!m_dialog)
        return;
    m_spanUnits->setText(unit->symbol());
    // Every length field gets the unit symbol after a space as its suffix; the span shows the
    // symbol in its own label instead.
    const QString suffix = QLatin1Char(' ') + unit->symbol();
    for (QDoubleSpinBox* field : {m_width, m_height, m_marginLeft, m_marginTop, m_marginRight, m_marginBottom})
        field->setSuffix(suffix);
}

// Matches by unit equality rather than by object identity, so a unit read from the settings finds
// its menu item even when it is a different object.
void CVLDrawingGridController::selectUnitsMenuItemForUnits(const pf::Ref<RVUnitLength>& unit)
{
    if (!m_units || !unit)
        return;
    for (int i = 0; i < m_units->count(); ++i)
        if (unit->isEqualToUnit(pf::fromVariant<pf::Ref<RVUnitLength>>(m_units->itemData(i)))) {
            QSignalBlocker block(m_units);
            m_units->setCurrentIndex(i);
            return;
        }
    // A unit the menu does not offer leaves the selection as it is.
}

// Ignores zero, negative, NaN and infinite factors. The factor is points per drawing unit, as
// sizeFieldChanged uses it. For example, changing from millimetres (about 2.835) to centimetres
// (about 28.35) turns a 210 mm width into 210 × 2.835 / 28.35 = 21.
void CVLDrawingGridController::setNewConversionFactor(double factor)
{
    if (!(factor > 0.0) || !std::isfinite(factor))
        return;
    // A stored factor that is missing or unreadable reads as 0.
    const double previous = number(m_currentSettings, kUnitConversion);
    // Settings written earlier carry the factor in single precision: a factor equal in that
    // precision is the same unit, and converting by the tiny difference would drift lengths.
    if (float(previous) == float(factor))
        return;
    m_currentSettings[kUnitConversion] = factor;
    // With no earlier factor there is nothing to convert from, so only the new factor is stored.
    // Of the listed length keys, only those present are rescaled; absent ones are not created as
    // 0.
    if (!(previous > 0.0))
        return;
    // The grid's span is a length in drawing units as well: a change of units keeps it.
    for (const QString& key :
         {kMarginLeft, kMarginTop, kMarginRight, kMarginBottom, kSizeHorizontal, kSizeVertical, kGridSpan})
        if (m_currentSettings.contains(key))
            m_currentSettings[key] = number(m_currentSettings, key) * previous / factor;
}

// Stores the chosen unit and converts the lengths, then reloads the whole map so width, height and
// margins show the converted values before a preview is sent.
void CVLDrawingGridController::drawingUnitsPopUpAction(const QVariant&)
{
    endEditing();
    auto unit = pf::fromVariant<pf::Ref<RVUnitLength>>(m_units->currentData());
    if (!unit)
        return;
    m_currentSettings[kModernUnits] = pf::toVariant(unit);
    setupUIForUnits(unit);
    setSettingsWithDictionary(m_currentSettings);
    conditionallyPreview();
}

// --- Preview, apply, end ------------------------------------------------------------------------------

void CVLDrawingGridController::conditionallyPreview()
{
    // Does nothing when there is no delegate or the delegate does not perform set-up. Every call
    // made from here passes true as the flag, the same flag used to restore the originals on
    // Cancel.
    if (!m_delegate || !m_delegate->performsDrawingSetUp())
        return;
    if (m_preview && m_preview->isChecked()) {
        // Qt maps are copied by value, so later edits to the working map do not change what the
        // delegate received.
        m_delegate->performDrawingSetUpWithOptions(QVariantMap(m_currentSettings), true);
    } else if (!m_originalSettings.isEmpty()) {
        // The drawing shows its state from before the sheet.
        m_delegate->performDrawingSetUpWithOptions(m_originalSettings, true);
    }
}

void CVLDrawingGridController::previewCheckBoxAction(const QVariant&)
{
    // Turning Preview off sends the originals back at once, so the drawing returns to its state
    // from before the sheet.
    m_apply->setEnabled(!m_preview->isChecked());
    conditionallyPreview();
}

// Applies the working copy with the flag false, the same flag that OK uses. When margins are set
// to adjust to the grid, the four margins are read back from the delegate's settings afterwards
// and the controls are reloaded with them.
void CVLDrawingGridController::applyButtonAction(const QVariant&)
{
    if (!m_delegate || !m_delegate->performsDrawingSetUp())
        return;
    endEditing();
    // A snapshot is taken first because the read-back below changes the working copy.
    const QVariantMap applied = m_currentSettings;
    m_delegate->performDrawingSetUpWithOptions(applied, false);
    if (flag(applied, kTweakMargins)) {
        if (std::optional<QVariantMap> now = m_delegate->dictionaryOfDrawingSettings()) {
            for (const QString& key : {kMarginTop, kMarginLeft, kMarginBottom, kMarginRight})
                m_currentSettings[key] = now->value(key);
            setSettingsWithDictionary(m_currentSettings);
        }
    }
}

// Pending text is committed, so OK uses what the fields show. A sheet is ended through the sheet
// system, which calls dialogDidEnd through the callback set up when the dialog opened; a free
// dialog calls it here. Return code 1 means OK.
void CVLDrawingGridController::okButtonAction(const QVariant&)
{
    endEditing();
    if (m_dialog && pf::Sheet::isSheet(m_dialog))
        pf::Sheet::endSheet(m_dialog, 1);
    else
        dialogDidEnd(1);
}

// Cancel commits no typed text. Return code 0 makes dialogDidEnd restore the originals.
void CVLDrawingGridController::cancelButtonAction(const QVariant&)
{
    if (m_dialog && pf::Sheet::isSheet(m_dialog))
        pf::Sheet::endSheet(m_dialog, 0);
    else
        dialogDidEnd(0);
}

// Every well still active is deactivated, so none stays active after the dialog is gone.
void CVLDrawingGridController::deactivateWells()
{
    for (pf::ColorWell* well : {m_paperWell, m_themeWell, m_spanWell, m_divisionsWell, m_majorsWell})
        if (well && well->isActive())
            well->deactivate();
}

// Runs once per opening: the open flag stops a second run, whether from the sheet callback or a
// direct call. Code 0 sends the originals back and code 1 sends the working copy as final. Any
// other code sends nothing and skips drawingSetUpDidEnd, but still ends the texture controller and
// hides the dialog.
void CVLDrawingGridController::dialogDidEnd(int returnCode)
{
    if (!m_isOpen)
        return;
    m_isOpen = false;
    endEditing();
    deactivateWells();
    CVLDrawingGridControllerDelegate* delegate = m_delegate;
    if (delegate && delegate->performsDrawingSetUp()) {
        if (returnCode == 0 && !m_originalSettings.isEmpty())
            delegate->performDrawingSetUpWithOptions(m_originalSettings, true);
        else if (returnCode == 1 && !m_currentSettings.isEmpty())
            delegate->performDrawingSetUpWithOptions(QVariantMap(m_currentSettings), false);
    }
    // The texture controller is finished before the dialog hides, so it is done with the pop-up
    // button first.
    if (m_textureController)
        m_textureController->finish();
    if (m_dialog)
        m_dialog->hide();
    if (delegate && (returnCode == 0 || returnCode == 1))
        delegate->drawingSetUpDidEnd(returnCode);
}

// --- Field actions ------------------------------------------------------------------------------------

void CVLDrawingGridController::sizeFieldChanged(bool horizontal)
{
    // Stores the field's value in drawing units, and the same length in points in both the base
    // and the custom size. For example, 100 in millimetres with a factor of about 2.835 stores a
    // width of about 283.5 points. A missing factor counts as 1, so the value is taken as points.
    QDoubleSpinBox* field = horizontal ? m_width : m_height;
    const double value = field->value();
    m_currentSettings[horizontal ? kSizeHorizontal : kSizeVertical] = value;
    const double points = value * number(m_currentSettings, kUnitConversion, 1.0);
    // An absent base size reads as QSizeF(), so its other side stays -1 until that field is also
    // edited.
    QSizeF size = m_currentSettings.value(kSizeBase).toSizeF();
    if (horizontal)
        size.setWidth(points);
    else
        size.setHeight(points);
    m_currentSettings[kSizeBase] = size;
    m_currentSettings[kSizeCustomKey] = size;
    // The whole map is reloaded, so the page preview's shape follows the new size.
    setSettingsWithDictionary(m_currentSettings);
    conditionallyPreview();
}

void CVLDrawingGridController::drawingSizeHFieldAction(const QVariant&)
{
    sizeFieldChanged(true);
}

void CVLDrawingGridController::drawingSizeVFieldAction(const QVariant&)
{
    sizeFieldChanged(false);
}

void CVLDrawingGridController::subtractMarginsAction(const QVariant&)
{
    m_currentSettings[kSubtractPaperMargins] = m_subtractMargins->isChecked();
    conditionallyPreview();
}

// Maps a margin key back to its field. An unknown key gives null, and the margin action then does
// nothing.
QDoubleSpinBox* CVLDrawingGridController::marginField(const QString& key) const
{
    if (key == kMarginLeft)
        return m_marginLeft;
    if (key == kMarginTop)
        return m_marginTop;
    if (key == kMarginRight)
        return m_marginRight;
    if (key == kMarginBottom)
        return m_marginBottom;
    return nullptr;
}

void CVLDrawingGridController::marginTextFieldAction(const QString& key)
{
    if (QDoubleSpinBox* field = marginField(key)) {
        m_currentSettings[key] = field->value();
        conditionallyPreview();
    }
}

void CVLDrawingGridController::adjustMarginCheckboxAction(const QVariant&)
{
    m_currentSettings[kTweakMargins] = m_adjustMargins->isChecked();
    conditionallyPreview();
}

// Rejects non-positive and non-finite values. The value is stored as a float, and both controls
// are then set with signals blocked, so the field and the slider do not trigger each other in a
// loop. No preview is sent for this change.
void CVLDrawingGridController::prescaleAction(double value)
{
    if (!(value > 0.0) || !std::isfinite(value))
        return;
    m_currentSettings[kPrescaleKey] = float(value);
    setFieldValue(m_prescale, value);
    QSignalBlocker block(m_prescaleSlider);
    m_prescaleSlider->setValue(int(std::lround(value * 100.0)));
}

// Stores the value as the signal gave it: a double for the span and an int for the counts.
void CVLDrawingGridController::gridNumberAction(const QString& key, const QVariant& value)
{
    m_currentSettings[key] = value;
    conditionallyPreview();
}

// The enablement is refreshed before the preview, so the wells that match the new selector become
// editable.
void CVLDrawingGridController::themeMatrixAction(int tag)
{
    m_currentSettings[kGridThemeSelector] = tag;
    validateCurrentSettings();
    conditionallyPreview();
}

// Stores a plain QColor, unlike the paper colour, which is kept as a colour object so that pattern
// images survive.
void CVLDrawingGridController::setColourKey(const QString& key, pf::ColorWell* well)
{
    m_currentSettings[key] = well->color().qColor();
    conditionallyPreview();
}

void CVLDrawingGridController::themeColourWellAction(const QVariant&)
{
    const pf::Color colour = m_themeWell->color();
    setColourKey(kGridThemeColour, m_themeWell);
    // The other wells show the theme's shades; their keys change when the user acts on them.
    m_spanWell->setColor(colour);
    // Divisions get a lighter shade of the theme colour and majors a darker one, both worked out
    // by the colour class.
    m_divisionsWell->setColor(colour.lighterColorWithLevel(0.5));
    m_majorsWell->setColor(colour.darkerColorWithLevel(0.33));
}

void CVLDrawingGridController::spanColourAction(const QVariant&)
{
    setColourKey(kGridSpanColour, m_spanWell);
}

void CVLDrawingGridController::divisionsColourAction(const QVariant&)
{
    setColourKey(kGridDivisionsColour, m_divisionsWell);
}

void CVLDrawingGridController::majorsColourAction(const QVariant&)
{
    setColourKey(kGridMajorsColour, m_majorsWell);
}

// The print flag is only stored; no preview is sent for it.
void CVLDrawingGridController::printGridCheckBoxAction(const QVariant&)
{
    m_currentSettings[kPrintGrid] = m_printGrid->isChecked();
}

void CVLDrawingGridController::gridVisibleAction(const QVariant&)
{
    m_currentSettings[kGridVisible] = m_gridVisible->isChecked();
    conditionallyPreview();
}

// Hides the verticals option for square grids, as loading does, then sends a preview.
void CVLDrawingGridController::gridTypeAction(const QVariant&)
{
    const int type = m_gridType->currentData().toInt();
    m_currentSettings[kGridType] = type;
    m_isoVerticals->setHidden(type == 0);
    conditionallyPreview();
}

void CVLDrawingGridController::isoGridVerticalsVisibleAction(const QVariant&)
{
    m_currentSettings[kIsoVerticals] = m_isoVerticals->isChecked();
    conditionallyPreview();
}

// Stored as a colour object, so colourValue and the texture queries read it back with any pattern
// intact.
void CVLDrawingGridController::paperColourAction(const QVariant&)
{
    m_currentSettings[kPaperColour] = colourObject(m_paperWell->color());
    m_pagePreview->setDocumentColour(m_paperWell->color());
    conditionallyPreview();
}

void CVLDrawingGridController::paperColourPrintableAction(const QVariant&)
{
    // Like the print-grid flag, this is only stored and sends no preview.
    m_currentSettings[kPaperColourPrintable] = m_paperPrintable->isChecked();
}

// --- Paper image, page setup, defaults ----------------------------------------------------------------

QStringList CVLDrawingGridController::paperImageFileTypes()
{
    // Lowercases and de-duplicates the formats Qt can read, so "JPG" and "jpg" count once. The
    // same list filters the open panel and checks the format detected from the file.
    QStringList types;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        types.append(QString::fromLatin1(format).toLower());
    types.removeDuplicates();
    return types;
}

// Returns false and changes nothing when the file cannot be read, its detected format is not
// offered, its size is over the decode limit, or decoding fails. On success the image becomes a
// pattern colour, stored as the paper and shown in the well and the preview.
bool CVLDrawingGridController::setPaperImageFromFile(const QString& path)
{
    const QByteArray data = pf::ImageReader::fileData(path);
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The format is judged from the bytes rather than the file extension, so a renamed file is
    // accepted or refused by its content.
    reader.setDecideFormatFromContent(true);
    // Only files that really hold an image of a type the panel offers, of a size that may be
    // decoded.
    if (!reader.canRead() || !paperImageFileTypes().contains(QString::fromLatin1(reader.format()).toLower())
        || !pf::ImageReader::fitsDecodeLimit(reader.size()))
        return false;
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    const pf::Color pattern = pf::Color::patternWithImage(image);
    m_currentSettings[kPaperColour] = colourObject(pattern);
    if (m_paperWell)
        m_paperWell->setColor(pattern);
    if (m_pagePreview)
        m_pagePreview->setDocumentColour(pattern);
    conditionallyPreview();
    return true;
}

void CVLDrawingGridController::paperImageButtonAction(const QVariant&)
{
    // The panel picks one file of the offered image types, and folders cannot be chosen.
    auto panel = std::make_shared<pf::OpenPanel>();
    panel->setCanChooseFiles(true);
    panel->setCanChooseDirectories(false);
    panel->setAllowsMultipleSelection(false);
    panel->setAllowedFileTypes(paperImageFileTypes());
    std::weak_ptr<CVLDrawingGridController> weak =
        std::static_pointer_cast<CVLDrawingGridController>(ref<pf::Object>());
    // The callback holds the panel strongly, so it lives until the sheet answers, and holds the
    // controller only weakly, so a controller that is gone ignores the result.
    panel->beginSheetModal(m_dialog, [weak, panel](int result) {
        pf::Ref<CVLDrawingGridController> self = weak.lock();
        if (!self || result != pf::kModalResponseOK || panel->URLs().isEmpty())
            return;
        const QString path = panel->URLs().constFirst().toLocalFile();
        // A file that cannot be used leaves the settings unchanged and shows an alert over the
        // dialog. The callback captures the alert, which keeps it alive while it is shown.
        if (!self->setPaperImageFromFile(path)) {
            auto alert = std::make_shared<pf::Alert>();
            alert->setMessageText(tr("The paper image could not be used."));
            alert->setInformativeText(
                tr("\u201c%1\u201d is not an image that can be read.").arg(QFileInfo(path).fileName()));
            alert->beginSheetModal(self->dialog(), [alert](int) {});
        }
    });
}

void CVLDrawingGridController::pageSetupAction(const QVariant&)
{
    // Without a delegate, or when the delegate has no print info, a new default print info is
    // edited instead.
    pf::Ref<pf::PrintInfo> current = m_delegate ? m_delegate->printInfo() : nullptr;
    // The layout edits a copy: the document's own stays as it is until OK, and Cancel or undo
    // find it unchanged.
    pf::Ref<pf::PrintInfo> info =
        current ? std::static_pointer_cast<pf::PrintInfo>(current->copy()) : std::make_shared<pf::PrintInfo>();
    std::weak_ptr<CVLDrawingGridController> weak =
        std::static_pointer_cast<CVLDrawingGridController>(ref<pf::Object>());
    // Only an OK answer hands the edited copy to the delegate, and the delegate is looked up again
    // when the sheet ends.
    pf::PageLayout::beginSheet(info, m_dialog, [weak, info](int result) {
        pf::Ref<CVLDrawingGridController> self = weak.lock();
        if (self && result == pf::kModalResponseOK && self->m_delegate)
            self->m_delegate->setPrintInfo(info);
    });
}

// Saves the size in points as the default only when both sides are positive, so a base size with a
// side still at -1 is skipped.
void CVLDrawingGridController::setDrawingSizeDefaultsAction(const QVariant&)
{
    endEditing();
    const QSizeF size = m_currentSettings.value(kSizeBase).toSizeF();
    if (size.width() > 0.0 && size.height() > 0.0)
        RVCartavelDocument::setDefaultDrawingSize(size);
    // Margins are converted from drawing units to points with the factor, in float precision; for
    // example, a top margin of 10 mm with a factor of about 2.835 is stored as about 28.35. The
    // four margins are packed into the QRectF's x, y, width and height in the order top, left,
    // bottom, right.
    const float factor = float(number(m_currentSettings, kUnitConversion, 1.0));
    RVCartavelDocument::setDefaultDrawingMargins(QRectF(float(number(m_currentSettings, kMarginTop)) * factor,
                                                        float(number(m_currentSettings, kMarginLeft)) * factor,
                                                        float(number(m_currentSettings, kMarginBottom)) * factor,
                                                        float(number(m_currentSettings, kMarginRight)) * factor));
    // The working copy never holds the map scale: the default takes the drawing's own.
    if (auto scale = pf::fromVariant<pf::Ref<PWXMapScale>>(m_originalSettings.value(kMapScaleInfo)))
        RVCartavelDocument::setDefaultDrawingScale(scale);
    // The units default is saved only when the working copy holds a unit.
    if (auto unit = pf::fromVariant<pf::Ref<RVUnitLength>>(m_currentSettings.value(kModernUnits)))
        RVCartavelDocument::setDefaultDrawingUnits(unit);
}

// --- Background texture controller ------------------------------------------------------------------

void CVLDrawingGridController::textureControllerApplyTexture(const QVariant&, const QVariant& colour)
{
    // A colour that cannot be read becomes white in the settings and the well, while the preview
    // gets a default-constructed colour.
    const std::optional<pf::Color> given = colourValue(colour);
    m_currentSettings[kPaperColour] = colourObject(given.value_or(pf::Color::white()));
    if (m_pagePreview)
        m_pagePreview->setDocumentColour(given.value_or(pf::Color()));
    if (m_paperWell)
        m_paperWell->setColor(given.value_or(pf::Color::white()));
    conditionallyPreview();
}

void CVLDrawingGridController::textureControllerSetBackgroundTextureName(const QVariant&, const QVariant& name)
{
    // A null or empty name removes the key rather than storing an empty string, so
    // currentBackgroundTextureName then returns an empty string.
    if (pf::isNilOrNull(name) || name.toString().isEmpty())
        m_currentSettings.remove(kPaperImageName);
    else
        m_currentSettings[kPaperImageName] = name.toString();
    conditionallyPreview();
}

QVariant CVLDrawingGridController::currentBackgroundTexture() const
{
    // Returns a new colour object, or an invalid QVariant when no paper colour is stored or the
    // stored value cannot be read.
    if (std::optional<pf::Color> colour = colourValue(m_currentSettings.value(kPaperColour)))
        return colourObject(*colour);
    return {};
}

QString CVLDrawingGridController::currentBackgroundTextureName() const
{
    return m_currentSettings.value(kPaperImageName).toString();
}

void CVLDrawingGridController::drawingSetupHelpAction(const QVariant&)
{
    // Help is shown through the application delegate by page name. The graph-paper button below
    // asks for its own page.
    pf::HelpManager::showHelpItemNamedByApplicationDelegate(QStringLiteral("Setting_Up_a_New_Drawing"));
}

void CVLDrawingGridController::graphPaperHelpAction(const QVariant&)
{
    pf::HelpManager::showHelpItemNamedByApplicationDelegate(QStringLiteral("graph-paper"));
}
