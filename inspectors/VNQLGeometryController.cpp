/*
 * The Geometry tab: it owns a fixed set of sub-panes keyed by class name, plus three keyed panes
 * for arranging, boolean operations and alignment. It acts as the panes' data source or delegate,
 * and shows in a collapsible stack only the panes that suit the current selection. observeDrawing
 * subscribes to active-layer, selection, slice-selection and unit notifications, and each
 * selection change funnels into setSelectedObjects. That method caches the selection, finds its
 * highest common class and reinstalls panes along that class's hierarchy; the panes then read the
 * selection back through selectedContentForObjectController. The units mode is kept in user
 * defaults and turned into a shared length formatter, whose replacement is posted as a
 * notification.
 */
#include "inspectors/VNQLGeometryController.h"

#include "inspectors/VNQLPaneControls.h"
#include "inspectors/VNQL_AlignDistributeController.h"
#include "inspectors/VNQL_BooleanOpsViewController.h"
#include "inspectors/VNQL_PWArcPathController.h"
#include "inspectors/VNQL_PWDrawableObjectController.h"
#include "inspectors/VNQL_PWDrawablePathController.h"
#include "inspectors/VNQL_PWImageShapeController.h"
#include "inspectors/VNQL_PWRegularPolygonPathController.h"
#include "inspectors/VNQL_PWRoundRectShapeController.h"
#include "inspectors/VNQL_PWXSliceController.h"
#include "inspectors/VNQL_ZArrangerViewController.h"

#include "app/RVCartavelDocument.h"
#include "app/RVCommonClassFinder.h"
#include "drawing/PWXSlice.h"
#include "drawing/VNQLSlicesLayer.h"
#include "frameworks/measurement/RVUnitLength.h"
#include "frameworks/penwork/drawables/PWArcPath.h"
#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "frameworks/penwork/drawables/PWRegularPolygonPath.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/support/RVLog.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Variant.h"
#include "platform/ui/Button.h"
#include "platform/ui/HelpManager.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/PopUpButton.h"
#include "platform/ui/TextField.h"
#include "platform/ui/UserInterfaceItem.h"
#include "platform/ui/Window.h"
#include "widgets/LengthFormatter.h"
#include "widgets/RVCollapsibleContainerView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

PF_DEFINE_CLASS(VNQLGeometryController, VNQLTabContentViewController)
{
    using C = VNQLGeometryController;
    // Registered by hand because the argument arrives as a variant list: its first element is cast
    // to PWDrawing, and the call answers an empty variant.
    b.method("setDrawing:", std::function<QVariant(C&, const QVariantList&)>([](C& self, const QVariantList& args) {
                 self.setDrawing(pf::objectCast<PWDrawing>(args.value(0)));
                 return QVariant();
             }));
    // These selector names are the strings loadView gives the controls as actions and
    // validateUserInterfaceItem compares against, so they must stay in step.
    b.method("displayUnitsAction:", &C::displayUnitsAction);
    b.method("percentDisplayAction:", &C::percentDisplayAction);
    b.method("renameAction:", &C::renameAction);
    b.method("geometryControllerHelpAction:", &C::geometryControllerHelpAction);
    b.method("nameFieldAction:", &C::nameFieldAction);
}

namespace {

// Translates in the "VNQLGeometryController" context, so each string here has that context,
// whatever class calls it.
QString tr(const char* text)
{
    return QCoreApplication::translate("VNQLGeometryController", text);
}

const QString kDrawableKey = QStringLiteral("PWDrawableObject");
// These three keys are not matched against the selection's classes; their panes are installed only
// by installViewsForPseudoClasses.
const QString kArrangerKey = QStringLiteral("VNQL_Arranger");
const QString kBooleansKey = QStringLiteral("VNQL_Booleans");
const QString kAlignmentKey = QStringLiteral("VNQL_Alignment");

// Starts renaming on a double click on the name line.
class NameDoubleClickFilter : public QObject {
public:
    NameDoubleClickFilter(VNQLGeometryController* controller, QObject* parent)
        : QObject(parent), m_controller(controller)
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only a double click outside renaming mode is taken, and it is consumed so the label does
        // not also act on it; every other event passes through unchanged.
        if (event->type() == QEvent::MouseButtonDblClick && m_controller && !m_controller->renamingModeActive()) {
            m_controller->renameAction({});
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    VNQLGeometryController* m_controller;
};

// Draws the 20 by 20 tab icon: an antialiased outlined square overlapping a circle, on a
// transparent background.
QImage geometryIcon()
{
    constexpr int kSide = 20;
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(90, 90, 90), 1.4));
    painter.drawRect(QRectF(2.5, 6.5, 10, 10));
    painter.drawEllipse(QRectF(8.5, 2.5, 9, 9));
    return image;
}

