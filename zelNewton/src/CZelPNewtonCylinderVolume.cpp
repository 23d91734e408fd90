#include "CZelPNewtonCylinderVolume.h"

#include <cmath>

#include "ZelNewtonMatrix.h"

namespace
{

// Rotation by angle radians about the unit axis (x, y, z), from the axis-angle formula.
void AxisAngle(float x, float y, float z, float angle, float* m)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    const float r[16] = {t * x * x + c,
                         t * x * y - z * s,
                         t * x * z + y * s,
                         0.0f,
                         t * x * y + z * s,
                         t * y * y + c,
                         t * y * z - x * s,
                         0.0f,
                         t * x * z - y * s,
                         t * y * z + x * s,
                         t * z * z + c,
                         0.0f,
                         0.0f,
                         0.0f,
                         0.0f,
                         1.0f};
    for (int i = 0; i < 16; ++i)
        m[i] = r[i];
}

} // namespace

NewtonCollision* CZelPNewtonCylinderVolume::CreateCollision()
{
    // The native cylinder (radius 1, height 1) lies along its x axis: halve its radius, then turn
    // its axis onto y by a quarter turn about z, then place it.
    const float scale[16] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f,
                             0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    float rotation[16];
    AxisAngle(0.0f, 0.0f, 1.0f, 1.5707964f, rotation);
    float modifier[16];
    ZelNewtonMatrix::Multiply(scale, rotation, modifier);
    ZelNewtonMatrix::Multiply(modifier, m_afMatrix, modifier);
    return WrapInModifier(NewtonCreateCylinder(m_pWorld, 1.0f, 1.0f, nullptr), modifier);
}
