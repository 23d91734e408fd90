/*
 * Shows a level's scripts as tabs and stores them back into that same level. RefreshPage notes the
 * level's address, its name and the document's reset count; ApplyPage relies on these to tell
 * whether the level still exists before it writes. The active level may have changed in between,
 * so the Add buttons ask for it again instead of using the one read.
 */
#include "SetScriptPage.h"

#include "CEditorDoc.h"
#include "TxBasicDominoSet.h"
#include "TxMachine.h"
#include "TxScript.h"
#include "zelString.h"

namespace editor
{

CSetScriptPage::CSetScriptPage(CLuaEditPane& pane, SetScriptPageHost host) : m_Pane(pane), m_Host(std::move(host)) {}

void CSetScriptPage::RefreshPage()
{
    m_Pane.ClearTabs();
    m_pRead = m_Host.activeSet ? m_Host.activeSet() : nullptr;
    m_ReadName = m_pRead != nullptr && m_pRead->GetName() != nullptr ? m_pRead->GetName() : "";
    m_nReadResets = m_Host.documentResets ? m_Host.documentResets() : 0;
    const std::int32_t count = m_pRead != nullptr ? m_pRead->GetLuaScriptCount() : 0;
    // A missing level counts as zero scripts, so there is a tab to select in either case.
    if (count < 1)
        m_Pane.AddTab(DefaultScriptName(0), GetEmptyScriptText(), kUserScriptTab);
    for (std::int32_t i = 0; i < count; ++i)
    {
        // A null script still gets a tab, blank and with a default name, so that tab i stands for
        // script i.
        CTxLuaScript* script = m_pRead->GetLuaScript(i);
        const char* name = script != nullptr ? script->GetName() : nullptr;
        const CZelString content = script != nullptr ? script->GetContent() : CZelString();
        m_Pane.AddTab(name != nullptr && *name != '\0' ? name : DefaultScriptName(i),
                      content.GetString() != nullptr ? content.GetString() : "", kUserScriptTab);
    }
    m_Pane.SelectTab(0);
}

bool CSetScriptPage::IsReadSetAlive() const
{
    // The reset count is tested ahead of the address comparisons: after a reset a new level may
    // sit at the old address, and they would take it for the one read.
    if (m_pRead == nullptr || (m_Host.documentResets && m_Host.documentResets() != m_nReadResets))
        return false;
    if (m_Host.activeSet && m_Host.activeSet() == m_pRead)
        return true;
    CEditorDoc* doc = m_Host.document ? m_Host.document() : nullptr;
    if (doc == nullptr)
        return false;
    if (doc->GetLevel() == m_pRead)
        return true;
    CTxMachineTemplateSet* templates = doc->GetTemplateSet();
    // Uses the name copied on reading, as asking m_pRead for it could touch a deleted level. The
    // address must match too, so a new template of the same name at another address is refused.
    CTxMachineTemplate* found = templates != nullptr ? templates->GetMachineTemplate(m_ReadName.c_str()) : nullptr;
    return found != nullptr && static_cast<CTxBasicDominoSet*>(found) == m_pRead;
}

void CSetScriptPage::ApplyPage()
{
    if (!IsReadSetAlive())
        return;
    // Blank tabs are stored here too, unlike in CLuaScriptEditorModel::SaveScripts.
    m_pRead->ClearLuaScripts();
    for (int tab = 0; tab < m_Pane.GetUserScriptCount(); ++tab)
    {
        std::string name = m_Pane.GetTabTitle(tab);
        if (name.empty())
            name = DefaultScriptName(tab);
        if (CTxLuaScript* script = m_pRead->AddLuaScript(name.c_str()))
            script->SetContent(CZelString(m_Pane.GetScriptText(tab).c_str()));
    }
    if (CEditorDoc* doc = m_Host.document ? m_Host.document() : nullptr)
    {
        doc->ClearUndoRedo();
        doc->SetModified();
    }
}

bool CSetScriptPage::ValidatePage()
{
    return m_Pane.CheckSyntax(m_Host.services.syntaxTest);
}

void CSetScriptPage::AddEvent()
{
    CTxBasicDominoSet* set = m_Host.activeSet ? m_Host.activeSet() : nullptr;
    if (set == nullptr || m_Host.services.wizard == nullptr)
        return;
    LuaCodeSource from;
    from.set = set;
    const std::optional<std::string> name = m_Host.services.wizard->Choose(ELuaWizardMode::Events, from);
    if (!name)
        return;
    const std::string prototype = GetLuaEventPrototype(from, *name);
    if (!prototype.empty())
        m_Pane.AppendFunction(prototype);
}

void CSetScriptPage::AddFunction()
{
    CTxBasicDominoSet* set = m_Host.activeSet ? m_Host.activeSet() : nullptr;
    if (set == nullptr || m_Host.services.wizard == nullptr)
        return;
    LuaCodeSource from;
    from.set = set;
    const std::optional<std::string> name = m_Host.services.wizard->Choose(ELuaWizardMode::Functions, from);
    if (name && !name->empty())
        m_Pane.InsertAtCaret(MakeSetFunctionCall(*name));
}

void CSetScriptPage::ShowSystemScript(int kind)
{
    if (m_Host.services.systemScript)
        m_Pane.ShowSystemScript(kind, m_Host.services.systemScript);
}

} // namespace editor
