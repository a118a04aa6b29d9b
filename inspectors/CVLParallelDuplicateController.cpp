/*
 * Runs a sheet that asks for an offset, a copy count and a smooth flag, then passes them to a
 * delegate. loadWindow builds the fields and buttons and wires their actions, and windowDidLoad
 * fills in the defaults. beginParallelDuplicateDialogOnParent keeps the delegate weakly and
 * attaches the sheet. okAction and cancelAction end the sheet with return code 1 or 0. sheetDidEnd
 * reads the fields again and calls the delegate only on code 1 with both values parsed, while
 * checkOKButton runs on each text change.
 */
#include "inspectors/CVLParallelDuplicateController.h"

#include "inspectors/DuplicateDialogFields.h"

#include "platform/foundation/ClassBuilder.h"
#include "platform/ui/Button.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/Window.h"

#include <QCoreApplication>

// The selector strings registered here must match those given to setAction and beginSheet below,
// or clicks and the sheet's end would not reach these methods.
PF_DEFINE_CLASS(CVLParallelDuplicateController, pf::WindowController)
{
    b.method("okAction:", &CVLParallelDuplicateController::okAction);
    b.method("cancelAction:", &CVLParallelDuplicateController::cancelAction);
    b.method("sheetDidEnd:returnCode:contextInfo:", &CVLParallelDuplicateController::sheetDidEnd);
}

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("CVLParallelDuplicateController", text);
}

const QString kParallelSelector = QStringLiteral("parallelCopyWithOffset:numberOfCopies:smooth:");

} // namespace

CVLParallelDuplicateController::CVLParallelDuplicateController() : pf::WindowController(kNibName)
{
}

void CVLParallelDuplicateController::loadWindow()
{
    using namespace DuplicateDialogFields;
    auto* window = new pf::Window;
    window->setWindowTitle(tr("Offset Copies"));
    auto* content = new QWidget;
    window->setContentView(content);
    window->resize(320, 150);

    // The numbers 14 and 46 are the vertical positions of the two rows. Making this controller
    // each field's delegate is what routes typing to controlTextDidChange and so to checkOKButton.
    mOffsetTextField = addLabelledField(content, tr("Offset (points):"), 14);
    mCopiesTextField = addLabelledField(content, tr("Copies:"), 46);
    for (pf::TextField* field : {mOffsetTextField.data(), mCopiesTextField.data()})
        field->setDelegate(this);
    mSmoothCheckbox = pf::Button::checkBox(tr("Smooth"), content);
    mSmoothCheckbox->setGeometry(148, 78, 160, 22);

    pf::Button* cancel = addButton(content, tr("Cancel"), QRect(120, 110, 90, 28));
    cancel->setTarget(this);
    cancel->setAction(QStringLiteral("cancelAction:"));
    mOKButton = addButton(content, tr("OK"), QRect(220, 110, 90, 28));
    mOKButton->setTarget(this);
    mOKButton->setAction(QStringLiteral("okAction:"));
    setWindow(window);
}

void CVLParallelDuplicateController::windowDidLoad()
{
    // The defaults are 1 copy and an offset of 30.0. checkOKButton runs afterwards so that OK
    // starts out matching the filled-in values.
    DuplicateDialogFields::setNumber(mCopiesTextField, kDefaultCopies);
    DuplicateDialogFields::setNumber(mOffsetTextField, kDefaultOffset);
    mSmoothCheckbox->setState(pf::ControlState::Off);
    checkOKButton();
}

void CVLParallelDuplicateController::beginParallelDuplicateDialogOnParent(QWidget* window,
                                                                          const pf::Ref<pf::Object>& delegate)
{
    // The delegate is held weakly, so sheetDidEnd may find it gone and then performs nothing.
    mDelegateRef = delegate;
    QWidget* sheet = this->window();
    // The fields keep their values from an earlier run of this controller, so the OK state is
    // re-derived before showing.
    checkOKButton();
    // With a null parent the delegate is still stored, but no sheet begins.
    if (window)
        pf::Sheet::beginSheet(sheet, window, this, QStringLiteral("sheetDidEnd:returnCode:contextInfo:"), QVariant());
}

bool CVLParallelDuplicateController::checkOKButton()
{
    // Both optionals must hold a value. For example, an empty copies field makes usable false even
    // when the offset parses.
    const bool usable =
        DuplicateDialogFields::number(mOffsetTextField) && DuplicateDialogFields::copies(mCopiesTextField);
    // mOKButton is a QPointer and stays null until loadWindow has run.
    if (mOKButton)
        mOKButton->setEnabled(usable);
    return usable;
}

void CVLParallelDuplicateController::controlTextDidChange(pf::TextField&)
{
    checkOKButton();
}

void CVLParallelDuplicateController::okAction(const QVariant&)
{
    // Re-checks the fields so that an action arriving while the values are unusable cannot end the
    // sheet with code 1.
    if (!checkOKButton())
        return;
    if (QWidget* sheet = window())
        pf::Sheet::endSheet(sheet, 1);
}

void CVLParallelDuplicateController::cancelAction(const QVariant&)
{
    if (QWidget* sheet = window())
        pf::Sheet::endSheet(sheet, 0);
}

void CVLParallelDuplicateController::sheetDidEnd(const QVariant&, int returnCode, const QVariant&)
{
    QWidget* sheet = window();
    // Makes the sheet its own first responder before the field values are read below.
    if (sheet)
        pf::makeFirstResponder(sheet, sheet);
    pf::Ref<pf::Object> delegate = mDelegateRef.lock();
    const std::optional<double> offset = DuplicateDialogFields::number(mOffsetTextField);
    const std::optional<int> copies = DuplicateDialogFields::copies(mCopiesTextField);
    // The offset passes through float before being widened again. For example, 30.1 reaches the
    // delegate as 30.1000003814697265625.
    if (returnCode == 1 && delegate && offset && copies && delegate->respondsTo(kParallelSelector))
        delegate->perform(kParallelSelector,
                          {double(float(*offset)), *copies, mSmoothCheckbox->state() == pf::ControlState::On});
    // The sheet is hidden on both return codes, and whether or not the delegate was called.
    if (sheet)
        sheet->hide();
}
