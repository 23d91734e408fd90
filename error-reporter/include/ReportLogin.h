// The report server's login, handed over by the crash handler on the reporter's standard
// input (a pipe): for the name, then the password, a little-endian u32 count of UTF-16 units
// (at most 1024) followed by the units, little-endian. It is never read from the command line
// or the environment.
#pragma once

#include <string>

namespace errrp
{

struct ReportLogin
{
    std::u16string name;
    std::u16string password;
};

// Reads the hand-over from fd when fd is a pipe; anything else (a terminal, a file, nothing
// handed over) gives an empty name and password. A count above the limit ends the reading
// with what was read so far.
ReportLogin ReadReportLogin(int fd);

} // namespace errrp
