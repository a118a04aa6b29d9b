/*
 * Makes the shared library manager and builds its window in code: a search field, an outline of
 * groups and collections beside an item view, and a bottom bar whose last segment opens an actions
 * menu. sharedLibraryManager creates the controller once and asks for its window, which runs
 * loadWindow: buildWindow, then awakeFromNib, which connects the outline and item view to this
 * controller and starts the notification observers. windowDidLoad reads the display settings from
 * user defaults, sorts and expands the outline and selects the last used category. The group list
 * is cached in mCachedLibraries until a setting or notification drops it. The destructor detaches
 * every collaborator and observer so nothing calls back into a destroyed controller.
 */
#include "library/PWXLibraryManagerWindowController.h"

#include "drawing/PWXSymbol.h"
#include "frameworks/penwork/archiving/PWDrawableObjectPasteboard.h"
#include "frameworks/penwork/layers/PWLayer.h"
#include "frameworks/penwork/registries/PWStyleHistory.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/support/RVLog.h"
#include "library/PWXFixedLengthLibraryCategory.h"
#include "library/PWXLibrary.h"
#include "library/PWXLibraryCategory.h"
#include "library/PWXLibraryGetInfoController.h"
#include "library/PWXLibraryGroup.h"
#include "library/PWXLibraryItem.h"
#include "library/PWXLibraryItemViewController.h"
#include "library/PWXLibraryManagerTransfers.h"
#include "library/PWXLibraryPredicate.h"
#include "library/PWXLibrarySharingController.h"
#include "library/PWXLibrarySmartCategory.h"
#include "library/PWXLibrarySmartCategoryEditController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/ui/SearchField.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableColumn.h"
#include "widgets/RVSourceListCell.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Looks strings up under the controller's class name as translation context, so a file-local tr
// works outside a QObject.
QString tr(const char* text)
{
    return QCoreApplication::translate("PWXLibraryManagerWindowController", text);
}

// Identifier of the single outline column; the outline delegate methods recognise the name column
// by this string.
const QString kNameColumn = QStringLiteral("name");

// Returns the slot by reference so releaseSharedLibraryManager can empty it and
// sharedLibraryManager can refill it.
pf::Ref<PWXLibraryManagerWindowController>& sharedManager()
{
    // Never destroyed with static objects: the window must not outlive the application object.
    static auto* manager = new pf::Ref<PWXLibraryManagerWindowController>();
    return *manager;
}

// Tells the controller when its window becomes the active one.
class ActivationWatcher : public QObject {
public:
    // The watched window is also the watcher's parent, so the watcher only reacts to events of the
    // window it was made for.
    ActivationWatcher(QObject* parent, std::function<void()> activated)
        : QObject(parent), m_activated(std::move(activated))
    {
    }
    // Calls back only for WindowActivate on the parent, and returns false so every event still
    // reaches the window.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate && watched == parent())
            m_activated();
        return false;
    }

private:
    std::function<void()> m_activated;
};

// "Show Master In Library" on a symbol: the manager shows the master's item, selected.
const bool g_revealsSymbolMasters = [] {
    // Runs during static initialisation of this file, so the revealer is registered before any
    // symbol can ask for it. Each call creates the manager if needed, shows its window and reveals
    // the master's item selected.
    PWXSymbol::setMasterRevealer([](const QString& uniqueKey) {
        pf::Ref<PWXLibraryManagerWindowController> manager = PWXLibraryManagerWindowController::sharedLibraryManager();
        manager->showWindow({});
        manager->showItemWithUniqueID(uniqueKey, true);
    });
    return true;
}();

} // namespace

// Registers the action names that menus and controls use as strings; every action set in
// buildWindow with this controller as target has to be listed here to reach its member.
PF_DEFINE_CLASS(PWXLibraryManagerWindowController, pf::WindowController)
{
    using C = PWXLibraryManagerWindowController;
    b.method("newLibraryAction:", &C::newLibraryAction);
    b.method("newCategoryAction:", &C::newCategoryAction);
    b.method("deleteCategoryAction:", &C::deleteCategoryAction);
    b.method("deleteLibraryAction:", &C::deleteLibraryAction);
    b.method("nominateDefaultLibraryAction:", &C::nominateDefaultLibraryAction);
    b.method("searchFieldAction:", &C::searchFieldAction);
    b.method("searchFieldModeAction:", &C::searchFieldModeAction);
    b.method("searchFieldConvertToSmartCategoryAction:", &C::searchFieldConvertToSmartCategoryAction);
    b.method("renameAction:", &C::renameAction);
    b.method("removeItemsAction:", &C::removeItemsAction);
    b.method("editItemsAction:", &C::editItemsAction);
    b.method("toggleShowCategoryCounts:", &C::toggleShowCategoryCounts);
    b.method("toggleShowLibraryCounts:", &C::toggleShowLibraryCounts);
    b.method("newSmartCategoryAction:", &C::newSmartCategoryAction);
    b.method("editSmartCategoryAction:", &C::editSmartCategoryAction);
    b.method("importLibraryAction:", &C::importLibraryAction);
    b.method("exportLibraryAction:", &C::exportLibraryAction);
    b.method("paste:", &C::paste);
    b.method("getInfoAction:", &C::getInfoAction);
    b.method("revealInFinderAction:", &C::revealInFinderAction);
    b.method("printDocument:", &C::printDocument);
    b.method("runPageLayout:", &C::runPageLayout);
    b.method("sortMainListAction:", &C::sortMainListAction);
    b.method("shareLibraryAction:", &C::shareLibraryAction);
    b.method("toggleLibrarySharing:", &C::toggleLibrarySharing);
    b.method("libDeleteCancelAction:", &C::libDeleteCancelAction);
    b.method("libDeleteOKAction:", &C::libDeleteOKAction);
    b.method("bottomBarButtonAction:", &C::bottomBarButtonAction);
    b.method("moveToLibraryAction:", &C::moveToLibraryAction);
    b.method("helpButtonAction:", &C::helpButtonAction);
    b.method("debug_forceWritable:", &C::debug_forceWritable);
    b.method("debug_gatherOrphanedItemsAction:", &C::debug_gatherOrphanedItemsAction);
    b.method("debug_toggleLock:", &C::debug_toggleLock);
    b.method("debug_forceCatfileUpdate:", &C::debug_forceCatfileUpdate);
    b.method("debug_remakePreviewImage:", &C::debug_remakePreviewImage);
}

