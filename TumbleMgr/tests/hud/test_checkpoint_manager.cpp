// The checkpoint manager: the start checkpoint, letter keys, glides and their countdown, and the
// key-button row with its hovering and clicks.
#include "hud/camera_checkpoint_fixture.h"

#include <algorithm>

#include "TxgMainPlay.h"

namespace
{

class CheckpointManagerTest : public CameraCheckpointTest
{
protected:
    int Slides() const { return int(std::count(sounds.played.begin(), sounds.played.end(), std::string("SLIDE"))); }

    // Draws the row with the cursor on the device point and gives the printed key letters.
    std::vector<std::string> DrawRowWithCursorAt(float x, float y)
    {
        host.cursorX = PixelX(x);
        host.cursorY = PixelY(y);
        context->Forget();
        manager->RenderKeyButtons(1.0f);
        Flush();
        return context->texts;
    }

    void Flush() { context->Flush("test"); }
};

} // namespace

TEST_F(CheckpointManagerTest, TheStartIsTheOverheadCameraElseAElseTheFirst)
{
    struct Case
    {
        const char* keys;
        int start; // index into keys, -1 for none
    };
    const Case cases[] = {
        {"", -1},
        {"CB", 0},
        {"BA", 1},
        {"BA\xFF", 2},
        {"\xFF"
         "A",
         0},
        {"\xFE"
         "C",
         0}, // the animating camera is a checkpoint like any other here
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.keys);
        CheckpointLevel set;
        std::vector<CTxCheckpoint*> made;
        for (const char* k = c.keys; *k != 0; ++k)
            made.push_back(set.Add(static_cast<unsigned char>(*k)));
        manager->Activate(nullptr, &set);
        EXPECT_EQ(manager->GetCurrentCheckpoint(), c.start < 0 ? nullptr : made[c.start]);
        manager->Activate(nullptr, nullptr);
    }
}

TEST_F(CheckpointManagerTest, FindingAKeyIgnoresCase)
{
    CTxCheckpoint* b = level.Add('B');
    CTxCheckpoint* overhead = level.Add(TX_CHECKPOINT_KEY_OVERHEAD);
    ActivateOn(&level);
    EXPECT_EQ(manager->FindCheckpoint('b'), b);
    EXPECT_EQ(manager->FindCheckpoint('B'), b);
    EXPECT_EQ(manager->FindCheckpoint(0xFF), overhead);
    EXPECT_EQ(manager->FindCheckpoint('C'), nullptr);
}

TEST_F(CheckpointManagerTest, LetterKeysGlideToTheirCheckpoints)
{
    struct Case
    {
        unsigned char key;
        int target; // index of the checkpoint reached, -1 for none
    };
    // Checkpoints: 0 overhead (the start), 1 'B', 2 'C' hidden, 3 'O', 4 'D'.
    const Case cases[] = {
        {'b', 1}, {'B', 1},  {'c', -1}, {'C', -1},  {'d', 4},  {'o', 0},
        {'O', 0}, {'1', -1}, {' ', -1}, {0xFF, -1}, {'z', -1},
    };
    std::vector<CTxCheckpoint*> made = {level.Add(TX_CHECKPOINT_KEY_OVERHEAD, VTriple{0, 100, -5}),
                                        level.Add('B', VTriple{10, 5, -20}), level.Add('C', VTriple{20, 5, -20}),
                                        level.Add('O', VTriple{30, 5, -20}), level.Add('D', VTriple{40, 5, -20})};
    made[2]->SetVisible(0, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.key));
        ActivateOn(&level);
        Step(1100, 0);                           // the activation's glide to the start ends
        camera->SetCenter(VTriple{-7, 3, 1}, 1); // away from every checkpoint
        sounds.played.clear();
        manager->OnCharDown(c.key, ZEL_KEYSTATE_NONE);
        EXPECT_EQ(manager->GetTargetCheckpoint(), c.target < 0 ? nullptr : made[c.target]);
        EXPECT_EQ(Slides(), c.target < 0 ? 0 : 1);
        if (c.target >= 0)
        {
            EXPECT_FLOAT_EQ(manager->GetTimeLeft(), 0.5f);
            EXPECT_FLOAT_EQ(camera->GetDesiredOrientationTime(), 0.5f);
        }
        manager->JumpToCheckpoint(nullptr, 0.0f);
    }
}

