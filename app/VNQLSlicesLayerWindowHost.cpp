/*
 * Connects slices layers to the program's windows. A static initializer installs one instance as
 * the shared VNQLSlicesLayerHost. Its overrides send a layer's palette requests to the shared
 * slices tool palette and open an extracted drawing as a document of its own. closeToolPalette and
 * toolModeDidChange act only on a palette that already exists, so neither of them creates one.
 */
#include "app/VNQLSlicesLayerWindowHost.h"

#include "app/RVCartavelDocument.h"
#include "drawing/VNQLSlicesLayer.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "inspectors/VNQLSlicesToolPaletteController.h"

namespace {

// Set as the program loads, before any slices layer can become active.
const bool g_hostSet = [] {
    // The lambda runs while this file's statics are initialised; g_hostSet is never read, it only
    // makes that happen.
    VNQLSlicesLayerHost::setShared(std::make_unique<VNQLSlicesLayerWindowHost>());
    return true;
}();

} // namespace

void VNQLSlicesLayerWindowHost::showToolPalette(VNQLSlicesLayer& layer)
{
    // The palette is made on first use. The delegate is set before the window shows, and the
    // layer's mode is selected last, so the palette opens on that layer's tool.
    const pf::Ref<VNQLSlicesToolPaletteController> palette = VNQLSlicesToolPaletteController::sharedSlicesToolPalette();
    palette->setDelegate(layer.ref<pf::Object>());
    palette->showWindow({});
    palette->selectToolMode(layer.toolMode());
}

void VNQLSlicesLayerWindowHost::closeToolPalette()
{
    // Checking availability first avoids making a palette only to close it.
    if (VNQLSlicesToolPaletteController::sharedSlicesToolPaletteAvailable())
        VNQLSlicesToolPaletteController::sharedSlicesToolPalette()->close();
}

void VNQLSlicesLayerWindowHost::toolModeDidChange(int mode)
{
    if (VNQLSlicesToolPaletteController::sharedSlicesToolPaletteAvailable())
        VNQLSlicesToolPaletteController::sharedSlicesToolPalette()->selectToolMode(mode);
}

bool VNQLSlicesLayerWindowHost::openExtractedDrawing(const pf::Ref<PWDrawing>& extracted, PWDrawing* source,
                                                     const QRectF& bounds)
{
    // A source owned by an RVCartavelDocument places the new document relative to that owner and
    // the bounds. No source, or an owner of any other type, opens it without either. The answer is
    // only whether a document was made.
    auto owner = source ? std::dynamic_pointer_cast<RVCartavelDocument>(source->owner()) : nullptr;
    const pf::Ref<RVCartavelDocument> document = owner
        ? RVCartavelDocument::documentWithDrawing(extracted, true, owner.get(), bounds)
        : RVCartavelDocument::documentWithDrawing(extracted, true);
    return document != nullptr;
}
