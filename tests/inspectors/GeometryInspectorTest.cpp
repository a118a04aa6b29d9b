/*
 * Tests the geometry inspector tab and its panes against a drawing that has one active object
 * layer. The tests check which panes the tab stacks for a selection, how edits made in fields and
 * buttons reach the selected objects, how locks and mixed values are shown, and how each edit
 * becomes a named undo step. The fixture builds the drawing and the tab, and its helpers add
 * objects to the layer and select them, then pump the event loop so the panes read the new
 * selection. Most tests fetch a pane by key from the tab, set a control's value, then call the
 * pane's action with that control as the sender, as a user edit would.
 */
#include <gtest/gtest.h>

#include "inspectors/VNQLGeometryController.h"
#include "inspectors/VNQL_AlignDistributeController.h"
#include "inspectors/VNQL_PWArcPathController.h"
#include "inspectors/VNQL_PWDrawableObjectController.h"
#include "inspectors/VNQL_PWImageShapeController.h"
#include "inspectors/VNQL_PWRegularPolygonPathController.h"
#include "inspectors/VNQL_PWRoundRectShapeController.h"
#include "inspectors/VNQL_PWXSliceController.h"
#include "inspectors/VNQL_ZArrangerViewController.h"
#include "platform/foundation/UserDefaults.h"

#include "drawing/PWDrawing+SlicesLayer.h"
#include "drawing/PWXSlice.h"
#include "drawing/PWXSymbol.h"
#include "drawing/PWXSymbolMaster.h"
#include "drawing/VNQLDrawingExtensions.h"
#include "drawing/VNQLSlicesLayer.h"
#include "frameworks/measurement/RVUnitLength.h"
#include "frameworks/penwork/drawables/PWArcPath.h"
#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/drawables/PWImageShape.h"
#include "frameworks/penwork/drawables/PWRegularPolygonPath.h"
#include "frameworks/penwork/drawables/PWRoundRectShape.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/support/RVObservableObject.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/Variant.h"
#include "platform/graphics/BezierPath.h"
#include "platform/ui/MenuItem.h"
#include "tests/app/DocumentTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QCoreApplication>

#include <functional>

using pf::Ref;

namespace {

// A model object that, unlike the drawing's, takes every edit even while locked: the panes'
// own guard is all that keeps it unchanged.
class GeoUnguardedPlate : public RVObservableObject {
    // Pairs with PF_DEFINE_CLASS below, which registers the three properties under the keys that
    // setCommonValue names in PanesWriteNothingToLockedObjectsButTheLock.
    PF_CLASS(GeoUnguardedPlate)
public:
    QVariant xLocation() const { return m_x; }
    // The key string passed to setObservedValue matches the property name registered below, so a
    // write through the property and a write through this setter go under the same key.
    void setXLocation(const QVariant& x) { setObservedValue(m_x, x, QStringLiteral("xLocation")); }
    QVariant cornerRadius() const { return m_radius; }
    void setCornerRadius(const QVariant& r) { setObservedValue(m_radius, r, QStringLiteral("cornerRadius")); }
    QVariant locked() const { return m_locked; }
    void setLocked(const QVariant& locked) { setObservedValue(m_locked, locked, QStringLiteral("locked")); }

private:
    // Start values that PanesWriteNothingToLockedObjectsButTheLock checks against: x must stay
    // 10.0 and the radius 5.0 while the plate is locked.
    QVariant m_x = 10.0;
    QVariant m_radius = 5.0;
    QVariant m_locked = false;
};

} // namespace

// Each getter and setter pair is bound to a key here, and the panes' setCommonValue reaches the
// plate only through these keys.
PF_DEFINE_CLASS(GeoUnguardedPlate, RVObservableObject)
{
    b.property("xLocation", &GeoUnguardedPlate::xLocation, &GeoUnguardedPlate::setXLocation);
    b.property("cornerRadius", &GeoUnguardedPlate::cornerRadius, &GeoUnguardedPlate::setCornerRadius);
    b.property("locked", &GeoUnguardedPlate::locked, &GeoUnguardedPlate::setLocked);
}

