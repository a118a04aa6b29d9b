/*
 * Builds and runs the floating library picker palette. A single shared controller creates its
 * window in code and wires up the collection pop-up, the history control, the search field with
 * its filter menu, the item browser, the apply button and the path bar. It then restores the last
 * shown category and pick from user defaults. The shown category and the four filter settings
 * (string, string mode, kind and scope) feed a cached predicate and a cached filtered, sorted item
 * list. Every setter drops these caches and reloads the browser, and the style and symbol index
 * sets derived from the list drive the dimming of items. Window heights snap to whole item rows,
 * and the position, visibility and frame are saved to defaults and read back.
 */
#include "library/PWXLibraryPickerPaletteController.h"

#include "app/RVCartavelDocument.h"
#include "drawing/PWDrawingTool+LibraryItemKind.h"
#include "drawing/PWXStylePickUpTool.h"
#include "drawing/PWXSymbolMaster.h"
#include "drawing/PWXSymbolTool.h"
#include "frameworks/penwork/document/PWDrawingDocument.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/support/RVLog.h"
#include "frameworks/penwork/tools/PWDrawingTool.h"
#include "frameworks/penwork/tools/PWObjectCreationTool.h"
#include "inspectors/CVLToolsController.h"
#include "library/PWXLibrary.h"
#include "library/PWXLibraryCategory.h"
#include "library/PWXLibraryGroup.h"
#include "library/PWXLibraryGroupMenuHandler.h"
#include "library/PWXLibraryItem.h"
#include "library/PWXLibraryItemViewController.h"
#include "library/PWXLibraryManagerWindowController.h"
#include "library/PWXLibraryObjectProtocol.h"
#include "library/PWXLibraryPickerHistoryItem.h"
#include "library/PWXLibraryPredicate.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SortDescriptor.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/Event.h"
#include "platform/ui/Panel.h"
#include "platform/ui/PathControl.h"
#include "platform/ui/PopUpButton.h"
#include "platform/ui/Responder.h"
#include "platform/ui/SearchField.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableColumn.h"
#include "platform/ui/WindowFrame.h"
#include "platform/ui/WindowPlacement.h"
#include "styleeditor/VNQLStyleEditorController.h"
#include "widgets/ZDDistributedView.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString tr(const char* text)
{
    // Uses the same translation context as the rest of the class.
    return QCoreApplication::translate("PWXLibraryPickerPaletteController", text);
}

// Names observed in observe() for changes of the main window.
const QString kWindowDidBecomeMain = QStringLiteral("NSWindowDidBecomeMainNotification");
const QString kWindowDidResignMain = QStringLiteral("NSWindowDidResignMainNotification");
// Option bits passed to renewLibrariesMenu when it builds the collection menu.
constexpr qint32 kLibraryMenuOptions = 1024;

// The single slot for the shared palette. sharedLibraryPicker fills it lazily and
// releaseSharedLibraryPicker clears it.
pf::Ref<PWXLibraryPickerPaletteController>& sharedSlot()
{
    // Never destroyed with static objects: the window must not outlive the application object.
    static auto* shared = new pf::Ref<PWXLibraryPickerPaletteController>();
    return *shared;
}

// The window frame moved onto a screen when none shows any of it.
QPointF topLeftOnAScreen(const QPointF& topLeft, const QSizeF& size)
{
    // A zero-size frame is treated as 1×1 so that intersects can still match it. If any screen's
    // available area overlaps the frame, the position stands. Otherwise the window goes 40 points
    // in from the top-left of the primary screen, or stays put when there is no primary screen.
    const QRect wanted(topLeft.toPoint(), size.toSize().expandedTo(QSize(1, 1)));
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(wanted))
            return topLeft;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return topLeft;
    const QRect area = primary->availableGeometry();
    return QPointF(area.left() + 40, area.top() + 40);
}

} // namespace

// Registers the action selectors by name, so menus and controls that name them are dispatched
// here. Each action receives the first argument, or an invalid QVariant when none is given, and
// returns an empty value.
PF_DEFINE_CLASS(PWXLibraryPickerPaletteController, pf::WindowController)
{
    using C = PWXLibraryPickerPaletteController;
    auto action = [&b](const char* name, void (C::*method)(const QVariant&)) {
        b.method(name, [method](C& self, const QVariantList& args) {
            (self.*method)(args.value(0));
            return QVariant();
        });
    };
    action("libraryChoiceAction:", &C::libraryChoiceAction);
    action("searchFieldAction:", &C::searchFieldAction);
    action("searchFieldMenuAction:", &C::searchFieldMenuAction);
    action("searchFieldModeAction:", &C::searchFieldModeAction);
    action("filterScopeAction:", &C::filterScopeAction);
    action("goBackOrForward:", &C::goBackOrForward);
    action("goBack:", &C::goBack);
    action("goForward:", &C::goForward);
    action("clearHistory:", &C::clearHistory);
    action("goToHistoryItem:", &C::goToHistoryItem);
    action("applyToSelectionAction:", &C::applyToSelectionAction);
    action("applyAuxiliaryToSelectionAction:", &C::applyAuxiliaryToSelectionAction);
    action("showInLibraryManagerAction:", &C::showInLibraryManagerAction);
    action("toggleStatusBar:", &C::toggleStatusBar);
    action("dummyTitleAction:", &C::dummyTitleAction);
    action("tableDoubleClickAction:", &C::tableDoubleClickAction);
    // Exposes representedObject under its reflective name.
    b.method("representedObject", [](C& self, const QVariantList&) { return self.representedObject(); });
}

