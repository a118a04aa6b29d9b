/*
 * Presents a QByteArray to libtiff as a file through client callbacks. The data constructor opens
 * the buffer for reading and the default constructor opens an empty, growable buffer for writing.
 * Each callback casts the handle back to this object and moves m_position through m_data. Errors
 * set m_failed and keep the first message. close flushes a writer and reports whether anything
 * failed.
 */
#include "platform/graphics/ImageTiffMemoryFile.h"

#include "platform/graphics/ImageReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace pf {

ImageTiffMemoryFile::ImageTiffMemoryFile(const QByteArray& data) : m_data(data)
{
    open("r");
}

ImageTiffMemoryFile::ImageTiffMemoryFile() : m_writable(true)
{
    open("w");
}

ImageTiffMemoryFile::~ImageTiffMemoryFile()
{
    if (m_tiff)
        TIFFClose(m_tiff);
}

void ImageTiffMemoryFile::open(const char* mode)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    // Any single allocation libtiff attempts for this file is capped at the decode limit.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, ImageReader::kDecodeLimitBytes);
    TIFFOpenOptionsSetErrorHandlerExtR(options, &ImageTiffMemoryFile::handleError, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &ImageTiffMemoryFile::handleWarning, this);
    // This object is the client handle that every callback receives. If the open fails, m_tiff is
    // null, and close then returns false.
    m_tiff = TIFFClientOpenExt("memory", mode, this, &readProc, &writeProc, &seekProc, &closeProc, &sizeProc, &mapProc,
                               &unmapProc, options);
    TIFFOpenOptionsFree(options);
}

bool ImageTiffMemoryFile::close()
{
    if (!m_tiff)
        return false;
    // Only a writer has pending data to flush; a failed flush counts as a failure.
    if (m_writable && !TIFFFlush(m_tiff))
        m_failed = true;
    TIFFClose(m_tiff);
    m_tiff = nullptr;
    // Also false when any error was reported earlier, during reading or encoding.
    return !m_failed;
}

int ImageTiffMemoryFile::handleError(TIFF*, void* userData, const char* module, const char* format, va_list arguments)
{
    auto* self = static_cast<ImageTiffMemoryFile*>(userData);
    self->m_failed = true;
    // Only the first error's text is kept, since later errors usually follow from it.
    if (self->m_errorMessage.isEmpty()) {
        char text[512];
        // Messages longer than the buffer are cut to 511 characters.
        std::vsnprintf(text, sizeof text, format, arguments);
        self->m_errorMessage = QString::fromLocal8Bit(text);
        Q_UNUSED(module);
    }
    // Nonzero tells libtiff the error was handled, so its global handler is not also called.
    return 1;
}

int ImageTiffMemoryFile::handleWarning(TIFF*, void*, const char*, const char*, va_list)
{
    // Warnings (unknown tags and the like) do not stop reading; keep them off the terminal.
    return 1;
}

tmsize_t ImageTiffMemoryFile::readProc(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* self = static_cast<ImageTiffMemoryFile*>(handle);
    // A read at or past the end returns zero bytes, which libtiff takes as end of file.
    if (size < 0 || self->m_position >= self->m_data.size())
        return 0;
    // With 100 bytes, position 90 and 32 requested, 10 bytes are copied and the position moves to
    // 100.
    const qint64 count = std::min<qint64>(size, self->m_data.size() - self->m_position);
    std::memcpy(buffer, self->m_data.constData() + self->m_position, size_t(count));
    self->m_position += count;
    return tmsize_t(count);
}

tmsize_t ImageTiffMemoryFile::writeProc(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* self = static_cast<ImageTiffMemoryFile*>(handle);
    if (!self->m_writable || size < 0)
        return -1;
    const qint64 end = self->m_position + size;
    // The buffer is never grown beyond half the largest int; the write fails with -1 instead.
    if (end > std::numeric_limits<int>::max() / 2)
        return -1;
    if (end > self->m_data.size())
        self->m_data.resize(end);
    std::memcpy(self->m_data.data() + self->m_position, buffer, size_t(size));
    self->m_position = end;
    return size;
}

toff_t ImageTiffMemoryFile::seekProc(thandle_t handle, toff_t offset, int whence)
{
    auto* self = static_cast<ImageTiffMemoryFile*>(handle);
    qint64 base = 0;
    // SEEK_SET keeps base 0, so the offset is absolute.
    if (whence == SEEK_CUR)
        base = self->m_position;
    else if (whence == SEEK_END)
        base = self->m_data.size();
    const qint64 target = base + qint64(offset);
    // libtiff may seek past the end of a file it is writing; a reader may not.
    if (target < 0 || (!self->m_writable && target > self->m_data.size()))
        return toff_t(-1);
    if (target > std::numeric_limits<int>::max() / 2)
        return toff_t(-1);
    // A writer seeking past the end gets zero bytes filled in, so a later write never leaves an
    // undefined gap.
    if (target > self->m_data.size())
        self->m_data.resize(target, '\0');
    self->m_position = target;
    return toff_t(target);
}

int ImageTiffMemoryFile::closeProc(thandle_t)
{
    return 0;
}

toff_t ImageTiffMemoryFile::sizeProc(thandle_t handle)
{
    return toff_t(static_cast<ImageTiffMemoryFile*>(handle)->m_data.size());
}

// Returning 0 declines mapping, so libtiff reads everything through readProc.
int ImageTiffMemoryFile::mapProc(thandle_t, void**, toff_t*)
{
    return 0;
}

void ImageTiffMemoryFile::unmapProc(thandle_t, void*, toff_t)
{
}

} // namespace pf
