/*
 * Puts the level's Lua script page on screen and turns its buttons and help menu into calls on
 * CSetScriptPage. InitPage builds the pane first and the page rules over it, and OnPageDestroy
 * drops both. Button clicks and menu picks meet in RunCommand, which does nothing while the page
 * is absent.
 */
#include "CDominoSetScriptDlg.h"

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include "CLuaBaseDlg.h"
#include "CLuaCodeWizardDlg.h"
#include "CLuaEditorDlg.h"

namespace editor
{

namespace
{
// These ids have meaning just inside this page: 1098 adds an event here, while CLuaEditorDlg uses
// the same number for "Apply".
constexpr int kAddEventButton = 1098;
constexpr int kAddFunctionButton = 1099;
constexpr int kHelpButton = 1100;
constexpr int kMargin = 5;
} // namespace

CDominoSetScriptDlg::CDominoSetScriptDlg(SetScriptPageHost host)
    : CChildDlg(kSetScriptPageTemplate), m_Host(std::move(host))
{
}

CDominoSetScriptDlg::~CDominoSetScriptDlg()
{
    // Has to run in this destructor: once the base destructor starts, a virtual call no longer
    // reaches this class's OnPageDestroy.
    DestroyPageWindow();
}

bool CDominoSetScriptDlg::InitPage()
{
    wxPanel* window = GetWindow();
    m_pPane = new CLuaBaseDlg(window);
    m_pPage = std::make_unique<CSetScriptPage>(m_pPane->GetPane(), m_Host);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(window, kAddEventButton, "Add Event"), 0, wxRIGHT, kMargin);
    buttons->Add(new wxButton(window, kAddFunctionButton, "Add Function"), 0, wxRIGHT, kMargin);
    buttons->Add(new wxButton(window, kHelpButton, "Help"), 0);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pPane, 1, wxEXPAND | wxALL, kMargin);
    sizer->Add(buttons, 0, wxLEFT | wxRIGHT | wxBOTTOM, kMargin);
    window->SetSizer(sizer);
    window->Layout();
    window->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) { RunCommand(event.GetId()); });
    // Menu items carry the command less kMenuIdOffset, so the manual's item arrives as 3050 and
    // becomes 33050 again here; buttons carry their command unchanged.
    window->Bind(wxEVT_MENU, [this](wxCommandEvent& event) { RunCommand(event.GetId() + kMenuIdOffset); });
    return true;
}

void CDominoSetScriptDlg::OnPageDestroy()
{
    // The page rules were built on the pane's CLuaEditPane, so they go first. The pane itself
    // belongs to its parent window and is merely forgotten.
    m_pPage.reset();
    m_pPane = nullptr;
}

void CDominoSetScriptDlg::RefreshPage()
{
    if (m_pPage)
        m_pPage->RefreshPage();
}

void CDominoSetScriptDlg::ApplyPage()
{
    if (m_pPage)
        m_pPage->ApplyPage();
}

bool CDominoSetScriptDlg::ValidatePage()
{
    // A page that was not built has nothing to object to and counts as valid.
    return !m_pPage || m_pPage->ValidatePage();
}

void CDominoSetScriptDlg::RunCommand(int command)
{
    if (!m_pPage)
        return;
    // The wizard opens over the sheet.
    if (auto* wizard = dynamic_cast<CWxLuaCodeWizard*>(m_Host.services.wizard))
        wizard->SetParent(wxGetTopLevelParent(GetWindow()));
    switch (command)
    {
    case kAddEventButton: m_pPage->AddEvent(); break;
    case kAddFunctionButton: m_pPage->AddFunction(); break;
    case kHelpButton: ShowHelpMenu(); break;
    case kCmdScriptingManual: ShowScriptingManual(); break;
    case kCmdShowSystemDefinitions:
    case kCmdShowSystemGeometry:
    // The difference is the system script's index, for example 33148 - 33146 = 2, so the three
    // command values must stay consecutive.
    case kCmdShowSystemMatrix: m_pPage->ShowSystemScript(command - kCmdShowSystemDefinitions); break;
    default: break;
    }
}

void CDominoSetScriptDlg::ShowHelpMenu()
{
    wxMenu menu;
    menu.Append(kCmdScriptingManual - kMenuIdOffset, "Tumblix Scripting Manual");
    menu.AppendSeparator();
    menu.Append(kCmdShowSystemDefinitions - kMenuIdOffset, GetSystemScriptEntry(kSystemDefinitions).caption);
    menu.Append(kCmdShowSystemGeometry - kMenuIdOffset, GetSystemScriptEntry(kSystemGeometry).caption);
    menu.Append(kCmdShowSystemMatrix - kMenuIdOffset, GetSystemScriptEntry(kSystemMatrix).caption);
    GetWindow()->PopupMenu(&menu);
}

} // namespace editor
