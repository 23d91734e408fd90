// What the camera and checkpoint-manager tests share: the windowless engine, headless video and
// noting sound manager of the screen tests, a play screen derived from the screen base, a level
// that keeps checkpoints, and a screen camera bound to the screen's checkpoint manager.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TxBasicDominoSet.h"
#include "TxCheckpoint.h"
#include "TxMatrix.h"
#include "TxWorldObjectIterator.h"
#include "TxoCamera.h"
#include "TxoCheckpointMgr.h"
#include "screens/screen_fixture.h"

// A level holding its checkpoints in its own list, walked for hint bit 0x100 in list order.
class CheckpointLevel : public CTxBasicDominoSet
{
public:
    ~CheckpointLevel() override
    {
        for (ZELDWORD i = 0; i < checkpoints.GetSize(); ++i)
            checkpoints[i]->Release();
    }
    // A checkpoint with an unturned orientation: its eye at eye, looking along +z at the marker
    // placed `distance` further on.
    CTxCheckpoint* Add(unsigned char key, const VTriple& eye = VTriple{0, 10, -20}, float distance = 20.0f)
    {
        auto* checkpoint = new CTxCheckpoint(static_cast<unsigned char>(0));
        checkpoint->SetKey(key);
        checkpoint->SetPercolateTransforms(0);
        checkpoint->GetCheckpointCenter()->SetPercolateTransforms(0);
        float m[16];
        MatIdentity(m);
        m[12] = eye.x;
        m[13] = eye.y;
        m[14] = eye.z;
        checkpoint->SetMatrix_Raw(m, 0);
        m[14] = eye.z + distance;
        checkpoint->GetCheckpointCenter()->SetMatrix(m, 0);
        checkpoints.Add(checkpoint);
        return checkpoint;
    }
    CTxWorldObject* GetFirstObject(std::uint32_t mask, CTxWorldObjectIterator& iterator) override
    {
        CTxBasicDominoSet::GetFirstObject(mask, iterator);
        if ((mask & TX_HINT_CHECKPOINT) != 0)
            iterator.AddArray(&checkpoints);
        return iterator.GetFirstWorldObject();
    }
    T_ZELArray<CTxWorldObject*> checkpoints;
};

// A play screen: the screen base with its camera bound to a checkpoint manager.
class CameraScreen : public ProbeScreen
{
public:
    CameraScreen() : ProbeScreen("CameraScreen") {}
    void Init(CZelGameInitParam* param) override
    {
        ProbeScreen::Init(param);
        checkpoints.Init(param, this, GetCamera(), nullptr);
        GetCamera()->Init(param, this, &checkpoints, nullptr);
    }
    CTxoCheckpointMgr checkpoints;
};

class CameraCheckpointTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        SetSoundClipManager(&sounds);
        screen = Register(new CameraScreen());
        camera = screen->GetCamera();
        manager = &screen->checkpoints;
    }

    void TearDown() override
    {
        SetSoundClipManager(nullptr);
        ScreenTest::TearDown();
    }

    // Activates the manager and then the camera on the level, as the screens do.
    void ActivateOn(CTxBasicDominoSet* set)
    {
        camera->SetDominoSet(set);
        manager->Activate(nullptr, set);
        camera->Activate(nullptr);
    }

    void Step(std::int64_t milliseconds, int allowEdgePan = 1)
    {
        CZelGameFrameParam frame;
        frame.SetFrameTime(milliseconds);
        manager->Action(&frame);
        camera->Action(&frame, allowEdgePan);
    }

    CheckpointLevel level;
    NotingSounds sounds;
    CameraScreen* screen = nullptr;
    CTxoCamera* camera = nullptr;
    CTxoCheckpointMgr* manager = nullptr;
};

inline void ExpectTriple(const VTriple& a, const VTriple& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}
