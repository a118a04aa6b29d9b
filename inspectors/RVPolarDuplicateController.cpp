/*
 * Runs the polar duplication sheet: it builds its controls in code, keeps OK enabled only while
 * the centre and, unless auto-fit is on, the copies and angle step parse, and on a successful end
 * passes the values to whichever delegate selector the delegate answers. Each action handler ends
 * in checkOKButton, so the button follows every edit, toggle and picked centre. Centre picking
 * runs its own event loop on the sheet, asking the delegate to turn each pointer position into a
 * grid point and writing that point into the centre fields. mSampleMode holds OK disabled while it
 * is true and is cleared only by endSampleModeAtGridPoint.
 */
#include "inspectors/RVPolarDuplicateController.h"

#include "inspectors/DuplicateDialogFields.h"

#include "frameworks/penwork/support/RVLog.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Variant.h"
#include "platform/ui/Application.h"
#include "platform/ui/Box.h"
#include "platform/ui/Button.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/EventQueue.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/Window.h"

#include <QCoreApplication>

// Registers the handlers under selector names, so the controls' string actions and the sheet's end
// callback reach them by name.
PF_DEFINE_CLASS(RVPolarDuplicateController, pf::WindowController)
{
    b.method("copiesAction:", &RVPolarDuplicateController::copiesAction);
    b.method("centreAction:", &RVPolarDuplicateController::centreAction);
    b.method("autoFitAction:", &RVPolarDuplicateController::autoFitAction);
    b.method("sampleCentrePointModeAction:", &RVPolarDuplicateController::sampleCentrePointModeAction);
    b.method("duplicateAction:", &RVPolarDuplicateController::duplicateAction);
    b.method("cancelAction:", &RVPolarDuplicateController::cancelAction);
    b.method("angleAction:", &RVPolarDuplicateController::angleAction);
    b.method("rotateCopiesAction:", &RVPolarDuplicateController::rotateCopiesAction);
    b.method("sheetDidEnd:returnCode:contextInfo:", &RVPolarDuplicateController::sheetDidEnd);
}

namespace {

// Translates in the class's own context, so all the dialog's strings share one translation scope.
QString tr(const char* text)
{
    return QCoreApplication::translate("RVPolarDuplicateController", text);
}

const QString kGridPointSelector = QStringLiteral("gridPointForGlobalPoint:snapToGrid:");

// A missing button counts as off.
bool isOn(const pf::Button* button)
{
    return button && button->state() == pf::ControlState::On;
}

// Points a control at a selector name on target; the names passed in this file are among those
// registered above.
void target(pf::Control* control, pf::Reflective* target, const char* action)
{
    control->setTarget(target);
    control->setAction(QString::fromLatin1(action));
}

// Where an event happened, in global Qt coordinates.
QPointF globalLocation(const pf::Event& event, QWidget* fallbackWindow)
{
    // Falls back to the given window when the event carries none; with neither, the
    // window-relative location is returned unchanged.
    QWidget* window = event.window ? event.window.data() : fallbackWindow;
    if (!window)
        return event.locationInWindow;
    // The window's global origin plus the location converted to Qt's window coordinates gives the
    // global point.
    return QPointF(window->mapToGlobal(QPointF(0, 0))) + pf::Event::qtPointFromWindow(window, event.locationInWindow);
}

} // namespace

RVPolarDuplicateController::RVPolarDuplicateController() : pf::WindowController(kNibName)
{
}

RVPolarDuplicateController::~RVPolarDuplicateController() = default;

