// The text pane's controls showing the selection's values: one setter per key path, the mixed
// states, the lock and the empty selection.

#include "inspectors/VNQL_PWTextShapeController.h"

#include "inspectors/VNQLPaneControls.h"
#include "styleeditor/VNQLStyleComponentController.h"
#include "styleeditor/VNQLStyleEditSub_NSShadow.h"

#include "frameworks/penwork/drawables/PWTextLayout.h"
#include "platform/foundation/Markers.h"
#include "platform/foundation/Variant.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Shadow.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"

using VNQLPaneControls::showNumber;

namespace {

// These key paths are handed to selectMixedValuesInTaggedMenu with the matching pop-up's menu,
// both when a value is common and when it is mixed.
const QString kLayoutModeKeyPath = QStringLiteral("textAdornment.layoutMode");
const QString kUnderlinesKeyPath = QStringLiteral("textAdornment.underlines");
const QString kStrikethroughsKeyPath = QStringLiteral("textAdornment.strikethroughs");
const QString kCapitalizationKeyPath = QStringLiteral("textAdornment.capitalization");

// Accepts a pf::Color object or a plain QColor. Anything else, an empty value included, gives a
// default-built pf::Color, which showColour checks with isValid.
pf::Color colourOf(const QVariant& value)
{
    if (const pf::Ref<pf::Color> colour = pf::objectCast<pf::Color>(value))
        return *colour;
    if (value.typeId() == QMetaType::QColor)
        return pf::Color(value.value<QColor>());
    return pf::Color();
}

void showColour(pf::ColorWell* well, const QVariant& value)
{
    if (!well)
        return;
    const pf::Color colour = colourOf(value);
    // An invalid colour shows as black, not clear; clear is kept for the mixed state.
    well->setColor(colour.isValid() ? colour : pf::Color::black());
}

void showCheckbox(pf::Button* box, const QVariant& value)
{
    // Shows only On or Off; the mixed state comes from showMixedCheckbox.
    if (box)
        box->setState(pf::variantToBool(value) ? pf::ControlState::On : pf::ControlState::Off);
}

void showMixedCheckbox(pf::Button* box)
{
    if (!box)
        return;
    // The mixed state is allowed first and then set. showCheckbox does not turn the allowance off
    // again.
    box->setAllowsMixedState(true);
    box->setState(pf::ControlState::Mixed);
}

void deselect(pf::SegmentedControl* control)
{
    // A selectedSegment below 0 means no segment is selected, and then nothing changes.
    if (control && control->selectedSegment() >= 0)
        control->setSelected(false, control->selectedSegment());
}

} // namespace

void VNQL_PWTextShapeController::setFontSize(const QVariant& value)
{
    // Each numeric setter fills its field and stepper through showNumber. The mixed setters below
    // pass a null stepper, so only the field changes.
    showNumber(mFontSizeTextField, mFontSizeStepper, value);
}
// Each colour setter goes through showColour, which skips a missing well.
void VNQL_PWTextShapeController::setColour(const QVariant& value)
{
    showColour(mTextColourWell, value);
}
void VNQL_PWTextShapeController::setOutlineColour(const QVariant& value)
{
    showColour(mOutlineColorWell, value);
}
void VNQL_PWTextShapeController::setTextKnockoutColour(const QVariant& value)
{
    showColour(mMaskColorWell, value);
}
void VNQL_PWTextShapeController::setOutlineWidth(const QVariant& value)
{
    showNumber(mOutlineSizeTextField, mOutlineSizeStepper, value);
}
void VNQL_PWTextShapeController::setTextKnockoutDistance(const QVariant& value)
{
    showNumber(mMaskSizeTextField, mMaskSizeStepper, value);
}
void VNQL_PWTextShapeController::setBaselineProportion(const QVariant& value)
{
    showNumber(mBaselineTextField, mBaselineStepper, value);
}
void VNQL_PWTextShapeController::setWrapsLines(const QVariant& value)
{
    showCheckbox(mWrapsLinesCheckbox, value);
}
void VNQL_PWTextShapeController::setClipsToPath(const QVariant& value)
{
    showCheckbox(mClipsCheckbox, value);
}

