/*
 * Answers the main frame's questions as plain functions of their arguments, with constant tables
 * behind the command rules and the prompts. A command is looked up in its table and its rule then
 * picks which fields of the state decide. The toolbar functions read the typed box text afresh,
 * and the toggles change only the values passed in by reference. Change notices pass through two
 * steps: they are merged first, and the merged flags then choose between cheap updates and a full
 * one.
 */
#include "EditorFrameRules.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "zelCheck.h"

namespace editor
{
namespace
{
// Commands are grouped by the state fields that decide them. Undo and Redo alone answer a text,
// and Console alone answers a check state.
enum class ERule
{
    NotDuringPlay,
    Selection,
    Paste,
    Merge,
    Paused,
    Undo,
    Redo,
    Console,
};

// The lookup takes the first entry with the command, so a second entry for the same number would
// have no effect on the update.
struct RuleEntry
{
    std::uint32_t command;
    ERule rule;
};

// Every frame command with an update rule (the summary, 33180, reads the level from its worker:
// play must not move it meanwhile).
constexpr RuleEntry kRules[] = {
    {57600, ERule::NotDuringPlay}, {57601, ERule::NotDuringPlay}, {57603, ERule::NotDuringPlay},
    {57604, ERule::NotDuringPlay}, {33085, ERule::NotDuringPlay}, {33035, ERule::NotDuringPlay},
    {33077, ERule::NotDuringPlay}, {33037, ERule::NotDuringPlay}, {33038, ERule::NotDuringPlay},
    {32927, ERule::NotDuringPlay}, {32928, ERule::NotDuringPlay}, {32857, ERule::NotDuringPlay},
    {33090, ERule::NotDuringPlay}, {33039, ERule::NotDuringPlay}, {33056, ERule::NotDuringPlay},
    {33084, ERule::NotDuringPlay}, {33124, ERule::NotDuringPlay}, {33136, ERule::NotDuringPlay},
    {33172, ERule::NotDuringPlay}, {33075, ERule::NotDuringPlay}, {33143, ERule::NotDuringPlay},
    {33081, ERule::NotDuringPlay}, {33073, ERule::NotDuringPlay}, {33098, ERule::NotDuringPlay},
    {33097, ERule::NotDuringPlay}, {32860, ERule::NotDuringPlay}, {33066, ERule::NotDuringPlay},
    {33067, ERule::NotDuringPlay}, {33060, ERule::NotDuringPlay}, {33163, ERule::NotDuringPlay},
    {33164, ERule::NotDuringPlay}, {33168, ERule::NotDuringPlay}, {33169, ERule::NotDuringPlay},
    {33170, ERule::NotDuringPlay}, {33171, ERule::NotDuringPlay}, {33095, ERule::Selection},
    {287, ERule::Selection},       {256, ERule::Selection},       {262, ERule::Selection},
    {261, ERule::Selection},       {267, ERule::Selection},       {266, ERule::Selection},
    {294, ERule::Selection},       {295, ERule::Selection},       {57635, ERule::Selection},
    {57634, ERule::Selection},     {205, ERule::Selection},       {33122, ERule::Selection},
    {57637, ERule::Paste},         {217, ERule::Merge},           {33087, ERule::Paused},
    {57643, ERule::Undo},          {57644, ERule::Redo},          {32933, ERule::Console},
    {33180, ERule::NotDuringPlay},
};

// The history items keep the accelerator spelling of their labels, not the menu's.
CommandUpdate HistoryItem(const char* verb, const char* accelerator, const std::optional<std::string>& name,
                          bool playExists)
{
    // With the name "Move" and no play, Undo reads "&Undo Move", then the tab and accelerator.
    // While play exists the name is left out even if there is one, so a disabled item shows just
    // the verb.
    CommandUpdate update;
    update.enabled = !playExists && name.has_value();
    update.text = update.enabled ? std::string(verb) + " " + *name + accelerator : std::string(verb) + accelerator;
    return update;
}

// Text that starts with no number gives 0, and anything after a leading number is ignored: "2.5x"
// reads as 2.5.
float ReadNumber(const std::string& text)
{
    return static_cast<float>(std::atof(text.c_str()));
}

std::string FormatScale(float scale)
{
    // The largest float has 39 digits before the point, so 64 bytes hold any finite value with its
    // sign and two decimals.
    char text[64];
    std::snprintf(text, sizeof text, "%.02f", static_cast<double>(scale));
    return text;
}

constexpr std::uint32_t kDominoKindBit = 1;
constexpr int kTabSlack = 10;
constexpr int kConsoleMinWidth = 60;
constexpr int kConsoleMinHeight = 44;
constexpr int kConsoleButtonWidth = 60;
constexpr int kConsoleRowHeight = 22;
constexpr int kConsoleButtonHeight = 19;
constexpr int kConsoleButtonInset = 20;
} // namespace

std::optional<CommandUpdate> EvaluateFrameCommandUpdate(std::uint32_t command, const FrameUpdateState& state)
{
    const auto found = std::find_if(std::begin(kRules), std::end(kRules),
                                    [command](const RuleEntry& entry) { return entry.command == command; });
    if (found == std::end(kRules))
        return std::nullopt;
    // Starts enabled with no check state and no text; a rule that leaves those two empty tells the
    // caller to leave the item's mark and label alone.
    CommandUpdate update;
    switch (found->rule)
    {
    case ERule::NotDuringPlay: update.enabled = !state.playExists; break;
    case ERule::Selection: update.enabled = !state.playExists && state.selectedCount > 0; break;
    // All three conditions are needed: a filled clipboard alone does not enable Paste without a
    // document to receive it.
    case ERule::Paste: update.enabled = state.hasDocument && !state.playExists && !state.clipboardEmpty; break;
    case ERule::Merge: update.enabled = state.hasFocusObject && !state.singleObjectSelected; break;
    case ERule::Paused: update.enabled = state.paused; break;
    case ERule::Undo: return HistoryItem("&Undo", "\tCtrl-Z", state.undoName, state.playExists);
    case ERule::Redo: return HistoryItem("&Redo", "\tCtrl-Y", state.redoName, state.playExists);
    case ERule::Console:
        update.enabled = true;
        update.checked = state.consoleVisible;
        break;
    }
    return update;
}

// Reads the same table as the evaluation, so each command listed here gets an answer there.
std::vector<std::uint32_t> GetFrameRuleCommands()
{
    std::vector<std::uint32_t> commands;
    for (const RuleEntry& entry : kRules)
        commands.push_back(entry.command);
    return commands;
}

double ReadSnapStep(const std::string& boxText, bool snappingChecked, bool playExists)
{
    // The box is not parsed at all in these cases, so its text can stay as typed while the step is
    // 0.
    if (!snappingChecked || playExists)
        return 0.0;
    // The number is passed on as typed, without a range check: "10 units" gives 10 and "-5" gives
    // -5.
    return std::atof(boxText.c_str());
}

// The box serves both scales in turn, so the typed number is saved for the mode being left before
// the other scale is shown. From the defaults with "0.2" in the box, sizeScale becomes 0.2, the
// mode turns fixed and the answer is "1.00". The caller must put the answer in the box, because
// the next toggle stores whatever stands there.
std::string ToggleTextureMapping(TextureScales& scales, const std::string& boxText)
{
    const float typed = ReadNumber(boxText);
    if (scales.sizeRelative)
    {
        scales.sizeRelative = false;
        scales.sizeScale = typed;
        return FormatScale(scales.fixedScale);
    }
    scales.sizeRelative = true;
    scales.fixedScale = typed;
    return FormatScale(scales.sizeScale);
}

int GetTextureMappingMode(const TextureScales& scales)
{
    return scales.sizeRelative ? 0 : 1;
}

// The stored scale of the shown mode is only brought up to date by a toggle, so the box is the
// source for that mode and the member for the other.
double GetTextureFixedScale(const TextureScales& scales, const std::string& boxText)
{
    return scales.sizeRelative ? scales.fixedScale : ReadNumber(boxText);
}

double GetTextureSizeScale(const TextureScales& scales, const std::string& boxText)
{
    return scales.sizeRelative ? ReadNumber(boxText) : scales.sizeScale;
}

// Changes bit 0 and keeps the rest: flags 6 become 7 when checked, and 7 becomes 6 when unchecked.
std::uint32_t ToggleDominoesPickable(bool& checked, std::uint32_t displayFlags)
{
    checked = !checked;
    return checked ? (displayFlags | kDominoKindBit) : (displayFlags & ~kDominoKindBit);
}

// The mirror case works on all bits but bit 0. Unchecking turns 7 into 1, and checking again gives
// 0xFFFFFFFF rather than 7, because the earlier mix of other kinds is not remembered.
std::uint32_t ToggleOthersPickable(bool& checked, std::uint32_t displayFlags)
{
    checked = !checked;
    return checked ? (displayFlags | ~kDominoKindBit) : (displayFlags & kDominoKindBit);
}

// The answer is an index among the tabs that remain. Of four tabs, deleting 1 selects 1, which is
// now the tab that followed; deleting 3 selects 2. With a single tab there would be nothing left
// to select, hence the check.
int TabAfterDelete(int deletedIndex, int countBefore)
{
    ZEL_CHECK(countBefore >= 2 && deletedIndex >= 0 && deletedIndex < countBefore, "a tab to delete among two or more");
    return deletedIndex < countBefore - 1 ? deletedIndex : deletedIndex - 1;
}

// The button sits at the right edge with the tabs directly left of it. Three tabs, a button 24
// wide at index 5 and a view of 800 give a width of min(310, 680) = 310, tabsX 466 and buttonX
// 776. In a view of 300 the width is cut to 180, so tabsX is 96.
ViewportTabLayout LayoutViewportTabs(int tabCount, int buttonWidth, int buttonIndex, int viewWidth)
{
    ViewportTabLayout layout;
    layout.tabsWidth = std::min(tabCount * kViewportTabWidth + kTabSlack, viewWidth - buttonIndex * buttonWidth);
    layout.tabsX = viewWidth - buttonWidth - layout.tabsWidth;
    layout.buttonX = viewWidth - buttonWidth;
    return layout;
}

// Objects named by several notices stay in the list several times. Merging also mixes flags, so a
// selection notice (4) joined with a properties notice (1) becomes 5 and no longer counts as a
// pure selection change.
DocChange MergeDocChanges(DocChange first, std::vector<DocChange> waiting)
{
    for (DocChange& next : waiting)
    {
        first.flags |= next.flags;
        first.objects.insert(first.objects.end(), next.objects.begin(), next.objects.end());
    }
    return first;
}

DocChangeUpdates DecideDocChangeUpdates(const DocChange& change)
{
    DocChangeUpdates updates;
    const std::uint32_t flags = change.flags;
    const bool hasObjects = !change.objects.empty();
    // Tested first and as a bit, so a transform change overrides whatever was merged with it; the
    // full refresh makes the single updates needless.
    if ((flags & kDocChangedTransform) != 0)
    {
        updates.allSheets = true;
        return updates;
    }
    // Compared for equality, because the light update is enough only when nothing but the
    // selection changed.
    if (flags == kDocChangedSelection)
    {
        updates.outlineMarks = true;
        updates.propertiesSheet = true;
        updates.transformSheet = true;
        return updates;
    }
    // Rows are added or removed only for a pure notice that names its objects. Added and deleted
    // together (24) do not tell which object belongs to which, so every sheet is refreshed, as it
    // is for added (8) with an empty list. Properties alone (1) sets both propertiesSheet and
    // allSheets.
    updates.propertiesSheet = (flags & kDocChangedProperties) != 0;
    if (flags == kDocChangedAdded && hasObjects)
        updates.addRows = true;
    else if (flags == kDocChangedDeleted && hasObjects)
        updates.removeRows = true;
    else
        updates.allSheets = true;
    return updates;
}

// Rows are placed upwards from the bottom edge and the log takes the rest. At 400 x 200 the log is
// 156 high from y 1, the entry starts at 158, the tabs at 178 with width 340, and the button at x
// 340, y 180. At the minimum height of 44 the log's height is 0.
ConsoleLayout LayoutConsoleWindow(int width, int height)
{
    const int w = std::max(width, kConsoleMinWidth);
    const int h = std::max(height, kConsoleMinHeight);
    ConsoleLayout layout;
    layout.log = {0, 1, w, h - kConsoleMinHeight};
    layout.entry = {0, h - 2 * kConsoleRowHeight + 2, w, kConsoleRowHeight};
    layout.tabs = {0, h - kConsoleRowHeight, w - kConsoleButtonWidth, kConsoleRowHeight};
    layout.clearButton = {w - kConsoleButtonWidth, h - kConsoleButtonInset, kConsoleButtonWidth, kConsoleButtonHeight};
    return layout;
}

FrameFonts ChooseFrameFonts(int dotsPerInchX)
{
    // At 100 dots per inch and more the small font is 5 point, the others 8; below, 7, 9 and 9.
    constexpr int kHighResolution = 100;
    constexpr const char* kTabFace = "Times New Roman";
    const bool high = dotsPerInchX >= kHighResolution;
    return FrameFonts{{"", high ? 50 : 70}, {"", high ? 80 : 90}, {kTabFace, high ? 80 : 90}};
}

namespace
{
// The line break is a separator that the lookup relies on, so a status text cannot contain one
// itself.
struct CommandPrompt
{
    std::uint32_t command;
    const char* text; // the status text, then "\n" and the tooltip where there is one
};
constexpr CommandPrompt kCommandPrompts[] = {
    {57600, "Create a new domino set\nNew"},
    {57601, "Open an existing document\nOpen"},
    {57602, "Close the active document\nClose"},
    {57603, "Save the active document\nSave"},
    {57604, "Save the active document with a new name\nSave As"},
    {57616, "Open this document"},
    {57665, "Quit the application; prompts to save documents\nExit"},
    {57643, "Undo the last action\nUndo"},
    {57644, "Redo the previously undone action\nRedo"},
    {57635, "Cut the selection and put it on the Clipboard\nCut"},
    {57634, "Copy the selection and put it on the Clipboard\nCopy"},
    {57637, "Insert Clipboard contents\nPaste"},
    {59392, "Show or hide the toolbar\nToggle ToolBar"},
    {59393, "Show or hide the status bar\nToggle StatusBar"},
    {32933, "Show or hide the console\nToggle Console"},
    {33026, "Show or Hide Cameras"},
    {33027, "Show or Hide Dominoes"},
    {33029, "Show or Hide Lights"},
    {32857, "Set universal properties of the domino set"},
    {32860, "Configure the way you see domino sets"},
    {32816, "Check for product updates over the Internet"},
    {32847, "Create a new set of machine templates"},
};
} // namespace

std::string GetCommandPrompt(std::uint32_t command)
{
    for (const CommandPrompt& prompt : kCommandPrompts)
        if (prompt.command == command)
        {
            const std::string text = prompt.text;
            // Without a line break find answers npos and substr keeps the whole text, as for
            // 33026; for 57602 it answers "Close the active document".
            return text.substr(0, text.find('\n'));
        }
    return {};
}

} // namespace editor
