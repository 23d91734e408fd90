// The content managers' plain rules (machine templates, materials, sound clips): their window
// size keys and limits, the category name prompt, the category menu, the proportional layout and
// the preview label. Interface thread only; no toolkit.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace editor
{

enum class EManagerKind
{
    Machine,
    Material,
    SoundClip,
};

struct ManagerKindInfo
{
    const char* heightKey;
    const char* widthKey;
    // The smallest width and height read from the settings.
    unsigned smallestReadSize;
    const char* title;
};
const ManagerKindInfo& GetManagerKindInfo(EManagerKind kind);

// The commands of the category menu and the dialog.
constexpr int kCmdAddCategory = 238;
constexpr int kCmdRenameCategory = 239;
constexpr int kCmdSortCategories = 240;
constexpr int kCmdDeleteCategory = 274;
constexpr int kMenuSeparator = 0;

constexpr const char* kUncategorizedText = "(Uncategorized)";
constexpr const char* kManagerCaption = "Tumblix Manager";
constexpr const char* kCategoryPromptLabel = "Please enter a name for the new category";
constexpr const char* kBlankCategoryMessage = "You may not use blank names for categories.";
constexpr const char* kDuplicateCategoryMessage = "This category already exists. Please choose a different name.";

// "(Uncategorized)" for the empty category name and back; other names pass unchanged.
std::string CategoryDisplayText(const std::string& name);
std::string CategoryNameFromText(const std::string& text);

// The client size a manager opens at: the stored keys (defaults 800 x 600), each raised to the
// kind's smallest size. And the size "Close" stores: each at least 200.
struct ManagerSize
{
    unsigned width = 0, height = 0;
};
constexpr unsigned kDefaultManagerWidth = 800;
constexpr unsigned kDefaultManagerHeight = 600;
constexpr unsigned kSmallestStoredManagerSize = 200;
ManagerSize ReadManagerSize(EManagerKind kind);
void StoreManagerSize(EManagerKind kind, int clientWidth, int clientHeight);

// Asks for a category name through the editor's prompt until the answer is usable: blank names
// and names equal (ignoring case) to an existing category are refused with their message and
// asked again; a cancel, or the current name in any case, answers nothing.
std::optional<std::string> PromptCategoryName(const std::string& currentName,
                                              const std::vector<std::string>& existingNames);

// The category menu's commands for the item under the pointer: rename, delete and a separator
// for a category other than "(Uncategorized)", then always "Add New Category". Empty outside a
// content pack (the tree has no menu then). rootText is null for empty space or a child item.
std::vector<int> CategoryMenuCommands(bool contentPackMode, const std::string* rootText);
const char* CategoryMenuText(int command);

// A recorded control rectangle scaled from the client size it was recorded at to the current
// one: left, top, width and height each scaled and truncated to whole pixels.
struct ManagerRect
{
    int x = 0, y = 0, width = 0, height = 0;
};
ManagerRect ScaleManagerRect(const ManagerRect& recorded, int recordedWidth, int recordedHeight, int width, int height);

// "Preview - " and the selected item's name, or "Preview" without a selection.
std::string PreviewLabel(const std::string* selectedName);

} // namespace editor