PWXLibraryPickerPaletteController::PWXLibraryPickerPaletteController() = default;

PWXLibraryPickerPaletteController::~PWXLibraryPickerPaletteController()
{
    // Detaches everything that holds a pointer back to this controller before it goes away: every
    // notification observation, the browser's delegate, the history menus, the window's delegate,
    // and the collection menu registered with the shared group menu handler.
    for (quint64 token : m_observations)
        pf::NotificationCenter::defaultCenter().removeObserver(token);
    if (m_itemViewController)
        m_itemViewController->setDelegate(nullptr);
    if (m_libraryMenu)
        PWXLibraryGroupMenuHandler::sharedGroupMenuHandler()->removeMenu(m_libraryMenu);
    for (const pf::Ref<pf::Menu>& menu : {m_backHistoryMenu, m_forwardHistoryMenu})
        if (menu)
            menu->setDelegate(nullptr);
    if (isWindowLoaded())
        if (auto* panel = qobject_cast<pf::Window*>(window()))
            panel->setDelegate(nullptr);
}

// --- Class side ---------------------------------------------------------------------------------

pf::Ref<PWXLibraryPickerPaletteController> PWXLibraryPickerPaletteController::sharedLibraryPicker()
{
    pf::Ref<PWXLibraryPickerPaletteController>& shared = sharedSlot();
    if (!shared) {
        shared = std::make_shared<PWXLibraryPickerPaletteController>();
        // window() is called at once, so the panel and its controls are built before the first
        // caller gets the palette.
        shared->window();
    }
    return shared;
}

bool PWXLibraryPickerPaletteController::sharedLibraryPickerAvailable()
{
    return sharedSlot() != nullptr;
}

void PWXLibraryPickerPaletteController::releaseSharedLibraryPicker()
{
    pf::Ref<PWXLibraryPickerPaletteController>& shared = sharedSlot();
    // Hides the window before dropping the reference. A window that was never loaded is not
    // created just to be hidden.
    if (shared && shared->isWindowLoaded())
        shared->window()->hide();
    shared.reset();
}

void PWXLibraryPickerPaletteController::saveLibraryPickerState()
{
    pf::UserDefaults& defaults = pf::UserDefaults::standard();
    // With no palette, the stored visibility becomes false and the saved frame is left as it was.
    // Otherwise both the visibility and the frame are stored.
    if (!sharedLibraryPickerAvailable()) {
        defaults.setBool(false, kVisibleDefault);
        return;
    }
    auto* window = qobject_cast<pf::Window*>(sharedSlot()->window());
    defaults.setBool(window && window->isVisible(), kVisibleDefault);
    if (window)
        defaults.setObject(window->stringWithSavedFrame(), kFrameDefault);
}

void PWXLibraryPickerPaletteController::restoreLibraryPickerState()
{
    // Asking for the palette here builds it and its window.
    pf::Ref<PWXLibraryPickerPaletteController> palette = sharedLibraryPicker();
    pf::UserDefaults& defaults = pf::UserDefaults::standard();
    auto* window = qobject_cast<pf::Window*>(palette->window());
    // A frame left on a screen since disconnected comes back onto the main screen.
    const QString frame = defaults.stringForKey(kFrameDefault);
    if (window && !frame.isEmpty())
        window->setFrameFromString(frame);
    // The frame is set again after showing, because showWindow may move a newly opened palette
    // away from other palettes.
    if (defaults.boolForKey(kVisibleDefault)) {
        palette->showWindow({});
        if (window && !frame.isEmpty())
            window->setFrameFromString(frame);
    }
}

bool PWXLibraryPickerPaletteController::hidesNonMatchingItems()
{
    // Read at every setClassCode, so a change applies at the next tool change or reload.
    return pf::UserDefaults::standard().boolForKey(kHideNonMatchingItemsDefault);
}

void PWXLibraryPickerPaletteController::setHidesNonMatchingItems(bool hides)
{
    pf::UserDefaults::standard().setBool(hides, kHideNonMatchingItemsDefault);
}

// --- Window -----------------------------------------------------------------------------------

pf::PathControl* PWXLibraryPickerPaletteController::pathControl() const
{
    return m_currentLibPathControl;
}
QPushButton* PWXLibraryPickerPaletteController::applyButton() const
{
    return m_applyToSelectionButton;
}

