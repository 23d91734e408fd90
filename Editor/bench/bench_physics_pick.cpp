// Hover picking in the physics dialog's view: an immobile terrain of 50,000 faces, 20 colliders
// and 10 joints; each mouse move picks every pickable volume, finds the hovered face and updates
// the status texts, and draws the panes into the headless context. Against it, in the same run,
// the video engine's own ray pick through the terrain model's octree for the same rays. Prints the
// mean and the worst per move of each and their ratio.
//   build/bench/bench/editor_bench_physics_pick [rounds]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "CEditorPhysicsViewport.h"
#include "CScriptedEditorUi.h"
#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxPJoint.h"
#include "TxVolume.h"
#include "TxWorldObject.h"
#include "bench_timing.h"
#include "levelfile/level_file_fixture.h"
#include "zelBenchReport.h"
#include "zelVFindPoly.h"

namespace
{
// The grid is 250 x 100 cells of 0.2, so the terrain spans x 0 to 50 and z 0 to 20 and has 2 x 250
// x 100 = 50,000 triangles.
constexpr int kColumns = 250; // quads across; 2 faces each
constexpr int kRows = 100;
constexpr float kCell = 0.2f;
constexpr int kColliders = 20;
constexpr int kJoints = 10;
constexpr int kMoves = 400;
constexpr int kDefaultRounds = 8;
// Far above the terrain's highest vertex (0.4), so a ray going down starts over the surface; the
// engine's segment ends as far below zero.
constexpr float kEyeHeight = 50.0f;

// The view with its rays given: straight down over the next point of the list.
class RayView : public editor::CEditorPhysicsViewport
{
public:
    // The mouse x serves as an index into points and the y is ignored, so the caller chooses the
    // ray by the x it sends. The modulo wraps a large x, but points must not be empty, or it
    // divides by zero. Only x and z of a point count.
    bool GetPickRay(int x, int, VTriple& origin, VTriple& direction) override
    {
        const VTriple& at = points[static_cast<std::size_t>(x) % points.size()];
        origin = VTriple{at.x, kEyeHeight, at.z};
        direction = VTriple{0, -1, 0};
        return true;
    }
    std::vector<VTriple> points;
};

// Builds the height field as one indexed triangle list and adds it to the set. The local reference
// is released after the hand-over, so the returned pointer is borrowed and relies on the set
// keeping the object.
CTxWorldObject* AddTerrain(CTxBasicDominoSet& set, std::mt19937& random)
{
    CTxVideoModule* video = TumbleMgr_GetVideoModule();
    auto* object = new CTxWorldObject();
    object->SetName("Terrain");
    void* model = video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr);
    std::uniform_real_distribution<float> height(0.0f, 0.4f);
    std::vector<TXVtx3> vertices;
    // Both bounds are inclusive because n cells need n + 1 vertices along a side: 101 rows of 251
    // make 25,351 vertices.
    for (int r = 0; r <= kRows; ++r)
        for (int c = 0; c <= kColumns; ++c)
            vertices.push_back(TXVtx3{{c * kCell, height(random), r * kCell}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}});
    std::vector<unsigned short> indices;
    // Row-major vertex number, matching the push order above. The indices are 16 bits wide, so a
    // larger grid must stay within 65,536 vertices or the cast wraps.
    const auto at = [](int r, int c) { return static_cast<unsigned short>(r * (kColumns + 1) + c); };
    // Two triangles per cell share the diagonal from (r + 1, c) to (r, c + 1); cell (0, 0) gives
    // 0, 251, 1 and 1, 251, 252.
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            for (unsigned short i :
                 {at(r, c), at(r + 1, c), at(r, c + 1), at(r, c + 1), at(r + 1, c), at(r + 1, c + 1)})
                indices.push_back(i);
    video->gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, static_cast<int>(vertices.size()), vertices.data(),
                                   static_cast<int>(indices.size()), indices.data(), "Terrain", nullptr);
    object->SetModel(static_cast<CZelVModel*>(model), 1);
    object->SetPhysicsBodyType(TX_BODY_IMMOBILE, 0);
    set.AddWorldObject(object, 0);
    object->Release();
    return object;
}

CTxWorldObject* AddBall(CTxBasicDominoSet& set, int i)
{
    auto* object = new CTxWorldObject();
    object->SetName(("Ball" + std::to_string(i)).c_str());
    // The translation sits in elements 12 to 14. Ball 0 is at x 2 and ball 9 at x 42.5, all at z
    // 40, well outside the terrain's z range of 0 to 20.
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2.0f + 4.5f * static_cast<float>(i), 3, 40, 1};
    object->SetMatrix(m, 0);
    object->SetPhysicsBodyType(TX_BODY_INTERACTIVE, 0);
    set.AddWorldObject(object, 0);
    object->Release();
    return object;
}
} // namespace

