// The process check over /proc.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <string>

#include "ProcessCheck.h"

using namespace editor;

namespace
{
// Checks the process listing against the one program sure to be running, the test itself.
// OwnProgramName() takes the last part of the /proc/self/exe link, or returns an empty string when
// the link cannot be read; the name search stops at once on that.
std::string OwnProgramName()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return std::string();
    // readlink() writes no terminating zero, so the length it returns sets the end of the string.
    const std::string full(path, static_cast<std::size_t>(length));
    return full.substr(full.find_last_of('/') + 1);
}
} // namespace

TEST(ProcessCheck, FindsARunningProgramIgnoringCase)
{
    const std::string own = OwnProgramName();
    ASSERT_FALSE(own.empty());
    std::string upper = own;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    EXPECT_TRUE(IsProcessRunning(own));
    EXPECT_TRUE(IsProcessRunning(upper));
    EXPECT_FALSE(IsProcessRunning(own + "x"));
    EXPECT_FALSE(IsProcessRunning(""));
    EXPECT_FALSE(IsProcessRunning("Scopewell-not-running-here"));
}

TEST(ProcessCheck, ListsThisProcessAndStopsWhenAsked)
{
    bool sawSelf = false;
    int calls = 0;
    EXPECT_TRUE(EnumerateProcesses([&](int pid, const std::string&) {
        ++calls;
        sawSelf = sawSelf || pid == getpid();
        return true;
    }));
    EXPECT_TRUE(sawSelf);
    int stopped = 0;
    EnumerateProcesses([&](int, const std::string&) {
        ++stopped;
        return false;
    });
    // The callback's false ends the walk, so it is called once however many processes there are.
    EXPECT_EQ(1, stopped);
    EXPECT_GE(calls, 1);
}
