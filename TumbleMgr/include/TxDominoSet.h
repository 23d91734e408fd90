// The level the registry makes (TumbleMgr_CreateDominoSet) and lists until it is destroyed. It
// holds a body of its physics module for the level as a whole (its domino world), and a flag
// that says its lights and fog must be applied again at the next refresh.
#pragma once

#include <utility>
#include <vector>

#include "TxBasicDominoSet.h"
#include "TxCheckpoint.h"
#include "TxWorldObjectIterator.h"
#include "zelMap.h"

class CTxCamera;
class CTxLight;
class CTxLinkedFile;
class CTxStream;
class CTxWorldObjectGroup;
class CZelVMaterial;
class CZelVModel;
class CTxParrot;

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
    // The walk's next object. Final, so that a walk through the level itself is stepped inline.
    CTxWorldObject* GetNextObject(CTxWorldObjectIterator& iterator) final { return iterator.GetNextWorldObject(); }
    ZELDWORD GetEnvironmentObjectCount() const { return m_EnvObjects.GetSize(); }
    ZELDWORD GetCheckpointCount() const { return m_Checkpoints.GetCount(); }
    ZELDWORD GetParrotCount() const { return m_Parrots.GetCount(); }
    T_ZELArray<CTxWorldObject*>& GetObjectives() { return m_Objectives; }
    T_ZELArray<CTxWorldObject*>& GetHints() { return m_Hints; }
    T_ZELArray<CTxWorldObject*>& GetFlyByPoints() { return m_FlyByPoints; }
    T_ZELArray<CTxWorldObject*>& GetChasePoints() { return m_ChasePoints; }
    // --- picks, drawing and plane selection of the level's own kinds (TxDominoSetPicks.cpp) ---
    // Each tests one collection against the ray and keeps the strictly nearest hit: 1 with the
    // object and its search result, else 0 with both untouched.
    int FindClosestCheckpoint(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                              ZelFindPolyResult& result) override;
    int FindClosestObjective(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                             ZelFindPolyResult& result) override;
    int FindClosestHint(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                        ZelFindPolyResult& result) override;
    int FindClosestFlyByPoint(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                              ZelFindPolyResult& result) override;
    int FindClosestChasePoint(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                              ZelFindPolyResult& result) override;
    int FindClosestParrot(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                          ZelFindPolyResult& result) override;
    // Environment objects with a model, searched by the video module in the model's own place.
    int FindClosestEnvironmentObject(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                                     ZelFindPolyResult& result) override;
    // The centre markers of every checkpoint, objective, hint (also its hint centre), fly-by and
    // chase point; the out object is the marker.
    int FindClosestCheckpointCenter(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                                    ZelFindPolyResult& result) override;
    int FindClosestObjectiveCenter(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                                   ZelFindPolyResult& result) override;
    int FindClosestHintCenter(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                              ZelFindPolyResult& result) override;
    int FindClosestFlyByPointCenter(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                                    ZelFindPolyResult& result) override;
    int FindClosestChasePointCenter(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                                    ZelFindPolyResult& result) override;
    using CTxBasicDominoSet::Render;
    // The container's drawing, then for each bit every object of: 0x200 trigger boxes, 0x80000
    // objectives, 0x20 environment objects, 0x100 checkpoints, 0x800000 hints, 0x2000000 fly-by
    // and 0x4000000 chase points, 0x400000 parrots, 4 lasers, 0x1000000 gear sockets. Nothing
    // while the level is invisible.
    void Render(int flags) override;
    // The container's selection, then once more: environment objects inside the planes (0x20;
    // by group, the machine template's template group or else the group, whole), and checkpoints
    // inside (0x100), each by its template group (machine template), else its group, else itself.
    void SelectAllInBoundingPlanes(const Plane4* planes, int count, int byGroup, std::uint32_t hintMask) override;
    // 0 when the object is in the container's world-object list, with the object before it (null
    // for the head) and the head; else -1 (outputs untouched).
    int FindInWorldList(CTxWorldObject* object, CTxWorldObject** previous, CTxWorldObject** head);
    // Takes the object out of the world-object list (and, by its hint, out of the dominoes (1) or
    // the checkpoints (0x100)) and hands it to its destruction routine, or gives back the list's
    // reference: 0, or -1 for null or an object not in the list.
    int DeleteFromWorldList(CTxWorldObject* object);

    // The checkpoint with key 255 ("Overhead View"), or null; not counted.
    CTxCheckpoint* GetOverheadCamera() const { return m_pOverheadCamera; }
    void SetOverheadCamera(CTxCheckpoint* checkpoint) { m_pOverheadCamera = checkpoint; }

    // The level its dominoes play in: the level itself, so a domino placed with validation looks
    // for a surface to rest on here.
    CTxBasicDominoSet* GetDominoWorld() override { return this; }
    // The physics module's body of the whole level while it has one.
    CTxPBody* GetSimulatorBody() const { return m_pDominoWorld; }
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

    // --- the level's files and its load (TxDominoSetFiles.cpp) ---
    // Opens the path (logging "Opening file %s from disk") and loads the level from it through the
    // load pipeline: the pipeline's result, or -1 when the file cannot be opened.
    int LoadFromFile(int kind, const char* path, void* templateSet, ZELDWORD flags);
    // The record of the linked file of exactly that path (byte for byte), or a new one put first
    // among the level's records; null for a null path. The level owns the records until it unloads.
    CTxLinkedFile* GetLinkedFile(const char* path);
    ZELDWORD GetLinkedFileRecordCount() const { return static_cast<ZELDWORD>(m_LinkedFileRecords.size()); }
    // Keeps an object loaded from a linked file (a machine-template set), newest first, with the
    // file as its source, until the level unloads it (TumbleMgr_DestroyObject); an object kept
    // already is left alone. 0, or -1 for null.
    int AddLinkedObject(CTxObject* object, CTxLinkedFile* file);
    const std::vector<CTxObject*>& GetLinkedObjects() const { return m_LinkedObjects; }
    // A material loaded with the world model joins the level's content pack with a reference of
    // its own; AddLoadedMaterials does so for every material of the model's states, each once.
    void AddLoadedMaterial(CZelVMaterial* material);
    void AddLoadedMaterials(CZelVModel* model);
    // The load's progress record: 0xD0000100 "Loading domino set...", the share of the stream read
    // (0 for a stream of no size), to every console.
    static void ReportLoadProgress(CTxStream* stream);
    // The load-finished record of a failed load (it names no level), to every console.
    static void ReportLoadFailure();
    // Every domino resting on nothing is validated and set on the ground, then every domino's
    // bounds are computed again. 0.
    int ValidateDominoes(int flag);
    // Merges the model into the world model (the level takes the caller's reference) and gives its
    // named parts objects of the body type in one new group, whose members each move by the
    // matrix: that group, or null when no part got an object. Null with nothing merged (the caller
    // keeps its reference) without a world model or model, for body type 0 or while the world
    // model bakes a light map.
    CTxWorldObjectGroup* ImportMesh(CZelVModel* model, int bodyType, const float* matrix);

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
    // The script method "GetParrot": the parrot named exactly by argument 1 (an empty name when
    // it is not a text), or the number 0 (TxLevelLua.cpp).
    int LuaLevelGetParrot(lua_State* L) override;
    // The script class "CDominoSet": the container's rows (TxLevelLua.cpp). The level itself is
    // always handed to scripts as "CTxBasicDominoSet".
    static const char luaclassName[];
    static const CZelLuaBinder<CDominoSet>::LuaRegType luamethods[];
    explicit CDominoSet(lua_State* L);
    static void EnsureLuaClass(lua_State* L);

    // --- camera points and camera paths (TxCameraPaths.cpp) ---
    // The level's camera points, looked up among its objects by their hint, in collection order.
    void GetCameraPoints(std::uint32_t hint, T_ZELArray<CTxFlyByPoint*>& points);
    // How a new camera point ends. Aimed, it looks at its centre marker (the editor's and the
    // scripts' points). Placed by the caller, it is left as it stood before its marker's last move
    // and the caller sets its matrix next with SetMatrix_Raw (the level reader, which keeps the
    // stored one): the point's matrix, model and bounds are then what an aimed point gets from that
    // call, and its markers are the same in either case, so the last re-aims are not made.
    enum class ENewPointAim
    {
        AimAtCentre,
        PlacedByCaller,
    };
    // A checkpoint with key 0 takes the next free key; null without a matrix, when all 36 keys
    // are taken (logged) or when the checkpoint refuses the key (logged). Its centre marker is
    // put 100 units ahead, then on the ideal centre for its view.
    CTxCheckpoint* AddCheckpoint(unsigned char key, const float* matrix, ENewPointAim aim = ENewPointAim::AimAtCentre);
    CTxObjective* AddObjective(const char* description, const float* matrix,
                               ENewPointAim aim = ENewPointAim::AimAtCentre);
    // The hint's two centres go 5 units to each side of the point 100 units ahead.
    CTxHint* AddHint(const char* text, const float* matrix, ENewPointAim aim = ENewPointAim::AimAtCentre);
    CTxFlyByPoint* AddFlyByPoint(const float* matrix, ENewPointAim aim = ENewPointAim::AimAtCentre);
    CTxFlyByPoint* AddChasePoint(const float* matrix, ENewPointAim aim = ENewPointAim::AimAtCentre);
    // Moves the overhead camera (key 255), or makes it.
    void SetOverheadCameraMatrix(const float* matrix);
    // The first of A..Z, 0..9 no checkpoint uses; 0 when all 36 are taken.
    unsigned char GetNextFreeCheckpointKey();
    // The first checkpoint whose "RescueCam" is true, or null.
    CTxCheckpoint* FindRescueCamera();
    // Makes the fly-by paths (Bezier) and the chase paths (straight when "LinearChaseCamera" is
    // true) from the level's points; each jump point begins a new path.
    void BuildCameraPaths();
    // Builds the paths of the points into paths: index -1 with fewer than 2 points, else 0.
    void BuildCameraPaths(const T_ZELArray<CTxFlyByPoint*>& points, T_ZELArray<CTxFlyByPathFinder*>& paths,
                          CTxFlyByPathFinder::EFlyByPathFinderMode mode, long& index, float& time);
    // Deletes every fly-by and chase path; indices and times stay.
    void ClearCameraPaths();
    void AnimateIntroFlyBy(float seconds);
    void SyncCameraToFlyByOrientation(CTxCamera* camera);
    long GetActiveFlyByIndex() override { return m_nActiveFlyBy; }
    long GetActiveChaseIndex() const { return m_nActiveChase; }
    ZELDWORD GetFlyByPathCount() const { return m_FlyByPaths.GetSize(); }
    ZELDWORD GetChasePathCount() const { return m_ChasePaths.GetSize(); }
    CTxFlyByPathFinder* GetFlyByPath(ZELDWORD i) const
    {
        return i < m_FlyByPaths.GetSize() ? m_FlyByPaths[i] : nullptr;
    }
    CTxFlyByPathFinder* GetChasePath(ZELDWORD i) const
    {
        return i < m_ChasePaths.GetSize() ? m_ChasePaths[i] : nullptr;
    }
    // 1 once the first domino fell with a chase path active, outside the test-mode stress test.
    int IsChaseCameraActive();
    void AnimateDominoChase(CTxCamera* camera, float seconds);
    // Over the first second of a chase path the pose glides from where the camera stood.
    void SyncCameraToChaseOrientation(CTxCamera* camera);

    // --- parrots (TxLevelParrots.cpp) ---
    // The parrot of exactly that name, or null (also for a null name).
    CTxParrot* GetParrot(const char* name);
    // Lua "GetParrot": the parrot of the name, or the number 0; one result.
    int GetParrot(lua_State* L);
    // Moves the parrot of that name, or makes and files one at the matrix.
    CTxParrot* AddParrot(const char* name, const float* matrix);
    // An existing parrot as it is; else, beside the lead parrot, a new one on its perch; null
    // without a lead.
    CTxParrot* PlaceParrot(const char* name);
    // The parrot's perch beside the lead ("Pimento"): the lead's matrix moved by the perch offset
    // turned by the lead's orientation; the lead's own matrix for the lead; identity without one.
    void ComputeParrotPerchMatrix(CTxParrot* parrot, float out[16]);
    void RemoveParrot(const char* name);
    // Agrees the parrots with the player's rescues when a run begins (nothing without a game
    // engine): rescued companions sit beside the lead, those this level still rescues stay, the
    // others leave (none in test mode; only the lead stays in the trainer level).
    void EnsureParrotPlacements();
    // The first companion (index order) in the level rescued in this run, or null.
    CTxParrot* GetFirstRescuedParrot();

    // --- lights, fog and the environment (TxLevelLights.cpp) ---
    // A light in the world model's environment at the position, mirrored by a light object named
    // "Light" (made unique) with a scale-20 marker; null when the model refuses a new light.
    CTxWorldObject* AddLight(const VTriple& position) override;
    // Rebuilds the light objects from the world model's lights (the default light first when the
    // model has none): 0, or -1 without a world model or its environment.
    int ReloadLightsFromModel();
    void EnsureDefaultLight();
    // The first light object's intensities at the position; each given colour is zero first.
    void GetVertexIntensity(Color4* ambient, Color4* diffuse, Color4* specular, const VTriple& position,
                            const VTriple& normal);
    // Writes the world model (parts bit 0x1) and the domino model (0x2) as VRML (kind 3) one after
    // the other: 0 and the bytes written (or, with a null buffer, needed) in *size; -1 for another
    // kind or when the buffer, whose capacity *size gives, is too small (nothing is written then).
    int ExportMeshToMemory(int kind, void* buffer, std::uint32_t* size, unsigned char flags, std::uint32_t parts,
                           float matrix[16]);