// The pointers are borrowed and stay valid only while the caller still holds the list of
// references.
QList<const pf::Reflective*> reflectives(const QList<pf::Ref<pf::Object>>& objects)
{
    QList<const pf::Reflective*> list;
    for (const pf::Ref<pf::Object>& object : objects)
        list.append(object.get());
    return list;
}

// Widens a list of typed references to plain object references, as setSelectedObjects expects for
// slice selections.
template <class T>
QList<pf::Ref<pf::Object>> asObjects(const QList<pf::Ref<T>>& list)
{
    QList<pf::Ref<pf::Object>> objects;
    for (const pf::Ref<T>& item : list)
        objects.append(item);
    return objects;
}

// Compares as sets, ignoring order: [A, B] and [B, A] are the same. Sizes are checked first, and
// two lists sharing one buffer are equal at once, without building the set.
bool sameObjects(const QList<pf::Ref<pf::Object>>& a, const QList<pf::Ref<pf::Object>>& b)
{
    if (a.size() != b.size())
        return false;
    if (a.constData() == b.constData())
        return true; // one list, shared
    QSet<const pf::Object*> set;
    for (const auto& object : a)
        set.insert(object.get());
    for (const auto& object : b)
        if (!set.contains(object.get()))
            return false;
    return true;
}

} // namespace

// An empty nib name falls back to kTabIdentifier.
VNQLGeometryController::VNQLGeometryController(const QString& nibName)
    : VNQLTabContentViewController(nibName.isEmpty() ? kTabIdentifier : nibName)
{
    setTitle(tr("Geometry"));
    setTabIcon(geometryIcon());
    setTabTooltip(tr("Geometry"));

    // mSubcontrollerOrder keeps the insertion order, which QHash does not, and every loop that
    // installs or unloads panes walks that order.
    auto add = [this](const QString& key, const pf::Ref<pf::ViewController>& controller) {
        mSubcontrollers.insert(key, controller);
        mSubcontrollerOrder.append(key);
    };
    add(kDrawableKey, std::make_shared<VNQL_PWDrawableObjectController>());
    add(QStringLiteral("PWRoundRectShape"), std::make_shared<VNQL_PWRoundRectShapeController>());
    add(QStringLiteral("PWRegularPolygonPath"), std::make_shared<VNQL_PWRegularPolygonPathController>());
    add(QStringLiteral("PWArcPath"), std::make_shared<VNQL_PWArcPathController>());
    add(QStringLiteral("PWImageShape"), std::make_shared<VNQL_PWImageShapeController>());
    add(QStringLiteral("PWDrawablePath"), std::make_shared<VNQL_PWDrawablePathController>());
    add(QStringLiteral("PWXSlice"), std::make_shared<VNQL_PWXSliceController>());
    add(kArrangerKey, std::make_shared<VNQL_ZArrangerViewController>());
    add(kBooleansKey, std::make_shared<VNQL_BooleanOpsViewController>());
    add(kAlignmentKey, std::make_shared<VNQL_AlignDistributeController>());
    // The object panes read their content from this tab; the others ask it as their delegate.
    for (const QString& key : std::as_const(mSubcontrollerOrder)) {
        const pf::Ref<pf::ViewController>& controller = mSubcontrollers.value(key);
        // Object panes take this tab as their data source; the arranging, boolean and alignment
        // panes take it as their delegate instead.
        if (auto* pane = dynamic_cast<VNQLGenericObjectController*>(controller.get()))
            pane->setDataSource(this);
        else if (auto* arrange = dynamic_cast<VNQLSelectionPane*>(controller.get()))
            arrange->setDelegate(this);
    }
    // The stored mode is clamped: any value outside kPoints through kConvertedUnits falls back to
    // kPoints.
    m_drawingUnitsMode = int(pf::UserDefaults::standard().integerForKey(kVNQLGeometryControllerUseDrawingUnits));
    if (m_drawingUnitsMode < kPoints || m_drawingUnitsMode > kConvertedUnits)
        m_drawingUnitsMode = kPoints;
    // No drawing is attached yet, so this first formatter is always in points, whatever mode was
    // read.
    m_drawingUnitsFormatter = makeFormatterForDisplayUnitsOption(m_drawingUnitsMode);
}

VNQLGeometryController::~VNQLGeometryController()
{
    // Panes are detached first so that none keeps a data-source or delegate pointer to this
    // controller. Resetting the formatter posts its change notification one last time.
    detachPanes();
    pf::NotificationCenter::defaultCenter().removeObserver(this);
    mDrawing.reset();
    setDrawingUnitsFormatter(nullptr);
}

