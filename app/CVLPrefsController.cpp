/*
 * Builds and runs the preferences window. One shared controller is made on first request. It
 * builds a tabbed window in code from a table of check boxes plus a few spin boxes, pop-ups and
 * buttons, and wires each control to an action method. Each action reads its control and writes
 * the setting either into the user defaults or through a class-level setter of the drawing
 * framework, and some also enable or disable a dependent control. After the window loads, the
 * controller listens for user-defaults change notifications and copies every setting back into the
 * controls through loadSettings. Check boxes are found by their action name, so the table, the
 * dispatch map, loadSettings and the action methods must all use the same strings.
 */
#include "app/CVLPrefsController.h"

#include "app/RVCartavelDocument.h"
#include "app/VNQLHelpTrampoline.h"
#include "drawing/PWDrawableObject+QuilloryExtensions.h"
#include "drawing/PWXStylePickUpTool.h"
#include "drawing/PWXSymbol.h"
#include "frameworks/penwork/document/PWDrawingDocument.h"
#include "frameworks/penwork/drawables/PWDrawableObject.h"
#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/drawables/PWKnob.h"
#include "frameworks/penwork/drawables/PWTextShape.h"
#include "frameworks/penwork/layers/PWBSPDirectObjectStorage.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWLinearObjectStorage.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/layers/PWObjectOwnerLayer.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/svg/PWSVGPreview.h"
#include "frameworks/penwork/tools/PWDimensionGuide.h"
#include "frameworks/penwork/tools/PWSelectAndEditTool.h"
#include "frameworks/penwork/tools/PWToolController.h"
#include "frameworks/penwork/view/PWDrawingView.h"
#include "frameworks/penwork/view/PWViewController.h"
#include "frameworks/penwork/view/RVZoomView.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Shadow.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Bundle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

// Registers the class with the platform class builder as a pf::WindowController subclass and
// exposes four actions by selector name so they can be invoked by name.
PF_DEFINE_CLASS(CVLPrefsController, pf::WindowController)
{
    b.method("resetAllAlertsAction:", &CVLPrefsController::resetAllAlertsAction);
    b.method("emptyImageBrowserCacheAction:", &CVLPrefsController::emptyImageBrowserCacheAction);
    b.method("resetPreferencesAction:", &CVLPrefsController::resetPreferencesAction);
    // The adapter passes the first argument on as the title; with no arguments, value(0) gives a
    // null QVariant, which converts to an empty QString. It returns an empty QVariant.
    b.method("helpActionWithTitleOfSender:", [](CVLPrefsController& self, const QVariantList& args) {
        self.helpActionWithTitleOfSender(args.value(0).toString());
        return QVariant();
    });
}

namespace {

// Holds the shared controller. As a function-local static it starts empty and is filled by
// sharedPrefsController; releaseSharedPrefsController can clear it again.
pf::Ref<CVLPrefsController>& sharedSlot()
{
    static pf::Ref<CVLPrefsController> shared;
    return shared;
}

// The platform's notification of a change of the user defaults.
const QString kUserDefaultsDidChange = QStringLiteral("NSUserDefaultsDidChangeNotification");

pf::UserDefaults& defaults()
{
    return pf::UserDefaults::standard();
}

// Returns null when there is no application object, so every caller checks the delegate before
// using it.
pf::ApplicationDelegate* applicationDelegate()
{
    pf::Application* application = pf::Application::shared();
    return application ? application->delegate() : nullptr;
}

// The check boxes: the action each runs, its title and the tab it sits on.
struct CheckboxSpec {
    // Selector-style name. It is the key into mCheckboxes, the box's object name and the key into
    // the dispatch map in performCheckboxAction.
    const char* action;
    // Untranslated text, looked up in the main bundle's localized strings when the box is made.
    const char* title;
    // Index into the four page layouts made in loadWindow; one of the Page values.
    int page;
};

// The values index both the pages array and the titles array in loadWindow, so they must stay 0 to
// 3 in this order.
enum Page { General = 0, Drawing = 1, Editing = 2, Advanced = 3 };

// Boxes appear on their page in table order. "confirmDirectApply" has no action method and no
// trailing colon: performCheckboxAction finds nothing for it, and loadWindow disables it, so the
// box only shows the stored setting.
const CheckboxSpec kCheckboxes[] = {
    {"templateChooserStartupAction:", "Show the template chooser when Quillory opens", General},
    {"confirmDirectApply", "Ask before applying a style or symbol to the selection", General},
    {"centreDocumentViewAction:", "Centre small drawings in the window", General},
    {"externaBrowserAction:", "Open help in the web browser", General},
    {"layerClippingEnableAction:", "Show the layer clipping menu command", General},
    {"enableCrashReportsAction:", "Send crash reports", General},
    {"lionDocumentModelAction:", "Save documents automatically", General},
    {"checkForUpdatesAction:", "Check for updates", General},
    {"enableScrollZoomAction:", "Zoom with the scroll wheel", Drawing},
    {"scrollSenseAction:", "Invert scroll-wheel zooming", Drawing},
    {"trackpadGesturesAction:", "Zoom and scroll with trackpad gestures", Drawing},
    {"qualityThrottlingAction:", "Draw faster at lower quality while zooming and scrolling", Drawing},
    {"toggleAntialiasingAction:", "Smooth edges (anti-aliasing)", Drawing},
    {"toggleShadowsAction:", "Draw shadows", Drawing},
    {"shadowZoomScaleEnableAction:", "Stop enlarging shadows beyond the zoom of", Drawing},
    {"noSVGFilterAction:", "Ignore SVG filter effects when importing", Drawing},
    {"showDimensionsAction:", "Show dimension guides", Drawing},
    {"snapToGridOnVisibleAction:", "Snap to grid only while the grid is visible", Drawing},
    {"symbolScalingOptionAction:", "Symbols scale their line widths and effects", Drawing},
    {"dragFeedbackEnabledAction:", "Show size information while dragging", Editing},
    {"showDirectControlsAction:", "Show direct controls on shapes", Editing},
    {"pathEditingPrioritySwitchAction:", "Clicks on a selected path edit its points first", Editing},
    {"pathAutoCloseAction:", "Close a path when its last point meets its first", Editing},
    {"combineEndPointsAction:", "Combine the end points of closed paths", Editing},
    {"multiLayerSelectionAction:", "Select and move objects on all layers", Editing},
    {"autoActivateLayersAction:", "Activate a layer by clicking one of its objects", Editing},
    {"autoActivateDrawingLayerAction:", "Drawing tools switch to a layer under the mouse they can draw on", Editing},
    {"confirmDataEditsAction:", "Ask before turning a shape into an editable path", Editing},
    {"textInlineImagesAction:", "Allow images inside text", Editing},
    {"textEditingReturnKeyAction:", "Return inserts a new line in text (Enter ends editing)", Editing},
    {"autoTextEditingAction:", "Start editing new text objects at once", Editing},
    {"styleDropperResetAction:", "Style dropper keeps its style after applying it", Editing},
    {"shareStylesAction:", "Let objects share styles", Advanced},
    {"stylesSharableByDefaultAction:", "New styles are sharable", Advanced},
    {"undoAttributeChangesAction:", "Changes of object attributes can be undone", Advanced},
    {"keepUndoAfterSaveAction:", "Keep the undo history after saving", Advanced},
    {"toolStyleBindingAction:", "Each tool keeps its own style", Advanced},
};

// Controls whose keys nothing in the program reads (crash reporting), or whose work is done
// elsewhere (update checks), are not offered: a setting that changes nothing would mislead.
// The tool style binding stays hidden as well.
const char* const kHiddenCheckboxes[] = {
    "enableCrashReportsAction:", "checkForUpdatesAction:", "toolStyleBindingAction:"};

// A missing key reads as whatever UserDefaults returns for it; callers that invert the value show
// the opposite.
bool boolDefault(const QString& key)
{
    return defaults().boolForKey(key);
}

} // namespace

