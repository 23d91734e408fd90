// Geometry and colour helpers shared by the video engine, the game core and the editor.
//
// Every result is computed in 32-bit floats, one rounding per named step, so that picking and
// curve sampling give the same answers in every module that calls them. Matrices are 16 floats,
// column by column (element 4 * column + row), with the translation in elements 12 to 14.
#pragma once

#include "zelArray.h"
#include "zelMathTypes.h"
#include "zelTypes.h"

// About 1 / sqrt(x): a 128-entry table estimate refined by two Newton steps. Zero, negative and
// non-finite arguments give whatever the bit arithmetic gives.
ZEL_API float InvSqrt(float x);

// The adjugate of m (its cofactor matrix transposed) and, as the result, its determinant: the
// inverse is the adjugate over the determinant. Callers choose how a singular matrix ends.
ZEL_API float MatrixAdjugate(const float m[16], float adjugate[16]);
ZEL_API double MatrixAdjugate(const double m[16], double adjugate[16]);

// The quaternion of the rotation part of m.
ZEL_API void MatrixToQuaternion(const float m[16], Quat& q);

// 1 when the point lies inside the box, borders included.
ZEL_API int PointIntersectsBox(const VTriple& point, const VBox& box);

// Slab test; the direction need not be of unit length. The point (when asked for) is the entry
// point, or the exit point when the origin lies inside the box.
ZEL_API int RayIntersectsBox(const VTriple& origin, const VTriple& direction, const VBox& box, VTriple* point);

// The direction must be of unit length. The point is the nearer crossing of the ray's line, which
// lies behind the origin when the origin is inside the sphere. A sphere wholly behind the origin
// and a ray that only grazes it are misses.
ZEL_API int RayIntersectsSphere(const VTriple& origin, const VTriple& direction, const VTriple& centre, float radius,
                                VTriple* point);

// A finite cylinder about the unit axis through the centre, closed by end caps at
// centre +- axis * height / 2. A ray parallel to the axis answers whether it runs within the radius
// and writes no point.
ZEL_API int RayIntersectsCylinder(const VTriple& origin, const VTriple& direction, const VTriple& axis,
                                  const VTriple& centre, float radius, float height, VTriple* point);

// v - 2 (v . n) n.
ZEL_API VTriple CalculateVectorOfReflection(const VTriple& v, const VTriple& n);
// The same with the plane's normal (a, b, c); its offset is not used.
ZEL_API VTriple CalculateVectorOfReflection(const VTriple& v, const Plane4& plane);

// Hue in degrees, not wrapped (magenta gives -60).
ZEL_API HSL4 RGB2HSL(const Color4& colour);
// Any hue is taken modulo 360, so every result of RGB2HSL converts back.
ZEL_API Color4 HSL2RGB(const HSL4& hsl);

// 1 only when all sixteen floats are bit for bit the identity (-0.0 does not count as 0).
ZEL_API int ZelIsIdentityMatrix(const float m[16]);

// Merges equal vertices: the distinct vertices are moved to the front of the array in first-seen
// order and count becomes their number; one index per vertex given is written, so indices must
// hold the entry count and indexCount ends equal to it. A null array, or a count of 0 or above
// 65535, sets indexCount to 0 and changes nothing else.
ZEL_API void zelGenerateIndicesFromVertexList(PolyVert* vertices, ZELDWORD& count, ZELWORD* indices,
                                              ZELDWORD& indexCount);

// Distance from the point to the segment; the ends must differ.
ZEL_API float DistanceFromSegment(const VTriple& point, const VTriple& start, const VTriple& end);

// The rotation taking the unit vector from onto the unit vector to; identity for parallel ones.
ZEL_API void MatBuildFromVector(const VTriple& from, const VTriple& to, float m[16]);

// Empties the output, then samples the Bezier curve of all control points: the first point, the
// curve at i / count for i = 1 to count - 1, and the last point. Nothing for no control points.
ZEL_API void zelBuildBezierCurve(const T_ZELArray<VTriple>& controlPoints, T_ZELArray<VTriple>& output, int count);

// Appends, for each pair of neighbouring points, count samples eased in and out from the first to
// the second (both ends included, so a shared point occurs twice). Nothing for fewer than two
// points or a count below 2.
ZEL_API void zelBuildLinearCurve(const T_ZELArray<VTriple>& points, T_ZELArray<VTriple>& output, int count);
