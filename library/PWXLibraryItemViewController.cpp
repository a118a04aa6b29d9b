/*
 * Presents a list of library items in two interchangeable views: an icon grid inside a scroll view
 * and a three-column table, stacked so that one of them shows at a time, with a toolbar for
 * layout, icon size and sort order. The controller is the data source and delegate of both views
 * and answers them from content(), which a delegate may replace. m_indexOfItem and the preview
 * cache m_previews are keyed by item pointer and are rebuilt from m_content on each setContent.
 * Item-update notifications repaint single rows or cells, and selection changes go to the
 * delegate. Settings are read when a delegate is set, and they are written only while a delegate
 * is present.
 */
#include "library/PWXLibraryItemViewController.h"

#include "frameworks/penwork/support/RVLog.h"
#include "library/PWXLibrary.h"
#include "library/PWXLibraryItem.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/SystemColor.h"
#include "platform/ui/ButtonCell.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/PopUpButton.h"
#include "platform/ui/PrintInfo.h"
#include "platform/ui/PrintOperation.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/TableColumn.h"
#include "platform/ui/Workspace.h"
#include "widgets/RVIconTextFieldCell.h"
#include "widgets/RVLabelledIconCell.h"
#include "widgets/RVPrintableZDDistributedView.h"
#include "widgets/RVStyleButtonCell.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Translates under the controller's context, so the helpers in this anonymous namespace share one
// translation context with the class.
QString tr(const char* text)
{
    return QCoreApplication::translate("PWXLibraryItemViewController", text);
}

// The column identifiers serve as the key paths read from items by valueForKeyPath and as the keys
// of the column sort descriptors.
const QString kNameColumn = QStringLiteral("name");
const QString kKindColumn = QStringLiteral("kind");
const QString kLockedColumn = QStringLiteral("locked");
constexpr double kPrintCell = 52.0;

// The Delete and Backspace keys, pressed in the list or the icon view and left unhandled
// there, ask for the selected items to be deleted.
class DeleteKeyFilter : public QObject {
public:
    DeleteKeyFilter(QObject* parent, std::function<void()> onDelete) : QObject(parent), m_onDelete(std::move(onDelete))
    {
    }

protected:
    // The keypad flag is masked off, so Delete on the numeric keypad counts as unmodified, while
    // Shift, Control or any other modifier lets the key pass on. Returning true consumes the key
    // press so that nothing further handles it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
            if ((key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) && modifiers == Qt::NoModifier) {
                m_onDelete();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onDelete;
};

} // namespace

// Registers the action names that the toolbar controls, menu items and responder actions use as
// strings (for example "layoutModeAction:"), so each name resolves to its member function.
PF_DEFINE_CLASS(PWXLibraryItemViewController, pf::Object)
{
    b.method("delete:", &PWXLibraryItemViewController::deleteAction);
    b.method("copy:", &PWXLibraryItemViewController::copy);
    b.method("deleteItemsOKAction:", &PWXLibraryItemViewController::deleteItemsOKAction);
    b.method("deleteItemsCancelAction:", &PWXLibraryItemViewController::deleteItemsCancelAction);
    b.method("iconSizingAction:", &PWXLibraryItemViewController::iconSizingAction);
    b.method("layoutModeAction:", &PWXLibraryItemViewController::layoutModeAction);
    b.method("iconContinuousSizingAction:", &PWXLibraryItemViewController::iconContinuousSizingAction);
    b.method("enableEditingAction:", &PWXLibraryItemViewController::enableEditingAction);
    b.method("revealInFinderAction:", &PWXLibraryItemViewController::revealInFinderAction);
    b.method("renameAction:", &PWXLibraryItemViewController::renameAction);
    b.method("toggleIconScalingAction:", &PWXLibraryItemViewController::toggleIconScalingAction);
    b.method("toggleLockBadgingAction:", &PWXLibraryItemViewController::toggleLockBadgingAction);
    b.method("backgroundColourAction:", &PWXLibraryItemViewController::backgroundColourAction);
    b.method("sortByAction:", &PWXLibraryItemViewController::sortByAction);
    b.method("selectAll:", &PWXLibraryItemViewController::selectAll);
    b.method("selectNone:", &PWXLibraryItemViewController::selectNone);
    b.method("selectOthers:", &PWXLibraryItemViewController::selectOthers);
}

