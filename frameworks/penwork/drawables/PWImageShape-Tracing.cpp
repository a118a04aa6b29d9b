/*
 * Turns a caller's tracing settings into a complete map the tracer can use. Each setting handled
 * here is read from the given map. A value that is missing, not a number or not finite takes its
 * entry from pw::defaultTracingParameters(). A usable number is rounded where the setting is whole
 * and clamped to its range. Keys not listed here are left out of the result.
 */
#include "frameworks/penwork/drawables/PWImageShape.h"

#include "frameworks/penwork/tracing/ImageVectorizing.h"
#include "platform/foundation/Variant.h"

#include <potracelib.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The ranges the tracer works in (see ImageVectorizing.h).
constexpr int kMinLevels = 1;
constexpr int kMaxLevels = 8;
constexpr double kMaxAlphaMax = 1.3334;

// A finite number from the value, or nothing.
bool finiteNumber(const QVariant& value, double& out)
{
    // A value that pf::isNumber rejects, such as a string, answers false and is never converted.
    if (!pf::isNumber(value))
        return false;
    out = value.toDouble();
    return std::isfinite(out);
}

// Rounds to the nearest whole number, then clamps in double before converting, so a huge value
// such as 1e20 becomes INT_MAX instead of overflowing. With a range of 1..8, 3.6 gives 4 and 12
// gives 8. The default is taken as it is, without clamping.
int intValue(const QVariantMap& parameters, const QVariantMap& defaults, const QString& key, int minimum, int maximum)
{
    double number = 0.0;
    if (!finiteNumber(parameters.value(key), number))
        return defaults.value(key).toInt();
    return int(std::clamp(std::round(number), double(minimum), double(maximum)));
}

// Works like intValue but without rounding.
double realValue(const QVariantMap& parameters, const QVariantMap& defaults, const QString& key, double minimum,
                 double maximum)
{
    double number = 0.0;
    if (!finiteNumber(parameters.value(key), number))
        return defaults.value(key).toDouble();
    return std::clamp(number, minimum, maximum);
}

} // namespace

QVariantMap PWImageShape::normalizedTracingParameters(const QVariantMap& parameters)
{
    const QVariantMap defaults = pw::defaultTracingParameters();
    QVariantMap out;
    double mode = 0.0;
    // Only exactly 0 stays 0: any other finite mode, such as 0.5 or -2, becomes 1.
    out.insert(pw::kPWTracingParam_colourmode,
               finiteNumber(parameters.value(pw::kPWTracingParam_colourmode), mode)
                   ? (mode == 0.0 ? 0 : 1)
                   : defaults.value(pw::kPWTracingParam_colourmode).toInt());
    out.insert(pw::kPWTracingParam_levels,
               intValue(parameters, defaults, pw::kPWTracingParam_levels, kMinLevels, kMaxLevels));
    out.insert(pw::kPWTracingParam_turdsize, intValue(parameters, defaults, pw::kPWTracingParam_turdsize, 0, INT_MAX));
    out.insert(pw::kPWTracingParam_alphamax,
               realValue(parameters, defaults, pw::kPWTracingParam_alphamax, 0.0, kMaxAlphaMax));
    // Clamped to the span of potracelib's turn-policy constants, from POTRACE_TURNPOLICY_BLACK to
    // POTRACE_TURNPOLICY_RANDOM.
    out.insert(pw::kPWTracingParam_turnpolicy,
               intValue(parameters, defaults, pw::kPWTracingParam_turnpolicy, POTRACE_TURNPOLICY_BLACK,
                        POTRACE_TURNPOLICY_RANDOM));
    // Any value that pf::isNumber accepts is read as a boolean through pf::variantToBool, with no
    // finiteness check. Anything else takes the default.
    const QVariant opticurve = parameters.value(pw::kPWTracingParam_opticurve);
    out.insert(pw::kPWTracingParam_opticurve,
               pf::isNumber(opticurve) ? pf::variantToBool(opticurve)
                                       : defaults.value(pw::kPWTracingParam_opticurve).toBool());
    out.insert(pw::kPWTracingParam_opttolerance,
               realValue(parameters, defaults, pw::kPWTracingParam_opttolerance, 0.0, double(INT_MAX)));
    return out;
}
