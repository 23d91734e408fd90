// The main frame's rules that need no window and no state of their own: which frame commands are
// enabled, checked and how Undo and Redo read; the snap step and the texture-scale switch of the
// editing toolbar; the pickable switches; the viewport tabs' selection after a delete and their
// layout; the merging of waiting document-change notices and what the merged notice updates; and
// the console window's layout. Each answers from the values it is given, read at the moment of
// asking (nothing is cached). Interface thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CTxWorldObject;

namespace editor
{

// ---- command updates ------------------------------------------------------------------------

// What the update rules read when a menu opens or the application is idle.
struct FrameUpdateState
{
    bool playExists = false; // in-editor play running or paused
    bool paused = false;
    std::uint32_t selectedCount = 0;
    bool singleObjectSelected = false;
    bool hasFocusObject = false;
    bool hasDocument = false;
    bool clipboardEmpty = true;
    // The newest undo and redo actions' names; nothing for an empty stack.
    std::optional<std::string> undoName;
    std::optional<std::string> redoName;
    bool consoleVisible = false;
};

struct CommandUpdate
{
    bool enabled = true;
    std::optional<bool> checked;     // set only where the rule checks the item
    std::optional<std::string> text; // set only where the rule relabels the item
};

// The frame's update rule for a command; nothing for a command without one (the toolkit then
// enables it when it has a handler; tool commands are answered by the toolbars).
std::optional<CommandUpdate> EvaluateFrameCommandUpdate(std::uint32_t command, const FrameUpdateState& state);
// Every command with a frame update rule, in table order.
std::vector<std::uint32_t> GetFrameRuleCommands();

// ---- editing toolbar ------------------------------------------------------------------------

// The snap step: 0 while the snapping switch is off or play exists, else the box's number
// (text that is no number gives 0).
double ReadSnapStep(const std::string& boxText, bool snappingChecked, bool playExists);

// The texture switch (32993) and its two stored scales; the box shows the scale of the mode.
struct TextureScales
{
    bool sizeRelative = true; // 32993 checked: scale relative to the object's size
    float fixedScale = 1.0f;
    float sizeScale = 0.05f;
};
// Toggles the switch, storing the box's number as the scale of the mode left; answers the text
// the box shows now ("%.02f" of the other scale).
std::string ToggleTextureMapping(TextureScales& scales, const std::string& boxText);
// 1 fixed scale (switch off), 0 relative to the size (switch on).
int GetTextureMappingMode(const TextureScales& scales);
// The fixed and size scales: the box's number for the scale of the shown mode, else the kept one.
double GetTextureFixedScale(const TextureScales& scales, const std::string& boxText);
double GetTextureSizeScale(const TextureScales& scales, const std::string& boxText);

// The pickable switches over the display flags (the object-kind mask of picking): dominoes are
// bit 0. Each toggles its check state and answers the base display flags to store.
std::uint32_t ToggleDominoesPickable(bool& checked, std::uint32_t displayFlags);
std::uint32_t ToggleOthersPickable(bool& checked, std::uint32_t displayFlags);

// The frame's three fonts by the screen's horizontal resolution (dots per inch): small for the
// controls on toolbars, medium for the toolbar switcher's tabs, the tab font for the viewport
// tabs. An empty face is the desktop's own; sizes are in tenths of a point.
struct FrameFont
{
    std::string face;
    int tenthsOfPoint = 0;
};
struct FrameFonts
{
    FrameFont small, medium, tabs;
};
FrameFonts ChooseFrameFonts(int dotsPerInchX);

// ---- viewport tabs --------------------------------------------------------------------------

// The tab selected after the tab at index was deleted from count tabs (count >= 2): the same
// index, or the one before when the last was deleted.
int TabAfterDelete(int deletedIndex, int countBefore);

constexpr int kViewportTabWidth = 100;
constexpr int kViewportTabHeight = 20;
struct ViewportTabLayout
{
    int tabsX = 0;
    int tabsWidth = 0;
    int buttonX = 0;
};
// n tabs, the tab button's width b and index k on the editing toolbar, the view's width w.
ViewportTabLayout LayoutViewportTabs(int tabCount, int buttonWidth, int buttonIndex, int viewWidth);

// ---- document changes -----------------------------------------------------------------------

// Flags of the document's change notice.
constexpr std::uint32_t kDocChangedProperties = 1;
constexpr std::uint32_t kDocChangedTransform = 2;
constexpr std::uint32_t kDocChangedSelection = 4;
constexpr std::uint32_t kDocChangedAdded = 8;
constexpr std::uint32_t kDocChangedDeleted = 16;

struct DocChange
{
    std::uint32_t flags = 0;
    std::vector<CTxWorldObject*> objects; // not referenced
};

// One notice from the one handled and those waiting behind it: the flags ORed, the objects in
// arrival order.
DocChange MergeDocChanges(DocChange first, std::vector<DocChange> waiting);

// What a (merged) notice updates in the sidebar, in this order.
struct DocChangeUpdates
{
    bool allSheets = false;       // every sheet of the first dock
    bool outlineMarks = false;    // the outline's selection marks
    bool propertiesSheet = false; // "Properties" from the document
    bool transformSheet = false;  // "Transform" from the document
    bool addRows = false;         // one outline row per object, then a redraw
    bool removeRows = false;      // the objects' outline rows go, then a redraw
};
DocChangeUpdates DecideDocChangeUpdates(const DocChange& change);

// ---- status bar prompts ----------------------------------------------------------------------

// The text the status bar shows while a menu item is highlighted, without the tooltip that may
// follow it after a line break; empty for a command without a prompt.
std::string GetCommandPrompt(std::uint32_t command);

// ---- console window -------------------------------------------------------------------------

struct ConsoleRect
{
    int x = 0, y = 0, width = 0, height = 0;
};
struct ConsoleLayout
{
    ConsoleRect log, entry, tabs, clearButton;
};
// The controls for a client area of width x height, clamped to at least 60 x 44.
ConsoleLayout LayoutConsoleWindow(int width, int height);

} // namespace editor