TEST_F(CheckpointManagerTest, AGlideCountsDownAndMakesTheTargetCurrent)
{
    CTxCheckpoint* a = level.Add('A');
    CTxCheckpoint* b = level.Add('B', VTriple{50, 10, -20});
    ActivateOn(&level);
    ASSERT_EQ(manager->GetCurrentCheckpoint(), a);
    manager->OnCharDown('b', ZEL_KEYSTATE_NONE);
    EXPECT_EQ(manager->GetTargetCheckpoint(), b);
    EXPECT_GT(manager->GetJumpDistance(), 0.0f);

    // The key of the checkpoint under way does nothing, nor does a jump to it with a time.
    manager->OnCharDown('B', ZEL_KEYSTATE_NONE);
    EXPECT_EQ(Slides(), 1);
    EXPECT_EQ(manager->JumpToCheckpoint(b, 0.5f), 0);

    Step(250, 0);
    EXPECT_EQ(manager->GetCurrentCheckpoint(), a);
    EXPECT_EQ(manager->GetTargetCheckpoint(), b);
    Step(260, 0);
    EXPECT_EQ(manager->GetCurrentCheckpoint(), b);
    EXPECT_EQ(manager->GetTargetCheckpoint(), nullptr);
}

TEST_F(CheckpointManagerTest, AJumpOfNoTimeSettlesAtOnce)
{
    level.Add('A');
    CTxCheckpoint* b = level.Add('B', VTriple{50, 10, -20}, 30.0f);
    ActivateOn(&level);
    EXPECT_EQ(manager->JumpToCheckpoint(b, 0.0f), 1);
    EXPECT_EQ(manager->GetCurrentCheckpoint(), b);
    EXPECT_EQ(manager->GetTargetCheckpoint(), nullptr);
    EXPECT_EQ(manager->GetJumpDistance(), 0.0f);
    ExpectTriple(camera->GetEye(), VTriple{50, 10, -20});
    ExpectTriple(camera->GetCenter(), VTriple{50, 10, 10});
}

TEST_F(CheckpointManagerTest, AKeyForTheCheckpointTheCameraRestsAtOnlyPlaysTheSound)
{
    CTxCheckpoint* a = level.Add('A');
    ActivateOn(&level); // placed exactly on 'A'
    manager->SetCurrentCheckpoint(nullptr);
    manager->SetTargetCheckpoint(nullptr);
    camera->SetDesiredOrientation(VTriple{9, 9, 9}, VTriple{0, 0, 0}, VTriple{0, 1, 0}, 3.0f);

    manager->OnCharDown('a', ZEL_KEYSTATE_NONE);
    EXPECT_EQ(manager->GetCurrentCheckpoint(), a);
    EXPECT_EQ(manager->GetTargetCheckpoint(), nullptr);
    EXPECT_EQ(manager->GetTimeLeft(), 0.0f);
    EXPECT_EQ(camera->GetDesiredOrientationTime(), 0.0f); // the running glide is stopped
    EXPECT_EQ(Slides(), 1);
    ExpectTriple(camera->GetEye(), VTriple{0, 10, -20});
    EXPECT_EQ(manager->JumpToCheckpoint(a, 0.5f), 0);
}

TEST_F(CheckpointManagerTest, JumpingToNoCheckpointClearsCurrentAndTarget)
{
    level.Add('A');
    CTxCheckpoint* b = level.Add('B', VTriple{50, 10, -20});
    ActivateOn(&level);
    manager->JumpToCheckpoint(b, 0.5f);
    EXPECT_EQ(manager->JumpToCheckpoint(nullptr, 0.5f), 1);
    EXPECT_EQ(manager->GetCurrentCheckpoint(), nullptr);
    EXPECT_EQ(manager->GetTargetCheckpoint(), nullptr);
    EXPECT_EQ(manager->GetTimeLeft(), 0.0f);

    // Without a camera every jump only clears.
    manager->SetCurrentCheckpoint(b);
    manager->Destroy();
    EXPECT_EQ(manager->JumpToCheckpoint(b, 0.5f), 1);
    EXPECT_EQ(manager->GetCurrentCheckpoint(), nullptr);
}

