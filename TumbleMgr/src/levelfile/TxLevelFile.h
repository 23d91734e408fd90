// The level file (".set"): one root record 0x80000100 named after the level, whose children are
// the level's header, id counters, properties, groups, placed objects, the shared domino model
// and the domino records, token pairs and the kinds that bring their own records. The reader
// takes every child it knows, passes over what it does not (one warning for an unknown root
// child) and logs one line for every record it refuses, naming the file, the tag and the offset.
#pragma once

#include "TxTypes.h"

class CTxBasicDominoSet;
class CTxStream;

constexpr ZELDWORD TX_CHUNK_LEVEL_ROOT = 0x80000100u;
constexpr ZELDWORD TX_CHUNK_LEVEL_HEADER = 0x80000251u;
constexpr ZELDWORD TX_CHUNK_LEVEL_DOMINO_COUNT = 0x80000252u;
constexpr ZELDWORD TX_CHUNK_LEVEL_UNLOCK_COUNT = 0x80000253u;
constexpr ZELDWORD TX_CHUNK_LEVEL_PREVIEW = 0x8000011Du;
constexpr ZELDWORD TX_CHUNK_LEVEL_AUTHOR = 0x8000011Eu;
constexpr ZELDWORD TX_CHUNK_LEVEL_COMMENTS = 0x8000011Fu;
constexpr ZELDWORD TX_CHUNK_LEVEL_GENERIC_ID = 0x8000010Cu;
constexpr ZELDWORD TX_CHUNK_LEVEL_TEMPLATE_GENERIC_ID = 0x8000010Du;
constexpr ZELDWORD TX_CHUNK_LEVEL_GROUP_ID = 0x8000010Eu;
constexpr ZELDWORD TX_CHUNK_LEVEL_TEMPLATE_GROUP_ID = 0x8000010Fu;
constexpr ZELDWORD TX_CHUNK_LEVEL_FLYBY_ID = 0x80000146u;
constexpr ZELDWORD TX_CHUNK_LEVEL_CHASE_ID = 0x80000148u;
constexpr ZELDWORD TX_CHUNK_LEVEL_GROUP = 0x80000172u;
constexpr ZELDWORD TX_CHUNK_LEVEL_TEMPLATE_GROUP = 0x80000173u;
constexpr ZELDWORD TX_CHUNK_LEVEL_GROUP_RECORD_ID = 0x80000174u;
constexpr ZELDWORD TX_CHUNK_LEVEL_DOMINO = 0x80000120u;
constexpr ZELDWORD TX_CHUNK_LEVEL_TIME_TO_BEAT = 0x80000360u;
constexpr ZELDWORD TX_CHUNK_LEVEL_TOKENS = 0x80000361u;
constexpr ZELDWORD TX_CHUNK_LEVEL_PROGRESS = 0xD0000100u;
constexpr ZELDWORD TX_CHUNK_LEVEL_TEMPLATE_SET = 0x80000500u;
constexpr ZELDWORD TX_CHUNK_LEVEL_MATERIAL_NAME = 0x80000129u; // a material of the template set, by name
constexpr ZELDWORD TX_CHUNK_LEVEL_MATERIAL_GUID = 0x8000012Au; // a material of the template set, by GUID
constexpr ZELDWORD TX_CHUNK_LEVEL_TOYBOX_ITEM = 0x80000320u;
constexpr ZELDWORD TX_CHUNK_LEVEL_UNLOCK_ITEM = 0x80000900u;
// The camera point records, named after their point, and their children.
constexpr ZELDWORD TX_CHUNK_LEVEL_CHECKPOINT = 0x80000130u;
constexpr ZELDWORD TX_CHUNK_LEVEL_OBJECTIVE = 0x80000134u;
constexpr ZELDWORD TX_CHUNK_LEVEL_HINT = 0x80000135u;
constexpr ZELDWORD TX_CHUNK_LEVEL_FLYBY = 0x80000138u;
constexpr ZELDWORD TX_CHUNK_LEVEL_CHASE = 0x80000147u;
constexpr ZELDWORD TX_CHUNK_CAMERA_MATRIX = 0x80000131u;      // 64 bytes: the point's matrix
constexpr ZELDWORD TX_CHUNK_CAMERA_KEY = 0x80000132u;         // 1 byte: a checkpoint's key
constexpr ZELDWORD TX_CHUNK_CAMERA_CENTRE = 0x80000133u;      // 12 bytes: where its centre marker stands
constexpr ZELDWORD TX_CHUNK_CAMERA_HINT_CENTRE = 0x80000136u; // 64 bytes: a hint centre's matrix
constexpr ZELDWORD TX_CHUNK_CAMERA_POINT_ID = 0x80000139u;    // u32: a fly-by or chase point's id