// Views are built first because the observers and setters below reach into them: setSortedBy needs
// m_table and setLayoutMode needs m_stack. setIconSizing only acts while the mode is IconLayout.
PWXLibraryItemViewController::PWXLibraryItemViewController()
{
    buildViews();
    auto& center = pf::NotificationCenter::defaultCenter();
    for (const QString& name : {kPWXLibraryObjectInternallyUpdated, kPWXLibraryObjectImageUpdated}) {
        // The lambda captures the notification name to tell the two apart, and ignores any object
        // that is not a library item. An internal update drops the cached preview so that
        // previewForItem decodes it afresh. An image update stores the new preview, but only for
        // items in the current content. Both cases end in itemChanged, which repaints only items
        // that are listed in m_indexOfItem.
        m_observations.append(center.addObserver(name, nullptr, [this, name](const pf::Notification& note) {
            auto* item = dynamic_cast<PWXLibraryItem*>(note.object);
            if (!item)
                return;
            if (name == kPWXLibraryObjectInternallyUpdated) {
                m_previews.remove(item); // a changed item shows its new preview
            } else if (m_indexOfItem.contains(item)) {
                // Kept at once, shown or not: the shared preview cache holds fewer previews than
                // a large collection has, and one that arrived must not be decoded again when
                // the user scrolls back to it.
                const QImage preview = PWXLibraryItem::iconForItem(*item);
                if (!preview.isNull())
                    m_previews.insert(item, pf::Image::fromQImage(preview));
            }
            itemChanged(item);
        }));
    }
    // Only selection changes from the current icon view, and only while in icon layout, are
    // forwarded. The table reports its own changes through selectionDidChange, so each layout
    // reaches the delegate once.
    m_observations.append(center.addObserver(
        ZDDistributedViewSelectionDidChangeNotification, nullptr, [this](const pf::Notification& note) {
            if (m_iconView && note.object == static_cast<pf::Reflective*>(m_iconView.data()) && m_delegate
                && m_mode == IconLayout)
                m_delegate->itemSelectionChanged(m_iconView->selectedItemIndexes());
        }));
    // Sort by name, ascending, until the owner or the user chooses otherwise.
    setSortedBy(0);
    setIconSizing(0);
    setLayoutMode(IconLayout);
}

// Observers are removed first so that no notification runs against a controller being destroyed.
// The table's data source and delegate point at this object and are cleared before it goes.
// Deleting m_container also deletes the stack, the scroll view, the icon view and the table, which
// are its descendants.
PWXLibraryItemViewController::~PWXLibraryItemViewController()
{
    for (quint64 token : m_observations)
        pf::NotificationCenter::defaultCenter().removeObserver(token);
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }
    delete m_container;
    delete m_toolbar;
    delete m_deleteSheet;
}

