/*
 * Builds the paths of the editor's folders from two roots, the install path and the user's
 * documents folder. Folders under the install path are only named, while the User and Temp folders
 * are created if missing whenever they are asked for.
 */
#include "EditorFolders.h"

#include <sys/stat.h>

#include "EditorSettings.h"
#include "EditorUtil.h"
#include "TxResources.h"

namespace editor
{
namespace
{
// Folders are made with mode 0777 less the umask, as the core makes the user's folders.
constexpr mode_t kFolderMode = 0777;

std::string WithoutTrailingSeparators(std::string path)
{
    // Stops at one character so that "/" survives; "/home/docs//" becomes "/home/docs".
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return path;
}

std::string Made(const std::string& path)
{
    struct stat info;
    // mkdir makes just the last level, so the parent must exist already; the path is returned
    // whether or not this succeeds.
    if (stat(path.c_str(), &info) != 0)
        mkdir(path.c_str(), kFolderMode);
    return path;
}

std::string Install()
{
    return GetInstallPath().GetString();
}
} // namespace

std::string GetUserDocumentsPath()
{
    return WithoutTrailingSeparators(GetUserDocumentsFolderPath().GetString());
}

std::string GetEditorDataPath()
{
    return JoinPath(Install(), "Data");
}

std::string GetPlugInsPath()
{
    return JoinPath(GetEditorDataPath(), "PlugIns");
}

std::string GetTemplatesPath()
{
    return JoinPath(GetEditorDataPath(), "Templates");
}

std::string GetEditorUserPath()
{
    return Made(JoinPath(GetUserDocumentsPath(), "User"));
}

std::string GetExtrasPath()
{
    return JoinPath(Install(), "Extras");
}

std::string GetHelpPath()
{
    return JoinPath(Install(), "Help");
}

std::string GetScriptingHelpPath()
{
    return JoinPath(GetHelpPath(), "Scripting");
}

std::string GetEditorTempPath()
{
    return Made(JoinPath(GetUserDocumentsPath(), "Temp"));
}

} // namespace editor
