#include "EditorSaveFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace editor
{
namespace
{
constexpr const char* kTemporaryPattern = ".save-XXXXXX";
constexpr std::size_t kCopyBlock = 64 * 1024;
constexpr mode_t kFileMode = 0644;

std::string ErrorText(int error)
{
    return std::strerror(error);
}

// A temporary file beside target holding the bytes, flushed to the disk; its path, or nothing with
// the reason in failure (no file left).
std::optional<std::string> WriteTemporary(const std::string& target, const void* bytes, std::size_t size,
                                          std::string& failure)
{
    std::string pattern = target + kTemporaryPattern;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0)
    {
        failure = ErrorText(errno);
        return std::nullopt;
    }
    const std::string path(name.data());
    const auto* at = static_cast<const char*>(bytes);
    std::size_t left = size;
    int error = 0;
    while (left > 0 && error == 0)
    {
        const ssize_t written = write(fd, at, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            error = written < 0 ? errno : ENOSPC;
        else
        {
            at += written;
            left -= static_cast<std::size_t>(written);
        }
    }
    if (error == 0 && fchmod(fd, kFileMode) != 0)
        error = errno;
    if (error == 0 && fsync(fd) != 0)
        error = errno;
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
    {
        unlink(path.c_str());
        failure = ErrorText(error);
        return std::nullopt;
    }
    return path;
}

bool ReadWhole(const std::string& path, std::vector<char>& bytes, std::string& failure)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        failure = ErrorText(errno);
        return false;
    }
    char block[kCopyBlock];
    for (;;)
    {
        const ssize_t got = read(fd, block, sizeof(block));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            failure = ErrorText(errno);
            close(fd);
            return false;
        }
        if (got == 0)
            break;
        bytes.insert(bytes.end(), block, block + got);
    }
    close(fd);
    return true;
}

// Puts a temporary file in place of target; false (temporary removed) with the reason.
bool RenameOver(const std::string& temporary, const std::string& target, std::string& failure)
{
    if (std::rename(temporary.c_str(), target.c_str()) == 0)
        return true;
    failure = ErrorText(errno);
    unlink(temporary.c_str());
    return false;
}

// The target's own file given a second name beside it (no copy: the target is only ever
// replaced by a rename, so this file keeps the previous content); false when the file system
// refuses the link.
bool LinkBackup(const std::string& target, const std::string& backup)
{
    std::string pattern = backup + kTemporaryPattern;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return false;
    close(fd);
    const std::string linkName(name.data());
    unlink(linkName.c_str());
    if (link(target.c_str(), linkName.c_str()) != 0)
        return false;
    if (std::rename(linkName.c_str(), backup.c_str()) != 0)
    {
        unlink(linkName.c_str());
        return false;
    }
    return true;
}

// The previous content of target as "<target>.bak", replaced safely in its turn: a second link
// to the target's file, or a synced copy where links are refused.
bool KeepBackup(const std::string& target, std::string& failure)
{
    if (LinkBackup(target, target + kBackupSuffix))
        return true;
    std::vector<char> previous;
    if (!ReadWhole(target, previous, failure))
        return false;
    const std::string backup = target + kBackupSuffix;
    const std::optional<std::string> temporary = WriteTemporary(backup, previous.data(), previous.size(), failure);
    return temporary && RenameOver(*temporary, backup, failure);
}
} // namespace

std::optional<std::string> ReplaceFileSafely(const std::string& path, const void* bytes, std::size_t size)
{
    std::string failure;
    const std::optional<std::string> temporary = WriteTemporary(path, bytes, size, failure);
    if (!temporary)
        return failure;
    struct stat existing
    {};
    const bool exists = stat(path.c_str(), &existing) == 0;
    if (exists && !KeepBackup(path, failure))
    {
        unlink(temporary->c_str());
        return failure;
    }
    if (!RenameOver(*temporary, path, failure))
        return failure;
    return std::nullopt;
}

} // namespace editor
