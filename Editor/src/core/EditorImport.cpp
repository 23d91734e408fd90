/*
 * Runs one import on a background thread while its questions, status and result are handled on
 * whichever thread pumps a shared task queue. The worker's thread settles the item's name, reports
 * a status text, loads the object and queues the finished report. Questions and status go through
 * Send, which blocks until the task has run or the queue is closed; the report goes through Post,
 * which doesn't wait. The interface side therefore has to keep calling Pump, and call Close before
 * it stops.
 */
#include "EditorImport.h"

#include "EditorShared.h"
#include "IEditorUi.h"
#include "TumbleMgr.h"
#include "TxContentPack.h"
#include "TxMachine.h"
#include "TxStream.h"
#include "zelASoundClip.h"
#include "zelAudioEngine.h"
#include "zelFileStream.h"
#include "zelStream.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVideoEngine.h"

namespace editor
{
namespace
{
constexpr const char* kStatusFormat = "Importing %s...";

// Cuts the folders first, so that a dot in a folder name isn't taken for the extension:
// "maps.v2/wood" gives "wood", and "wood.old.png" gives "wood.old". A null path gives an empty
// name.
std::string FileTitle(const char* path)
{
    std::string name = path != nullptr ? path : "";
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name = name.substr(0, dot);
    return name;
}

// The name question, asked until the name is free; empty when cancelled.
std::string AskFreeName(const std::string& proposed, const char* prompt, const char* taken,
                        const std::function<bool(const std::string&)>& exists, const AskOnInterface& ask)
{
    std::string current = proposed;
    for (;;)
    {
        const std::optional<std::string> entered = ask(
            [&]() -> std::optional<std::string> { return GetEditorUi().Prompt(kEditorTitle, prompt, current, false); });
        // Cancel, an empty entry and a closed queue all end the loop here, so closing the window
        // can't leave it asking forever.
        if (!entered || entered->empty())
            return std::string();
        if (!exists(*entered))
            return *entered;
        current = *entered;
        // The warning goes through ask as well, because this loop runs on the import thread; its
        // empty answer is ignored.
        ask([&]() -> std::optional<std::string> {
            GetEditorUi().MessageBox(taken, kEditorTitle, MessageStyle{EMsgButtons::Ok, EMsgIcon::Warning});
            return std::string();
        });
    }
}

// Called during LoadModel: looks up the missing material's GUID by name and has the template set
// bring it into memory.
void OnMaterialNotFound(const char* name, void* userData)
{
    auto* set = static_cast<CTxMachineTemplateSet*>(userData);
    if (set == nullptr || name == nullptr)
        return;
    const zelGUID guid = set->GetMaterialGUID(name);
    if (guid == zelGUID{})
        return;
    set->EnsureMaterialInMemory(guid, nullptr);
}

void* LoadThroughCore(const ImportRequest& request, CTxMachineTemplateSet* templateSet)
{
    auto* file = dynamic_cast<CZelFileStream*>(request.source);
    if (file == nullptr)
        return nullptr;
    CTxFileStream stream(file);
    // Adds the bytes already processed to the item's size: with 100 processed and a byteCount of
    // 400, 500 is passed.
    return TumbleMgr_Load(&stream, stream.GetTotalBytesProcessed() + request.byteCount, templateSet, 0);
}

void* Load(const ImportRequest& request, const std::string& name)
{
    const long size = static_cast<long>(request.byteCount);
    switch (request.kind)
    {
    case EImportKind::Model:
    {
        if (request.video == nullptr)
            return nullptr;
        // The handler is set just for this load and cleared straight after, so the engine keeps no
        // pointer to a template set that may be gone by a later load.
        request.video->SetOnMaterialNotFound(&OnMaterialNotFound, request.templateSet);
        void* model =
            request.video->LoadModel(request.source, size, name.c_str(), zelVideoNamespace::ZEL_MODEL_DETECT, 0);
        request.video->SetOnMaterialNotFound(nullptr, nullptr);
        return model;
    }
    case EImportKind::Material:
        return request.video == nullptr
                   ? nullptr
                   : request.video->LoadMaterial(request.source, size, name.c_str(),
                                                 zelVideoNamespace::ZEL_MATERIAL_DETECT,
                                                 request.replaceMaterial != nullptr ? 1 : 0, 0, nullptr);
    case EImportKind::Level: return LoadThroughCore(request, request.templateSet);
    case EImportKind::SoundClip:
        return request.audio == nullptr
                   ? nullptr
                   : request.audio->LoadSoundClip(name.c_str(), static_cast<ESoundClipType>(0), request.source,
                                                  request.byteCount, request.replaceClip != nullptr ? 1 : 0);
    case EImportKind::ContentPack: return LoadThroughCore(request, nullptr);
    }
    return nullptr;
}

// What an import made until the window takes it.
class CUnclaimedResult
{
public:
    CUnclaimedResult(const ImportRequest& request, void* result) : m_Kind(request.kind), m_pResult(result) {}
    ~CUnclaimedResult() { Release(); }
    CUnclaimedResult(const CUnclaimedResult&) = delete;
    CUnclaimedResult& operator=(const CUnclaimedResult&) = delete;
    void* Claim()
    {
        void* result = m_pResult;
        m_pResult = nullptr;
        return result;
    }

private:
    // The stored kind is the only record of the pointer's type, so a new import kind needs its own
    // case here.
    void Release()
    {
        if (m_pResult == nullptr)
            return;
        switch (m_Kind)
        {
        case EImportKind::Model: static_cast<CZelVModel*>(m_pResult)->Release(); break;
        case EImportKind::Material: static_cast<CZelVMaterial*>(m_pResult)->Release(); break;
        case EImportKind::SoundClip: static_cast<CZelASoundClip*>(m_pResult)->Release(); break;
        case EImportKind::Level:
        case EImportKind::ContentPack: TumbleMgr_DestroyObject(static_cast<CTxObject*>(m_pResult)); break;
        }
        m_pResult = nullptr;
    }
    EImportKind m_Kind;
    void* m_pResult;
};

void RunImport(const ImportRequest request, const std::shared_ptr<CImportProgress> progress,
               const ImportHandlers handlers)
{
    const AskOnInterface ask = [&progress](const std::function<std::optional<std::string>()>& question) {
        std::optional<std::string> answer;
        if (!progress->Send([&] { answer = question(); }))
            return std::optional<std::string>();
        return answer;
    };
    std::string name;
    if (request.kind != EImportKind::Level)
    {
        name = GetImportItemName(request, ask);
        if (name.empty())
        {
            // An empty name means a cancelled prompt or a source without a name; the handler still
            // gets null, so the window learns that the import has ended.
            progress->Post([handlers] {
                if (handlers.onFinished)
                    handlers.onFinished(nullptr);
            });
            return;
        }
    }
    char status[512];
    std::snprintf(status, sizeof(status), kStatusFormat, name.c_str());
    const std::string text = status;
    // Captures by reference work here because Send doesn't return while the task can still run;
    // the Post calls copy, as this function may have ended by then.
    progress->Send([&] {
        if (handlers.onStatus)
            handlers.onStatus(text);
    });
    // A result whose report never reaches the window (closed before it was pumped) is released
    // with the report, on whichever thread drops it: nothing else holds it.
    auto held = std::make_shared<CUnclaimedResult>(request, Load(request, name));
    // std::function needs a copyable closure, hence the shared holder. Without a handler nothing
    // is claimed, and the holder releases the object.
    progress->Post([handlers, held] {
        if (handlers.onFinished)
            handlers.onFinished(held->Claim());
    });
}
} // namespace

// Tries a fixed order: the chunk's own name, the name of the item being replaced, the file title
// when keepName is set, and then the question. Models and content packs take the stream name
// whole, folders and extension included.
std::string GetImportItemName(const ImportRequest& request, const AskOnInterface& ask)
{
    CZelStream* source = request.source;
    if (source != nullptr && source->IsChunk())
    {
        source->PreviewChunkHeader();
        return source->GetInputChunkName();
    }
    const std::string streamName = source != nullptr && source->GetName() != nullptr ? source->GetName() : "";
    switch (request.kind)
    {
    case EImportKind::Material:
    {
        if (request.replaceMaterial != nullptr)
            return request.replaceMaterial->GetName();
        const std::string proposed = FileTitle(streamName.c_str());
        if (request.keepName)
            return proposed;
        CZelVideoEngine* video = request.video;
        return AskFreeName(
            proposed, kMaterialNamePrompt, kMaterialNameTaken,
            [video](const std::string& name) {
                return video != nullptr && video->GetMaterial(name.c_str()) != nullptr;
            },
            ask);
    }
    case EImportKind::SoundClip:
    {
        if (request.replaceClip != nullptr)
            return request.replaceClip->GetName();
        const std::string proposed = FileTitle(streamName.c_str());
        if (request.keepName)
            return proposed;
        CZelAudioEngine* audio = request.audio;
        return AskFreeName(
            proposed, kClipNamePrompt, kClipNameTaken,
            [audio](const std::string& name) {
                return audio != nullptr && audio->GetSoundClip(name.c_str()) != nullptr;
            },
            ask);
    }
    case EImportKind::Model:
    case EImportKind::ContentPack: return streamName;
    case EImportKind::Level: break;
    }
    return std::string();
}

// ---- progress ----

int CImportProgress::Pump()
{
    int run = 0;
    for (;;)
    {
        Task task;
        {
            std::lock_guard<std::mutex> hold(m_Lock);
            if (m_Tasks.empty())
                return run;
            // Taken off the queue before it runs, and run with the lock released, so a task may
            // itself call Post, Pump or Close without locking up.
            task = std::move(m_Tasks.front());
            m_Tasks.pop_front();
        }
        task.run();
        ++run;
        // Tasks from Send carry a done flag. It lives on the sender's stack and stays valid
        // because the sender waits until it is set.
        if (task.done != nullptr)
        {
            std::lock_guard<std::mutex> hold(m_Lock);
            *task.done = true;
            m_Changed.notify_all();
        }
    }
}

// Drops queued tasks unrun. Waiting senders have their flags set first, so their Send returns
// false; a task already running still finishes in Pump.
void CImportProgress::Close()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_bClosed = true;
    for (Task& task : m_Tasks)
        if (task.done != nullptr)
            *task.done = true;
    m_Tasks.clear();
    m_Changed.notify_all();
}

