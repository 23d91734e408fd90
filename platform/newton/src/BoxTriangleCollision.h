// Contacts of a box against a mesh triangle (the triangle first in the pair),
// the common case of a body standing, rocking or toppling on a level floor.
#pragma once

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>

class btPersistentManifold;
class btConvexPenetrationDepthSolver;
class btTriangleShape;
class btBoxShape;

namespace newton {

// Bullet's convex pair algorithm finds the closest points by GJK and, while the
// manifold holds fewer than three points, repeats the search three times with the
// smaller shape turned slightly; a box near a mesh triangle's bounds but beyond its
// plane or its edges costs those four searches for nothing. This runs the same
// searches in the same order (so contacts are bit for bit Bullet's), after a test
// of the triangle's plane and the three planes square to it through its edges that
// skips them when the box lies beyond the reach of any of them.
// Bullet gives a triangle face data once a box has met it box first; from then on
// it clips faces for either order, and so does this, through Bullet's algorithm.
class BoxTriangleCollision : public btActivatingCollisionAlgorithm {
public:
    BoxTriangleCollision(const btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* triangle,
                         const btCollisionObjectWrapper* box, btConvexPenetrationDepthSolver* depthSolver,
                         btCollisionAlgorithmCreateFunc* general, int turns, int turnsBelowPoints);
    ~BoxTriangleCollision() override;

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* result) override;
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override
    {
        return 1;
    }
    void getAllContactManifolds(btManifoldArray& manifolds) override;

    struct CreateFunc : btCollisionAlgorithmCreateFunc {
        // The configuration's solver for shapes that overlap.
        btConvexPenetrationDepthSolver* depthSolver = nullptr;
        // Bullet's convex pair algorithm, for a triangle that has face data.
        btCollisionAlgorithmCreateFunc* general = nullptr;
        // Turned repeats of the search, and the manifold size below which they run.
        int turns = 0;
        int turnsBelowPoints = 0;
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                       const btCollisionObjectWrapper* a,
                                                       const btCollisionObjectWrapper* b) override;
    };

private:
    // True when the box lies farther from the triangle than any search (turned
    // or not) reaches: beyond the triangle's plane or beyond one of its edges.
    bool apart(const btCollisionObjectWrapper* triangleWrap, const btCollisionObjectWrapper* boxWrap,
               const btTriangleShape* triangle, const btBoxShape* box, btScalar extra) const;
    void collide(const btCollisionObjectWrapper* triangle, const btCollisionObjectWrapper* box,
                 const btDispatcherInfo& info, btManifoldResult* result);

    btPersistentManifold* m_manifold = nullptr;
    bool m_ownManifold = false;
    btConvexPenetrationDepthSolver* m_depthSolver;
    btCollisionAlgorithmCreateFunc* m_generalCreate;
    btCollisionAlgorithm* m_general = nullptr;
    int m_turns;
    int m_turnsBelowPoints;
};

}  // namespace newton