void PWXLibraryItemViewController::buildViews()
{
    // The container has no parent and is owned by this controller. The delete-key filter is its
    // child and is destroyed with it, and the filter passes an empty QVariant as the sender of
    // deleteAction.
    m_container = new QWidget;
    m_container->installEventFilter(new DeleteKeyFilter(m_container, [this] { deleteAction({}); }));
    auto* layout = new QVBoxLayout(m_container);
    layout->setContentsMargins(0, 0, 0, 0);
    // setLayoutMode passes the mode straight to setCurrentIndex, so the icon scroll view must
    // remain the first page and the table the second, matching the IconLayout and ListLayout
    // values.
    m_stack = new QStackedWidget(m_container);
    layout->addWidget(m_stack);
    auto* scroll = new pf::ScrollView(m_stack);
    scroll->setHasVerticalScroller(true);
    scroll->setHasHorizontalScroller(false);
    scroll->setAutohidesScrollers(true);
    scroll->setDrawsBackground(true);
    m_iconScroll = scroll;
    m_stack->addWidget(scroll);
    // m_iconScroll must be set before this call, because setIconView installs the new view as the
    // scroll view's document view.
    setIconView(new ZDDistributedView(QRectF(0, 0, 400, 300)));

    m_table = new pf::TableView(m_stack);
    m_table->setObjectName(QStringLiteral("itemList"));
    const QList<std::pair<QString, QString>> columns{
        {kNameColumn, tr("Name")}, {kKindColumn, tr("Kind")}, {kLockedColumn, tr("Locked")}};
    for (const auto& [identifier, title] : columns) {
        pf::Ref<pf::TableColumn> column = pf::TableColumn::make(identifier);
        column->setTitle(title);
        // Names and kinds in reading order (case aside, numbers by value), as the outline and
        // the file manager list them.
        column->setSortDescriptorPrototype(
            pf::SortDescriptor(identifier, true,
                               identifier == kLockedColumn ? pf::SortDescriptor::Comparison::Compare
                                                           : pf::SortDescriptor::Comparison::LocalizedStandardCompare));
        // Only Name is made editable here. Locked is made editable below so that its checkbox can
        // be toggled, and shouldEditTableColumn further gates both columns per row.
        column->setEditable(identifier == kNameColumn);
        if (identifier == kNameColumn) {
            column->setDataCell(std::make_shared<RVIconTextFieldCell>());
            column->setWidth(240);
        } else if (identifier == kLockedColumn) {
            auto check = std::make_shared<pf::ButtonCell>(QString());
            check->setButtonType(pf::ButtonType::Switch);
            column->setDataCell(check);
            column->setEditable(true);
            column->setWidth(60);
        } else {
            column->setWidth(90);
        }
        m_table->addTableColumn(column);
    }
    m_table->setRowHeight(34);
    m_table->setAllowsMultipleSelection(true);
    m_table->setVerticalMotionCanBeginDrag(true);
    m_table->setDraggingSourceOperationMask(pf::DragOperationCopy | pf::DragOperationDelete, false);
    // As data source, the controller also supplies the dragged items through writeRowsWithIndexes.
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    m_stack->addWidget(m_table);

    // The toolbar is a separate parentless widget owned by the controller and deleted in the
    // destructor.
    m_toolbar = new QWidget;
    auto* bar = new QHBoxLayout(m_toolbar);
    bar->setContentsMargins(0, 0, 0, 0);
    m_layoutControl = new pf::SegmentedControl(m_toolbar);
    m_layoutControl->setObjectName(QStringLiteral("layoutMode"));
    m_layoutControl->setSegmentCount(2);
    m_layoutControl->setLabel(tr("Icons"), 0);
    m_layoutControl->setLabel(tr("List"), 1);
    // The segment tags carry the layout-mode values, and setLayoutMode selects the segment by tag
    // so that the control follows changes made in code.
    m_layoutControl->setTag(IconLayout, 0);
    m_layoutControl->setTag(ListLayout, 1);
    m_layoutControl->setTarget(this);
    m_layoutControl->setAction(QStringLiteral("layoutModeAction:"));
    m_layoutControl->setFixedHeight(24);
    m_layoutControl->sizeToFit();
    // After sizeToFit, the size is fixed so that the stretch in the bar layout cannot widen the
    // control beyond its labels.
    m_layoutControl->setFixedSize(m_layoutControl->size());
    m_iconSizeControl = new pf::SegmentedControl(m_toolbar);
    m_iconSizeControl->setObjectName(QStringLiteral("iconSize"));
    // Small to large: the segment tags are the sizing codes.
    const QList<std::pair<int, QString>> sizes{{3, tr("S")}, {0, tr("M")}, {1, tr("L")}, {2, tr("XL")}};
    m_iconSizeControl->setSegmentCount(int(sizes.size()));
    for (int i = 0; i < sizes.size(); ++i) {
        m_iconSizeControl->setLabel(sizes[i].second, i);
        m_iconSizeControl->setTag(sizes[i].first, i);
        // The tooltip uses the same iconSizeForSizing that setIconSizing uses for the cell side,
        // so it states the actual cell side for that code.
        m_iconSizeControl->setToolTip(tr("Icons of %1 points").arg(iconSizeForSizing(sizes[i].first)), i);
    }
    m_iconSizeControl->setTarget(this);
    m_iconSizeControl->setAction(QStringLiteral("iconSizingAction:"));
    m_iconSizeControl->setFixedHeight(24);
    m_iconSizeControl->sizeToFit();
    m_iconSizeControl->setFixedSize(m_iconSizeControl->size());
    m_sortPopUp = new pf::PopUpButton(m_toolbar);
    m_sortPopUp->setObjectName(QStringLiteral("sortBy"));
    // These tags are the codes that sortedBy returns and setSortedBy takes, and updateSortPopUp
    // selects the item by that tag.
    const QList<std::pair<int, QString>> sorts{
        {0, tr("Sort by Name")}, {1, tr("Sort by Kind")}, {2, tr("Sort by Lock")}};
    for (const auto& [tag, title] : sorts) {
        pf::MenuItem* item = m_sortPopUp->addItemWithTitle(title);
        item->setTag(tag);
        item->setTarget(this);
        item->setAction(QStringLiteral("sortByAction:"));
    }
    m_sortPopUp->setFixedHeight(24);
    m_sortPopUp->sizeToFit();
    m_sortPopUp->setFixedSize(m_sortPopUp->size());
    bar->addWidget(m_layoutControl);
    bar->addWidget(m_iconSizeControl);
    bar->addStretch(1);
    bar->addWidget(m_sortPopUp);
    pf::setWidgetController(m_container, this);
    pf::setWidgetController(m_toolbar, this);
}

QWidget* PWXLibraryItemViewController::activeView() const
{
    // Any mode other than ListLayout, including the sentinel used while reading settings, yields
    // the icon view.
    return m_mode == ListLayout ? static_cast<QWidget*>(m_table) : static_cast<QWidget*>(m_iconView);
}

void PWXLibraryItemViewController::setIconView(ZDDistributedView* view)
{
    // A null view, or the view already in use, is ignored. The old view is detached from this
    // controller before it is deleted, so it cannot call back while being destroyed. The new view
    // takes the current m_cellSize, so the chosen icon size survives the swap.
    if (!view || view == m_iconView)
        return;
    if (m_iconView) {
        m_iconView->setDataSource(nullptr);
        m_iconView->setDelegate(nullptr);
        delete m_iconView;
    }
    m_iconView = view;
    view->setObjectName(QStringLiteral("itemIcons"));
    // The prototype draws every item: an editable labelled icon, highlighted in the browser's
    // selection colour.
    auto cell = std::make_shared<RVLabelledIconCell>();
    cell->setEditable(true);
    cell->setHighlightColour(cellSelectionColour());
    cell->setTextBackgroundHighlightColour(pf::SystemColor::selectedTextBackground());
    view->setPrototype(cell);
    view->setCellInset(QSizeF(1, 1));
    view->setCellSize(m_cellSize);
    view->setCanBecomeKeyView(true);
    view->setDataSource(this);
    view->setDelegate(this);
    if (auto* scroll = qobject_cast<pf::ScrollView*>(m_iconScroll.data()))
        scroll->setDocumentView(view);
}

QWidget* PWXLibraryItemViewController::sheetHostWindow() const
{
    // An explicitly set host window takes precedence. Otherwise sheets attach to the container's
    // top-level window, and there is no host before the views exist.
    if (m_sheetHost)
        return m_sheetHost;
    return m_container ? m_container->window() : nullptr;
}

