// The updater's window: a welcome line, an animated icon, the status line, the file list and a
// Cancel button. It starts the worker when created and shows what the worker's messages say.
#pragma once

#include <memory>
#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include "ProgramStarter.h"
#include "UpdaterDialogModel.h"
#include "UpdaterQueue.h"
#include "WxUserPrompt.h"

class CtxListCtrl;
class UpdateThread;
class wxStaticBitmap;
class wxStaticText;

class CtxupdateDlg : public wxDialog
{
public:
    // The prompt and the starter default to wxWidgets message boxes and posix_spawn.
    explicit CtxupdateDlg(IUserPrompt* prompt = nullptr, IProgramStarter* starter = nullptr);
    ~CtxupdateDlg() override;

    // Closes the message queue, asks the worker to stop and waits up to 5 seconds for it (and
    // for as long as it is installing). True when the worker has ended.
    bool StopWorker();

    // What the status line shows.
    wxString GetStatusText() const;
    int GetRowCount() const;

private:
    void OnInitDialog();
    void OnTimer(wxTimerEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void DrainQueue();
    long HandleMessage(const UpdaterMessage& message);
    void EndDialog();

    WxUserPrompt m_wxPrompt;
    UpdaterDialogModel m_model;
    UpdaterQueue m_queue;
    SpawnProgramStarter m_spawnStarter;
    IProgramStarter& m_starter;
    std::unique_ptr<UpdateThread> m_worker;

    wxStaticBitmap* m_icon = nullptr;
    wxStaticText* m_status = nullptr;
    CtxListCtrl* m_list = nullptr;
    wxTimer m_timer;
    wxBitmap m_frames[8];
    int m_frame = 0;
    bool m_ending = false;
};
