// The part every contact pair of this layer shares: the manifold the dispatcher
// lends it, or one it makes and owns itself, and no time of impact of its own.
#pragma once

#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

namespace newton {

class OwnManifoldAlgorithm : public btActivatingCollisionAlgorithm {
public:
    // What the dispatcher calls to make a pair of Algorithm, in its own memory.
    template <class Algorithm>
    struct CreateFuncOf : btCollisionAlgorithmCreateFunc {
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                       const btCollisionObjectWrapper* a,
                                                       const btCollisionObjectWrapper* b) override
        {
            void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(Algorithm));
            return new (memory) Algorithm(info, a, b);
        }
    };

    ~OwnManifoldAlgorithm() override
    {
        if (m_ownManifold && m_manifold) m_dispatcher->releaseManifold(m_manifold);
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override
    {
        return 1;
    }
    // Only a manifold of its own: a lent one is listed by its lender.
    void getAllContactManifolds(btManifoldArray& manifolds) override
    {
        if (m_manifold && m_ownManifold) manifolds.push_back(m_manifold);
    }

protected:
    OwnManifoldAlgorithm(const btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0,
                         const btCollisionObjectWrapper* body1)
        : btActivatingCollisionAlgorithm(info, body0, body1), m_manifold(info.m_manifold)
    {
    }

    // Makes the pair's own manifold when none was lent. When it is made decides
    // where it stands in the dispatcher's list, and so the order contacts are
    // solved in: each pair keeps the moment it always had.
    void ensureManifold(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1)
    {
        if (m_manifold) return;
        m_manifold = m_dispatcher->getNewManifold(body0->getCollisionObject(), body1->getCollisionObject());
        m_ownManifold = true;
    }

    btPersistentManifold* m_manifold = nullptr;
    bool m_ownManifold = false;
};

}  // namespace newton
