// TumbleMgr_Load and the one background load.
//
// The background load is a joinable worker thread owned by the registry. The load holds its own
// reference to the stream until the worker is joined (taken and given back on the registry's
// thread, since reference counts are plain), and the worker shares the load's state (the cancel
// flag and the end flag) with the registry. The thread is joined by TumbleMgr_WaitForAsyncOp,
// TumbleMgr_CancelAsyncOp (once the worker has ended) and TumbleMgr_Destroy; any new load joins an
// ended worker before it starts, and a host that never calls TumbleMgr_Destroy joins it at exit
// (cancelled first). Wait, cancel and the load itself run on the registry's one
// calling thread; the worker and TxIsLoadCancelled on the worker's.
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include "TumbleMgr.h"
#include "TxChunkSet.h"
#include "TxContentPack.h"
#include "TxDominoSet.h"
#include "TxRegistry.h"
#include "TxStream.h"
#include "zelSignalStack.h"

namespace
{

struct LoadState
{
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;      // guarded by lock
    bool cancelled = false; // guarded by lock; manual reset: stays set once set
};

struct BackgroundLoad
{
    std::shared_ptr<LoadState> state;
    std::thread worker;
    CTxStream* stream = nullptr; // one reference, given back once the worker is joined
};

BackgroundLoad g_Load;                          // the registry's calling thread only
thread_local LoadState* t_pLoadState = nullptr; // the worker's own load
// Loads running on this thread: a load nested in another (a level's linked file) sends no
// load-result record of its own, so each outer load ends with exactly one.
thread_local int t_nLoadDepth = 0;

struct LoadDepth
{
    LoadDepth() { ++t_nLoadDepth; }
    ~LoadDepth() { --t_nLoadDepth; }
    LoadDepth(const LoadDepth&) = delete;
    LoadDepth& operator=(const LoadDepth&) = delete;
    static bool Outermost() { return t_nLoadDepth == 1; }
};

CTxObject* LoadNow(CTxStream* stream, ZELDWORD size, void* templateSet, ZELDWORD flags, bool background, int* kindOut);

// The name of the load-result record of a level's load; the record of a load that was no level's
// (an unreadable stream, another kind loaded in the background) has none.
constexpr const char kLevelLoadRecordName[] = "Loading domino set...";

// One load-result record to every console: the level's address in 8 bytes, or no value when no
// level was loaded.
void SendLoadRecord(const char* name, const CTxBasicDominoSet* set)
{
    CTxChunkSet record;
    const std::uint64_t address = reinterpret_cast<std::uintptr_t>(set);
    record.Append(set != nullptr ? sizeof(address) : 0, TX_CHUNK_LOAD_RESULT, name, TXVAR_BINARY,
                  set != nullptr ? &address : nullptr);
    LogChunkToConsoles(&record);
}

void RunWorker(std::shared_ptr<LoadState> state, CTxStream* stream, void* templateSet, ZELDWORD flags)
{
    zelEnsureThreadSignalStack(); // the crash handler reports an overflow of this stack too
    t_pLoadState = state.get();
    int kind = TX_KIND_UNKNOWN;
    const ZELDWORD size = stream != nullptr ? stream->GetTotalStreamSize() : 0;
    CTxObject* loaded = LoadNow(stream, size, templateSet, flags, true, &kind);
    // Only a level stays after a background load (it is on the registry's list); an item made
    // here has no one to take it.
    if (kind == TX_KIND_TOY_BOX_ITEM && loaded != nullptr)
        loaded->Release();
    // A level's load and an unreadable stream have sent their record; anything else still ends
    // with one, without a level, so that whoever waits for it is never left waiting.
    if (kind != TX_KIND_UNKNOWN && kind != TX_KIND_DOMINO_SET && kind != TX_KIND_VRML && kind != TX_KIND_3DS)
        SendLoadRecord("", nullptr);
    t_pLoadState = nullptr;
    std::lock_guard<std::mutex> hold(state->lock);
    state->done = true;
    state->ended.notify_all();
}

// Waits up to timeout seconds for the worker; joins it when it has ended. 1 when joined.
int JoinWithin(float timeout)
{
    {
        std::unique_lock<std::mutex> hold(g_Load.state->lock);
        const auto ended = [] { return g_Load.state->done; };
        if (std::isinf(timeout) && timeout > 0)
            g_Load.state->ended.wait(hold, ended);
        else if (!g_Load.state->ended.wait_for(
                     hold, std::chrono::duration<double>(std::isnan(timeout) || timeout < 0 ? 0.0 : timeout), ended))
            return 0;
    }
    g_Load.worker.join();
    g_Load.state.reset();
    if (g_Load.stream != nullptr)
        g_Load.stream->Release();
    g_Load.stream = nullptr;
    return 1;
}

// The registry's end in a host that exits without TumbleMgr_Destroy (the editor, a tool, a test):
// a running load is cancelled and its worker joined, so that no joinable thread is left to end the
// process. Registered at the first background load, so it runs before the core's own globals
// (the consoles the worker logs to) are destroyed.
void JoinAtExit()
{
    if (g_Load.state == nullptr)
        return;
    {
        std::lock_guard<std::mutex> hold(g_Load.state->lock);
        g_Load.state->cancelled = true;
    }
    JoinWithin(std::numeric_limits<float>::infinity());
}

// A worker whose load has ended is joined; 1 when none is left running.
int JoinEndedWorker()
{
    return g_Load.state == nullptr || JoinWithin(0.0f);
}

int StartBackgroundLoad(CTxStream* stream, void* templateSet, ZELDWORD flags)
{
    // One load at a time: a worker that has ended is joined, one still running refuses another.
    if (!JoinEndedWorker())
        return 0;
    static const bool joinedAtExit = std::atexit(&JoinAtExit) == 0;
    (void)joinedAtExit;
    auto state = std::make_shared<LoadState>();
    if (stream != nullptr)
        stream->AddRef();
    try
    {
        g_Load.worker = std::thread(RunWorker, state, stream, templateSet, flags);
    }
    catch (const std::system_error&)
    {
        if (stream != nullptr)
            stream->Release();
        return 0;
    }
    g_Load.state = std::move(state);
    g_Load.stream = stream;
    return 1;
}

CZelString StreamFileName(CTxStream* stream)
{
    auto* file = dynamic_cast<CTxFileStream*>(stream);
    return file != nullptr ? file->GetFileName() : CZelString();
}

CTxObject* LoadNow(CTxStream* stream, ZELDWORD size, void* templateSet, ZELDWORD flags, bool background, int* kindOut)
{
    const LoadDepth depth;
    int kind = TX_KIND_DOMINO_SET;
    if (stream != nullptr)
    {
        kind = TxRegistryStreamKind(stream);
        const char* name = stream->GetName();
        LogToConsoles(TX_MSG_NOTICE, "Loading stream '%s'", name != nullptr && name[0] != 0 ? name : "<unnamed>");
        if (kind == TX_KIND_UNKNOWN)
        {
            LogToConsoles(TX_MSG_ERROR, "Load failed: Stream is not valid or access is denied");
            if (LoadDepth::Outermost())
                SendLoadRecord("", nullptr);
            *kindOut = kind;
            return nullptr;
        }
    }
    else
    {
        LogToConsoles(TX_MSG_NOTICE, "Creating new domino set");
        templateSet = nullptr;
    }
    *kindOut = kind;
    switch (kind)
    {
    case TX_KIND_DOMINO_SET:
    case TX_KIND_VRML:
    case TX_KIND_3DS:
    {
        CTxBasicDominoSet* set = TumbleMgr_CreateDominoSet();
        int failed = -1;
        try
        {
            failed = TxRegistryLoadLevel(set, kind, stream, templateSet, flags);
        }
        catch (const std::exception& error)
        {
            LogToConsoles(TX_MSG_ERROR, "Load failed: %s", error.what());
        }
        catch (...)
        {
            LogToConsoles(TX_MSG_ERROR, "Load failed: an unexpected error ended the level's load");
        }
        if (failed != 0)
        {
            TumbleMgr_DestroyObject(set);
            set = nullptr;
        }
        // The level's record: for every load of a stream, and for every background load.
        if ((stream != nullptr || background) && LoadDepth::Outermost())
            TxSendLoadResult(set);
        return set;
    }
    case TX_KIND_TOY_BOX_ITEM:
        return CTxToyBoxItem::LoadFromStream(stream, size);
    case TX_KIND_TEMPLATE_SET:
        return TxRegistryLoadTemplateSet(stream, flags);
    default:
        return nullptr;
    }
}

} // namespace