void VNQLGeometryController::detachPanes()
{
    for (const pf::Ref<pf::ViewController>& controller : std::as_const(mSubcontrollers)) {
        if (auto* pane = dynamic_cast<VNQLGenericObjectController*>(controller.get()))
            pane->setDataSource(nullptr);
        if (auto* drawable = dynamic_cast<VNQL_PWDrawableObjectController*>(controller.get()))
            drawable->setGeometryController(nullptr);
        if (auto* arrange = dynamic_cast<VNQLSelectionPane*>(controller.get()))
            arrange->setDelegate(nullptr);
    }
}

// View

void VNQLGeometryController::loadView()
{
    auto* root = new pf::View;
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(4, 6, 4, 6);
    column->setSpacing(4);

    mTypeNameLabel = VNQLPaneControls::label();
    QFont bold = mTypeNameLabel->font();
    bold.setBold(true);
    mTypeNameLabel->setFont(bold);
    // The filter is parented to the label, so it is deleted along with it.
    mTypeNameLabel->installEventFilter(new NameDoubleClickFilter(this, mTypeNameLabel));
    column->addWidget(mTypeNameLabel);
    mAuxiliaryInfoLabel = VNQLPaneControls::label();
    column->addWidget(mAuxiliaryInfoLabel);

    auto* unitsRow = new QVBoxLayout;
    mDrawingUnitsPopUp = new pf::PopUpButton;
    const QList<std::pair<QString, int>> items = {
        {tr("Points"), kPoints}, {tr("Drawing Units"), kDrawingUnits}, {tr("Converted Units"), kConvertedUnits}};
    // Each item's tag is the mode constant, so selectItemWithTag and displayUnitsAction map items
    // and modes directly.
    for (const auto& [title, tag] : items)
        mDrawingUnitsPopUp->addItemWithTitle(title)->setTag(tag);
    mDrawingUnitsPopUp->setTarget(this);
    mDrawingUnitsPopUp->setAction(QStringLiteral("displayUnitsAction:"));
    mDrawingUnitsPopUp->selectItemWithTag(m_drawingUnitsMode);
    mDrawingUnitsPopUp->setFixedHeight(22);
    mDrawingUnitsPopUp->setMinimumWidth(150);
    unitsRow->addWidget(mDrawingUnitsPopUp);
    mPercentCheckbox = VNQLPaneControls::checkBox(tr("Percentages"), this, QStringLiteral("percentDisplayAction:"));
    auto* percentRow = new QHBoxLayout;
    percentRow->addWidget(mPercentCheckbox, 1);
    pf::Button* help = VNQLPaneControls::pushButton(QStringLiteral("?"), this,
                                                    QStringLiteral("geometryControllerHelpAction:"), tr("Help"));
    help->setFixedWidth(28);
    percentRow->addWidget(help);
    unitsRow->addLayout(percentRow);
    column->addLayout(unitsRow);

    mGeometryViewStack = new RVCollapsibleContainerView(QRectF(0, 0, 260, 20));
    mGeometryViewStack->setTitle(tr("Geometry"));
    // The stack fills the scroll area's height, its panes only the height they need: below
    // them it paints the background, or panes taken out when the selection changes (Shift-
    // clicking objects out of it) would stay on the screen under the ones that remain.
    mGeometryViewStack->setAttribute(Qt::WA_NoSystemBackground, false);
    mGeometryViewStack->setAutoFillBackground(true);
    auto* scroll = new QScrollArea;
    // Scrolled with the wheel: Tab goes from field to field, never to the area round them.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(mGeometryViewStack);
    column->addWidget(scroll, 1);
    setView(root);
}

// Drawing and notifications

PWDrawing* VNQLGeometryController::drawing() const
{
    // mDrawing is weak, so this answers null once the drawing is gone.
    return mDrawing.lock().get();
}

void VNQLGeometryController::setDrawing(const pf::Ref<PWDrawing>& drawing)
{
    // Drops every observation of the old drawing. Clearing the cache keeps setSelectedObjects from
    // skipping the first selection of the new drawing as unchanged.
    pf::NotificationCenter::defaultCenter().removeObserver(this);
    mDrawing = drawing;
    m_selectionCache.clear();
    m_hasSelectionCache = false;
    if (drawing)
        observeDrawing(drawing.get());
    pf::Ref<pf::Object> owner = drawing ? drawing->owner() : nullptr;
    // Syncs the units mode from the owning document as if its display option had changed; without
    // a drawing the object is null and only the formatter is rebuilt, in points.
    drawingUnitsChanged(pf::Notification{RVCartavelDocument::kDisplayUnitOptionsChangedNotification, owner.get(), {}});
}

