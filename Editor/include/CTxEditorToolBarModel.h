// The bookkeeping of an editor toolbar built from a core toolbar, apart from its widget: the
// buttons' command ids, styles and states, the picture each shows, which tool stands behind a
// command, and the rule that keeps check buttons mutually exclusive.
//
// A toolbar built from a core toolbar starts with eight fixed entries (seven mode buttons and a
// separator, pictures 0 to 6), then one entry per tool: tool i sits at index 8 + i and shows
// picture 7 + i. A tool without an image becomes a separator of its width that still takes a
// command id, so indexes and pictures stay aligned. The tools belong to the plug-in that made
// them (the model holds no reference); the core toolbar is borrowed. Interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CTxButton;
class CTxEditorModule;
class CTxMaterial;
class CTxToolbar;

namespace editor
{
// The fixed entries' commands, handled by the frame.
constexpr std::uint32_t kCmdSelectCursor = 32791;
constexpr std::uint32_t kCmdSelectModeToggle = 259;
constexpr std::uint32_t kCmdMoveObjects = 32780;
constexpr std::uint32_t kCmdRotateObjects = 32782;
constexpr std::uint32_t kCmdScaleObjects = 32783;
constexpr std::uint32_t kCmdSmartSnapping = 248;
constexpr std::uint32_t kCmdHelpManual = 199;
constexpr std::uint32_t kCmdFixedSeparator = 32841;
// UncheckOtherButtons with this id unchecks every check button the rule may touch.
constexpr std::uint32_t kUncheckAll = 0xFFFFFFFFu;

constexpr int kFixedEntryCount = 8;
constexpr int kFixedPictureCount = 7;
// The pictures of the fixed buttons, in picture order, and the one every tool picture starts from.
constexpr int kFixedPictureIds[kFixedPictureCount] = {278, 477, 279, 281, 280, 463, 134};
constexpr int kDefaultToolPictureId = 197;
// Tool pictures are 32 x 32 pixels of 3 bytes; silver grey (192, 192, 192) is transparent.
constexpr int kToolPictureSide = 32;
constexpr std::size_t kToolPictureBytes = kToolPictureSide * kToolPictureSide * 3;
constexpr int kFixedSeparatorWidth = 8;

enum class EToolbarEntryStyle
{
    Push,
    Check,
    Separator,
};

struct TxToolbarEntry
{
    std::uint32_t command = 0;
    int picture = -1; // index into the pictures, -1 for separators
    EToolbarEntryStyle style = EToolbarEntryStyle::Push;
    int width = 0; // separators only
    bool enabled = true;
    bool checked = false;
    bool hidden = false;
};

struct TxToolbarPicture
{
    int resourceId = kDefaultToolPictureId; // the resource picture it shows, unless pixels are set
    std::vector<std::uint8_t> pixels;       // a tool's own 32 x 32 x 3 picture, empty when none
};

// Copies a 24-bit texture's pixels, in order, into a 32 x 32 picture. False, leaving the picture
// as it was, for a size of 0, a depth other than 24, fewer bytes than the size needs, or a side
// longer than 32 (such a picture would not fit; it keeps the default picture).
bool CopyTexturePixels(std::uint32_t width, std::uint32_t height, std::uint32_t bitsPerPixel,
                       const std::vector<std::uint8_t>& bits, std::vector<std::uint8_t>& picture);
// The same from a tool image's texture 0; false for a null image or one without texture 0.
bool CopyToolImage(CTxMaterial* image, std::vector<std::uint8_t>& picture);

class CTxEditorToolBarModel
{
public:
    // The frame's running counter of tool command ids.
    using CommandSource = std::function<std::uint32_t()>;

    enum class EUncheckRule
    {
        KeepIndependentToggles, // Smart Snapping and the second selection mode stay as they are
        AllButtons,             // every other check button, enabling disabled ones
    };

    explicit CTxEditorToolBarModel(EUncheckRule rule = EUncheckRule::KeepIndependentToggles);

    // Builds the entries and pictures from the core toolbar, gives each tool the editor module and
    // checks Smart Snapping as the user's setting "SmartSnapping" says (unchecked when absent).
    void CreateFromToolbar(CTxToolbar* core, const CommandSource& nextCommandId, CTxEditorModule* module);
    // For toolbars given their tools one by one: -1 for null, else the tool joins the list
    // (owned: ReleaseTools releases it) with the module, and no entry is added.
    int AddTool(CTxButton* tool, CTxEditorModule* module);
    // Releases the tools AddTool gave; a toolbar built from a core toolbar releases nothing.
    void ReleaseTools();

    CTxToolbar* GetToolbar() const { return m_pCore; }
    void SetName(const std::string& name) { m_Name = name; }
    const std::string& GetName() const { return m_Name; }

    const std::vector<TxToolbarEntry>& GetEntries() const { return m_Entries; }
    const std::vector<TxToolbarPicture>& GetPictures() const { return m_Pictures; }
    const std::vector<CTxButton*>& GetTools() const { return m_Tools; }
    // -1 when no entry has the command.
    int CommandToIndex(std::uint32_t command) const;
    // The tool behind a command; null for the fixed entries and commands of other toolbars.
    CTxButton* GetButtonByCommand(std::uint32_t command) const;
    bool HasButton(const CTxButton* tool) const;

    // Unchecks the check buttons other than the command's; the rule decides which stay alone.
    void UncheckOtherButtons(std::uint32_t command);
    // A click on a check button: it becomes the only checked one of its group.
    void PressCheckButton(std::uint32_t command);
    void SetChecked(std::uint32_t command, bool checked);
    void SetEnabled(std::uint32_t command, bool enabled);
    void ShowButton(std::uint32_t command, bool show);
    bool IsChecked(std::uint32_t command) const;

private:
    TxToolbarEntry* FindEntry(std::uint32_t command);
    void AddFixedEntries();
    void AddToolEntry(CTxButton* tool, std::uint32_t command);

    EUncheckRule m_Rule;
    std::string m_Name;
    CTxToolbar* m_pCore = nullptr;   // borrowed
    std::vector<CTxButton*> m_Tools; // the core toolbar's order; owned only when given by AddTool
    std::vector<TxToolbarEntry> m_Entries;
    std::vector<TxToolbarPicture> m_Pictures;
};

} // namespace editor
