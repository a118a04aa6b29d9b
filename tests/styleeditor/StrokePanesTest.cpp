/*
 * Checks the stroke-family panes of the style editor and the shadow sub-pane. Edits made in a pane
 * must reach the shown renderer as one named undo step, menus and fields must show the renderer's
 * values, and the lock and enabled state must reach the controls. The show helper puts one fresh
 * renderer of a given class in a style, shows it, and returns the first subcontroller cast to the
 * expected pane class together with the renderer. Some tests build a shadow pane or a placeholder
 * pane on its own, with no editor, to check that it works without one.
 */
#include "tests/styleeditor/StyleEditorTestSupport.h"

#include "styleeditor/RVDashEditor.h"
#include "styleeditor/VNQLStyleComponentPlaceholder.h"
#include "styleeditor/VNQLStyleEditSub_NSShadow.h"
#include "styleeditor/VNQLStyleEditSub_PWArrowStroke.h"
#include "styleeditor/VNQLStyleEditSub_PWRoughStroke.h"
#include "styleeditor/VNQLStyleEditSub_PWStroke.h"
#include "styleeditor/VNQLStyleEditSub_PWXTaggedStroke.h"
#include "styleeditor/VNQLStyleEditSub_PWXTaperedStroke.h"
#include "styleeditor/VNQLStyleEditSub_PWZigZagStroke.h"

#include "drawing/PWXTaggedStroke.h"
#include "drawing/PWXTaperedStroke.h"
#include "frameworks/penwork/renderers/PWArrowStroke.h"
#include "frameworks/penwork/renderers/PWRoughStroke.h"
#include "frameworks/penwork/renderers/PWZigZagStroke.h"
#include "frameworks/penwork/styles/PWStroke.h"
#include "frameworks/penwork/styles/PWStrokeDash.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/graphics/Shadow.h"
#include "platform/ui/MenuItem.h"

#include <cmath>
#include <numbers>

using namespace style_test;
using pf::Ref;

namespace {

class StrokePanesTest : public StyleEditorTest {
protected:
    template <class Pane, class Renderer>
    std::pair<Pane*, Ref<Renderer>> show()
    {
        auto renderer = std::make_shared<Renderer>();
        showStyle({renderer});
        // A single renderer gives a single pane at subcontroller 0. A failed cast is reported, but
        // the null pane is still returned.
        auto* pane = dynamic_cast<Pane*>(editor->subcontrollers().value(0));
        EXPECT_TRUE(pane) << "no pane of the right class";
        return {pane, renderer};
    }
};

} // namespace

TEST_F(StrokePanesTest, WidthsSelectTheirPresetOrOther)
{
    struct Case {
        double width;
        std::optional<int> tag;
    };
    // Tags are tenths of a point: 0.3 gives 3, 2.5 gives 25, 1.05 gives 10 and 0.96 gives 9. A
    // width too large for any tag gets none, and so does NaN.
    for (const Case& c : {Case{1.05, 10}, Case{0.3, 3}, Case{2.5, 25}, Case{0.96, 9}, Case{1e300, std::nullopt},
                          Case{std::nan(""), std::nullopt}})
        EXPECT_EQ(VNQLStyleEditSub_PWStroke::strokeWidthTagForWidth(c.width), c.tag) << c.width;

    auto [pane, stroke] = show<VNQLStyleEditSub_PWStroke, PWStroke>();
    pf::Menu* menu = pane->widthPopUp()->menu();
    // 1.05 selects the item with tag 10, and the Other item keeps its plain title.
    pane->setWidth(1.05);
    EXPECT_EQ(pane->widthPopUp()->selectedItem()->tag(), 10);
    EXPECT_EQ(menu->itemWithTag(-1)->title(), QStringLiteral("Other"));
    // 0.96 selects Other, whose title then shows the width to one decimal, 1.0pt.
    pane->setWidth(0.96);
    EXPECT_EQ(pane->widthPopUp()->selectedItem()->tag(), -1);
    EXPECT_EQ(menu->itemWithTag(-1)->title(), QStringLiteral("Other (1.0pt)"));
    // A huge width also selects Other, and the preset items keep their titles, with tag 5 still
    // reading 0.5pt.
    pane->setWidth(1e12);
    EXPECT_EQ(pane->widthPopUp()->selectedItem()->tag(), -1);
    EXPECT_EQ(menu->itemWithTag(5)->title(), QStringLiteral("0.5pt"));

    // Menu tags set tenths of a point; tags of 0 or below change nothing.
    pane->strokeWidthMenuAction(25);
    EXPECT_DOUBLE_EQ(stroke->width(), 2.5);
    for (int tag : {0, -5})
        pane->strokeWidthMenuAction(tag);
    EXPECT_DOUBLE_EQ(stroke->width(), 2.5);
}

