#pragma once

// What a KeyedArchiver has encoded, and how it is written out: shared by its source files alone.

#include "platform/foundation/ArchiveTables.h"
#include "platform/foundation/EncodingProgress.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/KeyedArchiver.h"

#include <initializer_list>
#include <vector>

namespace pf {

class BinaryPropertyListWriter;

using archiving::Blocks;
using archiving::ByteArena;

// What has been encoded: each object a run of fields, a field a stored key (by number) and a
// small value. Strings, data, property-list values and the reals of points, sizes and
// rectangles lie in side tables, so that a field takes 16 bytes and no allocation of its own.
struct KeyedArchiver::State {
    enum class Kind : quint8 { Bool, Integer, Real, String, Data, Reals, Uid, Conditional, Value, Uids, Bytes };
    // Plain data, so that a block of fields is not written before it is used.
    struct Field {
        quint32 key; // in `keys`
        Kind kind;
        quint8 count; // of reals
        union {
            quint64 uid;
            bool boolean;
            qint64 integer;
            double real;
            size_t index; // into strings, data, values, conditionals or reals
        };
    };
    using Run = Blocks<Field>;
    // An entry of "$objects": "$null", an object (a run of fields) or a class description.
    struct Entry {
        enum class Kind : quint8 { Null, Object, Class, Unfinished } kind = Kind::Unfinished;
        size_t first = 0; // the first field, or the class description
        size_t count = 0;
    };
    struct Pending {
        Object* object; // kept alive by its entry in `knownObjects`
        const Coding* coding; // the same object
        quint64 uid;
    };
    struct Conditional {
        Ref<Object> object;
        quint64 resolved = 0; // the UID written, once encoding finished
    };
    // What is known of an object: as an object met, its replacement (asked once); as an object
    // encoded, its UID. One table for both, so that most objects cost one lookup. The entry
    // keeps the object alive, so that addresses stay unique while encoding.
    struct Known {
        Ref<Object> object;
        Ref<Object> replacement; // when asked and not replaced by itself; null encodes nil
        quint64 uid = 0; // 0 until encoded ("$null" has UID 0)
        bool asked = false;
        bool replacedBySelf = false;
    };
    static constexpr size_t kUnknown = ~size_t(0);
    // The last key met at a place in a small table by the address of its characters: keys are
    // nearly always the same few constant strings.
    struct RecentKey {
        const QChar* characters = nullptr;
        quint32 key = 0;
    };

    static constexpr size_t kRecentKeys = 256;

    // Stored keys by number; `keys` keeps each alive, so a place in `recentKeys` that matches
    // the characters of the key it names is that key.
    Blocks<QString> keys;
    QHash<QString, quint32> keyNumbers;
    RecentKey recentKeys[kRecentKeys];

    Run fields; // the objects' fields, each object's in one run
    Run topFields;
    Blocks<Entry> entries;
    Blocks<QString> strings;
    Blocks<QByteArray> data;
    Blocks<QVariant> values;
    Blocks<double> reals;
    Blocks<quint64> uidLists; // each list its length, then its UIDs
    struct ByteRun {
        const char* bytes; // in `byteArena`
        qsizetype size;
    };
    Blocks<ByteRun> byteRuns;
    ByteArena byteArena;
    Blocks<QVariantMap> classDescriptions;
    // Where values go: the top's fields, or the run of the object being encoded.
    Run* current = &topFields;
    size_t currentFirst = 0;
    quint64 currentUid = 0; // 0 for the top
    // Which keys the current run holds, so that a key taken twice in one object is caught
    // without looking through the run: for each key the number of the object run that last took
    // it, and whether the top (which outlives the runs encoded between its fields) holds it.
    std::vector<quint64> keyRuns;
    std::vector<bool> topKeys;
    quint64 currentRun = 0; // 0 at the top
    quint64 lastRun = 0;

