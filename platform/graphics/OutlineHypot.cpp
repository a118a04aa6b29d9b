#include "platform/graphics/OutlineHypot.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <utility>

namespace pf {

namespace {

// Read on every call of hypot: the initial-exec model reaches it without a call that would
// make the compiler save the arguments around it.
[[gnu::tls_model("initial-exec")]] thread_local bool t_active = false;

bool exactThroughout()
{
    static const bool exact = OutlineHypot::exactAskedBy(std::getenv(OutlineHypot::kExactVariable));
    return exact;
}

using HypotFunction = double (*)(double, double);

// The next definition after this program's: the C library's.
HypotFunction libraryHypot()
{
    static const HypotFunction function = reinterpret_cast<HypotFunction>(dlsym(RTLD_NEXT, "hypot"));
    return function;
}

} // namespace

OutlineHypot::Scope::Scope() : m_outer(t_active)
{
    t_active = !exactThroughout();
}

OutlineHypot::Scope::~Scope()
{
    t_active = m_outer;
}

bool OutlineHypot::exactAskedBy(const char* value)
{
    return value && *value && std::strcmp(value, "0") != 0;
}

bool OutlineHypot::isActive()
{
    return t_active;
}

double OutlineHypot::exact(double x, double y)
{
    if (const HypotFunction function = libraryHypot())
        return function(x, y);
    // No C library's to be found: a careful answer of our own.
    x = std::abs(x);
    y = std::abs(y);
    if (std::isinf(x) || std::isinf(y))
        return HUGE_VAL;
    if (std::isnan(x) || std::isnan(y))
        return x + y;
    if (x < y)
        std::swap(x, y);
    if (x == 0.0)
        return 0.0;
    const double ratio = y / x;
    return x * std::sqrt(1.0 + ratio * ratio);
}

} // namespace pf

// Replaces the C library's hypot for the whole program (see OutlineHypot).
extern "C" double hypot(double x, double y) noexcept
{
    // The flag read in place: the stroker calls this for every control line it offsets.
    if (pf::t_active) {
        double larger = std::abs(x);
        double smaller = std::abs(y);
        if (larger < smaller)
            std::swap(larger, smaller);
        // Squares that could overflow or underflow, zeros, infinities and NaNs: the C library's.
        if (larger <= 0x1p500 && smaller >= 0x1p-500) {
            // Never negative nor NaN here: the square root instruction alone, without the check
            // that std::sqrt makes to set errno.
            const double sum = larger * larger + smaller * smaller;
#if defined(__SSE2__)
            return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(sum)));
#else
            return std::sqrt(sum);
#endif
        }
    }
    return pf::OutlineHypot::exact(x, y);
}