void PWXLibraryItemViewController::setDelegate(PWXLibraryItemViewControllerDelegate* delegate)
{
    m_delegate = delegate;
    // Settings belong to an owner: letting go of one reads (and writes) nothing.
    if (delegate)
        readSettings();
}

QString PWXLibraryItemViewController::defaultsKey(const QString& pattern) const
{
    // The pattern's %1 placeholder is filled with the delegate's root name, so each owner keeps
    // its own settings.
    const QString root = m_delegate
        ? m_delegate->saveSettingsRootNameForItemViewController(const_cast<PWXLibraryItemViewController&>(*this))
        : QString();
    return pattern.arg(root);
}

void PWXLibraryItemViewController::readSettings()
{
    // Trace for a stored sizing of 2 and mode ListLayout: m_mode is briefly set to IconLayout,
    // because setIconSizing ignores calls in any other mode, and cells become iconSizeForSizing(2)
    // square. m_mode then becomes the sentinel, so setLayoutMode cannot return early and does not
    // read a selection from a view. It then shows the table. Any stored mode other than ListLayout
    // falls back to IconLayout.
    pf::UserDefaults& defaults = pf::UserDefaults::standard();
    // Stored inverted: a missing key means upscaling is on.
    m_allowIconUpscaling = !defaults.boolForKey(defaultsKey(kIconUpscalingKey));
    m_lockBadging = defaults.boolForKey(defaultsKey(kLockBadgingKey)); // off until the user turns it on
    // The sentinel makes both apply even when they equal what is shown.
    m_iconSizing = 100;
    m_mode = 100;
    const int sizing = int(defaults.integerForKey(defaultsKey(kIconSizingKey)));
    const int mode = int(defaults.integerForKey(defaultsKey(kLayoutModeKey)));
    m_mode = IconLayout;
    setIconSizing(sizing);
    m_mode = 100;
    setLayoutMode(mode == ListLayout ? ListLayout : IconLayout);
    // Applying the background also writes the code back under the same key, since a delegate is
    // present here.
    setIconViewBackgroundColour(int(defaults.integerForKey(defaultsKey(kBackgroundColourKey))));
}

// --- Content -------------------------------------------------------------------------------------

void PWXLibraryItemViewController::setContent(const QList<pf::Ref<PWXLibraryItem>>& content, bool preservingSelection)
{
    // Lists holding the same references in the same order return at once, which keeps the
    // selection and the previews. The selection is saved as items rather than indexes so that it
    // survives reordering, and items missing from the new content are dropped by selectItems.
    if (content == m_content)
        return;
    QList<pf::Ref<PWXLibraryItem>> saved;
    if (preservingSelection)
        saved = selectedItems();
    // An edit in place ends unwritten: after the change its row may hold another item.
    if (m_table && m_table->editedRow() >= 0)
        m_table->abortEditing();
    // Clearing the selection while the old list is still in place keeps old indexes from landing
    // on different items in the new list. Disabled indexes are reset for the same reason.
    selectInActiveView({});
    m_disabledItems.reset();
    m_content = content;
    m_indexOfItem.clear();
    QHash<const PWXLibraryItem*, pf::Ref<pf::Image>> kept;
    // m_indexOfItem maps each item pointer to its position in m_content, not in a
    // delegate-supplied content(). If the same item appears twice, the later position wins.
    for (int i = 0; i < m_content.size(); ++i) {
        const PWXLibraryItem* item = m_content[i].get();
        m_indexOfItem.insert(item, i);
        const auto found = m_previews.constFind(item);
        if (found != m_previews.constEnd())
            kept.insert(item, *found);
    }
    // Previews of items no longer shown are let go; those still shown are kept.
    m_previews = std::move(kept);
    reloadActiveView();
    if (preservingSelection && !saved.isEmpty())
        selectItems(saved);
}

QList<pf::Ref<PWXLibraryItem>> PWXLibraryItemViewController::content()
{
    // A delegate may supply its own list. m_content is used only when the delegate gives none or
    // no delegate is set.
    if (m_delegate)
        if (auto override = m_delegate->contentForLibraryItemViewController(*this))
            return *override;
    return m_content;
}

int PWXLibraryItemViewController::numberOfItemsInContent()
{
    // The delegate's count may differ from content().size(), which is why callers also check
    // indexes against content().
    if (m_delegate)
        if (auto count = m_delegate->numberOfItemsForLibraryItemViewController(*this))
            return *count;
    return int(content().size());
}

// --- Selection ------------------------------------------------------------------------------------

pf::IndexSet PWXLibraryItemViewController::selectedItemIndexes() const
{
    if (m_mode == ListLayout)
        return m_table ? m_table->selectedRowIndexes() : pf::IndexSet();
    return m_iconView ? m_iconView->selectedItemIndexes() : pf::IndexSet();
}

QList<pf::Ref<PWXLibraryItem>> PWXLibraryItemViewController::selectedItems()
{
    const QList<pf::Ref<PWXLibraryItem>> items = content();
    QList<pf::Ref<PWXLibraryItem>> selected;
    // Indexes outside content() are skipped. For example, a selection of {0, 5} over three items
    // yields only item 0.
    for (qint64 index : selectedItemIndexes().toList())
        if (index >= 0 && index < items.size())
            selected.append(items[index]);
    return selected;
}

