// The base class of every object placed in a level (dominoes, shapes, volumes, joints, lasers,
// lights, wires, the level container itself): a CTxObject with a place in a level (owning set,
// matrix, world bounds), a model part (its own model, or the subdivision of the level's shared
// model that carries its name), a physics body, and the bookkeeping of a running simulation
// (the values to put back afterwards, the orientation track that rollback scrubs through, the
// keyframe animator).
//
// Matrices are 16 floats with points as row vectors (TxMatrix.h). Property values mirror fields:
// setting a property goes through SetProperty, whose reactions (OnPropertyChanged) update the
// fields, the model part, the level and the animator. While the level's simulation runs, the
// first change of each property records the value from before, which RestorePreSimulatorProperties
// puts back.
//
// An object is used by one thread at a time (the game's main thread, or the editor's threads
// under its play lock); reference counts are plain.
#pragma once

#include <cstdint>

#include "TxConsole.h"
#include "TxObject.h"
#include "TxScript.h"
#include "TxVideoModule.h"
#include "TxWorldTypes.h"
#include "zelArray.h"
#include "zelGUID.h"
#include "zelLuaBinder.h"
#include "zelMap.h"
#include "zelMathTypes.h"
#include "zelString.h"

class CTxBasicDominoSet;
class CTxChunkSet;
class CTxCircuit;
class CTxDomino;
class CTxModelSubdivisionInfo;
class CTxOrientationTrack;
class CTxPBody;
class CTxPhysicsModule;
class CTxPJoint;
class CTxProperty;
class CTxVideoModule;
class CTxWorldAnimator;
class CTxStream;
class CTxVolume;
class CTxoGameCmdPayload;
class CTxWorldObjectGroup;
class CPwrBlock;
struct lua_State;
class CZelVModel;
class CZelVSubdivisionInfo;
struct ZelFindPolyResult;

// The object record and its children.
constexpr ZELDWORD TX_CHUNK_WORLD_OBJECT = 0x80000102u;      // nested, named after the object
constexpr ZELDWORD TX_CHUNK_WORLD_OBJECT_OLD = 0x80000103u;  // nested, read like the object record
constexpr ZELDWORD TX_CHUNK_LASER = 0x80000610u;             // nested, read like the object record
constexpr ZELDWORD TX_CHUNK_GEAR_SOCKET = 0x80000137u;       // nested, read like the object record
constexpr ZELDWORD TX_CHUNK_OBJECT_MATRIX = 0x80000108u;     // float: 64 bytes, row vectors
constexpr ZELDWORD TX_CHUNK_BODY_TYPE = 0x8000010Bu;         // u32: the physics body type
constexpr ZELDWORD TX_CHUNK_OBJECT_BOUNDS = 0x80000123u;     // float: 24 bytes, minimum then maximum
constexpr ZELDWORD TX_CHUNK_GROUP_ID = 0x80000170u;          // u32, named after the group
constexpr ZELDWORD TX_CHUNK_TEMPLATE_GROUP_ID = 0x80000171u; // u32, named after the template group
constexpr ZELDWORD TX_CHUNK_OBJECT_IGNORED = 0x80000191u;    // skipped
constexpr ZELDWORD TX_CHUNK_SCRIPT_RECORD = 0xC0000200u;     // the scripting engine's script record
// The replay record of a saved game and its children.
constexpr ZELDWORD TX_CHUNK_REPLAY = 0x80000604u;          // nested; a domino's is unnamed
constexpr ZELDWORD TX_CHUNK_DOMINO_ID = 0x80000121u;       // u32
constexpr ZELDWORD TX_CHUNK_REPLAY_STAMPS = 0x80000605u;   // binary: 68-byte (time, matrix) entries
constexpr ZELDWORD TX_CHUNK_REPLAY_VELOCITY = 0x80000611u; // float: 12 bytes
constexpr ZELDWORD TX_CHUNK_REPLAY_OMEGA = 0x80000612u;    // float: 12 bytes
constexpr ZELDWORD TX_CHUNK_REPLAY_VISIBLE = 0x80000613u;  // u32
constexpr ZELDWORD TX_CHUNK_REPLAY_RAYS = 0x80000614u;     // u32
constexpr ZELDWORD TX_CHUNK_REPLAY_BODY = 0x80000615u;     // u32: 0 when the body was disabled

class CTxWorldObject;

// Reads an object record (0x80000102, 0x80000103, 0x80000610 or 0x80000137) whose header was just
// read, its data ending at stream position end: a new object (one reference, the caller's) filed
// into the set when one is given, with the model (borrowed) as its model; null when the record is
// dropped (another tag, a module script not of the core, a matrix not of 64 bytes, a child the
// object refuses). The stream is left at end, or where a damaged child header stopped the read.
TX_API CTxWorldObject* ReadWorldObjectChunk(CTxBasicDominoSet* set, CZelVModel* model, CTxStream* stream, ZELDWORD end,
                                            ZELDWORD hint);

class TX_API CTxWorldObject : public CTxObject
{
public:
    enum EToppleState : std::int32_t
    {
        TOPPLE_NONE = -1,
        TOPPLE_STANDING = 0,
        TOPPLE_TOPPLING = 1,
        TOPPLE_AT_REST = 2,
    };

