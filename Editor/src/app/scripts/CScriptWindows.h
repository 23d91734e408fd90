// The main frame's script windows: the script search (made hidden with the frame, shown by
// "Search &Lua Scripts..."), the script editor windows of objects and groups (reused for the same
// objects or group, or when hidden), the code wizard they run, and the commands that open them:
// 33035 (search), 33037 and 33038 (an object's or a group's script by name). A search result for
// the level itself raises the frame's "&Domino Set Properties" (32857). Interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "CLuaCodeWizardDlg.h"
#include "LuaScriptEditor.h"
#include "LuaScriptSearch.h"
#include "SetScriptPage.h"

namespace editor
{
class CChildDlg;
class ILevelSheetHost;
class CLuaEditorDlg;
class CLuaSearchDlg;

constexpr std::uint32_t kCmdSearchLuaScripts = 33035;
constexpr std::uint32_t kCmdEditObjectScript = 33037;
constexpr std::uint32_t kCmdEditGroupScript = 33038;

class CScriptWindows : public ILuaScriptOpener
{
public:
    // context: the frame's edit context (its set is the level searched and edited);
    // runCommand: raises a frame command.
    CScriptWindows(std::function<EditContext()> context, std::function<void(std::uint32_t)> runCommand);
    ~CScriptWindows() override;
    CScriptWindows(const CScriptWindows&) = delete;
    CScriptWindows& operator=(const CScriptWindows&) = delete;

    // Makes the hidden search window (the frame's creation).
    void Create();
    // The frame's commands this class answers.
    void AddHandlers(std::map<std::uint32_t, std::function<void()>>& handlers);
    // Hides every script editor (unsaved edits dropped) and empties the search's results: the
    // level they point into is going (the document's reset).
    void HideAll();
    // Destroys every window (the frame's shutdown).
    void Destroy();

    // ILuaScriptOpener (the view's script commands come here too).
    void EditObjectScript(CTxWorldObject* object) override;
    void EditGroupScript(CTxWorldObjectGroup* group) override;
    void ShowSetProperties() override;
    CLuaEditorDlg* EditObjectsScript(const std::vector<CTxWorldObject*>& objects);

    // What the script windows and the level's script page use.
    LuaScriptServices GetServices();
    // The level's script page's host: the frame's active level and document, and the services.
    SetScriptPageHost MakeSetScriptPageHost();
    // The level sheet's "Script" page over the sheet's level and document.
    std::unique_ptr<CChildDlg> MakeSetScriptPage(ILevelSheetHost& sheet);
    CLuaSearchDlg* GetSearch() const { return m_pSearch; }
    CLuaScriptEditorList& GetEditors() { return m_Editors; }

private:
    std::function<EditContext()> m_Context;
    std::function<void(std::uint32_t)> m_RunCommand;
    CWxLuaCodeWizard m_Wizard;
    CLuaScriptEditorList m_Editors;
    std::vector<CLuaEditorDlg*> m_Windows; // the toolkit's, destroyed here
    CLuaSearchDlg* m_pSearch = nullptr;    // the toolkit's, destroyed here
    // The document's resets seen (HideAll), shared with the level script pages made here.
    std::shared_ptr<std::uint64_t> m_pResets = std::make_shared<std::uint64_t>(0);
};

} // namespace editor