void RVPolarDuplicateController::loadWindow()
{
    using namespace DuplicateDialogFields;
    auto* window = new pf::Window;
    window->setWindowTitle(tr("Polar Duplication"));
    auto* content = new QWidget;
    window->setContentView(content);
    window->resize(400, 340);

    pf::TextField* centreLabel = pf::TextField::label(tr("Centre:"), content);
    centreLabel->setGeometry(10, 10, 200, 20);
    mCentreXTextField = addLabelledField(content, tr("X:"), 34, 60);
    mCentreYTextField = addLabelledField(content, tr("Y:"), 66, 60);
    target(mCentreXTextField, this, "centreAction:");
    target(mCentreYTextField, this, "centreAction:");
    mSampleModeButton = addButton(content, tr("Pick in Drawing"), QRect(200, 48, 180, 28));
    mSampleModeButton->setButtonType(pf::ButtonType::PushOnPushOff);
    target(mSampleModeButton, this, "sampleCentrePointModeAction:");

    mAutoFitCircleCheckbox = pf::Button::checkBox(tr("Fit copies round the centre automatically"), content);
    mAutoFitCircleCheckbox->setGeometry(10, 100, 380, 22);
    target(mAutoFitCircleCheckbox, this, "autoFitAction:");

    // The box frames the manual settings; the controls lie over it.
    mManualSettingsBox = new pf::Box(content);
    mManualSettingsBox->setTitle(tr("Manual Settings"));
    mManualSettingsBox->setGeometry(10, 128, 380, 150);
    mCopiesTextField = addLabelledField(content, tr("Copies:"), 158, 130);
    mAngleIncrementTextField = addLabelledField(content, tr("Angle step (\u00b0):"), 190, 130);
    target(mCopiesTextField, this, "copiesAction:");
    target(mAngleIncrementTextField, this, "angleAction:");
    mRotateCopiesCheckbox = pf::Button::checkBox(tr("Rotate copies"), content);
    mRotateCopiesCheckbox->setGeometry(30, 226, 340, 22);
    target(mRotateCopiesCheckbox, this, "rotateCopiesAction:");
    // Every text field reports typing through controlTextDidChange, so OK is rechecked on each
    // keystroke, not only when a field's action fires.
    for (pf::TextField* field :
         {mCentreXTextField.data(), mCentreYTextField.data(), mCopiesTextField.data(), mAngleIncrementTextField.data()})
        field->setDelegate(this);

    mCancelButton = addButton(content, tr("Cancel"), QRect(190, 296, 96, 28));
    target(mCancelButton, this, "cancelAction:");
    mOKButton = addButton(content, tr("Duplicate"), QRect(294, 296, 96, 28));
    target(mOKButton, this, "duplicateAction:");
    // Only the centre starts at 0, 0 here; copies and angle step are filled by setup each time the
    // sheet begins.
    setNumber(mCentreXTextField, 0);
    setNumber(mCentreYTextField, 0);
    setWindow(window);
}

void RVPolarDuplicateController::windowDidLoad()
{
    setup();
}

void RVPolarDuplicateController::beginPolarDuplicationDialog(QWidget* window, const pf::Ref<pf::Object>& delegate)
{
    // The delegate is stored before setup runs so that setup can ask it how many objects are
    // selected; setup also resets copies, angle and rotation on every begin.
    mDelegateRef = delegate;
    QWidget* sheet = this->window();
    setup();
    // Without a parent window the sheet is prepared but not shown.
    if (window)
        pf::Sheet::beginSheet(sheet, window, this, QStringLiteral("sheetDidEnd:returnCode:contextInfo:"),
                              kSheetContext);
}

void RVPolarDuplicateController::setup()
{
    // Until loadWindow has made the controls there is nothing to set up.
    if (!mAutoFitCircleCheckbox)
        return;
    pf::Ref<pf::Object> delegate = this->delegate();
    const QString count = QStringLiteral("countOfItemsInSelection");
    // Auto-fit is offered only when the delegate answers countOfItemsInSelection with exactly 1; a
    // missing delegate or one that does not answer counts as not single.
    const bool single = delegate && delegate->respondsTo(count) && delegate->perform(count).toLongLong() == 1;
    mAutoFitCircleCheckbox->setEnabled(single);
    // A check left from an earlier single object would otherwise hide the manual settings for good.
    if (!single)
        mAutoFitCircleCheckbox->setState(pf::ControlState::Off);
    enableManualSettings(!autoFit());
    mRotateCopiesCheckbox->setState(pf::ControlState::On);
    // The defaults agree with copiesAction's rule: 7 copies give 360 / (7 + 1) = 45 degrees.
    DuplicateDialogFields::setNumber(mCopiesTextField, kDefaultCopies);
    DuplicateDialogFields::setNumber(mAngleIncrementTextField, kDefaultAngle);
    checkOKButton();
}

bool RVPolarDuplicateController::autoFit() const
{
    // A checked but disabled box does not count, so a check kept while several objects are
    // selected never switches to auto-fit.
    return isOn(mAutoFitCircleCheckbox) && mAutoFitCircleCheckbox->isEnabled();
}

void RVPolarDuplicateController::enableManualSettings(bool enabled)
{
    // The Manual Settings box itself is left alone; only the controls over it change, and any not
    // made yet are skipped.
    for (pf::Control* control :
         {static_cast<pf::Control*>(mAngleIncrementTextField.data()),
          static_cast<pf::Control*>(mCopiesTextField.data()), static_cast<pf::Control*>(mRotateCopiesCheckbox.data())})
        if (control)
            control->setEnabled(enabled);
}

