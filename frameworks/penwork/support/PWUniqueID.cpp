#include "frameworks/penwork/support/PWUniqueID.h"

#include <QRandomGenerator>

QString PWUniqueID::uniqueKey()
{
    // A version 4 UUID from a generator seeded once a thread from the system's entropy. Asking
    // the system for every key, as QUuid::createUuid does, asks the processor for fresh
    // randomness each time, at a microsecond or more a word: opening a drawing makes a key for
    // each of its styles before reading the one stored, so a map's drawing waited on it.
    thread_local QRandomGenerator generator = QRandomGenerator::securelySeeded();
    quint32 words[4];
    generator.fillRange(words);
    // Version 4 and the RFC 4122 variant are set in their bits; the key is written as QUuid
    // writes one without braces (lower-case hex, 8-4-4-4-12), straight from the bytes: every
    // style of a drawing read from a file gets a key.
    uchar bytes[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            bytes[4 * i + j] = uchar(words[i] >> (24 - 8 * j));
    bytes[6] = uchar((bytes[6] & 0x0F) | 0x40);
    bytes[8] = uchar((bytes[8] & 0x3F) | 0x80);
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    QString key(36, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(key.data());
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *out++ = u'-';
        *out++ = kDigits[bytes[i] >> 4];
        *out++ = kDigits[bytes[i] & 0xF];
    }
    return key;
}
