// A script that a level, a placed object or a machine template carries: Lua source text or the
// name of a program module with its constructor and destructor exports. Both kinds are stored as
// one script chunk (tag 0xC0000200); the scripting engine's LoadScript reads it back.
#pragma once

#include <cstdint>

#include "zelObject.h"

class CZelChunkSet;

enum EZelScriptType : std::uint32_t
{
    ZEL_SCRIPT_MODULE = 1,
    ZEL_SCRIPT_LUA = 2,
};

// Tags of the script chunk: the root record (named by the script) and its unnamed children.
constexpr ZELDWORD ZEL_CHUNK_SCRIPT = 0xC0000200u;
constexpr ZELDWORD ZEL_CHUNK_SCRIPT_TYPE = 0xC0000201u;
constexpr ZELDWORD ZEL_CHUNK_SCRIPT_SOURCE = 0xC0000202u;
constexpr ZELDWORD ZEL_CHUNK_SCRIPT_FILENAME = 0xC0000203u;
constexpr ZELDWORD ZEL_CHUNK_SCRIPT_CONSTRUCTOR = 0xC0000204u;
constexpr ZELDWORD ZEL_CHUNK_SCRIPT_CONSTRUCTOR_PARAM = 0xC0000205u;
constexpr ZELDWORD ZEL_CHUNK_SCRIPT_DESTRUCTOR = 0xC0000206u;
constexpr ZELDWORD ZEL_CHUNK_SCRIPT_DESTRUCTOR_PARAM = 0xC0000207u;

class ZEL_API CZelScript : public CZelObject
{
public:
    virtual EZelScriptType GetType() = 0;
    // A new chunk set holding the whole script chunk; the caller owns its one reference.
    virtual CZelChunkSet* Save() = 0;

    int AddRef() override { return CZelObject::AddRef(); }
    int Release() override { return CZelObject::Release(); }
};
