#include "BoxTriangleCollision.h"

#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

namespace newton {
namespace {

// An axis replaces the best one so far only when it overlaps clearly less, so
// that rounding and small tilts never turn the push of a box standing on a
// floor from the floor's normal to along one of its triangles' edges.
constexpr btScalar kRelativeTolerance = 0.95f;
constexpr btScalar kAbsoluteTolerance = 0.02f;  // units

// A convex polygon with room for a box face cut by a triangle's three sides or
// a triangle cut by a box face's four (one corner more per cut).
struct Polygon {
    static constexpr int kCapacity = 8;
    btVector3 corners[kCapacity];
    int count = 0;

    void add(const btVector3& p)
    {
        if (count < kCapacity) corners[count++] = p;
    }
};

// Keeps the part of the polygon where normal . x >= offset.
void clip(Polygon& polygon, const btVector3& normal, btScalar offset)
{
    Polygon kept;
    for (int i = 0; i < polygon.count; ++i) {
        const btVector3& a = polygon.corners[i];
        const btVector3& b = polygon.corners[(i + 1) % polygon.count];
        const btScalar da = normal.dot(a) - offset;
        const btScalar db = normal.dot(b) - offset;
        if (da >= 0) kept.add(a);
        if ((da >= 0) != (db >= 0)) kept.add(a + (b - a) * (da / (da - db)));
    }
    polygon = kept;
}

// The closest points of segments p0-p1 and q0-q1.
void closestOnSegments(const btVector3& p0, const btVector3& p1, const btVector3& q0, const btVector3& q1,
                       btVector3& onP, btVector3& onQ)
{
    const btVector3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
    const btScalar a = d1.length2(), e = d2.length2(), f = d2.dot(r);
    const btScalar c = d1.dot(r), b = d1.dot(d2);
    const btScalar denominator = a * e - b * b;
    btScalar s = denominator > SIMD_EPSILON * a * e ? btClamped((b * f - c * e) / denominator, btScalar(0), btScalar(1))
                                                    : btScalar(0);
    btScalar t = e > 0 ? (b * s + f) / e : btScalar(0);
    if (t < 0) {
        t = 0;
        s = a > 0 ? btClamped(-c / a, btScalar(0), btScalar(1)) : btScalar(0);
    } else if (t > 1) {
        t = 1;
        s = a > 0 ? btClamped((b - c) / a, btScalar(0), btScalar(1)) : btScalar(0);
    }
    onP = p0 + d1 * s;
    onQ = q0 + d2 * t;
}

enum class Touch {
    TriangleFace,
    BoxFace,
    Edges
};

}  // namespace

BoxTriangleCollision::BoxTriangleCollision(const btCollisionAlgorithmConstructionInfo& info,
                                           const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1)
    : OwnManifoldAlgorithm(info, body0, body1)
{
}

void BoxTriangleCollision::processCollision(const btCollisionObjectWrapper* body0,
                                            const btCollisionObjectWrapper* body1, const btDispatcherInfo&,
                                            btManifoldResult* result)
{
    ensureManifold(body0, body1);
    result->setPersistentManifold(m_manifold);
    collide(body0, body1, result);
    if (m_ownManifold) result->refreshContactPoints();
}

void BoxTriangleCollision::collide(const btCollisionObjectWrapper* triangleWrap,
                                   const btCollisionObjectWrapper* boxWrap, btManifoldResult* result) const
{
    const auto* triangle = static_cast<const btTriangleShape*>(triangleWrap->getCollisionShape());
    const auto* box = static_cast<const btBoxShape*>(boxWrap->getCollisionShape());
    const btTransform& tt = triangleWrap->getWorldTransform();
    const btTransform& bt = boxWrap->getWorldTransform();
    const btVector3 v[3] = {tt * triangle->m_vertices1[0], tt * triangle->m_vertices1[1],
                            tt * triangle->m_vertices1[2]};
    btVector3 normal = (v[1] - v[0]).cross(v[2] - v[0]);
    const btScalar area2 = normal.length2();
    if (!(area2 > SIMD_EPSILON * SIMD_EPSILON) || !(area2 < BT_LARGE_FLOAT)) return;
    normal /= btSqrt(area2);

    // The box's core, inside it by its margin: the box is the core rounded by the margin.
    const btScalar rounding = box->getMargin();
    const btVector3 half = box->getHalfExtentsWithoutMargin();
    const btMatrix3x3& basis = bt.getBasis();
    const btVector3 axes[3] = {basis.getColumn(0), basis.getColumn(1), basis.getColumn(2)};
    const btVector3& centre = bt.getOrigin();
    const btScalar reach = m_manifold->getContactBreakingThreshold() + result->m_closestPointDistanceThreshold;

    // How far the two overlap along a unit axis (negative: the gap between
    // them), and the axis turned to point from the triangle towards the box.
    auto overlap = [&](const btVector3& axis, btVector3& towardsBox) {
        const btScalar radius = half[0] * btFabs(axis.dot(axes[0])) + half[1] * btFabs(axis.dot(axes[1])) +
                                half[2] * btFabs(axis.dot(axes[2])) + rounding;
        const btScalar middle = axis.dot(centre);
        const btScalar p0 = axis.dot(v[0]), p1 = axis.dot(v[1]), p2 = axis.dot(v[2]);
        const btScalar above = btMax(p0, btMax(p1, p2)) - (middle - radius);
        const btScalar below = (middle + radius) - btMin(p0, btMin(p1, p2));
        if (above <= below) {
            towardsBox = axis;
            return above;
        }
        towardsBox = -axis;
        return below;
    };

    btVector3 best;
    btScalar bestOverlap = overlap(normal, best);
    if (!(bestOverlap >= -reach)) return;  // apart, or not finite
    Touch touch = Touch::TriangleFace;
    int boxAxis = 0, edge = 0;
    auto consider = [&](const btVector3& axis, Touch kind, int a, int e) {
        btVector3 towardsBox;
        const btScalar o = overlap(axis, towardsBox);
        if (!(o >= -reach)) return false;
        if (o < bestOverlap * kRelativeTolerance - kAbsoluteTolerance) {
            bestOverlap = o;
            best = towardsBox;
            touch = kind;
            boxAxis = a;
            edge = e;
        }
        return true;
    };
    for (int a = 0; a < 3; ++a) {
        if (!consider(axes[a], Touch::BoxFace, a, 0)) return;
    }
    for (int e = 0; e < 3; ++e) {
        const btVector3 side = v[(e + 1) % 3] - v[e];
        for (int a = 0; a < 3; ++a) {
            btVector3 axis = side.cross(axes[a]);
            const btScalar length2 = axis.length2();
            // Parallel edges: their cross is no axis of its own.
            if (!(length2 > btScalar(1e-6) * side.length2())) continue;
            if (!consider(axis / btSqrt(length2), Touch::Edges, a, e)) return;
        }
    }

    // Bullet's contact: the normal on the pair's second body (the box), pointing
    // to the first, a point on the box, and the gap (negative when they overlap).
    auto report = [&](const btVector3& onCore, btScalar coreGap) {
        const btScalar gap = coreGap - rounding;
        if (gap > reach) return;
        const btVector3 onBox = onCore - best * rounding;
        result->addContactPoint(-best, onBox, gap);
    };

    Polygon polygon;
    if (touch == Touch::TriangleFace) {
        // The box's face turned most against the triangle, cut to the triangle.
        int face = 0;
        for (int a = 1; a < 3; ++a) {
            if (btFabs(best.dot(axes[a])) > btFabs(best.dot(axes[face]))) face = a;
        }
        const btScalar side = best.dot(axes[face]) > 0 ? -half[face] : half[face];
        const btVector3 middle = centre + axes[face] * side;
        const btVector3 u = axes[(face + 1) % 3] * half[(face + 1) % 3];
        const btVector3 w = axes[(face + 2) % 3] * half[(face + 2) % 3];
        polygon.add(middle - u - w);
        polygon.add(middle + u - w);
        polygon.add(middle + u + w);
        polygon.add(middle - u + w);
        for (int e = 0; e < 3; ++e) {
            const btVector3 inward = normal.cross(v[(e + 1) % 3] - v[e]);
            clip(polygon, inward, inward.dot(v[e]));
        }
        const btScalar plane = best.dot(v[0]);
        btScalar gaps[Polygon::kCapacity];
        btScalar deepest = BT_LARGE_FLOAT;
        for (int i = 0; i < polygon.count; ++i) {
            gaps[i] = best.dot(polygon.corners[i]) - plane;
            deepest = btMin(deepest, gaps[i]);
        }
        for (int i = 0; i < polygon.count; ++i) {
            if (gaps[i] <= deepest + reach) report(polygon.corners[i], gaps[i]);
        }
    } else if (touch == Touch::BoxFace) {
        // The triangle cut to the box's face turned towards it.
        polygon.add(v[0]);
        polygon.add(v[1]);
        polygon.add(v[2]);
        for (int k = 1; k < 3; ++k) {
            const btVector3& axis = axes[(boxAxis + k) % 3];
            const btScalar middle = axis.dot(centre), extent = half[(boxAxis + k) % 3];
            clip(polygon, axis, middle - extent);
            clip(polygon, -axis, -middle - extent);
        }
        const btScalar plane = best.dot(centre) - half[boxAxis];  // the core's face
        btScalar gaps[Polygon::kCapacity];
        btScalar deepest = BT_LARGE_FLOAT;
        for (int i = 0; i < polygon.count; ++i) {
            gaps[i] = plane - best.dot(polygon.corners[i]);
            deepest = btMin(deepest, gaps[i]);
        }
        for (int i = 0; i < polygon.count; ++i) {
            if (gaps[i] <= deepest + reach) report(polygon.corners[i] + best * gaps[i], gaps[i]);
        }
    } else {
        // The box's edge along the crossed axis nearest the triangle.
        btVector3 middle = centre;
        for (int k = 1; k < 3; ++k) {
            const int a = (boxAxis + k) % 3;
            middle += axes[a] * (best.dot(axes[a]) > 0 ? -half[a] : half[a]);
        }
        const btVector3 along = axes[boxAxis] * half[boxAxis];
        btVector3 onTriangle, onBox;
        closestOnSegments(v[edge], v[(edge + 1) % 3], middle - along, middle + along, onTriangle, onBox);
        report(onBox, best.dot(onBox - onTriangle));
    }
}

}  // namespace newton
