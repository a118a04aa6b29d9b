/*
 * Runs the Style tab of the inspector. It builds a header and a scrolling stack of collapsible
 * panes, and follows the current drawing through notifications. A change to a layer's selection or
 * to the active layer is coalesced onto the next run-loop turn. It is then reduced to the distinct
 * styles of the selected objects and passed to setContent. setContent builds panes when there is a
 * single style and shows a multiple-styles header when there are several. The tool history's new
 * style also reaches setContent, but only while the tab sits in the main window. Every deferred
 * block checks a liveness token before touching the editor, and the destructor cancels their
 * handles.
 */
#include "styleeditor/VNQLStyleEditorController.h"

#include "styleeditor/VNQLStyleComponentController.h"
#include "styleeditor/VNQLStyleComponentPlaceholder.h"

#include "drawing/PWXSymbol.h"
#include "frameworks/penwork/drawables/PWDrawableObject.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/registries/PWStyleHistory.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/support/RVLog.h"
#include "inspectors/VNQLPaneControls.h"
#include "library/PWXLibrary.h"
#include "library/PWXLibraryGroup.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/Markers.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Variant.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/PopUpButton.h"
#include "platform/ui/Stepper.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "widgets/Color+VNQLApplicationColors.h"
#include "widgets/RVCollapsibleContainerView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

// Registers the selectors that controls, menu items and key-value notices call by name. The
// setters must stay listed here, because observeValueForKeyPath only calls a setter the editor
// responds to. setDrawing: unwraps its first argument as a drawing, and "style" answers a variant
// of the single shown style, or an invalid variant when none or several are shown.
PF_DEFINE_CLASS(VNQLStyleEditorController, VNQLTabContentViewController)
{
    using C = VNQLStyleEditorController;
    b.method("setDrawing:", std::function<QVariant(C&, const QVariantList&)>([](C& self, const QVariantList& args) {
                 self.setDrawing(pf::objectCast<PWDrawing>(args.value(0)));
                 return QVariant();
             }));
    b.method("setName:", &C::setName);
    b.method("setOpacity:", &C::setOpacity);
    b.method("setIsStyleRegistered:", &C::setIsStyleRegistered);
    b.method("setLocked:", &C::setLocked);
    b.method("setStyleSharable:", &C::setStyleSharable);
    b.method("setRenderList:", &C::setRenderList);
    b.method("rebuildUI", &C::rebuildUI);
    b.method("addComponentAction:", &C::addComponentAction);
    b.method("addComponentWithTagOfSenderAction:", &C::addComponentWithTagOfSenderAction);
    b.method("pasteComponentAction:", &C::pasteComponentAction);
    b.method("resetStyleAction:", &C::resetStyleAction);
    b.method("cloneStyleAction:", &C::cloneStyleAction);
    b.method("editableAction:", &C::editableAction);
    b.method("sharedAction:", &C::sharedAction);
    b.method("masterOpacityAction:", &C::masterOpacityAction);
    b.method("renameAction:", &C::renameAction);
    b.method("nameFieldAction:", &C::nameFieldAction);
    b.method("addToLibraryAction:", &C::addToLibraryAction);
    b.method("revealInLibraryAction:", &C::revealInLibraryAction);
    b.method("resetStyleNumberingAction:", &C::resetStyleNumberingAction);
    b.method("defaultLibrarySelectAction:", &C::defaultLibrarySelectAction);
    b.method("collapseAllAction:", &C::collapseAllAction);
    b.method("expandAllAction:", &C::expandAllAction);
    b.method("toggleDrawingUnitsDisplayAction:", &C::toggleDrawingUnitsDisplayAction);
    b.method("styleEditorHelpAction:", &C::styleEditorHelpAction);
    // Read by key by those who hear of a new style (the tools palette and the library picker).
    b.method("style", [](C& self, const QVariantList&) {
        const pf::Ref<PWStyle> style = self.style();
        return style ? pf::toVariant(style) : QVariant();
    });
}

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("VNQLStyleEditorController", text);
}

// The context of the editor's observation of the selection's "style".
int g_selectionContext = 0;

// Draws the 20-by-20 tab icon: a filled grey circle with a thicker arc inside it.
QImage styleTabIcon()
{
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(90, 90, 90), 1.4));
    painter.setBrush(QColor(200, 200, 200));
    painter.drawEllipse(QRectF(3.5, 3.5, 13, 13));
    painter.setPen(QPen(QColor(90, 90, 90), 2.5));
    painter.drawArc(QRectF(6, 6, 8, 8), 30 * 16, 120 * 16);
    return image;
}

