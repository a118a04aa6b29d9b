/*
 * Tests that the style editor's fill, hatching, adornment and group panes drive their renderers.
 * The fixture shows a style holding one renderer, picks the first pane from the editor's stack and
 * clears undo, so each test starts with an empty history. Most tests then trigger a pane action or
 * change the renderer directly. They check the renderer's property, the control states, the undo
 * step's name and that undo restores the old value. One test without the fixture checks the key
 * list each pane observes against what its renderer answers.
 */
#include "tests/styleeditor/StyleEditorTestSupport.h"

#include "styleeditor/VNQLStyleEditSub_PWCIFilterTypeBlurGroup.h"
#include "styleeditor/VNQLStyleEditSub_PWFill.h"
#include "styleeditor/VNQLStyleEditSub_PWFillPattern.h"
#include "styleeditor/VNQLStyleEditSub_PWGloomGroup.h"
#include "styleeditor/VNQLStyleEditSub_PWGradientFill.h"
#include "styleeditor/VNQLStyleEditSub_PWHatching.h"
#include "styleeditor/VNQLStyleEditSub_PWImageAdornment.h"
#include "styleeditor/VNQLStyleEditSub_PWPathDecorator.h"
#include "styleeditor/VNQLStyleEditSub_PWRepeatTransformGroup.h"
#include "styleeditor/VNQLStyleEditSub_PWTilingFill.h"
#include "styleeditor/VNQLStyleEditSub_PWZigZagFill.h"

#include "frameworks/penwork/archiving/PWRasterizerPasteboard.h"
#include "frameworks/penwork/renderers/PWCIFilterTypeBlurGroup.h"
#include "frameworks/penwork/renderers/PWFillPattern.h"
#include "frameworks/penwork/renderers/PWGloomGroup.h"
#include "frameworks/penwork/renderers/PWHatching.h"
#include "frameworks/penwork/renderers/PWImageAdornment.h"
#include "frameworks/penwork/renderers/PWPathDecorator.h"
#include "frameworks/penwork/renderers/PWRepeatTransformGroup.h"
#include "frameworks/penwork/renderers/PWTilingFill.h"
#include "frameworks/penwork/renderers/PWZigZagFill.h"
#include "frameworks/penwork/styles/PWFill.h"
#include "frameworks/penwork/styles/PWStroke.h"
#include "platform/graphics/Shadow.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Pasteboard.h"

#include <QBuffer>

using namespace style_test;
using pf::Ref;

namespace {

// Fixture adding helpers over StyleEditorTest; `editor` and `undo()` come from the base and are
// shared by every helper and test here.
class FillAndGroupPanesTest : public StyleEditorTest {
protected:
    // Shows a style holding only `renderer` (a fresh default one if none is passed) and casts the
    // first pane to `Pane`. EXPECT rather than ASSERT is used because gtest ASSERTs cannot sit in
    // a function returning a value, so a wrong class yields a null pane that the caller then uses.
    // Undo is cleared after showing, so the first undoable step a test sees is its own edit.
    template <class Pane, class Renderer>
    std::pair<Pane*, Ref<Renderer>> show(Ref<Renderer> renderer = std::make_shared<Renderer>())
    {
        showStyle({renderer});
        auto* pane = dynamic_cast<Pane*>(editor->subcontrollers().value(0));
        EXPECT_TRUE(pane) << "no pane of the right class";
        undo().removeAllActions();
        return {pane, renderer};
    }
    // Writes `renderer` to the process-wide general pasteboard, so whatever was copied there
    // earlier is replaced for every later read in the test.
    static void copyToPasteboard(const Ref<PWRasterizer>& renderer)
    {
        PWRasterizerPasteboard::copyToPasteboard(renderer, *pf::Pasteboard::general());
    }
    // Encodes a solid red ARGB image of `size` as PNG bytes in memory, giving takeImageData real
    // image data whose size can be read back, e.g. QSize(4, 3) becomes a 4×3 tiling image.
    static QByteArray pngBytes(QSize size)
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
};

// Binds a pane action and its argument into a callable on the base controller type. The reference
// dynamic_cast throws std::bad_cast if the shown pane is not a `Pane`.
template <class Pane>
std::function<void(VNQLStyleComponentController&)> edit(void (Pane::*action)(const QVariant&), QVariant value)
{
    return [action, value](VNQLStyleComponentController& pane) { (dynamic_cast<Pane&>(pane).*action)(value); };
}

} // namespace