// Keeps only the selected items that are not locked, in selection order.
QList<pf::Ref<PWXLibraryItem>> PWXLibraryItemViewController::selectedUnlockedItems()
{
    QList<pf::Ref<PWXLibraryItem>> unlocked;
    for (const pf::Ref<PWXLibraryItem>& item : selectedItems())
        if (!item->locked())
            unlocked.append(item);
    return unlocked;
}

void PWXLibraryItemViewController::selectItems(const QList<pf::Ref<PWXLibraryItem>>& items)
{
    const QList<pf::Ref<PWXLibraryItem>> shown = content();
    // The positions map makes each lookup constant-time. Items not shown are skipped, and a
    // repeated item adds the same index once.
    QHash<const PWXLibraryItem*, int> positions;
    for (int i = 0; i < shown.size(); ++i)
        positions.insert(shown[i].get(), i);
    pf::IndexSet indexes;
    for (const pf::Ref<PWXLibraryItem>& item : items) {
        const auto found = positions.constFind(item.get());
        if (found != positions.constEnd())
            indexes.add(*found);
    }
    selectItemsAtIndexes(indexes);
}

void PWXLibraryItemViewController::selectItemsAtIndexes(const pf::IndexSet& indexes)
{
    // The views are only touched when the selection actually changes, and then the first selected
    // index is scrolled into view. Any preserved selection is discarded in every case, so a later
    // restoreSelectedItems does nothing.
    if (indexes != selectedItemIndexes()) {
        selectInActiveView(indexes);
        if (!indexes.isEmpty() && m_mode == ListLayout && m_table)
            m_table->scrollRowToVisible(int(indexes.firstIndex()));
        else if (!indexes.isEmpty() && m_iconView)
            m_iconView->scrollItemToVisible(int(indexes.firstIndex()));
    }
    m_preservedSelection.clear();
    m_hasPreservedSelection = false;
}

void PWXLibraryItemViewController::selectInActiveView(const pf::IndexSet& indexes)
{
    // Unlike selectItemsAtIndexes, this neither scrolls nor discards the preserved selection.
    if (m_mode == ListLayout) {
        if (m_table)
            m_table->selectRowIndexes(indexes, false);
    } else if (m_iconView) {
        m_iconView->selectItemsAtIndexes(indexes, false);
    }
}

void PWXLibraryItemViewController::selectAll(const QVariant&)
{
    // With no items, the selection is cleared.
    const int count = numberOfItemsInContent();
    selectInActiveView(count > 0 ? pf::IndexSet::range(0, count) : pf::IndexSet());
}

void PWXLibraryItemViewController::selectNone(const QVariant&)
{
    selectInActiveView({});
}

void PWXLibraryItemViewController::selectOthers(const QVariant&)
{
    // Inverts the selection within the item count. For example, five items with {1, 3} selected
    // become {0, 2, 4}.
    const pf::IndexSet selected = selectedItemIndexes();
    pf::IndexSet others;
    for (int i = 0, count = numberOfItemsInContent(); i < count; ++i)
        if (!selected.contains(i))
            others.add(i);
    selectInActiveView(others);
}

bool PWXLibraryItemViewController::revealItem(const pf::Ref<PWXLibraryItem>& item, bool selectIt)
{
    // The item is looked up by reference in content(). The method returns true only when it
    // selected the item. Merely scrolling to it returns false, as does an item that is not shown.
    const int index = int(content().indexOf(item));
    if (index < 0)
        return false;
    if (selectIt) {
        selectItems({item});
        return true;
    }
    if (m_mode == ListLayout && m_table)
        m_table->scrollRowToVisible(index);
    else if (m_iconView)
        m_iconView->scrollItemToVisible(index);
    return false;
}

void PWXLibraryItemViewController::saveSelectedItems()
{
    m_preservedSelection = selectedItems();
    m_hasPreservedSelection = true;
}

void PWXLibraryItemViewController::restoreSelectedItems()
{
    // The list and flag are copied and cleared before selecting, which makes a restore one-shot. A
    // restore without a prior save selects nothing.
    const QList<pf::Ref<PWXLibraryItem>> saved = m_preservedSelection;
    const bool had = m_hasPreservedSelection;
    m_preservedSelection.clear();
    m_hasPreservedSelection = false;
    if (had)
        selectItems(saved);
}

// Only the visible view is reloaded. The hidden one is reloaded by refreshActiveView when
// setLayoutMode switches to it.
void PWXLibraryItemViewController::reloadActiveView()
{
    if (m_mode == ListLayout) {
        if (m_table)
            m_table->reloadData();
    } else if (m_iconView) {
        m_iconView->reloadData(); // which drops an edit in place: the index may name another item
    }
}

void PWXLibraryItemViewController::refreshActiveView()
{
    reloadActiveView();
    if (QWidget* view = activeView())
        view->update();
}

