/*
 * Edits a stroke's width, colour, dash, caps, joins, lateral offset, clipping and shadow.
 * buildStrokeRows creates the controls, and subclasses reuse it. Each control sends a
 * selector-named action that passes a value to write or setCommonValue under a key listed in
 * keyPathsOfInterest, while the set... methods registered below show incoming values in the
 * controls. An embedded shadow editor's will-change and did-change notifications become the
 * stroke's own change notifications for "shadow". Custom dashes are edited in an RVDashEditor
 * sheet: changes apply live without undo, and when the sheet closes the saved dashes are restored
 * before the final dash is set once.
 */
#include "styleeditor/VNQLStyleEditSub_PWStroke.h"

#include "styleeditor/VNQLStyleEditorController.h"

#include "frameworks/penwork/styles/PWRastGroup.h"
#include "frameworks/penwork/styles/PWRendererSupport.h"
#include "frameworks/penwork/styles/PWStroke.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "inspectors/VNQLPaneControls.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UndoManager.h"
#include "platform/foundation/Variant.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Shadow.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPixmap>

#include <climits>
#include <cmath>

PF_DEFINE_CLASS(VNQLStyleEditSub_PWStroke, VNQLStyleComponentController)
{
    using C = VNQLStyleEditSub_PWStroke;
    b.method("strokeWidthAction:", &C::strokeWidthAction);
    b.method("strokeWidthMenuAction:", &C::strokeWidthMenuAction);
    b.method("strokeColourAction:", &C::strokeColourAction);
    b.method("dashMenuAction:", &C::dashMenuAction);
    b.method("lineCapAction:", &C::lineCapAction);
    b.method("lineJoinAction:", &C::lineJoinAction);
    b.method("lateralOffsetAction:", &C::lateralOffsetAction);
    b.method("shadowEnabledAction:", &C::shadowEnabledAction);
    b.method("clipAction:", &C::clipAction);
    b.method("setWidth:", &C::setWidth);
    b.method("setColour:", &C::setColour);
    b.method("setLineCapStyle:", &C::setLineCapStyle);
    b.method("setLineJoinStyle:", &C::setLineJoinStyle);
    // Wrapped in a lambda that passes the first argument, or an empty QVariant when none is given
    // (QList::value), and returns an empty QVariant.
    b.method("setDash:", std::function<QVariant(C&, const QVariantList&)>([](C& self, const QVariantList& args) {
                 self.setDash(args.value(0));
                 return QVariant();
             }));
    b.method("setLateralOffset:", &C::setLateralOffset);
    b.method("setShadow:", &C::setShadow);
    b.method("setClipping:", &C::setClipping);
}

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("VNQLStyleEditSub_PWStroke", text);
}

// Width presets, in tenths of a point.
const QList<int> kWidthPresets = {1, 3, 5, 10, 15, 20, 25, 30, 40, 50, 60, 80, 100, 150, 200};

QIcon templateIcon(const QImage& image)
{
    QIcon icon(QPixmap::fromImage(image));
    // Marking the icon as a mask lets Qt recolour it for where it is shown, so the black swatches
    // follow the menu's colours.
    icon.setIsMask(true);
    return icon;
}
} // namespace

VNQLStyleEditSub_PWStroke::VNQLStyleEditSub_PWStroke(const QString& nibName)
    : VNQLStyleComponentController(nibName.isEmpty() ? QStringLiteral("VNQLStyleEditSub_PWStroke") : nibName),
      mShadowEditor(std::make_shared<VNQLStyleEditSub_NSShadow>())
{
    pf::NotificationCenter& center = pf::NotificationCenter::defaultCenter();
    // Both observers are filtered to notifications posted by this pane's own shadow editor, so
    // other shadow editors do not trigger shadowWillChange or shadowDidChange here.
    center.addObserver(
        this, [this](const pf::Notification&) { shadowWillChange(); }, VNQLShadowWillChangeNotification,
        mShadowEditor.get());
    center.addObserver(
        this, [this](const pf::Notification&) { shadowDidChange(); }, VNQLShadowDidChangeNotification,
        mShadowEditor.get());
}

