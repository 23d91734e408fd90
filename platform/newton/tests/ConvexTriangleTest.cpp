// A sheared box or a cylinder against one mesh triangle: the layer's pair must
// leave the contact manifold exactly as Bullet's own convex pair does, step
// after step, whether it skips the search (the part is far enough off) or not.
#include <memory>

#include <gtest/gtest.h>

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <LinearMath/btPoolAllocator.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include "AffineConvexShape.h"
#include "ConvexTriangleCollision.h"

namespace newton_test {
namespace {

using newton::AffineConvexShape;
using newton::ConvexTriangleCollision;

// A sheared box as the game's gear teeth are made: half extents 1 x 0.4 x 0.6,
// its top leaning along x.
std::unique_ptr<btConvexShape> shearedBox()
{
    newton::ConvexPart part;
    part.kind = newton::PrimitiveKind::Box;
    part.size = btVector3(1, 0.4f, 0.6f);
    part.placement.linear.setValue(1, 0.5f, 0, 0, 1, 0, 0.2f, 0, 1);
    return std::make_unique<AffineConvexShape>(part, 0.01f);
}

// A cylinder lying along x, 0.8 long and 0.5 in radius.
std::unique_ptr<btConvexShape> lyingCylinder()
{
    auto cylinder = std::make_unique<btCylinderShapeX>(btVector3(0.8f, 0.5f, 0.5f));
    cylinder->setMargin(0.04f);
    return cylinder;
}

// The triangle lies in the plane y = 0, its edge from (-6, 0, 4) to (6, 0, 4)
// facing +z.
class ConvexTriangleTest : public ::testing::Test {
protected:
    ConvexTriangleTest() : triangle(btVector3(-6, 0, 4), btVector3(6, 0, 4), btVector3(0, 0, -8))
    {
        triangle.setMargin(0);
        configuration.setConvexConvexMultipointIterations(3, 3);
        bullet = dynamic_cast<btConvexConvexAlgorithm::CreateFunc*>(
            configuration.getCollisionAlgorithmCreateFunc(TRIANGLE_SHAPE_PROXYTYPE, CUSTOM_CONVEX_SHAPE_TYPE));
        layer = std::make_unique<ConvexTriangleCollision::CreateFunc>(
            *bullet, configuration.getCollisionAlgorithmPool()->getElementSize());
        triangleObject.setCollisionShape(&triangle);
        triangleObject.setWorldTransform(btTransform::getIdentity());
    }

    // One step of a pair: Bullet's or the layer's, made on its first step.
    struct Pair {
        btCollisionAlgorithm* algorithm = nullptr;
        btPersistentManifold* manifold() const
        {
            btManifoldArray manifolds;
            algorithm->getAllContactManifolds(manifolds);
            return manifolds.size() ? manifolds[0] : nullptr;
        }
    };
    void step(Pair& pair, btCollisionAlgorithmCreateFunc& make, bool triangleFirst)
    {
        btCollisionObject* first = triangleFirst ? &triangleObject : &partObject;
        btCollisionObject* second = triangleFirst ? &partObject : &triangleObject;
        btCollisionObjectWrapper wrap0(nullptr, first->getCollisionShape(), first, first->getWorldTransform(), -1, -1);
        btCollisionObjectWrapper wrap1(nullptr, second->getCollisionShape(), second, second->getWorldTransform(), -1,
                                       -1);
        if (!pair.algorithm) {
            btCollisionAlgorithmConstructionInfo info(&dispatcher, 0);
            info.m_manifold = nullptr;  // left unset by the constructor
            pair.algorithm = make.CreateCollisionAlgorithm(info, &wrap0, &wrap1);
        }
        btManifoldResult result(&wrap0, &wrap1);
        pair.algorithm->processCollision(&wrap0, &wrap1, btDispatcherInfo(), &result);
    }
    void release(Pair& pair)
    {
        pair.algorithm->~btCollisionAlgorithm();
        dispatcher.freeCollisionAlgorithm(pair.algorithm);
        pair.algorithm = nullptr;
    }

