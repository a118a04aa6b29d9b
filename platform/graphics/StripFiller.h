#pragma once

#include <QPointF>
#include <QRect>
#include <QRgb>
#include <QtGlobal>

#include <cstddef>
#include <vector>

namespace pf {

// Fills outlines cut into strips of rows straight into 32-bit premultiplied pixels, with the
// coverage the raster engine gives an antialiased non-zero fill: each pixel covered by the exact
// area of the outline inside it, summed with signs along its row and clamped, then blended over
// what is there (source over) as the engine blends a solid colour.
//
// The engine reaches the same pixels through a cell pool of a few kilobytes: a strip crossed by
// a page-wide outline overflows it, and the engine then walks the strip's edges again for every
// row, or starts over with a larger pool. Here every edge is walked once into a row buffer of
// the strip's own size, and only the runs of pixels the edges touch are read back.
//
// One filler holds the buffers of one strip at a time: a thread fills its strips through a
// filler of its own, and strips of different rows may be filled on different threads at once.
class StripFiller {
public:
    // Pixels of `width` x `height` at `bits`, `bytesPerLine` apart, in premultiplied ARGB; the
    // colour is premultiplied too. Only the pixels within `clip` change (all for a null one):
    // the coverage of those inside is the same as without it.
    StripFiller(uchar* bits, qsizetype bytesPerLine, int width, int height, QRgb premultipliedColour,
                const QRect& clip = QRect());

    // Fills rows [top, top + rows) of the image with the closed polygons `points[starts[i]] ..
    // points[starts[i + 1] - 1]` (the last one ending at `pointCount`), each closing back to its
    // first point, in device pixels. Their parts outside those rows change nothing there.
    void fill(const QPointF* points, size_t pointCount, const size_t* starts, size_t polygonCount, int top, int rows);

    // The blend of a solid premultiplied colour at a coverage of 0-255 over a pixel, as the
    // raster engine does it.
    static QRgb blend(QRgb colour, int coverage, QRgb under);

private:
    void edge(double x0, double y0, double x1, double y1);
    void accumulate(double x0, double y0, double x1, double y1);
    void sweepRow(int row);
    void prefetchRow(int row) const;
    void mark(int row, int fromCell, int toCell);

    uchar* m_bits;
    qsizetype m_bytesPerLine;
    int m_width;
    int m_height;
    QRgb m_colour;
    QRect m_clip;
    // The current strip: its rows and, per row, the signed area each cell adds to the running
    // coverage, and which blocks of cells hold anything.
    int m_top = 0;
    int m_rows = 0;
    int m_cellsPerRow = 0;
    int m_wordsPerRow = 0;
    std::vector<float> m_cells;
    std::vector<quint64> m_blocks;
};

} // namespace pf
