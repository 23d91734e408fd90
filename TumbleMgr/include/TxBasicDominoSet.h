// The level container as far as its world objects call it. A level is itself a world object: its
// own model is the shared model whose subdivisions are its objects' parts. The simulation state
// and time come from the level's physics module (not running and 0 without one), and so do the
// objects' bodies. The status, recalculation, wind, naming, group, joint and topple hooks are
// virtual; the base container does nothing in them, and the level classes fill them in.
#pragma once

#include <cstddef>
#include <map>
#include <vector>

#include "TxContentPack.h"
#include "TxGameCmdPayload.h"
#include "TxWorldObject.h"
#include "TxgMainPlay.h"
#include "zelArray.h"
#include "zelMap.h"
#include "zelReallocMemMgr.h"
#include "zelString.h"
#include "zelSync.h"

class CTxCheckpoint;
class CTxCircuit;
class CTxCordCtrlPoint;
class CTxCordSegment;
class CTxDomino;
class CTxGearSocket;
class CTxLaser;
class CTxParticleEmitter;
class CTxTriggerBox;
class CTxMaterial;
class CTxParrot;
class CTxPJoint;
class CTxUnlockItem;
class CTxWorldObjectIterator;
class CZelASource;
class CZelVMaterial;
class CZelVModel;
class CZelVStateNode;
class CZelVVtx3List;

struct ZelFindPolyResult;

// A successful smart snap: the domino aimed at and the point the new domino goes to.
struct SMARTSNAP_RESULT
{
    CTxWorldObject* domino;
    float x;
    float y;
    float z;
};

// The level's content pack (its second base) carries the materials, templates and clips it brings.
class TX_API CTxBasicDominoSet : public CTxWorldObject, public CTxContentPack
{
public:
    CTxBasicDominoSet();
    ~CTxBasicDominoSet() override;
    // Both bases read records; a level's own records are the world object's.
    using CTxWorldObject::ReadChunkData;

    // The physics module the level simulates with (the object's module from the registry unless
    // one is given); not owned.
    void SetPhysicsModule(CTxPhysicsModule* module) { m_pSimulator = module; }
    CTxPhysicsModule* GetSimulator() const { return m_pSimulator; }

    virtual int IsSimulationRunning() const;
    virtual float GetElapsedTime() const;
    // A body for the object from the physics module (set to follow it), or null.
    virtual CTxPBody* CreateSimulatorBody(CTxWorldObject* object);
    virtual void DestroySimulatorBody(CTxPBody* body);
    // The objects whose hint shares a bit with the mask; the base holds none.
    virtual CTxWorldObject* GetFirstObject(std::uint32_t hintMask, CTxWorldObjectIterator& iterator);
    virtual CTxWorldObject* GetNextObject(CTxWorldObjectIterator& iterator);
    // Adds the container's collections of the mask's bits to the walk without clearing it.
    void AddObjectSources(std::uint32_t hintMask, CTxWorldObjectIterator& iterator);
    // A leaving object drops out of the status lists, the objects in motion, the run's lists
    // (added and removed ones only with destroy) and the camera focus.
    void ForgetListedObject(CTxWorldObject* object, int destroy);
    virtual int IsUnloading() const { return m_bUnloading; }
    // The objects the automatic topple camera follows, each with its countdown (-99999 is never
    // counted down). Adding an object already listed changes nothing, its countdown included;
    // removing drops its first entry (TxLevelSimulation.cpp).
    virtual void AddObjectInMotion(CTxWorldObject* object, float followTime);
    virtual void RemoveObjectInMotion(CTxWorldObject* object);
    // Files a read or new object into the level, which takes a reference: a domino (hint 1) at the
    // end of the dominoes, any other at the end of the world-object chain. Its world becomes this.
    virtual void AddWorldObject(CTxWorldObject* object, int flags);
    // Takes the object out of the level (src/levelfile/TxLevelObjects.cpp): out of its kind's
    // collection and every status list, the objects in motion and the camera focus; with destroy
    // also out of every group, a domino's slot compacted away (the slots after it move down one),
    // another object's part deleted from the level's model, and the level's reference released;
    // with hide made invisible and unpickable. 0, or 0xFFFFFFFF for null, a kind without a
    // collection or a plain object not in the chain.
    virtual std::uint32_t RemoveWorldObject(CTxWorldObject* object, int destroy, int hide);
    // A plain object at the head of the chain over the level's own model, named uniquely from
    // name, in the group of that id (created when missing) unless the id is -1.
    virtual CTxWorldObject* AddShape(const char* name, long groupID);
    // Gives every named part of the level's model that no object names an object of its own of
    // that body type (in one new group when newGroup is set), logging a warning for each when
    // report is set. Body type 0 does nothing.
    void EnsureAllModelObjects(int bodyType, int newGroup, int report);