void TxSendLoadResult(const CTxBasicDominoSet* set)
{
    SendLoadRecord(kLevelLoadRecordName, set);
}

CTxObject* TumbleMgr_Load(CTxStream* stream, ZELDWORD size, void* templateSet, ZELDWORD flags)
{
    if ((flags & TX_LOAD_SKIP_LINKED) != 0 && stream != nullptr)
    {
        const CZelString file = StreamFileName(stream);
        if (!file.IsEmpty() && TumbleMgr_LinkedFileGetRefCount(file.GetString()) > 0)
            return nullptr;
    }
    if ((flags & TX_LOAD_IN_BACKGROUND) != 0)
    {
        StartBackgroundLoad(stream, templateSet, flags & ~TX_LOAD_IN_BACKGROUND);
        return nullptr;
    }
    // Whatever load comes next, a background load that has ended leaves no thread behind (the
    // worker's own nested loads leave the registry's record alone).
    if (t_pLoadState == nullptr)
        JoinEndedWorker();
    int kind = TX_KIND_UNKNOWN;
    return LoadNow(stream, size, templateSet, flags, false, &kind);
}

int TumbleMgr_CancelAsyncOp(float timeout)
{
    if (g_Load.state == nullptr)
        return -1;
    {
        std::lock_guard<std::mutex> hold(g_Load.state->lock);
        g_Load.state->cancelled = true;
    }
    return JoinWithin(timeout) ? 0 : -1;
}

int TumbleMgr_WaitForAsyncOp(float timeout)
{
    if (g_Load.state == nullptr)
        return -1;
    return JoinWithin(timeout) ? 0 : -1;
}

int TumbleMgr_AsyncOpInProgress()
{
    if (g_Load.state == nullptr)
        return 0;
    std::lock_guard<std::mutex> hold(g_Load.state->lock);
    return g_Load.state->done ? 0 : 1;
}

int TxIsLoadCancelled()
{
    if (t_pLoadState == nullptr)
        return 0;
    std::lock_guard<std::mutex> hold(t_pLoadState->lock);
    return t_pLoadState->cancelled ? 1 : 0;
}