// The small state icons of the header, drawn here: the names are those the header reports.
pf::Ref<pf::Image> stateIconNamed(const QString& name)
{
    // Picks colour and shape from the name alone. A name containing "OFF" is drawn grey and any
    // other in blue. "VNST_editable…" draws a pencil, crossed out when off. "VNST_global…" draws a
    // globe. Any other name, such as "VNST_locked-library", falls to a rectangle under an arch.
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool off = name.contains(QLatin1String("OFF"));
    const QColor ink = off ? QColor(150, 150, 150) : QColor(40, 90, 160);
    painter.setPen(QPen(ink, 1.3));
    if (name.startsWith(QLatin1String("VNST_editable"))) {
        painter.drawLine(QPointF(3, 13), QPointF(12, 4));
        painter.drawLine(QPointF(10, 2.5), QPointF(13.5, 6));
        if (off)
            painter.drawLine(QPointF(2, 2), QPointF(14, 14));
    } else if (name.startsWith(QLatin1String("VNST_global"))) {
        painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        painter.drawLine(QPointF(2.5, 8), QPointF(13.5, 8));
        painter.drawEllipse(QRectF(5.5, 2.5, 5, 11));
    } else {
        painter.drawRect(QRectF(3.5, 7.5, 9, 6));
        painter.drawArc(QRectF(5, 3, 6, 8), 0, 180 * 16);
    }
    painter.end();
    return pf::Image::fromQImage(image);
}

// Starts renaming on a double click on the name field.
class NameDoubleClickFilter : public QObject {
public:
    NameDoubleClickFilter(VNQLStyleEditorController* editor, QObject* parent) : QObject(parent), m_editor(editor) { }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Acts only when not already renaming, and consumes the double click; every other event
        // passes through unchanged.
        if (event->type() == QEvent::MouseButtonDblClick && m_editor && !m_editor->renamingModeActive()) {
            m_editor->handleNameDoubleClick();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // A plain pointer: the filter's QObject parent is the name field, so the field deletes the
    // filter when it is destroyed.
    VNQLStyleEditorController* m_editor;
};

} // namespace

// An empty nibName falls back to kTabIdentifier. m_selectionStyleObservation watches "style" on
// each selected object under g_selectionContext, which is how observeValueForKeyPath recognises
// those notices.
VNQLStyleEditorController::VNQLStyleEditorController(const QString& nibName)
    : VNQLTabContentViewController(nibName.isEmpty() ? kTabIdentifier : nibName),
      m_selectionStyleObservation(this, std::make_shared<const QStringList>(QStringList{QStringLiteral("style")}),
                                  &g_selectionContext)
{
    setTitle(tr("Style"));
    setTabIcon(styleTabIcon());
    setTabTooltip(tr("Style"));
    // Starts with the text adornment pane collapsed. A map stored in user defaults replaces this
    // map whole, so a stored map without that key does not keep the default.
    mStackCollapseStates.insert(QStringLiteral("VNQLStyleEditSub_PWTextAdornment"), 1);
    const QVariant stored = pf::UserDefaults::standard().objectForKey(kVNQLStyleEditorCollapseState);
    if (stored.typeId() == QMetaType::QVariantMap)
        mStackCollapseStates = stored.toMap();
}

VNQLStyleEditorController::~VNQLStyleEditorController()
{
    // Deferred blocks are cancelled first so none runs during teardown. Next the editor stops
    // hearing notifications and drops the selection's observations, then the shown style's.
    pf::RunLoop::main().cancelPreviousPerformRequests(this);
    for (quint64 handle : {m_pendingSelection, m_pendingRebuild, m_pendingToolStyle, m_pendingRestyle})
        if (handle)
            pf::RunLoop::main().cancel(handle);
    pf::NotificationCenter::defaultCenter().removeObserver(this);
    // An empty selection stops the "style" observations. setContent ignores the empty style list,
    // so nothing is rebuilt here.
    setSelection({});
    stopObserving(style());
    // The views may outlive the tab (their window owns them): they must not call back.
    for (const auto& pane : std::as_const(mSubControllers))
        if (RVCollapsibleContainerView* container = pane->hostingView())
            container->setDelegate(nullptr);
    if (mStyleComponentStackView)
        mStyleComponentStackView->setDelegate(nullptr);
    tearDownUIIfNeeded();
}

