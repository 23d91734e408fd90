// The core's stock assets: built-in materials, models and script texts that many objects and
// screens share, each made from one of the core's resources on first request and kept (a null
// result is tried again on the next request), and the models of the six named parrots, read on
// worker threads so that a level can start before they are ready.
//
// Every result but a parrot model is lent: the cache (or the video engine's registry) keeps the
// reference. The caches other than the parrots' are used from one thread at a time (the engine
// thread, or the editor under its play lock).
//
// Parrot slots ("Pimento", "Rufio", "Kestra", "Biscuit", "Tamsin", "Juniper") each have a lock,
// the model (null until loaded), the worker that loads it (a joinable thread owned by the slot, at
// the lowest priority) and the body and wing materials. A slot's fields are read and written under
// its lock only; a worker takes its own slot's lock or parrot 0's, never one under the other, and
// no lock is held while a thread is waited for or joined. The workers read their models one at a
// time, under one more lock taken before any slot's: the parrot (MESH 217, an FBX file) is read by
// the FBX import plug-in, which registers the shared materials "PARROT" and "PARROT_WING" in the
// video engine, and every parrot model counts references on those two. The host loads the
// installation's plug-ins (Data/PlugIns) before the core asks for a model and unloads them after
// TumbleMgr_Destroy; without the plug-in each parrot gets an empty model and one warning line.
#pragma once

#include "TxResources.h"
#include "TxVideoModule.h"
#include "zelString.h"

class CTxBasicDominoSet;
class CZelVMaterial;
class CZelVModel;

// The system Lua scripts: the definitions (TEXT 167), the geometry functions (TEXT 166) and the
// matrix functions (TEXT 165).
enum ETxSysLuaScript : int
{
    TX_SYS_LUA_DEFINITIONS = 0,
    TX_SYS_LUA_GEOMETRY = 1,
    TX_SYS_LUA_MATRIX = 2,
};

// Named materials, found in the video engine's registry first: "DOMINO" (SURFACE 103, with the
// core's fixed material GUID), "CHECKPOINTSPHERE" (SURFACE 114), "DEFAULTROPE" (bitmap 172).
TX_EXPORT_C CZelVMaterial* TumbleMgr_GetDominoMaterial();
TX_EXPORT_C CZelVMaterial* TumbleMgr_GetCheckpointMaterial();
TX_EXPORT_C CZelVMaterial* TumbleMgr_GetDefaultRopeMaterial();
// The material of a stock-material slot, null for a slot never filled (TxStockAssetsLoadStockMaterials).
TX_EXPORT_C CZelVMaterial* TumbleMgr_GetStockMaterial(int slot);
// The radial gradient (bitmap 220) and the menus' new-item marker (SURFACE 246).
TX_EXPORT_C CZelVMaterial* TumbleMgr_GetRadialGradient();
TX_EXPORT_C CZelVMaterial* TumbleMgr_GetMenuNewMaterial();
// The interface skin (MESH 225 after its materials SURFACE 224 "ASHSEN_2.GIF" and bitmap 204
// "INVDOMIN.BMP"), the gear socket (MESH 258, its parts merged into one "GearSocket") and the
// parrot cage (MESH 260 after its material SURFACE 259 "BIRDCAGE.JPG").
TX_EXPORT_C CZelVModel* TumbleMgr_GetUISkinModel();
TX_EXPORT_C CZelVModel* TumbleMgr_GetGearSocketModel();
TX_EXPORT_C CZelVModel* TumbleMgr_GetParrotCageModel();
// Thought balloon 0-9 (SURFACE 283, 291, 282, 284-290); null outside 0-9.
TX_EXPORT_C CZelVMaterial* TumbleMgr_GetThoughtBalloonMaterial(int index);
// A new text each call; empty for a value outside ETxSysLuaScript.
TX_API CZelString TumbleMgr_GetSystemLuaScript(int script);

// The named parrot's model (the name exact, case included) with one reference added for the
// caller, or null while it loads or for an unknown name. The first request starts the slot's
// worker; with wait set the call waits for the pending loads and answers the model. Any thread may
// ask; a model's reference count is plain, so callers let go of their references on one thread at
// a time (the engine thread).
TX_EXPORT_C CZelVModel* TumbleMgr_GetParrotModel(const char* name, int wait);
// Waits for every pending parrot load (joining each worker), then, with a level, lets each of its
// parrots attach its model (TryEnsureModel on the objects of kind mask 0x400000).
TX_EXPORT_C void TumbleMgr_WaitForAllPendingParrotModelLoads(CTxBasicDominoSet* set);
// Joins any worker left, frees every parrot model and material and the ten thought balloons, and
// closes the slots' locks (TxStockAssetsInit makes them again).
TX_EXPORT_C void TumbleMgr_DestroyParrotModels();

// Start-up and teardown of the stock assets, for TumbleMgr_Init and TumbleMgr_Destroy: Init makes
// the parrot slots' locks; Shutdown waits for the parrot loads, destroys the parrot models, then
// releases every other cache.
TX_API void TxStockAssetsInit();
TX_API void TxStockAssetsShutdown();
// Fills the five stock-material slots from their resources (start-up, once the video bridge is
// installed); the slots hold their materials until TxStockAssetsShutdown.
TX_API void TxStockAssetsLoadStockMaterials();

// What a parrot object offers the pending-load wait: attach its model once it is loaded.
class TX_API CTxParrotModelUser
{
public:
    virtual ~CTxParrotModelUser() = default;
    virtual void TryEnsureModel() = 0;
};
