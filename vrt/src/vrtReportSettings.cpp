#include "vrtReportSettings.h"

#include <mutex>

#include "vrtCrashState.h"
#include "vrtGlobals.h"
#include "vrtGuard.h"

namespace
{

// Hosts set these once at start-up; the mutex only keeps a late setter from tearing a read.
std::mutex g_settingsMutex;
VRTUpdateLaunch g_launch;

} // namespace

VRTUpdateLaunch vrtGetUpdateLaunch()
{
    std::lock_guard<std::mutex> guard(g_settingsMutex);
    return g_launch;
}

extern "C" {

void vrtSetErrRepUpdateApp(const char16_t* program)
{
    vrtGuardVoid([&] {
        CVRTString value(program ? program : u"");
        std::lock_guard<std::mutex> guard(g_settingsMutex);
        g_launch.program = value;
        vrtCrashSetUpdateApp(program);
    });
}

void vrtSetErrorRepAppPath(const char16_t* folder)
{
    vrtGuardVoid([&] {
        CVRTString value(folder ? folder : u"");
        std::lock_guard<std::mutex> guard(g_settingsMutex);
        g_launch.folder = value;
        vrtCrashSetAppFolder(folder);
    });
}

} // extern "C"
