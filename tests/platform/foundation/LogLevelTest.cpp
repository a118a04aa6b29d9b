// The program's terminal hears warnings and errors; the diagnostic lines wait for a switch.
#include "platform/foundation/Log.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>

TEST(LogLevel, TheTerminalLevelsKeepWarningsAndQuietTheDiagnostics)
{
    {
        quillory::test::LogCapture capture;
        pf::log(QStringLiteral("undo stack: 3 groups"));
        pf::logWarning(QStringLiteral("the drawing could not be saved"));
        EXPECT_EQ(
            capture.lines(),
            (QStringList{QStringLiteral("undo stack: 3 groups"), QStringLiteral("the drawing could not be saved")}));
    }
    pf::useTerminalLogLevels();
    {
        quillory::test::LogCapture capture;
        pf::log(QStringLiteral("undo stack: 3 groups"));
        PF_LOG("%d objects read", 12);
        PF_WARN("%s could not be read", "map.qdraw");
        EXPECT_EQ(capture.lines(), QStringList{QStringLiteral("map.qdraw could not be read")});
    }
    // The switch: a rule for the category brings the diagnostics back.
    QLoggingCategory::setFilterRules(QStringLiteral("pf.info=true"));
    {
        quillory::test::LogCapture capture;
        pf::log(QStringLiteral("shown again"));
        EXPECT_EQ(capture.lines(), QStringList{QStringLiteral("shown again")});
    }
    QLoggingCategory::setFilterRules(QString());
}
