// A trigger box in a running simulation: a domino falling into it passes through to the floor,
// while the box's "OnCollide" handler runs for the contacts.
#include <string>

#include "TxScriptBridge.h"
#include "TxTriggerBox.h"
#include "physics_fixture.h"
#include "zelLua.h"
#include "zelScriptingEngine.h"

// The test wires the parts in dependency order: the scripting bridge is installed first, then the
// box gets its handler, and the simulation begins last. Counting in a script variable lets the
// test see that the handler ran without hooking into the engine.
TEST_F(PhysicsBridge, AFallingDominoPassesThroughATriggerBoxWhileItsHandlerRuns)
{
    auto* scripting = new CZelScriptingEngine();
    auto* bridge = new CTxZelScriptingModule(scripting);
    TumbleMgr_SetScriptingModule(bridge);
    {
        AddFloor();
        TestDomino* domino = AddDomino(0.0f, 0.0f);
        float lifted[16];
        MatCopy(lifted, domino->GetMatrix());
        // Element 13 is the height in the matrix. The box is centred at 15 with a half height of
        // 2, so it spans 13 to 17 and a domino dropped from 30 has to cross it.
        lifted[13] = 30.0f;
        domino->SetMatrix(lifted, 0);

        auto* box = new CTxTriggerBox();
        box->SetName("Catcher");
        box->SetPhysicsBodyType(TX_BODY_IMMOBILE, 0);
        float at[16];
        MatIdentity(at);
        at[13] = 15.0f;
        box->SetMatrix(at, 0);
        const VTriple half{6.0f, 2.0f, 6.0f};
        auto* volume = new CTxBoxVolume(VTriple{-half.x, -half.y, -half.z}, half);
        volume->SetWorldObject(box);
        box->AddPhysicsVolume(volume);
        box->SetWorld(level);
        level->objects.Add(box);

        const CZelString text =
            TxMassageScriptContent(CZelString("hits = 0 function OnCollide(b, other) hits = hits + 1 return 0 end"),
                                   TxGetScriptProcPrefix(box));
        // The handler is parsed into the state before PrepareLuaEvents is called on the box, and
        // the same state is read for the count afterwards.
        ASSERT_EQ(1, TxLuaParse(TX_DOMINO_SET_STATE, text.GetString()));
        box->PrepareLuaEvents();

        module->Begin(level);
        box->OnSimulationBegin();
        // A standing domino starts asleep: send it down.
        ASSERT_NE(nullptr, domino->GetPhysicsBody());
        domino->GetPhysicsBody()->Unfreeze();
        domino->GetPhysicsBody()->SetVelocity(VTriple{0.0f, -1.0f, 0.0f});
        Simulate(3.0f);
        lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
        lua_getglobal(L, "hits");
        const double hits = lua_tonumber(L, -1);
        lua_pop(L, 1);
        EXPECT_GT(hits, 0.0) << "the handler ran for the contacts";
        // A domino held up by the box would rest above 17, so a centre below 5 can only be reached
        // by passing through.
        EXPECT_LT(domino->GetCenter().y, 5.0f) << "the domino fell through the box to the floor";
        EXPECT_GT(domino->GetCenter().y, 0.0f);
        module->End();
    }
    TxLuaFreeState(TX_DOMINO_SET_STATE);
    TumbleMgr_SetScriptingModule(nullptr);
    bridge->Release();
    scripting->Release();
}
