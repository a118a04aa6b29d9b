/*
 * Declares the rough-stroke pane, a stroke-pane subclass with one extra roughness field and
 * stepper that roughnessAction and setRoughness connect to the model, plus overrides that add them
 * to the view, key list and lock handling.
 */
#pragma once

#include "styleeditor/VNQLStyleEditSub_PWStroke.h"

// The rough stroke's pane: the stroke's rows and the roughness.
class VNQLStyleEditSub_PWRoughStroke : public VNQLStyleEditSub_PWStroke {
    PF_CLASS(VNQLStyleEditSub_PWRoughStroke)
public:
    explicit VNQLStyleEditSub_PWRoughStroke(const QString& nibName = {});

    const pf::Class& managedObjectClass() const override;
    QStringList keyPathsOfInterest() const override;
    QString helpIdentifier() const override { return QStringLiteral("rough-stroke"); }

    void roughnessAction(const QVariant& sender);

    void setRoughness(const QVariant& value);
    void setStatesForLock(bool locked, bool enabled) override;

    void loadView() override;

private:
    QPointer<pf::TextField> mRoughnessTextField;
    QPointer<pf::Stepper> mRoughnessStepper;
};