PWXLibraryManagerWindowController::PWXLibraryManagerWindowController()
    : mTransfers(std::make_shared<PWXLibraryManagerTransfers>()),
      mGetInfoController(std::make_shared<PWXLibraryGetInfoController>()),
      mSmartEditController(std::make_shared<PWXLibrarySmartCategoryEditController>()),
      mSharingController(std::make_shared<PWXLibrarySharingController>())
{
    // The transfers object calls back into this controller through its host until the destructor
    // clears it.
    mTransfers->setHost(this);
}

PWXLibraryManagerWindowController::~PWXLibraryManagerWindowController()
{
    // The transfers, sheets and panel may be held a little longer (a queued selection, a
    // running sheet): none of them may call back into this window.
    mTransfers->setHost(nullptr);
    if (mSmartEditController->delegate() == this)
        mSmartEditController->setDelegate(nullptr);
    if (mSharingController->delegate() == this)
        mSharingController->setDelegate(nullptr);
    // Every observer lambda captures this, so each token is removed before the controller goes
    // away.
    for (quint64 token : mObservations)
        pf::NotificationCenter::defaultCenter().removeObserver(token);
    // The outline and item view may outlive the controller with the window, so they must not keep
    // calling its data source and delegate methods.
    if (mLibraryOutlineView) {
        mLibraryOutlineView->setDataSource(nullptr);
        mLibraryOutlineView->setDelegate(nullptr);
    }
    if (mItemViewController)
        mItemViewController->setDelegate(nullptr);
    delete mMainWatcher;
    delete mLibDeleteDialog;
}

// Created on first use; asking for the window builds it at once, so outline and item view exist
// when the caller gets the controller.
pf::Ref<PWXLibraryManagerWindowController> PWXLibraryManagerWindowController::sharedLibraryManager()
{
    pf::Ref<PWXLibraryManagerWindowController>& manager = sharedManager();
    if (!manager) {
        manager = std::make_shared<PWXLibraryManagerWindowController>();
        manager->window(); // loads it, as the nib would
    }
    return manager;
}

// Tells whether the controller exists without creating it.
bool PWXLibraryManagerWindowController::sharedLibraryManagerAvailable()
{
    return sharedManager() != nullptr;
}

// Only drops the shared reference; the controller lives on while any other Ref holds it, and the
// next sharedLibraryManager call makes a new one.
void PWXLibraryManagerWindowController::releaseSharedLibraryManager()
{
    sharedManager().reset();
}

// The types the outline registers for drops; the list is built once and shared.
const QStringList& PWXLibraryManagerWindowController::acceptedPasteboardTypes()
{
    static const QStringList types{QStringLiteral("PWX_LIB_ELEMENT_TYPE"), kPWXLibraryItemPasteboardType,
                                   kPWDrawableObjectPasteboardType, QStringLiteral("PWX_LIB_CAT_INTERNAL")};
    return types;
}

// --- The window ------------------------------------------------------------------------------------

void PWXLibraryManagerWindowController::loadWindow()
{
    // awakeFromNib relies on the outline, item view and bottom bar that buildWindow creates, so
    // the order cannot change.
    buildWindow();
    awakeFromNib();
}

