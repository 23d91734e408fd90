/*
 * Helpers for paths, file sizes, error texts and clearing the temporary tree. Clean-up runs from
 * CleanParkedFiles, which takes the installation's lock, through CleanUpdateTemp, which stops at a
 * journal, to the recursive CleanFolder. That chain works on folder descriptors once the lock is
 * held, while the other helpers take plain path strings.
 */
#include "UpdateFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "ConfinedFolder.h"
#include "InstallTransaction.h"

std::string DescribeFileError(int code)
{
    switch (code)
    {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return "the disk is full";
    case EISDIR: return "a folder stands where a file must go";
    case ELOOP: return "a link stands in its place, and the updater never follows links";
    default: return strerror(code);
    }
}

std::string GetUpdateTempFolder(const std::string& installFolder)
{
    return installFolder + "Temp/";
}

bool CreateFolderPath(const std::string& path)
{
    std::string folder = path;
    // Without its trailing slashes the path's last '/' marks the parent: "/a/b/" becomes "/a/b",
    // whose parent is "/a". A lone "/" stays as it is.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty())
        return false;
    struct stat st;
    if (stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const size_t slash = folder.rfind('/');
    // The result can be ignored: if the parent could not be made, the mkdir below fails too.
    if (slash != std::string::npos && slash > 0)
        CreateFolderPath(folder.substr(0, slash));
    if (mkdir(folder.c_str(), 0777) == 0)
        return true;
    // Another process may create the folder between the first stat and mkdir; that counts as
    // success, but a file of that name does not.
    return errno == EEXIST && stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int64_t GetFileSizeByName(const std::string& path)
{
    struct stat st;
    // Folders and other non-regular files also give -1, so an empty file's 0 stays distinct from
    // failure.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(path.c_str(), R_OK) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

bool FileExists(const std::string& path)
{
    struct stat st;
    // lstat looks at the link itself, so a dangling link still counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

uint64_t MonotonicMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

namespace
{

bool EndsWith(const std::string& name, const char* ending)
{
    const size_t size = strlen(ending);
    // The name must be longer than the ending: "a.tmp" matches, a file called just ".tmp" does
    // not.
    return name.size() > size && name.compare(name.size() - size, size, ending) == 0;
}

void CleanFolder(int folder, bool everything, int depth)
{
    // Opening "." gives the listing its own descriptor, which closedir closes; the caller's
    // descriptor stays open for the calls below.
    const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr;
    if (!dir)
    {
        if (listing >= 0)
            close(listing);
        return;
    }
    // Names are collected before anything is deleted, so removals cannot disturb the directory
    // reading.
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
    {
        struct stat st;
        if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
        {
            // O_NOFOLLOW refuses a folder that was replaced by a link after the fstatat. The depth
            // limit bounds recursion and open descriptors; anything deeper is left alone.
            const int below =
                depth < 64 ? openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
            if (below >= 0)
            {
                CleanFolder(below, everything, depth + 1);
                close(below);
            }
            continue;
        }
        // Only the journal at the top of the tree is spared; a file of that name further down is
        // treated like any other.
        if (depth == 0 && name == "update.journal")
            continue;
        if (everything || EndsWith(name, ".deleteme") || EndsWith(name, ".tmp"))
            unlinkat(folder, name.c_str(), 0); // a file that cannot go now waits for a later run
    }
}

} // namespace

void CleanUpdateTemp(int tempFolder, bool everything)
{
    struct stat st;
    if (fstatat(tempFolder, "update.journal", &st, AT_SYMLINK_NOFOLLOW) == 0)
        return;
    CleanFolder(tempFolder, everything, 0);
}

void CleanParkedFiles(const std::string& tempFolder)
{
    // The temporary folder is "<installation>/Temp/": lock the installation, then reach Temp/
    // without following a link.
    std::string folder = tempFolder;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::string installFolder = FolderOf(folder);
    // "/opt/app/Temp/" splits into "/opt/app/" and "Temp"; a bare "Temp/" leaves the first part
    // empty, hence the "." below.
    const std::string tempName = folder.substr(installFolder.size());
    bool busy = false;
    const FolderFd lock = LockInstallFolder(installFolder.empty() ? "." : installFolder, busy);
    if (!lock)
        return;
    FolderProblem problem;
    const FolderFd temp = OpenBelow(lock.Get(), tempName, false, problem);
    if (temp)
        CleanUpdateTemp(temp.Get(), false);
}

std::string EncodeUrlPath(const std::string& name)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size());
    for (const unsigned char c : name)
    {
        // The loop variable is unsigned so that bytes above 127 give valid table indexes: a space
        // (0x20) becomes "%20", byte 0xC3 becomes "%C3".
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.' || c == '~' || c == '/';
        if (plain)
        {
            out += static_cast<char>(c);
        }
        else
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}
