// Domino chain benchmark: a straight row of N of the game's dominoes (2.51 x 5.01
// x 1), 3 units apart on a static floor, the first one pushed, simulated in steps
// of 0.0125 s until the last one falls. Runs each scene through the Newton-style
// layer and, for comparison, built directly on Bullet; each run happens in a
// child process so that its peak memory is its own.
//
// Usage: newton_domino_bench [N ...]   (default: 1000 4096)
// NEWTON_BENCH_ONLY=layer or =bullet runs one side only.
// "fallen" counts the dominoes tilted past 0.5 rad when the last one got there;
// the one before the last may still be on its way down at that moment.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "Newton.h"

namespace {

constexpr float kStep = 0.0125f;
constexpr float kGravity = 980.0f;
constexpr float kSpacing = 3.0f;
constexpr float kWidth = 2.51f, kHeight = 5.01f, kThickness = 1.0f;
constexpr float kMass = 0.8f;
constexpr float kFallenTilt = 0.5f;  // radians from the vertical
constexpr float kFloorHalfWidth = 10.0f;

// The row runs along the diagonal of the xz plane so that a row of 4096 dominoes
// (12285 units long) stays inside the world's +-5000.
const float kDir[3] = {float(M_SQRT1_2), 0, float(M_SQRT1_2)};

struct Result {
    long steps = 0;
    double seconds = 0;
    int fallen = 0;
    long peakKb = 0;
};

long peakRssKb()
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atol(line + 6);
    }
    std::fclose(f);
    return kb;
}

float rowLength(int n) { return (n - 1) * kSpacing; }

void position(int i, int n, float y, float* out)
{
    float s = i * kSpacing - rowLength(n) / 2;
    out[0] = kDir[0] * s;
    out[1] = y;
    out[2] = kDir[2] * s;
}

// Rows: local x across the row, y up, z (the thickness) along the row.
void dominoMatrix(int i, int n, float* m)
{
    const float side[3] = {kDir[2], 0, -kDir[0]};
    float p[3];
    position(i, n, kHeight / 2, p);
    float rows[16] = {side[0], side[1], side[2], 0, 0, 1, 0, 0, kDir[0], kDir[1], kDir[2], 0, p[0], p[1], p[2], 1};
    std::memcpy(m, rows, sizeof rows);
}