void PWXLibraryManagerWindowController::buildWindow()
{
    // A top-level window with no parent; setWindow hands it to the controller at the end.
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("LibraryManager"));
    window->setWindowTitle(tr("Library"));
    window->resize(860, 580);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    mItemViewController = std::make_shared<PWXLibraryItemViewController>();

    auto* top = new QHBoxLayout;
    top->setContentsMargins(8, 6, 8, 6);
    top->addWidget(mItemViewController->toolbarView(), 1);
    mFilterInputSearchField = new pf::SearchField(window);
    mFilterInputSearchField->setObjectName(QStringLiteral("librarySearch"));
    mFilterInputSearchField->setFixedSize(220, 24);
    mFilterInputSearchField->setPlaceholderString(tr("Search"));
    mFilterInputSearchField->setTarget(this);
    mFilterInputSearchField->setAction(QStringLiteral("searchFieldAction:"));
    pf::Ref<pf::Menu> modes = pf::Menu::make(tr("Search"));
    // Tags carry the search mode: Contains 0, Begins With 1, Ends With 3, Wildcards 2, so the
    // order in the menu differs from the tag order.
    const QList<std::pair<int, QString>> modeTitles{
        {0, tr("Contains")}, {1, tr("Begins With")}, {3, tr("Ends With")}, {2, tr("Matches Wildcards (* and ?)")}};
    for (const auto& [tag, title] : modeTitles) {
        pf::Ref<pf::MenuItem> item = pf::MenuItem::make(title, QStringLiteral("searchFieldModeAction:"));
        item->setTag(tag);
        item->setTarget(this);
        modes->addItem(item);
    }
    modes->addItem(pf::MenuItem::separator());
    pf::Ref<pf::MenuItem> convert = pf::MenuItem::make(tr("Make Smart Category From Search"),
                                                       QStringLiteral("searchFieldConvertToSmartCategoryAction:"));
    convert->setTarget(this);
    modes->addItem(convert);
    mFilterInputSearchField->setSearchMenuTemplate(modes);
    top->addWidget(mFilterInputSearchField);
    layout->addLayout(top);

    auto* splitter = new QSplitter(window);
    splitter->setObjectName(QStringLiteral("librarySplit"));
    mLibraryOutlineView = new pf::OutlineView(splitter);
    mLibraryOutlineView->setObjectName(QStringLiteral("libraryOutline"));
    // The column's identifier is the name key, so objectValueForTableColumn and setObjectValue
    // read and write element names through it.
    pf::Ref<pf::TableColumn> nameColumn = pf::TableColumn::make(kNameColumn);
    nameColumn->setTitle(tr("Collections"));
    nameColumn->setDataCell(std::make_shared<RVSourceListCell>());
    // The prototype is an ascending localized name sort; windowDidLoad installs it as the
    // outline's starting sort.
    nameColumn->setSortDescriptorPrototype(
        pf::SortDescriptor(kNameColumn, true, pf::SortDescriptor::Comparison::LocalizedStandardCompare));
    nameColumn->setEditable(true);
    nameColumn->setWidth(220);
    mLibraryOutlineView->addTableColumn(nameColumn);
    mLibraryOutlineView->setSelectionHighlightStyle(pf::TableView::SelectionHighlightStyle::SourceList);
    mLibraryOutlineView->setAllowsMultipleSelection(true);
    mLibraryOutlineView->setRowHeight(20);
    mLibraryOutlineView->setVerticalMotionCanBeginDrag(true);
    splitter->addWidget(mLibraryOutlineView);
    splitter->addWidget(mItemViewController->containerView());
    // Only the item view takes extra width when the window grows; the outline keeps its size.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({230, 630});
    layout->addWidget(splitter, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 4, 8, 6);
    mBottomBarButtonsControl = new pf::SegmentedControl(window);
    mBottomBarButtonsControl->setObjectName(QStringLiteral("libraryBottomBar"));
    mBottomBarButtonsControl->setTrackingMode(pf::SegmentSwitchTracking::Momentary);
    // Four momentary segments: 0 new category, 1 delete, 2 new collection, 3 actions menu. Each
    // tag equals its index, so bottomBarButtonAction can tell them apart, and
    // updateCategoryButtons enables segments 0 and 1 by index.
    mBottomBarButtonsControl->setSegmentCount(4);
    const QStringList labels{QStringLiteral("+"), QStringLiteral("\u2212"), tr("New Collection"), tr("Actions \u25BE")};
    const QList<double> widths{30, 30, 112, 76};
    const QStringList tips{tr("New category"), tr("Delete the selected items, or the category"), tr("New collection"),
                           tr("More actions")};
    for (int i = 0; i < 4; ++i) {
        mBottomBarButtonsControl->setLabel(labels[i], i);
        mBottomBarButtonsControl->setToolTip(tips[i], i);
        mBottomBarButtonsControl->setTag(i, i);
        mBottomBarButtonsControl->setWidth(widths[i], i);
    }
    mBottomBarButtonsControl->setTarget(this);
    mBottomBarButtonsControl->setAction(QStringLiteral("bottomBarButtonAction:"));
    bottom->addWidget(mBottomBarButtonsControl);
    mBottomBarItemsInfoTextField = new QLabel(window);
    mBottomBarItemsInfoTextField->setObjectName(QStringLiteral("libraryItemsInfo"));
    // A long text (a damaged collection's reason) is cut, never widening the window; the
    // tooltip holds all of it.
    mBottomBarItemsInfoTextField->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    mBottomBarItemsInfoTextField->setAlignment(Qt::AlignCenter);
    bottom->addWidget(mBottomBarItemsInfoTextField, 1);
    mItemIdentifierField = new QLabel(tr("no selection"), window);
    mItemIdentifierField->setObjectName(QStringLiteral("libraryItemIdentifier"));
    mItemIdentifierField->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont small = mItemIdentifierField->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    mItemIdentifierField->setFont(small);
    bottom->addWidget(mItemIdentifierField);
    layout->addLayout(bottom);

    // The actions menu of the last segment and the move-to-collection submenu.
    mBottomBarActionMenu = pf::Menu::make(tr("Actions"));
    // Returns the item so a caller can retarget it at the item view, as copy, delete and the icon
    // commands do.
    const auto add = [this](pf::Menu& menu, const QString& title, const char* action, int tag = 0) {
        pf::Ref<pf::MenuItem> item = pf::MenuItem::make(title, QString::fromLatin1(action));
        item->setTag(tag);
        item->setTarget(this);
        menu.addItem(item);
        return item;
    };
    pf::Menu& actions = *mBottomBarActionMenu;
    add(actions, tr("New Collection"), "newLibraryAction:");
    add(actions, tr("New Category"), "newCategoryAction:");
    add(actions, tr("New Smart Category\u2026"), "newSmartCategoryAction:");
    add(actions, tr("Edit Smart Category\u2026"), "editSmartCategoryAction:");
    add(actions, tr("Rename"), "renameAction:");
    add(actions, tr("Delete Category"), "deleteCategoryAction:");
    add(actions, tr("Delete Collection\u2026"), "deleteLibraryAction:");
    actions.addItem(pf::MenuItem::separator());
    add(actions, tr("Import Collection\u2026"), "importLibraryAction:");
    add(actions, tr("Export Collection\u2026"), "exportLibraryAction:");
    add(actions, tr("Use as Default Collection"), "nominateDefaultLibraryAction:");
    add(actions, tr("Share Collection\u2026"), "toggleLibrarySharing:");
    add(actions, tr("Reveal in File Manager"), "revealInFinderAction:");
    actions.addItem(pf::MenuItem::separator());
    add(actions, tr("Get Info"), "getInfoAction:");
    add(actions, tr("Copy Items"), "copy:")->setTarget(mItemViewController.get());
    add(actions, tr("Paste Items"), "paste:");
    add(actions, tr("Remove From Category"), "removeItemsAction:");
    // The first entry, tag -1, moves the items into a new collection; this controller is the
    // submenu's delegate.
    mMoveToDynamicMenu = pf::Menu::make(tr("Move to Collection"));
    pf::Ref<pf::MenuItem> newTarget = pf::MenuItem::make(tr("New Collection"), QStringLiteral("moveToLibraryAction:"));
    newTarget->setTag(-1);
    newTarget->setTarget(this);
    mMoveToDynamicMenu->addItem(newTarget);
    mMoveToDynamicMenu->setDelegate(this);
    pf::Ref<pf::MenuItem> moveTo = pf::MenuItem::make(tr("Move to Collection"));
    moveTo->setSubmenu(mMoveToDynamicMenu);
    actions.addItem(moveTo);
    add(actions, tr("Delete Items\u2026"), "delete:")->setTarget(mItemViewController.get());
    add(actions, tr("Allow Editing"), "enableEditingAction:")->setTarget(mItemViewController.get());
    actions.addItem(pf::MenuItem::separator());
    pf::Ref<pf::Menu> sortMenu = pf::Menu::make(tr("Sort Collections"));
    add(*sortMenu, tr("By Name"), "sortMainListAction:", 0);
    add(*sortMenu, tr("By Kind"), "sortMainListAction:", 1);
    add(*sortMenu, tr("By Item Count"), "sortMainListAction:", 2);
    pf::Ref<pf::MenuItem> sortItem = pf::MenuItem::make(tr("Sort Collections"));
    sortItem->setSubmenu(sortMenu);
    actions.addItem(sortItem);
    add(actions, tr("Show Collection Counts"), "toggleShowLibraryCounts:");
    add(actions, tr("Show Category Counts"), "toggleShowCategoryCounts:");
    pf::Ref<pf::Menu> viewMenu = pf::Menu::make(tr("Icons"));
    add(*viewMenu, tr("Don't Enlarge Small Previews"), "toggleIconScalingAction:")
        ->setTarget(mItemViewController.get());
    add(*viewMenu, tr("Show Lock Badges"), "toggleLockBadgingAction:")->setTarget(mItemViewController.get());
    viewMenu->addItem(pf::MenuItem::separator());
    const QStringList backgrounds{tr("Standard Background"), tr("White"), tr("Grey"), tr("Light Grey"), tr("Black")};
    // Each background choice carries its position as tag: Standard 0 through Black 4.
    for (int code = 0; code < backgrounds.size(); ++code)
        add(*viewMenu, backgrounds[code], "backgroundColourAction:", code)->setTarget(mItemViewController.get());
    pf::Ref<pf::MenuItem> viewItem = pf::MenuItem::make(tr("Icons"));
    viewItem->setSubmenu(viewMenu);
    actions.addItem(viewItem);
    actions.addItem(pf::MenuItem::separator());
    add(actions, tr("Page Setup\u2026"), "runPageLayout:");
    add(actions, tr("Print\u2026"), "printDocument:");
    add(actions, tr("Library Help"), "helpButtonAction:");
    // Held Alt and Shift while the window is made: the debugging commands.
    if ((QGuiApplication::queryKeyboardModifiers() & (Qt::AltModifier | Qt::ShiftModifier | Qt::ControlModifier))
        == (Qt::AltModifier | Qt::ShiftModifier)) {
        pf::Ref<pf::Menu> debug = pf::Menu::make(tr("Debug"));
        add(*debug, tr("Force Writable"), "debug_forceWritable:");
        add(*debug, tr("Gather Orphaned Items"), "debug_gatherOrphanedItemsAction:");
        add(*debug, tr("Toggle Lock"), "debug_toggleLock:");
        add(*debug, tr("Force Category File Update"), "debug_forceCatfileUpdate:");
        add(*debug, tr("Remake Preview Image"), "debug_remakePreviewImage:");
        pf::Ref<pf::MenuItem> debugItem = pf::MenuItem::make(tr("Debug"));
        debugItem->setSubmenu(debug);
        actions.addItem(debugItem);
    }
    // The menu belongs to segment 3. After sizeToFit the size is fixed, so the layout never
    // stretches the control.
    mBottomBarButtonsControl->setMenu(mBottomBarActionMenu, 3);
    mBottomBarButtonsControl->setFixedHeight(24);
    mBottomBarButtonsControl->sizeToFit();
    mBottomBarButtonsControl->setFixedSize(mBottomBarButtonsControl->size());

    setWindow(window);
    mItemViewController->setSheetHostWindow(window);
    // The window may be deleted later than this controller: the watcher holds it weakly.
    pf::Weak<PWXLibraryManagerWindowController> weakSelf = weak<PWXLibraryManagerWindowController>();
    // The watcher holds the controller weakly, and the callback does nothing once the controller
    // is gone.
    mMainWatcher = new ActivationWatcher(window, [weakSelf] {
        if (auto self = weakSelf.lock())
            self->windowBecameMain();
    });
    window->installEventFilter(mMainWatcher);
}

