/*
 * Holds the frame's toolbar, tool, body type and category state and acts on the outside through
 * IEditorFrameActions. Toolbars are added first; SetEditorMode then picks those that suit the
 * mode, indexes their buttons by command and shows the first. OnCommand sends a command to a fixed
 * button's handler, to a plug-in tool through SetCurrentTool, or back to the frame's table. The
 * shown lists are snapshots, so a change to the toolbar list reaches them only when the mode is
 * set again.
 */
#include "CEditorFrameModel.h"

#include <algorithm>

#include "TxButton.h"
#include "zelCheck.h"

namespace editor
{
namespace
{
constexpr std::uint32_t kCmdEditorManual = 57670;
constexpr int kCursorArrowType = 1;

constexpr const char* kSmartSnappingOn =
    "Smart snapping is now enabled. New dominoes will now try to auto-align with existing dominoes as you add them.";
constexpr const char* kSmartSnappingOff =
    "Smart snapping is now disabled. New dominoes will not auto-align as you add them.";

// Pairs a body-type command with the line PressBodyType logs for it.
struct BodyTypeButton
{
    std::uint32_t command;
    const char* line;
};
constexpr BodyTypeButton kBodyTypeButtons[] = {
    {kCmdBodyImmobile, "New shapes will be created as immobile objects."},
    {kCmdBodyInteractive,
     "New shapes will be created as interactive objects subject to the forces of collisions and gravity."},
    {kCmdBodyScenic, "New shapes will not be bound by the laws of physics, and not collide with interactive objects. "},
};

// A shown toolbar holds the command as a plug-in tool (past the fixed entries).
bool HoldsTool(const CTxEditorToolBarModel& toolbar, std::uint32_t command)
{
    return toolbar.CommandToIndex(command) >= kFixedEntryCount;
}

// Turns the editor mode into the bit a toolbar must support to be shown. Other modes give 0, which
// no toolbar can match, so their shown list is empty.
std::uint32_t ModeBits(int editorMode)
{
    switch (editorMode)
    {
    case kEditorModeDominoSet: return TXUI_LEVEL_EDITING;
    case kEditorModeContentPack: return TXUI_TEMPLATE_EDITING;
    default: return 0;
    }
}

constexpr int kCategoryOfEmptyName = 1;
} // namespace

CEditorFrameModel::CEditorFrameModel(IEditorFrameActions& actions) : m_Actions(actions)
{
    // Puts the empty name into the category maps from the start, not only after a document closed.
    ResetCategories();
}

// ---- toolbars ---------------------------------------------------------------------------------

int CEditorFrameModel::AddEditorToolbar(CTxToolbar* core)
{
    if (core == nullptr || m_nToolbarCount >= kMaxFrameToolbars)
        return -1;
    // The maker draws tool ids from the model's single counter, so ids run on from one toolbar to
    // the next.
    CTxEditorToolBarModel* toolbar = m_Actions.MakeEditorToolbar(core, [this] { return NextToolbarCommandId(); });
    if (toolbar == nullptr)
        return -1;
    // Nothing routes the ids past the range, so their buttons show disabled.
    for (const TxToolbarEntry& entry : std::vector<TxToolbarEntry>(toolbar->GetEntries()))
        if (entry.command > kLastRoutedToolCommand)
            toolbar->SetEnabled(entry.command, false);
    m_EditorToolbars.push_back(toolbar);
    // RemoveEditorToolbar does not lower this count, so removing a toolbar makes no room under the
    // limit of 64.
    ++m_nToolbarCount;
    return 0;
}

CTxToolbar* CEditorFrameModel::RemoveEditorToolbar(int index)
{
    if (index < 0 || index >= static_cast<int>(m_EditorToolbars.size()))
        return nullptr;
    CTxEditorToolBarModel* toolbar = m_EditorToolbars[static_cast<std::size_t>(index)];
    m_EditorToolbars.erase(m_EditorToolbars.begin() + index);
    // Kept in the removed list because the maker still owns the toolbar. The shown lists are not
    // touched here.
    m_RemovedToolbars.push_back(toolbar);
    return toolbar->GetToolbar();
}

std::string CEditorFrameModel::CheckPlugInToolbars() const
{
    // Counts the toolbars listed now, without removed ones. Three give a message, four an empty
    // answer.
    if (static_cast<int>(m_EditorToolbars.size()) >= kMinPlugInToolbars)
        return {};
    return "The toolbar plug-ins gave " + std::to_string(m_EditorToolbars.size()) +
           " toolbars; the editor needs at least " + std::to_string(kMinPlugInToolbars) + ".";
}

int CEditorFrameModel::FindTimeBarToolbar() const
{
    for (std::size_t i = 0; i < m_EditorToolbars.size(); ++i)
        if (m_EditorToolbars[i]->GetName() == kTimeBarToolbarName)
            return static_cast<int>(i);
    return -1;
}

void CEditorFrameModel::ForgetToolbars()
{
    // Drops the toolbar pointers held in the lists, the button index and the current toolbar. The
    // toolbar count, the next command id and the current tool stay as they are.
    m_ShownToolbars.clear();
    m_ShownButtons.clear();
    m_pCurrentToolbar = nullptr;
    m_EditorToolbars.clear();
    m_RemovedToolbars.clear();
}

// ---- modes --------------------------------------------------------------------------------------

void CEditorFrameModel::SetEditorMode(int mode)
{
    m_nEditorMode = mode;
    // Has to come first, since the tabs and the toolbar to show are both taken from the rebuilt
    // list.
    RebuildShownToolbars();
    if (mode == kEditorModeNone || m_ShownToolbars.empty())
    {
        m_Actions.SetSwitcherTabs({}, -1);
        ShowEditorToolbar(nullptr);
        return;
    }
    std::vector<std::string> names;
    for (const CTxEditorToolBarModel* toolbar : m_ShownToolbars)
        names.push_back(toolbar->GetName());
    m_Actions.SetSwitcherTabs(names, 0);
    // The first toolbar matches tab 0, selected just above; a mode change does not return to the
    // toolbar shown before.
    ShowEditorToolbar(m_ShownToolbars.front());
}

void CEditorFrameModel::RebuildShownToolbars()
{
    m_ShownToolbars.clear();
    m_ShownButtons.clear();
    const std::uint32_t bits = ModeBits(m_nEditorMode);
    for (CTxEditorToolBarModel* toolbar : m_EditorToolbars)
    {
        CTxToolbar* core = toolbar->GetToolbar();
        // One shared bit is enough, so a toolbar that supports both modes is shown in each of
        // them.
        if (core == nullptr || (core->GetSupportedUIs() & bits) == 0)
            continue;
        m_ShownToolbars.push_back(toolbar);
        // Stores the position of each entry beside its toolbar, so GetToolCommandEnabled can read
        // the live enable state. A command found on two shown toolbars gets two pairs, in tab
        // order.
        for (std::size_t i = 0; i < toolbar->GetEntries().size(); ++i)
            m_ShownButtons[toolbar->GetEntries()[i].command].emplace_back(toolbar, i);
    }
}

bool CEditorFrameModel::SelectSwitcherTab(int index)
{
    if (index < 0 || index >= static_cast<int>(m_ShownToolbars.size()))
        return false;
    ShowEditorToolbar(m_ShownToolbars[static_cast<std::size_t>(index)]);
    return true;
}

void CEditorFrameModel::ShowEditorToolbar(CTxEditorToolBarModel* toolbar)
{
    m_pCurrentToolbar = toolbar;
    m_Actions.ShowToolbar(toolbar);
}

int CEditorFrameModel::GetTransformMode() const
{
    if (m_pCurrentToolbar == nullptr)
        return 0;
    // The first checked button wins: with move and scale both checked the answer is 1.
    if (m_pCurrentToolbar->IsChecked(kCmdMoveObjects))
        return 1;
    if (m_pCurrentToolbar->IsChecked(kCmdRotateObjects))
        return 2;
    if (m_pCurrentToolbar->IsChecked(kCmdScaleObjects))
        return 3;
    return 0;
}

bool CEditorFrameModel::IsSmartSnappingOn() const
{
    return m_pCurrentToolbar != nullptr && m_pCurrentToolbar->IsChecked(kCmdSmartSnapping);
}

// ---- tools and commands -----------------------------------------------------------------------

void CEditorFrameModel::UncheckShown(std::uint32_t command)
{
    // Goes through the shown toolbars, not just the current one, because a tool's button may be
    // checked on another tab.
    for (CTxEditorToolBarModel* toolbar : m_ShownToolbars)
        toolbar->UncheckOtherButtons(command);
}

void CEditorFrameModel::UncheckAllToolbarButtons()
{
    UncheckShown(kUncheckAll);
}

// Changes the current tool in a fixed order: the old tool is told it goes, the new one gets its
// module and may refuse, and only then is it stored and the cursor set. Passing the current tool
// again switches it off.
void CEditorFrameModel::SetCurrentTool(std::uint32_t command, CTxButton* tool, bool refresh)
{
    CTxButton* previous = m_pCurrentTool;
    // With no tool before and none asked for, nothing happens: no buttons are unchecked and the
    // views are not refreshed, even when refresh is true.
    if (tool == nullptr && previous == nullptr)
        return;
    if (previous != nullptr)
    {
        // Forgotten first, so that a tool asking for the current tool while it goes finds none.
        m_pCurrentTool = nullptr;
        previous->Editor_OnUnselectedFromToolbar();
        m_Actions.ResetToolDisplayMasks();
    }
    // Compared with the saved pointer, as the member was already cleared above.
    const bool reselected = tool != nullptr && tool == previous;
    CTxButton* chosen = reselected ? nullptr : tool;
    if (chosen != nullptr)
    {
        // The module is set before the tool hears of its selection, so it can use it in that call.
        // Without a module the tool is still selected, but the view does not take the focus.
        if (CTxEditorModule* module = m_Actions.GetModuleForTools())
        {
            chosen->SetEditorModule(module);
            m_Actions.FocusView();
        }
        const int answer = chosen->Editor_OnSelectedFromToolbar();
        // On 0 the tool refuses: the buttons are unchecked and no tool is current. On 1, with a
        // command other than 0, the other buttons are unchecked. Other answers leave the checks
        // alone and keep the tool.
        if (answer == 0)
        {
            UncheckShown(kUncheckAll);
            chosen = nullptr;
        }
        else if (answer == 1 && command != 0)
            UncheckShown(command);
    }
    else
    {
        UncheckShown(kUncheckAll);
        // Reached when no tool was asked for or the current one was switched off. A tool that
        // refuses does not come through here, so the help state then stays.
        m_nHelpHighlight = 0;
        m_nHelpMode = 0;
    }
    // Stored only after the tool answered, so GetCurrentTool gives null while the selection call
    // runs.
    m_pCurrentTool = chosen;
    if (chosen != nullptr)
    {
        m_Actions.SetModuleCursor(chosen->Editor_GetDefaultCursor());
        if (!chosen->GetHtmlHelpLocation().IsEmpty())
            m_nHelpHighlight = 1;
    }
    else
        m_Actions.SetModuleCursor(kCursorArrowType);
    // Switching a tool off by choosing it again refreshes the views even when the caller did not
    // ask for it.
    if (reselected || refresh)
        m_Actions.RefreshViews();
}

void CEditorFrameModel::OnFixedModeButton(std::uint32_t command, int editMode)
{
    // Pressing the button of the mode already in use clears the selection. The test has to precede
    // the assignment below, which would make it true each time.
    if (m_nEditMode == editMode)
        m_Actions.RunFrameCommand(kCmdSelectNone);
    m_nEditMode = editMode;
    SetCurrentTool(0, nullptr, true);
    // SetCurrentTool returns early when no tool was current, so the other buttons of this toolbar
    // are released here.
    if (m_pCurrentToolbar != nullptr)
        m_pCurrentToolbar->UncheckOtherButtons(command);
    m_Actions.RefreshViews();
}

void CEditorFrameModel::OnTransformButton(std::uint32_t command, int editMode)
{
    // The button already has its new check state. Pressed in, it sets its mode and ends the
    // current tool; released, it falls back to select mode and leaves the tool alone.
    if (m_pCurrentToolbar != nullptr && m_pCurrentToolbar->IsChecked(command))
    {
        m_nEditMode = editMode;
        SetCurrentTool(0, nullptr, true);
        m_pCurrentToolbar->UncheckOtherButtons(command);
    }
    else
        m_nEditMode = kEditModeSelect;
    m_Actions.RefreshViews();
}

void CEditorFrameModel::OnSmartSnapping()
{
    // Reads the check state after the click, so this is the new setting, which is then written and
    // logged.
    const bool on = IsSmartSnappingOn();
    m_Actions.WriteSmartSnapping(on ? 1 : 0);
    m_Actions.Log(kLogEditor, on ? kSmartSnappingOn : kSmartSnappingOff);
}

// Fixed commands are matched before the tool search. Ids above 35512, or held by no shown toolbar
// as a tool, go to the frame's table.
ECommandRoute CEditorFrameModel::OnCommand(std::uint32_t command)
{
    switch (command)
    {
    case kCmdSelectCursor: OnFixedModeButton(command, kEditModeSelect); return ECommandRoute::FixedButton;
    case kCmdSelectModeToggle: OnFixedModeButton(command, kEditModePickUp); return ECommandRoute::FixedButton;
    case kCmdMoveObjects: OnTransformButton(command, kEditModeMove); return ECommandRoute::FixedButton;
    case kCmdRotateObjects: OnTransformButton(command, kEditModeRotate); return ECommandRoute::FixedButton;
    case kCmdScaleObjects: OnTransformButton(command, kEditModeScale); return ECommandRoute::FixedButton;
    case kCmdHelpManual:
        m_Actions.RunFrameCommand(kCmdEditorManual);
        SetCurrentTool(0, nullptr, true);
        if (m_pCurrentToolbar != nullptr)
            m_pCurrentToolbar->UncheckOtherButtons(command);
        return ECommandRoute::FixedButton;
    case kCmdSmartSnapping: OnSmartSnapping(); return ECommandRoute::FixedButton;
    default: break;
    }
    if (command > kLastRoutedToolCommand)
        return ECommandRoute::Table;
    // Searches the shown toolbars, so a tool on a toolbar hidden by the editor mode is not found.
    const auto first = std::find_if(m_ShownToolbars.begin(), m_ShownToolbars.end(),
                                    [command](const CTxEditorToolBarModel* t) { return HoldsTool(*t, command); });
    if (first == m_ShownToolbars.end())
        return ECommandRoute::Table;
    if (CTxButton* tool = (*first)->GetButtonByCommand(command))
        SetCurrentTool(command, tool, true);
    m_Actions.RefreshViews();
    return ECommandRoute::PlugInTool;
}

bool CEditorFrameModel::HasToolbarButton(const CTxButton* tool) const
{
    return std::any_of(m_ShownToolbars.begin(), m_ShownToolbars.end(),
                       [tool](const CTxEditorToolBarModel* t) { return t->HasButton(tool); });
}

std::optional<bool> CEditorFrameModel::GetToolCommandEnabled(std::uint32_t command) const
{
    // Id 35513 and later answer false without a lookup; 35512 still goes on to the button index.
    if (command >= kFirstToolCommand && command > kLastRoutedToolCommand)
        return false;
    const auto found = m_ShownButtons.find(command);
    // No value means the model has no say in this command, which differs from false, meaning
    // disabled.
    if (found == m_ShownButtons.end() || found->second.empty())
        return std::nullopt;
    const auto& [toolbar, index] = found->second.back();
    return toolbar->GetEntries()[index].enabled;
}

void CEditorFrameModel::EnableAllToolbarButtons(bool enable)
{
    // Walks a copy of the entries because SetEnabled works on the same toolbar during the loop.
    // Only shown toolbars are changed.
    for (CTxEditorToolBarModel* toolbar : m_ShownToolbars)
        for (const TxToolbarEntry& entry : std::vector<TxToolbarEntry>(toolbar->GetEntries()))
            toolbar->SetEnabled(entry.command, enable && entry.command <= kLastRoutedToolCommand);
}

void CEditorFrameModel::EnableToolbarButton(const std::string& toolbarName, int buttonIndex, bool enable)
{
    for (CTxEditorToolBarModel* toolbar : m_ShownToolbars)
    {
        // The search goes on after a match, so shown toolbars sharing the name are each updated.
        // The index counts from the toolbar's first entry, fixed ones included.
        if (toolbar->GetName() != toolbarName || buttonIndex < 0 ||
            buttonIndex >= static_cast<int>(toolbar->GetEntries().size()))
            continue;
        const std::uint32_t command = toolbar->GetEntries()[static_cast<std::size_t>(buttonIndex)].command;
        // An id past the routed range stays disabled even when enable is true.
        toolbar->SetEnabled(command, enable && command <= kLastRoutedToolCommand);
    }
}

std::string CEditorFrameModel::GetToolTip(std::uint32_t id,
                                          const std::function<std::string(std::uint32_t)>& stringTable) const
{
    if (id == 0)
        return {};
    // A tool on the current toolbar answers before the string table is asked, and its text is used
    // even if empty.
    if (m_pCurrentToolbar != nullptr)
        if (CTxButton* tool = m_pCurrentToolbar->GetButtonByCommand(id))
            return tool->GetToolTip().GetString();
    return stringTable ? stringTable(id) : std::string();
}

// ---- body type ---------------------------------------------------------------------------------

void CEditorFrameModel::PressBodyType(std::uint32_t command)
{
    for (const BodyTypeButton& button : kBodyTypeButtons)
        if (button.command == command)
        {
            // The three comparisons leave exactly one flag true. A command not in the table never
            // gets here, so checks and log stay unchanged.
            SetBodyTypeChecks(command == kCmdBodyScenic, command == kCmdBodyImmobile, command == kCmdBodyInteractive);
            m_Actions.Log(kLogEditor, button.line);
        }
}

void CEditorFrameModel::SetBodyTypeChecks(bool scenic, bool immobile, bool interactive)
{
    m_bScenic = scenic;
    m_bImmobile = immobile;
    m_bInteractive = interactive;
}

bool CEditorFrameModel::IsBodyTypeChecked(std::uint32_t command) const
{
    switch (command)
    {
    case kCmdBodyScenic: return m_bScenic;
    case kCmdBodyImmobile: return m_bImmobile;
    case kCmdBodyInteractive: return m_bInteractive;
    default: return false;
    }
}

int CEditorFrameModel::GetNewObjectPhysicsType() const
{
    // Tested in this order because SetBodyTypeChecks accepts combinations: scenic and immobile
    // together give 3. The initial state, immobile alone, gives 2.
    if (m_bScenic)
        return kBodyTypeScenic;
    if (m_bImmobile)
        return kBodyTypeImmobile;
    return m_bInteractive ? kBodyTypeInteractive : kBodyTypeNone;
}

// ---- categories --------------------------------------------------------------------------------

int CEditorFrameModel::FindCategory(ECategoryMap map, const std::string& name) const
{
    const auto& categories = m_Categories[static_cast<int>(map)];
    const auto found = categories.find(name);
    // A name stored with category 0 cannot be told from one that was never set.
    return found == categories.end() ? 0 : found->second;
}

void CEditorFrameModel::SetCategory(ECategoryMap map, const std::string& name, int category)
{
    // Adds the name or replaces its earlier category; the empty name can be changed too, until the
    // next reset.
    m_Categories[static_cast<int>(map)][name] = category;
}

void CEditorFrameModel::ResetCategories()
{
    for (auto& categories : m_Categories)
    {
        categories.clear();
        // Must follow the clear, which removes this entry as well.
        categories[""] = kCategoryOfEmptyName;
    }
}

} // namespace editor
