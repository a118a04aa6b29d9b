/*
 * Test helpers for the style renderers. PathShape wraps one Bezier path as a minimal PWRenderable,
 * and every geometric answer it gives is derived from that path. renderToImage runs a drawing
 * callback inside a graphics context scope wrapped around a painter on a fresh white square image,
 * then returns the image. RecordingObserver keeps two parallel lists: the change messages a
 * rasterizer sends, and the rasterizer that sent each one.
 */
#pragma once

#include "frameworks/penwork/styles/PWRasterizer.h"
#include "frameworks/penwork/styles/PWRenderable.h"

#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GraphicsContext.h"

#include <QImage>
#include <QPainter>
#include <QStringList>

#include <functional>

namespace styles_test {

// The least an object must be for renderers to draw it: a path.
class PathShape : public PWRenderable {
public:
    // The reference is moved in, and every accessor below reads this one path.
    explicit PathShape(pf::Ref<pf::BezierPath> path) : m_path(std::move(path)) { }
    static PathShape rect(const QRectF& rect) { return PathShape(pf::BezierPath::pathWithRect(rect)); }
    // Builds an open two-point path from a move and a line, so its bounds are the box spanned by
    // the two points.
    static PathShape line(const QPointF& from, const QPointF& to)
    {
        auto path = pf::BezierPath::path();
        path->moveTo(from);
        path->lineTo(to);
        return PathShape(path);
    }
    pf::Ref<pf::BezierPath> renderingPath() const override { return m_path; }
    double angle() const override { return 0.0; }
    // Size and location both come from the path bounds, so location is the centre: a rect at (0,0)
    // sized 10x20 gives size 10x20 and location (5,10).
    QSizeF size() const override { return m_path->bounds().size(); }
    QPointF location() const override { return m_path->bounds().center(); }
    QTransform containerTransform() const override { return QTransform(); }
    // The same value for every shape, whatever its path.
    quint64 geometryChecksum() const override { return 1; }

private:
    pf::Ref<pf::BezierPath> m_path;
};

// Renders into a white image of the given size through a current graphics context.
inline QImage renderToImage(const std::function<void()>& draw, int side = 60, bool antialias = false)
{
    // Filled white before painting, because a new QImage's pixels are uninitialised and untouched
    // areas must read as white.
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, antialias);
    // Declared after the painter, so the scope is destroyed before the painter when the function
    // returns.
    pf::GraphicsContextScope scope(painter, true);
    draw();
    return image;
}

// Records the messages of the renderer change protocol as "will:<key>" and "did:<key>".
class RecordingObserver : public PWRasterizerObserver {
public:
    QStringList messages;
    // Parallel to messages: entry i is the rasterizer that sent message i.
    QList<const PWRasterizer*> senders;
    void rasterizerWillChange(PWRasterizer& rasterizer, const QString& keyPath) override
    {
        messages << QStringLiteral("will:") + keyPath;
        senders << &rasterizer;
    }
    void rasterizerDidChange(PWRasterizer& rasterizer, const QString& keyPath) override
    {
        messages << QStringLiteral("did:") + keyPath;
        senders << &rasterizer;
    }
};

} // namespace styles_test