void PWXLibraryPickerPaletteController::loadWindow()
{
    // Builds the panel from the top down: the collection pop-up with the back/forward control, the
    // search field, the browser's toolbar and items, the apply row, and a hidden status bar that
    // holds the path control. awakeFromNib runs at the end, once every member it uses exists.
    auto* panel = new pf::Panel;
    panel->setWindowFlag(Qt::Tool, true);
    panel->setWindowTitle(tr("Library Picker"));
    panel->setObjectName(QStringLiteral("libraryPicker"));
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(4);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(6, 0, 6, 0);
    m_libraryPopUp = new pf::PopUpButton(content, true);
    m_libraryPopUp->setFixedHeight(22);
    m_libraryPopUp->setMinimumWidth(120);
    m_libraryPopUp->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    top->addWidget(m_libraryPopUp, 1);
    m_historySegmentedControl = new pf::SegmentedControl(content);
    m_historySegmentedControl->setSegmentCount(2);
    m_historySegmentedControl->setLabel(QStringLiteral("\u25C0"), 0);
    m_historySegmentedControl->setLabel(QStringLiteral("\u25B6"), 1);
    m_historySegmentedControl->setToolTip(tr("Back"), 0);
    m_historySegmentedControl->setToolTip(tr("Forward"), 1);
    m_historySegmentedControl->setWidth(26, 0);
    m_historySegmentedControl->setWidth(26, 1);
    m_historySegmentedControl->setFixedSize(56, 22);
    m_historySegmentedControl->setTrackingMode(pf::SegmentSwitchTracking::Momentary);
    m_historySegmentedControl->setTarget(this);
    m_historySegmentedControl->setAction(QStringLiteral("goBackOrForward:"));
    top->addWidget(m_historySegmentedControl);
    layout->addLayout(top);

    m_filterSearchField = new pf::SearchField(content);
    m_filterSearchField->setFixedHeight(22);
    m_filterSearchField->setTarget(this);
    m_filterSearchField->setAction(QStringLiteral("searchFieldAction:"));
    pf::Ref<pf::Menu> searchMenu = pf::Menu::make(tr("Search"));
    // Each filter item's tag is the value its action sets. The groups are told apart by their
    // action, so tags repeat from group to group.
    auto addFilterItem = [&](const QString& title, const QString& action, int tag) {
        pf::Ref<pf::MenuItem> item = pf::MenuItem::make(title, action);
        item->setTag(tag);
        item->setTarget(this);
        searchMenu->addItem(item);
    };
    auto addTitle = [&](const QString& title) {
        pf::Ref<pf::MenuItem> item = pf::MenuItem::make(title, QStringLiteral("dummyTitleAction:"));
        item->setTarget(this);
        item->setEnabled(false);
        searchMenu->addItem(item);
    };
    addTitle(tr("Show"));
    // Kind tags 1 and 2 are the class codes that filterPredicate compares, and they are the codes
    // setClassCode uses to narrow the filter kind.
    addFilterItem(tr("All Items"), QStringLiteral("searchFieldMenuAction:"), 0);
    addFilterItem(tr("Styles Only"), QStringLiteral("searchFieldMenuAction:"), 1);
    addFilterItem(tr("Clip Art Only"), QStringLiteral("searchFieldMenuAction:"), 2);
    searchMenu->addItem(pf::MenuItem::separator());
    addTitle(tr("Names"));
    addFilterItem(tr("Contain"), QStringLiteral("searchFieldModeAction:"), 0);
    addFilterItem(tr("Begin With"), QStringLiteral("searchFieldModeAction:"), 1);
    addFilterItem(tr("Match (* and ?)"), QStringLiteral("searchFieldModeAction:"), 2);
    addFilterItem(tr("End With"), QStringLiteral("searchFieldModeAction:"), 3);
    searchMenu->addItem(pf::MenuItem::separator());
    addTitle(tr("Search In"));
    addFilterItem(tr("This Category"), QStringLiteral("filterScopeAction:"), 0);
    addFilterItem(tr("Whole Collection"), QStringLiteral("filterScopeAction:"), 1);
    // With autoenabling on, validateMenuItem decides each entry's enabled state and check mark.
    searchMenu->setAutoenablesItems(true);
    m_filterSearchField->setSearchMenuTemplate(searchMenu);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(6, 0, 6, 0);
    searchRow->addWidget(m_filterSearchField);
    layout->addLayout(searchRow);

    // The item browser: its view controls (layout, icon size, sort) in a row of their own, its
    // items below.
    m_itemViewController = std::make_shared<PWXLibraryItemViewController>();
    auto* browserRow = new QHBoxLayout;
    browserRow->setContentsMargins(6, 0, 6, 0);
    browserRow->addWidget(m_itemViewController->toolbarView());
    layout->addLayout(browserRow);
    // The container is re-parented into the palette's content, and the stretch factor of 1 lets it
    // take all the spare height.
    QWidget* items = m_itemViewController->containerView();
    items->setParent(content);
    items->setMinimumHeight(40);
    layout->addWidget(items, 1);

    auto* applyRow = new QHBoxLayout;
    applyRow->setContentsMargins(6, 0, 6, 0);
    auto* statusButton = new QPushButton(QStringLiteral("\u2261"), content);
    statusButton->setToolTip(tr("Show or hide the path bar"));
    statusButton->setFixedWidth(28);
    statusButton->setFlat(true);
    applyRow->addWidget(statusButton);
    applyRow->addStretch(1);
    m_applyToSelectionButton = new QPushButton(tr("Apply"), content);
    m_applyToSelectionButton->setToolTip(tr("Apply the picked style or clip art to the selected objects (Option: as an "
                                            "overlay style)"));
    // Stays disabled until itemSelectionChanged sees a pick.
    m_applyToSelectionButton->setEnabled(false);
    applyRow->addWidget(m_applyToSelectionButton);
    layout->addLayout(applyRow);

    m_statusBar = new QWidget(content);
    m_statusBar->setFixedHeight(int(kStatusBarHeight));
    auto* statusLayout = new QHBoxLayout(m_statusBar);
    statusLayout->setContentsMargins(6, 0, 6, 0);
    m_currentLibPathControl = new pf::PathControl(m_statusBar);
    statusLayout->addWidget(m_currentLibPathControl);
    layout->addWidget(m_statusBar);
    m_statusBar->hide();

    panel->setContentView(content);
    // Initial size only. awakeFromNib snaps the height to whole rows through iconSizingChanged.
    panel->resize(260, 380);
    setWindow(panel);
    panel->setDelegate(this);

    // The connections use the panel as their context object, so Qt drops them when the panel is
    // destroyed.
    QObject::connect(m_applyToSelectionButton, &QPushButton::clicked, panel, [this] { applyToSelectionAction(); });
    QObject::connect(statusButton, &QPushButton::clicked, panel, [this] { toggleStatusBar(); });
    m_itemViewController->setSheetHostWindow(panel);
    // Clicking any path component opens the picked item in the library manager.
    m_currentLibPathControl->action = [this](pf::PathComponentCell*) { showInLibraryManagerAction(); };
    awakeFromNib();
}

