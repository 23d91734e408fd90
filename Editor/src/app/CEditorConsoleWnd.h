// The console window: a modeless dialog "Tumblix Editor Console" with the log, the command entry,
// a tab per console and "Clear Log", over CEditorConsoleModel. Created hidden with the frame;
// Escape and the close box hide it; an error line of the shown console brings it up. Interface
// thread only.
#pragma once

#include <functional>
#include <string>

#include <wx/dialog.h>

#include "CEditorConsoleModel.h"

class wxButton;
class wxNotebook;
class wxTextCtrl;
class wxBookCtrlEvent;
class CTxBasicDominoSet;

namespace editor
{

// The editor's console commands over the set (null: none); true when the text was one.
bool RunEditorConsoleCommand(const std::string& text, CTxBasicDominoSet* set);

class CEditorConsoleWnd : public wxDialog
{
public:
    // interpreter: the editor's console commands (true: handled); refresh: the frame's views.
    CEditorConsoleWnd(wxWindow* parent, std::function<bool(const std::string&)> interpreter,
                      std::function<void()> refresh);

    void AddConsole(CZelConsole* console);
    void OnConsoleLine(CZelConsole* console, int type, const std::string& text);
    // The command entry's Return.
    void SubmitEntry();
    void SelectTab(int index);
    void ToggleShown() { Show(!IsShown()); }

    CEditorConsoleModel& GetModel() { return m_Model; }
    wxTextCtrl* GetLogCtrl() const { return m_pLog; }
    wxTextCtrl* GetEntryCtrl() const { return m_pEntry; }
    wxNotebook* GetTabs() const { return m_pTabs; }
    wxButton* GetClearButton() const { return m_pClear; }

private:
    void LayOut();
    void ShowLog();
    void OnTabChanged(wxBookCtrlEvent& event);

    CEditorConsoleModel m_Model;
    std::function<bool(const std::string&)> m_Interpreter;
    std::function<void()> m_Refresh;
    wxTextCtrl* m_pLog = nullptr;
    wxTextCtrl* m_pEntry = nullptr;
    wxNotebook* m_pTabs = nullptr;
    wxButton* m_pClear = nullptr;
};

} // namespace editor
