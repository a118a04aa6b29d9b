/*
 * Edits an arrow stroke renderer on top of the stroke pane's rows: the head kinds at start and
 * end, the head size, the outline colour and width, the dimension text and the tolerance. Its
 * actions set the renderer's properties directly, and only when the content is an arrow stroke.
 * The setters registered under the observed keys move the pop-ups, the well and the field to the
 * renderer's values. After every observed change, the preview arrow view is pointed at the current
 * renderer or redrawn, and the tolerance checkbox is read back. Dragging in the preview reports a
 * new head size through its delegate callback, and the four pop-ups and the preview follow the
 * lock.
 */
#include "styleeditor/VNQLStyleEditSub_PWArrowStroke.h"

#include "frameworks/penwork/renderers/PWArrowStroke.h"
#include "frameworks/penwork/styles/PWRendererSupport.h"
#include "inspectors/VNQLPaneControls.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Variant.h"

#include <QCoreApplication>

// These are registered by name, and the controls' targets and the observation of the key paths
// reach them by that name.
PF_DEFINE_CLASS(VNQLStyleEditSub_PWArrowStroke, VNQLStyleEditSub_PWStroke)
{
    using C = VNQLStyleEditSub_PWArrowStroke;
    b.method("arrowHeadKindAction:", &C::arrowHeadKindAction);
    b.method("arrowTailKindAction:", &C::arrowTailKindAction);
    b.method("arrowWidthAction:", &C::arrowWidthAction);
    b.method("arrowLengthAction:", &C::arrowLengthAction);
    b.method("arrowDimensionOptionsAction:", &C::arrowDimensionOptionsAction);
    b.method("arrowOutlineColourAction:", &C::arrowOutlineColourAction);
    b.method("arrowOutlineWidthAction:", &C::arrowOutlineWidthAction);
    b.method("dimensionKindAction:", &C::dimensionKindAction);
    b.method("toleranceEnableAction:", &C::toleranceEnableAction);
    b.method("setArrowHeadAtStart:", &C::setArrowHeadAtStart);
    b.method("setArrowHeadAtEnd:", &C::setArrowHeadAtEnd);
    b.method("setOutlineColour:", &C::setOutlineColour);
    b.method("setOutlineWidth:", &C::setOutlineWidth);
    b.method("setDimensioningLineOptions:", &C::setDimensioningLineOptions);
    b.method("setDimensionTextKind:", &C::setDimensionTextKind);
    b.method("setArrowHeadWidth:", &C::setArrowHeadWidth);
    b.method("setArrowHeadLength:", &C::setArrowHeadLength);
}

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("VNQLStyleEditSub_PWArrowStroke", text);
}

// One list serves both the start and the end pop-ups; each item's tag is the head kind that is
// written to the renderer.
QList<std::pair<QString, int>> headKinds()
{
    return {{tr("None"), PWArrowStroke::HeadNone},
            {tr("Arrow"), PWArrowStroke::HeadArrow},
            {tr("Open Arrow"), PWArrowStroke::HeadOpenArrow},
            {tr("Circle"), PWArrowStroke::HeadCircle},
            {tr("Square"), PWArrowStroke::HeadSquare},
            {tr("Bar"), PWArrowStroke::HeadBar},
            {tr("Diamond"), PWArrowStroke::HeadDiamond}};
}
} // namespace

VNQLStyleEditSub_PWArrowStroke::VNQLStyleEditSub_PWArrowStroke(const QString& nibName)
    : VNQLStyleEditSub_PWStroke(nibName.isEmpty() ? QStringLiteral("VNQLStyleEditSub_PWArrowStroke") : nibName)
{
}

const pf::Class& VNQLStyleEditSub_PWArrowStroke::managedObjectClass() const
{
    return PWArrowStroke::staticClass();
}

QStringList VNQLStyleEditSub_PWArrowStroke::keyPathsOfInterest() const
{
    // The stroke pane's keys come first, so its own setters keep being reached.
    return VNQLStyleEditSub_PWStroke::keyPathsOfInterest()
        + QStringList{"arrowHeadAtStart",        "arrowHeadAtEnd",    "outlineColour",  "outlineWidth",
                      "dimensioningLineOptions", "dimensionTextKind", "arrowHeadWidth", "arrowHeadLength"};
}

PWArrowStroke* VNQLStyleEditSub_PWArrowStroke::arrow() const
{
    // Null when the content is empty or is not an arrow stroke, which makes every action below do
    // nothing.
    return dynamic_cast<PWArrowStroke*>(representedComponent().get());
}