TEST_F(CheckpointManagerTest, TheKeyRowShowsVisiblePlayerCheckpointsAndFindsTheHoveredOne)
{
    level.Add(TX_CHECKPOINT_KEY_OVERHEAD, VTriple{0, 100, -5});
    CTxCheckpoint* a = level.Add('A', VTriple{10, 5, -20});
    level.Add('B', VTriple{20, 5, -20})->SetVisible(0, 0);
    CTxCheckpoint* c = level.Add('C', VTriple{30, 5, -20});
    ActivateOn(&level);

    // Buttons at x -0.3 and -0.21 (hidden and system checkpoints take no place in the row).
    EXPECT_EQ(DrawRowWithCursorAt(0.5f, 0.5f), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(manager->GetHoveredCheckpoint(), nullptr);
    EXPECT_EQ(manager->OnMouseBtnDown(), 0);
    EXPECT_EQ(Slides(), 0);

    DrawRowWithCursorAt(-0.21f, -0.94f + 0.05f);
    EXPECT_EQ(manager->GetHoveredCheckpoint(), c);
    DrawRowWithCursorAt(-0.3f - 0.07f, -0.94f);          // within the current's larger button
    EXPECT_EQ(manager->GetHoveredCheckpoint(), nullptr); // overhead is current, so 'A' is small
    manager->JumpToCheckpoint(a, 0.0f);
    DrawRowWithCursorAt(-0.3f - 0.07f, -0.94f);
    EXPECT_EQ(manager->GetHoveredCheckpoint(), a);

    DrawRowWithCursorAt(-0.21f, -0.94f);
    EXPECT_EQ(manager->OnMouseBtnDown(), 1);
    EXPECT_EQ(manager->GetTargetCheckpoint(), c);
    EXPECT_EQ(Slides(), 1);
    EXPECT_EQ(manager->OnMouseBtnDown(), 0); // the hovered one is now the target
    EXPECT_EQ(Slides(), 1);
}

// On a slow frame the pointer reaches a button and presses it before the row is drawn again: the
// press takes the button under the pointer, not the one the last drawing found.
TEST_F(CheckpointManagerTest, APressTakesTheButtonUnderThePointerThoughTheRowWasNotDrawnSince)
{
    level.Add(TX_CHECKPOINT_KEY_OVERHEAD, VTriple{0, 100, -5});
    level.Add('A', VTriple{10, 5, -20});
    CTxCheckpoint* b = level.Add('B', VTriple{20, 5, -20});
    ActivateOn(&level);
    DrawRowWithCursorAt(0.5f, 0.5f);
    ASSERT_EQ(manager->GetHoveredCheckpoint(), nullptr);
    host.cursorX = PixelX(-0.21f);
    host.cursorY = PixelY(-0.94f);
    EXPECT_EQ(manager->OnMouseBtnDown(), 1);
    EXPECT_EQ(manager->GetTargetCheckpoint(), b);
    EXPECT_EQ(Slides(), 1);

    // And off the row again, no drawing between: the press jumps nowhere.
    host.cursorX = PixelX(0.5f);
    host.cursorY = PixelY(0.5f);
    manager->JumpToCheckpoint(b, 0.0f);
    EXPECT_EQ(manager->OnMouseBtnDown(), 0);
    EXPECT_EQ(Slides(), 1);
}

TEST_F(CheckpointManagerTest, KeyButtonsAreTranslucentStripsOverEverything)
{
    level.Add('A');
    level.Add('B', VTriple{20, 5, -20});
    ActivateOn(&level);
    context->Forget();
    host.cursorX = PixelX(-0.3f);
    host.cursorY = PixelY(-0.94f);
    manager->RenderKeyButtons(0.5f);
    int strips = 0;
    for (const CZelVTestContext::Draw& draw : context->GetDraws())
    {
        if (draw.meshType != ZEL_MESH_TRIANGLE_STRIP)
            continue;
        ++strips;
        EXPECT_EQ(draw.vertexCount, 4u);
        EXPECT_EQ(draw.depth, ZEL_DEPTH_OFF);
        EXPECT_EQ(draw.srcBlend, ZEL_BLEND_SRC_ALPHA);
        EXPECT_EQ(draw.dstBlend, ZEL_BLEND_INV_SRC_ALPHA);
        EXPECT_NE(draw.lighting, 0); // non-zero: unlit
        EXPECT_FLOAT_EQ(draw.ambient.a, 0.5f);
    }
    EXPECT_EQ(strips, 2);
    EXPECT_EQ(manager->GetHoveredCheckpoint(), manager->FindCheckpoint('A'));

    // Without a video engine the row is only measured: hovering still follows the cursor.
    manager->SetVideoEngine(nullptr);
    host.cursorX = PixelX(-0.21f);
    manager->RenderKeyButtons(1.0f);
    EXPECT_EQ(manager->GetHoveredCheckpoint(), manager->FindCheckpoint('B'));
}

TEST_F(CheckpointManagerTest, ALevelWithoutCheckpointsHasNoStartNoButtonsAndNoKeys)
{
    ActivateOn(&level);
    EXPECT_EQ(manager->GetCurrentCheckpoint(), nullptr);
    EXPECT_TRUE(DrawRowWithCursorAt(-0.3f, -0.94f).empty());
    manager->OnCharDown('a', ZEL_KEYSTATE_NONE);
    EXPECT_EQ(manager->GetTargetCheckpoint(), nullptr);
    EXPECT_EQ(Slides(), 0);
}

TEST(CheckpointVectors, DifferenceAndLength)
{
    const VDouble d = Vec2Subtract(VDouble{4, 6}, VDouble{1, 2});
    EXPECT_FLOAT_EQ(d.x, 3);
    EXPECT_FLOAT_EQ(d.y, 4);
    EXPECT_FLOAT_EQ(Vec2Magnitude(d), 5);
    EXPECT_EQ(Vec2Magnitude(VDouble{0.002f, 0.002f}), 0.0f); // below the smallest length counted
    EXPECT_GT(Vec2Magnitude(VDouble{0.004f, 0.0f}), 0.0f);
}

namespace
{

// A play screen registered as "MainPlay" that counts the zoom-step resets asked of it.
class ZoomCountingPlay : public CTxgBase, public CTxgMainPlay
{
public:
    ZoomCountingPlay() : CTxgBase(CZelString("MainPlay")), CTxgMainPlay(CZelString("MainPlayPart")) {}
    using CTxgBase::operator new;
    using CTxgBase::operator delete;
    int AddRef() override { return CTxgBase::AddRef(); }
    int Release() override { return CTxgBase::Release(); }
    int GetRefCount() const override { return CTxgBase::GetRefCount(); }
    void Init(CZelGameInitParam* param) override
    {
        CTxgBase::Init(param);
        checkpoints.Init(param, this, GetCamera(), nullptr);
        GetCamera()->Init(param, static_cast<CTxgBase*>(this), &checkpoints, nullptr);
    }
    void ResetZoomSteps() override { ++zoomResets; }

    void DismissObjectUIAnimations(CTxWorldObject*) override {}
    void* GetUI() override { return nullptr; }
    int IsStressTest() override { return 0; }
    void OnGameEnded(int) override {}
    void PopUpTextBubble(ZELDWORD, int, float, const char*, const VRectangle&, float) override {}
    void DismissVisibleTextBubble() override {}
    void AddObjectUIAnimation(ZELDWORD, int, CTxWorldObject*, const float*) override {}
    void AddGroupUIAnimation(ZELDWORD, int, CTxWorldObjectGroup*, const float*) override {}
    void DismissUIAnimation(ZELDWORD) override {}
    void JumpToCheckpoint(CTxWorldObject*, float) override {}

    CTxoCheckpointMgr checkpoints;
    int zoomResets = 0;
};

} // namespace

TEST_F(CheckpointManagerTest, EveryJumpOfThePlayScreensCameraDropsItsZoomSteps)
{
    auto* play = new ZoomCountingPlay();
    CZelGameInitParam init(&host, nullptr);
    host.AddGameModule(static_cast<CTxgBase*>(play), &init, 0);
    CTxCheckpoint* a = level.Add('A');
    CTxCheckpoint* b = level.Add('B', VTriple{50, 10, -20});
    play->GetCamera()->SetDominoSet(&level);
    play->checkpoints.Activate(nullptr, &level);
    play->GetCamera()->Activate(nullptr); // the activation's glide to 'A'
    EXPECT_EQ(play->zoomResets, 1);
    play->checkpoints.JumpToCheckpoint(b, 0.0f);
    EXPECT_EQ(play->zoomResets, 2);
    play->checkpoints.JumpToCheckpoint(b, 0.5f); // already there: no jump
    EXPECT_EQ(play->zoomResets, 2);

    // Another screen's manager leaves the play screen's zoom alone.
    manager->Activate(nullptr, &level);
    manager->JumpToCheckpoint(a, 0.0f);
    EXPECT_EQ(play->zoomResets, 2);
}