bool RVPolarDuplicateController::checkOKButton()
{
    using namespace DuplicateDialogFields;
    // Picking a centre always disables OK. Example: centre 10, 20 with auto-fit off and copies
    // empty leaves OK disabled; with auto-fit on, copies and angle are not looked at.
    bool usable = !mSampleMode && number(mCentreXTextField) && number(mCentreYTextField);
    if (usable && !autoFit())
        usable = copies(mCopiesTextField) && number(mAngleIncrementTextField);
    if (mOKButton)
        mOKButton->setEnabled(usable);
    return usable;
}

void RVPolarDuplicateController::controlTextDidChange(pf::TextField&)
{
    checkOKButton();
}

void RVPolarDuplicateController::copiesAction(const QVariant&)
{
    // A usable count spreads the copies and the original evenly round a full turn: 5 copies give
    // 360 / 6 = 60 degrees. An unusable count leaves the angle as it was.
    if (const std::optional<int> count = DuplicateDialogFields::copies(mCopiesTextField))
        DuplicateDialogFields::setNumber(mAngleIncrementTextField, 360.0 / (*count + 1));
    checkOKButton();
}

void RVPolarDuplicateController::centreAction(const QVariant&)
{
    checkOKButton();
}

void RVPolarDuplicateController::autoFitAction(const QVariant&)
{
    const bool on = isOn(mAutoFitCircleCheckbox);
    enableManualSettings(!on);
    // Auto-fit always rotates the copies, so the box is set on while it is disabled; turning
    // auto-fit off again leaves it on.
    if (on && mRotateCopiesCheckbox)
        mRotateCopiesCheckbox->setState(pf::ControlState::On);
    checkOKButton();
}

void RVPolarDuplicateController::angleAction(const QVariant&)
{
    checkOKButton();
}

void RVPolarDuplicateController::rotateCopiesAction(const QVariant&)
{
}

void RVPolarDuplicateController::duplicateAction(const QVariant&)
{
    // Checked again so the sheet ends with 1 only while the values are usable; otherwise the press
    // does nothing.
    if (!checkOKButton())
        return;
    if (QWidget* sheet = window())
        pf::Sheet::endSheet(sheet, 1);
}

void RVPolarDuplicateController::cancelAction(const QVariant&)
{
    // Ends any centre picking still running, which fills the centre fields with 0, 0; without
    // picking this call does nothing.
    endSampleModeAtGridPoint(QPointF(0, 0));
    if (QWidget* sheet = window())
        pf::Sheet::endSheet(sheet, 0);
}

void RVPolarDuplicateController::sheetDidEnd(const QVariant&, int returnCode, const QVariant&)
{
    using namespace DuplicateDialogFields;
    QWidget* sheet = window();
    if (sheet)
        pf::makeFirstResponder(sheet, sheet); // ends any editing first
    pf::Ref<pf::Object> delegate = this->delegate();
    const std::optional<double> x = number(mCentreXTextField);
    const std::optional<double> y = number(mCentreYTextField);
    // Return code 1 comes only from duplicateAction; any other code, a gone delegate or an
    // unparsable centre sends nothing.
    if (returnCode == 1 && delegate && x && y) {
        // The centre is narrowed to float precision, as the angle is below, both in the log and in
        // what the delegate receives.
        const QPointF centre(static_cast<float>(*x), static_cast<float>(*y));
        if (!autoFit()) {
            const std::optional<int> count = copies(mCopiesTextField);
            const std::optional<double> angle = number(mAngleIncrementTextField);
            const int rotate = isOn(mRotateCopiesCheckbox) ? 1 : 0;
            const QString selector = QStringLiteral("doPolarDuplicateCopies:centre:incAngle:rotateCopies:");
            // Nothing is sent when a manual value fails to parse or the delegate lacks the
            // selector.
            if (count && angle && delegate->respondsTo(selector)) {
                RVLog(kInfoEvent,
                      QString::asprintf("dialog data: copies %d; centre {%.2f,%.2f}; incAngle %.3f; rotateCopies %d",
                                        *count, centre.x(), centre.y(), double(float(*angle)), rotate));
                delegate->perform(selector, {*count, centre, double(float(*angle)), rotate != 0});
            }
        } else if (delegate->respondsTo(QStringLiteral("doAutoPolarDuplicateWithCentre:"))) {
            delegate->perform(QStringLiteral("doAutoPolarDuplicateWithCentre:"), {centre});
        }
    }
    // The sheet is hidden whatever the outcome.
    if (sheet)
        sheet->hide();
}

// Centre picking ------------------------------------------------------------------------------