// A missing key reads as true; only a stored false hides the adornment components from the add
// menu.
bool VNQLStyleEditorController::styleEditorShowsAdornments()
{
    pf::UserDefaults& defaults = pf::UserDefaults::standard();
    // Adornments are offered unless the user turned them off.
    return defaults.objectForKey(kVNQLStyleEditorShowsAdornments).isValid()
        ? defaults.boolForKey(kVNQLStyleEditorShowsAdornments)
        : true;
}

void VNQLStyleEditorController::setStyleEditorShowsAdornments(bool shows)
{
    pf::UserDefaults::standard().setBool(shows, kVNQLStyleEditorShowsAdornments);
}

// Worked: class "PWFill" gives kPaneNamePrefix followed by "PWFill"; buildUIForStyleGroup looks a
// class up by that name.
QString VNQLStyleEditorController::subcontrollerNibNameForComponentClass(const QString& className)
{
    return kPaneNamePrefix + className;
}

// --- Views ---------------------------------------------------------------------------------------

void VNQLStyleEditorController::loadView()
{
    // Views come first so the outlets exist. Then the notifications are registered and the stored
    // units choice is applied. Last, the header is set to the disabled, empty state until a style
    // arrives.
    buildViews();
    pf::NotificationCenter& center = pf::NotificationCenter::defaultCenter();
    // Turns a member function into a callback bound to this, so each registration below names only
    // the method.
    auto handler = [this](void (VNQLStyleEditorController::*method)(const pf::Notification&)) {
        return [this, method](const pf::Notification& notification) { (this->*method)(notification); };
    };
    center.addObserver(this, handler(&VNQLStyleEditorController::styleSharingChanged),
                       kPWStyleSharingEnabledChangeNotification, nullptr);
    // Content changes are heard only from the user library group; renames are heard from any
    // library. Both repopulate the Default Collection submenu.
    center.addObserver(this, handler(&VNQLStyleEditorController::libraryContentChanged),
                       kPWXLibraryGroupContentWasChanged, PWXLibraryGroup::userGroup().get());
    center.addObserver(this, handler(&VNQLStyleEditorController::libraryContentChanged), kPWXLibraryDidChangeName,
                       nullptr);
    // New tool styles are heard only from the default style history; toolStyleChanged then filters
    // by window.
    center.addObserver(this, handler(&VNQLStyleEditorController::toolStyleChanged), kStyleHistoryNewStyleNotification,
                       PWStyleHistory::defaultHistory().get());
    setShowsDrawingUnits(pf::UserDefaults::standard().boolForKey(kVNQLStyleEditorShowsDrawingUnits));
    setStatesForNilContent();
}