    // The flags ask for one recalculation at the end of the next simulation step.
    virtual void SetRecalculateCircuitPathFlag() { m_bCircuitPathsPending = 1; }
    // Rebuilds the level's closed wire loops (src/level/TxLevelCircuits.cpp): terminals joined
    // to their nearest free wire point closer than 6, then one circuit per loop found from a
    // terminal without power; during a run objects hear when their power changed.
    virtual void RecalculateCircuitPaths();
    virtual void SetRecalculateLaserPathFlag() { m_bLaserPathsPending = 1; }
    // Every laser traces its beam again.
    virtual void RecalculateLaserPaths();
    // Registers an object whose wind the level script reads; in the order registered, once each.
    virtual void SetActiveWindObject(CTxWorldObject* object);
    // A parrot's flight has ended: the level's "OnParrotFlightComplete" runs, only during a run
    // (TxLevelSimulation.cpp).
    virtual void OnParrotFlightComplete(CTxWorldObject* parrot);
    // A parrot has attached its shared model: in the level named exactly "Main Menu" it flies to
    // its seat on the perch "World"; the load-complete flag becomes 1 in every case.
    virtual void OnParrotModelLoadComplete(CTxWorldObject* parrot);
    int IsParrotModelLoadComplete() const { return m_bParrotModelLoadComplete; }
    // Every wire point's and its parent's circuit list emptied, then the level's circuits deleted.
    void ClearCircuitList() override;
    ZELDWORD GetLevelCircuitCount() const { return m_LevelCircuits.GetSize(); }
    CTxCircuit* GetLevelCircuit(ZELDWORD index) const
    {
        return index < m_LevelCircuits.GetSize() ? m_LevelCircuits[index] : nullptr;
    }
    // The wire point a terminal is joined to by its temporary segment, or null.
    CTxCordCtrlPoint* GetTerminalConnection(CTxCordCtrlPoint* terminal) const;
    // The hums of lasers and powered wires during a run: sources made (looping "laser_hum" and
    // "circuit_hum") when the recalculations first want them and kept until the level unloads;
    // each gain is 0.6 near the nearest beam or powered wire, falling to 0 at 400 from the
    // listener. Gains are left alone outside a run.
    virtual void RepositionAmbientSounds();
    void* GetLaserHumSource() const { return m_pLaserHum; }
    void* GetCircuitHumSource() const { return m_pCircuitHum; }
    // Names made unique among their kind: objects ignoring case ("Box2"), groups exactly
    // ("Stack_2"). A null base is the current name (an object's without its trailing digits).
    virtual void EnsureUniqueName(CTxWorldObject* object, const char* base);
    virtual void EnsureUniqueName(CTxWorldObjectGroup* group, const char* base);
    // The level's own name first, then every object of the world-object chain.
    virtual void EnsureAllUniqueNames();
    // A new pulley control point "PulleyCtrlPt" (made unique) with a new cord id, filed. The level
    // holds it.
    virtual CTxCordCtrlPoint* AddPulleyCtrlPoint();
    // A new pulley rope segment "PulleyRopeSegment" (made unique) joining a and b, filed; null
    // when a rope segment already joins them (either way round) or a point is missing.
    virtual CTxCordSegment* AddPulleyRopeSegment(CTxCordCtrlPoint* a, CTxCordCtrlPoint* b);
    // A new wire control point "WireCtrlPt" (made unique, a new cord id) at the matrix, hanging on
    // the parent (may be null), "Terminal" set when terminal is nonzero; the circuits are
    // recalculated when next asked.
    virtual CTxCordCtrlPoint* AddWireCtrlPoint(int terminal, CTxWorldObject* parent, const float matrix[16]);
    // A new wire segment "WireSegment" between the points, null when one joins them already.
    virtual CTxCordSegment* AddWireSegment(CTxCordCtrlPoint* a, CTxCordCtrlPoint* b);
    // The editor's ready-made objects, filed in their kinds' lists (the level holds them) and named
    // uniquely: a trigger box "Trigger"; a parrot hop "Hop" (a unit box with an empty
    // "RelatedCamera"); a laser "Laser" moved by the matrix; a gear socket "GearSocket" at the
    // matrix with its part in the level's model, immobile; a particle emitter "Emitter" with the
    // core's emitter model, "DefaultSize" the size, moved by the matrix.
    virtual CTxTriggerBox* AddTrigger();
    virtual CTxTriggerBox* AddParrotHop();
    virtual CTxLaser* AddLaser(const float matrix[16]);
    virtual CTxGearSocket* AddGearSocket(const float matrix[16]);
    virtual CTxParticleEmitter* AddParticleEmitter(const float matrix[16], float defaultSize);
    // An object whose motion sound the level updates each step; listed once (TxLevelSounds.cpp).
    virtual void AddMotionSoundObject(CTxWorldObject* object);
    // Rebuilds the object's volumes by its body type: the physics module's for an interactive body,
    // one polygon volume with every face of its model for an immobile one, none for scenery.
    virtual void GeneratePhysicsVolumes(CTxWorldObject* object, int flag);
    // Counts the dominoes that fall and rest, raises the level's topple events and decides win or
    // loss (TxLevelSimulation.cpp).
    virtual void OnToppleStateChanged(CTxWorldObject* object, CTxWorldObject* cause, EToppleState oldState,
                                      EToppleState newState);
    // The listed group (template group) with that id, never made; null when there is none.
    virtual CTxWorldObjectGroup* GetGroupByID(long id);
    virtual CTxWorldObjectGroup* GetTemplateGroupByID(long id);

    // Lookups. By name: the first other object of the mask (never a domino) whose name equals
    // name ignoring case. By id: the domino with that id. Groups by name compare exactly.
    virtual CTxWorldObject* GetObject(const char* name, CTxWorldObject* skip, std::uint32_t hintMask);
    virtual CTxWorldObject* GetObject(long id);
    CTxWorldObject* GetDomino(long id);
    // One more than the highest domino id; 1 without dominoes.
    long GetNewDominoID();
    ZELDWORD GetDominoCount() const { return m_Dominoes.GetSize(); }
    CTxWorldObject* GetFirstWorldObject() const { return m_pWorldObjects; }
    // Replaces the head of the world-object list (null empties it before a load reads the level's
    // objects). The objects of the list replaced are not released: their references go with them.
    void SetWorldObjectListHead(CTxWorldObject* object) { m_pWorldObjects = object; }

    // Ids. A machine inside a level (its world is set) draws group and generic ids from the level;
    // cord control point, fly-by and chase ids always come from its own counters. The current
    // value is returned and, when advance is non-zero, the counter moves on (never past 2^31-1).
    virtual std::int32_t GetNewGroupID(int advance);
    virtual std::int32_t GetNewTemplateGroupID(int advance);
    virtual std::int32_t GetNewGenericID(int advance);
    virtual std::int32_t GetNewTemplateGenericID(int advance);
    virtual std::int32_t GetNewCordCtrlPointID(int advance);
    virtual std::int32_t GetNewFlyByID(int advance);
    virtual std::int32_t GetNewChaseID(int advance);
    // A counter as the level file stores it, by its record's tag (0x8000010C generic, 0x8000010D
    // template generic, 0x8000010E group, 0x8000010F template group, 0x80000146 fly-by, 0x80000148
    // chase): the next id it gives. Another tag: 0, nothing set.
    std::int32_t GetIDCounter(ZELDWORD tag) const;
    void SetIDCounter(ZELDWORD tag, std::int32_t next);
    // The next group id becomes id + 1 (here and, for a machine, in its level too).
    virtual void SetNewGroupIDCeiling(std::int32_t id);
    virtual void SetNewTemplateGroupIDCeiling(std::int32_t id);

    // Groups: the level's lists (a machine's are its level's). GetGroup (id) creates a missing
    // group with that id, no name and this level as its world.
    virtual T_ZELArray<CTxWorldObjectGroup*>* GetGroupList();
    virtual T_ZELArray<CTxWorldObjectGroup*>* GetTemplateGroupList();
    virtual CTxWorldObjectGroup* GetGroup(long id);
    virtual CTxWorldObjectGroup* GetGroup(const char* name, CTxWorldObjectGroup* skip);
    virtual CTxWorldObjectGroup* GetTemplateGroup(long id);

    // The level's toy-box items (one reference each, apart from its content pack's). Removing an
    // item drops every occurrence and gives the level's reference back.
    virtual ZELDWORD GetToyBoxItemCount() const { return m_ToyBoxItems.GetSize(); }
    virtual CTxToyBoxItem* GetToyBoxItem(ZELDWORD index);
    virtual CTxToyBoxItem* GetToyBoxItemByGUID(const zelGUID& guid);
    virtual void AddToyBoxItem(CTxToyBoxItem* item);
    virtual void RemoveToyBoxItem(CTxToyBoxItem* item);
    // A toy-box item always takes a generated name: "Toy_0001", or the first free "Toy_%04d".
    virtual void EnsureUniqueName(CTxToyBoxItem* item);

    // Selection over the selectable kinds (mask 0x7F923AF); joints are never yielded.
    virtual ZELDWORD GetSelectedObjectCount();
    virtual CTxWorldObject* GetFirstSelectedObject(CTxWorldObjectIterator& iterator, std::uint32_t hintMask);
    virtual CTxWorldObject* GetNextSelectedObject(CTxWorldObjectIterator& iterator);
    virtual void UnselectAll();
    // The first checkpoint (hint 0x100) with that key, or null.
    virtual CTxCheckpoint* GetCheckpoint(unsigned char key);

    // Gives every checkpoint whose valid key another checkpoint holds first (the preferred one wins a
    // contested key) the first free key of "A".."Z", "0".."9", or 0 when all 36 are taken. Calls
    // made while a repair runs do nothing.
    void FixInvalidCheckpointKeys(CTxCheckpoint* preferred);

