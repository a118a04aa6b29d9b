/*
 * Gives drawing an offscreen premultiplied image that covers the device-pixel area of some user
 * bounds, clipped to the visible area plus a margin, and composites it back afterwards. The
 * constructor measures the region and picks a reduction so the image fits a per-layer cap and this
 * thread's total of live layer pixels. makeImage allocates and counts the image, and the
 * destructor removes it from the count. paint draws into the image through the target painter's
 * transform, and composite draws the image, or one the caller supplies, back over the region in
 * device pixels.
 */
#include "frameworks/penwork/renderers/PWOffscreenLayer.h"

#include "platform/graphics/DevicePixels.h"
#include "platform/graphics/GraphicsContext.h"

#include <algorithm>
#include <cmath>

namespace {

// Pixels of every layer image alive on this thread; makeImage adds to it and the destructor
// subtracts.
thread_local double t_livePixels = 0.0;

} // namespace

double PWOffscreenLayer::livePixels()
{
    return t_livePixels;
}

PWOffscreenLayer::~PWOffscreenLayer()
{
    t_livePixels -= m_livePixels;
}

PWOffscreenLayer::PWOffscreenLayer(pf::GraphicsContext& context, const QRectF& userBounds, int marginPixels)
    : m_context(context)
{
    QPainter& painter = context.painter();
    QPaintDevice* device = painter.device();
    // On any early return no image is made, so paint and composite then do nothing.
    if (!device || userBounds.isNull() || !userBounds.isValid())
        return;
    const QTransform toDevice = painter.deviceTransform();
    const double devicePerUser = std::sqrt(std::abs(toDevice.determinant()));
    if (!(devicePerUser > 0.0) || !std::isfinite(devicePerUser))
        return;
    const int margin = std::max(0, marginPixels);

    const QRectF visible = pf::DevicePixels::paintableRect(painter);
    if (visible.isEmpty())
        return;
    const QRectF reach = visible.adjusted(-margin, -margin, margin, margin);
    // The bounds in device pixels, grown by a pixel on each side for antialiased edges, and cut to
    // what is visible or within the margin.
    const QRectF wanted = toDevice.mapRect(userBounds).adjusted(-1, -1, 1, 1) & reach;
    if (wanted.isEmpty())
        return;
    m_region = wanted.toAlignedRect();
    const double area = double(m_region.width()) * double(m_region.height());
    // The budget is what the thread has left under kMaxLivePixels, capped at kMaxPixels, but never
    // below kMinPixels, so late layers still get an image.
    const double allowed = std::max(kMinPixels, std::min(kMaxPixels, kMaxLivePixels - t_livePixels));
    // The square root makes both sides shrink by the same ratio: a 2000 x 2000 region with
    // 1,000,000 pixels allowed gets reduction 0.5 and a 1000 x 1000 image.
    m_reduction = area > allowed ? std::sqrt(allowed / area) : 1.0;
    m_pixelsPerUnit = devicePerUser * m_reduction;
    makeImage(*device);
}

PWOffscreenLayer::PWOffscreenLayer(pf::GraphicsContext& context, const PWOffscreenLayer& other)
    : m_context(context), m_region(other.m_region), m_reduction(other.m_reduction),
      m_pixelsPerUnit(other.m_pixelsPerUnit)
{
    // Uses the same region and reduction as the other layer, but makes a fresh transparent image;
    // the other layer's pixels are not copied.
    if (const QPaintDevice* device = context.painter().device(); device && !other.isNull())
        makeImage(*device);
}

void PWOffscreenLayer::makeImage(const QPaintDevice& device)
{
    m_image = QImage(std::max(1, int(std::ceil(m_region.width() * m_reduction))),
                     std::max(1, int(std::ceil(m_region.height() * m_reduction))), QImage::Format_ARGB32_Premultiplied);
    if (m_image.isNull())
        return;
    m_livePixels = double(m_image.width()) * double(m_image.height());
    t_livePixels += m_livePixels;
    m_image.fill(Qt::transparent);
    // The device's resolution, so that text measured in points comes out the same size.
    m_image.setDotsPerMeterX(int(std::lround(device.logicalDpiX() / 0.0254)));
    m_image.setDotsPerMeterY(int(std::lround(device.logicalDpiY() / 0.0254)));
}

void PWOffscreenLayer::paint(const std::function<void()>& draw)
{
    if (m_image.isNull() || !draw)
        return;
    QPainter& target = m_context.painter();
    QPainter painter(&m_image);
    painter.setRenderHints(target.renderHints());
    // Maps user space to the device, then shifts so the region's corner is the image's origin,
    // then shrinks by the reduction.
    painter.setTransform(target.deviceTransform() * QTransform::fromTranslate(-m_region.x(), -m_region.y())
                         * QTransform::fromScale(m_reduction, m_reduction));
    // The scope is declared after the painter, so it ends before the painter does; while draw()
    // runs, the image is the current context.
    pf::GraphicsContextScope scope(painter, m_context.isFlipped(), m_context.isDrawingToScreen());
    draw();
}

void PWOffscreenLayer::composite(QPainter::CompositionMode mode, double opacity, const QImage* image) const
{
    const QImage& source = image ? *image : m_image;
    if (source.isNull() || !(opacity > 0.0))
        return;
    QPainter& painter = m_context.painter();
    painter.save();
    // Back in the device pixels the layer was measured in: for a view drawn into its window's
    // backing store, those lie at the view's place in the window.
    if (!pf::DevicePixels::drawInDevicePixels(painter)) {
        painter.restore();
        return;
    }
    painter.setCompositionMode(mode);
    painter.setOpacity(painter.opacity() * std::min(1.0, opacity));
    if (m_reduction < 1.0)
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Dividing the image size by the reduction restores the region's device size; the rounding up
    // in makeImage can make it a fraction larger.
    const QRectF target(m_region.x(), m_region.y(), m_image.width() / m_reduction, m_image.height() / m_reduction);
    painter.drawImage(target, source);
    painter.restore();
}
