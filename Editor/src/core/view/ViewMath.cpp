/*
 * Turns handle drags into translation, rotation, scale and finally a 4x4 matrix, and holds the
 * smaller sums of a viewport: cursor wrap, wheel zoom, layout values and the picking ray. A drag
 * arrives as a zone with dx and dy; the zone picks the axes and the kind of matrix.
 * CameraDragMatrix works out its own components, while ViewportDragMatrix is handed ones already
 * computed. Matrices are row-major for row vectors, with translation in elements 12 to 14, so in a
 * product the left matrix acts first. Nothing is remembered between calls.
 */
#include "ViewMath.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ViewportTypes.h"
#include "edit/EditModuleHost.h"

namespace editor
{
namespace
{
constexpr float kPi = 3.1415927f;
constexpr float kDegreesPerRadian = 180.0f / kPi;
// Below this length in degrees a rotation counts as none.
constexpr float kZeroDegrees = 0.00001f;
// The drag's rotation: radians per unit of (dx - dy).
constexpr float kRotationGain = 3.0f;
// The camera's translation: its factor of the eye distance.
constexpr float kCameraTranslationGain = 0.8f;
// The scale: percent per unit of drag and eye distance.
constexpr float kScaleGain = 2.0f;
constexpr float kFullPercent = 100.0f;
constexpr float kCameraScaleFloorPercent = 0.1f;
// A factor, not a percentage: 0.01 is 1 percent, so in a matrix it overrides the camera's lower
// floor of 0.1 percent.
constexpr float kMatrixScaleFloor = 0.01f;
// The viewport's translation: its factor of the eye distance; its scale's floor.
constexpr float kViewportTranslationGain = 0.6f;
constexpr float kViewportScaleFloorPercent = 1.0f;
constexpr float kWheelStep = 0.001f;
// A pointer lands this far inside the opposite edge after a wrap.
constexpr int kWrapInset = 2;

VTriple Scaled(const VTriple& v, float k)
{
    return VTriple{v.x * k, v.y * k, v.z * k};
}

// A snap of zero or less, or NaN, turns snapping off and passes the value through.
float Snapped(float value, float snap)
{
    return snap > 0.0f ? SnapToStep(value, snap) : value;
}

// The rotation axis of a zone: 0 x, 1 y, 2 z, -1 none (the move and scale zones of an axis count
// as that axis, as the drags of the frame's transform modes share them).
int RotationAxis(int zone)
{
    switch (zone)
    {
    case kZoneMoveX:
    case kZoneRotateX:
    case kZoneScaleX: return 0;
    case kZoneMoveY:
    case kZoneRotateY:
    case kZoneScaleY: return 1;
    case kZoneMoveZ:
    case kZoneRotateZ:
    case kZoneScaleZ: return 2;
    default: return -1;
    }
}

// Both drags share this. For example dx 0.1 and dy 0 give 0.3 radians, about 17.19 degrees, which
// WholeDegrees cuts to 17. A zone without an axis gives the zero vector.
VTriple RotationVector(int zone, float dx, float dy)
{
    VTriple r{0, 0, 0};
    const float s = (dx - dy) * kRotationGain;
    switch (RotationAxis(zone))
    {
    case 0: r.x = s; break;
    case 1: r.y = s; break;
    case 2: r.z = s; break;
    default: break;
    }
    return WholeDegrees(r);
}

// Which components a scale zone sets: x, y, z.
struct ScaleAxes
{
    int zone;
    bool x, y, z;
};
constexpr ScaleAxes kScaleAxes[] = {
    {kZoneScaleX, true, false, false},     {kZoneScaleY, false, true, false}, {kZoneScaleZ, false, false, true},
    {kZoneScaleXY, true, true, false},     {kZoneScaleYZ, false, true, true}, {kZoneScaleXZ, true, false, true},
    {kZoneScaleUniform, true, true, true},
};

// Components the zone does not set stay at 100 percent, which becomes a factor of 1 after the
// caller's division. A zone missing from the table therefore scales nothing.
VTriple ScalePercent(int zone, float k)
{
    VTriple s{kFullPercent, kFullPercent, kFullPercent};
    for (const ScaleAxes& axes : kScaleAxes)
    {
        if (axes.zone != zone)
            continue;
        if (axes.x)
            s.x = k;
        if (axes.y)
            s.y = k;
        if (axes.z)
            s.z = k;
    }
    return s;
}

// This and the two tests below compare ranges, so they hold only while the move, rotate and scale
// zones each stay a contiguous run in the order used here.
bool IsMoveZone(int zone)
{
    return zone >= kZoneMoveX && zone <= kZoneMoveXZ;
}
bool IsRotateZone(int zone)
{
    return zone >= kZoneRotateX && zone <= kZoneRotateZ;
}
bool IsScaleZone(int zone)
{
    return zone >= kZoneScaleX && zone <= kZoneScaleUniform;
}

// Raising zero and negative factors to the floor keeps the matrix invertible and free of
// mirroring.
Matrix16 ScaleMatrix(const VTriple& s)
{
    Matrix16 m = IdentityMatrix();
    m[0] = std::max(s.x, kMatrixScaleFloor);
    m[5] = std::max(s.y, kMatrixScaleFloor);
    m[10] = std::max(s.z, kMatrixScaleFloor);
    return m;
}

Matrix16 Multiply(const Matrix16& a, const Matrix16& b)
{
    Matrix16 r{};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[static_cast<std::size_t>(row * 4 + k)] * b[static_cast<std::size_t>(k * 4 + col)];
            r[static_cast<std::size_t>(row * 4 + col)] = sum;
        }
    return r;
}

Matrix16 Translation(const VTriple& t)
{
    Matrix16 m = IdentityMatrix();
    m[12] = t.x;
    m[13] = t.y;
    m[14] = t.z;
    return m;
}

// One decimal number of a layout value, spaces around it allowed; false for anything else.
bool ParseNumber(const std::string& text, float& out)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtof sets errno only on failure, so a stale ERANGE from an earlier call would otherwise
    // reject a good number.
    errno = 0;
    const float value = std::strtof(begin, &end);
    // The finite test is needed because strtof also accepts the words "inf" and "nan".
    if (end == begin || errno == ERANGE || !std::isfinite(value))
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0')
        return false;
    out = value;
    return true;
}