void PWXLibraryManagerWindowController::awakeFromNib()
{
    // Does nothing if the window was not built.
    if (!mLibraryOutlineView)
        return;
    // Turns documents libraries off in the user defaults each time the window is set up, so the
    // outline starts without them.
    setShowsDocumentsLibraries(false);
    mLibraryOutlineView->setDataSource(this);
    mLibraryOutlineView->setDelegate(this);
    mLibraryOutlineView->setAutosaveName(kOutlineAutosaveName);
    // Saving expanded items uses persistentObjectForItem and itemForPersistentObject to store and
    // find rows by identifier.
    mLibraryOutlineView->setAutosaveExpandedItems(true);
    mLibraryOutlineView->registerForDraggedTypes(acceptedPasteboardTypes());
    mItemViewController->setDelegate(this);
    // Plus and minus start disabled; updateCategoryButtons enables them once a selection change
    // calls it.
    mBottomBarButtonsControl->setEnabled(false, 0);
    mBottomBarButtonsControl->setEnabled(false, 1);
    observeNotifications();
}

void PWXLibraryManagerWindowController::windowDidLoad()
{
    // Reached from Window > Library, not from the list of open windows.
    window()->setProperty("excludedFromWindowsMenu", true);
    // Both sort counters start from the same initial value for each newly loaded window.
    mCatSortChanges = kInitialCookie;
    mItemSortChanges = kInitialCookie;
    pf::UserDefaults& defaults = pf::UserDefaults::standard();
    mShowLibraryCounts = defaults.boolForKey(kShowLibraryCountsKey);
    mShowCategoryCounts = defaults.boolForKey(kShowCategoryCountsKey);
    setWindowFrameAutosaveName(kFrameAutosaveName);
    // Applies the name column's prototype sort, if one is set, before the first reload so the
    // children come out sorted.
    if (pf::TableColumn* column = mLibraryOutlineView->tableColumnWithIdentifier(kNameColumn))
        if (column->sortDescriptorPrototype())
            mLibraryOutlineView->setSortDescriptors({*column->sortDescriptorPrototype()});
    reloadOutline();
    // All groups start expanded so their libraries have rows that selectCategory can reach.
    for (const pf::Ref<PWXLibraryGroup>& group : groups())
        mLibraryOutlineView->expandItem(pf::toVariant(group));

    // The stored category identifier is resolved through itemWithIdentifier; if it no longer names
    // a category, the All Items category of the last library in the first group is used.
    auto category =
        std::dynamic_pointer_cast<PWXLibraryCategory>(itemWithIdentifier(defaults.stringForKey(kLastCategoryKey)));
    if (!category) {
        const QList<pf::Ref<PWXLibraryGroup>> shown = groups();
        const auto libraries = shown.isEmpty() ? std::nullopt : shown.first()->libraries();
        if (libraries && !libraries->isEmpty())
            category = libraries->last()->allItemsCategory();
    }
    // When no category gets selected, the item list is loaded directly so the item view is not
    // left empty.
    if (!category || !selectCategory(category))
        loadItemsViewPreservingSelection(true);
    // A newly registered group means the cached group list is stale, so it is dropped before
    // reloading the whole outline.
    mObservations.append(pf::NotificationCenter::defaultCenter().addObserver(
        kPWXLibraryGroupWasRegistered, nullptr, [this](const pf::Notification& note) {
            mCachedLibraries.reset();
            reloadOutline();
            RVLog(kReactiveEvent,
                  QStringLiteral("root content changed, group = %1")
                      .arg(note.object ? note.object->description() : QString()));
        }));
}

