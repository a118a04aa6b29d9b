// What a user types into the Geometry tab's number fields: lengths in any unit the program
// knows are converted, text the field cannot read is refused and the field goes back to its
// value without holding the keyboard, Escape puts the value back, Tab and a click elsewhere
// commit as Return does.
#include <gtest/gtest.h>

#include "inspectors/VNQLGeometryController.h"
#include "inspectors/VNQL_PWDrawableObjectController.h"

#include "drawing/VNQLDrawingExtensions.h"
#include "frameworks/measurement/RVUnitLength.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/FieldEditor.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QToolTip>

#include <optional>

namespace {

class LengthFieldTyping : public ::testing::Test {
protected:
    void SetUp() override
    {
        VNQLDrawingExtensions::install();
        drawing = std::make_shared<PWDrawing>();
        layer = std::make_shared<PWObjectDrawingLayer>();
        drawing->addLayer(layer);
        drawing->setActiveLayer(layer);
        pf::UserDefaults::standard().removeObjectForKey(kVNQLGeometryControllerUseDrawingUnits);
        tab = std::make_shared<VNQLGeometryController>();
        window.setContentView(tab->view());
        window.setFrame(QRectF(100, 100, 300, 700));
        window.show();
        tab->setDrawing(drawing);
        shape = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 80, 40));
        layer->addObject(shape);
        layer->exchangeSelectionWithObjectsFromArray({shape});
        settle();
    }
    void TearDown() override
    {
        tab->setDrawing(nullptr);
        // The units chosen here are the user's default: later tests start from the usual one.
        pf::UserDefaults::standard().removeObjectForKey(kVNQLGeometryControllerUseDrawingUnits);
    }

    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    VNQL_PWDrawableObjectController& pane()
    {
        return dynamic_cast<VNQL_PWDrawableObjectController&>(
            *tab->subcontrollerForClass(QStringLiteral("PWDrawableObject")));
    }
    // Starts editing `field` (as a click into it does) and types `text` over its value.
    void typeInto(pf::TextField* field, const QString& text)
    {
        field->selectText();
        pf::FieldEditor* editor = field->currentEditor();
        ASSERT_TRUE(editor);
        editor->selectAll();
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(editor, &press);
        }
        if (text.isEmpty()) {
            QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
            QApplication::sendEvent(editor, &erase);
        }
    }
    void press(pf::TextField* field, Qt::Key key)
    {
        pf::FieldEditor* editor = field->currentEditor();
        ASSERT_TRUE(editor);
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(editor, &event);
        settle();
    }

    pf::Window window;
    pf::Ref<PWDrawing> drawing;
    pf::Ref<PWObjectDrawingLayer> layer;
    pf::Ref<VNQLGeometryController> tab;
    pf::Ref<PWDrawableShape> shape;
};

// The height typed into the field and the height in points it gives, or none for text refused.
struct Typed {
    int unitsMode;
    const char* text;
    std::optional<double> height;
};

TEST_F(LengthFieldTyping, ReturnTakesLengthsInAnyUnitAndRefusesTheRest)
{
    // Drawing units: centimetres; the converted units: metres on the ground, 0.5 pt a metre.
    struct Delegate : PWDrawingDelegate {
        pf::Ref<RVUnitLength> convertedDisplayUnitsForDrawing(const PWDrawing&) const override
        {
            return RVUnitLength::unitWithSymbol("m");
        }
        double conversionMultiplierForDisplayUnits() const override { return 0.5; }
    } delegate;
    drawing->setDelegate(&delegate);
    drawing->setUnits(RVUnitLength::centimeters());
    using G = VNQLGeometryController;
    const Typed cases[] = {
        {G::kPoints, "50", 50.0},
        {G::kPoints, "50mm", 141.732283464567},
        {G::kPoints, "2in", 144.0},
        {G::kPoints, "8 cm", 226.771653543307},
        {G::kPoints, "12pt", 12.0},
        {G::kPoints, " 1 inch ", 72.0},
        {G::kPoints, "0.5 Centimetres", 14.1732283464567},
        {G::kPoints, "1\"", 72.0},
        {G::kPoints, "abc", std::nullopt},
        {G::kPoints, "5 parsecs", std::nullopt},
        {G::kPoints, "mm", std::nullopt},
        {G::kPoints, "5mm3", std::nullopt},
        {G::kPoints, "", std::nullopt},
        {G::kDrawingUnits, "5", 141.732283464567},
        {G::kDrawingUnits, "5cm", 141.732283464567},
        {G::kDrawingUnits, "5 cm", 141.732283464567},
        {G::kDrawingUnits, "1in", 72.0},
        {G::kDrawingUnits, "10 mm", 28.3464566929134},
        {G::kDrawingUnits, "36pt", 36.0},
        {G::kConvertedUnits, "8", 4.0},
        {G::kConvertedUnits, "8m", 4.0},
        {G::kConvertedUnits, "200 cm", 1.0},
        {G::kConvertedUnits, "1 km", 500.0},
    };
    for (const Typed& typed : cases) {
        SCOPED_TRACE(
            QStringLiteral("mode %1, \"%2\"").arg(typed.unitsMode).arg(QString::fromUtf8(typed.text)).toStdString());
        tab->setDrawingUnitsMode(typed.unitsMode);
        shape->setHeight(40.0);
        settle();
        pf::TextField* field = pane().heightField();
        const QString shown = field->stringValue();
        typeInto(field, QString::fromUtf8(typed.text));
        press(field, Qt::Key_Return);
        // Either way the field lets go of the text: it is never left editing.
        EXPECT_EQ(field->currentEditor(), nullptr);
        EXPECT_NEAR(shape->height(), typed.height.value_or(40.0), 1e-6);
        if (!typed.height)
            EXPECT_EQ(field->stringValue(), shown);
    }
    drawing->setDelegate(nullptr);
}

