// Domino chain benchmark: N of the game's dominoes (2.51 x 5.01 x 1), 3 units
// apart, the first one pushed, simulated in steps of 0.0125 s until the last one
// falls. Two scenes:
//   row         a straight row on a static floor (one tree-collision face);
//   serpentine  rows joined by half-circle turns, as a level lays them out, on a
//               level floor of triangles made through the physics driver's
//               triangle-mesh volume (the way a level's floor reaches physics).
//   resting    rows of 64 side by side on one floor, as a level's quiet part: only
//               the first row is pushed, and it is set up and pushed again each
//               time its last domino falls (20 times); the other rows rest.
//               Steps/s at N=4096 against N=64 (the moving row alone) is what a
//               sleeping domino costs.
// Each scene runs through the Newton-style layer and, for comparison (not the
// resting scene), built directly on Bullet. Every run happens in a child process so that its peak
// memory is its own.
//
// Steps per second are measured over windows of 100 steps: the slowest window,
// the median window and the mean over whole windows, in wall-clock time and in
// the process's processor time (which other programs on a busy machine do not
// inflate). The 1-minute load average is printed beside each line; pin the
// program to one core with taskset for comparable figures.
//
// Usage, from the optimised build without sanitizers that scripts/build makes:
//   bash scripts/build && taskset -c 2 build/release/bench/newton_domino_bench [N ...]   (default: 1000 4096)
// NEWTON_BENCH_SCENE=row, =serpentine or =resting runs one scene only (the resting
// scene runs N=64 and N=4096 unless sizes are given).
// NEWTON_BENCH_ONLY=layer or =bullet runs one side only.
// NEWTON_BENCH_STEPS=k stops after k steps (for profiling a part of the run).
// NEWTON_BENCH_STILL=1 pushes nothing, runs 10 simulated seconds through the
// layer, and reports how many dominoes moved and how many are not asleep.
// NEWTON_BENCH_WINDOWS=1 prints every window with the number of awake bodies.
// "fallen" counts the dominoes tilted past 0.5 rad when the last one got there;
// the one before the last may still be on its way down at that moment (the first
// one standing is printed below the line, and so is the number of dominoes that
// fell through the floor). "front"
// is the speed of the wave along the dominoes' path, in units per simulated second.
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>
#include <btBulletDynamicsCommon.h>

#include "Newton.h"
#ifdef NEWTON_BENCH_LEVEL_FLOOR
#include "CZelPNewtonPolyVolume.h"
#include "zelVFace.h"
#endif