void PWXLibraryManagerWindowController::showWindow(const QVariant& sender)
{
    pf::WindowController::showWindow(sender);
    // A window shown with no cached items loads the list at once.
    if (!mCachedItems)
        loadItemsViewPreservingSelection(true);
}

void PWXLibraryManagerWindowController::showTransferWindow()
{
    // Also brings the window to the front and makes it active, so the user can see where a
    // transfer goes.
    showWindow();
    if (QWidget* shown = window()) {
        shown->raise();
        shown->activateWindow();
    }
}

void PWXLibraryManagerWindowController::windowBecameMain()
{
    // Items skipped while the window was hidden are loaded when it becomes active.
    if (!mCachedItems)
        loadItemsViewPreservingSelection(true);
}

// Every token goes into mObservations so the destructor can remove it.
void PWXLibraryManagerWindowController::observeNotifications()
{
    auto& center = pf::NotificationCenter::defaultCenter();
    mObservations.append(
        center.addObserver(kPWXDocumentLibraryWasAddedOrRemoved, nullptr, [this](const pf::Notification&) {
            // Documents libraries are ignored while they are hidden, since their group is not in
            // the outline.
            if (!showsDocumentsLibraries())
                return;
            if (pf::Ref<PWXLibraryGroup> documents = PWXLibraryGroup::documentsGroup()) {
                documents->invalidateElementsCache();
                rowDidChange(pf::toVariant(documents), true);
            }
            invalidateItemsCache();
            loadItemsViewPreservingSelection(true);
        }));
    mObservations.append(
        center.addObserver(kPWXLibraryGroupContentWasChanged, nullptr, [this](const pf::Notification& note) {
            // A known group reloads only its own row and children; a change with no group reloads
            // the whole outline.
            if (auto* group = dynamic_cast<PWXLibraryGroup*>(note.object))
                rowDidChange(pf::toVariant(group->ref<PWXLibraryGroup>()), true);
            else
                reloadOutline();
            invalidateItemsCache();
            loadItemsViewPreservingSelection(true);
        }));
    mObservations.append(center.addObserver(kPWXLibraryContentDidChange, nullptr, [this](const pf::Notification& note) {
        auto* library = dynamic_cast<PWXLibrary*>(note.object);
        pf::Ref<PWXLibraryCategory> last = lastSelectedCategory();
        // A library content change reloads the items only when the last selected category is that
        // library's All Items; other categories report their own changes below.
        if (library && last && last == library->allItemsCategory()) {
            invalidateItemsCache();
            loadItemsViewPreservingSelection(true);
        }
    }));
    for (const QString& name :
         {kPWXLibraryCategoryContentDidChange, kPWXLibraryCategoryDidAddItem, kPWXLibraryCategoryDidRemoveItem}) {
        mObservations.append(center.addObserver(name, nullptr, [this](const pf::Notification& note) {
            RVLog(kReactiveEvent,
                  QStringLiteral("got category change from %1")
                      .arg(note.object ? note.object->description() : QString()));
            pf::Ref<PWXLibraryCategory> last = lastSelectedCategory();
            // Reloads only when the changed category is the last selected one, whose items the
            // list shows.
            if (last && note.object == last.get()) {
                invalidateItemsCache();
                loadItemsViewPreservingSelection(true);
            }
        }));
    }
    // A renamed item that is shown selected shows its new name.
    mObservations.append(
        center.addObserver(kPWXLibraryItemDidChangeName, nullptr, [this](const pf::Notification& note) {
            // Only a renamed item that is currently selected refreshes the identifier field.
            for (const pf::Ref<PWXLibraryItem>& item : selection())
                if (item.get() == note.object) {
                    updateItemIdentifier();
                    return;
                }
        }));
    // Items added to or taken from a library change the counts the outline shows.
    for (const QString& name : {kPWXLibraryDidAddItem, kPWXLibraryDidRemoveItem, kPWXLibraryDidChangeName}) {
        mObservations.append(center.addObserver(name, nullptr, [this](const pf::Notification&) {
            // A repaint is enough: badge counts and names are read again when cells are drawn.
            if (mLibraryOutlineView)
                mLibraryOutlineView->update();
        }));
    }
}

