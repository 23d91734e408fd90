// A simulation world: Bullet's discrete dynamics world with a DBVT broadphase,
// the material table, and everything made in it.
#pragma once

#include <memory>
#include <unordered_set>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>

#include "Broadphase.h"
#include "CollisionDispatcher.h"
#include "ContactContext.h"
#include "ContactVeto.h"
#include "DynamicsWorld.h"
#include "MaterialTable.h"
#include "Newton.h"

namespace newton {

class Body;
class Collision;
class Joint;
class JointSolver;

class World {
public:
    // Null, with a message on stderr, when the linked Bullet is not our float build.
    static std::unique_ptr<World> create();
    // Deletes joints, then bodies, then leftover collisions, while the dynamics world still
    // exists. Clearing the stepping flag first makes these deletions immediate.
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    DynamicsWorld& dynamics() { return *m_dynamics; }
    JointSolver& jointSolver() { return *m_jointSolver; }
    MaterialTable& materials() { return m_materials; }
    const MaterialTable& materials() const { return m_materials; }

    // Advances by exactly one step of the given length, without substeps: forces, simulation,
    // motion reports, then the deferred deletions. A call from inside a step returns at once.
    void step(float timestep);
    float timestep() const { return m_timestep; }
    bool stepping() const { return m_stepping; }

    // Model 0 selects the exact iteration count, any other value the fast one.
    void setSolverModel(int model);
    // The corners may come in any order: each axis is sorted, so x from 100 to -100 is stored as
    // -100 to 100.
    void setWorldSize(const btVector3& min, const btVector3& max);
    void setLeaveWorldCallback(NewtonBodyLeaveWorld callback) { m_leaveWorld = callback; }
    void* userData = nullptr;

    Body* createBody(Collision& collision);
    bool ownsBody(const Body* body) const { return m_bodies.count(const_cast<Body*>(body)) != 0; }
    // During a step the body is only marked as dying and queued, since the step's loops still hold
    // pointers to it; otherwise it is deleted at once, with its joints.
    void destroyBody(Body* body);
    void destroyAllBodies();

    Joint* adoptJoint(std::unique_ptr<Joint> joint);
    bool ownsJoint(const Joint* joint) const { return m_joints.count(const_cast<Joint*>(joint)) != 0; }
    void destroyJoint(Joint* joint);

    // The world's destructor deletes tracked collisions until this set is empty, so a collision
    // must leave the set as it is destroyed.
    void trackCollision(Collision* c) { m_collisions.insert(c); }
    void untrackCollision(Collision* c) { m_collisions.erase(c); }

    // The pair under the contact callbacks (valid only inside them).
    const ContactContext& contact() const { return m_contact; }

private:
    World();
    void applyForces();
    void processContacts();
    void reportMotion();
    // Joints go before bodies. A queued joint may already be gone, so deleteJoint looks the
    // pointer up in m_joints before touching it.
    void finishDeferred();
    void deleteJoint(Joint* joint);
    void deleteBody(Body* body);

    // Members are destroyed in reverse order, so the dynamics world must stay declared after the
    // parts it points to.
    std::unique_ptr<btDefaultCollisionConfiguration> m_configuration;
    std::unique_ptr<CollisionDispatcher> m_dispatcher;
    std::unique_ptr<Broadphase> m_broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> m_solver;
    std::unique_ptr<DynamicsWorld> m_dynamics;
    JointSolver* m_jointSolver = nullptr;  // m_solver itself: Bullet's solver with the joints' finish
    MaterialTable m_materials;
    ContactVeto m_veto;

    float m_timestep = 0;
    bool m_stepping = false;
    btVector3 m_worldMin{-100, -100, -100};
    btVector3 m_worldMax{100, 100, 100};
    NewtonBodyLeaveWorld m_leaveWorld = nullptr;

    std::unordered_set<Body*> m_bodies;
    std::unordered_set<Joint*> m_joints;
    std::unordered_set<Collision*> m_collisions;
    std::vector<Body*> m_deferredBodies;
    std::vector<Joint*> m_deferredJoints;

    // The body with the lower broadphase id comes first, so after sorting all manifolds of one
    // pair are adjacent and its begin and end callbacks run once for the group.
    struct Touch {
        Body* first;
        Body* second;
        btPersistentManifold* manifold;
    };
    std::vector<Touch> m_touches;
    ContactContext m_contact;
};

}  // namespace newton
