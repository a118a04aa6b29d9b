// Dash patterns: limits, validity, applying to paths, the saved dashes file.
#include <gtest/gtest.h>

#include "frameworks/penwork/styles/PWStrokeDash.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/graphics/BezierPath.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

namespace {

// Keeps the process-wide list of saved dashes as it was.
struct RegisteredDashesGuard {
    // The copy is taken as a member initialiser, so it is made before the constructor body empties
    // the registry; with the order reversed the guard would save, and later restore, an empty
    // list.
    QList<pf::Ref<PWStrokeDash>> saved = PWStrokeDash::registeredDashes();
    // Each test then starts from an empty registry, so sizes and positions it checks depend only
    // on what that test registers.
    RegisteredDashesGuard() { PWStrokeDash::removeAllRegisteredDashes(); }
    ~RegisteredDashesGuard()
    {
        // Emptying first and then registering each saved dash in turn brings back both the entries
        // and their order, whatever the test left in the registry.
        PWStrokeDash::removeAllRegisteredDashes();
        for (const auto& dash : saved)
            PWStrokeDash::registerDash(dash);
    }
};

TEST(StylesStrokeDash, PatternIsLimitedToEightAndInvalidOnesRefused)
{
    const double ten[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Ten values are offered; the dash keeps the first eight, 1 to 8, and drops 9 and 10.
    auto dash = PWStrokeDash::dashWithPattern(ten, 10);
    ASSERT_TRUE(dash);
    EXPECT_EQ(dash->count(), 8);
    double buffer[PWStrokeDash::kMaxCount] = {};
    // getDashPattern writes into the caller's buffer, which must hold kMaxCount values, and
    // returns how many it wrote.
    EXPECT_EQ(dash->getDashPattern(buffer), 8);
    EXPECT_EQ(buffer[7], 8.0);
    // The length is the sum of the kept values only: 1+2+3+4+5+6+7+8 = 36.
    EXPECT_EQ(dash->length(), 36.0);
    // An index at or past the count reads as 0 rather than beyond the pattern.
    EXPECT_EQ(dash->lengthAtIndex(8), 0.0);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A negative entry, a NaN and an infinity: each must be refused.
    const QList<QList<double>> refused = {{1, -1}, {nan, 2}, {std::numeric_limits<double>::infinity()}};
    for (const QList<double>& pattern : refused) {
        // A refused pattern leaves the earlier one in place, which is why the count is still eight
        // after every attempt.
        EXPECT_FALSE(dash->setDashPattern(pattern));
        EXPECT_EQ(dash->count(), 8);
    }
    EXPECT_FALSE(dash->setDashPattern({1, 2}, 3)); // more than given
    // A negative count is refused in the same way.
    EXPECT_FALSE(dash->setDashPattern({1, 2}, -1));
    EXPECT_EQ(PWStrokeDash::dashWithPattern({0, 0}, 2), nullptr); // no length: not a dash
    // An empty pattern gives no dash either.
    EXPECT_EQ(PWStrokeDash::dashWithPattern({}, 0), nullptr);

    // Stored but not valid: an editor may pass through zeroes.
    EXPECT_TRUE(dash->setDashPattern({0.0, 0.0}));
    // setDashPattern stores the all-zero pattern, but isValid reports it unusable because its
    // length is 0.
    EXPECT_FALSE(dash->isValid());
    // A NaN phase is not kept: the phase reads back as 0, not NaN.
    dash->setPhase(nan);
    EXPECT_EQ(dash->phase(), 0.0);
}

TEST(StylesStrokeDash, AppliesToPathsScaledOrNot)
{
    // With scaling on, applyToPath multiplies pattern and phase by the path's line width: {2, 1}
    // at width 4 gives {8, 4}, and phase 1 gives 4.
    auto dash = PWStrokeDash::dashWithPattern({2, 1}, 2);
    dash->setPhase(1.0);
    pf::BezierPath path;
    path.setLineWidth(4.0);
    dash->applyToPath(path);
    EXPECT_EQ(path.dashPattern(), (QList<double>{8, 4}));
    EXPECT_EQ(path.dashPhase(), 4.0);
    // With scaling off, the same dash hands the path its raw pattern {2, 1}.
    dash->setScalesToLineWidth(false);
    dash->applyToPath(path);
    EXPECT_EQ(path.dashPattern(), (QList<double>{2, 1}));
    // A single zero has no length; applying it clears the path's pattern, so the path would draw
    // solid.
    dash->setDashPattern({0.0});
    dash->applyToPath(path);
    EXPECT_TRUE(path.dashPattern().isEmpty());

    auto other = PWStrokeDash::dashWithPattern({2, 1}, 2);
    // dash is now {0} and unscaled, so it no longer matches a fresh {2, 1}.
    EXPECT_FALSE(other->isEqualToDash(dash.get()));
    // copy returns the base type; the cast is needed to reach isEqualToDash.
    auto copied = std::static_pointer_cast<PWStrokeDash>(other->copy());
    EXPECT_TRUE(copied->isEqualToDash(other.get()));
    // The editing flag is not part of equality: the copy still equals other.
    copied->setIsBeingEdited(true);
    EXPECT_TRUE(copied->isEqualToDash(other.get()));

    // other still scales to the line width, so at width 3 the pattern {2, 1} becomes 6 on and 3
    // off. Pixel 2 falls in the first mark, and pixel 7 falls in the gap at 6 to 9.
    const QImage swatch = other->dashSwatchImageWithSize(QSizeF(64, 20), 3.0);
    ASSERT_EQ(swatch.size(), QSize(64, 20));
    EXPECT_GT(swatch.pixelColor(2, 10).alpha(), 200); // first mark: 6 long
    EXPECT_EQ(swatch.pixelColor(7, 10).alpha(), 0); // then a gap of 3
    // A ten-million-point swatch is refused with a null image rather than drawn.
    EXPECT_TRUE(other->dashSwatchImageWithSize(QSizeF(1e7, 1e7), 3.0).isNull());
}

TEST(StylesStrokeDash, RegisteredDashesRoundTripThroughTheFile)
{
    RegisteredDashesGuard guard;
    QTemporaryDir folder;
    // The file name has a space in it, so saving and reading also run through such a path.
    const QString path = folder.filePath("Saved Dashes.dashes");
    auto dotted = PWStrokeDash::dashWithPattern({1, 3}, 2);
    dotted->setPhase(0.5);
    dotted->setScalesToLineWidth(false);
    EXPECT_TRUE(PWStrokeDash::registerDash(dotted, "Dotted"));
    // With no name argument, the default dash is registered unnamed.
    EXPECT_TRUE(PWStrokeDash::registerDash(PWStrokeDash::defaultDash()));
    // A null dash is refused and registers nothing, which is why exactly two dashes come back.
    EXPECT_FALSE(PWStrokeDash::registerDash(nullptr));
    dotted->setPhase(2.0); // the registry kept its own copy
    pf::Error error;
    // The error's description is printed only when the write fails.
    ASSERT_TRUE(PWStrokeDash::writeRegisteredDashesToFile(path, true, &error)) << error.description().toStdString();

    // Emptying the registry before reading shows that whatever comes back was read from the file.
    PWStrokeDash::removeAllRegisteredDashes();
    ASSERT_TRUE(PWStrokeDash::restoreRegisteredDashesFromFile(path, &error));
    const auto restored = PWStrokeDash::registeredDashes();
    // Registration order survives the file: dotted first, the default dash second.
    ASSERT_EQ(restored.size(), 2);
    EXPECT_EQ(restored.at(0)->pattern(), (QList<double>{1, 3}));
    EXPECT_EQ(restored.at(0)->phase(), 0.5);
    EXPECT_FALSE(restored.at(0)->scalesToLineWidth());
    EXPECT_TRUE(restored.at(1)->isEqualToDash(PWStrokeDash::defaultDash().get()));
}

TEST(StylesStrokeDash, MissingOrDamagedFilesLeaveTheListAsItWas)
{
    RegisteredDashesGuard guard;
    QTemporaryDir folder;
    // The registry holds one dash, so each failed read below can be checked by the count staying
    // at 1.
    PWStrokeDash::registerDash(PWStrokeDash::defaultDash());

    // A missing file is not treated as a failure: the call returns true, and the error argument
    // can be left out.
    EXPECT_TRUE(PWStrokeDash::restoreRegisteredDashesFromFile(folder.filePath("missing.dashes")));
    EXPECT_EQ(PWStrokeDash::registeredDashes().size(), 1);

    const QString damaged = folder.filePath("damaged.dashes");
    // These bytes do not form a readable list.
    ASSERT_TRUE(pf::writeDataAtomically("bplist00\xff\xfe garbage", damaged));
    pf::Error error;
    // An unreadable file makes the call return false and fill the error, without touching the
    // registry.
    EXPECT_FALSE(PWStrokeDash::restoreRegisteredDashesFromFile(damaged, &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_EQ(PWStrokeDash::registeredDashes().size(), 1);

    // A sound file with some bad entries keeps the good ones.
    const QString mixed = folder.filePath("mixed.dashes");
    // Of the four entries, only the first is a dictionary with a sound pattern. The negative
    // value, the pattern given as a string and the entry that is not a dictionary are skipped.
    const QByteArray plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array>"
                             "<dict><key>pattern</key><array><real>4</real><real>2</real></array></dict>"
                             "<dict><key>pattern</key><array><real>-4</real></array></dict>"
                             "<dict><key>pattern</key><string>nonsense</string></dict>"
                             "<string>not an entry</string>"
                             "</array></plist>";
    ASSERT_TRUE(pf::writeDataAtomically(plist, mixed));
    // A sound file replaces the list rather than adding to it: the default dash registered earlier
    // is gone, and only {4, 2} remains.
    ASSERT_TRUE(PWStrokeDash::restoreRegisteredDashesFromFile(mixed, &error));
    ASSERT_EQ(PWStrokeDash::registeredDashes().size(), 1);
    EXPECT_EQ(PWStrokeDash::registeredDashes().first()->pattern(), (QList<double>{4, 2}));

    // A write that cannot happen leaves the old file.
    EXPECT_FALSE(PWStrokeDash::writeRegisteredDashesToFile(folder.filePath("no/such/folder/x.dashes")));
}

} // namespace

// A name with a control character (a damaged or hand-made file) is read without it, so the
// dashes can still be saved afterwards.
TEST(StylesStrokeDash, ANameTheFileCannotStoreIsCleanedAsItIsRead)
{
    RegisteredDashesGuard guard;
    QTemporaryDir folder;
    const QString path = folder.filePath("Saved Dashes.dashes");
    // Apart from the control character in its name, this is a sound list of one dash.
    ASSERT_TRUE(pf::writeDataAtomically("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array>"
                                        "<dict><key>pattern</key><array><real>4</real><real>2</real></array>"
                                        "<key>name</key><string>Do&#4;tted</string></dict></array></plist>",
                                        path));
    PWStrokeDash::removeAllRegisteredDashes();
    pf::Error error;
    ASSERT_TRUE(PWStrokeDash::restoreRegisteredDashesFromFile(path, &error));
    ASSERT_EQ(PWStrokeDash::registeredDashes().size(), 1);
    // This write succeeds only because the name was read without the character the file cannot
    // store.
    EXPECT_TRUE(PWStrokeDash::writeRegisteredDashesToFile(folder.filePath("again.dashes"), true, &error))
        << error.description().toStdString();
}