bool CImportProgress::IsClosed() const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_bClosed;
}

// Must not be called on the thread that pumps, since the wait would block the pump it depends on.
bool CImportProgress::Send(const std::function<void()>& task)
{
    bool done = false;
    bool ran = false;
    std::unique_lock<std::mutex> hold(m_Lock);
    if (m_bClosed)
        return false;
    m_Tasks.push_back(Task{[&task, &ran] {
                               task();
                               ran = true;
                           },
                           &done});
    // Wake takes the same non-recursive lock. A task run in this gap isn't missed: done is already
    // true when the wait first checks it.
    hold.unlock();
    Wake();
    hold.lock();
    m_Changed.wait(hold, [&done] { return done; });
    return ran;
}

void CImportProgress::Post(std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        if (m_bClosed)
            return;
        m_Tasks.push_back(Task{std::move(task), nullptr});
    }
    Wake();
}

void CImportProgress::SetWake(std::function<void()> wake)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Wake = std::move(wake);
}

// Calls a copy with the lock released, so the callback may itself pump or call SetWake. It runs on
// the thread that queued the task.
void CImportProgress::Wake()
{
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        wake = m_Wake;
    }
    if (wake)
        wake();
}

// ---- worker ----

CImportWorker::CImportWorker(const ImportRequest& request, std::shared_ptr<CImportProgress> progress,
                             ImportHandlers handlers)
    : m_pHeldSource(request.source), m_Thread()
{
    if (m_pHeldSource != nullptr)
        m_pHeldSource->AddRef();
    m_Thread = std::thread(&RunImport, request, std::move(progress), std::move(handlers));
}

// Joins before giving back the reference taken in the constructor, since the import thread holds
// just a raw pointer to the source.
CImportWorker::~CImportWorker()
{
    Join();
    if (m_pHeldSource != nullptr)
        m_pHeldSource->Release();
}

void CImportWorker::Join()
{
    if (m_Thread.joinable())
        m_Thread.join();
}

} // namespace editor