VNQLStyleEditSub_PWStroke::~VNQLStyleEditSub_PWStroke()
{
    // Removing the observers first keeps the lambdas that capture this from running after
    // destruction; an open dash sheet is then cancelled.
    pf::NotificationCenter::defaultCenter().removeObserver(this);
    if (mDashEditor && mDashEditor->isOpen())
        mDashEditor->cancel({});
}

const pf::Class& VNQLStyleEditSub_PWStroke::managedObjectClass() const
{
    return PWStroke::staticClass();
}

QStringList VNQLStyleEditSub_PWStroke::keyPathsOfInterest() const
{
    // Adds the stroke's eight keys to whatever the base controller already lists.
    return VNQLStyleComponentController::keyPathsOfInterest() + QStringList{"width",         "colour",  "lineCapStyle",
                                                                            "lineJoinStyle", "dash",    "lateralOffset",
                                                                            "shadow",        "clipping"};
}

PWStroke* VNQLStyleEditSub_PWStroke::stroke() const
{
    // Yields null when no component is represented or it is not a PWStroke; every caller below
    // checks for that.
    return dynamic_cast<PWStroke*>(representedComponent().get());
}

// --- View ---------------------------------------------------------------------------------------

void VNQLStyleEditSub_PWStroke::loadView()
{
    pf::View* view = makeComponentView();
    buildStrokeRows(view);
    VNQLPaneControls::finish(view);
    setView(view);
}