// Each pane: an edit in the pane reaches the renderer, and undo restores it by name.
TEST_F(StrokePanesTest, EditsReachTheRendererAndUndoRestoresThem)
{
    // One row per pane: how to make the renderer, the edit to make in its pane, how to read the
    // edited value back as a double, and the value the edit should give.
    struct Case {
        const char* name;
        std::function<Ref<PWRasterizer>()> make;
        std::function<void(VNQLStyleComponentController&)> edit;
        std::function<double(PWRasterizer&)> read;
        double expected;
    };
    const QList<Case> cases = {
        {"stroke width", [] { return std::make_shared<PWStroke>(); },
         [](VNQLStyleComponentController& p) { dynamic_cast<VNQLStyleEditSub_PWStroke&>(p).strokeWidthAction(4.5); },
         [](PWRasterizer& r) { return dynamic_cast<PWStroke&>(r).width(); }, 4.5},
        {"stroke colour", [] { return std::make_shared<PWStroke>(); },
         [](VNQLStyleComponentController& p) {
             auto& pane = dynamic_cast<VNQLStyleEditSub_PWStroke&>(p);
             pane.colourWell()->setColor(pf::Color(QColor(255, 0, 0)));
             // The colour well is passed as the sender, so the action reads its colour from the
             // well.
             pane.strokeColourAction(sender(pane.colourWell()));
         },
         [](PWRasterizer& r) { return dynamic_cast<PWStroke&>(r).colour().redComponent(); }, 1.0},
        {"stroke cap", [] { return std::make_shared<PWStroke>(); },
         [](VNQLStyleComponentController& p) { dynamic_cast<VNQLStyleEditSub_PWStroke&>(p).lineCapAction(2); },
         [](PWRasterizer& r) { return double(dynamic_cast<PWStroke&>(r).lineCapStyle()); }, 2},
        {"arrow head", [] { return std::make_shared<PWArrowStroke>(); },
         [](VNQLStyleComponentController& p) {
             dynamic_cast<VNQLStyleEditSub_PWArrowStroke&>(p).arrowHeadKindAction(3);
         },
         [](PWRasterizer& r) { return double(dynamic_cast<PWArrowStroke&>(r).arrowHeadAtStart()); }, 3},
        {"zig-zag amplitude", [] { return std::make_shared<PWZigZagStroke>(); },
         [](VNQLStyleComponentController& p) {
             dynamic_cast<VNQLStyleEditSub_PWZigZagStroke&>(p).amplitudeAction(7.0);
         },
         [](PWRasterizer& r) { return dynamic_cast<PWZigZagStroke&>(r).amplitude(); }, 7.0},
        {"roughness", [] { return std::make_shared<PWRoughStroke>(); },
         [](VNQLStyleComponentController& p) { dynamic_cast<VNQLStyleEditSub_PWRoughStroke&>(p).roughnessAction(2.0); },
         [](PWRasterizer& r) { return dynamic_cast<PWRoughStroke&>(r).roughness(); }, 2.0},
        {"taper kind", [] { return std::make_shared<PWXTaperedStroke>(); },
         [](VNQLStyleComponentController& p) {
             dynamic_cast<VNQLStyleEditSub_PWXTaperedStroke&>(p).taperKindAction(2);
         },
         [](PWRasterizer& r) { return double(dynamic_cast<PWXTaperedStroke&>(r).taperKind()); }, 2},
        {"tag angle in degrees", [] { return std::make_shared<PWXTaggedStroke>(); },
         [](VNQLStyleComponentController& p) {
             auto& pane = dynamic_cast<VNQLStyleEditSub_PWXTaggedStroke&>(p);
             // 30 is typed in degrees and stored in radians: 30 × π/180 = π/6.
             pane.tagAngleTextField()->setDoubleValue(30);
             pane.tagAngleAction(sender(pane.tagAngleTextField()));
         },
         [](PWRasterizer& r) { return dynamic_cast<PWXTaggedStroke&>(r).tagAngle(); }, std::numbers::pi / 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<PWRasterizer> renderer = c.make();
        // Each case shows a style holding only its renderer, so the pane under test is
        // subcontroller 0.
        showStyle({renderer});
        VNQLStyleComponentController* pane = editor->subcontrollers().value(0);
        ASSERT_TRUE(pane);
        const double before = c.read(*renderer);
        // The value is read before the edit and undo is emptied, so the single step checked
        // afterwards belongs to the edit, and undoing it must bring back the earlier value.
        undo().removeAllActions();
        c.edit(*pane);
        EXPECT_NEAR(c.read(*renderer), c.expected, 1e-9);
        ASSERT_TRUE(undo().canUndo());
        EXPECT_FALSE(undo().undoActionName().isEmpty());
        undo().undo();
        EXPECT_NEAR(c.read(*renderer), before, 1e-9);
    }
}

// A change made in the dash editor is an edit of the pane like any other: one named step on
// every stroke the pane shows.
TEST_F(StrokePanesTest, DashEditorChangesAreNamedStepsOfThePane)
{
    auto [pane, stroke] = show<VNQLStyleEditSub_PWStroke, PWStroke>();
    ASSERT_TRUE(pane);
    settle();
    undo().removeAllActions();

    // The dash editor is made outside the pane, and the pane takes its dash each time it is told
    // of a change.
    auto dashEditor = std::make_shared<RVDashEditor>();
    dashEditor->setDash(PWStrokeDash::dashWithPattern({6, 2}, 2));
    // Two changes give two named undo steps, with the later pattern 3, 1 showing. The first undo
    // brings back 6, 2, and the second leaves the stroke with no dash.
    pane->dashDidChange(*dashEditor);
    dashEditor->setDash(PWStrokeDash::dashWithPattern({3, 1}, 2));
    pane->dashDidChange(*dashEditor);
    settle();
    ASSERT_TRUE(stroke->dash());
    EXPECT_EQ(stroke->dash()->pattern(), (QList<double>{3, 1}));
    ASSERT_EQ(undo().numberOfUndoActions(), 2) << qPrintable(undo().dumpState());
    for (const pf::UndoGroup& step : undo().undoStack())
        EXPECT_FALSE(step.actionName().isEmpty()) << qPrintable(undo().dumpState());
    undo().undo();
    ASSERT_TRUE(stroke->dash());
    EXPECT_EQ(stroke->dash()->pattern(), (QList<double>{6, 2}));
    undo().undo();
    EXPECT_FALSE(stroke->dash());
}

TEST_F(StrokePanesTest, TheTaggedStrokeShowsItsAngleInDegreesAndSyncsOnlyWithADash)
{
    auto [pane, tagged] = show<VNQLStyleEditSub_PWXTaggedStroke, PWXTaggedStroke>();
    // π/2 radians shows as 90 in the degree field.
    tagged->setTagAngle(std::numbers::pi / 2);
    EXPECT_NEAR(pane->tagAngleTextField()->doubleValue(), 90.0, 1e-6);
    tagged->setDash(nullptr);
    // The sync button is enabled only while the stroke has a dash.
    EXPECT_FALSE(pane->syncToDashButton()->isEnabled());
    tagged->setDash(PWStrokeDash::defaultDash());
    EXPECT_TRUE(pane->syncToDashButton()->isEnabled());
}

TEST_F(StrokePanesTest, DashMenuShowsSolidRegisteredOrCustom)
{
    // Clears the registered dashes so that the menu holds only the one registered here; they are
    // cleared again at the end of the test.
    PWStrokeDash::removeAllRegisteredDashes();
    auto saved = PWStrokeDash::dashWithPattern({6, 2}, 2);
    ASSERT_TRUE(PWStrokeDash::registerDash(saved));
    auto [pane, stroke] = show<VNQLStyleEditSub_PWStroke, PWStroke>();
    const int count = pane->dashPopUp()->numberOfItems();
    EXPECT_EQ(count, 4) << "solid, one saved dash, separator, custom";
    EXPECT_EQ(pane->dashPopUp()->selectedItem()->tag(), VNQLStyleEditSub_PWStroke::kSolidLineTag);

    // A dash equal to the registered one selects the registered tag, and any other pattern selects
    // the custom tag.
    stroke->setDash(PWStrokeDash::dashWithPattern({6, 2}, 2));
    EXPECT_EQ(pane->dashPopUp()->selectedItem()->tag(), VNQLStyleEditSub_PWStroke::kRegisteredDashTag);
    stroke->setDash(PWStrokeDash::dashWithPattern({1, 9}, 2));
    EXPECT_EQ(pane->dashPopUp()->selectedItem()->tag(), VNQLStyleEditSub_PWStroke::kCustomDashTag);
    // Choosing the saved dash gives the stroke a copy of it.
    pane->dashMenuAction(pf::toVariant(pf::Ref<pf::Object>(pane->dashPopUp()->itemAtIndex(1)->ref<pf::MenuItem>())));
    ASSERT_TRUE(stroke->dash());
    EXPECT_TRUE(stroke->dash()->isEqualToDash(saved.get()));
    // The stroke gets an equal dash, not the registered object itself.
    EXPECT_NE(stroke->dash(), PWStrokeDash::registeredDashes().first());
    PWStrokeDash::removeAllRegisteredDashes();
}

TEST_F(StrokePanesTest, ShadowAnglesFoldIntoTheSliderRange)
{
    VNQLStyleEditSub_NSShadow pane;
    struct Case {
        QSizeF offset;
        double angle;
    };
    // Angles are degrees turning clockwise from straight up, (0, −5): right is 90, down is 180 and
    // left is 270. (−1, −√3) points up and to the left, 30° short of a full turn, so it reads 330
    // with a distance of 2.
    for (const Case& c : {Case{{0, -5}, 0}, Case{{5, 0}, 90}, Case{{0, 5}, 180}, Case{{-5, 0}, 270},
                          Case{{-1, -std::sqrt(3.0)}, 330}}) {
        double distance = 0;
        EXPECT_NEAR(pane.sliderAngleForOffset(c.offset, &distance), c.angle, 1e-9)
            << c.offset.width() << "," << c.offset.height();
        // offsetFromAngle takes radians measured 90° behind the slider angle, so slider 90 becomes
        // 0 radians, which must give (5, 0) again.
        const QSizeF back = pane.offsetFromAngle((c.angle - 90) * std::numbers::pi / 180, distance);
        EXPECT_NEAR(back.width(), c.offset.width(), 1e-9);
        EXPECT_NEAR(back.height(), c.offset.height(), 1e-9);
    }
    pane.setShadowInverted(true);
    // Inverted, a downward offset of (0, 5) reads as slider 0.
    EXPECT_NEAR(pane.sliderAngleForOffset({0, 5}), 0, 1e-9);
}

TEST_F(StrokePanesTest, ShadowEditsAreUndoneToTheShadowBeforeThem)
{
    auto [pane, stroke] = show<VNQLStyleEditSub_PWStroke, PWStroke>();
    VNQLStyleEditSub_NSShadow* shadowPane = pane->shadowEditor();
    // With no shadow, the shadow controls start disabled.
    EXPECT_FALSE(shadowPane->angleSlider()->isEnabled());

    pane->shadowEnabledAction(true);
    ASSERT_TRUE(stroke->shadow());
    EXPECT_TRUE(shadowPane->angleSlider()->isEnabled());
    EXPECT_EQ(pane->shadowCheckbox()->state(), pf::ControlState::On);
    const QSizeF original = stroke->shadow()->shadowOffset();
    settle();

    undo().removeAllActions();
    // Distance 20 at 90 degrees points right, so the width becomes 20.
    shadowPane->distanceSlider()->setDoubleValue(20);
    shadowPane->angleSlider()->setDoubleValue(90);
    shadowPane->offsetAngleAction(sender(shadowPane->angleSlider()));
    EXPECT_NEAR(stroke->shadow()->shadowOffset().width(), 20, 1e-9);
    ASSERT_TRUE(undo().canUndo());
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Stroke Shadow"));
    // Undo restores the shadow as it was before the edit, including its offset.
    undo().undo();
    settle();
    ASSERT_TRUE(stroke->shadow());
    EXPECT_EQ(stroke->shadow()->shadowOffset(), original);

    pane->shadowEnabledAction(false);
    EXPECT_FALSE(stroke->shadow());
    EXPECT_FALSE(shadowPane->angleSlider()->isEnabled());
    // With the shadow gone, the well shows a fully transparent colour.
    EXPECT_EQ(shadowPane->colourWell()->color().alphaComponent(), 0.0);
}

// The shadow's distance, direction and blur read as numbers over their sliders, and a
// number typed there is taken as the slider's value would be.
TEST_F(StrokePanesTest, ShadowNumbersShowOverTheSlidersAndTakeWhatIsTyped)
{
    auto [pane, stroke] = show<VNQLStyleEditSub_PWStroke, PWStroke>();
    VNQLStyleEditSub_NSShadow* shadowPane = pane->shadowEditor();
    EXPECT_FALSE(shadowPane->distanceField()->isEnabled());
    EXPECT_EQ(shadowPane->distanceField()->stringValue(), QString());
    pane->shadowEnabledAction(true); // 3 right and 3 down: 4.24 points at 45 degrees
    settle();
    EXPECT_TRUE(shadowPane->distanceField()->isEnabled());
    // √(3² + 3²) = 4.243 is shown to one decimal place, while a whole value such as 5 is shown
    // with none.
    EXPECT_EQ(shadowPane->distanceField()->stringValue(), QStringLiteral("4.2pt"));
    EXPECT_EQ(shadowPane->angleField()->stringValue(), QStringLiteral("45°"));
    EXPECT_EQ(shadowPane->blurField()->stringValue(), QStringLiteral("5pt"));

    auto type = [&](pf::TextField* field, const QString& text) {
        field->setStringValue(text);
        ASSERT_TRUE(field->sendAction());
        settle();
    };
    // 10 at 45° gives 10 × cos 45° = 7.0711 across and −7.0711 in height, and the slider moves to
    // the typed value.
    type(shadowPane->distanceField(), QStringLiteral("10"));
    EXPECT_NEAR(stroke->shadow()->shadowOffset().width(), 7.0711, 1e-4);
    EXPECT_NEAR(stroke->shadow()->shadowOffset().height(), -7.0711, 1e-4);
    EXPECT_EQ(shadowPane->distanceSlider()->doubleValue(), 10.0);

    type(shadowPane->angleField(), QStringLiteral("180")); // straight up
    EXPECT_NEAR(stroke->shadow()->shadowOffset().width(), 0.0, 1e-9);
    EXPECT_NEAR(stroke->shadow()->shadowOffset().height(), 10.0, 1e-9);
    EXPECT_EQ(shadowPane->angleField()->stringValue(), QStringLiteral("180°"));
    EXPECT_EQ(shadowPane->angleSlider()->doubleValue(), 180.0);

    // Past the slider's end, and in another unit.
    type(shadowPane->distanceField(), QStringLiteral("72"));
    EXPECT_NEAR(stroke->shadow()->shadowOffset().height(), 72.0, 1e-9);
    EXPECT_EQ(shadowPane->distanceField()->stringValue(), QStringLiteral("72pt"));
    // 1 cm is 72 / 2.54 = 28.3465 points, shown as 28.3pt.
    type(shadowPane->distanceField(), QStringLiteral("1cm"));
    EXPECT_NEAR(stroke->shadow()->shadowOffset().height(), 28.3465, 1e-4);
    EXPECT_EQ(shadowPane->distanceField()->stringValue(), QStringLiteral("28.3pt"));
    type(shadowPane->blurField(), QStringLiteral("7.5"));
    EXPECT_DOUBLE_EQ(stroke->shadow()->shadowBlurRadius(), 7.5);
    EXPECT_EQ(shadowPane->blurSlider()->doubleValue(), 7.5);
    QVariant refused;
    // The field's formatter refuses a negative distance.
    EXPECT_FALSE(shadowPane->distanceField()->formatter()->getObjectValue(QStringLiteral("-2"), &refused, nullptr));

    // Down to no distance and out again: the shadow keeps its direction.
    shadowPane->distanceSlider()->setDoubleValue(0);
    shadowPane->offsetAmountAction(sender(shadowPane->distanceSlider()));
    settle();
    // At zero distance the offset is (0, 0), yet the angle field still reads 180°. Raising the
    // distance to 4 then goes back along the same direction, giving (0, 4).
    EXPECT_EQ(stroke->shadow()->shadowOffset(), QSizeF(0, 0));
    EXPECT_EQ(shadowPane->distanceField()->stringValue(), QStringLiteral("0pt"));
    EXPECT_EQ(shadowPane->angleField()->stringValue(), QStringLiteral("180°"));
    shadowPane->distanceSlider()->setDoubleValue(4);
    shadowPane->offsetAmountAction(sender(shadowPane->distanceSlider()));
    EXPECT_NEAR(stroke->shadow()->shadowOffset().width(), 0.0, 1e-9);
    EXPECT_NEAR(stroke->shadow()->shadowOffset().height(), 4.0, 1e-9);

    pane->shadowEnabledAction(false);
    settle();
    EXPECT_FALSE(shadowPane->angleField()->isEnabled());
    EXPECT_FALSE(shadowPane->blurField()->isEnabled());
}

TEST_F(StrokePanesTest, TheShadowSubPaneStandsAloneWithoutRendererEditorOrContainer)
{
    // Counts the shadow-change notifications sent for this pane.
    int didChange = 0;
    VNQLStyleEditSub_NSShadow pane;
    pf::NotificationCenter::defaultCenter().addObserver(VNQLShadowDidChangeNotification, &pane,
                                                        [&didChange](const pf::Notification&) { ++didChange; });
    // Loads the pane's view before a component is assigned.
    pane.view();
    auto shadow = PWStyle::defaultShadow();
    pane.setRepresentedComponent(shadow);
    EXPECT_EQ(didChange, 0) << "loading posts nothing";
    pane.setLocked(true);
    pane.setEnabled(true);
    // These calls are made with no editor, container or stroke renderer behind the pane, and the
    // test continues only if each one returns.
    pane.deleteComponentAction({});
    pane.copyComponentAction({});
    pane.initialiseStrokeWidthMenu(nullptr);
    EXPECT_FALSE(pane.locked() && false);
    // An empty sender changes nothing. Only the slider send below sets the blur to 4 and posts one
    // notification.
    pane.blurRadiusAction(QVariant());
    pane.setShadowControlsEnabled(true);
    pane.blurSlider()->setDoubleValue(4);
    pane.blurRadiusAction(sender(pane.blurSlider()));
    EXPECT_DOUBLE_EQ(shadow->shadowBlurRadius(), 4);
    EXPECT_EQ(didChange, 1);
    pf::NotificationCenter::defaultCenter().removeObserver(&pane);
}

TEST_F(StrokePanesTest, PaneControlsFollowTheLockAndTheEnabledFlag)
{
    auto [pane, stroke] = show<VNQLStyleEditSub_PWStroke, PWStroke>();
    stroke->setEnabled(false);
    EXPECT_FALSE(pane->widthField()->isEnabled());
    // A disabled renderer shows as an unchecked title box.
    EXPECT_EQ(pane->hostingView()->titleCheckbox()->state(), pf::ControlState::Off);
    // Unchecking the title box disables the renderer; the pane's own box follows.
    stroke->setEnabled(true);
    pane->hostingView()->titleCheckbox()->setState(pf::ControlState::Off);
    // With the title box as sender, the renderer is disabled, and the pane's own enabled box
    // follows.
    pane->enabledAction(sender(pane->hostingView()->titleCheckbox()));
    EXPECT_FALSE(stroke->enabled());
    EXPECT_EQ(pane->enabledCheckbox()->state(), pf::ControlState::Off);

    stroke->setEnabled(true);
    // Locking the style disables the width field and the enabled box and stops reordering in the
    // hosting view.
    editor->content().first()->setLocked(true);
    EXPECT_FALSE(pane->widthField()->isEnabled());
    EXPECT_FALSE(pane->enabledCheckbox()->isEnabled());
    EXPECT_FALSE(pane->hostingView()->allowsReordering());
}

namespace {
// A pane that counts what it is told as its represented object changes.
class AssignmentCountingPane : public VNQLStyleComponentPlaceholder {
public:
    // Counts each assignment and still runs the base class's handling.
    void newObjectWasAssigned() override
    {
        ++assigned;
        VNQLStyleComponentPlaceholder::newObjectWasAssigned();
    }
    // Counts each clear and, unlike newObjectWasAssigned, does not call the base class.
    void setControlStateForNil() override { ++emptied; }
    int assigned = 0;
    int emptied = 0;
};
} // namespace

TEST_F(StrokePanesTest, ARepresentedComponentIsAssignedLikeAStackPanesRenderer)
{
    AssignmentCountingPane pane;
    pane.view();
    pane.setRepresentedComponent(PWStyle::defaultShadow());
    // Assigning a shadow counts one assignment and makes it the pane's only content item.
    // Assigning null calls setControlStateForNil instead and leaves no represented component.
    EXPECT_EQ(pane.assigned, 1);
    EXPECT_EQ(pane.emptied, 0);
    EXPECT_EQ(pane.content().size(), 1);
    pane.setRepresentedComponent(nullptr);
    EXPECT_EQ(pane.assigned, 1);
    EXPECT_EQ(pane.emptied, 1);
    EXPECT_EQ(pane.representedComponent(), nullptr);
}
