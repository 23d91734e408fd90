// The game core's exported interface as far as it stands: the console registry, the video bridge
// and editor handle, the end of the core, and the core utilities the object model uses (logging, the installation
// folder, reading one value record).
//
// The console list is kept for the process; it is changed on the main thread (the game's, or the
// editor's interface and play threads under the editor's play lock), while LogToConsoles may run
// on any thread that logs. Logging holds the registry's lock until every console has the message,
// so a console is never released while a message is on its way to it; a console's callback may
// log again on its own thread but must not wait for another thread that logs.
#pragma once

#include <cstdarg>

#include "TxConsole.h"
#include "TxTypes.h"
#include "zelArray.h"
#include "zelString.h"

class CTxBasicDominoSet;
class CTxChunkSet;
class CTxStream;
class CTxParrot;
class CTxCheckpoint;
class CTxFlyByPoint;
class CTxHint;
class CTxPhysicsModule;
class CTxVideoModule;
class CTxWorldObject;
class CTxCordCtrlPoint;
class CTxCordSegment;
class CTxDomino;
class CTxMachineTemplate;
class CTxObjective;
class CTxObjectPropIterator;
class CTxProperty;

// Registers the console once (pointer identity) and adds a reference to it.
TX_EXPORT_C void TumbleMgr_AddConsole(CTxConsole* console);
// Removes the console and releases the registry's reference; nothing when it is not listed.
TX_EXPORT_C void TumbleMgr_RemoveConsole(CTxConsole* console);
// Ends the core: releases every registered console, then the bridges, and deletes the
// memory managers "TxObject", "TxProperty" and "TxVariant" (each only when it exists; a later
// allocation makes it again).
TX_EXPORT_C void TumbleMgr_Destroy();
// The number of registered consoles.
TX_EXPORT_C ZELDWORD TumbleMgr_GetConsoleCount();

// The video bridge: installing one takes a reference to it, then releases the one installed
// before (so installing the same bridge again keeps it); null uninstalls. The getter adds no
// reference. TumbleMgr_Destroy releases and clears it after the consoles. The hosts install
// their bridges on the main thread before any core object is made.
TX_EXPORT_C void TumbleMgr_SetVideoModule(CTxVideoModule* module);
TX_EXPORT_C CTxVideoModule* TumbleMgr_GetVideoModule();
// The physics bridge, held the same way (one reference; the getter adds none). The scripting
// bridge and the audio interface are kept as handles without a reference until their classes
// join the core. TumbleMgr_Destroy clears all three after the video bridge.
TX_EXPORT_C void TumbleMgr_SetPhysicsModule(CTxPhysicsModule* module);
TX_EXPORT_C CTxPhysicsModule* TumbleMgr_GetPhysicsModule();
TX_EXPORT_C void TumbleMgr_SetScriptingModule(void* module);
TX_EXPORT_C void* TumbleMgr_GetScriptingModule();
TX_EXPORT_C void TumbleMgr_SetAudioModule(void* audio);
TX_EXPORT_C void* TumbleMgr_GetAudioModule();
// The editor module handed to what is made later (untyped here, not owned); null in the game.
TX_EXPORT_C void TumbleMgr_SetEditorHandle(void* editor);
TX_API void* GetCoreEditorHandle();

// The tools-only observer (the headless level checker sets it; the game never does, and with none
// set nothing changes): told, before the screen checks, of the first end of each run of a level
// (EndGame, and the level script's EndGame, with 0 lost or 1 won) and of console words the level's
// script sent while no screen was there to take them. Called on the thread that drives the level.
enum ETxToolsEvent
{
    TX_TOOLS_GAME_ENDED = 1,
    TX_TOOLS_CONSOLE_WORDS = 2,
};
struct TxToolsEvent
{
    ETxToolsEvent kind;
    CTxBasicDominoSet* set;
    long result;       // TX_TOOLS_GAME_ENDED
    const char* words; // TX_TOOLS_CONSOLE_WORDS
};
using PFN_TxToolsObserver = void (*)(const TxToolsEvent* event, void* context);
// Installs the observer with its context (null removes it).
TX_EXPORT_C void TumbleMgr_SetToolsObserver(PFN_TxToolsObserver observer, void* context);
// Hands the event to the observer; nothing without one.
TX_API void TxTellToolsObserver(const TxToolsEvent& event);