TEST_F(LengthFieldTyping, RefusedTextLetsTheNextFieldTakeTheKeyboard)
{
    shape->setHeight(40.0);
    settle();
    typeInto(pane().heightField(), QStringLiteral("50 furlongs wide"));
    // A click into Y: the refused height goes back, and Y takes what is typed next.
    typeInto(pane().yLocationField(), QStringLiteral("12"));
    EXPECT_EQ(pane().heightField()->doubleValue(), 40.0);
    press(pane().yLocationField(), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(shape->yLocation(), 12.0);
    EXPECT_DOUBLE_EQ(shape->height(), 40.0);
}

TEST_F(LengthFieldTyping, AnglesRefuseWordsAndEscapeRevertsWithoutWriting)
{
    pf::TextField* angle = pane().angleField();
    typeInto(angle, QStringLiteral("abc"));
    press(angle, Qt::Key_Return);
    EXPECT_EQ(angle->currentEditor(), nullptr);
    EXPECT_EQ(angle->doubleValue(), 0.0);

    shape->setHeight(40.0);
    settle();
    pf::TextField* height = pane().heightField();
    typeInto(height, QStringLiteral("90"));
    press(height, Qt::Key_Escape);
    EXPECT_EQ(height->currentEditor(), nullptr);
    EXPECT_EQ(height->doubleValue(), 40.0);
    EXPECT_DOUBLE_EQ(shape->height(), 40.0);
    // The field keeps the keyboard, as after Return.
    EXPECT_EQ(window.firstResponder(), height);
}

TEST_F(LengthFieldTyping, TabAndAClickElsewhereCommitLikeReturn)
{
    shape->setHeight(40.0);
    settle();
    typeInto(pane().heightField(), QStringLiteral("1in"));
    press(pane().heightField(), Qt::Key_Tab);
    EXPECT_DOUBLE_EQ(shape->height(), 72.0);

    typeInto(pane().widthField(), QStringLiteral("10mm"));
    // A click elsewhere: the window (the canvas, say) takes the keyboard.
    ASSERT_TRUE(window.makeFirstResponder(&window));
    EXPECT_NEAR(shape->width(), 28.3464566929134, 1e-9);
}

// Tab and Shift+Tab go from field to field in reading order, skipping nothing and stopping
// nowhere else (a stepper that takes the keyboard shows no focus and swallows what is typed).
TEST_F(LengthFieldTyping, TabWalksTheFieldsInReadingOrder)
{
    using Field = pf::TextField* (VNQL_PWDrawableObjectController::*)() const;
    using P = VNQL_PWDrawableObjectController;
    struct Step {
        Qt::Key key;
        Field to;
        const char* name;
    };
    // A click into X, then the keys one after the other.
    const Step steps[] = {
        {Qt::Key_Tab, &P::yLocationField, "X, Tab: Y"},
        {Qt::Key_Tab, &P::widthField, "Y, Tab: Width"},
        {Qt::Key_Tab, &P::heightField, "Width, Tab: Height"},
        {Qt::Key_Tab, &P::angleField, "Height, Tab: Angle"},
        {Qt::Key_Backtab, &P::heightField, "Angle, Shift+Tab: Height"},
        {Qt::Key_Backtab, &P::widthField, "Height, Shift+Tab: Width"},
        {Qt::Key_Backtab, &P::yLocationField, "Width, Shift+Tab: Y"},
        {Qt::Key_Backtab, &P::xLocationField, "Y, Shift+Tab: X"},
    };
    pf::TextField* at = pane().xLocationField();
    at->selectText();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        press(at, step.key);
        at = (pane().*step.to)();
        ASSERT_TRUE(at->currentEditor()) << "editing " << [&] {
            std::string editing;
            for (auto f : {&P::xLocationField, &P::yLocationField, &P::widthField, &P::heightField, &P::angleField})
                editing += (pane().*f)()->currentEditor() ? "*" : "-";
            return editing;
        }();
    }

    // What is typed after the Tab goes into the field the Tab reached.
    press(at, Qt::Key_Tab);
    press(pane().yLocationField(), Qt::Key_Tab);
    press(pane().widthField(), Qt::Key_Tab);
    pf::FieldEditor* editor = pane().heightField()->currentEditor();
    ASSERT_TRUE(editor);
    for (QChar c : QStringLiteral("3cm")) {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(editor, &key);
    }
    press(pane().heightField(), Qt::Key_Return);
    EXPECT_NEAR(shape->height(), 85.0393700787402, 1e-6);
}

// A refused value says so by the field, not only with a beep.
TEST_F(LengthFieldTyping, ARefusedValueSaysSoByTheField)
{
    // Qt hides a tip after a short delay: wait until it has gone, whoever showed it.
    const auto hideToolTip = [] {
        QToolTip::hideText();
        QElapsedTimer waited;
        waited.start();
        while (QToolTip::isVisible() && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    };
    hideToolTip();
    pf::TextField* height = pane().heightField();
    const QString tip = height->toolTip();
    typeInto(height, QStringLiteral("5 parsecs"));
    press(height, Qt::Key_Return);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_FALSE(QToolTip::text().isEmpty());
    // The field stays marked, its tooltip telling why, until it is edited again.
    EXPECT_FALSE(height->refusal().isEmpty());
    EXPECT_EQ(height->toolTip(), height->refusal());
    hideToolTip();
    typeInto(height, QStringLiteral("12"));
    press(height, Qt::Key_Return);
    EXPECT_FALSE(QToolTip::isVisible()) << "an accepted value shows nothing";
    EXPECT_TRUE(height->refusal().isEmpty());
    EXPECT_EQ(height->toolTip(), tip);
}

} // namespace
