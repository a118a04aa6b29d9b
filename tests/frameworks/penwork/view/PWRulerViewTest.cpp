/*
 * Tests the ruler's unit registry and its step arithmetic. registerUnit checks a unit and stores
 * it in static state that every test in the process shares. registeredUnit and registeredUnitNames
 * read that registry back. labelStep and tickStep walk a unit's step-up and step-down cycles over
 * the unit's on-screen pixel size. The last test joins a ruler to a drawing view and checks that
 * currentUnit follows the drawing's unit, including one that nobody registered.
 */
#include "frameworks/penwork/view/PWRulerView.h"
#include "frameworks/measurement/RVUnitLength.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/view/PWDrawingView.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// kNaN and kInfinity feed the cases below, both as invalid point sizes and as invalid scales.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

PWRulerView::Unit centimetres()
{
    // 28.3464… is 72/2.54, the points in one centimetre. The down cycle alternates halves and
    // fifths, so smaller divisions run 1, 0.5, 0.1, 0.05 cm.
    return {QStringLiteral("centimetres"), QStringLiteral("cm"), 28.346456692913, {2.0}, {0.5, 0.2}};
}

PWRulerView::Unit inches()
{
    // Inches only ever halve on the way down, giving 1/2, 1/4, 1/8 and 1/16 inch divisions.
    return {QStringLiteral("inches"), QStringLiteral("in"), 72.0, {2.0}, {0.5}};
}

// In each case, accepted is both registerUnit's expected result and whether the unit can be found
// afterwards.
struct RegistrationCase {
    const char* what;
    QString name;
    QString abbreviation;
    double pointsPerUnit;
    QList<double> up;
    QList<double> down;
    bool accepted;
};

TEST(PWRulerViewUnits, RegistrationRejectsUnusableUnitsAndKeepsTheRegistryAsItWas)
{
    // A unit is rejected if it has an empty name or abbreviation, non-positive or non-finite
    // points, or an empty cycle. It is also rejected if any cycle factor is 1, 0 or NaN, even when
    // the other factors are valid.
    const QList<RegistrationCase> cases = {
        {"valid", "test furlongs", "tfur", 7.5, {2.0, 5.0}, {0.5, 0.2}, true},
        {"empty name", "", "tx", 7.5, {2.0}, {0.5}, false},
        {"empty abbreviation", "test empty abbreviation", "", 7.5, {2.0}, {0.5}, false},
        {"zero points", "test zero", "tz", 0.0, {2.0}, {0.5}, false},
        {"negative points", "test negative", "tn", -3.0, {2.0}, {0.5}, false},
        {"NaN points", "test nan", "tnan", kNaN, {2.0}, {0.5}, false},
        {"infinite points", "test infinite", "tinf", kInfinity, {2.0}, {0.5}, false},
        {"no step up", "test no up", "tnu", 7.5, {}, {0.5}, false},
        {"no step down", "test no down", "tnd", 7.5, {2.0}, {}, false},
        {"step up of 1", "test up one", "tu1", 7.5, {2.0, 1.0}, {0.5}, false},
        {"step down of 1", "test down one", "td1", 7.5, {2.0}, {1.0}, false},
        {"step down of 0", "test down zero", "td0", 7.5, {2.0}, {0.0}, false},
        {"NaN step", "test nan step", "tns", 7.5, {kNaN}, {0.5}, false},
    };
    for (const RegistrationCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PWRulerView::registerUnit(c.name, c.abbreviation, c.pointsPerUnit, c.up, c.down), c.accepted);
        // A rejected unit leaves no trace under its abbreviation or its name.
        EXPECT_EQ(PWRulerView::registeredUnit(c.abbreviation).has_value(), c.accepted);
        EXPECT_EQ(PWRulerView::registeredUnitNames().contains(c.name), c.accepted);
    }
}

TEST(PWRulerViewUnits, UnitsAreFoundByNameOrAbbreviationInAnyCaseAndReplacedByName)
{
    // Lookup ignores case but needs the whole name, so "test league" finds nothing.
    ASSERT_TRUE(PWRulerView::registerUnit("Test Leagues", "tlg", 3.0, {2.0}, {0.5}));
    std::optional<PWRulerView::Unit> byName = PWRulerView::registeredUnit("test leagues");
    std::optional<PWRulerView::Unit> byAbbreviation = PWRulerView::registeredUnit("TLG");
    ASSERT_TRUE(byName && byAbbreviation);
    EXPECT_EQ(byName->abbreviation, "tlg");
    EXPECT_EQ(byAbbreviation->name, "Test Leagues");
    EXPECT_FALSE(PWRulerView::registeredUnit("test league"));
    EXPECT_FALSE(PWRulerView::registeredUnit(""));

    // A name differing only in case replaces the entry rather than adding a second one, as the
    // single match checked below shows.
    ASSERT_TRUE(PWRulerView::registerUnit("test LEAGUES", "tlg2", 4.0, {10.0}, {0.1}));
    std::optional<PWRulerView::Unit> replaced = PWRulerView::registeredUnit("Test Leagues");
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->pointsPerUnit, 4.0);
    EXPECT_EQ(replaced->stepUpCycle, QList<double>{10.0});
    EXPECT_EQ(replaced->stepDownCycle, QList<double>{0.1});
    EXPECT_EQ(PWRulerView::registeredUnitNames()
                  .filter(QRegularExpression("^test leagues$", QRegularExpression::CaseInsensitiveOption))
                  .size(),
              1);
}

