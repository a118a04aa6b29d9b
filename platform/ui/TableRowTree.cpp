/*
 * Keeps a lazily loaded tree of the data source's items and flattens it into the shown rows.
 * children asks the source for a node's list once, and m_rows is rebuilt depth first only when it
 * has been marked invalid, so each splice or reload calls forgetRows before it can free nodes that
 * m_rows points at. Expansion survives reloads as a list of items: collectExpanded gathers it, and
 * restoreExpanded hands it down, parking it in pendingExpanded on collapsed nodes until children
 * loads them. Removed nodes move to m_removed, so pointers to them stay valid until
 * releaseRemoved.
 */
#include "platform/ui/TableRowTree.h"

#include "platform/foundation/Variant.h"

namespace pf {

namespace {

// Linear scan using isEqual rather than QVariant's own comparison; each membership test of an
// expansion list costs its full length.
bool contains(const QVariantList& items, const QVariant& item)
{
    for (const QVariant& candidate : items) {
        if (isEqual(candidate, item))
            return true;
    }
    return false;
}

} // namespace

TableRowTree::TableRowTree(TableRowSource& source) : m_source(source)
{
    // The root is never a row and always counts as open, so rebuildRows lists its children from
    // the start; setExpanded refuses to change it.
    m_root.expanded = true;
}

const std::vector<std::unique_ptr<TableRowTree::Node>>& TableRowTree::children(Node* node)
{
    // Loads at most once: later calls return the cached list until reloadChildren clears loaded.
    if (node->loaded)
        return node->children;
    node->loaded = true;
    // Only the root skips the isExpandable test, so a non-expandable item gets no children
    // whatever the source would count. A negative count is clamped for reserve and runs the loop
    // zero times.
    const int count =
        (node == &m_root || m_source.isExpandable(node->item)) ? m_source.numberOfChildren(node->item) : 0;
    node->children.reserve(size_t(std::max(0, count)));
    for (int i = 0; i < count; ++i)
        node->children.push_back(makeChild(node, i));
    // A list parked while this node was collapsed is applied now: each child found in it opens if
    // expandable, and the list goes further down, where closed children park it again.
    if (std::shared_ptr<const QVariantList> pending = std::move(node->pendingExpanded)) {
        node->pendingExpanded.reset();
        for (const auto& child : node->children) {
            if (contains(*pending, child->item) && isExpandable(child.get()))
                child->expanded = true;
            restoreExpanded(child.get(), pending);
        }
    }
    return node->children;
}

std::unique_ptr<TableRowTree::Node> TableRowTree::makeChild(Node* parent, int index)
{
    auto child = std::make_unique<Node>();
    // The item is fetched by position; from here on the node is matched to its item with isEqual.
    child->item = m_source.childOfItem(index, parent->item);
    child->parent = parent;
    // The root's level is -1, so top-level items get 0.
    child->level = parent->level + 1;
    child->indexInParent = index;
    return child;
}

int TableRowTree::numberOfRows()
{
    // Row queries trigger the lazy rebuild, which may ask the source for children of expanded
    // nodes.
    rebuildRows();
    return int(m_rows.size());
}

TableRowTree::Node* TableRowTree::nodeAtRow(int row)
{
    rebuildRows();
    // Out-of-range rows, negatives included, give null.
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)] : nullptr;
}

TableRowTree::Node* TableRowTree::findNode(const QVariant& item)
{
    // The root's item is a default QVariant, so an invalid item maps to the root.
    if (!item.isValid())
        return &m_root;
    // Shown rows first: they are what callers nearly always mean.
    rebuildRows();
    for (Node* node : m_rows) {
        if (isEqual(node->item, item))
            return node;
    }
    // Then a depth-first walk over already loaded lists; it never loads children, so items under
    // unloaded nodes are not found. When items repeat, the first match wins.
    std::vector<Node*> pending{&m_root};
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        for (const auto& child : node->children) {
            if (isEqual(child->item, item))
                return child.get();
            pending.push_back(child.get());
        }
    }
    return nullptr;
}