void VNQLGeometryController::observeDrawing(PWDrawing* drawing)
{
    pf::NotificationCenter& center = pf::NotificationCenter::defaultCenter();
    // Wraps a member handler into a closure over this; the observations are removed in setDrawing
    // and the destructor.
    auto handler = [this](void (VNQLGeometryController::*method)(const pf::Notification&)) {
        return [this, method](const pf::Notification& notification) { (this->*method)(notification); };
    };
    center.addObserver(this, handler(&VNQLGeometryController::activeLayerChanged), kPWDrawingActiveLayerDidChange,
                       drawing);
    // Selection notifications are taken from any sender, so the handlers check for themselves that
    // the layer belongs to this drawing.
    center.addObserver(this, handler(&VNQLGeometryController::selectionChanged), kPWLayerSelectionDidChange, nullptr);
    center.addObserver(this, handler(&VNQLGeometryController::slicesSelectionChanged),
                       kVNQLSlicesLayerDidChangeSelection, nullptr);
    center.addObserver(this, handler(&VNQLGeometryController::drawingUnitsChanged),
                       kPWDrawingUnitsDidChangeNotification, drawing);
    if (pf::Ref<pf::Object> owner = drawing->owner())
        center.addObserver(this, handler(&VNQLGeometryController::drawingUnitsChanged),
                           RVCartavelDocument::kDisplayUnitOptionsChangedNotification, owner.get());
}

void VNQLGeometryController::activeLayerChanged(const pf::Notification&)
{
    PWDrawing* current = drawing();
    pf::Ref<PWLayer> layer = current ? current->activeLayer() : nullptr;
    // Object layers supply their object count, which lets the arranger and boolean and alignment
    // panes appear. Slice layers pass a total of 0, which keeps them out, and any other layer
    // clears the selection.
    if (auto objects = std::dynamic_pointer_cast<PWObjectDrawingLayer>(layer))
        setSelectedObjects(objects->selectionAsObjects(), objects->countOfObjects());
    else if (auto slices = std::dynamic_pointer_cast<VNQLSlicesLayer>(layer))
        setSelectedObjects(asObjects(slices->selectedSlices()), 0);
    else
        setSelectedObjects({}, 0);
}

void VNQLGeometryController::selectionChanged(const pf::Notification& notification)
{
    auto* layer = dynamic_cast<PWObjectDrawingLayer*>(notification.object);
    // A layer whose selection is hidden (an inactive layer) offers nothing to edit.
    if (!layer || !drawing() || layer->drawing() != drawing() || !layer->selectionIsShown())
        return;
    // The layer's full object count is passed as the total the arranger pane is told about.
    setSelectedObjects(layer->selectionAsObjects(), layer->countOfObjects());
}

void VNQLGeometryController::slicesSelectionChanged(const pf::Notification& notification)
{
    auto* layer = dynamic_cast<VNQLSlicesLayer*>(notification.object);
    // Unlike object layers, a slices layer is not checked for a shown selection.
    if (!layer || !drawing() || layer->drawing() != drawing())
        return;
    setSelectedObjects(asObjects(layer->selectedSlices()), 0);
}

// Showing a selection

const pf::Class* VNQLGeometryController::highestCommonClass() const
{
    const QList<const pf::Reflective*> list = reflectives(m_selectionCache);
    return RVCommonClassFinder::highestCommonClassInArray(&list);
}

void VNQLGeometryController::setSelectedObjects(const QList<pf::Ref<pf::Object>>& objects, qint64 total)
{
    // A notification that brings the same objects, in any order, rebuilds nothing; a change in the
    // total alone is therefore not shown.
    if (m_hasSelectionCache && sameObjects(objects, m_selectionCache))
        return;
    m_selectionCache = objects;
    m_hasSelectionCache = true;
    setNameString({});
    const pf::Class* cls = highestCommonClass();
    // Called even when cls is null, so an empty selection unloads and removes every pane.
    installViewsForHighestCommonClass(cls);
    if (!cls) {
        setNameString({});
        setAuxiliaryInfoString({});
        return;
    }
    // A total of 0, as for slices, installs no arranger, boolean or alignment pane.
    if (total != 0)
        installViewsForPseudoClasses(objects, total);
    // A single object fills the info line from the object itself. Several show a count and a name:
    // three objects of a class named "Oval" give "3 Ovals".
    if (objects.size() < 2) {
        setNeedsInfoUpdate();
    } else {
        QString name = cls->name();
        // A displayName class method overrides the raw class name.
        if (cls->respondsToClassMethod("displayName"))
            name = cls->performClassMethod("displayName").toString();
        setAuxiliaryInfoString(QStringLiteral("%1 %2s").arg(objects.size()).arg(name));
    }
}