void VNQLStyleEditSub_PWStroke::buildStrokeRows(pf::View* view)
{
    using namespace VNQLPaneControls;
    mStrokeWidthTextField = numberField(this, QStringLiteral("strokeWidthAction:"), decimalFormatter(2));
    mStrokeWidthStepper = stepper(this, QStringLiteral("strokeWidthAction:"), 0.5, 0.0, 1000.0);
    mStrokeWidthPopUpButton = new pf::PopUpButton;
    // Each item's tag is its preset, for example tag 15 stands for 1.5, which
    // strokeWidthMenuAction turns back into a width.
    for (int tag : kWidthPresets)
        mStrokeWidthPopUpButton->addItemWithTitle(QString::number(tag))->setTag(tag);
    mStrokeWidthPopUpButton->menu()->addItem(pf::MenuItem::separator());
    // strokeWidthMenuAction treats every positive tag as a preset, so this item acts as "Other"
    // only while its tag is not positive.
    mStrokeWidthPopUpButton->addItemWithTitle(tr("Other"))->setTag(kOtherWidthTag);
    mStrokeWidthPopUpButton->setAutoenablesItems(false);
    mStrokeWidthPopUpButton->setTarget(this);
    mStrokeWidthPopUpButton->setAction(QStringLiteral("strokeWidthMenuAction:"));
    mStrokeWidthPopUpButton->setFixedHeight(22);
    // A width the presets do not hold ("Other (12.5pt)") is shortened in the middle where the
    // sidebar is narrow, and shown whole in the tool tip.
    mStrokeWidthPopUpButton->setMinimumWidth(90);
    mStrokeWidthPopUpButton->cell()->setLineBreakMode(pf::LineBreakByTruncatingMiddle);
    // The presets go under the field: beside it they pass the sidebar's edge.
    addRow(view, tr("Width:"), {mStrokeWidthTextField, mStrokeWidthStepper});
    // The presets are added on a continuation row beneath the Width row.
    addContinuationRow(view, {mStrokeWidthPopUpButton});

    mStrokeColourWell = new pf::ColorWell;
    mStrokeColourWell->setFixedSize(44, 22);
    mStrokeColourWell->setTarget(this);
    mStrokeColourWell->setAction(QStringLiteral("strokeColourAction:"));
    addRow(view, tr("Colour:"), {mStrokeColourWell});

    mDashPopUpButton = new pf::PopUpButton;
    mDashPopUpButton->setFixedHeight(24);
    mDashPopUpButton->setMinimumWidth(110);
    initialiseDashMenu();
    addRow(view, tr("Dash:"), {mDashPopUpButton});

    mLineCapSegmentedButton = new pf::SegmentedControl;
    mLineCapSegmentedButton->setSegmentCount(3);
    const QStringList caps = {tr("Butt"), tr("Round"), tr("Square")};
    for (int i = 0; i < 3; ++i) {
        mLineCapSegmentedButton->setLabel(caps[i], i);
        // The tag equals the segment index, 0 to 2, and lineCapAction stores that number directly
        // as lineCapStyle.
        mLineCapSegmentedButton->setTag(i, i);
    }
    mLineCapSegmentedButton->setTarget(this);
    mLineCapSegmentedButton->setAction(QStringLiteral("lineCapAction:"));
    // Segments as wide as their labels, sharing whatever the row has besides.
    mLineCapSegmentedButton->setFixedHeight(22);
    mLineCapSegmentedButton->sizeToFit();
    mLineCapSegmentedButton->setMinimumWidth(int(std::ceil(mLineCapSegmentedButton->frame().width())));
    addWrappedRow(view, tr("Caps:"), {mLineCapSegmentedButton});
    mLineJoinSegmentedButton = new pf::SegmentedControl;
    mLineJoinSegmentedButton->setSegmentCount(3);
    const QStringList joins = {tr("Mitre"), tr("Round"), tr("Bevel")};
    for (int i = 0; i < 3; ++i) {
        mLineJoinSegmentedButton->setLabel(joins[i], i);
        // As with caps, tags 0 to 2 are stored directly as lineJoinStyle.
        mLineJoinSegmentedButton->setTag(i, i);
    }
    mLineJoinSegmentedButton->setTarget(this);
    mLineJoinSegmentedButton->setAction(QStringLiteral("lineJoinAction:"));
    // Segments as wide as their labels, sharing whatever the row has besides.
    mLineJoinSegmentedButton->setFixedHeight(22);
    mLineJoinSegmentedButton->sizeToFit();
    mLineJoinSegmentedButton->setMinimumWidth(int(std::ceil(mLineJoinSegmentedButton->frame().width())));
    addWrappedRow(view, tr("Joins:"), {mLineJoinSegmentedButton});

    mLateralOffsetTextField = numberField(this, QStringLiteral("lateralOffsetAction:"), decimalFormatter(2));
    mLateralOffsetStepper = stepper(this, QStringLiteral("lateralOffsetAction:"), 0.5);
    addRow(view, tr("Offset:"), {mLateralOffsetTextField, mLateralOffsetStepper});
    mClippingPopUpButton = taggedPopUp(this, QStringLiteral("clipAction:"),
                                       {{tr("No Clipping"), PWStroke::ClipNone},
                                        {tr("Outside Only"), PWStroke::ClipOutside},
                                        {tr("Inside Only"), PWStroke::ClipInside}});
    // Its longest choice is too wide for the column beside the captions.
    addWrappedRow(view, tr("Clipping:"), {mClippingPopUpButton});

    mShadowEnableCheckbox = checkBox(tr("Shadow"), this, QStringLiteral("shadowEnabledAction:"));
    addRow(view, {}, {mShadowEnableCheckbox});
    // The shadow controls start disabled and are enabled only once setShadow or setStatesForLock
    // sees a shadow.
    mShadowEditor->embedInView(view);
    mShadowEditor->setShadowControlsEnabled(false);

    // These controls follow enableLockControls in setStatesForLock. The shadow editor is left out
    // because its enabling also depends on whether a shadow exists.
    for (QWidget* control : std::initializer_list<QWidget*>{
             mStrokeWidthStepper, mStrokeWidthTextField, mStrokeWidthPopUpButton, mStrokeColourWell,
             mLineCapSegmentedButton, mLineJoinSegmentedButton, mLateralOffsetStepper, mLateralOffsetTextField,
             mClippingPopUpButton, mDashPopUpButton, mShadowEnableCheckbox})
        addLockControl(control);
    // Registered so updateLengthFields can convert them when the units change.
    addLengthField(mStrokeWidthTextField);
    addLengthField(mLateralOffsetTextField);
    // Run after the menu is filled, and again on every change of units.
    initialiseStrokeWidthMenu(mStrokeWidthPopUpButton->menu());
}

