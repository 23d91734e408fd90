/*
 * Supplies the rules the three content managers share: window sizes kept in the settings, category
 * names and their prompt, the category menu and the scaling of a recorded layout. One table row
 * per kind names the settings and the smallest size, and reading and storing both go through it.
 * The unnamed category is "" as data and a fixed text on screen, with a function for each
 * direction. Nothing is remembered between calls except the stored sizes.
 */
#include "ContentManagerRules.h"

#include <algorithm>
#include <strings.h>

#include "EditorSettings.h"
#include "IEditorUi.h"
#include "zelCheck.h"

namespace editor
{

namespace
{
constexpr unsigned kSmallestMachineSize = 100;
constexpr unsigned kSmallestMaterialSize = 200;
constexpr unsigned kSmallestSoundClipSize = 100;

// Indexed by the value of EManagerKind, so the rows must stay in the enumeration's order.
const ManagerKindInfo kKinds[] = {
    {"MachineMgrHeight", "MachineMgrDlgWidth", kSmallestMachineSize, "Machine Manager"},
    {"MaterialMgrHeight", "MaterialMgrDlgWidth", kSmallestMaterialSize, "Material Manager"},
    {"SoundClipMgrHeight", "SoundClipMgrDlgWidth", kSmallestSoundClipSize, "Sound Clip Manager"},
};

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}
} // namespace

const ManagerKindInfo& GetManagerKindInfo(EManagerKind kind)
{
    const auto index = static_cast<std::size_t>(kind);
    ZEL_CHECK(index < std::size(kKinds), "a manager kind of the enumeration");
    return kKinds[index];
}

std::string CategoryDisplayText(const std::string& name)
{
    return name.empty() ? std::string(kUncategorizedText) : name;
}

std::string CategoryNameFromText(const std::string& text)
{
    return text == kUncategorizedText ? std::string() : text;
}

ManagerSize ReadManagerSize(EManagerKind kind)
{
    const ManagerKindInfo& info = GetManagerKindInfo(kind);
    ManagerSize size;
    // The kind's minimum wins over a smaller setting: a stored 150 is read as 200 for materials
    // but stays 150 for machines.
    size.height = std::max(ReadEditorDWord(info.heightKey, kDefaultManagerHeight), info.smallestReadSize);
    size.width = std::max(ReadEditorDWord(info.widthKey, kDefaultManagerWidth), info.smallestReadSize);
    return size;
}

void StoreManagerSize(EManagerKind kind, int clientWidth, int clientHeight)
{
    const ManagerKindInfo& info = GetManagerKindInfo(kind);
    const auto atLeast = [](int value) {
        // Negative sizes are raised to 0 before the cast; otherwise -1 would become a huge
        // unsigned number and pass the minimum.
        return std::max(static_cast<unsigned>(std::max(value, 0)), kSmallestStoredManagerSize);
    };
    WriteEditorDWord(info.widthKey, atLeast(clientWidth));
    WriteEditorDWord(info.heightKey, atLeast(clientHeight));
}

std::optional<std::string> PromptCategoryName(const std::string& currentName,
                                              const std::vector<std::string>& existingNames)
{
    IEditorUi& ui = GetEditorUi();
    for (;;)
    {
        // Each retry offers currentName again, not the refused entry.
        std::optional<std::string> entry = ui.Prompt(kManagerCaption, kCategoryPromptLabel, currentName, false);
        if (!entry)
            return std::nullopt;
        if (entry->empty())
        {
            ui.MessageBox(kBlankCategoryMessage, kManagerCaption, {EMsgButtons::Ok, EMsgIcon::None});
            continue;
        }
        // Must precede the duplicate test, because existingNames may hold currentName itself. A
        // change of case alone, "Drums" to "drums", therefore counts as no change and ends like a
        // cancel.
        if (SameIgnoringCase(*entry, currentName))
            return std::nullopt;
        const bool taken = std::any_of(existingNames.begin(), existingNames.end(),
                                       [&](const std::string& name) { return SameIgnoringCase(name, *entry); });
        if (taken)
        {
            ui.MessageBox(kDuplicateCategoryMessage, kManagerCaption, {EMsgButtons::Ok, EMsgIcon::None});
            continue;
        }
        return entry;
    }
}

std::vector<int> CategoryMenuCommands(bool contentPackMode, const std::string* rootText)
{
    if (!contentPackMode)
        return {};
    std::vector<int> commands;
    // Rename and delete need a named category under the pointer; empty space, a child item and the
    // uncategorized root get only the add command.
    if (rootText != nullptr && *rootText != kUncategorizedText)
        commands = {kCmdRenameCategory, kCmdDeleteCategory, kMenuSeparator};
    commands.push_back(kCmdAddCategory);
    return commands;
}

const char* CategoryMenuText(int command)
{
    switch (command)
    {
    case kCmdAddCategory: return "Add New Category";
    case kCmdRenameCategory: return "Rename Category";
    case kCmdDeleteCategory: return "Delete Category";
    default: return "";
    }
}

ManagerRect ScaleManagerRect(const ManagerRect& recorded, int recordedWidth, int recordedHeight, int width, int height)
{
    // Both recorded sizes are divisors below.
    ZEL_CHECK(recordedWidth > 0 && recordedHeight > 0, "record the layout at a non-empty client size");
    const double sx = static_cast<double>(width) / recordedWidth;
    const double sy = static_cast<double>(height) / recordedHeight;
    // Truncates toward zero: a layout recorded at width 400 and shown at 600 has sx 1.5, so x = 15
    // becomes 22. Working from the recorded rectangle keeps these losses from adding up over
    // repeated resizes.
    return {static_cast<int>(recorded.x * sx), static_cast<int>(recorded.y * sy), static_cast<int>(recorded.width * sx),
            static_cast<int>(recorded.height * sy)};
}

std::string PreviewLabel(const std::string* selectedName)
{
    return selectedName != nullptr ? "Preview - " + *selectedName : std::string("Preview");
}

} // namespace editor