namespace {

constexpr float kStep = 0.0125f;
constexpr float kGravity = 980.0f;
constexpr float kSpacing = 3.0f;
constexpr float kWidth = 2.51f, kHeight = 5.01f, kThickness = 1.0f;
constexpr float kMass = 0.8f;
constexpr float kFallenTilt = 0.5f;  // radians from the vertical
constexpr int kWindow = 100;         // steps per measured window
constexpr long kStillSteps = 800;    // 10 simulated seconds

enum class Scene {
    Row,
    Serpentine,
    Resting
};

const char* sceneName(Scene s)
{
    return s == Scene::Row ? "row" : s == Scene::Serpentine ? "serpentine" : "resting";
}

// ---- Layout -------------------------------------------------------------------------

// The straight row runs along the diagonal of the xz plane so that a row of 4096
// dominoes (12285 units long) stays inside the world's +-5000.
const float kDiagonal[2] = {float(M_SQRT1_2), float(M_SQRT1_2)};
constexpr float kRowFloorHalfWidth = 10.0f;

// The serpentine: straight rows of 64 dominoes joined by half circles of radius 8.
constexpr float kSerpentineRow = 63 * kSpacing;
constexpr float kTurnRadius = 8.0f;
constexpr float kFloorMargin = 20.0f;
constexpr float kFloorCell = 50.0f;  // the level mesh is a grid of squares of two triangles

// The resting scene: rows of kRestingRow along x, kRestingGap apart, the first one
// pushed kRestingRuns times over.
constexpr int kRestingRow = 64;
constexpr float kRestingGap = 8.0f;
constexpr int kRestingRuns = 20;

// A domino's foot position on the floor and its direction of travel.
struct Spot {
    float x, z;
    float dx, dz;
};

float pathLength(int n)
{
    return (n - 1) * kSpacing;
}

int serpentineRows(int n)
{
    float period = kSerpentineRow + float(M_PI) * kTurnRadius;
    return int(pathLength(n) / period) + 1;
}

// The serpentine is centred on the origin.
void serpentineOffset(int n, float* ox, float* oz)
{
    *ox = -kSerpentineRow / 2;
    *oz = -(serpentineRows(n) - 1) * kTurnRadius;
}

Spot spotOf(Scene scene, int i, int n)
{
    float s = i * kSpacing;
    if (scene == Scene::Resting) return {(i % kRestingRow) * kSpacing, (i / kRestingRow) * kRestingGap, 1, 0};
    if (scene == Scene::Row) {
        float along = s - pathLength(n) / 2;
        return {kDiagonal[0] * along, kDiagonal[1] * along, kDiagonal[0], kDiagonal[1]};
    }
    const float period = kSerpentineRow + float(M_PI) * kTurnRadius;
    const int row = int(s / period);
    const float u = s - row * period;
    const bool forward = row % 2 == 0;
    const float z0 = row * 2 * kTurnRadius;
    float ox, oz;
    serpentineOffset(n, &ox, &oz);
    Spot p;
    if (u <= kSerpentineRow) {
        p = {forward ? u : kSerpentineRow - u, z0, forward ? 1.0f : -1.0f, 0};
    } else {
        float angle = (u - kSerpentineRow) / kTurnRadius;
        float sx = std::sin(angle), cz = std::cos(angle);
        p = forward ? Spot{kSerpentineRow + kTurnRadius * sx, z0 + kTurnRadius - kTurnRadius * cz, cz, sx}
                    : Spot{-kTurnRadius * sx, z0 + kTurnRadius - kTurnRadius * cz, -cz, sx};
    }
    p.x += ox;
    p.z += oz;
    return p;
}

// Rows: local x across the path, y up, z (the thickness) along the path.
void dominoMatrix(Scene scene, int i, int n, float* m)
{
    Spot p = spotOf(scene, i, n);
    float rows[16] = {p.dz, 0, -p.dx, 0, 0, 1, 0, 0, p.dx, 0, p.dz, 0, p.x, kHeight / 2, p.z, 1};
    std::memcpy(m, rows, sizeof rows);
}

// Where the first domino is pushed: above its centre, forward along the path.
void pushOf(Scene scene, int n, float* at, float* dv)
{
    Spot p = spotOf(scene, 0, n);
    at[0] = p.x;
    at[1] = kHeight / 2 + 1.67f;
    at[2] = p.z;
    dv[0] = 70 * p.dx;
    dv[1] = 0;
    dv[2] = 70 * p.dz;
}

// The row's floor: one strip under the row, as four corners.
void rowFloorCorners(int n, float* corners)
{
    float half = pathLength(n) / 2 + 20;
    const float side[2] = {kDiagonal[1], -kDiagonal[0]};
    const float signs[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (int k = 0; k < 4; ++k) {
        corners[k * 3 + 0] = kDiagonal[0] * half * signs[k][0] + side[0] * kRowFloorHalfWidth * signs[k][1];
        corners[k * 3 + 1] = 0;
        corners[k * 3 + 2] = kDiagonal[1] * half * signs[k][0] + side[1] * kRowFloorHalfWidth * signs[k][1];
    }
}

// The resting scene's floor: a rectangle under every row, as four corners
// (wound like the row's); its size does not depend on how many rows there are.
void restingFloorCorners(float* corners)
{
    const float x0 = -20, x1 = (kRestingRow - 1) * kSpacing + 20;
    const float z0 = -20, z1 = (4096 / kRestingRow) * kRestingGap + 20;
    const float c[12] = {x0, 0, z0, x0, 0, z1, x1, 0, z1, x1, 0, z0};
    std::memcpy(corners, c, sizeof c);
}

// The serpentine's level floor: triangles over a grid of squares covering the
// layout, wound counter-clockwise seen from above (normals up).
std::vector<btVector3> serpentineFloorTriangles(int n)
{
    float ox, oz;
    serpentineOffset(n, &ox, &oz);
    const float x0 = ox - kTurnRadius - kFloorMargin, x1 = ox + kSerpentineRow + kTurnRadius + kFloorMargin;
    const float z0 = oz - kFloorMargin, z1 = oz + (serpentineRows(n) - 1) * 2 * kTurnRadius + kFloorMargin;
    const int cx = int(std::ceil((x1 - x0) / kFloorCell)), cz = int(std::ceil((z1 - z0) / kFloorCell));
    std::vector<btVector3> corners;
    for (int i = 0; i < cx; ++i) {
        for (int k = 0; k < cz; ++k) {
            btVector3 a(x0 + i * kFloorCell, 0, z0 + k * kFloorCell);
            btVector3 b = a + btVector3(0, 0, kFloorCell), c = a + btVector3(kFloorCell, 0, kFloorCell);
            btVector3 d = a + btVector3(kFloorCell, 0, 0);
            for (const btVector3& v : {a, b, c, a, c, d}) corners.push_back(v);
        }
    }
    return corners;
}

// ---- Measuring ----------------------------------------------------------------------

struct Result {
    long steps = 0;
    int fallen = 0;
    int firstStanding = -1;  // the first domino not tilted at the end, if any
    int below = 0;           // dominoes whose centre ended below the floor (fell through)
    int moved = 0;           // still runs: dominoes whose placement changed at all
    int awake = 0;           // still runs: dominoes not asleep at the end
    long peakKb = 0;
    std::vector<double> windows;     // wall-clock seconds per window of kWindow steps
    std::vector<double> cpuWindows;  // the process's processor seconds per window
    std::vector<int> awakeInWindow;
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

double loadAverage()
{
    double load = -1;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = -1;
        std::fclose(f);
    }
    return load;
}

bool still()
{
    return std::getenv("NEWTON_BENCH_STILL") != nullptr;
}
bool printWindows()
{
    return std::getenv("NEWTON_BENCH_WINDOWS") != nullptr;
}

long stepLimit(int n)
{
    if (still()) return kStillSteps;
    if (const char* s = std::getenv("NEWTON_BENCH_STEPS")) return std::atol(s);
    return long(n) * 40 + 2000 + kRestingRuns * kRestingRow * 40;
}

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Runs `step` until `done` or the limit, timing every window of kWindow steps.
template <class Step, class Done, class Awake>
void runSteps(Result& r, long limit, Step step, Done done, Awake awake)
{
    using Clock = std::chrono::steady_clock;
    auto windowStart = Clock::now();
    double cpuStart = cpuSeconds();
    int awakeMax = 0;
    while (r.steps < limit) {
        step();
        ++r.steps;
        if (r.steps % kWindow == 0) {
            auto now = Clock::now();
            r.windows.push_back(std::chrono::duration<double>(now - windowStart).count());
            r.cpuWindows.push_back(cpuSeconds() - cpuStart);
        }
        // The awake count is not part of a window.
        if (printWindows()) awakeMax = std::max(awakeMax, awake());
        if (r.steps % kWindow == 0) {
            r.awakeInWindow.push_back(awakeMax);
            awakeMax = 0;
            windowStart = Clock::now();
            cpuStart = cpuSeconds();
        }
        if (!still() && done()) break;
    }
}

// ---- Through the layer --------------------------------------------------------------

void gravity(const NewtonBody* body)
{
    float f[3] = {0, -kMass * kGravity, 0};
    NewtonBodySetForce(body, f);
}

int keepPair(const NewtonMaterial*, const NewtonBody*, const NewtonBody*)
{
    return 1;
}

// Reads what the game's contact callback reads.
int keepContact(const NewtonMaterial* material, const NewtonContact* contact)
{
    float p[3], nrm[3];
    NewtonMaterialGetContactPositionAndNormal(material, p, nrm);
    volatile float speed = NewtonMaterialGetContactNormalSpeed(material, contact);
    (void)speed;
    return 1;
}

// What the game does with a moved body's placement: copies it out.
void keepTransform(const NewtonBody* body, const float* matrix)
{
    auto* store = static_cast<float*>(NewtonBodyGetUserData(body));
    std::memcpy(store, matrix, 16 * sizeof(float));
}

// The row's floor, one tree face plus the deep face, as the driver builds it for a flat level.
NewtonCollision* rowFloor(NewtonWorld* world, Scene scene, int n)
{
    NewtonCollision* tree = NewtonCreateTreeCollision(world, nullptr);
    NewtonTreeCollisionBeginBuild(tree);
    float corners[12];
    if (scene == Scene::Resting)
        restingFloorCorners(corners);
    else
        rowFloorCorners(n, corners);
    NewtonTreeCollisionAddFace(tree, 4, corners, 12, 1);
    float deep[12] = {10, -9999, -10, -10, -9999, -10, -5, -4999, 10, 5, -4999, 10};
    NewtonTreeCollisionAddFace(tree, 4, deep, 12, 1);
    NewtonTreeCollisionEndBuild(tree, 1);
    return tree;
}

// The serpentine's floor through the driver's triangle-mesh volume, from video faces.
NewtonCollision* levelFloor(NewtonWorld* world, int n)
{
#ifndef NEWTON_BENCH_LEVEL_FLOOR
    return nullptr;
#else
    std::vector<btVector3> corners = serpentineFloorTriangles(n);
    T_ZELArray<CZelVFace*> faces;
    for (std::size_t t = 0; t + 2 < corners.size(); t += 3) {
        VTriple v[3];
        for (int k = 0; k < 3; ++k) v[k] = {corners[t + k].x(), corners[t + k].y(), corners[t + k].z()};
        faces.Add(new CZelVFace(3, v, 0, nullptr, 1, 0, nullptr));
    }
    CZelPNewtonPolyVolume volume(world, faces, nullptr);
    for (ZELDWORD i = 0; i < faces.GetSize(); ++i) faces[i]->Release();
    return volume.CreateCollision();
#endif
}

Result runLayer(Scene scene, int n)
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

    NewtonCollision* tree = scene == Scene::Serpentine ? levelFloor(world, n) : rowFloor(world, scene, n);
    if (!tree) std::exit(1);
    NewtonBody* floor = NewtonCreateBody(world, tree);
    NewtonReleaseCollision(world, tree);
    NewtonBodySetMaterialGroupID(floor, group);

    std::vector<NewtonBody*> dominoes;
    std::vector<float> placements(std::size_t(n) * 16);
    std::vector<float> start(std::size_t(n) * 16);
    float scale[16] = {kWidth, 0, 0, 0, 0, kHeight, 0, 0, 0, 0, kThickness, 0, 0, 0, 0, 1};
    for (int i = 0; i < n; ++i) {
        NewtonCollision* unit = NewtonCreateBox(world, 1, 1, 1, nullptr);
        NewtonCollision* hull = NewtonCreateConvexHullModifier(world, unit);
        NewtonReleaseCollision(world, unit);
        NewtonConvexHullModifierSetMatrix(hull, scale);
        NewtonBody* d = NewtonCreateBody(world, hull);
        NewtonReleaseCollision(world, hull);
        float* m = &start[std::size_t(i) * 16];
        dominoMatrix(scene, i, n, m);
        NewtonBodySetMatrix(d, m);
        NewtonBodySetMassMatrix(d, kMass, kWidth, kHeight, kThickness);
        NewtonBodySetMaterialGroupID(d, group);
        NewtonBodySetUserData(d, &placements[std::size_t(i) * 16]);
        NewtonBodySetForceAndTorqueCallback(d, gravity);
        NewtonBodySetTransformCallback(d, keepTransform);
        NewtonWorldFreezeBody(world, d);
        dominoes.push_back(d);
    }
    // Placements as the layer holds them, to tell later whether anything moved.
    for (int i = 0; i < n; ++i) NewtonBodyGetMatrix(dominoes[i], &start[std::size_t(i) * 16]);
    if (!still()) {
        float at[3], dv[3];
        pushOf(scene, n, at, dv);
        NewtonAddBodyImpulse(dominoes[0], dv, at);
    }

    auto tilted = [](const NewtonBody* d) {
        float m[16];
        NewtonBodyGetMatrix(d, m);
        return m[5] < std::cos(kFallenTilt);
    };
    auto awake = [&] {
        int count = 0;
        for (NewtonBody* d : dominoes) count += !NewtonBodyGetSleepingState(d);
        return count;
    };
    // The resting scene: once the pushed row is down, it is stood up again and pushed anew.
    const int last = scene == Scene::Resting ? std::min(n, kRestingRow) - 1 : n - 1;
    int runs = 0;
    auto done = [&] {
        if (!tilted(dominoes[last])) return false;
        if (scene != Scene::Resting || ++runs == kRestingRuns) return true;
        for (int i = 0; i <= last; ++i) {
            NewtonBodySetMatrix(dominoes[i], &start[std::size_t(i) * 16]);
            NewtonWorldFreezeBody(world, dominoes[i]);
        }
        float at[3], dv[3];
        pushOf(scene, n, at, dv);
        NewtonAddBodyImpulse(dominoes[0], dv, at);
        return false;
    };
    runSteps(
        r, stepLimit(n), [&] { NewtonUpdate(world, kStep); }, done, awake);
    for (int i = 0; i < n; ++i) {
        r.fallen += tilted(dominoes[i]);
        if (r.firstStanding < 0 && !tilted(dominoes[i])) r.firstStanding = i;
        float m[16];
        NewtonBodyGetMatrix(dominoes[i], m);
        r.below += m[13] < 0;
        // The resting scene counts only the rows that were never pushed.
        if (i > last || scene != Scene::Resting) r.moved += std::memcmp(m, &start[std::size_t(i) * 16], sizeof m) != 0;
    }
    r.awake = awake();
    r.peakKb = peakRssKb();
    NewtonDestroy(world);
    return r;
}

// ---- Directly on Bullet -------------------------------------------------------------

Result runBullet(Scene scene, int n)
{
    Result r;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0, -kGravity, 0));
    world.getSolverInfo().m_numIterations = 20;

    // The row stands on a static box: on Bullet's own triangle mesh the standing
    // dominoes rock and fall over on their own (the layer's tree collision exists
    // to avoid that). The serpentine's floor is the same triangles as the layer's,
    // in Bullet's triangle mesh. Floors are marked asleep, as the layer marks its
    // static bodies, so resting dominoes are not collided with them every step.
    std::unique_ptr<btCollisionShape> floorShape;
    std::unique_ptr<btTriangleMesh> mesh;
    btTransform floorPlace = btTransform::getIdentity();
    if (scene == Scene::Row) {
        floorShape = std::make_unique<btBoxShape>(btVector3(pathLength(n) / 2 + 20, 1, kRowFloorHalfWidth));
        const btVector3 side(kDiagonal[1], 0, -kDiagonal[0]);
        btMatrix3x3 basis(kDiagonal[0], 0, side.x(), 0, 1, 0, kDiagonal[1], 0, side.z());
        floorPlace = btTransform(basis, btVector3(0, -1, 0));
    } else {
        mesh = std::make_unique<btTriangleMesh>();
        std::vector<btVector3> corners = serpentineFloorTriangles(n);
        for (std::size_t t = 0; t + 2 < corners.size(); t += 3)
            mesh->addTriangle(corners[t], corners[t + 1], corners[t + 2]);
        floorShape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
    }
    btRigidBody floor(0, nullptr, floorShape.get());
    floor.setWorldTransform(floorPlace);
    floor.setFriction(std::sqrt(0.8f));
    floor.setRestitution(std::sqrt(0.5f));
    world.addRigidBody(&floor);
    floor.forceActivationState(ISLAND_SLEEPING);

    btBoxShape box(btVector3(kWidth / 2, kHeight / 2, kThickness / 2));
    std::vector<btRigidBody*> dominoes;
    for (int i = 0; i < n; ++i) {
        float m[16];
        dominoMatrix(scene, i, n, m);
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
    // The same push: a velocity change of 70 along the path at the raised point.
    {
        btRigidBody* first = dominoes[0];
        float at[3], dv[3];
        pushOf(scene, n, at, dv);
        btVector3 nrm = btVector3(dv[0], dv[1], dv[2]).normalized();
        btVector3 rel = btVector3(at[0], at[1], at[2]) - first->getCenterOfMassPosition();
        btScalar k = first->getInvMass() + nrm.dot((first->getInvInertiaTensorWorld() * rel.cross(nrm)).cross(rel));
        first->activate(true);
        first->applyImpulse(nrm * (70 / k), rel);
    }

    auto tilted = [](const btRigidBody* d) { return d->getWorldTransform().getBasis()[1][1] < std::cos(kFallenTilt); };
    auto awake = [&] {
        int count = 0;
        for (btRigidBody* d : dominoes) count += d->isActive();
        return count;
    };
    runSteps(
        r, stepLimit(n), [&] { world.stepSimulation(kStep, 0, kStep); }, [&] { return tilted(dominoes[n - 1]); },
        awake);
    for (int i = 0; i < n; ++i) {
        r.fallen += tilted(dominoes[i]);
        if (r.firstStanding < 0 && !tilted(dominoes[i])) r.firstStanding = i;
        r.below += dominoes[i]->getWorldTransform().getOrigin().y() < 0;
    }
    r.peakKb = peakRssKb();
    for (btRigidBody* body : dominoes) {
        world.removeRigidBody(body);
        delete body;
    }
    world.removeRigidBody(&floor);
    return r;
}

