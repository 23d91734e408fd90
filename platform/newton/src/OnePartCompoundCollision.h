// Contacts of a compound of one part (every single-box body, a domino among
// them) against another compound: a domino, or a level floor whose compound
// holds regions of triangles. Bullet's algorithm for two compounds keeps a hash
// table of child pairs and walks both bounding trees every step; with one part
// on one side the pairs are just the other side's children near that part. They
// are found through the other side's tree, and through the tree of a child that
// is a compound itself (a floor's region of triangles: Bullet would walk every
// triangle of the region each step), and kept in a short list ordered by child,
// each with the child pair's own algorithm (box against box, box against a
// triangle), as Bullet would make it. A child pair is made when the
// two bounding boxes meet and dropped when they part; the contacts of every kept
// pair are refreshed each step first, as in Bullet.
//
// Where a kept child stands and its bounds depend on the compound's placement
// only; while the compound has not moved (bit for bit), as a level's floor
// never does, they are taken from the last step instead of placed again, and
// so are a region's. A walk of a bounding tree keeps the leaves a somewhat
// larger box met; while the part's box stays inside that box, the leaves it
// meets are picked from those, in the walk's order, without walking again.
//
// A pair belongs to one world and runs on the thread that steps it.
#pragma once

#include <cstdint>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>
#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <LinearMath/btTransform.h>

class btCompoundShape;
class btCollisionObject;

namespace newton {

class OnePartCompoundCollision : public btCollisionAlgorithm {
public:
    explicit OnePartCompoundCollision(const btCollisionAlgorithmConstructionInfo& info);
    ~OnePartCompoundCollision() override;

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* result) override;
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override
    {
        return 1;
    }
    void getAllContactManifolds(btManifoldArray& manifolds) override;

private:
    // Where a child of the compound with many parts stands, and its bounds.
    struct Placed {
        btTransform ownerWorld;  // the compound's, or the region's that holds the child
        btTransform world;
        btVector3 min, max;
    };
    struct ChildPair {
        // The child of the compound with many parts (high half), and the
        // child's own child plus one when the child is a compound (low half).
        std::int64_t key;
        btCollisionAlgorithm* algorithm;
        bool placed;  // `place` holds where the child stands for m_manyPlace
        Placed place;
    };
    struct Region {
        int child;
        btTransform world;
        btVector3 min, max;
    };
    // The leaves of one tree (the compound's, outer -1, or a region's) that a
    // box around the part met, in the walk's order.
    struct Nearby {
        int outer = -1;
        const btDbvt* tree = nullptr;
        btDbvtVolume reach;
        std::vector<const btDbvtNode*> leaves;
    };

    void refreshContacts(btManifoldResult* result);
    void release(btCollisionAlgorithm* algorithm);
    // Forgets every kept placement unless the compound stands where it stood.
    void checkStill(const btCollisionObject* many, const btCompoundShape* shape, const btTransform& world);
    // Where the child of `key` stands, kept or found now.
    Placed placeOf(std::int64_t key, const btCompoundShape* manyShape, const btTransform& manyWorld,
                   const ChildPair* kept) const;
    Nearby& nearbyFor(int outer);
    // A region's placement and bounds, kept or found now.
    const Region& regionOf(int child, const btCompoundShape* manyShape, const btTransform& manyWorld);

    std::vector<ChildPair> m_pairs;        // by child
    std::vector<ChildPair> m_kept;         // scratch
    std::vector<std::int64_t> m_near;      // scratch
    std::vector<std::int64_t> m_children;  // scratch
    btNodeStack m_stack;                   // scratch
    btManifoldArray m_manifolds;           // scratch
    // The compound with many parts as its kept placements saw it.
    btScalar m_manyPlace[12] = {};
    const btCollisionObject* m_manyObject = nullptr;
    const btCompoundShape* m_manyShape = nullptr;
    int m_manyRevision = -1;
    std::vector<Region> m_regions;  // by child, for m_manyPlace
    std::vector<Nearby> m_nearby;   // by outer, for m_manyShape
};

}  // namespace newton
