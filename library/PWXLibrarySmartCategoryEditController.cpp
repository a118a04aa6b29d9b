/*
 * Runs the sheet for editing a smart category's rules and item limit, either on a parent through
 * pf::Sheet or as a modal dialog that does not block; in that case the end callback is kept in
 * m_endWithoutSheet. Limit changes from the check box or the spin box go straight to the category
 * through setCountLimit. loadCountLimit remembers the starting limit so that Cancel can restore
 * it. OK hands the predicate editor's predicate to the category and tells the delegate. Changes in
 * the editor's row count resize the sheet.
 */
#include "library/PWXLibrarySmartCategoryEditController.h"

#include "library/PWXLibraryPredicateEditor.h"
#include "library/PWXLibrarySmartCategory.h"
#include "library/PWXLibrarySmartCategoryEditDelegate.h"
#include "platform/ui/Sheet.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("PWXLibrarySmartCategoryEditController", text);
}

} // namespace

PF_DEFINE_CLASS(PWXLibrarySmartCategoryEditController, pf::WindowController)
{
}

PWXLibrarySmartCategoryEditController::PWXLibrarySmartCategoryEditController() = default;

PWXLibrarySmartCategoryEditController::~PWXLibrarySmartCategoryEditController() = default;

PWXLibraryPredicateEditor* PWXLibrarySmartCategoryEditController::predicateEditor() const
{
    return m_predicateEditor;
}
QCheckBox* PWXLibrarySmartCategoryEditController::limitCheckbox() const
{
    return m_setLimitCheckbox;
}
QSpinBox* PWXLibrarySmartCategoryEditController::limitField() const
{
    return m_limitTextField;
}

void PWXLibrarySmartCategoryEditController::loadWindow()
{
    auto* sheet = new QDialog(nullptr, Qt::Dialog);
    sheet->setWindowTitle(tr("Edit Smart Category"));
    sheet->setObjectName(QStringLiteral("smartCategorySheet"));
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(8, 4, 8, 4);
    m_predicateEditor = new PWXLibraryPredicateEditor(sheet);
    layout->addWidget(m_predicateEditor, 1);
    auto* bottom = new QHBoxLayout;
    m_setLimitCheckbox = new QCheckBox(tr("Limit to"), sheet);
    m_limitTextField = new QSpinBox(sheet);
    // The field never holds 0: having no limit is shown by the unchecked box.
    m_limitTextField->setRange(1, 100000);
    bottom->addWidget(m_setLimitCheckbox);
    bottom->addWidget(m_limitTextField);
    bottom->addWidget(new QLabel(tr("items"), sheet));
    bottom->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"), sheet);
    auto* ok = new QPushButton(tr("OK"), sheet);
    ok->setDefault(true);
    bottom->addWidget(cancel);
    bottom->addWidget(ok);
    layout->addLayout(bottom);
    setWindow(sheet);
    // Escape and closing the sheet are Cancel.
    QObject::connect(sheet, &QDialog::rejected, sheet, [this] { cancelAction(); });
    QObject::connect(ok, &QPushButton::clicked, sheet, [this] { okAction(); });
    QObject::connect(cancel, &QPushButton::clicked, sheet, [this] { cancelAction(); });
    QObject::connect(m_setLimitCheckbox, &QCheckBox::clicked, sheet, [this] { enableLimitAction(); });
    // Changes in the field count only while the box is checked. setCountLimit blocks the field's
    // signals, so its own setValue does not come back here.
    QObject::connect(m_limitTextField, &QSpinBox::valueChanged, sheet, [this](int value) {
        if (m_setLimitCheckbox->isChecked())
            setLimitAction(value);
    });
    m_predicateEditor->setRowsDidChange([this] { ruleEditorRowsDidChange(); });
}

void PWXLibrarySmartCategoryEditController::windowDidLoad()
{
    if (m_editingCat)
        m_predicateEditor->setPredicate(m_editingCat->predicate());
    loadCountLimit();
}

void PWXLibrarySmartCategoryEditController::setSmartCategory(const pf::Ref<PWXLibrarySmartCategory>& category)
{
    m_editingCat = category;
    // The window is asked for so that the editor exists before the rules are shown.
    window();
    if (m_predicateEditor)
        m_predicateEditor->setPredicate(category ? category->predicate() : nullptr);
    loadCountLimit();
}

