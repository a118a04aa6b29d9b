/*
 * Exercises the style editor controller end to end. Each test builds a style from renderers, puts
 * it on a selected shape through the fixture, and lets deferred work run. It then checks the panes
 * the editor built, the style's render list and the undo manager's last action name. Panes are
 * read top down, so the last renderer in a style's list is the first pane. Tests that set user
 * defaults the fixture does not clear remove those keys themselves at their end.
 */
#include "tests/styleeditor/StyleEditorTestSupport.h"

#include "styleeditor/VNQLStyleComponentPlaceholder.h"
#include "styleeditor/VNQLStyleEditSub_PWStroke.h"

#include "drawing/PWXSymbol.h"
#include "drawing/PWXSymbolMaster.h"
#include "drawing/VNQLSlicesLayer.h"
#include "frameworks/penwork/renderers/PWArrowStroke.h"
#include "frameworks/penwork/renderers/PWGloomGroup.h"
#include "frameworks/penwork/renderers/PWRoughStroke.h"
#include "frameworks/penwork/renderers/PWSVGFilterGroup.h"
#include "frameworks/penwork/styles/PWFill.h"
#include "frameworks/penwork/styles/PWRastGroup.h"
#include "frameworks/penwork/styles/PWStroke.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/MenuItem.h"
#include "widgets/RVCollapsibleContainerView.h"

using namespace style_test;
using pf::Ref;

namespace {

// Builds a black stroke renderer; the width is only there to make strokes distinct objects, as
// with widths 1, 2 and 3 in the reordering test.
Ref<PWRasterizer> stroke(double width = 1.0)
{
    return PWStroke::strokeWithWidth(width, pf::Color::black());
}

// A style whose copy fails, as a damaged or exotic one might.
class UncopyableStyle : public PWStyle {
public:
    // Raises instead of returning a copy, so cloning a style of this class throws a pf::Exception;
    // the clone test uses it to check that the name provider is still enabled after that failure.
    pf::Ref<pf::Object> mutableCopy() const override
    {
        pf::raise(QStringLiteral("NSInternalInconsistencyException"), QStringLiteral("cannot copy"));
    }
};

} // namespace

