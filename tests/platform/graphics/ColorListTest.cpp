/*
 * Tests for ColorList: a list is filled, written to a file, read back and compared, damaged or
 * missing files are refused, built-in lists are found by name, and ColorSpace objects survive
 * archiving and set the image writer's colour model. The fixture gives each test its own temporary
 * directory, and all file paths are built inside it. Lists are built with setColor and
 * insertColor, saved with writeToFile, and loaded again with fromFile. Each ColorList check
 * depends on that write-then-read order, and both calls report failure through a pf::Error.
 */
#include "platform/graphics/ColorList.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/graphics/ColorSpace.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using pf::Color;
using pf::ColorList;

// QTemporaryDir deletes its directory when the fixture is destroyed, so files written in one test
// never reach the next.
struct ColorListTest : ::testing::Test {
    QTemporaryDir dir;
    // Joins a bare file name onto the temporary directory; every file the tests use goes through
    // this.
    QString path(const QString& name) const { return dir.filePath(name); }
    // Writes raw bytes, truncating any earlier file of the same name, so damaged content can be
    // planted without using ColorList.
    void write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        // An ASSERT in a void helper returns only from the helper, so a failed open records a
        // failure but the calling test keeps running.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

// Key order is insertion order. After Zed and Alpha the keys are [Zed, Alpha], inserting Middle at
// index 1 gives [Zed, Middle, Alpha], and setting Zed again changes only its colour, not its
// place.
TEST_F(ColorListTest, WrittenListsReadBackInOrder)
{
    ColorList list(QStringLiteral("Selection Colors"));
    list.setColor(Color(1, 0, 0), QStringLiteral("Zed"));
    list.setColor(Color(0.1, 0.2, 0.3, 0.4), QStringLiteral("Alpha"));
    list.insertColor(Color::blue(), QStringLiteral("Middle"), 1);
    list.setColor(Color::green(), QStringLiteral("Zed")); // replaced in place
    pf::Error error;
    // The streamed description is printed only if the write fails.
    ASSERT_TRUE(list.writeToFile(path(QStringLiteral("Selection Colors.clr")), &error))
        << error.description().toStdString();

    // An empty name asks fromFile to take the list's name from the file itself.
    auto read = ColorList::fromFile(QString(), path(QStringLiteral("Selection Colors.clr")), &error);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name(), QStringLiteral("Selection Colors"));
    EXPECT_EQ(read->allKeys(), (QStringList{QStringLiteral("Zed"), QStringLiteral("Middle"), QStringLiteral("Alpha")}));
    EXPECT_EQ(read->colorWithKey(QStringLiteral("Zed")), Color::green());
    EXPECT_EQ(read->colorWithKey(QStringLiteral("Alpha")), Color(0.1, 0.2, 0.3, 0.4));
    // A key that is not in the list answers an invalid Color, not an exception.
    EXPECT_FALSE(read->colorWithKey(QStringLiteral("None")).isValid());
    // A non-empty name passed to fromFile overrides the name stored in the file.
    EXPECT_EQ(ColorList::fromFile(QStringLiteral("Other"), path(QStringLiteral("Selection Colors.clr")))->name(),
              QStringLiteral("Other"));
}

TEST_F(ColorListTest, NamesAndKeysWithControlCharactersAreWrittenInTheBinaryForm)
{
    // XML cannot carry them; such a list was read from a file and then could not be saved.
    const QString name = QStringLiteral("Bell\aList");
    // Both a tab and a raw control character are used, so the round trip has to keep them in the
    // name and in the key.
    const QString key = QStringLiteral("Tab\tand\x01start");
    ColorList list(name);
    list.setColor(Color(0.25, 0.5, 0.75), key);
    pf::Error error;
    ASSERT_TRUE(list.writeToFile(path(QStringLiteral("control.clr")), &error)) << error.description().toStdString();
    const auto read = ColorList::fromFile(QString(), path(QStringLiteral("control.clr")), &error);
    ASSERT_TRUE(read) << error.description().toStdString();
    EXPECT_EQ(read->name(), name);
    EXPECT_EQ(read->allKeys(), QStringList{key});
    EXPECT_EQ(read->colorWithKey(key), Color(0.25, 0.5, 0.75));
}