    // Level texts (author up to 255 characters, comments up to 1023; longer texts are cut).
    const char* GetAuthor() const { return m_szAuthor; }
    void SetAuthor(const char* text);
    const char* GetComments() const { return m_szComments; }
    void SetComments(const char* text);
    // The preview picture; the level holds one reference (null clears it). A level read from a
    // file holds its picture as the file's material record and decodes it when first asked, on the
    // asking thread: a level loaded to be played never shows its own preview. Null when there is
    // none or the record does not decode (one log line, then).
    virtual CTxMaterial* GetPreviewThumbnail();
    virtual void SetPreviewThumbnail(CTxMaterial* material);
    // The picture as a video-engine material record's data, read from source at offset (for the
    // log line of a record that does not decode); replaces any preview the level had.
    void SetPreviewRecord(std::vector<unsigned char> data, const CZelString& source, ZELDWORD offset);
    // The video material named by "DominoMaterialOverride" when the video module knows it, else
    // the core's stock domino material (TumbleMgr_GetDominoMaterial).
    void* GetDominoModelMaterial();
    virtual int GetPhysicsBodyType(CTxWorldObject*) { return 0; }

    int IsTrainerSet() const;
    int IsDemoEndCutsceneSet() const;
    // Adds the level properties a level always has, keeping values already present.
    void EnsureMandatoryProperties();
    float GetSpeedMultiplier() const { return m_fSpeedMultiplier; }
    void SetSpeedMultiplier(float multiplier) { m_fSpeedMultiplier = multiplier; }

    // --- collections by kind, unlock items, selection by planes, load cancelling ---
    // AddWorldObject files lasers (hint 4), particle emitters (8), trigger boxes (0x200) and gear
    // sockets (0x1000000) at the end of their lists, and wire segments (0x80), wire control points
    // (0x2000), pulley control points (0x100000) and pulley rope segments (0x200000) in their maps
    // under their names (a name another object of the map holds already files nothing and gives
    // the reference back). GetFirstObject walks them by their bits.
    ZELDWORD GetLaserCount() const { return m_Lasers.GetSize(); }
    ZELDWORD GetTriggerCount() const { return m_Triggers.GetSize(); }
    ZELDWORD GetGearSocketCount() const { return m_GearSockets.GetSize(); }
    ZELDWORD GetParticleEmitterCount() const { return m_Emitters.GetSize(); }
    // The object of the cord kind (one of the four map hints) filed under that exact name, or null.
    CTxWorldObject* GetCordObject(std::uint32_t hint, const char* name);
    // Takes the object out of its kind's list (first occurrence) or map (its name's entry, when
    // that is this object) without releasing it: 1 when it was there, else 0.
    int UnfileByKind(CTxWorldObject* object);
    // Joints, in the order added; the level holds one reference to each. AddJoint registers the
    // joint with its objects; RemoveJoint (every occurrence) and RemoveIsolatedJoints unregister
    // and release it. GetJoint is null past the end.
    virtual ZELDWORD GetJointCount() const { return m_Joints.GetSize(); }
    virtual CTxPJoint* GetJoint(ZELDWORD index);
    virtual void AddJoint(CTxPJoint* joint);
    virtual void RemoveJoint(CTxPJoint* joint);
    // A new joint of the kind between the objects (null when either is null), filed with AddJoint,
    // named name when it is not empty, and made unique among the level's objects.
    virtual CTxPJoint* AddBallAndSocketJoint(CTxWorldObject* parent, CTxWorldObject* child, const VTriple& pivot,
                                             const char* name);
    virtual CTxPJoint* AddHingeJoint(CTxWorldObject* parent, CTxWorldObject* child, const VTriple& pivot,
                                     const VTriple& direction, const char* name);
    virtual void RemoveIsolatedJoints();

    // Unlock items. AddUnlockItem takes a reference (an item already listed is not added again);
    // RemoveUnlockItem takes the item out and hands that reference to the caller, who releases it.
    virtual ZELDWORD GetUnlockItemCount() const { return m_UnlockItems.GetSize(); }
    virtual CTxUnlockItem* GetUnlockItem(ZELDWORD index);
    virtual CTxUnlockItem* GetUnlockItemByGUID(const zelGUID& guid);
    virtual void AddUnlockItem(CTxUnlockItem* item);
    virtual void RemoveUnlockItem(CTxUnlockItem* item);
    // An unlock item always takes a generated name: "Unlock_0001", or the first free "Unlock_%04d".
    virtual void EnsureUniqueName(CTxUnlockItem* item);

    // Selects every object of the mask (bits 0x400 and 0x800 aside) that lies within the planes:
    // the object itself, or with byGroup its group (in a machine template, hint 0x1000, its
    // template group first) selected over the mask.
    virtual void SelectAllInBoundingPlanes(const Plane4* planes, int count, int byGroup, std::uint32_t hintMask);
    // Every use of the old material in the level's own model becomes the new one.
    virtual void ReplaceModelMaterial(CZelVMaterial* oldMaterial, CZelVMaterial* newMaterial);
    // Loads the core's unit cube (model resource 105, "MESH") once; stays null while the core has
    // no such resource. The level frees it on Unload.
    void EnsureUnitCubeModel();
    void* GetUnitCubeModel() const { return m_pUnitCubeModel; }
    // Non-zero while the background loader's cancel event is registered and set. The loader
    // registers its event before it reads and unregisters it (null) before destroying it.
    virtual int IsCancellingLoad();
    static void SetLoadCancelEvent(ZELEVENT* event);

    // Flags and small state of the level.
    int GetAllowRecalculateLaserPath() const { return m_bAllowLaserRecalc; }
    void SetAllowRecalculateLaserPath(int allow) { m_bAllowLaserRecalc = allow; }
    int GetAllowRecalculateCircuitPaths() const { return m_bAllowCircuitRecalc; }
    void SetAllowRecalculateCircuitPaths(int allow) { m_bAllowCircuitRecalc = allow; }
    ZELDWORD GetAllDominoCount() const { return m_Dominoes.GetSize(); }
    CTxWorldObject* GetFirstDomino() const { return m_Dominoes.GetSize() != 0 ? m_Dominoes[0] : nullptr; }
    // The first domino with that id, in the order added, or null.
    virtual CTxWorldObject* FindToppleLinkByID(long id);
    // A plain container is not a level: no active fly-by, no topple ids, and no lights.
    virtual long GetActiveFlyByIndex() { return -1; }
    virtual long GetNewToppleID() { return -1; }
    virtual CTxWorldObject* AddLight(const VTriple&) { return nullptr; }
    // Parallel lists: beating entry i of the times earns entry i of the tokens.
    T_ZELArray<ZELDWORD>& GetTimesToBeat() { return m_TimesToBeat; }
    T_ZELArray<ZELDWORD>& GetTokensAwarded() { return m_TokensAwarded; }
    const CZelString& GetLoadedPathInGame() const { return m_strLoadedPathInGame; }
    void SetLoadedPathInGame(const char* path) { m_strLoadedPathInGame = path != nullptr ? path : ""; }
    // The checkpoint the camera follows (not owned).
    CTxCheckpoint* GetCameraFocus() const { return m_pCameraFocus; }
    void SetCameraFocus(CTxCheckpoint* focus) { m_pCameraFocus = focus; }
    void ReleaseCameraFocus() { m_pCameraFocus = nullptr; }

