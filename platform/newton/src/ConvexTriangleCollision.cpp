#include "ConvexTriangleCollision.h"

#include <array>
#include <cmath>
#include <cstring>

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btConvexShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include "Standing.h"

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

btScalar separationAlong(const btConvexShape& a, const btTransform& aWorld, const btConvexShape& b,
                         const btTransform& bWorld, const btVector3& direction)
{
    const btScalar length2 = direction.length2();
    if (!(length2 > SIMD_EPSILON * SIMD_EPSILON) || !std::isfinite(length2)) return -BT_LARGE_FLOAT;
    const btVector3 axis = direction / btSqrt(length2);
    // b beyond a along the axis, or a beyond b.
    return btMax(lowest(b, bWorld, axis) + lowest(a, aWorld, -axis),
                 lowest(a, aWorld, axis) + lowest(b, bWorld, -axis));
}

namespace {

// Whether no run can add a contact to a manifold of the breaking threshold,
// for shapes at least `separation` apart (see addsNoContact).
bool beyondTurns(btScalar separation, btScalar disc, btScalar margins, btScalar scale, btScalar breakingThreshold)
{
    if (!(separation > breakingThreshold)) return false;
    const btScalar turn = disc > 0 ? btMin(gContactBreakingThreshold / disc, kMaxTurn) : kMaxTurn;
    const btScalar shift = disc * turn;
    const btScalar nearest = (separation - shift) * (1 - 2 * turn) - shift - 2 * turn * margins;
    return nearest > breakingThreshold + kAbsoluteSlack + kRelativeSlack * scale;
}

}  // namespace

// Bullet's extra runs turn the shape whose angular motion disc r is the smaller
// about its origin, by turn = min(gContactBreakingThreshold / r, kMaxTurn). No
// point of it moves by more than shift = r turn, so the turned shapes are at
// least separation - shift apart, and so is every point GJK reports for them.
// Each point is then turned back onto the unturned shape and its depth measured
// along the normal again: the point moves by at most turn times its distance
// from the origin, which is within r + 2 (depth + margins) of it (GJK may
// report its normal reversed, or a depth beyond its points, or points found by
// its fallback whose gap is not along the normal), so the depth drops by at
// most shift + 2 turn (depth + margins). The unturned run reports at least the
// separation.
bool addsNoContact(const btTriangleShape& triangle, const btTransform& triangleWorld, const btConvexShape& convex,
                   const btTransform& convexWorld, btScalar breakingThreshold)
{
    const btScalar separation = separationLowerBound(triangle, triangleWorld, convex, convexWorld);
    if (!(separation > breakingThreshold)) return false;
    const btScalar disc = btMin(triangle.getAngularMotionDisc(), convex.getAngularMotionDisc());
    btScalar scale = largestCoordinate(convexWorld.getOrigin());
    for (const btVector3& corner : triangle.m_vertices1) scale = btMax(scale, largestCoordinate(triangleWorld(corner)));
    return beyondTurns(separation, disc, triangle.getMargin() + convex.getMargin(), scale, breakingThreshold);
}

// The same for two parts, with the separation along the given axes. Every
// point either part reaches lies within its angular motion disc of its origin.
bool partsAddNoContact(const btConvexShape& a, const btTransform& aWorld, const btConvexShape& b,
                       const btTransform& bWorld, const btVector3* axes, int count, btScalar breakingThreshold)
{
    btScalar separation = -BT_LARGE_FLOAT;
    for (int i = 0; i < count; ++i) separation = btMax(separation, separationAlong(a, aWorld, b, bWorld, axes[i]));
    if (!(separation > breakingThreshold)) return false;
    const btScalar discA = a.getAngularMotionDisc();
    const btScalar discB = b.getAngularMotionDisc();
    const btScalar scale =
        btMax(largestCoordinate(aWorld.getOrigin()) + discA, largestCoordinate(bWorld.getOrigin()) + discB);
    return beyondTurns(separation, btMin(discA, discB), a.getMargin() + b.getMargin(), scale, breakingThreshold);
}

// One contact a run reports, as it reports it.
struct Report {
    btVector3 normal;
    btVector3 point;
    btScalar depth;
};

// Bullet's pair makes at most this many turned runs with the layer's pairs
// (more would go to Bullet's own pair); each reports at most one contact.
constexpr int kMostTurns = 7;

struct ConvexTriangleCollision::Found {
    // Where the two shapes stood, bit for bit, and what else the runs read.
    std::array<btScalar, 24> places{};
    const btCollisionShape* shapes[2] = {};
    btScalar threshold = 0;
    btScalar turnReach = 0;
    bool known = false;