struct StepCase {
    const char* what;
    PWRulerView::Unit unit;
    double scale;
    double label;
    double tick;
};

// Pixels per unit are pointsPerUnit times scale. For "in at 0.1", 7.2 px doubles to 14.4, 28.8 and
// 57.6, so labels fall every 8 in. Ticks stay at 1 in (7.2 px), since 0.5 in would be 3.6 px. A
// non-finite or zero scale falls back to 1 for both steps.
TEST(PWRulerViewUnits, LabelsAndTicksFollowTheUnitsCycles)
{
    // Labels at least 50 pixels apart, ticks at least 4.
    const QList<StepCase> cases = {
        // 28.3 px per cm: one step up to 2 cm (56.7 px); ticks 1 cm, then 0.2 cm (5.7 px).
        {"cm at 1", centimetres(), 1.0, 2.0, 0.2},
        // 113 px per cm: down to 0.5 cm (56.7 px); 0.1 cm would be 11 px.
        {"cm at 4", centimetres(), 4.0, 0.5, 0.05},
        // 72 px per inch: one inch; ticks halve to 1/16 (4.5 px).
        {"in at 1", inches(), 1.0, 1.0, 0.0625},
        // 7.2 px per inch: up by twos to 8 in (57.6 px).
        {"in at 0.1", inches(), 0.1, 8.0, 1.0},
        // Exactly 50 px per unit labels every unit.
        {"50 px", {"u", "u", 50.0, {2.0}, {0.5}}, 1.0, 1.0, 0.125},
        // Halving 100 px leaves exactly 50 between labels, which is enough.
        {"100 px", {"u", "u", 100.0, {2.0}, {0.5}}, 1.0, 0.5, 0.0625},
        {"NaN scale", inches(), kNaN, 1.0, 1.0},
        {"infinite scale", inches(), kInfinity, 1.0, 1.0},
        {"zero scale", inches(), 0.0, 1.0, 1.0},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(PWRulerView::labelStep(c.unit, c.scale), c.label);
        EXPECT_DOUBLE_EQ(PWRulerView::tickStep(c.unit, c.scale), c.tick);
    }
}

TEST(PWRulerViewUnits, RulersMeasureInTheRegisteredUnitOfTheDrawing)
{
    ASSERT_TRUE(PWRulerView::registerUnit("inches", "in", 72.0, {2.0}, {0.5}));
    // Turned off for this test and turned back on at its end.
    PWDrawingView::setShouldCreateAutomaticDrawing(false);
    pf::Ref<PWDrawing> drawing = PWDrawing::defaultDrawing();
    drawing->setUnits(RVUnitLength::inches());
    PWDrawingView view;
    view.setDrawing(drawing);
    PWRulerView ruler(Qt::Horizontal);
    // A ruler with no drawing view has no unit.
    EXPECT_FALSE(ruler.currentUnit());
    ruler.setDrawingView(&view);

    std::optional<PWRulerView::Unit> unit = ruler.currentUnit();
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->name, "inches");
    EXPECT_EQ(unit->stepDownCycle, QList<double>{0.5});

    // A unit nobody registered is measured in its own size, labelled at 1, 2, 5, 10.
    drawing->setUnits(RVUnitLength::unitWithSymbol("NM"));
    unit = ruler.currentUnit();
    ASSERT_TRUE(unit);
    // The fallback unit is sized by the drawing's own conversion factor.
    EXPECT_DOUBLE_EQ(unit->pointsPerUnit, drawing->unitToPointsConversionFactor());
    // At 1 px per unit, the 1, 2, 5, 10 cycle climbs 1, 2, 5, 10, 20, 50, and 50 is the first step
    // to reach 50 px. At scale 3, 20 units span 60 px while 10 span only 30.
    EXPECT_DOUBLE_EQ(PWRulerView::labelStep({"x", "x", 1.0, unit->stepUpCycle, unit->stepDownCycle}, 1.0), 50.0);
    EXPECT_DOUBLE_EQ(PWRulerView::labelStep({"x", "x", 1.0, unit->stepUpCycle, unit->stepDownCycle}, 3.0), 20.0);
    PWDrawingView::setShouldCreateAutomaticDrawing(true);
}

} // namespace