    // Made by the groups-and-dominoes and machines work: items built from a group (and a placement
    // matrix), machines made from a template, and the ideal centre for a checkpoint's view.
    CTxToyBoxItem* AddToyBoxItem(CTxWorldObjectGroup* group, const float matrix[16]);
    CTxUnlockItem* AddUnlockItem(CTxWorldObjectGroup* group);
    void AddMachine(CTxMachineTemplate* machineTemplate, const float matrix[16], T_ZELArray<CTxWorldObject*>* out);
    // A toy placed in the level (the toy box's command 33, the level checker's solution): the
    // template's machine added at the matrix, every object of it that is not a domino made
    // interactive, the objects and their groups given the source GUID, each group once remembering
    // its pre-simulation state and the matrix it was placed with, then every object remembering
    // its own. With a quantity, none is placed while it is 0 and a placement takes one. 1 when
    // placed; 0 for no template or no quantity left. The created objects go to out when given.
    int PlaceToy(CTxMachineTemplate* machineTemplate, const zelGUID& source, const float matrix[16],
                 ZELDWORD* quantity = nullptr, T_ZELArray<CTxWorldObject*>* out = nullptr);
    VTriple FindIdealCheckpointCenter(CTxCheckpoint* checkpoint);

    // --- copying groups into the level (TxGroupCopy.cpp) ---
    // Copies every element of the group into this level: fresh names, new groups for the source's
    // groups, joints first, then the other copyable kinds in group order, then the dominoes at
    // new slots numbered from one above the highest; links between copied objects are re-pointed
    // to the copies, and a copy whose links cannot be re-pointed is discarded. Camera objects and
    // lights are refused (logged). With a matrix every copy is transformed by it. During a run
    // the copies are frozen, their scripts join the level state, "OnWorldObjectAdded" runs once
    // per copy and they begin at once. out (optional) receives the copies, no reference held.
    virtual void CopyGroupToDominoSet(const CTxWorldObjectGroup* group, const float* matrix, int flags,
                                      T_ZELArray<CTxWorldObject*>* out);
    // Removes and destroys every member of the group, each from its own level.
    virtual void DeleteGroupFromDominoSet(const CTxWorldObjectGroup* group);
    // Moves every other object's part of the level's model into the target's part, and the other
    // objects leave the level; the target's volumes go and its bounds are recalculated.
    virtual void MergeWorldObjects(CTxWorldObject* target, const T_ZELArray<CTxWorldObject*>& objects);
    // Moves the faces of the object's part lying on the plane into a new part, which gets an
    // object of its own with the object's body type; the object's volumes go.
    virtual void SeparateWorldObjectsInPlane(CTxWorldObject* object, const Plane4& plane);
    // Copies every object of the other level, in its walk order, into this one.
    virtual void Import(CTxBasicDominoSet* other);

    // Releases everything the level holds; IsUnloading is set meanwhile. A second call does nothing.
    virtual void Unload();

    // --- status lists, view-only state, camera focus and play-screen forwarding ---
    // Four lists of the level's objects (no object twice, no references held): not view-only,
    // invisible, refusing stacking (each flag 0), and the smart-snappable dominoes ("SmartSnappable"
    // set). The rebuilds walk the placed kinds (mask 0x7F923AF: not the level or machine, machine
    // templates or joints; dominoes only for the smart-snappable list) in the level's order. The
    // updates are called by an object whose flag changed: it leaves the list or joins it at the
    // end; nothing for null. The lists are cleared before the objects are released.
    void BuildNonViewOnlyArray();
    void BuildInvisibleArray();
    void BuildNonAllowStackingArray();
    void BuildSmartSnappableArray();
    virtual void UpdateViewOnlyStatus(CTxWorldObject* object);
    virtual void UpdateVisibleStatus(CTxWorldObject* object);
    virtual void UpdateAllowStackingStatus(CTxWorldObject* object);
    virtual void UpdateSmartSnappableStatus(CTxWorldObject* domino);
    void AddToNonAllowStackingArray(CTxWorldObject* object);
    void RemoveFromNonAllowStackingArray(CTxWorldObject* object);
    void AddToSmartSnappableArray(CTxWorldObject* domino);
    void RemoveFromSmartSnappableArray(CTxWorldObject* domino);
    ZELDWORD GetNonViewOnlyArraySize() const { return m_NonViewOnly.GetSize(); }
    ZELDWORD GetInvisibleArraySize() const { return m_Invisible.GetSize(); }
    ZELDWORD GetNonAllowStackingArraySize() const { return m_NonAllowStacking.GetSize(); }
    ZELDWORD GetSmartSnappableArraySize() const { return m_SmartSnappable.GetSize(); }
    // Null when the index is not below the count.
    CTxWorldObject* GetNonViewOnlyArrayElement(ZELDWORD index) const;
    CTxWorldObject* GetInvisibleArrayElement(ZELDWORD index) const;
    CTxWorldObject* GetNonAllowStackingArrayElement(ZELDWORD index) const;
    CTxWorldObject* GetSmartSnappableArrayElement(ZELDWORD index) const;
    void ClearStatusLists();
    // Clears the not-view-only list, then sets the flag on every object of the level; each
    // object's change puts it back when the flag is 0.
    void SetViewOnly(int viewOnly) override;
    // Passed on to the running play screen ("MainPlay"); nothing without one.
    virtual void PopUpTextBubble(ZELDWORD id, int style, float value, const char* text, const VRectangle& area,
                                 float duration);
    virtual void DismissVisibleTextBubble();
    virtual void AddUIAnimation(ZELDWORD id, int type, CTxWorldObject* object, const float* matrix);
    virtual void AddUIAnimation(ZELDWORD id, int type, CTxWorldObjectGroup* group, const float* matrix);
    virtual void DismissUIAnimation(ZELDWORD id);
    virtual void JumpToCheckpoint(CTxCheckpoint* checkpoint, float duration);
    virtual void JumpToFlyByCamera(CTxWorldObject* flyBy, float duration);