    // Places the part's lowest point (its margin included) `gap` above the
    // triangle's plane, its centre over (x, z).
    void place(const btConvexShape& part, btScalar x, btScalar gap, btScalar z)
    {
        const btVector3 lowest = part.localGetSupportingVertexWithoutMargin(btVector3(0, -1, 0));
        btTransform at = btTransform::getIdentity();
        at.setOrigin(btVector3(x, gap - lowest.y() + part.getMargin(), z));
        partObject.setWorldTransform(at);
    }

    static void expectSameContacts(const btPersistentManifold& ours, const btPersistentManifold& theirs)
    {
        ASSERT_EQ(ours.getNumContacts(), theirs.getNumContacts());
        for (int i = 0; i < ours.getNumContacts(); ++i) {
            SCOPED_TRACE(i);
            const btManifoldPoint& a = ours.getContactPoint(i);
            const btManifoldPoint& b = theirs.getContactPoint(i);
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(a.m_localPointA[k], b.m_localPointA[k]);
                EXPECT_EQ(a.m_localPointB[k], b.m_localPointB[k]);
                EXPECT_EQ(a.m_positionWorldOnA[k], b.m_positionWorldOnA[k]);
                EXPECT_EQ(a.m_positionWorldOnB[k], b.m_positionWorldOnB[k]);
                EXPECT_EQ(a.m_normalWorldOnB[k], b.m_normalWorldOnB[k]);
            }
            EXPECT_EQ(a.m_distance1, b.m_distance1);
            EXPECT_EQ(a.m_lifeTime, b.m_lifeTime);
        }
    }

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btConvexConvexAlgorithm::CreateFunc* bullet = nullptr;
    std::unique_ptr<ConvexTriangleCollision::CreateFunc> layer;
    btTriangleShape triangle;
    btCollisionObject triangleObject;
    btCollisionObject partObject;
};

// Each part first rests within reach of the triangle's middle, so both
// manifolds hold points, then moves to where the case puts it for three steps (stale points
// refreshed away or kept), then comes back. The layer's pair skips the search
// only where the case says it may, and its manifold matches Bullet's at every
// step, point for point.
TEST_F(ConvexTriangleTest, GivesBulletsContactsWhetherItSkipsOrNot)
{
    struct Case {
        const char* name;
        bool cylinder;
        btScalar x, z;
        // Above the plane, in breaking thresholds (the manifold's, about 0.05
        // here) and units beyond.
        btScalar thresholds, units;
        bool skips;
        bool triangleFirst = true;
    };
    const Case cases[] = {
        {"touching the triangle", false, 0, 0, 0, 0, false},
        {"sunk into the triangle", false, 0, 0, 0, -0.05f, false},
        {"just within the threshold", false, 0, 0, 0.9f, 0, false},
        {"just beyond the threshold, within the turns' reach", false, 0, 0, 1.1f, 0, false},
        {"beyond the threshold and the turns' reach", false, 0, 0, 1, 0.06f, true},
        {"well above the triangle", false, 1, -2, 0, 1.5f, true},
        {"crossing an edge, within the threshold", false, 0, 4.2f, 0.5f, 0, false},
        {"beside an edge, level with the triangle", false, 0, 6, 0, -0.5f, true},
        {"well beyond a corner", false, 8, 5, 0, 0, true},
        {"a cylinder just within the threshold", true, -1, 0, 0.5f, 0, false},
        {"a cylinder beyond the threshold", true, -1, 0, 1, 0.1f, true},
        {"the part first, just within", false, 0, 0, 0.5f, 0, false, false},
        {"the part first, far above", false, 0, 0, 0, 1, true, false},
    };
    const std::unique_ptr<btConvexShape> box = shearedBox();
    const std::unique_ptr<btConvexShape> cylinder = lyingCylinder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const btConvexShape& part = c.cylinder ? *cylinder : *box;
        partObject.setCollisionShape(const_cast<btConvexShape*>(&part));
        Pair ours, theirs;
        place(part, 0, 0.01f, 0);
        step(ours, *layer, c.triangleFirst);
        step(theirs, *bullet, c.triangleFirst);
        ASSERT_TRUE(ours.manifold() && theirs.manifold());
        ASSERT_GT(theirs.manifold()->getNumContacts(), 0) << "the part does not start within reach";
        expectSameContacts(*ours.manifold(), *theirs.manifold());

        const btScalar threshold = theirs.manifold()->getContactBreakingThreshold();
        place(part, c.x, c.thresholds * threshold + c.units, c.z);
        EXPECT_EQ(newton::addsNoContact(triangle, triangleObject.getWorldTransform(), part,
                                        partObject.getWorldTransform(), threshold),
                  c.skips);
        for (int i = 0; i < 3; ++i) {
            step(ours, *layer, c.triangleFirst);
            step(theirs, *bullet, c.triangleFirst);
            expectSameContacts(*ours.manifold(), *theirs.manifold());
        }
        place(part, 0, 0.01f, 0);
        step(ours, *layer, c.triangleFirst);
        step(theirs, *bullet, c.triangleFirst);
        expectSameContacts(*ours.manifold(), *theirs.manifold());
        release(ours);
        release(theirs);
    }
}