void VNQL_PWTextShapeController::setAlignment(const QVariant& value)
{
    // The value is a segment tag, not an index.
    if (mAlignmentSelector)
        mAlignmentSelector->selectSegmentWithTag(value.toInt());
}

void VNQL_PWTextShapeController::setVerticalAlignment(const QVariant& value)
{
    // In font panel mode the vertical alignment is left alone; setLocked clears its segments there
    // when unlocked.
    if (m_fontPanelMode || !mVerticalAlignmentSelector)
        return;
    // AlignUnset selects no segment instead of looking up a tag.
    if (value.toInt() == PWTextFormat::AlignUnset)
        deselect(mVerticalAlignmentSelector);
    else
        mVerticalAlignmentSelector->selectSegmentWithTag(value.toInt());
}

void VNQL_PWTextShapeController::setLayoutMode(const QVariant& value)
{
    if (!mLayoutModePopUpButon)
        return;
    // The menu is first marked from the selection's values, then the common tag is selected.
    selectMixedValuesInTaggedMenu(*mLayoutModePopUpButon->menu(), kLayoutModeKeyPath);
    mLayoutModePopUpButon->selectItemWithTag(value.toInt());
}

void VNQL_PWTextShapeController::setCapitalization(const QVariant& value)
{
    if (!mCapitalizationPopUpButton)
        return;
    selectMixedValuesInTaggedMenu(*mCapitalizationPopUpButton->menu(), kCapitalizationKeyPath);
    mCapitalizationPopUpButton->selectItemWithTag(value.toInt());
}

void VNQL_PWTextShapeController::setUnderlines(const QVariant& value)
{
    if (mUnderlinePopUpButton) {
        selectMixedValuesInTaggedMenu(*mUnderlinePopUpButton->menu(), kUnderlinesKeyPath);
        mUnderlinePopUpButton->selectItemWithTag(value.toInt());
    }
    // The style selector's underline segment is on for any value of 1 or more: 2 turns it on, 0
    // turns it off.
    if (mTextStyleSelector)
        mTextStyleSelector->setSelected(value.toInt() >= 1, kUnderlineSegment);
}

void VNQL_PWTextShapeController::setStrikethroughs(const QVariant& value)
{
    if (mStrikethroughPopUpButton) {
        selectMixedValuesInTaggedMenu(*mStrikethroughPopUpButton->menu(), kStrikethroughsKeyPath);
        mStrikethroughPopUpButton->selectItemWithTag(value.toInt());
    }
    // Same rule as for underlines, applied to the strikethrough segment.
    if (mTextStyleSelector)
        mTextStyleSelector->setSelected(value.toInt() >= 1, kStrikethroughSegment);
}

void VNQL_PWTextShapeController::setShadow(const QVariant& value)
{
    const pf::Ref<pf::Shadow> shadow = pf::objectCast<pf::Shadow>(value);
    // mSettingShadow is true only while the sub-pane's component is being replaced.
    mSettingShadow = true;
    // The sub-pane edits a copy: its changes come back as a new shadow for every object.
    const pf::Ref<pf::Object> shown = mTextShadowController->representedComponent();
    // An equal shadow keeps the copy already shown, and a different one replaces it with a fresh
    // copy.
    if (!shadow)
        mTextShadowController->setRepresentedComponent(nullptr);
    else if (!shown || !shown->isEqual(shadow.get()))
        mTextShadowController->setRepresentedComponent(shadow->copy());
    mSettingShadow = false;
    // Shadow controls are enabled only when there is a shadow and the objects are unlocked; the
    // checkbox shows whether there is a shadow.
    mTextShadowController->setShadowControlsEnabled(shadow && !m_locked);
    showCheckbox(mTextShadowEnableCheckbox, bool(shadow));
}

