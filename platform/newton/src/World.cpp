#include "World.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <LinearMath/btAlignedAllocator.h>

#include "Body.h"
#include "BulletCheck.h"
#include "Collision.h"
#include "Joint.h"
#include "JointSolver.h"
#include "Tuning.h"

extern btScalar gDeactivationTime;

namespace newton {
namespace {

// Bullet's own aligned allocation pads every block by a pointer and the alignment
// to find the block again, on top of malloc's header: a 56-byte tree node takes a
// 96-byte block. malloc's blocks are already aligned for every type, so most
// requests go to it unpadded, and posix_memalign serves the rare wider one; both
// are freed by free. A world of thousands of bodies holds tens of thousands of
// small Bullet blocks (tree nodes, proxies, bodies, triangles).
void* bulletAlloc(size_t size, int alignment)
{
    if (std::size_t(alignment) <= alignof(std::max_align_t)) return std::malloc(size);
    void* block = nullptr;
    return posix_memalign(&block, std::size_t(alignment), size) == 0 ? block : nullptr;
}

void bulletFree(void* block)
{
    std::free(block);
}

// Set before main, before Bullet has allocated anything: a block must be freed
// by the allocator that made it.
const bool kBulletAllocatorSet = [] {
    btAlignedAllocSetCustomAligned(bulletAlloc, bulletFree);
    return true;
}();

}  // namespace

std::unique_ptr<World> World::create()
{
    std::string problem = checkBulletBuild();
    if (!problem.empty()) {
        std::fprintf(stderr, "Newton: cannot create a world: %s\n", problem.c_str());
        return nullptr;
    }
    return std::unique_ptr<World>(new World);
}

World::World()
{
    // Bullet fills pools of 4096 contact manifolds and 4096 pair algorithms as a
    // world is made (over 4 MB). Only the pairs around moving bodies hold them
    // (resting pairs give theirs back), so smaller pools serve a level of
    // thousands of dominoes; more come from the heap when a step needs them.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = tuning::kManifoldPool;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = tuning::kAlgorithmPool;
    m_configuration = std::make_unique<btDefaultCollisionConfiguration>(pools);
    // A box on a triangle floor gets a full contact patch in one step, not one
    // point per step, so tall boxes stand still from the first step.
    m_configuration->setConvexConvexMultipointIterations(3, 3);
    m_dispatcher = std::make_unique<CollisionDispatcher>(m_configuration.get(), m_materials, m_veto);
    m_broadphase = std::make_unique<Broadphase>();
    auto solver = std::make_unique<JointSolver>();
    m_jointSolver = solver.get();
    m_solver = std::move(solver);
    m_dynamics = std::make_unique<DynamicsWorld>(m_dispatcher.get(), m_broadphase.get(), m_solver.get(),
                                                 m_configuration.get(), [this] { processContacts(); });
    m_jointSolver->attach(*m_dynamics);
    // Boxes with known faces meet triangles by face clipping (see BodyShape).
    m_dynamics->getDispatchInfo().m_enableSatConvex = true;
    // Gravity and every other force come from the force callbacks.
    m_dynamics->setGravity(btVector3(0, 0, 0));
    // Bounds of sleeping bodies are refreshed when they are placed, not every step.
    m_dynamics->setForceUpdateAllAabbs(false);
    btContactSolverInfo& info = m_dynamics->getSolverInfo();
    info.m_numIterations = tuning::kFastIterations;
    info.m_restitutionVelocityThreshold = tuning::kRestitutionThreshold;
    // Split impulses fight the swept (continuous) contacts of fast thin bodies and
    // can leave a body hovering inside a floor with a constant velocity; the
    // plain velocity-level correction does not.
    info.m_splitImpulse = false;
    // Friction along both tangents of every contact. With Bullet's default, one
    // direction along the slip, a resting pile creeps sideways: a row of toppled
    // dominoes leaning on each other slowly slides out of line.
    info.m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS;
    // The sleep delay is a Bullet global; every world sets the same value.
    gDeactivationTime = tuning::kSleepTime;
}

World::~World()
{
    m_stepping = false;
    while (!m_joints.empty()) deleteJoint(*m_joints.begin());
    while (!m_bodies.empty()) deleteBody(*m_bodies.begin());
    // Collisions the caller never released end with their world.
    while (!m_collisions.empty()) delete *m_collisions.begin();
    m_dynamics.reset();
}

void World::setSolverModel(int model)
{
    m_dynamics->getSolverInfo().m_numIterations = model == 0 ? tuning::kExactIterations : tuning::kFastIterations;
}

void World::setWorldSize(const btVector3& min, const btVector3& max)
{
    m_worldMin = min;
    m_worldMax = max;
    m_worldMin.setMin(max);
    m_worldMax.setMax(min);
}

Body* World::createBody(Collision& collision)
{
    std::unique_ptr<BodyShape> shape = collision.makeBodyShape();
    if (!shape) return nullptr;
    auto* body = new Body(*this, collision, std::move(shape));
    m_bodies.insert(body);
    return body;
}

void World::destroyBody(Body* body)
{
    if (m_stepping) {
        if (!body->dying) {
            body->dying = true;
            m_deferredBodies.push_back(body);
        }
        return;
    }
    deleteBody(body);
}

void World::deleteBody(Body* body)
{
    // Newton semantics: a body takes its joints with it.
    while (!body->joints.empty()) deleteJoint(body->joints.back());
    m_bodies.erase(body);
    delete body;
}

void World::destroyAllBodies()
{
    if (m_stepping) {
        for (Body* body : m_bodies) destroyBody(body);
        return;
    }
    while (!m_bodies.empty()) deleteBody(*m_bodies.begin());
}

Joint* World::adoptJoint(std::unique_ptr<Joint> joint)
{
    Joint* raw = joint.release();
    m_joints.insert(raw);
    return raw;
}

void World::destroyJoint(Joint* joint)
{
    if (m_stepping) {
        if (std::find(m_deferredJoints.begin(), m_deferredJoints.end(), joint) == m_deferredJoints.end())
            m_deferredJoints.push_back(joint);
        return;
    }
    deleteJoint(joint);
}

void World::deleteJoint(Joint* joint)
{
    if (!m_joints.count(joint)) return;
    // The destructor callback may ask for the joint's user data; the joint is still whole.
    if (NewtonConstraintDestructor callback = joint->destructor) {
        joint->destructor = nullptr;
        callback(reinterpret_cast<const NewtonJoint*>(joint));
    }
    m_joints.erase(joint);
    delete joint;
}

void World::finishDeferred()
{
    std::vector<Joint*> joints;
    joints.swap(m_deferredJoints);
    for (Joint* joint : joints) deleteJoint(joint);
    std::vector<Body*> bodies;
    bodies.swap(m_deferredBodies);
    for (Body* body : bodies) {
        if (m_bodies.count(body)) deleteBody(body);
    }
}

void World::step(float timestep)
{
    if (m_stepping) return;
    m_timestep = timestep;
    m_stepping = true;
    m_veto.clear();
    m_dynamics->beginStep();
    applyForces();
    m_dynamics->stepSimulation(timestep, 0, timestep);
    reportMotion();
    m_dynamics->releaseSleepingPairs();
    m_stepping = false;
    finishDeferred();
}

// Newton asks every awake body for its force of the step; the callback sets it
// through NewtonBodySetForce / NewtonBodySetTorque.
void World::applyForces()
{
    for (btCollisionObject* o : m_dynamics->awakeBodies()) {
        btRigidBody* rigid = btRigidBody::upcast(o);
        if (!rigid || rigid->isStaticObject()) continue;
        Body* body = Body::of(rigid);
        rigid->clearForces();
        if (!rigid->isActive() || body->dying) continue;
        body->force.setZero();
        body->torque.setZero();
        if (body->forceCallback) body->forceCallback(reinterpret_cast<const NewtonBody*>(body));
        rigid->applyCentralForce(body->force);
        rigid->applyTorque(body->torque);
    }
}

void World::reportMotion()
{
    float matrix[16];
    for (btCollisionObject* o : m_dynamics->awakeBodies()) {
        btRigidBody* rigid = btRigidBody::upcast(o);
        if (!rigid || rigid->isStaticObject()) continue;
        Body* body = Body::of(rigid);
        if (!rigid->isActive() || body->dying) continue;
        const btTransform& now = rigid->getWorldTransform();
        if (now.getOrigin() == body->reported.getOrigin() && now.getBasis() == body->reported.getBasis()) continue;
        body->reported = now;

        const btBroadphaseProxy* proxy = rigid->getBroadphaseHandle();
        bool inside = proxy && !(proxy->m_aabbMin.x() < m_worldMin.x() || proxy->m_aabbMin.y() < m_worldMin.y() ||
                                 proxy->m_aabbMin.z() < m_worldMin.z() || proxy->m_aabbMax.x() > m_worldMax.x() ||
                                 proxy->m_aabbMax.y() > m_worldMax.y() || proxy->m_aabbMax.z() > m_worldMax.z());
        if (!inside && !body->outsideWorld && m_leaveWorld) m_leaveWorld(reinterpret_cast<const NewtonBody*>(body));
        body->outsideWorld = !inside;

        if (body->transformCallback && !body->dying) {
            transformToRows(now, matrix);
            body->transformCallback(reinterpret_cast<const NewtonBody*>(body), matrix);
        }
    }
}

namespace {

int broadphaseId(const Body* body)
{
    return body->rigid().getBroadphaseHandle()->m_uniqueId;
}

btVector3 velocityAt(const btRigidBody& rigid, const btVector3& point)
{
    return rigid.getVelocityInLocalPoint(point - rigid.getCenterOfMassPosition());
}

}  // namespace

// Runs between Bullet's narrow phase and its solver: applies each pair's
// material to its contact points, then lets the pair's callbacks veto the pair
// or single contacts. Pairs where nothing is awake are left alone (the world
// hands over only the manifolds of pairs with an awake body).
void World::processContacts()
{
    m_touches.clear();
    const btManifoldArray& manifolds = m_dynamics->awakeManifolds();
    for (int i = 0; i < manifolds.size(); ++i) {
        btPersistentManifold* m = manifolds[i];
        if (m->getNumContacts() == 0) continue;
        Body* a = Body::of(m->getBody0());
        Body* b = Body::of(m->getBody1());
        if (!a || !b) continue;
        if (a->dying || b->dying) {
            m->clearManifold();
            continue;
        }
        bool awake = (a->isDynamic() && a->rigid().isActive()) || (b->isDynamic() && b->rigid().isActive());
        if (!awake) continue;
        int ga = m_materials.valid(a->materialGroup) ? a->materialGroup : 0;
        int gb = m_materials.valid(b->materialGroup) ? b->materialGroup : 0;
        const MaterialPair& pair = m_materials.pair(ga, gb);
        if (!pair.collidable) {
            m->clearManifold();
            continue;
        }
        btScalar softness = btMax(btScalar(0), btMin(btScalar(1), btScalar(pair.softness)));
        for (int k = 0; k < m->getNumContacts(); ++k) {
            btManifoldPoint& p = m->getContactPoint(k);
            btVector3 at = (p.getPositionWorldOnA() + p.getPositionWorldOnB()) * btScalar(0.5);
            btVector3 relative = velocityAt(a->rigid(), at) - velocityAt(b->rigid(), at);
            btVector3 slip = relative - p.m_normalWorldOnB * relative.dot(p.m_normalWorldOnB);
            p.m_combinedFriction = slip.length2() < tuning::kStaticFrictionSpeed * tuning::kStaticFrictionSpeed
                                       ? pair.staticFriction
                                       : pair.kineticFriction;
            p.m_combinedRestitution = pair.elasticity;
            p.m_contactERP = tuning::kContactErp * (1 - softness);
            p.m_contactPointFlags |= BT_CONTACT_FLAG_HAS_CONTACT_ERP;
        }
        if (pair.hasCallbacks()) {
            Body* lower = broadphaseId(a) < broadphaseId(b) ? a : b;
            m_touches.push_back({lower, lower == a ? b : a, m});
        }
    }
    if (m_touches.empty()) return;

    // By the bodies' broadphase ids, which follow the order bodies were made in:
    // the callbacks run in the same order in every run, whatever the addresses.
    std::stable_sort(m_touches.begin(), m_touches.end(), [](const Touch& x, const Touch& y) {
        return x.first != y.first ? broadphaseId(x.first) < broadphaseId(y.first)
                                  : broadphaseId(x.second) < broadphaseId(y.second);
    });
    const auto* material = reinterpret_cast<const NewtonMaterial*>(&m_contact);
    for (std::size_t begin = 0; begin < m_touches.size();) {
        std::size_t end = begin + 1;
        while (end < m_touches.size() && m_touches[end].first == m_touches[begin].first &&
               m_touches[end].second == m_touches[begin].second)
            ++end;
        Body* body0 = Body::of(m_touches[begin].manifold->getBody0());
        Body* body1 = Body::of(m_touches[begin].manifold->getBody1());
        // Callbacks may create groups, which moves the table: work on a copy.
        const MaterialPair pair = m_materials.pair(m_materials.valid(body0->materialGroup) ? body0->materialGroup : 0,
                                                   m_materials.valid(body1->materialGroup) ? body1->materialGroup : 0);
        m_contact = ContactContext{body0, body1, &pair, nullptr, nullptr, false};
        bool keep = !pair.begin || pair.begin(material, reinterpret_cast<const NewtonBody*>(body0),
                                              reinterpret_cast<const NewtonBody*>(body1));
        if (!keep) {
            for (std::size_t t = begin; t < end; ++t) m_touches[t].manifold->clearManifold();
            m_veto.add(&body0->rigid(), &body1->rigid());
        } else {
            if (pair.process) {
                for (std::size_t t = begin; t < end; ++t) {
                    btPersistentManifold* m = m_touches[t].manifold;
                    m_contact.manifold = m;
                    m_contact.manifoldSwapped = Body::of(m->getBody0()) != body0;
                    for (int k = m->getNumContacts() - 1; k >= 0; --k) {
                        m_contact.point = &m->getContactPoint(k);
                        if (!pair.process(material, reinterpret_cast<const NewtonContact*>(m_contact.point))) {
                            m->removeContactPoint(k);
                            m_veto.add(&body0->rigid(), &body1->rigid());
                        }
                    }
                }
            }
            m_contact.point = nullptr;
            if (pair.end) pair.end(material);
        }
        m_contact = ContactContext{};
        begin = end;
    }
    m_veto.seal();
}

}  // namespace newton
