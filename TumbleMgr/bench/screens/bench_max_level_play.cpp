// Frame time of main play on a level at the domino cap, against the OpenGL driver's bare draw of
// the same boxes, in the same run, at 1024 x 768:
//   (a) the game: 4,096 standing dominoes (64 rows of 64) on a table, eight toys in the toy box,
//       the cursor held over the field (the hovered domino's highlight), the main play screen's
//       Action (the level's step, the camera, the interface) and its Render (the level, the
//       highlights, the toy box, the heads-up display);
//   (b) the baseline: one domino-sized box model with the level's domino material queued 4,096
//       times through the driver, each with its own model-view matrix (the same places, the same
//       camera), and nothing else;
//   (c) the same boxes in one display list, for reference;
//   (d) main play's drawing of the level alone (RenderDominoSet with the same camera), for reference.
// The four take turns in blocks of 50 frames; each frame ends by reading one pixel back. Reported
// are the median, the 99th percentile, the mean and the slowest block's mean, the frames per
// second, the ratio of the medians (a) / (b) (aim: 1.3x or better, 30 frames a second, p99 within
// 1.5x of the median), the mean of (a)'s Action and Render apart, and the peak resident size.
//
// With "anisotropic" after the frame count the settings ask for anisotropic filtering (which a
// software rasterizer leaves off unless asked), to show what it costs there.
//
// Run under an X server, from an optimised build without sanitizers, e.g.:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench/tumblemgr_bench_max_level_play [frames] [anisotropic]
#include <GL/gl.h>
#include <GL/glx.h>

#include <sys/resource.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "../TxBenchGLFrames.h"
#include "../TxBenchHost.h"
#include "TumbleMgr.h"
#include "TxDomino.h"
#include "TxDominoGeometry.h"
#include "TxDominoSet.h"
#include "TxMachine.h"
#include "TxMatrix.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "TxZelVideoModule.h"
#include "TxgMainPlayScreen.h"
#include "TxoToyBox.h"
#include "zelConfig.h"
#include "zelGameParams.h"
#include "zelVModel.h"
#include "zelVStateNode.h"

namespace
{

constexpr int kRows = 64;
constexpr int kColumns = 64;
constexpr int kDominoes = kRows * kColumns;
constexpr float kColumnSpacing = 4.0f;
constexpr float kRowSpacing = 8.0f;
constexpr float kTableMargin = 20.0f;
constexpr int kToys = 8;

void AddQuad(CTxVideoModule* video, void* model, const char* name, const VTriple corners[4])
{
    TXVtx3 v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = TXVtx3{{corners[i].x, corners[i].y, corners[i].z}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}};
    unsigned short quad[6] = {0, 2, 1, 1, 2, 3};
    video->gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, 4, v, 6, quad, name, nullptr);
}

// A toy: a small machine of count dominoes in a row, its own template group.
CTxMachineTemplate* MakeToy(const char* name, int count)
{
    auto* made = new CTxMachineTemplate(nullptr, name, nullptr, nullptr, nullptr, nullptr, nullptr);
    std::vector<float> matrices(std::size_t(16 * count));
    for (int i = 0; i < count; ++i)
    {
        MatIdentity(&matrices[std::size_t(16 * i)]);
        matrices[std::size_t(16 * i + 12)] = 3.0f * float(i);
    }
    T_ZELArray<CTxDomino*> dominoes;
    made->AddDominoes(ZELDWORD(count), matrices.data(), &dominoes, 1);
    CTxWorldObjectGroup* group = made->GetTemplateGroup(made->GetNewTemplateGroupID(1));
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = made->GetFirstObject(0xFFFFFFFFu, iterator); object != nullptr;
         object = made->GetNextObject(iterator))
        object->SetTemplateGroup(group, 1);
    return made;
}

double PeakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(kBlock, std::atoi(argv[1]) / kBlock * kBlock) : 300;
    if (!MakeGLContext())
        return 1;
    const std::filesystem::path docs =
        std::filesystem::temp_directory_path() / ("bench_max_level_play_" + std::to_string(getpid()));
    std::filesystem::create_directories(docs);
    const RemoveOnExit removeDocs{docs};
    setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
    setenv("XDG_CONFIG_HOME", docs.c_str(), 1);
    const bool anisotropic = argc > 2 && std::string(argv[2]) == "anisotropic";
    if (anisotropic)
    {
        zelSetDefaultUserPath("bench", "tumblix.ini");
        zelWriteUserConfigDWord("Graphics", "EnableAnisotropicFiltering", 1);
    }

    BenchGLVideo gl;
    CZelVOpenGLEngine* video = gl.engine;
    BenchGame bench(video, kWidth, kHeight);
    BenchHost& host = bench.host;
    CTxZelVideoModule* bridge = bench.bridge;
    host.HoldCursor(kWidth / 2, kHeight / 2);

    // The level: a table under a 64 x 64 field of standing dominoes, the toys, a checkpoint behind
    // the field looking along it.
    auto* level = new CDominoSet();
    level->SetName("Bench");
    void* table = bridge->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr);
    const float farX = float(kColumns - 1) * kColumnSpacing + kTableMargin;
    const float farZ = float(kRows - 1) * kRowSpacing + kTableMargin;
    const VTriple top[4] = {
        {-kTableMargin, 0, -kTableMargin}, {farX, 0, -kTableMargin}, {-kTableMargin, 0, farZ}, {farX, 0, farZ}};
    AddQuad(bridge, table, "Table", top);
    level->SetModel(static_cast<CZelVModel*>(table), 1);
    std::vector<float> matrices(std::size_t(kDominoes) * 16);
    for (int n = 0; n < kDominoes; ++n)
    {
        float* m = matrices.data() + std::size_t(n) * 16;
        MatIdentity(m);
        m[12] = float(n % kColumns) * kColumnSpacing;
        m[14] = float(n / kColumns) * kRowSpacing;
    }
    level->AddDominoes(kDominoes, matrices.data(), nullptr, 0);
    for (int i = 0; i < kToys; ++i)
    {
        const std::string name = "Toy " + std::to_string(i);
        zelGUID guid{};
        guid.Data1 = std::uint32_t(i + 1);
        auto* item = new CTxToyBoxItem(guid, name.c_str(), MakeToy(name.c_str(), 1 + i % 4), 3, "", "", "");
        level->AddToyBoxItem(item);
        item->Release();
    }
    AddBenchCheckpoint(level);

    auto* play = new CTxgMainPlayScreen();
    CZelGameInitParam init(&host, nullptr);
    host.AddGameModule(play->AsModule(), &init, 0);
    CZelVariant hand;
    level->AddRef();
    CTxgBase::BuildHandOver(level, nullptr, CZelVariant(0), hand);
    host.SetInitialModule(CZelString("MainPlay"), hand);
    host.PercolateGameModules();
    play->AsModule()->OnSize(kWidth, kHeight);
    CTxoCamera* camera = play->GetCamera();

    std::int64_t total = 0;
    double actionSeconds = 0.0;
    double renderSeconds = 0.0;
    auto gameFrame = [&]
    {
        total += 16;
        CZelGameFrameParam frame;
        frame.SetFrameTime(16);
        frame.SetTotalTime(total);
        const auto start = Clock::now();
        play->AsModule()->Action(&frame);
        const auto acted = Clock::now();
        play->gfxBeginRender();
        play->AsModule()->Render();
        play->gfxEndRender();
        actionSeconds += std::chrono::duration<double>(acted - start).count();
        renderSeconds += std::chrono::duration<double>(Clock::now() - acted).count();
    };
    for (int i = 0; i < 20; ++i)
    {
        gameFrame();
        ReadOnePixel();
    }

    // The baseline's box: the domino's own 16 vertices and 36 indices, in the level's material.
    std::array<TXVtx3, kTxDominoVertexCount> boxVertices{};
    std::array<ZELWORD, kTxDominoIndexCount> boxIndices{};
    for (TXVtx3& v : boxVertices)
        v.color = Color4{1, 1, 1, 1};
    TumbleMgr_FillDominoVertices(boxVertices.data(), boxIndices.data(), 0);
    auto* box = static_cast<CZelVModel*>(bridge->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr));
    bridge->gfxAttachPolygonToModel(box, TXPOLY_TRIANGLES, kTxDominoVertexCount, boxVertices.data(),
                                    kTxDominoIndexCount, boxIndices.data(), "Box", nullptr);
    if (void* material = level->GetDominoModelMaterial(); material != nullptr && box->GetFirstStateNode() != nullptr)
    {
        bridge->gfxAssociateMaterialWithModel(material, box);
        box->GetFirstStateNode()->SetMaterial(static_cast<CZelVMaterial*>(material));
    }

    // The camera's matrices as main play leaves them, and every box's model-view matrix.
    play->gfxBeginRender();
    camera->OnSize(kWidth, kHeight);
    camera->Look();
    auto* context = static_cast<CZelVOpenGLContext*>(gl.context);
    std::array<float, 16> projection{};
    std::array<float, 16> view{};
    std::copy_n(context->GetMatrix(zelVideoNamespace::ZEL_MATRIX_PROJECTION), 16, projection.begin());
    std::copy_n(context->GetMatrix(zelVideoNamespace::ZEL_MATRIX_MODELVIEW), 16, view.begin());
    play->gfxEndRender();
    std::vector<std::array<float, 16>> boxMatrices(kDominoes);
    for (int n = 0; n < kDominoes; ++n)
        MatMultiply(matrices.data() + std::size_t(n) * 16, view.data(), boxMatrices[std::size_t(n)].data());

    auto bareFrame = [&]
    {
        context->BeginRender();
        context->SetMatrix(zelVideoNamespace::ZEL_MATRIX_PROJECTION, projection.data());
        for (const auto& m : boxMatrices)
        {
            context->SetMatrix(zelVideoNamespace::ZEL_MATRIX_MODELVIEW, m.data());
            context->CallMesh(box);
        }
        context->EndRender();
    };

    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    for (int n = 0; n < kDominoes; ++n)
        for (ZELWORD index : boxIndices)
        {
            const TXVtx3& v = boxVertices[index];
            glNormal3f(v.normal.x, v.normal.y, v.normal.z);
            glTexCoord2f(v.u, v.v);
            glVertex3f(v.pos.x + matrices[std::size_t(n) * 16 + 12], v.pos.y,
                       v.pos.z + matrices[std::size_t(n) * 16 + 14]);
        }
    glEnd();
    glEndList();
    auto listFrame = [&]
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection.data());
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(view.data());
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glCallList(list);
    };

    // The level's own drawing with main play's camera, nothing else of the screen.
    auto levelFrame = [&]
    {
        play->gfxBeginRender();
        play->gfxClear(1);
        camera->OnSize(kWidth, kHeight);
        camera->Look();
        play->RenderDominoSet(level);
        play->gfxEndRender();
    };

    for (int i = 0; i < 10; ++i)
    {
        levelFrame();
        bareFrame();
        listFrame();
        ReadOnePixel();
    }
    Stats game;
    Stats bare;
    Stats listed;
    Stats levelOnly;
    actionSeconds = 0.0;
    renderSeconds = 0.0;
    for (int b = 0; int(game.frames.size()) < frames; ++b)
        for (int turn = 0; turn < 4; ++turn)
            switch ((b + turn) % 4)
            {
            case 0:
                Block(game, gameFrame);
                break;
            case 3:
                Block(levelOnly, levelFrame);
                break;
            case 1:
                Block(bare, bareFrame);
                context->SetLightingModified(1);
                break;
            default:
                Block(listed, listFrame);
                context->SetLightingModified(1);
                break;
            }

    const double medianGame = Percentile(game.frames, 0.5);
    const double medianBare = Percentile(bare.frames, 0.5);
    zelBenchPrintf("%d standing dominoes on a table, %d toys, %d x %d, %d frames each; renderer %s; anisotropic "
                   "filtering %s\n",
                   kDominoes, kToys, kWidth, kHeight, frames, reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                   context->GetAnisotropicSetting() != 0 ? "on" : "off");
    Report("(a) main play", game);
    Report("(b) driver, bare boxes", bare);
    Report("(c) display list", listed);
    Report("(d) the level's drawing alone", levelOnly);
    zelBenchPrintf("(a) Action mean %.3f ms, Render mean %.3f ms\n",
                   1000.0 * actionSeconds / double(game.frames.size()),
                   1000.0 * renderSeconds / double(game.frames.size()));
    zelBenchPrintf("frames per second (median): (a) %.1f  (b) %.1f;  (a) / (b) median %.2fx (aim 1.3x, (a) 30 or "
                   "better); (a) p99 / median %.2f (aim 1.5)\n",
                   1.0 / medianGame, 1.0 / medianBare, medianGame / medianBare,
                   Percentile(game.frames, 0.99) / medianGame);
    zelBenchPrintf("peak resident size %.1f MiB\n", PeakResidentMiB());

    glDeleteLists(list, 1);
    box->Release();
    host.ShutdownInternalDependencies();
    level->Release();
    return 0;
}