    // --- the shared domino model (TxDominoModel.cpp) ---
    // All dominoes share one video model: one state node with one vertex list of four flat
    // arrays (positions, normals, texture coordinates, 16-bit indices), 16 vertices and 36
    // indices a slot, and a chain of subdivisions each holding one partition, a run of alike
    // dominoes. The arrays have room for the capacity; dominoes in model counts the slots in use.
    static constexpr ZELDWORD kMaxDominoes = 4096; // 16-bit indices address 4096 slots
    // The level that a domino of this set plays in: null for the container (a machine template),
    // the level itself for a level.
    virtual CTxBasicDominoSet* GetDominoWorld() { return nullptr; }
    // Creates the empty domino model when there is none: 0, or -1 (logged) when it cannot be made.
    int LoadEmptyDominoSet();
    // Room for count more dominoes: capacity 16, doubled up to 2048, then dominoes in model +
    // count + 1; every domino moves to the new arrays. 1 on success (at once for 0); 0, with
    // arrays and capacity unchanged, without a model, when a buffer cannot be had, or (logged)
    // when the level would hold more than 4096 dominoes.
    int EnsureDominoModelCapacity(ZELDWORD count);
    // Files a domino whose slot is filled: the level takes a reference, the domino the level's
    // editor module, dominoes in model grows by one. 0 (logged) past 4096 dominoes; 0 for null.
    virtual int AddDomino(CTxDomino* domino);
    // Creates count dominoes at the 4 x 4 matrices (16 floats each), each also appended to out
    // when given; flag goes to each domino's placement. Refuses (logged) without matrices.
    virtual void AddDominoes(ZELDWORD count, const float* matrices, T_ZELArray<CTxDomino*>* out, int flag);
    // Rebuilds the partitions from the dominoes by id, when allowed and a model exists.
    virtual void RepartitionDominoModel();
    void SetCanRepartitionDominoModel(int allow) { m_bCanRepartitionDominoModel = allow; }
    int GetCanRepartitionDominoModel() const { return m_bCanRepartitionDominoModel; }
    // The node's material becomes the current domino material (references moved).
    void UpdateDominoSetMaterial();
    CZelVModel* GetDominoModel() const { return m_pDominoModel; }
    // The model's state node and vertex list; null without a model.
    CZelVStateNode* GetDominoStateNode() const;
    CZelVVtx3List* GetDominoVertexList() const;
    ZELDWORD GetDominoModelCapacity() const { return m_nDominoModelCapacity; }
    ZELDWORD GetDominoesInModel() const { return m_nDominoesInModel; }
    // Draws the domino model when the level is visible.
    virtual void RenderDominoes();
    // One record of the model whose header was just read: 0x80000110 (positions, a new model),
    // 0x80000111 (normals), 0x80000113 (texture coordinates), 0x80000114 (indices, then one
    // domino per slot). 0 when read (the processed flag set); -1 when refused, the data left
    // for the caller to skip: no model yet, a size that is not whole slots or not the vertex
    // count's, more than 4096 slots, an index not below the vertex count, or a model that
    // already has dominoes. Any other tag: 0, not processed.
    int ReadDominoModelChunkData(CTxStream* stream);
    // The dominoes a load made from the slots, by slot (not owned); kept until freed.
    ZELDWORD GetLoadDominoCount() const { return static_cast<ZELDWORD>(m_LoadDominoes.size()); }
    CTxDomino* GetLoadDomino(ZELDWORD slot) const;
    void FreeLoadDominoTable();
    // Appends the model's four arrays (positions, normals, texture coordinates, indices), unnamed;
    // nothing without a model.
    virtual void WriteDominoChunks(CTxChunkSet* chunkSet);

    // --- toppling, ray picks and smart snap (TxDominoToppling.cpp, TxLevelPicking.cpp) ---
    // Hands the domino to the physics module's ToppleDomino along the unit direction.
    virtual void BeginDominoToppling(CTxDomino* domino, const VTriple& direction);
    // Every pick takes a ray (origin, direction; distances are in multiples of the direction's
    // length) and answers 1 on a hit, writing the object hit (may be null for a world model part)
    // and the search result; 0 otherwise, the outputs untouched. Equal distances keep the earlier
    // hit. The world model search passes its flag to the video engine's polygon search; the
    // domino search takes flags 1 (a view-only domino answers 0) and 2 (only visible
    // smart-snappable dominoes, by their partitions).
    virtual int FindClosestWorldModelSubdivision(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                                                 ZelFindPolyResult& result, int flag);
    virtual int FindClosestDomino(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                                  ZelFindPolyResult& result, std::uint32_t flags);
    // A domino moved for good (its body with it) leaves its pick faces where they were and notes
    // it here; the next domino search (and the beams' tracing) first brings them to where it
    // stands, so a drag of hundreds of dominoes pays for their faces once, at the next ray. A
    // search thus writes faces: one thread at a time searches and moves a level (the play lock).
    void NoteStalePickFaces() { m_bStalePickFaces = 1; }
    void RefreshStalePickFaces();
    virtual int FindClosestLaser(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                                 ZelFindPolyResult& result);
    virtual int FindClosestTrigger(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                                   ZelFindPolyResult& result);
    virtual int FindClosestGearSocket(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                                      ZelFindPolyResult& result);
    virtual int FindClosestParticleEmitter(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                                           ZelFindPolyResult& result);
    virtual int FindClosestPulleyCtrlPoint(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                                           ZelFindPolyResult& result);
    virtual int FindClosestPulleyRopeSegment(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                                             ZelFindPolyResult& result);
    virtual int FindClosestWireCtrlPoint(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                                         ZelFindPolyResult& result);
    virtual int FindClosestWireSegment(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                                       ZelFindPolyResult& result);
    // The kinds a level adds (checkpoints, objectives, hints, fly-by and chase points, the parrot,
    // environment objects): none on the container.
    virtual int FindClosestCheckpoint(const VTriple&, const VTriple&, CTxWorldObject*&, ZelFindPolyResult&)
    {
        return 0;
    }
    virtual int FindClosestCheckpointCenter(const VTriple&, const VTriple&, CTxWorldObject*&, ZelFindPolyResult&)
    {
        return 0;
    }
    virtual int FindClosestEnvironmentObject(const VTriple&, const VTriple&, CTxWorldObject*&, ZelFindPolyResult&)
    {
        return 0;
    }
    virtual int FindClosestObjective(const VTriple&, const VTriple&, CTxWorldObject*&, ZelFindPolyResult&) { return 0; }
    virtual int FindClosestHint(const VTriple&, const VTriple&, CTxWorldObject*&, ZelFindPolyResult&) { return 0; }
    virtual int FindClosestFlyByPoint(const VTriple&, const VTriple&, CTxWorldObject*&, ZelFindPolyResult&)
    {
        return 0;
    }
    virtual int FindClosestChasePoint(const VTriple&, const VTriple&, CTxWorldObject*&, ZelFindPolyResult&)
    {
        return 0;
    }
    virtual int FindClosestParrot(const VTriple&, const VTriple&, CTxWorldObject*&, ZelFindPolyResult&) { return 0; }
    // The centre markers of one kind of camera point (the out object is the marker): none here.
    virtual int FindClosestObjectiveCenter(const VTriple&, const VTriple&, CTxWorldObject*&, ZelFindPolyResult&)
    {
        return 0;
    }
    virtual int FindClosestHintCenter(const VTriple&, const VTriple&, CTxWorldObject*&, ZelFindPolyResult&)
    {
        return 0;
    }
    virtual int FindClosestFlyByPointCenter(const VTriple&, const VTriple&, CTxWorldObject*&, ZelFindPolyResult&)
    {
        return 0;
    }
    virtual int FindClosestChasePointCenter(const VTriple&, const VTriple&, CTxWorldObject*&, ZelFindPolyResult&)
    {
        return 0;
    }
    // The kinds of the hint mask in a fixed order (world model, lasers, dominoes, ...); a later
    // kind wins only when strictly nearer. 0 at once for mask 0.
    virtual int FindClosestObject(const VTriple& origin, const VTriple& direction, CTxWorldObject*& out,
                                  ZelFindPolyResult& result, std::uint32_t hintMask, std::uint32_t dominoFlags,
                                  int worldFlag);
    // Aims at a domino (smart-snappable ones unless allDominoes) no farther than 7.4 and takes
    // the nearest of its snap rays that points against the view; the point is the distance along
    // it unless something lies nearer than 3.7 beyond it. With move the object's centre is moved
    // onto the point. 1 when a point was found (and stored in out when given).
    virtual int SmartSnap(CTxWorldObject* object, const VTriple& origin, const VTriple& direction, int move,
                          int allDominoes, SMARTSNAP_RESULT* out);
    // The centre a camera at eye looking at centre should aim at: 0.95 of the way to the first
    // domino or world model part on the ray, else (looking down) 0.95 of the way to the plane
    // y = 0, else centre itself.
    VTriple FindIdealCheckpointCenter(const VTriple& eye, const VTriple& centre);

