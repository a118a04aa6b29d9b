#include "platform/graphics/ImagePngEncoder.h"

#include "platform/graphics/ImageWriter.h"

#include <isa-l/igzip_lib.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace pf {

namespace {

struct Output {
    QByteArray bytes;
    QString problem;
};

void writeBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* output = static_cast<Output*>(png_get_io_ptr(png));
    // Appending does not grow the array ahead of need: without room made here, each chunk
    // libpng writes would copy all the bytes written before it.
    const qsizetype needed = output->bytes.size() + qsizetype(length);
    if (needed > output->bytes.capacity())
        output->bytes.reserve(std::max(needed, 2 * output->bytes.capacity()));
    output->bytes.append(reinterpret_cast<const char*>(data), qsizetype(length));
}

void flushNothing(png_structp)
{
}

void reportError(png_structp png, png_const_charp message)
{
    auto* output = static_cast<Output*>(png_get_error_ptr(png));
    output->problem = QString::fromUtf8(message);
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp)
{
}

// Premultiplied pixels are un-premultiplied by Qt itself, a band of rows at a time, so that the
// file holds exactly what converting the whole image would give, without a copy of all of it.
constexpr int kBandRows = 16;

int channelsOf(int colourType)
{
    return colourType == PNG_COLOR_TYPE_GRAY ? 1 : colourType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 3;
}

// A row of 32-bit pixels (not premultiplied) or of grey as the bytes PNG stores for `colourType`.
void convertRow(const uchar* source, int width, int colourType, png_byte* out)
{
    if (colourType == PNG_COLOR_TYPE_GRAY) {
        std::copy(source, source + width, out);
        return;
    }
    const auto* pixels = reinterpret_cast<const QRgb*>(source);
    if (colourType == PNG_COLOR_TYPE_RGB_ALPHA) {
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = pixels[x];
            *out++ = png_byte(qRed(pixel));
            *out++ = png_byte(qGreen(pixel));
            *out++ = png_byte(qBlue(pixel));
            *out++ = png_byte(qAlpha(pixel));
        }
        return;
    }
    for (int x = 0; x < width; ++x) {
        const QRgb pixel = pixels[x];
        *out++ = png_byte(qRed(pixel));
        *out++ = png_byte(qGreen(pixel));
        *out++ = png_byte(qBlue(pixel));
    }
}

// The rows of `image` as PNG stores them. Premultiplied rows are copied a band at a time into
// one buffer, made with the source, and converted there in place, so that reading allocates
// nothing further.
class RowSource {
public:
    RowSource(const QImage& image, int colourType)
        : m_image(image), m_colourType(colourType),
          m_premultiplied(image.format() == QImage::Format_ARGB32_Premultiplied)
    {
        if (m_premultiplied)
            m_band = QImage(image.width(), kBandRows, QImage::Format_ARGB32_Premultiplied);
    }

    // False when there was no memory for the band.
    bool isValid() const { return !m_premultiplied || !m_band.isNull(); }

    void convert(int y, png_byte* out)
    {
        if (!m_premultiplied) {
            convertRow(m_image.constScanLine(y), m_image.width(), m_colourType, out);
            return;
        }
        if (m_bandRows == 0 || y < m_bandTop || y >= m_bandTop + m_bandRows) {
            m_band.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
            m_bandTop = y;
            m_bandRows = std::min(kBandRows, m_image.height() - y);
            const size_t rowBytes = size_t(m_image.width()) * 4;
            for (int row = 0; row < m_bandRows; ++row)
                std::memcpy(m_band.scanLine(row), m_image.constScanLine(y + row), rowBytes);
            m_band.convertTo(QImage::Format_ARGB32);
        }
        convertRow(m_band.constScanLine(y - m_bandTop), m_image.width(), m_colourType, out);
    }

private:
    const QImage& m_image;
    int m_colourType;
    bool m_premultiplied;
    QImage m_band;
    int m_bandTop = 0;
    int m_bandRows = 0;
};

// Every row is Paeth-filtered: each byte less the neighbour (left, above or above left) that
// best predicts it. Worked in 16-bit lanes without branches, so that the compiler runs the loop
// many bytes at a time; built twice, the wider build taken where the processor has AVX2.
__attribute__((target_clones("avx2", "default"))) void paethFilter(const png_byte* row, const png_byte* above,
                                                                   size_t length, size_t bytesPerPixel, png_byte* out)
{
    *out++ = 4; // the filter type
    for (size_t i = 0; i < bytesPerPixel && i < length; ++i)
        out[i] = png_byte(row[i] - above[i]);
    if (length <= bytesPerPixel)
        return;
    const png_byte* __restrict left = row;
    const png_byte* __restrict upperLeft = above;
    const png_byte* __restrict current = row + bytesPerPixel;
    const png_byte* __restrict up = above + bytesPerPixel;
    png_byte* __restrict filtered = out + bytesPerPixel;
    const size_t count = length - bytesPerPixel;
    for (size_t i = 0; i < count; ++i) {
        const qint16 a = left[i];
        const qint16 b = up[i];
        const qint16 c = upperLeft[i];
        qint16 pa = qint16(b - c);
        qint16 pb = qint16(a - c);
        qint16 pc = qint16(pa + pb); // a + b - 2c
        pa = pa < 0 ? qint16(-pa) : pa;
        pb = pb < 0 ? qint16(-pb) : pb;
        pc = pc < 0 ? qint16(-pc) : pc;
        const qint16 notLeft = pb <= pc ? b : c;
        const qint16 predicted = ((pa <= pb) & (pa <= pc)) ? a : notLeft;
        filtered[i] = png_byte(current[i] - predicted);
    }
}

