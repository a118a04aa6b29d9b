/*
 * Tests dimension guides, the info floater and the one-shot effect timer. BoxSource gives the
 * guides the edges of a box and counts how often it is asked. RecordingDelegate logs each progress
 * value and each completion from a timer. The guide tests switch the shared guides-enabled setting
 * on through static calls and put the saved value back at the end. They read what changed through
 * the notifications a NotificationCounter collects.
 */
#include "ToolsTestSupport.h"

#include "frameworks/penwork/support/RVInfoFloater.h"
#include "frameworks/penwork/support/RVOneShotEffectTimer.h"
#include "frameworks/penwork/tools/PWDimensionGuide.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// In size mode it answers with the box's top edge for a horizontal guide and its left edge for a
// vertical one. Any other mode gets a zero-length pair. For a 30x10 box that gives lengths 30 and
// 10.
class BoxSource : public PWDimensionGuideDataSource {
public:
    QPair<QPointF, QPointF> dimensionPointsForMode(int mode, bool isVertical, const QVariant&) const override
    {
        // Counts every query, so a test can prove that ended guides stop asking.
        ++asked;
        if (mode != PWDimensionGuide::kSizeMode)
            return {QPointF(0, 0), QPointF(0, 0)};
        return isVertical ? qMakePair(box.topLeft(), box.bottomLeft()) : qMakePair(box.topLeft(), box.topRight());
    }
    // A length of 30 becomes "30 pt"; the tests compare labels with this text.
    QString dimensionStringForLength(double length) const override { return QString::number(length) + " pt"; }

    QRectF box{0, 0, 30, 10};
    // Mutable because the const override has to increment it.
    mutable int asked = 0;
};

class RecordingDelegate : public RVOneShotDelegate {
public:
    // The clock starts at construction, so firstTickMs is measured from when the delegate was
    // built.
    RecordingDelegate() { clock.start(); }
    void oneShotHasReached(double progress) override
    {
        // Only the first progress sets the time; the timer test uses it to tell whether the
        // process was starved.
        if (progresses.isEmpty())
            firstTickMs = clock.elapsed();
        progresses.append(progress);
    }
    void oneShotComplete() override { ++completions; }
    QList<double> progresses;
    int completions = 0;
    QElapsedTimer clock;
    qint64 firstTickMs = -1;
};

} // namespace

TEST(ToolsDimensionGuide, BeginUpdateEnd)
{
    // The enabled flag is shared through static calls, so it is saved here and restored at the end
    // for other tests.
    const bool saved = PWDimensionGuide::dimensionGuidesEnabled();
    PWDimensionGuide::setDimensionGuidesEnabled(true);
    tools_test::NotificationCounter changes(kPWDimensionGuidesDidChangeNotification);
    BoxSource source;
    // Going by the labels checked below, the horizontal guide comes first (30) and the vertical
    // one second (10).
    auto guides = PWDimensionGuide::beginDimensionGuidesForObject(&source, PWDimensionGuide::kSizeMode);
    ASSERT_EQ(guides.size(), 2);
    EXPECT_EQ(PWDimensionGuide::shownGuides().size(), 2);
    EXPECT_EQ(guides[0]->label(), "30 pt");
    EXPECT_EQ(guides[1]->label(), "10 pt");
    // Beginning the guides posts exactly one change.
    EXPECT_EQ(changes.count(), 1);

    source.box = QRectF(0, 0, 50, 20);
    PWDimensionGuide::updateDimensionGuides(guides);
    EXPECT_EQ(guides[0]->label(), "50 pt");
    EXPECT_DOUBLE_EQ(guides[1]->length(), 20.0);
    // The area named by the latest change must reach the new right edge at x = 50.
    EXPECT_TRUE(changes.infos.back().value("rect").toRectF().contains(QPointF(50, 0)));

    PWDimensionGuide::endDimensionGuides(guides);
    EXPECT_TRUE(PWDimensionGuide::shownGuides().isEmpty());
    // Ended guides no longer ask their source (which may be gone by then).
    const int asked = source.asked;
    // Updating ended guides must leave the count unchanged.
    PWDimensionGuide::updateDimensionGuides(guides);
    EXPECT_EQ(source.asked, asked);

    // Size plus position modes give four guides, even though BoxSource answers position mode with
    // a zero-length pair.
    EXPECT_EQ(PWDimensionGuide::beginDimensionGuidesForObject(
                  &source, PWDimensionGuide::kSizeMode | PWDimensionGuide::kPositionMode)
                  .size(),
              4);
    // Ends every shown guide, including the four just begun, before disabling.
    PWDimensionGuide::endDimensionGuides(PWDimensionGuide::shownGuides());
    PWDimensionGuide::setDimensionGuidesEnabled(false);
    // With guides disabled, begin gives nothing; the null-source call below is also made while
    // disabled.
    EXPECT_TRUE(PWDimensionGuide::beginDimensionGuidesForObject(&source, PWDimensionGuide::kSizeMode).isEmpty());
    EXPECT_TRUE(PWDimensionGuide::beginDimensionGuidesForObject(nullptr, PWDimensionGuide::kSizeMode).isEmpty());
    PWDimensionGuide::setDimensionGuidesEnabled(saved);
}

