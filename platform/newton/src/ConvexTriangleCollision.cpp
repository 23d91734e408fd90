#include "ConvexTriangleCollision.h"

#include <cmath>

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btConvexShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

namespace newton {
namespace {

// What GJK's points and this test's own sums may be off by in rounding: a
// little in absolute terms, and a little more far from the world's origin.
constexpr btScalar kAbsoluteSlack = btScalar(1e-3);
constexpr btScalar kRelativeSlack = btScalar(1e-5);

// Bullet turns a shape by at most this angle for its extra runs.
constexpr btScalar kMaxTurn = btScalar(0.125) * SIMD_PI;

// The least of p . axis over the convex shape grown by its margin (axis of unit length).
btScalar lowest(const btConvexShape& convex, const btTransform& world, const btVector3& axis)
{
    const btVector3 farthest = world(convex.localGetSupportingVertexWithoutMargin(-axis * world.getBasis()));
    return farthest.dot(axis) - convex.getMargin();
}

btScalar largestCoordinate(const btVector3& v)
{
    return v.absolute()[v.absolute().maxAxis()];
}

}  // namespace

btScalar separationLowerBound(const btTriangleShape& triangle, const btTransform& triangleWorld,
                              const btConvexShape& convex, const btTransform& convexWorld)
{
    const btVector3 corner[3] = {triangleWorld(triangle.m_vertices1[0]), triangleWorld(triangle.m_vertices1[1]),
                                 triangleWorld(triangle.m_vertices1[2])};
    const btScalar margin = triangle.getMargin();
    btVector3 normal = (corner[1] - corner[0]).cross(corner[2] - corner[0]);
    const btScalar area2 = normal.length2();
    if (!(area2 > SIMD_EPSILON * SIMD_EPSILON) || !std::isfinite(area2)) return -BT_LARGE_FLOAT;
    normal /= btSqrt(area2);

    // The convex's lowest point along the axis less the triangle's highest.
    auto gap = [&](const btVector3& axis, btScalar triangleHighest) {
        return lowest(convex, convexWorld, axis) - triangleHighest - margin;
    };
    auto highest = [&](const btVector3& axis) {
        return btMax(corner[0].dot(axis), btMax(corner[1].dot(axis), corner[2].dot(axis)));
    };
    btScalar best = btMax(gap(normal, highest(normal)), gap(-normal, highest(-normal)));
    for (int e = 0; e < 3; ++e) {
        const btVector3& from = corner[e];
        const btVector3& to = corner[(e + 1) % 3];
        btVector3 outward = (to - from).cross(normal);
        const btScalar length2 = outward.length2();
        if (!(length2 > SIMD_EPSILON * SIMD_EPSILON)) continue;
        outward /= btSqrt(length2);
        if (outward.dot(corner[(e + 2) % 3] - from) > 0) outward = -outward;
        best = btMax(best, gap(outward, btMax(from.dot(outward), to.dot(outward))));
    }
    return best;
}

// Bullet's extra runs turn the shape whose angular motion disc r is the smaller
// about its origin, by turn = min(gContactBreakingThreshold / r, kMaxTurn). No
// point of it moves by more than shift = r turn, so the turned shapes are at
// least separation - shift apart, and so is every point GJK reports for them.
// Each point is then turned back onto the unturned shape and its depth measured
// along the normal again: the point moves by at most turn times its distance
// from the origin, which is within r + 2 depth of it (GJK may report its normal
// reversed, or a depth beyond its points), so the depth drops by at most
// shift + 2 turn depth. The unturned run reports at least the separation.
bool addsNoContact(const btTriangleShape& triangle, const btTransform& triangleWorld, const btConvexShape& convex,
                   const btTransform& convexWorld, btScalar breakingThreshold)
{
    const btScalar separation = separationLowerBound(triangle, triangleWorld, convex, convexWorld);
    if (!(separation > breakingThreshold)) return false;
    const btScalar disc = btMin(triangle.getAngularMotionDisc(), convex.getAngularMotionDisc());
    const btScalar turn = disc > 0 ? btMin(gContactBreakingThreshold / disc, kMaxTurn) : kMaxTurn;
    const btScalar shift = disc * turn;
    const btScalar nearest = (separation - shift) * (1 - 2 * turn) - shift;
    btScalar scale = largestCoordinate(convexWorld.getOrigin());
    for (const btVector3& corner : triangle.m_vertices1) scale = btMax(scale, largestCoordinate(triangleWorld(corner)));
    return nearest > breakingThreshold + kAbsoluteSlack + kRelativeSlack * scale;
}

void ConvexTriangleCollision::processCollision(const btCollisionObjectWrapper* body0,
                                               const btCollisionObjectWrapper* body1, const btDispatcherInfo& info,
                                               btManifoldResult* result)
{
    // The first step makes the manifold, whose moment of making decides its
    // place among the world's manifolds; queries for closest points go through too.
    btPersistentManifold* manifold = const_cast<btPersistentManifold*>(getManifold());
    if (manifold && result->m_closestPointDistanceThreshold == 0) {
        const bool triangleFirst = body0->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE;
        const btCollisionObjectWrapper* triangle = triangleFirst ? body0 : body1;
        const btCollisionObjectWrapper* convex = triangleFirst ? body1 : body0;
        if (addsNoContact(*static_cast<const btTriangleShape*>(triangle->getCollisionShape()),
                          triangle->getWorldTransform(),
                          *static_cast<const btConvexShape*>(convex->getCollisionShape()), convex->getWorldTransform(),
                          manifold->getContactBreakingThreshold())) {
            result->setPersistentManifold(manifold);
            result->refreshContactPoints();
            return;
        }
    }
    btConvexConvexAlgorithm::processCollision(body0, body1, info, result);
}

btCollisionAlgorithm* ConvexTriangleCollision::CreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0,
    const btCollisionObjectWrapper* body1)
{
    if (info.m_manifold) return m_bullet.CreateCollisionAlgorithm(info, body0, body1);
    void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(ConvexTriangleCollision));
    return new (memory)
        ConvexTriangleCollision(nullptr, info, body0, body1, m_bullet.m_pdSolver, m_bullet.m_numPerturbationIterations,
                                m_bullet.m_minimumPointsPerturbationThreshold);
}

}  // namespace newton