void VNQLStyleEditorController::buildViews()
{
    using namespace VNQLPaneControls;
    // A plain widget: its layout alone places the header and the stack.
    auto* root = new QWidget;
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(4);

    auto* header = new QHBoxLayout;
    mStylePreviewImageWell = new PWXStyleImageView;
    mStylePreviewImageWell->setFixedSize(52, 52);
    header->addWidget(mStylePreviewImageWell);
    auto* titles = new QVBoxLayout;
    mStyleNameTextView = label();
    QFont bold = mStyleNameTextView->font();
    bold.setBold(true);
    mStyleNameTextView->setFont(bold);
    // The name field sends nameFieldAction: when edited and starts renaming on a double click
    // through the filter.
    mStyleNameTextView->setTarget(this);
    mStyleNameTextView->setAction(QStringLiteral("nameFieldAction:"));
    mStyleNameTextView->installEventFilter(new NameDoubleClickFilter(this, mStyleNameTextView));
    titles->addWidget(mStyleNameTextView);
    // A long name or library line is shortened in its middle and shown whole in its tool tip.
    mStyleNameTextView->cell()->setLineBreakMode(pf::LineBreakByTruncatingMiddle);
    mLibraryInfoTextView = label();
    mLibraryInfoTextView->cell()->setLineBreakMode(pf::LineBreakByTruncatingMiddle);
    titles->addWidget(mLibraryInfoTextView);
    auto* icons = new QHBoxLayout;
    // Builds the three 16-by-16 state icons in one loop by writing through pointers to their
    // outlets.
    for (QPointer<pf::ImageView>* icon : {&mEditableIconView, &mSharedIconView, &mLockedLibraryIconView}) {
        *icon = new pf::ImageView;
        (*icon)->setFixedSize(16, 16);
        icons->addWidget(*icon);
    }
    // The locked-library icon is drawn once here; the editable and shared icons are redrawn by
    // setLocked and setStyleSharable.
    setStateIcon(mLockedLibraryIconView, QStringLiteral("VNST_locked-library"), nullptr);
    mLockedLibraryIconView->setToolTip(tr("The style's collection cannot be changed"));
    icons->addStretch(1);
    titles->addLayout(icons);
    header->addLayout(titles, 1);
    column->addLayout(header);

    auto* checks = new QHBoxLayout;
    mEditableCheckbox = checkBox(tr("Editable"), this, QStringLiteral("editableAction:"));
    mSharedCheckbox = checkBox(tr("Shared"), this, QStringLiteral("sharedAction:"));
    mEditableCheckbox->setMinimumWidth(96);
    mSharedCheckbox->setMinimumWidth(90);
    checks->addWidget(mEditableCheckbox);
    checks->addWidget(mSharedCheckbox);
    checks->addStretch(1);
    column->addLayout(checks);

    auto* opacityRow = new QHBoxLayout;
    opacityRow->addWidget(label(tr("Opacity:")));
    // The text field shows two decimals. The stepper moves in steps of 0.05 within 0 to 1, and
    // both send masterOpacityAction:.
    mMasterOpacityTextField = numberField(this, QStringLiteral("masterOpacityAction:"), decimalFormatter(2));
    mMasterOpacityStepper = stepper(this, QStringLiteral("masterOpacityAction:"), 0.05, 0.0, 1.0);
    opacityRow->addWidget(mMasterOpacityTextField);
    opacityRow->addWidget(mMasterOpacityStepper);
    opacityRow->addStretch(1);
    column->addLayout(opacityRow);

    auto* buttons = new QHBoxLayout;
    mResetButton =
        pushButton(tr("Reset"), this, QStringLiteral("resetStyleAction:"), tr("Give the selection the default style"));
    mCloneButton = pushButton(tr("Clone"), this, QStringLiteral("cloneStyleAction:"),
                              tr("Give the selection a copy of its style"));
    buttons->addWidget(mResetButton);
    buttons->addWidget(mCloneButton);
    // Both menus are built up front; the pull-down's menu is chosen once here from the adornments
    // default.
    mComponentMenu = makeComponentMenu(true);
    mNoAdornmentsMenu = makeComponentMenu(false);
    mComponentMenuPopUp = new pf::PopUpButton(nullptr, true);
    mComponentMenuPopUp->setMenu(styleEditorShowsAdornments() ? mComponentMenu : mNoAdornmentsMenu);
    // Pull-downs titled by a sign: as wide as that and their arrows, so that the row fits
    // the sidebar's narrowest width beside Reset and Clone.
    fitWidthTo(mComponentMenuPopUp, QStringLiteral("+"));
    mComponentMenuPopUp->setFixedHeight(22);
    mComponentMenuPopUp->setToolTip(tr("Add a component to the style"));
    buttons->addWidget(mComponentMenuPopUp);
    // The libraries submenu must exist before makeActionMenu, which attaches this same menu
    // object.
    mUserLibrariesListMenu = pf::Menu::make(tr("Default Collection"));
    populateMenuOfUserLibraries(mUserLibrariesListMenu.get());
    mActionMenuPopUp = new pf::PopUpButton(nullptr, true);
    mActionMenuPopUp->setMenu(makeActionMenu());
    mActionMenuPopUp->setMinimumWidth(40);
    mActionMenuPopUp->setFixedHeight(22);
    buttons->addWidget(mActionMenuPopUp);
    buttons->addStretch(1);
    column->addLayout(buttons);

    // The stack sits in a resizable scroll area. fitStackToContent raises its minimum height, and
    // that is what makes the area scroll once the panes outgrow it.
    mStyleComponentStackView = new RVCollapsibleContainerView(QRectF(0, 0, 260, 20));
    mStyleComponentStackView->awakeFromNib();
    mStyleComponentStackView->setDelegate(this);
    mStyleComponentStackView->setBackgroundColour(VNQLWindowBackgroundColour());
    mStyleComponentStackView->setAllowsDragsFromOtherViews(true);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(mStyleComponentStackView);
    column->addWidget(scroll, 1);

    // The Shared controls follow the global sharing switch, and styleSharingChanged keeps them in
    // step. The locked-library icon stays hidden until buildUIForStyle finds a library that
    // refuses changes.
    mSharedCheckbox->setVisible(PWStyle::styleSharingEnabled());
    mSharedIconView->setVisible(PWStyle::styleSharingEnabled());
    mLockedLibraryIconView->setHidden(true);
    setView(root);
}

