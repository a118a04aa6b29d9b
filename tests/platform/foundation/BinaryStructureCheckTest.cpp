/*
 * Checks that `BinaryStructureCheck::problem` gives the same answer as `walkedProblem` on binary
 * property lists large enough to be checked on several threads. It also checks when
 * `BinaryStructureProof::holdsFor` accepts a list. Each `Answer` joins the problem text and the
 * plain flag, so a mismatch in either fails one comparison. Inputs are hand-made lists padded past
 * `kParallelFrom`, and a large archive-like list written by `PropertyList`, both whole and with
 * random single bytes damaged.
 */
#include <gtest/gtest.h>

#include "platform/foundation/BinaryStructureCheck.h"
#include "platform/foundation/BinaryStructureProof.h"
#include "platform/foundation/PropertyList.h"
#include "tests/platform/foundation/BinaryPlistFixtures.h"

#include <QRandomGenerator>
#include <QtEndian>

using fixtures::arrayObject;
using fixtures::bigEndian;
using fixtures::binaryPlist;
using pf::BinaryStructureCheck;
using pf::BinaryStructureProof;

namespace {

// An empty problem means none was found. The plain flag is compared separately, because it can be
// false with no problem, as for a reachable set.
struct Answer {
    QString problem;
    bool plain = false;
    bool operator==(const Answer&) const = default;
};

Answer checked(const QByteArray& data)
{
    Answer answer;
    answer.problem = BinaryStructureCheck(data).problem(&answer.plain);
    return answer;
}

Answer walked(const QByteArray& data)
{
    Answer answer;
    answer.problem = BinaryStructureCheck(data).walkedProblem(&answer.plain);
    return answer;
}

// The objects, then enough unreachable booleans for the list to be checked on several threads.
QByteArray large(QList<QByteArray> objects)
{
    // Padding keeps the top at object 0. The extra 0x09 objects are referenced by nothing, so they
    // change only the count, not what the walk reaches.
    while (quint64(objects.size()) < BinaryStructureCheck::kParallelFrom)
        objects << QByteArray("\x09");
    return binaryPlist(objects);
}

// A list of the shape archives have, large enough to be checked on several threads.
QByteArray largeArchiveLikeList()
{
    QVariantList records;
    // 14000 dictionaries, each with a nested array and dictionary, give an object count above
    // `kParallelFrom`; this is asserted before anything else.
    for (int i = 0; i < 14000; ++i)
        records << QVariantMap{{QStringLiteral("$class"), QVariant::fromValue(pf::PlistUID{1})},
                               {QStringLiteral("Location"), QVariantList{i * 1.5, 2}},
                               {QStringLiteral("Name"), QStringLiteral("item %1").arg(i)},
                               {QStringLiteral("Flags"), QVariantMap{{QStringLiteral("Visible"), i % 2 == 0}}}};
    return pf::PropertyList::data(QVariantMap{{QStringLiteral("$objects"), records}}, pf::PropertyListFormat::Binary);
}

quint64 objectCount(const QByteArray& list)
{
    // The object count is the first eight-byte field of the trailer, 24 bytes before the end,
    // stored big-endian.
    return qFromBigEndian<quint64>(list.constData() + list.size() - 24);
}

std::ostream& operator<<(std::ostream& out, const Answer& answer)
{
    return out << '"' << answer.problem.toStdString() << "\" plain " << answer.plain;
}

} // namespace

TEST(BinaryStructureCheck, LargeSoundListsAreProvedWithoutTheWalk)
{
    const QByteArray list = largeArchiveLikeList();
    // Without this, a smaller list would take the single-thread path and the test would prove
    // nothing about the parallel one.
    ASSERT_GE(objectCount(list), BinaryStructureCheck::kParallelFrom);
    EXPECT_TRUE(BinaryStructureProof::holdsFor(list));
    EXPECT_EQ(checked(list), (Answer{QString(), true}));
    EXPECT_EQ(walked(list), (Answer{QString(), true}));
}

