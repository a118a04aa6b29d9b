/*
 * Runs a sheet, or a plain window when there is no other parent, that edits a working copy of a
 * dash. The controls are fields for up to four mark/space pairs, a pair-count matrix, a scale
 * checkbox, a hidden phase slider and the draggable preview. setDash keeps the given dash as the
 * original and edits a copy marked as being edited. Every control action writes into that copy,
 * redraws the preview and, while the editor is open, tells the delegate. OK and Cancel both end in
 * sheetDidEnd: on Cancel it puts back a copy of the original, or no dash, then reports one last
 * time and clears the delegate and the dash.
 */
#include "styleeditor/RVDashEditor.h"

#include "inspectors/VNQLPaneControls.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/graphics/Color.h"
#include "platform/ui/ButtonCell.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/Window.h"
#include "widgets/FileManager+FindFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

// These selectors are the action strings the controls built in makeWindow send to this editor.
PF_DEFINE_CLASS(RVDashEditor, pf::WindowController)
{
    using C = RVDashEditor;
    b.method("dashCountMatrixAction:", &C::dashCountMatrixAction);
    b.method("dashValueAction:", &C::dashValueAction);
    b.method("dashScaleCheckboxAction:", &C::dashScaleCheckboxAction);
    b.method("dashPhaseSliderAction:", &C::dashPhaseSliderAction);
    b.method("registerDashAction:", &C::registerDashAction);
    b.method("ok:", &C::ok);
    b.method("cancel:", &C::cancel);
}

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("RVDashEditor", text);
}
} // namespace

RVDashEditor::RVDashEditor()
{
    setWindow(makeWindow());
    // The awake step of the interface: the preview reports to the editor, nobody else yet.
    mDashPreviewEditView->setDelegate(this);
    // The phase is edited through the preview's phase handle; the slider is hidden but still kept
    // in step.
    mPhaseSlider->setHidden(true);
    // No dash is set yet, so this only clears the preview's dash.
    updateForDash();
}

RVDashEditor::~RVDashEditor()
{
    // The preview is told to stop reporting to this editor before the editor goes away.
    if (mDashPreviewEditView)
        mDashPreviewEditView->setDelegate(nullptr);
    // An editor destroyed while its sheet is still open ends the sheet as aborted.
    if (m_open && isWindowLoaded())
        pf::Sheet::endSheet(window(), pf::kModalResponseAbort);
}

QString RVDashEditor::savedDashesPath()
{
    const QUrl folder = thisApplicationsSupportFolderURL();
    // With no support folder the path is empty, and both the read and the write report failure
    // without touching a file.
    if (folder.isEmpty())
        return {};
    return QDir(folder.toLocalFile()).filePath(QStringLiteral("Saved Dashes.dashes"));
}

bool RVDashEditor::writeSavedDashes(pf::Error* error)
{
    const QString path = savedDashesPath();
    return !path.isEmpty() && PWStrokeDash::writeRegisteredDashesToFile(path, true, error);
}

bool RVDashEditor::restoreSavedDashes(pf::Error* error)
{
    const QString path = savedDashesPath();
    return !path.isEmpty() && PWStrokeDash::restoreRegisteredDashesFromFile(path, error);
}