// Items follow the order of tags, skipping the adornment tags when withAdornments is false. A
// title is the renderer's displayName, or else the class name when creation throws or does not
// yield a rasterizer, or else the tag's digits when no class answers the tag. Each item carries
// its tag so that addComponentWithTagOfSenderAction: can tell which component was picked.
pf::Ref<pf::Menu> VNQLStyleEditorController::makeComponentMenu(bool withAdornments)
{
    pf::Ref<pf::Menu> menu = pf::Menu::make(tr("Add Component"));
    // The pull-down's first item is its title.
    menu->addItem(pf::MenuItem::make(QStringLiteral("+")));
    static const QList<qint64> tags = {0, 1, 16, 9,  22, 12, 6, 7,  11, 13, 18, 17,
                                       8, 3, 5,  14, 15, 19, 2, 10, 4,  20, 21, 26};
    static const QList<qint64> adornments = {3, 5, 8};
    for (qint64 tag : tags) {
        if (!withAdornments && adornments.contains(tag))
            continue;
        const pf::Class* cls = componentClassForStyleComponentTag(tag);
        QString title = cls ? cls->name() : QString::number(tag);
        if (cls) {
            try {
                if (auto renderer = std::dynamic_pointer_cast<PWRasterizer>(cls->create()))
                    title = renderer->displayName();
            } catch (const pf::Exception&) {
            }
        }
        pf::Ref<pf::MenuItem> item = pf::MenuItem::make(title, QStringLiteral("addComponentWithTagOfSenderAction:"));
        item->setTag(int(tag));
        item->setTarget(this);
        menu->addItem(item);
    }
    return menu;
}

pf::Ref<pf::Menu> VNQLStyleEditorController::makeActionMenu()
{
    pf::Ref<pf::Menu> menu = pf::Menu::make(tr("Style"));
    // The gear item comes first because a pull-down's first item serves as its title.
    menu->addItem(pf::MenuItem::make(QStringLiteral("\u2699")));
    auto add = [&](const QString& title, const char* action) {
        pf::Ref<pf::MenuItem> item = pf::MenuItem::make(title, QString::fromLatin1(action));
        item->setTarget(this);
        menu->addItem(item);
        return item;
    };
    add(tr("Rename Style"), "renameAction:");
    add(tr("Paste Component"), "pasteComponentAction:");
    menu->addItem(pf::MenuItem::separator());
    add(tr("Reset Style"), "resetStyleAction:");
    add(tr("Clone Style"), "cloneStyleAction:");
    menu->addItem(pf::MenuItem::separator());
    add(tr("Add to Library"), "addToLibraryAction:");
    add(tr("Show in Library"), "revealInLibraryAction:");
    // The submenu is mUserLibrariesListMenu itself, so populateMenuOfUserLibraries refreshes the
    // action menu too.
    pf::Ref<pf::MenuItem> libraries = pf::MenuItem::make(tr("Default Collection"));
    libraries->setSubmenu(mUserLibrariesListMenu);
    menu->addItem(libraries);
    add(tr("Reset Style Numbering"), "resetStyleNumberingAction:");
    menu->addItem(pf::MenuItem::separator());
    add(tr("Collapse All"), "collapseAllAction:");
    add(tr("Expand All"), "expandAllAction:");
    add(tr("Show Drawing Units"), "toggleDrawingUnitsDisplayAction:");
    menu->addItem(pf::MenuItem::separator());
    add(tr("Style Editor Help"), "styleEditorHelpAction:");
    return menu;
}

// Rebuilds the menu from scratch. Each item carries its library as represented object for
// defaultLibrarySelectAction:, and null is ignored.
void VNQLStyleEditorController::populateMenuOfUserLibraries(pf::Menu* menu)
{
    if (!menu)
        return;
    menu->removeAllItems();
    for (const pf::Ref<PWXLibrary>& library : PWXLibrary::userLibraries()) {
        pf::Ref<pf::MenuItem> item = pf::MenuItem::make(library->name(), QStringLiteral("defaultLibrarySelectAction:"));
        item->setTarget(this);
        item->setRepresentedObject(pf::toVariant(library));
        menu->addItem(item);
    }
}

void VNQLStyleEditorController::libraryContentChanged(const pf::Notification&)
{
    populateMenuOfUserLibraries(mUserLibrariesListMenu.get());
}

// keep receives the name even when the view is null, so the remembered icon name stays correct
// before the views exist.
void VNQLStyleEditorController::setStateIcon(pf::ImageView* view, const QString& name, QString* keep)
{
    if (keep)
        *keep = name;
    if (view)
        view->setImage(stateIconNamed(name));
}