// Creates the controller on the first call and returns the same instance after that. Only the
// constructor runs here; no widgets are built.
pf::Ref<CVLPrefsController> CVLPrefsController::sharedPrefsController()
{
    pf::Ref<CVLPrefsController>& shared = sharedSlot();
    if (!shared)
        shared = std::make_shared<CVLPrefsController>();
    return shared;
}

// Copies the reference out before clearing the slot, so the controller stays alive while its
// window is hidden. The window is hidden only if it was ever loaded, so a controller whose window
// was never shown builds nothing here. With no controller, nothing happens.
void CVLPrefsController::releaseSharedPrefsController()
{
    if (pf::Ref<CVLPrefsController> shared = sharedSlot()) {
        sharedSlot().reset();
        if (shared->isWindowLoaded())
            shared->window()->hide();
    }
}

CVLPrefsController::CVLPrefsController()
{
    // Only records the window nib name; no widgets exist until loadWindow runs.
    setWindowNibName(kWindowNibName);
}

CVLPrefsController::~CVLPrefsController()
{
    // The observer exists only once windowDidLoad has run. It must be removed here because its
    // callback captures this.
    if (mDefaultsObserver)
        pf::NotificationCenter::defaultCenter().removeObserver(mDefaultsObserver);
}

bool CVLPrefsController::isOn(const QString& action) const
{
    // An unknown name, or any name before the window is built, reads as off.
    QCheckBox* box = mCheckboxes.value(action);
    return box && box->isChecked();
}

void CVLPrefsController::setOn(const QString& action, bool on)
{
    // setChecked does not emit QCheckBox::clicked, so loadSettings and resetAllAlertsAction can
    // set boxes without running their action methods. Unknown names are ignored.
    if (QCheckBox* box = mCheckboxes.value(action))
        box->setChecked(on);
}

void CVLPrefsController::setEnabled(const QString& action, bool enabled)
{
    // Unknown names are ignored.
    if (QCheckBox* box = mCheckboxes.value(action))
        box->setEnabled(enabled);
}