// The floor: one strip under the row, as four corners.
void floorCorners(int n, float* corners)
{
    float half = rowLength(n) / 2 + 20;
    const float side[3] = {kDir[2], 0, -kDir[0]};
    const float signs[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (int k = 0; k < 4; ++k) {
        for (int c = 0; c < 3; ++c)
            corners[k * 3 + c] = kDir[c] * half * signs[k][0] + side[c] * kFloorHalfWidth * signs[k][1];
    }
}

// ---- Through the layer --------------------------------------------------------------

void gravity(const NewtonBody* body)
{
    float f[3] = {0, -kMass * kGravity, 0};
    NewtonBodySetForce(body, f);
}

int keepPair(const NewtonMaterial*, const NewtonBody*, const NewtonBody*) { return 1; }

// Reads what the game's contact callback reads.
int keepContact(const NewtonMaterial* material, const NewtonContact* contact)
{
    float p[3], nrm[3];
    NewtonMaterialGetContactPositionAndNormal(material, p, nrm);
    volatile float speed = NewtonMaterialGetContactNormalSpeed(material, contact);
    (void)speed;
    return 1;
}

Result runLayer(int n)
{
    Result r;
    NewtonWorld* world = NewtonCreate(nullptr, nullptr);
    if (!world) std::exit(1);
    NewtonSetSolverModel(world, 2);
    NewtonSetFrictionModel(world, 1);
    float lo[3] = {-5000, -5000, -5000}, hi[3] = {5000, 5000, 5000};
    NewtonSetWorldSize(world, lo, hi);
    int group = NewtonMaterialCreateGroupID(world);
    NewtonMaterialSetDefaultSoftness(world, group, group, 0.05f);
    NewtonMaterialSetDefaultElasticity(world, group, group, 0.5f);
    NewtonMaterialSetDefaultFriction(world, group, group, 0.8f, 0.4f);
    NewtonMaterialSetCollisionCallback(world, group, group, nullptr, keepPair, keepContact, nullptr);

    NewtonCollision* tree = NewtonCreateTreeCollision(world, nullptr);
    NewtonTreeCollisionBeginBuild(tree);
    float corners[12];
    floorCorners(n, corners);
    NewtonTreeCollisionAddFace(tree, 4, corners, 12, 1);
    float deep[12] = {10, -9999, -10, -10, -9999, -10, -5, -4999, 10, 5, -4999, 10};
    NewtonTreeCollisionAddFace(tree, 4, deep, 12, 1);
    NewtonTreeCollisionEndBuild(tree, 1);
    NewtonBody* floor = NewtonCreateBody(world, tree);
    NewtonReleaseCollision(world, tree);
    NewtonBodySetMaterialGroupID(floor, group);

    std::vector<NewtonBody*> dominoes;
    float scale[16] = {kWidth, 0, 0, 0, 0, kHeight, 0, 0, 0, 0, kThickness, 0, 0, 0, 0, 1};
    for (int i = 0; i < n; ++i) {
        NewtonCollision* unit = NewtonCreateBox(world, 1, 1, 1, nullptr);
        NewtonCollision* hull = NewtonCreateConvexHullModifier(world, unit);
        NewtonReleaseCollision(world, unit);
        NewtonConvexHullModifierSetMatrix(hull, scale);
        NewtonBody* d = NewtonCreateBody(world, hull);
        NewtonReleaseCollision(world, hull);
        float m[16];
        dominoMatrix(i, n, m);
        NewtonBodySetMatrix(d, m);
        NewtonBodySetMassMatrix(d, kMass, kWidth, kHeight, kThickness);
        NewtonBodySetMaterialGroupID(d, group);
        NewtonBodySetForceAndTorqueCallback(d, gravity);
        NewtonWorldFreezeBody(world, d);
        dominoes.push_back(d);
    }
    float push[3] = {70 * kDir[0], 0, 70 * kDir[2]}, at[3];
    position(0, n, kHeight / 2 + 1.67f, at);
    NewtonAddBodyImpulse(dominoes[0], push, at);

    const long limit = std::getenv("NEWTON_BENCH_BUILD_ONLY") ? 0 : long(n) * 40 + 2000;
    auto start = std::chrono::steady_clock::now();
    while (r.steps < limit) {
        NewtonUpdate(world, kStep);
        ++r.steps;
        float m[16];
        NewtonBodyGetMatrix(dominoes[n - 1], m);
        if (m[5] < std::cos(kFallenTilt)) break;
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (NewtonBody* d : dominoes) {
        float m[16];
        NewtonBodyGetMatrix(d, m);
        r.fallen += m[5] < std::cos(kFallenTilt);
    }
    r.peakKb = peakRssKb();
    NewtonDestroy(world);
    return r;
}

// ---- Directly on Bullet -------------------------------------------------------------

Result runBullet(int n)
{
    Result r;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0, -kGravity, 0));
    world.getSolverInfo().m_numIterations = 20;

    // Plain Bullet's natural flat floor is a static box: on a triangle mesh the
    // standing dominoes rock and fall over on their own (the layer's tree
    // collision exists to avoid that). Marked asleep, as the layer marks its
    // static bodies, so resting dominoes are not collided with it every step.
    btBoxShape floorShape(btVector3(rowLength(n) / 2 + 20, 1, kFloorHalfWidth));
    btRigidBody floor(0, nullptr, &floorShape);
    const btVector3 side(kDir[2], 0, -kDir[0]);
    btMatrix3x3 floorBasis(kDir[0], 0, side.x(), 0, 1, 0, kDir[2], 0, side.z());
    floor.setWorldTransform(btTransform(floorBasis, btVector3(0, -1, 0)));
    floor.setFriction(std::sqrt(0.8f));
    floor.setRestitution(std::sqrt(0.5f));
    world.addRigidBody(&floor);
    floor.forceActivationState(ISLAND_SLEEPING);

    btBoxShape box(btVector3(kWidth / 2, kHeight / 2, kThickness / 2));
    std::vector<btRigidBody*> dominoes;
    for (int i = 0; i < n; ++i) {
        float m[16];
        dominoMatrix(i, n, m);
        btTransform t;
        t.setFromOpenGLMatrix(m);
        auto* body = new btRigidBody(kMass, nullptr, &box, btVector3(kWidth, kHeight, kThickness));
        body->setWorldTransform(t);
        body->setFriction(std::sqrt(0.8f));
        body->setRestitution(std::sqrt(0.5f));
        body->setSleepingThresholds(5.0f, 1.0f);
        world.addRigidBody(body);
        body->setActivationState(ISLAND_SLEEPING);
        dominoes.push_back(body);
    }
    gDeactivationTime = 0.5f;
    // The same push: a velocity change of 70 along the row at the raised point.
    {
        btRigidBody* first = dominoes[0];
        float at[3];
        position(0, n, kHeight / 2 + 1.67f, at);
        btVector3 nrm(kDir[0], kDir[1], kDir[2]);
        btVector3 rel = btVector3(at[0], at[1], at[2]) - first->getCenterOfMassPosition();
        btScalar k = first->getInvMass() + nrm.dot((first->getInvInertiaTensorWorld() * rel.cross(nrm)).cross(rel));
        first->activate(true);
        first->applyImpulse(nrm * (70 / k), rel);
    }

    const long limit = std::getenv("NEWTON_BENCH_BUILD_ONLY") ? 0 : long(n) * 40 + 2000;
    auto start = std::chrono::steady_clock::now();
    while (r.steps < limit) {
        world.stepSimulation(kStep, 0, kStep);
        ++r.steps;
        if (dominoes[n - 1]->getWorldTransform().getBasis()[1][1] < std::cos(kFallenTilt)) break;
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (btRigidBody* body : dominoes) r.fallen += body->getWorldTransform().getBasis()[1][1] < std::cos(kFallenTilt);
    r.peakKb = peakRssKb();
    for (btRigidBody* body : dominoes) {
        world.removeRigidBody(body);
        delete body;
    }
    world.removeRigidBody(&floor);
    return r;
}

// Runs one scene in a child process and prints its line.
void report(const char* name, int n, Result (*run)(int))
{
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        Result r = run(n);
        std::printf("%-7s N=%5d  steps=%6ld  wall=%7.2f s  steps/s=%8.1f  fallen=%d/%d  peak RSS=%6.1f MB\n", name, n,
                    r.steps, r.seconds, r.steps / r.seconds, r.fallen, n, r.peakKb / 1024.0);
        std::fflush(stdout);
        std::_Exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {1000, 4096};
    for (int n : sizes) {
        if (n < 2) continue;
        const char* only = std::getenv("NEWTON_BENCH_ONLY");
        if (!only || std::strcmp(only, "bullet") != 0) report("layer", n, runLayer);
        if (!only || std::strcmp(only, "layer") != 0) report("bullet", n, runBullet);
    }
    return 0;
}