    bool apart = false;     // no run can add a contact
    bool hasFirst = false;  // the first run's contact, if it reports one
    Report first;
    // The layer made the runs itself (see search), and the first run's
    // separating axis, from which the turns are taken.
    bool ownSearch = false;
    btVector3 axis{0, 0, 0};
    bool axisKnown = false;
    bool turnedKnown = false;  // the turned runs' contacts, once they were needed
    int turnedCount = 0;
    Report turned[kMostTurns];
};

namespace {

// Keeps what a run reports instead of adding it to a manifold.
struct Recorder : btManifoldResult {
    Recorder(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1)
        : btManifoldResult(body0, body1)
    {
    }
    void addContactPoint(const btVector3& normal, const btVector3& point, btScalar depth) override
    {
        if (count < int(sizeof reports / sizeof reports[0])) reports[count] = {normal, point, depth};
        ++count;
    }
    Report reports[1 + kMostTurns];
    int count = 0;
};

// Whether Bullet's convex pair runs its plain search for these shapes (GJK,
// then the turned runs), not its own for capsules or for two polyhedra.
bool plainSearch(const btConvexShape& a, const btConvexShape& b)
{
    if (a.getShapeType() == CAPSULE_SHAPE_PROXYTYPE || b.getShapeType() == CAPSULE_SHAPE_PROXYTYPE) return false;
    return !(a.isPolyhedral() && b.isPolyhedral());
}

// A contact of a turned run, carried back onto the unturned shape with
// Bullet's sums, in Bullet's order.
struct TurnedBack : btManifoldResult {
    TurnedBack(Recorder& out, const btTransform& turned, const btTransform& unturned, bool firstTurned)
        : out(out), turned(turned), unturned(unturned), firstTurned(firstTurned)
    {
    }
    void addContactPoint(const btVector3& normal, const btVector3& point, btScalar depth) override
    {
        if (firstTurned) {
            const btVector3 endTurned = point + normal * depth;
            const btVector3 end = (unturned * turned.inverse())(endTurned);
            const btScalar newDepth = (end - point).dot(normal);
            out.addContactPoint(normal, end - normal * newDepth, newDepth);
        } else {
            const btVector3 end = point + normal * depth;
            const btVector3 start = (unturned * turned.inverse())(point);
            out.addContactPoint(normal, start, (end - start).dot(normal));
        }
    }
    Recorder& out;
    const btTransform turned;
    const btTransform unturned;
    const bool firstTurned;
};

}  // namespace

ConvexTriangleCollision::ConvexTriangleCollision(const btCollisionAlgorithmConstructionInfo& info,
                                                 const btCollisionObjectWrapper* body0,
                                                 const btCollisionObjectWrapper* body1,
                                                 btConvexPenetrationDepthSolver* solver, int turns, int fewestPoints)
    : btConvexConvexAlgorithm(nullptr, info, body0, body1, solver, turns, fewestPoints), m_solver(solver),
      m_turns(turns), m_fewestPoints(fewestPoints)
{
}

ConvexTriangleCollision::~ConvexTriangleCollision()
{
    if (m_manifold) m_dispatcher->releaseManifold(m_manifold);
}

void ConvexTriangleCollision::getAllContactManifolds(btManifoldArray& manifolds)
{
    btConvexConvexAlgorithm::getAllContactManifolds(manifolds);
    if (m_manifold) manifolds.push_back(m_manifold);
}

