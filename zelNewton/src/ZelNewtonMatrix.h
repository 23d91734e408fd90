// 4x4 matrix helpers of the Newton driver.
//
// Matrices are 16 floats in rows (the x, y and z axis rows, then the position row); points are row
// vectors, so p' = p * m and a * b applies a first, then b.
#pragma once

#include "zelMathTypes.h"

namespace ZelNewtonMatrix
{
void Identity(float* m);
// out = a * b, row by column; out may alias a or b.
void Multiply(const float* a, const float* b, float* out);
// The full inverse (cofactors divided by the determinant); false, leaving out untouched, when the
// matrix is singular or not finite.
bool Inverse(const float* m, float* out);
void Transpose(const float* m, float* out);
// (x, y, z, 1) * m divided by w = x*m[3] + y*m[7] + z*m[11] + m[15]; a w of 0 gives the zero vector.
VTriple TransformPoint(const VTriple& v, const float* m);
} // namespace ZelNewtonMatrix
