/*
 * Drives pf::Animator through AnimatedView, which records every setFrameSize and setLevel call so
 * a test can see the steps an animation passed through. A change made through view.animator() runs
 * the animation animationForKey returns for the key, and StopRecorder collects the finished flag
 * each animationDidStop call delivers. settles waits until Animator::isAnimating reports no
 * animation left for a target and key. The tests cover frame and custom keys, alpha, interruption
 * of a running key, animation groups and an animated window frame.
 */
#include "platform/ui/Animator.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/ui/AnimationContext.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace pf;

namespace {

// Records the sizes its frame passes through and has a custom animatable "level".
class AnimatedView : public View {
    PF_CLASS(AnimatedView)
public:
    using View::View;
    // Each size is recorded before the base call, so the list holds every step, the last one
    // included.
    void setFrameSize(QSizeF size) override
    {
        sizes.append(size);
        View::setFrameSize(size);
    }
    double level() const { return m_level; }
    void setLevel(double level)
    {
        m_level = level;
        levels.append(level);
    }
    // "level" gets a 0.05 s animation so tests settle quickly; every other key falls back to
    // View's default.
    std::shared_ptr<Animation> defaultAnimationForKey(const QString& key) const override
    {
        if (key == QLatin1String("level"))
            return Animation::withDuration(0.05);
        return View::defaultAnimationForKey(key);
    }
    QList<QSizeF> sizes;
    QList<double> levels;

private:
    double m_level = 0;
};

struct StopRecorder : AnimationDelegate {
    // finished is false when a newer change stopped the animation and true when it reached its
    // end.
    void animationDidStop(Animation&, bool finished) override { stops.append(finished); }
    QList<bool> stops;
};

// True once the key stopped animating within waitUntil's default wait, false if it never did.
bool settles(const QObject* target, const QString& key)
{
    return quillory::test::waitUntil([&] { return !Animator::isAnimating(target, key); });
}

} // namespace

// Registers level's getter and setter under the key "level", the key the tests animate and that
// defaultAnimationForKey gives its 0.05 s duration.
PF_DEFINE_CLASS(AnimatedView, pf::View)
{
    b.property("level", &AnimatedView::level, &AnimatedView::setLevel);
}