// The factories of the script-made kinds the core implements. Create takes the CTxVariant that
// holds the kind's create name ("ScriptConstructorParam") and gives the new CTxWorldObject (one
// reference, the caller's) or null for a null argument or a name of no kind the core knows.
// Destroy releases the object it is given and gives null.
TX_EXPORT_C void* _TumbleMgr_ScriptCreate(void* constructorParam);
TX_EXPORT_C void* _TumbleMgr_ScriptDestroy(void* object);

// The sound clips of the in-game interface's clip manager: the source playing the clip (for the
// global player, or placed at the object's centre and following it), or null when nothing plays
// it; the gain of a source as a share of the player's effects volume. Without a clip manager
// nothing plays.
TX_API void* PlayGlobalSoundClip(const char* name, int loop);
TX_API void* PlaySoundClipForObject(CTxWorldObject* object, const char* name, int loop);
TX_API void SetSoundClipGain(void* source, float gain);
// The game screen registered under the name, or null (no game engine, or no such screen).
TX_API void* FindGameModule(const char* name);

// Formats the message and logs it with that type at priority 2 to every registered console, in
// the order they were added. Texts from outside (scripts, files) go through "%s", never as format.
TX_API void LogToConsoles(ETxConMsgType type, const char* format, ...) __attribute__((format(printf, 2, 3)));
TX_API void LogToConsolesV(ETxConMsgType type, const char* format, va_list args);
// Sends the chunk set to every console (format 1); returns the number of consoles.
TX_API ZELDWORD LogChunkToConsoles(const CTxChunkSet* chunkSet);

// The installation folder (the base library's system path), or empty.
TX_API CZelString GetInstallPath();

// What ReadVariantChunk answers for a record it does not take.
constexpr ZELDWORD TX_VARIANT_REFUSED = 265;
// Clears record, then reads the stream's current input record (its header just read) into it by
// type: 0 empty; 1, 2, 3, 4 (scalar), 5, 8 and 12 into the 8-byte value; 6, 9 and 10 into a new
// buffer from zelAllocateBuffer that the caller frees with zelFree (texts always terminated).
// Returns 0, or 265 for another type or for fixed-size data longer than the type (the record is
// then left empty and its data unread).
TX_API ZELDWORD ReadVariantChunk(CTxStream* stream, _TXVARIANT* record);

// ---- The registry: start and end, levels, linked files, the background load, the forwarding
// exports, the version and profile search, the module lookup. ----
class CTxBasicDominoSet;
class CTxWorldObjectGroup;
class CTxWorldObjectIterator;
class CZelGameEngine;
struct VTriple;
class CZelGameModule;
class CZelVModel;

// The draw flags TumbleMgr_Init sets.
constexpr ZELDWORD TX_DEFAULT_DRAW_FLAGS = 0x400013;
// TumbleMgr_Load flags: skip a file that is already linked; load on the worker thread. Every other
// flag goes to the level's load.
constexpr ZELDWORD TX_LOAD_SKIP_LINKED = 0x2;
constexpr ZELDWORD TX_LOAD_IN_BACKGROUND = 0x4;
// The record every console receives at the end of a load: no name, a binary value holding the
// level's address in 8 bytes (empty when no level was loaded).
constexpr ZELDWORD TX_CHUNK_LOAD_RESULT = 0x80001500;
// The first record of a player-profile file.
constexpr ZELDWORD TX_CHUNK_PLAYER_PROFILE = 0x80001100;

