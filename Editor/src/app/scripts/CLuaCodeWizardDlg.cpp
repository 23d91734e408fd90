/*
 * Lets the user pick one event or function name from a list while reading its help page.
 * CLuaCodeWizardModel supplies the names, the pages and the state of OK; the dialog passes each
 * selection to it and shows what it answers. CWxLuaCodeWizard wraps one modal run and returns the
 * chosen name, or nothing when the user backs out.
 */
#include "CLuaCodeWizardDlg.h"

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/html/htmlwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

#include "EditorFolders.h"

namespace editor
{

namespace
{
constexpr const char* kWizardCaption = "Add New Script Event";
constexpr int kTreeWidth = 160;
constexpr int kMargin = 3;
const wxSize kWizardSize(700, 500);

wxString FromUtf8(const std::string& text)
{
    return wxString::FromUTF8(text.data(), text.size());
}
} // namespace

CLuaCodeWizardDlg::CLuaCodeWizardDlg(wxWindow* parent, ELuaWizardMode mode, const LuaCodeSource& source)
    : wxDialog(parent, wxID_ANY, kWizardCaption, wxDefaultPosition, kWizardSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_Model(mode, source, GetScriptingHelpPath())
{
    m_pTree = new wxTreeCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(kTreeWidth, -1),
                             wxTR_HIDE_ROOT | wxTR_SINGLE | wxTR_NO_LINES | wxTR_DEFAULT_STYLE);
    // The root is hidden and exists because a tree needs one; the names hang below it as a flat
    // list.
    const wxTreeItemId root = m_pTree->AddRoot("");
    for (const std::string& name : m_Model.GetNames())
        m_pTree->AppendItem(root, FromUtf8(name));
    m_pHelp = new wxHtmlWindow(this, wxID_ANY);
    m_pOk = new wxButton(this, wxID_OK, m_Model.GetOkCaption());
    // Nothing is selected yet. OnSelectionChanged sets the button from the model after each pick.
    m_pOk->Disable();

    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(this, wxID_ANY, "Available Items"), 0, wxALL, kMargin);
    left->Add(m_pTree, 1, wxEXPAND | wxALL, kMargin);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(left, 0, wxEXPAND);
    top->Add(m_pHelp, 1, wxEXPAND | wxALL, kMargin);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_pOk, 0, wxALL, kMargin);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, kMargin);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(top, 1, wxEXPAND);
    sizer->Add(buttons, 0, wxEXPAND);
    SetSizer(sizer);

    m_pTree->Bind(wxEVT_TREE_SEL_CHANGED, &CLuaCodeWizardDlg::OnSelectionChanged, this);
    // Until an item is picked, the help window shows the model's introduction.
    ShowPage(m_Model.GetIntroPage());
}

void CLuaCodeWizardDlg::OnSelectionChanged(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    // The selection can also change to no item. The model, the button and the page then stay as
    // they were.
    if (!item.IsOk() || item == m_pTree->GetRootItem())
        return;
    // The label is the only link from a tree item back to the model, so it must remain exactly the
    // name that GetNames gave.
    const std::string name = m_pTree->GetItemText(item).utf8_string();
    m_Model.OnSelect(name);
    m_pOk->Enable(m_Model.IsOkEnabled());
    ShowPage(m_Model.GetItemPage(name));
}

void CLuaCodeWizardDlg::ShowPage(const std::string& path)
{
    // A page the help build did not make leaves the help window empty rather than showing an
    // error of the toolkit's.
    if (wxFileName::FileExists(FromUtf8(path)))
    {
        // Recorded together with the load, so GetShownPage tells a page that was found from a
        // missing one, which leaves it empty.
        m_ShownPage = path;
        m_pHelp->LoadFile(wxFileName(FromUtf8(path)));
    }
    else
    {
        m_ShownPage.clear();
        m_pHelp->SetPage("");
    }
}

std::optional<std::string> CWxLuaCodeWizard::Choose(ELuaWizardMode mode, const LuaCodeSource& source)
{
    CLuaCodeWizardDlg dialog(m_pParent, mode, source);
    // Asks the model as well as the button result, so an OK without a valid choice counts as a
    // cancel.
    if (dialog.ShowModal() != wxID_OK || !dialog.GetModel().IsOkEnabled())
        return std::nullopt;
    // The name is taken while the dialog still exists; it and its model go when this function
    // returns.
    return dialog.GetModel().GetChosenName();
}

} // namespace editor