// The image data is deflated in strips of rows at once. Each strip is a raw deflate stream that
// ends on a byte boundary (a sync flush) but for the last, which ends the data, so that the
// strips joined in order are one stream; their Adler-32 sums combine into the stream's.
// Everything a strip needs is made before the strips run, in the calling thread, so that the
// threads that run them allocate nothing (each would otherwise take a heap of its own).
//
// ISA-L deflates: on pictures it takes about a fifth of the time zlib's run-length strategy
// did, for files of much the same size (smaller on some pictures, larger on others).
class Strip {
public:
    Strip(const QImage& image, int colourType, int top, int rows, bool last)
        : m_top(top), m_rows(rows), m_last(last), m_bytesPerPixel(size_t(channelsOf(colourType))),
          m_rowBytes(size_t(image.width()) * m_bytesPerPixel), m_source(image, colourType)
    {
        if (!m_source.isValid())
            return;
        m_inputLength = uLong(rows) * uLong(m_rowBytes + 1);
        // Data that does not compress is stored as it is, in blocks of at most 64 KB with a few
        // bytes each; this leaves room for that many times over.
        m_capacity = size_t(m_inputLength) + size_t(m_inputLength) / 64 + 4096;
        m_data.reset(new (std::nothrow) uint8_t[m_capacity]);
        m_levelBuffer.reset(new (std::nothrow) uint8_t[kLevelBufferSize]);
        m_stream.reset(new (std::nothrow) isal_zstream); // 80 KB: too much for a thread's stack
        m_above.assign(m_rowBytes, 0);
        m_row.resize(m_rowBytes);
        m_filtered.resize(m_rowBytes + 1);
    }
    Strip(const Strip&) = delete;
    Strip& operator=(const Strip&) = delete;

    void run()
    {
        if (!m_data || !m_levelBuffer || !m_stream || m_capacity > UINT32_MAX)
            return;
        isal_zstream& stream = *m_stream;
        isal_deflate_init(&stream);
        stream.level = kLevel;
        stream.level_buf = m_levelBuffer.get();
        stream.level_buf_size = kLevelBufferSize;
        stream.gzip_flag = IGZIP_DEFLATE;
        stream.next_out = m_data.get();
        stream.avail_out = uint32_t(m_capacity);
        if (m_top > 0)
            m_source.convert(m_top - 1, m_above.data());
        bool ok = true;
        for (int y = m_top; ok && y < m_top + m_rows; ++y) {
            m_source.convert(y, m_row.data());
            paethFilter(m_row.data(), m_above.data(), m_rowBytes, m_bytesPerPixel, m_filtered.data());
            m_adler = isal_adler32(uint32_t(m_adler), m_filtered.data(), m_filtered.size());
            stream.next_in = m_filtered.data();
            stream.avail_in = uint32_t(m_filtered.size());
            const bool lastRow = y + 1 == m_top + m_rows;
            stream.end_of_stream = lastRow && m_last;
            stream.flush = lastRow && !m_last ? SYNC_FLUSH : NO_FLUSH;
            ok = isal_deflate(&stream) == COMP_OK && stream.avail_in == 0;
            std::swap(m_above, m_row);
        }
        // Everything taken in has been written out only once the stream has ended, or stands
        // ready for a new block after the flush.
        const isal_zstate_state done = m_last ? ZSTATE_END : ZSTATE_NEW_HDR;
        m_size = m_capacity - stream.avail_out;
        m_ok = ok && stream.internal_state.state == done;
    }

    bool ok() const { return m_ok; }
    const uint8_t* data() const { return m_data.get(); }
    size_t size() const { return m_size; }
    uLong adler() const { return m_adler; }
    uLong inputLength() const { return m_inputLength; }
    void releaseData() { m_data.reset(); }

private:
    int m_top;
    int m_rows;
    bool m_last;
    size_t m_bytesPerPixel;
    size_t m_rowBytes;
    // A middle level: on pictures as fast as the lowest, and no larger.
    static constexpr uint32_t kLevel = 2;
    static constexpr uint32_t kLevelBufferSize = ISAL_DEF_LVL2_DEFAULT;