// Maps an action name to its member function and calls it with an empty QVariant. The actions
// ignore that argument and read their own box through isOn. The map is built once, on the first
// call. Names with no entry, such as "confirmDirectApply", do nothing.
void CVLPrefsController::performCheckboxAction(const QString& action)
{
    static const QHash<QString, void (CVLPrefsController::*)(const QVariant&)> actions{
        {QStringLiteral("qualityThrottlingAction:"), &CVLPrefsController::qualityThrottlingAction},
        {QStringLiteral("enableScrollZoomAction:"), &CVLPrefsController::enableScrollZoomAction},
        {QStringLiteral("scrollSenseAction:"), &CVLPrefsController::scrollSenseAction},
        {QStringLiteral("trackpadGesturesAction:"), &CVLPrefsController::trackpadGesturesAction},
        {QStringLiteral("templateChooserStartupAction:"), &CVLPrefsController::templateChooserStartupAction},
        {QStringLiteral("dragFeedbackEnabledAction:"), &CVLPrefsController::dragFeedbackEnabledAction},
        {QStringLiteral("textInlineImagesAction:"), &CVLPrefsController::textInlineImagesAction},
        {QStringLiteral("centreDocumentViewAction:"), &CVLPrefsController::centreDocumentViewAction},
        {QStringLiteral("undoAttributeChangesAction:"), &CVLPrefsController::undoAttributeChangesAction},
        {QStringLiteral("toggleAntialiasingAction:"), &CVLPrefsController::toggleAntialiasingAction},
        {QStringLiteral("toggleShadowsAction:"), &CVLPrefsController::toggleShadowsAction},
        {QStringLiteral("keepUndoAfterSaveAction:"), &CVLPrefsController::keepUndoAfterSaveAction},
        {QStringLiteral("pathEditingPrioritySwitchAction:"), &CVLPrefsController::pathEditingPrioritySwitchAction},
        {QStringLiteral("pathAutoCloseAction:"), &CVLPrefsController::pathAutoCloseAction},
        {QStringLiteral("symbolScalingOptionAction:"), &CVLPrefsController::symbolScalingOptionAction},
        {QStringLiteral("styleDropperResetAction:"), &CVLPrefsController::styleDropperResetAction},
        {QStringLiteral("toolStyleBindingAction:"), &CVLPrefsController::toolStyleBindingAction},
        {QStringLiteral("textEditingReturnKeyAction:"), &CVLPrefsController::textEditingReturnKeyAction},
        {QStringLiteral("shadowZoomScaleEnableAction:"), &CVLPrefsController::shadowZoomScaleEnableAction},
        {QStringLiteral("combineEndPointsAction:"), &CVLPrefsController::combineEndPointsAction},
        {QStringLiteral("noSVGFilterAction:"), &CVLPrefsController::noSVGFilterAction},
        {QStringLiteral("multiLayerSelectionAction:"), &CVLPrefsController::multiLayerSelectionAction},
        {QStringLiteral("snapToGridOnVisibleAction:"), &CVLPrefsController::snapToGridOnVisibleAction},
        {QStringLiteral("autoActivateLayersAction:"), &CVLPrefsController::autoActivateLayersAction},
        {QStringLiteral("autoActivateDrawingLayerAction:"), &CVLPrefsController::autoActivateDrawingLayerAction},
        {QStringLiteral("confirmDataEditsAction:"), &CVLPrefsController::confirmDataEditsAction},
        {QStringLiteral("autoTextEditingAction:"), &CVLPrefsController::autoTextEditingAction},
        {QStringLiteral("shareStylesAction:"), &CVLPrefsController::shareStylesAction},
        {QStringLiteral("stylesSharableByDefaultAction:"), &CVLPrefsController::stylesSharableByDefaultAction},
        {QStringLiteral("layerClippingEnableAction:"), &CVLPrefsController::layerClippingEnableAction},
        {QStringLiteral("externaBrowserAction:"), &CVLPrefsController::externaBrowserAction},
        {QStringLiteral("showDimensionsAction:"), &CVLPrefsController::showDimensionsAction},
        {QStringLiteral("showDirectControlsAction:"), &CVLPrefsController::showDirectControlsAction},
        {QStringLiteral("lionDocumentModelAction:"), &CVLPrefsController::lionDocumentModelAction},
    };
    // A name missing from the map yields a null member pointer, which fails this test, so nothing
    // is called.
    if (auto method = actions.value(action))
        (this->*method)({});
}

