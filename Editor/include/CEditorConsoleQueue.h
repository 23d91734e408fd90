// Console lines on their way to the interface thread. The core and the engines call a console's
// callback on whatever thread logs, under the core's console lock; GTK has one interface thread.
// So the editor's console callbacks only copy the line and queue it here (they never take the
// play lock, call the core or an engine, or wait); the interface thread drains the queue in order
// and hands each line to the start-up console window, the main frame's console pane or the view.
//
// Which line goes where, decided when it is queued:
//  - the core's console ("Tumblix"): to the start-up window while it is open, to the frame once
//    it exists, and errors (types 3 and 5) to the view while one is active;
//  - the engines' consoles ("Video", "Physics", "Scripting"): to the frame only, once it exists;
//    the video console's commands (type 4) also go back to the video engine, which answers them;
//  - commands (type 4) and structured messages (format 1) go nowhere else.
// Post runs on any thread; everything else on the interface thread.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "TxConsole.h"

class CZelConsole;

namespace editor
{

// The console a line came from.
enum class EConsoleSource
{
    Core,
    Video,
    Engine,
};

struct ConsoleLine
{
    CZelConsole* console = nullptr; // the console's inner base console (not referenced)
    EConsoleSource source = EConsoleSource::Core;
    int type = 0;
    int priority = 0;
    std::string text; // UTF-8
    bool toStartup = false;
    bool toFrame = false;
    bool toView = false;
    bool toVideoEngine = false; // a video console command for the video engine
};

// The message types that reach the view: errors and the type the core logs its failures with.
constexpr int kViewLineTypes[] = {3, 5};

class CEditorConsoleQueue
{
public:
    // waker: called on the posting thread after a line is queued, to wake the interface thread
    // (it must not block: wxWakeUpIdle in the program). May be empty.
    explicit CEditorConsoleQueue(std::function<void()> waker = {});

    // Set before any console posts (the waker is read without a lock).
    void SetWaker(std::function<void()> waker) { m_Waker = std::move(waker); }

    // What exists now; set on the interface thread, read by Post on any thread.
    void SetStartupOpen(bool open) { m_bStartup.store(open); }
    void SetFrameOpen(bool open) { m_bFrame.store(open); }
    void SetViewActive(bool active) { m_bView.store(active); }

    // The callbacks' body: copies a text line (16-bit text, format 0) and queues it for the places
    // above. False when the line goes nowhere.
    bool Post(EConsoleSource source, CZelConsole* console, const void* data, int format, int type, int priority);

    // Every queued line, oldest first (interface thread).
    std::vector<ConsoleLine> Drain();

private:
    std::function<void()> m_Waker;
    std::atomic<bool> m_bStartup{false};
    std::atomic<bool> m_bFrame{false};
    std::atomic<bool> m_bView{false};
    std::mutex m_Lock; // leaf: guards m_Lines only, held for a push or a swap
    std::deque<ConsoleLine> m_Lines;
};

// A 16-bit text (terminated) as UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const char16_t* text);

} // namespace editor