void VNQLStyleEditorController::showStyleInPreview(const pf::Ref<PWStyle>& style)
{
    if (mStylePreviewImageWell)
        mStylePreviewImageWell->setStyle(style);
}

// --- Drawing and selection ---------------------------------------------------------------------

PWDrawing* VNQLStyleEditorController::drawing() const
{
    // mDrawing is weak, so this returns null once the drawing is gone, and callers must check for
    // that.
    return mDrawing.lock().get();
}

void VNQLStyleEditorController::setDrawing(const pf::Ref<PWDrawing>& drawing)
{
    pf::NotificationCenter& center = pf::NotificationCenter::defaultCenter();
    // The old drawing's three observations go before switching. The selection observation was
    // registered for any sender, so it is removed by name alone.
    if (PWDrawing* old = this->drawing()) {
        center.removeObserver(this, kPWDrawingActiveLayerDidChange, old);
        center.removeObserver(this, kPWLayerSelectionDidChange);
        center.removeObserver(this, kPWDrawingUnitsDidChangeNotification, old);
    }
    mDrawing = drawing;
    if (drawing)
        observeDrawing(drawing.get());
    // Re-applies units only once the view exists; before that, loadView applies the stored choice.
    if (isViewLoaded())
        setShowsDrawingUnits(m_displaysDrawingUnits);
}

void VNQLStyleEditorController::observeDrawing(PWDrawing* drawing)
{
    pf::NotificationCenter& center = pf::NotificationCenter::defaultCenter();
    center.addObserver(
        this, [this](const pf::Notification& n) { activeLayerChanged(n); }, kPWDrawingActiveLayerDidChange, drawing);
    center.addObserver(
        this, [this](const pf::Notification& n) { selectionChanged(n); }, kPWLayerSelectionDidChange, nullptr);
    center.addObserver(
        this, [this](const pf::Notification& n) { drawingUnitsChanged(n); }, kPWDrawingUnitsDidChangeNotification,
        drawing);
}

// Selection notices arrive from any layer. Only an object drawing layer whose selection is shown
// is used, and setSelectionFromLayer then drops layers of other drawings.
void VNQLStyleEditorController::selectionChanged(const pf::Notification& notification)
{
    // A layer whose selection is hidden (an inactive layer) offers nothing to edit.
    if (auto* layer = dynamic_cast<PWObjectDrawingLayer*>(notification.object); layer && layer->selectionIsShown())
        setSelectionFromLayer(layer);
}

void VNQLStyleEditorController::activeLayerChanged(const pf::Notification& notification)
{
    // Only notices from this drawing count. When the new active layer is not an object layer and
    // inactive selections are hidden, an empty selection is scheduled.
    PWDrawing* current = drawing();
    if (!current || notification.object != current)
        return;
    if (auto* layer = dynamic_cast<PWObjectDrawingLayer*>(current->activeLayer().get()))
        setSelectionFromLayer(layer);
    else if (!PWObjectDrawingLayer::selectionIsShownWhenInactive())
        showSelectionLater({}); // the old layer's selection is hidden now
}

// A layer of another drawing, or any layer when no drawing is set, is ignored.
void VNQLStyleEditorController::setSelectionFromLayer(PWObjectDrawingLayer* layer)
{
    PF_ASSERT(layer, "require layer to be valid");
    if (!drawing() || layer->drawing() != drawing())
        return;
    // The layer's selection is listed when it is shown: a burst of changes (each step of a
    // rubber band) lists many thousands of objects once, not once a step.
    const std::weak_ptr<PWObjectDrawingLayer> held =
        std::static_pointer_cast<PWObjectDrawingLayer>(layer->weak_from_this().lock());
    // Without a shared owner, weak_from_this gives nothing to hold, so the selection is copied now
    // instead of when the block runs.
    if (held.expired()) {
        showSelectionLater(layer->selection()); // a layer no reference holds
        return;
    }
    showSelectionLaterFrom([held] {
        const pf::Ref<PWObjectDrawingLayer> shown = held.lock();
        return shown ? shown->selection() : QList<pf::Ref<PWDrawableObject>>();
    });
}

void VNQLStyleEditorController::showSelectionLater(const QList<pf::Ref<PWDrawableObject>>& objects)
{
    showSelectionLaterFrom([objects] { return objects; });
}