    // The script class "CTxBasicDominoSet": the world object's methods for now; a level is always
    // handed to scripts as this class (TxLevelSimulation.cpp).
    static const char luaclassName[];
    static const CZelLuaBinder<CTxBasicDominoSet>::LuaRegType luamethods[];
    explicit CTxBasicDominoSet(lua_State* L);
    static void EnsureLuaClass(lua_State* L);
    // Pushes the level as its script class (nil for null).
    static void PushLua(lua_State* L, CTxBasicDominoSet* level);
    // Pushes an object as the script class of its kind (domino, particle emitter, checkpoint,
    // parrot, fly-by point, chase point; any other as a world object); nil for null.
    static void PushWorldObjectByKind(lua_State* L, CTxWorldObject* object);

    // --- the level's script methods and events (TxLevelLua.cpp, TxLevelLuaScreen.cpp) ---
    // The editor's script catalogue: the world object's, then the level's own.
    void GetSupportedLuaEvents(T_ZELArray<CZelString*>& out) override;
    CZelString GetLuaEventPrototype(const char* name) override;
    void GetSupportedLuaFunctions(T_ZELArray<CZelString*>& out) override;
    // Raises "OnPreChaseTest" (the editor's chase test calls it before playing).
    void RunPreChaseTestScript();
    // Asks "OnCanUserMoveWorldObjectGroup" whether the player may drop or move the group at the
    // position: 1 without a handler or when the call fails, else 1 for a non-zero number result
    // and 0 for anything else.
    int RunCanUserMoveWorldObjectGroupScript(CTxWorldObjectGroup* group, const VTriple& position);
    // The wind at the point: the sum over the active wind objects whose cone of radius "Wind_R"
    // ahead of them holds the point, each attenuated by "Wind_LinAtten" with the distance.
    VTriple CalculateWindVelocity(const VTriple& point);
    // Script temporaries left before GetDominoGroup refuses.
    static constexpr ZELDWORD kMaxScriptTemporaries = 4095;

    int LuaLevelGetDominoCount(lua_State* L);
    int LuaLevelGetDomino(lua_State* L);
    int LuaLevelGetDominoGroup(lua_State* L);
    int LuaLevelGetWorldObject(lua_State* L);
    int LuaLevelGetWorldObjectGroup(lua_State* L);
    int LuaLevelGetCamera(lua_State* L);
    int LuaLevelGetToyBox(lua_State* L);
    int LuaLevelGetUI(lua_State* L);
    int LuaLevelGetUserAction(lua_State* L);
    int LuaLevelGetElapsedTime(lua_State* L);
    int LuaLevelLog(lua_State* L);
    int LuaLevelConsoleExecute(lua_State* L);
    int LuaLevelGetSpeedMultiplier(lua_State* L);
    int LuaLevelSetSpeedMultiplier(lua_State* L);
    int LuaLevelGetDominoInMotionCount(lua_State* L);
    int LuaLevelGetDominoAtRestCount(lua_State* L);
    int LuaLevelEndGame(lua_State* L);
    int LuaLevelEndIntro(lua_State* L);
    int LuaLevelPopUpTextBubble(lua_State* L);
    int LuaLevelDismissVisibleTextBubble(lua_State* L);
    int LuaLevelAddUIAnimation(lua_State* L);
    int LuaLevelDismissUIAnimation(lua_State* L);
    int LuaLevelSetViewOnly(lua_State* L);
    int LuaLevelJumpToCheckpoint(lua_State* L);
    int LuaLevelJumpToFlyByCamera(lua_State* L);
    int LuaLevelJumpToOverheadView(lua_State* L);
    virtual int LuaLevelSetCameraFocus(lua_State* L);
    virtual int LuaLevelReleaseCameraFocus(lua_State* L);
    int LuaLevelBeginGameCmd(lua_State* L);
    int LuaLevelCommitGameCmd(lua_State* L);
    int LuaLevelSetTimer(lua_State* L);
    virtual int LuaLevelAddObjective(lua_State* L);
    virtual int LuaLevelGetParrot(lua_State* L);
    virtual int LuaLevelEndSimulation(lua_State* L);
    int LuaLevelCalculateWindVelocity(lua_State* L);
    int LuaLevelPlaySound(lua_State* L);

    // --- drawing, bounds and diagnostics (TxLevelDrawing.cpp) ---
    using CTxWorldObject::Render;
    // What the level draws itself, by kind bits, when it is visible: 2 its world model, 1 the
    // dominoes, 8 the particle emitters, then 0x100000, 0x200000, 0x2000 and 0x80 the cord maps.
    virtual void Render(int flags);
    virtual void Render(T_ZELArray<CTxWorldObject*>& objects);
    virtual void Render(T_ZELMap<CZelString, CTxWorldObject*>& objects);
    // White boxes around the selected objects of the mask (a grouped one only when its group is not
    // selected or skipGrouped is 0); 0x400 and 0x800 add the selected groups and template groups.
    virtual void DrawObjectSelections(int skipGrouped, int flags);
    // Whether a selected object is left without its box (skipGrouped as given).
    using TxSelectionSkip = bool (*)(CTxWorldObject* object, int skipGrouped);
    // The drawing of DrawObjectSelections with the rule for leaving objects out.
    void DrawSelections(int skipGrouped, int flags, TxSelectionSkip skip);
    // Every plain world object's faces.
    void DrawAllFaces() override;
    // Every plain world object's collision faces, each object in a colour of its own (from its
    // address, 0.5 to 1 per channel) under a render-state lock; scenic objects draw none.
    void DrawCollisionFaces() override;
    // The colour DrawCollisionFaces gives an object at that address.
    static Color4 CollisionFaceColour(std::uintptr_t address);
    // The temporary segments that join circuit terminals to their wire points.
    virtual void RenderCircuitTerminatorConnections();
    // The world model's bounds (the origin without one) widened to the domino model's.
    void CalculateBounds() override;
    void CalculateBoundsForAllObjects();
    // Every group and template group centred exactly on the origin recalculates its bounds.
    void EnsureGroupBounds();
    // The level's own checksum, every object's in walk order, then the domino and world models'.
    void GetChecksum(ZELDWORD& running) override;
    // "Index %d: ID = %d" for every domino, to the consoles and, or, the trace.
    virtual void ReportDominoIDs(int toLog, int toTrace);
    // The world model's octree cells along the line from a toward b (a debugging aid); nothing
    // without a world model.
    virtual void DrawOctreePath(const VTriple& a, const VTriple& b);
    // The level executes the command, then every object of the mask in iteration order. Null.
    virtual CTxVariant* ExecuteRecurse(CTxVariant* command, std::uint32_t mask);

