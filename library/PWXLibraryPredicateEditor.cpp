/*
 * Builds a widget that edits a library predicate as a header row with a compound pop-up and a
 * stack of rule rows, each holding a key pop-up, an operator pop-up, a value control and remove
 * and add buttons. setPredicate rebuilds the rows from a predicate's comparisons, and predicate
 * reads a new predicate back from the current controls. The type of value control and the
 * operators offered depend on the key: free text, item type, yes/no flag or date. Choosing another
 * key refills the row through fillRowForKey. Callers that add rows through addRowAfter must then
 * call rowsChanged, which updates the remove buttons and notifies the owner's handler.
 */
#include "library/PWXLibraryPredicateEditor.h"

#include "library/PWXLibraryItem.h"
#include "library/PWXLibraryObjectProtocol.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

using Op = PWXLibraryPredicate::Operator;

namespace {

// This is a free helper rather than QObject::tr, and it translates under the editor's class name
// as context.
QString tr(const char* text)
{
    return QCoreApplication::translate("PWXLibraryPredicateEditor", text);
}

enum class ValueKind { Text, ItemKind, Flag, Date };

// Any key not named here, including keys added to PWXLibraryPredicate::keys later, is edited as
// text.
ValueKind valueKindForKey(const QString& key)
{
    if (key == QStringLiteral("classCode"))
        return ValueKind::ItemKind;
    if (key == QStringLiteral("locked"))
        return ValueKind::Flag;
    if (key == QStringLiteral("creationDate") || key == QStringLiteral("lastModificationDate"))
        return ValueKind::Date;
    return ValueKind::Text;
}

QString titleForKey(const QString& key)
{
    static const QHash<QString, const char*> titles = {
        {QStringLiteral("name"), "Name"},
        {QStringLiteral("classCode"), "Item Type"},
        {QStringLiteral("kind"), "Kind"},
        {QStringLiteral("uniqueKey"), "Unique ID"},
        {QStringLiteral("userDescription"), "Description"},
        {QStringLiteral("locked"), "Locked"},
        {QStringLiteral("creationDate"), "Creation Date"},
        {QStringLiteral("lastModificationDate"), "Modification Date"},
        {QStringLiteral("createdBy"), "Created By"},
    };
    // A key with no title is shown by its raw name.
    return titles.contains(key) ? tr(titles.value(key)) : key;
}

// The first entry of each list becomes the row's operator when the chosen key changes or when a
// stored operator is not offered. Dates are offered no "is not".
QList<QPair<QString, Op>> operatorsForKind(ValueKind kind)
{
    switch (kind) {
    case ValueKind::Text:
        return {{tr("contains"), Op::Contains},  {tr("begins with"), Op::BeginsWith},
                {tr("ends with"), Op::EndsWith}, {tr("matches"), Op::Like},
                {tr("is"), Op::Equal},           {tr("is not"), Op::NotEqual}};
    case ValueKind::ItemKind:
    case ValueKind::Flag: return {{tr("is"), Op::Equal}, {tr("is not"), Op::NotEqual}};
    case ValueKind::Date:
        return {{tr("is before"), Op::Less},
                {tr("is on or before"), Op::LessOrEqual},
                {tr("is after"), Op::Greater},
                {tr("is on or after"), Op::GreaterOrEqual},
                {tr("is"), Op::Equal}};
    }
    return {};
}

} // namespace

PWXLibraryPredicateEditor::PWXLibraryPredicateEditor(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new QWidget(this);
    header->setFixedHeight(kRowHeight);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(4, 0, 4, 0);
    headerLayout->addWidget(new QLabel(tr("Match"), header));
    m_compound = new QComboBox(header);
    m_compound->setObjectName(QStringLiteral("compound"));
    // Each item carries the Compound value as data; setPredicate looks it up with findData and
    // predicate converts it back.
    m_compound->addItem(tr("any"), int(PWXLibraryPredicate::Compound::Or));
    m_compound->addItem(tr("all"), int(PWXLibraryPredicate::Compound::And));
    m_compound->addItem(tr("none"), int(PWXLibraryPredicate::Compound::Not));
    headerLayout->addWidget(m_compound);
    headerLayout->addWidget(new QLabel(tr("of the following are true"), header));
    headerLayout->addStretch(1);
    layout->addWidget(header);
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setSpacing(0);
    layout->addLayout(m_rowsLayout);
    layout->addStretch(1);
    // Starting from null gives the header plus one empty "name contains" rule.
    setPredicate(nullptr);
}

