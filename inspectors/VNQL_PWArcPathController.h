/*
 * Declares the arc pane: the action methods that write each edited key, the value and mixed-value
 * receivers the base pane calls for radius, included angle, start angle and end angle, and
 * accessors for the shown angles line and the radius field.
 */
#pragma once

#include "inspectors/VNQLShapePane.h"

// The arc pane: radius, included angle and the start and end angles of arcs.
class VNQL_PWArcPathController : public VNQLShapePane {
    PF_CLASS(VNQL_PWArcPathController)
public:
    explicit VNQL_PWArcPathController(const QString& nibName = {});

    const pf::Class& managedObjectClass() const override;
    QStringList keyPathsOfInterest() const override;
    // Only radius can be shown as a percentage; the angles cannot.
    QStringList propertiesExpressibleAsPercentage() const override { return {"radius"}; }

    void radiusAction(const QVariant& sender);
    void startAngleAction(const QVariant& sender);
    void endAngleAction(const QVariant& sender);
    void includedAngleAction(const QVariant& sender);

    void setRadius(const QVariant& value);
    void setSubtendedAngle(const QVariant& value);
    // The start and end setters ignore their value and rebuild the combined angles line from the
    // arc.
    void setStartAngle(const QVariant& value);
    void setEndAngle(const QVariant& value);
    void setMixedValueForRadius();
    void setMixedValueForSubtendedAngle();
    void setMixedValueForStartAngle();
    void setMixedValueForEndAngle();

    // Text currently shown for the start and end angles; empty before the view is loaded.
    QString anglesLine() const;
    pf::TextField* radiusField() const { return mRadiusTextField; }

    void loadView() override;

    // Shows the pane's help page.

    void arcPathHelpAction(const QVariant& sender = {});

private:
    void rebuildAnglesLine();

    QPointer<pf::TextField> mRadiusTextField;
    QPointer<pf::TextField> mAnglesTextLabel;
    QPointer<pf::TextField> mIncludedAngleTextField;
    QPointer<pf::Stepper> mRadiusStepper;
    QPointer<pf::Stepper> mIncludedAngleStepper;
    // Stay set from a mixed report until a single value for that angle arrives; while either is
    // set, the angles line is blank.
    bool m_startMixed = false;
    bool m_endMixed = false;
};