namespace {

TEST(Animator, FrameStepsThroughSetFrameSizeToItsEndAndTellsTheDelegate)
{
    AnimatedView view(QRectF(0, 0, 100, 200));
    StopRecorder recorder;
    // The animation is fetched and given a delegate before the change, which works because
    // animationForKey hands back the same object each time.
    std::shared_ptr<Animation> animation = view.animationForKey(QStringLiteral("frameSize"));
    ASSERT_TRUE(animation);
    EXPECT_DOUBLE_EQ(animation->duration(), Animation::kDefaultDuration);
    animation->setDelegate(&recorder);
    EXPECT_EQ(view.animationForKey(QStringLiteral("frameSize")), animation); // the same one next time

    // Height goes from 200 to 22 while width stays 100, so every recorded step must keep width 100
    // and a height within 22 to 200.
    view.animator().setFrame(QRectF(0, 0, 100, 22));
    EXPECT_TRUE(Animator::isAnimating(&view, QStringLiteral("frameSize")));
    ASSERT_TRUE(quillory::test::waitUntil([&] { return !recorder.stops.isEmpty(); }));
    EXPECT_EQ(recorder.stops, QList<bool>{true});
    EXPECT_EQ(view.frame(), QRectF(0, 0, 100, 22));
    EXPECT_GE(view.sizes.size(), 3); // start, some steps, the end
    for (const QSizeF& size : view.sizes) {
        EXPECT_EQ(size.width(), 100);
        EXPECT_TRUE(size.height() >= 22 && size.height() <= 200) << size.height();
    }
}

// Checks a custom key, a key with no animation, alpha, and a key changed again while it runs.
TEST(Animator, CustomKeysAlphaAndInterruptions)
{
    AnimatedView view(QRectF(0, 0, 10, 10));
    // level reaches 10 through more than one setLevel call, the duration coming from
    // defaultAnimationForKey.
    view.animator().setValue(QStringLiteral("level"), 10.0);
    ASSERT_TRUE(settles(&view, QStringLiteral("level")));
    EXPECT_DOUBLE_EQ(view.level(), 10.0);
    EXPECT_GT(view.levels.size(), 1);
    // A key with no animation changes at once.
    QVariant set;
    // With no animation for the key, the setter is called once with the end value 5.0 before
    // animateValue returns.
    view.animator().animateValue(QStringLiteral("unanimated"), 0.0, 5.0, [&](const QVariant& v) { set = v; });
    EXPECT_EQ(set, QVariant(5.0));
    EXPECT_FALSE(Animator::isAnimating(&view, QStringLiteral("unanimated")));

    view.animator().setAlphaValue(0.25);
    ASSERT_TRUE(settles(&view, QStringLiteral("alphaValue")));
    EXPECT_DOUBLE_EQ(view.alphaValue(), 0.25);

    // A second change of a running key stops the first, which hears it did not finish.
    StopRecorder recorder;
    view.animationForKey(QStringLiteral("frameSize"))->setDelegate(&recorder);
    // The second setFrameSize stops the first at once with finished false, then runs to its own
    // end and reports true, both to the same delegate.
    view.animator().setFrameSize(QSizeF(200, 10));
    view.animator().setFrameSize(QSizeF(50, 10));
    EXPECT_EQ(recorder.stops, QList<bool>{false});
    ASSERT_TRUE(settles(&view, QStringLiteral("frameSize")));
    EXPECT_EQ(recorder.stops, (QList<bool>{false, true}));
    EXPECT_EQ(view.frame().size(), QSizeF(50, 10));
}

TEST(Animator, GroupsApplyTheirDurationAndCompleteOnceEverythingEnded)
{
    AnimatedView view(QRectF(0, 0, 10, 10));
    bool completed = false;
    // A group with duration 0 applies its changes before runAnimationGroup returns, calls its
    // completion then, and calls setFrameSize only once, with the final size.
    AnimationContext::runAnimationGroup(
        0.0, [&] { view.animator().setFrame(QRectF(5, 5, 40, 30)); }, [&] { completed = true; });
    EXPECT_TRUE(completed);
    EXPECT_EQ(view.frame(), QRectF(5, 5, 40, 30));
    EXPECT_EQ(view.sizes, QList<QSizeF>{QSizeF(40, 30)});

    completed = false;
    AnimationContext::runAnimationGroup(
        [&](AnimationContext& context) {
            // current() is this context only while the block runs and nullptr after, and the
            // completion waits until both the frame and level animations end.
            context.setDuration(0.05);
            EXPECT_EQ(AnimationContext::current(), &context);
            view.animator().setFrame(QRectF(0, 0, 80, 60));
            view.animator().setValue(QStringLiteral("level"), 4.0);
        },
        [&] { completed = true; });
    EXPECT_FALSE(completed);
    EXPECT_EQ(AnimationContext::current(), nullptr);
    ASSERT_TRUE(quillory::test::waitUntil([&] { return completed; }));
    EXPECT_EQ(view.frame(), QRectF(0, 0, 80, 60));
    EXPECT_DOUBLE_EQ(view.level(), 4.0);

    // A view destroyed mid-animation still completes its group.
    completed = false;
    // Deleting the view with its animation still running calls the group's completion at once.
    auto* doomed = new AnimatedView(QRectF(0, 0, 10, 10));
    AnimationContext::runAnimationGroup(
        1.0, [&] { doomed->animator().setFrameSize(QSizeF(90, 90)); }, [&] { completed = true; });
    delete doomed;
    EXPECT_TRUE(completed);
}

TEST(Animator, WindowSetFrameAnimatesWhenAskedAndReturnsAtTheEnd)
{
    Window window;
    window.setFrame(QRectF(100, 100, 300, 200));
    window.show();
    ASSERT_TRUE(quillory::test::waitUntil([&] { return window.isVisible(); }));
    const QRectF target(150, 120, 420, 260);
    // Animating a window frame with both flags true ends before setFrame returns, leaving the
    // target frame and no running "frame" animation.
    window.setFrame(target, true, true);
    EXPECT_FALSE(Animator::isAnimating(&window, QStringLiteral("frame")));
    EXPECT_EQ(window.frame(), target);
}

} // namespace
