/*
 * Owns the script windows of the main frame and connects them to the current document. m_Editors
 * makes editor windows on demand through the factory given in the constructor, and m_Windows
 * records each one so that HideAll and Destroy can reach it. HideAll detaches the windows from the
 * level's objects but keeps them for reuse, while Destroy ends them. Search hits come back through
 * this object as the opener.
 */
#include "CScriptWindows.h"

#include "CDominoSetScriptDlg.h"
#include "CLuaEditorDlg.h"
#include "LevelSheet.h"
#include "CLuaSearchDlg.h"

namespace editor
{

namespace
{
// "&Domino Set Properties": a search result of the level itself opens its sheet.
constexpr std::uint32_t kCmdLevelProperties = 32857;
} // namespace

CScriptWindows::CScriptWindows(std::function<EditContext()> context, std::function<void(std::uint32_t)> runCommand)
    : m_Context(std::move(context)), m_RunCommand(std::move(runCommand)),
      m_Editors([this]() -> ILuaScriptEditorWindow* {
          // Runs when m_Editors asks for a window, not during construction.
          auto* window = new CLuaEditorDlg(m_Context, GetServices());
          m_Windows.push_back(window);
          return window;
      })
{
}

CScriptWindows::~CScriptWindows()
{
    Destroy();
}

LuaScriptServices CScriptWindows::GetServices()
{
    LuaScriptServices services;
    services.syntaxTest = GetInstalledSyntaxTest();
    services.systemScript = &ReadSystemLuaScript;
    // Hands out the address of a member, so the windows and pages that receive it must not use it
    // after this object is gone.
    services.wizard = &m_Wizard;
    return services;
}

SetScriptPageHost CScriptWindows::MakeSetScriptPageHost()
{
    SetScriptPageHost host;
    host.activeSet = [this] { return m_Context().set; };
    host.document = [this] { return m_Context().doc; };
    host.documentResets = [resets = m_pResets] { return *resets; };
    host.services = GetServices();
    return host;
}

std::unique_ptr<CChildDlg> CScriptWindows::MakeSetScriptPage(ILevelSheetHost& sheet)
{
    SetScriptPageHost host = MakeSetScriptPageHost();
    // Replaces the level and document sources with the sheet's own; the services and the reset
    // count stay as made above. The sheet is held by reference and must outlive the page's calls.
    host.activeSet = [&sheet] { return sheet.GetActiveDominoSet(); };
    host.document = [&sheet] { return sheet.GetActiveDocument(); };
    return std::make_unique<CDominoSetScriptDlg>(std::move(host));
}

void CScriptWindows::Create()
{
    if (m_pSearch == nullptr)
        m_pSearch = new CLuaSearchDlg([this] { return m_Context().set; }, *this);
}

void CScriptWindows::AddHandlers(std::map<std::uint32_t, std::function<void()>>& handlers)
{
    handlers[kCmdSearchLuaScripts] = [this] {
        // The window is missing before Create and after Destroy, and the command then does
        // nothing.
        if (m_pSearch != nullptr)
            m_pSearch->ShowEmpty();
    };
    handlers[kCmdEditObjectScript] = [this] { EditScriptByName(m_Context().set, EScriptHolderKind::Object, *this); };
    handlers[kCmdEditGroupScript] = [this] { EditScriptByName(m_Context().set, EScriptHolderKind::Group, *this); };
}

void CScriptWindows::HideAll()
{
    // Pages read this count through documentResets, so a changed number tells them that a reset
    // took place.
    ++*m_pResets;
    for (CLuaEditorDlg* window : m_Windows)
    {
        // Empties the model's object list, so a hidden window does not hold on to objects of the
        // old level.
        window->GetModel().SetWorldObjects({});
        window->Hide();
    }
    if (m_pSearch != nullptr)
        m_pSearch->ClearResults();
}

void CScriptWindows::Destroy()
{
    for (CLuaEditorDlg* window : m_Windows)
    {
        // The list is told first, while the pointer is still good.
        m_Editors.Forget(window);
        window->Destroy();
    }
    // Clearing the records lets Destroy run twice: after an explicit call, the one in the
    // destructor finds nothing to do.
    m_Windows.clear();
    if (m_pSearch != nullptr)
        m_pSearch->Destroy();
    m_pSearch = nullptr;
}

void CScriptWindows::EditObjectScript(CTxWorldObject* object)
{
    if (object != nullptr)
        EditObjectsScript({object});
}

CLuaEditorDlg* CScriptWindows::EditObjectsScript(const std::vector<CTxWorldObject*>& objects)
{
    // The cast holds because the factory in the constructor makes no other kind of window.
    return static_cast<CLuaEditorDlg*>(m_Editors.EditObjectsScript(objects));
}

void CScriptWindows::EditGroupScript(CTxWorldObjectGroup* group)
{
    m_Editors.EditGroupScript(group);
}

void CScriptWindows::ShowSetProperties()
{
    m_RunCommand(kCmdLevelProperties);
}

} // namespace editor
