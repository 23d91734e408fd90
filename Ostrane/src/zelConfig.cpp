/*
 * Reads and writes settings in two INI files, one for the installation and one for the user. The
 * zelSetDefault functions fix the folders and file names, and later reads and writes work from a
 * snapshot of them. User settings have one place. System settings have two: reads prefer a copy
 * below the user folder, and writes go to that copy once it exists or when the installed file
 * refuses them. Until a folder is set, writes to its settings are dropped without a report.
 */
#include "zelConfig.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits.h>
#include <mutex>
#include <string>
#include <unistd.h>

#include "IniFile.h"
#include "RegistryStore.h"
#include "RuntimeHooks.h"
#include "zelFile.h"
#include "zelModule.h"
#include "zelRegistry.h"

namespace
{

// Longest text a configuration read returns, in bytes.
const size_t kMaxValue = 1023;
// Where system-file writes go, below the user folder, when the installation is read-only.
const char* const kSystemCopyFolder = "system/";

// An empty folder means not set; the setters store other folders with a trailing slash, so a file
// name can be appended directly.
struct ConfigPaths
{
    std::string sysPath;
    std::string sysFile;
    std::string userPath;
    std::string userFile;
};

std::mutex g_pathsMutex;
ConfigPaths g_paths;

// Returns a copy, so the lock is not held during file access and a folder is never paired with a
// file name from another setter call.
ConfigPaths Paths()
{
    std::lock_guard<std::mutex> guard(g_pathsMutex);
    return g_paths;
}

// Empty stays empty: a slash added here would turn a folder that is not set into the root folder.
std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

std::string Resolved(const std::string& path)
{
    return zelResolvePath(path.c_str()).GetString();
}

// The configuration file of a folder, or "" when the folder is not set.
std::string FileIn(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return std::string();
    return Resolved(folder + name);
}

// The copy of the system file in the user folder, or "" when there is no user folder.
std::string SystemCopy(const ConfigPaths& paths)
{
    if (paths.userPath.empty())
        return std::string();
    return paths.userPath + kSystemCopyFolder + paths.sysFile;
}

// The copy wins as soon as it exists, whatever the installed file holds, because WriteSystem puts
// later changes there.
std::string SystemFileToRead(const ConfigPaths& paths)
{
    const std::string copy = SystemCopy(paths);
    if (!copy.empty() && access(copy.c_str(), F_OK) == 0)
        return copy;
    return FileIn(paths.sysPath, paths.sysFile);
}

// Returns false without a file, section or key, or when the lookup fails, which sends the callers
// to their default.
bool ReadText(const std::string& file, const char* section, const char* key, std::string& value)
{
    if (file.empty() || !section || !key)
        return false;
    if (!IniFile::ReadValue(file, section, key, value))
        return false;
    // Longer text is cut, not refused.
    if (value.size() > kMaxValue)
        value.resize(kMaxValue);
    return true;
}

// A decimal number with an optional sign, taken modulo 2^32, so that every value written with
// "%lu" reads back unchanged and "-1" reads as all bits set.
ZELDWORD ParseDWord(const std::string& text)
{
    // strtoll stops at the first character that does not fit a number, and the cast keeps the low
    // 32 bits: "12abc" gives 12, "abc" gives 0 and "-1" gives 4294967295.
    return static_cast<ZELDWORD>(static_cast<unsigned long long>(strtoll(text.c_str(), nullptr, 10)));
}

std::string FormatDWord(ZELDWORD value)
{
    // The largest 32-bit value, 4294967295, needs ten digits and a terminator.
    char text[16];
    snprintf(text, sizeof(text), "%lu", static_cast<unsigned long>(value));
    return text;
}

void WriteSystem(const char* section, const char* key, const std::string& value)
{
    const ConfigPaths paths = Paths();
    if (paths.sysPath.empty() || !section || !key)
        return;
    const std::string copy = SystemCopy(paths);
    const bool copyExists = !copy.empty() && access(copy.c_str(), F_OK) == 0;
    // Once the copy exists the installed file is not tried, since SystemFileToRead would go on
    // returning the copy and hide the change.
    if (!copyExists && IniFile::WriteValue(FileIn(paths.sysPath, paths.sysFile), section, key, value))
        return;
    // The installation cannot be written: keep the change in the user folder, starting from
    // the installed file so that reads of the copy still see every other setting.
    if (copy.empty() || !MakeFolders(paths.userPath + "system"))
        return;
    // Seeded just once: saving the installed settings again would overwrite changes the copy
    // already holds.
    if (!copyExists)
    {
        IniFile installed;
        if (installed.Load(FileIn(paths.sysPath, paths.sysFile)))
            installed.Save(copy);
    }
    IniFile::WriteValue(copy, section, key, value);
}

// Has no second place to fall back to, and a failed write is not reported to the caller.
void WriteUser(const char* section, const char* key, const std::string& value)
{
    const ConfigPaths paths = Paths();
    if (paths.userPath.empty() || !section || !key)
        return;
    IniFile::WriteValue(FileIn(paths.userPath, paths.userFile), section, key, value);
}

std::string WorkingFolder()
{
    char buffer[PATH_MAX];
    // A failure gives "", which WithSlash keeps empty, so the user path then counts as not set.
    if (!getcwd(buffer, sizeof(buffer)))
        return std::string();
    return buffer;
}

} // namespace