void PWXLibraryPickerPaletteController::awakeFromNib()
{
    // The library registry must be set up before the collection menu or the stored category can be
    // resolved.
    PWXLibrary::initializeRegistry();
    m_libraryMenu = pf::Menu::make(tr("Collections"));
    // The pull-down's first item is its title: the shown category.
    pf::Ref<pf::MenuItem> title = pf::MenuItem::make(tr("No Category"), QStringLiteral("dummyTitleAction:"));
    title->setTarget(this);
    m_libraryMenu->addItem(title);
    // The collections are added after the title item, and each one targets libraryChoiceAction: on
    // this controller.
    PWXLibrary::renewLibrariesMenu(m_libraryMenu, kLibraryMenuOptions, this, QStringLiteral("libraryChoiceAction:"));
    m_libraryPopUp->setMenu(m_libraryMenu);

    // The browser reads the palette's own view settings once it knows its delegate.
    m_itemViewController->setAllowsDeletion(false); // the palette picks; the manager deletes
    m_itemViewController->setDelegate(this);
    if (ZDDistributedView* icons = m_itemViewController->iconView()) {
        icons->setAllowsMultipleSelection(false);
        icons->setUseSelectionRect(false);
        icons->setCellInset(QSizeF(1, 1));
        icons->setContentInset(1);
        icons->setDragDelay(0.05);
        icons->setCanBecomeKeyView(false);
        // A double click on a title applies the item rather than renaming it.
        if (pf::Ref<pf::Cell> prototype = icons->prototype())
            prototype->setEditable(false);
    }
    if (pf::TableView* list = m_itemViewController->listView()) {
        list->setAllowsMultipleSelection(false); // one item is picked at a time, in either layout
        list->setTarget(this);
        list->setDoubleAction(QStringLiteral("tableDoubleClickAction:"));
        // The columns fit the narrow palette side by side.
        const QList<std::pair<QString, double>> widths{
            {QStringLiteral("name"), 130}, {QStringLiteral("kind"), 80}, {QStringLiteral("locked"), 50}};
        for (const auto& [identifier, width] : widths)
            if (pf::TableColumn* column = list->tableColumnWithIdentifier(identifier))
                column->setWidth(width);
    }

    // The category shown last, else the "All Items" of the last factory collection; with no
    // collection at all, none.
    pf::UserDefaults& defaults = pf::UserDefaults::standard();
    const QString stored = defaults.stringForKey(kDisplayedCategoryDefault);
    // When there is no factory collection, the first of all libraries is used instead. A stored
    // identifier that names no category of the chosen library falls back to All Items.
    pf::Ref<PWXLibrary> library = stored.isEmpty() ? nullptr : PWXLibrary::libraryContainingIdentifier(stored);
    if (!library && !PWXLibrary::factoryLibraries().isEmpty())
        library = PWXLibrary::factoryLibraries().last();
    if (!library && !PWXLibrary::allLibraries().isEmpty())
        library = PWXLibrary::allLibraries().first();
    pf::Ref<PWXLibraryCategory> shown;
    if (library) {
        shown = std::dynamic_pointer_cast<PWXLibraryCategory>(library->itemWithIdentifier(stored));
        if (!shown)
            shown = library->allItemsCategory();
    }
    m_backHistoryMenu = pf::Menu::make(tr("Back"));
    m_forwardHistoryMenu = pf::Menu::make(tr("Forward"));
    m_backHistoryMenu->setDelegate(this);
    m_forwardHistoryMenu->setDelegate(this);
    m_historySegmentedControl->setMenu(m_backHistoryMenu, 0);
    m_historySegmentedControl->setMenu(m_forwardHistoryMenu, 1);
    // The history limit is set before setCategory records the first entry.
    m_maxHistoryLength = 20;
    if (shown) {
        // setCategory reloads the filtered list, so the stored pick is searched for only after
        // this call.
        setCategory(shown);
        const QString last = defaults.stringForKey(kLastSelectionDefault);
        if (!last.isEmpty()) {
            // The item name is the last dot-separated section, with the escape turned back into
            // dots. For example, "lib/Arrows.v1#$#2" gives "v1.2". The first listed item with that
            // name is picked.
            QString name = last.section(QLatin1Char('.'), -1);
            name.replace(QStringLiteral("#$#"), QStringLiteral("."));
            for (const pf::Ref<PWXLibraryItem>& item : filteredItems())
                if (item->name() == name) {
                    selectItem(item);
                    break;
                }
        }
    }
    // Snaps the initial window height to whole rows.
    iconSizingChanged(QSizeF());
    updateHistoryButtons();
    // Shows the status bar. If the bar already counts as visible, this call does nothing.
    setStatusBarHidden(false);
    updateSelectionLabel();
}