void RVPolarDuplicateController::sampleCentrePointModeAction(const QVariant&)
{
    // The same button toggles picking: pressing it again while picking ends it with noPoint, which
    // empties the centre fields.
    if (mSampleMode) {
        endSampleModeAtGridPoint(noPoint());
        return;
    }
    pf::Ref<pf::Object> delegate = this->delegate();
    // Without a delegate that maps global points to grid points picking can't run, so the push-on
    // push-off button is put back off.
    if (!delegate || !delegate->respondsTo(kGridPointSelector)) {
        if (mSampleModeButton)
            mSampleModeButton->setState(pf::ControlState::Off);
        return;
    }
    // Sample mode is set before the loop starts so that checkOKButton disables OK for the whole
    // picking.
    mSampleMode = true;
    checkOKButton();
    if (mSampleModeButton)
        mSampleModeButton->setState(pf::ControlState::On);
    runSampleLoop();
}

void RVPolarDuplicateController::runSampleLoop()
{
    QWidget* sheet = window();
    pf::Application* app = pf::Application::shared();
    // Without the sheet or the application, picking ends at once with the centre fields emptied.
    if (!sheet || !app) {
        endSampleModeAtGridPoint(noPoint());
        return;
    }
    // The drawing lies under the sheet's window, which the sheet blocks: the sheet takes the
    // pointer and the keys for as long as the picking lasts.
    const bool tracked = sheet->hasMouseTracking();
    // Tracking is turned on so plain pointer movement arrives; the earlier setting is restored
    // after the loop.
    sheet->setMouseTracking(true);
    sheet->grabMouse();
    sheet->grabKeyboard();

    QPointF gridPoint = noPoint();
    bool outside = false;
    int lastType = 0;
    // Runs until a left mouse up or a key down, until the event source answers nothing, the
    // delegate is gone, or mSampleMode is cleared.
    while (mSampleMode) {
        std::optional<pf::Event> event = app->nextEventMatchingMask(kSampleEventMask, pf::EventQueue::kDistantFuture,
                                                                    pf::kEventTrackingRunLoopMode, true);
        if (!event)
            break;
        app->discardEventsMatchingMask(pf::kAnyEventMask, &*event);
        lastType = event->type;
        const QPointF global = globalLocation(*event, sheet);
        // Outside means beyond the sheet's frame, over the window beneath it.
        outside = !QRectF(sheet->frameGeometry()).contains(global);
        pf::Ref<pf::Object> delegate = this->delegate();
        if (!delegate)
            break;
        // Key presses are not mapped through the delegate, so the grid point stays at the last
        // pointer position.
        if (event->type != pf::KeyDown) {
            // Holding Control asks the delegate to snap to the grid.
            const bool snap = (event->modifierFlags & pf::ControlKeyMask) != 0;
            gridPoint = pf::fromVariant<QPointF>(delegate->perform(kGridPointSelector, {global, snap}));
        }
        // The fields follow the pointer while it moves; the final point is written by
        // endSampleModeAtGridPoint.
        if (event->type != pf::LeftMouseUp && event->type != pf::KeyDown)
            updateSampleModeAtGridPoint(gridPoint);
        (outside ? pf::Cursor::crosshair() : pf::Cursor::arrow()).set();
        if (event->type == pf::LeftMouseUp || event->type == pf::KeyDown)
            break;
    }

    sheet->releaseKeyboard();
    sheet->releaseMouse();
    sheet->setMouseTracking(tracked);
    // A release outside the sheet picks the last grid point; a key press, or a release over the
    // sheet itself, ends with noPoint and empties the centre fields.
    endSampleModeAtGridPoint(outside && lastType != pf::KeyDown ? gridPoint : noPoint());
}

void RVPolarDuplicateController::updateSampleModeAtGridPoint(const QPointF& point)
{
    DuplicateDialogFields::setNumber(mCentreXTextField, point.x());
    DuplicateDialogFields::setNumber(mCentreYTextField, point.y());
}

void RVPolarDuplicateController::endSampleModeAtGridPoint(const QPointF& point)
{
    // Guards repeated ends: cancelAction, the button and the loop can all call this, and only the
    // first call changes anything.
    if (!mSampleMode)
        return;
    mSampleMode = false;
    // Empty centre fields leave OK disabled until a centre is typed or picked.
    if (point == noPoint()) {
        if (mCentreXTextField)
            mCentreXTextField->setStringValue(QString());
        if (mCentreYTextField)
            mCentreYTextField->setStringValue(QString());
    } else {
        updateSampleModeAtGridPoint(point);
    }
    if (mSampleModeButton)
        mSampleModeButton->setState(pf::ControlState::Off);
    checkOKButton();
    // Restores the arrow the loop may have left as a crosshair.
    pf::Cursor::arrow().set();
}