private:
    CTxPBody* m_pDominoWorld = nullptr; // the physics module's, given back at the end
    void* m_pEditorModule = nullptr;    // not owned
    int m_bEnvironmentStale = 1;
    int m_nLevelLoadState = 0;
    ZELDWORD m_nLevelLoadFlags = 0;
    CZelString m_strFilePath;
    std::vector<CZelString> m_LinkedFiles;
    std::vector<CZelString> m_LinkedReferences;
    std::vector<std::pair<CZelString, CTxLinkedFile*>> m_LinkedFileRecords; // by path; owned, newest first
    std::vector<CTxObject*> m_LinkedObjects;                                // owned, newest first
    // Frees the linked objects and the linked-file records (Unload).
    void UnloadLinkedFiles();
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
    // The camera paths (owned), the active path of each kind (-1 none), its time and its pose.
    T_ZELArray<CTxFlyByPathFinder*> m_FlyByPaths;
    T_ZELArray<CTxFlyByPathFinder*> m_ChasePaths;
    long m_nActiveFlyBy = -1;
    long m_nActiveChase = -1;
    float m_fFlyByTime = 0.0f;
    float m_fChaseTime = 0.0f;
    VTriple m_FlyByEye{}, m_FlyByCenter{}, m_FlyByUp{};
    VTriple m_ChaseEye{}, m_ChaseCenter{}, m_ChaseUp{};
    VTriple m_ChaseStartEye{}, m_ChaseStartCenter{}, m_ChaseStartUp{};
};
