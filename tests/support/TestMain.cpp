// The main of every test program. No test may touch the real user's folders, so HOME and the
// XDG folders point at a fresh temporary folder that is removed when the run ends (after the
// last write of anything that lives to the end), and Qt's
// standard paths are in test mode. Widgets run on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// The temporary home, removed after everything else at exit: the shared user defaults write
// what is pending as they are destroyed, after main has returned, and would make the folder
// again. Kept in a plain array, which no destructor takes away before it is used.
char g_home[4096];

void removeHome()
{
    if (!g_home[0])
        return;
    std::error_code error;
    // A test may leave a folder it made read-only to see a write fail.
    for (auto it = std::filesystem::recursive_directory_iterator(g_home, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->is_directory(error))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(g_home, error);
}

// A death test runs in a copy of the program started by the test that expects it; the copy
// ends without running its exit handlers, so it keeps to the home of the test that started it.
bool isDeathTestChild(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i)
        if (std::strstr(argv[i], "internal_run_death_test"))
            return true;
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    if (isDeathTestChild(argc, argv)) {
        QStandardPaths::setTestModeEnabled(true);
        testing::InitGoogleTest(&argc, argv);
        QApplication application(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Quillory"));
        QApplication::setOrganizationDomain(QStringLiteral("quillory.org"));
        return RUN_ALL_TESTS();
    }
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/quillory-test-XXXXXX"));
    if (!home.isValid()) {
        fprintf(stderr, "cannot make a temporary home folder: %s\n", qPrintable(home.errorString()));
        return 2;
    }
    const QString root = home.path();
    const QByteArray rootPath = QFile::encodeName(root);
    if (size_t(rootPath.size()) >= sizeof g_home) {
        fprintf(stderr, "the temporary home folder's path is too long: %s\n", rootPath.constData());
        return 2;
    }
    // Registered before anything that lives to the end of the run is made, so run after it.
    home.setAutoRemove(false);
    std::memcpy(g_home, rootPath.constData(), size_t(rootPath.size()) + 1);
    std::atexit(removeHome);
    const struct {
        const char* variable;
        const char* folder;
    } folders[] = {
        {"HOME", ""},
        {"XDG_CONFIG_HOME", "/.config"},
        {"XDG_DATA_HOME", "/.local/share"},
        {"XDG_CACHE_HOME", "/.cache"},
        {"XDG_STATE_HOME", "/.local/state"},
        {"XDG_RUNTIME_DIR", "/.runtime"},
    };
    for (const auto& f : folders) {
        const QString path = root + QString::fromLatin1(f.folder);
        QDir().mkpath(path);
        qputenv(f.variable, path.toLocal8Bit());
    }
    QFile::setPermissions(root + QStringLiteral("/.runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_DATA_DIRS", QByteArray("/usr/local/share:/usr/share"));
    // The resources are the ones the build placed beside the test program, never a folder of
    // the developer's own.
    qunsetenv("QUILLORY_RESOURCES");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QStandardPaths::setTestModeEnabled(true);
    testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillory"));
    QApplication::setOrganizationDomain(QStringLiteral("quillory.org"));
    return RUN_ALL_TESTS();
}
