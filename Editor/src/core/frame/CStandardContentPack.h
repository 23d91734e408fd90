// The standard content pack the frame keeps while a domino set is open: "std.ats" of the
// installation's "Data" folder, loaded through the core as the game's start-up loads it
// (catalogued and linked), with one linked-file record on that file while it is loaded so that a
// level naming it finds it loaded. The demonstration pack "stddemo.ats" is never read. Without a
// loadable std.ats there is no pack and one line naming the file is logged. Interface thread.
#pragma once

#include <functional>
#include <string>

class CTxMachineTemplateSet;

namespace editor
{

constexpr const char* kStandardPackName = "std.ats";
// The core's load flags of the standard pack: skip a linked file, catalogue the sets.
constexpr unsigned kStandardPackLoadFlags = 0xA;

class CStandardContentPack
{
public:
    CStandardContentPack() = default;
    ~CStandardContentPack() { Unload(); }
    CStandardContentPack(const CStandardContentPack&) = delete;
    CStandardContentPack& operator=(const CStandardContentPack&) = delete;

    // Loads dataFolder/std.ats unless a pack is loaded; the pack, or null (log is told why).
    CTxMachineTemplateSet* Load(const std::string& dataFolder, const std::function<void(const std::string&)>& log);
    // Gives back the record of the file loaded and destroys the pack; nothing when none is loaded.
    void Unload();
    CTxMachineTemplateSet* Get() const { return m_pPack; }
    const std::string& GetLoadedPath() const { return m_Path; }

private:
    CTxMachineTemplateSet* m_pPack = nullptr; // the core's object, destroyed through the core
    std::string m_Path;
};

} // namespace editor
