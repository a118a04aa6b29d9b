/*
 * Shows on worker threads that a binary property list passes the structure walk, using the check's
 * own readers and limits without walking from the top. holds first has each worker check a range
 * of objects, giving leaves their measure and collecting containers. measureRound then repeatedly
 * measures the containers whose references are all measured, for at most kMostRounds rounds.
 * m_measures holds one word per object, with 0 meaning not yet measured. m_sound is the shared
 * flag that any worker clears on failure and that the checking workers poll so they stop early; a
 * false answer only means the walk must decide.
 */
#include "platform/foundation/BinaryStructureProof.h"

#include "platform/foundation/BinaryPropertyListReader.h"
#include "platform/foundation/BinaryPropertyListWriter.h"
#include "platform/foundation/ParallelRanges.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace pf {

namespace {

constexpr quint64 kMagicLength = 8; // "bplist00"

// Room for `count` words, not cleared. Throws std::bad_alloc when none is to be had.
BinaryStructureProof::Words words(size_t count)
{
    // At least one word is asked for, so that a null result always means failure.
    void* memory = std::malloc(std::max<size_t>(count, 1) * sizeof(quint64));
    if (!memory)
        throw std::bad_alloc();
    return BinaryStructureProof::Words(static_cast<quint64*>(memory));
}

// Concatenates the per-worker lists in worker order, releasing each part once it is copied.
std::vector<quint64> joined(std::vector<std::vector<quint64>>& parts)
{
    size_t total = 0;
    for (const auto& part : parts)
        total += part.size();
    std::vector<quint64> all;
    all.reserve(total);
    for (auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
        part = {};
    }
    return all;
}

} // namespace

bool BinaryStructureProof::holds()
{
    const size_t count = size_t(m_check.m_count);
    // Left for the checking threads to fill: each clears or measures its own objects.
    m_measures = words(count);
    // One list per worker, so that workers append without locking.
    std::vector<std::vector<quint64>> containers(ParallelRanges::workersFor(count, kChunk));
    ParallelRanges::run(count, kChunk, [&](size_t begin, size_t end, size_t worker) {
        try {
            if (!checkObjects(begin, end, containers[worker]))
                m_sound.store(false, std::memory_order_relaxed);
        } catch (const std::bad_alloc&) {
            m_sound.store(false, std::memory_order_relaxed); // the walk says what it can
        }
    });
    // A single failed object is enough to leave the answer to the walk.
    if (!m_sound.load())
        return false;
    std::vector<quint64> pending = joined(containers);
    // Each round measures at least one more level of containers; kMostRounds bounds the work for
    // deep lists.
    for (int round = 0; !pending.empty(); ++round) {
        if (round == kMostRounds || !measureRound(pending))
            return false;
    }
    return true;
}

bool BinaryStructureProof::holdsFor(const QByteArray& data)
{
    BinaryStructureCheck check(data);
    // The trailer must be read first, because readObject and the proof rely on the fields it sets.
    return check.readTrailer().isEmpty() && BinaryStructureProof(check).holds();
}

bool BinaryStructureProof::checkObjects(quint64 begin, quint64 end, std::vector<quint64>& containers)
{
    for (quint64 index = begin; index < end; ++index) {
        // Cleared before anything else, so a container's word reads 0 until a round measures it.
        m_measures[index] = 0;
        if (!m_sound.load(std::memory_order_relaxed))
            return false;
        Object object;
        if (!m_check.readObject(index, &object).isEmpty())
            return false;
        if ((object.type == 0x5 || object.type == 0x6) && m_check.holdsNul(object))
            return false;
        if (!m_check.plainlyReadable(object))
            return false;
        if (object.references == 0) {
            // An empty container gets depth 1 and any other leaf depth 0, as in the walk.
            m_measures[index] = measureOf(object.weight, object.container ? 1 : 0);
            continue;
        }
        containers.push_back(index);
    }
    return true;
}

bool BinaryStructureProof::isString(quint64 index) const
{
    const BinaryStructureCheck& c = m_check;
    const quint64 offset =
        BinaryPropertyListReader::bigEndianOf(c.m_bytes + c.m_offsetTable + index * c.m_offsetSize, c.m_offsetSize);
    // The string's own check, as every object's, covers the rest of it.
    const int type = offset >= kMagicLength && offset < c.m_offsetTable ? c.m_bytes[offset] >> 4 : -1;
    return type == 0x5 || type == 0x6;
}

bool BinaryStructureProof::measure(quint64 index, quint64* out) const
{
    *out = 0;
    Object object;
    m_check.readObject(index, &object); // checked already
    quint64 weight = object.weight;
    int childDepth = 0;
    const quint64 keys = object.type == 0xd ? object.references / 2 : 0;
    for (quint64 i = 0; i < object.references; ++i) {
        // Every reference is checked in the round that measures the container.
        const quint64 at = m_check.reference(object, i);
        // References and key types are checked here rather than in checkObjects, since they need
        // the referenced object's index and type.
        if (at >= m_check.m_count || (i < keys && !isString(at)))
            return false;
        const quint64 child = m_measures[at];
        // One unmeasured child is enough to wait: returning true with *out = 0 keeps the container
        // pending for a later round.
        if (child == 0)
            return true;
        weight = BinaryStructureCheck::saturatingAdd(weight, weightOf(child));
        childDepth = std::max(childDepth, depthOf(child));
    }
    const int depth = childDepth + 1;
    // The same depth and weight limits the walk applies.
    if (depth > kMaxPropertyListDepth || weight > m_check.weightLimit())
        return false;
    *out = measureOf(weight, depth);
    return true;
}

bool BinaryStructureProof::measureRound(std::vector<quint64>& pending)
{
    // Measured first against what earlier rounds left, then written, so that no thread reads
    // what another writes.
    const Words measured = words(pending.size());
    ParallelRanges::run(pending.size(), kChunk, [&](size_t begin, size_t end, size_t) {
        for (size_t k = begin; k < end; ++k)
            if (!measure(pending[k], &measured[k]))
                m_sound.store(false, std::memory_order_relaxed);
    });
    if (!m_sound.load())
        return false;
    std::vector<std::vector<quint64>> left(ParallelRanges::workersFor(pending.size(), kChunk));
    ParallelRanges::run(pending.size(), kChunk, [&](size_t begin, size_t end, size_t worker) {
        try {
            for (size_t k = begin; k < end; ++k) {
                // A zero measure leaves the container for the next round.
                if (measured[k] == 0)
                    left[worker].push_back(pending[k]);
                else
                    m_measures[pending[k]] = measured[k];
            }
        } catch (const std::bad_alloc&) {
            m_sound.store(false, std::memory_order_relaxed);
        }
    });
    if (!m_sound.load())
        return false;
    std::vector<quint64> rest = joined(left);
    // Nothing measured: each container left waits for another, around a cycle.
    if (rest.size() == pending.size())
        return false;
    pending = std::move(rest);
    return true;
}

} // namespace pf
