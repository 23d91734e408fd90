// The keyframe animator's arithmetic.
#include "TxAnimatorFrames.h"

#include <cmath>

// Both comparisons are false for a NaN k, so a NaN comes back unchanged.
float TxClampKeyframe(float k, float start, float end)
{
    if (k > end)
        return end;
    if (k < start)
        return start;
    return k;
}

int TxAnimatorFrameAt(float start, float end, float period, float preSimulation, float elapsed, float* frame)
{
    // Written as negated comparisons so that a NaN period, start or end is refused too.
    if (frame == nullptr || !(period > 0.0f) || !(start < end))
        return 0;
    const float quotient = elapsed / period;
    const float fraction = quotient - std::trunc(quotient);
    float k = start + fraction * (end - start);
    k = k + (preSimulation - start);
    // With start 0, end 10, period 2, preSimulation 5 and elapsed 1.5, k is 7.5, then 12.5, and
    // wraps to 2.5.
    if (k > end)
        k = k - (end - start);
    k = TxClampKeyframe(k, start, end);
    if (!std::isfinite(k))
        return 0;
    *frame = k;
    return 1;
}
