// The reporter's command line. The crash handler starts the reporter with option words and
// values as separate arguments; the reporter joins them into one text (each value in double
// quotes) and reads every option from that text, so a value is whatever stands between the
// two double quotes after the option's first occurrence.
#pragma once

#include <cstdint>
#include <string>

namespace errrp
{

// "-dump "a" -method "0" ...": arguments 1.. taken in pairs, the second of each pair quoted.
std::string BuildCommandLine(int argc, const char* const* argv);

// The text between the first and second double quote after the first "-" + name; empty when
// the option, its opening or its closing quote is missing.
std::string ReadOption(const std::string& commandLine, const std::string& name);

struct ReporterOptions
{
    std::string dumpPath;
    int method = 0; // 0 network services server, 1 web form post
    std::string zone;
    std::string address; // method 1: host, "/", path
    std::string portText;
    uint16_t port = 0;     // 0 when the text is not a port number
    std::string updateApp; // may be empty

    // Dump, zone, address and port must all be given.
    bool IsComplete() const;
};

ReporterOptions ReadReporterOptions(const std::string& commandLine);

// The usage message shown for an incomplete command line.
std::string UsageText(const std::string& commandLine);

} // namespace errrp