TEST_F(ColorListTest, DamagedFilesAreRefusedAndLeaveTheOldFile)
{
    // A valid prologue with the expected Format and Version entries; most damaged cases append to
    // it, so only the part after it is at fault.
    const QByteArray head = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                            "<key>Format</key><string>pf.colorlist</string><key>Version</key><integer>1</integer>";
    // Every case must fail as corrupt: bytes that are not a property list, a different Format, no
    // Colors entry, a component above 1 (1.5), three components instead of four, and the same key
    // given twice.
    const std::pair<const char*, QByteArray> damaged[] = {
        {"not a property list", "garbage"},
        {"another format",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Format</key><string>x</string></dict></plist>"},
        {"no colours", head + "</dict></plist>"},
        {"component out of range",
         head
             + "<key>Colors</key><array><dict><key>Key</key><string>A</string><key>Color</key>"
               "<array><real>1.5</real><real>0</real><real>0</real><real>1</real></array></dict></array></dict></plist>"},
        {"three components",
         head
             + "<key>Colors</key><array><dict><key>Key</key><string>A</string><key>Color</key>"
               "<array><real>1</real><real>0</real><real>0</real></array></dict></array></dict></plist>"},
        {"repeated key",
         head
             + "<key>Colors</key><array>"
               "<dict><key>Key</key><string>A</string><key>Color</key><array><real>1</real><real>0</real><real>0</real><real>1</real></array></dict>"
               "<dict><key>Key</key><string>A</string><key>Color</key><array><real>0</real><real>0</real><real>0</real><real>1</real></array></dict>"
               "</array></dict></plist>"},
    };
    // Every case reuses bad.clr, and write truncates it first, so no bytes from the case before
    // remain.
    for (const auto& [what, bytes] : damaged) {
        // Labels any failure with the case's description, because the loop body is the same for
        // every case.
        SCOPED_TRACE(what);
        write(QStringLiteral("bad.clr"), bytes);
        pf::Error error;
        EXPECT_FALSE(ColorList::fromFile(QString(), path(QStringLiteral("bad.clr")), &error));
        EXPECT_EQ(error.code(), pf::kErrorFileReadCorrupt);
    }
    // For a file that does not exist, only a set error is required; the code need not be
    // kFileReadCorrupt.
    pf::Error missing;
    EXPECT_FALSE(ColorList::fromFile(QString(), path(QStringLiteral("missing.clr")), &missing));
    EXPECT_FALSE(missing.isNull());

    // A write that cannot happen (the name is taken by a folder) leaves what was there.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("kept.clr")));
    // A file inside the folder gives something to check after the failed write.
    write(QStringLiteral("kept.clr/inside"), "old");
    ColorList list(QStringLiteral("L"));
    list.setColor(Color::red(), QStringLiteral("R"));
    pf::Error error;
    // The target path is a directory, so the write must fail and report an error.
    EXPECT_FALSE(list.writeToFile(path(QStringLiteral("kept.clr")), &error));
    EXPECT_FALSE(error.isNull());
    // Its content must still be "old", so the failed write did not replace or clear the folder.
    QFile kept(path(QStringLiteral("kept.clr/inside")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
}

TEST_F(ColorListTest, BuiltInListsByName)
{
    // The result is dereferenced without a check, so this line also requires that the Web Safe
    // list exists.
    EXPECT_EQ(ColorList::named(QStringLiteral("Web Safe Colors"))->allKeys().size(), 216);
    auto crayons = ColorList::named(QStringLiteral("Crayons"));
    ASSERT_TRUE(crayons);
    EXPECT_EQ(crayons->allKeys().size(), 48);
    EXPECT_EQ(crayons->colorWithKey(QStringLiteral("Maraschino")), Color::red());
    // An unknown name answers a null pointer instead of an empty list.
    EXPECT_FALSE(ColorList::named(QStringLiteral("Nothing")));
}

// For each colour model, every available space must report that model and its matching image
// model, have a localized name, and come back equal after an archive round trip.
TEST(ColorSpaceTest, ArchivesAndMapsOntoTheWritersModels)
{
    const std::pair<pf::ColorSpaceModel, pf::ImageColorModel> models[] = {
        {pf::RGBColorSpaceModel, pf::ImageColorModel::RGB},
        {pf::GrayColorSpaceModel, pf::ImageColorModel::Gray},
        {pf::CMYKColorSpaceModel, pf::ImageColorModel::CMYK},
    };
    for (const auto& [model, imageModel] : models) {
        const auto spaces = pf::ColorSpace::availableColorSpaces(model);
        ASSERT_FALSE(spaces.isEmpty());
        for (const auto& space : spaces) {
            SCOPED_TRACE(space->identifier().toStdString());
            EXPECT_EQ(space->colorSpaceModel(), model);
            EXPECT_EQ(space->imageColorModel(), imageModel);
            EXPECT_FALSE(space->localizedName().isEmpty());
            auto decoded = pf::KeyedUnarchiver::unarchiveObject(pf::KeyedArchiver::archivedData(space));
            ASSERT_TRUE(decoded);
            EXPECT_TRUE(decoded->isEqual(space.get()));
            // The other space is chosen from a different model (generic gray for RGB spaces, sRGB
            // for the rest), so it must never compare equal to the decoded space.
            EXPECT_FALSE(decoded->isEqual(model == pf::RGBColorSpaceModel ? pf::ColorSpace::genericGray().get()
                                                                          : pf::ColorSpace::sRGB().get()));
        }
    }
    // An unknown identifier answers null.
    EXPECT_FALSE(pf::ColorSpace::withIdentifier(QStringLiteral("Unknown")));

    pf::ImageWriteOptions options;
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The returned image is discarded; this call is checked only for setting options.colorModel to
    // CMYK.
    pf::ColorSpace::genericCMYK()->prepareForWriting(image, &options);
    EXPECT_EQ(options.colorModel, pf::ImageColorModel::CMYK);
    // The same options object is reused, so the later RGB check also shows that each call
    // overwrites colorModel.
    const QImage adobe =
        pf::ColorSpace::withIdentifier(QStringLiteral("AdobeRGB1998"))->prepareForWriting(image, &options);
    // The returned image carries the Adobe RGB colour space, so the pixels are tagged for the
    // writer and not just the options.
    EXPECT_EQ(adobe.colorSpace(), QColorSpace(QColorSpace::AdobeRgb));
    EXPECT_EQ(options.colorModel, pf::ImageColorModel::RGB);
}

} // namespace
