/*
 * Puts wx controls over a console model and carries events between them. Console lines and typed
 * commands go into the model, which decides what the log holds and whether the window should
 * appear; the log control only displays the model's text and is extended or rewritten from it. The
 * notebook pages are blank and serve as selectors, so page and model indices have to agree.
 */
#include "CEditorConsoleWnd.h"

#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include "EditorCommands.h"
#include "EditorFrameRules.h"
#include "EditorTools.h"
#include "zelConsole.h"

namespace editor
{
namespace
{
// The dialog's size in pixels (466 by 196 dialog units at the default font).
constexpr int kWidth = 700;
constexpr int kHeight = 320;
constexpr int kIdLog = 1017;
constexpr int kIdEntry = 1018;
constexpr int kIdTabs = 1016;
constexpr int kIdClear = 1019;

// The log's line ends as the text control shows them.
wxString Shown(const char* text)
{
    // FromUTF8 gives an empty string for bytes that are not valid UTF-8, so such a text shows as
    // nothing. "a\r\nb" comes out as "a\nb".
    wxString shown = wxString::FromUTF8(text);
    shown.Replace("\r\n", "\n");
    return shown;
}

void Place(wxWindow* window, const ConsoleRect& rect)
{
    if (window != nullptr)
        window->SetSize(rect.x, rect.y, rect.width, rect.height);
}
} // namespace

bool RunEditorConsoleCommand(const std::string& text, CTxBasicDominoSet* set)
{
    EditorCommandContext context;
    context.set = set;
    // The line is passed as the argument of "%s", so a percent sign in it is printed and not read
    // as a format.
    context.log = [](const std::string& line) { LogEditorMessage(1, "%s", line.c_str()); };
    return ExecuteEditorCommand(text, context) != 0;
}

CEditorConsoleWnd::CEditorConsoleWnd(wxWindow* parent, std::function<bool(const std::string&)> interpreter,
                                     std::function<void()> refresh)
    : wxDialog(parent, wxID_ANY, kConsoleWindowTitle, wxDefaultPosition, wxSize(kWidth, kHeight),
               wxCAPTION | wxSYSTEM_MENU | wxRESIZE_BORDER | wxCLOSE_BOX),
      m_Interpreter(std::move(interpreter)), m_Refresh(std::move(refresh))
{
    m_pLog = new wxTextCtrl(this, kIdLog, "", wxDefaultPosition, wxDefaultSize,
                            wxTE_MULTILINE | wxTE_READONLY | wxVSCROLL | wxBORDER_SIMPLE);
    m_pLog->SetBackgroundColour(*wxWHITE);
    m_pLog->SetForegroundColour(*wxBLACK);
    // wxTE_PROCESS_ENTER makes the control send wxEVT_TEXT_ENTER; without it Return would not
    // reach SubmitEntry.
    m_pEntry =
        new wxTextCtrl(this, kIdEntry, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER | wxBORDER_SIMPLE);
    m_pTabs = new wxNotebook(this, kIdTabs, wxDefaultPosition, wxDefaultSize, wxNB_BOTTOM);
    m_pClear = new wxButton(this, kIdClear, "Clear Log");
    m_pEntry->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { SubmitEntry(); });
    m_pTabs->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CEditorConsoleWnd::OnTabChanged, this);
    m_pClear->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { CEditorConsoleModel::OnClearLog(); });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        LayOut();
        event.Skip();
    });
    // Escape and the close box hide the window; it lives as long as the frame.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        // A forced close cannot be vetoed and goes on to the default handling; any other close
        // only hides the window.
        if (event.CanVeto())
        {
            event.Veto();
            Hide();
        }
        else
            event.Skip();
    });
    SetEscapeId(wxID_NONE);
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE)
            Hide();
        else
            event.Skip();
    });
    Centre();
    LayOut();
}

void CEditorConsoleWnd::LayOut()
{
    const wxSize client = GetClientSize();
    const ConsoleLayout layout = LayoutConsoleWindow(client.GetWidth(), client.GetHeight());
    Place(m_pLog, layout.log);
    Place(m_pEntry, layout.entry);
    Place(m_pTabs, layout.tabs);
    Place(m_pClear, layout.clearButton);
}

void CEditorConsoleWnd::AddConsole(CZelConsole* console)
{
    // Read before the model takes the console in, since adding one may change the current console.
    const bool first = m_Model.GetCurrent() == nullptr;
    const std::string name = m_Model.AddConsole(console);
    if (console == nullptr)
        return;
    // Adding a page may select it: the model's selection stays as it was.
    const int selected = m_Model.GetCurrentIndex();
    m_pTabs->AddPage(new wxPanel(m_pTabs), wxString::FromUTF8(name.c_str()), first);
    // ChangeSelection, unlike SetSelection, sends no page-changed event, so OnTabChanged does not
    // run here.
    if (m_pTabs->GetSelection() != selected)
        m_pTabs->ChangeSelection(static_cast<std::size_t>(selected));
    m_pEntry->SetFocus();
}

void CEditorConsoleWnd::OnConsoleLine(CZelConsole* console, int type, const std::string& text)
{
    // The new text is found by length: with 120 bytes before the call and 135 after it, the last
    // 15 are appended. This relies on the model adding only at the end of its log.
    const std::size_t before = m_Model.GetLog().size();
    const bool show = m_Model.OnConsoleLine(console, type, text, IsShown());
    if (m_Model.GetLog().size() != before)
    {
        m_pLog->AppendText(Shown(m_Model.GetLog().c_str() + before));
        m_pLog->ShowPosition(m_pLog->GetLastPosition());
    }
    if (show)
        Show();
}

void CEditorConsoleWnd::ShowLog()
{
    m_pLog->ChangeValue(Shown(m_Model.GetLog().c_str()));
    m_pLog->ShowPosition(m_pLog->GetLastPosition());
}

void CEditorConsoleWnd::SelectTab(int index)
{
    // The log is rewritten only when the model answers true; the entry gets the focus either way.
    if (m_Model.SelectTab(index))
        ShowLog();
    m_pEntry->SetFocus();
}

void CEditorConsoleWnd::OnTabChanged(wxBookCtrlEvent& event)
{
    SelectTab(event.GetSelection());
}

void CEditorConsoleWnd::SubmitEntry()
{
    const std::string text(m_pEntry->GetValue().utf8_str());
    // The refresh runs only when the model answers true and a callback was given; the entry is
    // emptied whatever the answer.
    if (m_Model.SubmitCommand(text, m_Interpreter) && m_Refresh)
        m_Refresh();
    m_pEntry->ChangeValue("");
}

} // namespace editor
