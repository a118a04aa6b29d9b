/*
 * Drives the shared preferences controller through its check boxes, pop-up actions and fields, and
 * checks that each change reaches the framework's class-level setting or the standard user
 * defaults at once, and that loadSettings reads the stored value back into the widget. Before each
 * test the fixture removes every key of the application's persistent domain and builds a fresh
 * shared controller. After each test it releases that controller, puts back the quality modulation
 * flag and the BSP storage class, and clears the domain again, so no test sees another's settings.
 * A separate suite installs the program's own application delegate and answers its confirmation
 * dialog through a presentation hook to test the full preferences reset.
 */
#include "app/CVLPrefsController.h"
#include "app/RVCartavelDocument.h"
#include "app/VNQLAppDelegate.h"
#include "app/VNQLHelpTrampoline.h"
#include "drawing/PWXStylePickUpTool.h"
#include "frameworks/penwork/document/PWDrawingDocument.h"
#include "frameworks/penwork/drawables/PWDrawableObject.h"
#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/drawables/PWKnob.h"
#include "frameworks/penwork/drawables/PWTextShape.h"
#include "frameworks/penwork/layers/PWBSPDirectObjectStorage.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWLinearObjectStorage.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/layers/PWObjectOwnerLayer.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/tools/PWDimensionGuide.h"
#include "frameworks/penwork/tools/PWSelectAndEditTool.h"
#include "frameworks/penwork/tools/PWToolController.h"
#include "frameworks/penwork/view/PWDrawingView.h"
#include "frameworks/penwork/view/PWViewController.h"
#include "frameworks/penwork/view/RVZoomView.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Shadow.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/PresentationHook.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>

#include <functional>

namespace {

using pf::Ref;

// The standard user defaults, which every test here reads and writes.
pf::UserDefaults& defaults()
{
    return pf::UserDefaults::standard();
}

// Turns every setting to the framework's defaults and forgets the window, so each test starts
// from a known state.
class PrefsControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // keys() returns a list of its own, so removing keys inside the loop does not disturb the
        // iteration.
        for (const QString& key : defaults().persistentDomainForName(defaults().domainName()).keys())
            defaults().removeObjectForKey(key);
        // Releasing first makes the next call build a new controller, whose widgets start from the
        // cleared defaults rather than from a previous test's controller.
        CVLPrefsController::releaseSharedPrefsController();
        prefs = CVLPrefsController::sharedPrefsController();
        // The window is asked for here so that it is built before any test looks up check boxes,
        // fields or pop-ups.
        prefs->window();
    }
    void TearDown() override
    {
        CVLPrefsController::releaseSharedPrefsController();
        // These class settings are changed through the controller by some tests, and clearing the
        // defaults alone does not put them back, so they are reset explicitly.
        RVCartavelDocument::setDefaultQualityModulation(false);
        PWObjectOwnerLayer::setStorageClass(PWBSPDirectObjectStorage::staticClass());
        for (const QString& key : defaults().persistentDomainForName(defaults().domainName()).keys())
            defaults().removeObjectForKey(key);
    }

    // Clicks the check box as the user would: its state flips, then its action runs.
    void click(const QString& action)
    {
        // A null box means the action name has no check box. ASSERT_NE only returns from this
        // helper, so the calling test goes on and its later checks report the failure as well.
        QCheckBox* box = prefs->checkbox(action);
        ASSERT_NE(box, nullptr) << qPrintable(action);
        // The box is flipped before the action runs, so the action sees the box's new state just
        // as it would after a real click.
        box->setChecked(!box->isChecked());
        prefs->performCheckboxAction(action);
    }

    // Replaced in every SetUp, so each test works with a controller built after the defaults were
    // cleared.
    Ref<CVLPrefsController> prefs;
};

