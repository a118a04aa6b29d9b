/*
 * Declares the pane controller for an arrow stroke, built on the plain stroke pane and also
 * serving as the delegate of its PWXArrowView. Methods ending in Action receive a control's
 * sender, and the set... methods receive a value for an observed key path. The arrow view reports
 * a head size back through arrowViewSetArrowHeadSize.
 */
#pragma once

#include "styleeditor/PWXArrowView.h"
#include "styleeditor/VNQLStyleEditSub_PWStroke.h"

// The arrow stroke's pane: the stroke's rows and the heads at either end, their size (on the
// preview), the outline round them and the dimension written along the line.
class VNQLStyleEditSub_PWArrowStroke
    : public VNQLStyleEditSub_PWStroke
    , public PWXArrowViewDelegate {
    PF_CLASS(VNQLStyleEditSub_PWArrowStroke)
public:
    explicit VNQLStyleEditSub_PWArrowStroke(const QString& nibName = {});

    const pf::Class& managedObjectClass() const override;
    QStringList keyPathsOfInterest() const override;
    QString helpIdentifier() const override { return QStringLiteral("arrow"); }

    void arrowHeadKindAction(const QVariant& sender);
    void arrowTailKindAction(const QVariant& sender);
    void arrowWidthAction(const QVariant& sender);
    void arrowLengthAction(const QVariant& sender);
    void arrowDimensionOptionsAction(const QVariant& sender);
    void arrowOutlineColourAction(const QVariant& sender);
    void arrowOutlineWidthAction(const QVariant& sender);
    void dimensionKindAction(const QVariant& sender);
    void toleranceEnableAction(const QVariant& sender);
    // Override of the PWXArrowViewDelegate hook, taking the head size from the given view as a
    // QSizeF.
    void arrowViewSetArrowHeadSize(PWXArrowView& view, QSizeF size) override;

    void setArrowHeadAtStart(const QVariant& value);
    void setArrowHeadAtEnd(const QVariant& value);
    void setOutlineColour(const QVariant& value);
    void setOutlineWidth(const QVariant& value);
    void setDimensioningLineOptions(const QVariant& value);
    void setDimensionTextKind(const QVariant& value);
    void setArrowHeadWidth(const QVariant&) { }
    void setArrowHeadLength(const QVariant&) { }

    void observedValueForKeyDidChangeTo(const QString& keyPath, const QVariant& value) override;
    void setStatesForLock(bool locked, bool enabled) override;

    // Returns null if the preview was never built or has since been deleted, because QPointer
    // clears itself when its object is destroyed.
    PWXArrowView* arrowView() const { return mArrowView; }

    void loadView() override;

private:
    // The edited object, typed as a PWArrowStroke.
    PWArrowStroke* arrow() const;

    QPointer<pf::PopUpButton> mArrowHeadKindPopUpButton;
    QPointer<pf::PopUpButton> mArrowTailKindPopUpButton;
    QPointer<pf::PopUpButton> mArrowDimensionOptionsPopUpButton;
    QPointer<pf::ColorWell> mArrowOutlineColourWell;
    QPointer<pf::TextField> mArrowOutlineWidthTextField;
    QPointer<pf::Stepper> mArrowOutlineWidthStepper;
    QPointer<PWXArrowView> mArrowView;
    QPointer<pf::PopUpButton> mDimensionTextKindPopUpButton;
    QPointer<pf::Button> mToleranceCheckbox;
};
