// A run of the level as the play screens and the editor drive it: its begin (the level state built
// from the scripts, the speed, the physics module, the remembered world), its end, the tap of a
// domino that starts to fall, and objects taken out while the run goes on.
#include "TumbleMgr.h"
#include "TxDominoSet.h"
#include "TxPhysicsModule.h"
#include "TxScriptBridge.h"
#include "TxSoundClipMgr.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "TxZelScriptingModule.h"

int CDominoSet::BeginSimulation()
{
    if (IsSimulationRunning())
        return -1;
    UnselectAll();
    if (auto* scripting = static_cast<CTxZelScriptingModule*>(TumbleMgr_GetScriptingModule()))
    {
        T_ZELArray<CTxWorldObject*> objects;
        T_ZELArray<CTxWorldObjectGroup*> groups;
        if (GetLuaScriptCount() > 0)
            objects.Add(this);
        CTxWorldObjectIterator iterator;
        for (CTxWorldObject* object = GetFirstObject(0xFFFFFFFFu, iterator); object != nullptr;
             object = GetNextObject(iterator))
            if (object->GetLuaScriptCount() > 0)
                objects.Add(object);
        if (T_ZELArray<CTxWorldObjectGroup*>* list = GetGroupList())
            for (ZELDWORD i = 0; i < list->GetSize(); ++i)
                if ((*list)[i] != nullptr && (*list)[i]->GetLuaScriptCount() != 0)
                    groups.Add((*list)[i]);
        scripting->LuaParse(TX_DOMINO_SET_STATE, objects, groups);
    }
    const CTxVariant* speed = GetProperty("DefaultSpeedMultiplier");
    SetSpeedMultiplier(speed != nullptr ? speed->GetFloat(1.0f) : 1.0f);
    EnsureParrotPlacements();
    if (GetSimulator() != nullptr)
        GetSimulator()->Begin(this);
    RememberPreSimulationState();
    BuildCameraPaths();
    OnSimulationBegin();
    return 0;
}

int CDominoSet::EndSimulation(int restore)
{
    if (!IsSimulationRunning())
        return -1;
    StopMusicClip();
    // The motion sources go back before every sound stops, so none is left pointing at a source
    // the manager has let go of.
    ReleaseMotionSources();
    StopAllSoundClips();
    OnSimulationEnd();
    GetSimulator()->End();
    if (restore != 0)
        RecallPreSimulationState();
    ClearCameraPaths();
    if (auto* scripting = static_cast<CTxZelScriptingModule*>(TumbleMgr_GetScriptingModule()))
        scripting->LuaFreeState(TX_DOMINO_SET_STATE);
    return 0;
}

void CDominoSet::OnToppleStateChanged(CTxWorldObject* object, CTxWorldObject* cause, EToppleState oldState,
                                      EToppleState newState)
{
    CTxBasicDominoSet::OnToppleStateChanged(object, cause, oldState, newState);
    if (oldState != TOPPLE_STANDING || newState != TOPPLE_TOPPLING || object == nullptr || !object->IsDomino())
        return;
    CTxoSoundClipMgr* manager = GetSoundClipManager();
    if (manager == nullptr)
        return;
    if (m_pToppleSource == nullptr)
        m_pToppleSource = manager->CreateSource();
    manager->PlayDominoFallSound(m_pToppleSource, object);
}

void CDominoSet::Unload()
{
    ClearCameraPaths();
    if (m_pToppleSource != nullptr)
    {
        if (CTxoSoundClipMgr* manager = GetSoundClipManager())
            manager->DestroySource(m_pToppleSource);
        m_pToppleSource = nullptr;
    }
    UnloadOwnKinds();
    ClearCameraPaths();
    CTxBasicDominoSet::Unload();
    UnloadLinkedFiles();
}
