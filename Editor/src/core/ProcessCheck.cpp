/*
 * Finds running programs by walking the numbered entries of /proc and reading where each one's exe
 * link points. EnumerateProcesses hands pid and file name to a callback, and IsProcessRunning uses
 * it to search for one name.
 */
#include "ProcessCheck.h"

#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace editor
{
namespace
{
// The pid of a /proc entry, or 0 for the entries that are no process.
int ProcessId(const char* entry)
{
    char* end = nullptr;
    const long pid = std::strtol(entry, &end, 10);
    // The whole entry must be a positive number that fits an int, so "self" and "12ab" are
    // refused.
    if (end == entry || *end != '\0' || pid <= 0 || pid > INT_MAX)
        return 0;
    return static_cast<int>(pid);
}

std::string ProgramName(int pid)
{
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    char target[PATH_MAX];
    // readlink adds no terminator, so the length it returns is what bounds the text.
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    // The link may be unreadable or the process already gone; the name is then empty.
    if (length <= 0)
        return std::string();
    std::string path(target, static_cast<std::size_t>(length));
    // The kernel marks a replaced or removed program file this way.
    constexpr const char* kDeleted = " (deleted)";
    const std::size_t marked = path.rfind(kDeleted);
    // Cut only at the very end: "/usr/bin/tool (deleted)" becomes "tool".
    if (marked != std::string::npos && marked + std::char_traits<char>::length(kDeleted) == path.size())
        path.erase(marked);
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
} // namespace

bool EnumerateProcesses(const std::function<bool(int pid, const std::string& name)>& callback)
{
    DIR* folder = opendir("/proc");
    if (folder == nullptr)
        return false;
    while (const dirent* entry = readdir(folder))
    {
        const int pid = ProcessId(entry->d_name);
        // Returning false from the callback ends the walk early. The function still returns true,
        // since false means only that /proc could not be opened.
        if (pid != 0 && !callback(pid, ProgramName(pid)))
            break;
    }
    closedir(folder);
    return true;
}

bool IsProcessRunning(const std::string& fileName)
{
    // An empty name would match processes whose link could not be read.
    if (fileName.empty())
        return false;
    bool found = false;
    EnumerateProcesses([&](int, const std::string& name) {
        found = strcasecmp(name.c_str(), fileName.c_str()) == 0;
        // Stopping at the first match keeps the next process from overwriting found.
        return !found;
    });
    return found;
}

} // namespace editor