// Each case shows a fresh style on a newly selected shape, and the expected pane list is top down:
// in the flat case the arrow stroke, added last, comes first. A group gives a placeholder pane
// followed by its children's panes, themselves top down, so the rough stroke precedes the fill.
TEST_F(StyleEditorTest, PaneStackShowsTheRenderListTopDownNestedForGroups)
{
    struct Case {
        const char* name;
        // Built by a function so every showStyle call gets new renderer objects, including the
        // second use of the filter case after the loop.
        std::function<QList<Ref<PWRasterizer>>()> renderers;
        QStringList panes;
    };
    const QList<Case> cases = {
        // An SVG filter shows the placeholder; what it filters keeps its own panes.
        {"svg filter",
         [] {
             auto filter = std::make_shared<PWSVGFilterGroup>();
             // A one-element chain holding a single Gaussian blur primitive; the fill it wraps
             // still gets its own pane after the placeholder.
             filter->setChain(
                 {pf::svgfilter::Element{"filter", {}, {{"feGaussianBlur", {{"stdDeviation", "2"}}, {}}}}});
             filter->addRenderer(std::make_shared<PWFill>());
             return QList<Ref<PWRasterizer>>{filter};
         },
         {"VNQLStyleComponentPlaceholder:PWSVGFilterGroup", "VNQLStyleEditSub_PWFill:PWFill"}},
        {"flat",
         [] {
             return QList<Ref<PWRasterizer>>{stroke(), std::make_shared<PWFill>(), std::make_shared<PWArrowStroke>()};
         },
         {"VNQLStyleEditSub_PWArrowStroke:PWArrowStroke", "VNQLStyleEditSub_PWFill:PWFill",
          "VNQLStyleEditSub_PWStroke:PWStroke"}},
        {"nested",
         [] {
             auto group = std::make_shared<PWRastGroup>();
             group->addRenderer(std::make_shared<PWFill>());
             group->addRenderer(std::make_shared<PWRoughStroke>());
             return QList<Ref<PWRasterizer>>{stroke(), group};
         },
         {"VNQLStyleComponentPlaceholder:PWRastGroup", "VNQLStyleEditSub_PWRoughStroke:PWRoughStroke",
          "VNQLStyleEditSub_PWFill:PWFill", "VNQLStyleEditSub_PWStroke:PWStroke"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showStyle(c.renderers());
        EXPECT_EQ(paneClasses(), c.panes);
    }
    // The group's children sit inside the group's container, its own pane view first.
    VNQLStyleComponentController* group = editor->subcontrollers().value(0);
    VNQLStyleComponentController* child = editor->subcontrollers().value(1);
    ASSERT_TRUE(group && child);
    // The child's hosting view lives inside the group's, whose first hosted view is the
    // placeholder's own view.
    EXPECT_EQ(child->hostingView()->parentContainerView(), group->hostingView());
    EXPECT_EQ(group->hostingView()->hostedViews().value(0), group->view());
    EXPECT_EQ(group->hostingView()->title(), QStringLiteral("Group"));
    // Showing the filter case again checks that the placeholder title depends on the group kind:
    // "SVG Filter Group" here against "Group" above.
    showStyle(cases[0].renderers());
    ASSERT_TRUE(editor->subcontrollers().value(0));
    EXPECT_EQ(editor->subcontrollers().value(0)->hostingView()->title(), QStringLiteral("SVG Filter Group"));
}

// Two shapes sharing one style fold into that style with a single pane; a selection whose styles
// differ shows no style, no panes and the "Multiple Styles" name.
TEST_F(StyleEditorTest, SelectionFoldsSharedStylesAndMixedStylesShowMultiple)
{
    auto shared = showStyle({stroke()});
    auto a = shape(shared);
    auto b = shape(shared);
    select({a, b});
    EXPECT_EQ(editor->style(), shared);
    EXPECT_EQ(editor->subcontrollers().size(), 1);

    auto other = shape(PWStyle::styleWithFillColour(pf::Color::white(), pf::Color::black()));
    select({a, other});
    EXPECT_EQ(editor->style(), nullptr);
    EXPECT_EQ(editor->nameField()->stringValue(), QStringLiteral("Multiple Styles"));
    EXPECT_TRUE(editor->subcontrollers().isEmpty());

    // Selecting a alone and then nothing shows that an empty selection keeps the last style rather
    // than clearing it to null.
    select({a});
    select({});
    // Deselecting keeps the last style shown.
    EXPECT_EQ(editor->style(), shared);
}

// Two explicit rebuild requests and a render-list change, all made before the event loop runs,
// yield exactly one build. A rebuild still pending when the content switches to another style does
// not run afterwards.
TEST_F(StyleEditorTest, RebuildsCoalesceAndSkipAStyleNoLongerShown)
{
    auto style = showStyle({stroke()});
    const int built = editor->buildCount();
    editor->rebuildUI();
    editor->rebuildUI();
    style->addRenderer(std::make_shared<PWFill>()); // a render-list change asks too
    settle();
    EXPECT_EQ(editor->buildCount(), built + 1);
    EXPECT_EQ(editor->subcontrollers().size(), 2);

    editor->rebuildUI();
    auto next = PWStyle::styleWithFillColour(pf::Color::white(), pf::Color::black());
    editor->setContent({next});
    // Read after setContent, so whatever setContent builds by itself is excluded; only the stale
    // deferred build could raise the count.
    const int afterSwitch = editor->buildCount();
    settle();
    EXPECT_EQ(editor->buildCount(), afterSwitch) << "the deferred rebuild was for a style no longer shown";
    EXPECT_EQ(editor->style(), next);
}

// Tags 26 and 27 both map to PWGloomGroup, while 23, -1 and 99 map to no class.
TEST_F(StyleEditorTest, ComponentTagsAddTheirRendererWithANamedUndo)
{
    struct Case {
        qint64 tag;
        const char* className;
    };
    for (const Case& c :
         {Case{0, "PWStroke"}, Case{7, "PWArrowStroke"}, Case{26, "PWGloomGroup"}, Case{27, "PWGloomGroup"},
          Case{22, "PWTilingFill"}, Case{23, nullptr}, Case{-1, nullptr}, Case{99, nullptr}}) {
        const pf::Class* cls = VNQLStyleEditorController::componentClassForStyleComponentTag(c.tag);
        // A missing class and a null expected name both become an empty QString, so the no-class
        // cases pass only when nothing is returned.
        EXPECT_EQ(cls ? cls->name() : QString(), c.className ? QString::fromLatin1(c.className) : QString()) << c.tag;
    }

    auto style = showStyle({std::make_shared<PWFill>()});
    // Tag 0 puts a PWStroke on top of the fill: it becomes the last renderer and the first pane,
    // and the undo action is named after it.
    ASSERT_TRUE(editor->addComponentForTag(0));
    ASSERT_EQ(style->countOfRenderList(), 2);
    EXPECT_TRUE(style->renderList().last()->isKindOf<PWStroke>());
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Add Stroke"));
    EXPECT_EQ(paneClasses().first(), QStringLiteral("VNQLStyleEditSub_PWStroke:PWStroke"));
    undo().undo();
    EXPECT_EQ(style->countOfRenderList(), 1);

    // A locked style takes nothing and records nothing.
    style->setLocked(true);
    const QString before = undo().undoActionName();
    EXPECT_FALSE(editor->addComponentForTag(0));
    EXPECT_EQ(style->countOfRenderList(), 1);
    EXPECT_EQ(undo().undoActionName(), before);
}

TEST_F(StyleEditorTest, ClosingAPaneDeletesItsRendererUndoably)
{
    auto style = showStyle({std::make_shared<PWFill>(), stroke(2)});
    VNQLStyleComponentController* top = editor->subcontrollers().first();
    // The top pane is the stroke, added last; the deletion takes effect after settling, and undo
    // restores both the renderer at the end of the list and its pane.
    top->deleteComponentAction({});
    settle();
    ASSERT_EQ(style->countOfRenderList(), 1);
    EXPECT_TRUE(style->renderList().first()->isKindOf<PWFill>());
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Delete Stroke"));
    undo().undo();
    settle();
    ASSERT_EQ(style->countOfRenderList(), 2);
    EXPECT_TRUE(style->renderList().last()->isKindOf<PWStroke>());
    EXPECT_EQ(editor->subcontrollers().size(), 2);
}

TEST_F(StyleEditorTest, ViewPositionsMapToRenderIndexesUpsideDown)
{
    // Moves within a group: position 0 is the top, the last renderer.
    EXPECT_EQ(VNQLStyleEditorController::renderIndexForViewPosition(3, 0), 2);
    EXPECT_EQ(VNQLStyleEditorController::renderIndexForViewPosition(3, 2), 0);
    // Drops into a group of `count` others.
    const qint64 notFound = qint64(RVCollapsibleContainerView::kNotFound);
    // For drops the index is count - position: with 2 others, position 0 gives 2 (on top) and 2
    // gives 0, while kNotFound lands at index 0.
    for (auto [count, position, index] : {std::tuple{0, 0, 0}, {2, 0, 2}, {2, 1, 1}, {2, 2, 0}, {2, notFound, 0}})
        EXPECT_EQ(VNQLStyleEditorController::renderIndexForDropPosition(count, position), index)
            << count << "/" << position;

    auto a = stroke(1), b = stroke(2), c = stroke(3);
    auto style = showStyle({a, b, c});
    VNQLStyleComponentController* top = editor->subcontrollerForComponent(c.get());
    ASSERT_TRUE(top);
    // Moving c's pane to view position 2, the bottom of three, puts c at render index 0; undo
    // returns it to index 2.
    editor->containerViewDidMoveSubview(*editor->stackView(), top->hostingView(), 2);
    EXPECT_EQ(style->indexOfRenderer(c.get()), 0);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Change Style Component Order"));
    const int steps = undo().undoActionName().size();
    undo().undo();
    EXPECT_EQ(style->indexOfRenderer(c.get()), 2);
    // Back where it is: nothing moves, nothing is named.
    undo().removeAllActions();
    top = editor->subcontrollerForComponent(c.get());
    // Position 0 is c's current place, since c is the last of three renderers.
    editor->containerViewDidMoveSubview(*editor->stackView(), top->hostingView(), 0);
    EXPECT_EQ(style->indexOfRenderer(c.get()), 2);
    EXPECT_FALSE(undo().canUndo());
    (void)steps;
}

TEST_F(StyleEditorTest, DroppingIntoAGroupMovesTheRendererButNeverIntoItself)
{
    // outer holds inner, which holds a fill, and the loose stroke sits below outer in the style.
    auto outer = std::make_shared<PWRastGroup>();
    auto inner = std::make_shared<PWRastGroup>();
    inner->addRenderer(std::make_shared<PWFill>());
    outer->addRenderer(inner);
    auto loose = stroke();
    auto style = showStyle({loose, outer});

    VNQLStyleComponentController* outerPane = editor->subcontrollerForComponent(outer.get());
    VNQLStyleComponentController* innerPane = editor->subcontrollerForComponent(inner.get());
    ASSERT_TRUE(outerPane && innerPane);
    // A group dropped into a group inside it is refused and changes nothing.
    EXPECT_FALSE(editor->containerViewWillAcceptDroppedView(*innerPane->hostingView(), outerPane->hostingView(), 0));
    EXPECT_EQ(outer->container(), style.get());
    EXPECT_EQ(inner->container(), outer.get());

    VNQLStyleComponentController* loosePane = editor->subcontrollerForComponent(loose.get());
    const int built = editor->buildCount();
    // A drop at view position 0 of inner, which holds one fill, maps to render index 1 - 0 = 1,
    // above the fill, and leads to exactly one deferred rebuild.
    editor->containerViewWillAcceptDroppedView(*innerPane->hostingView(), loosePane->hostingView(), 0);
    EXPECT_EQ(loose->container(), inner.get());
    EXPECT_EQ(inner->indexOfRenderer(loose.get()), 1) << "dropped at the top of the group";
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Change Style Component Order"));
    settle();
    EXPECT_EQ(editor->buildCount(), built + 1);
}

TEST_F(StyleEditorTest, ResetGivesACopyOfTheDefaultStyleAndCloneKeepsTheNameProviderOn)
{
    auto style = showStyle({stroke()});
    auto object = std::dynamic_pointer_cast<PWDrawableShape>(editor->selection().first());
    // Reset must give the shape a style that equals the shared default but is a distinct object.
    editor->resetStyleAction({});
    EXPECT_NE(object->style(), PWStyle::defaultStyle()) << "the shared default must never be handed out";
    EXPECT_TRUE(object->style()->isEqualToStyle(PWStyle::defaultStyle().get()));
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Reset Style"));

    // Who hears of the new style reads it from the editor by key.
    pf::Ref<PWStyle> announced;
    // The observer lives only around cloneStyleAction and is removed straight after, so the
    // lambda's reference to announced is never used beyond this test's locals.
    const quint64 token = pf::NotificationCenter::defaultCenter().addObserver(
        kPWStyleInspectorDidCreateNewStyle, nullptr, [&](const pf::Notification& note) {
            announced = pf::objectCast<PWStyle>(note.object->valueForKey(QStringLiteral("style")));
        });
    editor->cloneStyleAction({});
    pf::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_NE(object->style(), editor->content().isEmpty() ? nullptr : Ref<PWStyle>());
    EXPECT_EQ(announced, object->style());
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Clone Style"));

    // With a style whose copy raises, clone throws, and the name provider must still be enabled
    // once the exception has passed through.
    auto broken = std::make_shared<UncopyableStyle>();
    editor->setContent({broken});
    EXPECT_THROW(editor->cloneStyleAction({}), pf::Exception);
    EXPECT_TRUE(PWStyle::isNameProviderEnabled());
}

TEST_F(StyleEditorTest, ALockedLibraryLocksTheHeaderThePanesAndRenaming)
{
    // The style itself stays unlocked; the lock comes from the library that holds it with content
    // changes refused.
    auto style = std::make_shared<PWStyle>();
    style->addRenderer(stroke());
    libraryHolding(style, false);
    select({shape(style)});
    ASSERT_TRUE(editor->styleInLockedLibrary());
    EXPECT_FALSE(style->locked());
    EXPECT_FALSE(editor->lockedLibraryIcon()->isHidden());
    EXPECT_FALSE(editor->componentPopUp()->isEnabled());
    EXPECT_EQ(editor->editableIconName(), QStringLiteral("VNST_editable-OFF-Template"));
    auto* strokePane = pane<VNQLStyleEditSub_PWStroke>(0);
    ASSERT_TRUE(strokePane);
    EXPECT_TRUE(strokePane->locked());
    EXPECT_FALSE(strokePane->widthField()->isEnabled());
    EXPECT_FALSE(strokePane->hostingView()->closingButton()->isEnabled());
    // Renaming by double click follows the menu's rule.
    editor->handleNameDoubleClick();
    EXPECT_FALSE(editor->renamingModeActive());

    auto deleteItem = pf::MenuItem::make(QString(), QStringLiteral("deleteComponentAction:"));
    auto copyItem = pf::MenuItem::make(QString(), QStringLiteral("copyComponentAction:"));
    // Under the library lock, delete is refused while copy stays available and is titled after the
    // component.
    EXPECT_FALSE(strokePane->validateUserInterfaceItem(*deleteItem));
    EXPECT_TRUE(strokePane->validateUserInterfaceItem(*copyItem));
    EXPECT_EQ(copyItem->title(), QStringLiteral("Copy Stroke"));
    // The items of a pane's pop-ups (no action of their own) stay choosable.
    EXPECT_TRUE(strokePane->validateUserInterfaceItem(*strokePane->clippingPopUp()->itemAtIndex(1)));
    for (pf::PopUpButton* popUp : {strokePane->clippingPopUp(), strokePane->widthPopUp()}) {
        popUp->menu()->update();
        EXPECT_TRUE(popUp->itemAtIndex(1)->isEnabled());
    }
}

// An instance without a style of its own shows the master's style read-only: locked panes, a
// disabled add menu and refused adds with no undo. Once it uses a local style and is selected
// again, a different style shows and its panes are editable.
TEST_F(StyleEditorTest, AnInstanceShowsItsMastersStyleWithoutOfferingEditsItsOwnStyleIsEditable)
{
    auto donorStyle = std::make_shared<PWStyle>();
    donorStyle->addRenderer(stroke());
    auto donor = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 30, 20), donorStyle);
    pf::Ref<PWXSymbolMaster> master = PWXSymbolMaster::symbolMasterWithObject(donor, QStringLiteral("Box"));
    const pf::Ref<PWStyle> masterStyle = master->style();
    pf::Ref<PWXSymbol> instance = master->symbolWithLocation(QPointF(50, 70));
    layer->addObject(instance);
    select({instance});

    ASSERT_EQ(editor->style(), masterStyle);
    EXPECT_TRUE(editor->styleIsSymbolMasters());
    auto* strokePane = pane<VNQLStyleEditSub_PWStroke>(0);
    ASSERT_TRUE(strokePane);
    EXPECT_TRUE(strokePane->locked());
    EXPECT_FALSE(strokePane->widthField()->isEnabled());
    EXPECT_FALSE(editor->componentPopUp()->isEnabled());
    const QString before = undo().undoActionName();
    EXPECT_FALSE(editor->addComponentForTag(0));
    EXPECT_EQ(masterStyle->countOfRenderList(), 1);
    EXPECT_EQ(undo().undoActionName(), before);

    // With a style of its own the instance's edits are the panes' to make, and they show.
    instance->setUsesLocalStyle(true);
    // Clearing the selection first makes re-selecting the instance a real selection change for the
    // editor to react to.
    select({});
    select({instance});
    ASSERT_NE(editor->style(), masterStyle);
    EXPECT_FALSE(editor->styleIsSymbolMasters());
    strokePane = pane<VNQLStyleEditSub_PWStroke>(0);
    ASSERT_TRUE(strokePane);
    EXPECT_FALSE(strokePane->locked());
    EXPECT_TRUE(strokePane->widthField()->isEnabled());
}

