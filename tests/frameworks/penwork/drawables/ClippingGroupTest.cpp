/*
 * Clipping groups are checked in two ways: how one clipped pixel turns out under each clip kind,
 * and how a group keeps its clip shape through copying, archiving and moving. Each case in the
 * table is applied to one content pixel, whose alpha and green channel must both match the
 * expected value. The second test builds a group around one member and a smaller clip, then
 * follows that clip into a copy, an XML archive and the object read back from it.
 */
#include "frameworks/penwork/drawables/PWClippingGroup.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

TEST(ClippingGroup, ClipScalesEveryChannelByCoverageOrLuminance)
{
    // One clip pixel, the clip kind to apply, and the alpha that the 200-alpha content pixel
    // should keep afterwards.
    struct Case {
        QRgb clip;
        int kind;
        int expectedAlpha;
    };
    // Each expected value is 200 scaled by the clip's factor: coverage uses clip alpha and
    // luminance uses weighted colour. For example, half-white 128 gives 200 × 128/255 ≈ 100, and
    // green gives 200 × 0.715 ≈ 143.
    const Case cases[] = {
        {qRgba(0, 0, 0, 255), PWClippingGroup::ClipCoverage, 200},
        {qRgba(0, 0, 0, 0), PWClippingGroup::ClipCoverage, 0},
        {qRgba(0, 0, 0, 255), PWClippingGroup::ClipLuminance, 0},
        {qRgba(255, 255, 255, 255), PWClippingGroup::ClipLuminance, 200},
        // Premultiplied half-transparent white lets half through by luminance.
        {qRgba(128, 128, 128, 128), PWClippingGroup::ClipLuminance, 100},
        // Pure green counts by its weight in luminance, about 0.72.
        {qRgba(0, 255, 0, 255), PWClippingGroup::ClipLuminance, 143},
    };
    for (const Case& c : cases) {
        // A fresh 1×1 premultiplied pixel for every case, because applyClip changes content in
        // place.
        QImage content(1, 1, QImage::Format_ARGB32_Premultiplied);
        content.setPixel(0, 0, qRgba(0, 200, 0, 200));
        QImage clip(1, 1, QImage::Format_ARGB32_Premultiplied);
        clip.setPixel(0, 0, c.clip);
        PWClippingGroup::applyClip(content, clip, c.kind);
        // The tolerance of 1 allows for integer rounding when the channels are scaled.
        EXPECT_NEAR(qAlpha(content.pixel(0, 0)), c.expectedAlpha, 1) << c.kind << " " << std::hex << c.clip;
        // The content pixel is opaque-looking green premultiplied at 200, so green equals alpha
        // and must scale by the same factor.
        EXPECT_NEAR(qGreen(content.pixel(0, 0)), c.expectedAlpha, 1);
    }
}

TEST(ClippingGroup, CopiesAndArchivesItsClip)
{
    auto member = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 100, 100));
    auto clip = PWDrawableShape::drawableShapeWithRect(QRectF(10, 20, 30, 40));
    auto group = PWClippingGroup::clippingGroupWithObjects({member}, clip, PWClippingGroup::ClipLuminance);
    // Taking the clip makes the group its container.
    EXPECT_EQ(clip->container(), static_cast<PWDrawableContainer*>(group.get()));
    // The group's bounds follow the 30×40 clip rather than the 100×100 member.
    EXPECT_EQ(group->bounds().toRect(), clip->bounds().toRect());

    auto copy = std::dynamic_pointer_cast<PWClippingGroup>(group->copy());
    ASSERT_TRUE(copy && copy->clip());
    // The copy holds its own clip object, not the original's.
    EXPECT_NE(copy->clip(), clip);
    // The copied clip points back to the copy as its container, not to the original group.
    EXPECT_EQ(copy->clip()->container(), static_cast<PWDrawableContainer*>(copy.get()));
    EXPECT_EQ(copy->clipKind(), int(PWClippingGroup::ClipLuminance));

    pf::Error error;
    const QByteArray archive = pf::KeyedArchiver::archivedData(group, pf::PropertyListFormat::XML, &error);
    ASSERT_FALSE(archive.isEmpty()) << error.description().toStdString();
    // The keys a stored document carries.
    EXPECT_TRUE(archive.contains("pw_clippingGroup_clip"));
    EXPECT_TRUE(archive.contains("pw_clippingGroup_kind"));
    EXPECT_TRUE(archive.contains("pw_clippingGroup_isolated"));
    // Reading the archive back must restore the clip kind, the clip's bounds and the single
    // member.
    auto read = pf::KeyedUnarchiver::unarchiveObjectOfClass<PWClippingGroup>(archive, &error);
    ASSERT_TRUE(read) << error.description().toStdString();
    ASSERT_TRUE(read->clip());
    EXPECT_EQ(read->clipKind(), int(PWClippingGroup::ClipLuminance));
    EXPECT_EQ(read->clip()->bounds().toRect(), clip->bounds().toRect());
    EXPECT_EQ(read->countOfMembers(), 1);

    // Moving the group moves its clip with it.
    read->moveBy(5, 0);
    // Half a unit of slack allows for rounding in the bounds after a 5-unit move.
    EXPECT_NEAR(read->clip()->bounds().left(), clip->bounds().left() + 5, 0.5);
}

} // namespace
