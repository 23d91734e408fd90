/*
 * Asks the user for a file to open or save and hands the path back through fileName.
 * PromptFileName builds a proposal, passes it to the UI's file chooser and, when saving, applies
 * the mode's extension and confirms overwriting. A false result means the user cancelled or
 * declined to replace.
 */
#include "EditorFileDialog.h"

#include <filesystem>

#include "EditorFolders.h"
#include "EditorSelection.h"
#include "EditorShared.h"
#include "IEditorUi.h"

namespace editor
{
namespace
{
constexpr const char* kReplaceQuestion = " already exists.\n\nDo you wish to replace it?";

struct SaveKind
{
    const char* extension; // with its dot, empty for none
    const char* filter;
};

SaveKind SaveKindOf(int editorMode)
{
    if (editorMode == kModeDominoSet)
        return {".set", kLevelSaveFilter};
    if (editorMode == kModeContentPack)
        return {".ats", kPackSaveFilter};
    // Empty strings, not null, because the caller reads extension[0].
    return {"", ""};
}

void ForceExtension(std::string& name, const std::string& extension)
{
    if (!extension.empty() && name.find(extension) == std::string::npos)
        name += extension;
}

bool HasFolder(const std::string& name)
{
    return name.find('/') != std::string::npos || name.find('\\') != std::string::npos;
}
} // namespace

bool PromptFileName(std::string& fileName, bool open, int editorMode)
{
    // A name without a folder is replaced as a whole by kUntitledFileName in the user folder. This
    // writes to the caller's string, which can therefore differ even after a false result.
    if (fileName.empty() || !HasFolder(fileName))
    {
        const std::string folder = GetEditorUserPath();
        if (!folder.empty())
            fileName = (std::filesystem::path(folder) / kUntitledFileName).string();
    }
    FileRequest request;
    request.open = open;
    const std::filesystem::path proposed(fileName);
    request.folder = proposed.parent_path().string();
    request.defaultName = proposed.filename().string();
    if (open)
    {
        request.filters = kOpenFilter;
        const std::optional<std::string> chosen = GetEditorUi().ChooseFile(request);
        if (!chosen)
            return false;
        fileName = *chosen;
        return true;
    }
    const SaveKind kind = SaveKindOf(editorMode);
    ForceExtension(request.defaultName, kind.extension);
    request.filters = kind.filter;
    // The request takes the extension without its dot, so ".set" is passed as "set".
    if (kind.extension[0] != '\0')
        request.extension = kind.extension + 1;
    const std::optional<std::string> chosen = GetEditorUi().ChooseFile(request);
    if (!chosen)
        return false;
    std::string path = *chosen;
    // Taken before the extension is applied, so the question below shows the name as the user
    // chose it.
    const std::string asChosen = std::filesystem::path(path).filename().string();
    ForceExtension(path, kind.extension);
    std::error_code error;
    // Checked on the path that will be returned; the error_code overload yields false on an error
    // instead of throwing.
    if (std::filesystem::exists(path, error))
    {
        const EMsgAnswer answer = GetEditorUi().MessageBox(asChosen + kReplaceQuestion, kEditorTitle,
                                                           MessageStyle{EMsgButtons::YesNo, EMsgIcon::Question});
        if (answer != EMsgAnswer::Yes)
            return false;
    }
    fileName = path;
    return true;
}

} // namespace editor