bool TableRowTree::isExpandable(Node* node)
{
    return node == &m_root || m_source.isExpandable(node->item);
}

bool TableRowTree::setExpanded(Node* node, bool expanded)
{
    // The root cannot collapse, and a request that changes nothing reports false.
    if (node == &m_root || node->expanded == expanded)
        return false;
    if (expanded && !isExpandable(node))
        return false;
    node->expanded = expanded;
    // Opening loads the children now, which also applies any parked expansion list to them.
    if (expanded)
        children(node);
    m_rowsValid = false;
    return true;
}

void TableRowTree::reloadAll()
{
    reloadChildren(&m_root);
}

void TableRowTree::reloadChildren(Node* node)
{
    // Gathers expansion from the whole current subtree, plus a list still parked here if the
    // children were never loaded, so neither is lost across the reload.
    QVariantList expanded;
    for (const auto& child : node->children)
        collectExpanded(child.get(), expanded);
    if (!node->loaded && node->pendingExpanded)
        expanded.append(*node->pendingExpanded);
    // Rows go first, since m_rows points into the nodes about to be freed.
    forgetRows();
    node->children.clear();
    node->loaded = false;
    node->pendingExpanded.reset();
    // For the root or an open node this loads the children again at once; for a closed node it
    // parks the list until the node opens.
    if (!expanded.isEmpty())
        restoreExpanded(node, std::make_shared<const QVariantList>(std::move(expanded)));
}

void TableRowTree::forgetRows()
{
    // Only nodes currently listed get their row reset to -1.
    for (Node* shown : m_rows)
        shown->row = -1;
    m_rows.clear();
    m_rowsValid = false;
}

bool TableRowTree::insertChild(Node* parent, int index)
{
    // index may equal the size, which appends. An unloaded parent is refused because its list is
    // read fresh when it loads.
    if (!parent || !parent->loaded || index < 0 || index > int(parent->children.size()))
        return false;
    forgetRows();
    // The new child reads its item from the source at index, so the source must already hold the
    // inserted item.
    parent->children.insert(parent->children.begin() + index, makeChild(parent, index));
    // Later siblings shift by one, so they are renumbered from index on.
    renumberChildren(parent, index);
    return true;
}

TableRowTree::Node* TableRowTree::removeChild(Node* parent, int index)
{
    std::unique_ptr<Node> removed = takeChild(parent, index);
    if (!removed)
        return nullptr;
    // Kept alive so callers' pointers into the subtree stay valid; isAttached then tells them from
    // nodes still in the tree.
    m_removed.push_back(std::move(removed));
    return m_removed.back().get();
}

std::unique_ptr<TableRowTree::Node> TableRowTree::takeChild(Node* parent, int index)
{
    if (!parent || !parent->loaded || index < 0 || index >= int(parent->children.size()))
        return nullptr;
    forgetRows();
    std::unique_ptr<Node> taken = std::move(parent->children[size_t(index)]);
    parent->children.erase(parent->children.begin() + index);
    renumberChildren(parent, index);
    return taken;
}

bool TableRowTree::moveChild(Node* oldParent, int from, Node* newParent, int to)
{
    if (!oldParent || !newParent || !oldParent->loaded || from < 0 || from >= int(oldParent->children.size()))
        return false;
    Node* moving = oldParent->children[size_t(from)].get();
    // A node cannot go inside itself.
    if (isUnder(newParent, moving))
        return false;
    // Within one parent the list is one shorter after the take, so to is checked against that;
    // e.g. three children moved within the same parent allow to from 0 to 2.
    const int newCount = int(newParent->children.size()) - (newParent == oldParent ? 1 : 0);
    if (newParent->loaded && (to < 0 || to > newCount))
        return false;
    if (!newParent->loaded) {
        // Answers true, though the node now sits in m_removed instead of under newParent.
        removeChild(oldParent, from); // its children are asked for when it opens
        return true;
    }
    std::unique_ptr<Node> node = takeChild(oldParent, from);
    node->parent = newParent;
    // The whole subtree shifts by the same amount; e.g. a level-2 node moved under a level-0
    // parent gives -1.
    const int levelChange = newParent->level + 1 - node->level;
    if (levelChange != 0) {
        std::vector<Node*> pending{node.get()};
        while (!pending.empty()) {
            Node* n = pending.back();
            pending.pop_back();
            n->level += levelChange;
            for (const auto& child : n->children)
                pending.push_back(child.get());
        }
    }
    newParent->children.insert(newParent->children.begin() + to, std::move(node));
    renumberChildren(newParent, to);
    return true;
}

