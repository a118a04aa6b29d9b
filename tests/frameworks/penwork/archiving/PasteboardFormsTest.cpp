/*
 * Checks that drawable objects, styles and single renderers each survive a trip through a
 * pasteboard, and that reading an empty or wrongly filled pasteboard gives nothing. Each test gets
 * its own named pasteboard from freshPasteboard. Drawables and renderers come back as new,
 * detached objects. Styles are written twice, as an archive and as their unique key. Within the
 * process the key finds the live style again, and the archive is read once the style behind the
 * key has gone.
 */
#include "ArchivingTestSupport.h"

#include "frameworks/penwork/archiving/PWDrawableObjectPasteboard.h"
#include "frameworks/penwork/archiving/PWRasterizerPasteboard.h"
#include "frameworks/penwork/archiving/PWStylePasteboard.h"
#include "frameworks/penwork/styles/PWFill.h"
#include "frameworks/penwork/styles/PWStroke.h"
#include "platform/ui/Pasteboard.h"

#include <gtest/gtest.h>

using namespace archivingtest;

namespace {

// Bumps a process-wide counter on every call, so the first call asks for pw-output-test-1, the
// second for pw-output-test-2, and no two tests use the same name.
pf::Ref<pf::Pasteboard> freshPasteboard()
{
    static int serial = 0;
    return pf::Pasteboard::withName(QStringLiteral("pw-output-test-%1").arg(++serial));
}

} // namespace

TEST(PWOutPasteboard, DrawablesComeBackAsNewObjectsWithTheirStyles)
{
    const auto layerObjects = everyObjectKind();
    const auto pasteboard = freshPasteboard();
    // Writing the objects declares one type only: the test expects the drawable type alone.
    ASSERT_TRUE(PWDrawableObjectPasteboard::writeObjects(layerObjects, *pasteboard));
    EXPECT_EQ(pasteboard->types(), QStringList{kPWDrawableObjectPasteboardType});

    const auto read = PWDrawableObjectPasteboard::nativeObjectsFromPasteboard(*pasteboard);
    ASSERT_EQ(read.size(), layerObjects.size());
    for (qsizetype i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(layerObjects[i]->className().toStdString());
        // The pointers must differ, because reading builds new objects instead of handing back the
        // written ones.
        EXPECT_NE(read[i], layerObjects[i]);
        EXPECT_EQ(read[i]->className(), layerObjects[i]->className());
        EXPECT_EQ(read[i]->bounds(), layerObjects[i]->bounds());
        // Read objects belong to no layer until a caller adds them to one.
        EXPECT_EQ(read[i]->container(), nullptr);
    }
    ASSERT_TRUE(read[0]->style());
    EXPECT_TRUE(read[0]->style()->isEqualToStyle(layerObjects[0]->style().get()));
    // The first two read objects must hold one and the same style object, not two equal copies.
    EXPECT_EQ(read[0]->style(), read[1]->style());
}

TEST(PWOutPasteboard, DrawablesFromEmptyOrDamagedPasteboardsAreNone)
{
    const auto pasteboard = freshPasteboard();
    EXPECT_TRUE(PWDrawableObjectPasteboard::nativeObjectsFromPasteboard(*pasteboard).isEmpty());
    // An empty list writes nothing and reports failure.
    EXPECT_FALSE(PWDrawableObjectPasteboard::writeObjects({}, *pasteboard));
    pasteboard->declareTypes({kPWDrawableObjectPasteboardType});
    // The bytes open like an archive but go on with junk; reading them must give no objects
    // instead of failing hard.
    pasteboard->setData(QByteArray("bplist00 and then nothing sensible"), kPWDrawableObjectPasteboardType);
    EXPECT_TRUE(PWDrawableObjectPasteboard::nativeObjectsFromPasteboard(*pasteboard).isEmpty());
    // An archive of something else holds no drawables.
    PWRasterizerPasteboard::copyToPasteboard(PWFill::fillWithColour(pf::Color::red()), *pasteboard);
    // A well-formed archive of a renderer, put under the drawable type, is the wrong kind of
    // object and still yields no drawables.
    pasteboard->setData(pasteboard->dataForType(kPWRasterizerPasteboardType), kPWDrawableObjectPasteboardType);
    EXPECT_TRUE(PWDrawableObjectPasteboard::nativeObjectsFromPasteboard(*pasteboard).isEmpty());
}

TEST(PWOutPasteboard, StyleKeyFindsTheSameStyleInThisProcess)
{
    const pf::Ref<PWStyle> style = redStyle();
    const auto pasteboard = freshPasteboard();
    ASSERT_TRUE(PWStylePasteboard::copyToPasteboard(style, *pasteboard));
    // Copying a style declares two types in this order: the archived style, then its key.
    EXPECT_EQ(pasteboard->types(), (QStringList{kPWStylePasteboardType, kPWStyleKeyPasteboardType}));
    EXPECT_EQ(pasteboard->stringForType(kPWStyleKeyPasteboardType), style->uniqueKey());
    // In this process the key resolves to the very style that was copied, so identity is expected
    // and not just equality.
    EXPECT_EQ(PWStylePasteboard::styleFromPasteboard(*pasteboard), style);
}

TEST(PWOutPasteboard, ArchivedStyleIsReadWhenTheKeyIsUnknown)
{
    const auto source = freshPasteboard();
    QString key;
    {
        // This scope holds the only reference the test keeps, so once it closes the key may name a
        // style that no longer exists.
        const pf::Ref<PWStyle> gone = redStyle();
        key = gone->uniqueKey();
        PWStylePasteboard::copyToPasteboard(gone, *source);
    }
    // The style itself is gone: the archived form stands in, with the same look and key.
    const pf::Ref<PWStyle> read = PWStylePasteboard::styleFromPasteboard(*source);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->uniqueKey(), key);
    EXPECT_TRUE(read->isEqualToStyle(redStyle().get()));
    // The archived copy keeps the style's name as well as its look.
    EXPECT_EQ(read->name(), QStringLiteral("Red"));

    const auto keyOnly = freshPasteboard();
    keyOnly->declareTypes({kPWStyleKeyPasteboardType});
    keyOnly->setString(key, kPWStyleKeyPasteboardType);
    // A key on its own can no longer be resolved once its style is gone, and an empty pasteboard
    // gives nothing either.
    EXPECT_FALSE(PWStylePasteboard::styleFromPasteboard(*keyOnly));
    EXPECT_FALSE(PWStylePasteboard::styleFromPasteboard(*freshPasteboard()));
}

TEST(PWOutPasteboard, RenderersComeBackAsIndependentCopies)
{
    auto stroke = std::make_shared<PWStroke>();
    stroke->setWidth(4.5);
    const pf::Ref<PWStyle> owner = redStyle();
    // Giving the stroke an owner lets the test show that the copy read back is not attached to it.
    owner->addRenderer(stroke);
    const auto pasteboard = freshPasteboard();
    ASSERT_TRUE(PWRasterizerPasteboard::copyToPasteboard(stroke, *pasteboard));
    const auto read =
        std::dynamic_pointer_cast<PWStroke>(PWRasterizerPasteboard::rasterizerFromPasteboard(*pasteboard));
    ASSERT_TRUE(read);
    EXPECT_NE(read, stroke);
    EXPECT_DOUBLE_EQ(read->width(), 4.5);
    EXPECT_EQ(read->container(), nullptr);
    EXPECT_FALSE(PWRasterizerPasteboard::rasterizerFromPasteboard(*freshPasteboard()));
}