// Two parts against each other (a gear's teeth against another's, a domino
// against a tooth) take the same pair: a part comes down onto a sheared box, rests there unmoved for
// several steps, slides a little, lifts off and comes back, and the layer's
// manifold matches Bullet's at every step, point for point.
TEST_F(ConvexTriangleTest, TwoPartsGetBulletsContactsWhetherTheyMovedOrNot)
{
    struct Place {
        btScalar x, gap, z;
        int steps;
    };
    const Place places[] = {
        {0, 0.01f, 0, 1}, {0, -0.02f, 0, 4}, {0.3f, -0.02f, 0.1f, 3}, {0.3f, 2, 0.1f, 2}, {0, 0, 0, 3}};
    const std::unique_ptr<btConvexShape> below = shearedBox();
    const std::unique_ptr<btConvexShape> box = shearedBox();
    const std::unique_ptr<btConvexShape> cylinder = lyingCylinder();
    btBoxShape plainBox(btVector3(0.5f, 0.3f, 0.4f));
    // The part below has its top at y = 0.
    const btScalar top = below->localGetSupportingVertexWithoutMargin(btVector3(0, 1, 0)).y() + below->getMargin();
    triangleObject.setCollisionShape(below.get());
    triangleObject.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -top, 0)));
    for (const btConvexShape* part :
         {static_cast<const btConvexShape*>(box.get()), static_cast<const btConvexShape*>(cylinder.get()),
          static_cast<const btConvexShape*>(&plainBox)}) {
        SCOPED_TRACE(part == box.get()   ? "a sheared box on a sheared box"
                     : part == &plainBox ? "a box on a sheared box"
                                         : "a cylinder on a sheared box");
        partObject.setCollisionShape(const_cast<btConvexShape*>(part));
        Pair ours, theirs;
        int contacts = 0;
        for (const Place& p : places) {
            place(*part, p.x, p.gap, p.z);
            for (int i = 0; i < p.steps; ++i) {
                step(ours, *layer, true);
                step(theirs, *bullet, true);
                ASSERT_TRUE(ours.manifold() && theirs.manifold());
                expectSameContacts(*ours.manifold(), *theirs.manifold());
                contacts += theirs.manifold()->getNumContacts();
            }
        }
        EXPECT_GT(contacts, 0) << "the parts never touched";
        release(ours);
        release(theirs);
    }
}

// A sheared box's farthest point along any direction is the corner the map
// places for the signs of that direction in the box's own space, to the bit:
// along axes, edges and faces (zero components, either sign of zero) too.
TEST_F(ConvexTriangleTest, ShearedBoxSupportIsItsPlacedCorner)
{
    newton::ConvexPart part;
    part.kind = newton::PrimitiveKind::Box;
    part.size = btVector3(1, 0.4f, 0.6f);
    part.placement.linear.setValue(1, 0.5f, 0, 0, 1, 0, 0.2f, 0, 1);
    part.placement.origin = btVector3(0.3f, -2, 5);
    const AffineConvexShape box(part, 0.01f);
    const btScalar values[] = {-1, -0.25f, -0.0f, 0, 0.3f, 1};
    const btMatrix3x3 toLocal = part.placement.linear.transpose();
    for (btScalar x : values) {
        for (btScalar y : values) {
            for (btScalar z : values) {
                const btVector3 dir(x, y, z);
                const btVector3 local = toLocal * dir;
                const btVector3 corner(local.x() >= 0 ? 1 : -1, local.y() >= 0 ? 0.4f : -0.4f,
                                       local.z() >= 0 ? 0.6f : -0.6f);
                const btVector3 expected = part.placement.linear * corner + part.placement.origin;
                const btVector3 support = box.localGetSupportingVertexWithoutMargin(dir);
                for (int k = 0; k < 3; ++k) EXPECT_EQ(support[k], expected[k]) << x << ", " << y << ", " << z;
            }
        }
    }
}