// ---- Report -------------------------------------------------------------------------

// Runs one scene in a child process (unless NEWTON_BENCH_INPROCESS is set, for
// memory profilers that do not follow children) and prints its line.
// With ZEL_BENCH_CSV set to a file name, each measured run also appends one row there (the header
// first when the file is new), so a machine's figures can be kept beside the benchmark.
void writeCsvRow(const char* side, Scene scene, int n, const Result& r, const double* wall, const double* cpu,
                 double load)
{
    const char* path = std::getenv("ZEL_BENCH_CSV");
    if (!path || !*path) return;
    FILE* f = std::fopen(path, "a");
    if (!f) return;
    std::fseek(f, 0, SEEK_END);
    if (std::ftell(f) == 0)
        std::fprintf(f, "benchmark,side,scene,n,steps,min_steps_per_s,median_steps_per_s,mean_steps_per_s,"
                        "cpu_min,cpu_median,cpu_mean,fallen,peak_rss_mb,load\n");
    std::fprintf(f, "domino_chain,%s,%s,%d,%ld,%.1f,%.1f,%.1f,%.1f,%.1f,%.1f,%d,%.1f,%.1f\n", side, sceneName(scene), n,
                 r.steps, wall[0], wall[1], wall[2], cpu[0], cpu[1], cpu[2], r.fallen, r.peakKb / 1024.0, load);
    std::fclose(f);
}