// --- Groups and selection ---------------------------------------------------------------------------

QList<pf::Ref<PWXLibraryGroup>> PWXLibraryManagerWindowController::groups()
{
    // The cached list holds until a registration, an install or a documents-setting change drops
    // it.
    if (mCachedLibraries)
        return *mCachedLibraries;
    // These calls run for their effects, so the libraries are loaded before the groups are asked
    // for.
    PWXLibrary::initializeRegistry();
    PWXLibrary::factoryLibraries();
    PWXLibrary::userLibraries();
    // Order: factory, user, documents (only while shown), then any other registered group not yet
    // listed, leaving out the documents group by name. With documents hidden this gives [factory,
    // user, others…].
    QList<pf::Ref<PWXLibraryGroup>> list;
    if (pf::Ref<PWXLibraryGroup> factory = PWXLibraryGroup::factoryGroup())
        list.append(factory);
    if (pf::Ref<PWXLibraryGroup> user = PWXLibraryGroup::userGroup())
        list.append(user);
    if (showsDocumentsLibraries()) {
        PWXLibrary::documentsLibraries();
        if (pf::Ref<PWXLibraryGroup> documents = PWXLibraryGroup::documentsGroup())
            list.append(documents);
    }
    for (const pf::Ref<PWXLibraryGroup>& group : PWXLibraryGroup::allGroups())
        if (group && !list.contains(group) && group->name() != PWXLibraryGroup::kDocumentsGroupName)
            list.append(group);
    mCachedLibraries = list;
    return list;
}

