#pragma once

#include "platform/foundation/BinaryPropertyListReader.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace pf {

// Checks the object graph of a binary property list before libplist sees it. libplist 2.2 copies
// a shared object once for every reference to it and recurses along every path, so a few hundred
// bytes of objects that refer to each other can expand to billions of nodes or recurse deeper
// than the stack allows. Only the structure is checked; libplist reads the values.
//
// Large lists are first tried on several threads (BinaryStructureProof): when every object of the
// table passes, the answer is the one the walk from the top would give. Otherwise the walk runs
// as for any list and says what is wrong.
class BinaryStructureCheck {
public:
    // Lists with fewer objects are walked at once.
    static constexpr quint64 kParallelFrom = 65536;

    explicit BinaryStructureCheck(const QByteArray& data);

    // Why libplist must not see the data, or an empty string when it may. `plain`, when given,
    // tells whether BinaryPropertyListReader takes every object as it stands, so that it need
    // not walk the list again.
    QString problem(bool* plain = nullptr);
    // As problem(), always by the walk from the top, however large the list.
    QString walkedProblem(bool* plain = nullptr);

private:
    friend class BinaryStructureProof;

    // What is known of an object as the walk finishes it, in one word: a reference looks at all
    // of it, and large lists do not fit the cache, so one read instead of three. A weight is
    // kept up to 2^47 - 1, far above any list's limit (data below 4 TB).
    static constexpr quint16 kUnvisited = 0;
    static constexpr quint16 kInProgress = 0xffff;
    static constexpr quint64 kWeightCeiling = (quint64(1) << 47) - 1;
    struct Visit {
        quint64 expandedWeight : 47 = 0;
        quint64 goodKey : 1 = 0;
        quint64 depthPlusOne : 16 = kUnvisited;
    };

    struct Object {
        quint64 references = 0; // number of object references (a dictionary has two per entry)
        quint64 referencesAt = 0; // where they start
        quint64 weight = 0; // bytes of the object itself, a stand-in for what libplist allocates
        int type = 0; // the marker's high nibble
        uchar marker = 0;
        quint64 payloadAt = 0;
        quint64 payloadLength = 0;
        bool container = false;
    };

    struct Frame {
        quint64 index;
        Object object;
        quint64 next = 0;
        quint64 weight = 0;
        int childDepth = 0;
    };

    static QString damaged(const char* what);
    static quint64 saturatingAdd(quint64 a, quint64 b);

    QString answer(bool mayProve, bool* plain);
    QString readTrailer();
    // The object's header; objects lie between the magic and the offset table.
    QString readObject(quint64 index, Object* object) const;
    // libplist aborts the process on a dictionary key that holds a NUL character.
    QString checkKey(quint64 index) const;
    // Whether BinaryPropertyListReader reads the object itself (its contents aside) as it is:
    // no null, fill or set, no 16-byte integer or UID longer than 8 bytes, a date in range,
    // strings in plain ASCII or well-formed UTF-16. Strings are known to hold no NUL.
    bool plainlyReadable(const Object& object) const;
    // libplist would cut such a string short, and no property list can be written with it.
    bool holdsNul(const Object& string) const;
    // Read for every reference of every object: inline.
    quint64 reference(const Object& object, quint64 i) const
    {
        return BinaryPropertyListReader::bigEndianOf(m_bytes + object.referencesAt + i * m_referenceSize,
                                                     m_referenceSize);
    }
    // The most an object may expand to.
    quint64 weightLimit() const;
    // Depth-first from the top object, remembering each finished object's depth and expanded
    // weight, so that shared objects are measured once but counted at every reference.
    QString walkObjects();

    const uchar* m_bytes;
    quint64 m_size;
    int m_offsetSize = 0;
    int m_referenceSize = 0;
    quint64 m_count = 0;
    quint64 m_top = 0;
    quint64 m_offsetTable = 0;
    bool m_plain = true;
};

} // namespace pf