// The level's load states.
constexpr int TX_LEVEL_NEVER_LOADED = 0;
constexpr int TX_LEVEL_PREPARING = 1;
constexpr int TX_LEVEL_READING = 2;
constexpr int TX_LEVEL_LOADED = 4;
constexpr int TX_LEVEL_FAILED = 5;

// Load flags the level's load reads (TX_LOAD_SKIP_LINKED and the background flag are the
// registry's).
constexpr ZELDWORD TX_LOAD_SCENIC_RAY_DETECTION = 0x10; // scenery near the level's edge takes rays
constexpr ZELDWORD TX_LOAD_NO_PARROT_WAIT = 0x40;       // do not wait for the parrots' shared models

// After a load with TX_LOAD_SCENIC_RAY_DETECTION: every view-only scenic world object's part of the
// world model (the part named after it) takes rays when its bounds come within 1.0 of the world
// model's bounds on any side, and none otherwise or without bounds; an object without a part is
// left alone.
TX_API void TxUpdateScenicRayDetection(CTxBasicDominoSet* set);

// Reads the children of one nested level whose data ends at stream position end (the root's, a
// header's): 0, or -1 when cancelled or a record failed the load. A child that crosses end (a cut
// file) ends the reading quietly with what came before it, after one log line.
TX_API int TxReadLevelChunks(CTxBasicDominoSet* set, CTxStream* stream, ZELDWORD end, void* templateSet);

// Turns a source into a ready level: no stream gives the empty models and the level's mandatory
// properties; kind 2 reads a level file. 0 on success, 1 while a load of this level runs, -1 on
// failure (the caller destroys the level and sends the load-result record). An exception leaving
// a stage is written to the crash-report application log with the stage's message and thrown on.
TX_API int TxLoadDominoSet(CTxBasicDominoSet* set, int kind, CTxStream* stream, void* templateSet, ZELDWORD flags);

// Writes the level as one root record: 0, or -1 without a shared domino model (nothing written).
// With a machine-template set (a CTxMachineTemplateSet), each world-model material the set's
// content pack catalogues is written as a reference by its GUID (0x8000012A) instead of a copy;
// the reader given the same set loads it from there.
TX_API int TxSaveDominoSet(CTxBasicDominoSet* set, CTxStream* stream, void* templateSet = nullptr);

class CTxChunkSet;

// One record of the level container's part (placed objects, the shared domino model, domino
// records, joints, cords, groups and template groups, the kinds with records of their own) whose
// header was just read, its data ending at end. The processed flag is set for what it takes;
// machine templates read their content through it.
TX_API void TxReadLevelContainerRecord(CTxBasicDominoSet* set, CTxStream* stream, ZELDWORD end);

class CTxLuaScript;
class CTxScript;
// A script record longer than this is taken for damaged.
constexpr ZELDWORD TX_MAX_SCRIPT_RECORD_BYTES = 16u << 20;
// The data of the script record whose header was just read, through the scripting engine: a Lua
// script (CTxLuaScript) or a library script (CTxDLLScript) named name, or null for any other kind
// and for an empty, oversized or cut record. The caller owns the reference.
CTxScript* TxReadScriptRecord(CTxStream* stream, const char* name);
// The data of the script record whose header was just read, through the scripting engine: a Lua
// script named name, or null for any other kind and for an empty, oversized or cut record.
CTxLuaScript* TxReadLuaScriptRecord(CTxStream* stream, const char* name);

// A machine template's content in the level writers' layouts: one record per template group,
// then gear sockets, objects, the domino model and dominoes, joints, particle emitters, lasers and
// the cord records.
TX_API void TxWriteTemplateContent(CTxBasicDominoSet* set, CTxChunkSet* record);