// Builds the whole window in this order: four tab pages, one check box per kCheckboxes row on that
// row's page, the forms for undo levels, freehand smoothness, handle size and storage, then the
// button row. Every widget has the window or one of its pages as parent, so Qt deletes them with
// the window. Controls start with placeholder values until loadSettings fills them.
void CVLPrefsController::loadWindow()
{
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setWindowTitle(PF_LOCALIZED("Preferences"));
    auto* layout = new QVBoxLayout(window);
    auto* tabs = new QTabWidget(window);
    // One vertical layout per tab, indexed by the Page values.
    QVBoxLayout* pages[4];
    const char* titles[4] = {"General", "Drawing", "Editing", "Advanced"};
    for (int i = 0; i < 4; ++i) {
        auto* page = new QWidget(tabs);
        pages[i] = new QVBoxLayout(page);
        // Tab titles are looked up in the main bundle's localized strings.
        tabs->addTab(page, pf::Bundle::main().localizedString(QString::fromUtf8(titles[i])));
    }
    for (const CheckboxSpec& spec : kCheckboxes) {
        const QString action = QString::fromLatin1(spec.action);
        // The box is created with the window as parent; adding it to a page layout reparents it to
        // that page.
        auto* box = new QCheckBox(pf::Bundle::main().localizedString(QString::fromUtf8(spec.title)), window);
        box->setObjectName(action);
        // Registering the box under its action name is what lets isOn, setOn and setEnabled reach
        // it.
        mCheckboxes.insert(action, box);
        // The shadow box shares a row with its factor field. The field starts at 4.0 and accepts
        // 0.01 to 1000 with two decimals until loadSettings puts the stored limit in it.
        if (action == QLatin1String("shadowZoomScaleEnableAction:")) {
            auto* row = new QHBoxLayout;
            mShadowLimitField = new QDoubleSpinBox(window);
            mShadowLimitField->setRange(0.01, 1000.0);
            mShadowLimitField->setDecimals(2);
            mShadowLimitField->setSuffix(QStringLiteral("\u00D7"));
            mShadowLimitField->setValue(4.0);
            row->addWidget(box);
            row->addWidget(mShadowLimitField);
            row->addStretch(1);
            pages[spec.page]->addLayout(row);
        } else {
            pages[spec.page]->addWidget(box);
        }
        // clicked is emitted only for user interaction, after the check state has changed, so the
        // action reads the new state. The window is the context object, so the connection ends
        // when the window is destroyed.
        QObject::connect(box, &QCheckBox::clicked, window, [this, action] { performCheckboxAction(action); });
    }
    // Hidden boxes stay in mCheckboxes, so loadSettings still sets them and isOn still reads them.
    for (const char* hidden : kHiddenCheckboxes)
        mCheckboxes.value(QString::fromLatin1(hidden))->setVisible(false);
    // The layer clipping command belongs to the application delegate: without it the box
    // would change nothing.
    pf::ApplicationDelegate* delegate = applicationDelegate();
    // Checked once, when the window is built. If the delegate changes later, the box's visibility
    // does not follow.
    if (!delegate || !delegate->respondsTo(QStringLiteral("enableLayerClippingMenu:")))
        mCheckboxes.value(QStringLiteral("layerClippingEnableAction:"))->setVisible(false);
    // Applying a style or symbol is confirmed in the tools palette; this only shows the setting.
    mCheckboxes.value(QStringLiteral("confirmDirectApply"))->setEnabled(false);

    // Undo levels range from 0 to 9999. QSpinBox shows the special value text at its minimum, so 0
    // appears as "Unlimited".
    auto* form = new QFormLayout;
    mUndoLevelsField = new QSpinBox(window);
    mUndoLevelsField->setRange(0, 9999);
    mUndoLevelsField->setSpecialValueText(PF_LOCALIZED("Unlimited"));
    form->addRow(PF_LOCALIZED("Levels of undo:"), mUndoLevelsField);
    mFreehandPopUp = new QComboBox(window);
    // The item data is the tag that freehandSmoothnessOption hands to PWDrawablePath as the
    // freehand epsilon.
    const std::pair<const char*, int> smoothness[] = {{"Rough", 1}, {"Smooth", 2}, {"Smoother", 4}, {"Smoothest", 8}};
    for (const auto& [title, tag] : smoothness)
        mFreehandPopUp->addItem(pf::Bundle::main().localizedString(QString::fromUtf8(title)), tag);
    form->addRow(PF_LOCALIZED("Freehand drawing:"), mFreehandPopUp);
    mHandleSizePopUp = new QComboBox(window);
    // The item data is the knob edge length that handleSizeAction uses for both width and height.
    const std::pair<const char*, int> sizes[] = {{"Small", 6}, {"Medium", 8}, {"Large", 10}, {"Extra Large", 12}};
    for (const auto& [title, tag] : sizes)
        mHandleSizePopUp->addItem(pf::Bundle::main().localizedString(QString::fromUtf8(title)), tag);
    form->addRow(PF_LOCALIZED("Handle size:"), mHandleSizePopUp);
    pages[Editing]->addLayout(form);
    auto* storageForm = new QFormLayout;
    mStoragePopUp = new QComboBox(window);
    // Tag 0 means PWBSPDirectObjectStorage and tag 1 means PWLinearObjectStorage in
    // storageTypeAction; loadSettings maps the stored class name back to these tags.
    mStoragePopUp->addItem(PF_LOCALIZED("Spatial index (faster with many objects)"), 0);
    mStoragePopUp->addItem(PF_LOCALIZED("Simple list"), 1);
    storageForm->addRow(PF_LOCALIZED("Object storage for new layers:"), mStoragePopUp);
    pages[Advanced]->addLayout(storageForm);

    auto* buttons = new QHBoxLayout;
    auto* resetAlerts = new QPushButton(PF_LOCALIZED("Reset All Warnings"), window);
    auto* emptyCache = new QPushButton(PF_LOCALIZED("Empty Image Browser Cache\u2026"), window);
    auto* resetAll = new QPushButton(PF_LOCALIZED("Reset Preferences\u2026"), window);
    auto* help = new QPushButton(QStringLiteral("?"), window);
    help->setToolTip(PF_LOCALIZED("Help"));
    help->setFixedWidth(32);
    buttons->addWidget(help);
    buttons->addStretch(1);
    buttons->addWidget(resetAlerts);
    buttons->addWidget(emptyCache);
    buttons->addWidget(resetAll);
    // The stretch is added after all controls, so each page's controls pack at the top.
    for (QVBoxLayout* page : pages)
        page->addStretch(1);
    layout->addWidget(tabs);
    layout->addLayout(buttons);

    // editingFinished fires on Return or loss of focus, so the undo level is applied once, when
    // the user is done, not on every keystroke.
    QObject::connect(mUndoLevelsField, &QSpinBox::editingFinished, window,
                     [this] { undoHistoryAction(mUndoLevelsField->value()); });
    // activated fires only when the user picks an item, not when loadSettings sets the index, so
    // loading never writes a value back.
    QObject::connect(mFreehandPopUp, &QComboBox::activated, window,
                     [this](int index) { freehandSmoothnessOption(mFreehandPopUp->itemData(index).toInt()); });
    QObject::connect(mHandleSizePopUp, &QComboBox::activated, window,
                     [this](int index) { handleSizeAction(mHandleSizePopUp->itemData(index).toInt()); });
    QObject::connect(mStoragePopUp, &QComboBox::activated, window,
                     [this](int index) { storageTypeAction(mStoragePopUp->itemData(index).toInt()); });
    QObject::connect(mShadowLimitField, &QDoubleSpinBox::editingFinished, window,
                     [this] { shadowZoomScaleFactorAction(); });
    QObject::connect(resetAlerts, &QPushButton::clicked, window, [this] { resetAllAlertsAction(); });
    QObject::connect(emptyCache, &QPushButton::clicked, window, [this] { emptyImageBrowserCacheAction(); });
    QObject::connect(resetAll, &QPushButton::clicked, window, [this] { resetPreferencesAction(); });
    // The help button passes a fixed identifier instead of a sender's title.
    QObject::connect(help, &QPushButton::clicked, window,
                     [this] { helpActionWithTitleOfSender(QStringLiteral("preferences")); });
    // Hands the finished window to the window controller base.
    setWindow(window);
}

