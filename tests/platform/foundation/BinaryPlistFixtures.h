/*
 * Builds binary property lists byte by byte for the reading tests. `bigEndian` writes fixed-width
 * numbers and `arrayObject` encodes one array. `binaryPlist` places the objects after the header,
 * then their offset table, then the trailer that describes the table.
 */
#pragma once

// Hand-made binary property lists for the reading tests: objects as bytes, put together with an
// offset table of 8-byte offsets and references of 4 bytes.

#include <QByteArray>
#include <QList>

namespace fixtures {

inline QByteArray bigEndian(quint64 value, int size)
{
    QByteArray bytes(size, '\0');
    // Fills from the last byte backward, dropping bits that do not fit; bigEndian(0x0102, 4) gives
    // 00 00 01 02.
    for (int i = size - 1; i >= 0; --i, value >>= 8)
        bytes[i] = char(value & 0xff);
    return bytes;
}

inline QByteArray arrayObject(const QList<quint64>& references)
{
    QByteArray bytes;
    // Counts below 15 fit in the marker's low nibble. Larger counts use 0xaf followed by an
    // integer object, 0x13 plus eight bytes, holding the count.
    if (references.size() < 15) {
        bytes.append(char(0xa0 | references.size()));
    } else {
        bytes.append(char(0xaf));
        bytes.append(char(0x13));
        bytes.append(bigEndian(quint64(references.size()), 8));
    }
    for (quint64 reference : references)
        bytes.append(bigEndian(reference, 4));
    return bytes;
}

inline QByteArray binaryPlist(const QList<QByteArray>& objects, quint64 top = 0)
{
    QByteArray bytes("bplist00");
    QList<quint64> offsets;
    for (const QByteArray& object : objects) {
        offsets << quint64(bytes.size());
        bytes.append(object);
    }
    const quint64 table = quint64(bytes.size());
    for (quint64 offset : offsets)
        bytes.append(bigEndian(offset, 8));
    // Trailer of 32 bytes: six zero bytes, offset size 8, reference size 4, then object count, top
    // object and table offset, each eight bytes.
    bytes.append(QByteArray(6, '\0'));
    bytes.append(char(8));
    bytes.append(char(4));
    bytes.append(bigEndian(quint64(objects.size()), 8));
    bytes.append(bigEndian(top, 8));
    bytes.append(bigEndian(table, 8));
    return bytes;
}

} // namespace fixtures