namespace {

// Wraps a control as a QObject* inside a QVariant, which is the form the panes' action methods
// take as their sender, so a test can fire an action as if that control had sent it.
QVariant sender(QObject* control)
{
    return QVariant::fromValue<QObject*>(control);
}

class GeometryInspectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs before the drawing is made, so the extensions are in place for the drawing and for
        // every layer the tests add.
        VNQLDrawingExtensions::install();
        drawing = std::make_shared<PWDrawing>();
        layer = std::make_shared<PWObjectDrawingLayer>();
        drawing->addLayer(layer);
        drawing->setActiveLayer(layer);
        tab = std::make_shared<VNQLGeometryController>();
        // The tab's view is loaded before the drawing is set, so its panes' controls exist when
        // the tab first reads the selection.
        tab->view();
        tab->setDrawing(drawing);
    }

    // Adds an 80 by 40 rectangle at the origin to the fixture's layer unless other bounds are
    // given; tests pass bounds when positions or widths must differ.
    Ref<PWDrawableShape> rect(const QRectF& bounds = QRectF(0, 0, 80, 40))
    {
        return add(PWDrawableShape::drawableShapeWithRect(bounds));
    }
    // Builds a one-segment path on the fixture's layer. A straight segment gets the path pane and
    // angle controls, while a curved one gets neither.
    Ref<PWDrawablePath> line(const QPointF& from, const QPointF& to, bool curved = false)
    {
        pf::BezierPath path;
        path.moveTo(from);
        if (curved)
            path.curveTo(to, from + QPointF(10, 40), to + QPointF(-10, 40));
        else
            path.lineTo(to);
        return add(PWDrawablePath::drawablePathWithPath(path));
    }
    // An instance of a symbol of a small rectangle, placed at `at`.
    Ref<PWXSymbol> symbol(const QPointF& at)
    {
        // The master wraps a 30 by 20 rectangle named "Box". Only the instance made by
        // symbolWithLocation is put on the layer; the master itself is never added.
        auto master = PWXSymbolMaster::symbolMasterWithObject(PWDrawableShape::drawableShapeWithRect({0, 0, 30, 20}),
                                                              QStringLiteral("Box"));
        return add(master->symbolWithLocation(at));
    }
    // Keeps the caller's concrete Ref<T> type while placing the object on the fixture's layer, so
    // tests can call subclass methods such as setStar or setCornerFlags on the result.
    template <class T>
    Ref<T> add(const Ref<T>& object)
    {
        layer->addObject(object);
        return object;
    }
    // Selects the objects and lets the panes read their new content.
    void select(const QList<Ref<PWDrawableObject>>& objects)
    {
        // Replaces the whole selection, so objects from earlier steps drop out of it, and an empty
        // list leaves nothing selected.
        layer->exchangeSelectionWithObjectsFromArray(objects);
        settle();
    }
    static void settle()
    {
        // Three passes of the event loop, so that work queued while handling an earlier pass also
        // runs before a test reads the panes.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // Returns the class names of the tab's installed panes in their stacking order, and tests
    // compare this list exactly, order included.
    QStringList installedPanes() const
    {
        QStringList names;
        for (pf::ViewController* controller : tab->installedSubcontrollers())
            names.append(controller->className());
        return names;
    }
    template <class T>
    T& pane(const char* key)
    {
        // A T that does not match the pane found under the key makes dynamic_cast on a reference
        // throw std::bad_cast. Keys are either model class names such as "PWDrawableObject" or
        // pane keys such as "VNQL_Arranger".
        return dynamic_cast<T&>(*tab->subcontrollerForClass(QString::fromLatin1(key)));
    }
    // The drawing's undo manager, which tests use to read the name of the latest step, count the
    // steps and undo them.
    RVUndoManager& undo() { return *drawing->undoManager(); }

    Ref<PWDrawing> drawing;
    Ref<PWObjectDrawingLayer> layer;
    Ref<VNQLGeometryController> tab;
};

} // namespace

TEST_F(GeometryInspectorTest, StacksThePanesOfTheSelectionsHighestCommonClass)
{
    const QString drawable = "VNQL_PWDrawableObjectController";
    const QString arranger = "VNQL_ZArrangerViewController";
    const QString booleans = "VNQL_BooleanOpsViewController";
    const QString alignment = "VNQL_AlignDistributeController";
    struct Case {
        const char* name;
        std::function<QList<Ref<PWDrawableObject>>()> make;
        QStringList panes;
    };
    // Every case adds fresh objects to the same layer. Objects from earlier cases stay on the
    // layer but leave the selection when select replaces it.
    const QList<Case> cases = {
        {"round rectangles",
         [&] {
             return QList<Ref<PWDrawableObject>>{add(PWRoundRectShape::roundRectShapeWithRect({0, 0, 50, 50}, 5)),
                                                 add(PWRoundRectShape::roundRectShapeWithRect({60, 0, 50, 50}, 8))};
         },
         {drawable, "VNQL_PWRoundRectShapeController", arranger, booleans, alignment}},
        {"a round rectangle and a plain shape",
         [&] {
             return QList<Ref<PWDrawableObject>>{add(PWRoundRectShape::roundRectShapeWithRect({0, 0, 50, 50}, 5)),
                                                 rect()};
         },
         {drawable, arranger, booleans, alignment}},
        {"a symbol and one rectangle: no booleans pane, since a symbol cannot be combined",
         [&] {
             // A symbol paired with a single rectangle leaves nothing the booleans pane could
             // combine, so only three panes are expected.
             return QList<Ref<PWDrawableObject>>{symbol({50, 70}), rect()};
         },
         {drawable, arranger, alignment}},
        {"a symbol followed by two rectangles: the booleans pane, for the two",
         [&] {
             // With two rectangles beside the symbol, the booleans pane comes back.
             return QList<Ref<PWDrawableObject>>{symbol({50, 70}), rect(), rect({100, 0, 20, 20})};
         },
         {drawable, arranger, booleans, alignment}},
        {"a straight line",
         [&] {
             // A straight line gets the path pane but none of the booleans or alignment panes,
             // which the shape cases above do get.
             return QList<Ref<PWDrawableObject>>{line({0, 0}, {100, 0})};
         },
         {drawable, "VNQL_PWDrawablePathController", arranger}},
        {"a curved path",
         [&] {
             // Bending the same segment drops the path pane, leaving only the drawable and
             // arranger panes.
             return QList<Ref<PWDrawableObject>>{line({0, 0}, {100, 0}, true)};
         },
         {drawable, arranger}},
        {"an arc",
         [&] {
             return QList<Ref<PWDrawableObject>>{add(PWArcPath::arcPathWithCentre({50, 50}, 30, 0, 90))};
         },
         {drawable, "VNQL_PWArcPathController", arranger}},
        {"a polygon",
         [&] {
             return QList<Ref<PWDrawableObject>>{add(PWRegularPolygonPath::polygonWithCentre({50, 50}, 30, 6))};
         },
         {drawable, "VNQL_PWRegularPolygonPathController", arranger}},
        {"nothing", [] { return QList<Ref<PWDrawableObject>>{}; }, {}},
    };
    // SCOPED_TRACE labels any failure with the case name, since all the cases run inside one test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select(c.make());
        EXPECT_EQ(installedPanes(), c.panes);
    }
    // The last case cleared the selection, so the tab shows neither a name nor a summary.
    EXPECT_EQ(tab->nameString(), QString());
    EXPECT_EQ(tab->auxiliaryInfoString(), QString());
}

