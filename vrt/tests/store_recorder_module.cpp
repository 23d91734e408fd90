// A stand-in for the store's plug-in that records every command it is given and answers
// each with success (and 0 rows), so tests can see exactly what the store sends.
#include <mutex>
#include <string>
#include <vector>

#include "vrt.h"

namespace
{

// Execute appends to this list under the lock and RecordedCommand reads it by index. The list
// belongs to the module, not to a plug-in object, so deleting the plug-in keeps the recorded
// commands.
std::mutex g_lock;
std::vector<std::string> g_commands;

class RecorderPlugIn : public CVRTPlugIn
{
public:
    using CVRTPlugIn::CVRTPlugIn;

    VRTVARIANT Execute(uint32_t connection, const char16_t* command) override
    {
        Record(command);
        VRTVARIANT result;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        if (std::u16string(command).rfind(u"mysql_num_rows", 0) == 0)
        {
            result.type = VRT_VT_I8;
            return result;
        }
        result.type = VRT_VT_BOOL;
        result.value.b = true;
        return result;
    }
    // Only the statement text is recorded; the parameter values are dropped.
    VRTVARIANT ExecuteParams(uint32_t connection, const char16_t* statement, const VRTVARIANT*, uint32_t) override
    {
        return Execute(connection, statement);
    }

private:
    static void Record(const char16_t* command)
    {
        std::string text;
        // Keeps the low byte of each unit: ASCII survives, but U+0142 becomes 0x42, "B".
        for (const char16_t* p = command; p && *p; ++p)
            text += static_cast<char>(*p);
        std::lock_guard<std::mutex> guard(g_lock);
        g_commands.push_back(text);
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) const char* RecordedCommand(int index)
{
    std::lock_guard<std::mutex> guard(g_lock);
    // Null past the end lets a caller count up until it stops. The pointer refers into the list,
    // so copy the text before another command is recorded.
    return index >= 0 && index < static_cast<int>(g_commands.size()) ? g_commands[index].c_str() : nullptr;
}

extern "C" __attribute__((visibility("default"))) CVRTPlugIn* VRT_CreatePlugIn(void* handle, uint32_t reserved)
{
    static CVRTPlugIn* s_made = nullptr;
    // A handle equal to the object made last asks for its destruction; any other handle creates a
    // new one.
    if (s_made && handle == s_made)
    {
        delete s_made;
        s_made = nullptr;
        return nullptr;
    }
    s_made = new RecorderPlugIn(handle, reserved);
    return s_made;
}
