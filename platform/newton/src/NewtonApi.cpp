// The C interface: validates every argument, then forwards to the world's classes.
#include <cstdio>
#include <vector>

#include <BulletDynamics/ConstraintSolver/btHingeConstraint.h>
#include <BulletDynamics/ConstraintSolver/btPoint2PointConstraint.h>
#include <BulletDynamics/ConstraintSolver/btSliderConstraint.h>

#include "Affine.h"
#include "Body.h"
#include "CompoundCollision.h"
#include "ConvexCollision.h"
#include "Joint.h"
#include "Newton.h"
#include "NewtonCheck.h"
#include "TreeCollision.h"
#include "UserConstraint.h"
#include "World.h"

using namespace newton;

namespace {

// Handles are the objects' own addresses under another type, so the cast checks nothing. The const
// comes off because the C interface passes const handles even to calls that change the object.
World* world(const NewtonWorld* w)
{
    return reinterpret_cast<World*>(const_cast<NewtonWorld*>(w));
}
Body* body(const NewtonBody* b)
{
    return reinterpret_cast<Body*>(const_cast<NewtonBody*>(b));
}
Collision* collision(const NewtonCollision* c)
{
    return reinterpret_cast<Collision*>(const_cast<NewtonCollision*>(c));
}
Joint* joint(const NewtonJoint* j)
{
    return reinterpret_cast<Joint*>(const_cast<NewtonJoint*>(j));
}
const ContactContext* contact(const NewtonMaterial* m)
{
    return reinterpret_cast<const ContactContext*>(m);
}

NewtonBody* handle(Body* b)
{
    return reinterpret_cast<NewtonBody*>(b);
}
NewtonCollision* handle(Collision* c)
{
    return reinterpret_cast<NewtonCollision*>(c);
}
NewtonJoint* handle(Joint* j)
{
    return reinterpret_cast<NewtonJoint*>(j);
}

btVector3 vec(const dFloat* v)
{
    return btVector3(v[0], v[1], v[2]);
}
void store(const btVector3& v, dFloat* out)
{
    out[0] = v.x();
    out[1] = v.y();
    out[2] = v.z();
}
// Null counts as not finite, so this one test makes an array ready for vec, which reads it
// untested.
bool finite3(const dFloat* v)
{
    return v && allFinite(v, 3);
}
bool finite16(const dFloat* m)
{
    return m && allFinite(m, 16);
}

// A null, NaN or infinite offset matrix does not refuse the shape; it is built with a default
// Affine instead.
Affine offsetOf(const dFloat* offsetMatrix)
{
    return finite16(offsetMatrix) ? Affine::fromRows(offsetMatrix) : Affine{};
}

bool positive(dFloat v)
{
    return v > 0 && std::isfinite(v);
}

// The result points into the table's vector, which createGroup may reallocate and reset refills,
// so use it at once and don't keep it. Ids are checked first because the table's pair does no
// range check.
MaterialPair* pairOf(const NewtonWorld* w, int id0, int id1)
{
    if (!w) return nullptr;
    MaterialTable& table = world(w)->materials();
    if (!table.valid(id0) || !table.valid(id1)) return nullptr;
    return &table.pair(id0, id1);
}

// A part list of a convex collision, or of every member of a compound.
bool collectParts(Collision* c, std::vector<ConvexPart>& parts)
{
    if (!c) return false;
    if (ConvexCollision* convex = c->asConvex()) {
        parts.push_back(convex->effectivePart());
        return true;
    }
    return false;
}

}  // namespace