void VNQLGeometryController::installViewsForHighestCommonClass(const pf::Class* cls)
{
    RVLog(
        kInfoEvent,
        QStringLiteral("geometry controller installing views for %1").arg(cls ? cls->name() : QStringLiteral("(nil)")));
    QList<const pf::Class*> chain = cls ? cls->hierarchy() : QList<const pf::Class*>();
    std::reverse(chain.begin(), chain.end());
    // Every pane drops its content first, so none keeps observing the old selection while the
    // stack is rebuilt.
    for (const QString& key : std::as_const(mSubcontrollerOrder)) {
        pf::ViewController* controller = mSubcontrollers.value(key).get();
        if (auto* pane = dynamic_cast<VNQLGenericObjectController*>(controller))
            pane->unloadContent();
        else if (auto* other = dynamic_cast<VNQLSelectionPane*>(controller))
            other->unloadContent();
    }
    if (mGeometryViewStack)
        mGeometryViewStack->removeAllContentViews();
    mInstalled.clear();
    fitStackToContent();
    for (const pf::Class* link : chain) {
        // The PWDrawablePath pane is shown only when every selected object is a simple straight
        // line.
        if (link->name() == QLatin1String("PWDrawablePath") && !pathIsSimpleStraightLine())
            continue;
        pf::ViewController* controller = mSubcontrollers.value(link->name()).get();
        auto* pane = dynamic_cast<VNQLGenericObjectController*>(controller);
        // Keys with no GenericObjectController pane are never installed from the class chain.
        if (!pane)
            continue;
        installViewForSubcontroller(pane);
        // The content is dropped and read again on a later turn, after all panes are installed.
        pane->reloadContent();
        if (auto* drawable = dynamic_cast<VNQL_PWDrawableObjectController*>(pane))
            drawable->setGeometryController(this);
    }
}

void VNQLGeometryController::installViewsForPseudoClasses(const QList<pf::Ref<pf::Object>>& objects, qint64 total)
{
    // An exception stops the remaining panes of this block from being installed and is only
    // logged.
    try {
        if (!objects.isEmpty()) {
            auto arranger =
                std::dynamic_pointer_cast<VNQL_ZArrangerViewController>(mSubcontrollers.value(kArrangerKey));
            // The arranger appears for any non-empty selection and is told the layer's total
            // count.
            arranger->setTotalObjectCount(quint64(total));
            installViewForSubcontroller(arranger.get());
        }
        // Boolean operations need two or more selected objects that can take part; alignment needs
        // any two objects.
        if (selectionEligibleForBooleanOps(objects))
            installViewForSubcontroller(mSubcontrollers.value(kBooleansKey).get());
        if (objects.size() >= 2)
            installViewForSubcontroller(mSubcontrollers.value(kAlignmentKey).get());
    } catch (const pf::Exception& exception) {
        RVLog(kInfoEvent,
              QStringLiteral("an exception occurred when installing view controller, ex=%1 ###ignored###")
                  .arg(exception.reason()));
    }
}

void VNQLGeometryController::installViewForSubcontroller(pf::ViewController* controller)
{
    if (!controller)
        return;
    // The controller is recorded as installed even before the stack exists, and selection panes
    // are told they will appear.
    mInstalled.append(controller);
    if (auto* pane = dynamic_cast<VNQLSelectionPane*>(controller))
        pane->viewWillAppear();
    if (!mGeometryViewStack)
        return;
    // Asking for the view loads it if needed; only pf::View views can be hosted.
    if (auto* view = qobject_cast<pf::View*>(controller->view())) {
        mGeometryViewStack->addViewToContent(view);
        // A view taken out of the stack earlier comes back hidden.
        view->show();
        fitStackToContent();
    }
}

void VNQLGeometryController::fitStackToContent()
{
    if (!mGeometryViewStack)
        return;
    // The scroll area sizes the stack to its minimum height, so the stack asks for all its
    // panes' room (below its title bar).
    double bottom = 0;
    for (pf::View* view : mGeometryViewStack->hostedViews())
        bottom = std::max(bottom, view->frame().bottom());
    // For example, panes ending at 180 under a title bar 20 high give a minimum height of 208.
    mGeometryViewStack->setMinimumHeight(int(std::ceil(bottom + mGeometryViewStack->titleBarHeight() + 8)));
}

