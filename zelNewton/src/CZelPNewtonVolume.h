// The base of the Newton driver's volumes: the world and the placement matrix.
//
// A volume becomes a native collision shape only when a body is built from it, and a new shape is
// built for every body, so the volume may be released as soon as the body exists.
#pragma once

#include "Newton.h"
#include "zelPVolume.h"

class CZelPNewtonVolume : public CZelPVolume
{
public:
    // A null matrix places the volume at the identity.
    CZelPNewtonVolume(const NewtonWorld* world, const float* matrix);

    // A new native shape that the caller releases with NewtonReleaseCollision, or null.
    virtual NewtonCollision* CreateCollision() = 0;

    const float* GetPlacement() const { return m_afMatrix; }

protected:
    // The unit primitive wrapped in a convex hull modifier carrying the given matrix; null when the
    // primitive or the modifier is refused. Takes over the primitive's reference.
    NewtonCollision* WrapInModifier(NewtonCollision* primitive, const float* matrix);

    const NewtonWorld* m_pWorld;
    float m_afMatrix[16];
};