TEST_F(StyleEditorTest, RenamingAndTheEditableBoxNameTheirChanges)
{
    auto style = showStyle({stroke()});
    // Rename mode ends when the name field's action commits the new name to the style.
    editor->renameAction({});
    ASSERT_TRUE(editor->renamingModeActive());
    editor->nameFieldAction(QStringLiteral("Coastline"));
    EXPECT_EQ(style->name(), QStringLiteral("Coastline"));
    EXPECT_FALSE(editor->renamingModeActive());

    // Turning editing off locks the style, names the undo "Disable Editing" and disables the
    // opacity field; turning it back on is named "Allow Editing".
    editor->editableAction(false);
    EXPECT_TRUE(style->locked());
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Disable Editing"));
    EXPECT_FALSE(editor->opacityField()->isEnabled());
    editor->editableAction(true);
    EXPECT_FALSE(style->locked());
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Allow Editing"));
}

TEST_F(StyleEditorTest, UnitsAndCollapseStatesLiveInTheUserDefaults)
{
    // Without a drawing there is nothing to convert to: points.
    auto lone = std::make_shared<VNQLStyleEditorController>();
    lone->view();
    lone->setShowsDrawingUnits(true);
    EXPECT_EQ(lone->unitsConversionFactor(), 1.0);
    EXPECT_EQ(lone->unitsAbbreviation(), QStringLiteral("pt"));
    EXPECT_TRUE(pf::UserDefaults::standard().boolForKey(QStringLiteral("kVNQLStyleEditorShowsDrawingUnits")));

    editor->setShowsDrawingUnits(true);
    // With a drawing, the factor is the inverse of the drawing's unit-to-points factor and the
    // abbreviation is the drawing's own.
    EXPECT_DOUBLE_EQ(editor->unitsConversionFactor(), 1.0 / drawing->unitToPointsConversionFactor());
    EXPECT_EQ(editor->unitsAbbreviation(), drawing->abbreviatedDrawingUnits());
    editor->setShowsDrawingUnits(false);
    EXPECT_EQ(editor->unitsAbbreviation(), QStringLiteral("pt"));

    showStyle({stroke()});
    RVCollapsibleContainerView* container = editor->subcontrollers().first()->hostingView();
    // Collapsing stores 1 under the pane's class name in the collapse-state map, so after a
    // rebuild the new pane of that class starts collapsed.
    editor->containerViewDidCollapse(*container);
    const QVariantMap stored =
        pf::UserDefaults::standard().objectForKey(QStringLiteral("kVNQLStyleEditorCollapseState")).toMap();
    EXPECT_EQ(stored.value(QStringLiteral("VNQLStyleEditSub_PWStroke")).toInt(), 1);
    editor->rebuildUI();
    settle();
    EXPECT_TRUE(editor->subcontrollers().first()->hostingView()->collapsed());

    // Without adornments the component menu offers no text, image or decorator components.
    pf::UserDefaults::standard().setBool(false, QStringLiteral("kVNQLStyleEditorShowsAdornments"));
    auto plain = std::make_shared<VNQLStyleEditorController>();
    plain->view();
    EXPECT_EQ(plain->componentPopUp()->menu()->itemWithTag(5), nullptr);
    EXPECT_NE(plain->componentPopUp()->menu()->itemWithTag(0), nullptr);
    EXPECT_NE(editor->componentPopUp()->menu()->itemWithTag(5), nullptr);
    pf::UserDefaults::standard().removeObjectForKey(QStringLiteral("kVNQLStyleEditorShowsAdornments"));
}