// Each check box changes its setting at once, both ways, and loads it back: the framework's
// class settings through their getters, the window's own user defaults under their keys.
TEST_F(PrefsControllerTest, EachCheckboxChangesItsSettingAndLoadsItBack)
{
    using Read = std::function<bool()>;
    // Builds a reader for a boolean user default. Inverted is used for keys that store the
    // opposite of the box. For example, with the disable-scroll-zoom key stored as true, the
    // reader returns false, meaning the box should be off.
    auto key = [](const char* name, bool inverted = false) -> Read {
        return [name, inverted] { return defaults().boolForKey(QString::fromLatin1(name)) != inverted; };
    };
    // One row per check box: the action name that finds the box, and how to read the setting that
    // box should mirror.
    const struct {
        const char* action;
        Read setting; // true when the box should be on
    } cases[] = {
        {"qualityThrottlingAction:", [] { return RVCartavelDocument::defaultQualityModulation(); }},
        {"enableScrollZoomAction:", key("kPWDrawingDisableScrollwheelZoomPrefsKey", true)},
        {"scrollSenseAction:", key("kPWDrawingScrollwheelSensePrefsKey")},
        {"trackpadGesturesAction:", [] { return RVZoomView::trackpadGesturesEnabled(); }},
        {"templateChooserStartupAction:", key("CVLQ_SHOW_TEMPLATES_AT_STARTUP")},
        {"dragFeedbackEnabledAction:", [] { return PWDrawableObject::displaysSizeInfoWhenDragging(); }},
        {"textInlineImagesAction:", [] { return PWTextShape::allowsInlineImages(); }},
        {"centreDocumentViewAction:", key("kCentreDocumentViewDefaultState", true)},
        {"undoAttributeChangesAction:", [] { return PWDrawableObject::metadataChangesAreUndoable(); }},
        {"toggleAntialiasingAction:", [] { return PWStyle::shouldAntialias(); }},
        {"toggleShadowsAction:", [] { return PWStyle::willDrawShadows(); }},
        {"keepUndoAfterSaveAction:", key("kPWDocumentDontClearUndoOnSave")},
        {"pathEditingPrioritySwitchAction:", [] { return PWDrawablePath::defaultOnPathHitDetectionPriority(); }},
        {"pathAutoCloseAction:", [] { return PWDrawablePath::autoClosesPath(); }},
        {"symbolScalingOptionAction:", key("kSymbolsDefaultScaleVisually")},
        {"styleDropperResetAction:", [] { return !PWXStylePickUpTool::performsResetOnSelection(); }},
        {"toolStyleBindingAction:", key("kCartavelToolStyleBindingEnabled")},
        {"textEditingReturnKeyAction:", [] { return PWTextShape::returnInsertsNewline(); }},
        {"combineEndPointsAction:", [] { return PWDrawablePath::combinesEndPointsOfClosedPath(); }},
        {"noSVGFilterAction:", [] { return PWStyle::ignoresFilterElements(); }},
        {"multiLayerSelectionAction:",
         [] {
             // This one box drives two settings, so the box counts as on only when both are true.
             return PWSelectAndEditTool::moveOperatesOnAllLayers()
                 && PWObjectDrawingLayer::selectionIsShownWhenInactive();
         }},
        {"snapToGridOnVisibleAction:", [] { return PWDrawing::snapToGridOnGridVisible(); }},
        {"autoActivateLayersAction:", [] { return PWViewController::layerAutoActivationDefault(); }},
        {"autoActivateDrawingLayerAction:", [] { return PWToolController::toolsAutoActivateValidLayer(); }},
        {"confirmDataEditsAction:", key("kQuilloryConfirmObjectConversionAlert", true)},
        {"autoTextEditingAction:", [] { return PWTextShape::startEditingOnObjectCreation(); }},
        {"shareStylesAction:", [] { return PWStyle::styleSharingEnabled(); }},
        {"stylesSharableByDefaultAction:", [] { return PWStyle::stylesAreSharableByDefault(); }},
        {"layerClippingEnableAction:", key("kVNLayerClippingMenuEnabled")},
        {"externaBrowserAction:", key("kVNQLHelpOpensInExternalBrowser")},
        {"showDimensionsAction:", [] { return PWDimensionGuide::dimensionGuidesEnabled(); }},
        {"showDirectControlsAction:", [] { return PWDrawableShape::showsDirectControls(); }},
        {"lionDocumentModelAction:", [] { return RVCartavelDocument().autosavesInPlace(); }},
    };
    // Each case goes through the same steps: load, click twice, then tamper with the box and load
    // again.
    for (const auto& c : cases) {
        const QString action = QString::fromLatin1(c.action);
        QCheckBox* box = prefs->checkbox(action);
        ASSERT_NE(box, nullptr) << c.action;
        // Loading first makes the box start from the stored value rather than from whatever the
        // previous case or the window's construction left.
        prefs->loadSettings();
        EXPECT_EQ(box->isChecked(), c.setting()) << c.action << " loads";
        // Two clicks take the box through both states and leave the setting where it started, so
        // the next case sees unchanged defaults from this one.
        for (int round = 0; round < 2; ++round) {
            click(action);
            EXPECT_EQ(c.setting(), box->isChecked()) << c.action << " round " << round;
        }
        // Loading again from the settings shows what was stored.
        box->setChecked(!box->isChecked());
        // The box was flipped without running its action, so only loadSettings can bring it back
        // into line with the setting.
        prefs->loadSettings();
        EXPECT_EQ(box->isChecked(), c.setting()) << c.action << " reloads";
    }
}

