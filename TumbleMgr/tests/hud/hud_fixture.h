// What the heads-up display tests share: the screen tests' windowless engine and headless video
// driver with the core's video bridge over it (so the interface skin and its pictures load), a
// player with a fresh profile, a play screen that hands the display a noting tool-tip window and
// checkpoint manager, a level with hints, and helpers that put the cursor at a point of the
// display's space and draw one frame.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "TxCheckpoint.h"
#include "TxDominoSet.h"
#include "TxPlayerProfile.h"
#include "TxStockAssets.h"
#include "TxZelVideoModule.h"
#include "TxoHudHooks.h"
#include "TxoUI.h"
#include "screens/screen_fixture.h"
#include "zelPlayer.h"
#include "zelVModel.h"

// Notes what the display asks of the tool-tip window.
class NotingToolTip : public ITxoHudToolTip
{
public:
    void SetRect(float x1, float y1, float x2, float y2) override
    {
        rect[0] = x1;
        rect[1] = y1;
        rect[2] = x2;
        rect[3] = y2;
    }
    void SetWorldObject(CTxWorldObject* o) override { object = o; }
    void SetGroup(CTxWorldObjectGroup* g) override { group = g; }
    void SetToyBoxNode(ITxoToolTipToy* n) override { node = n; }
    void SetCheckpoint(CTxCheckpoint* c) override { checkpoint = c; }
    void SetText(const CZelString& t) override { text = t.GetString(); }
    void SetVisible(int v) override
    {
        visible = v;
        ++visibilityChanges;
    }
    int GetVisible() const override { return visible; }
    void Update(float seconds) override { updates.push_back(seconds); }

    float rect[4] = {};
    CTxWorldObject* object = nullptr;
    CTxWorldObjectGroup* group = nullptr;
    ITxoToolTipToy* node = nullptr;
    CTxCheckpoint* checkpoint = nullptr;
    std::string text;
    int visible = 0;
    int visibilityChanges = 0;
    std::vector<float> updates;
};

// Answers the overhead checkpoint for key 255 and a hovered checkpoint the test sets; notes the
// alpha of every key-button drawing.
class NotingCheckpoints : public ITxoHudCheckpoints
{
public:
    CTxCheckpoint* FindCheckpoint(int key) override { return key == 0xFF ? overhead : nullptr; }
    CTxCheckpoint* GetHoveredCheckpoint() const override { return hovered; }
    void RenderKeyButtons(float alpha) override
    {
        keyButtonAlphas.push_back(alpha);
        if (context != nullptr)
        {
            long x = 0, y = 0, w = 0, h = 0;
            context->GetViewport(x, y, w, h);
            keyButtonViewportWidths.push_back(w);
        }
    }

    CTxCheckpoint* overhead = nullptr;
    CTxCheckpoint* hovered = nullptr;
    std::vector<float> keyButtonAlphas;
    CZelVContext* context = nullptr; // when set, the viewport width of each drawing is noted
    std::vector<long> keyButtonViewportWidths;
};

class HudPlayScreen : public ProbeScreen, public ITxoHudScreen
{
public:
    HudPlayScreen() : ProbeScreen("MainPlay") {}
    ITxoHudToolTip* GetHudToolTip() override { return &tip; }
    ITxoHudCheckpoints* GetHudCheckpoints() override { return &checkpoints; }
    int HasJournal() override { return journal; }
    void RenderToyBoxPane() override { ++toyBoxDrawn; }

    NotingToolTip tip;
    NotingCheckpoints checkpoints;
    int journal = 0;
    int toyBoxDrawn = 0;
};

// The engine of the screen tests with a player of its own.
class HudHost : public WidgetHost
{
public:
    ZELLONG GetSelfPlayerID() const override { return selfID; }
    CZelPlayer* GetSelfPlayer() const override { return GetPlayer(selfID); }
    ZELLONG selfID = 0;
};

class HudTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        TxSetGameEngine(&player);
        player.SetVideo(video);
        player.SetRenderWidth(kWidth);
        player.SetRenderHeight(kHeight);
        CZelPlayer* self = player.CreateNewPlayer();
        self->SetPlayerData(new CTxoPlayerProfile());
        player.selfID = self->GetID();
        bridge = new CTxZelVideoModule(video);
        TumbleMgr_SetVideoModule(bridge);
        TxStockAssetsInit();
        screen = new HudPlayScreen();
        CZelGameInitParam init(&player, nullptr);
        player.AddGameModule(screen, &init, 0);
        level = new CDominoSet();
        level->SetName("Cog Valley");
        hud.Init(&init, screen);
        hud.Activate(nullptr, level);
    }

    void TearDown() override
    {
        hud.Deactivate();
        hud.Destroy();
        level->Release();
        TxStockAssetsShutdown();
        TumbleMgr_SetVideoModule(nullptr);
        bridge->Release();
        TxSetTestMode(0);
        if (CZelPlayer* self = player.GetSelfPlayer())
            ReleasePlayerProfile(self);
        TxSetGameEngine(nullptr);
        player.ShutdownInternalDependencies();
        ScreenTest::TearDown();
    }

    // A hint filed in the level; the level holds the only reference.
    CTxHint* AddHint(const char* name)
    {
        auto* hint = new CTxHint();
        hint->SetName(name);
        hint->SetHint(TX_HINT_HINT);
        EXPECT_EQ(0u, level->FileCameraPoint(hint));
        hint->Release();
        return hint;
    }

    // Puts the cursor at the point of the display's space (x -4.1..4.1, y -3.1..3.1).
    void CursorAt(float hx, float hy)
    {
        const float vx = hx / TXO_HUD_HALF_WIDTH;
        const float vy = hy / TXO_HUD_HALF_HEIGHT;
        player.cursorX = int(std::lround((vx + 1.0) * 0.5 * kWidth));
        player.cursorY = int(std::lround((1.0 - vy) * 0.5 * kHeight));
        hud.OnMouseMove(player.cursorX, player.cursorY);
    }

    // The centre of the skin model's part in the display's space.
    VTriple PartCentre(const char* name)
    {
        VTriple c{0, 0, 0};
        EXPECT_NE(nullptr, hud.GetPickingModel());
        if (hud.GetPickingModel() != nullptr)
        {
            EXPECT_NE(0, hud.GetPickingModel()->GetCenter(name, c)) << name;
        }
        return c;
    }

    void CursorOnPart(const char* name)
    {
        const VTriple c = PartCentre(name);
        CursorAt(c.x, c.y);
    }

    long ClickPart(const char* name)
    {
        CursorOnPart(name);
        return hud.OnMouseBtnDown(0, player.cursorX, player.cursorY);
    }

    // One frame of the display alone, through the driver.
    void DrawFrame()
    {
        context->Forget();
        hud.gfxBeginRender();
        hud.Render();
        hud.gfxEndRender();
    }

    HudHost player;
    CTxZelVideoModule* bridge = nullptr;
    HudPlayScreen* screen = nullptr;
    CDominoSet* level = nullptr;
    CTxoUI hud;
};
