// The matrix and vector helpers of the game core's placement and geometry.
//
// A matrix is 16 floats; element (i, j) is at index 4i + j. Points are row vectors: (x, y, z)
// maps to x' = x·m0 + y·m4 + z·m8 + m12, y' = x·m1 + y·m5 + z·m9 + m13,
// z' = x·m2 + y·m6 + z·m10 + m14, w = x·m3 + y·m7 + z·m11 + m15, so the translation is in
// elements 12 to 14 and a product A·B applies A first, then B (an object's world matrix is its
// local matrix times its parent's world matrix). Angles are radians. None of the functions
// allocates or fails.
#pragma once

#include "TxTypes.h"
#include "zelMathTypes.h"

TX_API void MatIdentity(float m[16]);
TX_API void MatCopy(float destination[16], const float source[16]);
// out = A·B; out must be a third matrix, distinct from both (it is written while they are read).
TX_API void MatMultiply(const float a[16], const float b[16], float out[16]);
// The rotation about the axis as given (not normalised: a longer axis scales the off-diagonal
// terms). Row vectors turn by -angle about the axis in the right-handed sense.
TX_API void MatBuildAxisRotation(const VTriple& axis, float angle, float out[16]);
// The general inverse by cofactors. The determinant is not tested: a singular matrix gives
// infinities or not-a-number values, so callers that may meet one test the determinant first
// (MatDeterminant).
TX_API void MatInvert(const float m[16], float out[16]);
TX_API float MatDeterminant(const float m[16]);
// MatDeterminant and MatInvert in one pass: returns the determinant and writes the inverse only
// when the determinant is finite and not zero (out is left as it was otherwise).
TX_API float MatInvertIfRegular(const float m[16], float out[16]);
// Maps count points and divides by w; a w of exactly 0 gives (0, 0, 0). in and out may be the
// same array.
TX_API void MatTransformVertices(const VTriple* in, VTriple* out, const float m[16], unsigned long count);
// out must be distinct from m.
TX_API void MatTranspose(const float m[16], float out[16]);
// a × b into out, component by component: out must be distinct from a and b.
TX_API void VecCrossTo(const VTriple& a, const VTriple& b, VTriple& out);
// a × b, both read first.
TX_API VTriple VecCross(const VTriple& a, const VTriple& b);
// Scales to unit length by the base library's InvSqrt; a zero vector stays zero.
TX_API void VecNormalize(VTriple& v);
TX_API float VecDot(const VTriple& a, const VTriple& b);
TX_API VTriple VecAdd(const VTriple& a, const VTriple& b);
TX_API VTriple VecSubtract(const VTriple& a, const VTriple& b);
TX_API VTriple VecScale(const VTriple& v, float factor);
TX_API void VDoubleClear(VDouble& v);
TX_API float FloatAbs(float x);
