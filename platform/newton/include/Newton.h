/*
 * Newton-style rigid-body physics interface, implemented over Bullet (float build).
 *
 * Conventions
 * - dFloat is float. Vectors are 3 floats (x, y, z).
 * - A matrix is 16 floats in four rows: the local x, y and z axis rows (fourth
 *   element 0) and the position row (fourth element 1). Points transform as row
 *   vectors: x' = x*m[0] + y*m[4] + z*m[8] + m[12], and likewise for y' and z'.
 * - Every handle belongs to the world it was made in. Collisions are reference
 *   counted: a body keeps its own reference, so the creator may release its
 *   reference with NewtonReleaseCollision as soon as the body exists.
 * - Everything runs on the calling thread; NewtonUpdate calls the force,
 *   contact and transform callbacks on that thread, inside the call.
 * - Null handles and invalid numbers are refused: the call does nothing and
 *   getters fill zeros.
 */
#ifndef NEWTON_H
#define NEWTON_H

#ifdef __cplusplus
extern "C" {
#endif

typedef float dFloat;

typedef struct NewtonWorld NewtonWorld;
typedef struct NewtonBody NewtonBody;
typedef struct NewtonCollision NewtonCollision;
typedef struct NewtonJoint NewtonJoint;
typedef struct NewtonMaterial NewtonMaterial;
typedef struct NewtonContact NewtonContact;

/* Memory hooks are accepted for compatibility; the world uses the C++ heap. */
typedef void* (*NewtonAllocMemory)(int sizeInBytes);
typedef void (*NewtonFreeMemory)(void* ptr, int sizeInBytes);

typedef void (*NewtonBodyLeaveWorld)(const NewtonBody* body);
typedef void (*NewtonApplyForceAndTorque)(const NewtonBody* body);
typedef void (*NewtonSetTransform)(const NewtonBody* body, const dFloat* matrix);
typedef void (*NewtonTreeCollisionCallback)(const NewtonBody* bodyWithTreeCollision, const NewtonBody* body,
                                            const dFloat* vertex, int vertexStrideInBytes, int indexCount,
                                            const int* indexArray);

/* Contact callbacks of a material pair. Begin runs once per touching body pair and
 * step (0 ignores the pair for this step); process runs once per contact point
 * (0 drops that contact for this step); end closes the pair. */
typedef int (*NewtonContactBegin)(const NewtonMaterial* material, const NewtonBody* body0, const NewtonBody* body1);
typedef int (*NewtonContactProcess)(const NewtonMaterial* material, const NewtonContact* contact);
typedef void (*NewtonContactEnd)(const NewtonMaterial* material);

typedef void (*NewtonConstraintDestructor)(const NewtonJoint* joint);
typedef void (*NewtonUserBilateralCallBack)(const NewtonJoint* userJoint);

/* ---- World ---------------------------------------------------------------------- */

/* Returns null, with a message on stderr, when the Bullet library linked at run
 * time is not the single-precision build this layer was compiled for. */
NewtonWorld* NewtonCreate(NewtonAllocMemory allocator, NewtonFreeMemory freeFunction);
void NewtonDestroy(const NewtonWorld* world);
void NewtonDestroyAllBodies(const NewtonWorld* world);

/* One simulation step of timestep seconds (0 < timestep <= 1). */
void NewtonUpdate(const NewtonWorld* world, dFloat timestep);
dFloat NewtonGetTimeStep(const NewtonWorld* world);

/* Model 0 is exact (more solver iterations), any other value is the fast model.
 * Friction model 0 is exact, 1 adaptive; both use the same Coulomb cone here. */
void NewtonSetSolverModel(const NewtonWorld* world, int model);
void NewtonSetFrictionModel(const NewtonWorld* world, int model);

/* Bodies whose bounds leave this box are reported once to the leave-world
 * handler; the simulation keeps them. Collision detection is not bounded by it. */
void NewtonSetWorldSize(const NewtonWorld* world, const dFloat* minPoint, const dFloat* maxPoint);
void NewtonSetBodyLeaveWorldEvent(const NewtonWorld* world, NewtonBodyLeaveWorld callback);

void NewtonWorldSetUserData(const NewtonWorld* world, void* userData);
void* NewtonWorldGetUserData(const NewtonWorld* world);

/* Freezing puts a body to sleep (velocities cleared); contact with a moving body,
 * an impulse or unfreezing wakes it. */
void NewtonWorldFreezeBody(const NewtonWorld* world, const NewtonBody* body);
void NewtonWorldUnfreezeBody(const NewtonWorld* world, const NewtonBody* body);

/* ---- Materials ------------------------------------------------------------------ */

int NewtonMaterialGetDefaultGroupID(const NewtonWorld* world);
int NewtonMaterialCreateGroupID(const NewtonWorld* world);
/* Forgets every created group and pair; the default group 0 goes back to the
 * library defaults and bodies fall back to it. */
void NewtonMaterialDestroyAllGroupID(const NewtonWorld* world);

void NewtonMaterialSetDefaultSoftness(const NewtonWorld* world, int id0, int id1, dFloat value);
void NewtonMaterialSetDefaultElasticity(const NewtonWorld* world, int id0, int id1, dFloat elasticCoef);
void NewtonMaterialSetDefaultCollidable(const NewtonWorld* world, int id0, int id1, int state);
void NewtonMaterialSetDefaultFriction(const NewtonWorld* world, int id0, int id1, dFloat staticFriction,
                                      dFloat kineticFriction);
void NewtonMaterialSetCollisionCallback(const NewtonWorld* world, int id0, int id1, void* userData,
                                        NewtonContactBegin begin, NewtonContactProcess process, NewtonContactEnd end);

/* The values a pair of groups holds, for inspection. Returns 0 (and leaves *out
 * untouched) for an unknown group id. */
typedef struct NewtonMaterialPairInfo {
    dFloat softness;
    dFloat elasticity;
    dFloat staticFriction;
    dFloat kineticFriction;
    int collidable;
    void* userData;
    NewtonContactBegin begin;
    NewtonContactProcess process;
    NewtonContactEnd end;
} NewtonMaterialPairInfo;
int NewtonMaterialGetPairInfo(const NewtonWorld* world, int id0, int id1, NewtonMaterialPairInfo* out);

/* Valid inside the contact callbacks only. The normal points from body1 toward
 * body0 of the begin callback; the normal speed is positive while they approach. */
void* NewtonMaterialGetMaterialPairUserData(const NewtonMaterial* material);
void NewtonMaterialGetContactPositionAndNormal(const NewtonMaterial* material, dFloat* position, dFloat* normal);
dFloat NewtonMaterialGetContactNormalSpeed(const NewtonMaterial* material, const NewtonContact* contact);

/* ---- Collision shapes ----------------------------------------------------------- */

/* Box of the given full sizes, ellipsoid of the given radii, cylinder of the given
 * radius and height along the local x axis; offsetMatrix places it (null: identity). */
NewtonCollision* NewtonCreateBox(const NewtonWorld* world, dFloat dx, dFloat dy, dFloat dz, const dFloat* offsetMatrix);
NewtonCollision* NewtonCreateSphere(const NewtonWorld* world, dFloat radiusX, dFloat radiusY, dFloat radiusZ,
                                    const dFloat* offsetMatrix);
NewtonCollision* NewtonCreateCylinder(const NewtonWorld* world, dFloat radius, dFloat height,
                                      const dFloat* offsetMatrix);

/* A convex shape under a general affine matrix (rotation, translation, non-uniform
 * scale and shear), identity until set. The matrix is read when a body is made. */
NewtonCollision* NewtonCreateConvexHullModifier(const NewtonWorld* world, const NewtonCollision* convexHull);
void NewtonConvexHullModifierSetMatrix(const NewtonCollision* convexHull, const dFloat* matrix);
void NewtonConvexHullModifierGetMatrix(const NewtonCollision* convexHull, dFloat* matrix);

/* Union of convex shapes (boxes, spheres, cylinders, modifiers). */
NewtonCollision* NewtonCreateCompoundCollision(const NewtonWorld* world, int count,
                                               NewtonCollision* const collisionPrimitiveArray[]);

/* Static triangle mesh: faces are convex polygons, fanned into triangles. */
NewtonCollision* NewtonCreateTreeCollision(const NewtonWorld* world, NewtonTreeCollisionCallback userCallback);
void NewtonTreeCollisionBeginBuild(const NewtonCollision* treeCollision);
void NewtonTreeCollisionAddFace(const NewtonCollision* treeCollision, int vertexCount, const dFloat* vertexPtr,
                                int strideInBytes, int faceAttribute);
void NewtonTreeCollisionEndBuild(const NewtonCollision* treeCollision, int optimize);

void NewtonReleaseCollision(const NewtonWorld* world, const NewtonCollision* collision);

/* ---- Bodies --------------------------------------------------------------------- */

/* A new body is static (mass 0) at the identity, in material group 0, awake.
 * Returns null when the collision cannot make a body (e.g. an empty tree). */
NewtonBody* NewtonCreateBody(const NewtonWorld* world, const NewtonCollision* collision);
/* Also destroys the joints attached to the body (their destructors run). */
void NewtonDestroyBody(const NewtonWorld* world, const NewtonBody* body);

void NewtonBodySetUserData(const NewtonBody* body, void* userData);
void* NewtonBodyGetUserData(const NewtonBody* body);
NewtonWorld* NewtonBodyGetWorld(const NewtonBody* body);

void NewtonBodySetForceAndTorqueCallback(const NewtonBody* body, NewtonApplyForceAndTorque callback);
/* Called after a step for each body that moved during it. */
void NewtonBodySetTransformCallback(const NewtonBody* body, NewtonSetTransform callback);

void NewtonBodySetMatrix(const NewtonBody* body, const dFloat* matrix);
void NewtonBodyGetMatrix(const NewtonBody* body, dFloat* matrix);
/* Mass 0 makes the body static. Inertia values are the principal moments about
 * the body's local axes, through its origin. */
void NewtonBodySetMassMatrix(const NewtonBody* body, dFloat mass, dFloat Ixx, dFloat Iyy, dFloat Izz);
void NewtonBodyGetMassMatrix(const NewtonBody* body, dFloat* mass, dFloat* Ixx, dFloat* Iyy, dFloat* Izz);
void NewtonBodySetMaterialGroupID(const NewtonBody* body, int id);
int NewtonBodyGetMaterialGroupID(const NewtonBody* body);

void NewtonBodySetVelocity(const NewtonBody* body, const dFloat* velocity);
void NewtonBodyGetVelocity(const NewtonBody* body, dFloat* velocity);
void NewtonBodySetOmega(const NewtonBody* body, const dFloat* omega);
void NewtonBodyGetOmega(const NewtonBody* body, dFloat* omega);

/* Inside the force callback: the force and torque of this step (set, or add). */
void NewtonBodySetForce(const NewtonBody* body, const dFloat* force);
void NewtonBodyAddForce(const NewtonBody* body, const dFloat* force);
void NewtonBodySetTorque(const NewtonBody* body, const dFloat* torque);
void NewtonBodyAddTorque(const NewtonBody* body, const dFloat* torque);

/* Changes the velocity of the body's material point at pointPosit (world space)
 * by pointDeltaVeloc along its direction: the impulse applied there is the
 * velocity change times the body's effective mass along that direction. */
void NewtonAddBodyImpulse(const NewtonBody* body, const dFloat* pointDeltaVeloc, const dFloat* pointPosit);

/* 1 while the body sleeps (frozen), else 0. */
int NewtonBodyGetSleepingState(const NewtonBody* body);

/* ---- Joints --------------------------------------------------------------------- */

/* childBody is required; a null parentBody attaches the child to the static world.
 * A new joint's bodies do not collide with each other (collision state 0). */
NewtonJoint* NewtonConstraintCreateBall(const NewtonWorld* world, const dFloat* pivotPoint, const NewtonBody* childBody,
                                        const NewtonBody* parentBody);
/* Limits the child's swing about the pin (in world space, at the time of the call)
 * to maxConeAngle and its twist about the pin to +-maxTwistAngle (radians). */
void NewtonBallSetConeLimits(const NewtonJoint* ball, const dFloat* pin, dFloat maxConeAngle, dFloat maxTwistAngle);
NewtonJoint* NewtonConstraintCreateHinge(const NewtonWorld* world, const dFloat* pivotPoint, const dFloat* pinDir,
                                         const NewtonBody* childBody, const NewtonBody* parentBody);
/* Free translation along pinDir, no rotation. */
NewtonJoint* NewtonConstraintCreateSlider(const NewtonWorld* world, const dFloat* pivotPoint, const dFloat* pinDir,
                                          const NewtonBody* childBody, const NewtonBody* parentBody);

/* A joint whose rows the callback submits on every step (at most maxDOF rows). */
NewtonJoint* NewtonConstraintCreateUserJoint(const NewtonWorld* world, int maxDOF,
                                             NewtonUserBilateralCallBack submitConstraints, const NewtonBody* childBody,
                                             const NewtonBody* parentBody);
/* Inside the submit callback: a row with jacobians of 6 floats per body (linear
 * x, y, z then angular x, y, z), and the acceleration it must reach along J.v. */
void NewtonUserJointAddGeneralRow(const NewtonJoint* joint, const dFloat* jacobian0, const dFloat* jacobian1);
void NewtonUserJointSetRowAcceleration(const NewtonJoint* joint, dFloat acceleration);

void NewtonJointSetUserData(const NewtonJoint* joint, void* userData);
void* NewtonJointGetUserData(const NewtonJoint* joint);
/* Called when the joint is destroyed, directly or with one of its bodies. */
void NewtonJointSetDestructor(const NewtonJoint* joint, NewtonConstraintDestructor destructor);
void NewtonJointSetCollisionState(const NewtonJoint* joint, int state);
int NewtonJointGetCollisionState(const NewtonJoint* joint);
NewtonBody* NewtonJointGetBody0(const NewtonJoint* joint);
NewtonBody* NewtonJointGetBody1(const NewtonJoint* joint);
void NewtonDestroyJoint(const NewtonWorld* world, const NewtonJoint* joint);

#ifdef __cplusplus
}
#endif

#endif /* NEWTON_H */