QComboBox* PWXLibraryPredicateEditor::keyPopUp(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].key : nullptr;
}
QComboBox* PWXLibraryPredicateEditor::operatorPopUp(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].op : nullptr;
}
QWidget* PWXLibraryPredicateEditor::valueControl(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].value : nullptr;
}

void PWXLibraryPredicateEditor::setPredicate(const pf::Ref<PWXLibraryPredicate>& predicate)
{
    // Rows are deleted at once here. removeRow is triggered from a button inside the row itself,
    // so it deletes the row later instead.
    while (!m_rows.isEmpty()) {
        delete m_rows.takeLast().widget;
    }
    const int compound = int(predicate ? predicate->compound() : PWXLibraryPredicate::Compound::Or);
    // If the compound value is not among the items, findData returns -1 and the "any" entry is
    // chosen.
    m_compound->setCurrentIndex(std::max(0, m_compound->findData(compound)));
    QList<PWXLibraryPredicate::Comparison> comparisons =
        predicate ? predicate->comparisons() : QList<PWXLibraryPredicate::Comparison>();
    // An empty predicate still gets one rule, so the editor never shows a header with no rows.
    if (comparisons.isEmpty())
        comparisons.append({QStringLiteral("name"), Op::Contains, QString()});
    for (const auto& comparison : comparisons)
        addRowAfter(int(m_rows.size()) - 1, comparison);
    rowsChanged();
}

pf::Ref<PWXLibraryPredicate> PWXLibraryPredicateEditor::predicate() const
{
    QList<PWXLibraryPredicate::Comparison> comparisons;
    for (const Row& row : m_rows)
        comparisons.append(comparisonOfRow(row));
    // Rows are read top to bottom, so the order of the comparisons follows the display order.
    return std::make_shared<PWXLibraryPredicate>(PWXLibraryPredicate::Compound(m_compound->currentData().toInt()),
                                                 comparisons);
}

int PWXLibraryPredicateEditor::indexOfRowWidget(const QWidget* widget) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].widget == widget)
            return i;
    return -1;
}

void PWXLibraryPredicateEditor::addRowAfter(int index, const PWXLibraryPredicate::Comparison& comparison)
{
    Row row;
    row.widget = new QWidget(this);
    row.widget->setFixedHeight(kRowHeight);
    auto* layout = new QHBoxLayout(row.widget);
    layout->setContentsMargins(16, 0, 4, 0);
    row.key = new QComboBox(row.widget);
    for (const QString& key : PWXLibraryPredicate::keys())
        row.key->addItem(titleForKey(key), key);
    layout->addWidget(row.key);
    row.op = new QComboBox(row.widget);
    layout->addWidget(row.op);
    layout->addStretch(1);
    auto* remove = new QToolButton(row.widget);
    remove->setText(QStringLiteral("\u2212"));
    remove->setObjectName(QStringLiteral("removeRule"));
    auto* add = new QToolButton(row.widget);
    add->setText(QStringLiteral("+"));
    add->setObjectName(QStringLiteral("addRule"));
    layout->addWidget(remove);
    layout->addWidget(add);
    // The insertion point is index + 1 kept within 0..size. For example, with three rows, index 1
    // inserts at 2 and index 10 appends at 3.
    const int at = std::clamp(index + 1, 0, int(m_rows.size()));
    m_rows.insert(at, row);
    m_rowsLayout->insertWidget(at, row.widget);
    QString key = comparison.key;
    // A key that is not offered is shown as "name", while the comparison's operator and value are
    // still applied if that key's controls accept them.
    if (!PWXLibraryPredicate::keys().contains(key))
        key = QStringLiteral("name");
    row.key->setCurrentIndex(row.key->findData(key));
    // This fills the copy stored in m_rows, not the local row, so the stored Row keeps the value
    // control.
    fillRowForKey(m_rows[at], key, &comparison);

    QWidget* widget = row.widget;
    // The key signal is connected only after the initial key was set, so that first
    // setCurrentIndex does not refill the row without its comparison and discard the stored
    // operator and value. The handlers find the row by its widget each time, because indices shift
    // as rows are added and removed. Using the row widget as context disconnects them when the row
    // is destroyed.
    QObject::connect(row.key, &QComboBox::currentIndexChanged, widget, [this, widget] {
        const int i = indexOfRowWidget(widget);
        if (i >= 0)
            fillRowForKey(m_rows[i], m_rows[i].key->currentData().toString(), nullptr);
    });
    QObject::connect(add, &QToolButton::clicked, widget, [this, widget] {
        addRowAfter(indexOfRowWidget(widget), {QStringLiteral("name"), Op::Contains, QString()});
        rowsChanged();
    });
    // removeRow ignores -1, so a click after the row has left m_rows does nothing.
    QObject::connect(remove, &QToolButton::clicked, widget, [this, widget] { removeRow(indexOfRowWidget(widget)); });
}