double PWXLibraryItemViewController::rowHeight() const
{
    if (m_mode == ListLayout)
        return m_table ? m_table->rowHeight() : 0;
    // Without an icon view, this falls back to the stored cell size, so the answer still follows
    // the chosen icon sizing.
    return m_iconView ? m_iconView->cellSize().height() : m_cellSize.height();
}

double PWXLibraryItemViewController::fixedHeight() const
{
    if (m_mode == ListLayout)
        return m_table ? m_table->headerHeight() : 0;
    return m_iconView ? m_iconView->contentInset() : 0;
}

void PWXLibraryItemViewController::itemChanged(PWXLibraryItem* item)
{
    // Items outside m_indexOfItem are ignored. In the list, every column of the item's row is
    // reloaded. In the icon view, the index is also checked against the item count, which a
    // delegate may make smaller than m_content.
    const auto found = m_indexOfItem.constFind(item);
    if (found == m_indexOfItem.constEnd())
        return;
    if (m_mode == ListLayout && m_table)
        m_table->reloadDataForRowIndexes(pf::IndexSet(*found), pf::IndexSet::range(0, m_table->numberOfColumns()));
    else if (m_mode == IconLayout && m_iconView && *found < numberOfItemsInContent())
        m_iconView->itemNeedsDisplay(*found);
}

pf::Ref<pf::Image> PWXLibraryItemViewController::previewForItem(PWXLibraryItem& item)
{
    // A cache hit returns at once. A null preview returns nullptr and is not cached, so it is
    // tried again on the next call. New previews are cached only for items in the current content,
    // which keeps previews of other items out of the cache.
    const auto found = m_previews.constFind(&item);
    if (found != m_previews.constEnd())
        return *found;
    const QImage preview = item.previewImage();
    if (preview.isNull())
        return nullptr;
    pf::Ref<pf::Image> image = pf::Image::fromQImage(preview);
    if (m_indexOfItem.contains(&item))
        m_previews.insert(&item, image);
    return image;
}

// --- Settings -------------------------------------------------------------------------------------

void PWXLibraryItemViewController::setLayoutMode(int mode)
{
    // Unknown modes become IconLayout. An unchanged mode returns without redrawing or writing the
    // setting. The selection carries across by index, except when leaving the sentinel, which has
    // no view to read from.
    if (mode != IconLayout && mode != ListLayout)
        mode = IconLayout;
    if (mode == m_mode)
        return;
    const pf::IndexSet selected = m_mode == 100 ? pf::IndexSet() : selectedItemIndexes();
    m_mode = mode;
    if (m_stack)
        m_stack->setCurrentIndex(mode);
    refreshActiveView();
    selectInActiveView(selected);
    // The size control is disabled in list layout because setIconSizing ignores changes there.
    if (m_iconSizeControl)
        m_iconSizeControl->setEnabled(mode == IconLayout);
    if (m_layoutControl)
        m_layoutControl->selectSegmentWithTag(mode);
    if (m_delegate)
        pf::UserDefaults::standard().setInteger(mode, defaultsKey(kLayoutModeKey));
}

void PWXLibraryItemViewController::setIconSizing(int sizing)
{
    // Ignored outside icon layout and when the code is unchanged. Cells are always square: for a
    // code of 1, both sides are iconSizeForSizing(1). The view is refreshed before scrolling so
    // that the scroll uses the new cell geometry.
    if (m_mode != IconLayout || sizing == m_iconSizing)
        return;
    m_iconSizing = sizing;
    const double side = iconSizeForSizing(sizing);
    m_cellSize = QSizeF(side, side);
    if (m_iconView)
        m_iconView->setCellSize(m_cellSize);
    refreshActiveView();
    const pf::IndexSet selected = selectedItemIndexes();
    if (!selected.isEmpty() && m_iconView)
        m_iconView->scrollItemToVisible(int(selected.firstIndex()));
    if (m_iconSizeControl)
        m_iconSizeControl->selectSegmentWithTag(sizing);
    if (m_delegate)
        pf::UserDefaults::standard().setInteger(sizing, defaultsKey(kIconSizingKey));
    if (m_delegate)
        m_delegate->iconSizingChanged(m_cellSize);
}

// The setting is stored inverted: turning upscaling off writes true.
void PWXLibraryItemViewController::setIconsCanBeScaledUp(bool upscaling)
{
    if (upscaling == m_allowIconUpscaling)
        return;
    m_allowIconUpscaling = upscaling;
    refreshActiveView();
    if (m_delegate)
        pf::UserDefaults::standard().setBool(!upscaling, defaultsKey(kIconUpscalingKey));
}

void PWXLibraryItemViewController::setShowsLockBadging(bool badging)
{
    if (badging == m_lockBadging)
        return;
    m_lockBadging = badging;
    refreshActiveView();
    if (m_delegate)
        pf::UserDefaults::standard().setBool(badging, defaultsKey(kLockBadgingKey));
}

// Returns 0 when nothing is selected or every selected item is locked, 1 when none is locked, and
// kMixedEditing otherwise. For example, three selected items with one locked give kMixedEditing.
int PWXLibraryItemViewController::isEditingEnabled()
{
    const QList<pf::Ref<PWXLibraryItem>> items = selectedItems();
    if (items.isEmpty())
        return 0;
    int locked = 0;
    for (const pf::Ref<PWXLibraryItem>& item : items)
        locked += item->locked() ? 1 : 0;
    if (locked == 0)
        return 1;
    return locked == items.size() ? 0 : kMixedEditing;
}

