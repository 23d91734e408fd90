// Skips body pairs whose material pair is not collidable, and pairs whose
// contacts were refused in this step.
#pragma once

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>

namespace newton {

class MaterialTable;
class ContactVeto;

class CollisionDispatcher : public btCollisionDispatcher {
public:
    CollisionDispatcher(btCollisionConfiguration* configuration, const MaterialTable& materials,
                        const ContactVeto& veto);
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;

private:
    const MaterialTable& m_materials;
    const ContactVeto& m_veto;
};

}  // namespace newton
