// The server console, the configuration file read through it and the remote console ids.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "CVRTConsole.h"
#include "vrtGuard.h"
#include "vrtRuntime.h"
#include "vrtServerInternal.h"

namespace
{

// The process's own console: no user, id 0, every right, output to standard output. Its
// lines may come from several host threads; a plug-in it passes a line to may run another.
std::recursive_mutex g_serverConsoleLock;
CVRTConsole g_serverConsole(nullptr, 0, CVRTString(), nullptr);

std::atomic<uint32_t> g_nextConsoleId{1};

// One configuration line, in the form a text-mode read gives on the system the files come
// from: a carriage return before the line end is part of the line end.
void RunConfigurationLine(char* line)
{
    size_t length = strlen(line);
    if (length >= 2 && line[length - 2] == '\r' && line[length - 1] == '\n')
    {
        line[length - 2] = '\n';
        line[length - 1] = '\0';
    }
    if (line[0] == '#')
        return;
    vrtServerExecuteString(CVRTString(line).GetString(), nullptr);
}

} // namespace

extern "C" {

void vrtServerExecuteString(const char16_t* text, VRTVARIANT* out)
{
    vrtGuardVoid([&] {
        VRTVARIANT command;
        command.SetString(text ? text : u"");
        VRTVARIANT result;
        {
            std::lock_guard<std::recursive_mutex> guard(g_serverConsoleLock);
            result = g_serverConsole.Execute(command);
        }
        if (out)
            *out = result;
    });
}

void vrtLoadConf(const char16_t* path)
{
    FILE* file = path ? vrtOpenFile(path, u"r") : nullptr;
    if (!file)
    {
        const char* message = "(EE) could not open conf file; server is idle\r\n";
        vrtServerLogText(message, strlen(message));
        vrtSetLastError(VRT_ERR_ACCESS_DENIED);
        return;
    }
    // A longer line arrives in pieces of at most 1023 bytes, each a line of its own.
    std::vector<std::string> lines;
    char line[1024];
    while (fgets(line, sizeof(line), file))
        lines.push_back(line);
    fclose(file);
    explicit_bzero(line, sizeof(line));
    // The clear passwords of the "user" lines are hashed first, all at once; the lines then
    // run in order and their users take those hashes.
    std::vector<CVRTString> passwords;
    for (const std::string& text : lines)
    {
        long id = 0, flag = 0;
        char name[129], password[129], zone[513], extra[257];
        if (text.compare(0, 5, "user ") == 0 &&
            sscanf(text.c_str(), "user %ld %128s %128s %512s %ld %256s", &id, name, password, zone, &flag, extra) == 6)
        {
            CVRTString secret(strcmp(password, "null") == 0 ? "" : password);
            // A stored hash is taken as it stands.
            if (!vrtPasswordIsStored(secret.GetString()))
                passwords.push_back(secret);
        }
        explicit_bzero(password, sizeof(password));
    }
    vrtPasswordsPrehash(passwords);
    for (std::string& text : lines)
    {
        std::vector<char> copy(text.begin(), text.end());
        copy.push_back('\0');
        RunConfigurationLine(copy.data());
        explicit_bzero(copy.data(), copy.size());
        explicit_bzero(text.data(), text.size());
    }
    vrtPasswordsForgetPrehashed();
    const char* message = "(II) conf file parsed; server is ready\r\n";
    vrtServerLogText(message, strlen(message));
}

uint32_t vrtNextConsoleID()
{
    return g_nextConsoleId.fetch_add(1);
}

} // extern "C"
