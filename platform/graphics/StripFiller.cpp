#include "platform/graphics/StripFiller.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace pf {

namespace {

// Cells are read back in blocks of 16: a block no edge touched keeps the running coverage.
constexpr int kBlockShift = 4;
constexpr int kBlockCells = 1 << kBlockShift;

// Each of the four bytes of `x` times `a` / 255, rounded as the raster engine rounds.
inline quint32 byteMul(quint32 x, quint32 a)
{
    quint32 t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
    x &= 0xff00ff00;
    return x | t;
}

// The engine's coverage of a pixel from the signed area over it: 256 levels, the full one
// counting as 255.
inline int coverageOf(float area)
{
    const float level = std::abs(area) * 256.0f;
    return level >= 255.0f ? 255 : int(level);
}

// The ceiling of a number from 0 to the largest int, as an int.
inline int ceilOfNonNegative(double v)
{
    const int whole = int(v);
    return double(whole) < v ? whole + 1 : whole;
}

} // namespace

StripFiller::StripFiller(uchar* bits, qsizetype bytesPerLine, int width, int height, QRgb premultipliedColour,
                         const QRect& clip)
    : m_bits(bits), m_bytesPerLine(bytesPerLine), m_width(width), m_height(height), m_colour(premultipliedColour),
      m_clip(clip.isNull() ? QRect(0, 0, width, height) : clip & QRect(0, 0, width, height))
      // Edges at the right border write up to two cells past the last pixel.
      ,
      m_cellsPerRow(width + 2), m_wordsPerRow(((width + 2 + kBlockCells - 1) >> kBlockShift) / 64 + 1)
{
}

QRgb StripFiller::blend(QRgb colour, int coverage, QRgb under)
{
    const quint32 source = coverage >= 255 ? colour : byteMul(colour, quint32(coverage));
    return source + byteMul(under, 255 - qAlpha(source));
}

void StripFiller::fill(const QPointF* points, size_t pointCount, const size_t* starts, size_t polygonCount, int top,
                       int rows)
{
    const int first = std::max(top, 0);
    const int last = std::min(top + rows, m_height);
    if (first >= last || pointCount == 0 || m_width <= 0 || m_clip.isEmpty() || last <= m_clip.top()
        || first > m_clip.bottom())
        return;
    m_top = first;
    m_rows = last - first;
    const size_t cells = size_t(m_rows) * size_t(m_cellsPerRow);
    if (m_cells.size() < cells) {
        m_cells.assign(cells, 0.0f);
        m_blocks.assign(size_t(m_rows) * size_t(m_wordsPerRow), 0);
    } else if (m_blocks.size() < size_t(m_rows) * size_t(m_wordsPerRow)) {
        m_blocks.resize(size_t(m_rows) * size_t(m_wordsPerRow), 0);
    }
    for (size_t p = 0; p < polygonCount; ++p) {
        const size_t begin = starts[p];
        const size_t end = p + 1 < polygonCount ? starts[p + 1] : pointCount;
        if (end <= begin)
            continue;
        for (size_t i = begin; i < end; ++i) {
            const QPointF& a = points[i];
            const QPointF& b = points[i + 1 < end ? i + 1 : begin];
            edge(a.x(), a.y(), b.x(), b.y());
        }
    }
    // The rows are summed whole, the clip's or not: their edges and so their coverage stay the
    // same however the strip is clipped. The pixels a row blends lie anywhere in a large image
    // and mostly in no cache: they are asked for a row ahead, so that their reads overlap.
    prefetchRow(0);
    for (int row = 0; row < m_rows; ++row) {
        if (row + 1 < m_rows)
            prefetchRow(row + 1);
        sweepRow(row);
    }
}

