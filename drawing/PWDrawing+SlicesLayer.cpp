/*
 * Returns the drawing's first layer of the slices-layer class, cast back to that type; null when
 * there is none.
 */
#include "drawing/PWDrawing+SlicesLayer.h"

#include "drawing/VNQLSlicesLayer.h"
#include "frameworks/penwork/layers/PWDrawing.h"

pf::Ref<VNQLSlicesLayer> slicesLayer(const PWDrawing& drawing)
{
    return std::dynamic_pointer_cast<VNQLSlicesLayer>(drawing.firstLayerOfClass(VNQLSlicesLayer::staticClass(), true));
}
