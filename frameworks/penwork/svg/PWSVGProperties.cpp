/*
 * Maps the CSS names of SVG style properties to PWSVGProperty values and back, through one
 * constant table whose rows sit at the position of their enum value. Compile-time checks tie the
 * table to the enum's count and order, so nameOf and isPresentationAttribute read a row by index
 * without searching. Name lookup goes through a second table, built at compile time, that is keyed
 * by name length and first letter and holds up to three row indexes per key. Only those few names
 * are compared character by character with the given name.
 */
#include "frameworks/penwork/svg/PWSVGProperties.h"

#include <array>
#include <cstdint>

namespace {

struct PropertyName {
    PWSVGProperty property;
    QLatin1String name;
    bool presentationAttribute;
};

// Every property the importer reads, by name; in the order of PWSVGProperty.
constexpr PropertyName kProperties[] = {
    {PWSVGProperty::Fill, QLatin1String("fill"), true},
    {PWSVGProperty::FillOpacity, QLatin1String("fill-opacity"), true},
    {PWSVGProperty::FillRule, QLatin1String("fill-rule"), true},
    {PWSVGProperty::Stroke, QLatin1String("stroke"), true},
    {PWSVGProperty::StrokeWidth, QLatin1String("stroke-width"), true},
    {PWSVGProperty::StrokeOpacity, QLatin1String("stroke-opacity"), true},
    {PWSVGProperty::StrokeLinecap, QLatin1String("stroke-linecap"), true},
    {PWSVGProperty::StrokeLinejoin, QLatin1String("stroke-linejoin"), true},
    {PWSVGProperty::StrokeMiterlimit, QLatin1String("stroke-miterlimit"), true},
    {PWSVGProperty::StrokeDasharray, QLatin1String("stroke-dasharray"), true},
    {PWSVGProperty::StrokeDashoffset, QLatin1String("stroke-dashoffset"), true},
    {PWSVGProperty::Opacity, QLatin1String("opacity"), true},
    {PWSVGProperty::Color, QLatin1String("color"), true},
    {PWSVGProperty::Display, QLatin1String("display"), true},
    {PWSVGProperty::Visibility, QLatin1String("visibility"), true},
    {PWSVGProperty::FontFamily, QLatin1String("font-family"), true},
    {PWSVGProperty::FontSize, QLatin1String("font-size"), true},
    {PWSVGProperty::FontWeight, QLatin1String("font-weight"), true},
    {PWSVGProperty::FontStyle, QLatin1String("font-style"), true},
    {PWSVGProperty::TextAnchor, QLatin1String("text-anchor"), true},
    {PWSVGProperty::Filter, QLatin1String("filter"), true},
    {PWSVGProperty::StopColor, QLatin1String("stop-color"), true},
    {PWSVGProperty::StopOpacity, QLatin1String("stop-opacity"), true},
    {PWSVGProperty::ClipPath, QLatin1String("clip-path"), true},
    {PWSVGProperty::ClipRule, QLatin1String("clip-rule"), true},
    {PWSVGProperty::Mask, QLatin1String("mask"), true},
    {PWSVGProperty::MaskType, QLatin1String("mask-type"), true},
    {PWSVGProperty::PaintOrder, QLatin1String("paint-order"), true},
    {PWSVGProperty::MarkerStart, QLatin1String("marker-start"), true},
    {PWSVGProperty::MarkerMid, QLatin1String("marker-mid"), true},
    {PWSVGProperty::MarkerEnd, QLatin1String("marker-end"), true},
    {PWSVGProperty::Marker, QLatin1String("marker"), false},
    {PWSVGProperty::MixBlendMode, QLatin1String("mix-blend-mode"), false},
    {PWSVGProperty::Isolation, QLatin1String("isolation"), false},
    {PWSVGProperty::TransformOrigin, QLatin1String("transform-origin"), true},
    {PWSVGProperty::Overflow, QLatin1String("overflow"), true},
    {PWSVGProperty::Clip, QLatin1String("clip"), true},
    {PWSVGProperty::ImageRendering, QLatin1String("image-rendering"), true},
    {PWSVGProperty::FloodColor, QLatin1String("flood-color"), true},
    {PWSVGProperty::FloodOpacity, QLatin1String("flood-opacity"), true},
    {PWSVGProperty::LightingColor, QLatin1String("lighting-color"), true},
    {PWSVGProperty::ColorInterpolationFilters, QLatin1String("color-interpolation-filters"), true},
    // Read from style sheets and style attributes only: the transform attribute is read as such.
    {PWSVGProperty::Transform, QLatin1String("transform"), false},
};

// A property added to the enum without a row stops the build here; kCount is Transform plus one,
// so Transform has to stay the last enumerator.
static_assert(std::size(kProperties) == PWSVGProperties::kCount);

// Checks that each row's property equals its position, which the by-index reads in nameOf and
// isPresentationAttribute depend on.
constexpr bool isInOrder()
{
    for (int i = 0; i < PWSVGProperties::kCount; ++i)
        if (int(kProperties[i].property) != i)
            return false;
    return true;
}
static_assert(isInOrder(), "the table follows PWSVGProperty");

// The longest name is "color-interpolation-filters", 27 characters; it sets the first dimension of
// the lookup table and lets named turn away longer names before indexing.
constexpr qsizetype longestName()
{
    qsizetype longest = 0;
    for (const PropertyName& entry : kProperties)
        longest = std::max(longest, entry.name.size());
    return longest;
}

// The properties by the length and first letter of their name (all are lower case), so that a
// name is compared with at most a few, character by character, without a string made or hashed.
constexpr int kMostAlike = 3;
using Candidates = std::array<std::int8_t, kMostAlike>;
// Slots start at -1, meaning empty. Rows are placed in table order, so each slot's indexes keep
// that order. For example, "font-weight" and "flood-color" both have 11 characters and start with
// 'f', so they share slot [11]['f'].
constexpr auto kByLengthAndLetter = [] {
    std::array<std::array<Candidates, 26>, longestName() + 1> table{};
    for (auto& byLetter : table)
        for (Candidates& candidates : byLetter)
            candidates.fill(-1);
    for (int i = 0; i < PWSVGProperties::kCount; ++i) {
        const QLatin1String name = kProperties[i].name;
        Candidates& candidates = table[size_t(name.size())][size_t(name.front().unicode() - 'a')];
        size_t free = 0;
        while (candidates[free] >= 0)
            ++free; // past the end when more are alike than kMostAlike, which does not compile
        candidates[free] = std::int8_t(i);
    }
    return table;
}();

// Callers only pass names from the same length slot, so the loop runs for name.size() characters
// and never reads past `known`. The cast through unsigned char keeps Latin-1 bytes above 127 from
// turning negative before they are widened.
bool sameName(QLatin1String known, QStringView name)
{
    for (qsizetype k = 0; k < name.size(); ++k)
        if (char16_t(static_cast<unsigned char>(known.data()[k])) != name[k].unicode())
            return false;
    return true;
}

} // namespace

// The empty, length and a–z checks keep both table indexes in range. A capitalised name such as
// "Fill" is rejected by the letter check.
std::optional<PWSVGProperty> PWSVGProperties::named(QStringView name)
{
    if (name.isEmpty() || name.size() > longestName())
        return std::nullopt;
    const char16_t first = name.front().unicode();
    if (first < u'a' || first > u'z')
        return std::nullopt;
    for (const std::int8_t index : kByLengthAndLetter[size_t(name.size())][size_t(first - u'a')]) {
        // Slots fill from the front, so the first -1 ends the candidates.
        if (index < 0)
            break;
        if (sameName(kProperties[index].name, name))
            return kProperties[index].property;
    }
    return std::nullopt;
}

// There is no range check: `property` must be a real enumerator, below kCount.
QLatin1String PWSVGProperties::nameOf(PWSVGProperty property)
{
    return kProperties[size_t(property)].name;
}

bool PWSVGProperties::isPresentationAttribute(PWSVGProperty property)
{
    return kProperties[size_t(property)].presentationAttribute;
}
