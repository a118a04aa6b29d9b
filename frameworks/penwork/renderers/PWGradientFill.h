#pragma once

#include "frameworks/penwork/styles/PWFill.h"

#include "platform/graphics/Gradient.h"

#include <QPointF>
#include <QTransform>

class QPainter;
class QPainterPath;

// Fills the object's path with a gradient, linear or radial, optionally casting a shadow.
// Archives that name the retired class "PWXGradientFill" decode as this class.
//
// Key-value coding (each observable, with undo), besides the fill's: "gradient",
// "gradientType" (Linear or Radial), "gradientAngle" (radians, counter-clockwise as seen, 0 runs
// left to right), "startingLocation" and "endingLocation" (the radial centres, relative to the
// centre of the filled area, each coordinate -0.5...0.5 of the area's size), "startingRadius"
// and "endingRadius" (fractions of the area's larger side), "angleIsRelative" (the angle
// turns with the object), "radialParametersAreRelative" (the radial centres turn with the
// object about the middle of the area), "spreadMethod" (Pad, Reflect or Repeat: what a radial
// gradient paints beyond its outer circle; a linear one spans the whole area and has no beyond),
// "radialTransform" (turns, stretches, slants or moves the radial gradient's circles about the
// middle of the area, its offset in units of the area's larger side: circles become ellipses, and
// centres may lie beyond the area; identity by default).
class PWGradientFill : public PWFill {
    PF_CLASS(PWGradientFill)
public:
    static inline const QString kGradientKey = QStringLiteral("gradient");
    static inline const QString kGradientTypeKey = QStringLiteral("gradientType");
    static inline const QString kGradientAngleKey = QStringLiteral("gradientAngle");
    static inline const QString kStartingLocationKey = QStringLiteral("startingLocation");
    static inline const QString kEndingLocationKey = QStringLiteral("endingLocation");
    static inline const QString kStartingRadiusKey = QStringLiteral("startingRadius");
    static inline const QString kEndingRadiusKey = QStringLiteral("endingRadius");
    static inline const QString kAngleIsRelativeKey = QStringLiteral("angleIsRelative");
    static inline const QString kRadialParametersAreRelativeKey = QStringLiteral("radialParametersAreRelative");
    static inline const QString kSpreadMethodKey = QStringLiteral("spreadMethod");
    static inline const QString kRadialTransformKey = QStringLiteral("radialTransform");
    // The class name older archives use for this class.
    static inline const QString kRetiredClassName = QStringLiteral("PWXGradientFill");

    enum GradientType : int { Linear = 0, Radial = 1 };
    // Beyond the outer circle: the last colour carries on, the gradient runs back and forth,
    // or it starts again.
    enum SpreadMethod : int { Pad = 0, Reflect = 1, Repeat = 2 };
    // Circles may lie as far as the radial transform moves them (kMaxRadialOffset sides) and
    // still have to reach the area, so a radius goes twice as far.
    static constexpr double kMaxRadialOffset = 10000.0;
    static constexpr double kMaxRadius = 2.0 * kMaxRadialOffset;

    // Linear, white to black, left to right; radial from the centre (radius 0) out to half the
    // larger side.
    PWGradientFill();
    PWGradientFill(const PWGradientFill& other) = default;

    // Null fills nothing. Gradients do not change, so the fill shares the one given.
    pf::Ref<pf::Gradient> gradient() const { return m_gradient; }
    void setGradient(const pf::Ref<pf::Gradient>& gradient);
    // Values other than Linear and Radial are refused.
    int gradientType() const { return m_type; }
    void setGradientType(int type);
    // Not finite values are refused.
    double gradientAngle() const { return m_angle; }
    void setGradientAngle(double radians);
    // Each coordinate is clamped to -0.5...0.5; NaN is refused.
    QPointF startingLocation() const { return m_startingLocation; }
    void setStartingLocation(const QPointF& location);
    QPointF endingLocation() const { return m_endingLocation; }
    void setEndingLocation(const QPointF& location);
    // Clamped to 0...kMaxRadius; NaN is refused.
    double startingRadius() const { return m_startingRadius; }
    void setStartingRadius(double radius);
    double endingRadius() const { return m_endingRadius; }
    void setEndingRadius(double radius);
    bool angleIsRelative() const { return m_angleIsRelative; }
    void setAngleIsRelative(bool relative);
    bool radialParametersAreRelative() const { return m_radialRelative; }
    void setRadialParametersAreRelative(bool relative);
    // Values other than Pad, Reflect and Repeat are refused.
    int spreadMethod() const { return m_spread; }
    void setSpreadMethod(int spread);
    // One that is not finite, flattens the circles or moves them more than kMaxRadialOffset
    // sides is refused.
    QTransform radialTransform() const { return m_radialTransform; }
    void setRadialTransform(const QTransform& transform);

    // Whether gradients with transparency survive PDF export and printing; they do not here.
    static bool pdfTransparencyWorkaround();

    // The stops of the gradient (0 without one); an index out of range raises
    // NSRangeException.
    int numberOfColours() const;
    pf::Color colourAtStopIndex(int index) const;

    // Paints `rect` with the gradient into the current context: a linear one at `angle`
    // (radians), a radial one with the fill's centres and radii.
    void drawInRect(const QRectF& rect, double angle) const;

    // Takes the object's angle into account when the angle or the radial centres are relative.
    void render(const PWRenderable& object) override;
    void renderPath(const pf::BezierPath& path) override;
    QString displayName() const override;
    QStringList observableKeyPaths() const override;

    pf::Ref<pf::Object> copy() const override;
    bool isEqual(const pf::Reflective* other) const override;

    void encodeWithCoder(pf::KeyedArchiver& coder) const override;
    void initWithCoder(pf::KeyedUnarchiver& coder) override;

protected:
    void registerActionNames() const override;

private:
    // Paints the gradient laid over `area` across `cover` (`area` itself when null).
    void paintArea(QPainter& painter, const QRectF& area, double linearAngle, double radialTurn,
                   const QRectF& cover = QRectF()) const;
    void renderWithAngle(const pf::BezierPath& path, double objectAngle);
    void paintThroughEdges(QPainter& painter, const QPainterPath& area, const QRectF& bounds, double linearAngle,
                           double radialTurn) const;

    pf::Ref<pf::Gradient> m_gradient;
    int m_type = Linear;
    double m_angle = 0.0;
    QPointF m_startingLocation;
    QPointF m_endingLocation;
    double m_startingRadius = 0.0;
    double m_endingRadius = 0.5;
    bool m_angleIsRelative = false;
    bool m_radialRelative = false;
    int m_spread = Pad;
    QTransform m_radialTransform;
};
