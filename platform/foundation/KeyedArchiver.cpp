/*
 * Encodes an object graph into a keyed archive. Each encode call records a field under a numbered
 * key in the State's runs. An object gets a UID, which is the index of its entry, and joins a
 * queue; the outermost encode call drains that queue, writing each object's class reference and
 * then the fields its encodeWithCoder adds. Conditional references are recorded as they come and
 * fixed in finish, which takes the binary form from the writing thread, writes it in one pass, or,
 * for XML or on failure, writes the tree of values. Class names may be mapped by one archiver or
 * for all of them, and generation counters tell the per-class cache when either mapping changed.
 */
#include "platform/foundation/KeyedArchiver.h"

#include "platform/foundation/Exception.h"
#include "platform/foundation/KeyedArchiverState.h"
#include "platform/foundation/RememberedCast.h"

#include <QDateTime>
#include <QReadWriteLock>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

namespace pf {

namespace archive {

// A key starting with '$' or "CF$" gets one more '$' in front: "$top" is stored as "$$top", "CF$x"
// as "$CF$x", and "name" stays as it is.
QString storedKey(const QString& key)
{
    if (key.startsWith(QLatin1Char('$')) || key.startsWith(QLatin1String("CF$")))
        return QLatin1Char('$') + key;
    return key;
}

// Undoes storedKey by removing one leading '$': "$$top" gives "$top" and "$CF$x" gives "CF$x".
QString keyFromStored(const QString& stored)
{
    return stored.startsWith(QLatin1Char('$')) ? stored.mid(1) : stored;
}

} // namespace archive

namespace {

// A function-local static, built on first use; it guards the class-wide name map shared by every
// archiver.
QReadWriteLock& globalNamesLock()
{
    static QReadWriteLock lock;
    return lock;
}

QHash<const Class*, QString>& globalNames()
{
    static QHash<const Class*, QString> names;
    return names;
}

// Counts changes to the class-wide names, so that an archiver may keep what it looked up.
std::atomic<quint64> globalNamesGeneration{1};

// UID 0 stands for nil: referenceTo and storedValue return it for a null object.
QVariant uid(quint64 value)
{
    return QVariant::fromValue(PlistUID{value});
}

// Never returns; this covers both an object that is not a Coding and one whose class is not marked
// archivable.
[[noreturn]] void raiseNotArchivable(const Object& object)
{
    raise(NSInvalidArgumentException,
          QStringLiteral("-[%1 encodeWithCoder:]: the class does not adopt Coding or is not marked %2")
              .arg(object.className(), kCodingProtocol));
}

// The object must pass both tests: it is a Coding, and its class is archivable.
void checkArchivable(const Object& object)
{
    if (!dynamic_cast<const Coding*>(&object) || !Coding::isArchivable(object.objClass()))
        raiseNotArchivable(object);
}

} // namespace

// Turns one field into its property-list value for tree(). A conditional reference gives the UID
// that finish fixed for it.
QVariant KeyedArchiver::State::variantOf(const Field& field) const
{
    switch (field.kind) {
    case Kind::Bool: return field.boolean;
    case Kind::Integer: return qlonglong(field.integer);
    case Kind::Real: return field.real;
    case Kind::String: return strings[field.index];
    case Kind::Data: return data[field.index];
    case Kind::Reals: {
        QVariantList list;
        list.reserve(field.count);
        for (int i = 0; i < field.count; ++i)
            list.append(reals[field.index + size_t(i)]);
        return list;
    }
    case Kind::Uid: return uid(field.uid);
    case Kind::Conditional: return uid(conditionals[field.index].resolved);
    case Kind::Value: return values[field.index];
    case Kind::Bytes: return QByteArray(byteRuns[field.index].bytes, byteRuns[field.index].size);
    case Kind::Uids: {
        QVariantList list;
        // A UID list is stored as a count followed by that many UIDs: for three objects starting
        // at slot 10, slot 10 holds 3 and slots 11 to 13 hold the UIDs.
        const size_t count = size_t(uidLists[field.index]);
        list.reserve(qsizetype(count));
        for (size_t i = 1; i <= count; ++i)
            list.append(uid(uidLists[field.index + i]));
        return list;
    }
    }
    return {};
}

QVariantMap KeyedArchiver::State::treeOfFields(const Run& run, size_t first, size_t count) const
{
    QVariantMap map;
    for (size_t i = first; i < first + count; ++i)
        map.insert(keys[run[i].key], variantOf(run[i]));
    return map;
}

QVariant KeyedArchiver::State::treeOfEntry(const Entry& entry) const
{
    switch (entry.kind) {
    case Entry::Kind::Null: return archive::kNull;
    case Entry::Kind::Object: return treeOfFields(fields, entry.first, entry.count);
    case Entry::Kind::Class: return classDescriptions[entry.first];
    case Entry::Kind::Unfinished: break;
    }
    // Unfinished falls through to an invalid QVariant.
    return {}; // an object whose encoding raised; writing fails on it
}

// The archive as a tree of property-list values, for the XML form and to say why writing failed.
QVariant KeyedArchiver::State::tree() const
{
    QVariantList objects;
    objects.reserve(qsizetype(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i)
        objects.append(treeOfEntry(entries[i]));
    // The top holds the fields added outside any object, such as the root under kRootKey.
    return QVariantMap{{archive::kArchiverKey, kArchiverName},
                       {archive::kVersionKey, kVersion},
                       {archive::kTopKey, treeOfFields(topFields, 0, topFields.size())},
                       {archive::kObjectsKey, objects}};
}

// One call does everything: encodes the root, finishes, and returns the data, which is empty on
// failure, with the reason put in `error`.
QByteArray KeyedArchiver::archivedData(const Ref<Object>& root, PropertyListFormat format, Error* error)
{
    KeyedArchiver archiver(format);
    archiver.encodeObject(root, kRootKey);
    return archiver.encodedData(error);
}

KeyedArchiver::KeyedArchiver(PropertyListFormat format) : m_format(format), m_state(std::make_unique<State>(format))
{
    // Entry 0 is the null entry, so UID 0 means nil and the first object encoded gets UID 1.
    m_state->entries.push_back(State::Entry{State::Entry::Kind::Null});
}

KeyedArchiver::~KeyedArchiver() = default;

void KeyedArchiver::encodeBool(bool value, const QString& key)
{
    m_state->add(key, State::Kind::Bool).boolean = value;
}

void KeyedArchiver::encodeInt32(qint32 value, const QString& key)
{
    m_state->add(key, State::Kind::Integer).integer = value;
}

void KeyedArchiver::encodeInt64(qint64 value, const QString& key)
{
    m_state->add(key, State::Kind::Integer).integer = value;
}

void KeyedArchiver::encodeFloat(float value, const QString& key)
{
    m_state->add(key, State::Kind::Real).real = double(value);
}

void KeyedArchiver::encodeDouble(double value, const QString& key)
{
    m_state->add(key, State::Kind::Real).real = value;
}

void KeyedArchiver::encodeString(const QString& value, const QString& key)
{
    // The index is taken before push_back, so it names the slot the string is about to fill.
    m_state->add(key, State::Kind::String).index = m_state->strings.size();
    m_state->strings.push_back(value);
}

void KeyedArchiver::encodeData(const QByteArray& value, const QString& key)
{
    m_state->add(key, State::Kind::Data).index = m_state->data.size();
    m_state->data.push_back(value);
}

void KeyedArchiver::encodeBytes(const char* bytes, qsizetype length, const QString& key)
{
    // A null pointer is allowed only when the length is 0.
    PF_PARAMETER_ASSERT(length >= 0 && (bytes || length == 0));
    m_state->add(key, State::Kind::Bytes).index = m_state->byteRuns.size();
    // The bytes are copied into the arena, so the caller's buffer does not need to outlive this
    // call.
    m_state->byteRuns.push_back(State::ByteRun{m_state->byteArena.copy(bytes, size_t(length)), length});
}

void KeyedArchiver::encodePoint(const QPointF& value, const QString& key)
{
    m_state->addReals(key, {value.x(), value.y()});
}

void KeyedArchiver::encodeSize(const QSizeF& value, const QString& key)
{
    m_state->addReals(key, {value.width(), value.height()});
}

void KeyedArchiver::encodeRect(const QRectF& value, const QString& key)
{
    m_state->addReals(key, {value.x(), value.y(), value.width(), value.height()});
}

void KeyedArchiver::encodeObject(const Ref<Object>& object, const QString& key)
{
    // referenceTo may only queue the object; encodeQueued encodes it right away only when this
    // call is not nested inside another object's encoding.
    const quint64 reference = m_state->referenceTo(*this, object);
    m_state->add(key, State::Kind::Uid).uid = reference;
    m_state->encodeQueued(*this);
}

void KeyedArchiver::encodeConditionalObject(const Ref<Object>& object, const QString& key)
{
    // The check runs now, even though the object may never be encoded.
    if (object && !dynamic_cast<const Coding*>(object.get()))
        raiseNotArchivable(*object);
    // An object already given a UID keeps it: the reference is known for good.
    const size_t met = object ? m_state->findKnown(object.get()) : State::kUnknown;
    // A record whose uid is 0 was met but has no entry of its own, for example when it was only
    // referenced conditionally or was replaced.
    const quint64 known = met != State::kUnknown ? m_state->knownObjects[met].uid : 0;
    // A null object gets a plain Uid field, an object that already has a UID gets that UID, and
    // any other object gets a Conditional field that indexes conditionals and is resolved in
    // finish.
    State::Field& field = m_state->add(key, object && !known ? State::Kind::Conditional : State::Kind::Uid);
    if (known) {
        field.uid = known;
    } else if (object) {
        field.index = m_state->conditionals.size();
        m_state->conditionals.push_back({object});
    }
}

void KeyedArchiver::encodePropertyListValue(const QVariant& value, const QString& key)
{
    // A list of objects alone, as a style's renderers or a group's members, is kept as its
    // UIDs: the same list, without a value made for each.
    if (value.typeId() == QMetaType::QVariantList) {
        const QVariantList list = value.toList();
        // An empty list passes this test too, because all_of is true on an empty range, so it is
        // stored as a UID list with count 0.
        const bool objectsOnly = std::all_of(list.cbegin(), list.cend(), [](const QVariant& item) {
            return item.metaType() == QMetaType::fromType<Ref<Object>>();
        });
        if (objectsOnly) {
            const size_t first = beginObjectList(quint64(list.size()));
            for (const QVariant& item : list)
                addToObjectList(*static_cast<const Ref<Object>*>(item.constData()));
            endObjectList(first, key);
            return;
        }
    }
    // storedValue gives a UID to each object nested in the value, which is why the queue is
    // drained afterwards.
    QVariant stored = m_state->storedValue(*this, value);
    m_state->add(key, State::Kind::Value).index = m_state->values.size();
    m_state->values.push_back(std::move(stored));
    m_state->encodeQueued(*this);
}
// Reserves the count slot and returns where it is. The caller must then call addToObjectList
// exactly `count` times and pass this place to endObjectList, because readers take `count` UIDs
// from the slots that follow.
size_t KeyedArchiver::beginObjectList(quint64 count)
{
    const size_t first = m_state->uidLists.size();
    m_state->uidLists.push_back(count);
    return first;
}

void KeyedArchiver::addToObjectList(const Ref<Object>& object)
{
    // The object only gets a UID and is queued here; it is encoded once endObjectList drains the
    // queue.
    m_state->uidLists.push_back(m_state->referenceTo(*this, object));
}

void KeyedArchiver::endObjectList(size_t first, const QString& key)
{
    m_state->add(key, State::Kind::Uids).index = first;
    m_state->encodeQueued(*this);
}

// Converts recursively. An invalid value becomes UID 0, an object becomes its UID, map keys go
// through storedKey, string lists become variant lists, and a float becomes a double; any other
// type raises.
QVariant KeyedArchiver::State::storedValue(KeyedArchiver& archiver, const QVariant& value)
{
    if (!value.isValid())
        return uid(0);
    if (value.metaType() == QMetaType::fromType<Ref<Object>>())
        return uid(referenceTo(archiver, value.value<Ref<Object>>()));
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        QVariantMap stored;
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            stored.insert(archive::storedKey(it.key()), storedValue(archiver, it.value()));
        return stored;
    }
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        QVariantList stored;
        stored.reserve(list.size());
        for (const QVariant& item : list)
            stored.append(storedValue(archiver, item));
        return stored;
    }
    case QMetaType::QStringList: {
        QVariantList stored;
        for (const QString& item : value.toStringList())
            stored.append(item);
        return stored;
    }
    case QMetaType::QDateTime:
        if (!value.toDateTime().isValid())
            raise(NSInvalidArgumentException, QStringLiteral("an invalid date cannot be archived"));
        return value;
    case QMetaType::Float: return value.toDouble();
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double: return value;
    default:
        raise(NSInvalidArgumentException,
              QStringLiteral("a value of type %1 is not a property-list value and cannot be archived")
                  .arg(QString::fromLatin1(value.metaType().name())));
    }
}

