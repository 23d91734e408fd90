#include "CTxCatalogFile.h"

#include <cctype>
#include <cstring>

#include "ElfVersionNote.h"
#include "FileDigest.h"
#include "UpdateFiles.h"

bool CTxCatalogFile::IsUpToDate(const std::string& installFolder) const
{
    const std::string path = installFolder + Name();
    const int64_t fileSize = GetFileSizeByName(path);
    if (fileSize == -1 || fileSize != size)
        return false;
    const std::string fileVersion = GetFileVersionText(path);
    if (fileVersion.empty() || fileVersion != version)
        return false;
    // An entry the updater could fetch carries a SHA-256, the stronger digest and, with the
    // processor's SHA instructions, the faster to take: it decides alone, while the MD5 text must
    // still be the catalogue's form (32 lower-case hexadecimal digits) for the file to match.
    if (IsWellFormedSha256(sha256))
        return IsWellFormedMd5(md5) && GetFileSHA256(path) == sha256;
    const std::string fileMd5 = GetFileMD5(path);
    return !fileMd5.empty() && fileMd5 == md5;
}

bool CTxCatalogFile::MatchesCopy(const std::string& path) const
{
    const int64_t fileSize = GetFileSizeByName(path);
    if (fileSize == -1 || fileSize != size || GetFileVersionText(path) != version)
        return false;
    const std::string fileMd5 = GetFileMD5(path);
    if (fileMd5.empty() || fileMd5 != md5)
        return false;
    const std::string fileSha = GetFileSHA256(path);
    return IsWellFormedSha256(sha256) && fileSha == sha256;
}

int32_t CTxCatalogFile::ParseSize(const std::string& text)
{
    int64_t value = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        if (value > INT32_MAX)
            return INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

std::string CTxCatalogFile::ToSlashes(std::string path)
{
    for (char& c : path)
    {
        if (c == '\\')
            c = '/';
    }
    return path;
}

namespace
{

// The updater's own folder below the installation: its fetched copies, parked files and journal.
const char* const kUpdaterFolder = "Temp";

// The first component of the entry's place that names something ("." and empty ones do not).
std::string FirstComponent(const std::string& path)
{
    size_t start = 0;
    while (start < path.size())
    {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".")
            return part;
        start = end + 1;
    }
    return std::string();
}

} // namespace

bool CTxCatalogFile::IsSafeName(const std::string& fileName, const std::string& relativePath)
{
    if (fileName.empty())
        return false;
    // The updater's own folder is never part of what it installs: a file there would be swept
    // away by the run's clean-up, or be taken for the updater's own state.
    if (FirstComponent(relativePath + "/" + fileName) == kUpdaterFolder)
        return false;
    for (const std::string* text : {&fileName, &relativePath})
    {
        const std::string& part = *text;
        if (part.empty())
            continue;
        if (part[0] == '/' || part[0] == '\\')
            return false;
        if (part.size() >= 2 && std::isalpha(static_cast<unsigned char>(part[0])) && part[1] == ':')
            return false;
        for (const char c : part)
        {
            if (c == '"' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                return false;
        }
        size_t start = 0;
        while (start <= part.size())
        {
            size_t end = part.find_first_of("/\\", start);
            if (end == std::string::npos)
                end = part.size();
            if (part.compare(start, end - start, "..") == 0 && end - start == 2)
                return false;
            start = end + 1;
        }
    }
    return true;
}

namespace
{

bool IsLowerHex(const std::string& text, size_t digits)
{
    if (text.size() != digits)
        return false;
    for (const char c : text)
    {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

} // namespace

bool CTxCatalogFile::IsWellFormedSha256(const std::string& text)
{
    return IsLowerHex(text, 64);
}

bool CTxCatalogFile::IsWellFormedMd5(const std::string& text)
{
    return IsLowerHex(text, 32);
}