// Takes the target and action as parameters, so another caller can build the same menu for its own
// pop-up. The menu holds a Solid Line item, one image-only item per registered dash carrying that
// dash, a separator, and Custom. The solid swatch is drawn at 64 by 20 with a 3-wide line to match
// the size and width given to dashSwatchImageWithSize.
pf::Ref<pf::Menu> VNQLStyleEditSub_PWStroke::createDashMenu(pf::Reflective* target, const QString& action)
{
    pf::Ref<pf::Menu> menu = pf::Menu::make(tr("Dashes"));
    QImage solid(64, 20, QImage::Format_ARGB32_Premultiplied);
    solid.fill(Qt::transparent);
    {
        QPainter painter(&solid);
        painter.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPointF(0, 10), QPointF(64, 10));
    }
    pf::Ref<pf::MenuItem> item = pf::MenuItem::make(tr("Solid Line"), action);
    item->setTag(kSolidLineTag);
    item->setImage(templateIcon(solid));
    item->setTarget(target);
    menu->addItem(item);
    for (const pf::Ref<PWStrokeDash>& dash : PWStrokeDash::registeredDashes()) {
        pf::Ref<pf::MenuItem> dashItem = pf::MenuItem::make(QString(), action);
        dashItem->setTag(kRegisteredDashTag);
        dashItem->setRepresentedObject(pf::toVariant(dash));
        dashItem->setImage(templateIcon(dash->dashSwatchImageWithSize(QSizeF(64, 20), 3)));
        dashItem->setTarget(target);
        menu->addItem(dashItem);
    }
    menu->addItem(pf::MenuItem::separator());
    pf::Ref<pf::MenuItem> custom = pf::MenuItem::make(tr("Custom..."), action);
    custom->setTag(kCustomDashTag);
    custom->setTarget(target);
    menu->addItem(custom);
    return menu;
}

void VNQLStyleEditSub_PWStroke::initialiseDashMenu()
{
    // Builds a fresh menu each time, so a dash registered since the last build also appears.
    if (mDashPopUpButton)
        mDashPopUpButton->setMenu(createDashMenu(this, QStringLiteral("dashMenuAction:")));
}

// --- Actions ------------------------------------------------------------------------------------

void VNQLStyleEditSub_PWStroke::strokeWidthAction(const QVariant& sender)
{
    write(sender, QStringLiteral("width"));
}

void VNQLStyleEditSub_PWStroke::strokeWidthMenuAction(const QVariant& sender)
{
    // For example, tag 25 becomes a width of 2.5. Choosing Other writes nothing and only selects
    // the field's text for typing.
    const int tag = selectedTag(sender);
    if (tag > 0)
        setCommonValue(tag / 10.0, QStringLiteral("width"));
    else if (tag == kOtherWidthTag && mStrokeWidthTextField)
        mStrokeWidthTextField->selectText();
}

void VNQLStyleEditSub_PWStroke::strokeColourAction(const QVariant& sender)
{
    // A sender that does not resolve to a colour well leaves the colour unchanged.
    if (auto* well = qobject_cast<pf::ColorWell*>(pf::Control::fromSender(sender)))
        setCommonValue(pw::renderers::colourToVariant(well->color()), QStringLiteral("colour"));
}

pf::Ref<pf::MenuItem> VNQLStyleEditSub_PWStroke::dashMenuItemOfSender(const QVariant& sender)
{
    // The sender may be the menu item itself or the pop-up button; for a pop-up, its selected item
    // is used, and the result is null when neither applies.
    pf::Ref<pf::MenuItem> item = pf::objectCast<pf::MenuItem>(sender);
    if (!item)
        if (auto* popUp = qobject_cast<pf::PopUpButton*>(pf::Control::fromSender(sender));
            popUp && popUp->selectedItem())
            item = std::static_pointer_cast<pf::MenuItem>(popUp->selectedItem()->shared_from_this());
    return item;
}

void VNQLStyleEditSub_PWStroke::dashMenuAction(const QVariant& sender)
{
    pf::Ref<pf::MenuItem> item = dashMenuItemOfSender(sender);
    if (!item)
        return;
    // Custom only opens the sheet; the dash changes later through dashDidChange.
    if (item->tag() == kCustomDashTag) {
        openDashEditor();
        return;
    }
    // The stroke gets its own copy: the saved dash stays as it is whatever the stroke does.
    pf::Ref<PWStrokeDash> dash = pf::objectCast<PWStrokeDash>(item->representedObject());
    // Solid Line carries no dash, so the stroke receives an empty QVariant and its dash is
    // cleared.
    setCommonValue(dash ? pf::toVariant(dash->copy()) : QVariant(), QStringLiteral("dash"));
}

