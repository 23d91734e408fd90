// Contacts of a mesh triangle with a convex part whose faces Bullet does not
// know (a sheared box, a cylinder): Bullet's convex pair, which finds them by
// GJK and, while its manifold holds fewer than three points, by three more GJK
// runs with one of the two shapes turned a little about its origin. Every
// triangle whose padded bounds meet the part's costs those four runs each
// step, most of them a good way off: a gear hanging on its hinge just above a
// level's block meets the block's triangles under all its teeth, step after
// step, often without moving at all.
//
// Each step does what Bullet's pair does, with the same numbers, but runs GJK
// less often:
// - A contact joins the manifold only within its breaking threshold, and a
//   turn brings no point of the turned shape nearer by more than a bounded
//   amount. So when a separating axis (the triangle's plane or one of its
//   edges) shows the two farther apart than the threshold plus what the turns
//   can take off, no run could add a point, and the pair only refreshes the
//   points it holds, as Bullet's does at the end of every step.
// - What each run reports depends on where the two shapes stand and nothing
//   else; only whether the turned runs are made depends on the manifold. The
//   reports are kept, and while neither shape has moved (bit for bit) they are
//   handed to the manifold again in Bullet's order instead of running GJK.
// - The turned runs depend on the first run only through its separating axis.
//   The layer makes Bullet's runs itself (Bullet's GJK, Bullet's sums), so
//   turned runs asked for after the first run do not repeat it.
// The pair makes and owns its manifold as Bullet's pair does, at the start of
// its first step; that moment decides the manifold's place in the world's list.
//
// Two such parts against each other (a gear's teeth against another gear's),
// or a box against one (a domino against a tooth), go the same way; their separating axes are the last step's separating axis
// and the line between their boxes' centres.
//
// Its runs follow Bullet Physics' btConvexConvexAlgorithm (zlib licence); this
// is an altered version written for the layer, not the original.
//
// A pair belongs to one world and runs on the thread that steps it; the
// triangle may come first or second.
#pragma once

#include <memory>

#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>

class btConvexShape;
class btTriangleShape;

namespace newton {

class ConvexTriangleCollision : public btConvexConvexAlgorithm {
public:
    // With Bullet's solver and number of turned runs, and the fewest points
    // below which they are made.
    ConvexTriangleCollision(const btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0,
                            const btCollisionObjectWrapper* body1, btConvexPenetrationDepthSolver* solver, int turns,
                            int fewestPoints);
    ~ConvexTriangleCollision() override;

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* result) override;
    void getAllContactManifolds(btManifoldArray& manifolds) override;

    // Makes the pair with the solver and extra runs of Bullet's own convex pair
    // (read when each pair is made). With a manifold lent by its caller the
    // pair is Bullet's own: such a manifold is refreshed by its lender.
    struct CreateFunc : btCollisionAlgorithmCreateFunc {
        // poolBlock: the size of the dispatcher's blocks for pairs.
        CreateFunc(btConvexConvexAlgorithm::CreateFunc& bullet, int poolBlock)
            : m_bullet(bullet), m_poolBlock(poolBlock)
        {
        }
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                       const btCollisionObjectWrapper* body0,
                                                       const btCollisionObjectWrapper* body1) override;
        btConvexConvexAlgorithm::CreateFunc& m_bullet;
        int m_poolBlock;
    };

private:
    struct Found;

    // What Bullet's runs report for the shapes where they stand now: kept
    // from the last step when neither moved, found again otherwise.
    Found& foundFor(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                    const btDispatcherInfo& info, const btPersistentManifold& manifold);
    // Runs Bullet's convex pair on a manifold that never fills, keeping what it
    // reports: for shapes Bullet searches its own way (two polyhedra).
    void report(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                const btDispatcherInfo& info, const btPersistentManifold& manifold, int turns, Found& found);
    // Makes Bullet's plain runs, the first or, once it is known, the turned ones,
    // keeping what they report.
    void search(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                const btDispatcherInfo& info, const btPersistentManifold& manifold, bool turned, Found& found);

    btConvexPenetrationDepthSolver* m_solver;
    int m_turns;
    int m_fewestPoints;
    std::unique_ptr<Found> m_found;              // made on the first step
    btPersistentManifold* m_manifold = nullptr;  // the pair's own, made on the first step
};

// A lower bound of the distance between a triangle and a convex shape, each
// grown by its margin, from the best of five separating axes: the triangle's
// normal both ways and its edges' outward normals in its plane. Negative when
// no axis separates them; never above the true distance but for rounding.
btScalar separationLowerBound(const btTriangleShape& triangle, const btTransform& triangleWorld,
                              const btConvexShape& convex, const btTransform& convexWorld);

// Whether Bullet's convex pair, with its extra turned runs, can add no contact
// to a manifold of this breaking threshold.
bool addsNoContact(const btTriangleShape& triangle, const btTransform& triangleWorld, const btConvexShape& convex,
                   const btTransform& convexWorld, btScalar breakingThreshold);

// A lower bound of the distance between two convex shapes, each grown by its
// margin, along one axis (either way); negative when the axis does not
// separate them, never above the true distance but for rounding.
btScalar separationAlong(const btConvexShape& a, const btTransform& aWorld, const btConvexShape& b,
                         const btTransform& bWorld, const btVector3& direction);

// Whether Bullet's convex pair, with its extra turned runs, can add no contact
// to a manifold of this breaking threshold for two parts, judged along the
// given axes.
bool partsAddNoContact(const btConvexShape& a, const btTransform& aWorld, const btConvexShape& b,
                       const btTransform& bWorld, const btVector3* axes, int count, btScalar breakingThreshold);

}  // namespace newton
