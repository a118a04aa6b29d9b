// Writing a keyed archive's binary form from what has been encoded: once encoding is done, or,
// for a large archive, on a thread of its own that follows the encoding a batch of entries
// behind, so that writing the list costs next to nothing once the last object is encoded.
#include "platform/foundation/BinaryPropertyListWriter.h"
#include "platform/foundation/KeyedArchiverState.h"

#include <algorithm>

namespace pf {

// Lays the archive out as PropertyList::data lays out tree(), byte for byte: the root
// dictionary, its keys and the archiver's name, the "$objects" array, each entry depth first,
// then the top and the version. Written along the encoding, the entries' number is not known
// when their array begins: the writer sets room aside for its references.
class KeyedArchiver::State::Writing {
public:
    static constexpr quint64 kFailed = BinaryPropertyListWriter::kInvalidIndex;

    // With `progress`, entries are written as they are finished, and conditional references
    // are waited for until they are known for good.
    Writing(const State& state, EncodingProgress* progress)
        : m_state(state), m_progress(progress), m_writer(kMaxPropertyListDepth)
    {
    }

    // `entries` is the number of entries, or, written along, how many are known so far.
    void begin(size_t entries);
    // Grows the table of UIDs shared by value to cover every UID below `bound`.
    void expectUids(quint64 bound) { m_writer.expectUids(bound); }
    // Entry `i`, each in turn from 0; false when it cannot be written (or writing was stopped).
    bool writeEntry(size_t i);
    // The top, the version and the whole list; empty when something could not be written.
    QByteArray finish();

private:
    quint64 writeFields(const Run& run, size_t first, size_t count, int depth);
    quint64 writeField(const Field& field, int depth);
    quint64 conditionalUid(size_t conditional);
    void rankKeysUpTo(quint32 key);