void VNQLStyleEditSub_PWStroke::lineCapAction(const QVariant& sender)
{
    if (const int index = selectedTag(sender); index >= 0)
        setCommonValue(index, QStringLiteral("lineCapStyle"));
}

void VNQLStyleEditSub_PWStroke::lineJoinAction(const QVariant& sender)
{
    if (const int index = selectedTag(sender); index >= 0)
        setCommonValue(index, QStringLiteral("lineJoinStyle"));
}

void VNQLStyleEditSub_PWStroke::lateralOffsetAction(const QVariant& sender)
{
    write(sender, QStringLiteral("lateralOffset"));
}

void VNQLStyleEditSub_PWStroke::shadowEnabledAction(const QVariant& sender)
{
    auto* box = qobject_cast<pf::Button*>(pf::Control::fromSender(sender));
    // A checkbox sender gives its On state; any other sender is read as a boolean. Turning on
    // installs the style's default shadow, and turning off sends an empty value that removes the
    // shadow.
    const bool on = box ? box->state() == pf::ControlState::On : pf::variantToBool(sender);
    setCommonValue(on ? pf::toVariant(PWStyle::defaultShadow()) : QVariant(), QStringLiteral("shadow"));
}

void VNQLStyleEditSub_PWStroke::clipAction(const QVariant& sender)
{
    const int tag = selectedTag(sender);
    if (tag != INT_MIN)
        setCommonValue(tag, QStringLiteral("clipping"));
}

// --- Values in ----------------------------------------------------------------------------------

std::optional<int> VNQLStyleEditSub_PWStroke::strokeWidthTagForWidth(double width)
{
    // A width picked from the menu (tag / 10) must find its item again despite rounding.
    const double tenths = std::floor(width * 10.0 + 1e-9);
    // Rejecting non-finite and out-of-range values comes before the cast, since converting such a
    // double to int is undefined behaviour.
    if (!std::isfinite(tenths) || tenths < double(INT_MIN) || tenths > double(INT_MAX))
        return std::nullopt;
    return int(tenths);
}

// Worked cases: 1.5 gives tag 15, which selects that preset and resets the Other item's title;
// 12.5 gives 125, which has no item, so Other is retitled "Other (12.5pt)" and selected; 0 gives
// tag 0, which fails the positive test and also ends up on Other. In every case the tool tip
// repeats the selected title, so a title shortened in the middle can still be read in full.
void VNQLStyleEditSub_PWStroke::setWidth(const QVariant& value)
{
    VNQLPaneControls::showNumber(mStrokeWidthTextField, mStrokeWidthStepper, value);
    if (!mStrokeWidthPopUpButton)
        return;
    const double width = value.toDouble();
    const std::optional<int> tag = strokeWidthTagForWidth(width);
    pf::Menu* menu = mStrokeWidthPopUpButton->menu();
    pf::MenuItem* other = menu->itemWithTag(kOtherWidthTag);
    if (tag && *tag > 0 && menu->itemWithTag(*tag)) {
        mStrokeWidthPopUpButton->selectItemWithTag(*tag);
        if (other)
            other->setTitle(tr("Other"));
    } else if (other) {
        // The asprintf format adds a one-decimal width to the translated "Other" label.
        other->setTitle(QString::asprintf("%s (%.1fpt)", qPrintable(tr("Other")), width));
        mStrokeWidthPopUpButton->selectItem(other);
    }
    mStrokeWidthPopUpButton->setToolTip(mStrokeWidthPopUpButton->titleOfSelectedItem());
}

void VNQLStyleEditSub_PWStroke::setColour(const QVariant& value)
{
    if (mStrokeColourWell)
        mStrokeColourWell->setColor(pf::isNilOrNull(value)
                                        ? pf::Color::clear()
                                        : pw::renderers::colourFromVariant(value, QStringLiteral("stroke colour")));
}

void VNQLStyleEditSub_PWStroke::setLineCapStyle(const QVariant& value)
{
    if (mLineCapSegmentedButton)
        mLineCapSegmentedButton->selectSegmentWithTag(value.toInt());
}

