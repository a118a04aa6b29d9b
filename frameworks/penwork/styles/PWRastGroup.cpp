/*
 * A rasterizer that holds an ordered list of child rasterizers, draws the enabled ones in order,
 * unites their bounds, and passes their change notices on to its own observer. Each child that
 * enters the list is adopted: the group becomes its container and observing group. On removal,
 * replacement or destruction the child is released, but only from the links that still point here.
 * A renderer entering from another group is first removed from that group, and the insertion stops
 * if that group refuses. Every mutation checks its indexes, refuses nil and cycles, does nothing
 * on a locked group, and sends notices both before and after the list changes.
 */
#include "frameworks/penwork/styles/PWRastGroup.h"

#include "platform/foundation/Exception.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"

#include <QSet>

PF_DEFINE_CLASS(PWRastGroup, PWRasterizer)
{
    b.protocol(pf::kCodingProtocol);
    // The getter turns each child into a variant.
    b.property(
        PWRastGroup::kRenderListKey, std::function<QVariant(const PWRastGroup&)>([](const PWRastGroup& group) {
            QVariantList list;
            for (const pf::Ref<PWRasterizer>& renderer : group.renderList())
                list.append(pf::toVariant(renderer));
            return QVariant(list);
        }),
        std::function<void(PWRastGroup&, const QVariant&)>([](PWRastGroup& group, const QVariant& value) {
            QList<pf::Ref<PWRasterizer>> renderers;
            for (const QVariant& item : value.toList()) {
                pf::Ref<PWRasterizer> renderer = pf::objectCast<PWRasterizer>(item);
                if (!renderer)
                    throw pf::InvalidArgumentException(
                        QStringLiteral("-[PWRastGroup setRenderList:]: %1 is not a renderer").arg(pf::describe(item)));
                renderers.append(std::move(renderer));
            }
            group.setRenderList(renderers);
        }));
    b.property("count", &PWRastGroup::count);
    b.method("addRenderer:", &PWRastGroup::addRenderer);
    b.method("insertObject:inRenderListAtIndex:", &PWRastGroup::insertObjectInRenderListAtIndex);
    b.method("removeObjectFromRenderListAtIndex:", &PWRastGroup::removeObjectFromRenderListAtIndex);
    b.method("moveRendererAtIndex:toIndex:", &PWRastGroup::moveRendererAtIndex);
}

namespace {

const QString kRenderListArchiveKey = QStringLiteral("pw_rastgroup_renderList");

// The limit is inclusive, so callers pass count - 1 for existing slots and count for insertion.
// With three children, insertion accepts 0 to 3 and removal accepts 0 to 2. An empty list gives
// removal a limit of -1, so every index raises.
void checkIndex(int index, int limit, const char* operation)
{
    if (index < 0 || index > limit)
        pf::raise(pf::NSRangeException,
                  QStringLiteral("-[PWRastGroup %1]: index %2 beyond bounds [0 .. %3]")
                      .arg(QLatin1String(operation))
                      .arg(index)
                      .arg(limit));
}

} // namespace

PWRastGroup::PWRastGroup() = default;

// Each child is duplicated through copy() and adopted by the new group, leaving the originals with
// their own group. A copy that is not a rasterizer is dropped.
PWRastGroup::PWRastGroup(const PWRastGroup& other) : PWRasterizer(other)
{
    for (const pf::Ref<PWRasterizer>& child : other.m_renderList) {
        auto copied = std::dynamic_pointer_cast<PWRasterizer>(child->copy());
        if (!copied)
            continue;
        adopt(*copied);
        m_renderList.append(std::move(copied));
    }
}

PWRastGroup::~PWRastGroup()
{
    for (const pf::Ref<PWRasterizer>& child : m_renderList)
        release(*child);
}

void PWRastGroup::adopt(PWRasterizer& renderer)
{
    renderer.setContainer(this);
    renderer.setObservingGroup(this);
}

// Each link is cleared only when it still points at this group, so a child already adopted
// elsewhere keeps its new group.
void PWRastGroup::release(PWRasterizer& renderer)
{
    if (renderer.container() == this)
        renderer.setContainer(nullptr);
    if (renderer.rastObserver() == this)
        renderer.setRastObserver(nullptr);
}