// Bullet's pair runs GJK afresh for every run (each run's answer depends on
// where the two shapes stand and nothing else), first as they stand, then, if
// asked, with one of them turned about the first run's separating axis. The
// same runs are made here with Bullet's GJK and Bullet's sums, so that the
// turned runs, asked for a step later or not at all, follow the first without
// running it again.
void ConvexTriangleCollision::search(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                                     const btDispatcherInfo& info, const btPersistentManifold& manifold, bool turned,
                                     Found& found)
{
    const auto* shape0 = static_cast<const btConvexShape*>(body0->getCollisionShape());
    const auto* shape1 = static_cast<const btConvexShape*>(body1->getCollisionShape());
    btVoronoiSimplexSolver simplex;
    btGjkPairDetector gjk(shape0, shape1, &simplex, m_solver);
    Recorder recorder(body0, body1);
    btGjkPairDetector::ClosestPointInput input;
    input.m_maximumDistanceSquared = shape0->getMargin() + shape1->getMargin() +
                                     manifold.getContactBreakingThreshold() + recorder.m_closestPointDistanceThreshold;
    input.m_maximumDistanceSquared *= input.m_maximumDistanceSquared;
    input.m_transformA = body0->getWorldTransform();
    input.m_transformB = body1->getWorldTransform();
    if (!turned) {
        gjk.getClosestPoints(input, recorder, info.m_debugDraw);
        found.hasFirst = recorder.count > 0;
        if (found.hasFirst) found.first = recorder.reports[0];
        found.axis = gjk.getCachedSeparatingAxis();
        found.axisKnown = true;
        return;
    }
    found.turnedKnown = true;
    found.turnedCount = 0;
    const btScalar length2 = found.axis.length2();
    if (!(length2 > SIMD_EPSILON)) return;
    const btVector3 normal = found.axis * (1.f / length2);
    btVector3 across, unused;
    btPlaneSpace1(normal, across, unused);
    // The shape of the smaller angular motion disc turns.
    const btScalar disc0 = shape0->getAngularMotionDisc();
    const btScalar disc1 = shape1->getAngularMotionDisc();
    const bool firstTurns = disc0 < disc1;
    btScalar angle = gContactBreakingThreshold / (firstTurns ? disc0 : disc1);
    if (angle > kMaxTurn) angle = kMaxTurn;
    const btTransform unturned = firstTurns ? input.m_transformA : input.m_transformB;
    for (int i = 0; i < m_turns; ++i) {
        if (!(across.length2() > SIMD_EPSILON)) continue;
        const btQuaternion tilt(across, angle);
        const btScalar around = i * (SIMD_2_PI / btScalar(m_turns));
        const btQuaternion spin(normal, around);
        if (firstTurns) {
            input.m_transformA.setBasis(btMatrix3x3(spin.inverse() * tilt * spin) *
                                        body0->getWorldTransform().getBasis());
            input.m_transformB = body1->getWorldTransform();
        } else {
            input.m_transformA = body0->getWorldTransform();
            input.m_transformB.setBasis(btMatrix3x3(spin.inverse() * tilt * spin) *
                                        body1->getWorldTransform().getBasis());
        }
        TurnedBack back(recorder, firstTurns ? input.m_transformA : input.m_transformB, unturned, firstTurns);
        gjk.getClosestPoints(input, back, info.m_debugDraw);
    }
    found.turnedCount = btMin(recorder.count, kMostTurns);
    for (int i = 0; i < found.turnedCount; ++i) found.turned[i] = recorder.reports[i];
}

void ConvexTriangleCollision::report(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                                     const btDispatcherInfo& info, const btPersistentManifold& manifold, int turns,
                                     Found& found)
{
    // A lent manifold of the same threshold that stays empty: the turned runs,
    // if asked for, are always made, and nothing is refreshed.
    btPersistentManifold empty(body0->getCollisionObject(), body1->getCollisionObject(), 0,
                               manifold.getContactBreakingThreshold(), manifold.getContactProcessingThreshold());
    btCollisionAlgorithmConstructionInfo construction(m_dispatcher, 0);
    construction.m_manifold = &empty;
    btConvexConvexAlgorithm bullet(&empty, construction, body0, body1, m_solver, turns, m_fewestPoints);
    Recorder recorder(body0, body1);
    bullet.processCollision(body0, body1, info, &recorder);
    if (turns == 0) {
        found.hasFirst = recorder.count > 0;
        if (found.hasFirst) found.first = recorder.reports[0];
        return;
    }
    // The first run's contact, found before, comes first.
    const int skip = found.hasFirst ? 1 : 0;
    found.turnedCount = btMax(0, btMin(recorder.count, 1 + kMostTurns) - skip);
    for (int i = 0; i < found.turnedCount; ++i) found.turned[i] = recorder.reports[skip + i];
    found.turnedKnown = true;
}

