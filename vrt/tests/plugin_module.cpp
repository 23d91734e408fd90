// A server plug-in module for the plug-in host's tests, built in several kinds from one
// source: PLUGIN_TAG names it, PLUGIN_BARE leaves out the creation function, PLUGIN_REFUSE
// makes it refuse. It reports what happens to it through "ServerTestPluginEvent", and hands
// each command line to "ServerTestPluginExecute" before answering it, when the test program
// exports them.
#include <dlfcn.h>

#include <string>

#include "CVRTPlugIn.h"
#include "vrtServer.h"

namespace
{

typedef void (*EventSink)(const char* text);
typedef void (*ExecuteHook)(const char16_t* command);

void Report(const std::string& text)
{
    EventSink sink = reinterpret_cast<EventSink>(dlsym(RTLD_DEFAULT, "ServerTestPluginEvent"));
    if (sink)
        sink(text.c_str());
}

class TestPlugIn : public CVRTPlugIn
{
public:
    explicit TestPlugIn(void* module) : CVRTPlugIn(module, 0) {}

    // The hook may keep the line here, as a plug-in busy with slow work would; the answer
    // comes from this object and this module's code afterwards.
    VRTVARIANT Execute(uint32_t connection, const char16_t* command) override
    {
        if (ExecuteHook hook = reinterpret_cast<ExecuteHook>(dlsym(RTLD_DEFAULT, "ServerTestPluginExecute")))
            hook(command);
        return CVRTPlugIn::Execute(connection, command);
    }
};

// Runs when the system unloads the module.
__attribute__((destructor)) void Unloaded()
{
    Report(std::string("unloaded ") + PLUGIN_TAG);
}

} // namespace

#ifndef PLUGIN_BARE
extern "C" __attribute__((visibility("default"))) CVRTPlugIn* VRT_CreatePlugIn(void* handle, uint32_t reserved)
{
#ifdef PLUGIN_REFUSE
    Report(std::string("refused ") + PLUGIN_TAG);
    return nullptr;
#else
    // The host hands back a plug-in this module made when it is about to unload it.
    static CVRTPlugIn* s_made = nullptr;
    if (s_made && handle == s_made)
    {
        // Tells whether the host still had its listeners when it unloaded the plug-in.
        bool listening = vrtServerGetListener(VRT_PROTOCOL_TCP, 0) != nullptr;
        Report(std::string("destroyed ") + PLUGIN_TAG + (listening ? " while listening" : ""));
        delete s_made;
        s_made = nullptr;
        return nullptr;
    }
    Report(std::string("created ") + PLUGIN_TAG);
    s_made = new TestPlugIn(handle);
    return s_made;
#endif
}
#endif