// The walk goes up the container chain from this group. If group A holds B, inserting A into B
// meets A on the way up and throws; inserting a group into itself fails at the first step.
void PWRastGroup::checkInsertable(const pf::Ref<PWRasterizer>& renderer) const
{
    if (!renderer)
        throw pf::InvalidArgumentException(QStringLiteral("-[PWRastGroup insertObject:]: nil renderer"));
    // A group inside itself, directly or further down, would draw and relay for ever.
    for (const PWRasterizer* ancestor = this; ancestor; ancestor = ancestor->container()) {
        if (ancestor == renderer.get())
            throw pf::InvalidArgumentException(
                QStringLiteral("-[PWRastGroup insertObject:]: a group cannot contain itself"));
    }
}

pf::Ref<PWRasterizer> PWRastGroup::objectInRenderListAtIndex(int index) const
{
    checkIndex(index, countOfRenderList() - 1, "objectInRenderListAtIndex:");
    return m_renderList.at(index);
}

// Example: with the list [a, b, c], adding b gives the index 3 - 1 = 2, which moves b to the end:
// [a, c, b]. A nil renderer reaches the insert and throws there.
void PWRastGroup::addRenderer(const pf::Ref<PWRasterizer>& renderer)
{
    // Leaving this same group first shortens the list the new index counts in.
    const int count = countOfRenderList() - (renderer && renderer->container() == this ? 1 : 0);
    insertObjectInRenderListAtIndex(renderer, count);
}

// Renderers with no group, added while the group is unlocked, are appended and adopted with no
// notices sent. Any other renderer, including a repeat already taken by this loop, goes through
// addRenderer and ends up at the end of the list.
void PWRastGroup::addRenderersToNewGroup(const QList<pf::Ref<PWRasterizer>>& renderers)
{
    m_renderList.reserve(m_renderList.size() + renderers.size());
    for (const pf::Ref<PWRasterizer>& renderer : renderers) {
        checkInsertable(renderer);
        // One that has a group leaves it as addRenderer has it leave, with its notices.
        if (renderer->container() || locked()) {
            addRenderer(renderer);
            continue;
        }
        m_renderList.append(renderer);
        adopt(*renderer);
    }
}

void PWRastGroup::insertObjectInRenderListAtIndex(const pf::Ref<PWRasterizer>& renderer, int index)
{
    checkInsertable(renderer);
    // A renderer already in this group is moved instead of inserted, so the index must name an
    // existing slot.
    if (renderer->container() == this) {
        checkIndex(index, countOfRenderList() - 1, "insertObject:inRenderListAtIndex:");
        moveRendererAtIndex(indexOfRenderer(renderer.get()), index);
        return;
    }
    // The index is checked before the lock, so a bad index raises even on a locked group.
    checkIndex(index, countOfRenderList(), "insertObject:inRenderListAtIndex:");
    if (locked()) {
        PF_LOG("PWRastGroup: renderer not inserted: the group is locked");
        return;
    }
    // Keep it alive while it moves between groups.
    const pf::Ref<PWRasterizer> keep = renderer;
    // Its old group may refuse to let it go; a container still set afterwards means the renderer
    // stays where it was.
    keep->removeFromContainer();
    if (keep->container()) {
        PF_LOG("PWRastGroup: renderer not inserted: its group refused to let it go");
        return;
    }
    const pf::IndexSet indexes(index);
    // Observers hear of the change before the list is touched and again after the renderer is
    // adopted.
    willChange(pf::ChangeKind::Insertion, indexes, kRenderListKey);
    sendWillChange(kRenderListKey);
    m_renderList.insert(index, keep);
    adopt(*keep);
    didChange(pf::ChangeKind::Insertion, indexes, kRenderListKey);
    sendDidChange(kRenderListKey);
}

void PWRastGroup::removeObjectFromRenderListAtIndex(int index)
{
    checkIndex(index, countOfRenderList() - 1, "removeObjectFromRenderListAtIndex:");
    if (locked()) {
        PF_LOG("PWRastGroup: renderer not removed: the group is locked");
        return;
    }
    // Holding a reference keeps the renderer alive until release runs, after the list has dropped
    // its own reference.
    const pf::Ref<PWRasterizer> keep = m_renderList.at(index);
    const pf::IndexSet indexes(index);
    willChange(pf::ChangeKind::Removal, indexes, kRenderListKey);
    sendWillChange(kRenderListKey);
    m_renderList.removeAt(index);
    release(*keep);
    didChange(pf::ChangeKind::Removal, indexes, kRenderListKey);
    sendDidChange(kRenderListKey);
}