void PWXLibraryPickerPaletteController::windowDidLoad()
{
    auto* panel = qobject_cast<pf::Window*>(window());
    if (panel) {
        panel->setBecomesKeyOnlyIfNeeded(true);
        // The palette floats above document windows and takes key status only when it needs to.
        panel->setLevel(pf::kFloatingWindowLevel);
    }
    observe();
    // saveWindowPosition stores the position as "{x, y}". The braces are stripped and both numbers
    // must parse. A position of (0, 0) counts as unset, and the default spot is used.
    const QString placement = pf::UserDefaults::standard().stringForKey(kWindowPlacementDefault);
    const QStringList numbers = placement.mid(1, placement.size() - 2).split(QLatin1Char(','));
    bool placed = false;
    if (panel && numbers.size() == 2) {
        bool okX = false, okY = false;
        const QPointF topLeft(numbers[0].trimmed().toDouble(&okX), numbers[1].trimmed().toDouble(&okY));
        if (okX && okY && !topLeft.isNull()) {
            panel->move(topLeftOnAScreen(topLeft, panel->frameGeometry().size()).toPoint());
            placed = true;
        }
    }
    // At first beside the tools palette, clear of the menus and the document's sidebar.
    if (panel && !placed)
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            // The default spot is 150 points in from the right edge of the primary screen's
            // available area and 80 points below its top.
            panel->move(area.right() - panel->width() - 150, area.top() + 80);
        }
}

void PWXLibraryPickerPaletteController::showWindow(const QVariant& sender)
{
    QWidget* panel = window();
    // Only a palette that was hidden and is now shown gets moved. placedFrame is asked for a spot
    // among the other palettes' frames on the screen under the palette's centre, and the palette
    // moves only when that spot differs.
    const bool opening = panel && !panel->isVisible();
    pf::WindowController::showWindow(sender);
    if (!opening || !panel->isVisible())
        return;
    QList<QRect> palettes;
    for (QWidget* other : QApplication::topLevelWidgets())
        if (other != panel && pf::WindowPlacement::isPalette(other))
            palettes.append(other->frameGeometry());
    const QRect frame = panel->frameGeometry();
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = panel->screen() ? panel->screen() : QGuiApplication::primaryScreen();
    if (palettes.isEmpty() || !screen)
        return;
    const QRect placed =
        pf::WindowPlacement::placedFrame(frame, screen->availableGeometry(), palettes, frame.size(), false);
    if (placed.topLeft() != frame.topLeft())
        panel->move(placed.topLeft());
}

