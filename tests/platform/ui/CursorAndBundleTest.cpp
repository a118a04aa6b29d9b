/*
 * Tests for cursors and bundles. The cursor tests check custom hot spots, the standard shapes, and
 * how set and push/pop layer onto the application's override cursor. The bundle fixture builds a
 * resources folder under the test home folder, with textures, an info list, an English
 * localization folder and a file reachable only through hostile names. The bundle tests then look
 * resources up by name, type and subfolder, and translate keys through tables with fallbacks.
 */
#include "platform/ui/Bundle.h"
#include "platform/ui/Cursor.h"

#include "platform/foundation/PropertyList.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>

using namespace pf;

// The hot spot is kept exactly as given, measured from the image's top-left corner.
TEST(CursorImages, HotSpotCountsFromTheImagesTopLeft)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::black);
    const Cursor dropper(image, QPointF(2, 26));
    EXPECT_EQ(dropper.hotSpot(), QPointF(2, 26));
    EXPECT_EQ(Cursor::crosshair().qCursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(Cursor::closedHand().qCursor().shape(), Qt::ClosedHandCursor);
}

// A pushed cursor stays on top of a set one; after the last pop the set cursor shows, and
// clearSetCursor removes the override altogether, leaving the arrow as current.
TEST(CursorStack, SetHoldsUntilTheNextUpdateAndPushesStackAboveIt)
{
    Cursor::crosshair().set();
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
    Cursor::openHand().push();
    EXPECT_EQ(Cursor::current().qCursor().shape(), Qt::OpenHandCursor);
    Cursor::closedHand().set(); // waits below the pushed cursor
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::OpenHandCursor);
    Cursor::pop();
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ClosedHandCursor);
    Cursor::pop(); // unbalanced: ignored
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ClosedHandCursor);
    Cursor::clearSetCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Cursor::current().qCursor().shape(), Qt::ArrowCursor);
}

class BundleResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The bundle is rooted at bundle/Resources inside the test support's home folder.
        root = QDir(quillory::test::homeFolder()).filePath("bundle/Resources");
        QDir().mkpath(root + "/Background_Textures");
        QDir().mkpath(root + "/en.lproj");
        write("Background_Textures/paper.png", "png");
        write("Background_Textures/linen.png", "png");
        write("Background_Textures/notes.txt", "txt");
        write("Quillory_defaults.plist", "x");
        // secret sits in the Resources folder itself, so "../Resources/secret" would land back
        // inside it; the lookup has to refuse any name with .. rather than only paths that end up
        // outside.
        write("secret", "outside");
        PropertyList::write(QVariantMap{{"CFBundleIdentifier", "org.quillory.Test"}, {"CFBundleVersion", "42"}},
                            root + "/Info.plist", PropertyListFormat::XML);
        PropertyList::write(QVariantMap{{"Delete", "Remove"}}, root + "/en.lproj/Localizable.plist",
                            PropertyListFormat::XML);
        PropertyList::write(QVariantMap{{"Pen", "Pen Tool"}}, root + "/en.lproj/localized_tool_names.plist",
                            PropertyListFormat::XML);
        write("en.lproj/Only English.txt", "e");
        // A truncated property list, for the damaged-table case.
        write("en.lproj/broken.plist", "<plist><dict><key>");
    }
    // Errors from open and write are not checked; the folders made in SetUp must already exist.
    void write(const QString& relative, const QByteArray& bytes)
    {
        QFile file(root + "/" + relative);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    QString root;
};

// A type may be given separately or as part of the name, and files in en.lproj are found without
// naming that folder. pathsForResourcesOfType returns matching files sorted by name, linen before
// paper, and leaves notes.txt out.
TEST_F(BundleResources, FindsResourcesByNameTypeAndFolder)
{
    Bundle bundle(root);
    EXPECT_EQ(bundle.pathForResource("Quillory_defaults", "plist"), root + "/Quillory_defaults.plist");
    EXPECT_EQ(bundle.pathForResource("Quillory_defaults.plist", {}), root + "/Quillory_defaults.plist");
    EXPECT_EQ(bundle.pathForResource("paper", "png", "Background_Textures"), root + "/Background_Textures/paper.png");
    EXPECT_EQ(bundle.pathForResource("Only English", "txt"), root + "/en.lproj/Only English.txt");
    EXPECT_TRUE(bundle.pathForResource("nothing", "png").isEmpty());
    EXPECT_EQ(bundle.pathsForResourcesOfType("png", "Background_Textures"),
              (QStringList{root + "/Background_Textures/linen.png", root + "/Background_Textures/paper.png"}));
    EXPECT_EQ(bundle.bundleIdentifier(), "org.quillory.Test");
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleVersion"), QVariant("42"));
    // Names that would leave the folder find nothing.
    for (const QString& hostile : {QString("../Resources/secret"), QString("/etc/passwd"), QString("a/../../x")})
        EXPECT_TRUE(bundle.pathForResource(hostile, {}).isEmpty()) << hostile.toStdString();
    EXPECT_TRUE(bundle.pathForResource("paper", "png", "..").isEmpty());
    EXPECT_TRUE(bundle.pathsForResourcesOfType("png", "../..").isEmpty());
}

// Lookup order is the named table (Localizable when none is named), then the given default, then
// the key itself. A table name containing .. is not followed, and a bundle at a missing path still
// reports a fixed default identifier.
TEST_F(BundleResources, LocalizedStringsFallBackToTheGivenValueThenTheKey)
{
    Bundle bundle(root);
    EXPECT_EQ(bundle.localizedString("Delete"), "Remove");
    EXPECT_EQ(bundle.localizedString("Pen", {}, "localized_tool_names"), "Pen Tool");
    EXPECT_EQ(bundle.localizedString("Pen"), "Pen"); // not in the default table
    EXPECT_EQ(bundle.localizedString("Missing", "Default"), "Default");
    EXPECT_EQ(bundle.localizedString("Missing", {}, "broken"), "Missing"); // a damaged table reads as empty
    EXPECT_EQ(bundle.localizedString("x", {}, "../Info"), "x");
    EXPECT_EQ(Bundle("/nonexistent").bundleIdentifier(), "org.quillory.Quillory");
}