// Each call cancels the pending block, so three selection changes in one turn call setSelection
// once, with the last source's list.
void VNQLStyleEditorController::showSelectionLaterFrom(std::function<QList<pf::Ref<PWDrawableObject>>()> objects)
{
    // A burst of selection changes shows the last one, once, on the next turn.
    if (m_pendingSelection)
        pf::RunLoop::main().cancel(m_pendingSelection);
    const std::weak_ptr<void> alive = livenessToken();
    m_pendingSelection = pf::RunLoop::main().perform(
        [this, alive, objects = std::move(objects)] {
            if (alive.expired())
                return;
            m_pendingSelection = 0;
            setSelection(objects());
        },
        0);
}

namespace {
// Compares two lists by object identity, ignoring order: [a, b] and [b, a] match, while lists of
// different lengths never do.
bool sameMembers(const QList<pf::Ref<PWDrawableObject>>& a, const QList<pf::Ref<PWDrawableObject>>& b)
{
    if (a.size() != b.size())
        return false;
    QSet<const PWDrawableObject*> set;
    for (const auto& object : a)
        set.insert(object.get());
    for (const auto& object : b)
        if (!set.contains(object.get()))
            return false;
    return true;
}

// The objects' styles, each once, in the order of the objects.
QList<pf::Ref<PWStyle>> distinctStyles(const QList<pf::Ref<PWDrawableObject>>& objects)
{
    // Styles are compared by pointer; objects without a style contribute nothing. For example,
    // objects styled A, B, A give [A, B].
    QList<pf::Ref<PWStyle>> styles;
    QSet<const PWStyle*> seen;
    for (const pf::Ref<PWDrawableObject>& object : objects) {
        pf::Ref<PWStyle> style = object->style();
        if (style && !seen.contains(style.get())) {
            seen.insert(style.get());
            styles.append(style);
        }
    }
    return styles;
}
} // namespace

// A selection with the same members as the cached one does nothing. m_hasSelectionCache tells a
// first empty selection apart from a repeated one. Otherwise the "style" observations move to the
// new objects, the symbols among them are kept for styleIsSymbolMasters, and the distinct styles
// become the content.
void VNQLStyleEditorController::setSelection(const QList<pf::Ref<PWDrawableObject>>& objects)
{
    if (m_hasSelectionCache && sameMembers(objects, mSelectionCache))
        return;
    m_selectionStyleObservation.stopObservingAll();
    mSelectionCache = objects;
    m_hasSelectionCache = true;
    m_selectedSymbols.clear();
    for (const pf::Ref<PWDrawableObject>& object : objects) {
        m_selectionStyleObservation.observe(*object);
        if (auto* symbol = dynamic_cast<PWXSymbol*>(object.get()))
            m_selectedSymbols.append(symbol);
    }
    mSelectedStyleSet = distinctStyles(objects);
    setContent(mSelectedStyleSet);
}

// Used when a selected object's style changes: it rereads the styles but keeps the observations
// and the symbol list.
void VNQLStyleEditorController::setContentFromSelectedStyles()
{
    mSelectedStyleSet = distinctStyles(mSelectionCache);
    setContent(mSelectedStyleSet);
}

// Ignored unless the tab is in the main window. Bursts are coalesced into one block that shows the
// history's current style, if there is one, as the sole content.
void VNQLStyleEditorController::toolStyleChanged(const pf::Notification&)
{
    if (!isInMainWindow())
        return;
    if (m_pendingToolStyle)
        pf::RunLoop::main().cancel(m_pendingToolStyle);
    const std::weak_ptr<void> alive = livenessToken();
    m_pendingToolStyle = pf::RunLoop::main().perform(
        [this, alive] {
            if (alive.expired())
                return;
            m_pendingToolStyle = 0;
            if (pf::Ref<PWStyle> current = PWStyleHistory::currentStyle())
                setContent({current});
        },
        0);
}

// The view is already loaded at this point, so the non-const view() only fetches it. A pf::Window
// answers isMainWindow; any other window falls back to being the active one.
bool VNQLStyleEditorController::isInMainWindow() const
{
    if (!isViewLoaded())
        return false;
    auto* self = const_cast<VNQLStyleEditorController*>(this);
    QWidget* window = self->view()->window();
    if (auto* pfWindow = qobject_cast<pf::Window*>(window))
        return pfWindow->isMainWindow();
    return window && window->isActiveWindow();
}

// --- Content ------------------------------------------------------------------------------------

pf::Ref<PWStyle> VNQLStyleEditorController::style() const
{
    // Null whenever zero or several styles are shown, so everything keyed on style() acts only for
    // a single style.
    return mStyleList.size() == 1 ? mStyleList.last() : nullptr;
}