QWidget* RVDashEditor::makeWindow()
{
    using namespace VNQLPaneControls;
    auto* window = new pf::Window(nullptr, Qt::Dialog);
    window->setWindowTitle(tr("Dash"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);

    auto* grid = new QGridLayout;
    grid->addWidget(label(tr("Mark")), 0, 1);
    grid->addWidget(label(tr("Space")), 0, 2);
    // Fields are stored at pair × 2 + k: the space of pair 3 is index 5; slots without a field
    // stay null, and mEF.value returns null for them.
    mEF.resize(PWStrokeDash::kMaxCount);
    for (int pair = 0; pair < 4; ++pair) {
        grid->addWidget(label(QString::number(pair + 1)), pair + 1, 0);
        for (int k = 0; k < 2; ++k) {
            // Lengths of marks and spaces: numbers, none below zero.
            auto lengths = decimalFormatter(2);
            lengths->setMinimum(0.0);
            pf::TextField* field = numberField(this, QStringLiteral("dashValueAction:"), lengths);
            mEF[pair * 2 + k] = field;
            grid->addWidget(field, pair + 1, k + 1);
        }
    }
    column->addLayout(grid);

    auto* countRow = new QHBoxLayout;
    countRow->addWidget(label(tr("Pairs:")));
    mDashCountButtonMatrix = new pf::Matrix(1, 4);
    mDashCountButtonMatrix->setMode(pf::MatrixMode::Radio);
    mDashCountButtonMatrix->setCellSize(QSizeF(36, 22));
    for (int c = 0; c < 4; ++c)
        mDashCountButtonMatrix->cellAtRow(0, c)->setTitle(QString::number(c + 1));
    mDashCountButtonMatrix->sizeToCells();
    // As wide as the cells and the spaces between them, so that the last one shows whole.
    const QRectF lastCell = mDashCountButtonMatrix->cellFrameAtRow(0, 3);
    // The width is the last cell's right edge rounded up, which also covers the spacing between
    // cells.
    mDashCountButtonMatrix->setFixedSize(int(std::ceil(lastCell.right())), 22);
    mDashCountButtonMatrix->setTarget(this);
    mDashCountButtonMatrix->setAction(QStringLiteral("dashCountMatrixAction:"));
    countRow->addWidget(mDashCountButtonMatrix);
    countRow->addStretch(1);
    column->addLayout(countRow);

    mDashScaleCheckbox = checkBox(tr("Scale with line width"), this, QStringLiteral("dashScaleCheckboxAction:"));
    column->addWidget(mDashScaleCheckbox);
    mPhaseSlider = new pf::Slider;
    mPhaseSlider->setMinValue(0);
    mPhaseSlider->setTarget(this);
    mPhaseSlider->setAction(QStringLiteral("dashPhaseSliderAction:"));
    column->addWidget(mPhaseSlider);
    mDashPreviewEditView = new RVDashEditView;
    mDashPreviewEditView->setMinimumSize(300, 80);
    column->addWidget(mDashPreviewEditView);

    auto* buttons = new QHBoxLayout;
    mAddToRegisteredDashesButton =
        pushButton(tr("Save Dash"), this, QStringLiteral("registerDashAction:"), tr("Add this dash to the dash menu"));
    buttons->addWidget(mAddToRegisteredDashesButton);
    buttons->addStretch(1);
    buttons->addWidget(pushButton(tr("Cancel"), this, QStringLiteral("cancel:")));
    pf::Button* okButton = pushButton(tr("OK"), this, QStringLiteral("ok:"));
    buttons->addWidget(okButton);
    column->addLayout(buttons);
    window->setContentView(content);
    window->resize(340, 330);
    // Return is OK and Escape is Cancel, from any field: a field being edited takes its text
    // first (ok: ends the edit before closing).
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)})
        QObject::connect(new QShortcut(keys, window), &QShortcut::activated, window, [this] { ok({}); });
    QObject::connect(new QShortcut(QKeySequence(Qt::Key_Escape), window), &QShortcut::activated, window,
                     [this] { cancel({}); });
    return window;
}

void RVDashEditor::openDashEditorInParentWindow(QWidget* parentWindow, RVDashEditorDelegate* delegate)
{
    // Records whether a dash was given before opening; the default set below also becomes
    // mOriginalDash, so it must be recorded first.
    m_startedWithoutDash = !mOriginalDash;
    if (!mDash)
        setDash(PWStrokeDash::defaultDash());
    mDelegateRef = delegate;
    m_open = true;
    QWidget* sheet = window();
    if (parentWindow && parentWindow != sheet) {
        // The callback checks this token, so a sheet that ends after the editor is destroyed calls
        // nothing.
        const std::weak_ptr<void> alive = livenessToken();
        pf::Sheet::beginSheet(sheet, parentWindow, [this, alive](int code) {
            if (!alive.expired())
                sheetDidEnd(code);
        });
    } else {
        // As a plain window it is not a sheet, so ok and cancel call sheetDidEnd directly.
        sheet->show();
    }
    // The sheet starts in the first mark, its text selected: the first key typed replaces it.
    if (mEF.value(0) && mEF.value(0)->isEnabled())
        pf::makeFirstResponder(sheet, mEF.value(0));
    // The delegate gets the starting dash as soon as the editor opens.
    notifyDelegate();
}