    CTxWorldObject();
    // Name (at most 255 characters; null: empty), then each given script argument as a property
    // with flag word 1: "ScriptFileName", "ScriptConstructorName", "ScriptDestructorName" as
    // texts, "ScriptConstructorParam", "ScriptDestructorParam" as copies.
    CTxWorldObject(const char* name, const char* scriptFileName, const char* constructorName,
                   const CTxVariant* constructorParam, const char* destructorName, const CTxVariant* destructorParam);
    ~CTxWorldObject() override;

    // --- CTxObject ---
    // Renames; a kind whose part carries its name (TX_HINT_NAMED_PART_KINDS) renames its model's
    // subdivision of the old name too.
    void SetName(const char* name) override;
    const char* GetName() const override;
    CTxVariant* GetProperty(const char* name, CTxVariant* defaultValue = nullptr) override;
    // Sets the value through SetProperty (name, value), then copies the whole record (display
    // name, category) onto the stored property.
    void SetProperty(const CTxProperty& property) override;
    // While the level's simulation runs, the first change of a name records the value before it
    // (type 0 when the property did not exist) and marks the object changed.
    void SetProperty(const char* name, const CTxVariant& value) override;
    // 0 (nothing deleted) for a system property.
    int DeleteProperty(const char* name) override;
    void OnPropertyChanged(const char* name, const CTxVariant& value) override;
    void RefreshBaseProperty(CTxProperty*) override {}