// Asks each object once for its replacement and remembers the answer, then returns the UID of
// whatever is encoded in its place. The first time, it creates an entry for that and queues it. A
// null object or a null replacement gives 0.
quint64 KeyedArchiver::State::referenceTo(KeyedArchiver& archiver, const Ref<Object>& object)
{
    if (!object)
        return 0;
    size_t met = findKnown(object.get());
    Coding* coding = nullptr;
    // A recorded answer is reused, so replacementObjectForCoder runs at most once for each object.
    if (met == kUnknown || !knownObjects[met].asked) {
        coding = rememberedCast<Coding>(object.get());
        if (!coding)
            raiseNotArchivable(*object);
        const size_t knownBefore = knownObjects.size();
        Ref<Object> replacement = coding->replacementObjectForCoder(archiver);
        // A replacement equal to the object means the object encodes itself, so its own class must
        // be archivable; a different replacement is checked in full.
        if (replacement == object) {
            if (!isArchivable(object->objClass()))
                raiseNotArchivable(*object);
        } else if (replacement) {
            checkArchivable(*replacement);
        }
        // Looked up again when the replacement encoded objects of its own meanwhile.
        if (met == kUnknown && knownObjects.size() != knownBefore)
            met = findKnown(object.get());
        if (met == kUnknown)
            met = addKnown(object);
        Known& asked = knownObjects[met];
        asked.asked = true;
        asked.replacedBySelf = replacement == object;
        if (!asked.replacedBySelf)
            asked.replacement = std::move(replacement);
    }
    const bool bySelf = knownObjects[met].replacedBySelf;
    Object* target = bySelf ? object.get() : knownObjects[met].replacement.get();
    if (!target)
        return 0;
    // The replacement gets a record of its own, so two objects replaced by the same one share its
    // UID.
    size_t encoded = bySelf ? met : findKnown(target);
    if (encoded == kUnknown)
        encoded = addKnown(Ref<Object>(knownObjects[met].replacement));
    if (knownObjects[encoded].uid)
        return knownObjects[encoded].uid;
    // The UID is the new entry's index; the placeholder entry is filled in by encodeQueued once
    // the object has been encoded.
    const quint64 reference = entries.size();
    entries.emplace_back();
    knownObjects[encoded].uid = reference;
    // The earlier cast is reused only when the object encodes itself and was asked during this
    // call; otherwise `coding` is null or belongs to another object, so the target is cast.
    if (!bySelf || !coding) {
        coding = rememberedCast<Coding>(target);
        // A replacement that cannot be archived fails the archive, never an entry without a coder.
        if (!coding)
            raiseNotArchivable(*target);
    }
    queue.push_back(Pending{target, coding, reference});
    return reference;
}