TEST_F(GeometryInspectorTest, TheSlicesLayerShowsTheSlicePaneWithoutTheArrangePane)
{
    drawing->addLayer(std::make_shared<VNQLSlicesLayer>());
    // slicesLayer finds the added layer in the drawing, and the ASSERT stops the test if it is not
    // found.
    Ref<VNQLSlicesLayer> slices = slicesLayer(*drawing);
    ASSERT_TRUE(slices);
    auto slice = std::make_shared<PWXSlice>();
    slice->setBounds(QRectF(10, 10, 100, 50));
    slices->addSlice(slice);
    slices->selectSlice(slice, false);
    // Making the slices layer active is what swaps the object panes for the slice pane alone.
    drawing->setActiveLayer(slices);
    settle();
    EXPECT_EQ(installedPanes(), QStringList{"VNQL_PWXSliceController"});

    auto& slicePane = pane<VNQL_PWXSliceController>("PWXSlice");
    // The value is set on the field first and then the action is sent, because the action reads
    // its value from the sender.
    slicePane.xLocationField()->setObjectValue(30.0);
    slicePane.xLocationAction(sender(slicePane.xLocationField()));
    EXPECT_DOUBLE_EQ(slice->xLocation(), 30.0);
}

// A layer that is no longer active hides its selection: changes to it out of sight put
// nothing in the panes to edit.
TEST_F(GeometryInspectorTest, AnInactiveLayersHiddenSelectionIsNotOfferedForEditing)
{
    // Turns off showing the selection of an inactive layer, so that selecting on the fixture's
    // layer while another layer is active leaves the tab empty.
    pf::UserDefaults::standard().setBool(false, QStringLiteral("kPWObjectDrawingLayerSelectionIsShownWhenInactive"));
    auto a = rect();
    auto other = std::make_shared<PWObjectDrawingLayer>();
    drawing->addLayer(other);
    drawing->setActiveLayer(other);
    settle();
    // The fixture's layer is not active at this point, so this selection stays hidden and offers
    // no panes.
    select({a});
    EXPECT_EQ(installedPanes(), QStringList());
    // Activating the layer again shows its selection, and panes appear without a new select.
    drawing->setActiveLayer(layer);
    settle();
    EXPECT_FALSE(installedPanes().isEmpty());
    // Removes the key again so later tests see the default value of the setting.
    pf::UserDefaults::standard().removeObjectForKey(
        QStringLiteral("kPWObjectDrawingLayerSelectionIsShownWhenInactive"));
}

TEST_F(GeometryInspectorTest, NamesAndSummarisesTheSelection)
{
    auto a = rect();
    a->setName("Left box");
    auto b = rect(QRectF(100, 0, 80, 40));
    select({a});
    // A single object shows its own name, with its display name as the summary.
    EXPECT_EQ(tab->nameString(), "Left box");
    EXPECT_EQ(tab->auxiliaryInfoString(), a->displayName());
    select({a, b});
    EXPECT_EQ(tab->nameString(), "Multiple Selection");
    // Two objects of one kind show as a count followed by the display name with an s, for example
    // "2 " then the display name then "s".
    EXPECT_EQ(tab->auxiliaryInfoString(), QStringLiteral("2 %1s").arg(a->displayName()));
}

TEST_F(GeometryInspectorTest, AnEditByNumberWritesEveryObjectAsOneNamedUndoStep)
{
    auto a = rect(QRectF(0, 0, 80, 40));
    auto b = rect(QRectF(100, 0, 80, 40));
    select({a, b});
    auto& drawablePane = pane<VNQL_PWDrawableObjectController>("PWDrawableObject");
    // The x values are 0 and 100, so the field shows the empty string that marks a mixed value;
    // both widths are 80, so width shows "80".
    EXPECT_EQ(drawablePane.xLocationField()->stringValue(), QString()); // x differs: mixed
    EXPECT_EQ(drawablePane.widthField()->stringValue(), "80");

    drawablePane.widthField()->setObjectValue(120.0);
    // One action writes 120 to both rectangles, and the single undo below restores both of them to
    // 80, proving the edit was one step.
    drawablePane.sizeWidthAction(sender(drawablePane.widthField()));
    EXPECT_DOUBLE_EQ(a->width(), 120.0);
    EXPECT_DOUBLE_EQ(b->width(), 120.0);
    EXPECT_EQ(undo().undoActionName(), "Change Width");
    undo().undo();
    EXPECT_DOUBLE_EQ(a->width(), 80.0);
    EXPECT_DOUBLE_EQ(b->width(), 80.0);
}

TEST_F(GeometryInspectorTest, LockedObjectsTakeNoEditButCanBeUnlocked)
{
    auto locked = rect(QRectF(0, 0, 80, 40));
    auto free = rect(QRectF(100, 0, 80, 40));
    locked->setLocked(true);
    select({locked, free});
    auto& drawablePane = pane<VNQL_PWDrawableObjectController>("PWDrawableObject");
    // One locked and one free object show the lock as Mixed, and the checkbox stays enabled so the
    // lock can still be changed.
    EXPECT_EQ(drawablePane.lockCheckbox()->state(), pf::ControlState::Mixed);
    EXPECT_TRUE(drawablePane.lockCheckbox()->isEnabled());

    const double lockedX = locked->xLocation();
    drawablePane.yLocationField()->setObjectValue(300.0);
    // The new y reaches only the free object; the locked one keeps both its x and its y.
    drawablePane.yLocationAction(sender(drawablePane.yLocationField()));
    EXPECT_DOUBLE_EQ(locked->xLocation(), lockedX);
    EXPECT_NE(locked->yLocation(), 300.0);
    EXPECT_DOUBLE_EQ(free->yLocation(), 300.0);

    select({locked});
    // With only the locked object selected, the position fields are disabled but the lock checkbox
    // is not, so unlocking stays possible.
    EXPECT_FALSE(drawablePane.xLocationField()->isEnabled());
    EXPECT_TRUE(drawablePane.lockCheckbox()->isEnabled());
    drawablePane.lockCheckbox()->setState(pf::ControlState::Off);
    // Sending the lock action with the checkbox Off unlocks the object, which enables the position
    // fields again.
    drawablePane.generalLockAction(sender(drawablePane.lockCheckbox()));
    EXPECT_FALSE(locked->locked());
    EXPECT_TRUE(drawablePane.xLocationField()->isEnabled());
}

