// A Lua script: its source text.
#pragma once

#include "zelScriptObject.h"
#include "zelString.h"

// Carries script text as plain data tagged as Lua; setting it neither compiles nor runs anything.
class ZEL_API CZelLuaScript : public CZelScript
{
public:
    EZelScriptType GetType() override { return ZEL_SCRIPT_LUA; }
    CZelChunkSet* Save() override;

    // Returned by value, so a later SetContent leaves the caller's string alone.
    CZelString GetContent() const { return m_strContent; }
    void SetContent(const CZelString& text) { m_strContent = text; }

private:
    CZelString m_strContent;
};
