// The level the registry makes (TumbleMgr_CreateDominoSet) and lists until it is destroyed. It
// holds a body of its physics module for the level as a whole (its domino world), and a flag
// that says its lights and fog must be applied again at the next refresh.
#pragma once

#include <vector>

#include "TxBasicDominoSet.h"
#include "zelMap.h"

class TX_API CDominoSet : public CTxBasicDominoSet
{
public:
    // Joins the registry's level list; takes the level's body from its physics module (none
    // without one) and starts with its environment stale.
    CDominoSet();
    // Unloads, gives the body and the linked files' references back and leaves the registry's list.
    ~CDominoSet() override;

    // The level's own properties, each with its display name and category; the world object's
    // defaults are not set. Nothing is ever dropped as defaulted.
    void SetDefaultProperties() override;
    void SetDefaultPropertyDisplayNames() override;
    void ClearDefaultedProperties() override {}

    // --- the level's own kinds (TxDominoSetObjects.cpp) ---
    // Files the object: the container's kinds go to the container; lights and other environment
    // objects (hint 0x20) at the end of their list, checkpoints (0x100) and parrots (0x400000)
    // under their names. A non-zero hint is given to the object first. 0, or 0xFFFFFFFF for null
    // or another kind (objectives, hints, fly-by and chase points come in through FileCameraPoint).
    std::uint32_t FileWorldObject(CTxWorldObject* object, std::uint32_t hint);
    void AddWorldObject(CTxWorldObject* object, int hint) override;
    // Appends an objective (0x80000), hint (0x800000), fly-by (0x2000000) or chase point
    // (0x4000000) to its list; the level takes a reference. 0, or 0xFFFFFFFF for another kind.
    std::uint32_t FileCameraPoint(CTxWorldObject* point);
    // The container's kinds (joints aside), then environment objects, centre markers (each
    // checkpoint's in name order, each hint's own then its hint centre, each fly-by and chase
    // point's), checkpoints, objectives, hints, fly-by and chase points and parrots.
    CTxWorldObject* GetFirstObject(std::uint32_t hintMask, CTxWorldObjectIterator& iterator) override;
    ZELDWORD GetEnvironmentObjectCount() const { return m_EnvObjects.GetSize(); }
    ZELDWORD GetCheckpointCount() const { return m_Checkpoints.GetCount(); }
    ZELDWORD GetParrotCount() const { return m_Parrots.GetCount(); }
    T_ZELArray<CTxWorldObject*>& GetObjectives() { return m_Objectives; }
    T_ZELArray<CTxWorldObject*>& GetHints() { return m_Hints; }
    T_ZELArray<CTxWorldObject*>& GetFlyByPoints() { return m_FlyByPoints; }
    T_ZELArray<CTxWorldObject*>& GetChasePoints() { return m_ChasePoints; }
    // The checkpoint with key 255 ("Overhead View"), or null; not counted.
    CTxCheckpoint* GetOverheadCamera() const { return m_pOverheadCamera; }
    void SetOverheadCamera(CTxCheckpoint* checkpoint) { m_pOverheadCamera = checkpoint; }

    // The camera paths of a run: built from the fly-by and chase points when the run begins,
    // deleted when it ends (TxCameraPaths.cpp).
    void BuildCameraPaths();
    void ClearCameraPaths();

    CTxPBody* GetDominoWorld() const { return m_pDominoWorld; }
    void SetEditorModule(void* editor) { m_pEditorModule = editor; }
    void* GetEditorModule() const { return m_pEditorModule; }

    void InvalidateEnvironment() { m_bEnvironmentStale = 1; }
    // Applies the environment when it is stale or force is set; clears the flag.
    virtual void RefreshEnvironment(int force);
    int IsEnvironmentStale() const { return m_bEnvironmentStale; }