void PWXLibraryItemViewController::setEditingEnabled(bool enabled)
{
    // Disabling editing locks every selected item, and enabling it unlocks them.
    for (const pf::Ref<PWXLibraryItem>& item : selectedItems())
        item->setLocked(!enabled);
    refreshActiveView();
}

void PWXLibraryItemViewController::setDisabledItems(const std::optional<pf::IndexSet>& indexes)
{
    m_disabledItems = indexes;
    refreshActiveView();
}

bool PWXLibraryItemViewController::isItemDisabled(int index) const
{
    // With no set, nothing is disabled. An empty set disables every index, and a non-empty set
    // disables only its members.
    if (!m_disabledItems)
        return false;
    return m_disabledItems->isEmpty() || m_disabledItems->contains(index);
}

int PWXLibraryItemViewController::sortedBy() const
{
    // With no highlighted column, the sort is reported as by name. The direction is not reported,
    // only the column code.
    pf::TableColumn* column = m_table ? m_table->highlightedTableColumn() : nullptr;
    if (!column || column->identifier() == kNameColumn)
        return 0;
    if (column->identifier() == kKindColumn)
        return 1;
    if (column->identifier() == kLockedColumn)
        return 2;
    return kNoSortCode;
}

void PWXLibraryItemViewController::setSortedBy(int code)
{
    if (!m_table)
        return;
    // The low 15 bits choose the column; a negative 16-bit code sorts descending.
    const int columnCode = code & 0x7fff;
    const bool descending = qint16(code) < 0;
    const QString identifier = columnCode == 1 ? kKindColumn : (columnCode == 2 ? kLockedColumn : kNameColumn);
    pf::TableColumn* column = m_table->tableColumnWithIdentifier(identifier);
    if (!column || !column->sortDescriptorPrototype())
        return;
    pf::SortDescriptor descriptor = *column->sortDescriptorPrototype();
    if (descending)
        descriptor = descriptor.reversedSortDescriptor();
    QList<pf::SortDescriptor> descriptors = m_table->sortDescriptors();
    // When the highlighted column already sorts first with this exact descriptor, nothing is set.
    if (m_table->highlightedTableColumn() == column && !descriptors.isEmpty() && descriptors.first() == descriptor)
        return;
    // Any descriptor with the same key is removed before the new one is put first, so the earlier
    // keys remain behind it as tie-breakers.
    descriptors.removeIf([&](const pf::SortDescriptor& d) { return d.key() == descriptor.key(); });
    descriptors.prepend(descriptor);
    m_table->setSortDescriptors(descriptors);
}

QList<pf::SortDescriptor> PWXLibraryItemViewController::sortDescriptors() const
{
    return m_table ? m_table->sortDescriptors() : QList<pf::SortDescriptor>();
}

void PWXLibraryItemViewController::setSortDescriptors(const QList<pf::SortDescriptor>& descriptors)
{
    if (m_table)
        m_table->setSortDescriptors(descriptors);
}

QList<pf::Ref<PWXLibraryItem>>
PWXLibraryItemViewController::sortedItems(const QList<pf::Ref<PWXLibraryItem>>& items) const
{
    const QList<pf::SortDescriptor> descriptors = sortDescriptors();
    // The input is returned unchanged when there is no sort or fewer than two items. Otherwise
    // each item is wrapped in a QVariant so that pf::sort can apply the descriptors by key path,
    // and then unwrapped in the new order. m_content is not touched.
    if (descriptors.isEmpty() || items.size() < 2)
        return items;
    QVariantList objects;
    objects.reserve(items.size());
    for (const pf::Ref<PWXLibraryItem>& item : items)
        objects.append(pf::toVariant(item));
    pf::sort(objects, descriptors);
    QList<pf::Ref<PWXLibraryItem>> sorted;
    sorted.reserve(objects.size());
    for (const QVariant& object : objects)
        sorted.append(pf::objectCast<PWXLibraryItem>(object));
    return sorted;
}

void PWXLibraryItemViewController::updateSortPopUp()
{
    if (m_sortPopUp)
        m_sortPopUp->selectItemWithTag(sortedBy());
}

void PWXLibraryItemViewController::setIconViewBackgroundColour(int code)
{
    // The code is stored as given, the scroll view's background is set to the colour for that
    // code, and the code is saved when an owner is present.
    m_backgroundCode = code;
    if (auto* scroll = qobject_cast<pf::ScrollView*>(m_iconScroll.data()))
        scroll->setBackgroundColor(backgroundColourForCode(code));
    if (m_delegate)
        pf::UserDefaults::standard().setInteger(code, defaultsKey(kBackgroundColourKey));
    refreshActiveView();
}

void PWXLibraryItemViewController::renameItemAtIndex(int index)
{
    const QList<pf::Ref<PWXLibraryItem>> items = content();
    // Out-of-range or locked items are not renamed. In the list, editing starts in the Name column
    // of that row; in the icon view, the cell itself is edited.
    if (index < 0 || index >= items.size() || items[index]->locked())
        return;
    if (m_mode == ListLayout && m_table) {
        const int column = m_table->columnWithIdentifier(kNameColumn);
        if (column >= 0)
            m_table->editColumn(column, index, true);
    } else if (m_mode == IconLayout && m_iconView && index < numberOfItemsInContent()) {
        m_iconView->editItemIndex(index, nullptr, true);
    }
}

