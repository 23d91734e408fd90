/*
 * Builds the updater window, starts the worker that does the update and turns the worker's
 * messages into changes on screen. Messages arrive through m_queue: its wake function schedules
 * DrainQueue, which passes them on to HandleMessage, where the model takes each one first and the
 * widgets then copy what it holds. EndDialog takes the window down, whether asked by Cancel, the
 * close box or a worker's message. StopWorker ends the worker, and the destructor calls it too.
 */
#include "CtxupdateDlg.h"

#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "CtxListCtrl.h"
#include "UpdateThread.h"

namespace
{

// An identifier that ties the timer to its handler, not a period; the period is the 250 ms given
// to Start, so the eight frames go round in 2 seconds.
const int kAnimationTimer = 1000;
const int kAboutCommand = 16;

// The eight animation frames: a ring with a dot that goes round.
wxBitmap DrawFrame(int frame)
{
    wxBitmap bitmap(32, 32);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(wxPen(wxColour(40, 90, 160), 3));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawCircle(16, 16, 11);
    static const int kDots[8][2] = {{16, 5}, {24, 8}, {27, 16}, {24, 24}, {16, 27}, {8, 24}, {5, 16}, {8, 8}};
    dc.SetBrush(wxBrush(wxColour(230, 140, 20)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawCircle(kDots[frame][0], kDots[frame][1], 4);
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

} // namespace

// A null argument makes the dialog use its own message boxes or process starter. A starter passed
// in is held by reference and must outlive the dialog.
CtxupdateDlg::CtxupdateDlg(IUserPrompt* prompt, IProgramStarter* starter)
    : wxDialog(nullptr, wxID_ANY, "Tumblix Updater", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_wxPrompt(this), m_model(prompt ? *prompt : m_wxPrompt), m_starter(starter ? *starter : m_spawnStarter),
      m_timer(this, kAnimationTimer)
{
    OnInitDialog();
}

CtxupdateDlg::~CtxupdateDlg()
{
    StopWorker();
}

void CtxupdateDlg::OnInitDialog()
{
    SetClientSize(ConvertDialogToPixels(wxSize(320, 200)));
    const auto at = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
    const auto size = [this](int w, int h) { return ConvertDialogToPixels(wxSize(w, h)); };

    for (int i = 0; i < 8; ++i)
        m_frames[i] = DrawFrame(i);
    wxIcon icon;
    icon.CopyFromBitmap(m_frames[0]);
    SetIcon(icon);

    new wxStaticText(this, wxID_ANY, "Welcome to the Tumblix Online Updater!", at(57, 10), size(201, 8));
    m_icon = new wxStaticBitmap(this, 1003, m_frames[0], at(52, 24));
    m_status = new wxStaticText(this, 1002, "Status", at(85, 29), size(226, 8), wxST_NO_AUTORESIZE);
    m_list = new CtxListCtrl(this, 1000, at(57, 48), size(256, 118));
    new wxButton(this, wxID_CANCEL, "Cancel", at(126, 177), size(66, 16));

    m_list->InsertColumn(0, "Filename", wxLIST_FORMAT_LEFT, 180);
    m_list->InsertColumn(1, "", wxLIST_FORMAT_LEFT, 180);

    Bind(wxEVT_TIMER, &CtxupdateDlg::OnTimer, this, kAnimationTimer);
    Bind(wxEVT_BUTTON, &CtxupdateDlg::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &CtxupdateDlg::OnClose, this);
    Bind(wxEVT_CONTEXT_MENU, &CtxupdateDlg::OnContextMenu, this);
    m_timer.Start(250);
    Centre();

    // The wake function is set before the worker starts, so the first message already finds it.
    // CallAfter defers the drain to the event loop, which keeps the widgets on the window's own
    // thread.
    m_queue.SetWakeFunction([this] { CallAfter(&CtxupdateDlg::DrainQueue); });
    m_worker = std::make_unique<UpdateThread>(m_queue, m_starter);
    m_worker->Start();
}

void CtxupdateDlg::OnTimer(wxTimerEvent& event)
{
    m_frame = (m_frame + 1) % 8;
    m_icon->SetBitmap(m_frames[m_frame]);
    event.Skip();
}

// Without a system menu on every desktop, the about box sits in the window's context menu.
void CtxupdateDlg::OnContextMenu(wxContextMenuEvent&)
{
    wxMenu menu;
    menu.Append(kAboutCommand, "&About txupdate...");
    if (GetPopupMenuSelectionFromUser(menu) == kAboutCommand)
    {
        wxMessageDialog about(this, "txupdate Version 1.0", "About txupdate", wxOK);
        about.ShowModal();
    }
}

void CtxupdateDlg::DrainQueue()
{
    m_queue.Drain([this](const UpdaterMessage& message) { return HandleMessage(message); });
}

long CtxupdateDlg::HandleMessage(const UpdaterMessage& message)
{
    // The model goes first: the cases below read the status and the row it has just stored, so
    // Rows() must not be empty when a file is added.
    const long result = m_model.Handle(message);
    switch (message.id)
    {
    case WM_UPDATER_STATUS: m_status->SetLabel(wxString::FromUTF8(m_model.Status())); break;
    case WM_UPDATER_ADDFILE:
    {
        const auto& row = m_model.Rows().back();
        const long index = m_list->InsertItem(m_list->GetItemCount(), wxString::FromUTF8(row.name));
        m_list->SetItem(index, 1, wxString::FromUTF8(row.sizeText));
        break;
    }
    case WM_UPDATER_PROGRESS: m_list->SetRowProgress(message.wParam, static_cast<int>(message.lParam)); break;
    case WM_UPDATER_CLOSE: EndDialog(); break;
    default: break;
    }
    return result;
}

void CtxupdateDlg::EndDialog()
{
    // Closing can be asked for more than once, for example by Cancel and then by the worker's
    // close message; only the first request acts.
    if (m_ending)
        return;
    m_ending = true;
    m_timer.Stop();
    // No further message reaches a window that is going; a waiting worker gets its answer now.
    m_queue.Close();
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        Hide();
}

void CtxupdateDlg::OnCancel(wxCommandEvent&)
{
    EndDialog();
}

void CtxupdateDlg::OnClose(wxCloseEvent&)
{
    EndDialog();
}

wxString CtxupdateDlg::GetStatusText() const
{
    return m_status->GetLabel();
}

int CtxupdateDlg::GetRowCount() const
{
    return m_list->GetItemCount();
}

bool CtxupdateDlg::StopWorker()
{
    // The queue is closed before the wait: a worker blocked on an answer from this thread could
    // otherwise not end while this thread waits for it. After a timeout m_worker is kept, so a
    // later call can wait again.
    m_queue.Close();
    if (!m_worker)
        return true;
    m_worker->RequestStop();
    const bool ended = m_worker->WaitForEnd(std::chrono::milliseconds(5000));
    if (ended)
        m_worker.reset();
    return ended;
}