// The framework's class settings live in the user defaults, so that they hold after a
// relaunch: a new process reads them back from there.
TEST_F(PrefsControllerTest, ClassSettingsAreKeptInTheUserDefaults)
{
    // One click each moves these two settings away from their defaults, which is why the stored
    // values checked below are false for antialiasing and true for auto-close.
    click(QStringLiteral("toggleAntialiasingAction:"));
    click(QStringLiteral("pathAutoCloseAction:"));
    const QSizeF shown = PWKnob::controlKnobSize(); // read before the change, as a redraw would
    prefs->handleSizeAction(12);
    // Shows that 12 differs from the size in use before, so the stored value below really comes
    // from this change.
    EXPECT_NE(shown, QSizeF(12, 12));
    EXPECT_EQ(PWKnob::controlKnobSize(), QSizeF(12, 12));
    prefs->freehandSmoothnessOption(8);
    const QVariantMap stored = defaults().persistentDomainForName(defaults().domainName());
    EXPECT_EQ(stored.value(QStringLiteral("PWStyleShouldAntialias")), QVariant(false));
    EXPECT_EQ(stored.value(QStringLiteral("PWDrawablePathAutoClosesPath")), QVariant(true));
    // The knob size is stored as text of the form "{width, height}", not as a number.
    EXPECT_EQ(stored.value(QStringLiteral("PWKnobControlKnobSize")).toString(), QStringLiteral("{12, 12}"));
    EXPECT_DOUBLE_EQ(stored.value(QStringLiteral("PWDrawablePathDefaultFreehandEpsilon")).toDouble(), 8.0);
    // A stored value that cannot be used gives the class's own default.
    defaults().setObject(QStringLiteral("{-3, x}"), QStringLiteral("PWKnobControlKnobSize"));
    // The unusable text gives an 8 by 8 knob size.
    EXPECT_EQ(PWKnob::controlKnobSize(), QSizeF(8, 8));
}

// The stored key disables zoom, so it is the inverse of the box. The box starts on, one click
// turns zoom off and stores true, and the sense box is greyed out both at once and after loading.
TEST_F(PrefsControllerTest, ScrollWheelZoomOffDisablesTheSenseBox)
{
    QCheckBox* sense = prefs->checkbox(QStringLiteral("scrollSenseAction:"));
    click(QStringLiteral("enableScrollZoomAction:"));
    EXPECT_TRUE(defaults().boolForKey(QStringLiteral("kPWDrawingDisableScrollwheelZoomPrefsKey")));
    EXPECT_FALSE(PWDrawingView::scrollwheelZoomEnabled());
    EXPECT_FALSE(sense->isEnabled());
    prefs->loadSettings();
    EXPECT_FALSE(prefs->checkbox(QStringLiteral("enableScrollZoomAction:"))->isChecked());
    EXPECT_FALSE(sense->isEnabled());
}

// Turning sharing off only disables the dependent box. Its checked state is left as it was, so the
// user's choice is not lost.
TEST_F(PrefsControllerTest, StyleSharingOffDisablesSharableByDefaultKeepingItsState)
{
    QCheckBox* sharable = prefs->checkbox(QStringLiteral("stylesSharableByDefaultAction:"));
    const bool before = sharable->isChecked();
    click(QStringLiteral("shareStylesAction:"));
    EXPECT_FALSE(PWStyle::styleSharingEnabled());
    EXPECT_FALSE(sharable->isEnabled());
    EXPECT_EQ(sharable->isChecked(), before);
}