void StripFiller::prefetchRow(int row) const
{
    const int y = m_top + row;
    if (y < m_clip.top() || y > m_clip.bottom())
        return;
    const quint64* words = m_blocks.data() + size_t(row) * size_t(m_wordsPerRow);
    const auto* pixels = reinterpret_cast<const QRgb*>(m_bits + qsizetype(y) * m_bytesPerLine);
    for (int w = 0; w < m_wordsPerRow; ++w) {
        for (quint64 word = words[w]; word; word &= word - 1) {
            const int start = (w * 64 + std::countr_zero(word)) << kBlockShift;
            if (start >= m_width)
                return;
            // A block's pixels may cross into a second cache line.
            __builtin_prefetch(pixels + start, 1);
            __builtin_prefetch(pixels + std::min(start + kBlockCells - 1, m_width - 1), 1);
        }
    }
}

// Called for every row of every edge: inlined into accumulate.
inline void StripFiller::mark(int row, int fromCell, int toCell)
{
    quint64* words = m_blocks.data() + size_t(row) * size_t(m_wordsPerRow);
    const int last = toCell >> kBlockShift;
    for (int block = fromCell >> kBlockShift; block <= last; ++block)
        words[block >> 6] |= quint64(1) << (block & 63);
}

// Cuts an edge where it crosses the image's left or right side: a part beyond a side counts as
// lying on it (all of a part on the left covers the row from the side on; a part on the right
// covers nothing in the image).
void StripFiller::edge(double x0, double y0, double x1, double y1)
{
    if (y0 == y1)
        return;
    const double right = double(m_width);
    // Most edges lie within the sides as they are.
    if (x0 >= 0.0 && x0 <= right && x1 >= 0.0 && x1 <= right) {
        accumulate(x0, y0, x1, y1);
        return;
    }
    if (!std::isfinite(x0) || !std::isfinite(x1))
        return;
    for (const double side : {0.0, right}) {
        if ((x0 < side && x1 > side) || (x0 > side && x1 < side)) {
            const double y = y0 + (side - x0) * (y1 - y0) / (x1 - x0);
            edge(x0, y0, side, y);
            edge(side, y, x1, y1);
            return;
        }
    }
    accumulate(std::clamp(x0, 0.0, right), y0, std::clamp(x1, 0.0, right), y1);
}

// The edge's signed area, row by row: in each row it crosses, the cells left of it get nothing,
// the cells it passes over get the share of the row's height it leaves on their right, and the
// rest of the row's height goes to the cell after, so that summing along the row gives each
// pixel's covered area.
void StripFiller::accumulate(double x0, double y0, double x1, double y1)
{
    double direction = 1.0;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        direction = -1.0;
    }
    // Rows of the strip, the strip's top row at 0.
    y0 -= m_top;
    y1 -= m_top;
    if (y1 <= 0.0 || y0 >= double(m_rows))
        return;
    const double slope = (x1 - x0) / (y1 - y0);
    double x = x0;
    if (y0 < 0.0) {
        x -= y0 * slope;
        y0 = 0.0;
    }
    y1 = std::min(y1, double(m_rows));
    // Everything here lies below the top row and at or right of 0, but for an edge ending on the
    // left side, which rounding can leave a hair left of it: truncating takes the floor of the
    // rest at less cost, and puts that one in the first cell, where the floor would reach the
    // cell before the row.
    const int firstRow = int(y0);
    const int endRow = ceilOfNonNegative(y1);
    for (int row = firstRow; row < endRow; ++row) {
        const double dy = std::min(double(row + 1), y1) - std::max(double(row), y0);
        const double xNext = x + slope * dy;
        const double d = dy * direction;
        const double left = std::min(x, xNext);
        const double rightX = std::max(x, xNext);
        const int leftCell = int(left);
        const double leftFloor = double(leftCell);
        const int rightCell = ceilOfNonNegative(rightX);
        const double rightCeil = double(rightCell);
        float* cells = m_cells.data() + size_t(row) * size_t(m_cellsPerRow);
        if (rightCell <= leftCell + 1) {
            // Within one pixel: the part of the height right of the edge's middle.
            const double middle = 0.5 * (x + xNext) - leftFloor;
            cells[leftCell] += float(d - d * middle);
            cells[leftCell + 1] += float(d * middle);
            mark(row, leftCell, leftCell + 1);
        } else {
            const double s = 1.0 / (rightX - left);
            const double leftFraction = left - leftFloor;
            const double firstArea = 0.5 * s * (1.0 - leftFraction) * (1.0 - leftFraction);
            const double rightFraction = rightX - rightCeil + 1.0;
            const double lastArea = 0.5 * s * rightFraction * rightFraction;
            cells[leftCell] += float(d * firstArea);
            if (rightCell == leftCell + 2) {
                cells[leftCell + 1] += float(d * (1.0 - firstArea - lastArea));
            } else {
                const double secondArea = s * (1.5 - leftFraction);
                cells[leftCell + 1] += float(d * (secondArea - firstArea));
                const float step = float(d * s);
                for (int cell = leftCell + 2; cell < rightCell - 1; ++cell)
                    cells[cell] += step;
                const double before = secondArea + double(rightCell - leftCell - 3) * s;
                cells[rightCell - 1] += float(d * (1.0 - before - lastArea));
            }
            cells[rightCell] += float(d * lastArea);
            mark(row, leftCell, rightCell);
        }
        x = xNext;
    }
}

