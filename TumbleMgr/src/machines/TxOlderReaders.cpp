// Readers of two older record kinds that levels no longer hold: a scripted subdivision (an object
// made by the core's script factory from properties) and a bare machine template. Nothing in the
// core calls them; they read outside bytes, so every child must lie inside the record.
#include <strings.h>

#include <algorithm>
#include <cstdint>

#include "TumbleMgr.h"
#include "TxMachine.h"
#include "TxStream.h"
#include "TxVariant.h"
#include "TxWorldObject.h"
#include "TxWorldObjectRecords.h"

namespace
{

constexpr const char* kCoreModule = "tumblemgr.dll";
constexpr ZELDWORD kReadFailed = 0xFFFFFFFFu;

// What a scripted-subdivision record says, read into a scratch object's properties.
struct ScriptedRecord
{
    std::uint32_t scriptFlag = 0;
    CZelString constructorName;
    CZelString destructorName;
};

// One child of the record (header just read): false for a property that does not read or a flag
// of the wrong size.
bool ReadScriptedChild(CTxStream* stream, std::uint64_t childEnd, CTxObject* scratch, ScriptedRecord& record)
{
    switch (stream->GetInputChunkTag())
    {
    case TX_CHUNK_PROPERTY:
        return scratch->ReadPropertyChunk(stream, static_cast<ZELDWORD>(childEnd)) == TX_READ_OK;
    case TX_CHUNK_PROPERTY_TREE:
        return scratch->ReadPropertyTree(stream, static_cast<ZELDWORD>(childEnd)) == TX_READ_OK;
    case TX_CHUNK_MACHINE_SCRIPT_TYPE:
        return TxReadFixedChild(stream, sizeof(record.scriptFlag), &record.scriptFlag);
    case TX_CHUNK_MACHINE_CONSTRUCTOR_NAME:
        record.constructorName = stream->GetInputChunkName();
        return true;
    case TX_CHUNK_MACHINE_DESTRUCTOR_NAME:
        record.destructorName = stream->GetInputChunkName();
        return true;
    default:
        return true; // passed over
    }
}

// The object the core's factory makes from the record's "ScriptConstructorParam", with the
// record's script names and both parameters; null when the factory makes none.
CTxWorldObject* MakeScripted(CTxObject* scratch, const ScriptedRecord& record)
{
    CTxVariant* constructorParam = scratch->GetProperty("ScriptConstructorParam");
    if (constructorParam == nullptr)
        return nullptr;
    auto* object = static_cast<CTxWorldObject*>(_TumbleMgr_ScriptCreate(constructorParam));
    if (object == nullptr)
        return nullptr;
    object->SetScriptConstructorName(record.constructorName.GetString());
    object->SetScriptDestructorName(record.destructorName.GetString());
    object->SetProperty("ScriptConstructorParam", *constructorParam);
    if (CTxVariant* destructorParam = scratch->GetProperty("ScriptDestructorParam"))
        object->SetProperty("ScriptDestructorParam", *destructorParam);
    return object;
}

} // namespace

CTxWorldObject* ReadScriptedSubdivisionChunk(CTxStream* stream, ZELDWORD end, const char* moduleFileName)
{
    if (stream == nullptr)
        return nullptr;
    const std::uint64_t limit = std::min<std::uint64_t>(end, stream->GetTotalStreamSize());
    auto* scratch = new CTxObject();
    ScriptedRecord record;
    bool ok = true;
    while (ok && TxReadChildHeader(stream, limit))
    {
        const std::uint64_t childEnd = TxChildEnd(stream);
        ok = ReadScriptedChild(stream, childEnd, scratch, record);
        if (ok)
            TxSkipTo(stream, childEnd);
    }
    CTxWorldObject* object = nullptr;
    if (ok && record.scriptFlag == 0)
        LogToConsoles(TX_MSG_WARNING, "At least one subdivision has a script chunk with no valid script type. The "
                                      "script information will therefore be ignored.");
    else if (ok && moduleFileName != nullptr && strcasecmp(moduleFileName, kCoreModule) == 0)
        object = MakeScripted(scratch, record);
    scratch->Release();
    return object;
}

CTxMachineTemplate* ReadMachineTemplateChunk(CTxStream* stream, ZELDWORD end)
{
    if (stream == nullptr)
        return nullptr;
    const std::uint64_t limit = std::min<std::uint64_t>(end, stream->GetTotalStreamSize());
    auto* made =
        new CTxMachineTemplate(nullptr, stream->GetInputChunkName(), nullptr, nullptr, nullptr, nullptr, nullptr);
    while (TxReadChildHeader(stream, limit))
    {
        const std::uint64_t childEnd = TxChildEnd(stream);
        stream->SetProcessedChunkFlag(0);
        if (made->ReadChunkData(stream) == kReadFailed)
        {
            made->Release();
            return nullptr;
        }
        TxSkipTo(stream, childEnd); // what the template leaves unprocessed is skipped
    }
    return made;
}
