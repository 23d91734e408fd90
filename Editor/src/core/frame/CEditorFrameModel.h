// The main frame's state and rules without a window: the editor mode, the edit mode of the fixed
// buttons, the current tool, the editor toolbars the plug-ins handed over (their list, the shown
// list of the editor mode, the removed ones, the count and the tool command ids), the routing of
// a command to the fixed buttons or a plug-in tool, the tools' button states and tooltips, the
// body type of new objects and the content browsers' category maps.
//
// The widgets (or a test's stand-ins) make the toolbars: IEditorFrameActions::MakeEditorToolbar
// builds one from a core toolbar and answers its bookkeeping, which the maker owns and keeps until
// the frame goes; the model only lists them. Everything the rules do beyond their own state goes
// through IEditorFrameActions. Interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <string>
#include <vector>

#include "CTxEditorToolBarModel.h"

class CTxButton;
class CTxEditorModule;
class CTxToolbar;

#include "EditorModes.h"

namespace editor
{

// The edit modes the fixed buttons choose.
constexpr int kEditModeSelect = 0;
constexpr int kEditModePickUp = 1;
constexpr int kEditModeMove = 2;
constexpr int kEditModeRotate = 3;
constexpr int kEditModeScale = 4;

// Tool command ids: handed out from the first, routed up to the last (later ones show disabled).
constexpr std::uint32_t kFirstToolCommand = 35000;
constexpr std::uint32_t kLastRoutedToolCommand = 35512;
// Editor toolbars and frame bars ever made, the toolbar switcher included.
constexpr int kMaxFrameToolbars = 64;
// The toolbar plug-ins must hand over at least this many; the body-type buttons go on the
// fourth, the time bar on the first named this.
constexpr int kMinPlugInToolbars = 4;
constexpr int kBodyTypeToolbarIndex = 3;
constexpr const char* kTimeBarToolbarName = "Test";

// The body-type radio buttons' commands, and the body types they give.
constexpr std::uint32_t kCmdBodyImmobile = 138;
constexpr std::uint32_t kCmdBodyInteractive = 166;
constexpr std::uint32_t kCmdBodyScenic = 137;
constexpr int kBodyTypeNone = 0;
constexpr int kBodyTypeInteractive = 1;
constexpr int kBodyTypeImmobile = 2;
constexpr int kBodyTypeScenic = 3;

// Commands the fixed buttons run through the frame's table.
constexpr std::uint32_t kCmdSelectNone = 33067;

// The console message types the frame logs with.
constexpr int kLogNotice = 2;
constexpr int kLogEditor = 5;

class IEditorFrameActions
{
public:
    virtual ~IEditorFrameActions() = default;
    // Builds the editor toolbar of a core toolbar, its tools numbered with nextId; null when it
    // could not be made. The maker owns it until the frame goes.
    virtual CTxEditorToolBarModel* MakeEditorToolbar(CTxToolbar* core,
                                                     const CTxEditorToolBarModel::CommandSource& nextId) = 0;
    // The switcher shows that toolbar (null: none).
    virtual void ShowToolbar(CTxEditorToolBarModel* toolbar) = 0;
    // The switcher's tabs: one per shown toolbar, in this order, and the selected one.
    virtual void SetSwitcherTabs(const std::vector<std::string>& names, int selected) = 0;
    // Runs a command of the frame's table (select none, the editor manual).
    virtual void RunFrameCommand(std::uint32_t command) = 0;
    virtual void RefreshViews() = 0;
    virtual void Log(int type, const std::string& text) = 0;
    virtual void WriteSmartSnapping(int enabled) = 0;
    // The module the tools work for; null while the view is missing (tools then keep theirs).
    virtual CTxEditorModule* GetModuleForTools() = 0;
    // The active view takes the keyboard focus.
    virtual void FocusView() = 0;
    virtual void SetModuleCursor(int cursor) = 0;
    // The hidden and forced display masks of the tool that goes, back to 0.
    virtual void ResetToolDisplayMasks() = 0;
};

// How the frame goes on with a command after the model saw it.
enum class ECommandRoute
{
    FixedButton, // a fixed button's work is done; the frame's table runs too
    PlugInTool,  // a plug-in tool was selected; nothing else runs
    Table,       // not the model's: the frame's table
};

class CEditorFrameModel
{
public:
    explicit CEditorFrameModel(IEditorFrameActions& actions);

    // ---- toolbars
    // The toolbar switcher, the one frame bar: it counts towards the limit.
    void AddFrameBar() { ++m_nToolbarCount; }
    // 0, or -1 for a null toolbar, a full count or a toolbar that could not be made.
    int AddEditorToolbar(CTxToolbar* core);
    // The core toolbar of the editor toolbar at index, moved to the removed list; null outside.
    CTxToolbar* RemoveEditorToolbar(int index);
    std::uint32_t NextToolbarCommandId() { return m_nNextCommand++; }
    // True for an id handed to a tool so far.
    bool IsHandedOutToolCommand(std::uint32_t command) const
    {
        return command >= kFirstToolCommand && command < m_nNextCommand;
    }
    int GetToolbarCount() const { return m_nToolbarCount; }
    const std::vector<CTxEditorToolBarModel*>& GetEditorToolbars() const { return m_EditorToolbars; }
    const std::vector<CTxEditorToolBarModel*>& GetRemovedToolbars() const { return m_RemovedToolbars; }
    const std::vector<CTxEditorToolBarModel*>& GetShownToolbars() const { return m_ShownToolbars; }
    CTxEditorToolBarModel* GetCurrentToolbar() const { return m_pCurrentToolbar; }
    // After the plug-ins loaded: empty when enough toolbars came, else the cause.
    std::string CheckPlugInToolbars() const;
    // The first editor toolbar named "Test" (case counts), or -1.
    int FindTimeBarToolbar() const;
    // Empties the shown list (at shutdown, before the toolbars go).
    void ForgetToolbars();