    // --- own operations ---
    // Stores the flag; a change during the level's simulation raises "OnLaserContactChange".
    virtual void SetIsLaserEndContact(int contact);
    virtual void ResyncVideoProperties() {}
    virtual EToppleState GetToppleState() const { return m_eToppleState; }
    virtual void SetToppleState(EToppleState state) { SetToppleState(state, nullptr); }
    virtual void EnsureUniqueName();
    virtual const zelGUID& GetToyBoxItemSourceGUID() const { return m_ToyBoxSource; }
    virtual int HasValidToyBoxItemSourceGUID() const;
    virtual void SetToyBoxItemSourceGUID(const zelGUID& guid) { m_ToyBoxSource = guid; }
    virtual int GetReturnedToToyBox();
    // Every field to its initial value, hint 2, empty name, the bridges fetched anew. 0.
    virtual int Init();
    // Lets go of everything the object holds (groups, model, body, animator, records). 0.
    virtual int Destroy();
    virtual void SetAttributes(std::uint32_t attributes) { m_nAttributes = attributes; }
    virtual std::uint32_t GetAttributes() const { return m_nAttributes; }
    virtual void Select(int selected) { m_bSelected = selected; }
    virtual int IsSelected() const { return m_bSelected; }
    virtual void SetDefaultProperties();
    virtual void SetDefaultPropertyDisplayNames();
    virtual void SetAllowStacking(int allow);
    virtual int GetAllowStacking() const { return m_bAllowStacking; }
    virtual void SetViewOnly(int viewOnly);
    virtual int GetViewOnly() const { return m_bViewOnly; }
    virtual void SetEditorModule(void* editor) { m_pEditorModule = editor; }
    // The editor's module (a CTxEditorModule, TxEditorModule.h), or null in the game.
    void* GetEditorModule() const { return m_pEditorModule; }
    // Stores the set; a set given to an object without a body makes one (CreatePhysicsBody).
    virtual void SetWorld(CTxBasicDominoSet* set);
    // The other object's whole model, copied and owned; no model when it has none.
    virtual void CopyModel(CTxWorldObject* other);
    // The editor's smart-snap rays: none in the base.
    virtual std::int32_t GetSmartSnapRayCount() { return 0; }
    // 0 for an index that is not below the count.
    virtual int GetSmartSnapRay(std::int32_t, VTriple&, VTriple&) { return 0; }
    virtual float GetSmartSnapDistance();
    virtual void BeginSimOrientationTracking();
    virtual void EndSimOrientationTracking();
    virtual void TrackSimOrientation();
    // A stamp read from a saved replay; a time or matrix that is not a finite number is dropped.
    virtual void AddSimOrientationBlock(float time, const float matrix[16]);
    // Shows the model part as it was at time (the object itself stays); the time, or -1 without
    // a track or stamps.
    virtual float RollbackTo(float time);
    virtual void UndoRollback();
    virtual std::int32_t GetSimOrientationStampCount() const;
    // The stamps' block (lock it to read them), or null.
    virtual CPwrBlock* GetSimOrientations() const;
    virtual float GetSimulationStartTime() const { return m_fSimStartTime; }
    virtual void SetSimulationStartTime(float time) { m_fSimStartTime = time; }
    virtual float GetSimulationEndTime() const { return m_fSimEndTime; }
    virtual void SetSimulationEndTime(float time) { m_fSimEndTime = time; }
    virtual std::int32_t GetID() const { return 0; }
    virtual const VTriple& Editor_GetWorldPosition() const { return m_EditorPosition; }
    virtual void Editor_SetWorldPosition(float x, float y, float z) { m_EditorPosition = VTriple{x, y, z}; }
    virtual void Editor_SetWorldPosition(const VTriple& position) { m_EditorPosition = position; }
    virtual void Editor_SetWorldObject(CTxWorldObject* object) { m_pEditorObject = object; }
    virtual void Editor_SetWorldObjectPlane(const Plane4& plane) { m_EditorPlane = plane; }
    virtual void Editor_OnDelete();
    virtual void Editor_OnUndelete();
    virtual void Render();
    virtual void RenderInToolTip() { Render(); }
    virtual void DrawAllFaces();
    // Each physics volume draws itself (the solids-style view of collision shapes).
    virtual void DrawCollisionFaces();
    virtual CZelString GetDisplayName();
    virtual void SetDisplayName(const char* text);
    virtual CZelString GetSummaryInfo();
    virtual void SetSummaryInfo(const char* text);
    virtual CZelString GetPrimaryBtnInfo();
    virtual void SetPrimaryBtnInfo(const char* text);
    virtual CZelString GetSecondaryBtnInfo();
    virtual void SetSecondaryBtnInfo(const char* text);
    virtual void GetCenter(float& x, float& y, float& z) const;
    virtual VTriple GetCenter() const;
    virtual void GetBounds(VTriple& minimum, VTriple& maximum) const;
    virtual void GetBounds(float& minX, float& minY, float& minZ, float& maxX, float& maxY, float& maxZ) const;
    virtual void GetIdentityBounds(VTriple& minimum, VTriple& maximum);
    virtual void SetBounds(const VTriple& minimum, const VTriple& maximum);
    virtual void SetBounds(float minX, float minY, float minZ, float maxX, float maxY, float maxZ);
    // matrix · t through SetMatrix; nothing for a null or identity t.
    virtual void Transform(const float t[16], int updatePhysics);
    virtual const float* GetMatrix() const { return m_Matrix; }
    // During a run, a grouped object's world matrix is m · T(-c) · G · T(c) (G the group's
    // matrix, c its pre-topple centre); otherwise m.
    virtual void GetWorldMatrix(const float m[16], float out[16]);
    virtual void GetWorldMatrix(float out[16]);
    virtual void GetWorldPreRollbackMatrix(const float m[16], float out[16]);
    // The inverse of GetWorldMatrix. 0 (out = m) when the group's matrix is singular.
    virtual int GetLocalMatrix(const float m[16], float out[16]);
    // Places the object: model part, body (updatePhysics), group bounds, own bounds, track,
    // lasers and joints. A matrix with an element that is not a finite number is refused.
    virtual void SetMatrix(const float m[16], int updatePhysics);
    // The body has moved from b0 to b1: the object follows without feeding the body back.
    // Nothing when either local matrix is singular or not finite.
    virtual void SyncWithPhysicsMatrix(const float b0[16], const float b1[16]);
    virtual void TextureTransform(const float m[16], unsigned long layer);
    virtual void SetTextureMatrix(const float m[16], unsigned long layer);
    virtual const float* GetTextureMatrix(unsigned long layer);
    virtual void TransformModel(float m[16], int recomputePlanes);
    virtual void CalculateBounds();
    virtual VTriple GetForwardDirection();
    virtual VTriple GetUpDirection();
    virtual void DrawBounds(float r, float g, float b);
    virtual void DrawHighlight(const Color4& colour);
    // 1 when a corner of the bounds lies on the inner side of every plane (so 1 for none).
    virtual int InBoundingPlanes(const Plane4* planes, int count);
    virtual void CalculateNormalPlacementMatrix(const Plane4& plane, float out[16]);
    virtual void SetVisible(int visible, int updateModel);
    virtual int GetVisible() const { return m_bVisible; }
    virtual int DoesAllowRayCollisions() const { return m_bAllowRayCollisions; }
    virtual void SetAllowRayCollisions(int allow);
    // Frees an owned model first.
    virtual void SetModel(CZelVModel* model, int owned);
    virtual CZelVModel* GetModel() const { return m_pModel; }
    // Whether the object frees its model (SetModel's owned flag).
    int IsModelOwned() const { return m_bOwnsModel; }
    virtual int LoadEmptyModel();
    virtual int RemoveAllPolygons();
    // Appends polygons to the object's part in a render state made from the info (the default
    // template for null): indices get the info's index delta (on a copy), the new partition the
    // info's shadow groups. 0xFFFFFFFF, adding nothing, for no vertices, indices missing while
    // counted, no model to be had, or polygons the model refuses (an index past the vertices).
    virtual std::uint32_t AddPolygon(std::uint32_t vertexCount, TXVtx3* vertices, std::uint32_t indexCount,
                                     unsigned short* indices, CTxModelSubdivisionInfo* info);
    // The info's own mesh, its positions and normals mapped by its model and normal matrices and
    // its texture coordinates by its layer-0 texture matrix. 0 for a null info or one without
    // vertices.
    virtual std::uint32_t AddPolygon(CTxModelSubdivisionInfo* info);
    // Moves the object's origin to its centre: the part's untransformed vertices take the matrix
    // and the offset, the matrix becomes the translation to the centre, so every world position
    // stays. Nothing for a part with key-frame animation or without one.
    virtual void RecenterModelAndMatrix();
    virtual int FindClosestPolygon(VTriple& start, VTriple& end, ZelFindPolyResult& result);
    virtual int IsDomino() const { return GetHint() == TX_HINT_DOMINO ? 1 : 0; }
    // The object as a CTxDomino, null for any other class (whatever its hint): what a
    // dynamic_cast gives, for the paths that ask it of many objects every frame.
    virtual CTxDomino* AsDomino() { return nullptr; }
    virtual void CreatePhysicsBody();
    virtual void UpdateLightMapFlag();
    virtual int GetAllowLightMapping();
    virtual ETXPhysicsBodyType GetPhysicsBodyType() const { return m_eBodyType; }
    virtual void SetPhysicsBodyType(ETXPhysicsBodyType type, int rebuild);
    virtual ETXLaserBehaviorType GetLaserBehavior() const { return m_eLaserBehavior; }
    virtual void SetLaserBehavior(ETXLaserBehaviorType behaviour, int rebuild);
    // Releases every attached script.
    virtual void ClearLuaScripts();
    // Appends the script, taking over the caller's reference.
    virtual void AddLuaScript(CTxLuaScript* script);
    // A new script of that name appended and returned; null for a null name.
    virtual CTxLuaScript* AddLuaScript(const char* name);
    // Null for an index that is not below the count.
    virtual CTxLuaScript* GetLuaScript(std::int32_t index);
    virtual std::int32_t GetLuaScriptCount();
    virtual void SetLoadingFlag(int loading) { m_bLoading = loading; }
    virtual float GetMass();
    virtual VTriple GetGravityAcceleration();
    virtual float GetElasticity();
    virtual float GetStaticFriction();
    virtual float GetKineticFriction();
    virtual std::int32_t GetFreezeOnStart();
    virtual CZelString GetCastShadowGroups();
    virtual CZelString GetCaptureShadowGroups();
    virtual std::int32_t GetUseShadowCapYOverride();
    virtual float GetShadowCapYOverride();
    virtual int GetEditorCanPickUp() { return 1; }
    virtual void SetEditorCanPickUp(int) {}
    virtual int IsConductive();
    virtual ETXCollisionSound GetCollisionSound() const { return m_eCollisionSound; }
    virtual void SetCollisionSound(ETXCollisionSound bits, int force);
    virtual CTxVariant* GetPreSimulationProperty(const char* name);
    // Records a copy under the name unless one is recorded already (the first record wins).
    virtual void SetPreSimulationProperty(const char* name, const CTxVariant& value);
    // Puts every recorded value back; a property that did not exist before is deleted again,
    // whatever its name. Empties the records.
    virtual void RestorePreSimulatorProperties();
    virtual void ExpandVertexLists();
    virtual void CollapseVertexLists();
    virtual void SmoothNormals(int type);
    virtual void FlattenNormals();
    virtual void FlipNormals();
    virtual int SupportsTransformType(int) { return 1; }
    virtual void ClearDefaultedProperties();
    virtual int GetMoveCmdRequireLevelSurface() { return 1; }
    virtual VTriple GetMoveCmdActionStart();
    virtual void GetMoveCmdTransform(const VTriple& position, CTxWorldObject* object, const Plane4& plane,
                                     float out[16]);
    virtual void UpdateHingeConnection() {}
    virtual void EnableGearHingeConnectionUpdates(int) {}

