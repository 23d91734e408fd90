// The messages between the updater's worker and its window.
//
// The worker never touches the window: it hands messages to an IUpdaterWindow. A sent message
// waits until the window has handled it and returns the handler's answer; a posted one returns
// at once. The window reaches the worker only through its WorkerInbox.
#pragma once

#include <string>

enum EUpdaterMessage : unsigned
{
    WM_UPDATER_STOP = 0x8500,     // window to worker: stop at the next stop test
    WM_UPDATER_ERROR = 0x8501,    // error box with the text
    WM_UPDATER_UPTODATE = 0x8502, // "up to date" box
    WM_UPDATER_DONE = 0x8503,     // "completed" box
    WM_UPDATER_STATUS = 0x8504,   // the text goes into the status line
    WM_UPDATER_ADDFILE = 0x8505,  // a new row: the text and lParam bytes
    WM_UPDATER_PROGRESS = 0x8506, // row wParam shows lParam percent
    // A yes/no question box owned by the window; the answer is 1 for yes.
    WM_UPDATER_QUESTION = 0x8507,
    // The close command (the Cancel button's command): the window ends.
    WM_UPDATER_CLOSE = 0x8508,
    // Window to worker: the thread's quit message, treated as a stop.
    WM_UPDATER_QUIT = 0x8509,
};

enum class EPromptIcon
{
    None,
    Error,
    Information,
    Question,
};

struct UpdaterMessage
{
    unsigned id = 0;
    std::string text;
    long wParam = 0;
    long lParam = 0;
    // Questions only.
    std::string caption;
    EPromptIcon icon = EPromptIcon::None;
};

class IUpdaterWindow
{
public:
    virtual ~IUpdaterWindow() = default;
    // Waits until the window has handled the message; 0 when the window is gone.
    virtual long Send(const UpdaterMessage& message) = 0;
    // Queues the message and returns; dropped when the window is gone.
    virtual void Post(const UpdaterMessage& message) = 0;
};
