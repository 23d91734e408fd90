// Skips body pairs whose material pair is not collidable, and pairs whose
// contacts were refused in this step.
#pragma once

#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>

#include <memory>

#include "BoxTriangleCollision.h"
#include "ConvexCompoundCollision.h"
#include "ConvexTriangleCollision.h"
#include "SphereTriangleCollision.h"

namespace newton {

class MaterialTable;
class ContactVeto;

class CollisionDispatcher : public btCollisionDispatcher {
public:
    CollisionDispatcher(btCollisionConfiguration* configuration, const MaterialTable& materials,
                        const ContactVeto& veto);
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;

private:
    // A compound of one part meets another compound through the layer's own
    // pair (OnePartCompoundCollision); two compounds with their bounding trees
    // meet through the layer's copy of Bullet's pair (CompoundCompoundCollision).
    // Otherwise Bullet's algorithm for two compounds is used, which sizes a
    // table it never uses by the first compound's children. A floor's compound
    // has hundreds, and every body on the floor would carry that table: the
    // side with fewer children goes first (the algorithm treats both sides alike).
    struct CompoundPairs : btCollisionAlgorithmCreateFunc {
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                       const btCollisionObjectWrapper* a,
                                                       const btCollisionObjectWrapper* b) override;
    };

    // A sphere touches any convex shape at one point, on the line through its
    // centre along the contact normal. Bullet's convex pair adds points by
    // turning the smaller shape a little and turning each point found back,
    // which for a sphere spreads them off that line: with the normal unchanged
    // each pushes off centre, and a ball dropped straight onto a box picked up
    // spin and rolled away. A sphere's pairs take the one point GJK finds.
    struct SpherePairs : btConvexConvexAlgorithm::CreateFunc {
        SpherePairs() : btConvexConvexAlgorithm::CreateFunc(&m_depth)
        {
            m_numPerturbationIterations = 0;
            m_minimumPointsPerturbationThreshold = 0;
        }
        btGjkEpaPenetrationDepthSolver m_depth;
    };

    // A convex part without faces of its own (a sheared box, a cylinder) meets a
    // mesh triangle through Bullet's convex pair, skipped where it can find no
    // contact (ConvexTriangleCollision); two such parts meet through the same
    // pair, which hands on what Bullet's reported while neither moves.
    std::unique_ptr<ConvexTriangleCollision::CreateFunc> m_convexTriangle;
    // A convex part meets a compound (a gear's tooth against a block's region of
    // triangles) through a copy of Bullet's pair that runs the same children
    // again while neither has moved (ConvexCompoundCollision).
    std::unique_ptr<ConvexCompoundCollision::CreateFunc> m_convexCompound;
    CompoundPairs m_compoundPairs;
    SpherePairs m_spherePairs;
    BoxTriangleCollision::CreateFunc m_boxTriangle;
    SphereTriangleCollision::CreateFunc m_sphereTriangle;
    const MaterialTable& m_materials;
    const ContactVeto& m_veto;
};

}  // namespace newton
