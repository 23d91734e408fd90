/*
 * Turns the files below a folder into one line of comma-separated text: the flags number first,
 * then for each file the fields those flags select. The entry point resolves the root, and a
 * recursive walk appends to one shared state that also carries the stop flag. Stopping early or
 * failing to open a folder is not reported: the caller gets whatever was gathered up to then.
 */
#include "vrtContent.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "vrtGlobals.h"
#include "vrtRuntime.h"
#include "vrtText16.h"

namespace
{

// Nested folders (or links between them) deeper than this are not walked.
constexpr int kMaxDepth = 64;

struct Walk
{
    uint32_t flags;
    bool recursive;
    const volatile bool* stop;
    std::string root; // resolved, ending in '/'
    std::string text;
};

bool Stopped(const Walk& walk)
{
    return walk.stop && *walk.stop;
}

void AppendNumber(std::string& text, uint32_t value)
{
    // The largest value, 4294967295, needs 12 bytes with its comma and terminator.
    char number[16];
    snprintf(number, sizeof(number), "%u,", value);
    text += number;
}

// native: the folder on disk ending in '/'; relative: its path below the root with '\'.
void WalkFolder(Walk& walk, const std::string& native, const std::string& relative, int depth)
{
    if (Stopped(walk) || depth > kMaxDepth)
        return;
    DIR* dir = opendir(native.c_str());
    if (!dir)
        return;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir))
    {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    // Closed before any descent, so a deep walk holds one folder open at a time. Sorting then
    // makes the text independent of the order readdir gives.
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
    {
        if (Stopped(walk))
            return;
        std::string full = native + name;
        std::unique_ptr<char, decltype(&free)> resolved(realpath(full.c_str(), nullptr), &free);
        // Drops dangling links and links that lead out of the root. The slashes make whole names
        // compare: with root "/srv/a/", "/srv/ab" fails while "/srv/a" itself passes.
        if (!resolved || (std::string(resolved.get()) + "/").compare(0, walk.root.size(), walk.root) != 0)
            continue;
        struct stat info
        {
        }, own{};
        if (stat(full.c_str(), &info) != 0 || lstat(full.c_str(), &own) != 0)
            continue;
        std::string path = relative.empty() ? name : relative + "\\" + name;
        if (S_ISDIR(info.st_mode))
        {
            // Links to folders are not walked: they could lead round in circles.
            if (S_ISLNK(own.st_mode))
                continue;
            if (walk.recursive)
                WalkFolder(walk, full + "/", path, depth + 1);
            continue;
        }
        std::u16string wide(full.begin(), full.end());
        uint32_t crc = vrtGetFileChecksum(wide.c_str(), 1);
        uint32_t size = vrtGetFileSize32(wide.c_str());
        // Empty files are left out, as is a file whose checksum comes to 0.
        if (!crc || !size)
            continue;
        if (walk.flags & 0x01)
            walk.text += "\"" + path + "\",";
        if (walk.flags & 0x02)
            AppendNumber(walk.text, crc);
        if (walk.flags & 0x04)
            AppendNumber(walk.text, crc);
        if (walk.flags & 0x08)
            AppendNumber(walk.text, size);
    }
}

} // namespace

CVRTString vrtContentBuildCatalog(const char16_t* folder, uint32_t flags, bool recursive, const volatile bool* stop)
{
    Walk walk{flags, recursive, stop, {}, {}};
    AppendNumber(walk.text, flags);
    std::string native;
    if (folder && *folder && vrtNativePath(folder, native))
    {
        std::unique_ptr<char, decltype(&free)> root(realpath(native.c_str(), nullptr), &free);
        if (root)
        {
            walk.root = root.get();
            if (walk.root.back() != '/')
                walk.root += '/';
            WalkFolder(walk, walk.root, std::string(), 0);
        }
    }
    // Removes the last comma; the flags number written first guarantees there is one. Flags 9 and
    // a 120-byte a.txt give 9,"a.txt",120, and an unresolvable folder gives just 9.
    walk.text.pop_back();
    return CVRTString(walk.text.c_str());
}