void VNQLStyleEditSub_PWArrowStroke::loadView()
{
    using namespace VNQLPaneControls;
    pf::View* view = makeComponentView();
    // The preview shows the renderer and reports head-size drags back through
    // arrowViewSetArrowHeadSize.
    mArrowView = new PWXArrowView;
    mArrowView->setMinimumSize(180, 60);
    mArrowView->setDelegate(this);
    addRow(view, {}, {mArrowView});
    // Built by separate calls, so each pop-up has its own items.
    mArrowHeadKindPopUpButton = taggedPopUp(this, QStringLiteral("arrowHeadKindAction:"), headKinds());
    mArrowTailKindPopUpButton = taggedPopUp(this, QStringLiteral("arrowTailKindAction:"), headKinds());
    addRow(view, tr("Start:"), {mArrowHeadKindPopUpButton});
    addRow(view, tr("End:"), {mArrowTailKindPopUpButton});
    // The inherited stroke rows sit between the head kinds and the outline.
    buildStrokeRows(view);
    mArrowOutlineColourWell = new pf::ColorWell;
    mArrowOutlineColourWell->setFixedSize(44, 22);
    mArrowOutlineColourWell->setTarget(this);
    mArrowOutlineColourWell->setAction(QStringLiteral("arrowOutlineColourAction:"));
    // The field and the stepper send one action, so both land in arrowOutlineWidthAction, which
    // reads the sender's number.
    mArrowOutlineWidthTextField = numberField(this, QStringLiteral("arrowOutlineWidthAction:"));
    // The stepper moves in steps of 0.5 from 0 up to the renderer's largest outline width.
    mArrowOutlineWidthStepper =
        stepper(this, QStringLiteral("arrowOutlineWidthAction:"), 0.5, 0.0, PWArrowStroke::kMaxOutlineWidth);
    fitFieldToRange(mArrowOutlineWidthTextField, 0.0, PWArrowStroke::kMaxOutlineWidth, 2, false);
    addRow(view, tr("Outline:"), {mArrowOutlineColourWell, mArrowOutlineWidthTextField, mArrowOutlineWidthStepper});
    mArrowDimensionOptionsPopUpButton = taggedPopUp(this, QStringLiteral("arrowDimensionOptionsAction:"),
                                                    {{tr("No Dimension"), PWArrowStroke::DimensionNone},
                                                     {tr("Text Above"), PWArrowStroke::DimensionTextAbove},
                                                     {tr("Text Inline"), PWArrowStroke::DimensionTextInline},
                                                     {tr("Text Below"), PWArrowStroke::DimensionTextBelow}});
    mDimensionTextKindPopUpButton = taggedPopUp(this, QStringLiteral("dimensionKindAction:"),
                                                {{tr("With Units"), PWArrowStroke::DimensionTextWithUnits},
                                                 {tr("Number Only"), PWArrowStroke::DimensionTextNumberOnly}});
    // Its longest choice is too wide for the column beside the captions.
    addWrappedRow(view, tr("Dimension:"), {mArrowDimensionOptionsPopUpButton});
    addRow(view, tr("Text:"), {mDimensionTextKindPopUpButton});
    mToleranceCheckbox = checkBox(tr("Tolerance"), this, QStringLiteral("toleranceEnableAction:"));
    addRow(view, {}, {mToleranceCheckbox});
    // Only these four pop-ups are registered here to follow the enabled-and-not-locked state; the
    // preview follows through setStatesForLock.
    for (QWidget* control :
         std::initializer_list<QWidget*>{mArrowHeadKindPopUpButton, mArrowTailKindPopUpButton,
                                         mDimensionTextKindPopUpButton, mArrowDimensionOptionsPopUpButton})
        addLockControl(control);
    finish(view);
    setView(view);
}

void VNQLStyleEditSub_PWArrowStroke::arrowHeadKindAction(const QVariant& sender)
{
    // selectedTag gives INT_MIN for a sender with no tag, and any negative tag is dropped as well,
    // so only a real kind reaches the renderer.
    if (PWArrowStroke* a = arrow(); a && selectedTag(sender) >= 0)
        a->setArrowHeadAtStart(selectedTag(sender));
}

void VNQLStyleEditSub_PWArrowStroke::arrowTailKindAction(const QVariant& sender)
{
    if (PWArrowStroke* a = arrow(); a && selectedTag(sender) >= 0)
        a->setArrowHeadAtEnd(selectedTag(sender));
}

void VNQLStyleEditSub_PWArrowStroke::arrowWidthAction(const QVariant& sender)
{
    // The sender's number goes to the renderer's own setter, not through write().
    if (PWArrowStroke* a = arrow(); a && pf::Control::fromSender(sender))
        a->setArrowHeadWidth(pf::Control::fromSender(sender)->doubleValue());
}

void VNQLStyleEditSub_PWArrowStroke::arrowLengthAction(const QVariant& sender)
{
    if (PWArrowStroke* a = arrow(); a && pf::Control::fromSender(sender))
        a->setArrowHeadLength(pf::Control::fromSender(sender)->doubleValue());
}

