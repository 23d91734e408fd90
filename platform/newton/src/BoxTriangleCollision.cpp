#include "BoxTriangleCollision.h"

#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <LinearMath/btQuaternion.h>

namespace newton {
namespace {

// Takes a point found on a turned shape back onto the shape as it stands, as
// Bullet's convex pair algorithm does.
struct TurnedResult : btManifoldResult {
    btManifoldResult* original;
    btTransform turned;
    btTransform standing;
    bool turnedTriangle;

    TurnedResult(btManifoldResult* original, const btTransform& turned, const btTransform& standing,
                 bool turnedTriangle)
        : original(original), turned(turned), standing(standing), turnedTriangle(turnedTriangle)
    {
    }

    void addContactPoint(const btVector3& normal, const btVector3& point, btScalar depth) override
    {
        btVector3 start;
        btScalar newDepth;
        if (turnedTriangle) {
            const btVector3 end = (standing * turned.inverse())(point + normal * depth);
            newDepth = (end - point).dot(normal);
            start = end - normal * newDepth;
        } else {
            const btVector3 end = point + normal * depth;
            start = (standing * turned.inverse())(point);
            newDepth = (end - start).dot(normal);
        }
        original->addContactPoint(normal, start, newDepth);
    }
};

}  // namespace

bool BoxTriangleCollision::apart(const btCollisionObjectWrapper* triangleWrap, const btCollisionObjectWrapper* boxWrap,
                                 const btTriangleShape* triangle, const btBoxShape* box, btScalar extra) const
{
    const btScalar triangleRadius = triangle->getAngularMotionDisc();
    const btScalar boxRadius = box->getAngularMotionDisc();
    // A turned triangle turns about the origin of its mesh, which may be far away.
    if (triangleRadius < boxRadius) return false;
    const btTransform& tt = triangleWrap->getWorldTransform();
    const btTransform& bt = boxWrap->getWorldTransform();
    const btVector3 v[3] = {tt * triangle->m_vertices1[0], tt * triangle->m_vertices1[1],
                            tt * triangle->m_vertices1[2]};
    btVector3 n = (v[1] - v[0]).cross(v[2] - v[0]);
    const btScalar area2 = n.length2();
    if (!(area2 > SIMD_EPSILON)) return false;
    n /= btSqrt(area2);

    // The box as it is (its margin lies inside it) holds the rounded shape the
    // searches meet; a turned box moves by at most the contact reach.
    const btVector3 half = box->getHalfExtentsWithMargin();
    const btMatrix3x3& basis = bt.getBasis();
    const btVector3 axes[3] = {basis.getColumn(0) * half.x(), basis.getColumn(1) * half.y(),
                               basis.getColumn(2) * half.z()};
    const btScalar limit =
        m_manifold->getContactBreakingThreshold() + extra + gContactBreakingThreshold + btScalar(0.01);
    auto extent = [&](const btVector3& u) {
        return btFabs(u.dot(axes[0])) + btFabs(u.dot(axes[1])) + btFabs(u.dot(axes[2]));
    };
    // The plane of the triangle, from either side.
    if (btFabs(n.dot(bt.getOrigin() - v[0])) - extent(n) > limit) return true;
    // The planes through each edge square to the triangle, facing away from it.
    for (int i = 0; i < 3; ++i) {
        const btVector3& p = v[i];
        const btVector3& q = v[(i + 1) % 3];
        btVector3 u = (q - p).cross(n);
        const btScalar length2 = u.length2();
        if (!(length2 > SIMD_EPSILON)) return false;
        u /= btSqrt(length2);
        if (u.dot(v[(i + 2) % 3] - p) > 0) u = -u;
        if (u.dot(bt.getOrigin() - p) - extent(u) > limit) return true;
    }
    return false;
}

btCollisionAlgorithm* BoxTriangleCollision::CreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b)
{
    void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(BoxTriangleCollision));
    return new (memory) BoxTriangleCollision(info, a, b, depthSolver, general, turns, turnsBelowPoints);
}

BoxTriangleCollision::BoxTriangleCollision(const btCollisionAlgorithmConstructionInfo& info,
                                           const btCollisionObjectWrapper* triangle,
                                           const btCollisionObjectWrapper* box,
                                           btConvexPenetrationDepthSolver* depthSolver,
                                           btCollisionAlgorithmCreateFunc* general, int turns, int turnsBelowPoints)
    : btActivatingCollisionAlgorithm(info, triangle, box), m_manifold(info.m_manifold), m_depthSolver(depthSolver),
      m_generalCreate(general), m_turns(turns), m_turnsBelowPoints(turnsBelowPoints)
{
}