    const State& m_state;
    EncodingProgress* m_progress;
    BinaryPropertyListWriter m_writer;
    quint64 m_root = 0;
    quint64 m_objects = 0;
    // Each key's place in the order a map keeps its keys, for the keys met so far: keys are
    // numbered as they are first encoded, which may be after writing began.
    std::vector<quint32> m_rank;
    std::vector<quint64> m_keyObjects; // by key: its shared string object, or kFailed
    std::vector<Field> m_sorted; // the fields of the dictionary being written, in key order
};

void KeyedArchiver::State::Writing::begin(size_t entries)
{
    if (!m_progress) {
        const size_t fieldCount = m_state.fields.size() + m_state.topFields.size();
        const size_t reals = m_state.reals.size();
        const size_t uids = m_state.uidLists.size();
        // About what the list takes: each field a key (mostly shared) and a value, each real of
        // a point, size or rectangle one more object.
        m_writer.reserve(entries + fieldCount + reals + uids, entries + 2 * fieldCount + reals + uids,
                         12 * entries + 10 * fieldCount + 9 * reals + 5 * uids);
        m_writer.expectUids(entries);
    } else {
        // A guess from a drawing's archive, where the entries known when writing starts are
        // about an eighth of the last count, and an entry takes about three objects and 110
        // bytes: enough that references take their last size from the start (when they do not,
        // the list is written again once encoding is done).
        const size_t expected = 8 * entries;
        m_writer.reserve(3 * expected, 6 * expected, 110 * expected);
    }

    // The root: "$archiver", "$objects", "$top" and "$version", keys first.
    m_root = m_writer.addDictionary(4);
    const QString* rootKeys[] = {&archive::kArchiverKey, &archive::kObjectsKey, &archive::kTopKey,
                                 &archive::kVersionKey};
    for (int i = 0; i < 4; ++i)
        m_writer.setReference(m_root, quint64(i), m_writer.addString(*rootKeys[i]));
    m_writer.setReference(m_root, 4, m_writer.addString(kArchiverName));
    if (!m_progress)
        m_objects = m_writer.addArray(entries);
    else
        m_objects = m_writer.openArray(8 * entries * 4 + 16);
    m_writer.setReference(m_root, 5, m_objects);
}

bool KeyedArchiver::State::Writing::writeEntry(size_t i)
{
    const Entry& entry = m_state.entries[i];
    quint64 index = kFailed;
    switch (entry.kind) {
    case Entry::Kind::Null: index = m_writer.addString(archive::kNull); break;
    case Entry::Kind::Object: index = writeFields(m_state.fields, entry.first, entry.count, 2); break;
    case Entry::Kind::Class: index = m_writer.addValue(m_state.classDescriptions[entry.first], 2); break;
    case Entry::Kind::Unfinished: break; // an object whose encoding raised
    }
    if (index == kFailed)
        return false;
    if (m_progress)
        m_writer.appendToOpenArray(index);
    else
        m_writer.setReference(m_objects, i, index);
    return true;
}

QByteArray KeyedArchiver::State::Writing::finish()
{
    const quint64 top = writeFields(m_state.topFields, 0, m_state.topFields.size(), 1);
    if (top == kFailed)
        return {};
    m_writer.setReference(m_root, 6, top);
    m_writer.setReference(m_root, 7, m_writer.addInteger(kVersion));
    return m_writer.write();
}

void KeyedArchiver::State::Writing::rankKeysUpTo(quint32 key)
{
    // Keys numbered up to `key` were all made before the field that holds it.
    std::vector<quint32> byText(size_t(key) + 1);
    for (size_t i = 0; i < byText.size(); ++i)
        byText[i] = quint32(i);
    std::sort(byText.begin(), byText.end(), [&](quint32 a, quint32 b) { return m_state.keys[a] < m_state.keys[b]; });
    m_rank.resize(byText.size());
    for (size_t i = 0; i < byText.size(); ++i)
        m_rank[byText[i]] = quint32(i);
    m_keyObjects.resize(byText.size(), kFailed);
}

quint64 KeyedArchiver::State::Writing::conditionalUid(size_t conditional)
{
    if (m_progress) {
        bool stopped = false;
        if (const std::optional<quint64> uid = m_progress->waitForAnswer(conditional, stopped))
            return *uid;
        if (stopped)
            return kFailed;
        // Encoding is done: every conditional reference is resolved.
    }
    return m_state.conditionals[conditional].resolved;
}

quint64 KeyedArchiver::State::Writing::writeField(const Field& field, int depth)
{
    switch (field.kind) {
    case Kind::Bool: return m_writer.addBool(field.boolean);
    case Kind::Integer: return m_writer.addInteger(field.integer);
    case Kind::Real: return m_writer.addReal(field.real);
    case Kind::String: return m_writer.addString(m_state.strings[field.index]);
    case Kind::Data: {
        const QByteArray& bytes = m_state.data[field.index];
        return m_writer.addData(bytes.constData(), bytes.size());
    }
    case Kind::Reals: {
        const quint64 list = m_writer.addArray(field.count);
        for (int i = 0; i < field.count; ++i)
            m_writer.setReference(list, quint64(i), m_writer.addReal(m_state.reals[field.index + size_t(i)]));
        return list;
    }
    case Kind::Uid: return m_writer.addUid(field.uid);
    case Kind::Conditional: {
        const quint64 uid = conditionalUid(field.index);
        if (uid == kFailed)
            return kFailed;
        // Known later than the entries being written, the UID may lie past those the table
        // of UIDs covers so far; every UID must go through the table once it is used.
        if (m_progress)
            m_writer.expectUids(uid + 1);
        return m_writer.addUid(uid);
    }
    case Kind::Value: return m_writer.addValue(m_state.values[field.index], depth);
    case Kind::Bytes: return m_writer.addData(m_state.byteRuns[field.index].bytes, m_state.byteRuns[field.index].size);
    case Kind::Uids: {
        if (depth >= kMaxPropertyListDepth)
            break;
        const size_t count = size_t(m_state.uidLists[field.index]);
        const quint64 list = m_writer.addArray(count);
        for (size_t i = 0; i < count; ++i)
            m_writer.setReference(list, i, m_writer.addUid(m_state.uidLists[field.index + 1 + i]));
        return list;
    }
    }
    return kFailed;
}

// A run of fields as a dictionary: its keys in order, then their values, as the property-list
// writer lays out a map.
quint64 KeyedArchiver::State::Writing::writeFields(const Run& run, size_t first, size_t count, int depth)
{
    // The fields copied out once, then put in key order: an object has a dozen or so, so they are
    // sorted by insertion. Keys are unique within an object, so any sort gives this order.
    m_sorted.resize(count);
    quint32 lastKey = 0;
    for (size_t i = 0; i < count; ++i) {
        m_sorted[i] = run[first + i];
        lastKey = std::max(lastKey, m_sorted[i].key);
    }
    if (count > 0 && lastKey >= m_rank.size())
        rankKeysUpTo(lastKey);
    for (size_t i = 1; i < count; ++i) {
        const Field field = m_sorted[i];
        const quint32 rank = m_rank[field.key];
        size_t at = i;
        for (; at > 0 && m_rank[m_sorted[at - 1].key] > rank; --at)
            m_sorted[at] = m_sorted[at - 1];
        m_sorted[at] = field;
    }
    const quint64 dictionary = m_writer.addDictionary(count);
    for (size_t i = 0; i < count; ++i) {
        // A short key is written once and shared, its object remembered by number; a long one
        // is written at each use, as the writer does with long strings.
        quint64& known = m_keyObjects[m_sorted[i].key];
        quint64 key = known;
        if (key == kFailed) {
            key = m_writer.addString(m_state.keys[m_sorted[i].key]);
            if (key == kFailed)
                return key;
            if (m_writer.isShareable(key))
                known = key;
        }
        m_writer.setReference(dictionary, i, key);
    }
    for (size_t i = 0; i < count; ++i) {
        const quint64 value = writeField(m_sorted[i], depth + 1);
        if (value == kFailed)
            return value;
        m_writer.setReference(dictionary, count + i, value);
    }
    return dictionary;
}

QByteArray KeyedArchiver::State::binary() const
{
    Writing writing(*this, nullptr);
    writing.begin(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!writing.writeEntry(i))
            return {};
    }
    return writing.finish();
}

