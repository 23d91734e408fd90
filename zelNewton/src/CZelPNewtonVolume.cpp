/*
 * Stores a volume's placement and turns unit primitives into placed native shapes.
 */
#include "CZelPNewtonVolume.h"

#include "ZelNewtonMatrix.h"

CZelPNewtonVolume::CZelPNewtonVolume(const NewtonWorld* world, const float* matrix) : m_pWorld(world)
{
    if (matrix)
        for (int i = 0; i < 16; ++i)
            m_afMatrix[i] = matrix[i];
    else
        ZelNewtonMatrix::Identity(m_afMatrix);
}

NewtonCollision* CZelPNewtonVolume::WrapInModifier(NewtonCollision* primitive, const float* matrix)
{
    if (!primitive)
        return nullptr;
    NewtonCollision* shape = NewtonCreateConvexHullModifier(m_pWorld, primitive);
    // Released before the null check, so the primitive's reference is given back even when the
    // modifier is refused.
    NewtonReleaseCollision(m_pWorld, primitive);
    if (!shape)
        return nullptr;
    NewtonConvexHullModifierSetMatrix(shape, matrix);
    return shape;
}
