#include "zelLuaScript.h"

#include "zelChunkSet.h"

CZelChunkSet* CZelLuaScript::Save()
{
    CZelChunkSet* set = new CZelChunkSet(GetName(), ZEL_CHUNK_SCRIPT);
    const ZELDWORD type = ZEL_SCRIPT_LUA;
    set->Append(sizeof(type), ZEL_CHUNK_SCRIPT_TYPE, "", ZELVAR_LONG, &type);
    // The text is stored with its terminating NUL: an empty text is a 1-byte record.
    set->Append(ZELDWORD(m_strContent.GetLength()) + 1, ZEL_CHUNK_SCRIPT_SOURCE, "", ZELVAR_STRING,
                m_strContent.GetString());
    return set;
}
