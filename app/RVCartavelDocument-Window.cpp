// The document window of RVCartavelDocument: its sidebars of tabs, their saved layout, the
// shadowed page, the toolbar read-outs and the clean-up when the window closes.

#include "app/CVLMouseLocationController.h"
#include "app/RVCartavelDocument.h"
#include "app/VNQLDrawingWindowController.h"
#include "app/VNQLEmptyTabController.h"
#include "frameworks/penwork/layers/PWLayer.h"
#include "frameworks/penwork/layers/PWObjectOwnerLayer.h"
#include "frameworks/penwork/support/RVLog.h"
#include "frameworks/penwork/view/PWDrawingScrollArea.h"
#include "frameworks/penwork/view/PWDrawingView.h"
#include "inspectors/VNQLTabContentView.h"
#include "inspectors/VNQLTabContentViewController.h"
#include "inspectors/VNQLTabView.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UndoManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Variant.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Control.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/PopUpButton.h"
#include "platform/ui/Responder.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/SplitView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ToolbarItem.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowFrame.h"
#include "widgets/RVShadowClipView.h"
#include "widgets/RVSplitViewController.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QToolBar>

#include <algorithm>

namespace {

// Keys of one sidebar's saved state, as sanitisedSidebarState reads and rebuilds it.
const QString kIdentifierListKey = QStringLiteral("identifierList");
const QString kSelectedTabKey = QStringLiteral("selectedTab");
const QString kTabOptionsKey = QStringLiteral("tabOptions");
const QString kTabAlignmentKey = QStringLiteral("tabAlignment");
// Largest accepted tab option and alignment values. A larger saved option is dropped, and a larger
// alignment is reset to 0.
constexpr int kLastTabOptions = 3;
constexpr int kLastTabAlignment = 3;
// The room bestFrameForWindow leaves round the drawing.
constexpr double kDrawingFrameMargin = 15;

// Gives nullopt for values pf::isNumber rejects and for numbers toLongLong cannot convert, so an
// odd stored value never becomes a tab index.
std::optional<qint64> integerValue(const QVariant& value)
{
    if (!pf::isNumber(value))
        return std::nullopt;
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

// What a document window was placed at as it opened, in the terms its frame was worked out in.
const char* const kPlacedCornerProperty = "placedCorner";

// The windows of the documents open, but `window`.
QList<const QWidget*> otherDocumentWindows(const QWidget* window)
{
    QList<const QWidget*> windows;
    // Before the document controller exists there are no other windows, and the list stays empty.
    if (pf::DocumentController* controller = pf::DocumentController::sharedIfMade())
        for (const pf::Ref<pf::Document>& document : controller->documents())
            for (const pf::Ref<pf::WindowController>& windowController : document->windowControllers())
                if (const QWidget* other = windowController->window(); other && other != window)
                    windows.append(other);
    return windows;
}

// The top left corners of the other documents' windows: where each was placed as it opened
// (documents opened together are all placed before the first is shown), and where each shown
// one stands now, its title bar included or not.
QList<QPoint> otherDocumentWindowCorners(const QWidget* window)
{
    QList<QPoint> corners;
    for (const QWidget* other : otherDocumentWindows(window)) {
        // The stored corner is a frame corner set before the window is shown. A shown window adds
        // both its frame and content corners, so a new window cascades away from either.
        if (const QVariant placed = other->property(kPlacedCornerProperty); placed.isValid())
            corners.append(placed.toPoint());
        if (other->isVisible())
            corners << other->frameGeometry().topLeft() << other->geometry().topLeft();
    }
    return corners;
}

// The title bar and borders round a window: its own once the window manager has framed it;
// before that, those it gave another drawing's window, or the style's default.
QMargins expectedFrameMargins(const QWidget* window)
{
    // Only a visible window with non-null margins is taken as already framed. Otherwise the
    // margins of the first framed document window stand in for them.
    if (const QMarginsF own = pf::WindowFrame::frameMargins(window); window->isVisible() && !own.isNull())
        return own.toMargins();
    for (const QWidget* other : otherDocumentWindows(window))
        if (const QMarginsF framed = pf::WindowFrame::frameMargins(other); other->isVisible() && !framed.isNull())
            return framed.toMargins();
    return pf::WindowFrame::frameMargins(window).toMargins();
}

} // namespace

// --- Outlets and set-up --------------------------------------------------------------------------

void RVCartavelDocument::connectWindowOutlets(const VNQLDocumentWindowOutlets& outlets)
{
    m_window = outlets.window;
    m_splitView = outlets.splitView;
    m_sidebarTabView = outlets.sidebarTabView;
    m_rightHandSidebarTabView = outlets.rightHandSidebarTabView;
    m_scrollView = outlets.scrollView;
    m_toolbar = outlets.toolbar;
    // A fresh mouse location controller each time outlets are connected, watching the drawing
    // view.
    m_mouser = std::make_shared<CVLMouseLocationController>();
    m_mouser->setView(outlets.drawingView);
    if (m_sidebarTabView)
        m_sidebarTabView->setDelegate(this);
    if (m_rightHandSidebarTabView)
        m_rightHandSidebarTabView->setDelegate(this);
    if (m_splitView) {
        m_splitViewController = std::make_shared<RVSplitViewController>();
        m_splitViewController->setSplitView(m_splitView);
    }
    // Reset so that closing this window later runs the clean-up again.
    m_cleanedUp = false;
    // Safe to call on each reconnect, because observeWindowNotifications removes earlier tokens
    // first.
    observeWindowNotifications();
}

VNQLTabView* RVCartavelDocument::sidebarTabView() const
{
    return m_sidebarTabView;
}
VNQLTabView* RVCartavelDocument::rightHandSidebarTabView() const
{
    return m_rightHandSidebarTabView;
}
pf::SegmentedControl* RVCartavelDocument::sidebarToolbarSegmentedControl() const
{
    return m_sidebarToolbarSegmentedControl;
}
pf::PopUpButton* RVCartavelDocument::zoomScaleInfo() const
{
    return m_zoomScaleInfo;
}
RVShadowClipView* RVCartavelDocument::shadowClipView() const
{
    return m_shadowClipView;
}

void RVCartavelDocument::observeWindowNotifications()
{
    // Drops any earlier observers so they are never registered twice.
    stopObservingWindowNotifications();
    auto& centre = pf::NotificationCenter::defaultCenter();
    // Observers hold only a weak reference, so they do not keep the document alive; after it is
    // gone they do nothing.
    pf::Weak<RVCartavelDocument> weak = std::static_pointer_cast<RVCartavelDocument>(shared_from_this());
    // Wraps a member-function pointer into a callback that locks the weak reference before each
    // call.
    auto forward = [weak](void (RVCartavelDocument::*handler)(const pf::Notification&)) {
        return [weak, handler](const pf::Notification& notification) {
            if (auto self = weak.lock())
                (self.get()->*handler)(notification);
        };
    };
    // Listens only to notifications from this document's toolbar object.
    if (m_toolbar) {
        m_windowObservations.append(centre.addObserver(pf::NSToolbarWillAddItemNotification, m_toolbar.get(),
                                                       forward(&RVCartavelDocument::toolbarWillAddItem)));
        m_windowObservations.append(centre.addObserver(pf::NSToolbarDidRemoveItemNotification, m_toolbar.get(),
                                                       forward(&RVCartavelDocument::toolbarDidRemoveItem)));
    }
}

void RVCartavelDocument::stopObservingWindowNotifications()
{
    auto& centre = pf::NotificationCenter::defaultCenter();
    // The list also holds the scale and ruler observers added elsewhere, so all of them are
    // removed here.
    for (quint64 token : std::as_const(m_windowObservations))
        centre.removeObserver(token);
    m_windowObservations.clear();
}

void RVCartavelDocument::awakeFromNib()
{
    // Changes made during set-up are not recorded as undo steps while the guard is in scope.
    pf::UndoRegistrationDisabled noUndo(undoManagerOrNull());
    if (m_window)
        m_window->setDelegate(this);
    m_savePreview = false;
    if (m_mouser)
        m_mouser->awakeFromNib();
    // Without a split view controller the sidebars keep whatever the nib gave them.
    if (!m_splitViewController)
        return;
    m_splitViewController->setDelegate(std::static_pointer_cast<pf::Object>(shared_from_this()));
    // These identifiers are what showSidebarOpenInSwitch matches to a toolbar segment. Both
    // sidebars get the same size limits and fixed behaviour.
    for (const auto& [index, identifier] : {std::pair{kLeftSidebarIndex, kLeftSidebarIdentifier},
                                            std::pair{kRightSidebarIndex, kRightSidebarIdentifier}}) {
        if (RVSplitViewItem* item = m_splitViewController->splitViewItemAtIndex(index)) {
            item->setIdentifier(identifier);
            item->setMinSize(kSidebarMinimumSize);
            item->setMaxSize(kSidebarMaximumSize);
            item->setBehaviour(RVSplitViewItem::kFixedBehaviour);
        }
    }
    // The drawing in the middle always shows.
    if (RVSplitViewItem* middle = m_splitViewController->splitViewItemAtIndex(1))
        middle->setCanCollapse(false);
    m_splitViewController->notifyInitialState();
}

void RVCartavelDocument::windowControllerDidLoadNib(pf::WindowController* controller)
{
    RVLog(kInfoEvent,
          QStringLiteral("%1 document loaded nib, controller = %2, URL = %3")
              .arg(description(), controller ? controller->description() : QStringLiteral("(null)"),
                   fileURL().toString()));
    PWDrawingDocument::windowControllerDidLoadNib(controller);
    // Window placement runs only with a window; the temporary library and the end of the open
    // progress happen either way.
    if (m_window) {
        // The frame the window was saved with, read before the tabs take the state.
        const QString savedFrame = m_windowRestorationState.value(kWindowFrameKey).toString();
        makeTabViewControllers();
        installShadowClipview();
        auto& centre = pf::NotificationCenter::defaultCenter();
        pf::Weak<RVCartavelDocument> weak = std::static_pointer_cast<RVCartavelDocument>(shared_from_this());
        // With a drawing view, the scale observer is registered and called once by hand below, so
        // the zoom read-out and margins match the starting scale.
        if (PWDrawingView* view = mainView()) {
            // The window's menus act on the drawing whichever sidebar control was clicked last.
            pf::setDefaultResponder(m_window, view);
            m_windowObservations.append(
                centre.addObserver(kPWDrawingViewDidChangeScale, view, [weak](const pf::Notification& n) {
                    if (auto self = weak.lock())
                        self->viewScaleDidChange(n);
                }));
            viewScaleDidChange({kPWDrawingViewDidChangeScale, view, {}});
        }
        // While set, windowShouldZoom refuses, so no zoom can change the frame in mid-placement.
        m_isInitiallyPlacingWindow = true;
        // An empty saved frame, or one that cannot be applied, falls back to a computed placement.
        if (savedFrame.isEmpty() || !pf::WindowFrame::setFrameFromString(m_window, savedFrame)) {
            const QScreen* screen = QGuiApplication::primaryScreen();
            const QRect available = screen ? screen->availableGeometry() : QRect();
            // bestFrameForWindow keeps the window's current top-left when the frame fits. Filling
            // the available area first therefore starts the new frame at its top-left.
            if (screen)
                m_window->setGeometry(available);
            // The best frame includes the title bar and borders: the content is that much smaller.
            const QMargins margins = expectedFrameMargins(m_window);
            // The sum of both sides of each axis. Added to the content minimum, it gives the
            // smallest frame the cascade may produce.
            const QSize border(margins.left() + margins.right(), margins.top() + margins.bottom());
            // bestFrameForWindow already includes the title bar and borders.
            QRect frame = bestFrameForWindow(m_window).toRect();
            // A drawing opened beside another placed the same way would land exactly over it.
            frame = pf::WindowFrame::cascadedFrame(frame, otherDocumentWindowCorners(m_window), available,
                                                   m_window->minimumSize() + border);
            // Stored before the window is shown, so documents opened in the same batch cascade
            // away from this spot.
            m_window->setProperty(kPlacedCornerProperty, frame.topLeft());
            // setGeometry takes the content rectangle. A frame at (100, 50) of 1000×800 with
            // margins of 1, 28, 1 and 1 (left, top, right, bottom) gives content at (101, 78) of
            // 998×771.
            m_window->setGeometry(frame.marginsRemoved(margins));
        }
        m_isInitiallyPlacingWindow = false;
        // Deferred to the main run loop so the window comes forward after loading finishes; a
        // document closed by then is skipped.
        pf::RunLoop::main().perform(
            [weak] {
                if (auto self = weak.lock())
                    self->bringWindowToFront();
            },
            0);
    }
    makeTemporaryDocumentLibrary();
    endFileOpenProgress();
}

// --- Tabs ----------------------------------------------------------------------------------------

const pf::Class* RVCartavelDocument::classForTabControllerWithIdentifier(const QString& identifier)
{
    // The panels whose own controllers are not in the program yet show an empty panel under
    // their title.
    static const QStringList panels = {kStyleTabIdentifier, kLayersTabIdentifier, kGeometryTabIdentifier,
                                       kTextTabIdentifier, kUndoHistoryTabIdentifier};
    // Unknown identifiers give null. tabViewDidAddTab then removes such a tab, and
    // sanitisedSidebarState drops it.
    if (!panels.contains(identifier))
        return nullptr;
    // Three identifiers map to fixed controller class names; the others look up a class named like
    // the identifier. If no class is found, the empty tab controller is used.
    if (const pf::Class* own =
            pf::Class::named(identifier == kStyleTabIdentifier          ? QStringLiteral("VNQLStyleEditorController")
                                 : identifier == kLayersTabIdentifier   ? QStringLiteral("VNQLLayersController")
                                 : identifier == kGeometryTabIdentifier ? QStringLiteral("VNQLGeometryController")
                                                                        : identifier))
        return own;
    return &VNQLEmptyTabController::staticClass();
}

// Fills only the left sidebar; the right one is handled by the caller.
void RVCartavelDocument::addDefaultTabs()
{
    if (!m_sidebarTabView)
        return;
    for (const QString& identifier :
         {kLayersTabIdentifier, kGeometryTabIdentifier, kTextTabIdentifier, kStyleTabIdentifier})
        m_sidebarTabView->addTabWithIdentifier(identifier);
    // Selects the first default tab, the layers tab.
    m_sidebarTabView->setCurrentTab(0);
}

QVariantMap RVCartavelDocument::sanitisedSidebarState(const QVariant& state)
{
    const QVariantMap map = state.toMap();
    const QVariantList listed = map.value(kIdentifierListKey).toList();
    const std::optional<qint64> selected = integerValue(map.value(kSelectedTabKey));
    QVariantList kept;
    std::optional<qint64> keptSelection;
    // Skips entries that are not strings, undo history tabs, identifiers with no controller class
    // and duplicates. The saved selection is remapped to its new position. For example, [Layers,
    // 5, Layers, Text] with selection 3 keeps [Layers, Text] with selection 1. A selection that
    // pointed at a dropped entry becomes 0.
    for (qsizetype i = 0; i < listed.size(); ++i) {
        const QString identifier = listed[i].toString();
        if (listed[i].typeId() != QMetaType::QString || identifier == kUndoHistoryTabIdentifier
            || !classForTabControllerWithIdentifier(identifier) || kept.contains(identifier))
            continue;
        if (selected && *selected == i)
            keptSelection = kept.size();
        kept.append(identifier);
    }
    // An empty map tells restoreWithStateInfo to empty that sidebar.
    if (kept.isEmpty())
        return {};
    QVariantMap sanitised{{kIdentifierListKey, kept}, {kSelectedTabKey, keptSelection.value_or(0)}};
    // Options that are 0, missing or unknown are left out: the tab view then reads them as the
    // preference does.
    if (const qint64 options = integerValue(map.value(kTabOptionsKey)).value_or(0);
        options > 0 && options <= kLastTabOptions)
        sanitised.insert(kTabOptionsKey, options);
    // Alignment is always written; an out-of-range value such as 7 becomes 0.
    const qint64 alignment = integerValue(map.value(kTabAlignmentKey)).value_or(0);
    sanitised.insert(kTabAlignmentKey, alignment >= 0 && alignment <= kLastTabAlignment ? alignment : 0);
    return sanitised;
}

void RVCartavelDocument::makeTabViewControllers()
{
    // With no state handed over by the window, the stored preference is tried. The state is then
    // cleared so it is applied only once.
    if (m_windowRestorationState.isEmpty())
        restoreStateFromPreference();
    const QVariantMap state = m_windowRestorationState;
    m_windowRestorationState.clear();
    bool restored = false;
    if (!state.isEmpty()) {
        // A damaged state is logged, and the defaults below take over.
        try {
            restoreWithStateInfo(state);
            restored = true;
        } catch (const pf::Exception& exception) {
            RVLog(kStateEvent, QStringLiteral("window state not restored: %1").arg(exception.reason()));
        }
    }
    const bool leftEmpty = !m_sidebarTabView || m_sidebarTabView->numberOfTabs() == 0;
    const bool rightEmpty = !m_rightHandSidebarTabView || m_rightHandSidebarTabView->numberOfTabs() == 0;
    // If nothing was restored, or both sidebars ended up without tabs, the right sidebar is
    // emptied. The left one gets the default tabs and the right one is collapsed.
    if (!restored || (leftEmpty && rightEmpty)) {
        if (m_rightHandSidebarTabView)
            m_rightHandSidebarTabView->removeAllTabs();
        addDefaultTabs();
        setSidebarCollapsed(kRightSidebarIndex, true);
        return;
    }
    // A sidebar the state left without tabs stays closed.
    if (leftEmpty)
        setSidebarCollapsed(kLeftSidebarIndex, true);
    if (rightEmpty)
        setSidebarCollapsed(kRightSidebarIndex, true);
}

void RVCartavelDocument::restoreWithStateInfo(const QVariantMap& state)
{
    PF_ASSERT(!state.isEmpty(), "no data for restoring document state (2)");
    // Thrown for makeTabViewControllers to catch, before any sidebar is touched.
    if (!isValidWindowState(state))
        pf::raise(QStringLiteral("NSInvalidArgumentException"), QStringLiteral("the window state is damaged"));
    // A split layout that fails is only logged; the sidebars are still restored.
    if (m_splitViewController && state.contains(kSplitsKey)) {
        try {
            m_splitViewController->restoreWithStateInfo(state.value(kSplitsKey));
        } catch (const pf::Exception& exception) {
            RVLog(kStateEvent, QStringLiteral("split view state not restored: %1").arg(exception.reason()));
        }
    }
    // Each sidebar's state is stored under that sidebar's identifier.
    for (const auto& [tabView, key] : {std::pair{m_sidebarTabView.data(), kLeftSidebarIdentifier},
                                       std::pair{m_rightHandSidebarTabView.data(), kRightSidebarIdentifier}}) {
        if (!tabView)
            continue;
        const QVariantMap sidebar = sanitisedSidebarState(state.value(key));
        if (sidebar.isEmpty()) {
            // Nothing left to show: the sidebar starts empty.
            tabView->removeAllTabs();
            continue;
        }
        tabView->restoreWithStateInfo(sidebar);
        // A tab the delegate refused may have moved the selection out of range.
        if (!tabView->selectedTab() && tabView->numberOfTabs() > 0)
            tabView->setCurrentTab(0);
    }
}

void RVCartavelDocument::tabViewDidAddTab(VNQLTabView* tabView, VNQLTabContentView* tab, int index)
{
    // Tabs without an identifier are left as they are, with no controller.
    if (!tab || tab->tabIdentifier().isEmpty())
        return;
    const QString identifier = tab->tabIdentifier();
    const pf::Class* cls = classForTabControllerWithIdentifier(identifier);
    pf::Ref<pf::ViewController> controller;
    // The empty controller is built directly with the identifier. Other classes are created
    // generically and must turn out to be view controllers.
    if (cls == &VNQLEmptyTabController::staticClass())
        controller = std::make_shared<VNQLEmptyTabController>(identifier);
    else if (cls)
        controller = std::dynamic_pointer_cast<pf::ViewController>(cls->create());
    // A tab with no usable controller is taken out of the sidebar again.
    if (!controller) {
        tabView->removeTabFromView(tab);
        return;
    }
    tab->setContentViewWithController(controller);
    // The drawing and the delegate are passed by name, and only to controllers that answer to
    // those names. Only the layers tab gets the document as delegate.
    if (controller->respondsTo(QStringLiteral("setDrawing:")))
        controller->perform(QStringLiteral("setDrawing:"), {pf::toVariant(drawing())});
    if (controller->respondsTo(QStringLiteral("setDelegate:")) && identifier == kLayersTabIdentifier)
        controller->perform(QStringLiteral("setDelegate:"),
                            {pf::toVariant(std::static_pointer_cast<pf::Object>(shared_from_this()))});
    if (identifier == kLayersTabIdentifier && cls != &VNQLEmptyTabController::staticClass())
        setLayersController(controller);
    // An undo history tab is taken out after its controller is set up, so it never stays in a
    // sidebar.
    if (identifier == kUndoHistoryTabIdentifier) {
        tabView->removeTabFromView(tab);
        return;
    }
    RVLog(
        kStateEvent,
        QStringLiteral("did add tab (%1): %2, controller = %3").arg(index).arg(identifier, controller->description()));
}

// Hands the current drawing again to every tab controller in both sidebars that takes one.
void RVCartavelDocument::applyDrawingToTabControllers()
{
    for (VNQLTabView* tabView : {m_sidebarTabView.data(), m_rightHandSidebarTabView.data()}) {
        if (!tabView)
            continue;
        for (VNQLTabContentView* tab : tabView->tabViews()) {
            pf::Ref<pf::ViewController> controller = tab ? tab->viewController() : nullptr;
            if (controller && controller->respondsTo(QStringLiteral("setDrawing:")))
                controller->perform(QStringLiteral("setDrawing:"), {pf::toVariant(drawing())});
        }
    }
}

void RVCartavelDocument::tabViewDidMoveTab(VNQLTabView*, VNQLTabContentView*, int)
{
    // The package reads the live layout when it is saved; nothing is cached to drop here.
}

// A sidebar whose last tab is gone collapses.
void RVCartavelDocument::tabViewDidBecomeEmpty(VNQLTabView* tabView)
{
    if (tabView && tabView == m_sidebarTabView)
        setSidebarCollapsed(kLeftSidebarIndex, true);
    else if (tabView && tabView == m_rightHandSidebarTabView)
        setSidebarCollapsed(kRightSidebarIndex, true);
}

// Restarts a timer on each change, so a burst of changes gives one save. The delay is given in
// milliseconds and passed in seconds: 1500 ms becomes 1.5.
void RVCartavelDocument::tabViewDidChangeInterfaceState(VNQLTabView*)
{
    if (m_preferenceSaveRequest)
        pf::RunLoop::main().cancel(m_preferenceSaveRequest);
    pf::Weak<RVCartavelDocument> weak = std::static_pointer_cast<RVCartavelDocument>(shared_from_this());
    m_preferenceSaveRequest = pf::RunLoop::main().perform(
        [weak] {
            if (auto self = weak.lock()) {
                // Zeroed before saving so saveRestorableStateAsPreference finds nothing to cancel
                // and isPreferenceSavePending reads false.
                self->m_preferenceSaveRequest = 0;
                self->saveRestorableStateAsPreference();
            }
        },
        kPreferenceSaveDelayMs / 1000.0);
}

bool RVCartavelDocument::isPreferenceSavePending() const
{
    return m_preferenceSaveRequest != 0;
}

void RVCartavelDocument::saveRestorableStateAsPreference()
{
    // A direct call cancels the pending timer, so the same state is not saved twice.
    if (m_preferenceSaveRequest) {
        pf::RunLoop::main().cancel(m_preferenceSaveRequest);
        m_preferenceSaveRequest = 0;
    }
    QVariantMap state = restorableStateInfo();
    // The shared preference holds the sidebar and split layout but not this window's frame.
    state.remove(kWindowFrameKey);
    // Invalid state is not stored, so the preference keeps its last valid value.
    if (isValidWindowState(state))
        pf::UserDefaults::standard().setObject(state, kDefaultRestorableStateDefault);
}

// The left sidebar is searched first; an identifier in both gives the left tab.
VNQLTabContentView* RVCartavelDocument::tabWithIdentifier(const QString& identifier) const
{
    for (VNQLTabView* tabView : {m_sidebarTabView.data(), m_rightHandSidebarTabView.data()}) {
        if (tabView)
            if (VNQLTabContentView* tab = tabView->tabWithIdentifier(identifier))
                return tab;
    }
    return nullptr;
}

void RVCartavelDocument::selectTabWithIdentifier(const QString& identifier)
{
    // Selecting a tab also opens its sidebar. An identifier in neither sidebar does nothing.
    if (m_sidebarTabView && m_sidebarTabView->tabWithIdentifier(identifier)) {
        m_sidebarTabView->selectTabWithIdentifier(identifier);
        setSidebarCollapsed(kLeftSidebarIndex, false);
    } else if (m_rightHandSidebarTabView && m_rightHandSidebarTabView->tabWithIdentifier(identifier)) {
        m_rightHandSidebarTabView->selectTabWithIdentifier(identifier);
        setSidebarCollapsed(kRightSidebarIndex, false);
    }
}

QVariant RVCartavelDocument::tabIconWithIdentifier(const QString& identifier) const
{
    VNQLTabContentView* tab = tabWithIdentifier(identifier);
    return tab ? QVariant::fromValue(tab->icon()) : QVariant();
}

bool RVCartavelDocument::tabWithIdentifierIsSelected(const QString& identifier) const
{
    // The first sidebar holding the tab decides. The tab counts as selected only when it is
    // current there and that sidebar is open.
    for (const auto& [tabView, index] : {std::pair{m_sidebarTabView.data(), kLeftSidebarIndex},
                                         std::pair{m_rightHandSidebarTabView.data(), kRightSidebarIndex}}) {
        VNQLTabContentView* tab = tabView ? tabView->tabWithIdentifier(identifier) : nullptr;
        if (tab)
            return tab == tabView->selectedTab() && !isSidebarCollapsed(index);
    }
    return false;
}

void RVCartavelDocument::selectTextTabAction(const QVariant&)
{
    selectTabWithIdentifier(kTextTabIdentifier);
}
void RVCartavelDocument::selectLayersTabAction(const QVariant&)
{
    selectTabWithIdentifier(kLayersTabIdentifier);
}
void RVCartavelDocument::selectGeometryTabAction(const QVariant&)
{
    selectTabWithIdentifier(kGeometryTabIdentifier);
}
void RVCartavelDocument::selectStyleTabAction(const QVariant&)
{
    selectTabWithIdentifier(kStyleTabIdentifier);
}
void RVCartavelDocument::selectAttributesTabAction(const QVariant&)
{
    selectTabWithIdentifier(kAttributesTabIdentifier);
}

// --- Sidebars ------------------------------------------------------------------------------------

bool RVCartavelDocument::isSidebarCollapsed(int index) const
{
    // A missing controller or item counts as collapsed. Callers such as bestFrameForWindow rely on
    // this to skip absent sidebars.
    RVSplitViewItem* item = m_splitViewController ? m_splitViewController->splitViewItemAtIndex(index) : nullptr;
    return !item || item->isCollapsed();
}

void RVCartavelDocument::setSidebarCollapsed(int index, bool collapsed)
{
    // Without a split view controller nothing happens.
    if (m_splitViewController)
        m_splitViewController->setSplitViewItemCollapsed(collapsed, index);
}

void RVCartavelDocument::toggleSidebarsAction(const QVariant& sender)
{
    auto* control = dynamic_cast<pf::SegmentedControl*>(pf::Control::fromSender(sender));
    if (!control)
        return;
    // Segment 0 drives the left sidebar and segment 1 the right; an unselected segment collapses
    // its sidebar.
    setSidebarCollapsed(kLeftSidebarIndex, !control->isSelectedForSegment(0));
    setSidebarCollapsed(kRightSidebarIndex, !control->isSelectedForSegment(1));
}

void RVCartavelDocument::toggleLeftSidebarAction(const QVariant&)
{
    setSidebarCollapsed(kLeftSidebarIndex, !isSidebarCollapsed(kLeftSidebarIndex));
}

void RVCartavelDocument::toggleRightSidebarAction(const QVariant&)
{
    setSidebarCollapsed(kRightSidebarIndex, !isSidebarCollapsed(kRightSidebarIndex));
}

bool RVCartavelDocument::layersSidebarVisible() const
{
    // The layers list is the left sidebar; with no split view controller it reads as hidden.
    return m_splitViewController && !isSidebarCollapsed(kLeftSidebarIndex);
}

void RVCartavelDocument::setLayersSidebarVisible(bool visible)
{
    setSidebarCollapsed(kLeftSidebarIndex, !visible);
}

void RVCartavelDocument::toggleLayersListVisible(const QVariant&)
{
    setLayersSidebarVisible(!layersSidebarVisible());
}

// Zooms the window to the frame windowWillUseStandardFrame gives, unlike zoomIn, which scales the
// drawing view.
void RVCartavelDocument::performZoom(const QVariant&)
{
    if (m_window)
        m_window->zoom();
}

void RVCartavelDocument::zoomIn(const QVariant& sender)
{
    // Like the commands below, it is passed to the main drawing view and does nothing without one.
    if (PWDrawingView* view = mainView())
        view->zoomIn(sender);
}

void RVCartavelDocument::zoomOut(const QVariant& sender)
{
    if (PWDrawingView* view = mainView())
        view->zoomOut(sender);
}

void RVCartavelDocument::zoomToActualSize(const QVariant& sender)
{
    if (PWDrawingView* view = mainView())
        view->zoomToActualSize(sender);
}

void RVCartavelDocument::zoomFitInWindow(const QVariant& sender)
{
    if (PWDrawingView* view = mainView())
        view->zoomFitInWindow(sender);
}

void RVCartavelDocument::group(const QVariant& sender)
{
    if (PWDrawingView* view = mainView())
        view->group(sender);
}

void RVCartavelDocument::ungroup(const QVariant& sender)
{
    if (PWDrawingView* view = mainView())
        view->ungroup(sender);
}

void RVCartavelDocument::toggleFullScreen(const QVariant&)
{
    if (m_window)
        m_window->toggleFullScreen();
}

namespace {

// The toolbar's sidebar switch shows whether each sidebar is open: segment 0 the left, 1 the right.
void showSidebarOpenInSwitch(pf::SegmentedControl* sidebarSwitch, const RVSplitViewItem& item, bool open)
{
    if (!sidebarSwitch)
        return;
    // Only the two sidebar identifiers set in awakeFromNib have a segment; other items are
    // ignored.
    if (item.identifier() == RVCartavelDocument::kLeftSidebarIdentifier)
        sidebarSwitch->setSelected(open, 0);
    else if (item.identifier() == RVCartavelDocument::kRightSidebarIdentifier)
        sidebarSwitch->setSelected(open, 1);
}

} // namespace

void RVCartavelDocument::splitViewControllerDidCollapseItem(RVSplitViewController&, RVSplitViewItem& item)
{
    // Any collapse, from the switch, a menu or a divider drag, keeps the toolbar switch in step.
    showSidebarOpenInSwitch(m_sidebarToolbarSegmentedControl, item, false);
}

void RVCartavelDocument::splitViewControllerDidUncollapseItem(RVSplitViewController&, RVSplitViewItem& item)
{
    showSidebarOpenInSwitch(m_sidebarToolbarSegmentedControl, item, true);
}

void RVCartavelDocument::splitViewControllerDidChangeItem(RVSplitViewController&, RVSplitViewItem&)
{
    // The package reads the live layout when it is saved; nothing is cached to drop here.
}

// --- The page and the window's frame ---------------------------------------------------------------

void RVCartavelDocument::installShadowClipview()
{
    PWDrawingView* view = mainView();
    // Needs both the scroll area and the drawing view.
    if (!m_scrollView || !view)
        return;
    auto* clip = new RVShadowClipView(QRectF(0, 0, 100, 100));
    // The clip view centres the document only while the kCentreDocumentViewDefaultState default is
    // off.
    clip->setCentresDocument(!pf::UserDefaults::standard().boolForKey(kCentreDocumentViewDefaultState));
    // The clip view takes the drawing view over from the one it replaces.
    m_scrollView->setContentView(clip);
    m_shadowClipView = clip;
    // The guard skips the notification once the clip view is deleted. The token joins the list
    // that stopObservingWindowNotifications clears.
    QPointer<RVShadowClipView> guarded = clip;
    m_windowObservations.append(pf::NotificationCenter::defaultCenter().addObserver(
        kPWDrawingViewRulersChanged, view, [guarded](const pf::Notification& notification) {
            if (guarded)
                guarded->viewFrameChanged(notification);
        }));
}

QRectF RVCartavelDocument::bestFrameForWindow(QWidget* window) const
{
    if (!window)
        return {};
    PWDrawingView* view = mainView();
    // The page at the view's scale, without the pasteboard round it.
    QSizeF size = view ? view->contentSize() * view->scale() : QSizeF();
    size += QSizeF(2 * kDrawingFrameMargin, 2 * kDrawingFrameMargin);
    if (view && view->rulersVisible()) {
        size.rheight() += view->horizontalRulerHeight();
        size.rwidth() += view->verticalRulerWidth();
    }
    const double divider = m_splitView ? m_splitView->dividerThickness() : 0;
    // Each open sidebar adds its width plus one divider. For example, a 600×400 page at scale 1.5
    // gives 900×600. The margins make it 930×630, a 250-wide left sidebar with a 1-point divider
    // makes it 1181 wide, a 40-point toolbar makes it 670 high, and frame margins of 2 and 30 make
    // 1183×700.
    for (int index : {kLeftSidebarIndex, kRightSidebarIndex}) {
        if (isSidebarCollapsed(index))
            continue;
        // The controller exists here, because isSidebarCollapsed reports true without one.
        if (RVSplitViewItem* item = m_splitViewController->splitViewItemAtIndex(index); item && item->view())
            size.rwidth() += item->view()->frame().width() + divider;
    }
    if (m_window)
        size.rheight() += m_window->toolbarHeight();
    // The window's frame (title bar and borders) round the content, the one it will get where
    // it has none yet: a frame that did not count it would not fit on the screen.
    const QMargins frame = expectedFrameMargins(window);
    size += QSizeF(frame.left() + frame.right(), frame.top() + frame.bottom());
    size = size.expandedTo(QSizeF(window->minimumSize()));
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // With no screen, the available area equals the size, so the origin below clamps to (0, 0).
    const QRectF available = screen ? QRectF(screen->availableGeometry()) : QRectF(QPointF(), size);
    // Bounded by the screen, then expanded again, so the window's minimum size wins over a smaller
    // screen.
    size = size.boundedTo(available.size()).expandedTo(QSizeF(window->minimumSize()));
    // Keep the window where it is when it fits there, else move it onto the screen.
    QPointF origin = window->frameGeometry().topLeft();
    // std::max keeps the clamp range valid for a window wider than the screen, which then sits at
    // the left edge. In the example above, with a frame left at 1300 on a screen from 0 to 1440, x
    // becomes 1440 - 1183 = 257.
    origin.setX(std::clamp(origin.x(), available.left(), std::max(available.left(), available.right() - size.width())));
    origin.setY(std::clamp(origin.y(), available.top(), std::max(available.top(), available.bottom() - size.height())));
    return {origin, size};
}

void RVCartavelDocument::bringWindowToFront()
{
    if (!m_window)
        return;
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void RVCartavelDocument::viewScaleDidChange(const pf::Notification&)
{
    // The page margins round the drawing follow the zoom.
    setPaperMarginsVisible(m_paperMarginsShouldBeShown);
    PWDrawingView* view = mainView();
    if (!view || !m_zoomScaleInfo)
        return;
    // The scale shown as a whole percentage in the user's locale, e.g. 1.25 gives "125%".
    const QString title = QLocale().toString(view->scale() * 100.0, 'f', 0) + QLatin1Char('%');
    // The pop-up item tagged -1 holds the read-out. It is disabled so it shows the scale but
    // cannot be chosen.
    const int index = m_zoomScaleInfo->indexOfItemWithTag(-1);
    if (pf::MenuItem* item = m_zoomScaleInfo->itemAtIndex(index)) {
        item->setTitle(title);
        item->setEnabled(false);
        // The box shows its title item: it is drawn again now, not when next clicked.
        m_zoomScaleInfo->setNeedsDisplay(true);
    }
}

void RVCartavelDocument::toolbarWillAddItem(const pf::Notification& notification)
{
    auto item = pf::fromVariant<pf::Ref<pf::ToolbarItem>>(notification.userInfo.value(pf::kToolbarItemKey));
    if (!item)
        return;
    // Controls are picked out by item identifier as the toolbar adds them. A view of another type
    // yields null from the cast.
    if (item->itemIdentifier() == VNQLDrawingWindowController::kSidebarsItemIdentifier)
        m_sidebarToolbarSegmentedControl = dynamic_cast<pf::SegmentedControl*>(item->view());
    else if (item->itemIdentifier() == VNQLDrawingWindowController::kSnappingItemIdentifier)
        m_snappingToolbarSegmentedControl = dynamic_cast<pf::SegmentedControl*>(item->view());
    else if (item->itemIdentifier() == VNQLDrawingWindowController::kZoomItemIdentifier)
        m_zoomScaleInfo = dynamic_cast<pf::PopUpButton*>(item->view());
    // Every added item is also passed to the mouse location controller.
    if (m_mouser)
        m_mouser->toolbarItemWasInstalled(item.get());
}

void RVCartavelDocument::toolbarDidRemoveItem(const pf::Notification& notification)
{
    auto item = pf::fromVariant<pf::Ref<pf::ToolbarItem>>(notification.userInfo.value(pf::kToolbarItemKey));
    // Only the mouse location controller is told of removals.
    if (item && m_mouser)
        m_mouser->toolbarItemWasRemoved(item.get());
}

// --- Window delegate ----------------------------------------------------------------------------

void RVCartavelDocument::windowDidBecomeMain(VNQLDocumentWindow& window)
{
    // Keyboard commands go to the drawing view when the window becomes main.
    if (PWDrawingView* view = mainView())
        pf::makeFirstResponder(&window, view);
    if (m_snappingToolbarSegmentedControl)
        m_snappingToolbarSegmentedControl->validateSegments();
}

void RVCartavelDocument::windowWillClose(VNQLDocumentWindow& window)
{
    // The clean-up runs while the window is still this document's delegate target.
    cleanUpIfNeeded();
    window.setDelegate(nullptr);
}

void RVCartavelDocument::windowWillEnterFullScreen(VNQLDocumentWindow& window)
{
    // The frame before full screen is kept, and the toolbar is hidden for the duration.
    m_nonFullscreenFrame = window.geometry();
    m_inFullScreen = true;
    if (m_toolbar)
        m_toolbar->setVisible(false);
}

void RVCartavelDocument::windowWillExitFullScreen(VNQLDocumentWindow&)
{
    m_inFullScreen = false;
    if (m_toolbar) {
        m_toolbar->setVisible(true);
        // Both the toolbar object and its QToolBar are shown again.
        m_toolbar->qToolBar()->setVisible(true);
    }
}

QRectF RVCartavelDocument::windowWillUseStandardFrame(VNQLDocumentWindow& window, const QRectF& defaultFrame)
{
    // In full screen the window's default frame is used; otherwise the drawing-fitted frame.
    return m_inFullScreen ? defaultFrame : bestFrameForWindow(&window);
}

bool RVCartavelDocument::windowShouldZoom(VNQLDocumentWindow&, const QRectF&)
{
    // Refuses to zoom while windowControllerDidLoadNib is placing the window.
    return !m_isInitiallyPlacingWindow;
}

// --- Closing ---------------------------------------------------------------------------------------

void RVCartavelDocument::cleanUpIfNeeded()
{
    // Runs once per connected window; connectWindowOutlets resets the flag.
    if (m_cleanedUp)
        return;
    m_cleanedUp = true;
    RVLog(kStateEvent, QStringLiteral("window closing, cleaning up. Doc: %1").arg(description()));
    // The layout the user left is what the next new document starts from.
    if (m_preferenceSaveRequest)
        saveRestorableStateAsPreference();
    // Undo is emptied and turned off before the teardown below, so dropping the drawing records
    // nothing.
    if (pf::UndoManager* undo = undoManagerOrNull()) {
        undo->removeAllActions();
        undo->disableUndoRegistration();
    }
    // The application delegate is told by name, and only if it answers to it, before the drawing
    // goes.
    if (pf::Application* application = pf::Application::shared()) {
        if (pf::ApplicationDelegate* delegate = application->delegate();
            delegate && delegate->respondsTo(QStringLiteral("currentDocumentWillBeDeallocated")))
            delegate->perform(QStringLiteral("currentDocumentWillBeDeallocated"), {});
    }
    m_mapScale.reset();
    // The window is detached before the drawing is set to null and the sheet controllers are
    // released.
    detachWindow();
    PWDrawingDocument::setDrawing(nullptr);
    m_exportOperation.reset();
    m_drawingGridController.reset();
    m_drawingSetUpDelegate.reset();
}

void RVCartavelDocument::detachWindow()
{
    // Observers and the pending save timer go first, so no callback reaches this document during
    // the rest of the teardown.
    stopObservingWindowNotifications();
    if (m_preferenceSaveRequest) {
        pf::RunLoop::main().cancel(m_preferenceSaveRequest);
        m_preferenceSaveRequest = 0;
    }
    // Delegates are cleared on each sidebar, the split view controller and the window, so none
    // calls back into this document.
    for (VNQLTabView* tabView : {m_sidebarTabView.data(), m_rightHandSidebarTabView.data()})
        if (tabView)
            tabView->setDelegate(nullptr);
    if (m_splitViewController) {
        m_splitViewController->setDelegate(nullptr);
        m_splitViewController->setSplitView(nullptr);
        m_splitViewController.reset();
    }
    if (m_window)
        m_window->setDelegate(nullptr);
    m_mouser.reset();
    m_sidebarTabView = nullptr;
    m_rightHandSidebarTabView = nullptr;
    m_splitView = nullptr;
    m_scrollView = nullptr;
    m_shadowClipView = nullptr;
    m_toolbar.reset();
}

// --- Selection ---------------------------------------------------------------------------------------

pf::Ref<PWLayer> RVCartavelDocument::activeLayer() const
{
    // Null when there is no drawing.
    return drawing() ? drawing()->activeLayer() : nullptr;
}

bool RVCartavelDocument::hasValidSelection() const
{
    // Only object owner layers can hold a selection; any other active layer gives false.
    auto layer = std::dynamic_pointer_cast<PWObjectOwnerLayer>(activeLayer());
    return layer && layer->countOfSelectedAvailableObjects() != 0;
}