// Each pane: an edit in the pane reaches the renderer, and undo restores it, by name.
TEST_F(FillAndGroupPanesTest, EditsReachTheRendererAndUndoRestoresThemByName)
{
    // One row per edit: `make` builds a fresh renderer, `edit` drives the pane, `read` projects
    // the edited property to a double, and `expected` is its value after the edit.
    struct Case {
        const char* name;
        std::function<Ref<PWRasterizer>()> make;
        std::function<void(VNQLStyleComponentController&)> edit;
        std::function<double(PWRasterizer&)> read;
        double expected;
    };
    // Bools and enums are cast to double so one comparison serves all rows. Some rows check a
    // conversion: a width menu value of 30 must give a width of 3, and a rotation of 90 degrees
    // must give a deltaAngle of M_PI / 2 radians.
    const QList<Case> cases = {
        {"fill shadow", [] { return std::make_shared<PWFill>(); },
         edit(&VNQLStyleEditSub_PWFill::shadowEnabledAction, true),
         [](PWRasterizer& r) { return double(dynamic_cast<PWFill&>(r).hasShadow()); }, 1},
        {"zig-zag fill amplitude", [] { return std::make_shared<PWZigZagFill>(); },
         edit(&VNQLStyleEditSub_PWZigZagFill::amplitudeAction, 7.5),
         [](PWRasterizer& r) { return dynamic_cast<PWZigZagFill&>(r).amplitude(); }, 7.5},
        {"tiling opacity", [] { return std::make_shared<PWTilingFill>(); },
         edit(&VNQLStyleEditSub_PWTilingFill::opacityAction, 0.25),
         [](PWRasterizer& r) { return dynamic_cast<PWTilingFill&>(r).opacity(); }, 0.25},
        {"hatching spacing", [] { return std::make_shared<PWHatching>(); },
         edit(&VNQLStyleEditSub_PWHatching::spacingAction, 12.0),
         [](PWRasterizer& r) { return dynamic_cast<PWHatching&>(r).spacing(); }, 12},
        {"hatching width preset", [] { return std::make_shared<PWHatching>(); },
         edit(&VNQLStyleEditSub_PWHatching::widthPopUpMenuAction, 30),
         [](PWRasterizer& r) { return dynamic_cast<PWHatching&>(r).width(); }, 3},
        {"hatching cap", [] { return std::make_shared<PWHatching>(); },
         edit(&VNQLStyleEditSub_PWHatching::lineCapAction, 1),
         [](PWRasterizer& r) { return double(dynamic_cast<PWHatching&>(r).lineCapStyle()); }, 1},
        {"repeats", [] { return std::make_shared<PWRepeatTransformGroup>(); },
         edit(&VNQLStyleEditSub_PWRepeatTransformGroup::repeatsAction, 6),
         [](PWRasterizer& r) { return double(dynamic_cast<PWRepeatTransformGroup&>(r).numberOfRepeats()); }, 6},
        {"repeat rotation in degrees", [] { return std::make_shared<PWRepeatTransformGroup>(); },
         edit(&VNQLStyleEditSub_PWRepeatTransformGroup::rotationAction, 90.0),
         [](PWRasterizer& r) { return dynamic_cast<PWRepeatTransformGroup&>(r).deltaAngle(); }, M_PI / 2},
        {"gloom type", [] { return std::make_shared<PWGloomGroup>(); },
         edit(&VNQLStyleEditSub_PWGloomGroup::typeAction, 1),
         [](PWRasterizer& r) { return double(dynamic_cast<PWGloomGroup&>(r).type()); }, 1},
        {"blur amount", [] { return std::make_shared<PWCIFilterTypeBlurGroup>(); },
         edit(&VNQLStyleEditSub_PWCIFilterTypeBlurGroup::blurAmountAction, 9.0),
         [](PWRasterizer& r) { return dynamic_cast<PWCIFilterTypeBlurGroup&>(r).blurAmount(); }, 9},
        {"decorator spacing", [] { return std::make_shared<PWPathDecorator>(); },
         edit(&VNQLStyleEditSub_PWPathDecorator::spacingAction, 33.0),
         [](PWRasterizer& r) { return dynamic_cast<PWPathDecorator&>(r).interval(); }, 33},
        {"decorator clipping", [] { return std::make_shared<PWPathDecorator>(); },
         edit(&VNQLStyleEditSub_PWPathDecorator::clippingAction, 2),
         [](PWRasterizer& r) { return double(dynamic_cast<PWPathDecorator&>(r).clipping()); }, 2},
        {"pattern motif angle", [] { return std::make_shared<PWFillPattern>(); },
         edit(&VNQLStyleEditSub_PWFillPattern::motifAngleAction, 15.0),
         [](PWRasterizer& r) { return dynamic_cast<PWFillPattern&>(r).motifAngleInDegrees(); }, 15},
        {"adornment fitting", [] { return std::make_shared<PWImageAdornment>(); },
         edit(&VNQLStyleEditSub_PWImageAdornment::fillModeAction, 2),
         [](PWRasterizer& r) { return double(dynamic_cast<PWImageAdornment&>(r).fittingOption()); }, 2},
        {"adornment compositing", [] { return std::make_shared<PWImageAdornment>(); },
         edit(&VNQLStyleEditSub_PWImageAdornment::compositionModeAction, 14),
         [](PWRasterizer& r) { return double(dynamic_cast<PWImageAdornment&>(r).operation()); }, 14},
    };
    for (const Case& c : cases) {
        // Labels any failure inside this iteration with the case name.
        SCOPED_TRACE(c.name);
        Ref<PWRasterizer> renderer = c.make();
        // Each case shows a new style, so one row's edits cannot leak into the next.
        showStyle({renderer});
        VNQLStyleComponentController* pane = editor->subcontrollers().value(0);
        ASSERT_TRUE(pane);
        // The pane's class name is the renderer's prefixed with "VNQLStyleEditSub_", e.g.
        // PWHatching gives VNQLStyleEditSub_PWHatching.
        EXPECT_EQ(pane->className(), QStringLiteral("VNQLStyleEditSub_") + renderer->className());
        // Read before clearing undo and editing, so the value after undo can be compared with the
        // original.
        const double before = c.read(*renderer);
        undo().removeAllActions();
        c.edit(*pane);
        // A 1e-9 tolerance absorbs rounding in derived values such as the degrees-to-radians row.
        EXPECT_NEAR(c.read(*renderer), c.expected, 1e-9);
        ASSERT_TRUE(undo().canUndo());
        // The undo name must begin with the renderer's display name; the actual name is streamed
        // into the failure message.
        EXPECT_TRUE(undo().undoActionName().startsWith(renderer->displayName())) << qPrintable(undo().undoActionName());
        undo().undo();
        EXPECT_NEAR(c.read(*renderer), before, 1e-9);
    }
}

