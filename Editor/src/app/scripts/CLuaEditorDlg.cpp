/*
 * Hosts the Lua pane in a window of its own, with menus and buttons that all end in RunCommand.
 * The edited objects and the saving rules live in m_Model, while the text lives in the pane, so
 * each save hands the pane, the services and a freshly fetched edit context to CheckAndSave.
 * Closing normally stores the client size and hides the window, and ShowOnTop reads that size
 * back, so one window can serve many showings.
 */
#include "CLuaEditorDlg.h"

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/html/helpctrl.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include "CLuaBaseDlg.h"
#include "CLuaCodeWizardDlg.h"
#include "EditorFolders.h"

namespace editor
{

namespace
{
constexpr int kPaneMargin = 8;
constexpr int kButtonGap = 6;
constexpr const char* kScriptingBook = "scripting.hhp";
constexpr const char* kScriptingTopic = "Scripting.htm";

wxString FromUtf8(const std::string& text)
{
    return wxString::FromUTF8(text.data(), text.size());
}
} // namespace

void ShowScriptingManual()
{
    // The help books are read by the toolkit's HTML help viewer ("scripting.chm" stands for the
    // book of the same name in the help folder).
    static wxHtmlHelpController* help = nullptr;
    // The viewer and its book are set up on the first call and kept for later ones, so the book is
    // added once.
    if (help == nullptr)
    {
        help = new wxHtmlHelpController();
        help->AddBook(wxFileName(FromUtf8(GetHelpPath() + "/" + kScriptingBook)));
    }
    help->Display(kScriptingTopic);
}

CLuaEditorDlg::CLuaEditorDlg(std::function<EditContext()> context, LuaScriptServices services)
    : wxFrame(nullptr, wxID_ANY, kScriptCaptionPrefix), m_Context(std::move(context)), m_Services(std::move(services))
{
    auto* events = new wxMenu();
    events->Append(kCmdAddEvent - kMenuIdOffset, "Add E&vent");
    auto* functions = new wxMenu();
    functions->Append(kCmdAddFunction - kMenuIdOffset, "Add F&unction");
    auto* help = new wxMenu();
    help->Append(kCmdScriptingManual - kMenuIdOffset, "&Tumblix Scripting Manual");
    help->AppendSeparator();
    help->Append(kCmdShowSystemDefinitions - kMenuIdOffset, GetSystemScriptEntry(kSystemDefinitions).caption);
    help->Append(kCmdShowSystemGeometry - kMenuIdOffset, GetSystemScriptEntry(kSystemGeometry).caption);
    help->Append(kCmdShowSystemMatrix - kMenuIdOffset, GetSystemScriptEntry(kSystemMatrix).caption);
    auto* bar = new wxMenuBar();
    bar->Append(events, "&Events");
    bar->Append(functions, "Functions");
    bar->Append(help, "&Help");
    SetMenuBar(bar);

    auto* body = new wxPanel(this);
    m_pPane = new CLuaBaseDlg(body);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(body, kCmdScriptHelp, "Help"), 0, wxRIGHT, kButtonGap);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(body, kCmdScriptApply, "Apply"), 0, wxRIGHT, kButtonGap);
    buttons->Add(new wxButton(body, wxID_OK, "OK"), 0, wxRIGHT, kButtonGap);
    buttons->Add(new wxButton(body, wxID_CANCEL, "Cancel"), 0);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pPane, 1, wxEXPAND | wxALL, kPaneMargin);
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kPaneMargin);
    body->SetSizer(sizer);

    Bind(wxEVT_MENU, &CLuaEditorDlg::OnMenu, this);
    // Bound on the panel that holds the buttons and kept apart from the menu handler, because
    // button ids are the commands themselves and must not get the menu offset added.
    body->Bind(wxEVT_BUTTON, &CLuaEditorDlg::OnButton, this);
    Bind(wxEVT_CLOSE_WINDOW, &CLuaEditorDlg::OnClose, this);
    Bind(wxEVT_CHAR_HOOK, &CLuaEditorDlg::OnCharHook, this);
}

