// Script objects attached to world objects, groups, levels and templates. Each wraps one script
// of the scripting engine (a CZelLuaScript or CZelDLLScript), holds one reference to it (taken
// over from the constructor's caller) and forwards every access to it.
#pragma once

#include "TxObject.h"
#include "TxVariant.h"
#include "zelString.h"

enum ETxScriptType : int
{
    TX_SCRIPT_NONE = 0,   // none: a world object not made by a script library
    TX_SCRIPT_MODULE = 1, // a script library module (CTxDLLScript)
    TX_SCRIPT_LUA = 2,    // Lua source text (CTxLuaScript)
};

// Longest script name that SetName accepts.
constexpr int TX_MAX_SCRIPT_NAME_LENGTH = 256;

class TX_API CTxScript : public CTxObject
{
public:
    CTxScript() = default;
    void* GetInternal() const { return m_pInternal; }
    virtual ETxScriptType GetType() = 0;

protected:
    void* m_pInternal = nullptr; // the engine script
};

class TX_API CTxLuaScript : public CTxScript
{
public:
    // Takes over the reference of engineScript (a CZelLuaScript).
    explicit CTxLuaScript(void* engineScript);
    // The same, then copies the source's name and text into it.
    CTxLuaScript(void* engineScript, const CTxLuaScript& source);
    ~CTxLuaScript() override;

    // Null, or longer than 256 characters, or no engine script: nothing.
    void SetName(const char* name) override;
    const char* GetName() const override;
    ETxScriptType GetType() override { return TX_SCRIPT_LUA; }
    CZelString GetContent() const;
    void SetContent(const CZelString& text);
};

class TX_API CTxDLLScript : public CTxScript
{
public:
    // Takes over the reference of engineScript (a CZelDLLScript).
    explicit CTxDLLScript(void* engineScript);
    ~CTxDLLScript() override;

    void SetName(const char* name) override;
    const char* GetName() const override;
    ETxScriptType GetType() override { return TX_SCRIPT_MODULE; }
    CZelString GetScriptFilename() const;
    void SetScriptFilename(const CZelString& name);
    CZelString GetConstructorName() const;
    void SetConstructorName(const CZelString& name);
    CTxVariant GetConstructorParam() const;
    void SetConstructorParam(const CTxVariant& value);
    CZelString GetDestructorName() const;
    void SetDestructorName(const CZelString& name);
    CTxVariant GetDestructorParam() const;
    void SetDestructorParam(const CTxVariant& value);
};