    // --- records (0x80000102 object record, 0x80000604 replay record) ---
    // Appends the object record, named after the object, to the set.
    virtual void Save(CTxChunkSet* chunkSet);
    // The record's children in their stored order; kinds add theirs. 0.
    virtual std::uint32_t SaveDetailsToMemory(CTxChunkSet* chunkSet);
    // The script-library record (for a script-made kind), then one record per Lua script. 0.
    std::uint32_t SaveScriptInfoToMemory(CTxChunkSet* chunkSet);
    // The property tree, when there are properties. 0.
    std::uint32_t SavePropertiesToMemory(CTxChunkSet* chunkSet);
    // The group and template-group ids, each named after its group. 0.
    std::uint32_t SaveGroupMembershipInfoToMemory(CTxChunkSet* chunkSet);
    // One record per volume in list order, then body type, matrix and bounds. 0.
    std::uint32_t SaveCollisionInfoToMemory(CTxChunkSet* chunkSet);
    // The replay record of a saved game: the orientation stamps and (time, current matrix), the
    // properties changed by the run, velocities and flags. Nothing unless there are at least two
    // stamps or the object came from the toy box.
    virtual void SaveReplayData(CTxChunkSet* chunkSet, float time);
    // Reads a replay record's children up to end (its header just read); nothing without a set.
    // Fixed-size children of another size and stamp lists that are not whole entries are skipped.
    virtual void LoadReplayData(CTxStream* stream, ZELDWORD end);
    // One child of the object record whose header was just read: 0x80000107 and 0x80000126 read
    // properties (TX_READ_FAILED when the tree does not read); other tags are left unread. Kinds
    // take their own tags and pass the rest on.
    virtual ZELDWORD ReadChunkData(CTxStream* stream);
    // One volume record (0x80000163 to 0x80000166) whose header was just read, data up to end;
    // the volume joins the object's list. TX_READ_FAILED for a matrix or subdivision record that
    // does not read.
    virtual ZELDWORD ReadVolumeChunkData(CTxStream* stream, ZELDWORD end);
    // *target null: a new object of the same making (the script module's constructor export, the
    // core's factory for "_TumbleMgr_ScriptCreate", else a plain object) is stored there; then
    // the target takes the name, properties, matrix, flags, bounds, copies of the Lua scripts, a
    // copy of the model part (when it has no model) and of the volumes. A failed making logs
    // and leaves *target null. A null address does nothing.
    void Copy(CTxObject** target) override;
    // The handle (from dlopen) of the program module whose exports make and destroy the object;
    // set only by the host, never from file data. Not owned.
    void SetScriptModule(void* module) { m_hScriptModule = module; }
    void* GetScriptModule() const { return m_hScriptModule; }
    // The target's volumes replaced by copies of this object's, owned by the target.
    virtual void CopyCollisionInfo(CTxWorldObject* target);
    // Every property's checksum in name order, then the matrix's 64 bytes (CRC-32).
    virtual void GetChecksum(ZELDWORD& running);

