/*
 * Tests a generic inspector controller that folds one property across a selection into a single
 * common value, pushes that value into the pane's setter of the same name, and writes edits back
 * to every selected object. InspPlot registers undo on a manager supplied by the data source and
 * notifies observers of changes; InspLabel has no width. InspExportSettings is neither a managed
 * class nor a data source and serves as the trampoline's target. The fixture's select attaches the
 * source and waits, because content is read on a later turn of the event loop. The cases cover the
 * folding rules, the markers, transformers, percentages, undo grouping, revert and the number of
 * reloads for large selections.
 */
#include <gtest/gtest.h>

#include "inspectors/VNQLGenericObjectController.h"
#include "inspectors/VNQLGenericObjectTrampoline.h"

#include "frameworks/penwork/support/RVObservableObject.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/Markers.h"
#include "platform/foundation/UndoManager.h"
#include "platform/foundation/ValueTransformer.h"
#include "platform/foundation/Variant.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QWidget>

using pf::Ref;

namespace {

// A model object that records its own undo, as the drawing model does.
class InspPlot : public RVObservableObject {
    PF_CLASS(InspPlot)
public:
    QVariant xLocation() const { return m_x; }
    // Each setter goes through change, so undo and notification happen only for a real change.
    void setXLocation(const QVariant& x) { change(m_x, x, QStringLiteral("xLocation")); }
    QVariant width() const { return m_width; }
    void setWidth(const QVariant& width) { change(m_width, width, QStringLiteral("width")); }
    QVariant name() const { return m_name; }
    void setName(const QVariant& name) { change(m_name, name, QStringLiteral("name")); }

    pf::UndoManager* undo = nullptr;

private:
    void change(QVariant& field, const QVariant& value, const QString& key)
    {
        // Writing an equal value registers no undo and sends no notice; the undo tests rely on
        // this for a write that changes nothing.
        if (pf::isEqual(field, value))
            return;
        // undo stays null until select hands over the source's manager, so the values set by
        // makePlot record no undo.
        if (undo)
            undo->registerUndo(this, pf::setterSelector(key), field);
        setObservedValue(field, value, key);
    }
    QVariant m_x;
    QVariant m_width;
    QVariant m_name;
};

// Another managed kind that has no width.
class InspLabel : public pf::Object {
    PF_CLASS(InspLabel)
public:
    QVariant xLocation() const { return m_x; }
    void setXLocation(const QVariant& x) { setObservedValue(m_x, x, QStringLiteral("xLocation")); }
    // Name always reads as invalid and writes are ignored.
    QVariant name() const { return {}; }
    void setName(const QVariant&) { }

private:
    QVariant m_x;
};

// A pane that records what reaches its setters.
class InspPlotPane : public VNQLGenericObjectController {
    PF_CLASS(InspPlotPane)
public:
    // Only InspPlot and InspLabel count as content; the width key path is the only one that can be
    // shown as a percentage.
    const pf::Class& managedObjectClass() const override { return InspPlot::staticClass(); }
    QList<const pf::Class*> managedObjectClasses() const override
    {
        return {&InspPlot::staticClass(), &InspLabel::staticClass()};
    }
    QStringList keyPathsOfInterest() const override { return {"xLocation", "width", "name"}; }
    QStringList propertiesExpressibleAsPercentage() const override { return {"width"}; }
    void loadView() override { setView(new QWidget); }

    QVariant shownX() const { return m_x; }
    // xPushes counts how often the controller shows an x value; the tests use it to count pushes
    // rather than object changes.
    void setXLocation(const QVariant& x)
    {
        m_x = x;
        ++xPushes;
    }
    // There is a mixed-value method for x and for width but not for name, which sends name down
    // the multiple-values text path.
    void setMixedValueForXLocation()
    {
        m_x = QStringLiteral("mixed");
        ++xPushes;
    }
    QVariant shownWidth() const { return m_width; }
    void setWidth(const QVariant& width) { m_width = width; }
    void setMixedValueForWidth() { m_width = QStringLiteral("mixed"); }
    QVariant shownName() const { return m_name; }
    void setName(const QVariant& name) { m_name = name; }