void PWXLibraryPickerPaletteController::saveWindowPosition()
{
    if (!isWindowLoaded())
        return;
    const QPoint topLeft = window()->frameGeometry().topLeft();
    // Written as "{x, y}", which is the form windowDidLoad parses.
    pf::UserDefaults::standard().setObject(QStringLiteral("{%1, %2}").arg(topLeft.x()).arg(topLeft.y()),
                                           kWindowPlacementDefault);
}

void PWXLibraryPickerPaletteController::observe()
{
    auto& center = pf::NotificationCenter::defaultCenter();
    // Each observation token is kept so the destructor can remove it. The observers are added with
    // a null object, and the handlers check the posting object themselves.
    auto add = [&](const QString& name, void (PWXLibraryPickerPaletteController::*handler)(const pf::Notification&)) {
        m_observations.append(center.addObserver(
            name, nullptr, [this, handler](const pf::Notification& note) { (this->*handler)(note); }));
    };
    add(kPWDidChangeToolNotification, &PWXLibraryPickerPaletteController::toolDidChange);
    add(PWXStylePickUpTool::kDidChangeStyleNotification, &PWXLibraryPickerPaletteController::toolStyleDidChange);
    add(kCartavelToolControllerStyleChangedExternally, &PWXLibraryPickerPaletteController::toolStyleDidChange);
    add(kWindowDidBecomeMain, &PWXLibraryPickerPaletteController::windowBecameMain);
    add(kWindowDidResignMain, &PWXLibraryPickerPaletteController::windowResignedMain);
    // All four category notifications go to one handler, which tells a rename apart by the
    // notification's name.
    for (const QString& name : {kPWXLibraryCategoryDidAddItem, kPWXLibraryCategoryDidRemoveItem,
                                kPWXLibraryCategoryDidChangeName, kPWXLibraryCategoryContentDidChange})
        add(name, &PWXLibraryPickerPaletteController::categoryContentChanged);
    add(kPWXLibraryDidRemoveCategory, &PWXLibraryPickerPaletteController::libraryRemovedCategory);
    add(kPWXLibraryGroupContentWasChanged, &PWXLibraryPickerPaletteController::groupContentChanged);
    add(kPWStyleInspectorDidCreateNewStyle, &PWXLibraryPickerPaletteController::inspectorStyleChanged);
}

void PWXLibraryPickerPaletteController::setStatusBarHidden(bool hidden)
{
    // Does nothing when the bar is missing or is already in the wanted state.
    if (!m_statusBar || m_statusBarVisible == !hidden)
        return;
    m_statusBarVisible = !hidden;
    auto* panel = qobject_cast<pf::Window*>(window());
    const bool shown = panel && panel->isVisible();
    const QRectF frame = panel ? panel->frame() : QRectF();
    m_statusBar->setVisible(!hidden);
    // The path control shows only when the bar shows and there is an identifier to display.
    m_currentLibPathControl->setVisible(!hidden && !identifierForSelectedItem().isEmpty());
    if (panel) {
        // While the bar shows, the panel's content border is as thick as the bar.
        panel->setContentBorderThickness(hidden ? 0 : kStatusBarHeight);
        if (shown) {
            // The window grows (or shrinks) downwards by the bar, its top edge staying put.
            const double change = hidden ? -kStatusBarHeight : kStatusBarHeight;
            panel->setFrame(QRectF(frame.x(), frame.y() - change, frame.width(), frame.height() + change), true, true);
        }
    }
}

void PWXLibraryPickerPaletteController::toggleStatusBar(const QVariant&)
{
    setStatusBarHidden(m_statusBarVisible);
}

QSizeF PWXLibraryPickerPaletteController::frameSizeSnappedToRows(pf::Window& window, const QSizeF& frameSize) const
{
    // With no browser, or no row height yet, the proposed size passes through unchanged.
    if (!m_itemViewController || m_itemViewController->rowHeight() <= 0)
        return frameSize;
    const double rowHeight = m_itemViewController->rowHeight();
    // Icons have the content inset above and below them; a list has its header once.
    const double fixed = m_itemViewController->layoutMode() == PWXLibraryItemViewController::IconLayout
        ? 2 * m_itemViewController->fixedHeight()
        : m_itemViewController->fixedHeight();
    // The bars: everything in the window but the item grid, measured. A fixed 24 points would
    // hold only where the bars are that high; ours are laid out by the style and the font, and
    // a fixed figure would leave a part row showing at the bottom. They are measured laid out,
    // also at load, before the window was ever shown.
    if (QWidget* content = window.contentView())
        if (QLayout* layout = content->layout())
            layout->activate();
    const QRectF currentContent = window.contentRectForFrameRect(window.frame());
    // The bars are measured on the current window, not the proposed size, as the content height
    // minus the item container's height.
    const double bars = std::max(0.0, currentContent.height() - m_itemViewController->containerView()->height());
    const QRectF proposed = window.contentRectForFrameRect(QRectF(QPointF(), frameSize));
    const double rows = std::max(1.0, std::round((proposed.height() - bars - fixed) / rowHeight));
    const QRectF snapped(proposed.topLeft(), QSizeF(proposed.width(), rows * rowHeight + bars + fixed));
    // Only the height is snapped. The proposed width is kept.
    return QSizeF(frameSize.width(), window.frameRectForContentRect(snapped).height());
}

