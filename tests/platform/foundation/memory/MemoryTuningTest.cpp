/*
 * Checks the memory-tuning decisions in two ways. Tables of cases test which switch values turn
 * the tuning off and when a restart with huge-page heaps is wanted, judged from the switch, the
 * caller's malloc tunables and the kernel's transparent-huge-page setting. Other tests run a child
 * program under chosen environments and compare the lines it prints. childRun clears both
 * variables before applying a test's changes, so only those changes steer the child. The expected
 * child output is worked out on this machine from the same decision the tables test.
 */
#include <gtest/gtest.h>

#include "platform/foundation/memory/MemoryTuning.h"

#include <QFile>
#include <QProcess>

namespace {

TEST(MemoryTuningTest, TheSwitchIsOnlyTurnedByAValueOtherThanZero)
{
    struct Case {
        const char* value;
        bool plain;
    };
    // Only null, "" and "0" leave the tuning on. "00" turns it plain, so the value is not read as
    // a number.
    const Case cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}, {"00", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        EXPECT_EQ(pf::memory::plainMemoryAskedBy(c.value), c.plain);
    }
}

TEST(MemoryTuningTest, HugePageHeapsAreAskedForOnlyWhereTheyAreAdvisedAndNothingElseWasSaid)
{
    struct Case {
        bool plain;
        const char* tunables;
        QByteArray system;
        bool restart;
    };
    // The kernel's setting marks its chosen mode in brackets. Here the mode is madvise, where huge
    // pages are used only when asked for.
    const QByteArray advised = "always [madvise] never\n";
    // Only the first case restarts: switch off, tunables unset, and madvise chosen. A null
    // tunables pointer means unset. An empty string counts as the caller's own choice and blocks
    // the restart.
    const Case cases[] = {
        {false, nullptr, advised, true},
        {true, nullptr, advised, false}, // the switch turns it off
        {false, "", advised, false}, // the caller's own settings stand, even none
        {false, "glibc.malloc.arena_max=2", advised, false},
        {false, nullptr, "[always] madvise never\n", false}, // huge pages everywhere already
        {false, nullptr, "always madvise [never]\n", false},
        {false, nullptr, QByteArray(), false}, // no such setting on this system
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.plain << " " << (c.tunables ? c.tunables : "(unset)") << " "
                                        << c.system.constData());
        EXPECT_EQ(pf::memory::hugePageRestartWanted(c.plain, c.tunables, c.system), c.restart);
    }
}

// What the child printed, line by line, run with `environment` changed as given (a null value
// takes the variable out).
QList<QByteArray> childRun(const QList<QPair<QString, const char*>>& changes)
{
    // Both variables are taken out of the inherited environment first, so the outcome depends only
    // on `changes` and not on how the test runner itself was started.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QString::fromLatin1(pf::memory::kMallocTunablesVariable));
    environment.remove(QString::fromLatin1(pf::memory::kPlainMemoryVariable));
    for (const auto& [name, value] : changes)
        environment.insert(name, QString::fromLatin1(value));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral(QUILLORY_HEAP_RESTART_CHILD), {});
    // A run that times out or fails is recorded as a failure, but whatever the child printed so
    // far is still returned.
    EXPECT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0);
    QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    // Splitting on '\n' leaves an empty element after the last newline; dropping empty entries
    // keeps only the printed lines.
    lines.removeAll(QByteArray());
    return lines;
}

TEST(MemoryTuningTest, TheProgramStartsOverOnceWithHugePageHeapsWhereTheSystemAdvisesThem)
{
    QFile setting(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    // If the setting cannot be read it counts as absent (empty text), which the table above shows
    // never asks for a restart.
    const QByteArray system = setting.open(QIODevice::ReadOnly) ? setting.readAll() : QByteArray();
    // The child's environment has neither variable, so the decision is taken with the switch off
    // and no tunables, and only if malloc takes the huge-page tunable at all.
    const bool restarts =
        pf::memory::mallocTakesHugePageTunable() && pf::memory::hugePageRestartWanted(false, nullptr, system);
    const QList<QByteArray> lines = childRun({});
    if (!restarts) {
        // Only the first two lines are compared, since the child may print more after "running".
        EXPECT_EQ(lines.mid(0, 2), (QList<QByteArray>{"start (unset)", "running"}));
        return;
    }
    // Four lines: the first start, the restarted start carrying the tunable, "running", then the
    // "huge N" report.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines.mid(0, 3), (QList<QByteArray>{"start (unset)", "start glibc.malloc.hugetlb=1", "running"}));
    // The heap's small blocks lie on huge pages.
    EXPECT_TRUE(lines[3].startsWith("huge "));
    // mid(5) skips the five characters of "huge " so that the count after them parses; a count of
    // zero would mean no huge pages were used.
    EXPECT_GT(lines[3].mid(5).toLongLong(), 0);
}

TEST(MemoryTuningTest, TheProgramGoesOnAsItIsWhenTheSwitchOrItsCallerSaysSo)
{
    // The switch set to "1": a single start with no tunables and no restart.
    EXPECT_EQ(childRun({{QString::fromLatin1(pf::memory::kPlainMemoryVariable), "1"}}).mid(0, 2),
              (QList<QByteArray>{"start (unset)", "running"}));
    // The caller's own tunables are printed back unchanged and no second start follows.
    EXPECT_EQ(
        childRun({{QString::fromLatin1(pf::memory::kMallocTunablesVariable), "glibc.malloc.arena_max=2"}}).mid(0, 2),
        (QList<QByteArray>{"start glibc.malloc.arena_max=2", "running"}));
}

} // namespace