ConvexTriangleCollision::Found& ConvexTriangleCollision::foundFor(const btCollisionObjectWrapper* body0,
                                                                  const btCollisionObjectWrapper* body1,
                                                                  const btDispatcherInfo& info,
                                                                  const btPersistentManifold& manifold)
{
    if (!m_found) m_found = std::make_unique<Found>();
    Found& found = *m_found;
    std::array<btScalar, 24> places;
    writePlace(body0->getWorldTransform(), places.data());
    writePlace(body1->getWorldTransform(), places.data() + 12);
    const btCollisionShape* shapes[2] = {body0->getCollisionShape(), body1->getCollisionShape()};
    if (found.known && std::memcmp(places.data(), found.places.data(), sizeof places) == 0 &&
        shapes[0] == found.shapes[0] && shapes[1] == found.shapes[1] &&
        found.threshold == manifold.getContactBreakingThreshold() && found.turnReach == gContactBreakingThreshold)
        return found;

    // The last separating axis, a good guess at one for where they stand now.
    const btVector3 lastAxis = found.axis;
    const bool hadAxis = found.axisKnown;
    // Two shapes whose last search found a contact within reach most likely
    // touch still: no bound would show them apart, so none is tried (the
    // search gives Bullet's answer either way).
    const bool touched = found.known && !found.apart && found.hasFirst && found.first.depth <= found.threshold;
    found = Found();
    found.axis = lastAxis;
    found.axisKnown = hadAxis;
    found.places = places;
    found.shapes[0] = shapes[0];
    found.shapes[1] = shapes[1];
    found.threshold = manifold.getContactBreakingThreshold();
    found.turnReach = gContactBreakingThreshold;
    found.known = true;
    const bool triangleFirst = shapes[0]->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE;
    const bool withTriangle = triangleFirst || shapes[1]->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE;
    const btCollisionObjectWrapper* triangle = triangleFirst ? body0 : body1;
    const btCollisionObjectWrapper* convex = triangleFirst ? body1 : body0;
    if (touched) {
        found.apart = false;
    } else if (withTriangle) {
        found.apart = addsNoContact(*static_cast<const btTriangleShape*>(triangle->getCollisionShape()),
                                    triangle->getWorldTransform(),
                                    *static_cast<const btConvexShape*>(convex->getCollisionShape()),
                                    convex->getWorldTransform(), found.threshold);
    } else {
        // Two parts: along the last separating axis, and between their boxes' centres.
        btVector3 axes[2];
        int count = 0;
        if (hadAxis) axes[count++] = lastAxis;
        btVector3 low0, high0, low1, high1;
        shapes[0]->getAabb(body0->getWorldTransform(), low0, high0);
        shapes[1]->getAabb(body1->getWorldTransform(), low1, high1);
        axes[count++] = (low1 + high1) - (low0 + high0);
        found.apart = partsAddNoContact(*static_cast<const btConvexShape*>(shapes[0]), body0->getWorldTransform(),
                                        *static_cast<const btConvexShape*>(shapes[1]), body1->getWorldTransform(), axes,
                                        count, found.threshold);
    }
    found.ownSearch =
        plainSearch(*static_cast<const btConvexShape*>(shapes[0]), *static_cast<const btConvexShape*>(shapes[1]));
    if (found.apart) return found;
    if (found.ownSearch)
        search(body0, body1, info, manifold, false, found);
    else
        report(body0, body1, info, manifold, 0, found);
    return found;
}

// Bullet's order: the first run's contact, then, while the manifold holds
// fewer than the fewest points, the turned runs' contacts, then the refresh.
void ConvexTriangleCollision::processCollision(const btCollisionObjectWrapper* body0,
                                               const btCollisionObjectWrapper* body1, const btDispatcherInfo& info,
                                               btManifoldResult* result)
{
    // Queries for closest points go through Bullet's pair (the dispatcher gives
    // them Bullet's own, so they never come here in a world).
    if (result->m_closestPointDistanceThreshold != 0 || m_turns > kMostTurns) {
        btConvexConvexAlgorithm::processCollision(body0, body1, info, result);
        return;
    }
    // Made as Bullet's pair makes it, as its first step begins: the moment
    // decides its place among the world's manifolds.
    if (!m_manifold)
        m_manifold = m_dispatcher->getNewManifold(body0->getCollisionObject(), body1->getCollisionObject());
    btPersistentManifold* manifold = m_manifold;
    Found& found = foundFor(body0, body1, info, *manifold);
    result->setPersistentManifold(manifold);
    if (!found.apart) {
        if (found.hasFirst) result->addContactPoint(found.first.normal, found.first.point, found.first.depth);
        if (m_turns && manifold->getNumContacts() < m_fewestPoints) {
            if (!found.turnedKnown && found.ownSearch) search(body0, body1, info, *manifold, true, found);
            if (!found.turnedKnown) report(body0, body1, info, *manifold, m_turns, found);
            for (int i = 0; i < found.turnedCount; ++i)
                result->addContactPoint(found.turned[i].normal, found.turned[i].point, found.turned[i].depth);
        }
    }
    result->refreshContactPoints();
}

btCollisionAlgorithm* ConvexTriangleCollision::CreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0,
    const btCollisionObjectWrapper* body1)
{
    if (info.m_manifold) return m_bullet.CreateCollisionAlgorithm(info, body0, body1);
    // Freed by the dispatcher, which tells its own blocks from others.
    constexpr std::size_t size = sizeof(ConvexTriangleCollision);
    void* memory = size <= std::size_t(m_poolBlock) ? info.m_dispatcher1->allocateCollisionAlgorithm(int(size))
                                                    : btAlignedAlloc(size, 16);
    return new (memory)
        ConvexTriangleCollision(info, body0, body1, m_bullet.m_pdSolver, m_bullet.m_numPerturbationIterations,
                                m_bullet.m_minimumPointsPerturbationThreshold);
}

}  // namespace newton
