/*
 * Keeps an ordered list of child layers, with index 0 on top, and makes every change to it
 * undoable, observable by key and announced through notifications. Insertion goes through
 * insertLayer, which checks the request and then hands it to putLayer. putLayer and removeLayer
 * register each other as their undo, and moveLayer registers a move back to the old index. Drawing
 * walks the list bottom-up, giving each child its own opacity and clip. Archiving stores the
 * children after the base layer's keys, and unarchiving rebuilds the list while dropping entries
 * that cannot be children.
 */
#include "frameworks/penwork/layers/PWLayerGroup.h"

#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/GraphicsContext.h"

#include <QSet>

namespace {
const QString kLayersKey = QStringLiteral("pw_group_layers");
const QString kLayers = QStringLiteral("layers");
} // namespace

// Exposes the list, its count and its editing methods by key and selector, so scripts and bindings
// reach the same checked paths as C++ callers.
PF_DEFINE_CLASS(PWLayerGroup, PWLayer)
{
    b.protocol(pf::kCodingProtocol);
    b.property("layers", &PWLayerGroup::layersList);
    b.property("countOfLayers", &PWLayerGroup::countOfLayers);
    b.method("objectInLayersAtIndex:", &PWLayerGroup::objectInLayersAtIndex);
    b.method("indexOfLayer:",
             std::function<QVariant(PWLayerGroup&, const QVariantList&)>(
                 [](PWLayerGroup& group, const QVariantList& arguments) {
                     // The argument arrives as a variant. If it is not a PWLayer the cast yields
                     // null, and since no stored child is null the lookup answers pf::kNotFound.
                     auto layer = pf::objectCast<PWLayer>(arguments.value(0));
                     return QVariant(group.indexOfLayer(layer.get()));
                 }));
    b.method("insertLayer:atIndex:", &PWLayerGroup::insertLayer);
    b.method("addLayer:", &PWLayerGroup::addLayer);
    b.method("removeLayer:", &PWLayerGroup::removeLayer);
    b.method("moveLayer:toIndex:", &PWLayerGroup::moveLayer);
}

PWLayerGroup::PWLayerGroup() = default;

// Raises NSRangeException instead of returning null, so a valid index always yields a layer.
pf::Ref<PWLayer> PWLayerGroup::objectInLayersAtIndex(qint64 index) const
{
    if (index < 0 || index >= countOfLayers())
        pf::raise(pf::NSRangeException,
                  QStringLiteral("layer index %1 beyond bounds (count %2)").arg(index).arg(countOfLayers()));
    return m_layers[size_t(index)];
}

// A linear scan by identity, not by equality of properties.
qint64 PWLayerGroup::indexOfLayer(const PWLayer* layer) const
{
    for (size_t i = 0; i < m_layers.size(); ++i)
        if (m_layers[i].get() == layer)
            return qint64(i);
    return pf::kNotFound;
}

QVariantList PWLayerGroup::layersList() const
{
    QVariantList list;
    list.reserve(qsizetype(m_layers.size()));
    for (const auto& layer : m_layers)
        list.append(pf::toVariant(layer));
    return list;
}

// Walks up from this group through each enclosing group, so it catches both the group itself and
// every group that contains it. Putting either inside this group would create a cycle.
bool PWLayerGroup::isSelfOrAncestor(const PWLayer* layer) const
{
    if (layer == this)
        return true;
    for (pf::Ref<PWLayerGroup> group = layerGroup(); group; group = group->layerGroup())
        if (group.get() == layer)
            return true;
    return false;
}