    // --- the simulation run (TxLevelSimulation.cpp, TxLevelSounds.cpp) ---
    // A run: RememberPreSimulationState, the physics module's Begin, OnSimulationBegin; each frame
    // Action; then OnSimulationEnd, the module's End and, to put the world back,
    // RecallPreSimulationState. Objects of kind mask 0x251238F take part in all four; groups too.
    void RememberPreSimulationState() override;
    // Binds the level's script events, clears the run's counters and lists, recalculates the
    // bounds, tells the items, raises "OnSimulationBegin", begins the groups, then the objects,
    // then recalculates laser and circuit paths.
    void OnSimulationBegin() override;
    // One frame: undoes a rollback, advances physics by dt times the speed multiplier, raises
    // "OnAction", steps groups and objects (mask 0x200038F) with the scaled time and parrots with
    // dt, runs the pending path recalculations once, updates the sounds, fires the due timers
    // (strictly before the elapsed time, in order) and the lose timer. 0.
    int Action(float dt) override;
    // Ends groups and objects and clears the timers, lose time, lists and rollback; the at-rest
    // count and the fall times stay.
    void OnSimulationEnd() override;
    // Removes what the run added (each added group released once) and restores what it changed.
    void RecallPreSimulationState() override;
    // Ends the game on the play screen (0 lost, 1 won): only while "MainPlay" or "ToppleView" is
    // the active screen; a win sets off the "WinFirework1" and "WinFirework2" objects. The first
    // end of a run reaches the tools observer first, on any screen.
    virtual void EndGame(long result);
    // Tells the tools observer of the run's end once per run (TumbleMgr_SetToolsObserver).
    void TellToolsOfEnd(long result);
    // Shows every object as it was at time (0 to the elapsed time): the smallest time an object
    // shows, or time when none has one; -1 (nothing changed) outside that range.
    float RollbackTo(float time) override;
    void UndoRollback() override;
    int IsRollbackActive() const { return m_bRollbackActive; }
    // The rollback time while rolled back, else the elapsed time.
    virtual float GetTickCount() const;
    // The physics module's simulated time; nothing without one.
    virtual void SetElapsedTime(float seconds);
    // A level script timer: fires with its id once the elapsed time has passed fireTime.
    void AddTimer(std::int32_t id, float fireTime);
    ZELDWORD GetTimerCount() const { return m_LevelTimerIds.GetSize(); }
    float GetLoseTime() const { return m_fLoseTime; }
    // Seconds between the last domino stopping and the loss ("LoseGameTimer", 5 when missing), and
    // whether the play screen may save automatically ("AllowAutoSaves", on when missing).
    float GetLoseGameTimerPeriod();
    int GetAllowAutoSaves();

    void AddDominoInMotion(CTxDomino* domino);
    void RemoveDominoInMotion(CTxDomino* domino);
    long GetDominoInMotionCount() const { return static_cast<long>(m_DominoesInMotion.GetSize()); }
    ZELDWORD GetDominoAtRestCount() const { return m_nDominoesAtRest; }
    void SetDominoAtRestCount(ZELDWORD count) { m_nDominoesAtRest = count; }
    int HasFirstDominoFallen() const { return m_DominoesInMotion.GetSize() != 0 || m_nDominoesAtRest != 0; }
    float GetFirstDominoFallTime() const { return m_fFirstFallTime; }
    float GetMostRecentDominoFallTime() const { return m_fRecentFallTime; }
    ZELDWORD GetVisibleDominoCount() const;
    T_ZELArray<CTxDomino*>& GetDominoesInMotion() { return m_DominoesInMotion; }
    T_ZELArray<CTxWorldObject*>& GetObjectsInMotion() { return m_ObjectsInMotion; }
    T_ZELArray<float>& GetObjectTimesInMotion() { return m_ObjectTimesInMotion; }
    CTxDomino* GetPushedDomino() const { return m_pPushedDomino; }
    void SetPushedDomino(CTxDomino* domino) { m_pPushedDomino = domino; }
    const T_ZELArray<CTxWorldObject*>& GetActiveWindObjects() const { return m_ActiveWindObjects; }
    T_ZELArray<CTxWorldObject*>& GetObjectsAddedDuringSimulation() { return m_AddedDuringSim; }
    T_ZELArray<CTxWorldObject*>& GetObjectsRemovedDuringSimulation() { return m_RemovedDuringSim; }

    // The start of the level's music ("OnBeginMusic" may name the clip; otherwise the default
    // playlist plays).
    void BeginMusic();

    // One looped source per motion-sound name at the speed-weighted centre of the objects that
    // struck something in the last 0.1 s (TxLevelSounds.cpp); nothing without a sound manager.
    virtual void UpdateMotionSounds();
    // The same for pulley sounds: the moving interactive loads of the pulley control points, one
    // entry per point; nothing without a sound manager.
    virtual void UpdatePulleySounds();
    // Hands the motion and pulley sources back to the sound manager; the next update makes them
    // anew.
    void ReleaseMotionSources();
    ZELDWORD GetMotionSourceCount() const { return m_MotionSources.GetSize(); }
    CZelASource* GetMotionSource(ZELDWORD index) const
    {
        return index < m_MotionSources.GetSize() ? m_MotionSources[index] : nullptr;
    }
    ZELDWORD GetPulleySourceCount() const { return m_PulleySources.GetSize(); }

protected:
    // The level's script events, in the order they are bound.
    enum ELevelEvent : int
    {
        LEVEL_EVENT_SIMULATION_BEGIN,
        LEVEL_EVENT_TIMER,
        LEVEL_EVENT_TOPPLE_STATE_CHANGED,
        LEVEL_EVENT_DOMINOES_AT_REST,
        LEVEL_EVENT_WORLD_OBJECT_ADDED,
        LEVEL_EVENT_ACTION,
        LEVEL_EVENT_PARROT_FLIGHT_COMPLETE,
        LEVEL_EVENT_BEGIN_MUSIC,
        LEVEL_EVENT_PRE_CHASE_TEST,
        LEVEL_EVENT_CAN_USER_MOVE_GROUP,
        LEVEL_EVENT_COUNT
    };
    void BindLevelEvents();
    int IsLevelEventBound(ELevelEvent event) const { return m_LevelEventBound[event]; }
    // Raises a bound event: the level, then what push adds (it returns how many); with a result,
    // read is handed the state and the result's index after a successful call.
    template <class Push, class Read> void CallLevelEvent(ELevelEvent event, Push push, int results, Read read);
    // The veto of "OnDominoesAtRest": its number result truncated toward zero; 0 for none.
    long RaiseDominoesAtRest();
    int IsOnPlayScreen() const;
    // The run's lists let go of an object leaving the level (a destroyed one also leaves the
    // objects added during the run).
    void ForgetRunObject(CTxWorldObject* object, int destroy);
    // Empties the run's lists and hands the motion sources back (on Unload).
    void ForgetRunState();
    using CircuitGraph = std::map<CTxCordCtrlPoint*, std::vector<CTxCordCtrlPoint*>>;
    void AddSegmentToGraph(CircuitGraph& graph, CTxCordSegment* segment);
    void AddSegmentToGraph(CircuitGraph& graph, CTxCordCtrlPoint* a, CTxCordCtrlPoint* b);
    int DoesCircuitExist(const T_ZELArray<CTxCordCtrlPoint*>& path);
    int DetectAndFlagClosedCircuits(CircuitGraph& graph, T_ZELArray<CTxCordCtrlPoint*>& path);
    // An object leaves the level: lasers ending on it forget it, cord points hanging on it lose
    // their parent, and circuits through a removed wire are cleared.
    void ForgetWiringOf(CTxWorldObject* object);