// Returns the libraries of the second listed group, or none when fewer than two groups are listed.
QList<pf::Ref<PWXLibrary>> PWXLibraryManagerWindowController::userLibraries()
{
    const QList<pf::Ref<PWXLibraryGroup>> shown = groups();
    if (shown.size() < 2)
        return {};
    return shown[1]->libraries().value_or(QList<pf::Ref<PWXLibrary>>());
}

pf::Ref<PWXLibraryElement> PWXLibraryManagerWindowController::elementOf(const QVariant& item) const
{
    return pf::objectCast<PWXLibraryElement>(item);
}

// Uses the first selected row only; a group row, or no selection, gives null.
pf::Ref<PWXLibraryElement> PWXLibraryManagerWindowController::selectedItem() const
{
    if (!mLibraryOutlineView)
        return nullptr;
    const pf::IndexSet rows = mLibraryOutlineView->selectedRowIndexes();
    if (rows.isEmpty())
        return nullptr;
    pf::Ref<PWXLibraryElement> element = elementOf(mLibraryOutlineView->itemAtRow(int(rows.firstIndex())));
    if (std::dynamic_pointer_cast<PWXLibraryGroup>(element))
        return nullptr;
    return element;
}

// A selected library is returned itself; any other element gives the library that owns it.
pf::Ref<PWXLibrary> PWXLibraryManagerWindowController::selectedLibrary() const
{
    pf::Ref<PWXLibraryElement> element = selectedItem();
    if (!element)
        return nullptr;
    if (auto library = std::dynamic_pointer_cast<PWXLibrary>(element))
        return library;
    return element->libraryRef();
}

// Walks the selected rows in order; a library row stands for its All Items category, so selecting
// a library counts as selecting that category.
QList<pf::Ref<PWXLibraryCategory>> PWXLibraryManagerWindowController::selectedCategories() const
{
    QList<pf::Ref<PWXLibraryCategory>> categories;
    if (!mLibraryOutlineView)
        return categories;
    for (qint64 row : mLibraryOutlineView->selectedRowIndexes().toList()) {
        pf::Ref<PWXLibraryElement> element = elementOf(mLibraryOutlineView->itemAtRow(int(row)));
        if (auto library = std::dynamic_pointer_cast<PWXLibrary>(element)) {
            if (pf::Ref<PWXLibraryCategory> all = library->allItemsCategory())
                categories.append(all);
        } else if (auto category = std::dynamic_pointer_cast<PWXLibraryCategory>(element)) {
            categories.append(category);
        }
    }
    return categories;
}

pf::Ref<PWXLibraryCategory> PWXLibraryManagerWindowController::lastSelectedCategory() const
{
    const QList<pf::Ref<PWXLibraryCategory>> categories = selectedCategories();
    // The last in row order, not the most recently clicked row.
    return categories.isEmpty() ? nullptr : categories.last();
}

QList<pf::Ref<PWXLibraryItem>> PWXLibraryManagerWindowController::selection()
{
    return mItemViewController ? mItemViewController->selectedItems() : QList<pf::Ref<PWXLibraryItem>>();
}

QString PWXLibraryManagerWindowController::selectedItemUniqueID()
{
    const QList<pf::Ref<PWXLibraryItem>> items = selection();
    return items.isEmpty() ? QString() : items.first()->uniqueKey();
}

QStringList PWXLibraryManagerWindowController::selectedItemUniqueIDs()
{
    QStringList keys;
    for (const pf::Ref<PWXLibraryItem>& item : selection())
        keys.append(item->uniqueKey());
    return keys;
}

bool PWXLibraryManagerWindowController::selectedCategoriesCanBeDeleted()
{
    // The command deletes the last selected category, so that is the one it is enabled for.
    pf::Ref<PWXLibraryCategory> category = lastSelectedCategory();
    if (!category || !category->isDeletable())
        return false;
    // A category with no container, or whose container takes no sub-containers, cannot be deleted.
    PWXLibraryElementContainer* container = category->container();
    return container && container->allowsSubContainers();
}