    RowSource m_source;
    std::unique_ptr<uint8_t[]> m_levelBuffer;
    std::unique_ptr<isal_zstream> m_stream;
    std::unique_ptr<uint8_t[]> m_data;
    size_t m_capacity = 0;
    size_t m_size = 0;
    uLong m_adler = 1;
    uLong m_inputLength = 0;
    std::vector<png_byte> m_above;
    std::vector<png_byte> m_row;
    std::vector<png_byte> m_filtered;
    bool m_ok = false;
};

// Strips for `image`: one per processor the machine offers (four at most: each holds its own
// compressor and output), of whole bands, one alone for small images.
std::vector<std::unique_ptr<Strip>> stripsFor(const QImage& image, int colourType)
{
    const int processors = int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    const int bands = (image.height() + kBandRows - 1) / kBandRows;
    const int count = std::clamp(bands, 1, processors);
    const int rowsPerStrip = (bands + count - 1) / count * kBandRows;
    std::vector<std::unique_ptr<Strip>> strips;
    for (int top = 0; top < image.height(); top += rowsPerStrip) {
        const int rows = std::min(rowsPerStrip, image.height() - top);
        strips.push_back(std::make_unique<Strip>(image, colourType, top, rows, top + rows == image.height()));
    }
    return strips;
}

// Deflates the strips side by side (in this thread alone when no other can be started).
void deflateStrips(std::vector<std::unique_ptr<Strip>>& strips)
{
    std::vector<std::thread> workers;
    workers.reserve(strips.size());
    for (size_t i = 1; i < strips.size(); ++i) {
        try {
            workers.emplace_back(&Strip::run, strips[i].get());
        } catch (const std::system_error&) {
            strips[i]->run();
        }
    }
    strips.front()->run();
    for (std::thread& worker : workers)
        worker.join();
}

// What libpng works on. It reports errors by longjmp, so everything that must be released
// afterwards lives here, outside the frame that the jump leaves.
struct Job {
    QImage image;
    int colourType = PNG_COLOR_TYPE_RGB;
    std::vector<std::unique_ptr<Strip>> strips;
    Output output;
};

// False when libpng reported an error (in job.output.problem). libpng writes the header and the
// chunks; the image data, deflated here, goes in as IDAT chunks of its own.
bool writePng(png_structp png, png_infop info, Job& job)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    const QImage& image = job.image;
    png_set_write_fn(png, &job.output, writeBytes, flushNothing);
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8, job.colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0)
        png_set_pHYs(png, info, png_uint_32(image.dotsPerMeterX()), png_uint_32(image.dotsPerMeterY()),
                     PNG_RESOLUTION_METER);
    png_write_info(png, info);

    // The zlib header (deflate, 32 KB window, default level), the strips, the sum of it all.
    size_t total = 2 + 4;
    uLong adler = adler32(0, nullptr, 0);
    for (const auto& strip : job.strips) {
        if (!strip->ok())
            png_error(png, "The image data could not be compressed.");
        total += strip->size() + 12;
        adler = adler32_combine(adler, strip->adler(), z_off_t(strip->inputLength()));
    }
    job.output.bytes.reserve(job.output.bytes.size() + qsizetype(total) + 64);
    static const png_byte kZlibHeader[2] = {0x78, 0x9c};
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), kZlibHeader, sizeof kZlibHeader);
    for (const auto& strip : job.strips) {
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), strip->data(), strip->size());
        strip->releaseData();
    }
    const png_byte sum[4] = {png_byte(adler >> 24), png_byte(adler >> 16), png_byte(adler >> 8), png_byte(adler)};
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), sum, sizeof sum);
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
    return true;
}

} // namespace

QByteArray ImagePngEncoder::encode(const QImage& source, Error* error)
{
    if (source.isNull()) {
        fail(error, ImageWriter::encodingError(BitmapFileType::PNG, QStringLiteral("There is no image to save.")));
        return {};
    }
    const bool gray = source.format() == QImage::Format_Grayscale8;
    const bool alpha = !gray && source.hasAlphaChannel();
    Job job;
    // The rows are read as 32-bit pixels, with or without premultiplied alpha, or as grey.
    job.image = source;
    if (!gray && source.format() != QImage::Format_ARGB32 && source.format() != QImage::Format_ARGB32_Premultiplied
        && source.format() != QImage::Format_RGB32)
        job.image = source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    job.colourType = gray ? PNG_COLOR_TYPE_GRAY : alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    job.strips = stripsFor(job.image, job.colourType);
    deflateStrips(job.strips);

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job.output, reportError, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        fail(error, ImageWriter::encodingError(BitmapFileType::PNG, QStringLiteral("There is not enough memory.")));
        return {};
    }
    const bool written = writePng(png, info, job);
    png_destroy_write_struct(&png, &info);
    if (!written) {
        fail(error, ImageWriter::encodingError(BitmapFileType::PNG, job.output.problem));
        return {};
    }
    return job.output.bytes;
}

} // namespace pf
