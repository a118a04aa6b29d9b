/*
 * Measures and draws a font that is too small for faithful layout by working with an enlarged
 * copy. It then scales every measurement and the painter back down by the same factor. Text
 * therefore ends up at the font's true size.
 */
#include "platform/graphics/MeasurableFont.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace pf {

MeasurableFont::MeasurableFont(const QFont& font) : m_font(font)
{
    const double size = font.pointSizeF();
    // A font sized in pixels answers -1 here; Qt never makes one under a pixel.
    if (!(size > 0.0) || !std::isfinite(size) || size >= kLeastSize)
        return;
    m_magnification = kLeastSize / size;
    m_font.setPointSizeF(kLeastSize);
}

QSizeF MeasurableFont::lineSize(const QString& text) const
{
    const QFontMetricsF metrics(m_font);
    // An advance of 40 at 8 points with magnification 4 gives 10.
    return QSizeF(metrics.horizontalAdvance(text), metrics.height()) / m_magnification;
}

QRectF MeasurableFont::boundingRect(const QString& text) const
{
    const QRectF enlarged = QFontMetricsF(m_font).boundingRect(text);
    return QRectF(enlarged.topLeft() / m_magnification, enlarged.size() / m_magnification);
}

void MeasurableFont::drawText(QPainter& painter, const QRectF& box, int flags, const QString& text) const
{
    painter.save();
    painter.translate(box.topLeft());
    // Shrinking the painter while the box is enlarged by the same factor makes the enlarged text
    // fill exactly the original box.
    painter.scale(1.0 / m_magnification, 1.0 / m_magnification);
    painter.setFont(m_font);
    painter.drawText(QRectF(QPointF(), box.size() * m_magnification), flags, text);
    painter.restore();
}

void MeasurableFont::drawText(QPainter& painter, const QPointF& baseline, const QString& text) const
{
    painter.save();
    painter.translate(baseline);
    painter.scale(1.0 / m_magnification, 1.0 / m_magnification);
    painter.setFont(m_font);
    painter.drawText(QPointF(), text);
    painter.restore();
}

} // namespace pf