// Resolves dotted identifiers: "G" gives the group G, "G.L" the library L within it, and anything
// longer is looked up by the library using the full identifier. Empty or unknown parts give null.
pf::Ref<PWXLibraryElement> PWXLibraryManagerWindowController::itemWithIdentifier(const QString& identifier)
{
    const QStringList parts = identifier.split(QLatin1Char('.'));
    if (identifier.isEmpty() || parts.isEmpty())
        return nullptr;
    pf::Ref<PWXLibraryGroup> group = groupWithName(parts[0]);
    if (!group)
        return nullptr;
    if (parts.size() == 1)
        return group;
    pf::Ref<PWXLibrary> library;
    for (const pf::Ref<PWXLibrary>& candidate : group->libraries().value_or(QList<pf::Ref<PWXLibrary>>()))
        if (candidate->cleanName() == parts[1] || candidate->name() == parts[1]
            || candidate->identifier() == parts[0] + QLatin1Char('.') + parts[1]) {
            library = candidate;
            break;
        }
    if (!library)
        return nullptr;
    if (parts.size() == 2)
        return library;
    return library->itemWithIdentifier(identifier);
}

// Shown groups are searched first, by name or identifier; otherwise the registry is asked, which
// may find a group that is not listed.
pf::Ref<PWXLibraryGroup> PWXLibraryManagerWindowController::groupWithName(const QString& name)
{
    for (const pf::Ref<PWXLibraryGroup>& group : groups())
        if (group->name() == name || group->identifier() == name)
            return group;
    return PWXLibraryGroup::groupWithName(name);
}

// --- Properties -----------------------------------------------------------------------------------------

void PWXLibraryManagerWindowController::setFilterString(const QString& text)
{
    // Reloads even when the text is unchanged, unlike the mode and count setters.
    mFilterString = text;
    invalidateItemsCache();
    loadItemsViewPreservingSelection(true);
}

void PWXLibraryManagerWindowController::setFilterMode(int mode)
{
    // An unchanged mode is ignored, so the item list is not rebuilt needlessly.
    if (mode == mFilterMode)
        return;
    mFilterMode = mode;
    invalidateItemsCache();
    loadItemsViewPreservingSelection(true);
}

// Repaints so badges appear or vanish, then stores the choice for windowDidLoad to read.
void PWXLibraryManagerWindowController::setShowsLibraryCounts(bool show)
{
    if (show == mShowLibraryCounts)
        return;
    mShowLibraryCounts = show;
    if (mLibraryOutlineView)
        mLibraryOutlineView->update();
    pf::UserDefaults::standard().setBool(show, kShowLibraryCountsKey);
}

void PWXLibraryManagerWindowController::setShowsCategoryCounts(bool show)
{
    if (show == mShowCategoryCounts)
        return;
    mShowCategoryCounts = show;
    if (mLibraryOutlineView)
        mLibraryOutlineView->update();
    pf::UserDefaults::standard().setBool(show, kShowCategoryCountsKey);
}

// Read from user defaults on each call, with nothing cached.
bool PWXLibraryManagerWindowController::showsDocumentsLibraries() const
{
    return pf::UserDefaults::standard().boolForKey(kShowDocumentsKey);
}

void PWXLibraryManagerWindowController::setShowsDocumentsLibraries(bool show)
{
    // The default is written even when unchanged; only a real change drops the group cache and
    // reloads.
    const bool changed = show != showsDocumentsLibraries();
    pf::UserDefaults::standard().setBool(show, kShowDocumentsKey);
    if (!changed)
        return;
    mCachedLibraries.reset();
    reloadOutline();
}

int PWXLibraryManagerWindowController::sortMainListMode() const
{
    return int(pf::UserDefaults::standard().integerForKey(kSortModeKey));
}

// With forced set, a mode equal to the stored one is applied again.
void PWXLibraryManagerWindowController::setSortMainListMode(int mode, bool forced)
{
    if (mode == sortMainListMode() && !forced)
        return;
    const pf::SortDescriptor name(QStringLiteral("name"), true,
                                  pf::SortDescriptor::Comparison::LocalizedStandardCompare);
    const pf::SortDescriptor kind(QStringLiteral("classCode"), true);
    const pf::SortDescriptor count(QStringLiteral("allElementsCount"), true);
    QList<pf::SortDescriptor> descriptors;
    // Mode 1 sorts by kind, then name, then count; mode 2 by count, then name, then kind; any
    // other value by name, then kind, then count. Mode 5 sorts by name yet is stored as 5.
    if (mode == 1)
        descriptors = {kind, name, count};
    else if (mode == 2)
        descriptors = {count, name, kind};
    else
        descriptors = {name, kind, count};
    // The selection is taken before the reload so it can be found and scrolled to at its new row.
    pf::Ref<PWXLibraryElement> selected = selectedItem();
    ++mCatSortChanges;
    if (mLibraryOutlineView) {
        mLibraryOutlineView->setSortDescriptors(descriptors);
        reloadOutline();
        if (selected)
            selectAndScrollTo(selected, false);
    }
    // The mode is stored even with no outline, so the next window starts with it.
    pf::UserDefaults::standard().setInteger(mode, kSortModeKey);
}