TEST_F(FillAndGroupPanesTest, ATilingImageNamesTheUndoStepOnlyWhenTheFillTakesIt)
{
    auto [pane, tiling] = show<VNQLStyleEditSub_PWTilingFill, PWTilingFill>();
    // Set directly on the renderer, then a marker name is given to the current undo step so a
    // later rename can be detected.
    tiling->setOpacity(0.5);
    undo().setActionName(QStringLiteral("Earlier Step"));
    // Bytes that are not an image are rejected. The unchanged marker name shows a rejected take
    // leaves the undo step alone, and the image view stays empty.
    EXPECT_FALSE(pane->takeImageData("not an image at all"));
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Earlier Step"));
    EXPECT_FALSE(pane->imageView()->image());

    // A 4×3 PNG is accepted, renames the undo step and reaches both the view and the renderer at
    // its decoded size.
    ASSERT_TRUE(pane->takeImageData(pngBytes(QSize(4, 3))));
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Change Tiling Image"));
    ASSERT_TRUE(pane->imageView()->image());
    EXPECT_EQ(tiling->image().size(), QSize(4, 3));
    undo().undo();
    // Undoing the take leaves the tiling with a null image again.
    EXPECT_TRUE(tiling->image().isNull());
}

TEST_F(FillAndGroupPanesTest, TurningAFillShadowOffDisablesTheShadowControls)
{
    auto [pane, fill] = show<VNQLStyleEditSub_PWFill, PWFill>();
    // Turning the shadow on must create a shadow object on the fill and enable the shadow
    // sub-pane's controls.
    pane->shadowEnabledAction(true);
    ASSERT_TRUE(fill->shadow());
    EXPECT_TRUE(pane->shadowEditor()->blurSlider()->isEnabled());
    // An edit in the sub-pane reaches the fill's shadow as one undoable step.
    settle();
    // Cleared after settling, so canUndo below reflects only the blur edit.
    undo().removeAllActions();
    // Sets the slider's value and then calls the action with the slider as sender, as a user's
    // drag would.
    pane->shadowEditor()->blurSlider()->setDoubleValue(7.0);
    pane->shadowEditor()->blurRadiusAction(sender(pane->shadowEditor()->blurSlider()));
    EXPECT_DOUBLE_EQ(fill->shadow()->shadowBlurRadius(), 7.0);
    EXPECT_TRUE(undo().canUndo());
    // Turning the shadow off removes the shadow object, disables the sub-pane's slider and resets
    // its colour well to clear.
    pane->shadowEnabledAction(false);
    EXPECT_FALSE(fill->shadow());
    EXPECT_FALSE(pane->shadowEditor()->blurSlider()->isEnabled());
    EXPECT_EQ(pane->shadowEditor()->colourWell()->color(), pf::Color::clear());
}

