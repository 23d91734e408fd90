// Contacts of a mesh triangle with a convex part whose faces Bullet does not
// know (a sheared box, a cylinder): Bullet's convex pair, which finds them by
// GJK and, while its manifold holds fewer than three points, by three more GJK
// runs with one of the two shapes turned a little about its origin. Every
// triangle whose padded bounds meet the part's costs those four runs each
// step, most of them a good way off: a gear lying above a level's block meets
// the block's triangles under all its teeth.
//
// A contact joins the manifold only within its breaking threshold, and a turn
// brings no point of the turned shape nearer by more than a bounded amount. So
// when a separating axis (the triangle's plane or one of its edges) shows the
// two farther apart than the threshold plus what the turns can take off, no
// run could add a point, and the pair only refreshes the points it holds, as
// Bullet's does at the end of every step. Otherwise Bullet's pair runs as ever.
#pragma once

#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>

class btConvexShape;
class btTriangleShape;

namespace newton {

class ConvexTriangleCollision : public btConvexConvexAlgorithm {
public:
    using btConvexConvexAlgorithm::btConvexConvexAlgorithm;

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* result) override;

    // Makes the pair with the solver and extra runs of Bullet's own convex pair
    // (read when each pair is made). With a manifold lent by its caller the
    // pair is Bullet's own: such a manifold is refreshed by its lender.
    struct CreateFunc : btCollisionAlgorithmCreateFunc {
        explicit CreateFunc(btConvexConvexAlgorithm::CreateFunc& bullet) : m_bullet(bullet) {}
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                       const btCollisionObjectWrapper* body0,
                                                       const btCollisionObjectWrapper* body1) override;
        btConvexConvexAlgorithm::CreateFunc& m_bullet;
    };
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

}  // namespace newton