    // Counts nil-state calls; an empty selection causes one.
    void setControlStateForNil() override { ++nilStates; }
    // With nestedWrite set, a second write is started while the first is under way; returning true
    // lets the outer write go ahead.
    bool shouldSetValue(QVariant* value, pf::Object* object, const QString& keyPath) override
    {
        if (nestedWrite)
            setCommonValue(999, keyPath);
        return true;
    }

    int xPushes = 0;
    int nilStates = 0;
    bool nestedWrite = false;

private:
    QVariant m_x;
    QVariant m_width;
    QVariant m_name;
};

// Hands over the same object list to any controller, and one undo manager that select also gives
// to every plot.
class InspSource
    : public pf::Object
    , public VNQLObjectControllerDataSource {
    PF_CLASS(InspSource)
public:
    QList<Ref<pf::Object>> selectedContentForObjectController(VNQLGenericObjectController*) override { return objects; }
    pf::UndoManager* undoManager() const override { return undo.get(); }

    QList<Ref<pf::Object>> objects;
    Ref<pf::UndoManager> undo = std::make_shared<pf::UndoManager>();
};

// Receives the common values in place of the trampoline.
class InspExportSettings : public pf::Object {
    PF_CLASS(InspExportSettings)
public:
    QVariant xLocation() const { return m_x; }
    void setXLocation(const QVariant& x) { m_x = x; }
    // Its mixed text differs from the pane's, so a test can tell whose mixed-value method ran.
    void setMixedValueForXLocation() { m_x = QStringLiteral("mixed here"); }
    QVariant name() const { return m_name; }
    void setName(const QVariant& name) { m_name = name; }

private:
    QVariant m_x;
    QVariant m_name;
};

// Manages InspPlot with x and name only; it forwards values to a target and does not hold them
// itself.
class InspPlotTrampoline : public VNQLGenericObjectTrampoline {
    PF_CLASS(InspPlotTrampoline)
public:
    const pf::Class& managedObjectClass() const override { return InspPlot::staticClass(); }
    QStringList keyPathsOfInterest() const override { return {"xLocation", "name"}; }
    void loadView() override { setView(new QWidget); }
};

} // namespace

// Registers the three properties by key and lists them as observable for the class.
PF_DEFINE_CLASS(InspPlot, RVObservableObject)
{
    b.property("xLocation", &InspPlot::xLocation, &InspPlot::setXLocation);
    b.property("width", &InspPlot::width, &InspPlot::setWidth);
    b.property("name", &InspPlot::name, &InspPlot::setName);
    RVObservableObject::appendObservableKeyPaths(b.cls(), {"xLocation", "width", "name"});
}
// There is no width property, so width reports not applicable for a label.
PF_DEFINE_CLASS(InspLabel, pf::Object)
{
    b.property("xLocation", &InspLabel::xLocation, &InspLabel::setXLocation);
    b.property("name", &InspLabel::name, &InspLabel::setName);
}
// Pane properties use the model's keys, and the mixed-value methods are registered under
// "setMixedValueFor" plus the key.
PF_DEFINE_CLASS(InspPlotPane, VNQLGenericObjectController)
{
    b.property("xLocation", &InspPlotPane::shownX, &InspPlotPane::setXLocation);
    b.method("setMixedValueForXLocation", &InspPlotPane::setMixedValueForXLocation);
    b.property("width", &InspPlotPane::shownWidth, &InspPlotPane::setWidth);
    b.method("setMixedValueForWidth", &InspPlotPane::setMixedValueForWidth);
    b.property("name", &InspPlotPane::shownName, &InspPlotPane::setName);
}
PF_DEFINE_CLASS(InspSource, pf::Object)
{
}
PF_DEFINE_CLASS(InspExportSettings, pf::Object)
{
    b.property("xLocation", &InspExportSettings::xLocation, &InspExportSettings::setXLocation);
    b.method("setMixedValueForXLocation", &InspExportSettings::setMixedValueForXLocation);
    b.property("name", &InspExportSettings::name, &InspExportSettings::setName);
}
PF_DEFINE_CLASS(InspPlotTrampoline, VNQLGenericObjectTrampoline)
{
}