void PWRastGroup::removeRenderer(const PWRasterizer* renderer)
{
    // A renderer not in this group is ignored.
    const int index = indexOfRenderer(renderer);
    if (index >= 0)
        removeObjectFromRenderListAtIndex(index);
}

void PWRastGroup::removeAllRenderers()
{
    // An empty list replaces the whole list with one pair of whole-value notices; a locked group
    // keeps its children.
    setRenderList({});
}

void PWRastGroup::moveRendererAtIndex(int from, int to)
{
    const int last = countOfRenderList() - 1;
    checkIndex(from, last, "moveRendererAtIndex:toIndex:");
    checkIndex(to, last, "moveRendererAtIndex:toIndex:");
    if (from == to)
        return;
    if (locked()) {
        PF_LOG("PWRastGroup: renderer not moved: the group is locked");
        return;
    }
    // Every index between the two changes its renderer.
    const int low = std::min(from, to);
    // Moving from 1 to 3 reports the range 1 to 3, three indexes, as replaced, since each of those
    // slots now holds a different renderer.
    const pf::IndexSet indexes = pf::IndexSet::range(low, std::max(from, to) - low + 1);
    willChange(pf::ChangeKind::Replacement, indexes, kRenderListKey);
    sendWillChange(kRenderListKey);
    m_renderList.move(from, to);
    didChange(pf::ChangeKind::Replacement, indexes, kRenderListKey);
    sendDidChange(kRenderListKey);
}

void PWRastGroup::setRenderList(const QList<pf::Ref<PWRasterizer>>& renderers)
{
    QList<pf::Ref<PWRasterizer>> list;
    QSet<const PWRasterizer*> seen;
    // Every entry is checked before anything changes, and repeats keep their first place: [a, b,
    // a] becomes [a, b].
    for (const pf::Ref<PWRasterizer>& renderer : renderers) {
        checkInsertable(renderer);
        if (!seen.contains(renderer.get())) {
            seen.insert(renderer.get());
            list.append(renderer);
        }
    }
    if (list == m_renderList)
        return;
    if (locked()) {
        PF_LOG("PWRastGroup: render list not replaced: the group is locked");
        return;
    }
    for (const pf::Ref<PWRasterizer>& renderer : list) {
        // Renderers held by another group are taken out of it first. One refusal stops the
        // replacement and leaves this group's list as it was.
        if (renderer->container() && renderer->container() != this) {
            renderer->removeFromContainer();
            if (renderer->container()) {
                PF_LOG("PWRastGroup: render list not replaced: a renderer's group refused to let it go");
                return;
            }
        }
    }
    willChangeValueForKey(kRenderListKey);
    sendWillChange(kRenderListKey);
    const QList<pf::Ref<PWRasterizer>> old = std::exchange(m_renderList, list);
    // Only renderers that left the list are released; those that stay, and those that are new, are
    // all adopted again.
    for (const pf::Ref<PWRasterizer>& renderer : old) {
        if (!seen.contains(renderer.get()))
            release(*renderer);
    }
    for (const pf::Ref<PWRasterizer>& renderer : m_renderList)
        adopt(*renderer);
    didChangeValueForKey(kRenderListKey);
    sendDidChange(kRenderListKey);
}

int PWRastGroup::indexOfRenderer(const PWRasterizer* renderer) const
{
    for (int i = 0; i < m_renderList.size(); ++i) {
        if (m_renderList.at(i).get() == renderer)
            return i;
    }
    return -1;
}

// The search is depth first, and a matching child group is listed before the matches inside it.
QList<pf::Ref<PWRasterizer>> PWRastGroup::renderersOfClass(const pf::Class& cls) const
{
    QList<pf::Ref<PWRasterizer>> found;
    for (const pf::Ref<PWRasterizer>& child : m_renderList) {
        if (child->isKindOf(cls))
            found.append(child);
        if (const auto* group = dynamic_cast<const PWRastGroup*>(child.get()))
            found.append(group->renderersOfClass(cls));
    }
    return found;
}

void PWRastGroup::renderChildren(const PWRenderable& object)
{
    // A child may change the list while drawing (a renderer that removes itself): draw from
    // a snapshot.
    const QList<pf::Ref<PWRasterizer>> children = m_renderList;
    for (const pf::Ref<PWRasterizer>& child : children) {
        if (child->enabled())
            child->render(object);
    }
}