// On failure some elements of out may already be overwritten, so callers must not use it then.
bool ParseFour(const std::string& text, std::array<float, 4>& out)
{
    if (text.size() > kLayoutValueMax)
        return false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < out.size(); ++i)
    {
        const std::size_t comma = text.find(',', start);
        const bool last = i + 1 == out.size();
        // A comma must follow each of the first three numbers and none may follow the fourth.
        // "1,2,3" fails at the third number, "1,2,3,4,5" at the fourth.
        if (last != (comma == std::string::npos))
            return false; // too few numbers, or more than four
        const std::string part = text.substr(start, last ? std::string::npos : comma - start);
        if (!ParseNumber(part, out[i]))
            return false;
        // After the last number comma is npos and this wraps to 0, which is harmless because the
        // loop ends there.
        start = comma + 1;
    }
    return true;
}
} // namespace

Matrix16 IdentityMatrix()
{
    return Matrix16{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// Shortens the vector, whose length is the angle, to a whole number of degrees and keeps its
// direction. Truncation goes towards zero, so anything under one degree becomes the zero vector.
VTriple WholeDegrees(const VTriple& radians)
{
    const float degrees = Length(radians) * kDegreesPerRadian;
    // Guards the division below, where a zero length would give NaN.
    if (degrees > -kZeroDegrees && degrees < kZeroDegrees)
        return VTriple{0, 0, 0};
    return Scaled(radians, std::trunc(degrees) / degrees);
}

// The axis must have unit length, otherwise the result is no pure rotation; callers normalise
// first. A positive quarter turn about z takes x to y under the row-vector convention.
Matrix16 AxisAngleMatrix(const VTriple& a, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float k = 1.0f - c;
    Matrix16 m = IdentityMatrix();
    m[0] = a.x * a.x + c * (1.0f - a.x * a.x);
    m[1] = a.x * a.y * k + a.z * s;
    m[2] = a.x * a.z * k - a.y * s;
    m[4] = a.x * a.y * k - a.z * s;
    m[5] = a.y * a.y + c * (1.0f - a.y * a.y);
    m[6] = a.y * a.z * k + a.x * s;
    m[8] = a.x * a.z * k + a.y * s;
    m[9] = a.y * a.z * k - a.x * s;
    m[10] = a.z * a.z + c * (1.0f - a.z * a.z);
    return m;
}

// Moves the pivot to the origin, applies m, then moves back, so the pivot itself stays fixed. With
// the pivot at x = 5 and a doubling in x, a point at 7 goes to 2, 4 and then 9.
Matrix16 AboutPivot(const Matrix16& m, const VTriple& pivot)
{
    return Multiply(Multiply(Translation(Scaled(pivot, -1.0f)), m), Translation(pivot));
}

// ---- the pane camera's drag ----

VTriple CameraDragTranslation(int zone, float dx, float dy, float distance, float snap)
{
    VTriple t{0, 0, 0};
    switch (zone)
    {
    case kZoneMoveX: t.x = dx - dy; break;
    case kZoneMoveY: t.y = dx - dy; break;
    case kZoneMoveZ: t.z = dx - dy; break;
    case kZoneMoveXY: t = VTriple{dx, -dy, 0}; break;
    case kZoneMoveYZ: t = VTriple{0, dx, -dy}; break;
    case kZoneMoveXZ: t = VTriple{dx, 0, -dy}; break;
    // Other zones leave before the scaling and snapping, with no movement.
    default: return t;
    }
    // Multiplying by the eye distance makes the same drag move further when the pivot is further
    // away: dx 0.1 at distance 10 moves 0.8 along x.
    t = Scaled(t, kCameraTranslationGain * distance);
    t.z = -t.z;
    return VTriple{Snapped(t.x, snap), Snapped(t.y, snap), Snapped(t.z, snap)};
}

VTriple CameraDragRotation(int zone, float dx, float dy)
{
    return RotationVector(zone, dx, dy);
}

float CameraDragRotationAngle(const VTriple& rotation, float snap)
{
    const float angle = Length(rotation);
    if (!(snap > 0.0f))
        return angle;
    // Truncates to a multiple of snap, which is in degrees: 17 degrees with a snap of 5 becomes
    // 15. The vector keeps its old length, so CameraDragMatrix takes only its direction from it.
    const float degrees = snap * std::trunc(angle * kDegreesPerRadian / snap);
    return degrees / kDegreesPerRadian;
}

VTriple CameraDragScale(int zone, float dx, float dy, float distance, float snap)
{
    // Works in percent: dx 0.5, dy 0 and distance 10 give 110, a factor of 1.1. The floor is
    // applied before snapping, and snap is a step in percent.
    const float k = distance * (dx - dy) * kScaleGain + kFullPercent;
    VTriple s = ScalePercent(zone, k);
    auto finish = [snap](float v) { return Snapped(std::max(v, kCameraScaleFloorPercent), snap) / kFullPercent; };
    return VTriple{finish(s.x), finish(s.y), finish(s.z)};
}

Matrix16 CameraDragMatrix(int zone, float dx, float dy, float distance, float snap, const VTriple& pivot,
                          const Matrix16& previous)
{
    if (IsMoveZone(zone))
        return Translation(CameraDragTranslation(zone, dx, dy, distance, snap));
    if (IsRotateZone(zone))
    {
        const VTriple r = CameraDragRotation(zone, dx, dy);
        // A zero rotation has no direction, and Normalised would hand the zero vector back as the
        // axis.
        if (!(Length(r) > 0.0f))
            return IdentityMatrix();
        return AboutPivot(AxisAngleMatrix(Normalised(r), CameraDragRotationAngle(r, snap)), pivot);
    }
    if (IsScaleZone(zone))
        return AboutPivot(ScaleMatrix(CameraDragScale(zone, dx, dy, distance, snap)), pivot);
    // A zone that is no handle drag keeps the caller's matrix, unlike ViewportDragMatrix, which
    // answers with identity.
    return previous;
}

// ---- the viewport's drag ----

VTriple ViewportDragRotation(int zone, float dx, float dy)
{
    return RotationVector(zone, dx, dy);
}

VTriple ViewportDragTranslation(int zone, float dx, float dy, const VTriple& d, const VTriple& u, float distance,
                                float snap)
{
    // Single-axis moves use just the sign of one component of r, u or d to choose the direction.
    // Plane moves blend two of these vectors by dx and dy and leave the component outside the
    // plane at zero.
    const VTriple r = Cross(d, u);
    const float s = dx - dy;
    VTriple t{0, 0, 0};
    switch (zone)
    {
    case kZoneMoveX: t.x = r.x < 0.0f ? -s : s; break;
    case kZoneMoveY: t.y = u.y > 0.0f ? -s : s; break;
    case kZoneMoveZ: t.z = d.z > 0.0f ? -s : s; break;
    case kZoneMoveXY: t = VTriple{r.x * dx + u.x * dy, r.y * dx + u.y * dy, 0}; break;
    case kZoneMoveYZ: t = VTriple{0, u.y * dy + d.y * dx, u.z * dy + d.z * dx}; break;
    case kZoneMoveXZ: t = VTriple{r.x * dx + d.x * dy, 0, r.z * dx + d.z * dy}; break;
    default: return t;
    }
    t = Scaled(t, distance * kViewportTranslationGain);
    return VTriple{Snapped(t.x, snap), Snapped(t.y, snap), Snapped(t.z, snap)};
}

VTriple ViewportDragScale(int zone, float dx, float dy, float distance)
{
    const float q = distance * (dx - dy) * kScaleGain + kFullPercent;
    VTriple s = ScalePercent(zone, q);
    // Uniform scaling replaces q with a sum, so here a growing dy enlarges where on the other
    // scale zones it shrinks.
    if (zone == kZoneScaleUniform)
    {
        const float uniform = distance * (dx + dy) * kScaleGain + kFullPercent;
        s = VTriple{uniform, uniform, uniform};
    }
    // Cuts to whole percent with a minimum of 1: 101.6 becomes 101, a factor of 1.01.
    auto finish = [](float v) { return std::max(std::trunc(v), kViewportScaleFloorPercent) / kFullPercent; };
    return VTriple{finish(s.x), finish(s.y), finish(s.z)};
}

Matrix16 ViewportDragMatrix(int zone, const VTriple& translation, const VTriple& rotation, const VTriple& scale,
                            const VTriple& pivot)
{
    if (IsMoveZone(zone))
        return Translation(translation);
    if (IsRotateZone(zone))
    {
        if (!(Length(rotation) > 0.0f))
            return IdentityMatrix();
        // The length of the rotation vector is the angle itself; no snap is applied at this point.
        return AboutPivot(AxisAngleMatrix(Normalised(rotation), Length(rotation)), pivot);
    }
    if (IsScaleZone(zone))
        return AboutPivot(ScaleMatrix(scale), pivot);
    return IdentityMatrix();
}

// ---- cursor wrap ----

WrapStep ComputeWrap(int x, int y, int width, int height)
{
    // For a width of 800, x = 0 lands on 798 with offset -798, and x = 799 lands on 1 with offset
    // 798. The new position plus the offset equals the old one, so adding up the offsets keeps a
    // drag continuous. Landing inside the edge avoids an immediate wrap back. Both axes can wrap
    // in one step at a corner.
    WrapStep step;
    if (x == 0)
    {
        step.offsetX = kWrapInset - width;
        step.countX = -1;
        step.warp = true;
        x = width - kWrapInset;
    }
    else if (x == width - 1)
    {
        step.offsetX = width - kWrapInset;
        step.countX = 1;
        step.warp = true;
        x = 1;
    }
    if (y == 0)
    {
        step.offsetY = kWrapInset - height;
        step.countY = -1;
        step.warp = true;
        y = height - kWrapInset;
    }
    else if (y == height - 1)
    {
        step.offsetY = height - kWrapInset;
        step.countY = 1;
        step.warp = true;
        y = 1;
    }
    step.toX = x;
    step.toY = y;
    return step;
}

float ZoomDiagonal(float element, int delta)
{
    // A positive delta shrinks the element: 1 with a delta of 120 becomes 0.88.
    const float value = element - static_cast<float>(delta) * kWheelStep;
    return value <= kZoomFloor ? kZoomFloor : value;
}

std::array<float, 4> ParseLayoutValue(const std::string& text, const char* defaultText)
{
    std::array<float, 4> out{};
    if (ParseFour(text, out))
        return out;
    const bool wellFormed = ParseFour(defaultText, out);
    (void)wellFormed; // the defaults are constants of this file's header
    return out;
}

PlanePick IntersectPickPlane(const VTriple& eye, const VTriple& direction, const float plane[4])
{
    PlanePick pick;
    const VTriple normal{plane[0], plane[1], plane[2]};
    const float denominator = Dot(normal, direction);
    // A zero denominator means the ray runs parallel to the plane; pick then keeps its initial
    // values.
    if (denominator == 0.0f || !std::isfinite(denominator))
        return pick;
    const float t = -(Dot(normal, eye) + plane[3]) / denominator;
    // A negative t puts the plane behind the eye.
    if (t < 0.0f || !std::isfinite(t))
        return pick;
    pick.point = VTriple{eye.x + t * direction.x, eye.y + t * direction.y, eye.z + t * direction.z};
    // Measured between the points because t equals the distance only for a unit direction.
    pick.distance = Length(Sub(pick.point, eye));
    pick.result = 0;
    return pick;
}

// ---- vectors ----

VTriple Sub(const VTriple& a, const VTriple& b)
{
    return VTriple{a.x - b.x, a.y - b.y, a.z - b.z};
}

VTriple Cross(const VTriple& a, const VTriple& b)
{
    return VTriple{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const VTriple& a, const VTriple& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

float Length(const VTriple& v)
{
    return std::sqrt(Dot(v, v));
}

VTriple Normalised(const VTriple& v)
{
    const float squared = Dot(v, v);
    // Zero and NaN vectors come back unchanged, so a caller needing a unit vector must test the
    // length first.
    if (!(squared > 0.0f))
        return v;
    return Scaled(v, 1.0f / std::sqrt(squared));
}

VTriple TransformDirection(const VTriple& v, const float* m)
{
    // Elements 12 to 14 are left out, since a direction must not be translated. Any scale in m
    // remains in the result.
    return VTriple{v.x * m[0] + v.y * m[4] + v.z * m[8], v.x * m[1] + v.y * m[5] + v.z * m[9],
                   v.x * m[2] + v.y * m[6] + v.z * m[10]};
}

} // namespace editor