    Blocks<Pending> queue;
    size_t nextQueued = 0;
    bool encodingQueue = false;
    Blocks<Conditional> conditionals;
    // Known objects, found by address through an open-addressed table of their positions + 1
    // (0 for a free slot), a power of two in size and at most half full. Each slot keeps more of
    // its object's hash, so that a search seldom looks at an object it does not want.
    struct KnownSlot {
        quint32 position;
        quint32 tag;
    };
    Blocks<Known> knownObjects;
    std::vector<KnownSlot> knownSlotMemory; // empty slots are all zero
    KnownSlot* knownSlots = nullptr;
    size_t knownSlotCount = 0;
    QHash<std::pair<const Class*, QString>, quint64> classUids;
    // What a class was last written as: the name mapped for it (for as long as no mapping
    // changes), and the class entry of the name last written. Most objects of a drawing are of a
    // few classes, each met again and again; a place holds the class last met there.
    struct RecentClass {
        const Class* cls = nullptr;
        quint64 ownGeneration = 0;
        quint64 globalGeneration = 0;
        QString mapped;
        QString lastName;
        quint64 lastUid = 0;
    };
    static constexpr size_t kRecentClasses = 64;
    RecentClass recentClasses[kRecentClasses];
    quint64 ownNamesGeneration = 1;
    // Classes found archivable; a place holds the class last found there.
    const Class* archivableClasses[kRecentClasses] = {};
    bool finished = false;
    Error error;
    QByteArray archive;
    PropertyListFormat format;

    // A large binary archive is written out on a thread of its own while its objects are still
    // being encoded, a batch of entries behind; see writeAlong.
    static constexpr size_t kWriteAlongFrom = 16384; // entries
    static constexpr size_t kWriteAlongBatch = 1024;
    class Writing;
    size_t published = 0; // entries the writing thread has been told are finished
    bool writingAlongTried = false;
    QByteArray writtenAlong; // the writing thread's list, once it has ended; empty on failure
    // Last, so that the writing thread has stopped before what it reads goes.
    EncodingProgress progress;

    explicit State(PropertyListFormat format) : format(format) { }