int main(int argc, char** argv)
{
    // A non-numeric or non-positive argument becomes one round, which keeps the means from being
    // taken over nothing.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRounds;
    // Installed before the inner scope and removed after it, so the model and view are both
    // created and destroyed while the interface is in place.
    editor::SetEditorUi(std::make_unique<editor::CScriptedEditorUi>());
    {
        HeadlessVideo headless;
        TumbleMgr_Init();
        auto* set = new CTxBasicDominoSet();
        // The fixed seed repeats the same terrain and rays from run to run. The heights are drawn
        // first from this shared generator, so changing the grid size also changes the ray points.
        std::mt19937 random(117);
        CTxWorldObject* terrain = AddTerrain(*set, random);
        // The terrain takes index 0, so ball i is found at index i + 1, which the joint loop
        // depends on.
        std::vector<CTxWorldObject*> objects{terrain};
        for (int i = 0; i < kJoints; ++i)
            objects.push_back(AddBall(*set, i));

        editor::CPhysicsDialogModel model;
        model.SetObjects(set, objects);
        model.SetInitialSelection("Terrain");
        model.Initialize();
        // Two colliders on each ball (beside the terrain, whose face volume is then what the rays
        // meet), a hinge from the terrain to each ball.
        for (int i = 0; i < kColliders; ++i)
        {
            // The selection decides which object gets the collider. The modulo goes round the
            // balls twice, boxes first and spheres second: i = 13 puts a sphere on Ball3.
            model.SetSelectedObjectName("Ball" + std::to_string(i % kJoints));
            model.AddCollider(i < kJoints ? editor::CPhysicsDialogModel::ECollider::Box
                                          : editor::CPhysicsDialogModel::ECollider::Sphere);
        }
        for (int i = 0; i < kJoints; ++i)
            model.AddNewJoint(new CTxPHingeJoint(terrain, objects[static_cast<std::size_t>(i + 1)],
                                                 VTriple{1.0f + 4.5f * static_cast<float>(i), 2, 30},
                                                 VTriple{0, 1, 0}));
        // The collider loop leaves Ball9 selected, so the terrain is selected again before the
        // view is measured.
        model.SetSelectedObjectName("Terrain");

        RayView view;
        view.SetDialog(&model, nullptr);
        std::uniform_real_distribution<float> x(0.0f, kColumns * kCell), z(0.0f, kRows * kCell);
        // Braces evaluate their elements left to right, so x is always drawn before z and the
        // sequence of points stays fixed.
        for (int i = 0; i < kMoves; ++i)
            view.points.push_back(VTriple{x(random), 0, z(random)});

        CZelVContext* context = headless.context;
        // Both totals run over all rounds and are printed at the end, showing whether the two
        // picks met the surface equally often; one hit per move would give 400 x 8 = 3,200 by
        // default.
        std::size_t viewHits = 0;
        std::size_t engineHits = 0;
        editor_bench::Timing view_ms;
        editor_bench::Timing engine_ms;
        // The terrain's own matrix is never set here, so its vertices are handed to the engine's
        // pick untransformed.
        float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        for (int round = 0; round < rounds; ++round)
        {
            // Each sample is a round's time divided by its 400 moves, so the worst figure is the
            // slowest round's average and not the slowest single move.
            view_ms.ms.push_back(editor_bench::TimeMs([&] {
                                     for (int i = 0; i < kMoves; ++i)
                                     {
                                         // Passing i as x lets GetPickRay choose point i; the
                                         // changing y has no effect on the ray.
                                         view.OnMouseMove(0, i, round + 1);
                                         view.RenderPane(context, view.GetActiveCamera());
                                         viewHits += view.GetHoverFace() != nullptr ? 1 : 0;
                                     }
                                 }) /
                                 kMoves);
            // Timed straight after the view within the same round, so a change in machine load
            // tends to touch both figures.
            engine_ms.ms.push_back(editor_bench::TimeMs([&] {
                                       for (const VTriple& at : view.points)
                                       {
                                           // The same x, z and starting height as the view's ray,
                                           // but given as a segment with an end point instead of a
                                           // direction.
                                           VTriple start{at.x, kEyeHeight, at.z};
                                           VTriple end{at.x, -kEyeHeight, at.z};
                                           ZelFindPolyResult result;
                                           engineHits += TumbleMgr_GetVideoModule()->gfxFindClosestPolygon(
                                               terrain->GetModel(), identity, start, end, "Terrain", result, 0);
                                       }
                                   }) /
                                   kMoves);
        }
        // The floor of 1e-9 keeps the ratio finite if the engine's mean comes out as zero.
        zelBenchPrintf("physics view hover, %d faces + %d colliders + %d joints: %.4f ms per move (worst round %.4f "
                       "ms); engine octree ray pick: %.4f ms (worst round %.4f ms); ratio %.2f x (faces hit: view %zu, "
                       "engine %zu)\n",
                       2 * kColumns * kRows, kColliders, kJoints, view_ms.Mean(), view_ms.Worst(), engine_ms.Mean(),
                       engine_ms.Worst(), view_ms.Mean() / std::max(engine_ms.Mean(), 1e-9), viewHits, engineHits);
        // Detaches the view while the model still exists and before the set's reference is given
        // up.
        view.SetDialog(nullptr, nullptr);
        set->Release();
        TumbleMgr_Destroy();
    }
    editor::SetEditorUi(nullptr);
    return 0;
}
