#pragma once

#include "platform/foundation/BinaryStructureCheck.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <vector>

namespace pf {

// Shows, on several threads, that a binary property list passes BinaryStructureCheck with every
// object plainly readable, so that the walk from the top can be skipped. Rather than walking, it
// checks every object of the table on its own (reachable or not, with the walk's checks on
// each), then measures the containers in rounds, each taking those whose references are all
// measured, as the walk would measure them, checking that references lie in range and keys are
// strings as it goes. What is
// left unmeasured lies on a cycle or hangs from one. It holds only when nothing failed, every
// container was measured, and none nests or expands beyond the walk's limits: then the walk,
// which sees a part of the same objects, would find nothing either. When it does not hold, the
// walk says what is wrong.
class BinaryStructureProof {
public:
    explicit BinaryStructureProof(const BinaryStructureCheck& check) : m_check(check) { }

    bool holds();

    struct FreeWords {
        void operator()(quint64* words) const { std::free(words); }
    };
    using Words = std::unique_ptr<quint64[], FreeWords>;
    // Whether it holds for `data`; not when its trailer is damaged.
    static bool holdsFor(const QByteArray& data);

private:
    using Object = BinaryStructureCheck::Object;

    // Lists nesting deeper than this are left to the walk: each round goes one level up.
    static constexpr int kMostRounds = 16;
    static constexpr size_t kChunk = 8192;

    // An object's measure in one word: its expanded weight (below the limit, so under 2^40) and
    // its depth + 1 in the top 16 bits; 0 until it is measured.
    static quint64 measureOf(quint64 weight, int depth) { return weight | (quint64(depth + 1) << 48); }
    static quint64 weightOf(quint64 measure) { return measure & ((quint64(1) << 48) - 1); }
    static int depthOf(quint64 measure) { return int(measure >> 48) - 1; }

    // Checks the objects [begin, end) themselves; measures those without references at once and
    // lists the others in `containers`.
    bool checkObjects(quint64 begin, quint64 end, std::vector<quint64>& containers);
    // Whether the object (in range) is a string; what else the walk asks of a key is asked of
    // every object.
    bool isString(quint64 index) const;
    // The container's measure once all it refers to is measured, 0 until then. False when a
    // reference is out of range, a key is not a string, or it nests or expands too far.
    bool measure(quint64 index, quint64* out) const;
    // One round over `pending`: measures what it can and leaves the rest in `pending`. False
    // when something failed or nothing could be measured.
    bool measureRound(std::vector<quint64>& pending);

    const BinaryStructureCheck& m_check;
    Words m_measures; // by object, each written by the thread that checks it
    std::atomic<bool> m_sound{true};
};

} // namespace pf