// The checks run in a fixed order: a nil layer, a layer already in a group, a drawing, a cycle,
// then the index, which may equal the count so that it can append. Each failure raises. A locked
// group is checked last and answers false without raising, so bad arguments are reported even when
// the group is locked.
bool PWLayerGroup::insertLayer(const pf::Ref<PWLayer>& layer, qint64 index)
{
    if (!layer)
        pf::raise(pf::NSInvalidArgumentException, QStringLiteral("cannot insert a nil layer"));
    if (layer->layerGroup())
        pf::raise(pf::NSInvalidArgumentException,
                  QStringLiteral("layer '%1' already belongs to a group").arg(layer->layerName()));
    if (dynamic_cast<const PWDrawing*>(layer.get()))
        pf::raise(pf::NSInvalidArgumentException, QStringLiteral("a drawing cannot be a layer of a group"));
    if (isSelfOrAncestor(layer.get()))
        pf::raise(pf::NSInvalidArgumentException,
                  QStringLiteral("layer group '%1' cannot contain itself").arg(layer->layerName()));
    if (index < 0 || index > countOfLayers())
        pf::raise(pf::NSRangeException,
                  QStringLiteral("layer index %1 beyond bounds (count %2)").arg(index).arg(countOfLayers()));
    if (locked())
        return false;
    // Everything is checked by now, so putLayer can assume a valid, unowned layer and index.
    putLayer(layer, index);
    return true;
}

// Also serves as the undo of removeLayer, which is why it skips insertLayer's checks. Undo is
// registered before the change, then the key-value insertion is bracketed around the vector edit
// and the parent link. Notifications are posted only once the tree is consistent.
void PWLayerGroup::putLayer(const pf::Ref<PWLayer>& layer, qint64 index)
{
    if (RVUndoManager* manager = undoManager())
        manager->registerUndo(this, [this, layer] { removeLayer(layer); });
    willChange(pf::ChangeKind::Insertion, pf::IndexSet(index), kLayers);
    m_layers.insert(m_layers.begin() + index, layer);
    // The parent link is set only after the layer is in the list, so observers see the layer
    // already placed when they read its group.
    layer->setLayerGroup(ref<PWLayerGroup>());
    didChange(pf::ChangeKind::Insertion, pf::IndexSet(index), kLayers);
    auto& centre = pf::NotificationCenter::defaultCenter();
    centre.post(kPWLayerGroupDidAddLayer, this, {{kPWLayerKey, pf::toVariant(layer)}});
    centre.post(kPWLayerGroupNumberOfLayersDidChange, this);
    layer->setNeedsDisplay(true);
}

// Index 0 is the top, so an added layer lands above all existing siblings.
bool PWLayerGroup::addLayer(const pf::Ref<PWLayer>& layer)
{
    return insertLayer(layer, 0);
}

// Answers false for a layer that is not a direct child, without looking in nested groups.
bool PWLayerGroup::removeLayer(const pf::Ref<PWLayer>& layer)
{
    const qint64 index = indexOfLayer(layer.get());
    if (index == pf::kNotFound)
        return false;
    PWDrawing* drawing = this->drawing();
    // Clearing the active layer first registers its undo first, so undo puts the layer back
    // before it makes it active again.
    if (drawing)
        drawing->layerWillBeRemoved(*layer);
    // Requests redisplay while the layer still belongs to the drawing, since after removal its
    // redisplay no longer reaches the drawing's views.
    layer->setNeedsDisplay(true);
    if (RVUndoManager* manager = undoManager())
        manager->registerUndo(this, [this, layer, index] { putLayer(layer, std::min(index, countOfLayers())); });
    willChange(pf::ChangeKind::Removal, pf::IndexSet(index), kLayers);
    m_layers.erase(m_layers.begin() + index);
    layer->setLayerGroup(nullptr);
    didChange(pf::ChangeKind::Removal, pf::IndexSet(index), kLayers);
    auto& centre = pf::NotificationCenter::defaultCenter();
    centre.post(kPWLayerGroupDidRemoveLayer, this, {{kPWLayerKey, pf::toVariant(layer)}});
    centre.post(kPWLayerGroupNumberOfLayersDidChange, this);
    return true;
}