// The label keeps its size on the screen however far the view zooms in: at 256 times its font is
// a few hundredths of a point in the drawing, and still measures and draws as at full size.
TEST(ToolsDimensionGuide, LabelKeepsItsScreenSizeAtTheLargestZoom)
{
    const bool saved = PWDimensionGuide::dimensionGuidesEnabled();
    PWDimensionGuide::setDimensionGuidesEnabled(true);
    // The label's size on the screen (a guide along nothing covers its label and a margin), and
    // the pixels the guide draws, at `scale`.
    auto labelOnScreen = [](double scale) {
        // Start and end both sit at the origin, so the rect holds only the label and its margin.
        const QVariantMap state{{QStringLiteral("start"), QPointF()},
                                {QStringLiteral("end"), QPointF()},
                                {QStringLiteral("label"), QStringLiteral("30 pt")}};
        const QRectF area = PWDimensionGuide::displayRectOfStates({state}, scale);
        // Taking the margin of 4/scale + 1 drawing units off each side and multiplying by scale
        // gives the label's screen size. At scale 1 the margin is 5; at 256 it is about 1.016.
        const double margin = 4.0 / scale + 1.0;
        return (area.size() - QSizeF(2 * margin, 2 * margin)) * scale;
    };
    // The width of what the guide draws across a short line: its label's.
    auto inkWidthOnScreen = [](double scale) {
        QImage image(200, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.translate(100, 30);
        painter.scale(scale, scale);
        struct FixedLabel : BoxSource {
            QString dimensionStringForLength(double) const override { return QStringLiteral("30 pt"); }
        } source;
        // A line of 2/scale drawing units is always 2 pixels on screen, so the label sets the ink
        // width.
        source.box = QRectF(0, 0, 2.0 / scale, 0);
        const auto guides = PWDimensionGuide::beginDimensionGuidesForObject(&source, PWDimensionGuide::kSizeMode);
        for (const auto& guide : guides)
            guide->draw(painter, scale);
        PWDimensionGuide::endDimensionGuides(guides);
        painter.end();
        int left = image.width();
        int right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 160) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        // If nothing is drawn this gives -201, which the fullInk > 20 check rejects.
        return right - left;
    };
    const QSizeF fullSize = labelOnScreen(1.0);
    const int fullInk = inkWidthOnScreen(1.0);
    EXPECT_GT(fullSize.width(), 20.0);
    EXPECT_GT(fullInk, 20);
    for (double scale : {64.0, 256.0}) {
        SCOPED_TRACE(scale);
        // Size may vary by 10% and ink by 15%, to allow for font hinting and antialiasing at each
        // zoom.
        EXPECT_NEAR(labelOnScreen(scale).width(), fullSize.width(), fullSize.width() * 0.1);
        EXPECT_NEAR(labelOnScreen(scale).height(), fullSize.height(), fullSize.height() * 0.1);
        EXPECT_NEAR(inkWidthOnScreen(scale), fullInk, fullInk * 0.15);
    }
    PWDimensionGuide::setDimensionGuidesEnabled(saved);
}

// Zoomed out, a label covers more of the drawing than at full size: the area a change names
// for a view's scale must hold every pixel the guides drew before and after it.
TEST(ToolsDimensionGuide, ChangesNameTheAreaTheLabelsCoverAtTheViewsScale)
{
    const bool saved = PWDimensionGuide::dimensionGuidesEnabled();
    PWDimensionGuide::setDimensionGuidesEnabled(true);
    tools_test::NotificationCounter changes(kPWDimensionGuidesDidChangeNotification);
    BoxSource source;
    source.box = QRectF(100, 100, 20, 10);
    auto guides = PWDimensionGuide::beginDimensionGuidesForObject(&source, PWDimensionGuide::kSizeMode);
    ASSERT_EQ(guides.size(), 2);
    source.box = QRectF(100, 100, 24, 12);
    PWDimensionGuide::updateDimensionGuides(guides);
    for (double scale : {0.25, 1.0, 4.0}) {
        SCOPED_TRACE(scale);
        // What the guides draw at this scale, in drawing coordinates.
        QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Puts drawing point (110, 105) at pixel (200, 200). At scale 0.25 the origin is (-690,
        // -695), and (110 + 690) * 0.25 = 200.
        const QPointF origin(110 - 200 / scale, 105 - 200 / scale); // the guides in the middle
        {
            // The painter is scoped so it ends before the pixels are read.
            QPainter painter(&image);
            painter.scale(scale, scale);
            painter.translate(-origin);
            for (const auto& guide : guides)
                guide->draw(painter, scale);
        }
        QRectF drawn;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 0)
                    drawn = drawn.united(QRectF(QPointF(x, y) / scale + origin, QSizeF(1, 1) / scale));
        ASSERT_FALSE(drawn.isEmpty());
        // Reads the guide states from the latest change, which the update above posted.
        const QRectF named =
            PWDimensionGuide::displayRectOfStates(changes.infos.back().value("guides").toList(), scale);
        EXPECT_TRUE(named.contains(drawn))
            << "named " << named.x() << "," << named.y() << " " << named.width() << "x" << named.height() << " drawn "
            << drawn.x() << "," << drawn.y() << " " << drawn.width() << "x" << drawn.height();
    }
    PWDimensionGuide::endDimensionGuides(guides);
    PWDimensionGuide::setDimensionGuidesEnabled(saved);
}

