#pragma once

#include "platform/foundation/Object.h"

#include <QRectF>

#include <memory>

class PWDrawing;
class VNQLSlicesLayer;

// What a slices layer asks of the windows around it: its tool palette, and a document for a
// drawing extracted from a slice. The program sets the host at start-up; without one the layer
// works alone (no palette shows, no document opens).
class VNQLSlicesLayerHost {
public:
    virtual ~VNQLSlicesLayerHost() = default;

    // Shows the palette with `layer` as its delegate, in the layer's tool mode.
    virtual void showToolPalette(VNQLSlicesLayer& layer) = 0;
    // Closes the palette if it is there.
    virtual void closeToolPalette() = 0;
    // The active slices layer's tool mode changed: a palette that is there shows it.
    virtual void toolModeDidChange(int mode) = 0;
    // Opens `extracted` as a new untitled document, made after the document that holds `source`
    // (when there is one) with `bounds` as the part taken; answers whether a document opened.
    virtual bool openExtractedDrawing(const pf::Ref<PWDrawing>& extracted, PWDrawing* source, const QRectF& bounds) = 0;

    // The program's host, or null.
    static VNQLSlicesLayerHost* shared();
    static void setShared(std::unique_ptr<VNQLSlicesLayerHost> host);
};
