#pragma once

#include <QRectF>

class QPainter;

namespace pf {

// Effects that work on pixels (shadows, layers composited at an opacity, blurs and glows) are
// measured and composited in a painter's device pixels: the pixels its device transform
// reaches. For a widget drawn into its window's backing store those lie at the widget's place
// in the window, not at the widget's own origin, so the widget's size alone does not say
// where they are.
namespace DevicePixels {

// The device pixels the painter can change: its device's area where the device transform puts
// it, within the painter's clip and the area being repainted. Empty when nothing can show.
QRectF paintableRect(const QPainter& painter);

// Makes the painter's coordinates the device pixels its device transform reaches (undo with
// save() and restore()). The clip stays where it was set. Answers false, changing nothing,
// when the device transform cannot be undone.
bool drawInDevicePixels(QPainter& painter);

} // namespace DevicePixels
} // namespace pf