bool VNQLStyleEditorController::styleIsLocked() const
{
    pf::Ref<PWStyle> shown = style();
    return shown && shown->locked();
}

// An empty list is ignored and the previous content stays. The old single style stops being
// observed; when several styles were shown, style() is null and the stop does nothing. For
// example, two styles tear the stack down, disable the header and then show Multiple Styles.
void VNQLStyleEditorController::setContent(const QList<pf::Ref<PWStyle>>& styles)
{
    if (styles.isEmpty())
        return;
    if (!isViewLoaded())
        view();
    stopObserving(style());
    mStyleList = styles;
    if (styles.size() == 1) {
        buildUIForStyle(styles.first());
        // Observation starts after the build; its initial callbacks refill the header without
        // rebuilding, because setRenderList checks m_startingObservation.
        startObserving(styles.first());
    } else {
        tearDownUIIfNeeded();
        setStatesForNilContent();
        multipleStylesSelected();
    }
}

QList<VNQLStyleComponentController*> VNQLStyleEditorController::subcontrollers() const
{
    QList<VNQLStyleComponentController*> list;
    for (const auto& pane : mSubControllers)
        list.append(pane.get());
    return list;
}

// The tool tip repeats the text so that a middle-truncated name or library line can be read whole.
void VNQLStyleEditorController::showHeaderText(pf::TextField* field, const QString& text)
{
    if (!field)
        return;
    field->setStringValue(text);
    field->setToolTip(text);
}

// Clears the preview and the texts, hides the locked-library icon and disables every header
// control.
void VNQLStyleEditorController::setStatesForNilContent()
{
    showStyleInPreview(nullptr);
    if (mLockedLibraryIconView)
        mLockedLibraryIconView->setHidden(true);
    for (QWidget* control : std::initializer_list<QWidget*>{
             mEditableCheckbox, mEditableIconView, mSharedCheckbox, mSharedIconView, mResetButton, mCloneButton,
             mMasterOpacityStepper, mMasterOpacityTextField, mActionMenuPopUp, mComponentMenuPopUp})
        if (control)
            VNQLStyleComponentController::setControlEnabled(control, false);
    if (mStyleNameTextView)
        showHeaderText(mStyleNameTextView, QString());
    if (mLibraryInfoTextView)
        showHeaderText(mLibraryInfoTextView, QString());
}

// Also reached from observeValueForKeyPath when the shown styles disagree. Reset is re-enabled
// here after setStatesForNilContent disabled it, so the selection can still be given the default
// style.
void VNQLStyleEditorController::multipleStylesSelected()
{
    if (mStyleNameTextView)
        showHeaderText(mStyleNameTextView, tr("Multiple Styles"));
    if (mLibraryInfoTextView)
        showHeaderText(mLibraryInfoTextView, tr("Simplify the selection to edit the style"));
    for (QWidget* control :
         std::initializer_list<QWidget*>{mSharedCheckbox, mSharedIconView, mEditableCheckbox, mEditableIconView})
        if (control)
            VNQLStyleComponentController::setControlEnabled(control, false);
    if (mResetButton)
        mResetButton->setEnabled(true);
    if (mLockedLibraryIconView)
        mLockedLibraryIconView->setHidden(true);
}

// Searches only the factory and user groups, unlike the header line in buildUIForStyle, which
// searches without naming groups. Returns null when no single style is shown.
pf::Ref<PWXLibrary> VNQLStyleEditorController::styleLibrary() const
{
    pf::Ref<PWStyle> shown = style();
    if (!shown)
        return nullptr;
    return PWXLibrary::libraryContainingItemWithUniqueID(
        shown->uniqueKey(), {PWXLibraryGroup::kFactoryGroupName, PWXLibraryGroup::kUserGroupName});
}

// True when some selected symbol that does not use a local style draws with the shown style; false
// with no single style.
bool VNQLStyleEditorController::styleIsSymbolMasters() const
{
    pf::Ref<PWStyle> shown = style();
    if (!shown)
        return false;
    return std::any_of(m_selectedSymbols.cbegin(), m_selectedSymbols.cend(), [&](const PWXSymbol* instance) {
        return !instance->usesLocalStyle() && instance->style() == shown;
    });
}

// A style found in no library counts as not locked.
bool VNQLStyleEditorController::styleInLockedLibrary() const
{
    pf::Ref<PWXLibrary> library = styleLibrary();
    return library && !library->allowsContentChanges();
}
