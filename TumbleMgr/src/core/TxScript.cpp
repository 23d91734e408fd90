// Script objects forward to the scripting engine's script. Texts cross as copies; parameters cross
// as variants of the same type code, length and value, the receiver keeping its own copy.
#include "TxScript.h"

#include <cstring>

#include "zelDLLScript.h"
#include "zelLuaScript.h"
#include "zelVariant.h"

namespace
{

// The internal pointer is untyped and the cast checks nothing, so this may be used solely on the
// m_pInternal of a CTxLuaScript; a DLL script's pointer has to go through DllOf.
CZelLuaScript* LuaOf(void* internal)
{
    return static_cast<CZelLuaScript*>(internal);
}
CZelDLLScript* DllOf(void* internal)
{
    return static_cast<CZelDLLScript*>(internal);
}

// Scans at most one character past the limit, so an overlong text is detected without being read
// to its end. A name of exactly TX_MAX_SCRIPT_NAME_LENGTH characters passes, one more is refused,
// and so is null.
bool AcceptsName(const char* name)
{
    return name != nullptr && strnlen(name, TX_MAX_SCRIPT_NAME_LENGTH + 1) <= TX_MAX_SCRIPT_NAME_LENGTH;
}

// A core value with the engine value's type code, length and value (data copied).
CTxVariant ToCore(const CZelVariant& value)
{
    _TXVARIANT record{};
    record.type = static_cast<std::uint32_t>(value.GetType());
    record.length = value.GetLength();
    record.flags = value.GetFlags();
    // For pointer types these bytes are the address of the engine's data, so the record merely
    // borrows it. The CTxVariant built from the record on return makes the lasting copy.
    std::memcpy(record.value.raw, &value.GetValue(), sizeof(record.value.raw));
    return CTxVariant(record);
}

// An engine value with the core value's type code, length and value (data copied).
CZelVariant ToEngine(const CTxVariant& value)
{
    const _TXVARIANT& record = value.GetRecord();
    // Types whose value is a pointer need the constructor that takes that pointer; inline values
    // can be handed over as their raw bytes in the default branch.
    switch (record.type)
    {
    case TXVAR_BINARY:
        return CZelVariant(record.value.pVal, record.length, 1);
    case TXVAR_STRING:
        return CZelVariant(static_cast<const char*>(record.value.pVal));
    case TXVAR_WSTRING:
        return CZelVariant(static_cast<const zelwchar*>(record.value.pVal));
    case TXVAR_FLOAT:
        // The length tells a vector from a single float: three floats have length 12 and sit
        // behind pVal, while length 0 means the number is stored inline in fltVal.
        if (record.length != 0)
            return CZelVariant(ZELVAR_FLOAT, record.value.pVal, record.length);
        return CZelVariant(record.value.fltVal);
    default:
    {
        CZelVariant engine(static_cast<ZelVarType>(record.type), record.value.raw, sizeof(record.value.raw));
        engine.SetFlags(record.flags);
        return engine;
    }
    }
}

} // namespace

// No reference is added here although the destructor releases one, so the caller hands its
// reference over to this object.
CTxLuaScript::CTxLuaScript(void* engineScript)
{
    m_pInternal = engineScript;
}

// Gives the new engine script the source's name and content; the two objects do not share an
// engine script. The pointer must be stored first, because the setters do nothing while it is
// null.
CTxLuaScript::CTxLuaScript(void* engineScript, const CTxLuaScript& source)
{
    m_pInternal = engineScript;
    SetName(source.GetName());
    SetContent(source.GetContent());
}

CTxLuaScript::~CTxLuaScript()
{
    if (m_pInternal != nullptr)
        LuaOf(m_pInternal)->Release();
}

// A refused name leaves the present one in place, and the caller is not told.
void CTxLuaScript::SetName(const char* name)
{
    if (m_pInternal != nullptr && AcceptsName(name))
        LuaOf(m_pInternal)->SetName(name);
}

// Without an engine script the result is an empty text, not null.
const char* CTxLuaScript::GetName() const
{
    return m_pInternal != nullptr ? LuaOf(m_pInternal)->GetName() : "";
}

CZelString CTxLuaScript::GetContent() const
{
    return m_pInternal != nullptr ? LuaOf(m_pInternal)->GetContent() : CZelString();
}

void CTxLuaScript::SetContent(const CZelString& text)
{
    if (m_pInternal != nullptr)
        LuaOf(m_pInternal)->SetContent(text);
}

CTxDLLScript::CTxDLLScript(void* engineScript)
{
    m_pInternal = engineScript;
}

CTxDLLScript::~CTxDLLScript()
{
    if (m_pInternal != nullptr)
        DllOf(m_pInternal)->Release();
}

// Applies the same length limit as the Lua script's name; a refused name changes nothing.
void CTxDLLScript::SetName(const char* name)
{
    if (m_pInternal != nullptr && AcceptsName(name))
        DllOf(m_pInternal)->SetName(name);
}

const char* CTxDLLScript::GetName() const
{
    return m_pInternal != nullptr ? DllOf(m_pInternal)->GetName() : "";
}

CZelString CTxDLLScript::GetScriptFilename() const
{
    return m_pInternal != nullptr ? DllOf(m_pInternal)->GetScriptFilename() : CZelString();
}

void CTxDLLScript::SetScriptFilename(const CZelString& name)
{
    if (m_pInternal != nullptr)
        DllOf(m_pInternal)->SetScriptFilename(name);
}

CZelString CTxDLLScript::GetConstructorName() const
{
    return m_pInternal != nullptr ? DllOf(m_pInternal)->GetConstructorName() : CZelString();
}

void CTxDLLScript::SetConstructorName(const CZelString& name)
{
    if (m_pInternal != nullptr)
        DllOf(m_pInternal)->SetConstructorName(name);
}

// The returned variant has its own copy of text and vector data, so it does not depend on the
// engine's value afterwards. Without an engine script it is a default variant with type code 0.
CTxVariant CTxDLLScript::GetConstructorParam() const
{
    return m_pInternal != nullptr ? ToCore(DllOf(m_pInternal)->GetConstructorParam()) : CTxVariant();
}

void CTxDLLScript::SetConstructorParam(const CTxVariant& value)
{
    // The converted engine variant is a temporary that ends with this statement.
    if (m_pInternal != nullptr)
        DllOf(m_pInternal)->SetConstructorParam(ToEngine(value));
}

CZelString CTxDLLScript::GetDestructorName() const
{
    return m_pInternal != nullptr ? DllOf(m_pInternal)->GetDestructorName() : CZelString();
}

void CTxDLLScript::SetDestructorName(const CZelString& name)
{
    if (m_pInternal != nullptr)
        DllOf(m_pInternal)->SetDestructorName(name);
}

CTxVariant CTxDLLScript::GetDestructorParam() const
{
    return m_pInternal != nullptr ? ToCore(DllOf(m_pInternal)->GetDestructorParam()) : CTxVariant();
}

void CTxDLLScript::SetDestructorParam(const CTxVariant& value)
{
    if (m_pInternal != nullptr)
        DllOf(m_pInternal)->SetDestructorParam(ToEngine(value));
}