    // --- simulation (driven by the level: remember, begin, steps and contacts, end, recall) ---
    // Keeps matrix, texture matrices, bounds and topple state and begins the orientation track;
    // nothing when they are kept already.
    virtual void RememberPreSimulationState();
    virtual void OnSimulationBegin();
    virtual void OnSimulationEnd();
    // Ends the track, puts the properties back, the matrix when its bytes differ, the texture
    // matrices and the bounds; the topple state stays.
    virtual void RecallPreSimulationState();
    // The contact callback: 1 accepts the contact, 0 (a script's veto) refuses it. other may be null.
    virtual int OnSimulationCollide(CTxWorldObject* other);
    // One step of dt seconds: motion time, automatic sleep, swinging pictures, animation, wire
    // spin damping, "OnAction" and the due timers. 0.
    virtual int Action(float dt);
    virtual void PhysicsEnable();
    virtual void PhysicsDisable(int flag);
    virtual void Freeze();
    virtual void Unfreeze();
    // Zero without a body.
    virtual VTriple GetVelocity();
    virtual VTriple GetOmega();
    // The displacement since the latest placement.
    virtual VTriple GetAudioVelocity();
    // Stores the state and tells the level (cause: the object that caused it, or null).
    virtual void SetToppleState(EToppleState state, CTxWorldObject* cause);
    // What a laser beam does at the object, by its laser behaviour: "Reflect" turns the beam off
    // the plane, "Transparent" lets it through; any other stops it (outDirection untouched).
    virtual void OnLaserIntersect(CTxWorldObject* laser, CTxWorldObject* object, const VTriple& point,
                                  const VTriple& direction, const Plane4& plane, VTriple& outDirection, int& stop);
    // A timer of the id, due delay seconds of simulated time from now; a negative delay is refused.
    int SetTimer(std::int32_t id, float delay);
    std::int32_t GetTimerCount() const { return static_cast<std::int32_t>(m_TimerIds.GetSize()); }
    void SetExecuteActionLoopFlag(int flag) { m_bActionLoop = flag != 0; }
    int GetExecuteActionLoopFlag() const { return m_bActionLoop; }
    // Wire control points tied to the object (not owned).
    void AddRelatedWirePoint(CTxWorldObject* point);
    void RemoveRelatedWirePoint(CTxWorldObject* point);
    int HasRelatedWirePoints() const { return m_RelatedWirePoints.GetSize() != 0; }
    // The circuits the object is on (not owned: the level owns them and clears every list before
    // it deletes them). HasPower: one of them is powered.
    void AddCircuit(CTxCircuit* circuit);
    std::int32_t GetCircuitCount() const { return static_cast<std::int32_t>(m_Circuits.GetSize()); }
    CTxCircuit* GetCircuit(std::int32_t index) const;
    virtual void ClearCircuitList() { m_Circuits.Clear(); }
    virtual int HasPower();

    // --- script events ---
    enum ETxLuaEvent : int
    {
        LUA_EVENT_CMD_BTN_DOWN,
        LUA_EVENT_CMD_BTN_UP,
        LUA_EVENT_SIMULATION_BEGIN,
        LUA_EVENT_COLLIDE,
        LUA_EVENT_ACTION,
        LUA_EVENT_TIMER,
        LUA_EVENT_CURSOR_ON,
        LUA_EVENT_CURSOR_OFF,
        LUA_EVENT_LASER_CONTACT_CHANGE,
        LUA_EVENT_PROPERTY_CHANGED,
        LUA_EVENT_CONNECTED_TO_POWERED_CIRCUIT,
        LUA_EVENT_DISCONNECTED_FROM_POWERED_CIRCUIT,
        LUA_EVENT_INITIAL_COLLISION,
        LUA_EVENT_COUNT,
    };
    // Finds, in the "DominoSet" state, which event handlers the object's scripts define.
    virtual void PrepareLuaEvents();
    int IsLuaEventPrepared(ETxLuaEvent event) const { return (m_nPreparedEvents >> event) & 1u; }
    virtual void InvokeSimulationBeginEvent();
    // "OnPropertyChanged" while the level's simulation runs, for values of types 1 to 5, 8 and 9.
    void InvokePropertyChangedEvent(const char* name, const CTxVariant& value);
    // A press on the object (platform 0: pointer; command 0 primary, 1 secondary; the viewport
    // position; the world point hit, null for none): a script's "OnCmdBtnDown" takes it when the
    // script defines one, otherwise the default press runs.
    virtual void OnCmdBtnDown(int platform, int command, const VDouble& position, const VTriple* hit);
    // The default press: with a play screen, an ungrouped object is moved (primary) or spun
    // (secondary) as a group of its own.
    virtual void DoCmdBtnDown(int platform, int command, const VDouble& position, const VTriple* hit);
    virtual int OnCmdBtnUp(int platform, int command, const VDouble& position, const VTriple* hit);
    virtual int OnCmdDblClick() { return 0; }
    // A game command delivered by the play screen: the player's move (21) and spin (22) carry the
    // matrix to transform by as field 0. 0 in every case.
    virtual int OnExecuteGameCmd(long command, CTxoGameCmdPayload* payload);
    virtual int OnCursorOn(int platform, const VDouble& position, const VTriple* hit);
    virtual int OnCursorOff(int platform);
    void OnConnectedToPoweredCircuit();
    void OnDisconnectedFromPoweredCircuit();
    // The catalogue of the level editor's script dialog; new texts the caller owns are appended.
    virtual void GetSupportedLuaEvents(T_ZELArray<CZelString*>& out);
    // The prototype of the event (compared without regard to case), or empty.
    virtual CZelString GetLuaEventPrototype(const char* name);
    virtual void GetSupportedLuaFunctions(T_ZELArray<CZelString*>& out);
    // Keeps the object alive until the running script call returns (takes over one reference).
    void ReleaseAfterScript(CTxObject* object);
    // Releases what ReleaseAfterScript kept, first to last (a release may add more).
    void ReleaseScriptTemporaries();
    ZELDWORD GetScriptTemporaryCount() const { return m_ReleaseAfterScript.GetSize(); }
    // Pushes the object as the script class its own events hand over (a world object here; kinds
    // with a class of their own push that).
    virtual void PushLuaSelf(lua_State* L);

