/*
 * Decodes binary property lists from a byte array, either fully or one object at a time. read()
 * decodes the whole tree in Build mode into QVariants, storing each object's value by index so an
 * object referenced twice is built once. inPlace() first runs a Check pass that builds no values,
 * unless the caller says the bytes were already checked, then switches to InPlace mode, where the
 * accessors read single objects straight from the bytes and decode caches only containers. The
 * reader keeps a pointer into the caller's QByteArray, not a copy. Out-of-range dates and nesting
 * past maxDepth are recorded in m_problem rather than failing the decode; malformed objects make
 * it fail.
 */
#include "platform/foundation/BinaryPropertyListReader.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/PropertyList.h"

#include <QDateTime>
#include <QtEndian>

#include <cstring>

namespace pf {

namespace {

constexpr quint64 kMagicLength = 8;
constexpr quint64 kTrailerLength = 32;

quint64 bigEndian(const uchar* bytes, int size)
{
    return BinaryPropertyListReader::bigEndianOf(bytes, size);
}

// Four bytes are read as a float and widened; any other size is read as an eight-byte double, so
// callers must pass 4 or 8.
double realAt(const uchar* bytes, int size)
{
    if (size == 4) {
        const quint32 bits = quint32(bigEndian(bytes, 4));
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return double(value);
    }
    const quint64 bits = bigEndian(bytes, 8);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

// Answers nullopt for a bad trailer or an object that fails to decode; a recorded problem instead
// yields a result with the problem text and a null value.
std::optional<BinaryPropertyListReader::Result> BinaryPropertyListReader::read(const QByteArray& data, int maxDepth)
{
    BinaryPropertyListReader reader(data, maxDepth);
    if (!reader.readTrailer())
        return std::nullopt;
    reader.m_decoded.resize(reader.m_count);
    Result result;
    if (!reader.decode(reader.m_top, 0, &result.value))
        return std::nullopt;
    result.problem = reader.m_problem;
    if (!result.problem.isEmpty())
        result.value = QVariant();
    return result;
}

// The Check pass marks every object reachable from the top in m_isDecoded; that vector is emptied
// afterwards because InPlace mode caches in m_containers instead.
std::unique_ptr<BinaryPropertyListReader> BinaryPropertyListReader::inPlace(const QByteArray& data, int maxDepth,
                                                                            bool checked)
{
    std::unique_ptr<BinaryPropertyListReader> reader(new BinaryPropertyListReader(data, maxDepth));
    if (!reader->readTrailer())
        return nullptr;
    reader->m_mode = Mode::Check;
    if (!checked && (!reader->decode(reader->m_top, 0, nullptr) || !reader->m_problem.isEmpty()))
        return nullptr;
    reader->m_mode = Mode::InPlace;
    reader->m_isDecoded = {};
    return reader;
}

quint64 BinaryPropertyListReader::countOf(quint64 index) const
{
    quint64 count = 0, at = 0;
    readCount(offsetOf(index), &count, &at);
    return count;
}

// References follow the count, m_referenceSize bytes each: with two-byte references, position 3 is
// read at at + 6. The caller must keep position below countOf(array).
quint64 BinaryPropertyListReader::elementOf(quint64 array, quint64 position) const
{
    quint64 count = 0, at = 0;
    readCount(offsetOf(array), &count, &at);
    return reference(at + position * quint64(m_referenceSize));
}

// A dictionary holds count key references followed by count value references, so key i's value
// sits at at + (count + i) * m_referenceSize. Keys are searched from last to first so that a later
// duplicate wins, as it does when decode builds the map.
quint64 BinaryPropertyListReader::valueForKey(quint64 dictionary, QStringView key) const
{
    quint64 count = 0, at = 0;
    readCount(offsetOf(dictionary), &count, &at);
    for (quint64 i = count; i-- > 0;) {
        const quint64 keyOffset = offsetOf(reference(at + i * quint64(m_referenceSize)));
        quint64 length = 0, textAt = 0;
        readCount(keyOffset, &length, &textAt);
        if (length != quint64(key.size()))
            continue;
        const uchar* text = m_bytes + textAt;
        bool same = true;
        // Type 0x5 is one byte per character; anything else is compared as big-endian UTF-16, and
        // length counts UTF-16 units on both sides.
        if ((m_bytes[keyOffset] >> 4) == AsciiString) {
            for (quint64 c = 0; c < length && same; ++c)
                same = text[c] == key[qsizetype(c)].unicode();
        } else {
            for (quint64 c = 0; c < length && same; ++c)
                same = char16_t((text[2 * c] << 8) | text[2 * c + 1]) == key[qsizetype(c)].unicode();
        }
        if (same)
            return reference(at + (count + i) * quint64(m_referenceSize));
    }
    return kNone;
}

// The low nibble gives the size as a power of two: info 3 is eight bytes, which the cast reads as
// two's complement, while one to four bytes stay unsigned.
qint64 BinaryPropertyListReader::integerOf(quint64 index) const
{
    const quint64 offset = offsetOf(index);
    return qint64(bigEndian(m_bytes + offset + 1, 1 << (m_bytes[offset] & 0x0f)));
}

double BinaryPropertyListReader::realOf(quint64 index) const
{
    const quint64 offset = offsetOf(index);
    return realAt(m_bytes + offset + 1, 1 << (m_bytes[offset] & 0x0f));
}

quint64 BinaryPropertyListReader::uidOf(quint64 index) const
{
    const quint64 offset = offsetOf(index);
    // A UID holds info + 1 bytes: marker 0x81 is a two-byte UID.
    return bigEndian(m_bytes + offset + 1, (m_bytes[offset] & 0x0f) + 1);
}

QString BinaryPropertyListReader::stringOf(quint64 index) const
{
    const quint64 offset = offsetOf(index);
    quint64 count = 0, at = 0;
    readCount(offset, &count, &at);
    QString string;
    decodeString(at, m_bytes[offset] >> 4, count, &string);
    return string;
}

// Spans the whole encoded string object, marker and any extended count included: an ASCII string
// of three characters with marker 0x53 gives four bytes, a UTF-16 one of three units seven.
std::string_view BinaryPropertyListReader::bytesOf(quint64 index) const
{
    const quint64 offset = offsetOf(index);
    quint64 count = 0, at = 0;
    readCount(offset, &count, &at);
    const quint64 unit = (m_bytes[offset] >> 4) == Utf16String ? 2 : 1;
    return std::string_view(reinterpret_cast<const char*>(m_bytes + offset), size_t(at - offset + count * unit));
}

QByteArray BinaryPropertyListReader::dataOf(quint64 index) const
{
    quint64 count = 0, at = 0;
    readCount(offsetOf(index), &count, &at);
    return QByteArray(reinterpret_cast<const char*>(m_bytes + at), qsizetype(count));
}

// In InPlace mode decode reuses any container already built from m_containers and caches new ones
// there.
QVariant BinaryPropertyListReader::valueOf(quint64 index)
{
    QVariant value;
    // The whole list was checked, so decoding cannot fail here.
    decode(index, 0, &value);
    return value;
}

BinaryPropertyListReader::BinaryPropertyListReader(const QByteArray& data, int maxDepth)
    : m_bytes(reinterpret_cast<const uchar*>(data.constData())), m_size(quint64(data.size())), m_maxDepth(maxDepth)
{
}

bool BinaryPropertyListReader::readTrailer()
{
    // The smallest list has room for the eight magic bytes, one one-byte object, one one-byte
    // offset and the 32-byte trailer.
    if (m_size < kMagicLength + 2 + kTrailerLength)
        return false;
    const uchar* trailer = m_bytes + m_size - kTrailerLength;
    // Trailer bytes 6 and 7 give the offset and reference widths; 8, 16 and 24 start the
    // big-endian object count, top object and offset table position.
    m_offsetSize = trailer[6];
    m_referenceSize = trailer[7];
    m_count = bigEndian(trailer + 8, 8);
    m_top = bigEndian(trailer + 16, 8);
    m_offsetTable = bigEndian(trailer + 24, 8);
    // The structure check has vouched for all of this; a list it did not see is left alone.
    if (m_offsetSize < 1 || m_offsetSize > 8 || m_referenceSize < 1 || m_referenceSize > 8 || m_top >= m_count
        || m_offsetTable > m_size - kTrailerLength
        || m_count > (m_size - kTrailerLength - m_offsetTable) / m_offsetSize)
        return false;
    m_isDecoded.resize(m_count, false);
    return true;
}

void BinaryPropertyListReader::readCount(quint64 offset, quint64* count, quint64* contentAt) const
{
    const uchar marker = m_bytes[offset];
    *count = marker & 0x0f;
    *contentAt = offset + 1;
    // A nibble of 0xf means the count follows as an integer object whose own nibble gives its
    // size, 1 << n: a following 0x10 means one count byte, starting at offset + 2.
    if (*count == 0x0f) {
        const int size = 1 << (m_bytes[offset + 1] & 0x0f);
        *count = bigEndian(m_bytes + offset + 2, size);
        *contentAt = offset + 2 + quint64(size);
    }
}

// Type 0x5 is accepted only without NUL or bytes from 0x80 up; other strings are big-endian UTF-16
// and are refused for NUL or a surrogate without its partner. A null `out` only validates.
bool BinaryPropertyListReader::decodeString(quint64 position, int type, quint64 count, QString* out) const
{
    const uchar* text = m_bytes + position;
    if (type == 0x5) {
        // Bytes outside ASCII, and NUL, are left to the general reader.
        for (quint64 i = 0; i < count; ++i)
            if (text[i] == 0 || text[i] >= 0x80)
                return false;
        if (out)
            *out = QString::fromLatin1(reinterpret_cast<const char*>(text), qsizetype(count));
        return true;
    }
    if (!out) {
        auto unit = [text](quint64 i) { return char16_t((text[2 * i] << 8) | text[2 * i + 1]); };
        for (quint64 i = 0; i < count; ++i) {
            const QChar c(unit(i));
            if (c.unicode() == 0)
                return false;
            // A high surrogate followed by a low one is a pair, so both units are stepped over.
            if (c.isHighSurrogate() && i + 1 < count && QChar(unit(i + 1)).isLowSurrogate())
                ++i;
            else if (c.isSurrogate())
                return false;
        }
        return true;
    }
    QString string(qsizetype(count), Qt::Uninitialized);
    char16_t* units = reinterpret_cast<char16_t*>(string.data());
    for (quint64 i = 0; i < count; ++i)
        units[i] = char16_t((text[2 * i] << 8) | text[2 * i + 1]);
    // What the general reader would make of NUL and lone surrogates is its own affair.
    for (qsizetype i = 0; i < string.size(); ++i) {
        const QChar c = string[i];
        if (c.unicode() == 0)
            return false;
        if (c.isHighSurrogate() && i + 1 < string.size() && string[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return false;
    }
    *out = std::move(string);
    return true;
}

// In Check mode each object is marked once in m_isDecoded and never revisited, so shared objects
// are checked once; Build mode also keeps the value in m_decoded.
bool BinaryPropertyListReader::decode(quint64 index, int depth, QVariant* out)
{
    // Checking builds no values: `out` is null all the way down.
    const bool check = m_mode == Mode::Check;
    if (m_mode == Mode::InPlace) {
        if (const auto known = m_containers.constFind(index); known != m_containers.constEnd()) {
            *out = *known;
            return true;
        }
    } else if (m_isDecoded[index]) {
        if (!check)
            *out = m_decoded[index];
        return true;
    }
    const quint64 offset = offsetOf(index);
    const uchar marker = m_bytes[offset];
    const int type = marker >> 4;
    const int info = marker & 0x0f;
    const uchar* payload = m_bytes + offset + 1;
    QVariant value;
    switch (type) {
    case 0x0:
        // Only 0x08 (false) and 0x09 (true) are accepted; every other marker of this type fails.
        if (marker != 0x08 && marker != 0x09)
            return false;
        if (!check)
            value = QVariant(marker == 0x09);
        break;
    case 0x1: {
        const int size = 1 << info;
        if (size > 8)
            return false;
        // One to four bytes are unsigned; eight are two's complement.
        if (!check)
            value = QVariant(qlonglong(bigEndian(payload, size)));
        break;
    }
    case 0x2:
        if (info != 2 && info != 3)
            return false;
        if (!check)
            value = QVariant(realAt(payload, 1 << info));
        break;
    case 0x3: {
        // An eight-byte double of seconds from the reference date; the date is built even when
        // checking, because its validity decides whether a problem is recorded.
        const QDateTime date = Date::fromTimeIntervalSinceReferenceDate(realAt(payload, 8));
        if (!date.isValid()) {
            if (m_problem.isEmpty())
                m_problem = QStringLiteral("a date lies outside the range of dates");
            // An unrepresentable date is a problem, not a failure: true is returned so the pass
            // stops without the caller treating the list as malformed.
            return true;
        }
        value = QVariant(date);
        break;
    }
    case 0x4: {
        quint64 count = 0, at = 0;
        readCount(offset, &count, &at);
        if (!check)
            value = QVariant(QByteArray(reinterpret_cast<const char*>(m_bytes + at), qsizetype(count)));
        break;
    }
    case 0x5:
    case 0x6: {
        quint64 count = 0, at = 0;
        readCount(offset, &count, &at);
        QString string;
        if (!decodeString(at, type, count, check ? nullptr : &string))
            return false;
        if (!check)
            value = QVariant(string);
        break;
    }
    case 0x8:
        if (info + 1 > 8)
            return false;
        if (!check)
            value = QVariant::fromValue(PlistUID{bigEndian(payload, info + 1)});
        break;
    case 0xa:
    case 0xd: {
        // Too deep a nesting is likewise recorded and answered with true; every container loop
        // stops as soon as m_problem is set.
        if (depth >= m_maxDepth) {
            if (m_problem.isEmpty())
                m_problem = QStringLiteral("the property list nests deeper than %1 levels").arg(m_maxDepth);
            return true;
        }
        quint64 count = 0, at = 0;
        readCount(offset, &count, &at);
        if (check) {
            const quint64 valuesAt = at + count * quint64(m_referenceSize);
            for (quint64 i = 0; i < count && m_problem.isEmpty(); ++i) {
                if (type == 0xa) {
                    if (!decode(reference(at + i * quint64(m_referenceSize)), depth + 1, nullptr))
                        return false;
                    continue;
                }
                const quint64 key = reference(at + i * quint64(m_referenceSize));
                // Dictionary keys must be strings; isString checks the key's marker after the key
                // itself checked out.
                if (!decode(key, depth + 1, nullptr) || !isString(key)
                    || !decode(reference(valuesAt + i * quint64(m_referenceSize)), depth + 1, nullptr))
                    return false;
            }
        } else if (type == 0xa) {
            QVariantList list;
            list.reserve(qsizetype(count));
            for (quint64 i = 0; i < count && m_problem.isEmpty(); ++i) {
                QVariant item;
                if (!decode(reference(at + i * quint64(m_referenceSize)), depth + 1, &item))
                    return false;
                list.append(std::move(item));
            }
            value = std::move(list);
        } else {
            QVariantMap map;
            const quint64 valuesAt = at + count * quint64(m_referenceSize);
            for (quint64 i = 0; i < count && m_problem.isEmpty(); ++i) {
                QVariant key;
                QVariant item;
                if (!decode(reference(at + i * quint64(m_referenceSize)), depth + 1, &key)
                    || key.typeId() != QMetaType::QString
                    || !decode(reference(valuesAt + i * quint64(m_referenceSize)), depth + 1, &item))
                    return false;
                // Keys written in order go in at the end in constant time; a later duplicate wins.
                map.insert(map.constEnd(), key.toString(), std::move(item));
            }
            value = std::move(map);
        }
        break;
    }
    default: return false;
    }
    // Once a problem is set nothing is cached and `out` is left untouched, so no partial value
    // escapes.
    if (!m_problem.isEmpty())
        return true;
    switch (m_mode) {
    // Returns before `out` is written, since checking passes a null pointer.
    case Mode::Check: m_isDecoded[index] = true; return true;
    case Mode::Build:
        m_decoded[index] = value;
        m_isDecoded[index] = true;
        break;
    case Mode::InPlace:
        if (type == 0xa || type == 0xd)
            m_containers.insert(index, value);
        break;
    }
    *out = std::move(value);
    return true;
}

} // namespace pf
