// The level's "Script" page of the level properties sheet: the Lua editing pane with "Add Event",
// "Add Function" and "Help" (the scripting manual and the three system scripts) under it, a page
// (CChildDlg) whose sheet calls are the page rules of CSetScriptPage. Its window exists from the
// sheet's first showing of it; until then the page calls do nothing. Interface thread only.
#pragma once

#include <memory>

#include "CChildDlg.h"
#include "SetScriptPage.h"

namespace editor
{
class CLuaBaseDlg;

constexpr std::uint32_t kSetScriptPageTemplate = 390;

class CDominoSetScriptDlg : public CChildDlg
{
public:
    explicit CDominoSetScriptDlg(SetScriptPageHost host);
    ~CDominoSetScriptDlg() override;

    void RefreshPage() override;
    void ApplyPage() override;
    bool ValidatePage() override;

    // The page's rules and pane, null while the window does not exist.
    CSetScriptPage* GetPage() const { return m_pPage.get(); }
    CLuaBaseDlg* GetPaneWindow() const { return m_pPane; }
    // The buttons and the help menu's commands.
    void RunCommand(int command);

protected:
    bool InitPage() override;
    void OnPageDestroy() override;

private:
    void ShowHelpMenu();

    SetScriptPageHost m_Host;
    CLuaBaseDlg* m_pPane = nullptr; // the toolkit's
    std::unique_ptr<CSetScriptPage> m_pPage;
};

} // namespace editor
