// PDF files as their first page's drawing is counted before poppler is given it: objects,
// object streams, deflated streams and forms drawn in forms.
#include "platform/graphics/PdfPageWork.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QByteArray data(reinterpret_cast<const char*>(bytes), qsizetype(size));
    constexpr qint64 kLimit = 1000000;
    const qint64 operations = pf::PdfPageWork::operationsOfFirstPage(data, kLimit, 1 << 20);
    if (operations < -1 || operations > kLimit)
        std::abort(); // a count past the limit, or neither a count nor "unknown"
    return 0;
}
