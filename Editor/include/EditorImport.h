// The content-import worker: one piece of content (model, material, level, sound clip, content
// pack) loaded from a stream on a thread of its own while the import progress window stays
// responsive.
//
// Threads: BeginImport starts the worker; the worker owns its copy of the request and ends after
// handing its result over; CImportWorker joins it (its destructor waits). The worker holds its own
// reference on the source stream for its whole run (taken and given back on the interface thread,
// the count being plain), so a window that lets its stream go early never pulls it from under
// the worker. Everything the user
// sees (the name questions, the status line, the result) goes through the CImportProgress the
// progress window shares with the worker, and runs on the interface thread when the window pumps
// it (Pump). Once the window closes the progress (Close), the worker's waiting and later
// questions count as cancelled and its status and result are dropped: no dangling window is
// reached. The progress's own lock is a leaf (held only to queue or take a task, never while one
// runs); the loaders run on the worker without it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "TxTypes.h"

class CTxMachineTemplateSet;
class CZelASoundClip;
class CZelAudioEngine;
class CZelStream;
class CZelVMaterial;
class CZelVideoEngine;

namespace editor
{

enum class EImportKind : int
{
    Model = 1,
    Material = 2,
    Level = 3,
    SoundClip = 4,
    ContentPack = 5,
};

// What a caller fills; the worker keeps a copy. Native pointers, none owned: the caller keeps
// the stream, engines, replaced items and set alive until the result has arrived.
struct ImportRequest
{
    CZelStream* source = nullptr;
    ZELDWORD byteCount = 0;
    EImportKind kind = EImportKind::Material;
    bool keepName = false;
    CZelVMaterial* replaceMaterial = nullptr;
    CZelASoundClip* replaceClip = nullptr;
    // Resolves materials an imported model names; the template set a level is read against.
    CTxMachineTemplateSet* templateSet = nullptr;
    CZelVideoEngine* video = nullptr;
    CZelAudioEngine* audio = nullptr;
};

// The window's side of an import, shared with its worker.
class CImportProgress
{
public:
    // Interface thread: runs every task the worker handed over, in order; the number run.
    int Pump();
    // Interface thread: the window is gone. Waiting questions are answered cancelled.
    void Close();
    bool IsClosed() const;

    // Worker: runs the task on the interface thread and waits for it; false (not run) once closed.
    bool Send(const std::function<void()>& task);
    // Worker: queues the task without waiting; dropped once closed.
    void Post(std::function<void()> task);
    // Interface thread, before the worker starts: called on the worker after each queued task, so
    // the window can pump (it must not reach the window itself).
    void SetWake(std::function<void()> wake);

private:
    struct Task
    {
        std::function<void()> run;
        bool* done = nullptr; // set under the lock when a sent task has run or was dropped
    };
    mutable std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::deque<Task> m_Tasks;
    std::function<void()> m_Wake;
    bool m_bClosed = false;
    void Wake();
};

// The window's handlers, called on the interface thread through the progress.
struct ImportHandlers
{
    std::function<void(const std::string& status)> onStatus;
    // The imported object (model, material, level, clip or set), or null when nothing was.
    std::function<void(void* result)> onFinished;
};

class CImportWorker
{
public:
    CImportWorker(const ImportRequest& request, std::shared_ptr<CImportProgress> progress, ImportHandlers handlers);
    ~CImportWorker(); // joins
    CImportWorker(const CImportWorker&) = delete;
    CImportWorker& operator=(const CImportWorker&) = delete;
    void Join();

private:
    CZelStream* m_pHeldSource = nullptr; // the worker's reference, released after the join
    std::thread m_Thread;
};

// The item's name: a record's own name when the stream stands on one; for a material or clip the
// replaced item's name, else the stream's file name without folder and extension, asked of the
// user unless the name is kept (asked again while the name is taken); a model's or pack's stream
// name; empty for a level. Empty also when the question was cancelled. ask runs a question on
// the interface thread (nothing when cancelled or closed).
using AskOnInterface = std::function<std::optional<std::string>(const std::function<std::optional<std::string>()>&)>;
std::string GetImportItemName(const ImportRequest& request, const AskOnInterface& ask);

constexpr const char* kMaterialNamePrompt = "Please enter a name for the new material";
constexpr const char* kMaterialNameTaken = "This name already exists for another material. Please try again.";
constexpr const char* kClipNamePrompt = "Please enter a name for the new sound clip";
constexpr const char* kClipNameTaken = "This name already exists for another sound clip. Please try again.";

} // namespace editor