void PWRastGroup::render(const PWRenderable& object)
{
    renderChildren(object);
}

QRectF PWRastGroup::boundsNeededForObject(const PWRenderable& object) const
{
    // Disabled children and null rectangles are skipped, and the result is empty when none are
    // left. For example, a 10 by 0 rectangle at (0, 0) and a 0 by 20 rectangle at (5, 5) unite to
    // (0, 0) through (10, 25).
    QRectF bounds;
    bool any = false;
    for (const pf::Ref<PWRasterizer>& child : m_renderList) {
        if (!child->enabled())
            continue;
        const QRectF needed = child->boundsNeededForObject(object);
        if (needed.isNull())
            continue;
        // United by hand: QRectF::united drops a rectangle of no width or height.
        if (!any) {
            bounds = needed.normalized();
            any = true;
        } else {
            const QRectF n = needed.normalized();
            bounds = QRectF(QPointF(std::min(bounds.left(), n.left()), std::min(bounds.top(), n.top())),
                            QPointF(std::max(bounds.right(), n.right()), std::max(bounds.bottom(), n.bottom())));
        }
    }
    return bounds;
}

QString PWRastGroup::displayName() const
{
    return QStringLiteral("Group");
}

QStringList PWRastGroup::observableKeyPaths() const
{
    return PWRasterizer::observableKeyPaths() << kRenderListKey;
}

void PWRastGroup::registerActionNames() const
{
    PWRasterizer::registerActionNames();
    setActionName(QStringLiteral("Change #kind# Components"), kRenderListKey);
}

void PWRastGroup::rasterizerWillChange(PWRasterizer& rasterizer, const QString& keyPath)
{
    // Child notices go up to this group's own observer; with none, they stop here.
    if (PWRasterizerObserver* observer = rastObserver())
        observer->rasterizerWillChange(rasterizer, keyPath);
}

void PWRastGroup::rasterizerDidChange(PWRasterizer& rasterizer, const QString& keyPath)
{
    if (PWRasterizerObserver* observer = rastObserver())
        observer->rasterizerDidChange(rasterizer, keyPath);
}

pf::Ref<pf::Object> PWRastGroup::copy() const
{
    return std::make_shared<PWRastGroup>(*this);
}

bool PWRastGroup::isEqual(const pf::Reflective* other) const
{
    if (!PWRasterizer::isEqual(other))
        return false;
    const auto* group = static_cast<const PWRastGroup*>(other);
    // Equal groups need the same number of children, equal pairwise in the same order.
    if (group->m_renderList.size() != m_renderList.size())
        return false;
    for (int i = 0; i < m_renderList.size(); ++i) {
        if (!m_renderList.at(i)->isEqual(group->m_renderList.at(i).get()))
            return false;
    }
    return true;
}

void PWRastGroup::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    PWRasterizer::encodeWithCoder(coder);
    coder.encodeObjectList(m_renderList, kRenderListArchiveKey);
}

void PWRastGroup::initWithCoder(pf::KeyedUnarchiver& coder)
{
    PWRasterizer::initWithCoder(coder);
    // Children already held are released before the archived list replaces them.
    for (const pf::Ref<PWRasterizer>& renderer : m_renderList)
        release(*renderer);
    m_renderList.clear();
    const QList<pf::Ref<pf::Object>> stored = coder.decodeObjectList(kRenderListArchiveKey);
    m_renderList.reserve(stored.size());
    for (const pf::Ref<pf::Object>& item : stored) {
        const pf::Ref<PWRasterizer> renderer = std::dynamic_pointer_cast<PWRasterizer>(item);
        // A damaged archive may name anything here: skip what is not a renderer, what already
        // has a group (shared, this group's own ancestor in a cycle, or a repeat: a renderer
        // taken below has this group at once).
        if (!renderer || renderer->container())
            continue;
        bool ancestor = false;
        // The walk follows the container chain upward from this group, so a renderer that is this
        // group or one of its ancestors is skipped.
        for (const PWRasterizer* up = this; up && !ancestor; up = up->container())
            ancestor = up == renderer.get();
        if (ancestor)
            continue;
        m_renderList.append(renderer);
        adopt(*renderer);
    }
}
