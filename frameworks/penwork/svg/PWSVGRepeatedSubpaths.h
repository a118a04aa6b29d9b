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
    // `path` with each subpath that it repeats element for element written once, for its
    // stroke; null where nothing repeats.
    static pf::Ref<pf::BezierPath> forStroke(const pf::BezierPath& path);

    // A path that covers exactly what `path` covers under its rule (`evenOdd` or nonzero), with
    // as few copies of a subpath as that allows; null where it would be `path` itself.
    // Copies count alike whatever point they start from, a reversed copy counts against its
    // original, and outlines a hair apart (a millionth of the path's size) count as copies.
    // Under the even-odd rule copies cancel in pairs. Under the nonzero rule a subpath's
    // copies can be dropped only where that leaves every winding number's sign as it was: in
    // each part of the path that stands apart from the rest, one copy of each is kept where
    // the part is made of outlines and rings that all wind one way, else the counts of its
    // subpaths are divided by their common divisor.
    static pf::Ref<pf::BezierPath> forFill(const pf::BezierPath& path, bool evenOdd);
};