bool PWXLibraryItemViewController::shouldEditItemAtIndex(int index)
{
    // Without a delegate, every item may be edited.
    return m_delegate ? m_delegate->shouldEditItemAtIndex(*this, index) : true;
}

// --- The list ---------------------------------------------------------------------------------------

QVariant PWXLibraryItemViewController::objectValueForTableColumn(pf::TableView&, pf::TableColumn* column, int row)
{
    const QList<pf::Ref<PWXLibraryItem>> items = content();
    if (!column || row < 0 || row >= items.size())
        return {};
    // The column identifier is read as a key path on the item, for example "locked" for the
    // checkbox column.
    return items[row]->valueForKeyPath(column->identifier());
}

void PWXLibraryItemViewController::setObjectValue(pf::TableView&, const QVariant& value, pf::TableColumn* column,
                                                  int row)
{
    const QList<pf::Ref<PWXLibraryItem>> items = content();
    if (!column || row < 0 || row >= items.size())
        return;
    if (column->identifier() == kNameColumn) {
        // Names are trimmed, and a blank name is rejected, so the item keeps its old name.
        const QString name = value.toString().trimmed();
        if (!name.isEmpty())
            items[row]->setName(name);
        return;
    }
    if (column->identifier() == kLockedColumn) {
        // The row is reloaded so that its other cells, such as the name cell, reflect the new lock
        // state.
        items[row]->setLocked(value.toBool() || value.toInt() != 0);
        m_table->reloadDataForRowIndexes(pf::IndexSet(row), pf::IndexSet::range(0, m_table->numberOfColumns()));
    }
}

void PWXLibraryItemViewController::sortDescriptorsDidChange(pf::TableView& table, const QList<pf::SortDescriptor>& old)
{
    // The delegate receives the previous descriptors. The highlighted column then follows the key
    // of the first descriptor, so sortedBy and the pop-up agree with the table's sort.
    if (m_delegate)
        m_delegate->sortDescriptorsChanged(old);
    const QList<pf::SortDescriptor> now = table.sortDescriptors();
    if (!now.isEmpty())
        for (const pf::Ref<pf::TableColumn>& column : table.tableColumns())
            if (column->sortDescriptorPrototype() && column->sortDescriptorPrototype()->key() == now.first().key())
                table.setHighlightedTableColumn(column.get());
    updateSortPopUp();
}

bool PWXLibraryItemViewController::writeRowsWithIndexes(pf::TableView&, const pf::IndexSet& rows,
                                                        pf::Pasteboard& pasteboard)
{
    const QList<pf::Ref<PWXLibraryItem>> items = content();
    QList<pf::Ref<PWXLibraryItem>> dragged;
    // Rows outside content() are skipped. With nothing to write, false is returned and no drag
    // begins.
    for (qint64 row : rows.toList())
        if (row >= 0 && row < items.size())
            dragged.append(items[row]);
    return !dragged.isEmpty() && PWXLibraryItem::writeLibraryItems(dragged, &pasteboard);
}

void PWXLibraryItemViewController::willDisplayCell(pf::TableView&, pf::Cell& cell, pf::TableColumn* column, int row)
{
    // Every cell is dimmed according to the disabled set, but only the Name column gets an icon,
    // taken through the preview cache.
    cell.setEnabled(!isItemDisabled(row));
    if (!column || column->identifier() != kNameColumn)
        return;
    const QList<pf::Ref<PWXLibraryItem>> items = content();
    if (row < 0 || row >= items.size())
        return;
    if (auto* iconCell = dynamic_cast<RVIconTextFieldCell*>(&cell)) {
        iconCell->setTextFieldIcon(previewForItem(*items[row]));
    }
}

bool PWXLibraryItemViewController::shouldSelectRow(pf::TableView&, int row)
{
    // Disabled rows cannot be selected, so clicking them leaves the selection as it was.
    return !isItemDisabled(row);
}

void PWXLibraryItemViewController::selectionDidChange(pf::TableView& table)
{
    // List selection changes go to the delegate here, and icon-view changes go through the
    // notification observed in the constructor.
    if (m_delegate)
        m_delegate->itemSelectionChanged(table.selectedRowIndexes());
}

bool PWXLibraryItemViewController::shouldEditTableColumn(pf::TableView&, pf::TableColumn* column, int row)
{
    const QList<pf::Ref<PWXLibraryItem>> items = content();
    if (!column || row < 0 || row >= items.size())
        return false;
    // The lock checkbox stays editable on locked items, so they can be unlocked, as long as the
    // item's library allows content changes. Name is editable only on unlocked items and only when
    // the delegate agrees, and Kind is never editable.
    if (column->identifier() == kLockedColumn) {
        PWXLibrary* library = items[row]->library();
        return library && library->allowsContentChanges();
    }
    if (column->identifier() != kNameColumn || items[row]->locked())
        return false;
    return shouldEditItemAtIndex(row);
}
