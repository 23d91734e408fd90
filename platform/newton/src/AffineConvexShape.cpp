/*
 * Answers Bullet's support, bounds and inertia queries for a primitive under an affine map. The
 * constructor prepares the transposed map, a box's corners and the local bounds; the const queries
 * then only read them. A support query takes the direction into the primitive's space, finds the
 * extreme point there and maps it back.
 */
#include "AffineConvexShape.h"

#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>
#include <LinearMath/btAabbUtil2.h>

namespace newton {

AffineConvexShape::AffineConvexShape(const ConvexPart& part, btScalar margin) : m_part(part)
{
    m_shapeType = CUSTOM_CONVEX_SHAPE_TYPE;
    m_collisionMargin = margin;
    m_linearTransposed = part.placement.linear.transpose();
    // Corner bits follow cornerIndex: corner 5 is +x, -y, +z. These and the transpose must be
    // ready before the bounds loop, whose support calls read them.
    for (int corner = 0; corner < 8; ++corner) {
        const btVector3 toward((corner & 1) ? 1 : -1, (corner & 2) ? 1 : -1, (corner & 4) ? 1 : -1);
        if (part.kind == PrimitiveKind::Box) m_corners[corner] = part.placement.apply(primitiveSupport(toward));
    }
    // The bounds leave out the margin; getAabb and calculateLocalInertia add it.
    for (int axis = 0; axis < 3; ++axis) {
        btVector3 d(0, 0, 0);
        d[axis] = 1;
        m_localMax[axis] = localGetSupportingVertexWithoutMargin(d)[axis];
        m_localMin[axis] = localGetSupportingVertexWithoutMargin(-d)[axis];
    }
}

btVector3 AffineConvexShape::primitiveSupport(const btVector3& d) const
{
    const btVector3& s = m_part.size;
    switch (m_part.kind) {
    case PrimitiveKind::Box:
        return btVector3(d.x() >= 0 ? s.x() : -s.x(), d.y() >= 0 ? s.y() : -s.y(), d.z() >= 0 ? s.z() : -s.z());
    case PrimitiveKind::Sphere: {
        btScalar len = d.length();
        return len > SIMD_EPSILON ? d * (s.x() / len) : btVector3(s.x(), 0, 0);
    }
    // The axis is x, with half length s.x and radius s.y: size (2, 1) and d (1, 3, 4) give (2,
    // 0.6, 0.8).
    case PrimitiveKind::Cylinder: {
        btScalar radial = btSqrt(d.y() * d.y() + d.z() * d.z());
        btScalar x = d.x() >= 0 ? s.x() : -s.x();
        // Along the axis the whole cap is extreme, so a fixed rim point avoids dividing by zero.
        if (radial <= SIMD_EPSILON) return btVector3(x, s.y(), 0);
        return btVector3(x, d.y() * s.y() / radial, d.z() * s.y() / radial);
    }
    }
    return btVector3(0, 0, 0);
}

// Support of L*S + t in direction d is L * support_S(L^T d) + t.
btVector3 AffineConvexShape::localGetSupportingVertexWithoutMargin(const btVector3& dir) const
{
    const btVector3 local = m_linearTransposed * dir;
    if (m_part.kind == PrimitiveKind::Box) return m_corners[cornerIndex(local)];
    return m_part.placement.apply(primitiveSupport(local));
}

void AffineConvexShape::batchedUnitVectorGetSupportingVertexWithoutMargin(const btVector3* dirs, btVector3* out,
                                                                          int count) const
{
    for (int i = 0; i < count; ++i) out[i] = localGetSupportingVertexWithoutMargin(dirs[i]);
}

void AffineConvexShape::getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const
{
    btTransformAabb(m_localMin, m_localMax, getMargin(), t, aabbMin, aabbMax);
}

void AffineConvexShape::calculateLocalInertia(btScalar mass, btVector3& inertia) const
{
    // Inertia is that of a solid box filling the bounds, with the margin added on both sides.
    btVector3 e = (m_localMax - m_localMin) + btVector3(2, 2, 2) * getMargin();
    inertia.setValue(mass / 12 * (e.y() * e.y() + e.z() * e.z()), mass / 12 * (e.x() * e.x() + e.z() * e.z()),
                     mass / 12 * (e.x() * e.x() + e.y() * e.y()));
}

}  // namespace newton