void VNQLGeometryController::removeViewForSubcontroller(pf::ViewController* controller)
{
    if (!controller)
        return;
    mInstalled.removeAll(controller);
    // The view is not loaded just to take it out again.
    if (mGeometryViewStack && controller->isViewLoaded())
        if (auto* view = qobject_cast<pf::View*>(controller->view()))
            mGeometryViewStack->removeViewFromContent(view);
    fitStackToContent();
}

pf::Ref<pf::ViewController> VNQLGeometryController::subcontrollerForClass(const QString& key) const
{
    return mSubcontrollers.value(key);
}

QList<pf::ViewController*> VNQLGeometryController::installedSubcontrollers() const
{
    return mInstalled;
}

QList<pf::Ref<pf::Object>> VNQLGeometryController::selection()
{
    // Read lazily from the active object layer. When that layer is missing, the cache stays unset
    // and the next call tries again, answering an empty list meanwhile.
    if (!m_hasSelectionCache) {
        PWDrawing* current = drawing();
        auto layer = current ? std::dynamic_pointer_cast<PWObjectDrawingLayer>(current->activeLayer()) : nullptr;
        if (layer) {
            m_selectionCache = layer->selectionAsObjects();
            m_hasSelectionCache = true;
        }
    }
    return m_selectionCache;
}

void VNQLGeometryController::setNeedsInfoUpdate()
{
    const QList<pf::Ref<pf::Object>> objects = selection();
    // The info line changes only for exactly one object. That object's auxiliaryInfoString method
    // is preferred over a property of that name; with neither, the line is cleared.
    if (objects.size() != 1)
        return;
    const pf::Ref<pf::Object>& object = objects.first();
    QString info;
    if (object->respondsTo(QStringLiteral("auxiliaryInfoString")))
        info = object->perform(QStringLiteral("auxiliaryInfoString")).toString();
    else if (object->objClass().property(QStringLiteral("auxiliaryInfoString")))
        info = object->valueForKey(QStringLiteral("auxiliaryInfoString")).toString();
    setAuxiliaryInfoString(info);
}

void VNQLGeometryController::setNameString(const QString& name)
{
    // Loads the view first so the labels exist before they are written.
    if (!isViewLoaded())
        view();
    if (mTypeNameLabel)
        mTypeNameLabel->setStringValue(name);
}

void VNQLGeometryController::setAuxiliaryInfoString(const QString& info)
{
    if (!isViewLoaded())
        view();
    if (mAuxiliaryInfoLabel)
        mAuxiliaryInfoLabel->setStringValue(info);
}

QString VNQLGeometryController::nameString() const
{
    return mTypeNameLabel ? mTypeNameLabel->stringValue() : QString();
}

QString VNQLGeometryController::auxiliaryInfoString() const
{
    return mAuxiliaryInfoLabel ? mAuxiliaryInfoLabel->stringValue() : QString();
}

bool VNQLGeometryController::pathIsSimpleStraightLine()
{
    const QList<pf::Ref<pf::Object>> objects = selection();
    // False for an empty selection or any common class other than exactly PWDrawablePath, and
    // false as soon as one path is not a simple straight line.
    if (objects.isEmpty() || highestCommonClass() != &PWDrawablePath::staticClass())
        return false;
    for (const pf::Ref<pf::Object>& object : objects) {
        auto path = std::dynamic_pointer_cast<PWDrawablePath>(object);
        if (!path || !path->isSimpleStraightLine())
            return false;
    }
    return true;
}

bool VNQLGeometryController::selectionEligibleForBooleanOps(const QList<pf::Ref<pf::Object>>& objects) const
{
    if (objects.size() < 2)
        return false;
    // The count stops at two: the rest of a large selection is not read.
    int combinable = 0;
    for (const pf::Ref<pf::Object>& object : objects) {
        auto* drawable = dynamic_cast<const PWDrawableObject*>(object.get());
        if (drawable && drawable->canPerformBooleanOperation(true) && ++combinable > 1)
            return true;
    }
    return false;
}

// Units

void VNQLGeometryController::drawingUnitsChanged(const pf::Notification& notification)
{
    if (auto* document = dynamic_cast<RVCartavelDocument*>(notification.object)) {
        // Only a document as sender changes the mode, mapping option 0 to drawing units, 1 to
        // points and 2 to converted units; other options keep the current mode. Unlike
        // setDrawingUnitsMode, this writes nothing to user defaults.
        switch (document->unitDisplayOption()) {
        case 0: m_drawingUnitsMode = kDrawingUnits; break;
        case 1: m_drawingUnitsMode = kPoints; break;
        case 2: m_drawingUnitsMode = kConvertedUnits; break;
        default: break;
        }
        if (mDrawingUnitsPopUp)
            mDrawingUnitsPopUp->selectItemWithTag(m_drawingUnitsMode);
    }
    // The formatter is rebuilt for every notification, document or not.
    setDrawingUnitsFormatter(makeFormatterForDisplayUnitsOption(m_drawingUnitsMode));
}

