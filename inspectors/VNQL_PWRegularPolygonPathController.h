/*
 * Declares the regular polygon pane. Its Action methods take edits from the controls, its set and
 * setMixedValueFor methods show the selection's values, and its accessors hand out the text fields
 * and the segmented control. Controls are held through QPointer, so each one is null until
 * loadView creates it and becomes null again if its widget is destroyed.
 */
#pragma once

#include "platform/ui/SegmentedControl.h"

#include "inspectors/VNQLShapePane.h"

namespace pf {
class SegmentedControl;
}

// The polygon pane: sides, radius, and for stars the inner radius and the spreads.
class VNQL_PWRegularPolygonPathController : public VNQLShapePane {
    PF_CLASS(VNQL_PWRegularPolygonPathController)
public:
    explicit VNQL_PWRegularPolygonPathController(const QString& nibName = {});

    const pf::Class& managedObjectClass() const override;
    QStringList keyPathsOfInterest() const override;
    // Only radius may be shown as a percentage; the cpp registers its field as a length under that
    // same key.
    QStringList propertiesExpressibleAsPercentage() const override { return {"radius"}; }

    void sidesAction(const QVariant& sender);
    void radiusAction(const QVariant& sender);
    void innerRadiusAction(const QVariant& sender);
    void tipAction(const QVariant& sender);
    void valleyAction(const QVariant& sender);
    // From the segments: segment 0 makes stars, the other polygons.
    void starAction(const QVariant& sender);

    void setNumberOfSides(const QVariant& value);
    void setRadius(const QVariant& value);
    void setInnerRadius(const QVariant& value);
    void setTipSpread(const QVariant& value);
    void setValleySpread(const QVariant& value);
    void setIsStar(const QVariant& value);
    void setMixedValueForNumberOfSides();
    void setMixedValueForRadius();
    void setMixedValueForInnerRadius();
    void setMixedValueForTipSpread();
    void setMixedValueForValleySpread();
    void setMixedValueForIsStar();

    // Each accessor returns null before loadView or after the widget is gone.
    pf::SegmentedControl* starSegments() const { return mStarSegments; }
    pf::TextField* radiusField() const { return mRadiusTextField; }
    pf::TextField* sidesField() const { return mSidesTextField; }
    pf::TextField* innerRadiusField() const { return mInnerRadiusTextField; }
    pf::TextField* valleyField() const { return mValleyTextField; }

    void loadView() override;

    // Shows the pane's help page.

    void regularPolygonHelpAction(const QVariant& sender = {});

protected:
    // Overridden so the star-only rows follow m_star after any general enable or disable.
    void enableControls(bool enabled) override;

private:
    // Enables the inner radius and valley controls only while the pane's controls are enabled and
    // m_star holds.
    void enableStarControls();

    QPointer<pf::TextField> mSidesTextField;
    QPointer<pf::TextField> mRadiusTextField;
    QPointer<pf::TextField> mInnerRadiusTextField;
    QPointer<pf::TextField> mTipTextField;
    QPointer<pf::TextField> mValleyTextField;
    QPointer<pf::SegmentedControl> mStarSegments;
    QPointer<pf::Stepper> mSidesStepper;
    QPointer<pf::Stepper> mRadiusStepper;
    QPointer<pf::Stepper> mInnerRadiusStepper;
    QPointer<pf::Stepper> mTipStepper;
    QPointer<pf::Stepper> mValleyStepper;
    // A mixed star value counts as a star.
    bool m_star = true;
};