// Sums the row's cells from the left, blending each pixel at its coverage, and clears what it
// read. Between the blocks that edges touched the running coverage stays as it is.
void StripFiller::sweepRow(int row)
{
    float* cells = m_cells.data() + size_t(row) * size_t(m_cellsPerRow);
    quint64* words = m_blocks.data() + size_t(row) * size_t(m_wordsPerRow);
    auto* pixels = reinterpret_cast<QRgb*>(m_bits + qsizetype(m_top + row) * m_bytesPerLine);
    const bool opaque = qAlpha(m_colour) == 255;
    const bool shown = m_top + row >= m_clip.top() && m_top + row <= m_clip.bottom();
    const int clipLeft = m_clip.left();
    const int clipEnd = m_clip.right() + 1;
    float area = 0.0f;
    int next = 0; // the first pixel not yet blended
    const auto run = [&](int from, int to, int coverage) {
        from = std::max(from, clipLeft);
        to = std::min(to, clipEnd);
        if (coverage == 0 || !shown || from >= to)
            return;
        if (coverage == 255 && opaque) {
            std::fill(pixels + from, pixels + to, m_colour);
            return;
        }
        for (int x = from; x < to; ++x)
            pixels[x] = blend(m_colour, coverage, pixels[x]);
    };
    for (int w = 0; w < m_wordsPerRow; ++w) {
        quint64 word = words[w];
        words[w] = 0;
        while (word) {
            const int block = w * 64 + std::countr_zero(word);
            word &= word - 1;
            const int start = block << kBlockShift;
            if (start >= m_cellsPerRow)
                break;
            const int end = std::min(start + kBlockCells, m_cellsPerRow);
            if (next < start)
                run(next, std::min(start, m_width), coverageOf(area));
            // The block's cells left of the clip, within it, and right of it or the image.
            const int shownFrom = shown ? std::clamp(clipLeft, start, end) : end;
            const int shownTo = shown ? std::clamp(std::min(clipEnd, m_width), shownFrom, end) : end;
            int cell = start;
            for (; cell < shownFrom; ++cell) {
                area += cells[cell];
                cells[cell] = 0.0f;
            }
            for (; cell < shownTo; ++cell) {
                area += cells[cell];
                cells[cell] = 0.0f;
                const int coverage = coverageOf(area);
                if (coverage == 255 && opaque)
                    pixels[cell] = m_colour;
                else if (coverage != 0)
                    pixels[cell] = blend(m_colour, coverage, pixels[cell]);
            }
            for (; cell < end; ++cell) {
                area += cells[cell];
                cells[cell] = 0.0f;
            }
            next = end;
        }
    }
    if (next < m_width)
        run(next, m_width, coverageOf(area));
}

} // namespace pf
