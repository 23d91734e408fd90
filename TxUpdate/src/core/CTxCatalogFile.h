// One entry of the update catalogue: a file of the installation and what its current version
// looks like.
#pragma once

#include <cstdint>
#include <string>

struct CTxCatalogFile
{
    std::string fileName;     // "filename"
    std::string relativePath; // "relativepath": empty, or a folder ending in '/'
    std::string date;         // "date": kept, not used
    std::string version;      // "version": "a.b.c.d"
    std::string md5;          // "md5": 32 lower-case hexadecimal digits
    std::string sha256;       // "sha256": 64 lower-case hexadecimal digits
    int32_t size = 0;         // "size"
    std::string localPath;    // the fetched, verified copy; empty until fetched
    // The name in the store when it differs from Name() (the updater's own file, installed under
    // the program's own spelling whatever case the catalogue uses).
    std::string storeName;

    // Relative path + file name: the file's place below the installation folder.
    std::string Name() const { return relativePath + fileName; }

    // The tests run in order and the first that fails makes the file out of date: the file can
    // be read, its size equals the entry's (a wrong size is never hashed), its version text
    // equals the entry's, and its digest equals the entry's: the SHA-256 when the entry gives a
    // well-formed one (its MD5 text must then be well-formed too), the MD5 otherwise.
    bool IsUpToDate(const std::string& installFolder) const;

    // True when the file has the entry's size, version, MD5 and SHA-256.
    bool MatchesCopy(const std::string& path) const;

    // "size" text read as a decimal up to the first non-digit; no digits give 0. Values beyond
    // the 32-bit range stop growing at its top.
    static int32_t ParseSize(const std::string& text);

    // '\' in a catalogue path becomes '/'.
    static std::string ToSlashes(std::string path);

    // False for names the installation must never take: empty file names, absolute paths (a
    // drive letter or a leading '/' or '\'), a ".." component, a double quote or a control
    // character, or a place inside the updater's own folder "Temp" (the first component of the
    // path, exactly so spelt, the folder itself included). Every accepted entry resolves to a path inside the installation folder: the
    // install reaches it one component at a time without following links (ConfinedFolder.h).
    static bool IsSafeName(const std::string& fileName, const std::string& relativePath);

    // True for exactly 64 lower-case hexadecimal digits.
    static bool IsWellFormedSha256(const std::string& text);
    // True for exactly 32 lower-case hexadecimal digits.
    static bool IsWellFormedMd5(const std::string& text);
};