void VNQL_PWTextShapeController::setMixedValueForFontSize()
{
    showNumber(mFontSizeTextField, nullptr, {});
}
void VNQL_PWTextShapeController::setMixedValueForOutlineWidth()
{
    showNumber(mOutlineSizeTextField, nullptr, {});
}
void VNQL_PWTextShapeController::setMixedValueForTextKnockoutDistance()
{
    showNumber(mMaskSizeTextField, nullptr, {});
}
void VNQL_PWTextShapeController::setMixedValueForBaselineProportion()
{
    showNumber(mBaselineTextField, nullptr, {});
}

void VNQL_PWTextShapeController::setMixedValueForColour()
{
    if (mTextColourWell)
        mTextColourWell->setColor(pf::Color::clear());
}

void VNQL_PWTextShapeController::setMixedValueForOutlineColour()
{
    if (mOutlineColorWell)
        mOutlineColorWell->setColor(pf::Color::clear());
}

void VNQL_PWTextShapeController::setMixedValueForTextKnockoutColour()
{
    if (mMaskColorWell)
        mMaskColorWell->setColor(pf::Color::clear());
}

void VNQL_PWTextShapeController::setMixedValueForAlignment()
{
    // Both alignment selectors show a mixed value as no segment selected.
    deselect(mAlignmentSelector);
}
void VNQL_PWTextShapeController::setMixedValueForVerticalAlignment()
{
    deselect(mVerticalAlignmentSelector);
}

void VNQL_PWTextShapeController::setMixedValueForLayoutMode()
{
    // Only marks the menu; unlike setLayoutMode, no item is selected by tag.
    if (mLayoutModePopUpButon)
        selectMixedValuesInTaggedMenu(*mLayoutModePopUpButon->menu(), kLayoutModeKeyPath);
}

void VNQL_PWTextShapeController::setMixedValueForUnderlines()
{
    if (mUnderlinePopUpButton)
        selectMixedValuesInTaggedMenu(*mUnderlinePopUpButton->menu(), kUnderlinesKeyPath);
}

void VNQL_PWTextShapeController::setMixedValueForStrikethroughs()
{
    if (mStrikethroughPopUpButton)
        selectMixedValuesInTaggedMenu(*mStrikethroughPopUpButton->menu(), kStrikethroughsKeyPath);
}

void VNQL_PWTextShapeController::setMixedValueForCapitalization()
{
    if (mCapitalizationPopUpButton)
        selectMixedValuesInTaggedMenu(*mCapitalizationPopUpButton->menu(), kCapitalizationKeyPath);
}

void VNQL_PWTextShapeController::setMixedValueForWrapsLines()
{
    showMixedCheckbox(mWrapsLinesCheckbox);
}
void VNQL_PWTextShapeController::setMixedValueForClipsToPath()
{
    showMixedCheckbox(mClipsCheckbox);
}

void VNQL_PWTextShapeController::setMixedValueForShadow()
{
    // The checkbox shows Mixed, the sub-pane holds no shadow, and its controls stay disabled until
    // setShadow receives a single value.
    showMixedCheckbox(mTextShadowEnableCheckbox);
    mSettingShadow = true;
    mTextShadowController->setRepresentedComponent(nullptr);
    mSettingShadow = false;
    mTextShadowController->setShadowControlsEnabled(false);
}

void VNQL_PWTextShapeController::invalidateControlsForClipsToPath(const QVariant&)
{
    // The argument is ignored. Any call disables the clip checkbox, and it stays disabled until an
    // enabling call such as setAllControlsEnabled.
    if (mClipsCheckbox)
        mClipsCheckbox->setEnabled(false);
}

// --- Lock, selection ------------------------------------------------------------------------------

