// Contacts of two compounds of several parts each (a gear's teeth against
// another gear's, or against a level's regions of triangles): Bullet's
// algorithm for two compounds, step for step, with one saving.
//
// Bullet's algorithm refreshes the contacts of every child pair it keeps,
// walks both compounds' bounding trees to find the children whose boxes
// meet (in a fixed order), runs each such child pair, and then drops the kept
// pairs whose boxes have parted. What the walk finds depends on where the two
// compounds stand and nothing else, so while neither has moved (bit for bit)
// since the last step the same child pairs are run again in the same order,
// without the walk, and none can have parted. A hinged gear resting against
// its neighbour or hanging over a block stays put for many steps at a time.
//
// Its steps follow Bullet Physics' btCompoundCompoundCollisionAlgorithm (zlib licence); this is an
// altered version written for the layer, not the original.
//
// A pair belongs to one world and runs on the thread that steps it.
#pragma once

#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btHashedSimplePairCache.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <LinearMath/btTransform.h>

class btCompoundShape;

namespace newton {

class CompoundCompoundCollision : public btActivatingCollisionAlgorithm {
public:
    // Both compounds must have their bounding trees.
    CompoundCompoundCollision(const btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0,
                              const btCollisionObjectWrapper* body1);
    ~CompoundCompoundCollision() override;

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* result) override;
    // As Bullet's: two compounds are never swept against each other.
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override
    {
        return 0;
    }
    void getAllContactManifolds(btManifoldArray& manifolds) override;

private:
    // One child pair whose boxes met, in the order the walk met them.
    struct Met {
        int child0;
        int child1;
        btCollisionAlgorithm* algorithm;
    };
    // Where the last step stood, bit for bit, and what it ran there.
    struct Standing {
        btScalar places[24];
        const btCollisionObject* objects[2];
        const btCompoundShape* shapes[2];
    };
    class Walk;

    void removeChildAlgorithms();
    void refreshContacts(btManifoldResult* result);
    Standing standingOf(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1) const;
    // Runs one child pair as Bullet's leaf callback does, making its algorithm
    // when it has none. Returns the algorithm, or null for a closest-point query.
    btCollisionAlgorithm* runChildPair(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                                       int child0, int child1, btCollisionAlgorithm* known,
                                       const btDispatcherInfo& info, btManifoldResult* result);
    // Drops the kept pairs whose boxes have parted; true when one was run in this step.
    bool dropPartedPairs(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                         btManifoldResult* result);

    btPersistentManifold* m_sharedManifold;  // lent by an enclosing pair, if any
    btHashedSimplePairCache m_childPairs;
    btSimplePairArray m_removePairs;
    int m_revision0;
    int m_revision1;
    std::vector<Met> m_met;
    Standing m_standing{};
    bool m_canRepeat = false;             // m_met and m_standing tell the last contact step
    std::vector<btDbvt::sStkNN> m_stack;  // scratch
    btManifoldArray m_manifolds;          // scratch
};

}  // namespace newton