void VNQLGeometryController::mapUnitsChanged(const pf::Notification&)
{
    // Only the converted-units mode depends on these units.
    if (m_drawingUnitsMode == kConvertedUnits)
        setDrawingUnitsFormatter(makeFormatterForDisplayUnitsOption(m_drawingUnitsMode));
}

void VNQLGeometryController::setDrawingUnitsMode(int mode)
{
    // An out-of-range mode is ignored entirely, with nothing stored or shown.
    if (mode < kPoints || mode > kConvertedUnits)
        return;
    m_drawingUnitsMode = mode;
    pf::UserDefaults::standard().setInteger(mode, kVNQLGeometryControllerUseDrawingUnits);
    if (mDrawingUnitsPopUp)
        mDrawingUnitsPopUp->selectItemWithTag(mode);
    setDrawingUnitsFormatter(makeFormatterForDisplayUnitsOption(mode));
}

void VNQLGeometryController::displayUnitsAction(const QVariant& sender)
{
    auto* popUp = qobject_cast<pf::PopUpButton*>(pf::Control::fromSender(sender));
    // The mode comes from a pop-up sender's selected item tag, or else from a numeric variant; any
    // other sender changes nothing.
    if (popUp && popUp->selectedItem())
        setDrawingUnitsMode(int(popUp->selectedItem()->tag()));
    else if (pf::isNumber(sender))
        setDrawingUnitsMode(sender.toInt());
}

std::shared_ptr<pf::NumberFormatter> VNQLGeometryController::makeFormatterForDisplayUnitsOption(int mode) const
{
    // A length formatter: besides numbers in the units shown it reads lengths typed in any unit.
    auto formatter = std::make_shared<LengthFormatter>(2);
    PWDrawing* current = drawing();
    // Without a drawing every mode is shown as points, and current is not used below.
    if (!current)
        mode = kPoints;
    pf::Ref<RVUnitLength> units;
    double pointsPerUnit = 1.0;
    // With a unit of conversionFactorForPoints 72, the multiplier becomes 1/72, so 144 points show
    // as 2.
    if (mode == kDrawingUnits) {
        units = current->units();
        pointsPerUnit = units ? units->conversionFactorForPoints() : 1.0;
    } else if (mode == kConvertedUnits) {
        units = current->delegateConvertedDisplayUnits();
        pointsPerUnit = current->delegateConvertedDisplayMultiplier();
    }
    if (units) {
        formatter->setPositiveSuffix(units->symbol());
        formatter->setNegativeSuffix(units->symbol());
    }
    // A unit of no size would divide by zero: lengths then show in points.
    if (mode != kPoints && std::isfinite(pointsPerUnit) && pointsPerUnit > 0) {
        formatter->setMultiplier(1.0 / pointsPerUnit);
        // The shown number's unit: what a unit typed after a number is converted to.
        if (units && units->conversionFactorForPoints() > 0)
            formatter->setDisplayUnit(units);
    }
    return formatter;
}

void VNQLGeometryController::setDrawingUnitsFormatter(const std::shared_ptr<pf::NumberFormatter>& formatter)
{
    m_drawingUnitsFormatter = formatter;
    // Every replacement is posted with this controller as the object, even a null one from the
    // destructor.
    pf::NotificationCenter::defaultCenter().post(kVNQLGeometryControllerFormatterDidChange, this);
}

void VNQLGeometryController::setPercentDisplay(bool percentages)
{
    m_percentDisplay = percentages;
    if (mPercentCheckbox)
        mPercentCheckbox->setState(percentages ? pf::ControlState::On : pf::ControlState::Off);
    // Only panes that list percentage-capable properties are switched.
    for (const pf::Ref<pf::ViewController>& controller : std::as_const(mSubcontrollers))
        if (auto* pane = dynamic_cast<VNQLGenericObjectController*>(controller.get()))
            if (!pane->propertiesExpressibleAsPercentage().isEmpty())
                pane->setPropertiesExpressibleAsPercentage(percentages);
}

void VNQLGeometryController::percentDisplayAction(const QVariant& sender)
{
    auto* box = qobject_cast<pf::Button*>(pf::Control::fromSender(sender));
    // A non-button sender is read as a boolean variant.
    setPercentDisplay(box ? box->state() == pf::ControlState::On : pf::variantToBool(sender));
}

// Renaming