namespace {

// Width and name default to invalid values; no undo is recorded, because undo is still null here.
Ref<InspPlot> makePlot(const QVariant& x, const QVariant& width = {}, const QVariant& name = {})
{
    auto plot = std::make_shared<InspPlot>();
    plot->setXLocation(x);
    plot->setWidth(width);
    plot->setName(name);
    return plot;
}

class GenericObjectControllerTest : public ::testing::Test {
protected:
    // Attaches the source with these objects and lets the deferred load run.
    void select(const QList<Ref<pf::Object>>& objects)
    {
        source->objects = objects;
        for (const auto& object : objects)
            if (auto plot = std::dynamic_pointer_cast<InspPlot>(object))
                plot->undo = source->undo.get();
        pane->setDataSource(source.get());
        // waitUntil polls until the deferred load has produced content, and the assertion fails if
        // it never does.
        ASSERT_TRUE(quillory::test::waitUntil([&] { return pane->hasContent(); }));
    }

    Ref<InspSource> source = std::make_shared<InspSource>();
    Ref<InspPlotPane> pane = std::make_shared<InspPlotPane>();
};

} // namespace

TEST_F(GenericObjectControllerTest, FoldsTheValuesOfAKeyPathIntoOneCommonValue)
{
    const QVariant mixed = QStringLiteral("mixed");
    struct Case {
        const char* name;
        QVariantList values;
        QVariant shown;
    };
    // Order matters: a nil before a value is skipped, while a nil after a value makes the result
    // mixed.
    const QList<Case> cases = {
        {"agreeing", {10, 10}, 10},
        {"disagreeing", {10, 12}, mixed},
        {"nil before a value", {QVariant(), 5}, 5},
        {"nil after a value", {5, QVariant()}, mixed},
        {"one object", {7}, 7},
        {"three with the last differing", {3, 3, 4}, mixed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh pane for each case, so every case loads from scratch.
        pane = std::make_shared<InspPlotPane>();
        QList<Ref<pf::Object>> objects;
        for (const QVariant& value : c.values)
            objects << makePlot(value);
        select(objects);
        EXPECT_TRUE(pf::isEqual(pane->shownX(), c.shown)) << qPrintable(pf::describe(pane->shownX()));
    }
}

TEST_F(GenericObjectControllerTest, SeveralKeyPathsAreFoldedInOneReadingEachOnItsOwn)
{
    // One key path turning mixed or not applicable settles it alone; the others read on.
    struct Case {
        const char* name;
        QVariantList xs;
        QVariantList widths; // an invalid width puts a label (no width) in that place
        QVariant width;
        QVariant x;
    };
    const QVariant mixed = pf::multipleValuesMarker();
    const QVariant notApplicable = pf::notApplicableMarker();
    const QList<Case> cases = {
        {"x mixed first, widths agree", {1, 2, 2}, {5, 5, 5}, 5, mixed},
        {"x mixed first, the last width differs", {1, 2, 2}, {5, 5, 6}, mixed, mixed},
        {"a label in the middle", {4, 4, 4}, {5, QVariant(), 5}, notApplicable, 4},
        {"widths differ first, the last x differs", {3, 3, 4}, {5, 6, 6}, mixed, mixed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<Ref<pf::Object>> objects;
        for (qsizetype i = 0; i < c.xs.size(); ++i) {
            // An invalid width entry puts an InspLabel in that place, whose width does not apply.
            if (c.widths[i].isValid()) {
                auto plot = makePlot(c.xs[i]);
                plot->setWidth(c.widths[i]);
                objects << plot;
            } else {
                auto label = std::make_shared<InspLabel>();
                label->setXLocation(c.xs[i]);
                objects << label;
            }
        }
        select(objects);
        // The values come back in the same order as the requested key paths.
        const QVariantList values = pane->commonValuesForKeyPaths({"width", "xLocation"});
        ASSERT_EQ(values.size(), 2);
        EXPECT_TRUE(pf::isEqual(values[0], c.width)) << qPrintable(pf::describe(values[0]));
        EXPECT_TRUE(pf::isEqual(values[1], c.x)) << qPrintable(pf::describe(values[1]));
    }
}

TEST_F(GenericObjectControllerTest, AnEmptySelectionSetsTheNilStateAndPushesNothing)
{
    select({});
    EXPECT_EQ(pane->nilStates, 1);
    EXPECT_EQ(pane->xPushes, 0);
    // With no content the common value is invalid, not a marker.
    EXPECT_FALSE(pane->commonValueForKeyPath("xLocation").isValid());
}

TEST_F(GenericObjectControllerTest, KeepsOnlyManagedObjectsAndReportsAKeyPathThatDoesNotApply)
{
    auto plot = makePlot(4);
    auto label = std::make_shared<InspLabel>();
    label->setXLocation(4);
    auto stranger = std::make_shared<InspExportSettings>();
    // The InspExportSettings object is not a managed class, so it is dropped and two objects
    // remain.
    select({plot, stranger, label});

    EXPECT_EQ(pane->content().size(), 2);
    EXPECT_TRUE(pf::isNotApplicableMarker(pane->commonValueForKeyPath("width")));
    // The label lacks a width, yet both objects are observed for the keys they have.
    label->setXLocation(9);
    EXPECT_EQ(pane->shownX(), QVariant(QStringLiteral("mixed")));
    plot->setXLocation(9);
    EXPECT_EQ(pane->shownX().toInt(), 9);
}

TEST_F(GenericObjectControllerTest, APaneWithoutAMixedValueMethodGetsTheMultipleValuesText)
{
    // Collects log output so the missing-method warning can be checked.
    quillory::test::LogCapture log;
    select({makePlot(1, {}, QStringLiteral("a")), makePlot(1, {}, QStringLiteral("b"))});
    EXPECT_EQ(pane->shownName().toString(), QStringLiteral("<multiple values>"));
    EXPECT_TRUE(log.lines().join('\n').contains("does not respond to -setMixedValueForName"));
}

TEST_F(GenericObjectControllerTest, AnEditWritesEveryObjectAndThePaneSeesTheResultOnce)
{
    auto a = makePlot(1);
    auto b = makePlot(2);
    select({a, b});
    // Cleared after the load so that only the edit's pushes are counted.
    pane->xPushes = 0;
    // Both objects are written, yet the pane is shown x once, and the key path being set is
    // cleared afterwards.
    pane->takeCommonValueFromValue(6, "xLocation");
    EXPECT_EQ(a->xLocation().toInt(), 6);
    EXPECT_EQ(b->xLocation().toInt(), 6);
    EXPECT_EQ(pane->xPushes, 1);
    EXPECT_EQ(pane->shownX().toInt(), 6);
    EXPECT_TRUE(pane->settingKeyPath().isEmpty());
}

TEST_F(GenericObjectControllerTest, WritesThatMustNotHappenChangeNothing)
{
    auto a = makePlot(1);
    select({a});
    struct Case {
        const char* name;
        QVariant value;
    };
    // Markers, an invalid value and empty text are never written to the object.
    for (const Case& c : QList<Case>{{"mixed marker", pf::multipleValuesMarker()},
                                     {"not applicable marker", pf::notApplicableMarker()},
                                     {"no value", QVariant()},
                                     {"empty text", QString()}}) {
        SCOPED_TRACE(c.name);
        pane->takeCommonValueFromValue(c.value, "xLocation");
        EXPECT_EQ(a->xLocation().toInt(), 1);
    }
    // A write started while another is under way is dropped.
    pane->nestedWrite = true;
    // The 999 from the nested write is dropped; the outer 5 lands.
    pane->setCommonValue(5, "xLocation");
    EXPECT_EQ(a->xLocation().toInt(), 5);
    // An empty text is written when the caller allows it.
    pane->nestedWrite = false;
    // The third argument allows empty text to be written.
    pane->takeCommonValueFromValue(QString(), "name", true);
    EXPECT_EQ(a->name(), QVariant(QString()));
}

TEST_F(GenericObjectControllerTest, OneEditOfManyObjectsIsOneNamedUndoStep)
{
    auto a = makePlot(1);
    auto b = makePlot(2);
    auto c = makePlot(3);
    select({a, b, c});
    pane->setCommonValue(8, "xLocation");
    // The three writes form one undo step, named after the write.
    pane->nameUndoActionForLastWrite("Move");
    ASSERT_EQ(source->undo->numberOfUndoActions(), 1);
    EXPECT_EQ(source->undo->undoActionName(), QStringLiteral("Move"));

    // A write that changes nothing leaves the older step's name alone.
    pane->setCommonValue(8, "xLocation");
    EXPECT_FALSE(pane->lastWriteRecordedUndo());
    pane->nameUndoActionForLastWrite("Resize");
    EXPECT_EQ(source->undo->numberOfUndoActions(), 1);
    EXPECT_EQ(source->undo->undoActionName(), QStringLiteral("Move"));

    // Undo restores 1, 2 and 3, which then show as mixed because they differ.
    source->undo->undo();
    EXPECT_EQ(a->xLocation().toInt(), 1);
    EXPECT_EQ(b->xLocation().toInt(), 2);
    EXPECT_EQ(c->xLocation().toInt(), 3);
    EXPECT_EQ(pane->shownX(), QVariant(QStringLiteral("mixed")));
}

TEST_F(GenericObjectControllerTest, TransformersShapeWhatIsShownAndWhatIsWritten)
{
    auto a = makePlot(10, QStringLiteral("wide"));
    select({a});
    // The multiplier scales what is shown and divides what is written: 10 shows as 20, and writing
    // 30 stores 15.
    pane->setTransformer(std::make_shared<pf::MultiplierValueTransformer>(2.0), "xLocation");
    pane->setTransformer(std::make_shared<pf::MultiplierValueTransformer>(2.0), "name");
    EXPECT_DOUBLE_EQ(pane->commonValueForKeyPath("xLocation").toDouble(), 20.0);
    pane->setCommonValue(30.0, "xLocation");
    EXPECT_DOUBLE_EQ(a->xLocation().toDouble(), 15.0);
    EXPECT_DOUBLE_EQ(pane->shownX().toDouble(), 30.0);
    // Only numbers and other boxed values pass through a transformer.
    a->setName(QStringLiteral("text"));
    // A string does not pass through the transformer and is shown unchanged.
    EXPECT_EQ(pane->commonValueForKeyPath("name"), QVariant(QStringLiteral("text")));
    // Removing the transformer shows the raw value 15.
    pane->setTransformer(nullptr, "xLocation");
    EXPECT_DOUBLE_EQ(pane->commonValueForKeyPath("xLocation").toDouble(), 15.0);
}

TEST_F(GenericObjectControllerTest, PercentagesAreRatiosToTheValueAtSelectionTime)
{
    // The reference is 50, taken at selection time: 50 shows as 1.0, 100 as 2.0, and writing 0.5
    // stores 25.
    auto a = makePlot(0, 50.0);
    select({a});
    pane->setPropertyExpressedAsPercentage("width", true);
    EXPECT_DOUBLE_EQ(pane->shownWidth().toDouble(), 1.0);
    a->setWidth(100.0);
    EXPECT_DOUBLE_EQ(pane->shownWidth().toDouble(), 2.0);
    pane->setCommonValue(0.5, "width");
    EXPECT_DOUBLE_EQ(a->width().toDouble(), 25.0);
    // The reference stays that of selection time until the selection changes.
    pane->setCommonValue(1.0, "width");
    // The reference is still 50, so writing 1.0 stores 50, not 25.
    EXPECT_DOUBLE_EQ(a->width().toDouble(), 50.0);
    pane->setPropertyExpressedAsPercentage("width", false);
    EXPECT_DOUBLE_EQ(pane->shownWidth().toDouble(), 50.0);
    // xLocation is not listed as expressible as a percentage, so asking for it throws.
    EXPECT_THROW(pane->setPropertyExpressedAsPercentage("xLocation", true), pf::Exception);
}

TEST_F(GenericObjectControllerTest, PercentagesWithoutAUsableReference)
{
    auto zero = makePlot(0, 0.0);
    auto none = makePlot(0, QStringLiteral("not a number"));
    auto plain = makePlot(0, 10.0);
    select({zero, none, plain});
    // A width that is not a number gives no reference.
    EXPECT_FALSE(pane->originalValueOfObject(none.get(), "width").isValid());
    pane->setPropertyExpressedAsPercentage("width", true);
    // Over a zero reference and without one the display is unchanged (1 = 100 %).
    EXPECT_DOUBLE_EQ(pane->percentageValueOfValue(0.0, zero.get(), "width").toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(pane->percentageValueOfValue(7.0, none.get(), "width").toDouble(), 1.0);
    // A write scales by each reference, writes the value itself over zero and skips an
    // object without a reference.
    pane->setCommonValue(3.0, "width");
    EXPECT_DOUBLE_EQ(zero->width().toDouble(), 3.0);
    EXPECT_EQ(none->width(), QVariant(QStringLiteral("not a number")));
    EXPECT_DOUBLE_EQ(plain->width().toDouble(), 30.0);
}

TEST_F(GenericObjectControllerTest, NewContentIsReadOnTheNextTurnAfterASelectionChange)
{
    auto a = makePlot(1);
    select({a});
    auto b = makePlot(2);
    // Set by hand because select is not used for this selection.
    b->undo = source->undo.get();
    source->objects = {b};
    // Reloading drops the content at once and reads the new objects on a later turn.
    pane->reloadContent();
    EXPECT_FALSE(pane->hasContent());
    ASSERT_TRUE(quillory::test::waitUntil([&] { return pane->hasContent(); }));
    EXPECT_EQ(pane->shownX().toInt(), 2);
    // The old selection is no longer observed.
    a->setXLocation(40);
    EXPECT_EQ(pane->shownX().toInt(), 2);
}

TEST_F(GenericObjectControllerTest, AttachingADataSource)
{
    select({makePlot(1)});
    auto notASource = std::make_shared<InspExportSettings>();
    // An object that is not a data source throws; nullptr detaches the source, which removes the
    // content and the undo manager.
    EXPECT_THROW(pane->setDataSourceObject(notASource.get()), pf::Exception);
    pane->setDataSourceObject(nullptr);
    EXPECT_FALSE(pane->hasContent());
    EXPECT_EQ(pane->dataSourceUndoManager(), nullptr);
    // A data source that is gone is not called.
    {
        auto shortLived = std::make_shared<InspSource>();
        // The source is destroyed at the end of the block; afterwards the pane's dataSource
        // returns null instead of a dangling pointer.
        pane->setDataSource(shortLived.get());
    }
    EXPECT_EQ(pane->dataSource(), nullptr);
}

TEST_F(GenericObjectControllerTest, AKeyPathOutsideTheKeyPathsOfInterestIsAProgrammingError)
{
    select({makePlot(1)});
    // A key path outside keyPathsOfInterest throws on both reading and writing.
    EXPECT_THROW(pane->commonValueForKeyPath("height"), pf::Exception);
    EXPECT_THROW(pane->setCommonValue(1, "height"), pf::Exception);
}

TEST_F(GenericObjectControllerTest, ControlStatesAndTaggedMenus)
{
    struct Case {
        QVariantList values;
        int state;
    };
    // The states are 1 when all values are 1 or true, 0 when all are 0 or a string, and −1 when
    // they differ.
    for (const Case& c : QList<Case>{{{1, 1}, 1}, {{0, 0}, 0}, {{true}, 1}, {{0, 1}, -1}, {{QStringLiteral("x")}, 0}}) {
        pane = std::make_shared<InspPlotPane>();
        QList<Ref<pf::Object>> objects;
        for (const QVariant& value : c.values)
            objects << makePlot(value);
        select(objects);
        EXPECT_EQ(pane->stateForKeyPath("xLocation"), c.state) << qPrintable(pf::describe(c.values.first()));
    }

    auto menu = pf::Menu::make();
    for (int tag = 0; tag < 3; ++tag)
        menu->addItem(QString::number(tag), QString())->setTag(tag);
    pane = std::make_shared<InspPlotPane>();
    select({makePlot(1), makePlot(2)});
    // The values 1 and 2 mark the items with those tags Mixed, and tag 0 Off.
    pane->selectMixedValuesInTaggedMenu(*menu, "xLocation");
    EXPECT_EQ(menu->itemAtIndex(0)->state(), pf::ControlState::Off);
    EXPECT_EQ(menu->itemAtIndex(1)->state(), pf::ControlState::Mixed);
    EXPECT_EQ(menu->itemAtIndex(2)->state(), pf::ControlState::Mixed);
    // The static overload with a set of one tag turns that item On and the others Off.
    VNQLGenericObjectController::selectMixedValuesInTaggedMenu(*menu, QSet<qint64>{2});
    EXPECT_EQ(menu->itemAtIndex(1)->state(), pf::ControlState::Off);
    EXPECT_EQ(menu->itemAtIndex(2)->state(), pf::ControlState::On);
}

TEST(GenericObjectTrampolineTest, HandsCommonValuesToItsTarget)
{
    auto source = std::make_shared<InspSource>();
    auto target = std::make_shared<InspExportSettings>();
    auto trampoline = std::make_shared<InspPlotTrampoline>();
    // The target is set before the data source, so the first load already reaches it.
    trampoline->setTrampolineTarget(target.get());
    source->objects = {makePlot(3, {}, QStringLiteral("a")), makePlot(3, {}, QStringLiteral("b"))};
    trampoline->setDataSource(source.get());
    ASSERT_TRUE(quillory::test::waitUntil([&] { return trampoline->hasContent(); }));
    EXPECT_EQ(target->xLocation().toInt(), 3);
    // The target's own mixed-value method, else the multiple values text.
    EXPECT_EQ(target->name().toString(), QStringLiteral("<multiple values>"));
    std::dynamic_pointer_cast<InspPlot>(source->objects.first())->setXLocation(4);
    // One plot moving to 4 makes x mixed, and the target's own mixed-value method writes its text.
    EXPECT_EQ(target->xLocation().toString(), QStringLiteral("mixed here"));
}

namespace {
class RevertingPane : public InspPlotPane {
public:
    // Opts into revert; the base pane does not support it.
    bool supportsRevertOrCancel() const override { return true; }
};
} // namespace

TEST_F(GenericObjectControllerTest, RevertOrCancelWritesBackWhatWasShownAtTheStart)
{
    auto reverting = std::make_shared<RevertingPane>();
    pane = reverting;
    auto a = makePlot(1);
    auto b = makePlot(1);
    select({a, b});
    // There is nothing to revert before a write.
    EXPECT_FALSE(pane->canRevertOrCancel());
    pane->setCommonValue(5, "xLocation");
    ASSERT_TRUE(pane->canRevertOrCancel());
    EXPECT_TRUE(pane->revertOrCancel());
    EXPECT_EQ(a->xLocation().toInt(), 1);
    EXPECT_EQ(b->xLocation().toInt(), 1);

    // A key path that showed mixed values has nothing to go back to.
    reverting = std::make_shared<RevertingPane>();
    pane = reverting;
    auto c = makePlot(2);
    // a is back at 1 and c is 2, so x starts out mixed.
    select({a, c});
    pane->setCommonValue(5, "xLocation");
    EXPECT_TRUE(pane->revertOrCancel());
    // No original value was kept for the mixed key path, so c keeps 5 even though revertOrCancel
    // returns true.
    EXPECT_EQ(c->xLocation().toInt(), 5);
    // Without support nothing is reverted.
    EXPECT_FALSE(std::make_shared<InspPlotPane>()->revertOrCancel());
}

// A selection of many objects costs one reading of each key path's values when it is shown and
// one for each change of all of them, however many objects there are: the values are not read
// again for each object observed or changed.
TEST_F(GenericObjectControllerTest, ManyObjectsAreReadOncePerLoadAndOncePerChange)
{
    const int count = 500;
    QList<Ref<pf::Object>> objects;
    QList<Ref<InspPlot>> plots;
    for (int i = 0; i < count; ++i) {
        plots << makePlot(1, 10, QStringLiteral("plot"));
        objects << plots.last();
    }
    select(objects);
    EXPECT_EQ(pane->xPushes, 1);
    // The load reads each key path once: three reloads for 500 objects.
    EXPECT_EQ(pane->reloadCount(), quint64(pane->keyPathsOfInterest().size()));
    EXPECT_EQ(pane->shownX().toInt(), 1);

    const quint64 loaded = pane->reloadCount();
    pane->xPushes = 0;
    for (const auto& plot : plots)
        plot->setXLocation(2);
    // The 500 changes are held until the end of the turn.
    EXPECT_EQ(pane->xPushes, 0) << "shown together at the end of the turn";
    ASSERT_TRUE(quillory::test::waitUntil([&] { return pane->xPushes > 0; }));
    // Lets any further deferred work run, so the counts below would catch an extra push or reload.
    QCoreApplication::processEvents();
    EXPECT_EQ(pane->xPushes, 1);
    // All 500 changes cost one reload of x.
    EXPECT_EQ(pane->reloadCount(), loaded + 1);
    EXPECT_EQ(pane->shownX().toInt(), 2);

    // A change of some of them shows the mixed value, once.
    plots.first()->setXLocation(3);
    ASSERT_TRUE(quillory::test::waitUntil([&] { return pane->xPushes > 1; }));
    EXPECT_EQ(pane->shownX(), QVariant(QStringLiteral("mixed")));
    EXPECT_EQ(pane->reloadCount(), loaded + 2);
}

// A selection too large to reload at each change reloads once at the end of the event loop's
// turn: both values changed in that turn show, for 65 objects and for 300.
TEST_F(GenericObjectControllerTest, TwoValuesChangedInOneTurnOfALargeSelectionBothShow)
{
    // One past the immediate-reload limit is the smallest deferred size; 300 checks a larger one.
    for (const qsizetype count : {VNQLGenericObjectController::kImmediateReloadLimit + 1, qsizetype(300)}) {
        SCOPED_TRACE(count);
        pane = std::make_shared<InspPlotPane>();
        QList<Ref<pf::Object>> objects;
        QList<Ref<InspPlot>> plots;
        for (qsizetype i = 0; i < count; ++i) {
            plots << makePlot(1, 10);
            objects << plots.last();
        }
        select(objects);
        ASSERT_EQ(pane->shownX().toInt(), 1);
        ASSERT_EQ(pane->shownWidth().toInt(), 10);
        const quint64 loaded = pane->reloadCount();
        for (const auto& plot : plots) {
            plot->setXLocation(2);
            plot->setWidth(20);
        }
        // Two reloads are expected, one for each changed key path; processEvents then shows that
        // no third one follows.
        ASSERT_TRUE(quillory::test::waitUntil([&] { return pane->reloadCount() >= loaded + 2; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(pane->shownX().toInt(), 2);
        EXPECT_EQ(pane->shownWidth().toInt(), 20);
        EXPECT_EQ(pane->reloadCount(), loaded + 2) << "each key path read once";
    }
}
