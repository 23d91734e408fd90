// The start-up menu's window over CStartupMenuModel: the banner's place, the headings "New",
// "Open" and "Recent Files", the links "New Project..." and "Choose File...", one link per recent
// file (ids from 20000, 25 pixels apart), "Show this screen on startup" and "Exit". A link click
// makes the choice and ends the dialog with OK; OK (Return) alone ends nothing until a choice is
// made. The editor holds the menu behind kStartupMenuSwitch (off), so only its tests make it.
// Interface thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <wx/dialog.h>

#include "StartupWindows.h"

class wxCheckBox;

namespace editor
{

class CTxHyperlinkCtrl;

class CStartupMenuDlg : public wxDialog
{
public:
    // The new-document dialog's answer (content pack or not, template path), nothing on Cancel.
    using NewProjectDialog = std::function<std::optional<std::pair<bool, std::string>>()>;

    CStartupMenuDlg(wxWindow* parent, CStartupMenuModel& model, NewProjectDialog newProject);
    // Writes "ShowStartupMenu" from the check box.
    ~CStartupMenuDlg() override;

    // A link's click as the link sends it (id, second parameter 0).
    void OnLinkClicked(int id);
    const std::vector<CTxHyperlinkCtrl*>& GetRecentLinks() const { return m_RecentLinks; }
    wxCheckBox* GetShowCheckBox() const { return m_pShow; }

private:
    void EndWithChoice(bool chosen);

    CStartupMenuModel& m_Model;
    NewProjectDialog m_NewProject;
    std::vector<CTxHyperlinkCtrl*> m_RecentLinks; // children of the dialog
    wxCheckBox* m_pShow = nullptr;
};

} // namespace editor