bool VNQLGeometryController::canRename()
{
    const QList<pf::Ref<pf::Object>> objects = selection();
    // Renaming needs exactly one selected drawable that is not locked.
    if (objects.size() != 1)
        return false;
    auto drawable = std::dynamic_pointer_cast<PWDrawableObject>(objects.first());
    return drawable && !drawable->locked();
}

void VNQLGeometryController::setRenamingMode(bool active)
{
    // Each branch runs only on a real change of state, so repeated calls are no-ops; entering also
    // needs canRename.
    if (active && !m_renamingModeActive && canRename()) {
        if (mTypeNameLabel) {
            mTypeNameLabel->setEditable(true);
            mTypeNameLabel->setSelectable(true);
            mTypeNameLabel->setBezeled(true);
            mTypeNameLabel->setTarget(this);
            mTypeNameLabel->setAction(QStringLiteral("nameFieldAction:"));
            mTypeNameLabel->selectText();
        }
        m_renamingModeActive = true;
    } else if (!active && m_renamingModeActive) {
        if (mTypeNameLabel) {
            mTypeNameLabel->setEditable(false);
            mTypeNameLabel->setSelectable(false);
            mTypeNameLabel->setBezeled(false);
            mTypeNameLabel->setAction(QString());
        }
        m_renamingModeActive = false;
    }
}

void VNQLGeometryController::nameFieldAction(const QVariant& sender)
{
    auto* field = qobject_cast<pf::TextField*>(pf::Control::fromSender(sender));
    const QString name = field ? field->stringValue() : sender.toString();
    // A blank or whitespace-only name is ignored, but renaming mode still ends below.
    if (canRename() && !name.trimmed().isEmpty()) {
        auto drawable = std::dynamic_pointer_cast<PWDrawableObject>(selection().first());
        drawable->assignUserName(name, true);
        setNeedsInfoUpdate();
    }
    setRenamingMode(false);
    // Show the name the object now has.
    if (selection().size() == 1)
        if (auto drawable = std::dynamic_pointer_cast<PWDrawableObject>(selection().first()))
            setNameString(drawable->name());
}

void VNQLGeometryController::renameAction(const QVariant&)
{
    setRenamingMode(true);
}

bool VNQLGeometryController::validateUserInterfaceItem(pf::UserInterfaceItem& item)
{
    // The menu item's check mark follows m_percentDisplay.
    if (item.action() == QLatin1String("percentDisplayAction:")) {
        item.setState(m_percentDisplay ? pf::ControlState::On : pf::ControlState::Off);
        return true;
    }
    if (item.action() == QLatin1String("renameAction:"))
        return canRename();
    return VNQLTabContentViewController::validateUserInterfaceItem(item);
}

// Data source and pane questions

QList<pf::Ref<pf::Object>> VNQLGeometryController::selectedContentForObjectController(VNQLGenericObjectController*)
{
    // Every pane is given the same selection, whichever pane asks.
    return selection();
}

pf::UndoManager* VNQLGeometryController::undoManager() const
{
    PWDrawing* current = drawing();
    // The undo manager follows the drawing and is null without one.
    return current ? current->undoManager() : nullptr;
}

int VNQLGeometryController::drawableControllerWantsInterfaceOptions(VNQLGenericObjectController*)
{
    using Pane = VNQL_PWDrawableObjectController;
    const pf::Class* cls = highestCommonClass();
    // Polygons and arcs lose the size controls. Straight-line paths lose the size controls and
    // other paths lose the angle controls; every other class keeps all controls.
    if (cls == &PWRegularPolygonPath::staticClass() || cls == &PWArcPath::staticClass())
        return Pane::kAllControls & ~Pane::kSizeControls;
    if (cls == &PWDrawablePath::staticClass())
        return pathIsSimpleStraightLine() ? (Pane::kAllControls & ~Pane::kSizeControls)
                                          : (Pane::kAllControls & ~Pane::kAngleControls);
    return Pane::kAllControls;
}

pf::Ref<PWObjectDrawingLayer> VNQLGeometryController::wantsCurrentDrawingLayerForController(pf::ViewController*)
{
    PWDrawing* current = drawing();
    return current ? std::dynamic_pointer_cast<PWObjectDrawingLayer>(current->activeLayer()) : nullptr;
}

qint64 VNQLGeometryController::wantsCountOfSelectedObjectsForController(pf::ViewController*)
{
    // The count of the current selection, not the layer total given to the arranger.
    return selection().size();
}

void VNQLGeometryController::geometryControllerHelpAction(const QVariant&)
{
    pf::HelpManager::showHelpItemNamedByApplicationDelegate(QStringLiteral("the-geometry-tab"));
}
