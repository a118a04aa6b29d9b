// Work run in a forked child: what it sees, what it answers, and a child that never answers.
#include "platform/foundation/ForkedTask.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <optional>
#include <unistd.h>

namespace {

struct Outcome {
    bool ran = false;
    bool ok = false;
    pf::Error error;
};

std::optional<Outcome> runForked(pf::ForkedTask::Work work, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    std::optional<Outcome> outcome;
    const bool started = pf::ForkedTask::start(
        std::move(work),
        [&](bool ran, bool ok, const pf::Error& error) {
            outcome = Outcome{ran, ok, error};
        },
        limit);
    EXPECT_TRUE(started);
    if (started)
        EXPECT_TRUE(quillory::test::waitUntil([&] { return outcome.has_value(); }, 30000));
    return outcome;
}

} // namespace

// The child works on the memory as it was at the fork: the parent's later changes are not seen.
TEST(ForkedTaskTest, TheChildSeesTheMemoryOfTheForkAndAnswers)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("snapshot"));
    QByteArray contents("as it was");
    std::optional<Outcome> outcome;
    ASSERT_TRUE(pf::ForkedTask::start(
        [&](pf::Error*) {
            QFile out(file);
            return out.open(QIODevice::WriteOnly) && out.write(contents) == contents.size();
        },
        [&](bool ran, bool ok, const pf::Error& error) {
            outcome = Outcome{ran, ok, error};
        },
        std::chrono::seconds(20)));
    contents = "changed after the fork";
    ASSERT_TRUE(quillory::test::waitUntil([&] { return outcome.has_value(); }, 30000));
    EXPECT_TRUE(outcome->ran);
    EXPECT_TRUE(outcome->ok);
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), QByteArray("as it was"));
    EXPECT_FALSE(pf::ForkedTask::isChild());
}

// A failure comes back with its error; a child that crashes or outlives its limit comes back
// without an answer.
TEST(ForkedTaskTest, FailuresCrashesAndHangsAreTold)
{
    auto failed = runForked([](pf::Error* error) {
        *error = pf::Error::make(QStringLiteral("test"), 640, QStringLiteral("No room."), QStringLiteral("Disk full."));
        return false;
    });
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->ran);
    EXPECT_FALSE(failed->ok);
    EXPECT_EQ(failed->error.domain(), QStringLiteral("test"));
    EXPECT_EQ(failed->error.code(), 640);
    EXPECT_EQ(failed->error.localizedDescription(), QStringLiteral("No room."));
    EXPECT_EQ(failed->error.localizedFailureReason(), QStringLiteral("Disk full."));

    auto crashed = runForked([](pf::Error*) -> bool {
        std::signal(SIGABRT, SIG_DFL);
        ::kill(::getpid(), SIGKILL);
        return true;
    });
    ASSERT_TRUE(crashed);
    EXPECT_FALSE(crashed->ran);

    auto hung = runForked(
        [](pf::Error*) {
            ::pause();
            return true;
        },
        std::chrono::milliseconds(200));
    ASSERT_TRUE(hung);
    EXPECT_FALSE(hung->ran);
}
