#pragma once

#include "drawing/VNQLSlicesLayerHost.h"

// The program's host of the slices layers: the shared slices tool palette, and extracted
// drawings opened as documents of their own.
class VNQLSlicesLayerWindowHost : public VNQLSlicesLayerHost {
public:
    void showToolPalette(VNQLSlicesLayer& layer) override;
    void closeToolPalette() override;
    void toolModeDidChange(int mode) override;
    bool openExtractedDrawing(const pf::Ref<PWDrawing>& extracted, PWDrawing* source, const QRectF& bounds) override;
};
