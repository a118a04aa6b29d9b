/*
 * Checks that OutlineHypot::Scope makes hypot calls on its own thread give the plain square root
 * of the summed squares. That holds for direct calls and for calls inside Qt such as
 * QLineF::length. Other threads, and code outside any scope, keep the library's exact answer.
 * Scopes nest, so leaving an inner one leaves the outer one active. Infinite, NaN, zero and
 * extreme arguments get the library's answer even inside a scope. exactAskedBy reads null, empty
 * or "0" as off.
 */
#include "platform/graphics/OutlineHypot.h"

#include <gtest/gtest.h>

#include <QLineF>

#include <cmath>
#include <limits>
#include <thread>
#include <utility>

namespace {

using pf::OutlineHypot;

// Through volatiles, so that the compiler cannot work the call out itself.
double hypotCalled(double x, double y)
{
    volatile double a = x;
    volatile double b = y;
    return std::hypot(a, b);
}

double plain(double x, double y)
{
    return std::sqrt(x * x + y * y);
}

// Arguments whose plain square root and the C library's correctly rounded hypot differ in the
// last bit, so that the answer shows which way was taken.
std::pair<double, double> argumentsTellingTheWaysApart()
{
    for (int i = 1; i < 100000; ++i) {
        // Both coordinates walk along a line; for i = 1 the pair is (1.0137, 0.7071).
        const double x = 1.0 + i * 0.0137;
        const double y = 0.7 + i * 0.0071;
        if (plain(x, y) != OutlineHypot::exact(x, y))
            return {x, y};
    }
    ADD_FAILURE() << "no arguments tell the two ways apart";
    // ADD_FAILURE has already failed the test; 3 and 4 give exactly 5 both ways, so the ASSERT_NE
    // in the caller stops the test too.
    return {3.0, 4.0};
}

TEST(OutlineHypot, TakesTheCheaperWayOnlyOnAThreadInsideAScope)
{
    const std::pair<double, double> arguments = argumentsTellingTheWaysApart();
    const double x = arguments.first;
    const double y = arguments.second;
    const double exact = OutlineHypot::exact(x, y);
    const double cheaper = plain(x, y);
    ASSERT_NE(exact, cheaper);
    // Bounds how far apart the two ways may be: within two epsilons relative to the exact result.
    ASSERT_LE(std::abs(exact - cheaper), 2.0 * std::numeric_limits<double>::epsilon() * exact);

    EXPECT_FALSE(OutlineHypot::isActive());
    EXPECT_EQ(hypotCalled(x, y), exact);
    {
        const OutlineHypot::Scope scope;
        ASSERT_TRUE(OutlineHypot::isActive());
        EXPECT_EQ(hypotCalled(x, y), cheaper);
        // Qt's own calls find this program's hypot too.
        EXPECT_EQ(QLineF(0.0, 0.0, x, y).length(), cheaper);
        {
            const OutlineHypot::Scope inner;
            EXPECT_EQ(hypotCalled(-x, y), cheaper);
        }
        EXPECT_TRUE(OutlineHypot::isActive());
        double elsewhere = 0.0;
        // A new thread starts outside any scope, so the scope only holds for the thread that
        // opened it.
        std::thread([&] { elsewhere = hypotCalled(x, y); }).join();
        EXPECT_EQ(elsewhere, exact);
    }
    EXPECT_FALSE(OutlineHypot::isActive());
    EXPECT_EQ(hypotCalled(x, y), exact);
    EXPECT_EQ(QLineF(0.0, 0.0, x, y).length(), exact);
}

TEST(OutlineHypot, ArgumentsOutsideThePlainRangeGetTheCLibrarysAnswer)
{
    const double inf = HUGE_VAL;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double tiny = std::numeric_limits<double>::denorm_min();
    struct Case {
        double x, y;
    };
    const Case cases[] = {
        {inf, nan},     {nan, -inf},      {nan, 2.0},   {0.0, 0.0},   {-0.0, 5.0}, {3.0, -0.0},
        {1e300, 1e300}, {1e-300, 3e-300}, {tiny, tiny}, {1e308, 1.0}, {-3.0, 4.0}, {2e-200, 1e200},
    };
    const OutlineHypot::Scope scope;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        const double expected = OutlineHypot::exact(c.x, c.y);
        const double answer = hypotCalled(c.x, c.y);
        // NaN never equals itself, so NaN results are checked by kind rather than by value.
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(answer));
        else
            EXPECT_EQ(answer, expected);
    }
    // Under the C standard an infinite argument gives infinity even beside a NaN.
    EXPECT_EQ(hypotCalled(inf, nan), inf);
    EXPECT_EQ(hypotCalled(-3.0, 4.0), 5.0);
}

TEST(OutlineHypot, SwitchTurnsItOff)
{
    EXPECT_FALSE(OutlineHypot::exactAskedBy(nullptr));
    EXPECT_FALSE(OutlineHypot::exactAskedBy(""));
    EXPECT_FALSE(OutlineHypot::exactAskedBy("0"));
    EXPECT_TRUE(OutlineHypot::exactAskedBy("1"));
    EXPECT_TRUE(OutlineHypot::exactAskedBy("yes"));
}

} // namespace
