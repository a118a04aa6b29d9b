// lib2geom shares state between threads (see pf::GeomSharedState): curve crossings searched on
// several threads at once must be those searched on one.
#include "frameworks/penwork/geometry/BezierPath+Intersections.h"

#include <gtest/gtest.h>

#include <2geom/bezier-curve.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(GeomThreads, CrossingsSearchedOnSeveralThreadsAtOnceAreThoseOfOne)
{
    // Two waves lying almost on each other: lib2geom's search subdivides them until its
    // recursion bound, shared by every thread, stops it.
    const Geom::CubicBezier a(Geom::Point(0, 0), Geom::Point(30, 60), Geom::Point(70, -60), Geom::Point(100, 0));
    const Geom::CubicBezier b(Geom::Point(0, 0.001), Geom::Point(30, 60.002), Geom::Point(70, -59.998),
                              Geom::Point(100, 0.001));
    const Geom::CubicBezier c(Geom::Point(0, 50), Geom::Point(40, -50), Geom::Point(60, 150), Geom::Point(100, 50));
    const Geom::CubicBezier d(Geom::Point(0, 40), Geom::Point(100, 60), Geom::Point(0, 60), Geom::Point(100, 40));
    const auto search = [&] {
        std::vector<std::vector<Geom::CurveIntersection>> found;
        found.push_back(pw::detail::intersections(a, b));
        found.push_back(pw::detail::intersections(c, d));
        found.push_back(pw::detail::selfIntersections(d));
        return found;
    };
    const auto alone = search();
    ASSERT_FALSE(alone[1].empty());

    std::atomic<int> differing{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < 300; ++round) {
                const auto found = search();
                for (size_t i = 0; i < found.size(); ++i) {
                    bool same = found[i].size() == alone[i].size();
                    for (size_t k = 0; same && k < found[i].size(); ++k)
                        same = found[i][k].first == alone[i][k].first && found[i][k].second == alone[i][k].second;
                    if (!same)
                        ++differing;
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(differing.load(), 0);
}

} // namespace
