#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

// The style properties the importer reads. Their names are in one table (PWSVGProperties.cpp).
enum class PWSVGProperty : std::uint8_t {
    Fill,
    FillOpacity,
    FillRule,
    Stroke,
    StrokeWidth,
    StrokeOpacity,
    StrokeLinecap,
    StrokeLinejoin,
    StrokeMiterlimit,
    StrokeDasharray,
    StrokeDashoffset,
    Opacity,
    Color,
    Display,
    Visibility,
    FontFamily,
    FontSize,
    FontWeight,
    FontStyle,
    TextAnchor,
    Filter,
    StopColor,
    StopOpacity,
    ClipPath,
    ClipRule,
    Mask,
    MaskType,
    PaintOrder,
    MarkerStart,
    MarkerMid,
    MarkerEnd,
    Marker,
    MixBlendMode,
    Isolation,
    TransformOrigin,
    Overflow,
    Clip,
    ImageRendering,
    FloodColor,
    FloodOpacity,
    LightingColor,
    ColorInterpolationFilters,
    Transform,
};

// The properties one element declares, each with the value that wins the cascade. Every
// element's style is worked out from one of these, so a property is found by its place in a
// fixed array rather than by comparing its name with each name given.
class PWSVGProperties {
public:
    static constexpr int kCount = int(PWSVGProperty::Transform) + 1;

    // The property `name` names, matched case-exactly as CSS writes it (lower case); none for
    // any other name.
    static std::optional<PWSVGProperty> named(QStringView name);
    static QLatin1String nameOf(PWSVGProperty property);
    // Whether the property may also be given as an attribute of its own name (most may; the
    // marker shorthand, mix-blend-mode, isolation and transform, which is an attribute of
    // another kind, may not).
    static bool isPresentationAttribute(PWSVGProperty property);

    // The value given, or null when none is.
    const QString* find(PWSVGProperty property) const
    {
        return contains(property) ? &m_values[size_t(property)] : nullptr;
    }
    // The value given, or a null string when none is.
    const QString& value(PWSVGProperty property) const { return m_values[size_t(property)]; }
    bool contains(PWSVGProperty property) const { return (m_given >> int(property)) & 1u; }
    bool isEmpty() const { return m_given == 0; }
    // Gives `property` the value `value`, in place of any given before.
    void set(PWSVGProperty property, const QString& value)
    {
        m_values[size_t(property)] = value;
        m_given |= std::uint64_t(1) << int(property);
    }

private:
    static_assert(kCount <= 64, "one bit per property");
    // Null where no value is given.
    std::array<QString, kCount> m_values;
    std::uint64_t m_given = 0;
};
