/*
 * Moves one rasterizer between memory and the pasteboard as a binary keyed archive under
 * kPWRasterizerPasteboardType. Copying empties the pasteboard before anything else, so a failed
 * copy leaves it empty rather than holding stale data.
 */
#include "frameworks/penwork/archiving/PWRasterizerPasteboard.h"

#include "frameworks/penwork/archiving/PWDrawingArchiving.h"
#include "frameworks/penwork/styles/PWRasterizer.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Pasteboard.h"

bool PWRasterizerPasteboard::copyToPasteboard(const pf::Ref<PWRasterizer>& rasterizer, pf::Pasteboard& pasteboard)
{
    // Cleared before the null check, so even a null rasterizer wipes what the pasteboard held.
    pasteboard.clearContents();
    if (!rasterizer)
        return false;
    pf::Error error;
    const QByteArray data = PWDrawingArchiving::dataWithObjects({rasterizer}, pf::PropertyListFormat::Binary, &error);
    if (data.isEmpty()) {
        PF_WARN("renderer could not be written to the pasteboard: %s", qPrintable(error.description()));
        return false;
    }
    pasteboard.declareTypes({kPWRasterizerPasteboardType});
    return pasteboard.setData(data, kPWRasterizerPasteboardType);
}

pf::Ref<PWRasterizer> PWRasterizerPasteboard::rasterizerFromPasteboard(const pf::Pasteboard& pasteboard)
{
    const QByteArray data = pasteboard.dataForType(kPWRasterizerPasteboardType);
    if (data.isEmpty())
        return nullptr;
    const auto objects = PWDrawingArchiving::objectsWithData(data, PWRasterizer::staticClass());
    // Zero or several decoded objects both give null; no single one is picked out of several.
    return objects.size() == 1 ? std::static_pointer_cast<PWRasterizer>(objects.first()) : nullptr;
}
