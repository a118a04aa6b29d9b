/*
 * Checks a binary property list's trailer, offset table and object graph, and answers an empty
 * string when the list may be handed on, or a sentence saying what is wrong. answer reads the
 * trailer first, because every later read relies on the offset size, reference size, count, top
 * object and table position it sets. Large lists may then be passed by BinaryStructureProof;
 * otherwise walkObjects goes depth first from the top object. The walk reads each object's header
 * through readObject, checks strings and dictionary keys for NUL, and records one Visit per object
 * holding its depth and expanded weight, so a shared object is measured once but added at each
 * reference. m_plain is cleared as soon as an object is not plainly readable and is reported
 * through `plain`.
 */
#include "platform/foundation/BinaryStructureCheck.h"

#include "platform/foundation/BinaryPropertyListReader.h"
#include "platform/foundation/BinaryPropertyListWriter.h"
#include "platform/foundation/BinaryStructureProof.h"
#include "platform/foundation/Date.h"

#include <QDateTime>

#include <algorithm>
#include <cstring>
#include <limits>

namespace pf {

namespace {

constexpr int kMaxDepth = kMaxPropertyListDepth;
constexpr quint64 kMagicLength = 8; // "bplist00"
constexpr quint64 kTrailerLength = 32;
constexpr uchar kDateMarker = 0x33;

// Reads `size` bytes as one unsigned big-endian number; each call here passes a size from 1 to 8
// that has been checked or fixed beforehand.
quint64 readBigEndian(const uchar* bytes, int size)
{
    return BinaryPropertyListReader::bigEndianOf(bytes, size);
}

} // namespace

BinaryStructureCheck::BinaryStructureCheck(const QByteArray& data)
    : m_bytes(reinterpret_cast<const uchar*>(data.constData())), m_size(quint64(data.size()))
{
}

QString BinaryStructureCheck::problem(bool* plain)
{
    return answer(true, plain);
}

QString BinaryStructureCheck::walkedProblem(bool* plain)
{
    return answer(false, plain);
}

// Serves both problem() and walkedProblem(): mayProve decides whether the parallel proof may
// replace the walk for a large list.
QString BinaryStructureCheck::answer(bool mayProve, bool* plain)
{
    // Reset so that a second call on the same check starts plain again; the walk only ever clears
    // it.
    m_plain = true;
    QString problem = readTrailer();
    if (problem.isEmpty()) {
        // A large list that passes every check on several threads needs no walk; one that does
        // not is walked, which finds what is wrong as it always has.
        if (mayProve && m_count >= kParallelFrom && BinaryStructureProof(*this).holds()) {
            // The proof fails on any object that is not plainly readable, so when it holds the
            // list is plain.
            if (plain)
                *plain = true;
            return {};
        }
        problem = walkObjects();
    }
    // `plain` is false whenever a problem was found, even if every object read so far was plain.
    if (plain)
        *plain = problem.isEmpty() && m_plain;
    return problem;
}

QString BinaryStructureCheck::damaged(const char* what)
{
    return QStringLiteral("the binary property list is damaged (%1)").arg(QLatin1String(what));
}

// Stops at the largest quint64 instead of wrapping. With a = max - 2 and b = 5 the sum is max, so
// a total never falls back below the limit it is compared with.
quint64 BinaryStructureCheck::saturatingAdd(quint64 a, quint64 b)
{
    return a > std::numeric_limits<quint64>::max() - b ? std::numeric_limits<quint64>::max() : a + b;
}

// Grows with the data. For a 1,000-byte list the limit is 32,000 + 1,048,576 = 1,080,576.
quint64 BinaryStructureCheck::weightLimit() const
{
    // Expanded weight may reach this; a plist that shares nothing stays far below it.
    return 32 * m_size + (quint64(1) << 20);
}

// The trailer is the last 32 bytes. The offset size is at byte 6, the reference size at byte 7,
// then come three 8-byte big-endian numbers: object count, top object and offset-table position.
QString BinaryStructureCheck::readTrailer()
{
    const quint64 headerLength = kMagicLength;
    // The smallest list accepted is the magic, one object byte, one offset-table byte and the
    // trailer, 42 bytes in all.
    if (m_size < headerLength + 1 + 1 + kTrailerLength)
        return damaged("it is truncated");
    const uchar* trailer = m_bytes + m_size - kTrailerLength;
    m_offsetSize = trailer[6];
    m_referenceSize = trailer[7];
    m_count = readBigEndian(trailer + 8, 8);
    m_top = readBigEndian(trailer + 16, 8);
    m_offsetTable = readBigEndian(trailer + 24, 8);
    if (m_offsetSize < 1 || m_offsetSize > 8 || m_referenceSize < 1 || m_referenceSize > 8)
        return damaged("its trailer is invalid");
    if (m_count == 0 || m_top >= m_count)
        return damaged("its trailer is invalid");
    const quint64 tableEnd = m_size - kTrailerLength;
    // The table must start past the magic and end before the trailer. Dividing the room by the
    // offset size, rather than multiplying the count by it, keeps a huge count from overflowing:
    // 100 bytes of table with 2-byte offsets allow at most 50 objects.
    if (m_offsetTable <= headerLength || m_offsetTable > tableEnd
        || m_count > (tableEnd - m_offsetTable) / m_offsetSize)
        return damaged("its offset table lies outside the data");
    return {};
}

// Decodes the header of object `index` into *object and checks that its payload ends before the
// offset table. References are not followed; that is left to the caller. `index` must be below
// m_count, so that its table entry lies inside the data.
QString BinaryStructureCheck::readObject(quint64 index, Object* object) const
{
    const quint64 offset = readBigEndian(m_bytes + m_offsetTable + index * m_offsetSize, m_offsetSize);
    const quint64 end = m_offsetTable;
    if (offset < kMagicLength || offset >= end)
        return damaged("an object lies outside the data");
    const uchar marker = m_bytes[offset];
    const int type = marker >> 4;
    const int info = marker & 0x0f;
    quint64 position = offset + 1;
    // position never passes end, so end - position cannot wrap. Comparing the length with the room
    // left avoids adding to position.
    auto fits = [&](quint64 length) { return length <= end - position; };

    quint64 count = quint64(info);
    const bool counted = type == 0x4 || type == 0x5 || type == 0x6 || type == 0xa || type == 0xc || type == 0xd;
    // Info 0xf means the count follows as an integer object: a marker 0x1n and then 2^n bytes. For
    // 0x5F 0x11 0x01 0x2C the count is 300.
    if (counted && info == 0x0f) {
        if (!fits(1))
            return damaged("an object is truncated");
        const uchar countMarker = m_bytes[position];
        const int countSize = 1 << (countMarker & 0x0f);
        if ((countMarker >> 4) != 0x1 || countSize > 8 || !fits(1 + quint64(countSize)))
            return damaged("an object's length is invalid");
        count = readBigEndian(m_bytes + position + 1, countSize);
        position += 1 + quint64(countSize);
    }

    quint64 payload = 0;
    switch (type) {
    case 0x0: // null, false, true, fill
        // Only the four known type-0 markers are accepted; none has a payload.
        if (marker != 0x00 && marker != 0x08 && marker != 0x09 && marker != 0x0f)
            return damaged("an object has an unknown type");
        break;
    case 0x1: // integer of 2^info bytes
    case 0x2: // real of 2^info bytes
        // Sizes of 1, 2, 4, 8 or 16 bytes; a larger info is refused.
        if (info > 4)
            return damaged("a number has an invalid size");
        payload = quint64(1) << info;
        break;
    case 0x3:
        if (marker != kDateMarker)
            return damaged("a date has an invalid size");
        payload = 8;
        break;
    case 0x4: // data
    case 0x5: // ASCII string
        payload = count;
        break;
    case 0x6: // UTF-16 string
        // Checked before doubling, so count * 2 cannot overflow.
        if (count > (end - position) / 2)
            return damaged("an object is truncated");
        payload = count * 2;
        break;
    case 0x8: // UID
        // A UID takes info + 1 bytes, from 1 to 16.
        payload = quint64(info) + 1;
        break;
    case 0xa: // array
    case 0xc: // set
    case 0xd: // dictionary: keys, then values
        // Dividing the room left keeps count * referenceSize, or twice that for a dictionary, from
        // overflowing. A dictionary of `count` entries holds 2 * count references, keys first.
        if (count > (end - position) / m_referenceSize / (type == 0xd ? 2 : 1))
            return damaged("an array or dictionary is truncated");
        object->container = true;
        object->references = type == 0xd ? count * 2 : count;
        object->referencesAt = position;
        payload = object->references * m_referenceSize;
        break;
    default: return damaged("an object has an unknown type");
    }
    if (!fits(payload))
        return damaged("an object is truncated");
    object->type = type;
    object->marker = marker;
    object->payloadAt = position;
    object->payloadLength = payload;
    // The weight is the object's own bytes: a 10-character ASCII string weighs 11, and a 3-item
    // array with 2-byte references weighs 7.
    object->weight = 1 + payload;
    return {};
}

// Runs for a key whether or not its object was already visited, because only in the key position
// must it be a string.
QString BinaryStructureCheck::checkKey(quint64 index) const
{
    Object key;
    if (QString problem = readObject(index, &key); !problem.isEmpty())
        return problem;
    if (key.type != 0x5 && key.type != 0x6)
        return damaged("a dictionary key is not a string");
    if (holdsNul(key))
        return damaged("a dictionary key holds a NUL character");
    return {};
}

bool BinaryStructureCheck::plainlyReadable(const Object& object) const
{
    const int info = object.marker & 0x0f;
    const uchar* payload = m_bytes + object.payloadAt;
    switch (object.type) {
    case 0x0: return object.marker == 0x08 || object.marker == 0x09;
    // Integers of up to 8 bytes; a 16-byte integer is not plain.
    case 0x1: return info <= 3;
    // Only 4- and 8-byte reals are plain.
    case 0x2: return info == 2 || info == 3;
    case 0x3: {
        // The 8 big-endian bytes are taken as a double of seconds since the reference date.
        const quint64 bits = readBigEndian(payload, 8);
        double seconds = 0;
        std::memcpy(&seconds, &bits, sizeof seconds);
        return Date::fromTimeIntervalSinceReferenceDate(seconds).isValid();
    }
    case 0x4:
    case 0xa:
    case 0xd: return true;
    case 0x5:
        // Plain only when every byte is 7-bit ASCII.
        for (quint64 i = 0; i < object.payloadLength; ++i)
            if (payload[i] >= 0x80)
                return false;
        return true;
    case 0x6:
        // A high surrogate followed by a low one is a pair, and both are skipped. Any other
        // surrogate, lone or reversed, makes the string not plain. The i + 2 < length test also
        // keeps i + 3 inside the even-length payload.
        for (quint64 i = 0; i < object.payloadLength; i += 2) {
            const QChar c(char16_t((payload[i] << 8) | payload[i + 1]));
            if (c.isHighSurrogate() && i + 2 < object.payloadLength
                && QChar(char16_t((payload[i + 2] << 8) | payload[i + 3])).isLowSurrogate())
                i += 2;
            else if (c.isSurrogate())
                return false;
        }
        return true;
    // UIDs of at most 8 bytes are plain.
    case 0x8: return info + 1 <= 8;
    // Sets, and any other type, are not plain.
    default: return false;
    }
}

bool BinaryStructureCheck::holdsNul(const Object& string) const
{
    const uchar* text = m_bytes + string.payloadAt;
    // UTF-16 strings are read two bytes at a time and need both bytes zero; ASCII needs one zero
    // byte.
    for (quint64 i = 0; i < string.payloadLength; i += string.type == 0x6 ? 2 : 1) {
        if (text[i] == 0 && (string.type == 0x5 || text[i + 1] == 0))
            return true;
    }
    return false;
}

QString BinaryStructureCheck::walkObjects()
{
    const quint64 weightLimit = this->weightLimit();
    // Weights are capped to fit Visit's 47-bit field.
    auto keep = [&](quint64 weight) { return std::min(weight, kWeightCeiling); };
    static_assert(sizeof(Visit) == 8);
    std::vector<Visit> visits(m_count);
    std::vector<Frame> stack;

    // Reads an object and decides whether it must be entered. True pushes a frame for a container
    // with references. False either records a leaf's measure at once or reports a problem through
    // *problem. An empty array or dictionary has depth 1, stored as 2; any other leaf has depth 0,
    // stored as 1.
    auto open = [&](quint64 index, QString* problem) -> bool {
        Object object;
        *problem = readObject(index, &object);
        if (!problem->isEmpty())
            return false;
        if ((object.type == 0x5 || object.type == 0x6) && holdsNul(object)) {
            *problem = damaged("a string holds a NUL character");
            return false;
        }
        if (m_plain && !plainlyReadable(object))
            m_plain = false;
        if (object.references == 0) {
            visits[index].depthPlusOne = object.container ? 2 : 1;
            visits[index].expandedWeight = keep(object.weight);
            return false;
        }
        // Refused before pushing, so the stack never holds more than kMaxDepth frames.
        if (stack.size() >= size_t(kMaxDepth)) {
            *problem = QStringLiteral("the property list nests deeper than %1 levels").arg(kMaxDepth);
            return false;
        }
        visits[index].depthPlusOne = kInProgress;
        stack.push_back(Frame{index, object});
        stack.back().weight = object.weight;
        return true;
    };

    QString problem;
    // The top object may be a leaf: open then returns false with no problem, and the loop below
    // does nothing.
    if (!open(m_top, &problem) && !problem.isEmpty())
        return problem;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next < frame.object.references) {
            // next is advanced before the child is opened, because pushing may move the vector and
            // leave `frame` dangling.
            const quint64 child = reference(frame.object, frame.next++);
            if (child >= m_count)
                return damaged("an object reference is out of range");
            Visit& visit = visits[child];
            // A child still in progress is on the stack, so it is an ancestor and the graph has a
            // cycle.
            if (visit.depthPlusOne == kInProgress)
                return damaged("an object contains itself");
            // next has already been incremented, so positions 1 to references / 2 are the keys.
            if (frame.object.type == 0xd && frame.next <= frame.object.references / 2 && !visit.goodKey) {
                if (QString keyProblem = checkKey(child); !keyProblem.isEmpty())
                    return keyProblem;
                // Writers share one string for a key across dictionaries: check it once.
                visit.goodKey = true;
            }
            // An unvisited container is entered and finished later. A visited child or a leaf
            // falls through, and its stored weight and depth are added to the parent.
            if (visit.depthPlusOne == kUnvisited && open(child, &problem))
                continue;
            if (!problem.isEmpty())
                return problem;
            // Taken afresh because open may have grown the stack and moved its frames.
            Frame& parent = stack.back();
            parent.weight = saturatingAdd(parent.weight, visit.expandedWeight);
            parent.childDepth = std::max(parent.childDepth, int(visit.depthPlusOne) - 1);
            continue;
        }
        // Copied before pop_back, since the reference dies with the element.
        const Frame done = frame;
        stack.pop_back();
        // A dictionary whose deepest child is an empty array (depth 1) has depth 2, stored as 3.
        const int depth = done.childDepth + 1;
        if (depth > kMaxDepth)
            return QStringLiteral("the property list nests deeper than %1 levels").arg(kMaxDepth);
        // A shared object's weight counts once per reference, so a chain of arrays that each refer
        // twice to the next doubles in weight at every level.
        if (done.weight > weightLimit)
            return QStringLiteral("the property list refers to shared objects so often that it "
                                  "would expand beyond any sensible size");
        visits[done.index].depthPlusOne = quint16(depth + 1);
        visits[done.index].expandedWeight = keep(done.weight);
        if (!stack.empty()) {
            Frame& parent = stack.back();
            parent.weight = saturatingAdd(parent.weight, done.weight);
            parent.childDepth = std::max(parent.childDepth, depth);
        }
    }
    return {};
}

// Builds a fresh check for each call and allows the proof for large lists.
QString binaryPropertyListStructureProblem(const QByteArray& data, bool* plain)
{
    return BinaryStructureCheck(data).problem(plain);
}

} // namespace pf