// Logs "Initializing Tumble Manager" (notice), clears the active level, the editor handle and the
// linked files, and sets the draw flags. Its counterpart is TumbleMgr_Destroy (above), which first
// ends a background load, then destroys every listed level (in list order) and releases the
// linked files, before the consoles and bridges.
TX_EXPORT_C void TumbleMgr_Init();
TX_EXPORT_C ZELDWORD TumbleMgr_SetDrawFlags(ZELDWORD flags);
TX_EXPORT_C ZELDWORD TumbleMgr_GetDrawFlags();
// The game engine's screen of that name; without a game engine the silent-play screen for names
// beginning "MainPlay" or "SilentPlay" (see FindGameModule).
TX_EXPORT_C CZelGameModule* TumbleMgr_GetGameModule(const char* name);

// A new empty level (CDominoSet), listed by the registry until it is destroyed, given the editor
// handle. The caller owns its one reference.
TX_EXPORT_C CTxBasicDominoSet* TumbleMgr_CreateDominoSet();
// The number of listed levels and one of them by index (null past the end).
TX_API ZELDWORD TxGetDominoSetCount();
TX_API CTxBasicDominoSet* TxGetDominoSet(ZELDWORD index);
// Clears the active level when it is the object, then releases the object once.
TX_EXPORT_C void TumbleMgr_DestroyObject(CTxObject* object);
// Machine-template sets: a new unnamed set, listed with one reference of the list's (the caller
// owns the creation reference); the list; the first listed set of exactly that name; a set's
// template by name (null for a null set).
class CTxMachineTemplate;
class CTxMachineTemplateSet;
TX_EXPORT_C CTxMachineTemplateSet* TumbleMgr_CreateMachineTemplateSet();
TX_EXPORT_C const T_ZELArray<CTxMachineTemplateSet*>* TumbleMgr_GetMachineTemplateSetList();
TX_EXPORT_C CTxMachineTemplateSet* TumbleMgr_GetMachineTemplateSetFromName(const char* name);
TX_EXPORT_C CTxMachineTemplate* TumbleMgr_GetMachineTemplateFromName(CTxMachineTemplateSet* set, const char* name);
TX_EXPORT_C CTxBasicDominoSet* TumbleMgr_GetActiveDominoSet();
TX_EXPORT_C void TumbleMgr_SetActiveDominoSet(CTxBasicDominoSet* set);
// The active level's parrot of that name moved to the matrix, or made and filed there when the
// level has none; null without an active level (or one that keeps no parrots), a name or a matrix.
TX_EXPORT_C CTxParrot* TumbleMgr_AddParrot(const char* name, const float* matrix);

// Loads a stream by its first record's kind (see the registry's load). With TX_LOAD_IN_BACKGROUND
// it returns null at once: a worker thread owned by the registry loads a stream reference of its
// own, and every console receives exactly one load-result record when it ends.
TX_EXPORT_C CTxObject* TumbleMgr_Load(CTxStream* stream, ZELDWORD size, void* templateSet, ZELDWORD flags);
// Signals the background load to stop and waits up to timeout seconds for its worker: 0 when it
// has ended, -1 when none runs or it is still running at the time-out.
TX_EXPORT_C int TumbleMgr_CancelAsyncOp(float timeout);
// Waits up to timeout seconds: 0 when the worker has ended, -1 when none runs or at the time-out.
TX_EXPORT_C int TumbleMgr_WaitForAsyncOp(float timeout);
// True until a background load's worker has been joined (by wait, cancel or the core's end) or
// has ended.
TX_EXPORT_C int TumbleMgr_AsyncOpInProgress();
// For the level's load, on the worker thread: 1 once the running background load was cancelled.
TX_API int TxIsLoadCancelled();
// Sends every console the load-result record of a level's load, named "Loading domino set...":
// the level's address, or no value when no level was loaded (null).
TX_API void TxSendLoadResult(const CTxBasicDominoSet* set);

// Linked files by path (written with the installation folder as "%%InstallPath%%").
TX_EXPORT_C void TumbleMgr_LinkedFileAddRef(const char* path);
TX_EXPORT_C void TumbleMgr_LinkedFileRelease(const char* path);
TX_EXPORT_C int TumbleMgr_LinkedFileGetRefCount(const char* path);