// The bound never claims more room than there is: for a part turned and placed
// about the triangle, it stays at or below the distance GJK measures.
TEST_F(ConvexTriangleTest, SeparationBoundStaysBelowTheDistance)
{
    const std::unique_ptr<btConvexShape> box = shearedBox();
    btVoronoiSimplexSolver simplex;
    for (int i = 0; i < 200; ++i) {
        // Spread over the triangle, its edges and the space around them.
        const btScalar x = btScalar(i % 10) * 2 - 9, z = btScalar((i / 10) % 10) * 2 - 10;
        const btScalar y = btScalar(i % 7) * 0.4f - 1;
        btTransform at(btQuaternion(btVector3(1, btScalar(i % 3), 0.5f), btScalar(i) * 0.37f), btVector3(x, y, z));
        const btScalar bound = newton::separationLowerBound(triangle, btTransform::getIdentity(), *box, at);
        btGjkPairDetector gjk(&triangle, box.get(), &simplex, nullptr);
        btGjkPairDetector::ClosestPointInput input;
        input.m_transformA = btTransform::getIdentity();
        input.m_transformB = at;
        btPointCollector distance;
        gjk.getClosestPoints(input, distance, nullptr);
        if (!distance.m_hasResult || distance.m_distance <= 0) continue;
        EXPECT_LE(bound, distance.m_distance + 1e-4f) << "at " << x << ", " << y << ", " << z;
    }
}

// The same for two parts: along the line between their boxes' centres and
// along GJK's own separating axis, the bound stays at or below the distance.
TEST_F(ConvexTriangleTest, PartsSeparationStaysBelowTheDistance)
{
    const std::unique_ptr<btConvexShape> box = shearedBox();
    const std::unique_ptr<btConvexShape> cylinder = lyingCylinder();
    btVoronoiSimplexSolver simplex;
    int separated = 0;
    for (int i = 0; i < 200; ++i) {
        const btScalar x = btScalar(i % 10) * 0.6f - 3, z = btScalar((i / 10) % 10) * 0.6f - 3;
        const btScalar y = btScalar(i % 7) * 0.5f - 1.5f;
        btTransform at(btQuaternion(btVector3(1, btScalar(i % 3), 0.5f), btScalar(i) * 0.37f), btVector3(x, y, z));
        const btTransform still(btQuaternion(btVector3(0, 1, 0), 0.3f), btVector3(0.2f, 0, -0.1f));
        const btConvexShape& other = i % 2 ? *cylinder : *box;
        btGjkPairDetector gjk(box.get(), &other, &simplex, nullptr);
        btGjkPairDetector::ClosestPointInput input;
        input.m_transformA = still;
        input.m_transformB = at;
        btPointCollector distance;
        gjk.getClosestPoints(input, distance, nullptr);
        if (!distance.m_hasResult || distance.m_distance <= 0) continue;
        ++separated;
        btVector3 low0, high0, low1, high1;
        box->getAabb(still, low0, high0);
        other.getAabb(at, low1, high1);
        const btVector3 axes[] = {(low1 + high1) - (low0 + high0), gjk.getCachedSeparatingAxis()};
        for (const btVector3& axis : axes) {
            EXPECT_LE(newton::separationAlong(*box, still, other, at, axis), distance.m_distance + 1e-4f)
                << "at " << x << ", " << y << ", " << z;
        }
    }
    EXPECT_GT(separated, 20) << "too few placements apart to tell";
}

}  // namespace
}  // namespace newton_test
