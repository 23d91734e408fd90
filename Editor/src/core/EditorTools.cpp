/*
 * Gathers editor helpers that reach outside the process or ask the user something: the recent file
 * list kept in the registry, prompts that repeat until a name is free, the launch of the graph
 * viewer and formatted console logging. The recent list is changed in memory by Add and Remove,
 * and reaches the registry only when Save is called.
 */
#include "EditorTools.h"

#include <spawn.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "EditorSettings.h"
#include "EditorShared.h"
#include "EditorUtil.h"
#include "ProcessCheck.h"
#include "TumbleMgr.h"
#include "zelAudioEngine.h"
#include "zelRegistry.h"
#include "zelVideoEngine.h"

extern char** environ;

namespace editor
{
namespace
{
std::string ValueName(int index)
{
    // Value names count from one, so index 0 is stored as "File1".
    return "File" + std::to_string(index + 1);
}
} // namespace

void CRecentFileList::Load()
{
    m_Entries.clear();
    for (int i = 0; i < kRecentFileCount; ++i)
    {
        const CZelString value = zelReadRegString(ZEL_HKEY_CURRENT_USER, kRecentFileKey, ValueName(i).c_str(), "");
        // Empty slots are skipped, which closes gaps: with only File1 and File3 set, they become
        // entries 0 and 1.
        if (!value.IsEmpty())
            m_Entries.push_back(value.GetString());
    }
}

void CRecentFileList::Save() const
{
    for (int i = 0; i < kRecentFileCount; ++i)
    {
        const std::size_t index = static_cast<std::size_t>(i);
        // Slots past the end are written as empty text; otherwise files removed from a shortened
        // list would return at the next Load.
        const std::string value = index < m_Entries.size() ? m_Entries[index] : std::string();
        zelWriteRegString(ZEL_HKEY_CURRENT_USER, kRecentFileKey, ValueName(i).c_str(), value.c_str());
    }
}

void CRecentFileList::Add(const std::string& path)
{
    // Removing first keeps a reopened file from being listed twice and moves it to the front.
    Remove(path);
    m_Entries.insert(m_Entries.begin(), path);
    if (m_Entries.size() > static_cast<std::size_t>(kRecentFileCount))
        m_Entries.resize(static_cast<std::size_t>(kRecentFileCount));
}

void CRecentFileList::Remove(const std::string& path)
{
    m_Entries.erase(std::remove(m_Entries.begin(), m_Entries.end(), path), m_Entries.end());
}

std::string PromptForUniqueName(const std::string& label, const std::string& retryText, const std::string& initial,
                                const std::function<bool(const std::string&)>& exists)
{
    constexpr const char* kPromptCaption = "Input";
    std::string text = initial;
    for (;;)
    {
        const std::optional<std::string> entered = GetEditorUi().Prompt(kPromptCaption, label, text, false);
        // Cancelling gives an empty string and skips the check for existing names.
        if (!entered)
            return std::string();
        if (!exists(*entered))
            return *entered;
        // The refused name becomes the next prompt's starting text, so the user can edit it.
        text = *entered;
        MessageStyle style;
        style.icon = EMsgIcon::Warning;
        GetEditorUi().MessageBox(retryText, kEditorTitle, style);
    }
}

std::string PromptForMaterialName(const std::string& initial, CZelVideoEngine* video)
{
    // Without a video engine no name counts as taken, and the first one entered is accepted.
    return PromptForUniqueName(
        "Please enter a name for the new material", "This name already exists for another material. Please try again.",
        initial,
        [video](const std::string& name) { return video != nullptr && video->GetMaterial(name.c_str()) != nullptr; });
}

std::string PromptForSoundClipName(const std::string& initial, CZelAudioEngine* audio)
{
    return PromptForUniqueName(
        "Please enter a name for the new sound clip",
        "This name already exists for another sound clip. Please try again.", initial,
        [audio](const std::string& name) { return audio != nullptr && audio->GetSoundClip(name.c_str()) != nullptr; });
}

std::string GetEditorFileVersion()
{
    return GetFileVersionString().GetString();
}

bool StartGraphViewer()
{
    // An already running viewer gives false, the same result as a failed launch.
    if (IsProcessRunning(kGraphViewerProgram))
        return false;
    const std::string program = JoinPath(GetInstallPath().GetString(), kGraphViewerProgram);
    // The argument list must end in null, and its type wants non-const pointers.
    char* const arguments[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    return posix_spawn(&pid, program.c_str(), nullptr, nullptr, arguments, environ) == 0;
}

void LogEditorMessage(int type, const char* format, ...)
{
    char text[2048];
    va_list arguments;
    va_start(arguments, format);
    // Longer messages are cut to 2047 characters plus the terminator.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // Passed as an argument to "%s", so percent signs in the finished text are not read as a
    // format again.
    LogToConsoles(static_cast<ETxConMsgType>(type), "%s", text);
}

} // namespace editor