TEST_F(StyleEditorTest, CopiedComponentsPasteWithTheirNameAndLibraryCommandsFollowTheLibrary)
{
    auto source = stroke(4);
    auto style = showStyle({std::make_shared<PWFill>(), source});
    // Copying the top stroke lets the editor validate paste with a title naming the copied
    // component.
    editor->subcontrollerForComponent(source.get())->copyComponentAction({});
    auto paste = pf::MenuItem::make(QString(), QStringLiteral("pasteComponentAction:"));
    EXPECT_TRUE(editor->validateUserInterfaceItem(*paste));
    EXPECT_EQ(paste->title(), QStringLiteral("Paste Component (Stroke)"));
    editor->pasteComponentAction({});
    ASSERT_EQ(style->countOfRenderList(), 3);
    // The pasted renderer is a copy, not the source object, and it is appended on top.
    EXPECT_NE(style->renderList().last(), source) << "a copy is pasted";
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Paste Stroke"));

    // Add-to-library is offered only while no library holds the style, and reveal only once one
    // does.
    auto addToLibrary = pf::MenuItem::make(QString(), QStringLiteral("addToLibraryAction:"));
    auto reveal = pf::MenuItem::make(QString(), QStringLiteral("revealInLibraryAction:"));
    EXPECT_TRUE(editor->validateUserInterfaceItem(*addToLibrary));
    EXPECT_FALSE(editor->validateUserInterfaceItem(*reveal));
    libraryHolding(style, true);
    EXPECT_FALSE(editor->validateUserInterfaceItem(*addToLibrary));
    EXPECT_TRUE(editor->validateUserInterfaceItem(*reveal));
}