void PWXLibrarySmartCategoryEditController::beginSmartCategoryEdit(const pf::Ref<PWXLibrarySmartCategory>& category,
                                                                   QWidget* parent,
                                                                   PWXLibrarySmartCategoryEditDelegate* delegate)
{
    // A null category, or a sheet that is already running, is ignored.
    if (!category || m_running)
        return;
    setSmartCategory(category);
    m_delegate = delegate;
    m_running = true;
    QWidget* sheet = window();
    // The width is at least 520, and the height follows the number of rule rows.
    sheet->resize(qMax(sheet->sizeHint().width(), 520), sheetHeightForRows());
    std::weak_ptr<pf::Object> weakSelf = weak_from_this();
    auto ended = [weakSelf](int code) {
        if (auto self = std::static_pointer_cast<PWXLibrarySmartCategoryEditController>(weakSelf.lock()))
            self->sheetDidEnd(code);
    };
    if (parent) {
        pf::Sheet::beginSheet(sheet, parent, ended);
    } else {
        auto* dialog = static_cast<QDialog*>(sheet);
        dialog->setModal(true);
        // show returns at once, so the end has to come later through okAction or cancelAction.
        dialog->show();
        // Ended by okAction or cancelAction, which hide the dialog.
        m_endWithoutSheet = ended;
    }
}

void PWXLibrarySmartCategoryEditController::endSheet(int code)
{
    // Once an end has been handled, a later one does nothing.
    if (!m_running)
        return;
    QWidget* sheet = window();
    if (pf::Sheet::isSheet(sheet)) {
        pf::Sheet::endSheet(sheet, code);
        return;
    }
    sheet->hide();
    // The callback is cleared before it is called, so it runs at most once.
    if (auto ended = std::exchange(m_endWithoutSheet, {}))
        ended(code);
}

void PWXLibrarySmartCategoryEditController::okAction(const QVariant&)
{
    // Whatever is still being typed in the limit counts.
    if (m_limitTextField) {
        // interpretText turns the typed text into the field's value before the value is read.
        m_limitTextField->interpretText();
        if (m_setLimitCheckbox->isChecked())
            setLimitAction(m_limitTextField->value());
    }
    endSheet(1);
}

void PWXLibrarySmartCategoryEditController::cancelAction(const QVariant&)
{
    endSheet(0);
}

void PWXLibrarySmartCategoryEditController::enableLimitAction(const QVariant&)
{
    // Checking the box sets the limit to 10; unchecking it sets 0, which means no limit.
    setCountLimit(m_setLimitCheckbox && m_setLimitCheckbox->isChecked() ? kDefaultLimit : 0);
}

void PWXLibrarySmartCategoryEditController::setLimitAction(const QVariant& sender)
{
    bool ok = false;
    const int value = sender.toInt(&ok);
    // A sender that is not an integer, or is negative, is ignored.
    if (ok && value >= 0)
        setCountLimit(unsigned(value));
}

void PWXLibrarySmartCategoryEditController::loadCountLimit()
{
    // Remembered so that Cancel can put this limit back.
    m_savedCountLimit = m_editingCat ? m_editingCat->countLimit() : 0;
    setCountLimit(m_savedCountLimit);
}

void PWXLibrarySmartCategoryEditController::setCountLimit(unsigned limit)
{
    if (m_setLimitCheckbox && m_limitTextField) {
        const QSignalBlocker blockField(m_limitTextField);
        m_setLimitCheckbox->setChecked(limit != 0);
        m_limitTextField->setEnabled(limit != 0);
        if (limit != 0) {
            m_limitTextField->setValue(int(limit));
            m_limitTextField->setFocus();
        }
    }
    // The category is changed only when the limit differs, so loading a limit posts nothing.
    if (m_editingCat && m_editingCat->countLimit() != limit)
        m_editingCat->setCountLimit(limit);
}

int PWXLibrarySmartCategoryEditController::sheetHeightForRows() const
{
    if (!m_predicateEditor)
        return kExtraHeight;
    // For example, 3 rows of height 25 give 3 × 25 + 50 = 125.
    return m_predicateEditor->numberOfRows() * m_predicateEditor->rowHeight() + kExtraHeight;
}

void PWXLibrarySmartCategoryEditController::ruleEditorRowsDidChange()
{
    if (!isWindowLoaded())
        return;
    QWidget* sheet = window();
    // The sheet hangs from its parent's top edge: it grows and shrinks at the bottom.
    sheet->setMinimumHeight(0);
    sheet->resize(sheet->width(), sheetHeightForRows());
}

void PWXLibrarySmartCategoryEditController::sheetDidEnd(int returnCode)
{
    m_running = false;
    if (!m_editingCat)
        return;
    // OK passes the rules to setPredicate, which still ignores them when they are equal or the
    // category is not editable. Cancel restores only the limit, because edited rules never reached
    // the category.
    if (returnCode == 1) {
        m_editingCat->setPredicate(m_predicateEditor->predicate());
        if (m_delegate)
            m_delegate->smartCategoryEditorDidFinishEditingCategory(this, m_editingCat.get());
    } else if (m_editingCat->countLimit() != m_savedCountLimit) {
        m_editingCat->setCountLimit(m_savedCountLimit);
    }
}