    // The Lua class of world objects ("CTxWorldObject") and its methods.
    static const char luaclassName[];
    static const CZelLuaBinder<CTxWorldObject>::LuaRegType luamethods[];
    // A script-made object is reference-counted like any other: Lua owns one reference and its
    // collection releases it, so a payload or group that holds the object keeps it.
    static constexpr bool luaReleaseOnCollect = true;
    // An object made by a script (Class:new()): a plain object owned by Lua.
    explicit CTxWorldObject(lua_State* L);
    // The methods, in table order (argument 1 is the first after the object).
    int LuaLog(lua_State* L);
    int LuaGetID(lua_State* L);
    int LuaGetName(lua_State* L);
    int LuaGetDominoSet(lua_State* L);
    int LuaGetToppleState(lua_State* L);
    int LuaIsDomino(lua_State* L);
    int LuaGetAllowStacking(lua_State* L);
    int LuaSetAllowStacking(lua_State* L);
    int LuaGetViewOnly(lua_State* L);
    int LuaSetViewOnly(lua_State* L);
    int LuaFreeze(lua_State* L);
    int LuaUnfreeze(lua_State* L);
    int LuaTransform(lua_State* L);
    int LuaTransformAboutObject(lua_State* L);
    int LuaTextureTransform(lua_State* L);
    int LuaTranslate(lua_State* L);
    int LuaRotate(lua_State* L);
    int LuaScale(lua_State* L);
    int LuaGetMatrix(lua_State* L);
    int LuaSetMatrix(lua_State* L);
    int LuaGetCenter(lua_State* L);
    int LuaGetForwardDirection(lua_State* L);
    int LuaGetUpDirection(lua_State* L);
    int LuaGetBounds(lua_State* L);
    int LuaApplyImpulse(lua_State* L);
    int LuaGetProperty(lua_State* L);
    int LuaSetProperty(lua_State* L);
    int LuaPhysicsEnable(lua_State* L);
    int LuaPhysicsDisable(lua_State* L);
    int LuaGetFrozen(lua_State* L);
    int LuaSetFrozen(lua_State* L);
    int LuaDefCmdBtnDown(lua_State* L);
    int LuaGetVelocity(lua_State* L);
    int LuaGetVelocityMagnitude(lua_State* L);
    int LuaGetOmega(lua_State* L);
    int LuaGetOmegaMagnitude(lua_State* L);
    int LuaGetExecuteActionLoopFlag(lua_State* L);
    int LuaSetExecuteActionLoopFlag(lua_State* L);
    int LuaSetVelocity(lua_State* L);
    int LuaSetOmega(lua_State* L);
    int LuaRndNum(lua_State* L);
    int LuaSetTimer(lua_State* L);
    int LuaGetToyBoxItemSourceID(lua_State* L);
    int LuaGetGroup(lua_State* L);
    int LuaSetGroup(lua_State* L);
    int LuaPlaySound(lua_State* L);
    int LuaGetIsLaserEndContact(lua_State* L);
    int LuaSetWindVector(lua_State* L);
    int LuaSetLaserBehavior(lua_State* L);
    int LuaGetDistanceFromObject(lua_State* L);
    int LuaGetDirectionTowardObject(lua_State* L);
    int LuaIsInPoweredCircuit(lua_State* L);
    int LuaGetTimeInMotion(lua_State* L);
    int LuaAddToAutoToppleCam(lua_State* L);
    int LuaRemoveFromAutoToppleCam(lua_State* L);

    // --- collision volumes (owned, in list order) ---
    std::int32_t GetPhysicsVolumeCount() const { return static_cast<std::int32_t>(m_Volumes.GetSize()); }
    // Null for an index that is not below the count.
    CTxVolume* GetPhysicsVolume(std::int32_t index) const;
    // Takes over the volume; nothing for null.
    void AddPhysicsVolume(CTxVolume* volume);
    void DeleteAllPhysicsVolumes();
    // Releases and removes the first entry of the volume.
    void DeletePhysicsVolume(CTxVolume* volume);
    // The level builds the object's volumes; without a level the object has none.
    virtual void GeneratePhysicsVolumes(int flag);