void KeyedArchiver::State::startWritingAlong()
{
    writingAlongTried = true;
    const size_t known = entries.size();
    if (!progress.start([this, known] { writeAlong(known); }))
        return; // written once encoding is done
    published = 0;
}

// On the writing thread: entries as they are finished, then the rest once encoding is done.
// Reads only what the encoding thread has marked finished; leaves `writtenAlong` empty when it
// fails or is stopped.
void KeyedArchiver::State::writeAlong(size_t expectedEntries)
{
    try {
        Writing writing(*this, &progress);
        writing.begin(expectedEntries);
        size_t written = 0;
        for (;;) {
            const std::optional<EncodingProgress::Mark> mark = progress.waitBeyond(written);
            if (!mark)
                return;
            writing.expectUids(mark->uidBound);
            for (; written < mark->ready; ++written) {
                if (!writing.writeEntry(written))
                    return;
                // An archiver given up (encoding raised, say) stops this thread as it goes.
                if (written % kWriteAlongBatch == 0 && progress.isStopped())
                    return;
            }
            if (mark->done)
                break;
        }
        writtenAlong = writing.finish();
    } catch (...) {
        // Out of memory, say: written once encoding is done instead, which reports it.
        writtenAlong.clear();
    }
}

// On the encoding thread: entries below `ready` are finished. Answers the conditional reference
// the writing thread waits for once its object has a UID, which it then keeps.
void KeyedArchiver::State::tellWritingAlong(size_t ready)
{
    published = ready;
    const size_t wanted = progress.advance(ready, entries.size());
    if (wanted == EncodingProgress::kNone)
        return;
    const size_t met = findKnown(conditionals[wanted].object.get());
    if (met != kUnknown && knownObjects[met].uid != 0)
        progress.answer(knownObjects[met].uid);
}

} // namespace pf
