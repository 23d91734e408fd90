/*
 * Turns the program's arguments into options by way of one text. BuildCommandLine joins the
 * arguments with each value in quotes, and ReadOption finds values by those quotes, so the two
 * must keep the same format. UsageText shows such a text back to the user.
 */
#include "ReporterOptions.h"

#include <cstdlib>

namespace errrp
{

namespace
{

// Leading decimal digits; 0 when there are none. Saturates instead of wrapping.
uint64_t LeadingNumber(const std::string& text)
{
    uint64_t value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            break;
        // The margin of 9 covers the largest digit, so the sum cannot wrap.
        value = value > (UINT64_MAX - 9) / 10 ? UINT64_MAX : value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value;
}

} // namespace

std::string BuildCommandLine(int argc, const char* const* argv)
{
    std::string text;
    // Arguments come in pairs after the program name: -port 7777 becomes -port "7777". A last name
    // without a value is added without quotes.
    for (int i = 1; i < argc; i += 2)
    {
        if (!text.empty())
            text += ' ';
        text += argv[i] ? argv[i] : "";
        if (i + 1 < argc)
        {
            text += " \"";
            text += argv[i + 1] ? argv[i + 1] : "";
            text += '"';
        }
    }
    return text;
}

std::string ReadOption(const std::string& commandLine, const std::string& name)
{
    size_t option = commandLine.find("-" + name);
    if (option == std::string::npos)
        return {};
    // The search starts after the name. An option lacking either quote reads as empty, the same as
    // a missing one.
    size_t open = commandLine.find('"', option + 1 + name.size());
    if (open == std::string::npos)
        return {};
    size_t close = commandLine.find('"', open + 1);
    if (close == std::string::npos)
        return {};
    return commandLine.substr(open + 1, close - open - 1);
}

bool ReporterOptions::IsComplete() const
{
    // The method and the update program may be absent; the port needs only some text.
    return !dumpPath.empty() && !zone.empty() && !address.empty() && !portText.empty();
}

ReporterOptions ReadReporterOptions(const std::string& commandLine)
{
    ReporterOptions options;
    options.dumpPath = ReadOption(commandLine, "dump");
    options.zone = ReadOption(commandLine, "zone");
    options.address = ReadOption(commandLine, "addr");
    options.portText = ReadOption(commandLine, "port");
    options.updateApp = ReadOption(commandLine, "updateapp");
    // A missing or non-numeric method gives 0, the VRT server method.
    options.method = atoi(ReadOption(commandLine, "method").c_str());
    uint64_t port = LeadingNumber(options.portText);
    // Out of range becomes 0: 70000 would otherwise wrap to 4464.
    options.port = port <= 0xFFFF ? static_cast<uint16_t>(port) : 0;
    return options;
}

std::string UsageText(const std::string& commandLine)
{
    return "Unrecognized command string: '" + commandLine +
           "'\n\n"
           "Usage: vrterrrp -zone <zone> -addr <address> -port <port> -dump <path> -method <method> "
           "-updateapp <app>\n"
           "\n"
           "zone: The Fully Qualified Game Name of the VRT zone\n"
           "address: The Internet address of the VRT server\n"
           "port: The connection port of the VRT server\n"
           "dump: The absolute path and filename of the dump file\n"
           "method: The way we communicate with the server. 0 for\n"
           "   VRT servers, 1 for web servers for PHP-based reporting\n"
           "updateapp: The application that checks for product updates";
}

} // namespace errrp