// Takes the folder from the product's registry entry, or the program folder when that is empty:
// "C:\Games" becomes "C:/Games/". The lookups run before the lock is taken, which covers just the
// two assignments.
void zelSetDefaultSysPath(const char* productKeyName, const char* configFileName)
{
    const std::string key = std::string(productKeyName ? productKeyName : "") + "\\";
    std::string folder = zelReadRegString(ZEL_HKEY_LOCAL_MACHINE, key.c_str(), "InstallPath", "").GetString();
    // Installers may have written the folder with Windows separators.
    std::replace(folder.begin(), folder.end(), '\\', '/');
    if (folder.empty())
        folder = zelGetProgramFolder();

    std::lock_guard<std::mutex> guard(g_pathsMutex);
    g_paths.sysPath = WithSlash(folder);
    g_paths.sysFile = configFileName ? configFileName : "";
}

// With home "/home/u" and program folder "Demo" the path becomes "/home/u/Ostrane/Demo/". It is
// stored whether or not the folders could be created.
void zelSetDefaultUserPath(const char* programFolderName, const char* configFileName)
{
    std::string folder;
    const std::string home = ConfigHomeFolder();
    if (home.empty())
    {
        // Without a home the settings live in the working folder itself.
        folder = WithSlash(WorkingFolder());
    }
    else
    {
        folder = home + "/Ostrane/" + (programFolderName ? programFolderName : "");
        MakeFolders(folder);
        folder = WithSlash(folder);
    }

    std::lock_guard<std::mutex> guard(g_pathsMutex);
    g_paths.userPath = folder;
    g_paths.userFile = configFileName ? configFileName : "";
}

// Ends in a slash when set; OpenTraceFile relies on that when it swaps this prefix for the user
// path.
CZelString zelGetSysPath()
{
    return CZelString(Paths().sysPath.c_str());
}

CZelString zelGetUserPath()
{
    return CZelString(Paths().userPath.c_str());
}

// Puts both folders back to not set, so writes are dropped until a setter runs again.
void zelClearConfigPaths()
{
    std::lock_guard<std::mutex> guard(g_pathsMutex);
    g_paths = ConfigPaths();
}

// The default covers a value that cannot be read; text that is present but not a number gives 0
// instead.
ZELDWORD zelReadSysConfigDWord(const char* section, const char* key, ZELDWORD defaultValue)
{
    std::string text;
    if (!ReadText(SystemFileToRead(Paths()), section, key, text))
        return defaultValue;
    return ParseDWord(text);
}

void zelWriteSysConfigDWord(const char* section, const char* key, ZELDWORD value)
{
    WriteSystem(section, key, FormatDWord(value));
}

CZelString zelReadSysConfigString(const char* section, const char* key, const char* defaultText)
{
    std::string text;
    if (!ReadText(SystemFileToRead(Paths()), section, key, text))
        return CZelString(defaultText ? defaultText : "");
    return CZelString(text.c_str());
}

void zelWriteSysConfigString(const char* section, const char* key, const char* value)
{
    // Null is passed on as empty text, not as a request to remove the key.
    WriteSystem(section, key, value ? value : "");
}

// Looks in the user file alone: a missing value gives the default, not the system setting of the
// same name.
ZELDWORD zelReadUserConfigDWord(const char* section, const char* key, ZELDWORD defaultValue)
{
    const ConfigPaths paths = Paths();
    std::string text;
    if (!ReadText(FileIn(paths.userPath, paths.userFile), section, key, text))
        return defaultValue;
    return ParseDWord(text);
}

void zelWriteUserConfigDWord(const char* section, const char* key, ZELDWORD value)
{
    WriteUser(section, key, FormatDWord(value));
}

CZelString zelReadUserConfigString(const char* section, const char* key, const char* defaultText)
{
    const ConfigPaths paths = Paths();
    std::string text;
    if (!ReadText(FileIn(paths.userPath, paths.userFile), section, key, text))
        return CZelString(defaultText ? defaultText : "");
    return CZelString(text.c_str());
}

void zelWriteUserConfigString(const char* section, const char* key, const char* value)
{
    WriteUser(section, key, value ? value : "");
}