void CVLPrefsController::windowDidLoad()
{
    // The observer is added before the first load, so any defaults change posted from then on
    // reaches the controls.
    mDefaultsObserver = pf::NotificationCenter::defaultCenter().addObserver(
        kUserDefaultsDidChange, nullptr,
        [this](const pf::Notification& notification) { defaultsChanged(notification); });
    loadSettings();
}

// Any posted defaults change reloads every control. A reload that is already running is skipped
// through mLoading in loadSettings.
void CVLPrefsController::defaultsChanged(const pf::Notification&)
{
    loadSettings();
}

// Copies each current setting into its control. It returns at once before the window is built,
// since no controls exist yet, and while a load is already running. Setters used here do not emit
// clicked, activated or editingFinished, so no action method runs and nothing is written back.
void CVLPrefsController::loadSettings()
{
    if (!isWindowLoaded() || mLoading)
        return;
    mLoading = true;
    setOn(QStringLiteral("qualityThrottlingAction:"), RVCartavelDocument::defaultQualityModulation());
    // The stored key disables scroll zoom, so the box shows its inverse. Inverting the scroll
    // sense can be edited only while zoom is on.
    const bool scrollZoom = !boolDefault(kPWDrawingDisableScrollwheelZoomPrefsKey);
    setOn(QStringLiteral("enableScrollZoomAction:"), scrollZoom);
    setOn(QStringLiteral("scrollSenseAction:"), boolDefault(kPWDrawingScrollwheelSensePrefsKey));
    setEnabled(QStringLiteral("scrollSenseAction:"), scrollZoom);
    setOn(QStringLiteral("trackpadGesturesAction:"), RVZoomView::trackpadGesturesEnabled());
    setOn(QStringLiteral("templateChooserStartupAction:"),
          boolDefault(QStringLiteral("CVLQ_SHOW_TEMPLATES_AT_STARTUP")));
    // The key holds the opposite of the box: the box is on when the key is false.
    // resetAllAlertsAction uses the same inversion.
    setOn(QStringLiteral("confirmDirectApply"), !boolDefault(kConfirmDirectApplyDefault));
    setOn(QStringLiteral("dragFeedbackEnabledAction:"), PWDrawableObject::displaysSizeInfoWhenDragging());
    setOn(QStringLiteral("textInlineImagesAction:"), PWTextShape::allowsInlineImages());
    setOn(QStringLiteral("enableCrashReportsAction:"), boolDefault(kReportCrashesDefault));
    // Shown inverted as well; centreDocumentViewAction writes the inverse back.
    setOn(QStringLiteral("centreDocumentViewAction:"), !boolDefault(kCentreDocumentViewDefault));
    setOn(QStringLiteral("undoAttributeChangesAction:"), PWDrawableObject::metadataChangesAreUndoable());
    setOn(QStringLiteral("toggleAntialiasingAction:"), PWStyle::shouldAntialias());
    setOn(QStringLiteral("toggleShadowsAction:"), PWStyle::willDrawShadows());
    // A field the user is typing in keeps what they typed.
    if (mUndoLevelsField && !mUndoLevelsField->hasFocus())
        mUndoLevelsField->setValue(PWDrawingDocument::defaultLevelsOfUndo());
    setOn(QStringLiteral("keepUndoAfterSaveAction:"), boolDefault(kKeepUndoOnSaveDefault));
    setOn(QStringLiteral("pathEditingPrioritySwitchAction:"), PWDrawablePath::defaultOnPathHitDetectionPriority());
    setOn(QStringLiteral("pathAutoCloseAction:"), PWDrawablePath::autoClosesPath());
    setOn(QStringLiteral("symbolScalingOptionAction:"), PWXSymbol::defaultSymbolsScaleVisually());
    setOn(QStringLiteral("styleDropperResetAction:"), !PWXStylePickUpTool::performsResetOnSelection());
    // Only the spatial index's class name selects tag 0; any other stored value selects the simple
    // list.
    if (mStoragePopUp) {
        const bool spatial =
            defaults().stringForKey(kStorageClassDefault) == PWBSPDirectObjectStorage::staticClass().name();
        mStoragePopUp->setCurrentIndex(mStoragePopUp->findData(spatial ? 0 : 1));
    }
    setOn(QStringLiteral("toolStyleBindingAction:"), boolDefault(kToolStyleBindingDefault));
    setOn(QStringLiteral("textEditingReturnKeyAction:"), PWTextShape::returnInsertsNewline());
    setOn(QStringLiteral("lionDocumentModelAction:"), boolDefault(kLionDocumentModelDefault));
    if (mFreehandPopUp) {
        // The epsilon is floored before matching a tag. For example, 2.7 floors to 2 and selects
        // Smooth. A value with no matching tag, such as 3, gives index -1, which leaves the pop-up
        // with no item selected.
        const int index = mFreehandPopUp->findData(int(std::floor(PWDrawablePath::defaultFreehandEpsilon())));
        mFreehandPopUp->setCurrentIndex(index);
    }
    // The knob width is truncated to int before matching, so a width of 8.0 selects Medium and an
    // unlisted width leaves no item selected.
    if (mHandleSizePopUp)
        mHandleSizePopUp->setCurrentIndex(mHandleSizePopUp->findData(int(PWKnob::controlKnobSize().width())));
    // A limit of 0 or less shows the box off and disables the field. The field then keeps its last
    // value, so turning the box back on reuses it. A limit of 4.0 turns the box on and puts 4.0 in
    // the field unless the user is typing there.
    const double limit = pf::Shadow::shadowScaleLimit();
    setOn(QStringLiteral("shadowZoomScaleEnableAction:"), limit > 0);
    if (mShadowLimitField) {
        mShadowLimitField->setEnabled(limit > 0);
        if (limit > 0 && !mShadowLimitField->hasFocus())
            mShadowLimitField->setValue(limit);
    }
    setOn(QStringLiteral("combineEndPointsAction:"), PWDrawablePath::combinesEndPointsOfClosedPath());
    setOn(QStringLiteral("noSVGFilterAction:"), PWStyle::ignoresFilterElements());
    setOn(QStringLiteral("multiLayerSelectionAction:"), PWSelectAndEditTool::moveOperatesOnAllLayers());
    setOn(QStringLiteral("snapToGridOnVisibleAction:"), PWDrawing::snapToGridOnGridVisible());
    setOn(QStringLiteral("autoActivateLayersAction:"), PWViewController::layerAutoActivationDefault());
    setOn(QStringLiteral("autoActivateDrawingLayerAction:"), PWToolController::toolsAutoActivateValidLayer());
    setOn(QStringLiteral("confirmDataEditsAction:"),
          !boolDefault(PWDrawableObjectQuilloryExtensions::kConfirmObjectConversionAlertKey));
    setOn(QStringLiteral("autoTextEditingAction:"), PWTextShape::startEditingOnObjectCreation());
    setOn(QStringLiteral("shareStylesAction:"), PWStyle::styleSharingEnabled());
    setOn(QStringLiteral("stylesSharableByDefaultAction:"), PWStyle::stylesAreSharableByDefault());
    setEnabled(QStringLiteral("stylesSharableByDefaultAction:"), PWStyle::styleSharingEnabled());
    // When the delegate answers layerClippingMenuEnabled, its answer wins over the stored default.
    // Otherwise the default key is read, matching the fallback in layerClippingEnableAction.
    pf::ApplicationDelegate* delegate = applicationDelegate();
    if (delegate && delegate->respondsTo(QStringLiteral("layerClippingMenuEnabled")))
        setOn(QStringLiteral("layerClippingEnableAction:"),
              delegate->perform(QStringLiteral("layerClippingMenuEnabled")).toBool());
    else
        setOn(QStringLiteral("layerClippingEnableAction:"), boolDefault(kLayerClippingMenuDefault));
    setOn(QStringLiteral("externaBrowserAction:"), VNQLHelpTrampoline::opensInExternalBrowser());
    setOn(QStringLiteral("showDimensionsAction:"), PWDimensionGuide::dimensionGuidesEnabled());
    setOn(QStringLiteral("showDirectControlsAction:"), PWDrawableShape::showsDirectControls());
    mLoading = false;
}

