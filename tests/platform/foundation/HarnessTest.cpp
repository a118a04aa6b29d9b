/*
 * Checks that the test harness redirects the home folder and the Qt standard writable locations
 * into a temporary folder, with QStandardPaths test mode on.
 */
#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QStandardPaths>

// The harness itself: no test may reach the real user's folders.
TEST(TestHarness, UserFoldersLieInsideTheTemporaryHome)
{
    const QString home = quillory::test::homeFolder();
    ASSERT_FALSE(home.isEmpty());
    EXPECT_EQ(QDir::homePath(), home);
    EXPECT_TRUE(home.startsWith(QDir::tempPath()));
    EXPECT_TRUE(QStandardPaths::isTestModeEnabled());
    // Each listed writable location must start with the temporary home, so no test can write
    // config or data files into the real user's folders.
    for (auto location :
         {QStandardPaths::AppConfigLocation, QStandardPaths::AppDataLocation, QStandardPaths::GenericConfigLocation}) {
        EXPECT_TRUE(QStandardPaths::writableLocation(location).startsWith(home))
            << qPrintable(QStandardPaths::writableLocation(location));
    }
}
