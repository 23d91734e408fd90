// The code wizard on the toolkit: a modal dialog "Add New Script Event" with the items of the
// source (world object, group or level) in a tree, the item's help page beside it in an HTML
// window, and OK ("Add Event" or "Add Function") enabled once an item is chosen. CWxLuaCodeWizard
// runs it for the script windows and the level's script page. Interface thread only.
#pragma once

#include <wx/dialog.h>

#include "LuaCodeWizard.h"

class wxButton;
class wxHtmlWindow;
class wxTreeCtrl;
class wxTreeEvent;

namespace editor
{

class CLuaCodeWizardDlg : public wxDialog
{
public:
    CLuaCodeWizardDlg(wxWindow* parent, ELuaWizardMode mode, const LuaCodeSource& source);

    const CLuaCodeWizardModel& GetModel() const { return m_Model; }
    wxTreeCtrl* GetTree() const { return m_pTree; }
    wxButton* GetOkButton() const { return m_pOk; }
    // The page the help window was last asked to show ("" when it was missing).
    const std::string& GetShownPage() const { return m_ShownPage; }

    void OnSelectionChanged(wxTreeEvent& event);

private:
    void ShowPage(const std::string& path);

    CLuaCodeWizardModel m_Model;
    wxTreeCtrl* m_pTree = nullptr;   // the toolkit's
    wxHtmlWindow* m_pHelp = nullptr; // the toolkit's
    wxButton* m_pOk = nullptr;       // the toolkit's
    std::string m_ShownPage;
};

// Runs the dialog modally over a parent window (may be null).
class CWxLuaCodeWizard : public ILuaCodeWizard
{
public:
    explicit CWxLuaCodeWizard(wxWindow* parent = nullptr) : m_pParent(parent) {}
    void SetParent(wxWindow* parent) { m_pParent = parent; }
    std::optional<std::string> Choose(ELuaWizardMode mode, const LuaCodeSource& source) override;

private:
    wxWindow* m_pParent;
};

} // namespace editor