// Returns the UID of the class-description entry for the object's class. The name comes from this
// archiver's mapping, then the global one, then classNameForArchiver; each superclass is listed
// under its mapped name or its own. Results are cached per (class, name) in classUids, with a
// faster slot per placeOfClass.
quint64 KeyedArchiver::State::classReferenceFor(const KeyedArchiver& archiver, const Object& object,
                                                const Coding& coding)
{
    const Class& cls = object.objClass();
    auto mappedName = [&](const Class& c) {
        const QString own = archiver.classNameForClass(c);
        return own.isEmpty() ? classNameForClassGlobal(c) : own;
    };
    RecentClass& recent = recentClasses[placeOfClass(&cls)];
    const quint64 globalGeneration = globalNamesGeneration.load(std::memory_order_acquire);
    // The slot is rebuilt when another class shares it or when either name table has changed:
    // after setClassNameForClass increments ownNamesGeneration, the next lookup computes `mapped`
    // again.
    if (recent.cls != &cls || recent.ownGeneration != ownNamesGeneration
        || recent.globalGeneration != globalGeneration) {
        recent.cls = &cls;
        recent.ownGeneration = ownNamesGeneration;
        recent.globalGeneration = globalGeneration;
        recent.mapped = mappedName(cls);
        recent.lastName.clear();
        recent.lastUid = 0;
    }
    const QString name = recent.mapped.isEmpty() ? coding.classNameForArchiver() : recent.mapped;
    // This shortcut holds only while the name matches the last one, because classNameForArchiver
    // is asked again each time no mapping applies.
    if (recent.lastUid != 0 && name == recent.lastName)
        return recent.lastUid;

    const auto cacheKey = std::make_pair(&cls, name);
    auto existing = classUids.constFind(cacheKey);
    quint64 reference = 0;
    if (existing != classUids.constEnd()) {
        reference = *existing;
    } else {
        QVariantList classes{name};
        for (const Class* super = cls.superclass(); super; super = super->superclass()) {
            const QString superName = mappedName(*super);
            classes.append(superName.isEmpty() ? super->name() : superName);
        }
        // Class descriptions are entries like objects, so their UIDs are interleaved with the
        // objects' UIDs.
        reference = entries.size();
        entries.push_back(Entry{Entry::Kind::Class, classDescriptions.size()});
        classDescriptions.push_back(QVariantMap{{archive::kClassNameKey, name}, {archive::kClassesKey, classes}});
        classUids.insert(cacheKey, reference);
    }
    recent.lastName = name;
    recent.lastUid = reference;
    return reference;
}

