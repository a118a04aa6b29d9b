#pragma once

#include "platform/graphics/BezierPath.h"

#include <QPainterPath>

#include <optional>

namespace pf {

// Builds the QPainterPath of a path's elements in one pass over them, where its own moveTo,
// lineTo, cubicTo and closeSubpath would spend some two hundred instructions on each: it leaves
// out and merges points as those calls do and hands the elements over at once, so the painter
// path is the very one the calls build (its elements, fill rule, subpath start and state after a
// close). A map's outlines are painter paths of millions of elements, built to measure, fill
// and stroke them.
class PainterPathBuilder {
public:
    // The painter path of `elements`; none where the calls are left to build it: short paths,
    // points out of the painter path's reach, and paths it could take for convex.
    static std::optional<QPainterPath> build(const QList<BezierPath::Element>& elements, Qt::FillRule fillRule);

    // Paths of fewer elements cost little either way.
    static constexpr qsizetype kLeastElements = 16;
};

} // namespace pf
