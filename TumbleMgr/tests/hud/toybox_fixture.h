// What the toy-box tests share: the world tests' video and physics, a game engine whose player
// has a fresh profile, the level state's scripting, a play screen that answers the toy box's
// questions from fields the test sets and notes what it is asked to post, show and play, and a
// level with a toy of quantity 2 (a plank and two dominoes in one group).
#pragma once

#include <string>
#include <vector>

#include "TxConsole.h"
#include "TxContentPack.h"
#include "TxDomino.h"
#include "TxGameCmdPayload.h"
#include "TxPlayerProfile.h"
#include "TxScriptBridge.h"
#include "TxUnlockItem.h"
#include "TxZelScriptingModule.h"
#include "TxgBase.h"
#include "TxoToyBox.h"
#include "machines/machines_fixture.h"
#include "zelGameEngine.h"
#include "zelGameParams.h"
#include "zelLua.h"
#include "zelPlayer.h"
#include "zelScriptingEngine.h"

class ToyBoxHost : public CZelGameEngine
{
public:
    ~ToyBoxHost() override { ShutdownInternalDependencies(); }
    void Run() override {}
    ZELLONG GetSelfPlayerID() const override { return selfID; }
    CZelPlayer* GetSelfPlayer() const override { return GetPlayer(selfID); }
    void SetVideo(CZelVideoEngine* video) { m_pVideoEngine = video; }
    using CZelGameEngine::ShutdownInternalDependencies;

    ZELLONG selfID = 0;
};

// A command the screen was asked to post: its id, matrix field 0 and pointer field 1.
struct PostedToyCmd
{
    long command;
    float matrix[16];
    void* node;
};

class ToyBoxScreen : public CTxgBase, public ITxoToyBoxScreen
{
public:
    ToyBoxScreen() : CTxgBase(CZelString("MainPlay")) {}

    void GetToyBoxCursor(float& x, float& y) override
    {
        x = cursor[0];
        y = cursor[1];
    }
    int GetToyBoxHit(VTriple& point, const float*& plane, CZelString& objectName) override
    {
        if (!hit)
            return 0;
        point = hitPoint;
        plane = hasPlane ? hitPlane : nullptr;
        objectName = hitName.c_str();
        return 1;
    }
    long GetToyBoxUserAction() override { return action; }
    CTxWorldObject* GetToyBoxMovedObject() override { return moved; }
    void PostToyBoxCmd(long command, CTxoGameCmdPayload& payload) override
    {
        PostedToyCmd posted{command, {}, nullptr};
        payload.GetMatrixField(0, posted.matrix);
        payload.GetPtrField(1, posted.node);
        posts.push_back(posted);
    }
    CZelReallocMemMgr* GetToyBoxCmdMemory() override { return GetGameCmdMemMgr(); }
    void ShowToyBoxTip(const CZelString& text, float, float, float, float) override
    {
        tips.push_back(text.GetString());
    }
    void PlayToyBoxSound(const char* name) override { sounds.push_back(name); }
    int GetToyBoxTutorialStep() override { return tutorialStep; }

    float cursor[2] = {0.0f, 0.0f};
    int tutorialStep = 0;
    int hit = 0;
    VTriple hitPoint{0, 0, 0};
    int hasPlane = 0;
    float hitPlane[4] = {0, 1, 0, 0};
    std::string hitName;
    long action = 0;
    CTxWorldObject* moved = nullptr;
    std::vector<PostedToyCmd> posts;
    std::vector<std::string> tips;
    std::vector<std::string> sounds;
};

class ToyBoxTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        CZelPlayer* self = host.CreateNewPlayer();
        self->SetPlayerData(new CTxoPlayerProfile());
        host.selfID = self->GetID();
        scripting = new CZelScriptingEngine();
        bridge = new CTxZelScriptingModule(scripting);
        TumbleMgr_SetScriptingModule(bridge);
        console = new CTxConsole(CZelString("ToyBox"), &CollectLine, &log);
        TumbleMgr_AddConsole(console);
        screen = new ToyBoxScreen();
        level = new CTxBasicDominoSet();
        level->SetName("Cog Valley");
        item = AddItem(level, "Ramp", GuidOf(7), 2);
        host.SetVideo(engine);
        host.SetRenderWidth(800);
        host.SetRenderHeight(600);
        CZelGameInitParam init(&host, nullptr);
        screen->Init(&init);
        box.Init(&init, screen);
    }

    void TearDown() override
    {
        box.Deactivate();
        box.Destroy();
        level->Release();
        delete screen;
        TumbleMgr_RemoveConsole(console);
        console->Release();
        TxLuaFreeState(TX_DOMINO_SET_STATE);
        TumbleMgr_SetScriptingModule(nullptr);
        bridge->Release();
        scripting->Release();
        if (CZelPlayer* self = host.GetSelfPlayer())
            ReleasePlayerProfile(self);
        WorldTest::TearDown();
    }

    static void CollectLine(CTxConsole*, const void* data, ETxConMsgFormat format, ETxConMsgType, ETxConMsgPriority,
                            void* param)
    {
        if (format != TX_MSGFMT_TEXT)
            return;
        std::string line;
        for (const zelwchar* unit = static_cast<const zelwchar*>(data); *unit != 0; ++unit)
            line.push_back(static_cast<char>(*unit));
        static_cast<std::vector<std::string>*>(param)->push_back(line);
    }

    // A private template with a plank and two dominoes, all in one template group.
    static CTxMachineTemplate* MakeTemplate(const char* name)
    {
        auto* made = new CTxMachineTemplate(nullptr, name, nullptr, nullptr, nullptr, nullptr, nullptr);
        auto* plank = new CTxWorldObject();
        plank->SetName("Plank");
        made->AddWorldObject(plank, 0);
        plank->Release();
        float matrices[32];
        MatIdentity(matrices);
        MatIdentity(matrices + 16);
        matrices[12] = 1.0f;
        matrices[28] = 2.0f;
        T_ZELArray<CTxDomino*> dominoes;
        made->AddDominoes(2, matrices, &dominoes, 1);
        CTxWorldObjectGroup* group = made->GetTemplateGroup(made->GetNewTemplateGroupID(1));
        CTxWorldObjectIterator iterator;
        for (CTxWorldObject* object = made->GetFirstObject(0xFFFFFFFFu, iterator); object != nullptr;
             object = made->GetNextObject(iterator))
            object->SetTemplateGroup(group, 1);
        return made;
    }

    // A toy-box item of the level (the level holds the only reference).
    static CTxToyBoxItem* AddItem(CTxBasicDominoSet* to, const char* name, const zelGUID& guid, ZELDWORD quantity)
    {
        auto* made = new CTxToyBoxItem(guid, name, MakeTemplate(name), quantity, "A ramp", "Take", "Inspect");
        to->AddToyBoxItem(made);
        made->Release();
        return made;
    }

    CTxoPlayerProfile* Profile() { return dynamic_cast<CTxoPlayerProfile*>(host.GetSelfPlayer()->GetPlayerData()); }

    // The cursor at a viewport point; over the column the drawing settles the hovered node.
    void CursorAt(float x, float y)
    {
        screen->cursor[0] = x;
        screen->cursor[1] = y;
        box.OnMouseMove();
        box.Render();
    }

    // The centre of node i's rectangle.
    VDouble NodeCentre(ZELDWORD i)
    {
        VDouble tl{}, br{};
        box.GetNodeRect(i, tl, br);
        return VDouble{(tl.x + br.x) * 0.5f, (tl.y + br.y) * 0.5f};
    }

    int ClickNode(ZELDWORD i)
    {
        const VDouble c = NodeCentre(i);
        CursorAt(c.x, c.y);
        return box.OnMouseBtnDown();
    }

    // The cursor over the level with a hit on a flat floor at the point.
    int ClickLevel(float x, float y, float z)
    {
        screen->hit = 1;
        screen->hitPoint = VTriple{x, y, z};
        screen->hasPlane = 1;
        CursorAt(0.2f, 0.0f);
        return box.OnMouseBtnDown();
    }

    // The level's script, its functions given the level's prefix as the level state's build does.
    void LevelScript(const std::string& text)
    {
        const CZelString massaged = TxMassageScriptContent(CZelString(text.c_str()), TxGetScriptProcPrefix(level));
        ASSERT_EQ(1, TxLuaParse(TX_DOMINO_SET_STATE, massaged.GetString()));
    }

    double Global(const char* name)
    {
        lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
        lua_getglobal(L, name);
        const double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }

    ToyBoxHost host;
    CZelScriptingEngine* scripting = nullptr;
    CTxZelScriptingModule* bridge = nullptr;
    CTxConsole* console = nullptr;
    std::vector<std::string> log;
    ToyBoxScreen* screen = nullptr;
    CTxBasicDominoSet* level = nullptr;
    CTxToyBoxItem* item = nullptr;
    CTxoToyBox box;
};