TEST_F(GeometryInspectorTest, TheControlsFollowTheSelectionsLockAsItChanges)
{
    auto a = rect(QRectF(0, 0, 80, 40));
    auto b = rect(QRectF(100, 0, 80, 40));
    b->setLocked(true);
    auto& drawablePane = pane<VNQL_PWDrawableObjectController>("PWDrawableObject");
    struct Step {
        const char* what;
        std::function<void()> change;
        pf::ControlState lockShown;
        bool editable;
    };
    // Each step gives the lock state and editability expected after its change. Some steps lock or
    // unlock objects directly, not through the pane, so the pane must follow model changes as well
    // as selection changes.
    const Step steps[] = {
        {"a locked one chosen", [&] { select({b}); }, pf::ControlState::On, false},
        {"a free one chosen", [&] { select({a}); }, pf::ControlState::Off, true},
        {"both",
         [&] {
             select({a, b});
         },
         pf::ControlState::Mixed, true},
        {"the free one locked elsewhere", [&] { a->setLocked(true); }, pf::ControlState::On, false},
        {"one unlocked elsewhere", [&] { b->setLocked(false); }, pf::ControlState::Mixed, true},
        {"the still locked one chosen", [&] { select({a}); }, pf::ControlState::On, false},
        {"the unlocked one chosen", [&] { select({b}); }, pf::ControlState::Off, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The change runs first and settle follows, so queued observer updates reach the pane
        // before its controls are checked.
        step.change();
        settle();
        EXPECT_EQ(drawablePane.lockCheckbox()->state(), step.lockShown);
        EXPECT_EQ(drawablePane.xLocationField()->isEnabled(), step.editable);
        EXPECT_EQ(drawablePane.yLocationField()->isEnabled(), step.editable);
    }
}

TEST_F(GeometryInspectorTest, APaneEditsOnlyTheObjectsOfItsOwnClass)
{
    // A pane handed objects and slices together edits only what it shows.
    auto shape = rect(QRectF(0, 0, 80, 40));
    auto slice = std::make_shared<PWXSlice>();
    slice->setBounds(QRectF(0, 0, 80, 40));
    const double sliceX = slice->xLocation();
    VNQL_PWDrawableObjectController drawablePane;
    drawablePane.setContent({shape});
    VNQL_PWXSliceController slicePane;
    slicePane.view();
    // A data source that hands the pane a fixed list holding a shape and a slice, so the test can
    // see which of them the pane keeps.
    struct Source : VNQLObjectControllerDataSource {
        QList<Ref<pf::Object>> objects;
        QList<Ref<pf::Object>> selectedContentForObjectController(VNQLGenericObjectController*) override
        {
            return objects;
        }
    } source;
    source.objects = {shape, slice};
    auto objectPane = std::make_shared<VNQL_PWDrawableObjectController>();
    objectPane->view();
    objectPane->setDataSource(&source);
    settle();
    // The pane keeps only the object of its own class, so one of the two objects is left as
    // content.
    ASSERT_EQ(objectPane->content().size(), 1);
    objectPane->xLocationField()->setObjectValue(200.0);
    objectPane->xLocationAction(sender(objectPane->xLocationField()));
    EXPECT_DOUBLE_EQ(shape->xLocation(), 200.0);
    // The slice was offered to the pane too, but it keeps the x it had before the edit.
    EXPECT_DOUBLE_EQ(slice->xLocation(), sliceX);
    // Detaches the data source, a local object, so the pane holds no pointer to it.
    objectPane->setDataSource(nullptr);
}

TEST_F(GeometryInspectorTest, SizesShownAsPercentagesScaleEachObjectFromItsOwnSize)
{
    auto a = rect(QRectF(0, 0, 80, 40));
    auto b = rect(QRectF(100, 0, 40, 40));
    select({a, b});
    auto& drawablePane = pane<VNQL_PWDrawableObjectController>("PWDrawableObject");
    // Switching to percentages shows each size relative to the object's own size, so both objects
    // read "100%" even though their widths differ.
    drawablePane.percentageCheckbox()->setState(pf::ControlState::On);
    drawablePane.sizePercentageAction(sender(drawablePane.percentageCheckbox()));
    EXPECT_EQ(drawablePane.widthField()->stringValue(), "100%");
    // 0.5 stands for 50 percent, taken from each object's own width: 80 becomes 40 and 40 becomes
    // 20.
    drawablePane.widthField()->setObjectValue(0.5);
    drawablePane.sizeWidthAction(sender(drawablePane.widthField()));
    EXPECT_DOUBLE_EQ(a->width(), 40.0);
    EXPECT_DOUBLE_EQ(b->width(), 20.0);
    // More than 400 % is refused by the field's formatter.
    QVariant parsed;
    // The formatter rejects "500%" when parsing, so the field cannot take a value above its limit.
    EXPECT_FALSE(drawablePane.widthField()->formatter()->getObjectValue("500%", &parsed, nullptr));
}

TEST_F(GeometryInspectorTest, AnglesShowWithinHalfATurn)
{
    // Pairs of stored and shown angles: 270 shows as -90 and 540 as 180, and 720 wraps to 0. An
    // angle of 180 is shown as 180, not turned to -180.
    const QList<std::pair<double, double>> cases = {{270, -90}, {180, 180}, {-30, -30}, {540, 180}, {0, 0}, {720, 0}};
    for (const auto& [stored, shown] : cases)
        EXPECT_DOUBLE_EQ(VNQL_PWDrawableObjectController::normalisedAngle(stored), shown) << stored;
}

TEST_F(GeometryInspectorTest, PathSelectionsChooseTheirControls)
{
    using Pane = VNQL_PWDrawableObjectController;
    auto straight = line({0, 0}, {100, 0});
    select({straight});
    auto& drawablePane = pane<Pane>("PWDrawableObject");
    // A straight line hides the size controls but keeps the angle controls, so its width field is
    // disabled and its angle field is enabled.
    EXPECT_EQ(drawablePane.interfaceOptions(), Pane::kAllControls & ~Pane::kSizeControls);
    EXPECT_FALSE(drawablePane.widthField()->isEnabled());
    EXPECT_TRUE(drawablePane.angleField()->isEnabled());
    auto curved = line({0, 0}, {100, 0}, true);
    select({curved});
    // A curved path is the reverse: it has size controls but no angle controls.
    EXPECT_EQ(drawablePane.interfaceOptions(), Pane::kAllControls & ~Pane::kAngleControls);
    EXPECT_TRUE(drawablePane.widthField()->isEnabled());
    EXPECT_FALSE(drawablePane.angleField()->isEnabled());
}

TEST_F(GeometryInspectorTest, LengthsFollowTheDisplayUnits)
{
    // A delegate that converts display units to metres with a multiplier of 0.5, so the converted
    // mode has fixed numbers to check.
    struct Delegate : PWDrawingDelegate {
        pf::Ref<RVUnitLength> convertedDisplayUnitsForDrawing(const PWDrawing&) const override
        {
            return RVUnitLength::unitWithSymbol("m");
        }
        double conversionMultiplierForDisplayUnits() const override { return 0.5; }
    } delegate;
    drawing->setDelegate(&delegate);
    drawing->setUnits(RVUnitLength::unitWithSymbol("in"));

    tab->setDrawingUnitsMode(VNQLGeometryController::kPoints);
    // In points the value is shown unchanged, with no unit symbol.
    EXPECT_EQ(tab->drawingUnitsFormatter()->stringFromNumber(10), "10");
    tab->setDrawingUnitsMode(VNQLGeometryController::kDrawingUnits);
    // In the drawing's own units, inches, 72 points are shown as 1in.
    EXPECT_EQ(tab->drawingUnitsFormatter()->stringFromNumber(72), "1in");
    tab->setDrawingUnitsMode(VNQLGeometryController::kConvertedUnits);
    // In converted units, 10 points are shown as 20m, so the shown value is the stored one divided
    // by the 0.5 multiplier. The units pop-up follows the mode that was set.
    EXPECT_EQ(tab->drawingUnitsFormatter()->stringFromNumber(10), "20m");
    EXPECT_EQ(tab->unitsPopUp()->selectedItem()->tag(), VNQLGeometryController::kConvertedUnits);

    // The panes' fields take the new formatter.
    auto a = rect(QRectF(0, 0, 80, 40));
    select({a});
    auto& drawablePane = pane<VNQL_PWDrawableObjectController>("PWDrawableObject");
    // The 80-point width is shown through the tab's formatter as 160m, and after switching back to
    // points the same field shows 80.
    EXPECT_EQ(drawablePane.widthField()->stringValue(), "160m");
    tab->setDrawingUnitsMode(VNQLGeometryController::kPoints);
    EXPECT_EQ(drawablePane.widthField()->stringValue(), "80");
    // The delegate is a local object, so the drawing is detached from it before the test returns.
    drawing->setDelegate(nullptr);
}

TEST_F(GeometryInspectorTest, StackingMovesAreBoundedAndOneUndoStepEach)
{
    QList<Ref<PWDrawableShape>> objects;
    for (int i = 0; i < 5; ++i)
        objects.append(rect(QRectF(i * 10, 0, 8, 8)));
    auto& arranger = pane<VNQL_ZArrangerViewController>("VNQL_Arranger");
    // Maps the layer's object list, from back to front, to the indexes the objects had when
    // created, so each order check reads as a list of those indexes.
    auto order = [&] {
        QList<int> indexes;
        for (const auto& object : layer->objectList())
            indexes.append(int(objects.indexOf(std::static_pointer_cast<PWDrawableShape>(object))));
        return indexes;
    };

    select({objects[1], objects[3], objects[4]});
    arranger.moveToBackAction({});
    // Moving to the back puts 1, 3 and 4 first while keeping their relative order, and the others
    // keep theirs after them.
    EXPECT_EQ(order(), (QList<int>{1, 3, 4, 0, 2}));
    EXPECT_EQ(undo().undoActionName(), "Move To Back");
    undo().undo();
    EXPECT_EQ(order(), (QList<int>{0, 1, 2, 3, 4}));

    select({objects[0], objects[2]});
    arranger.moveToFrontAction({});
    // Moving 0 and 2 to the front puts them last in the list, which gives the same order as the
    // move to the back above.
    EXPECT_EQ(order(), (QList<int>{1, 3, 4, 0, 2}));
    settle();

    // Already at the bottom: stays.
    select({objects[1]});
    // Object 1 is already first, so moving it backwards changes nothing.
    arranger.moveBackwardsAction({});
    EXPECT_EQ(order(), (QList<int>{1, 3, 4, 0, 2}));

    // Neighbours move down together, keeping their own order.
    settle();
    select({objects[4], objects[0]});
    arranger.moveBackwardsAction({});
    // 4 and 0 sit at positions 2 and 3. Each moves back one place, from {1,3,4,0,2} to
    // {1,4,0,3,2}, and 3 passes over them to position 3.
    EXPECT_EQ(order(), (QList<int>{1, 4, 0, 3, 2}));
    undo().undo();
    EXPECT_EQ(order(), (QList<int>{1, 3, 4, 0, 2}));
    settle();

    // Neighbours move up together; the top one cannot go further.
    select({objects[4], objects[0]});
    arranger.moveForwardsAction({});
    // From {1,3,4,0,2}, 4 and 0 each move up one place and 2 drops below them, giving {1,3,2,4,0}.
    EXPECT_EQ(order(), (QList<int>{1, 3, 2, 4, 0}));
    arranger.moveForwardsAction({});
    arranger.moveForwardsAction({});
    // Once 0 is last and 4 sits right below it, more forward moves leave the order as it is, and
    // no object is lost or repeated.
    EXPECT_EQ(order(), (QList<int>{1, 3, 2, 4, 0}));
    EXPECT_EQ(layer->countOfObjects(), 5);
}

TEST_F(GeometryInspectorTest, ButtonsNeedEnoughObjects)
{
    auto a = rect(QRectF(0, 0, 10, 10));
    auto b = rect(QRectF(20, 0, 10, 10));
    auto& arranger = pane<VNQL_ZArrangerViewController>("VNQL_Arranger");
    auto& alignment = pane<VNQL_AlignDistributeController>("VNQL_Alignment");
    select({a, b});
    EXPECT_FALSE(arranger.stackingEnabled());
    // Two objects are too few to distribute, and a third object enables distribution.
    EXPECT_FALSE(alignment.distributionEnabled());
    auto c = rect(QRectF(40, 20, 10, 10));
    select({a, c});
    // Stacking is disabled for a and b but enabled for a and c; a and b are next to each other in
    // the layer's order, while b lies between a and c.
    EXPECT_TRUE(arranger.stackingEnabled());
    select({a, b, c});
    EXPECT_TRUE(alignment.distributionEnabled());
    alignment.alignTopAction({});
    // An alignment done from the pane is recorded as one undo step named after its edge.
    EXPECT_EQ(undo().undoActionName(), "Align Top Edges");
}

TEST_F(GeometryInspectorTest, ArcsShowTheAnglesOfTheLastArc)
{
    auto first = add(PWArcPath::arcPathWithCentre({50, 50}, 30, 0, 90));
    select({first});
    auto& arcPane = pane<VNQL_PWArcPathController>("PWArcPath");
    // A single arc shows its start and end angles to two decimals, joined by " - ".
    EXPECT_EQ(arcPane.anglesLine(), QStringLiteral("0.00° - 90.00°"));
    auto second = add(PWArcPath::arcPathWithCentre({150, 50}, 30, 10, 90));
    select({first, second});
    // The second arc starts at 10 degrees instead of 0, so the angle line is empty for the pair.
    EXPECT_EQ(arcPane.anglesLine(), QString());
}

TEST_F(GeometryInspectorTest, MixedStarsAndPolygonsBecomeStarsTogether)
{
    auto star = add(PWRegularPolygonPath::polygonWithCentre({50, 50}, 30, 5));
    star->setStar(true);
    auto polygon = add(PWRegularPolygonPath::polygonWithCentre({150, 50}, 30, 5));
    select({star, polygon});
    auto& polygonPane = pane<VNQL_PWRegularPolygonPathController>("PWRegularPolygonPath");
    // A mix of a star and a polygon shows no selected segment (-1), yet the star-only fields stay
    // enabled because one object is a star.
    EXPECT_EQ(polygonPane.starSegments()->selectedSegment(), -1);
    EXPECT_TRUE(polygonPane.innerRadiusField()->isEnabled());
    EXPECT_TRUE(polygonPane.valleyField()->isEnabled());
    polygonPane.starSegments()->setSelectedSegment(0);
    // Segment 0 turns every selected object into a star, and segment 1 below turns them back into
    // polygons, which also disables the inner radius field.
    polygonPane.starAction(sender(polygonPane.starSegments()));
    EXPECT_TRUE(star->isStar());
    EXPECT_TRUE(polygon->isStar());
    polygonPane.starSegments()->setSelectedSegment(1);
    polygonPane.starAction(sender(polygonPane.starSegments()));
    EXPECT_FALSE(polygon->isStar());
    EXPECT_FALSE(polygonPane.innerRadiusField()->isEnabled());
}

TEST_F(GeometryInspectorTest, EveryShapePaneEditIsANamedUndoStep)
{
    auto star = add(PWRegularPolygonPath::polygonWithCentre({50, 50}, 30, 5));
    star->setStar(true);
    auto other = add(PWRegularPolygonPath::polygonWithCentre({150, 50}, 30, 5));
    select({star});
    auto& polygonPane = pane<VNQL_PWRegularPolygonPathController>("PWRegularPolygonPath");
    auto& drawablePane = pane<VNQL_PWDrawableObjectController>("PWDrawableObject");
    drawablePane.xLocationField()->setObjectValue(70.0);
    drawablePane.xLocationAction(sender(drawablePane.xLocationField()));
    ASSERT_EQ(undo().undoActionName(), "Change Position");
    // The step count after the position edit is the baseline against which the later pane edits
    // are counted.
    const int steps = undo().numberOfUndoActions();

    polygonPane.radiusField()->setObjectValue(44.0);
    polygonPane.radiusAction(sender(polygonPane.radiusField()));
    EXPECT_DOUBLE_EQ(star->radius(), 44.0);
    // The radius edit adds exactly one step, named after the property.
    EXPECT_EQ(undo().numberOfUndoActions(), steps + 1);
    EXPECT_EQ(undo().undoActionName(), "Change Radius");
    polygonPane.sidesField()->setObjectValue(7);
    polygonPane.sidesAction(sender(polygonPane.sidesField()));
    EXPECT_EQ(undo().undoActionName(), "Change Sides");
    polygonPane.starSegments()->setSelectedSegment(1);
    polygonPane.starAction(sender(polygonPane.starSegments()));
    EXPECT_EQ(undo().undoActionName(), "Change Star or Polygon");

    // An empty field writes nothing and renames nothing.
    select({other});
    polygonPane.radiusField()->setStringValue(QString());
    polygonPane.radiusAction(sender(polygonPane.radiusField()));
    // Radius, sides and star each added one step, for steps + 3. The empty radius field added none
    // and left the last name as it was.
    EXPECT_EQ(undo().numberOfUndoActions(), steps + 3);
    EXPECT_EQ(undo().undoActionName(), "Change Star or Polygon");
    // The panes' steps, each named.
    const QList<pf::UndoGroup> stack = undo().undoStack();
    // Starts one below steps, so the position step is checked together with every pane step after
    // it.
    for (int i = steps - 1; i < int(stack.size()); ++i)
        EXPECT_FALSE(stack.at(i).actionName().isEmpty()) << i;
}

TEST_F(GeometryInspectorTest, RoundedRectanglesShareCornersAndSkipLockedOnes)
{
    auto a = add(PWRoundRectShape::roundRectShapeWithRect({0, 0, 50, 50}, 5));
    auto b = add(PWRoundRectShape::roundRectShapeWithRect({60, 0, 50, 50}, 5));
    a->setCornerFlags(1);
    b->setCornerFlags(6);
    select({a, b});
    auto& roundPane = pane<VNQL_PWRoundRectShapeController>("PWRoundRectShape");
    // The two objects have different corner flags, and the control shows them as corners 15 with
    // state -1 for a mixed value.
    EXPECT_EQ(roundPane.cornerControl()->corners(), 15u);
    EXPECT_EQ(roundPane.cornerControl()->state(), -1);
    roundPane.cornerControl()->setCorners(9);
    // Setting 9 and sending the action writes the same flags, 9, to both rectangles.
    roundPane.cornerControlAction(sender(roundPane.cornerControl()));
    EXPECT_EQ(a->cornerFlags(), 9);
    EXPECT_EQ(b->cornerFlags(), 9);

    a->setLocked(true);
    select({a});
    // With only the locked rectangle selected, the radius field is disabled; adding the free one
    // enables it again.
    EXPECT_FALSE(roundPane.radiusField()->isEnabled());
    select({a, b});
    EXPECT_TRUE(roundPane.radiusField()->isEnabled());
    roundPane.radiusField()->setObjectValue(12.0);
    roundPane.cornerRadiusAction(sender(roundPane.radiusField()));
    // The new radius reaches only the free rectangle, and the locked one keeps 5.
    EXPECT_DOUBLE_EQ(a->cornerRadius(), 5.0);
    EXPECT_DOUBLE_EQ(b->cornerRadius(), 12.0);
}

TEST_F(GeometryInspectorTest, RenamesOneUnlockedObjectFromTheNameLine)
{
    auto a = rect();
    a->setName("Old");
    auto b = rect(QRectF(100, 0, 80, 40));
    select({a, b});
    // Renaming is offered only when exactly one object is selected.
    EXPECT_FALSE(tab->canRename());
    select({a});
    ASSERT_TRUE(tab->canRename());
    tab->renameAction({});
    EXPECT_TRUE(tab->renamingModeActive());
    // A name of spaces only leaves the old name in place and still ends renaming mode, so the
    // rename action must run again before the next name is entered.
    tab->nameFieldAction(QStringLiteral("   "));
    EXPECT_EQ(a->name(), "Old");
    EXPECT_FALSE(tab->renamingModeActive());
    tab->renameAction({});
    tab->nameFieldAction(QStringLiteral("Roof"));
    EXPECT_EQ(a->name(), "Roof");
    EXPECT_EQ(tab->nameString(), "Roof");
    a->setLocked(true);
    // Locking the object, even directly on the model, takes away the rename option.
    EXPECT_FALSE(tab->canRename());
}

TEST_F(GeometryInspectorTest, PanesWriteNothingToLockedObjectsButTheLock)
{
    auto plate = std::make_shared<GeoUnguardedPlate>();
    plate->setLocked(true);

    VNQL_PWDrawableObjectController drawablePane;
    drawablePane.view();
    drawablePane.setContent({plate});
    // The plate itself would take this write, so the unchanged 10 shows that the pane skips locked
    // content on its own.
    drawablePane.setCommonValue(99.0, "xLocation");
    EXPECT_EQ(plate->xLocation().toDouble(), 10.0);
    // The "locked" key is the one write that a locked object still receives, so it can be unlocked
    // from the pane.
    drawablePane.setCommonValue(false, "locked");
    EXPECT_FALSE(plate->locked().toBool());
    plate->setLocked(true);

    VNQL_PWRoundRectShapeController roundPane;
    roundPane.view();
    roundPane.setContent({plate});
    // The round-rectangle pane keeps the same rule: the radius stays 5 while the plate is locked
    // and becomes 20 once it is unlocked.
    roundPane.setCommonValue(20.0, "cornerRadius");
    EXPECT_EQ(plate->cornerRadius().toDouble(), 5.0);
    plate->setLocked(false);
    roundPane.setCommonValue(20.0, "cornerRadius");
    EXPECT_EQ(plate->cornerRadius().toDouble(), 20.0);
    // Clearing both panes' content leaves the panes holding no reference to the plate.
    drawablePane.setContent({});
    roundPane.setContent({});
}

TEST_F(GeometryInspectorTest, FollowsTheDocumentsUnitDisplayOption)
{
    Ref<RVCartavelDocument> document = quillory::test::newDocument();
    ASSERT_TRUE(document);
    // The option is set on the document rather than on the drawing, so the test first checks that
    // the drawing's owner is that document.
    ASSERT_EQ(document->drawing()->owner().get(), document.get());
    auto documentTab = std::make_shared<VNQLGeometryController>();
    documentTab->view();
    documentTab->setDrawing(document->drawing());
    // Option 0 shows drawing units, 1 points, 2 converted units.
    const QList<std::pair<int, int>> cases = {{1, VNQLGeometryController::kPoints},
                                              {0, VNQLGeometryController::kDrawingUnits},
                                              {2, VNQLGeometryController::kConvertedUnits}};
    for (const auto& [option, mode] : cases) {
        document->setUnitDisplayOption(option);
        EXPECT_EQ(documentTab->drawingUnitsMode(), mode) << option;
        // The units pop-up shows the same mode the tab reports after each change of the option.
        EXPECT_EQ(documentTab->unitsPopUp()->selectedItem()->tag(), mode) << option;
    }
    // The tab is detached from the drawing before the document is closed.
    documentTab->setDrawing(nullptr);
    document->close();
}

TEST_F(GeometryInspectorTest, SizeToFitOverSeveralImagesIsOneNamedStep)
{
    // A 30 by 20 image is encoded as PNG in memory; its pixel size is what size to fit restores.
    QImage pixels(30, 20, QImage::Format_ARGB32);
    pixels.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    pixels.save(&buffer, "PNG");
    QList<Ref<PWDrawableObject>> images;
    for (int i = 0; i < 3; ++i) {
        auto image = add(std::make_shared<PWImageShape>(png));
        // Each image is stretched to 100 by 100, so size to fit has something to change.
        image->setSize(QSizeF(100, 100));
        images.append(image);
    }
    select(images);
    settle();
    EXPECT_TRUE(installedPanes().contains("VNQL_PWImageShapeController"));
    auto& imagePane = pane<VNQL_PWImageShapeController>("PWImageShape");
    EXPECT_FALSE(imagePane.editButton()->isEnabled()); // edit needs exactly one image
    // One action sizes all three images to 30 by 20, and one undo returns all three to 100 by 100,
    // so the whole edit is a single step.
    imagePane.sizeToFitAction({});
    for (const auto& image : images)
        EXPECT_EQ(image->size(), QSizeF(30, 20));
    EXPECT_EQ(undo().undoActionName(), "Size To Fit Image");
    undo().undo();
    for (const auto& image : images)
        EXPECT_EQ(image->size(), QSizeF(100, 100));

    // Smoothing shows as set and is turned off for every image at once, undoably.
    ASSERT_TRUE(imagePane.smoothingCheckbox());
    EXPECT_EQ(imagePane.smoothingCheckbox()->state(), pf::ControlState::On);
    imagePane.smoothingCheckbox()->setState(pf::ControlState::Off);
    // Turning smoothing off reaches every image, and a single undo turns it back on for all of
    // them.
    imagePane.smoothingAction(sender(imagePane.smoothingCheckbox()));
    for (const auto& image : images)
        EXPECT_FALSE(std::static_pointer_cast<PWImageShape>(image)->imageSmoothing());
    undo().undo();
    for (const auto& image : images)
        EXPECT_TRUE(std::static_pointer_cast<PWImageShape>(image)->imageSmoothing());
}

TEST_F(GeometryInspectorTest, TheSlicePaneEditsTitleAndColour)
{
    drawing->addLayer(std::make_shared<VNQLSlicesLayer>());
    Ref<VNQLSlicesLayer> slices = slicesLayer(*drawing);
    auto first = std::make_shared<PWXSlice>();
    first->setBounds(QRectF(10, 10, 100, 50));
    auto second = std::make_shared<PWXSlice>();
    second->setBounds(QRectF(200, 10, 100, 50));
    first->setTitle("Header");
    second->setTitle("Footer");
    slices->addSlice(first);
    slices->addSlice(second);
    slices->selectSlicesInArray({first, second}, false);
    drawing->setActiveLayer(slices);
    settle();
    auto& slicePane = pane<VNQL_PWXSliceController>("PWXSlice");
    // The two titles differ, so the field shows the empty mixed value.
    EXPECT_EQ(slicePane.titleField()->stringValue(), QString());
    slicePane.titleField()->setStringValue("Banner");
    // Setting the title writes it to both selected slices, and the colour well below does the same
    // for the colour.
    slicePane.sliceTitleAction(sender(slicePane.titleField()));
    EXPECT_EQ(first->title(), "Banner");
    EXPECT_EQ(second->title(), "Banner");
    slicePane.colourWell()->setColor(pf::Color(QColor(Qt::green)));
    slicePane.sliceColourAction(sender(slicePane.colourWell()));
    EXPECT_EQ(first->colour(), QColor(Qt::green));
    EXPECT_EQ(second->colour(), QColor(Qt::green));
    slicePane.toolModeControl()->setSelectedSegment(VNQLSlicesLayer::SelectMode);
    // The tool mode control sets the mode on the slices layer itself, not on the slices.
    slicePane.toolModeAction(sender(slicePane.toolModeControl()));
    EXPECT_EQ(slices->toolMode(), VNQLSlicesLayer::SelectMode);
}