void TableRowTree::renumberChildren(Node* parent, int from)
{
    for (int i = std::max(0, from); i < int(parent->children.size()); ++i) {
        Node* child = parent->children[size_t(i)].get();
        child->indexInParent = i;
        // A table's rows are their own numbers.
        if (m_source.itemsAreChildIndexes())
            child->item = i;
    }
}

bool TableRowTree::isAttached(const Node* node) const
{
    // Checks each link both ways: the parent must still hold this node at its recorded index. A
    // removed node keeps its parent pointer, so only this reverse check catches it.
    for (const Node* n = node; n; n = n->parent) {
        if (n == &m_root)
            return true;
        const Node* parent = n->parent;
        if (!parent || n->indexInParent < 0 || n->indexInParent >= int(parent->children.size())
            || parent->children[size_t(n->indexInParent)].get() != n)
            return false;
    }
    // Reached only for a null node, which counts as detached.
    return false;
}

bool TableRowTree::isUnder(const Node* node, const Node* ancestor)
{
    // Includes node itself.
    for (const Node* n = node; n; n = n->parent) {
        if (n == ancestor)
            return true;
    }
    return false;
}

QVariantList TableRowTree::expandedItems()
{
    QVariantList items;
    for (const auto& child : m_root.children)
        collectExpanded(child.get(), items);
    return items;
}

void TableRowTree::collectExpanded(Node* node, QVariantList& out)
{
    // Deduplicated, and a node is appended before its descendants, giving parents before children.
    if (node->expanded && !contains(out, node->item))
        out.append(node->item);
    // A parked list on an unloaded node is included so expansion hidden under a collapsed item is
    // kept.
    if (!node->loaded && node->pendingExpanded) {
        for (const QVariant& item : *node->pendingExpanded) {
            if (!contains(out, item))
                out.append(item);
        }
    }
    for (const auto& child : node->children)
        collectExpanded(child.get(), out);
}

void TableRowTree::restoreExpanded(Node* node, const std::shared_ptr<const QVariantList>& expanded)
{
    // An empty list does nothing and loads nothing.
    if (!expanded || expanded->isEmpty())
        return;
    // A closed node asks for its children only when it opens; they get the list then.
    if (node != &m_root && !node->expanded) {
        node->pendingExpanded = expanded;
        return;
    }
    // Open nodes and the root load their children now; the one shared list is passed to every
    // level of the subtree.
    for (const auto& child : children(node)) {
        if (contains(*expanded, child->item) && isExpandable(child.get()))
            child->expanded = true;
        restoreExpanded(child.get(), expanded);
    }
}

void TableRowTree::rebuildRows()
{
    if (m_rowsValid)
        return;
    // Old row numbers are cleared, then an explicit stack walks the tree depth first.
    forgetRows();
    std::vector<Node*> pending;
    const auto pushChildren = [&](Node* node) {
        const auto& list = children(node);
        // Pushed in reverse so the first child pops first, keeping rows in child order.
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            pending.push_back(it->get());
    };
    pushChildren(&m_root);
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        node->row = int(m_rows.size());
        m_rows.push_back(node);
        // Only expanded nodes add their children, loading them on first visit.
        if (node->expanded)
            pushChildren(node);
    }
    m_rowsValid = true;
}

} // namespace pf
