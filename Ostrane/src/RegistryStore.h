// The file behind the registry functions, and the folders it and the user settings live in.
#pragma once

#include <string>

// $XDG_CONFIG_HOME, else the home folder's ".config"; without a trailing '/'. Empty when no
// home can be named.
std::string ConfigHomeFolder();

// Creates the folder and every missing folder above it; true when it exists afterwards.
bool MakeFolders(const std::string& folder);

class RegistryStore
{
public:
    // $OSTRANE_REGISTRY, else <config home>/Ostrane/registry.ini, else Ostrane/registry.ini in
    // the working folder.
    static std::string FilePath();

    // The section of a key: the hive's short name and "SOFTWARE\Ostrane\<key name>" without a
    // trailing '\'.
    static std::string Section(int hive, const std::string& keyName);

    enum class Found
    {
        Missing,  // no such value
        Mismatch, // a value of another type or size
        Value,
    };

    // Looks the typed value up; the reads write a missing value back under the same lock.
    static Found ReadDWord(int hive, const std::string& keyName, const std::string& valueName, unsigned& value,
                           unsigned writeBackIfMissing);
    static Found ReadString(int hive, const std::string& keyName, const std::string& valueName, std::string& value,
                            const std::string& writeBackIfMissing);

    static bool WriteDWord(int hive, const std::string& keyName, const std::string& valueName, unsigned value);
    static bool WriteString(int hive, const std::string& keyName, const std::string& valueName,
                            const std::string& value);

    // Longest text value, in bytes, without its terminator.
    static const size_t kMaxText = 1023;
};
