// A convex primitive seen through a general affine map (non-uniform scale, shear).
// Collision runs through its support function (GJK/EPA), so it is only used where
// no native Bullet shape with a rigid placement can represent the part exactly.
// A box keeps its eight placed corners: its support is one of them, picked by
// the signs of the direction in the box's own space, the very point the map
// would give.
//
// It does not change once made: it is read, never written, by the pairs that meet it.
#pragma once

#include <BulletCollision/CollisionShapes/btConvexInternalShape.h>

#include "ConvexPart.h"

namespace newton {

class AffineConvexShape final : public btConvexInternalShape {
public:
    AffineConvexShape(const ConvexPart& part, btScalar margin);

    btVector3 localGetSupportingVertexWithoutMargin(const btVector3& dir) const override;
    void batchedUnitVectorGetSupportingVertexWithoutMargin(const btVector3* dirs, btVector3* out,
                                                           int count) const override;
    void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override;
    void calculateLocalInertia(btScalar mass, btVector3& inertia) const override;
    void setLocalScaling(const btVector3&) override {}  // the affine map carries all scaling
    const char* getName() const override { return "AffineConvex"; }
    int getNumPreferredPenetrationDirections() const override { return 0; }
    void getPreferredPenetrationDirection(int, btVector3&) const override {}

private:
    btVector3 primitiveSupport(const btVector3& dir) const;
    // The corner of a box for a direction in its own space: bit 0 set for
    // x >= 0, bit 1 for y >= 0, bit 2 for z >= 0.
    static int cornerIndex(const btVector3& d)
    {
        return (d.x() >= 0 ? 1 : 0) | (d.y() >= 0 ? 2 : 0) | (d.z() >= 0 ? 4 : 0);
    }

    ConvexPart m_part;
    btMatrix3x3 m_linearTransposed;
    btVector3 m_corners[8];  // a box's, placed
    btVector3 m_localMin;
    btVector3 m_localMax;
};

}  // namespace newton