void VNQLStyleEditSub_PWStroke::setLineJoinStyle(const QVariant& value)
{
    if (mLineJoinSegmentedButton)
        mLineJoinSegmentedButton->selectSegmentWithTag(value.toInt());
}

// Matching goes by isEqualToDash against each item's dash, not by identity, so a copy of a
// registered dash still finds its item. A missing or invalid dash shows Solid Line, and any other
// dash shows Custom.
void VNQLStyleEditSub_PWStroke::showDash(pf::PopUpButton* popUp, const QVariant& value)
{
    if (!popUp)
        return;
    pf::Ref<PWStrokeDash> dash = pf::objectCast<PWStrokeDash>(value);
    if (!dash || !dash->isValid()) {
        popUp->selectItemWithTag(kSolidLineTag);
        return;
    }
    for (pf::MenuItem* item : popUp->itemArray()) {
        pf::Ref<PWStrokeDash> listed = pf::objectCast<PWStrokeDash>(item->representedObject());
        if (listed && listed->isEqualToDash(dash.get())) {
            popUp->selectItem(item);
            return;
        }
    }
    popUp->selectItemWithTag(kCustomDashTag);
}

void VNQLStyleEditSub_PWStroke::setDash(const QVariant& value)
{
    showDash(mDashPopUpButton, value);
}

void VNQLStyleEditSub_PWStroke::setLateralOffset(const QVariant& value)
{
    VNQLPaneControls::showNumber(mLateralOffsetTextField, mLateralOffsetStepper, value);
}

void VNQLStyleEditSub_PWStroke::setShadow(const QVariant& value)
{
    pf::Ref<pf::Shadow> shadow = pf::objectCast<pf::Shadow>(value);
    // The editor is handed the shadow only when it differs from the one it already represents.
    if (mShadowEditor->representedComponent() != shadow)
        mShadowEditor->setRepresentedComponent(shadow);
    // The shadow controls are live only when a shadow exists and the pane is both unlocked and
    // enabled; the checkbox mirrors whether a shadow exists.
    mShadowEditor->setShadowControlsEnabled(shadow && !locked() && enabled());
    if (mShadowEnableCheckbox)
        mShadowEnableCheckbox->setState(shadow ? pf::ControlState::On : pf::ControlState::Off);
}

void VNQLStyleEditSub_PWStroke::setClipping(const QVariant& value)
{
    selectTag(mClippingPopUpButton, value.toInt());
}

bool VNQLStyleEditSub_PWStroke::hasShadow() const
{
    // Reads the shadow from the stroke model itself, not from the shadow editor.
    PWStroke* current = stroke();
    return current && current->shadow() != nullptr;
}

void VNQLStyleEditSub_PWStroke::setStatesForLock(bool isLocked, bool isEnabled)
{
    enableLockControls(isEnabled && !isLocked);
    mShadowEditor->setShadowControlsEnabled(!isLocked && hasShadow() && isEnabled);
}

void VNQLStyleEditSub_PWStroke::changeUnitsConversionFactorTo(double factor, const QString& units)
{
    // The width menu is re-initialised as well as the length fields.
    updateLengthFields(factor, units);
    if (mStrokeWidthPopUpButton)
        initialiseStrokeWidthMenu(mStrokeWidthPopUpButton->menu());
}

// --- Dash editor --------------------------------------------------------------------------------

void VNQLStyleEditSub_PWStroke::openDashEditor()
{
    PWStroke* current = stroke();
    if (!current)
        return;
    // The editor is created on first use and then reused; asking to open it while it is already
    // open does nothing.
    if (!mDashEditor)
        mDashEditor = std::make_shared<RVDashEditor>();
    if (mDashEditor->isOpen())
        return;
    // Every stroke shown, not just the represented one, has its dash saved, so that closing the
    // sheet can restore all of them.
    m_dashesBeforeEditing.clear();
    for (const pf::Ref<pf::Object>& object : contentObjects())
        if (auto shown = std::dynamic_pointer_cast<PWStroke>(object))
            m_dashesBeforeEditing.append({shown, shown->dash()});
    // The dash is given before the sheet opens, and the line's width, caps, joins and colour only
    // after it opens.
    mDashEditor->setDash(current->dash());
    mDashEditor->openDashEditorInParentWindow(windowForSheet(), this);
    mDashEditor->setLineWidth(current->width());
    mDashEditor->setLineCapStyle(current->lineCapStyle());
    mDashEditor->setLineJoinStyle(current->lineJoinStyle());
    mDashEditor->setLineColour(current->colour());
}