void VNQLStyleEditSub_PWArrowStroke::arrowDimensionOptionsAction(const QVariant& sender)
{
    if (PWArrowStroke* a = arrow(); a && selectedTag(sender) >= 0)
        a->setDimensioningLineOptions(selectedTag(sender));
}

void VNQLStyleEditSub_PWArrowStroke::arrowOutlineColourAction(const QVariant& sender)
{
    // Only a colour well counts as a sender; anything else changes nothing.
    if (auto* well = qobject_cast<pf::ColorWell*>(pf::Control::fromSender(sender)))
        if (PWArrowStroke* a = arrow())
            a->setOutlineColour(well->color());
}

void VNQLStyleEditSub_PWArrowStroke::arrowOutlineWidthAction(const QVariant& sender)
{
    if (PWArrowStroke* a = arrow(); a && pf::Control::fromSender(sender))
        a->setOutlineWidth(pf::Control::fromSender(sender)->doubleValue());
}

void VNQLStyleEditSub_PWArrowStroke::dimensionKindAction(const QVariant& sender)
{
    if (PWArrowStroke* a = arrow(); a && selectedTag(sender) >= 0)
        a->setDimensionTextKind(selectedTag(sender));
}

void VNQLStyleEditSub_PWArrowStroke::toleranceEnableAction(const QVariant& sender)
{
    PWArrowStroke* a = arrow();
    // Any state but On sets 0.
    if (auto* box = qobject_cast<pf::Button*>(pf::Control::fromSender(sender)); a && box)
        a->setDimensionToleranceOption(box->state() == pf::ControlState::On ? 1 : 0);
}

void VNQLStyleEditSub_PWArrowStroke::arrowViewSetArrowHeadSize(PWXArrowView&, QSizeF size)
{
    // The size's width becomes the head's length and its height the head's width: a drag to (12,
    // 8) sets length 12 and width 8.
    if (PWArrowStroke* a = arrow()) {
        a->setArrowHeadLength(size.width());
        a->setArrowHeadWidth(size.height());
    }
}

void VNQLStyleEditSub_PWArrowStroke::setArrowHeadAtStart(const QVariant& value)
{
    // A value that is no number converts to 0 and selects the item tagged 0, if there is one.
    selectTag(mArrowHeadKindPopUpButton, value.toInt());
}
void VNQLStyleEditSub_PWArrowStroke::setArrowHeadAtEnd(const QVariant& value)
{
    selectTag(mArrowTailKindPopUpButton, value.toInt());
}
void VNQLStyleEditSub_PWArrowStroke::setDimensioningLineOptions(const QVariant& value)
{
    selectTag(mArrowDimensionOptionsPopUpButton, value.toInt());
}
void VNQLStyleEditSub_PWArrowStroke::setDimensionTextKind(const QVariant& value)
{
    selectTag(mDimensionTextKindPopUpButton, value.toInt());
}

void VNQLStyleEditSub_PWArrowStroke::setOutlineColour(const QVariant& value)
{
    // No value clears the well.
    if (mArrowOutlineColourWell)
        mArrowOutlineColourWell->setColor(pf::isNilOrNull(value)
                                              ? pf::Color::clear()
                                              : pw::renderers::colourFromVariant(value, QStringLiteral("outline")));
}

void VNQLStyleEditSub_PWArrowStroke::setOutlineWidth(const QVariant& value)
{
    // Fills both the field and the stepper from one value.
    VNQLPaneControls::showNumber(mArrowOutlineWidthTextField, mArrowOutlineWidthStepper, value);
}

void VNQLStyleEditSub_PWArrowStroke::observedValueForKeyDidChangeTo(const QString& keyPath, const QVariant& value)
{
    // The stroke rows are refreshed first.
    VNQLStyleEditSub_PWStroke::observedValueForKeyDidChangeTo(keyPath, value);
    if (!mArrowView)
        return;
    // A different renderer is handed to the preview; the same one is only repainted, since its
    // properties may have changed.
    if (mArrowView->rasterizer() != arrow())
        mArrowView->setRasterizer(arrow());
    else
        mArrowView->update();
    // No observed key covers the tolerance option, so it is read back from the renderer after
    // every observed change.
    if (mToleranceCheckbox && arrow())
        mToleranceCheckbox->setState(arrow()->dimensionToleranceOption() ? pf::ControlState::On
                                                                         : pf::ControlState::Off);
}

void VNQLStyleEditSub_PWArrowStroke::setStatesForLock(bool isLocked, bool isEnabled)
{
    VNQLStyleEditSub_PWStroke::setStatesForLock(isLocked, isEnabled);
    // The preview takes edits only while the pane is enabled and not locked.
    if (mArrowView)
        mArrowView->setEnabled(isEnabled && !isLocked);
}
