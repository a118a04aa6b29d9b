#include "platform/graphics/DevicePixels.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

namespace pf::DevicePixels {

QRectF paintableRect(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    if (!device || !painter.isActive())
        return {};
    const QTransform toDevice = painter.deviceTransform();
    const double pixelRatio = device->devicePixelRatioF() > 0 ? device->devicePixelRatioF() : 1.0;
    // A widget measures itself in logical pixels, images and pixmaps in physical ones.
    const double toPhysical = device->devType() == QInternal::Widget ? pixelRatio : 1.0;
    const QRectF physical(0, 0, device->width() * toPhysical, device->height() * toPhysical);
    // What the device transform holds beyond the painter's own transforms: the place the
    // device is drawn at (a widget's in its window's backing store), in device pixels.
    bool invertible = false;
    const QTransform toUser = painter.combinedTransform().inverted(&invertible);
    QRectF area = invertible ? (toUser * toDevice).mapRect(physical) : physical;
    if (painter.hasClipping())
        area &= toDevice.mapRect(painter.clipBoundingRect());
    // The part being repainted: a widget's update region, already in device pixels.
    if (const QPaintEngine* engine = painter.paintEngine()) {
        const QRegion repainted = engine->systemClip();
        if (!repainted.isEmpty())
            area &= QRectF(repainted.boundingRect());
    }
    return area.isValid() ? area : QRectF();
}

bool drawInDevicePixels(QPainter& painter)
{
    bool invertible = false;
    const QTransform fromDevice = painter.deviceTransform().inverted(&invertible);
    if (!invertible)
        return false;
    // The device transform is the world transform followed by the rest (view, the device's
    // place, the pixel ratio): putting its inverse before the world transform leaves none.
    const QTransform world = painter.worldMatrixEnabled() ? painter.worldTransform() : QTransform();
    painter.setWorldTransform(fromDevice * world);
    return true;
}

} // namespace pf::DevicePixels