TEST_F(FillAndGroupPanesTest, HatchingDashEditsAreUndoableChangesOfTheHatching)
{
    auto [pane, hatching] = show<VNQLStyleEditSub_PWHatching, PWHatching>();
    // The dash editor is opened through the pane, which then exposes it for the test to drive.
    pane->openDashEditor();
    RVDashEditor* dashEditor = pane->dashEditor();
    ASSERT_TRUE(dashEditor && dashEditor->isOpen());
    // The hatching may start with no dash, so `before` can be null.
    const Ref<PWStrokeDash> before = hatching->dash();
    undo().removeAllActions();
    // A two-element pattern; the ASSERT guards against the factory returning null.
    auto dash = PWStrokeDash::dashWithPattern({4, 2}, 2);
    ASSERT_TRUE(dash);
    dashEditor->setDash(dash);
    // Calls the pane's change handler directly with the editor, as the editor's own notification
    // would.
    pane->dashDidChange(*dashEditor);
    ASSERT_TRUE(hatching->dash());
    EXPECT_TRUE(hatching->dash()->isEqualToDash(dash.get()));
    EXPECT_TRUE(undo().canUndo());
    undo().undo();
    // Presence is compared first, and equality only when a dash existed before, since either side
    // may be null.
    EXPECT_EQ(hatching->dash() != nullptr, before != nullptr);
    if (before)
        EXPECT_TRUE(hatching->dash()->isEqualToDash(before.get()));
    // Cancels the editor so it does not stay open after the test.
    dashEditor->cancel({});
}