BoxTriangleCollision::~BoxTriangleCollision()
{
    if (m_general) {
        m_general->~btCollisionAlgorithm();
        m_dispatcher->freeCollisionAlgorithm(m_general);
    }
    if (m_ownManifold && m_manifold) m_dispatcher->releaseManifold(m_manifold);
}

void BoxTriangleCollision::getAllContactManifolds(btManifoldArray& manifolds)
{
    if (m_manifold && m_ownManifold) manifolds.push_back(m_manifold);
}

void BoxTriangleCollision::processCollision(const btCollisionObjectWrapper* body0,
                                            const btCollisionObjectWrapper* body1, const btDispatcherInfo& info,
                                            btManifoldResult* result)
{
    if (!m_manifold) {
        m_manifold = m_dispatcher->getNewManifold(body0->getCollisionObject(), body1->getCollisionObject());
        m_ownManifold = true;
    }
    result->setPersistentManifold(m_manifold);
    const auto* triangle = static_cast<const btTriangleShape*>(body0->getCollisionShape());
    const auto* box = static_cast<const btBoxShape*>(body1->getCollisionShape());
    if (info.m_enableSatConvex && triangle->getConvexPolyhedron() && box->getConvexPolyhedron()) {
        if (!m_general) {
            btCollisionAlgorithmConstructionInfo general(m_dispatcher, 1);
            general.m_manifold = m_manifold;
            m_general = m_generalCreate->CreateCollisionAlgorithm(general, body0, body1);
        }
        m_general->processCollision(body0, body1, info, result);
    } else {
        collide(body0, body1, info, result);
    }
    if (m_ownManifold) result->refreshContactPoints();
}

void BoxTriangleCollision::collide(const btCollisionObjectWrapper* triangleWrap,
                                   const btCollisionObjectWrapper* boxWrap, const btDispatcherInfo& info,
                                   btManifoldResult* result)
{
    const auto* triangle = static_cast<const btTriangleShape*>(triangleWrap->getCollisionShape());
    const auto* box = static_cast<const btBoxShape*>(boxWrap->getCollisionShape());

    if (apart(triangleWrap, boxWrap, triangle, box, result->m_closestPointDistanceThreshold)) return;

    btGjkPairDetector::ClosestPointInput input;
    btVoronoiSimplexSolver simplex;
    btGjkPairDetector gjk(triangle, box, &simplex, m_depthSolver);
    gjk.setMinkowskiA(triangle);
    gjk.setMinkowskiB(box);
    const btScalar reach = triangle->getMargin() + box->getMargin() + m_manifold->getContactBreakingThreshold() +
                           result->m_closestPointDistanceThreshold;
    input.m_maximumDistanceSquared = reach * reach;
    input.m_transformA = triangleWrap->getWorldTransform();
    input.m_transformB = boxWrap->getWorldTransform();
    gjk.getClosestPoints(input, *result, info.m_debugDraw);

    if (m_turns <= 0 || m_manifold->getNumContacts() >= m_turnsBelowPoints) return;
    const btScalar l2 = gjk.getCachedSeparatingAxis().length2();
    if (!(l2 > SIMD_EPSILON)) return;
    const btVector3 axis = gjk.getCachedSeparatingAxis() * (btScalar(1) / l2);
    btVector3 v0, v1;
    btPlaneSpace1(axis, v0, v1);
    if (!(v0.length2() > SIMD_EPSILON)) return;

    const btScalar triangleRadius = triangle->getAngularMotionDisc();
    const btScalar boxRadius = box->getAngularMotionDisc();
    const bool turnTriangle = triangleRadius < boxRadius;
    const btScalar angle =
        btMin(gContactBreakingThreshold / (turnTriangle ? triangleRadius : boxRadius), btScalar(0.125) * SIMD_PI);
    const btQuaternion tilt(v0, angle);
    const btTransform& tt = input.m_transformA;
    const btTransform& bt = input.m_transformB;

    for (int k = 0; k < m_turns; ++k) {
        const btQuaternion about(axis, k * (SIMD_2_PI / btScalar(m_turns)));
        const btMatrix3x3 turn(about.inverse() * tilt * about);
        btGjkPairDetector::ClosestPointInput turned = input;
        if (turnTriangle) {
            turned.m_transformA.setBasis(turn * tt.getBasis());
        } else {
            turned.m_transformB.setBasis(turn * bt.getBasis());
        }
        TurnedResult turnedResult(result, turnTriangle ? turned.m_transformA : turned.m_transformB,
                                  turnTriangle ? tt : bt, turnTriangle);
        gjk.getClosestPoints(turned, turnedResult, info.m_debugDraw);
    }
}

}  // namespace newton