// Forwarding to the active level (the value after "none:" without one, logging nothing).
TX_EXPORT_C void TumbleMgr_Render();                                                                 // none: nothing
TX_EXPORT_C void TumbleMgr_RenderSelections(int flag);                                               // none: nothing
TX_EXPORT_C ZELDWORD TumbleMgr_UnselectAll();                                                        // none: 0xFFFFFFFF
TX_EXPORT_C CTxWorldObject* TumbleMgr_GetFirstSelectedWorldObject(CTxWorldObjectIterator* iterator); // none: null
TX_EXPORT_C CTxWorldObject* TumbleMgr_GetNextSelectedWorldObject(CTxWorldObjectIterator* iterator);  // none: null
// The property's plain record in out (its data stays the property's or the default's): 0; -1 with
// an empty out record when there is no value, no out record or no active level.
TX_EXPORT_C int TumbleMgr_GetProperty(const char* name, _TXVARIANT* out, const _TXVARIANT* defaultValue);
TX_EXPORT_C void TumbleMgr_SetProperty(const char* name, const _TXVARIANT* value); // none: nothing
TX_EXPORT_C void TumbleMgr_DeleteProperty(const char* name);                       // none: nothing
TX_EXPORT_C ZELDWORD TumbleMgr_GetAllDominoCount();                                // none: 0
TX_EXPORT_C float TumbleMgr_GetElapsedTime();                                      // none: 0
TX_EXPORT_C float TumbleMgr_RollbackTo(float time);                                // none: -1.0
// A run of the active level (a CDominoSet): its BeginSimulation, and its EndSimulation with the
// restore flag (the level put back as it was before the run when set). 0, or -1 when the level is
// no CDominoSet, no run can begin or end, or there is no active level.
TX_EXPORT_C int TumbleMgr_BeginSimulation();
TX_EXPORT_C int TumbleMgr_EndSimulation(int restore);
TX_EXPORT_C CZelVModel* TumbleMgr_GetWorldModel();       // none: null
TX_EXPORT_C CZelVModel* TumbleMgr_GetWorldDominoModel(); // none: null
TX_EXPORT_C void TumbleMgr_AddDominoes(ZELDWORD count, const float* matrices, T_ZELArray<CTxDomino*>* out,
                                       int flag); // none: nothing
// The model's parts as objects of the body type in one new group (the game's level only).
TX_EXPORT_C CTxWorldObjectGroup* TumbleMgr_ImportMesh(CZelVModel* model, int bodyType,
                                                      const float* matrix); // none: null
// The level's models as VRML (the game's level only): 0 and the size, or -1. Without a level -1
// and a size of 0, so a caller never takes an untouched buffer for an export.
TX_EXPORT_C int TumbleMgr_ExportMeshToMemory(int kind, void* buffer, std::uint32_t* size, unsigned char flags,
                                             std::uint32_t parts, float matrix[16]);