void RVDashEditor::setDash(const pf::Ref<PWStrokeDash>& dash)
{
    mOriginalDash = dash;
    // The copy being replaced is cleared of its being-edited flag before the new copy takes its
    // place.
    if (mDash)
        mDash->setIsBeingEdited(false);
    mDash = dash ? std::static_pointer_cast<PWStrokeDash>(dash->copy()) : nullptr;
    if (mDash)
        mDash->setIsBeingEdited(true);
    updateForDash();
}

void RVDashEditor::updateForDash()
{
    if (mDashPreviewEditView)
        mDashPreviewEditView->setDash(mDash);
    if (!mDash)
        return;
    // Passing the current count rewrites nothing and only refreshes the fields, the matrix and the
    // slider's maximum.
    setDashCount(mDash->count());
    if (mDashScaleCheckbox)
        mDashScaleCheckbox->setState(mDash->scalesToLineWidth() ? pf::ControlState::On : pf::ControlState::Off);
    if (mPhaseSlider)
        mPhaseSlider->setDoubleValue(mDash->phase());
}

void RVDashEditor::setDashCount(int count)
{
    if (!mDash)
        return;
    // Counts are held to the range 0 to kMaxCount.
    count = std::clamp(count, 0, int(PWStrokeDash::kMaxCount));
    double buffer[PWStrokeDash::kMaxCount];
    std::fill(std::begin(buffer), std::end(buffer), 1.0);
    // The buffer starts filled with 1s, and the dash writes its own elements into it.
    mDash->getDashPattern(buffer);
    // Elements beyond the old count come out of the buffer as 1.
    for (int i = mDash->count(); i < PWStrokeDash::kMaxCount; ++i)
        buffer[i] = 1.0;
    // The pattern is rewritten only when the count changes.
    if (mDash->count() != count)
        mDash->setDashPattern(buffer, count);
    for (int i = 0; i < PWStrokeDash::kMaxCount; ++i) {
        pf::TextField* field = mEF.value(i);
        if (!field)
            continue;
        // Fields past the count are emptied and disabled.
        if (i < count) {
            field->setDoubleValue(buffer[i]);
            field->setEnabled(true);
        } else {
            field->setObjectValue(QVariant());
            field->setEnabled(false);
        }
    }
    if (mDashCountButtonMatrix && count > 0)
        mDashCountButtonMatrix->selectCellAtRow(0, (count - 1) / 2);
    if (mPhaseSlider)
        mPhaseSlider->setMaxValue(mDash->length());
}

void RVDashEditor::dashCountMatrixAction(const QVariant&)
{
    if (!mDashCountButtonMatrix)
        return;
    // Column c gives 2c + 2 elements: column 0 is one pair, column 3 is four.
    setDashCount(2 * mDashCountButtonMatrix->selectedColumn() + 2);
    notifyDelegate();
    if (mDashPreviewEditView)
        mDashPreviewEditView->setNeedsDisplay(true);
}

void RVDashEditor::dashValueAction(const QVariant&)
{
    if (!mDash)
        return;
    QList<double> pattern;
    // Only the fields inside the current count are read; a missing field counts as 0.
    for (int i = 0; i < mDash->count(); ++i)
        pattern.append(mEF.value(i) ? mEF.value(i)->doubleValue() : 0.0);
    // The fields' formatter keeps lengths from going below zero.
    mDash->setDashPattern(pattern, int(pattern.size()));
    notifyDelegate();
    if (mPhaseSlider)
        mPhaseSlider->setMaxValue(mDash->length());
    if (mDashPreviewEditView)
        mDashPreviewEditView->setNeedsDisplay(true);
}

void RVDashEditor::dashScaleCheckboxAction(const QVariant&)
{
    if (!mDash || !mDashScaleCheckbox)
        return;
    mDash->setScalesToLineWidth(mDashScaleCheckbox->state() == pf::ControlState::On);
    notifyDelegate();
    if (mDashPreviewEditView)
        mDashPreviewEditView->setNeedsDisplay(true);
}

void RVDashEditor::dashPhaseSliderAction(const QVariant&)
{
    if (!mDash || !mPhaseSlider)
        return;
    mDash->setPhase(mPhaseSlider->doubleValue());
    notifyDelegate();
    if (mDashPreviewEditView)
        mDashPreviewEditView->setNeedsDisplay(true);
}

