// Stands in for the error reporter in the crash tests: appends what it was started with (its
// folder, arguments and the login read from standard input) to "reporter.log" in its
// current folder, as one write.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

extern char** environ;

namespace
{

bool ReadExactly(void* to, size_t count)
{
    char* p = static_cast<char*>(to);
    while (count)
    {
        ssize_t got = read(STDIN_FILENO, p, count);
        if (got <= 0)
            return false;
        p += got;
        count -= static_cast<size_t>(got);
    }
    return true;
}

// A little-endian u32 count of UTF-16 units, then the units.
std::string ReadText()
{
    uint8_t head[4];
    if (!ReadExactly(head, 4))
        return "<missing>";
    uint32_t count = head[0] | head[1] << 8 | head[2] << 16 | uint32_t(head[3]) << 24;
    std::string text;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint8_t unit[2];
        if (!ReadExactly(unit, 2))
            return "<short>";
        text += static_cast<char>(unit[0]);
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    char folder[4096] = {};
    if (!getcwd(folder, sizeof(folder) - 1))
        folder[0] = 0;
    std::string out = std::string("folder=") + folder + "\n";
    for (int i = 1; i < argc; ++i)
        out += std::string("arg=") + argv[i] + "\n";
    out += "login=" + ReadText() + "\n";
    out += "password=" + ReadText() + "\n";
    bool inEnvironment = false;
    for (char** e = environ; *e; ++e)
        inEnvironment = inEnvironment || strstr(*e, "s3cret") != nullptr;
    out += std::string("password-in-environment=") + (inEnvironment ? "yes" : "no") + "\n";
    out += "end\n";
    int fd = open("reporter.log", O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0)
        return 1;
    ssize_t written = write(fd, out.data(), out.size());
    close(fd);
    return written == static_cast<ssize_t>(out.size()) ? 0 : 1;
}
