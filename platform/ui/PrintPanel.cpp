/*
 * Builds the print dialog for a print operation and keeps each registered accessory's summary
 * label current. Accessories are kept once each in m_entries; Reflective ones carry a liveness
 * token and are observed on their preview key paths, so observeValueForKeyPath can rewrite their
 * tab's summary when one changes. makeDialog borrows each live accessory's view into a new tab and
 * records its former parent. releaseAccessoryViews must run before the dialog is deleted to hand
 * those views back. The destructor releases the views, then removes the observers.
 */
#include "platform/ui/PrintPanel.h"

#include "platform/foundation/ClassBuilder.h"
#include "platform/ui/PrintPanelAccessory.h"

#include <QComboBox>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QVBoxLayout>

#include <algorithm>

PF_DEFINE_CLASS_NAMED(pf::PrintPanel, pf::Reflective, "pf::PrintPanel")
{
}

namespace pf {

namespace {
// Wide enough for a printer name and an output path to read in full.
constexpr int kMinimumDialogWidth = 520;
} // namespace

PrintPanel::PrintPanel() = default;

PrintPanel::~PrintPanel()
{
    releaseAccessoryViews();
    for (Entry& entry : m_entries)
        stopObserving(entry);
}

// An entry is alive when it has an accessory and, if that accessory is Reflective, its liveness
// token has not expired; non-Reflective accessories cannot be tracked this way, so they always
// count as alive.
bool PrintPanel::isAlive(const Entry& entry) const
{
    return entry.accessory && (!entry.reflective || !entry.liveness.expired());
}

void PrintPanel::stopObserving(Entry& entry)
{
    // Nothing to remove when no observer was added or the accessory is already destroyed, so
    // removeObserver is never called on a dead object.
    if (!entry.observing || !isAlive(entry))
        return;
    // The cast succeeds here, because observing is only set for accessories that were Reflective
    // when added.
    auto* object = dynamic_cast<Reflective*>(entry.accessory);
    for (const QString& keyPath : entry.accessory->keyPathsForValuesAffectingPreview())
        object->removeObserver(this, keyPath, nullptr);
    entry.observing = false;
}

void PrintPanel::addAccessoryController(PrintPanelAccessory* accessory)
{
    if (!accessory)
        return;
    // Adding the same accessory twice does nothing, so it gets one tab and one set of observers.
    for (const Entry& entry : m_entries)
        if (entry.accessory == accessory)
            return;
    Entry entry;
    entry.accessory = accessory;
    if (auto* object = dynamic_cast<Reflective*>(accessory)) {
        entry.reflective = true;
        entry.liveness = object->livenessToken();
        const QStringList keyPaths = accessory->keyPathsForValuesAffectingPreview();
        for (const QString& keyPath : keyPaths)
            object->addObserver(this, keyPath);
        // An accessory with no preview key paths leaves observing false, and stopObserving then
        // skips it.
        entry.observing = !keyPaths.isEmpty();
    }
    m_entries.append(entry);
}

QString PrintPanel::summaryText(const PrintPanelAccessory& accessory)
{
    QStringList lines;
    // One line per summary item, in the form 'name: description'; with no items the text is empty.
    for (const auto& [name, description] : accessory.localizedSummaryItems())
        lines.append(name + QStringLiteral(": ") + description);
    return lines.join(QLatin1Char('\n'));
}

QPrintDialog* PrintPanel::makeDialog(QPrinter& printer)
{
    auto* dialog = new QPrintDialog(&printer);
    QList<QWidget*> tabs;
    for (Entry& entry : m_entries) {
        if (!isAlive(entry))
            continue;
        // accessoryView may be null, and the tab then holds only the summary.
        QWidget* view = entry.accessory->accessoryView();
        auto* tab = new QWidget;
        tab->setWindowTitle(entry.accessory->title());
        auto* layout = new QVBoxLayout(tab);
        if (view) {
            // The view's current parent is saved so releaseAccessoryViews can restore it, since
            // adding the view to the layout reparents it into the tab.
            entry.view = view;
            entry.viewParent = view->parentWidget();
            layout->addWidget(view);
        }
        entry.summary = new QLabel(summaryText(*entry.accessory), tab);
        entry.summary->setWordWrap(true);
        layout->addWidget(entry.summary);
        layout->addStretch();
        tabs.append(tab);
    }
    // The dialog's option tabs are only replaced when at least one live accessory contributed a
    // tab.
    if (!tabs.isEmpty())
        dialog->setOptionTabs(tabs);
    // Printer names and the output file read in full: the lists take their longest entry's
    // width, and the dialog room for a path.
    for (QComboBox* list : dialog->findChildren<QComboBox*>())
        list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The larger of the dialog's own minimum width and kMinimumDialogWidth: a hint of 400 gives
    // 520, a hint of 600 stays 600.
    dialog->setMinimumWidth(std::max(dialog->minimumSizeHint().width(), kMinimumDialogWidth));
    return dialog;
}

void PrintPanel::releaseAccessoryViews()
{
    for (Entry& entry : m_entries) {
        // The view belongs to its controller: take it out before the dialog is deleted.
        if (entry.view) {
            entry.view->hide();
            entry.view->setParent(entry.viewParent);
        }
        // Clearing both pointers means later key-path changes refresh no label until the next
        // makeDialog.
        entry.view = nullptr;
        entry.summary = nullptr;
    }
}

void PrintPanel::observeValueForKeyPath(const QString& keyPath, Reflective* object, const QVariantMap& change,
                                        void* context)
{
    // Every live entry whose accessory is the changed object and that has a summary label is
    // refreshed; the key path and change map are not consulted.
    for (Entry& entry : m_entries)
        if (isAlive(entry) && dynamic_cast<Reflective*>(entry.accessory) == object && entry.summary)
            entry.summary->setText(summaryText(*entry.accessory));
}

} // namespace pf
