#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace pf {

// A font at a size Qt measures and lays out faithfully, with the factor it was enlarged by.
// Under half a pixel Qt loads no font at all: it hands out a stand-in that measures nothing and
// whose raw font crashes when asked its family. At a few pixels a font's metrics are rounded to
// whole pixels (at one pixel its lines stand three times too far apart). A font smaller than
// kLeastSize points is therefore measured and laid out at kLeastSize, and what it gives is
// scaled back down by the magnification.
class MeasurableFont {
public:
    static constexpr double kLeastSize = 8.0;

    explicit MeasurableFont(const QFont& font);

    // The font itself from kLeastSize points up (and a font sized in pixels), else enlarged.
    const QFont& font() const { return m_font; }
    // 1 from kLeastSize points up.
    double magnification() const { return m_magnification; }

    // Measures and drawing of the font at its own size, for text drawn through a painter that
    // scales it (a label that keeps its size on the screen at any zoom): the advance of `text`
    // by the font's height, and the rectangle QFontMetricsF::boundingRect gives.
    QSizeF lineSize(const QString& text) const;
    QRectF boundingRect(const QString& text) const;
    // As QPainter::drawText(box, flags, text) with this font at its own size.
    void drawText(QPainter& painter, const QRectF& box, int flags, const QString& text) const;
    // As QPainter::drawText(baseline, text).
    void drawText(QPainter& painter, const QPointF& baseline, const QString& text) const;

private:
    QFont m_font;
    double m_magnification = 1.0;
};

} // namespace pf