void VNQLStyleEditSub_PWStroke::dashDidChange(RVDashEditor& editor)
{
    if (!stroke())
        return;
    // A new dash object each time: the stroke ignores a dash equal to the one it holds, so
    // handing it the editor's (changing) copy would show only the first change.
    pf::Ref<PWStrokeDash> fresh = editor.finishedDash();
    // A null finished dash becomes an empty QVariant, which clears the stroke's dash.
    const QVariant value = fresh ? pf::toVariant(fresh) : QVariant();
    if (editor.isOpen()) {
        // The drawing follows the sheet as it is edited, but the sheet is one edit: OK makes
        // a single step of it and Cancel none.
        pf::UndoRegistrationDisabled noUndo(dataSourceUndoManager());
        setCommonValue(value, QStringLiteral("dash"));
        return;
    }
    // Restoring first makes the strokes hold their pre-sheet dashes again, so the final set below
    // is measured against those dashes rather than against the live-edited one.
    restoreDashesBeforeEditing();
    // Through the generic controller like every other edit of the pane: one named undo step
    // on every stroke shown, and none when the dash is the one the strokes had.
    setCommonValue(value, QStringLiteral("dash"));
}

void VNQLStyleEditSub_PWStroke::restoreDashesBeforeEditing()
{
    pf::UndoRegistrationDisabled noUndo(dataSourceUndoManager());
    // std::exchange empties the saved list before the loop runs, so a second call restores
    // nothing; undo is off so the restore leaves no step of its own.
    for (const auto& [shown, dash] : std::exchange(m_dashesBeforeEditing, {}))
        shown->setDash(dash);
}

void VNQLStyleEditSub_PWStroke::dashEditorDidRegisterDash(RVDashEditor&, const pf::Ref<PWStrokeDash>& dash)
{
    // The menu is rebuilt so the new dash gets an item, and setDash then selects that item through
    // the equality match in showDash.
    initialiseDashMenu();
    setDash(pf::toVariant(dash));
}

// Finds the root raster group through the current stroke's container, lists its strokes, and
// renders every stroke before the current one into the path, each at its own width. Nothing is
// drawn when the current stroke is first, absent, or the only stroke. If the stroke is listed more
// than once, the last position counts.
void VNQLStyleEditSub_PWStroke::drawBackgroundForDashStroke(pf::BezierPath& path)
{
    PWStroke* current = stroke();
    PWRastGroup* container = current ? current->container() : nullptr;
    auto* root = container ? dynamic_cast<PWRastGroup*>(container->root()) : nullptr;
    if (!root)
        return;
    const QList<pf::Ref<PWStroke>> strokes = root->renderersOfClass<PWStroke>();
    qsizetype index = -1;
    for (qsizetype i = 0; i < strokes.size(); ++i)
        if (strokes[i].get() == current)
            index = i;
    if (strokes.size() < 2 || index <= 0)
        return;
    for (qsizetype i = 0; i < index; ++i) {
        path.setLineWidth(strokes[i]->width());
        strokes[i]->renderPath(path);
    }
}

// --- Shadow sub-pane ------------------------------------------------------------------------------

void VNQLStyleEditSub_PWStroke::shadowWillChange()
{
    PWStroke* current = stroke();
    // m_shadowChangeOpen pairs the notifications: a second will-change before a did-change is
    // ignored, and a did-change is sent only if notifyWillChange returned true.
    if (!current || m_shadowChangeOpen)
        return;
    m_shadowChangeOpen = current->notifyWillChange(QStringLiteral("shadow"));
}

void VNQLStyleEditSub_PWStroke::shadowDidChange()
{
    PWStroke* current = stroke();
    if (!current || !m_shadowChangeOpen)
        return;
    // The flag is cleared before notifying, so a did-change that re-enters this method does not
    // notify a second time.
    m_shadowChangeOpen = false;
    current->notifyDidChange(QStringLiteral("shadow"));
}
