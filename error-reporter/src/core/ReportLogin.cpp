/*
 * Takes the login from a pipe as two texts, each a four-byte little-endian count followed by that
 * many 16-bit units. A failed read leaves that text, and the one after it, as it was created.
 */
#include "ReportLogin.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace errrp
{

namespace
{

constexpr uint32_t kMaxUnits = 1024;

bool ReadExactly(int fd, void* to, size_t count)
{
    char* p = static_cast<char*>(to);
    while (count)
    {
        ssize_t got = read(fd, p, count);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        count -= static_cast<size_t>(got);
    }
    return true;
}

bool ReadText(int fd, std::u16string& text)
{
    uint8_t head[4];
    if (!ReadExactly(fd, head, sizeof(head)))
        return false;
    uint32_t count = head[0] | head[1] << 8 | head[2] << 16 | static_cast<uint32_t>(head[3]) << 24;
    // Checked before the read, because the buffer below holds no more than kMaxUnits units.
    if (count > kMaxUnits)
        return false;
    uint8_t units[2 * kMaxUnits];
    if (!ReadExactly(fd, units, 2 * count))
        return false;
    text.clear();
    for (uint32_t i = 0; i < count; ++i)
        text += static_cast<char16_t>(units[2 * i] | units[2 * i + 1] << 8);
    return true;
}

} // namespace

ReportLogin ReadReportLogin(int fd)
{
    ReportLogin login;
    struct stat info;
    // Other kinds of input, such as a terminal, are refused, so the read does not wait for a user.
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode))
        return login;
    if (ReadText(fd, login.name))
        ReadText(fd, login.password);
    return login;
}

} // namespace errrp