void CVLPrefsController::qualityThrottlingAction(const QVariant&)
{
    RVCartavelDocument::setDefaultQualityModulation(isOn(QStringLiteral("qualityThrottlingAction:")));
}

// Writes the inverse to the disable key, makes invert-sense editable only while zoom is on, and
// also pushes the setting to PWDrawingView at once.
void CVLPrefsController::enableScrollZoomAction(const QVariant&)
{
    const bool on = isOn(QStringLiteral("enableScrollZoomAction:"));
    defaults().setBool(!on, kPWDrawingDisableScrollwheelZoomPrefsKey);
    setEnabled(QStringLiteral("scrollSenseAction:"), on);
    PWDrawingView::setScrollwheelZoomEnabled(on);
}

// Stores the key and applies it to PWDrawingView at once.
void CVLPrefsController::scrollSenseAction(const QVariant&)
{
    const bool on = isOn(QStringLiteral("scrollSenseAction:"));
    defaults().setBool(on, kPWDrawingScrollwheelSensePrefsKey);
    PWDrawingView::setScrollwheelInverted(on);
}

void CVLPrefsController::trackpadGesturesAction(const QVariant&)
{
    RVZoomView::setTrackpadGesturesEnabled(isOn(QStringLiteral("trackpadGesturesAction:")));
}

void CVLPrefsController::templateChooserStartupAction(const QVariant&)
{
    defaults().setBool(isOn(QStringLiteral("templateChooserStartupAction:")),
                       QStringLiteral("CVLQ_SHOW_TEMPLATES_AT_STARTUP"));
}

void CVLPrefsController::dragFeedbackEnabledAction(const QVariant&)
{
    PWDrawableObject::setDisplaysSizeInfoWhenDragging(isOn(QStringLiteral("dragFeedbackEnabledAction:")));
}

void CVLPrefsController::textInlineImagesAction(const QVariant&)
{
    PWTextShape::setAllowsInlineImages(isOn(QStringLiteral("textInlineImagesAction:")));
}

// Stored inverted, as loadSettings expects.
void CVLPrefsController::centreDocumentViewAction(const QVariant&)
{
    defaults().setBool(!isOn(QStringLiteral("centreDocumentViewAction:")), kCentreDocumentViewDefault);
}

void CVLPrefsController::undoAttributeChangesAction(const QVariant&)
{
    PWDrawableObject::setMetadataChangesAreUndoable(isOn(QStringLiteral("undoAttributeChangesAction:")));
}

void CVLPrefsController::toggleAntialiasingAction(const QVariant&)
{
    PWStyle::setShouldAntialias(isOn(QStringLiteral("toggleAntialiasingAction:")));
}

void CVLPrefsController::toggleShadowsAction(const QVariant&)
{
    PWStyle::setWillDrawShadows(isOn(QStringLiteral("toggleShadowsAction:")));
}

// Takes the spin box value. After the setter runs, the field shows the value PWDrawingDocument
// reports back, so any adjustment the setter makes is visible. The QSignalBlocker keeps this
// setValue from emitting signals.
void CVLPrefsController::undoHistoryAction(int levels)
{
    PWDrawingDocument::setDefaultLevelsOfUndo(levels);
    if (mUndoLevelsField) {
        const QSignalBlocker block(mUndoLevelsField);
        mUndoLevelsField->setValue(PWDrawingDocument::defaultLevelsOfUndo());
    }
}