    // --- non-virtual members ---
    CTxWorldObjectGroup* GetGroup() const { return m_pGroup; }
    // With updateLists, leaves the old group's element list and joins the new one's (neither
    // recalculates its bounds).
    void SetGroup(CTxWorldObjectGroup* group, int updateLists);
    CTxWorldObjectGroup* GetTemplateGroup() const { return m_pTemplateGroup; }
    void SetTemplateGroup(CTxWorldObjectGroup* group, int updateLists);
    CTxBasicDominoSet* GetWorld() const { return m_pSet; }
    ETxScriptType GetScriptType() const { return m_eScriptType; }
    void SetScriptType(ETxScriptType type) { m_eScriptType = type; }
    // Takes over the caller's reference to the record the object was made from (the one held
    // before is released).
    void SetDLLScript(CTxDLLScript* record);
    CTxDLLScript* GetDLLScript() const { return m_pDLLScript; }
    CZelString GetScriptFileName() { return TextProperty("ScriptFileName"); }
    void SetScriptFileName(const char* text) { SetTextProperty("ScriptFileName", text); }
    CZelString GetScriptConstructorName() { return TextProperty("ScriptConstructorName"); }
    void SetScriptConstructorName(const char* text) { SetTextProperty("ScriptConstructorName", text); }
    CTxVariant* GetScriptConstructorParam() { return GetProperty("ScriptConstructorParam"); }
    CZelString GetScriptDestructorName() { return TextProperty("ScriptDestructorName"); }
    void SetScriptDestructorName(const char* text) { SetTextProperty("ScriptDestructorName", text); }
    CTxVariant* GetScriptDestructorParam() { return GetProperty("ScriptDestructorParam"); }
    // The procedure a level hands the object to when it releases its objects (the factory's
    // destroy export for script-made kinds); null when the object is simply released.
    void SetDestructionProc(void* (*proc)(void*)) { m_pfnDestructionProc = proc; }
    void* (*GetDestructionProc() const)(void*) { return m_pfnDestructionProc; }
    CZelString GetScriptInitConsoleName() { return TextProperty("ScriptInitConsoleName"); }
    void SetScriptInitConsoleName(const char* text) { SetTextProperty("ScriptInitConsoleName", text); }
    std::int32_t GetRelatedJointCount() const { return static_cast<std::int32_t>(m_RelatedJoints.GetSize()); }
    CTxPJoint* GetRelatedJoint(std::int32_t index) const;
    void AddRelatedJoint(CTxPJoint* joint);
    void RemoveRelatedJoint(CTxPJoint* joint);
    void ClearRelatedJoints() { m_RelatedJoints.Clear(); }
    float GetTimeInMotion() const { return m_fTimeInMotion; }
    float GetLastCollisionTime() const { return m_fLastCollisionTime; }
    int HasPropertyChangedDuringSimulation() const { return m_bChangedDuringSim; }
    int IsLaserEndContact() const { return m_bLaserEndContact; }
    CTxVideoModule* GetVideoModule() const { return m_pVideoModule; }
    CTxPhysicsModule* GetPhysicsModule() const { return m_pPhysicsModule; }
    void* GetAudioModule() const { return m_pAudioModule; }
    void* GetScriptingModule() const { return m_pScriptingModule; }
    CTxPBody* GetPhysicsBody() const { return m_pBody; }
    int IsLoading() const { return m_bLoading; }
    float GetAutoDisableSpeed() const { return m_fAutoDisableSpeed; }
    float GetAutoDisableHeight() const { return m_fAutoDisableHeight; }
    CTxWorldAnimator* EnsureWorldAnimator();
    void EnsureNotWorldAnimator();
    CTxWorldAnimator* GetWorldAnimator() const { return m_pAnimator; }
    void ResetAnimationSettings();
    float GetAnimationFrame() const;
    void SetAnimationFrame(float frame);
    float GetAnimationPeriod() const;
    void SetAnimationPeriod(float period);
    float GetAnimationStartFrame() const;
    void SetAnimationStartFrame(float frame);
    float GetAnimationEndFrame() const;
    void SetAnimationEndFrame(float frame);
    // The clip of the motion (pulley) sound: a non-empty "MotionSound_Override"
    // ("PulleySound_Override") text, else the chosen name.
    CZelString GetMotionSound();
    void SetMotionSound(const CZelString& name, int force);
    CZelString GetPulleySound();
    void SetPulleySound(const CZelString& name, int force);
    // The model's subdivision that carries the object's name, or null.
    CZelVSubdivisionInfo* GetOwnSubdivision() const;

