/*
 * The inspector pane for slices builds a title field, the shared geometry rows, a colour well, a
 * two-segment tool selector and an export button, and registers its actions and setters by
 * selector so controls and the base can reach them. Title and colour edits go through the base's
 * write, each under its own undo name. The tool selector tracks the slices layer of the first
 * selected slice in both directions. Its action sets that layer's mode, and a notification
 * observed from loadView moves the segment back. The destructor removes that observer.
 */
#include "inspectors/VNQL_PWXSliceController.h"

#include "inspectors/VNQLGeometryController.h"
#include "inspectors/VNQLPaneControls.h"

#include "drawing/PWXSlice.h"
#include "drawing/VNQLSlicesLayer.h"
#include "frameworks/penwork/layers/PWLayer.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Color.h"
#include "platform/ui/Button.h"
#include "platform/ui/ColorWell.h"
#include "platform/ui/Document.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/HelpManager.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TextField.h"

#include <QCoreApplication>
#include <cmath>

using namespace VNQLPaneControls;

PF_DEFINE_CLASS(VNQL_PWXSliceController, VNQL_PWDrawableObjectController)
{
    // These selector names are what the controls' actions and the base's value pushes are sent by;
    // "title" is a property, so reads and writes go through sliceTitle and setSliceTitle.
    b.method("slicesHelpAction:", &VNQL_PWXSliceController::slicesHelpAction);
    using C = VNQL_PWXSliceController;
    b.method("sliceTitleAction:", &C::sliceTitleAction);
    b.method("sliceColourAction:", &C::sliceColourAction);
    b.method("toolModeAction:", &C::toolModeAction);
    b.method("exportAction:", &C::exportAction);
    b.property("title", &C::sliceTitle, &C::setSliceTitle);
    b.method("setColour:", &C::setColour);
    b.method("setMixedValueForTitle", &C::setMixedValueForTitle);
    b.method("setMixedValueForColour", &C::setMixedValueForColour);
}

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("VNQL_PWXSliceController", text);
}
} // namespace

// An empty nib name falls back to the class's own name.
VNQL_PWXSliceController::VNQL_PWXSliceController(const QString& nibName)
    : VNQL_PWDrawableObjectController(nibName.isEmpty() ? QStringLiteral("VNQL_PWXSliceController") : nibName)
{
}

VNQL_PWXSliceController::~VNQL_PWXSliceController()
{
    pf::NotificationCenter::defaultCenter().removeObserver(this);
}

const pf::Class& VNQL_PWXSliceController::managedObjectClass() const
{
    return PWXSlice::staticClass();
}

QStringList VNQL_PWXSliceController::keyPathsOfInterest() const
{
    return {"xLocation", "yLocation", "width", "height", "visible", "locked", "title", "colour"};
}

void VNQL_PWXSliceController::loadView()
{
    pf::View* view = makePaneView();
    mTitleTextField = textField(this, "sliceTitleAction:");
    addRow(view, tr("Title:"), {mTitleTextField});
    buildGeometryRows(view, false);
    mSliceColorWell = new pf::ColorWell;
    mSliceColorWell->setFixedSize(44, 22);
    mSliceColorWell->setTarget(this);
    mSliceColorWell->setAction(QStringLiteral("sliceColourAction:"));
    addRow(view, tr("Colour:"), {mSliceColorWell});
    mToolModeSegmentedControl = new pf::SegmentedControl;
    mToolModeSegmentedControl->setSegmentCount(2);
    mToolModeSegmentedControl->setLabel(tr("Select"), 0);
    mToolModeSegmentedControl->setLabel(tr("Draw"), 1);
    mToolModeSegmentedControl->setTarget(this);
    mToolModeSegmentedControl->setAction(QStringLiteral("toolModeAction:"));
    mToolModeSegmentedControl->setFixedHeight(22);
    // Sized to its labels first, so the frame width read on the next line is their natural width.
    mToolModeSegmentedControl->sizeToFit();
    // The layout would squeeze it below its labels' width.
    mToolModeSegmentedControl->setMinimumWidth(int(std::ceil(mToolModeSegmentedControl->frame().width())));
    addRow(view, tr("Tool:"), {mToolModeSegmentedControl});
    mExportButton = pushButton(tr("Export Slices…"), this, "exportAction:");
    addRow(view, {}, {mExportButton});
    VNQLPaneControls::addHelpButton(view, this, QStringLiteral("slicesHelpAction:"));
    finish(view);
    setView(view);
    // The observer accepts the notification from any sender; toolModeChanged drops those not
    // posted by the first slice's layer.
    pf::NotificationCenter::defaultCenter().addObserver(
        this, [this](const pf::Notification& notification) { toolModeChanged(notification); },
        kVNQLSlicesLayerToolModeDidChange, nullptr);
}

