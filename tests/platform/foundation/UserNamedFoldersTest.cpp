/*
 * Checks how UserNamedFolders turns a path typed relative to a working folder into a named folder,
 * and how noted folders group a folder under the widest noted tree that holds it.
 * folderOfTypedPath depends only on its two arguments. addFolderOfTypedPath resolves against the
 * process's current folder into a shared noted set, so the second test clears that set before and
 * after use.
 */
#include "platform/foundation/UserNamedFolders.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using pf::UserNamedFolders;

TEST(UserNamedFolders, ATypedPathNamesTheWorkingFolderRaisedByItsLeadingParents)
{
    struct Case {
        const char* typed;
        const char* working;
        const char* named;
    };
    // Leading .. parts raise the named folder, after inner pairs such as art/.. cancel, but never
    // above the root. An absolute path inside the working folder names the working folder, and one
    // outside names its own folder; only whole path parts count, so /w/xy is not inside /w/x.
    const Case cases[] = {
        {"picture.svg", "/w/x", "/w/x"},
        {"art/picture.svg", "/w/x", "/w/x"},
        {"../picture.svg", "/w/x", "/w"},
        {"../../shared/tests/a/picture.svg", "/w/x/y", "/w"},
        {"art/../../picture.svg", "/w/x", "/w"}, // "art/.." cancels out first
        {"./../picture.svg", "/w/x", "/w"},
        {"../../../../picture.svg", "/w", "/"}, // no higher than the root
        {"/abs/place/picture.svg", "/w/x", "/abs/place"}, // outside the working folder: its own folder
        {"/w/x/art/picture.svg", "/w/x", "/w/x"}, // inside it: the working folder
        {"/w/xy/picture.svg", "/w/x", "/w/xy"},
        {"/w/x/../y/picture.svg", "/w/x", "/w/y"},
        {"", "/w/x", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(UserNamedFolders::folderOfTypedPath(QString::fromLatin1(c.typed), QString::fromLatin1(c.working)),
                  QString::fromLatin1(c.named));
    }
}

TEST(UserNamedFolders, TheWidestNotedTreeHoldingAFolderIsItsTree)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Canonical form, from which every expected result is built.
    const QString top = QDir(root.path()).canonicalPath();
    ASSERT_TRUE(QDir(top).mkpath(QStringLiteral("a/b/c")));
    ASSERT_TRUE(QDir(top).mkpath(QStringLiteral("a-sibling")));
    const QString previous = QDir::currentPath();
    UserNamedFolders::clear();

    // Nothing noted: a folder is its own tree.
    EXPECT_EQ(UserNamedFolders::treeHolding(top + QStringLiteral("/a/b/c")), top + QStringLiteral("/a/b/c"));

    // addFolderOfTypedPath resolves against the current folder, so it is moved into a/b and
    // restored right after.
    ASSERT_TRUE(QDir::setCurrent(top + QStringLiteral("/a/b")));
    UserNamedFolders::addFolderOfTypedPath(QStringLiteral("c/picture.svg")); // names a/b
    UserNamedFolders::addFolderOfTypedPath(QStringLiteral("../picture.svg")); // names a
    ASSERT_TRUE(QDir::setCurrent(previous));

    // With a and a/b noted, the widest noted folder holding a/b/c is a.
    EXPECT_EQ(UserNamedFolders::treeHolding(top + QStringLiteral("/a/b/c")), top + QStringLiteral("/a"));
    EXPECT_EQ(UserNamedFolders::treeHolding(top + QStringLiteral("/a")), top + QStringLiteral("/a"));
    // A folder whose name only begins like a noted one is not in its tree.
    EXPECT_EQ(UserNamedFolders::treeHolding(top + QStringLiteral("/a-sibling")), top + QStringLiteral("/a-sibling"));
    EXPECT_EQ(UserNamedFolders::treeHolding(top), top);
    // A folder that does not exist gives an empty string, not itself.
    EXPECT_TRUE(UserNamedFolders::treeHolding(top + QStringLiteral("/missing")).isEmpty());
    // Clearing brings back the nothing-noted behaviour and leaves no shared state for other tests.
    UserNamedFolders::clear();
    EXPECT_EQ(UserNamedFolders::treeHolding(top + QStringLiteral("/a/b/c")), top + QStringLiteral("/a/b/c"));
}

} // namespace