void CVLPrefsController::keepUndoAfterSaveAction(const QVariant&)
{
    defaults().setBool(isOn(QStringLiteral("keepUndoAfterSaveAction:")), kKeepUndoOnSaveDefault);
}

void CVLPrefsController::pathEditingPrioritySwitchAction(const QVariant&)
{
    PWDrawablePath::setDefaultOnPathHitDetectionPriority(isOn(QStringLiteral("pathEditingPrioritySwitchAction:")));
}

void CVLPrefsController::pathAutoCloseAction(const QVariant&)
{
    PWDrawablePath::setAutoClosesPath(isOn(QStringLiteral("pathAutoCloseAction:")));
}

// New symbols take the setting from this default when they are made.
void CVLPrefsController::symbolScalingOptionAction(const QVariant&)
{
    defaults().setBool(isOn(QStringLiteral("symbolScalingOptionAction:")), kSymbolsDefaultScaleVisually);
}

// The box shows the inverse of the tool's reset-on-selection flag, so on means no reset.
void CVLPrefsController::styleDropperResetAction(const QVariant&)
{
    PWXStylePickUpTool::setPerformsResetOnSelection(!isOn(QStringLiteral("styleDropperResetAction:")));
}

// Any tag other than 0 selects the linear storage. It sets the storage class for new layers and
// stores the class name, which loadSettings compares with the spatial class name.
void CVLPrefsController::storageTypeAction(int tag)
{
    const pf::Class& cls = tag == 0 ? PWBSPDirectObjectStorage::staticClass() : PWLinearObjectStorage::staticClass();
    PWObjectOwnerLayer::setStorageClass(cls);
    defaults().setObject(cls.name(), kStorageClassDefault);
}

void CVLPrefsController::toolStyleBindingAction(const QVariant&)
{
    defaults().setBool(isOn(QStringLiteral("toolStyleBindingAction:")), kToolStyleBindingDefault);
}

void CVLPrefsController::textEditingReturnKeyAction(const QVariant&)
{
    PWTextShape::setReturnInsertsNewline(isOn(QStringLiteral("textEditingReturnKeyAction:")));
}

// The tag becomes the epsilon directly; Smoother, for example, sets 4.0.
void CVLPrefsController::freehandSmoothnessOption(int tag)
{
    PWDrawablePath::setDefaultFreehandEpsilon(double(tag));
}

// Knobs are square: tag 10 gives a 10 by 10 size.
void CVLPrefsController::handleSizeAction(int tag)
{
    PWKnob::setControlKnobSize(QSizeF(tag, tag));
}

// Turning the box on applies the field's current value as the limit and moves focus into the field
// with its text selected. Turning it off stores 0, which loadSettings reads as off. Without a
// field, the limit is set to 0 even when the box is on.
void CVLPrefsController::shadowZoomScaleEnableAction(const QVariant&)
{
    const bool on = isOn(QStringLiteral("shadowZoomScaleEnableAction:"));
    pf::Shadow::setShadowScaleLimit(on && mShadowLimitField ? mShadowLimitField->value() : 0.0);
    if (mShadowLimitField) {
        mShadowLimitField->setEnabled(on);
        if (on) {
            mShadowLimitField->setFocus();
            mShadowLimitField->selectAll();
        }
    }
}

void CVLPrefsController::shadowZoomScaleFactorAction(const QVariant&)
{
    // Ignored while the box is off, so editing the field then cannot set a limit.
    if (!mShadowLimitField || !isOn(QStringLiteral("shadowZoomScaleEnableAction:")))
        return;
    // A limit of 0 or less would silently switch the limit off while the box says it is on.
    const double value = mShadowLimitField->value();
    // Written as "not greater than zero" so that a NaN also counts as invalid.
    if (!(value > 0)) {
        pf::Application::beep();
        // Puts back the current limit if one is set, or 1.0 otherwise. With a limit of 4.0 the
        // field returns to 4.0, and the stored limit is left unchanged.
        mShadowLimitField->setValue(pf::Shadow::shadowScaleLimit() > 0 ? pf::Shadow::shadowScaleLimit() : 1.0);
        return;
    }
    pf::Shadow::setShadowScaleLimit(value);
}

void CVLPrefsController::combineEndPointsAction(const QVariant&)
{
    PWDrawablePath::setCombinesEndPointsOfClosedPath(isOn(QStringLiteral("combineEndPointsAction:")));
}

void CVLPrefsController::noSVGFilterAction(const QVariant&)
{
    PWStyle::setIgnoresFilterElements(isOn(QStringLiteral("noSVGFilterAction:")));
}

// One box drives two settings: moving objects on all layers, and showing the selection on inactive
// layers. loadSettings reads back only the first.
void CVLPrefsController::multiLayerSelectionAction(const QVariant&)
{
    const bool on = isOn(QStringLiteral("multiLayerSelectionAction:"));
    PWSelectAndEditTool::setMoveOperatesOnAllLayers(on);
    PWObjectDrawingLayer::setSelectionIsShownWhenInactive(on);
}

void CVLPrefsController::snapToGridOnVisibleAction(const QVariant&)
{
    PWDrawing::setSnapToGridOnGridVisible(isOn(QStringLiteral("snapToGridOnVisibleAction:")));
}

void CVLPrefsController::autoActivateLayersAction(const QVariant&)
{
    PWViewController::setLayerAutoActivationDefault(isOn(QStringLiteral("autoActivateLayersAction:")));
}

void CVLPrefsController::autoTextEditingAction(const QVariant&)
{
    PWTextShape::setStartEditingOnObjectCreation(isOn(QStringLiteral("autoTextEditingAction:")));
}