void KeyedArchiver::State::encodeQueued(KeyedArchiver& archiver)
{
    // Objects met inside encodeWithCoder wait for the outermost call, which encodes them in turn.
    if (!isAtTop() || encodingQueue)
        return;
    // The flag stops nested drains. Restore clears it and sends field writing back to the top
    // fields, even when encodeWithCoder raises.
    encodingQueue = true;
    struct Restore {
        State* state;
        ~Restore()
        {
            state->encodingQueue = false;
            state->enter(&state->topFields, 0, 0);
        }
    } restore{this};

    // An index is used rather than an iterator, because encodeWithCoder appends to the queue
    // during the loop.
    while (nextQueued < queue.size()) {
        const Pending pending = queue[nextQueued++];
        // Objects lie all over memory: the one after next is asked for while this one is encoded.
        if (nextQueued + 1 < queue.size()) {
            const char* ahead = reinterpret_cast<const char*>(queue[nextQueued + 1].object);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
        }
        const quint64 classReference = classReferenceFor(archiver, *pending.object, *pending.coding);
        const size_t first = fields.size();
        // From here, add writes into this object's run; the class field goes first, under
        // kClassKey.
        enter(&fields, first, pending.uid);
        Field& classField = fields.emplace_back();
        classField.key = numberOfKey(archive::kClassKey);
        takeKey(classField.key);
        classField.kind = Kind::Uid;
        classField.uid = classReference;
        pending.coding->encodeWithCoder(archiver);
        // Nested objects are queued rather than encoded in place, so the run from `first` belongs
        // to this object alone.
        entries[pending.uid] = Entry{Entry::Kind::Object, first, fields.size() - first};
        // Objects are queued in the order of their UIDs: every entry up to this one is finished.
        if (progress.isStarted()) {
            // The writing thread is told of progress only in steps of at least kWriteAlongBatch
            // entries.
            if (pending.uid + 1 >= published + kWriteAlongBatch)
                tellWritingAlong(pending.uid + 1);
        } else if (!writingAlongTried && format == PropertyListFormat::Binary && entries.size() >= kWriteAlongFrom) {
            startWritingAlong();
        }
    }
    // A final notice, so the writing thread sees every entry that has been encoded.
    if (progress.isStarted())
        tellWritingAlong(entries.size());
}