    // The level file's load (src/levelfile): the state (0 never loaded, 1 preparing, 2 reading,
    // 4 loaded, 5 failed), the flags of the current load and the source it was read from.
    int GetLevelLoadState() const { return m_nLevelLoadState; }
    void SetLevelLoadState(int state) { m_nLevelLoadState = state; }
    ZELDWORD GetLevelLoadFlags() const { return m_nLevelLoadFlags; }
    void SetLevelLoadFlags(ZELDWORD flags) { m_nLevelLoadFlags = flags; }
    const CZelString& GetFilePath() const { return m_strFilePath; }
    void SetFilePath(const CZelString& path) { m_strFilePath = path; }

    // Writes the level file into a buffer from the base library's allocator (the caller frees it
    // with zelFree): 0, 264 when either out pointer is null (nothing allocated), -1 when the level
    // cannot be written.
    int SaveToBuffer(void** buffer, ZELDWORD* size, void* templateSet);

    // The level's linked files as their records store them ("%%InstallPath%%" kept), newest
    // first: the writer puts them back in this order.
    const std::vector<CZelString>& GetLinkedFiles() const { return m_LinkedFiles; }
    void AddLinkedFile(const char* stored) { m_LinkedFiles.insert(m_LinkedFiles.begin(), CZelString(stored)); }
    // A linked file's path (folder put in) whose reference this level took while it was read;
    // the level gives each back (TumbleMgr_LinkedFileRelease) when it is destroyed.
    void AddLinkedFileReference(const char* path) { m_LinkedReferences.emplace_back(path); }

    // --- a run of the level (TxDominoSetRun.cpp) ---
    // Builds the level state from the scripted objects and groups, takes the speed from
    // "DefaultSpeedMultiplier", begins the physics module, remembers the world and begins the
    // run: 0, or -1 (nothing done) while a run goes on.
    int BeginSimulation();
    // Stops the music and sounds, ends the run and the physics module, puts the world back when
    // restore is set and frees the level state: 0, or -1 (nothing done) when no run goes on.
    int EndSimulation(int restore);
    // A domino starting to fall from standing also sounds its tap.
    void OnToppleStateChanged(CTxWorldObject* object, CTxWorldObject* cause, EToppleState oldState,
                              EToppleState newState) override;
    // An object taken out during a run without being released stops moving and is kept in the
    // objects removed during the run.
    std::uint32_t RemoveWorldObject(CTxWorldObject* object, int destroy, int hide) override;
    void Unload() override;

private:
    CTxPBody* m_pDominoWorld = nullptr; // the physics module's, given back at the end
    void* m_pEditorModule = nullptr;    // not owned
    int m_bEnvironmentStale = 1;
    int m_nLevelLoadState = 0;
    ZELDWORD m_nLevelLoadFlags = 0;
    CZelString m_strFilePath;
    std::vector<CZelString> m_LinkedFiles;
    std::vector<CZelString> m_LinkedReferences;
    CZelASource* m_pToppleSource = nullptr; // the sound manager's, handed back on Unload
    // The level's own kinds; one reference each.
    T_ZELArray<CTxWorldObject*> m_EnvObjects;
    T_ZELMap<CZelString, CTxWorldObject*> m_Checkpoints;
    T_ZELArray<CTxWorldObject*> m_Objectives;
    T_ZELArray<CTxWorldObject*> m_Hints;
    T_ZELArray<CTxWorldObject*> m_FlyByPoints;
    T_ZELArray<CTxWorldObject*> m_ChasePoints;
    T_ZELMap<CZelString, CTxWorldObject*> m_Parrots;
    CTxCheckpoint* m_pOverheadCamera = nullptr;
    // Centre markers of the current walk, added ahead of the collections.
    void AddCentreMarkers(CTxWorldObjectIterator& iterator);
    void UnloadOwnKinds();
    // While a run goes on, an object taken out without being released stops moving and is kept
    // in the objects removed during the run.
    void KeepRemovedDuringRun(CTxWorldObject* object);
};
