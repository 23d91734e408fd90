// The script editor window for world objects or a group: a resizable top-level window with the
// "&Events", "Functions" and "&Help" menus, the Lua editing pane and the buttons "Help", "Apply",
// "OK" and "Cancel". It is created hidden, shown by the view's list of script windows
// (CLuaScriptEditorList) and only hidden by OK, Cancel, Escape and the close box, which store its
// client size. OK and "Apply" check every user script's syntax first (one question per failing
// script; "No" saves nothing and keeps the window open). Interface thread only.
#pragma once

#include <functional>

#include <wx/frame.h>

#include "LuaScriptEditor.h"

class wxButton;

namespace editor
{
class CLuaBaseDlg;

// The window's commands (menu 447 and the buttons).
constexpr int kCmdAddEvent = 33044;
constexpr int kCmdAddFunction = 33046;
constexpr int kCmdScriptingManual = 33050;
constexpr int kCmdShowSystemDefinitions = 33146;
constexpr int kCmdShowSystemGeometry = 33147;
constexpr int kCmdShowSystemMatrix = 33148;
constexpr int kCmdScriptApply = 1098;
constexpr int kCmdScriptHelp = 3;

// The toolkit's menu ids stay below 0x7FFF: a command's menu item carries the command less this.
constexpr int kMenuIdOffset = 30000;

// Opens the scripting manual at its first topic.
void ShowScriptingManual();

class CLuaEditorDlg : public wxFrame, public ILuaScriptEditorWindow
{
public:
    // context: the edit context saves go through (the main frame's); services: syntax test,
    // system scripts and wizard (the wizard not owned).
    CLuaEditorDlg(std::function<EditContext()> context, LuaScriptServices services);

    // ILuaScriptEditorWindow
    CLuaScriptEditorModel& GetModel() override { return m_Model; }
    CLuaEditPane& GetPane() override;
    bool IsShown() override { return wxFrame::IsShown(); }
    void ShowOnTop() override;

    CLuaBaseDlg* GetPaneWindow() const { return m_pPane; }
    // The commands as the menus and buttons raise them.
    void RunCommand(int command);
    void OnOk();
    void OnApply();
    void OnCancel();

private:
    void OnMenu(wxCommandEvent& event);
    void OnButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void StoreSizeAndHide();

    std::function<EditContext()> m_Context;
    LuaScriptServices m_Services;
    CLuaScriptEditorModel m_Model;
    CLuaBaseDlg* m_pPane = nullptr; // the toolkit's
};

} // namespace editor
