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
#include "zelString.h"

class CTxChunkSet;
class CTxStream;
class CTxPhysicsModule;
class CTxVideoModule;
class CTxWorldObject;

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