TX_EXPORT_C CTxObjective* TumbleMgr_AddObjective(const char* description, const float* matrix); // none: null
// The level's cameras: a checkpoint with the next free key, a hint, fly-by and chase points, and
// the overhead camera (key 255, made on first use).
TX_EXPORT_C CTxCheckpoint* TumbleMgr_AddCheckpoint(const float* matrix);                              // none: null
TX_EXPORT_C CTxHint* TumbleMgr_AddHint(const char* text, const float* matrix);                        // none: null
TX_EXPORT_C CTxFlyByPoint* TumbleMgr_AddFlyByPoint(const float* matrix);                              // none: null
TX_EXPORT_C CTxFlyByPoint* TumbleMgr_AddChasePoint(const float* matrix);                              // none: null
TX_EXPORT_C void TumbleMgr_SetOverheadCameraMatrix(const float* matrix);                              // none: nothing
TX_EXPORT_C CTxCordCtrlPoint* TumbleMgr_AddPulleyCtrlPoint();                                         // none: null
TX_EXPORT_C CTxCordSegment* TumbleMgr_AddPulleyRopeSegment(CTxCordCtrlPoint* a, CTxCordCtrlPoint* b); // none: null
TX_EXPORT_C void TumbleMgr_InvalidateActiveEnvironment();                                             // none: nothing
TX_EXPORT_C void TumbleMgr_RefreshActiveEnvironment(int force);                                       // none: nothing
// On a given object (the value after "null:" for a null one).
TX_EXPORT_C ZELDWORD TumbleMgr_Select(CTxWorldObject* object, int selected);                  // null: 0xFFFFFFFF
TX_EXPORT_C ZELDWORD TumbleMgr_GetObjectType(CTxObject* object);                              // null: 0
TX_EXPORT_C ZELDWORD TumbleMgr_GetNewGroupID(CTxBasicDominoSet* set);                         // null: 0xFFFFFFFF
TX_EXPORT_C ZELDWORD TumbleMgr_GetNewTemplateGroupID(CTxBasicDominoSet* set);                 // null: 0xFFFFFFFF
TX_EXPORT_C CTxWorldObjectGroup* TumbleMgr_GetGroup(CTxBasicDominoSet* set, long id);         // null: null
TX_EXPORT_C CTxWorldObjectGroup* TumbleMgr_GetTemplateGroup(CTxBasicDominoSet* set, long id); // null: null
TX_EXPORT_C void TumbleMgr_SetNewGroupIDCeiling(CTxBasicDominoSet* set, long id);             // null: nothing
TX_EXPORT_C void TumbleMgr_SetNewTemplateGroupIDCeiling(CTxBasicDominoSet* set, long id);     // null: nothing
// The iterator's own walk over its object's properties.
TX_EXPORT_C CTxProperty* TumbleMgr_GetFirstProperty(CTxObjectPropIterator& iterator);
TX_EXPORT_C CTxProperty* TumbleMgr_GetNextProperty(CTxObjectPropIterator& iterator);
TX_EXPORT_C void TumbleMgr_AddDominoesToAOTemplate(CTxMachineTemplate* machineTemplate, ZELDWORD count,
                                                   const float* matrices, T_ZELArray<CTxDomino*>* out,
                                                   int flag);                                  // null: nothing
TX_EXPORT_C ZELDWORD TumbleMgr_GetTemplateAllDominoCount(CTxMachineTemplate* machineTemplate); // null: 0
TX_EXPORT_C void* TumbleMgr_EnsureAOTemplateScript(CTxMachineTemplate* machineTemplate);       // null: null

// The running program's file version ("a.b.c.d" from its version note, ", " written "."), cached
// once read; "<n/a>" when it has none (read again next time).
TX_API CZelString GetFileVersionString();
// The same for the file at path, uncached.
TX_API CZelString TxFileVersionOf(const char* path);
// The newest player profile (first record 0x80001100) among the folder's "*.txs" files by last
// write time (of equal times the first by name), as the folder followed by the file name; empty
// when there is none. folder ends in "/".
TX_API CZelString FindNewestProfile(const char* folder);
// FindNewestProfile over the save-game folder; empty while the core knows no such folder.
TX_API CZelString FindStartupProfile();
// 1 when the bytes begin with a whole record header whose tag is the player profile's.
TX_API int TxIsProfileHeader(const void* bytes, ZELDWORD size);
// The game engine the module lookup asks (set by the game's start-up; none in the editor), and the
// silent-play screen it answers without one. Neither is owned.
TX_API void TxSetGameEngine(CZelGameEngine* engine);
TX_API CZelGameEngine* TxGetGameEngine();
TX_API void TxSetSilentPlayScreen(CZelGameModule* screen);
TX_API CZelGameModule* GetActiveGameModule();
TX_API int IsTestMode();
TX_API void TxSetTestMode(int testMode);
// The level-select box's cell on the 3 x 3 grid (index 0..8; 0 otherwise, row and column left).
TX_API int GetLevelGridCell(int index, int* row, int* column);
// The distance between the points times 1.3.
TX_API float GetScaledDistance(const VTriple& a, const VTriple& b);
// 0 when both are given, the normal's up component is below 0.5 and the object is no trigger box
// (hint 0x200), or when the object is a shape seen from inside ("FlipNormals" set: the sky dome,
// no place for a move or a toy in play); else 1.
TX_API int CanPlaceOnHit(const VTriple* normal, CTxObject* hit);
