// Skips body pairs whose material pair is not collidable, and pairs whose
// contacts were refused in this step.
#pragma once

#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>

#include "BoxTriangleCollision.h"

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
    // pair (OnePartCompoundCollision). Otherwise Bullet's algorithm for two
    // compounds is used, which sizes a table it never uses by the first
    // compound's children. A floor's compound has hundreds, and every body
    // on the floor would carry that table: the side with fewer children goes first
    // (the algorithm treats both sides alike).
    struct CompoundPairs : btCollisionAlgorithmCreateFunc {
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                       const btCollisionObjectWrapper* a,
                                                       const btCollisionObjectWrapper* b) override;
    };

    CompoundPairs m_compoundPairs;
    BoxTriangleCollision::CreateFunc m_boxTriangle;
    const MaterialTable& m_materials;
    const ContactVeto& m_veto;
};

}  // namespace newton
