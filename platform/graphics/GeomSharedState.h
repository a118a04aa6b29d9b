#pragma once

#include <mutex>

namespace pf {

// lib2geom keeps two things of its own that every thread shares without a lock:
// - a table of binomial coefficients, grown on first use of each row by whichever thread asks
//   (curve products, Bézier and S-basis conversions, the cubics an elliptical arc becomes): two
//   threads growing it at once corrupt it and the heap around it;
// - a counter bounding the recursion of its Bézier clipping (every intersection of two curves),
//   reset by each new search: searches on two threads at once cut each other short, or let each
//   other recurse far past the bound.
// The table is filled once, beyond any row our curves reach, before anything may read it on
// two threads (at load, and again, at no cost, before any worker starts); the searches take
// turns through `CrossingSearch`.
class GeomSharedState {
public:
    // Fills the table; safe to call from any thread, any number of times.
    static void prepare();

    // Held around every call into lib2geom that intersects curves (Curve::intersect,
    // Curve::intersectSelf, PathIntersectionGraph).
    class CrossingSearch {
    public:
        CrossingSearch();

    private:
        std::lock_guard<std::mutex> m_lock;
    };

    // The rows the table holds once prepared: above the degree of any curve product lib2geom
    // forms from cubics (six) by far.
    static constexpr unsigned kBinomialRows = 128;
};

} // namespace pf