QList<QWidget*> VNQL_PWTextShapeController::allControls() const
{
    // Entries can be null before the view is built; setAllControlsEnabled skips those.
    return {mFontsPopUpButton,          mFacesPopUpButton,     mTextColourWell,
            mFontSizeTextField,         mFontSizeStepper,      mAlignmentSelector,
            mVerticalAlignmentSelector, mUnderlinePopUpButton, mStrikethroughPopUpButton,
            mLayoutModePopUpButon,      mOutlineColorWell,     mMaskColorWell,
            mOutlineSizeTextField,      mOutlineSizeStepper,   mMaskSizeTextField,
            mMaskSizeStepper,           mWrapsLinesCheckbox,   mClipsCheckbox,
            mCapitalizationPopUpButton, mBaselineTextField,    mBaselineStepper,
            mTextStyleSelector,         mKernAmountSlider,     mTextShadowEnableCheckbox,
            mSaveStyleButton,           mResetStyleButton};
}

void VNQL_PWTextShapeController::setAllControlsEnabled(bool enabled)
{
    for (QWidget* control : allControls())
        if (control)
            VNQLStyleComponentController::setControlEnabled(control, enabled);
}

void VNQL_PWTextShapeController::setLocked(const QVariant& value)
{
    m_locked = pf::variantToBool(value);
    // Every control first follows the lock, and the rules below then narrow it.
    setAllControlsEnabled(!m_locked);
    if (!m_locked && m_fontPanelMode) {
        // What only whole objects have cannot change while their text is typed.
        for (QWidget* control :
             std::initializer_list<QWidget*>{mVerticalAlignmentSelector, mLayoutModePopUpButon, mWrapsLinesCheckbox,
                                             mCapitalizationPopUpButton, mResetStyleButton})
            if (control)
                VNQLStyleComponentController::setControlEnabled(control, false);
        // Segments 0 to 2 are cleared, so no vertical alignment shows in font panel mode.
        if (mVerticalAlignmentSelector)
            for (int segment = 0; segment <= 2; ++segment)
                mVerticalAlignmentSelector->setSelected(false, segment);
    }
    // Save style needs unlocked objects, content of exactly one object and no font panel mode; for
    // example, two selected objects leave it disabled.
    if (mSaveStyleButton)
        VNQLStyleComponentController::setControlEnabled(
            mSaveStyleButton, !m_locked && hasContent() && content().size() == 1 && !m_fontPanelMode);
    // Shadow controls need a shadow in the sub-pane as well as no lock.
    mTextShadowController->setShadowControlsEnabled(!m_locked && mTextShadowController->representedComponent());
}

void VNQL_PWTextShapeController::setMixedValueForLocked()
{
    // Some objects are locked: they take no writes, the others are edited.
    m_locked = false;
    // Everything is enabled except the faces pop-up and the shadow checkbox, and the shadow
    // sub-pane's controls stay off.
    setAllControlsEnabled(true);
    if (mFacesPopUpButton)
        VNQLStyleComponentController::setControlEnabled(mFacesPopUpButton, false);
    if (mTextShadowEnableCheckbox)
        VNQLStyleComponentController::setControlEnabled(mTextShadowEnableCheckbox, false);
    mTextShadowController->setShadowControlsEnabled(false);
}

void VNQL_PWTextShapeController::setControlStateForNil()
{
    // For an empty selection, every control is disabled, both font pop-ups select index -1 (no
    // item), and the preview loses both its string and its placeholder.
    setAllControlsEnabled(false);
    mTextShadowController->setShadowControlsEnabled(false);
    for (pf::PopUpButton* popUp : {mFontsPopUpButton.data(), mFacesPopUpButton.data()})
        if (popUp)
            popUp->selectItemAtIndex(-1);
    if (mFontPreview) {
        mFontPreview->setString(std::nullopt);
        mFontPreview->setPlaceholderString(std::nullopt);
    }
}
