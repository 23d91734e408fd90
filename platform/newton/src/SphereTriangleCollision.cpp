#include "SphereTriangleCollision.h"

#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/CollisionDispatch/SphereTriangleDetector.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include "TriangleFeatures.h"

namespace newton {
namespace {

// A contact of the sphere with the triangle, in the triangle's space: the point
// on the triangle, the normal from it towards the sphere's centre, and the gap
// (negative when they overlap).
struct Touch {
    btVector3 point;
    btVector3 normal;
    btScalar gap = 0;
};

// The triangle's plane, facing the sphere's centre, as Bullet's detector finds it;
// whether the centre lies on the triangle's front.
bool facePlane(const btVector3* v, const btVector3& centre, btVector3& normal, btScalar& height)
{
    normal = (v[1] - v[0]).cross(v[2] - v[0]);
    normal /= btSqrt(normal.length2());
    height = (centre - v[0]).dot(normal);
    if (height >= 0) return true;
    height *= -1;
    normal *= -1;
    return false;
}

// Whether the triangle's point nearest the centre lies on one of the edges or
// corners the tree marked as no edge of the surface, seen from the centre's side
// (by Bullet's search: the nearest of the three edges, an end of it when nearest there).
bool nearestIsHidden(const btVector3* v, const btVector3& centre, int features, bool front)
{
    btScalar nearest = BT_LARGE_FLOAT;
    int edge = 0;
    btScalar along = 0;
    for (int i = 0; i < 3; ++i) {
        const btVector3& from = v[i];
        const btVector3 side = v[(i + 1) % 3] - from;
        btVector3 offset = centre - from;
        btScalar t = side.dot(offset);
        if (t > 0) {
            const btScalar length2 = side.length2();
            if (t < length2) {
                t /= length2;
                offset -= t * side;
            } else {
                t = 1;
                offset -= side;
            }
        } else {
            t = 0;
        }
        const btScalar distance2 = offset.length2();
        if (distance2 < nearest) {
            nearest = distance2;
            edge = i;
            along = t;
        }
    }
    if (along <= 0) return triangle_features::hiddenCorner(features, edge, front);
    if (along >= 1) return triangle_features::hiddenCorner(features, (edge + 1) % 3, front);
    return triangle_features::hiddenEdge(features, edge, front);
}

// Bullet's contact of the sphere with the triangle, in the triangle's space;
// against an edge or corner inside a flat stretch or along a valley, the contact
// with its plane; none against a sliver.
bool touch(btSphereShape& sphere, btTriangleShape& triangle, const btVector3& centre, btScalar threshold, Touch& out)
{
    // A sliver's neighbours hold the sphere along it.
    const int features = triangle_features::of(triangle);
    if (triangle_features::sliver(features)) return false;
    SphereTriangleDetector detector(&sphere, &triangle, threshold);
    btScalar timeOfImpact = 1;
    if (!detector.collide(centre, out.point, out.normal, out.gap, timeOfImpact, threshold)) return false;
    if (features == 0) return true;
    btVector3 normal;
    btScalar height;
    const bool front = facePlane(triangle.m_vertices1, centre, normal, height);
    // The detector's contact with the face puts the point right below the centre.
    const btVector3 below = centre - normal * height;
    if (out.point == below || !nearestIsHidden(triangle.m_vertices1, centre, features, front)) return true;
    out.point = below;
    out.normal = normal;
    out.gap = height - sphere.getRadius();
    return true;
}

}  // namespace

// The manifold is made with the algorithm, as Bullet's sphere and triangle pair does.
SphereTriangleCollision::SphereTriangleCollision(const btCollisionAlgorithmConstructionInfo& info,
                                                 const btCollisionObjectWrapper* body0,
                                                 const btCollisionObjectWrapper* body1)
    : OwnManifoldAlgorithm(info, body0, body1)
{
    ensureManifold(body0, body1);
}

void SphereTriangleCollision::processCollision(const btCollisionObjectWrapper* body0,
                                               const btCollisionObjectWrapper* body1, const btDispatcherInfo&,
                                               btManifoldResult* result)
{
    if (!m_manifold) return;
    const bool sphereFirst = body0->getCollisionShape()->getShapeType() == SPHERE_SHAPE_PROXYTYPE;
    const btCollisionObjectWrapper* sphereWrap = sphereFirst ? body0 : body1;
    const btCollisionObjectWrapper* triangleWrap = sphereFirst ? body1 : body0;
    // The detector takes the shapes as it reads them, never changing them.
    auto* sphere = const_cast<btSphereShape*>(static_cast<const btSphereShape*>(sphereWrap->getCollisionShape()));
    auto* triangle =
        const_cast<btTriangleShape*>(static_cast<const btTriangleShape*>(triangleWrap->getCollisionShape()));

    result->setPersistentManifold(m_manifold);
    const btScalar threshold = m_manifold->getContactBreakingThreshold() + result->m_closestPointDistanceThreshold;
    const btTransform& onTriangle = triangleWrap->getWorldTransform();
    const btTransform sphereInTriangle = onTriangle.inverseTimes(sphereWrap->getWorldTransform());
    Touch t;
    if (touch(*sphere, *triangle, sphereInTriangle.getOrigin(), threshold, t)) {
        // Bullet's contact: the normal on the pair's second body, a point on it, the gap.
        const btVector3 normal = onTriangle.getBasis() * t.normal;
        if (sphereFirst) {
            result->addContactPoint(normal, onTriangle * t.point, t.gap);
        } else {
            result->addContactPoint(-normal, onTriangle * t.point + normal * t.gap, t.gap);
        }
    }
    if (m_ownManifold) result->refreshContactPoints();
}

}  // namespace newton