    int FindClosestObjectInArray(const T_ZELArray<CTxWorldObject*>& objects, const VTriple& origin,
                                 const VTriple& direction, CTxWorldObject*& out, ZelFindPolyResult& result);
    int FindClosestObjectInMap(T_ZELMap<CZelString, CTxWorldObject*>& objects, const VTriple& origin,
                               const VTriple& direction, CTxWorldObject*& out, ZelFindPolyResult& result);
    // Gives back the level's reference of every object of the collection and empties it.
    void UnloadArray(T_ZELArray<CTxWorldObject*>& objects);
    void UnloadMap(T_ZELMap<CZelString, CTxWorldObject*>& objects);
    // 1 when the object was among the dominoes: taken out, the reference of the domino list given
    // back; else 0.
    int TakeOutOfDominoes(CTxWorldObject* object);
    // Every buffer of the domino model comes from here (zelAllocateBuffer; null when none).
    virtual void* AllocateDominoModelBuffer(std::size_t bytes);

private:
    static std::int32_t TakeID(std::int32_t& counter, int advance);

    CTxPhysicsModule* m_pSimulator; // not owned
    char m_szAuthor[256];
    char m_szComments[1024];
    CTxMaterial* m_pPreviewThumbnail = nullptr;
    // The preview's material record not yet decoded (empty: none), where it was read from.
    std::vector<unsigned char> m_PreviewRecord;
    CZelString m_PreviewSource;
    ZELDWORD m_nPreviewOffset = 0;
    CTxWorldObject* m_pWorldObjects = nullptr; // chain through the objects' next links
    T_ZELArray<CTxWorldObject*> m_Dominoes;
    int m_bStalePickFaces = 0; // some domino's pick faces wait for the next domino search
    int m_bUnloading = 0;
    int m_bFixingCheckpointKeys = 0;
    float m_fSpeedMultiplier = 1.0f;
    T_ZELArray<CTxToyBoxItem*> m_ToyBoxItems;
    T_ZELArray<CTxWorldObjectGroup*> m_Groups;
    T_ZELArray<CTxWorldObjectGroup*> m_TemplateGroups;
    std::int32_t m_nGroupID = 1;
    std::int32_t m_nTemplateGroupID = 1;
    std::int32_t m_nGenericID = 1;
    std::int32_t m_nTemplateGenericID = 1;
    std::int32_t m_nCordCtrlPointID = 1;
    std::int32_t m_nFlyByID = 1;
    std::int32_t m_nChaseID = 1;

    // Collections by kind and the level's small state (see the block above).
    using CordMap = T_ZELMap<CZelString, CTxWorldObject*>;
    int FileByKind(CTxWorldObject* object);
    void FileEditorObject(CTxWorldObject* object, const char* name);
    CordMap* GetCordMap(std::uint32_t hint);
    void AddKindCollections(std::uint32_t hintMask, CTxWorldObjectIterator& iterator);
    void UnloadCordsAndTriggers();
    void UnloadGearSockets();
    void UnloadItemsJointsAndEmitters();
    void UnloadLasersAndUnitCube();
    T_ZELArray<CTxWorldObject*> m_Lasers;
    T_ZELArray<CTxWorldObject*> m_Triggers;
    T_ZELArray<CTxWorldObject*> m_GearSockets;
    T_ZELArray<CTxWorldObject*> m_Joints; // CTxPJoint each
    T_ZELArray<CTxWorldObject*> m_Emitters;
    CordMap m_PulleyCtrlPoints;
    CordMap m_PulleyRopeSegments;
    CordMap m_WireCtrlPoints;
    CordMap m_WireSegments;
    T_ZELArray<CTxUnlockItem*> m_UnlockItems;
    void* m_pUnitCubeModel = nullptr; // the video module's model, freed through it
    int m_bAllowLaserRecalc = 1;
    int m_bAllowCircuitRecalc = 1;
    int m_bParrotModelLoadComplete = 0;
    T_ZELArray<ZELDWORD> m_TimesToBeat;
    T_ZELArray<ZELDWORD> m_TokensAwarded;
    CZelString m_strLoadedPathInGame;
    T_ZELArray<CTxWorldObject*> m_NonViewOnly;
    T_ZELArray<CTxWorldObject*> m_Invisible;
    T_ZELArray<CTxWorldObject*> m_NonAllowStacking;
    T_ZELArray<CTxWorldObject*> m_SmartSnappable;
    CTxCheckpoint* m_pCameraFocus = nullptr; // not counted
    // The one payload BeginGameCmd hands the level's scripts, formatted into its own buffer;
    // emptied at every BeginGameCmd and at Unload (TxLevelLuaScreen.cpp).
    CZelReallocMemMgr m_PayloadBuffer;
    CTxoGameCmdPayload m_GameCmdPayload{&m_PayloadBuffer};
    // The shared domino model (TxDominoModel.cpp).
    CZelVModel* MakeDominoModel(const Color4& ambient, int cull);
    void DestroyDominoModel();
    int ReadDominoPositions(CTxStream* stream);
    int ReadDominoArray(CTxStream* stream, void* target, ZELDWORD elementBytes);
    int ReadDominoIndices(CTxStream* stream);
    CZelVModel* m_pDominoModel = nullptr; // owned
    ZELDWORD m_nDominoModelCapacity = 0;
    ZELDWORD m_nDominoesInModel = 0;
    int m_bCanRepartitionDominoModel = 0;
    std::vector<CTxDomino*> m_LoadDominoes;

    // The run (TxLevelSimulation.cpp, TxLevelSounds.cpp).
    int m_bRollbackActive = 0;
    float m_fRollbackTime = 0.0f;
    int m_LevelEventBound[LEVEL_EVENT_COUNT] = {};
    CZelString m_LevelEventNames[LEVEL_EVENT_COUNT];
    T_ZELArray<CTxDomino*> m_DominoesInMotion;
    T_ZELArray<CTxWorldObject*> m_ObjectsInMotion;
    T_ZELArray<float> m_ObjectTimesInMotion;
    ZELDWORD m_nDominoesAtRest = 0;
    float m_fFirstFallTime = 0.0f;
    float m_fRecentFallTime = 0.0f;
    float m_fLoseTime = 0.0f;
    int m_bEndToldToTools = 0; // the tools observer heard this run's end (TumbleMgr_SetToolsObserver)
    CTxDomino* m_pPushedDomino = nullptr;
    T_ZELArray<std::int32_t> m_LevelTimerIds;
    T_ZELArray<float> m_LevelTimerTimes;
    T_ZELArray<CTxWorldObject*> m_MotionSoundObjects;
    T_ZELArray<CZelASource*> m_MotionSources; // the sound manager's, kept for the level
    T_ZELArray<CZelASource*> m_PulleySources; // the same, for pulley sounds
    T_ZELArray<CTxWorldObject*> m_ActiveWindObjects;
    T_ZELArray<CTxWorldObject*> m_AddedDuringSim;
    T_ZELArray<CTxWorldObject*> m_RemovedDuringSim;
    int m_bLaserPathsPending = 0;
    int m_bCircuitPathsPending = 0;
    // Circuits and terminal connections (TxLevelCircuits.cpp).
    T_ZELArray<CTxCircuit*> m_LevelCircuits; // owned
    std::map<CTxCordCtrlPoint*, CTxCordCtrlPoint*> m_TerminalConnections;
    void* m_pLaserHum = nullptr;   // the sound clip manager's source
    void* m_pCircuitHum = nullptr; // the sound clip manager's source
    void ReleaseHumSources();
};