CLuaEditPane& CLuaEditorDlg::GetPane()
{
    return m_pPane->GetPane();
}

void CLuaEditorDlg::ShowOnTop()
{
    // The caption is taken from the model at every showing, since the same window may have been
    // given other objects in the meantime.
    SetTitle(FromUtf8(m_Model.GetCaption()));
    const ClientSize size = ReadLuaEditorSize();
    SetClientSize(size.width, size.height);
    Show();
    Raise();
    // Lays the contents out for the size just set, even when that size equals the old one and
    // brings no size event.
    Layout();
}

void CLuaEditorDlg::RunCommand(int command)
{
    // The wizard opens over this window.
    if (auto* wizard = dynamic_cast<CWxLuaCodeWizard*>(m_Services.wizard))
        wizard->SetParent(this);
    switch (command)
    {
    case kCmdAddEvent:
        if (m_Services.wizard != nullptr)
            m_Model.AddEvent(GetPane(), *m_Services.wizard, m_Context().set);
        break;
    case kCmdAddFunction:
        if (m_Services.wizard != nullptr)
            m_Model.AddFunction(GetPane(), *m_Services.wizard, m_Context().set);
        break;
    case kCmdScriptingManual:
    case kCmdScriptHelp: ShowScriptingManual(); break;
    case kCmdShowSystemDefinitions:
    case kCmdShowSystemGeometry:
    case kCmdShowSystemMatrix:
        // Turns the command into a zero-based script index: 33146 gives 0 and 33147 gives 1.
        GetPane().ShowSystemScript(command - kCmdShowSystemDefinitions, m_Services.systemScript);
        break;
    case kCmdScriptApply: OnApply(); break;
    case wxID_OK: OnOk(); break;
    case wxID_CANCEL: OnCancel(); break;
    default: break;
    }
}

void CLuaEditorDlg::OnOk()
{
    // A refused check leaves the window open with its text, so the user can correct the script.
    if (m_Model.CheckAndSave(GetPane(), m_Services, m_Context()))
        StoreSizeAndHide();
}

void CLuaEditorDlg::OnApply()
{
    // The result is not needed, as the window stays open whether or not the save went through.
    m_Model.CheckAndSave(GetPane(), m_Services, m_Context());
}

void CLuaEditorDlg::OnCancel()
{
    // Nothing is passed to CheckAndSave, so the pane's text does not reach the objects.
    StoreSizeAndHide();
}

void CLuaEditorDlg::StoreSizeAndHide()
{
    // Must be the client size, because ShowOnTop restores it with SetClientSize. Storing the outer
    // size would make the window grow by its borders, title and menu bar at each showing.
    const wxSize client = GetClientSize();
    WriteLuaEditorSize({client.GetWidth(), client.GetHeight()});
    Hide();
}

void CLuaEditorDlg::OnMenu(wxCommandEvent& event)
{
    // Undoes the subtraction made when the menus were built: "Add Event" arrives as 3044 and
    // becomes 33044.
    RunCommand(event.GetId() + kMenuIdOffset);
}

void CLuaEditorDlg::OnButton(wxCommandEvent& event)
{
    RunCommand(event.GetId());
}

void CLuaEditorDlg::OnClose(wxCloseEvent& event)
{
    // A close that cannot be refused goes on to the toolkit's default handling, which destroys the
    // window. Any other close is vetoed and treated as Cancel.
    if (!event.CanVeto())
    {
        event.Skip();
        return;
    }
    event.Veto();
    OnCancel();
}

void CLuaEditorDlg::OnCharHook(wxKeyEvent& event)
{
    // Escape gets this far when the focus is outside the Lua pane, for example on a button; inside
    // it, the pane's own hook stops the key from travelling up.
    if (event.GetKeyCode() == WXK_ESCAPE)
    {
        OnCancel();
        return;
    }
    event.Skip();
}

} // namespace editor
