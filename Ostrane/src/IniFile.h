// Reader and writer of INI files with the Windows profile rules, for the configuration files
// and the registry store.
//
// Section and key names match without regard to case (the first section of a name wins, and
// the first key of a name within it). Lines that are not sections or "key=value" lines, and
// comment lines starting with ';', are kept as they are but never match. A write keeps every
// other line, the file's line endings and the spelling of an existing key, and replaces the
// file through a temporary in the same folder, so a failed write leaves the old file whole.
#pragma once

#include <mutex>
#include <string>
#include <vector>

class IniFile
{
public:
    // Reads the file; false (and no lines) when it is missing or unreadable.
    bool Load(const std::string& path);
    // Writes every line to a temporary beside the file, then renames it over the file.
    bool Save(const std::string& path) const;

    // The text after the first '=' of the key's line, untouched; false when there is none.
    bool GetRaw(const std::string& section, const std::string& key, std::string& value) const;
    // Sets the key's line to key=value, adding the key after the section's last entry, or the
    // section at the end, as needed. False (nothing changed) when a name or the value holds a
    // line break, or a name cannot be written back unambiguously.
    bool Set(const std::string& section, const std::string& key, const std::string& value);

    // Blanks and tabs removed at both ends.
    static std::string Trim(const std::string& text);
    // Trims and drops one pair of matching surrounding quotes, as profile reads do.
    static std::string ProfileValue(const std::string& raw);

    // One lock for every read-modify-write of every INI file of the process, so that two
    // threads writing keys of one file do not lose either write.
    static std::mutex& FileLock();

    // The value under section/key in the file, as profile reads see it.
    static bool ReadValue(const std::string& path, const std::string& section, const std::string& key,
                          std::string& value);
    // Loads (or starts) the file, sets the key and saves it; false when nothing was written.
    static bool WriteValue(const std::string& path, const std::string& section, const std::string& key,
                           const std::string& value);

private:
    // Index of the section's header line, or -1.
    long FindSection(const std::string& section) const;
    // Index of the key's line within the section starting after header, or -1.
    long FindKey(long header, const std::string& key) const;

    std::vector<std::string> m_lines;
    bool m_crlf = false;
};
