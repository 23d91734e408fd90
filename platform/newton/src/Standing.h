// Where a shape stands, in the form the contact pairs compare bit for bit to
// learn that nothing has moved since their last step.
#pragma once

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <LinearMath/btTransform.h>

namespace newton {

// Twelve floats: the basis by rows, then the origin.
inline void writePlace(const btTransform& t, btScalar* out)
{
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) out[r * 3 + c] = t.getBasis()[r][c];
        out[9 + r] = t.getOrigin()[r];
    }
}

// The compound of a wrapper whose shape the caller knows to be one.
inline const btCompoundShape* compoundOf(const btCollisionObjectWrapper* body)
{
    return static_cast<const btCompoundShape*>(body->getCollisionShape());
}

}  // namespace newton