    // ---- modes
    void SetEditorMode(int mode);
    int GetEditorMode() const { return m_nEditorMode; }
    // A switcher tab was chosen: its toolbar is shown; false outside the shown list.
    bool SelectSwitcherTab(int index);
    int GetEditMode() const { return m_nEditMode; }
    void SetEditMode(int mode) { m_nEditMode = mode; }
    bool IsPickUpMode() const { return m_nEditMode == kEditModePickUp; }
    // 1, 2 or 3 while move, rotate or scale is checked on the current toolbar, else 0.
    int GetTransformMode() const;
    bool IsSmartSnappingOn() const;

    // ---- tools and commands
    // Selects the tool (null: none); the tool already current is deselected.
    void SetCurrentTool(std::uint32_t command, CTxButton* tool, bool refresh);
    CTxButton* GetCurrentTool() const { return m_pCurrentTool; }
    // The command after its button took its new check state.
    ECommandRoute OnCommand(std::uint32_t command);
    bool HasToolbarButton(const CTxButton* tool) const;
    void UncheckAllToolbarButtons();
    // The enable state of a tool command (the fixed commands and the routed tool range): the
    // last shown button with the command decides; nothing when none has it. Ids past the routed
    // range answer disabled, as a button without a handler shows.
    std::optional<bool> GetToolCommandEnabled(std::uint32_t command) const;
    void EnableAllToolbarButtons(bool enable);
    void EnableToolbarButton(const std::string& toolbarName, int buttonIndex, bool enable);
    // A button's tooltip: the current toolbar's tool behind the id, else the string table's text
    // (stringTable answers empty for none); empty shows nothing.
    std::string GetToolTip(std::uint32_t id, const std::function<std::string(std::uint32_t)>& stringTable) const;

    // ---- new objects' body type
    // A body-type radio was pressed: it becomes the only checked one of the three and its line is
    // logged.
    void PressBodyType(std::uint32_t command);
    // The radios' states as the widgets hold them.
    void SetBodyTypeChecks(bool scenic, bool immobile, bool interactive);
    bool IsBodyTypeChecked(std::uint32_t command) const;
    // 3 while "Scenic" is checked, else 2 while "Immobile" is, else 1 while "Interactive" is, else 0.
    int GetNewObjectPhysicsType() const;

    // ---- the content browsers' categories (material, machine template, sound clip)
    enum class ECategoryMap
    {
        Material,
        Machine,
        SoundClip,
    };
    // 0 for a name never set; the empty name starts at 1.
    int FindCategory(ECategoryMap map, const std::string& name) const;
    void SetCategory(ECategoryMap map, const std::string& name, int category);
    // Emptied, with the empty name back at 1 (the document closed).
    void ResetCategories();

    // ---- help state read by the view's help strip
    int GetHelpHighlight() const { return m_nHelpHighlight; }
    void SetHelpHighlight(int value) { m_nHelpHighlight = value; }
    int GetHelpMode() const { return m_nHelpMode; }
    void SetHelpMode(int value) { m_nHelpMode = value; }

private:
    void RebuildShownToolbars();
    void ShowEditorToolbar(CTxEditorToolBarModel* toolbar);
    void UncheckShown(std::uint32_t command);
    void OnFixedModeButton(std::uint32_t command, int editMode);
    void OnTransformButton(std::uint32_t command, int editMode);
    void OnSmartSnapping();

    IEditorFrameActions& m_Actions;
    int m_nEditorMode = kEditorModeDominoSet;
    int m_nEditMode = kEditModeSelect;
    int m_nToolbarCount = 0;
    std::uint32_t m_nNextCommand = kFirstToolCommand;
    std::vector<CTxEditorToolBarModel*> m_EditorToolbars;  // not owned (see above)
    std::vector<CTxEditorToolBarModel*> m_RemovedToolbars; // not owned
    std::vector<CTxEditorToolBarModel*> m_ShownToolbars;   // of the editor mode, in tab order
    // The shown buttons of each command, in shown order (a toolbar's entries never change).
    std::unordered_map<std::uint32_t, std::vector<std::pair<CTxEditorToolBarModel*, std::size_t>>> m_ShownButtons;
    CTxEditorToolBarModel* m_pCurrentToolbar = nullptr;
    CTxButton* m_pCurrentTool = nullptr; // the plug-in's; not referenced
    bool m_bScenic = false;
    bool m_bImmobile = true;
    bool m_bInteractive = false;
    int m_nHelpHighlight = 0;
    int m_nHelpMode = 0;
    std::map<std::string, int> m_Categories[3];
};

} // namespace editor
