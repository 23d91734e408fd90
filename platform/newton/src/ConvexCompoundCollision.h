// Contacts of one convex part with a compound (a gear's tooth against a
// block's region of triangles, met as a child pair of two compounds): Bullet's
// algorithm for a compound against a convex, step for step, with one saving.
//
// Bullet's algorithm refreshes the contacts of every child it keeps a pair
// for, walks the compound's bounding tree with the part's box to run the
// children whose boxes meet it (in a fixed order), and then tests every kept
// child's box again to drop those that parted. While neither the part nor the
// compound has moved (bit for bit) since the last step, the same children are
// run again in the same order without the walk, and none can have parted.
// While the compound alone has not moved (a block's region of triangles under
// a turning gear), where its children stand and their boxes are taken from the
// last step instead of placed again.
//
// Its steps follow Bullet Physics' btCompoundCollisionAlgorithm (zlib licence); this is an
// altered version written for the layer, not the original.
//
// A pair belongs to one world and runs on the thread that steps it.
#pragma once

#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <LinearMath/btTransform.h>

class btCollisionShape;
class btCompoundShape;

namespace newton {

class ConvexCompoundCollision : public btActivatingCollisionAlgorithm {
public:
    // The compound comes second when `swapped`; it must have its bounding tree.
    ConvexCompoundCollision(const btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0,
                            const btCollisionObjectWrapper* body1, bool swapped);
    ~ConvexCompoundCollision() override;

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* result) override;
    // Never asked: the layer sweeps fast bodies itself.
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override
    {
        return 1;
    }
    void getAllContactManifolds(btManifoldArray& manifolds) override;

    // Makes the layer's pair for a compound with its bounding tree, Bullet's otherwise.
    struct CreateFunc : btCollisionAlgorithmCreateFunc {
        // poolBlock: the size of the dispatcher's blocks for pairs.
        explicit CreateFunc(int poolBlock) : m_poolBlock(poolBlock) {}
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                       const btCollisionObjectWrapper* body0,
                                                       const btCollisionObjectWrapper* body1) override;
        int m_poolBlock;
    };

private:
    // One child whose box met the part's, in the order the walk met them.
    struct Met {
        int child;
        btCollisionAlgorithm* algorithm;
    };
    // Where the last step stood, bit for bit.
    struct Standing {
        btScalar places[24];
        btScalar prePlace[13];  // the compound's pre-transform, if any, and whether it has one
        const btCollisionObject* objects[2];
        const btCollisionShape* shapes[2];
    };
    struct Walk;
    // Where a child stands (and its pre-transform, as Bullet gives it), and its box.
    struct Placed {
        int child;
        btTransform place;
        btTransform preTransform;
        btVector3 min, max;
    };
    // The child's placement for where the compound stands, kept or found now.
    const Placed& placedOf(const btCollisionObjectWrapper* compound, int child);

    void removeChildAlgorithms();
    // Runs one child against the part as Bullet's leaf callback does, after its box test.
    void runChild(const btCollisionObjectWrapper* compound, const btCollisionObjectWrapper* other, int child,
                  const btDispatcherInfo& info, btManifoldResult* result);
    // Drops the kept children whose boxes have parted; true when one was run in this step.
    bool dropPartedChildren(const btCollisionObjectWrapper* compound, const btCollisionObjectWrapper* other);

    bool m_swapped;
    btPersistentManifold* m_sharedManifold;  // lent by an enclosing pair, if any
    int m_revision;
    // Each child's pair, made when its box first meets the part's; Bullet's order.
    btAlignedObjectArray<btCollisionAlgorithm*> m_childAlgorithms;
    std::vector<Met> m_met;
    Standing m_standing{};
    bool m_canRepeat = false;     // m_met and m_standing tell the last contact step
    btNodeStack m_stack;          // scratch
    btManifoldArray m_manifolds;  // scratch
    // The children placed for the compound standing at m_placedAt (and
    // m_placedPre, as in Standing), by child.
    std::vector<Placed> m_placed;
    btScalar m_placedAt[12] = {};
    btScalar m_placedPre[13] = {};
    const btCompoundShape* m_placedShape = nullptr;
    int m_placedRevision = -1;
    btVector3 m_otherMin, m_otherMax;  // the part's box in this step's walk
};

}  // namespace newton