// The editor offers only objects whose selection the user sees: a layer that is no longer
// active hides its selection, so the editor lets go of it and ignores its later changes.
TEST_F(StyleEditorTest, AHiddenSelectionIsNeverOfferedForEditing)
{
    // With this default off, an inactive layer hides its selection; the key is removed at the end
    // of the test.
    pf::UserDefaults::standard().setBool(false, QStringLiteral("kPWObjectDrawingLayerSelectionIsShownWhenInactive"));
    auto a = shape(PWStyle::styleWithFillColour(pf::Color::white(), pf::Color::black()));
    auto b = shape(PWStyle::styleWithFillColour(pf::Color::white(), pf::Color::black()));
    select({a});
    ASSERT_EQ(editor->selection(), (QList<pf::Ref<PWDrawableObject>>{a}));

    // Activating a slices layer deactivates the object layer, so after settling the editor lets go
    // of its selection.
    auto slices = std::make_shared<VNQLSlicesLayer>();
    drawing->addLayer(slices);
    drawing->setActiveLayer(slices);
    ASSERT_EQ(drawing->activeLayer(), slices);
    settle();
    EXPECT_TRUE(editor->selection().isEmpty());
    select({a, b}); // the inactive layer's selection changes out of sight
    EXPECT_TRUE(editor->selection().isEmpty());

    // Reactivating the layer brings back its current selection, which is the two shapes chosen
    // while it was inactive.
    drawing->setActiveLayer(layer);
    settle();
    EXPECT_EQ(editor->selection().size(), 2);
    pf::UserDefaults::standard().removeObjectForKey(
        QStringLiteral("kPWObjectDrawingLayerSelectionIsShownWhenInactive"));
}