TEST(ToolsInfoFloater, FormatsValuesAndStaysInsideTheView)
{
    struct Case {
        QString format;
        double value;
        QString text;
    };
    // Rounding follows the format: 99.96 with one decimal is 100.0%, "#" turns 7.6 into 8, and an
    // empty format gives plain 2.5.
    const Case cases[] = {
        {"0.0°", 12.345, "12.3°"}, {"0.0", 3.0, "3.0"},           {"0.0%", 99.96, "100.0%"},
        {"#", 7.6, "8"},           {"x = 0.00", 1.5, "x = 1.50"}, {"", 2.5, "2.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RVInfoFloater::formatValue(c.format, c.value), c.text) << c.format.toStdString();

    QWidget view;
    view.resize(200, 100);
    // The floater is shared; hideInfoFloater below acts on this same object.
    auto* floater = RVInfoFloater::infoFloater();
    floater->setFormat("0.0°");
    floater->setFloatValue(45.0f);
    EXPECT_EQ(floater->text(), "45.0°");
    floater->setStringValue("10 × 20");
    EXPECT_EQ(floater->text(), "10 × 20");
    floater->positionNearPoint({20, 20}, &view);
    EXPECT_EQ(floater->parentWidget(), &view);
    // Near (20, 20) it sits 12 units down and to the right.
    EXPECT_EQ(floater->frame().topLeft(), QPointF(32, 32));
    // Near the bottom-right corner it is pulled back so it stays inside the 200x100 view.
    floater->positionNearPoint({195, 95}, &view);
    EXPECT_LE(floater->frame().right(), 200);
    EXPECT_LE(floater->frame().bottom(), 100);
    floater->show();
    RVInfoFloater::hideInfoFloater();
    EXPECT_FALSE(floater->isVisible());
}

TEST(ToolsOneShotTimer, ProgressRisesToOneThenCompletesOnce)
{
    RecordingDelegate delegate;
    auto timer = RVOneShotEffectTimer::oneShotWithTime(0.6, &delegate);
    ASSERT_TRUE(timer);
    // Drops the local handle; the timer must still run to completion.
    timer.reset(); // it keeps itself alive while it runs
    ASSERT_TRUE(quillory::test::waitUntil([&] { return delegate.completions > 0; }));
    // Lets any stray second completion arrive before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate.completions, 1);
    // A tick comes before the end, unless the machine kept this process from running for the
    // whole 0.6 s, when the first tick is the last.
    if (delegate.firstTickMs < 550)
        ASSERT_GE(delegate.progresses.size(), 2);
    ASSERT_FALSE(delegate.progresses.isEmpty());
    EXPECT_DOUBLE_EQ(delegate.progresses.back(), 1.0);
    for (qsizetype i = 1; i < delegate.progresses.size(); ++i)
        EXPECT_GE(delegate.progresses[i], delegate.progresses[i - 1]);
    EXPECT_GE(delegate.progresses.front(), 0.0);

    RecordingDelegate instant;
    // A negative duration reports a single progress of 1.0 and then completes.
    RVOneShotEffectTimer::oneShotWithTime(-1.0, &instant);
    ASSERT_TRUE(quillory::test::waitUntil([&] { return instant.completions > 0; }));
    EXPECT_EQ(instant.progresses, (QList<double>{1.0}));
    // No delegate means no timer is made.
    EXPECT_FALSE(RVOneShotEffectTimer::oneShotWithTime(1.0, nullptr));
}

TEST(ToolsOneShotTimer, CancelledOrOrphanedTimersStayQuiet)
{
    RecordingDelegate cancelled;
    auto timer = RVOneShotEffectTimer::oneShotWithTime(0.05, &cancelled);
    // Cancelled before any event runs, so the delegate must never hear from it.
    timer->cancel();
    EXPECT_FALSE(timer->isRunning());

    auto owner = std::make_shared<int>(0);
    auto orphan = std::make_unique<RecordingDelegate>();
    // The timer is given the owner as well as the delegate; once the owner is released, any later
    // call would reach freed memory.
    RVOneShotEffectTimer::oneShotWithTime(0.05, orphan.get(), owner);
    owner.reset(); // the delegate's owner goes away: the timer must not call it
    RecordingDelegate* dangling = orphan.release();
    delete dangling;
    // The predicate is never true, so this just pumps events for the whole wait, well past the
    // 0.05 s timers.
    quillory::test::waitUntil([] { return false; }, 150);
    EXPECT_TRUE(cancelled.progresses.isEmpty());
    EXPECT_EQ(cancelled.completions, 0);
}