void report(const char* side, Scene scene, int n, Result (*run)(Scene, int))
{
    std::fflush(stdout);
    const double loadBefore = loadAverage();
    const bool inProcess = std::getenv("NEWTON_BENCH_INPROCESS") != nullptr;
    pid_t child = inProcess ? 0 : fork();
    auto finish = [inProcess] {
        std::fflush(stdout);
        if (!inProcess) std::_Exit(0);
    };
    if (child == 0) {
        Result r = run(scene, n);
        const double load = std::max(loadBefore, loadAverage());
        if (still()) {
            std::printf("%-6s %-10s N=%5d  still: steps=%ld  moved=%d  awake=%d  peak RSS=%6.1f MB  load=%.1f\n", side,
                        sceneName(scene), n, r.steps, r.moved, r.awake, r.peakKb / 1024.0, load);
            finish();
            return;
        }
        // Slowest window, median window, and the mean over whole windows.
        auto figures = [](const std::vector<double>& windows, double* f) {
            std::vector<double> rates;
            double total = 0;
            for (double w : windows) {
                rates.push_back(kWindow / w);
                total += w;
            }
            std::sort(rates.begin(), rates.end());
            f[0] = rates.empty() ? 0 : rates.front();
            f[1] = rates.empty() ? 0 : rates[rates.size() / 2];
            f[2] = total > 0 ? kWindow * windows.size() / total : 0;
        };
        double wall[3], cpu[3];
        figures(r.windows, wall);
        figures(r.cpuWindows, cpu);
        const double path =
            scene == Scene::Resting ? kRestingRuns * pathLength(std::min(n, kRestingRow)) : pathLength(n);
        const double front = r.steps > 0 ? path / (r.steps * kStep) : 0;
        std::printf("%-6s %-10s N=%5d  steps=%6ld  steps/s min=%7.1f median=%7.1f mean=%7.1f  "
                    "(processor time: %7.1f %7.1f %7.1f)  front=%5.1f u/s  fallen=%d/%d  peak RSS=%6.1f MB  "
                    "load=%.1f\n",
                    side, sceneName(scene), n, r.steps, wall[0], wall[1], wall[2], cpu[0], cpu[1], cpu[2], front,
                    r.fallen, n, r.peakKb / 1024.0, load);
        writeCsvRow(side, scene, n, r, wall, cpu, load);
        if (r.firstStanding >= 0) std::printf("  first domino standing: %d\n", r.firstStanding);
        if (r.below > 0) std::printf("  dominoes below the floor: %d\n", r.below);
        if (scene == Scene::Resting) std::printf("  resting dominoes moved: %d\n", r.moved);
        if (printWindows()) {
            for (std::size_t w = 0; w < r.windows.size(); ++w)
                std::printf("  window %4zu  %7.1f steps/s  (processor %7.1f)  awake %d\n", w, kWindow / r.windows[w],
                            kWindow / r.cpuWindows[w], r.awakeInWindow[w]);
        }
        finish();
        return;
    }
    int status = 0;
    waitpid(child, &status, 0);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    const bool sized = !sizes.empty();
    if (sizes.empty()) sizes = {1000, 4096};
    const char* only = std::getenv("NEWTON_BENCH_ONLY");
    const char* sceneOnly = std::getenv("NEWTON_BENCH_SCENE");
    for (Scene scene : {Scene::Row, Scene::Serpentine, Scene::Resting}) {
        if (sceneOnly && std::strcmp(sceneOnly, sceneName(scene)) != 0) continue;
#ifndef NEWTON_BENCH_LEVEL_FLOOR
        // Built without the physics driver: no level floor.
        if (scene == Scene::Serpentine) continue;
#endif
        // The resting scene compares a level of 4096 with its moving row alone,
        // unless sizes are given (NEWTON_BENCH_SCENE=resting ... 64, for one of them).
        const std::vector<int> resting = sized ? sizes : std::vector<int>{kRestingRow, 4096};
        for (int n : scene == Scene::Resting ? resting : sizes) {
            if (n < 2) continue;
            if (!only || std::strcmp(only, "bullet") != 0) report("layer", scene, n, runLayer);
            if (still() || scene == Scene::Resting) continue;
            if (!only || std::strcmp(only, "layer") != 0) report("bullet", scene, n, runBullet);
        }
    }
    return 0;
}
