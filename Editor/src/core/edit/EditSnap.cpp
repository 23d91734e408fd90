/*
 * Rounds values and angles down in size to a multiple of a step, and reads floats from text.
 * Angles go through whole degrees and back to radians; unusable steps leave a value unsnapped.
 */
#include <cmath>
#include <cstdlib>

#include "edit/EditModuleHost.h"

namespace editor
{
namespace
{
constexpr double kPi = 3.1415927;
constexpr double kHalfTurnDegrees = 180.0;
} // namespace

float SnapToStep(float value, float step)
{
    if (!std::isfinite(step) || !(step > 0.0f) || !std::isfinite(value))
        return value;
    const float r = static_cast<float>(1.0f / step);
    if (!std::isfinite(r) || r == 0.0f)
        return value;
    const float product = value * r;
    if (!std::isfinite(product))
        return value;
    // Truncation goes toward zero: 0.9 with step 0.25 gives 3.6, then 3, then 0.75, and -0.9 gives
    // -0.75.
    const float snapped = std::trunc(product) / r;
    return std::isfinite(snapped) ? snapped : value;
}

float SnapAngleToStep(float radians, float step)
{
    if (!std::isfinite(radians))
        return radians;
    // 0.8 radians is about 45.8 degrees and becomes 45; step 10 then makes it 40.
    const float degrees = static_cast<float>(std::trunc(static_cast<double>(radians) * kHalfTurnDegrees / kPi));
    const float snapped = step > 0.0f ? SnapToStep(degrees, step) : degrees;
    return static_cast<float>(static_cast<double>(snapped) * kPi / kHalfTurnDegrees);
}

float ReadDecimal(const std::string& text)
{
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    // Text with no leading number gives 0; "12abc" gives 12.
    return end == text.c_str() ? 0.0f : value;
}

} // namespace editor