// Whatever the proof refuses is walked: the answer is the walk's, damage unreachable from the
// top included.
TEST(BinaryStructureCheck, LargeListsTheProofRefusesGetTheWalksAnswer)
{
    auto dictionary = [](quint64 key, quint64 value) {
        // 0xd1 is a dictionary of one pair: a four-byte key reference, then a four-byte value
        // reference.
        return QByteArray("\xd1", 1) + bigEndian(key, 4) + bigEndian(value, 4);
    };
    QList<QByteArray> chain;
    // Array i references array i + 1, so 600 arrays nest down to an empty array at index 600.
    for (int i = 0; i < 600; ++i)
        chain << arrayObject({quint64(i + 1)});
    chain << arrayObject({});
    QList<QByteArray> doubling;
    // Each array references the next one twice. Expanded as a tree, 64 levels give 2^64 paths to
    // the final boolean, though there are only 65 objects.
    for (int i = 0; i < 64; ++i)
        doubling << arrayObject({quint64(i + 1), quint64(i + 1)});
    doubling << QByteArray("\x09");
    auto nested = [](int depth) {
        QList<QByteArray> objects;
        for (int i = 0; i < depth; ++i)
            objects << arrayObject({quint64(i + 1)});
        return objects << QByteArray("\x09");
    };

    const struct {
        const char* name;
        QByteArray data;
        const char* problem; // a part of the walk's answer; empty for none
        bool plain;
    } cases[] = {
        {"arrays containing each other", large({arrayObject({1}), arrayObject({0})}), "contains itself", false},
        {"a dictionary key that is a number", large({dictionary(1, 1), QByteArray("\x10\x01", 2)}), "not a string",
         false},
        {"a key with a NUL",
         large({dictionary(1, 2),
                QByteArray("\x53"
                           "a\0b",
                           4),
                QByteArray("\x09")}),
         "NUL", false},
        {"a reference out of range", large({arrayObject({1u << 30})}), "out of range", false},
        {"an object of unknown type", large({arrayObject({1}), QByteArray("\x70", 1)}), "unknown type", false},
        {"nesting 600 deep", large(chain), "nests deeper", false},
        {"shared arrays doubling 64 times", large(doubling), "expand", false},
        {"nesting 10 deep", large(nested(10)), "", true},
        {"nesting 40 deep", large(nested(40)), "", true},
        {"a set", large({QByteArray("\xc1\x00\x00\x00\x01", 5), QByteArray("\x09")}), "", false},
        {"an unreachable set", large({arrayObject({1}), QByteArray("\x09"), QByteArray("\xc0")}), "", true},
        {"an unreachable cycle", large({arrayObject({}), arrayObject({2}), arrayObject({1})}), "", true},
        {"an unreachable string with a NUL",
         large({arrayObject({}),
                QByteArray("\x53"
                           "a\0b",
                           4)}),
         "", true},
        {"an unreachable object of unknown type", large({arrayObject({}), QByteArray("\x70", 1)}), "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer answer = checked(c.data);
        EXPECT_EQ(answer, walked(c.data));
        // The plain flag is checked even when there is no problem; the reachable set is sound but
        // not plain.
        EXPECT_EQ(answer.plain, c.plain);
        if (*c.problem)
            EXPECT_TRUE(answer.problem.contains(QLatin1String(c.problem))) << answer;
        else
            EXPECT_TRUE(answer.problem.isEmpty()) << answer;
        // Only the sound list that nests within the proof's rounds is proved.
        EXPECT_EQ(BinaryStructureProof::holdsFor(c.data), std::string_view(c.name) == "nesting 10 deep");
    }
}

TEST(BinaryStructureCheck, DamageAnywhereInALargeListGetsTheWalksAnswer)
{
    const QByteArray original = largeArchiveLikeList();
    // A fixed seed keeps the damaged offsets the same on every run, so a failure can be reproduced
    // from the reported offset and byte.
    QRandomGenerator random(20261212);
    for (int i = 0; i < 120; ++i) {
        const qsizetype offset = qsizetype(random.bounded(quint32(original.size())));
        // Each chosen offset is tried three ways: zero, all bits set, and the original byte with
        // its high bit flipped.
        for (uchar replacement : {uchar(0x00), uchar(0xff), uchar(original[offset] ^ 0x80)}) {
            QByteArray damaged = original;
            damaged[offset] = char(replacement);
            const Answer answer = checked(damaged);
            ASSERT_EQ(answer, walked(damaged)) << "offset " << offset << " byte " << int(replacement);
            // Whenever the proof still accepts the damaged list, the answer must be sound and
            // plain.
            if (BinaryStructureProof::holdsFor(damaged))
                ASSERT_EQ(answer, (Answer{QString(), true})) << "offset " << offset << " byte " << int(replacement);
        }
    }
}