// The target must be an existing slot, 0 to count−1, because the layer is taken out before it is
// reinserted. With [A,B,C], moving A to 2 erases it to give [B,C] and then inserts it at 2, giving
// [B,C,A]. Moving a layer onto its own index answers true without registering undo or notifying.
bool PWLayerGroup::moveLayer(const pf::Ref<PWLayer>& layer, qint64 index)
{
    const qint64 from = indexOfLayer(layer.get());
    if (from == pf::kNotFound)
        return false;
    if (index < 0 || index >= countOfLayers())
        pf::raise(pf::NSRangeException,
                  QStringLiteral("layer index %1 beyond bounds (count %2)").arg(index).arg(countOfLayers()));
    if (index == from)
        return true;
    if (RVUndoManager* manager = undoManager())
        manager->registerUndo(this, [this, layer, from] { moveLayer(layer, from); });
    // Reported as a whole-value change of the key rather than as an indexed insertion or removal.
    willChangeValueForKey(kLayers);
    pf::Ref<PWLayer> held = m_layers[size_t(from)];
    m_layers.erase(m_layers.begin() + from);
    m_layers.insert(m_layers.begin() + index, held);
    didChangeValueForKey(kLayers);
    pf::NotificationCenter::defaultCenter().post(
        kPWLayerGroupDidReorderLayers, this,
        {{QStringLiteral("old_index"), from}, {QStringLiteral("new_index"), index}});
    setNeedsDisplay(true);
    return true;
}

// Painter state is saved and restored around each child, so one child's opacity and clip never
// leak into the next.
void PWLayerGroup::drawInContext(pf::GraphicsContext& context, const QRectF& rect, bool showingHighlighting)
{
    // Index 0 is the top: draw from the last one up.
    for (auto it = m_layers.rbegin(); it != m_layers.rend(); ++it) {
        const pf::Ref<PWLayer>& layer = *it;
        if (!drawsLayer(*layer, context))
            continue;
        context.saveGraphicsState();
        QPainter& painter = context.painter();
        // The opacity is multiplied, not set, so an opacity applied outside carries into the
        // child. An outer 0.5 and a child alpha of 0.5 paint at 0.25.
        painter.setOpacity(painter.opacity() * layer->alpha());
        if (layer->clipsDrawingToInterior())
            if (PWDrawing* drawing = layer->drawing())
                painter.setClipRect(drawing->interior(), Qt::IntersectClip);
        layer->drawInContext(context, rect, showingHighlighting);
        context.restoreGraphicsState();
    }
}

// Invisible and fully transparent layers are never drawn. When the context is not drawing to the
// screen, layers that refuse the printer are skipped as well.
bool PWLayerGroup::drawsLayer(const PWLayer& layer, const pf::GraphicsContext& context)
{
    if (!layer.visible() || layer.alpha() <= 0.0)
        return false;
    return context.isDrawingToScreen() || layer.shouldDrawToPrinter();
}

// Checks from the top (index 0) down, skipping hidden children, and answers only whether something
// was hit.
bool PWLayerGroup::hitLayer(const QPointF& point) const
{
    for (const auto& layer : m_layers)
        if (layer->visible() && layer->hitLayer(point))
            return true;
    return false;
}

// Recursive, since a child group sums its own children in turn.
qint64 PWLayerGroup::countOfObjects() const
{
    qint64 count = 0;
    for (const auto& layer : m_layers)
        count += layer->countOfObjects();
    return count;
}

void PWLayerGroup::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    PWLayer::encodeWithCoder(coder);
    coder.encodePropertyListValue(layersList(), kLayersKey);
}

// Applies the same rules as insertLayer, minus the index and lock checks, to each stored entry.
// Duplicates are tracked in `seen` by identity, and entries come back in their archived order.
void PWLayerGroup::initWithCoder(pf::KeyedUnarchiver& coder)
{
    PWLayer::initWithCoder(coder);
    const QVariantList stored = coder.decodePropertyListValue(kLayersKey).toList();
    QSet<const PWLayer*> seen;
    for (const QVariant& value : stored) {
        auto layer = pf::objectCast<PWLayer>(value);
        // A damaged archive may name a layer twice, a drawing, or a group inside itself: skip
        // what cannot be a child rather than build a broken tree.
        if (!layer || seen.contains(layer.get()) || layer->layerGroup() || dynamic_cast<PWDrawing*>(layer.get())
            || isSelfOrAncestor(layer.get()))
            continue;
        seen.insert(layer.get());
        m_layers.push_back(layer);
        // Links the child directly, without putLayer, so decoding registers no undo and posts no
        // notifications.
        layer->setLayerGroup(ref<PWLayerGroup>());
    }
}