TEST_F(FillAndGroupPanesTest, GroupsPasteSingleRenderersIntoThemselves)
{
    // Each case is a group type whose pane must accept pasted single renderers.
    struct Case {
        const char* name;
        std::function<Ref<PWRastGroup>()> make;
    };
    const QList<Case> cases = {
        {"repeat", [] { return std::make_shared<PWRepeatTransformGroup>(); }},
        {"gloom", [] { return std::make_shared<PWGloomGroup>(); }},
        {"blur", [] { return std::make_shared<PWCIFilterTypeBlurGroup>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<PWRastGroup> group = c.make();
        showStyle({group});
        VNQLStyleComponentController* pane = editor->subcontrollers().value(0);
        ASSERT_TRUE(pane);
        // A menu item carrying the paste action. validateUserInterfaceItem both returns whether it
        // is enabled and sets its title.
        pf::Ref<pf::MenuItem> item = pf::MenuItem::make(QStringLiteral("x"), QStringLiteral("pasteIntoGroupAction:"));

        // A group on the pasteboard is never pasted into a group.
        copyToPasteboard(std::make_shared<PWGloomGroup>());
        // With a group on the pasteboard the item is disabled and keeps its generic title.
        EXPECT_FALSE(pane->validateUserInterfaceItem(*item));
        EXPECT_EQ(item->title(), QStringLiteral("Paste Component"));
        // Performing the action anyway, with a null argument, must still leave the group empty.
        pane->perform(QStringLiteral("pasteIntoGroupAction:"), {QVariant()});
        EXPECT_TRUE(group->renderList().isEmpty());

        // A single stroke is accepted, and the title names the component in parentheses.
        copyToPasteboard(std::make_shared<PWStroke>());
        EXPECT_TRUE(pane->validateUserInterfaceItem(*item));
        EXPECT_EQ(item->title(), QStringLiteral("Paste Component (Stroke)"));
        // Cleared so the next undo name belongs to the paste.
        undo().removeAllActions();
        pane->perform(QStringLiteral("pasteIntoGroupAction:"), {QVariant()});
        ASSERT_EQ(group->renderList().size(), 1);
        EXPECT_EQ(undo().undoActionName(), QStringLiteral("Paste Stroke"));
        // The stack shows the pasted child's pane inside the group's container.
        settle();
        // After settling, the stack holds two panes, the group's and the pasted stroke's.
        ASSERT_EQ(editor->subcontrollers().size(), 2);
        EXPECT_EQ(editor->subcontrollers()[1]->className(), QStringLiteral("VNQLStyleEditSub_PWStroke"));
        // Undo removes the pasted child, leaving the group empty before the lock check.
        undo().undo();
        EXPECT_TRUE(group->renderList().isEmpty());

        // A locked style takes nothing.
        editor->content().first()->setLocked(true);
        // Locking the style through the editor's content; the first pane is then fetched again
        // instead of reusing the earlier pointer.
        pane = editor->subcontrollers().value(0);
        // With the style locked, a stroke still on the pasteboard is neither offered nor pasted.
        EXPECT_FALSE(pane->validateUserInterfaceItem(*item));
        pane->perform(QStringLiteral("pasteIntoGroupAction:"), {QVariant()});
        EXPECT_TRUE(group->renderList().isEmpty());
    }
}

TEST_F(FillAndGroupPanesTest, NestedGroupPanesFollowAReorderAndTheGroupsLock)
{
    auto group = std::make_shared<PWRepeatTransformGroup>();
    group->addRenderer(std::make_shared<PWFill>());
    group->addRenderer(std::make_shared<PWStroke>());
    // The returned style is kept so the test can lock it later.
    auto style = showStyle({group});
    // Lists the class of the component behind each pane in stack order.
    auto names = [&] {
        QStringList list;
        for (VNQLStyleComponentController* pane : editor->subcontrollers())
            list.append(pane->representedComponent()->className());
        return list;
    };
    // Children were added as Fill then Stroke, yet the stack lists Stroke before Fill after the
    // group's own pane.
    EXPECT_EQ(names(), (QStringList{"PWRepeatTransformGroup", "PWStroke", "PWFill"}));
    auto* groupPane = dynamic_cast<VNQLStyleEditSub_PWRepeatTransformGroup*>(editor->subcontrollers().value(0));
    ASSERT_TRUE(groupPane);
    // The group pane holds its two child panes as its own subcontrollers.
    EXPECT_EQ(groupPane->subcontrollers().size(), 2);

    // The build count is recorded so the test can check that a reorder triggers exactly one
    // rebuild.
    const int builds = editor->buildCount();
    // Moves the fill from index 0 to index 1. After settling, the stack is rebuilt once and lists
    // Fill before Stroke.
    group->moveRendererAtIndex(0, 1);
    settle();
    EXPECT_EQ(editor->buildCount(), builds + 1);
    EXPECT_EQ(names(), (QStringList{"PWRepeatTransformGroup", "PWFill", "PWStroke"}));

    // Locking the style disables the children's controls too.
    style->setLocked(true);
    // Index 1 is the fill's pane after the reorder; with the style locked its colour well must be
    // disabled.
    auto* fillPane = dynamic_cast<VNQLStyleEditSub_PWFill*>(editor->subcontrollers().value(1));
    ASSERT_TRUE(fillPane);
    EXPECT_FALSE(fillPane->colourWell()->isEnabled());
    style->setLocked(false);
    // The group pane is fetched again after unlocking, before it is used.
    groupPane = dynamic_cast<VNQLStyleEditSub_PWRepeatTransformGroup*>(editor->subcontrollers().value(0));
    // Calling setStatesForLock with true on the group pane itself must disable the child fill
    // pane's controls as well.
    groupPane->setStatesForLock(true, true);
    EXPECT_FALSE(dynamic_cast<VNQLStyleEditSub_PWFill*>(editor->subcontrollers().value(1))->colourWell()->isEnabled());
}

TEST_F(FillAndGroupPanesTest, TheBlendCheckboxBringsBackTheLastColour)
{
    auto [pane, group] = show<VNQLStyleEditSub_PWRepeatTransformGroup, PWRepeatTransformGroup>();
    // A new group has no blend colour and the well starts disabled.
    EXPECT_FALSE(group->blendColour().isValid());
    EXPECT_FALSE(pane->blendColourWell()->isEnabled());
    // Enabling the blend with no earlier colour gives white.
    pane->blendEnableAction(true);
    EXPECT_EQ(group->blendColour(), pf::Color::white());
    pane->blendColourWell()->setColor(pf::Color::red());
    pane->blendColourAction(sender(pane->blendColourWell()));
    EXPECT_EQ(group->blendColour(), pf::Color::red());
    // Disabling clears the group's colour to invalid, but the pane keeps red, so enabling again
    // restores red rather than white.
    pane->blendEnableAction(false);
    EXPECT_FALSE(group->blendColour().isValid());
    EXPECT_FALSE(pane->blendColourWell()->isEnabled());
    pane->blendEnableAction(true);
    EXPECT_EQ(group->blendColour(), pf::Color::red());
}

TEST_F(FillAndGroupPanesTest, ControlsThatDependOnAnotherSettingFollowIt)
{
    {
        SCOPED_TRACE("blur angle only for a motion blur");
        auto [pane, blur] = show<VNQLStyleEditSub_PWCIFilterTypeBlurGroup, PWCIFilterTypeBlurGroup>();
        EXPECT_FALSE(pane->blurAngleTextField()->isEnabled());
        // Blur type 3 enables the angle field, and refreshing the states with
        // setStatesForLock(false, true) keeps it enabled.
        pane->blurTypeAction(3);
        EXPECT_TRUE(pane->blurAngleTextField()->isEnabled());
        pane->setStatesForLock(false, true);
        EXPECT_TRUE(pane->blurAngleTextField()->isEnabled());
        // Changing the type on the renderer, not through the pane, must still disable the field.
        blur->setBlurType(1);
        EXPECT_FALSE(pane->blurAngleTextField()->isEnabled());
        // The static rule can be queried without a pane: blurAmount is enabled for type 0,
        // clipping is disabled for type 3.
        EXPECT_TRUE(VNQLStyleEditSub_PWCIFilterTypeBlurGroup::controlEnabledForBlurType(0, "blurAmount"));
        EXPECT_FALSE(VNQLStyleEditSub_PWCIFilterTypeBlurGroup::controlEnabledForBlurType(3, "clipping"));
    }
    {
        SCOPED_TRACE("pattern spacing only without auto-tiling");
        auto [pane, pattern] = show<VNQLStyleEditSub_PWFillPattern, PWFillPattern>();
        EXPECT_TRUE(pane->spacingTextField()->isEnabled());
        // Auto-tiling sets the pattern's flag and disables the spacing field; a later state
        // refresh keeps the spacing stepper disabled too.
        pane->autoTileAction(true);
        EXPECT_TRUE(pattern->autoTile());
        EXPECT_FALSE(pane->spacingTextField()->isEnabled());
        pane->setStatesForLock(false, true);
        EXPECT_FALSE(pane->spacingStepper()->isEnabled());
    }
    {
        SCOPED_TRACE("adornment scale only when scaling by a factor");
        auto [pane, adornment] = show<VNQLStyleEditSub_PWImageAdornment, PWImageAdornment>();
        // By default the first fitting radio button is on and the scale field is disabled.
        EXPECT_FALSE(pane->scaleTextField()->isEnabled());
        EXPECT_EQ(pane->fittingRadioButton(0)->state(), pf::ControlState::On);
        // Setting ScaleByFactor on the renderer selects radio button 2, clears button 0 and
        // enables the scale field.
        adornment->setFittingOption(PWImageAdornment::ScaleByFactor);
        EXPECT_TRUE(pane->scaleTextField()->isEnabled());
        EXPECT_EQ(pane->fittingRadioButton(2)->state(), pf::ControlState::On);
        EXPECT_EQ(pane->fittingRadioButton(0)->state(), pf::ControlState::Off);
    }
}

TEST_F(FillAndGroupPanesTest, TheAdornmentsClipBoxWritesValuesTheRendererAccepts)
{
    auto [pane, adornment] = show<VNQLStyleEditSub_PWImageAdornment, PWImageAdornment>();
    // The checkbox maps on to kClipToPath and off to kNoClipping, and its state follows the
    // renderer.
    pane->clipToPathAction(true);
    EXPECT_EQ(adornment->clipping(), PWImageAdornment::kClipToPath);
    EXPECT_EQ(pane->clipCheckbox()->state(), pf::ControlState::On);
    pane->clipToPathAction(false);
    EXPECT_EQ(adornment->clipping(), PWImageAdornment::kNoClipping);
    EXPECT_EQ(pane->clipCheckbox()->state(), pf::ControlState::Off);
    // One undo returns to kClipToPath, so each toggle is its own undo step.
    undo().undo();
    EXPECT_EQ(adornment->clipping(), PWImageAdornment::kClipToPath);
}

TEST_F(FillAndGroupPanesTest, ImagesArePastedOrReadFromFiles)
{
    auto [pane, decorator] = show<VNQLStyleEditSub_PWPathDecorator, PWPathDecorator>();
    // The pasteboard is emptied first so the paste button's state depends only on what this test
    // puts there.
    pf::Pasteboard::general()->clearContents();
    // States are refreshed after each pasteboard change; the paste button is enabled only while
    // the pasteboard holds an image.
    pane->setStatesForLock(false, true);
    EXPECT_FALSE(pane->pasteImageButton()->isEnabled());
    QImage image(5, 6, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    pf::Pasteboard::general()->setImage(image);
    pane->setStatesForLock(false, true);
    EXPECT_TRUE(pane->pasteImageButton()->isEnabled());
    // Pasting takes the 5×6 image into the decorator and shows it in the pattern view.
    pane->pasteImageAction({});
    EXPECT_EQ(decorator->image().size(), QSize(5, 6));
    ASSERT_TRUE(pane->patternImageView()->image());

    // A path that cannot be read returns false and leaves the pasted image in place.
    EXPECT_FALSE(pane->takeImageFromFile(QStringLiteral("/nonexistent/image.png")));
    EXPECT_EQ(decorator->image().size(), QSize(5, 6));
}

// The keys each pane observes, as the renderers name them: a misspelt key would leave its
// control showing nothing.
TEST(FillAndGroupPaneKeys, EachPaneObservesItsRenderersKeys)
{
    // A plain test without an editor. Each pane is paired with its keys in the order
    // keyPathsOfInterest returns them, since the QStringList comparison is order-sensitive.
    const QList<std::pair<pf::Ref<VNQLStyleComponentController>, QStringList>> cases = {
        {std::make_shared<VNQLStyleEditSub_PWFill>(), {"enabled", "colour", "shadow"}},
        {std::make_shared<VNQLStyleEditSub_PWZigZagFill>(),
         {"enabled", "colour", "shadow", "amplitude", "wavelength", "spread", "closed"}},
        {std::make_shared<VNQLStyleEditSub_PWTilingFill>(), {"enabled", "image", "opacity"}},
        {std::make_shared<VNQLStyleEditSub_PWHatching>(),
         {"enabled", "colour", "width", "spacing", "leadInProportion", "angleInDegrees", "roughness", "wobblyness",
          "lineCapStyle", "lineJoinStyle", "dash", "angleIsRelativeToObject"}},
        {std::make_shared<VNQLStyleEditSub_PWGradientFill>(),
         {"enabled", "gradient", "gradientAngle", "startingLocation", "endingLocation", "gradientType",
          "startingRadius", "endingRadius", "angleIsRelative", "radialParametersAreRelative"}},
        {std::make_shared<VNQLStyleEditSub_PWRepeatTransformGroup>(),
         {"enabled", "deltaX", "deltaY", "scaleX", "scaleY", "deltaAngle", "numberOfRepeats", "angleIsRelative",
          "reversed", "blendColour", "renderList"}},
        {std::make_shared<VNQLStyleEditSub_PWGloomGroup>(),
         {"enabled", "radius", "intensity", "clipping", "renderList", "type", "displayName"}},
        {std::make_shared<VNQLStyleEditSub_PWCIFilterTypeBlurGroup>(),
         {"enabled", "blurAmount", "blurAngle", "blurType", "clipping", "renderList", "displayName"}},
        {std::make_shared<VNQLStyleEditSub_PWPathDecorator>(),
         {"enabled", "image", "interval", "scale", "scaleRandomness", "lateralOffset", "lateralOffsetAlternates",
          "normalToPath", "leadInAndOutLengthProportion", "usesChainMethod", "wobblyness", "clipping"}},
        {std::make_shared<VNQLStyleEditSub_PWFillPattern>(),
         {"enabled", "image", "interval", "angleInDegrees", "motifAngleInDegrees", "motifAngleRandomness",
          "angleIsRelativeToObject", "drawingOfClippedElementsSupressed", "scale", "scaleRandomness",
          "patternAlternateYOffset", "wobblyness", "autoTile"}},
        {std::make_shared<VNQLStyleEditSub_PWImageAdornment>(),
         {"enabled", "clipping", "image", "scale", "opacity", "angleInDegrees", "fittingOption", "operation"}},
    };
    for (const auto& [pane, keys] : cases) {
        EXPECT_EQ(pane->keyPathsOfInterest(), keys) << qPrintable(pane->className());
        // Every key is one the renderer answers.
        pf::Ref<pf::Object> renderer = pane->managedObjectClass().create();
        ASSERT_TRUE(renderer) << qPrintable(pane->className());
        for (const QString& key : keys)
            EXPECT_NO_THROW(renderer->valueForKey(key)) << qPrintable(pane->className()) << " " << qPrintable(key);
    }
}

TEST_F(FillAndGroupPanesTest, UndoingAnAddedComponentKeepsItsNameForRedo)
{
    showStyle({std::make_shared<PWFill>()});
    // Undo is cleared so the only step is the add.
    undo().removeAllActions();
    // Adding by tag names the undo step. Undo moves that name to redo, and redo moves it back.
    ASSERT_TRUE(editor->addComponentForTag(6));
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Add Hatch Fill"));
    undo().undo();
    EXPECT_EQ(undo().redoActionName(), QStringLiteral("Add Hatch Fill"));
    undo().redo();
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Add Hatch Fill"));
    // After redo the style holds two renderers, the original fill and the added one.
    EXPECT_EQ(editor->content().first()->renderList().size(), 2);
}

// A component added from the menu shows its own settings.
TEST_F(FillAndGroupPanesTest, AnAddedZigZagFillShowsItsWave)
{
    showStyle({std::make_shared<PWFill>()});
    // Scans tags 0 to 39 for the one whose class is PWZigZagFill; if none matches, nothing is
    // added and the pane ASSERT below fails.
    for (qint64 tag = 0; tag < 40; ++tag) {
        const pf::Class* cls = VNQLStyleEditorController::componentClassForStyleComponentTag(tag);
        if (cls && cls->name() == QStringLiteral("PWZigZagFill")) {
            ASSERT_TRUE(editor->addComponentForTag(tag));
            break;
        }
    }
    VNQLStyleEditSub_PWZigZagFill* pane = nullptr;
    // Keeps the last zig-zag pane found in the stack.
    for (auto* sub : editor->subcontrollers())
        if (auto* p = dynamic_cast<VNQLStyleEditSub_PWZigZagFill*>(sub))
            pane = p;
    ASSERT_TRUE(pane);
    // The added fill's pane shows its starting settings: a "4pt" amplitude and the close checkbox
    // on.
    EXPECT_EQ(pane->amplitudeTextField()->stringValue(), QStringLiteral("4pt"));
    EXPECT_EQ(pane->closeCheckbox()->state(), pf::ControlState::On);
}