// The limit field is read only when the box is turned on, so a value typed while the box was off
// becomes the limit at that moment.
TEST_F(PrefsControllerTest, ShadowZoomLimitIsZeroWhenOffAndNeverZeroWhenOn)
{
    QCheckBox* box = prefs->checkbox(QStringLiteral("shadowZoomScaleEnableAction:"));
    QDoubleSpinBox* field = prefs->shadowZoomLimitField();
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(field->isEnabled());
    // The field is still disabled here, but its value is kept and used by the click that follows.
    field->setValue(3.5);
    click(QStringLiteral("shadowZoomScaleEnableAction:"));
    EXPECT_DOUBLE_EQ(pf::Shadow::shadowScaleLimit(), 3.5);
    EXPECT_TRUE(field->isEnabled());
    // A limit of 0 would turn the limit off behind the box's back: refused, the limit stays.
    field->setMinimum(-10);
    // The field's minimum was lowered so the spin box itself lets 0 and -2 through. This makes the
    // controller's own check the thing under test, not the widget's clamping.
    for (double refused : {0.0, -2.0}) {
        field->setValue(refused);
        prefs->shadowZoomScaleFactorAction();
        EXPECT_DOUBLE_EQ(pf::Shadow::shadowScaleLimit(), 3.5) << refused;
        // After a refusal the field is reset to a positive value, so it does not keep showing a
        // value that was not applied.
        EXPECT_GT(field->value(), 0.0);
    }
    field->setValue(6.0);
    prefs->shadowZoomScaleFactorAction();
    EXPECT_DOUBLE_EQ(pf::Shadow::shadowScaleLimit(), 6.0);
    click(QStringLiteral("shadowZoomScaleEnableAction:"));
    // Turning the box off sets the limit to 0 whatever the field holds, and disables the field.
    EXPECT_DOUBLE_EQ(pf::Shadow::shadowScaleLimit(), 0.0);
    EXPECT_FALSE(field->isEnabled());
}

TEST_F(PrefsControllerTest, PopUpsAndTheUndoFieldSetTheirSettings)
{
    // Index 1 selects the linear storage and index 0 the BSP storage. The choice is stored as the
    // class's name, not as the index.
    prefs->storageTypeAction(1);
    EXPECT_EQ(&PWObjectOwnerLayer::storageClass(), &PWLinearObjectStorage::staticClass());
    EXPECT_EQ(defaults().stringForKey(QStringLiteral("CVLQ_INTERNAL_STORAGE_CLASS")),
              QStringLiteral("PWLinearObjectStorage"));
    prefs->loadSettings();
    EXPECT_EQ(prefs->storagePopUp()->currentData().toInt(), 1);
    prefs->storageTypeAction(0);
    EXPECT_EQ(&PWObjectOwnerLayer::storageClass(), &PWBSPDirectObjectStorage::staticClass());
    prefs->loadSettings();
    EXPECT_EQ(prefs->storagePopUp()->currentData().toInt(), 0);
    // A stored name of neither storage loads as the simple list.
    defaults().setObject(QStringLiteral("SomethingElse"), QStringLiteral("CVLQ_INTERNAL_STORAGE_CLASS"));
    prefs->loadSettings();
    // An unknown class name loads as index 1, the linear storage, rather than leaving the pop-up
    // unset.
    EXPECT_EQ(prefs->storagePopUp()->currentData().toInt(), 1);

    // The handle size and smoothness pop-ups carry the value itself as item data, so 10 selects 10
    // by 10 knobs and loads back as 10.
    prefs->handleSizeAction(10);
    EXPECT_EQ(PWKnob::controlKnobSize(), QSizeF(10, 10));
    prefs->freehandSmoothnessOption(4);
    EXPECT_DOUBLE_EQ(PWDrawablePath::defaultFreehandEpsilon(), 4.0);
    prefs->loadSettings();
    EXPECT_EQ(prefs->handleSizePopUp()->currentData().toInt(), 10);
    EXPECT_EQ(prefs->freehandSmoothnessPopUp()->currentData().toInt(), 4);

    // The undo history action sets both the document class default and the field, so the field
    // shows 25 without a reload.
    prefs->undoHistoryAction(25);
    EXPECT_EQ(PWDrawingDocument::defaultLevelsOfUndo(), 25);
    EXPECT_EQ(prefs->undoLevelsField()->value(), 25);
}