    bool isAtTop() const { return current == &topFields; }
    void enter(Run* target, size_t first, quint64 uid)
    {
        current = target;
        currentFirst = first;
        currentUid = uid;
        currentRun = target == &topFields ? 0 : ++lastRun;
    }
    static quint64 hashOf(const Object* object)
    {
        return quint64(quintptr(object) >> 4) * Q_UINT64_C(0x9E3779B97F4A7C15);
    }
    // Objects made one after the other lie near each other and are mostly met in that order: an
    // object's slot follows its address within each 64 KB of memory, so that searches go through
    // the table in step instead of all over it, and each 64 KB starts at a place of its own.
    size_t slotOf(const Object* object) const
    {
        const quint64 unit = quint64(quintptr(object) >> 4);
        const quint64 region = unit >> 12;
        return size_t(unit + ((region * Q_UINT64_C(0x9E3779B97F4A7C15)) >> 20)) & (knownSlotCount - 1);
    }
    static quint32 tagOf(quint64 hash) { return quint32(hash >> 32); }
    size_t findKnown(const Object* object) const
    {
        if (knownSlotCount == 0)
            return kUnknown;
        const quint64 hash = hashOf(object);
        for (size_t at = slotOf(object);; at = (at + 1) & (knownSlotCount - 1)) {
            const KnownSlot slot = knownSlots[at];
            if (slot.position == 0)
                return kUnknown;
            if (slot.tag == tagOf(hash) && knownObjects[slot.position - 1].object.get() == object)
                return slot.position - 1;
        }
    }
    void placeKnown(const Object* object, size_t position)
    {
        const quint64 hash = hashOf(object);
        size_t at = slotOf(object);
        while (knownSlots[at].position != 0)
            at = (at + 1) & (knownSlotCount - 1);
        knownSlots[at] = KnownSlot{quint32(position + 1), tagOf(hash)};
    }
    size_t addKnown(const Ref<Object>& object)
    {
        if (2 * (knownObjects.size() + 1) > knownSlotCount) {
            const size_t slotCount = std::max<size_t>(1024, 2 * knownSlotCount);
            knownSlotMemory = std::vector<KnownSlot>(slotCount);
            knownSlots = knownSlotMemory.data();
            knownSlotCount = slotCount;
            for (size_t i = 0; i < knownObjects.size(); ++i)
                placeKnown(knownObjects[i].object.get(), i);
        }
        placeKnown(object.get(), knownObjects.size());
        Known known;
        known.object = object;
        knownObjects.push_back(std::move(known));
        return knownObjects.size() - 1;
    }
    // The number of a caller's key. A key the archive stores as it is, met again at the same
    // place, is known without spelling its stored form.
    quint32 numberOfCallerKey(const QString& key)
    {
        const QChar* characters = key.constData();
        const qsizetype size = key.size();
        const bool storedAsItIs = size == 0
            || (characters[0] != u'$'
                && !(size >= 3 && characters[0] == u'C' && characters[1] == u'F' && characters[2] == u'$'));
        if (!storedAsItIs)
            return numberOfKey(archive::storedKey(key));
        const RecentKey& recent = recentKeys[(quintptr(characters) >> 4) % kRecentKeys];
        if (recent.characters == characters && keys[recent.key].constData() == characters
            && keys[recent.key].size() == size)
            return recent.key;
        return numberOfKey(key);
    }
    quint32 numberOfKey(const QString& stored)
    {
        RecentKey& recent = recentKeys[(quintptr(stored.constData()) >> 4) % kRecentKeys];
        if (recent.characters == stored.constData() && keys[recent.key].constData() == stored.constData()
            && keys[recent.key].size() == stored.size())
            return recent.key;
        auto known = keyNumbers.constFind(stored);
        if (known == keyNumbers.constEnd()) {
            known = keyNumbers.insert(stored, quint32(keys.size()));
            keys.push_back(stored);
        }
        // Only a place this table keeps alive may be remembered.
        if (keys[*known].constData() == stored.constData())
            recent = RecentKey{stored.constData(), *known};
        return *known;
    }
    bool holdsKey(quint32 key) const
    {
        if (currentRun == 0)
            return key < topKeys.size() && topKeys[key];
        return key < keyRuns.size() && keyRuns[key] == currentRun;
    }
    void takeKey(quint32 key)
    {
        if (currentRun == 0) {
            if (key >= topKeys.size())
                topKeys.resize(size_t(key) + 1, false);
            topKeys[key] = true;
        } else {
            if (key >= keyRuns.size())
                keyRuns.resize(size_t(key) + 1, 0);
            keyRuns[key] = currentRun;
        }
    }
    // A field under `key` in the current run; raises when the key is there already.
    Field& add(const QString& key, Kind kind)
    {
        if (finished)
            raise(NSInvalidArchiveOperationException,
                  QStringLiteral("encoding the key “%1” after the encoding finished").arg(key));
        const quint32 number = numberOfCallerKey(key);
        // Two values under one key would lose one of them without a trace.
        if (holdsKey(number))
            raise(NSInvalidArchiveOperationException,
                  QStringLiteral("the key “%1” is encoded twice in one object").arg(key));
        takeKey(number);
        Field& field = current->emplace_back();
        field.key = number;
        field.kind = kind;
        return field;
    }
    void addReals(const QString& key, std::initializer_list<double> values)
    {
        Field& field = add(key, Kind::Reals);
        field.count = quint8(values.size());
        field.index = reals.size();
        for (const double value : values)
            reals.push_back(value);
    }

    QVariant variantOf(const Field& field) const;
    QVariant treeOfEntry(const Entry& entry) const;
    QVariantMap treeOfFields(const Run& run, size_t first, size_t count) const;
    QVariant tree() const;
    // The binary form, written from the fields without a tree between; empty when a value cannot
    // be written.
    QByteArray binary() const;
    void startWritingAlong();
    void writeAlong(size_t expectedEntries);
    void tellWritingAlong(size_t ready);

    QVariant storedValue(KeyedArchiver& archiver, const QVariant& value);
    quint64 referenceTo(KeyedArchiver& archiver, const Ref<Object>& object);
    quint64 classReferenceFor(const KeyedArchiver& archiver, const Object& object, const Coding& coding);
    static size_t placeOfClass(const Class* cls) { return (quintptr(cls) >> 4) % kRecentClasses; }
    bool isArchivable(const Class& cls)
    {
        const Class*& known = archivableClasses[placeOfClass(&cls)];
        if (known == &cls)
            return true;
        if (!Coding::isArchivable(cls))
            return false;
        known = &cls;
        return true;
    }
    void encodeQueued(KeyedArchiver& archiver);
    bool finish();
};

} // namespace pf
