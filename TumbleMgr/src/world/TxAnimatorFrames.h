// The keyframe animator's arithmetic: which frame a looping animation shows after some
// simulation time, and the clamp of a frame to the loop.
#pragma once

// k above end gives end, otherwise k below start gives start.
float TxClampKeyframe(float k, float start, float end);

// The frame after elapsed seconds of a loop from start to end taking period seconds, begun at
// the pre-simulation frame: f = the fractional part of elapsed / period (truncated toward zero),
// k = start + f·(end - start) + (preSimulation - start), less (end - start) once when past the
// end, then clamped. 0 (frame untouched) unless period > 0 and start < end, or when the frame
// would not be a finite number.
int TxAnimatorFrameAt(float start, float end, float period, float preSimulation, float elapsed, float* frame);