// The window reloads when the user defaults change elsewhere, but never overwrites a field the
// user is typing in.
TEST_F(PrefsControllerTest, ReloadsOnDefaultsChangesButLeavesAFieldBeingEdited)
{
    // The window is shown as in real use. The reload happens some time after the defaults change,
    // so the test polls for it instead of checking at once.
    prefs->showWindow({});
    defaults().setBool(true, QStringLiteral("kPWDocumentDontClearUndoOnSave"));
    EXPECT_TRUE(quillory::test::waitUntil(
        [&] { return prefs->checkbox(QStringLiteral("keepUndoAfterSaveAction:"))->isChecked(); }));

    QSpinBox* field = prefs->undoLevelsField();
    // Typing goes to the active window: the preferences, as when the user types there.
    QApplication::setActiveWindow(prefs->window());
    // Focus only arrives once the window system has handled the request, so the test waits for it.
    // The protection under test depends on the field having focus.
    field->setFocus();
    ASSERT_TRUE(quillory::test::waitUntil([&] { return field->hasFocus(); }));
    field->setValue(77); // typed, not yet entered
    // Changing the undo level elsewhere means a reload would write 30 into the field, unless the
    // field being edited is left alone.
    PWDrawingDocument::setDefaultLevelsOfUndo(30);
    defaults().setBool(false, QStringLiteral("kPWDocumentDontClearUndoOnSave"));
    EXPECT_TRUE(quillory::test::waitUntil(
        [&] { return !prefs->checkbox(QStringLiteral("keepUndoAfterSaveAction:"))->isChecked(); }));
    // The reload did happen, since the box changed, yet the typed 77 survives it.
    EXPECT_EQ(field->value(), 77);
}

// Boxes whose keys nothing reads are not offered (the layer clipping box needs the application
// delegate's layer clipping command, which these tests run without).
TEST_F(PrefsControllerTest, BoxesThatChangeNothingAreNotShown)
{
    // The window must be shown for isHidden to reflect what the controller chose to hide.
    prefs->showWindow({});
    for (const char* hidden : {"enableCrashReportsAction:", "checkForUpdatesAction:", "toolStyleBindingAction:",
                               "layerClippingEnableAction:"})
        EXPECT_TRUE(prefs->checkbox(QString::fromLatin1(hidden))->isHidden()) << hidden;
    for (const char* shown : {"toggleAntialiasingAction:", "lionDocumentModelAction:"})
        EXPECT_FALSE(prefs->checkbox(QString::fromLatin1(shown))->isHidden()) << shown;
}

TEST_F(PrefsControllerTest, ResettingAlertsTurnsEveryWarningBackOnAndNothingElse)
{
    // True under these keys means the warning was turned off by the user. The welcome video key
    // below uses the opposite sense, so it is set false to reach the same state.
    for (const char* key :
         {"kCartavelToolsWindowConfirmDirectApply", "kPWXLibraryConfirmCategoryDelete",
          "kPWXLibraryConfirmCategoryCopy", "QLRY_HIDE_QUIT_ALERT", "kQuilloryConfirmObjectConversionAlert"})
        defaults().setBool(true, QString::fromLatin1(key));
    defaults().setBool(false, QStringLiteral("kQuilloryShouldShowWelcomeVideoCloseAlert"));
    // Two settings that are not alerts are changed as well, so the test can show that the reset
    // leaves them alone.
    defaults().setBool(true, QStringLiteral("kPWDocumentDontClearUndoOnSave"));
    PWStyle::setShouldAntialias(false);
    prefs->loadSettings();
    // Both boxes are unchecked because their keys store suppression. The loaded boxes show the
    // warnings as off.
    EXPECT_FALSE(prefs->checkbox(QStringLiteral("confirmDirectApply"))->isChecked());
    EXPECT_FALSE(prefs->checkbox(QStringLiteral("confirmDataEditsAction:"))->isChecked());

    // The reset writes to the defaults and also refreshes the boxes, as the checks on the widgets
    // below show.
    prefs->resetAllAlertsAction();
    for (const char* key :
         {"kCartavelToolsWindowConfirmDirectApply", "kPWXLibraryConfirmCategoryDelete",
          "kPWXLibraryConfirmCategoryCopy", "QLRY_HIDE_QUIT_ALERT", "kQuilloryConfirmObjectConversionAlert"})
        EXPECT_FALSE(defaults().boolForKey(QString::fromLatin1(key))) << key;
    // For this key, being on means the alert is shown, so the reset sets it to true while all the
    // others are cleared to false.
    EXPECT_TRUE(defaults().boolForKey(QStringLiteral("kQuilloryShouldShowWelcomeVideoCloseAlert")));
    EXPECT_TRUE(prefs->checkbox(QStringLiteral("confirmDirectApply"))->isChecked());
    EXPECT_TRUE(prefs->checkbox(QStringLiteral("confirmDataEditsAction:"))->isChecked());
    EXPECT_TRUE(defaults().boolForKey(QStringLiteral("kPWDocumentDontClearUndoOnSave")));
    EXPECT_FALSE(PWStyle::shouldAntialias());
}

} // namespace

