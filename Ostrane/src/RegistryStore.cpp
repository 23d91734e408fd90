/*
 * Keeps typed values as text in an INI file, with the type as a prefix of each value. Each public
 * read or write builds its section name, takes the process-wide INI lock, then loads the whole
 * file afresh, so no state is cached between calls. Reads check prefix and size before they touch
 * the caller's variable, and store the caller's default when the value is missing. Writes create
 * the folders first and then go through load, set and save. The lock is not recursive, so the
 * helpers that work under it must not take it again.
 */
#include "RegistryStore.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "IniFile.h"

namespace
{

// The type is matched without regard to case on reading; 255 is stored as "dword:000000ff" and the
// text abc as "sz:abc".
const char* const kDWordPrefix = "dword:";
const char* const kStringPrefix = "sz:";

// An unset or empty HOME falls back to the user's entry in the account database; the result is
// empty when that fails too.
std::string HomeFolder()
{
    const char* home = getenv("HOME");
    if (home && *home)
        return home;
    passwd entry;
    passwd* result = nullptr;
    // The entry's strings live in this buffer, so the folder is copied into the returned string
    // before the buffer goes.
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &result) == 0 && result && result->pw_dir &&
        *result->pw_dir)
        return result->pw_dir;
    return std::string();
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t n = strlen(prefix);
    return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

// The stored data of a value line, after the blanks before its type.
std::string StoredData(const std::string& raw)
{
    const size_t first = raw.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : raw.substr(first);
}

// "a/b" gives "a"; both "b" and "/b" give an empty string, which callers take as no folder to
// create.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Loads, changes one value and saves the store; the caller holds the file lock.
bool WriteLocked(const std::string& section, const std::string& valueName, const std::string& data)
{
    const std::string path = RegistryStore::FilePath();
    const std::string folder = FolderOf(path);
    if (!folder.empty() && !MakeFolders(folder))
        return false;
    IniFile file;
    // A missing file starts an empty store, but one that exists and cannot be loaded stops the
    // write. Otherwise the save would replace it with a file holding only this value.
    if (!file.Load(path) && access(path.c_str(), F_OK) == 0)
        return false;
    return file.Set(section, valueName, data) && file.Save(path);
}

// Leaves data unchanged when the file or the value is missing, and does not tell the two cases
// apart.
bool LookUpLocked(const std::string& section, const std::string& valueName, std::string& data)
{
    IniFile file;
    std::string raw;
    if (!file.Load(RegistryStore::FilePath()) || !file.GetRaw(section, valueName, raw))
        return false;
    data = StoredData(raw);
    return true;
}

std::string DWordData(unsigned value)
{
    char text[32];
    snprintf(text, sizeof(text), "%s%08x", kDWordPrefix, value);
    return text;
}

} // namespace

std::string ConfigHomeFolder()
{
    const char* xdg = getenv("XDG_CONFIG_HOME");
    // Relative values are invalid by the XDG rules and ignored.
    if (xdg && xdg[0] == '/')
    {
        std::string folder = xdg;
        // Stops at one character so that the root "/" survives; "/cfg//" becomes "/cfg".
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        return folder;
    }
    const std::string home = HomeFolder();
    if (home.empty())
        return std::string();
    return (home.back() == '/' ? home : home + "/") + ".config";
}

// Works from the top down by recursion: for "/a/b/c" the calls reach "/a", whose parent is empty,
// and the folders are then made on the way back.
bool MakeFolders(const std::string& folder)
{
    if (folder.empty())
        return false;
    struct stat st;
    // Something that exists but is not a folder counts as failure.
    if (stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const std::string parent = FolderOf(folder);
    if (!parent.empty() && parent != folder && !MakeFolders(parent))
        return false;
    // EEXIST counts as success because another process may create the folder between the stat and
    // this call.
    return mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST;
}

std::string RegistryStore::FilePath()
{
    const char* path = getenv("OSTRANE_REGISTRY");
    if (path && *path)
        return path;
    const std::string home = ConfigHomeFolder();
    if (home.empty())
        return "Ostrane/registry.ini";
    return home + "/Ostrane/registry.ini";
}

// Hive 1 with "Tumblix\" gives "HKCU\SOFTWARE\Ostrane\Tumblix"; every hive number other than 1
// selects HKLM.
std::string RegistryStore::Section(int hive, const std::string& keyName)
{
    std::string key = keyName;
    // "Tumblix\" and "Tumblix" name the same key.
    while (!key.empty() && (key.back() == '\\' || key.back() == '/'))
        key.pop_back();
    const char* hiveName = hive == 1 ? "HKCU" : "HKLM";
    return std::string(hiveName) + "\\SOFTWARE\\Ostrane\\" + key;
}

// Sets value only when it returns Found::Value; on Missing the caller has to apply its own
// default.
RegistryStore::Found RegistryStore::ReadDWord(int hive, const std::string& keyName, const std::string& valueName,
                                              unsigned& value, unsigned writeBackIfMissing)
{
    const std::string section = Section(hive, keyName);
    std::lock_guard<std::mutex> guard(IniFile::FileLock());
    std::string data;
    if (!LookUpLocked(section, valueName, data))
    {
        // The result is ignored: the value was missing whether or not the default could be stored.
        WriteLocked(section, valueName, DWordData(writeBackIfMissing));
        return Found::Missing;
    }
    // Exactly four bytes: eight hexadecimal digits after the type.
    std::string digits = IniFile::Trim(data.substr(data.size() < 6 ? data.size() : 6));
    // "dword:ff" is a mismatch because it has two digits, while "dword:000000ff" gives 255. The
    // digit test also keeps out signs and an "0x", which strtoul would accept.
    if (!StartsWithNoCase(data, kDWordPrefix) || digits.size() != 8 ||
        digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return Found::Mismatch;
    value = static_cast<unsigned>(strtoul(digits.c_str(), nullptr, 16));
    return Found::Value;
}

RegistryStore::Found RegistryStore::ReadString(int hive, const std::string& keyName, const std::string& valueName,
                                               std::string& value, const std::string& writeBackIfMissing)
{
    const std::string section = Section(hive, keyName);
    std::lock_guard<std::mutex> guard(IniFile::FileLock());
    std::string data;
    if (!LookUpLocked(section, valueName, data))
    {
        // A default longer than the limit is not stored, since later reads would report it as a
        // mismatch.
        if (writeBackIfMissing.size() <= kMaxText)
            WriteLocked(section, valueName, kStringPrefix + writeBackIfMissing);
        return Found::Missing;
    }
    if (!StartsWithNoCase(data, kStringPrefix))
        return Found::Mismatch;
    // Only blanks before the type were dropped, so blanks after "sz:" belong to the text.
    std::string text = data.substr(strlen(kStringPrefix));
    if (text.size() > kMaxText)
        return Found::Mismatch;
    value = text;
    return Found::Value;
}

bool RegistryStore::WriteDWord(int hive, const std::string& keyName, const std::string& valueName, unsigned value)
{
    const std::string section = Section(hive, keyName);
    std::lock_guard<std::mutex> guard(IniFile::FileLock());
    return WriteLocked(section, valueName, DWordData(value));
}

bool RegistryStore::WriteString(int hive, const std::string& keyName, const std::string& valueName,
                                const std::string& value)
{
    // Refused before the lock is taken, so the file is not touched.
    if (value.size() > kMaxText)
        return false;
    const std::string section = Section(hive, keyName);
    std::lock_guard<std::mutex> guard(IniFile::FileLock());
    return WriteLocked(section, valueName, kStringPrefix + value);
}
