#pragma once

#include "platform/foundation/Object.h"

namespace pf {
class BezierPath;
}

// Paths that write a subpath more than once. SVG renderers fill and stroke the region such a
// path covers, but our rasteriser adds up the coverage of edges that lie on each other: nonzero
// fills get dark edges and even-odd ones a ghost outline. These paths draw the same thing with
// fewer copies.
class PWSVGRepeatedSubpaths {
public:
    // `path` with each subpath that it repeats written once, for its stroke; null where nothing
    // repeats. A subpath counts as a copy where it repeats another element for element, or,
    // unless the stroke is `dashed`, where both are closed and one runs along the other (as
    // `forFill` tells copies apart): such copies stroke alike.
    static pf::Ref<pf::BezierPath> forStroke(const pf::BezierPath& path, bool dashed = false, double within = 0.0);

    // A path that covers exactly what `path` covers under its rule (`evenOdd` or nonzero), with
    // as few copies of a subpath as that allows; null where it would be `path` itself.
    // Copies count alike whatever point they start from, a reversed copy counts against its
    // original, and outlines that run along each other a hair apart (a millionth of the path's
    // size) or `within` apart count as copies, whatever pieces they are written with; the copy
    // written first stands for them. Under the even-odd rule copies cancel in pairs. Under the
    // nonzero rule a subpath's copies can be dropped only where that leaves every winding
    // number's sign as it was: in each part of the path whose fill never meets the rest's (a
    // frame round the others, a dot in a hole of them), one copy of each is kept where the part
    // is made of outlines and rings that all wind one way, else the counts of its subpaths are
    // divided by their common divisor.
    static pf::Ref<pf::BezierPath> forFill(const pf::BezierPath& path, bool evenOdd, double within = 0.0);
};