QSizeF PWXLibraryPickerPaletteController::windowWillResize(pf::Window& window, const QSizeF& frameSize)
{
    // Every resize the window reports goes through the same row snapping.
    return frameSizeSnappedToRows(window, frameSize);
}

void PWXLibraryPickerPaletteController::iconSizingChanged(const QSizeF&)
{
    // A new icon size changes the row height, so the current frame is snapped again.
    if (!isWindowLoaded())
        return;
    auto* panel = qobject_cast<pf::Window*>(window());
    if (!panel)
        return;
    const QRectF frame = panel->frame();
    const QSizeF snapped = frameSizeSnappedToRows(*panel, frame.size());
    // The frame's y moves by the difference in height, so its top edge stays where it was.
    if (snapped.height() != frame.height())
        panel->setFrame(
            QRectF(frame.x(), frame.y() + frame.height() - snapped.height(), frame.width(), snapped.height()), true,
            panel->isVisible());
}

// --- Shown category and filter ------------------------------------------------------------------

void PWXLibraryPickerPaletteController::dropCaches()
{
    // Each cache derives from the shown category, the filter settings and the sort: the predicate,
    // the filtered list, and the style and symbol index sets built from that list. Dropping them
    // together keeps them consistent with one another.
    m_cachedFilteredItems.reset();
    m_styleIndexesCache.reset();
    m_symbolIndexesCache.reset();
    m_cachedPredicate.reset();
}

void PWXLibraryPickerPaletteController::reloadItems()
{
    // Replacing the items keeps the pick where it is still listed; the browser's passing
    // deselection is no pick of the user's and is not announced. A pick no longer listed is
    // gone, and that is announced.
    const pf::Ref<PWXLibraryItem> before = selectedItem();
    if (m_itemViewController) {
        m_reloadingItems = true;
        m_itemViewController->setContent(filteredItems(), true);
        m_reloadingItems = false;
    }
    // Only a pick that existed and then vanished is announced. itemSelectionChanged then removes
    // the stored selection and disables Apply.
    if (before && !selectedItem() && m_itemViewController)
        itemSelectionChanged(m_itemViewController->selectedItemIndexes());
    m_picked = selectedItem();
    // Finally the pick and the dimming are synced to the front tool, which may reselect its item
    // in the new list.
    setUIStateForDrawingTool(mainDocumentTool());
}

void PWXLibraryPickerPaletteController::setCategory(const pf::Ref<PWXLibraryCategory>& category)
{
    // The same category, null to null included, is ignored, so the caches and the history stay as
    // they are.
    if (category == m_libraryCategory)
        return;
    m_libraryCategory = category;
    dropCaches();
    reloadItems();
    updateSelectionLabel();
    updateLibraryPopUpTitle();
    updateHistoryBuffer();
    pf::UserDefaults& defaults = pf::UserDefaults::standard();
    // awakeFromNib reads this key to show the same category at the next load.
    if (category)
        defaults.setObject(category->identifier(), kDisplayedCategoryDefault);
    else
        defaults.removeObjectForKey(kDisplayedCategoryDefault);
}

void PWXLibraryPickerPaletteController::updateLibraryPopUpTitle()
{
    if (!m_libraryMenu || m_libraryMenu->numberOfItems() == 0)
        return;
    pf::MenuItem* title = m_libraryMenu->itemAtIndex(0);
    QString text = tr("No Category");
    if (m_libraryCategory) {
        PWXLibrary* library = m_libraryCategory->library();
        // The title reads as the library name, a dash and the category name, or the category name
        // alone when the category has no library.
        text = library ? QStringLiteral("%1 \u2013 %2").arg(library->name(), m_libraryCategory->name())
                       : m_libraryCategory->name();
    }
    title->setTitle(text);
    if (m_libraryPopUp)
        m_libraryPopUp->update();
}

void PWXLibraryPickerPaletteController::setFilterString(const QString& text)
{
    if (text == m_filterString)
        return;
    m_filterString = text;
    // With scope 1 (whole collection), a new search first switches to the library's All Items
    // category, so the search covers the whole library.
    if (m_filterScope == 1 && m_libraryCategory && m_libraryCategory->library())
        setCategory(m_libraryCategory->library()->allItemsCategory());
    dropCaches();
    reloadItems();
}

void PWXLibraryPickerPaletteController::setFilterStringMode(int mode)
{
    if (mode == m_filterStringMode)
        return;
    m_filterStringMode = mode;
    dropCaches();
    reloadItems();
}