void PWXLibraryPredicateEditor::removeRow(int index)
{
    // A smart category always has a rule.
    if (index < 0 || index >= m_rows.size() || m_rows.size() <= 1)
        return;
    QWidget* widget = m_rows.takeAt(index).widget;
    // The row is hidden at once, so it disappears before the deferred deletion runs, and the
    // button whose click is being handled is not destroyed during its own signal.
    widget->hide();
    widget->deleteLater();
    rowsChanged();
}

void PWXLibraryPredicateEditor::rowsChanged()
{
    // Remove buttons are enabled only while there is more than one row, which matches the limit in
    // removeRow.
    for (const Row& row : m_rows)
        if (auto* remove = row.widget->findChild<QToolButton*>(QStringLiteral("removeRule")))
            remove->setEnabled(m_rows.size() > 1);
    if (m_rowsDidChange)
        m_rowsDidChange();
}

void PWXLibraryPredicateEditor::fillRowForKey(Row& row, const QString& key,
                                              const PWXLibraryPredicate::Comparison* comparison)
{
    const ValueKind kind = valueKindForKey(key);
    // Adding items to the cleared pop-up makes the first one current, which serves as the default
    // when no comparison is given.
    row.op->clear();
    for (const auto& [title, op] : operatorsForKind(kind))
        row.op->addItem(title, int(op));
    if (comparison) {
        const int found = row.op->findData(int(comparison->op));
        row.op->setCurrentIndex(found >= 0 ? found : 0);
    }
    // This deletes the previous value control. On a row's first fill, row.value is null and the
    // delete does nothing.
    delete row.value;
    auto* layout = static_cast<QHBoxLayout*>(row.widget->layout());
    switch (kind) {
    case ValueKind::Text: {
        auto* field = new QLineEdit(row.widget);
        field->setMinimumWidth(140);
        if (comparison)
            field->setText(comparison->value.toString());
        row.value = field;
        break;
    }
    case ValueKind::ItemKind: {
        auto* popUp = new QComboBox(row.widget);
        // Only styles and symbol masters can be chosen; a stored code that is neither selects the
        // first entry.
        for (int code :
             {int(PWXLibraryObjectProtocol::kStyleClassCode), int(PWXLibraryObjectProtocol::kSymbolMasterClassCode)})
            popUp->addItem(PWXLibraryItem::localisedKindStringForClassCode(code), code);
        if (comparison)
            popUp->setCurrentIndex(std::max(0, popUp->findData(comparison->value.toInt())));
        row.value = popUp;
        break;
    }
    case ValueKind::Flag: {
        auto* popUp = new QComboBox(row.widget);
        popUp->addItem(tr("yes"), true);
        popUp->addItem(tr("no"), false);
        // The control defaults to "yes", and only a value that converts to false selects "no".
        if (comparison && !comparison->value.toBool())
            popUp->setCurrentIndex(1);
        row.value = popUp;
        break;
    }
    case ValueKind::Date: {
        auto* edit = new QDateTimeEdit(row.widget);
        edit->setCalendarPopup(true);
        QDateTime date = comparison ? comparison->value.toDateTime() : QDateTime();
        // A missing or invalid stored date shows the current time instead.
        edit->setDateTime(date.isValid() ? date : QDateTime::currentDateTime());
        row.value = edit;
        break;
    }
    }
    // Position 2 places the value control after the key and operator pop-ups and before the
    // stretch and the buttons.
    layout->insertWidget(2, row.value);
}

PWXLibraryPredicate::Comparison PWXLibraryPredicateEditor::comparisonOfRow(const Row& row) const
{
    PWXLibraryPredicate::Comparison comparison;
    comparison.key = row.key->currentData().toString();
    // The data was stored in fillRowForKey as the operator's int, so it converts straight back to
    // the enum.
    comparison.op = Op(row.op->currentData().toInt());
    if (auto* field = qobject_cast<QLineEdit*>(row.value)) {
        comparison.value = field->text();
        // Text rules match as the searches do: "cafe" finds "Café".
        comparison.diacriticInsensitive = comparison.op == Op::Contains || comparison.op == Op::BeginsWith
            || comparison.op == Op::EndsWith || comparison.op == Op::Like;
    } else if (auto* popUp = qobject_cast<QComboBox*>(row.value))
        comparison.value = popUp->currentData();
    else if (auto* edit = qobject_cast<QDateTimeEdit*>(row.value))
        comparison.value = edit->dateTime();
    return comparison;
}