namespace {

// The window's reset button reaches the program's own delegate, which asks first.
TEST(PreferencesReset, ResetsEverySettingOnlyWhenConfirmed)
{
    // The delegate is swapped for the program's own for this test, and the shared application's
    // previous delegate is put back at the end.
    pf::Application* application = pf::Application::shared();
    // Keeps a reference to the current delegate, or null if there is none, so it can be restored
    // and stays alive meanwhile.
    pf::Ref<pf::ApplicationDelegate> previous =
        application->delegate() ? application->delegate()->ref<pf::ApplicationDelegate>() : nullptr;
    auto delegate = std::make_shared<VNQLAppDelegate>();
    application->setDelegate(delegate);
    Ref<CVLPrefsController> prefs = CVLPrefsController::sharedPrefsController();
    QString message;
    // Installs a hook that is given each dialog as it is presented. It records the dialog's
    // message text and clicks the first button whose title matches; if no title matches, nothing
    // is clicked.
    auto answer = [&message](const QString& button) {
        pf::PresentationHook::set([&message, button](QWidget* dialog) {
            // qt_msgbox_label is the object name QMessageBox gives its text label.
            if (auto* box = dialog->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
                message = box->text();
            for (QAbstractButton* each : dialog->findChildren<QAbstractButton*>())
                if (each->text() == button) {
                    each->click();
                    return;
                }
        });
    };

    pf::UserDefaults::standard().setBool(true, QStringLiteral("kPWDocumentDontClearUndoOnSave"));
    PWStyle::setShouldAntialias(false);
    // Cancelling must leave both the stored default and the class setting exactly as they were set
    // above.
    answer(QStringLiteral("Cancel"));
    prefs->resetPreferencesAction();
    EXPECT_TRUE(pf::UserDefaults::standard().boolForKey(QStringLiteral("kPWDocumentDontClearUndoOnSave")));
    EXPECT_FALSE(PWStyle::shouldAntialias());

    answer(QStringLiteral("Reset Preferences"));
    // Confirming puts back the default of each: the keep-undo key reads false and antialiasing is
    // on again.
    prefs->resetPreferencesAction();
    // The hook is cleared so that dialogs shown later are no longer answered automatically.
    pf::PresentationHook::clear();
    EXPECT_EQ(message, QStringLiteral("Do you really want to reset all preferences?"));
    EXPECT_FALSE(pf::UserDefaults::standard().boolForKey(QStringLiteral("kPWDocumentDontClearUndoOnSave")));
    EXPECT_TRUE(PWStyle::shouldAntialias());
    // Only the program's delegate answers the reset: the delegate base has no second one.
    EXPECT_FALSE(pf::ApplicationDelegate::staticClass().instancesRespondTo(
        QStringLiteral("confirmAndDiscardApplicationPreferences")));

    // Restores the earlier delegate, or none, and drops the shared controller built under the
    // program's delegate.
    application->setDelegate(previous);
    CVLPrefsController::releaseSharedPrefsController();
    // The reset registered the shipped defaults, which the other tests do not run under.
    pf::UserDefaults::resetStandardUserDefaults();
}

} // namespace