pf::Ref<PWStrokeDash> RVDashEditor::finishedDash() const
{
    if (!mDash)
        return nullptr;
    // The copy returned is cleared of the being-edited flag, while the working copy keeps it.
    auto copy = std::static_pointer_cast<PWStrokeDash>(mDash->copy());
    copy->setIsBeingEdited(false);
    return copy;
}

void RVDashEditor::registerDashAction(const QVariant&)
{
    pf::Ref<PWStrokeDash> copy = finishedDash();
    if (!copy)
        return;
    // A dash equal to one already registered is neither added again nor reported.
    for (const pf::Ref<PWStrokeDash>& saved : PWStrokeDash::registeredDashes())
        if (saved->isEqualToDash(copy.get()))
            return;
    // A dash the framework refuses (an invalid one) is not reported as saved.
    if (!PWStrokeDash::registerDash(copy, QString()))
        return;
    // The file is rewritten after each new dash; a failed write is not reported.
    writeSavedDashes();
    if (mDelegateRef)
        mDelegateRef->dashEditorDidRegisterDash(*this, copy);
}

void RVDashEditor::ok(const QVariant&)
{
    // The sheet becomes its own first responder: a field still being edited ends its edit and
    // sends its value (text it cannot read goes back to the value it had).
    pf::makeFirstResponder(window(), window());
    if (pf::Sheet::isSheet(window()))
        pf::Sheet::endSheet(window(), 1);
    else
        sheetDidEnd(1);
}

void RVDashEditor::cancel(const QVariant&)
{
    // Text half typed into a field is dropped, not sent as the sheet goes.
    for (const QPointer<pf::TextField>& field : std::as_const(mEF))
        if (field)
            field->abortEditing();
    if (pf::Sheet::isSheet(window()))
        pf::Sheet::endSheet(window(), 0);
    else
        sheetDidEnd(0);
}

void RVDashEditor::sheetDidEnd(int returnCode)
{
    // The guard makes a second end, from the sheet callback or a direct call, do nothing.
    if (!m_open)
        return;
    m_open = false;
    window()->hide();
    // Any code except 1, including the abort sent from the destructor, discards the edits.
    if (returnCode != 1) {
        if (mDash)
            mDash->setIsBeingEdited(false);
        // A line that had no dash gets none back, not the default it was edited from.
        mDash = m_startedWithoutDash || !mOriginalDash ? nullptr
                                                       : std::static_pointer_cast<PWStrokeDash>(mOriginalDash->copy());
    }
    // This is the delegate's last report, with the final dash; setDash(nullptr) below drops the
    // editor's own reference to it.
    if (mDelegateRef)
        mDelegateRef->dashDidChange(*this);
    mDelegateRef = nullptr;
    // Clears the working copy's being-edited flag and empties the preview.
    setDash(nullptr);
    m_startedWithoutDash = false;
}

void RVDashEditor::notifyDelegate()
{
    // Once the sheet has ended only its end tells the delegate, once.
    if (mDelegateRef && m_open)
        mDelegateRef->dashDidChange(*this);
}

void RVDashEditor::setLineWidth(double width)
{
    if (mDashPreviewEditView)
        mDashPreviewEditView->setLineWidth(width);
}

void RVDashEditor::setLineCapStyle(pf::BezierPath::LineCap cap)
{
    if (mDashPreviewEditView)
        mDashPreviewEditView->setLineCapStyle(cap);
}

void RVDashEditor::setLineJoinStyle(pf::BezierPath::LineJoin join)
{
    if (mDashPreviewEditView)
        mDashPreviewEditView->setLineJoinStyle(join);
}

void RVDashEditor::setLineColour(const pf::Color& colour)
{
    if (mDashPreviewEditView)
        mDashPreviewEditView->setLineColour(colour);
}

void RVDashEditor::dashViewDidChangeDash(RVDashEditView&)
{
    // A drag on a preview handle changes element lengths but not their count, so this refreshes
    // the fields and the slider's maximum without rewriting the pattern.
    if (mDash)
        setDashCount(mDash->count());
    notifyDelegate();
}

void RVDashEditor::drawBackgroundForDashStroke(pf::BezierPath& path)
{
    // Lets the editor's delegate draw the background behind the preview's sample line.
    if (mDelegateRef)
        mDelegateRef->drawBackgroundForDashStroke(path);
}