    // The 36 names that every object keeps, compared without regard to case.
    static bool IsSystemProperty(const char* name);
    // Formats the message and logs it to the core's consoles; an empty message logs nothing.
    static void Log(ETxConMsgType type, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void Log(const CTxChunkSet* chunkSet);

protected:
    friend CTxWorldObject* ReadWorldObjectChunk(CTxBasicDominoSet*, CZelVModel*, CTxStream*, ZELDWORD, ZELDWORD);
    // Stores the matrix alone, without placing model, body or groups (objects whose matrix is
    // local to an owner).
    void StoreMatrix(const float m[16]);
    // The level's simulation runs (0 without a level).
    int IsSimulationRunning() const;
    // The level's simulated seconds (0 without a level).
    float GetElapsedTime() const;
    // The script part of Action: "OnAction" (with the action-loop flag) and the due timers. 0.
    int ActionScripts(float dt);
    // The topple state stored alone, the level not told (topple links around a simulation).
    void StoreToppleState(EToppleState state) { m_eToppleState = state; }
    // The orientation track of the running simulation (rollback reads it), or null.
    CTxOrientationTrack* GetOrientationTrack() const { return m_pTrack; }

private:
    void ConstructMembers();
    void LeaveGroups(int recalculate);
    CZelString TextProperty(const char* name);
    void SetTextProperty(const char* name, const char* text);
    float FloatProperty(const char* name, float defaultValue);
    std::int32_t LongProperty(const char* name, std::int32_t defaultValue);
    CZelString TextFormProperty(const char* name, const char* defaultValue);
    // The world object's setter with flag word 1 on a text.
    void SetFlaggedText(const char* name, const char* text, int worldSetter);
    void RecordBeforeChange(const char* name);
    // Reactions, grouped by what they drive.
    bool ReactAnimation(const char* name, const CTxVariant& value);
    bool ReactShadows(const char* name, const CTxVariant& value);
    bool ReactEnumerated(const char* name, const CTxVariant& value);
    bool ReactFlags(const char* name, const CTxVariant& value);
    bool ReactModelSwitches(const char* name, const CTxVariant& value);
    void RebuildTextureLayer0();
    void ReactToAnyName(const char* name);
    void SetModelPartMatrix(const float world[16], int recomputePlanes);
    void FinishPlacement(const float world[16], int updatePhysics);
    // Whether the model is the level's own and holds no part named like this object.
    bool LacksPartOfLevelModel(CZelVModel* model) const;

    CTxBasicDominoSet* m_pSet;      // not owned
    void* m_pEditorModule;          // not owned
    CTxVideoModule* m_pVideoModule; // not owned
    void* m_pAudioModule;           // not owned
    CZelVModel* m_pModel;           // owned when m_bOwnsModel
    zelGUID m_ToyBoxSource;
    T_ZELMap<CZelString, CTxProperty*> m_PreSimProperties; // owned copies
    float m_Matrix[16];
    float m_PreSimMatrix[16];
    float m_PreSimTextureMatrices[4][16];
    VTriple m_PreviousCentre;
    CTxOrientationTrack* m_pTrack; // owned
    int m_bChangedDuringSim;
    int m_bOwnsModel;
    T_ZELArray<CTxPJoint*> m_RelatedJoints; // not owned
    CTxWorldObjectGroup* m_pGroup;          // not owned
    CTxWorldObjectGroup* m_pTemplateGroup;  // not owned
    CTxWorldAnimator* m_pAnimator;          // one reference
    VTriple m_BoundsMin;
    VTriple m_BoundsMax;
    VTriple m_PreSimBoundsMin;
    VTriple m_PreSimBoundsMax;
    int m_bLoading;
    int m_bVisible;
    int m_bAllowRayCollisions;
    int m_bPreSimRemembered;
    int m_bAllowStacking;
    int m_bViewOnly;
    VTriple m_EditorPosition;
    CTxWorldObject* m_pEditorObject; // not owned
    Plane4 m_EditorPlane;
    std::uint32_t m_nAttributes;
    int m_bSelected;
    EToppleState m_eToppleState;
    EToppleState m_ePreSimToppleState;
    float m_fSimStartTime;
    float m_fSimEndTime;
    int m_bActionLoop;
    float m_fTimeInMotion;
    float m_fLastCollisionTime;
    int m_bLaserEndContact;
    float m_fAutoDisableSpeed;
    float m_fAutoDisableHeight;
    CTxPhysicsModule* m_pPhysicsModule; // not owned
    CTxPBody* m_pBody;                  // made and destroyed by the set
    ETXPhysicsBodyType m_eBodyType;
    ETXLaserBehaviorType m_eLaserBehavior;
    int m_bInitialCollisionReported;
    // Each step reads these with the fields above, so they share their cache lines.
    std::uint32_t m_nPreparedEvents = 0; // bit per ETxLuaEvent: the handler exists
    T_ZELArray<std::int32_t> m_TimerIds; // parallel to m_TimerDue
    T_ZELArray<float> m_TimerDue;
    T_ZELArray<CTxWorldObject*> m_RelatedWirePoints; // not owned
    T_ZELArray<CTxCircuit*> m_Circuits;              // not owned
    void* m_pScriptingModule;                        // not owned
    ETxScriptType m_eScriptType;
    CTxDLLScript* m_pDLLScript;             // one reference
    T_ZELArray<CTxLuaScript*> m_LuaScripts; // one reference each
    CZelString m_strMotionSound;
    CZelString m_strPulleySound;
    ETXCollisionSound m_eCollisionSound;
    T_ZELArray<CTxVolume*> m_Volumes;            // owned
    void* m_hScriptModule = nullptr;             // not owned
    CZelString m_LuaEventNames[LUA_EVENT_COUNT]; // as of the last preparation
    T_ZELArray<CTxObject*> m_ReleaseAfterScript; // one reference each
    void* (*m_pfnDestructionProc)(void*) = nullptr;
    // Steps of Action before the script events.
    void ActionMotion(float dt);
    // Calls the prepared handler with the object and the arguments pushArgs pushes (it returns
    // their count). With wantResult, 1 when the call succeeded and its result's integer part is 1.
    template <class Push> int CallLuaEvent(ETxLuaEvent event, Push pushArgs, bool wantResult);
};
