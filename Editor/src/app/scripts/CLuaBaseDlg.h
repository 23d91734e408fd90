// The Lua editing pane on the toolkit: a notebook whose pages are code edit controls (the Lua
// lexer with the editor's keywords, Courier 8 point, carriage-return line ends), one per tab,
// over the pane's rules (CLuaEditPane). System tabs are read-only on silver. The pane makes ten
// editors with its window and another whenever a tab needs one. Enter and Escape inside the pane
// never reach its host. Interface thread only.
#pragma once

#include <memory>
#include <vector>

#include <wx/panel.h>

#include "LuaEditPane.h"

class wxNotebook;
class wxBookCtrlEvent;

namespace editor
{
class CTxCodeEditCtrl;

class CLuaBaseDlg : public wxPanel, public ILuaPaneView
{
public:
    explicit CLuaBaseDlg(wxWindow* parent);
    ~CLuaBaseDlg() override;

    CLuaEditPane& GetPane() { return *m_pPane; }
    wxNotebook* GetTabs() const { return m_pTabs; }
    CTxCodeEditCtrl* GetEditor(int index) const;

    // ILuaPaneView
    void EnsureEditors(std::size_t count) override;
    std::size_t GetEditorCount() override { return m_Editors.size(); }
    void AppendTab(const std::string& title) override;
    void DeleteAllTabs() override;
    std::string GetTabTitle(int tab) override;
    void ShowTab(int tab) override;
    std::string GetText(int editor) override;
    void SetText(int editor, const std::string& text) override;
    TxTextRange GetSelection(int editor) override;
    void SetSelection(int editor, std::size_t start, std::size_t end) override;
    void InsertText(int editor, std::size_t at, const std::string& text) override;
    void SetReadOnly(int editor, bool readOnly) override;

    // The author picked another tab.
    void OnTabChanged(wxBookCtrlEvent& event);

private:
    void OnCharHook(wxKeyEvent& event);

    wxNotebook* m_pTabs = nullptr;           // the toolkit's
    std::vector<CTxCodeEditCtrl*> m_Editors; // the toolkit's, children of the notebook
    std::unique_ptr<CLuaEditPane> m_pPane;   // made once the widgets exist
    bool m_bChanging = false;                // page events of the pane's own changes are ignored
};

} // namespace editor
