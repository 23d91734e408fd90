/*
 * Maps paths written with backslashes or in the wrong letter case onto the entries that exist on
 * disk, and builds the file operations on that. Each public function passes its names through
 * Resolve before the system call that does the work, so callers need not know the real spelling.
 * Nothing is remembered between calls: the directories are searched anew each time. The operations
 * answer 1 for success and 0 for failure, and a null name is a failure.
 */
#include "zelFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <glob.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// lstat looks at the link itself, so a symbolic link whose target is gone still counts as
// existing.
bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The entry of the folder that equals the name without regard to case, or "" when none does.
std::string FindNoCase(const std::string& folder, const std::string& name)
{
    // An empty folder is the start of a relative path, so the current directory is searched.
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return std::string();
    std::vector<std::string> found;
    while (dirent* entry = readdir(dir))
    {
        if (strcasecmp(entry->d_name, name.c_str()) == 0)
            found.emplace_back(entry->d_name);
    }
    closedir(dir);
    if (found.empty())
        return std::string();
    // Several entries may differ only in case, and readdir promises no order. Taking the smallest
    // by byte value makes the choice repeatable: of "data" and "Data" it is "Data".
    return *std::min_element(found.begin(), found.end());
}

// Walks the path component by component, keeping exact names and replacing the others by a match
// without regard to case. With maps/town.bsp on disk, "Maps\Town.BSP" becomes "Maps/Town.BSP",
// then "maps/", then "maps/town.bsp".
std::string Resolve(const char* path)
{
    std::string given = path ? path : "";
    std::replace(given.begin(), given.end(), '\\', '/');
    // An exact match wins, so a case variant beside it is never considered.
    if (given.empty() || Exists(given))
        return given;

    std::string resolved;
    size_t pos = 0;
    if (given[0] == '/')
    {
        resolved = "/";
        pos = 1;
    }
    while (pos <= given.size())
    {
        size_t slash = given.find('/', pos);
        if (slash == std::string::npos)
            slash = given.size();
        const std::string component = given.substr(pos, slash - pos);
        const bool last = slash >= given.size();
        if (!component.empty() && component != "." && component != "..")
        {
            const std::string candidate = resolved + component;
            if (!Exists(candidate))
            {
                const std::string match = FindNoCase(resolved, component);
                // The existing part is corrected and the rest keeps the caller's spelling, so the
                // result can also name something about to be created.
                if (match.empty())
                    return resolved + given.substr(pos); // nothing further can match
                resolved += match;
            }
            else
            {
                resolved = candidate;
            }
        }
        else
        {
            resolved += component;
        }
        if (last)
            break;
        resolved += '/';
        pos = slash + 1;
    }
    return resolved;
}

// Copies the file into a temporary beside the target, then renames it over the target, so
// that a failed copy never damages the old target.
bool CopyOver(const std::string& from, const std::string& to)
{
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st;
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode))
    {
        close(in);
        return false;
    }
    // A temporary in the target's own directory is on the same file system, which rename needs.
    std::string temp = to + ".XXXXXX";
    std::vector<char> templ(temp.begin(), temp.end());
    // mkstemp writes the chosen name over the X's, so it needs a writable, null-terminated array.
    templ.push_back('\0');
    const int out = mkstemp(templ.data());
    if (out < 0)
    {
        close(in);
        return false;
    }
    temp = templ.data();
    bool ok = true;
    char buffer[65536];
    for (;;)
    {
        const ssize_t n = read(in, buffer, sizeof(buffer));
        if (n == 0)
            break;
        if (n < 0)
        {
            ok = false;
            break;
        }
        // write may accept fewer bytes than offered, so the rest is offered again until the block
        // is done.
        ssize_t done = 0;
        while (done < n)
        {
            const ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
            if (w <= 0)
            {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    close(in);
    // mkstemp makes the file private to its owner, hence the copied mode. The data is synced
    // before the rename, so the target name never points at contents still waiting to be written.
    ok = ok && fchmod(out, st.st_mode & 07777) == 0 && fsync(out) == 0;
    // close stands first in the condition so that it runs even after an earlier failure.
    ok = close(out) == 0 && ok;
    if (ok)
        ok = rename(temp.c_str(), to.c_str()) == 0;
    if (!ok)
        unlink(temp.c_str());
    return ok;
}

} // namespace

CZelString zelResolvePath(const char* path)
{
    return CZelString(Resolve(path).c_str());
}

int zelEnsureDirectory(const char* path)
{
    if (!path || !*path)
        return 0;
    const std::string resolved = Resolve(path);
    if (Exists(resolved))
        return 1;
    // Creates one level only: when the parent is missing, mkdir fails and the result is 0.
    return mkdir(resolved.c_str(), 0777) == 0 ? 1 : 0;
}

int zelDoesFileExist(const char* name)
{
    if (!name || !*name)
        return 0;
    const std::string resolved = Resolve(name);
    if (Exists(resolved))
        return 1;
    // A name that does not exist literally is tried as a pattern, so "*.pak" succeeds when at
    // least one entry matches. Resolve has corrected the folders before it, but the pattern itself
    // stays case-sensitive.
    glob_t matches{};
    const int rc = glob(resolved.c_str(), GLOB_NOSORT, nullptr, &matches);
    const int found = rc == 0 && matches.gl_pathc > 0 ? 1 : 0;
    globfree(&matches);
    return found;
}

int zelGetFormattedFileModifiedDate(const char* name, CZelString& text)
{
    if (!name)
        return 0;
    const std::string resolved = Resolve(name);
    const int fd = open(resolved.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat st;
    const bool statOk = fstat(fd, &st) == 0;
    close(fd);
    if (!statOk)
        return 0;
    tm local{};
    if (!localtime_r(&st.st_mtime, &local))
        return 0;
    char date[128];
    char timeOfDay[128];
    // strftime returns 0 when the text does not fit, and the buffer is then unusable. The text
    // argument is written only after both calls succeed.
    if (strftime(date, sizeof(date), "%x", &local) == 0 || strftime(timeOfDay, sizeof(timeOfDay), "%X", &local) == 0)
        return 0;
    text.Format("%s %s\n", date, timeOfDay);
    return 1;
}

int zelDeleteFile(const char* name)
{
    if (!name || !*name)
        return 0;
    return unlink(Resolve(name).c_str()) == 0 ? 1 : 0;
}

int zelRenameFile(const char* from, const char* to)
{
    if (!from || !to || !*from || !*to)
        return 0;
    const std::string source = Resolve(from);
    const std::string target = Resolve(to);
    // rename cannot cross file systems, so a failure falls back to copying.
    if (rename(source.c_str(), target.c_str()) == 0)
        return 1;
    if (!CopyOver(source, target))
        return 0;
    // The source is removed only once the full copy stands under the target name.
    unlink(source.c_str());
    return 1;
}