// Resolves conditional references, lets the writing thread finish, releases the objects, produces
// the archive or the error, then clears the runs. Returns true when no error is recorded.
bool KeyedArchiver::State::finish()
{
    for (size_t i = 0; i < conditionals.size(); ++i) {
        Conditional& conditional = conditionals[i];
        // Only an object encoded unconditionally has a UID; its replacement counts for it.
        const size_t met = findKnown(conditional.object.get());
        // An object never met by referenceTo or encodeConditionalObject is not resolved here.
        if (met == kUnknown)
            continue;
        conditional.resolved = knownObjects[met].uid;
        // An object with no entry of its own takes its replacement's UID, or 0 when the
        // replacement was never given one.
        if (!conditional.resolved && knownObjects[met].replacement) {
            const size_t replacement = findKnown(knownObjects[met].replacement.get());
            conditional.resolved = replacement == kUnknown ? 0 : knownObjects[replacement].uid;
        }
    }
    // The writing thread, if any, writes the rest meanwhile.
    if (progress.isStarted())
        progress.finish(entries.size(), entries.size());
    // Letting go of the objects touches each one's count, all over memory: those a few places on
    // are asked for ahead (a count made with the object lies just before it).
    for (size_t i = 0; i < knownObjects.size(); ++i) {
        // Sixteen records ahead, both the object and the 16 bytes before it are prefetched for
        // writing, because reset changes the count stored there.
        if (i + 16 < knownObjects.size()) {
            const char* ahead = reinterpret_cast<const char*>(knownObjects[i + 16].object.get());
            __builtin_prefetch(ahead - 16, 1);
            __builtin_prefetch(ahead, 1);
        }
        knownObjects[i].object.reset();
    }
    // Let go of while the writing thread, if any, finishes: the list is at its largest then.
    queue.clear();
    knownObjects.clear();
    // Clearing the vector alone would keep its capacity; assigning a fresh one frees the memory.
    knownSlots = nullptr;
    knownSlotCount = 0;
    knownSlotMemory = std::vector<KnownSlot>(); // its memory, not only its slots
    if (progress.isStarted()) {
        // join must come before reading writtenAlong, which the writing thread sets.
        progress.join();
        archive = std::move(writtenAlong);
    }

    // Receives the reason PropertyList::data gives when it cannot write the tree.
    Error writeError;
    // Written again when writing along failed: the list may have outgrown its references' size.
    if (format == PropertyListFormat::Binary && archive.isEmpty())
        archive = binary();
    // The XML form, and any failure of the binary one, go through the tree of values, which
    // says what cannot be written.
    if (archive.isEmpty())
        archive = PropertyList::data(tree(), format, &writeError);
    if (archive.isEmpty()) {
        // A failure that came without a reason still gets an underlying error to report.
        if (writeError.isNull())
            writeError = Error::make(kPFFoundationErrorDomain, kErrorPropertyListWrite,
                                     QStringLiteral("it holds a value the property list cannot"));
        error = Error(kPFFoundationErrorDomain, kErrorCoderInvalidValue,
                      {{NSLocalizedDescriptionKey,
                        QStringLiteral("The archive couldn't be written: %1").arg(writeError.localizedDescription())},
                       {NSUnderlyingErrorKey, QVariant::fromValue(writeError)}});
    }
    // Cleared only after writing, because binary() and tree() read these runs; entries and keys
    // are kept.
    fields.clear();
    topFields.clear();
    strings.clear();
    data.clear();
    values.clear();
    reals.clear();
    uidLists.clear();
    byteRuns.clear();
    byteArena.clear();
    conditionals.clear();
    return error.isNull();
}