void PWXLibraryPickerPaletteController::setFilterKind(int kind)
{
    if (kind == m_filterKind)
        return;
    m_filterKind = kind;
    dropCaches();
    reloadItems();
}

void PWXLibraryPickerPaletteController::setFilterScope(int scope)
{
    if (scope == m_filterScope)
        return;
    m_filterScope = scope;
    dropCaches();
    reloadItems();
}

pf::Ref<PWXLibraryPredicate> PWXLibraryPickerPaletteController::filterPredicate()
{
    // The cache keeps the predicate even when it is null, meaning no filter, so an empty filter is
    // not rebuilt on every call until dropCaches runs.
    if (m_cachedPredicate)
        return *m_cachedPredicate;
    using Op = PWXLibraryPredicate::Operator;
    QList<PWXLibraryPredicate::Comparison> parts;
    // Kinds 1 and 2 are compared with the item's classCode, and kind 0 adds no condition. String
    // mode 1 means begins with, 2 means like with wildcards, 3 means ends with, and anything else
    // means contains.
    if (m_filterKind == 1 || m_filterKind == 2)
        parts.append({QStringLiteral("classCode"), Op::Equal, m_filterKind});
    if (!m_filterString.isEmpty()) {
        const Op op = m_filterStringMode == 1 ? Op::BeginsWith
            : m_filterStringMode == 2         ? Op::Like
            : m_filterStringMode == 3         ? Op::EndsWith
                                              : Op::Contains;
        PWXLibraryPredicate::Comparison name{QStringLiteral("name"), op, m_filterString};
        name.diacriticInsensitive = true; // the search ignores case and accents
        parts.append(name);
    }
    // With no conditions the predicate is null, and filteredItems treats a null predicate as
    // matching everything.
    m_cachedPredicate =
        parts.isEmpty() ? nullptr : std::make_shared<PWXLibraryPredicate>(PWXLibraryPredicate::Compound::And, parts);
    return *m_cachedPredicate;
}

const QList<pf::Ref<PWXLibraryItem>>& PWXLibraryPickerPaletteController::filteredItems()
{
    if (m_cachedFilteredItems)
        return *m_cachedFilteredItems;
    QList<pf::Ref<PWXLibraryItem>> items;
    if (m_libraryCategory) {
        const pf::Ref<PWXLibraryPredicate> predicate = filterPredicate();
        // Keeps each element of the shown category that the predicate accepts. The browser's sort
        // is applied afterwards.
        for (const pf::Ref<PWXLibraryItem>& item : m_libraryCategory->allElements())
            if (!predicate || predicate->evaluateWithItem(*item))
                items.append(item);
        // In the browser's order: the column the user sorts the list by.
        if (m_itemViewController)
            items = m_itemViewController->sortedItems(items);
    }
    // With no category the list is empty, and that empty list is cached too.
    m_cachedFilteredItems = items;
    return *m_cachedFilteredItems;
}

pf::Ref<PWXLibraryItem> PWXLibraryPickerPaletteController::filteredItemWithID(const QString& key)
{
    // Only listed items can be found, so items hidden by the search or kind filter never match.
    for (const pf::Ref<PWXLibraryItem>& item : filteredItems())
        if (item->uniqueKey() == key)
            return item;
    return nullptr;
}

pf::IndexSet PWXLibraryPickerPaletteController::styleIndexes()
{
    if (!m_styleIndexesCache) {
        // One pass over the filtered list fills both the style and the symbol index sets. Items
        // with other class codes are in neither set.
        pf::IndexSet styles, symbols;
        const QList<pf::Ref<PWXLibraryItem>>& items = filteredItems();
        for (int i = 0; i < items.size(); ++i) {
            if (items[i]->classCode() == PWXLibraryObjectProtocol::kStyleClassCode)
                styles.add(i);
            else if (items[i]->classCode() == PWXLibraryObjectProtocol::kSymbolMasterClassCode)
                symbols.add(i);
        }
        m_styleIndexesCache = styles;
        m_symbolIndexesCache = symbols;
    }
    return *m_styleIndexesCache;
}

pf::IndexSet PWXLibraryPickerPaletteController::symbolIndexes()
{
    // Fills both index caches when they are missing.
    styleIndexes();
    return *m_symbolIndexesCache;
}

void PWXLibraryPickerPaletteController::disableItemsAtIndexes(const std::optional<pf::IndexSet>& indexes)
{
    if (!m_itemViewController)
        return;
    // std::nullopt dims nothing. setClassCode chooses which set is passed.
    m_itemViewController->setDisabledItems(indexes);
    // A dimmed item cannot stay picked.
    const pf::IndexSet selected = m_itemViewController->selectedItemIndexes();
    // Checking the first selected index is enough, because the browser allows only one selection.
    if (!selected.isEmpty() && m_itemViewController->isItemDisabled(int(selected.firstIndex())))
        selectItem(nullptr);
}
