/*
 * Gathers every symbol instance under a layer group, and reads or writes the map scale held by a
 * drawing's owner. `collectLayers` walks the layers depth first, going into nested layer groups
 * and passing each object of an object-owner layer to `collect`. `collect` keeps symbols and looks
 * inside shape groups. One `seen` set, keyed by pointer, is shared by the whole walk, so each
 * instance appears once, in the order it was first found.
 */
#include "drawing/PWLayerGroup+Symbols.h"

#include "drawing/PWShapeGroup+SymbolsSupport.h"
#include "drawing/PWXSymbol.h"
#include "frameworks/penwork/drawables/PWShapeGroup.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWLayerGroup.h"
#include "frameworks/penwork/layers/PWObjectOwnerLayer.h"

#include <QSet>

namespace {

void collect(const pf::Ref<pf::Object>& object, QList<pf::Ref<PWXSymbol>>& out, QSet<const PWXSymbol*>& seen)
{
    // A symbol is kept and not searched further, even if it holds other objects.
    if (auto symbol = std::dynamic_pointer_cast<PWXSymbol>(object)) {
        if (!seen.contains(symbol.get())) {
            seen.insert(symbol.get());
            out.append(symbol);
        }
        return;
    }
    // Shape groups hold instances of their own.
    if (const auto* group = dynamic_cast<const PWShapeGroup*>(object.get()))
        for (const pf::Ref<pf::Object>& held : PWShapeGroupSymbolsSupport::allSymbols(*group))
            collect(held, out, seen);
}

void collectLayers(const PWLayerGroup& group, QList<pf::Ref<PWXSymbol>>& out, QSet<const PWXSymbol*>& seen)
{
    for (const pf::Ref<PWLayer>& layer : group.layers()) {
        // Layers that are neither layer groups nor object owners are skipped.
        if (auto nested = std::dynamic_pointer_cast<PWLayerGroup>(layer))
            collectLayers(*nested, out, seen);
        else if (auto owner = std::dynamic_pointer_cast<PWObjectOwnerLayer>(layer))
            for (const auto& object : owner->objectList())
                collect(object, out, seen);
    }
}

} // namespace

QList<pf::Ref<PWXSymbol>> allSymbols(const PWLayerGroup& group)
{
    QList<pf::Ref<PWXSymbol>> out;
    QSet<const PWXSymbol*> seen;
    collectLayers(group, out, seen);
    return out;
}

pf::Ref<pf::Object> mapScale(const PWDrawing& drawing)
{
    pf::Ref<pf::Object> owner = drawing.owner();
    // The owner is asked whether it has "mapScale" before the value is read, so an owner without
    // one gives null rather than a failed lookup.
    if (!owner || !owner->respondsTo(QStringLiteral("mapScale")))
        return nullptr;
    return pf::objectFromVariant(owner->valueForKey(QStringLiteral("mapScale")));
}

bool setMapScale(const PWDrawing& drawing, const pf::Ref<pf::Object>& mapScale)
{
    pf::Ref<pf::Object> owner = drawing.owner();
    if (!owner || !owner->respondsTo(QStringLiteral("mapScale")))
        return false;
    // The map scale is wrapped in a variant and set by key on the owner; the drawing itself keeps
    // nothing.
    owner->setValueForKey(pf::toVariant(mapScale), QStringLiteral("mapScale"));
    return true;
}