// Only the first content object is consulted: no content, or a first object that isn't a slice,
// gives null. With slices from several layers selected, the tool selector follows the first one's
// layer.
VNQLSlicesLayer* VNQL_PWXSliceController::firstSlicesLayer()
{
    const QList<pf::Ref<pf::Object>> objects = hasContent() ? content() : QList<pf::Ref<pf::Object>>();
    auto slice = objects.isEmpty() ? nullptr : std::dynamic_pointer_cast<PWXSlice>(objects.first());
    return slice ? slice->slicesLayer() : nullptr;
}

void VNQL_PWXSliceController::toolModeChanged(const pf::Notification& notification)
{
    VNQLSlicesLayer* layer = firstSlicesLayer();
    // The segment index is the layer's tool mode as it stands, so mode 0 shows Select and mode 1
    // shows Draw.
    if (layer && notification.object == layer && mToolModeSegmentedControl)
        mToolModeSegmentedControl->setSelectedSegment(layer->toolMode());
}

void VNQL_PWXSliceController::sliceTitleAction(const QVariant& sender)
{
    write(sender, "title", tr("Rename Slice"));
}
void VNQL_PWXSliceController::sliceColourAction(const QVariant& sender)
{
    write(sender, "colour", tr("Change Slice Colour"));
}

void VNQL_PWXSliceController::toolModeAction(const QVariant& sender)
{
    auto* segments = qobject_cast<pf::SegmentedControl*>(pf::Control::fromSender(sender));
    VNQLSlicesLayer* layer = firstSlicesLayer();
    // A negative selected segment, meaning none is chosen, leaves the layer's mode unchanged.
    if (segments && layer && segments->selectedSegment() >= 0)
        layer->setToolMode(segments->selectedSegment());
}

void VNQL_PWXSliceController::exportAction(const QVariant&)
{
    // Without a shared document controller or a current document, the button does nothing.
    pf::DocumentController* controller = pf::DocumentController::sharedIfMade();
    pf::Document* document = controller ? controller->currentDocument() : nullptr;
    // The export dialog is requested by dynamic dispatch, only from a document that answers the
    // selector.
    if (document && document->respondsTo(QStringLiteral("showExportDialogWithPreferredSource:")))
        document->perform(QStringLiteral("showExportDialogWithPreferredSource:"), {3});
}

// Reads back from the field, so an unloaded view gives an empty string.
QVariant VNQL_PWXSliceController::sliceTitle() const
{
    return mTitleTextField ? mTitleTextField->stringValue() : QString();
}

void VNQL_PWXSliceController::setSliceTitle(const QVariant& value)
{
    if (mTitleTextField)
        mTitleTextField->setStringValue(value.toString());
    // A title change also asks the geometry tab to refresh its info.
    if (VNQLGeometryController* tab = geometryController())
        tab->setNeedsInfoUpdate();
}

void VNQL_PWXSliceController::setColour(const QVariant& value)
{
    const QColor colour = PWLayer::colourFromValue(value);
    // A value that gives no valid colour leaves the well as it was.
    if (!mSliceColorWell || !colour.isValid())
        return;
    // Re-enabled here because setMixedValueForColour disables the well.
    mSliceColorWell->setEnabled(true);
    mSliceColorWell->setColor(pf::Color(colour));
}

void VNQL_PWXSliceController::setMixedValueForTitle()
{
    if (mTitleTextField)
        mTitleTextField->setStringValue(QString());
}

void VNQL_PWXSliceController::setMixedValueForColour()
{
    if (!mSliceColorWell)
        return;
    // A mixed colour shows as transparent black in a disabled well, and setColour is the only path
    // here that enables it again.
    mSliceColorWell->setColor(pf::Color(0, 0, 0, 0));
    mSliceColorWell->setEnabled(false);
}

void VNQL_PWXSliceController::slicesHelpAction(const QVariant&)
{
    pf::HelpManager::showHelpForIdentifier(QStringLiteral("slices-layer"));
}