// "New styles are sharable" can be edited only while sharing is on. Disabling that box keeps both
// its check state and the stored value.
void CVLPrefsController::shareStylesAction(const QVariant&)
{
    const bool on = isOn(QStringLiteral("shareStylesAction:"));
    PWStyle::setStyleSharingEnabled(on);
    setEnabled(QStringLiteral("stylesSharableByDefaultAction:"), on);
}

void CVLPrefsController::stylesSharableByDefaultAction(const QVariant&)
{
    PWStyle::setStylesAreSharableByDefault(isOn(QStringLiteral("stylesSharableByDefaultAction:")));
}

// Mirrors loadSettings: the delegate is used when it answers enableLayerClippingMenu:, with the
// flag as its single argument; otherwise the default key is written.
void CVLPrefsController::layerClippingEnableAction(const QVariant&)
{
    const bool on = isOn(QStringLiteral("layerClippingEnableAction:"));
    pf::ApplicationDelegate* delegate = applicationDelegate();
    if (delegate && delegate->respondsTo(QStringLiteral("enableLayerClippingMenu:")))
        delegate->perform(QStringLiteral("enableLayerClippingMenu:"), {on});
    else
        defaults().setBool(on, kLayerClippingMenuDefault);
}

void CVLPrefsController::externaBrowserAction(const QVariant&)
{
    VNQLHelpTrampoline::setOpensInExternalBrowser(isOn(QStringLiteral("externaBrowserAction:")));
}

void CVLPrefsController::showDimensionsAction(const QVariant&)
{
    PWDimensionGuide::setDimensionGuidesEnabled(isOn(QStringLiteral("showDimensionsAction:")));
}

void CVLPrefsController::showDirectControlsAction(const QVariant&)
{
    PWDrawableShape::setShowsDirectControls(isOn(QStringLiteral("showDirectControlsAction:")));
}

void CVLPrefsController::lionDocumentModelAction(const QVariant&)
{
    defaults().setBool(isOn(QStringLiteral("lionDocumentModelAction:")), kLionDocumentModelDefault);
}

void CVLPrefsController::autoActivateDrawingLayerAction(const QVariant&)
{
    PWToolController::setToolsAutoActivateValidLayer(isOn(QStringLiteral("autoActivateDrawingLayerAction:")));
}

// The confirmation the user may switch off when a shape turns into a path for editing.
void CVLPrefsController::confirmDataEditsAction(const QVariant&)
{
    // The key holds the opposite of the box. This matches loadSettings and resetAllAlertsAction,
    // which clears the key and turns the box on.
    defaults().setBool(!isOn(QStringLiteral("confirmDataEditsAction:")),
                       PWDrawableObjectQuilloryExtensions::kConfirmObjectConversionAlertKey);
}

// Writes fixed values to six alert-related keys: false for five and true for the welcome-video
// key. It then turns on the two boxes that mirror alert keys, so they update at once instead of
// waiting for a defaults notification.
void CVLPrefsController::resetAllAlertsAction(const QVariant&)
{
    defaults().setBool(false, kConfirmDirectApplyDefault);
    defaults().setBool(false, kConfirmCategoryDeleteDefault);
    defaults().setBool(false, kConfirmCategoryCopyDefault);
    defaults().setBool(false, kHideQuitAlertDefault);
    defaults().setBool(true, QStringLiteral("kQuilloryShouldShowWelcomeVideoCloseAlert"));
    defaults().setBool(false, PWDrawableObjectQuilloryExtensions::kConfirmObjectConversionAlertKey);
    setOn(QStringLiteral("confirmDirectApply"), true);
    setOn(QStringLiteral("confirmDataEditsAction:"), true);
}

void CVLPrefsController::emptyImageBrowserCacheAction(const QVariant&)
{
    pf::Application::beep();
    auto alert = std::make_shared<pf::Alert>();
    alert->setMessageText(PF_LOCALIZED("Empty Image Browser Cache?"));
    alert->setInformativeText(PF_LOCALIZED("The cache speeds up the Image Browser when previewing SVG files. "
                                           "The Image Browser will rebuild the cache next time it is used."));
    alert->addButton(PF_LOCALIZED("Empty"));
    alert->addButton(PF_LOCALIZED("Cancel"));
    // The sheet callback holds only a weak reference. A controller released while the sheet is
    // open is not kept alive, and its result is dropped.
    std::weak_ptr<pf::Object> self = weak_from_this();
    // The first button, Empty, is mapped to the default return code; any other code passes through
    // unchanged and leaves the cache alone.
    alert->beginSheetModal(window(), [self](int code) {
        if (auto controller = std::static_pointer_cast<CVLPrefsController>(self.lock()))
            controller->checkDeleteCacheDidEnd(code == pf::kAlertFirstButtonReturn ? pf::kAlertDefaultReturn : code);
    });
}

void CVLPrefsController::checkDeleteCacheDidEnd(int returnCode)
{
    // Only the default return code empties the SVG preview cache.
    if (returnCode == pf::kAlertDefaultReturn)
        PWSVGPreview::emptyCache();
}

void CVLPrefsController::resetPreferencesAction(const QVariant&)
{
    pf::ApplicationDelegate* delegate = applicationDelegate();
    // Does nothing when there is no delegate or it lacks the selector; all the work is left to the
    // delegate.
    if (delegate && delegate->respondsTo(QStringLiteral("confirmAndDiscardApplicationPreferences")))
        delegate->perform(QStringLiteral("confirmAndDiscardApplicationPreferences"));
}

void CVLPrefsController::helpActionWithTitleOfSender(const QString& title)
{
    // The title is passed on unchanged as the help identifier; the help button sends
    // "preferences".
    VNQLHelpTrampoline::sharedHelpTrampoline()->showHelpForIdentifier(title);
}
