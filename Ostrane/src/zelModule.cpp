/*
 * Loads shared libraries by stored names that may follow Windows spelling, and answers questions
 * about the main thread and the program's folder. A name with a separator is resolved as a path; a
 * bare one is tried in several spellings, first in the program folder and then through the system
 * loader's search. Main-thread checks depend on the ID having been recorded beforehand.
 */
#include "zelModule.h"

#include <algorithm>
#include <cstring>
#include <atomic>
#include <dirent.h>
#include <dlfcn.h>
#include <limits.h>
#include <string>
#include <strings.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "RuntimeHooks.h"
#include "zelFile.h"

namespace
{

// Zero means that no main thread has been recorded yet.
std::atomic<ZELDWORD> g_mainThreadId{0};

bool EndsWithNoCase(const std::string& text, const char* suffix)
{
    const size_t n = strlen(suffix);
    // The length test comes first so that the pointer never lands before the start of a short
    // text.
    return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

void* Open(const std::string& file)
{
    // RTLD_NOW makes a library with unresolved functions fail here instead of at a later call, and
    // RTLD_LOCAL keeps its symbols out of the lookups of libraries loaded afterwards.
    return dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// The entries of the folder that match the name without regard to case, exact spelling first,
// then in name order, so that the choice does not depend on readdir order.
std::vector<std::string> MatchesInFolder(const std::string& folder, const std::string& name)
{
    std::vector<std::string> found;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return found;
    while (dirent* entry = readdir(dir))
    {
        if (strcasecmp(entry->d_name, name.c_str()) == 0)
            found.emplace_back(entry->d_name);
    }
    closedir(dir);
    std::sort(found.begin(), found.end(), [&](const std::string& a, const std::string& b) {
        // Only one of the two is the exact spelling here, so it sorts first; otherwise plain byte
        // order decides.
        if ((a == name) != (b == name))
            return a == name;
        return a < b;
    });
    return found;
}

void* LoadPath(std::string path)
{
    // Stored names may be written with '\' and in another case than the file on disk.
    std::string resolved = zelResolvePath(path.c_str()).GetString();
    if (void* module = Open(resolved))
        return module;
    // Second try for names stored without a suffix: "plugins/sound" becomes "plugins/sound.so".
    resolved = zelResolvePath((path + ".so").c_str()).GetString();
    return Open(resolved);
}

void* LoadBareName(const std::string& name)
{
    // For "sound" this tries sound, sound.so and libsound.so, in that order.
    std::vector<std::string> candidates = {name, name + ".so", "lib" + name + ".so"};
    // A name that already carries the suffix (a stored "x.dll" became "x.so") has its own
    // library spelling.
    if (EndsWithNoCase(name, ".so"))
        candidates.push_back("lib" + name);
    const std::string folder = zelGetProgramFolder();
    if (!folder.empty())
    {
        for (const std::string& candidate : candidates)
        {
            for (const std::string& file : MatchesInFolder(folder, candidate))
            {
                // The folder already ends in a slash, so joining is enough. A match that fails to
                // open does not stop the search.
                if (void* module = Open(folder + file))
                    return module;
            }
        }
    }
    // Without a slash, dlopen searches the loader's own library paths. Coming last, it lets a copy
    // beside the program win.
    for (const std::string& candidate : candidates)
    {
        if (void* module = Open(candidate))
            return module;
    }
    return nullptr;
}

} // namespace

ZELMODULE zelLoadModule(const char* name)
{
    if (!name || !*name)
        return nullptr;
    std::string file = name;
    // Swaps the suffix whatever its case: "Sound.DLL" becomes "Sound.so".
    if (EndsWithNoCase(file, ".dll"))
        file.replace(file.size() - 4, 4, ".so");
    if (file.find('/') != std::string::npos || file.find('\\') != std::string::npos)
        return LoadPath(file);
    return LoadBareName(file);
}

void zelUnloadModule(ZELMODULE module)
{
    // dlopen counts its references, so the library stays loaded until each successful load has
    // been matched by an unload.
    if (module)
        dlclose(module);
}

void* zelGetProcAddr(ZELMODULE module, const char* exportName)
{
    if (!module || !exportName)
        return nullptr;
    return dlsym(module, exportName);
}

ZELDWORD zelGetCurrentThreadID()
{
    return static_cast<ZELDWORD>(syscall(SYS_gettid));
}

int zelInMainThread()
{
    const ZELDWORD mainId = g_mainThreadId.load();
    // Until zelRecordMainThread has run, this answers 0 on every thread.
    return mainId != 0 && mainId == zelGetCurrentThreadID() ? 1 : 0;
}

void zelSetThreadName(ZELDWORD threadId, const char* name) {}

const char* zelGetProgramFolder()
{
    // Computed once, and the static string keeps the returned pointer valid for later callers.
    // "/opt/game/run" gives "/opt/game/"; failure gives an empty string.
    static const std::string folder = [] {
        char buffer[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
        if (n <= 0)
            return std::string();
        // readlink writes no terminator, so the length must be passed along.
        std::string path(buffer, static_cast<size_t>(n));
        const size_t slash = path.rfind('/');
        return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    }();
    return folder.c_str();
}

void zelRecordMainThread()
{
    // Records whichever thread calls it, so the call belongs on the main thread.
    g_mainThreadId.store(zelGetCurrentThreadID());
}
