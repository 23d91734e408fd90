// The arithmetic of the 3D view, free of windows and cameras: handle-drag values (the pane
// camera's and the viewport's own, which differ in their factors), the drag matrix about the
// pivot, the cursor wrap at the screen edges, the wheel zoom's floor, the layout keys and the
// pick ray's fall-back onto the reference plane. Matrices are 16 floats, row vectors, translation
// in elements 12 to 14.
#pragma once

#include <array>
#include <string>

#include "zelMathTypes.h"

namespace editor
{

using Matrix16 = std::array<float, 16>;

Matrix16 IdentityMatrix();

// ---- shared pieces ----
// The vector scaled so that its length in degrees is a whole number, truncated toward zero; a
// length below one degree (or zero) gives the zero vector.
VTriple WholeDegrees(const VTriple& radians);
// The rotation by angle radians about a unit axis (the standard axis-angle matrix).
Matrix16 AxisAngleMatrix(const VTriple& axis, float angle);
// T(-pivot) x m x T(pivot).
Matrix16 AboutPivot(const Matrix16& m, const VTriple& pivot);

// ---- the pane camera's drag (dx, dy: the drag in fractions of the window; distance: eye to
// pivot; snap: the frame's snap step, 0 for none) ----
VTriple CameraDragTranslation(int zone, float dx, float dy, float distance, float snap);
VTriple CameraDragRotation(int zone, float dx, float dy);
// The rotation vector's length, whole degrees in steps of snap (truncated) when snap > 0.
float CameraDragRotationAngle(const VTriple& rotation, float snap);
// Factors (1 = unchanged); each at least 0.001.
VTriple CameraDragScale(int zone, float dx, float dy, float distance, float snap);
// Zones 1-6 translate, 8-10 rotate about the pivot, 12-18 scale about the pivot (each factor at
// least 0.01); other zones answer the previous matrix.
Matrix16 CameraDragMatrix(int zone, float dx, float dy, float distance, float snap, const VTriple& pivot,
                          const Matrix16& previous);

// ---- the viewport's drag (dx, dy in viewport coordinates, -1..1) ----
VTriple ViewportDragRotation(int zone, float dx, float dy);
// direction and up: the camera's, normalised and turned by its attitude.
VTriple ViewportDragTranslation(int zone, float dx, float dy, const VTriple& direction, const VTriple& up,
                                float distance, float snap);
// Whole percent, at least 1 %, as factors.
VTriple ViewportDragScale(int zone, float dx, float dy, float distance);
Matrix16 ViewportDragMatrix(int zone, const VTriple& translation, const VTriple& rotation, const VTriple& scale,
                            const VTriple& pivot);

// ---- cursor wrap ----
struct WrapStep
{
    int offsetX = 0, offsetY = 0; // added to the wrap offsets
    int countX = 0, countY = 0;   // added to the wrap counts
    bool warp = false;            // the pointer moves to (toX, toY)
    int toX = 0, toY = 0;
};
// The step for a pointer at (x, y) on a screen of width x height pixels.
WrapStep ComputeWrap(int x, int y, int width, int height);

// ---- wheel zoom ----
constexpr float kZoomFloor = 0.205f;
// A zoom diagonal element after a wheel delta: loses delta x 0.001, never below the floor.
float ZoomDiagonal(float element, int delta);

// ---- layout keys ----
constexpr std::size_t kLayoutValueMax = 1023;
constexpr const char* kTrackballDefault = "0.0,0.85,0.11,0.99";
constexpr const char* kScaleDefault = "0.89,0.89,0.99,0.99";
// Four comma-separated decimal numbers; a text longer than kLayoutValueMax, with fewer than four
// numbers or with anything that is no number takes the default (which is well formed).
std::array<float, 4> ParseLayoutValue(const std::string& text, const char* defaultText);

// ---- picking ----
struct PlanePick
{
    int result = -1;        // 0 on a hit, -1 for none
    VTriple point{0, 0, 0}; // (0, 0, 0) without a hit
    float distance = -1.0f; // -1 without a hit
};
// The ray from eye along direction against the plane a x + b y + c z + d = 0: none when parallel
// or behind the eye.
PlanePick IntersectPickPlane(const VTriple& eye, const VTriple& direction, const float plane[4]);

// ---- small vector helpers ----
VTriple Sub(const VTriple& a, const VTriple& b);
VTriple Cross(const VTriple& a, const VTriple& b);
float Dot(const VTriple& a, const VTriple& b);
float Length(const VTriple& v);
VTriple Normalised(const VTriple& v);
VTriple TransformDirection(const VTriple& v, const float* m);

} // namespace editor