extern "C" {

// ---- World ------------------------------------------------------------------------

NewtonWorld* NewtonCreate(NewtonAllocMemory, NewtonFreeMemory)
{
    // Ownership leaves the unique_ptr here and passes to the caller, who ends it with
    // NewtonDestroy. Both allocator arguments are ignored.
    return reinterpret_cast<NewtonWorld*>(World::create().release());
}

void NewtonDestroy(const NewtonWorld* w)
{
    if (!w) return;
    // A callback may run while the step is still on the stack; deleting the world then would leave
    // the step working on freed memory.
    NEWTON_CHECK_RET(!world(w)->stepping(), ,
                     "NewtonDestroy refused inside NewtonUpdate: destroy the world after the step returns");
    delete world(w);
}

void NewtonDestroyAllBodies(const NewtonWorld* w)
{
    if (w) world(w)->destroyAllBodies();
}

void NewtonUpdate(const NewtonWorld* w, dFloat timestep)
{
    // The comparisons are negated so that NaN is refused too, since NaN > 0 is false. Steps from
    // just above 0 up to and including 1 are run.
    if (!w || !(timestep > 0) || !(timestep <= 1)) return;
    NEWTON_CHECK_RET(!world(w)->stepping(), ,
                     "NewtonUpdate refused inside NewtonUpdate: a callback must not step its own world");
    world(w)->step(timestep);
}

dFloat NewtonGetTimeStep(const NewtonWorld* w)
{
    return w ? world(w)->timestep() : 0;
}

void NewtonSetSolverModel(const NewtonWorld* w, int model)
{
    if (w) world(w)->setSolverModel(model);
}

// Has no effect: both arguments are ignored.
void NewtonSetFrictionModel(const NewtonWorld*, int) {}

void NewtonSetWorldSize(const NewtonWorld* w, const dFloat* minPoint, const dFloat* maxPoint)
{
    if (!w || !finite3(minPoint) || !finite3(maxPoint)) return;
    world(w)->setWorldSize(vec(minPoint), vec(maxPoint));
}

void NewtonSetBodyLeaveWorldEvent(const NewtonWorld* w, NewtonBodyLeaveWorld callback)
{
    if (w) world(w)->setLeaveWorldCallback(callback);
}

void NewtonWorldSetUserData(const NewtonWorld* w, void* userData)
{
    if (w) world(w)->userData = userData;
}

void* NewtonWorldGetUserData(const NewtonWorld* w)
{
    return w ? world(w)->userData : nullptr;
}

void NewtonWorldFreezeBody(const NewtonWorld*, const NewtonBody* b)
{
    if (b) body(b)->freeze();
}

void NewtonWorldUnfreezeBody(const NewtonWorld*, const NewtonBody* b)
{
    if (b) body(b)->unfreeze();
}

// ---- Materials --------------------------------------------------------------------

int NewtonMaterialGetDefaultGroupID(const NewtonWorld*)
{
    return 0;
}

// Ids count up from 1, as 0 is taken by the default group; a result of 0 therefore means that no
// group was made.
int NewtonMaterialCreateGroupID(const NewtonWorld* w)
{
    return w ? world(w)->materials().createGroup() : 0;
}

void NewtonMaterialDestroyAllGroupID(const NewtonWorld* w)
{
    // Ids handed out before stop being valid, and the default pair loses its own settings and
    // callbacks as well. The next group created gets id 1 again.
    if (w) world(w)->materials().reset();
}

void NewtonMaterialSetDefaultSoftness(const NewtonWorld* w, int id0, int id1, dFloat value)
{
    if (MaterialPair* p = pairOf(w, id0, id1); p && std::isfinite(value)) p->softness = value;
}

void NewtonMaterialSetDefaultElasticity(const NewtonWorld* w, int id0, int id1, dFloat elasticCoef)
{
    // Kept within 0 to 1: 1.5 is stored as 1 and -0.2 as 0. The finite test is needed because
    // clamping would let infinity through as 1.
    if (MaterialPair* p = pairOf(w, id0, id1); p && std::isfinite(elasticCoef))
        p->elasticity = btMax(0.0f, btMin(1.0f, elasticCoef));
}

void NewtonMaterialSetDefaultCollidable(const NewtonWorld* w, int id0, int id1, int state)
{
    if (MaterialPair* p = pairOf(w, id0, id1)) p->collidable = state != 0;
}

void NewtonMaterialSetDefaultFriction(const NewtonWorld* w, int id0, int id1, dFloat staticFriction,
                                      dFloat kineticFriction)
{
    MaterialPair* p = pairOf(w, id0, id1);
    // Both values are checked before either is written, so a bad one leaves the pair as it was.
    // Negative values are then raised to 0.
    if (!p || !std::isfinite(staticFriction) || !std::isfinite(kineticFriction)) return;
    p->staticFriction = btMax(0.0f, staticFriction);
    p->kineticFriction = btMax(0.0f, kineticFriction);
}

void NewtonMaterialSetCollisionCallback(const NewtonWorld* w, int id0, int id1, void* userData,
                                        NewtonContactBegin begin, NewtonContactProcess process, NewtonContactEnd end)
{
    // User data and all three callbacks are replaced together, so a null callback removes the
    // earlier one. The two ids may come in either order, since both orders reach the same entry.
    MaterialPair* p = pairOf(w, id0, id1);
    if (!p) return;
    p->userData = userData;
    p->begin = begin;
    p->process = process;
    p->end = end;
}

int NewtonMaterialGetPairInfo(const NewtonWorld* w, int id0, int id1, NewtonMaterialPairInfo* out)
{
    const MaterialPair* p = pairOf(w, id0, id1);
    if (!p || !out) return 0;
    *out = NewtonMaterialPairInfo{
        p->softness, p->elasticity, p->staticFriction, p->kineticFriction, p->collidable ? 1 : 0, p->userData, p->begin,
        p->process,  p->end};
    return 1;
}

void* NewtonMaterialGetMaterialPairUserData(const NewtonMaterial* m)
{
    return m && contact(m)->pair ? contact(m)->pair->userData : nullptr;
}

void NewtonMaterialGetContactPositionAndNormal(const NewtonMaterial* m, dFloat* position, dFloat* normal)
{
    const btManifoldPoint* p = m ? contact(m)->point : nullptr;
    btVector3 at(0, 0, 0), n(0, 0, 0);
    if (p) {
        // Bullet keeps one point on each body's surface; the midpoint lies between them. With
        // heights 0.01 and -0.01 the contact is reported at 0.
        at = (p->getPositionWorldOnA() + p->getPositionWorldOnB()) * btScalar(0.5);
        // Bullet's normal points from its body B toward its body A.
        n = contact(m)->manifoldSwapped ? -p->m_normalWorldOnB : p->m_normalWorldOnB;
    }
    if (position) store(at, position);
    if (normal) store(n, normal);
}

dFloat NewtonMaterialGetContactNormalSpeed(const NewtonMaterial* m, const NewtonContact* c)
{
    if (!m || !c) return 0;
    const ContactContext& ctx = *contact(m);
    if (!ctx.body0 || !ctx.body1) return 0;
    const auto* p = reinterpret_cast<const btManifoldPoint*>(c);
    btVector3 at = (p->getPositionWorldOnA() + p->getPositionWorldOnB()) * btScalar(0.5);
    btVector3 n = ctx.manifoldSwapped ? -p->m_normalWorldOnB : p->m_normalWorldOnB;
    const btRigidBody& r0 = ctx.body0->rigid();
    const btRigidBody& r1 = ctx.body1->rigid();
    // Bullet wants the point as an offset from the centre of mass and adds the turning part,
    // angular velocity cross offset, to the linear velocity.
    btVector3 v0 = r0.getVelocityInLocalPoint(at - r0.getCenterOfMassPosition());
    btVector3 v1 = r1.getVelocityInLocalPoint(at - r1.getCenterOfMassPosition());
    // With n = (0, 1, 0), body1 moving at (0, 2, 0) and body0 at rest, the result is 2; the same
    // motion given to body0 instead makes it -2.
    return (v1 - v0).dot(n);
}

// ---- Collision shapes -------------------------------------------------------------

NewtonCollision* NewtonCreateBox(const NewtonWorld* w, dFloat dx, dFloat dy, dFloat dz, const dFloat* offsetMatrix)
{
    if (!w || !positive(dx) || !positive(dy) || !positive(dz)) return nullptr;
    // Callers give full edge lengths, the part holds half of each: a 4 by 2 by 6 box becomes (2,
    // 1, 3).
    ConvexPart part{PrimitiveKind::Box, btVector3(dx / 2, dy / 2, dz / 2), offsetOf(offsetMatrix)};
    return handle(new ConvexCollision(*world(w), part, false));
}

NewtonCollision* NewtonCreateSphere(const NewtonWorld* w, dFloat rx, dFloat ry, dFloat rz, const dFloat* offsetMatrix)
{
    if (!w || !positive(rx) || !positive(ry) || !positive(rz)) return nullptr;
    // A unit sphere stretched to the radii, then placed.
    Affine stretch;
    stretch.linear.setValue(rx, 0, 0, 0, ry, 0, 0, 0, rz);
    // Order matters: the radii stretch the sphere along its own axes, and only then does the
    // offset turn or move it. With rx = 2 and an offset of (0, 5, 0), the point (1, 0, 0) goes to
    // (2, 0, 0) and then to (2, 5, 0).
    ConvexPart part{PrimitiveKind::Sphere, btVector3(1, 1, 1), stretch.then(offsetOf(offsetMatrix))};
    return handle(new ConvexCollision(*world(w), part, false));
}

NewtonCollision* NewtonCreateCylinder(const NewtonWorld* w, dFloat radius, dFloat height, const dFloat* offsetMatrix)
{
    if (!w || !positive(radius) || !positive(height)) return nullptr;
    // The axis runs along x, so half the height comes first: height 4 and radius 1 give (2, 1, 1).
    ConvexPart part{PrimitiveKind::Cylinder, btVector3(height / 2, radius, radius), offsetOf(offsetMatrix)};
    return handle(new ConvexCollision(*world(w), part, false));
}

NewtonCollision* NewtonCreateConvexHullModifier(const NewtonWorld* w, const NewtonCollision* convexHull)
{
    if (!w || !convexHull) return nullptr;
    ConvexCollision* convex = collision(convexHull)->asConvex();
    if (!convex) return nullptr;
    return handle(new ConvexCollision(*world(w), convex->effectivePart(), true));
}

void NewtonConvexHullModifierSetMatrix(const NewtonCollision* c, const dFloat* matrix)
{
    if (!c || !finite16(matrix)) return;
    ConvexCollision* convex = collision(c)->asConvex();
    if (convex && convex->isModifier()) convex->setModifierMatrix(Affine::fromRows(matrix));
}

void NewtonConvexHullModifierGetMatrix(const NewtonCollision* c, dFloat* matrix)
{
    if (!matrix) return;
    ConvexCollision* convex = c ? collision(c)->asConvex() : nullptr;
    Affine m = convex && convex->isModifier() ? convex->modifierMatrix() : Affine{};
    m.toRows(matrix);
}

NewtonCollision* NewtonCreateCompoundCollision(const NewtonWorld* w, int count,
                                               NewtonCollision* const collisionPrimitiveArray[])
{
    if (!w || count <= 0 || !collisionPrimitiveArray) return nullptr;
    std::vector<ConvexPart> parts;
    for (int i = 0; i < count; ++i) {
        // One entry that gives no convex part refuses the whole compound. Parts sit in a local
        // vector until then, so nothing has to be undone.
        if (!collectParts(collision(collisionPrimitiveArray[i]), parts)) return nullptr;
    }
    return handle(new CompoundCollision(*world(w), std::move(parts)));
}

NewtonCollision* NewtonCreateTreeCollision(const NewtonWorld* w, NewtonTreeCollisionCallback)
{
    if (!w) return nullptr;
    // No faces are passed here; they arrive through NewtonTreeCollisionBeginBuild,
    // NewtonTreeCollisionAddFace and NewtonTreeCollisionEndBuild, in that order. The callback is
    // ignored.
    return handle(new TreeCollision(*world(w)));
}

void NewtonTreeCollisionBeginBuild(const NewtonCollision* c)
{
    if (TreeCollision* tree = c ? collision(c)->asTree() : nullptr) tree->beginBuild();
}

void NewtonTreeCollisionAddFace(const NewtonCollision* c, int vertexCount, const dFloat* vertexPtr, int strideInBytes,
                                int)
{
    // The stride is in bytes, not floats: tightly packed x, y, z floats need 12. The last argument
    // is ignored.
    if (TreeCollision* tree = c ? collision(c)->asTree() : nullptr)
        tree->addFace(vertexCount, vertexPtr, strideInBytes);
}

void NewtonTreeCollisionEndBuild(const NewtonCollision* c, int)
{
    if (TreeCollision* tree = c ? collision(c)->asTree() : nullptr) tree->endBuild();
}

void NewtonReleaseCollision(const NewtonWorld*, const NewtonCollision* c)
{
    if (c) collision(c)->release();
}

// ---- Bodies -----------------------------------------------------------------------

NewtonBody* NewtonCreateBody(const NewtonWorld* w, const NewtonCollision* c)
{
    // A body and its shape must belong to the same world, so a collision made for another one is
    // refused.
    if (!w || !c || &collision(c)->world() != world(w)) return nullptr;
    return handle(world(w)->createBody(*collision(c)));
}

void NewtonDestroyBody(const NewtonWorld* w, const NewtonBody* b)
{
    if (!w || !b) return;
    // Ownership is looked up before the body is used, so a handle the world does not hold is
    // reported and dropped rather than destroyed.
    if (!world(w)->ownsBody(body(b))) {
        std::fprintf(stderr, "Newton: NewtonDestroyBody ignored an unknown body\n");
        return;
    }
    world(w)->destroyBody(body(b));
}

void NewtonBodySetUserData(const NewtonBody* b, void* userData)
{
    if (b) body(b)->userData = userData;
}

void* NewtonBodyGetUserData(const NewtonBody* b)
{
    return b ? body(b)->userData : nullptr;
}

NewtonWorld* NewtonBodyGetWorld(const NewtonBody* b)
{
    return b ? reinterpret_cast<NewtonWorld*>(&body(b)->world()) : nullptr;
}

void NewtonBodySetForceAndTorqueCallback(const NewtonBody* b, NewtonApplyForceAndTorque callback)
{
    if (b) body(b)->forceCallback = callback;
}

void NewtonBodySetTransformCallback(const NewtonBody* b, NewtonSetTransform callback)
{
    if (b) body(b)->transformCallback = callback;
}

void NewtonBodySetMatrix(const NewtonBody* b, const dFloat* matrix)
{
    if (b && finite16(matrix)) body(b)->setMatrix(matrix);
}

void NewtonBodyGetMatrix(const NewtonBody* b, dFloat* matrix)
{
    if (!matrix) return;
    if (!b) {
        Affine{}.toRows(matrix);
        return;
    }
    transformToRows(body(b)->rigid().getWorldTransform(), matrix);
}

void NewtonBodySetMassMatrix(const NewtonBody* b, dFloat mass, dFloat Ixx, dFloat Iyy, dFloat Izz)
{
    // NaN needs its own test, because mass < 0 is false for it. Zero mass is accepted, and so are
    // zero inertias.
    if (!b || !std::isfinite(mass) || mass < 0) return;
    if (!std::isfinite(Ixx) || !std::isfinite(Iyy) || !std::isfinite(Izz) || Ixx < 0 || Iyy < 0 || Izz < 0) return;
    body(b)->setMassMatrix(mass, btVector3(Ixx, Iyy, Izz));
}

void NewtonBodyGetMassMatrix(const NewtonBody* b, dFloat* mass, dFloat* Ixx, dFloat* Iyy, dFloat* Izz)
{
    btVector3 inertia = b ? body(b)->inertia() : btVector3(0, 0, 0);
    if (mass) *mass = b ? body(b)->mass() : 0;
    if (Ixx) *Ixx = inertia.x();
    if (Iyy) *Iyy = inertia.y();
    if (Izz) *Izz = inertia.z();
}

void NewtonBodySetMaterialGroupID(const NewtonBody* b, int id)
{
    // An id outside the world's table is ignored and the body keeps its old group; the table's
    // pair look-up would index past its entries with such an id.
    if (b && body(b)->world().materials().valid(id)) body(b)->materialGroup = id;
}

int NewtonBodyGetMaterialGroupID(const NewtonBody* b)
{
    return b ? body(b)->materialGroup : 0;
}

void NewtonBodySetVelocity(const NewtonBody* b, const dFloat* velocity)
{
    if (!b || !finite3(velocity) || !body(b)->isDynamic()) return;
    body(b)->rigid().setLinearVelocity(vec(velocity));
    // Setting a velocity in Bullet does not wake a sleeping body, which would stay put with its
    // new velocity unused. The world's dynamics are told as well through noteAwake.
    body(b)->rigid().activate(true);
    body(b)->world().dynamics().noteAwake(body(b)->rigid());
}

void NewtonBodyGetVelocity(const NewtonBody* b, dFloat* velocity)
{
    if (velocity) store(b ? body(b)->rigid().getLinearVelocity() : btVector3(0, 0, 0), velocity);
}

void NewtonBodySetOmega(const NewtonBody* b, const dFloat* omega)
{
    if (!b || !finite3(omega) || !body(b)->isDynamic()) return;
    body(b)->rigid().setAngularVelocity(vec(omega));
    body(b)->rigid().activate(true);
    body(b)->world().dynamics().noteAwake(body(b)->rigid());
}

void NewtonBodyGetOmega(const NewtonBody* b, dFloat* omega)
{
    if (omega) store(b ? body(b)->rigid().getAngularVelocity() : btVector3(0, 0, 0), omega);
}

void NewtonBodySetForce(const NewtonBody* b, const dFloat* force)
{
    // Stored on Body, not handed to Bullet here. Setting replaces what has gathered so far, adding
    // sums: set (0, -10, 0), then add (0, 4, 0), and the force is (0, -6, 0).
    if (b && finite3(force)) body(b)->force = vec(force);
}

void NewtonBodyAddForce(const NewtonBody* b, const dFloat* force)
{
    if (b && finite3(force)) body(b)->force += vec(force);
}

void NewtonBodySetTorque(const NewtonBody* b, const dFloat* torque)
{
    if (b && finite3(torque)) body(b)->torque = vec(torque);
}

void NewtonBodyAddTorque(const NewtonBody* b, const dFloat* torque)
{
    if (b && finite3(torque)) body(b)->torque += vec(torque);
}

// Despite the name, the first array is a change in velocity at the given point, not mass times
// velocity.
void NewtonAddBodyImpulse(const NewtonBody* b, const dFloat* pointDeltaVeloc, const dFloat* pointPosit)
{
    if (b && finite3(pointDeltaVeloc) && finite3(pointPosit))
        body(b)->addVelocityChangeAt(vec(pointDeltaVeloc), vec(pointPosit));
}

int NewtonBodyGetSleepingState(const NewtonBody* b)
{
    return b && body(b)->isSleeping() ? 1 : 0;
}

// ---- Joints -----------------------------------------------------------------------

namespace {

// A null parent is allowed and joins the child to the world; a null child or a body joined to
// itself is refused. Both bodies must live in w.
bool jointArgs(const NewtonWorld* w, const NewtonBody* child, const NewtonBody* parent)
{
    if (!w || !child || child == parent) return false;
    if (&body(child)->world() != world(w)) return false;
    return !parent || &body(parent)->world() == world(w);
}

// The world owns the joint from here on, and the raw pointer is only borrowed. Arguments must have
// passed jointArgs, since the world and child are dereferenced untested.
Joint* makeJoint(const NewtonWorld* w, Joint::Kind kind, const NewtonBody* child, const NewtonBody* parent)
{
    return world(w)->adoptJoint(
        std::make_unique<Joint>(*world(w), kind, *body(child), parent ? body(parent) : nullptr));
}

}  // namespace

NewtonJoint* NewtonConstraintCreateBall(const NewtonWorld* w, const dFloat* pivotPoint, const NewtonBody* childBody,
                                        const NewtonBody* parentBody)
{
    // All checks come before makeJoint: a later return would leave a joint without its constraint
    // in the world.
    if (!jointArgs(w, childBody, parentBody) || !finite3(pivotPoint)) return nullptr;
    Joint* j = makeJoint(w, Joint::Kind::Ball, childBody, parentBody);
    btTransform inChild, inParent;
    // This gives the pivot and the axis as seen from each body; the 0 says the axis becomes x of
    // the frames, where the hinge's Bullet frames use 2 for z. A ball joint has no axis yet, so
    // world x serves.
    j->localFrames(vec(pivotPoint), btVector3(1, 0, 0), 0, inChild, inParent);
    j->setFrames(inChild, inParent);
    j->setConstraint(std::make_unique<btPoint2PointConstraint>(j->childRigid(), j->parentRigid(), inChild.getOrigin(),
                                                               inParent.getOrigin()));
    return handle(j);
}

// The limits are kept by the world's joint solver; Bullet's solver keeps only
// the point, so the two never disagree about where a limit lies.
void NewtonBallSetConeLimits(const NewtonJoint* ball, const dFloat* pin, dFloat maxConeAngle, dFloat maxTwistAngle)
{
    if (!ball || !finite3(pin) || !std::isfinite(maxConeAngle) || !std::isfinite(maxTwistAngle)) return;
    Joint* j = joint(ball);
    if (j->kind() != Joint::Kind::Ball || vec(pin).length2() < SIMD_EPSILON) return;
    // The joint's pivot, carried along by the child since the joint was made;
    // the pin is fixed in both bodies as they are now.
    btVector3 pivot = j->childRigid().getWorldTransform() * j->frameInChild().getOrigin();
    btTransform inChild, inParent;
    j->localFrames(pivot, vec(pin), 0, inChild, inParent);
    j->setFrames(inChild, inParent);
    // Angles are radians held within 0 to pi: 4 becomes about 3.1416 and -1 becomes 0.
    btScalar swing = btMax(btScalar(0), btMin(SIMD_PI, maxConeAngle));
    btScalar twist = btMax(btScalar(0), btMin(SIMD_PI, maxTwistAngle));
    j->setLimits(swing, twist);
}

NewtonJoint* NewtonConstraintCreateHinge(const NewtonWorld* w, const dFloat* pivotPoint, const dFloat* pinDir,
                                         const NewtonBody* childBody, const NewtonBody* parentBody)
{
    if (!jointArgs(w, childBody, parentBody) || !finite3(pivotPoint) || !finite3(pinDir)) return nullptr;
    // Tested before the joint is made, as a pin without length gives no axis to turn about.
    if (vec(pinDir).length2() < SIMD_EPSILON) return nullptr;
    Joint* j = makeJoint(w, Joint::Kind::Hinge, childBody, parentBody);
    btTransform inChild, inParent;
    j->localFrames(vec(pivotPoint), vec(pinDir), 0, inChild, inParent);
    // These frames, with the pin along x, are the joint's own and must be handed over before the
    // call below overwrites both variables with z frames for Bullet.
    j->setFrames(inChild, inParent);
    // Bullet's hinge turns about the z axis of its frames.
    j->localFrames(vec(pivotPoint), vec(pinDir), 2, inChild, inParent);
    j->setConstraint(std::make_unique<btHingeConstraint>(j->childRigid(), j->parentRigid(), inChild, inParent));
    return handle(j);
}

NewtonJoint* NewtonConstraintCreateSlider(const NewtonWorld* w, const dFloat* pivotPoint, const dFloat* pinDir,
                                          const NewtonBody* childBody, const NewtonBody* parentBody)
{
    if (!jointArgs(w, childBody, parentBody) || !finite3(pivotPoint) || !finite3(pinDir)) return nullptr;
    if (vec(pinDir).length2() < SIMD_EPSILON) return nullptr;
    Joint* j = makeJoint(w, Joint::Kind::Slider, childBody, parentBody);
    btTransform inChild, inParent;
    j->localFrames(vec(pivotPoint), vec(pinDir), 0, inChild, inParent);
    // Joint and Bullet share these frames, as both take the pin along x, so unlike the hinge no
    // second set is needed.
    j->setFrames(inChild, inParent);
    // Bullet's slider runs along the x axis of its frames; lower > upper leaves it free.
    auto slider = std::make_unique<btSliderConstraint>(j->childRigid(), j->parentRigid(), inChild, inParent, true);
    slider->setLowerLinLimit(1);
    slider->setUpperLinLimit(-1);
    // Equal angular limits of 0 lock the turn about the axis, which leaves sliding as the only
    // free motion.
    slider->setLowerAngLimit(0);
    slider->setUpperAngLimit(0);
    j->setConstraint(std::move(slider));
    return handle(j);
}

NewtonJoint* NewtonConstraintCreateUserJoint(const NewtonWorld* w, int maxDOF,
                                             NewtonUserBilateralCallBack submitConstraints, const NewtonBody* childBody,
                                             const NewtonBody* parentBody)
{
    // Two bodies have six relative freedoms, three of movement and three of turning, so maxDOF
    // runs from 1 to 6.
    if (!jointArgs(w, childBody, parentBody) || maxDOF < 1 || maxDOF > 6 || !submitConstraints) return nullptr;
    Joint* j = makeJoint(w, Joint::Kind::User, childBody, parentBody);
    // The joint must exist first, because its handle goes into the constraint along with the
    // callback, and its rigid bodies are needed too.
    j->setUserConstraint(
        std::make_unique<UserConstraint>(j->childRigid(), j->parentRigid(), maxDOF, submitConstraints, handle(j)));
    return handle(j);
}

void NewtonUserJointAddGeneralRow(const NewtonJoint* j, const dFloat* jacobian0, const dFloat* jacobian1)
{
    if (!j || !jacobian0 || !jacobian1 || !allFinite(jacobian0, 6) || !allFinite(jacobian1, 6)) return;
    // Joints of other kinds have no user constraint, so the row is dropped for them.
    if (UserConstraint* user = joint(j)->userConstraint()) user->addGeneralRow(jacobian0, jacobian1);
}

void NewtonUserJointSetRowAcceleration(const NewtonJoint* j, dFloat acceleration)
{
    if (!j || !std::isfinite(acceleration)) return;
    if (UserConstraint* user = joint(j)->userConstraint()) user->setRowAcceleration(acceleration);
}

void NewtonJointSetUserData(const NewtonJoint* j, void* userData)
{
    if (j) joint(j)->userData = userData;
}

void* NewtonJointGetUserData(const NewtonJoint* j)
{
    return j ? joint(j)->userData : nullptr;
}

void NewtonJointSetDestructor(const NewtonJoint* j, NewtonConstraintDestructor destructor)
{
    if (j) joint(j)->destructor = destructor;
}

void NewtonJointSetCollisionState(const NewtonJoint* j, int state)
{
    if (j) joint(j)->setCollisionState(state);
}

int NewtonJointGetCollisionState(const NewtonJoint* j)
{
    return j ? joint(j)->collisionState() : 0;
}

NewtonBody* NewtonJointGetBody0(const NewtonJoint* j)
{
    return j ? handle(&joint(j)->child()) : nullptr;
}

NewtonBody* NewtonJointGetBody1(const NewtonJoint* j)
{
    // Null for a joint made without a parent, that is, one fixed to the world; body 0 is the child
    // and always exists.
    return j ? handle(joint(j)->parent()) : nullptr;
}

void NewtonDestroyJoint(const NewtonWorld* w, const NewtonJoint* j)
{
    if (!w || !j) return;
    // The world is asked before the joint is touched, so a handle it does not hold only draws a
    // message.
    if (!world(w)->ownsJoint(joint(j))) {
        std::fprintf(stderr, "Newton: NewtonDestroyJoint ignored an unknown joint\n");
        return;
    }
    world(w)->destroyJoint(joint(j));
}

}  // extern "C"