bool KeyedArchiver::finishEncoding(Error* error)
{
    // Whatever is still queued is encoded, then the archive is finished once; later calls report
    // the same stored error.
    if (!m_state->finished) {
        m_state->encodeQueued(*this);
        m_state->finished = true;
        m_state->finish();
    }
    if (!m_state->error.isNull())
        return fail(error, m_state->error);
    return true;
}

QByteArray KeyedArchiver::encodedData(Error* error)
{
    // Returns the kept archive, which is empty on failure; repeated calls return the same data.
    finishEncoding(error);
    return m_state->archive;
}

void KeyedArchiver::setClassNameForClass(const QString& name, const Class& cls)
{
    // Incrementing the generation makes each recent-class slot look up its mapped name again; an
    // empty name removes the mapping.
    ++m_state->ownNamesGeneration;
    if (name.isEmpty())
        m_classNames.remove(&cls);
    else
        m_classNames.insert(&cls, name);
}

QString KeyedArchiver::classNameForClass(const Class& cls) const
{
    return m_classNames.value(&cls);
}

void KeyedArchiver::setClassNameForClassGlobal(const QString& name, const Class& cls)
{
    // Written under the write lock; the generation increment lets every archiver's cache see the
    // change on its next lookup, through the acquire load in classReferenceFor.
    QWriteLocker lock(&globalNamesLock());
    if (name.isEmpty())
        globalNames().remove(&cls);
    else
        globalNames().insert(&cls, name);
    globalNamesGeneration.fetch_add(1, std::memory_order_acq_rel);
}

QString KeyedArchiver::classNameForClassGlobal(const Class& cls)
{
    // Read under the read lock, so it may run alongside other readers but not alongside
    // setClassNameForClassGlobal.
    QReadLocker lock(&globalNamesLock());
    return globalNames().value(&cls);
}

} // namespace pf
