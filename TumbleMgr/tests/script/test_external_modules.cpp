// Script modules: loaded only by base name from the installation's script-library folder, shared
// between users and unloaded with the last one; the core itself is never opened; the active-level
// function's address goes into "GetDominoSet".
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TumbleMgr.h"
#include "TxConsole.h"
#include "TxExternalModule.h"
#include "zelConfig.h"
#include "zelModule.h"

namespace
{

// Console callback that narrows each 16-bit-style unit to a char, so what it stores is exact for
// plain ASCII text. The param must point to the fixture's vector, and other formats are dropped
// before data is read as a string.
void CollectLine(CTxConsole*, const void* data, ETxConMsgFormat format, ETxConMsgType, ETxConMsgPriority, void* param)
{
    if (format != TX_MSGFMT_TEXT)
        return;
    std::string line;
    for (const zelwchar* unit = static_cast<const zelwchar*>(data); *unit != 0; ++unit)
        line.push_back(static_cast<char>(*unit));
    static_cast<std::vector<std::string>*>(param)->push_back(line);
}

bool Loaded(const std::string& path)
{
    // RTLD_NOLOAD only finds a library that is already resident, so the probe cannot load it
    // itself. A hit still adds a reference, which dlclose gives back; otherwise the probe would
    // keep the module loaded and spoil a later check.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr)
        dlclose(handle);
    return handle != nullptr;
}

} // namespace

class ExternalModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The installation is the program's folder, as in the build tree.
        zelSetDefaultSysPath("Software\\Ostrane\\TumbleMgrTests", "tumblemgrtests.ini");
        folder = TxGetScriptLibraryFolder().GetString();
        console = new CTxConsole(CZelString("Modules"), &CollectLine, &lines);
        TumbleMgr_AddConsole(console);
    }

    void TearDown() override
    {
        // The console is unregistered before its reference is dropped. The vector it writes to is
        // a fixture member and is still alive here.
        TumbleMgr_RemoveConsole(console);
        console->Release();
    }

    std::string folder;
    CTxConsole* console = nullptr;
    std::vector<std::string> lines;
};

TEST_F(ExternalModuleTest, TheFolderIsTheInstallationsScriptModules)
{
    EXPECT_EQ(std::string(zelGetProgramFolder()) + "ScriptModules/", folder);
}

TEST_F(ExternalModuleTest, TwoUsersShareOneLoadAndTheLastReleaseUnloadsIt)
{
    const std::string file = folder + "gear.so";
    void* first = LoadExternalModule("%%InstallPath%%\\Scripts\\Gear.dll", "%%InstallPath%%\\Scripts\\Gear.dll");
    ASSERT_NE(nullptr, first);
    // The second path names no module, yet the same handle comes back: a known first argument
    // decides the result and the second is not used.
    EXPECT_EQ(first, LoadExternalModule("%%InstallPath%%\\Scripts\\Gear.dll", "ignored the second time"));
    EXPECT_EQ(first, FindExternalModule("%%InstallPath%%\\Scripts\\Gear.dll"));
    // The lookup compares the name with its case, although the file opened for Gear.dll is
    // gear.so.
    EXPECT_EQ(nullptr, FindExternalModule("%%installpath%%\\scripts\\gear.dll"));
    EXPECT_NE(nullptr, dlsym(first, "CreateGear"));
    // The data item holds the core's active-level function.
    void** slot = static_cast<void**>(dlsym(first, "GetDominoSet"));
    ASSERT_NE(nullptr, slot);
    // dlsym gives the address of the data item, so one dereference yields the function pointer
    // stored in it.
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "TumbleMgr_GetActiveDominoSet"), *slot);

    // Two loads need two releases. The first leaves the file resident, the second unloads it, and
    // a third finds no entry for the handle and gives -1.
    EXPECT_EQ(0, ReleaseExternalModule(first));
    EXPECT_TRUE(Loaded(file));
    EXPECT_EQ(0, ReleaseExternalModule(first));
    EXPECT_FALSE(Loaded(file));
    EXPECT_EQ(nullptr, FindExternalModule("%%InstallPath%%\\Scripts\\Gear.dll"));
    EXPECT_EQ(-1, ReleaseExternalModule(first));
}

TEST_F(ExternalModuleTest, ALaterModuleIsFoundBehindNewerOnes)
{
    void* gear = LoadExternalModule("gear.dll", "gear.dll");
    void* core = LoadExternalModule("tumblemgr.dll", "tumblemgr.dll");
    ASSERT_NE(nullptr, gear);
    ASSERT_NE(nullptr, core);
    // With the core loaded after gear, this call has to get past a newer entry to reach the older
    // one. It is gear's second use, hence the two releases below.
    EXPECT_EQ(gear, LoadExternalModule("gear.dll", "gear.dll"));
    EXPECT_EQ(0, ReleaseExternalModule(gear));
    EXPECT_EQ(0, ReleaseExternalModule(gear));
    EXPECT_EQ(0, ReleaseExternalModule(core));
    EXPECT_EQ(-1, ReleaseExternalModule(reinterpret_cast<void*>(0x1234)));
    EXPECT_EQ(-1, ReleaseExternalModule(nullptr));
}

TEST_F(ExternalModuleTest, TheCoreIsItselfAndNeverOpenedFromData)
{
    // Only the base name counts, without regard to case: the foreign folder is ignored and the
    // handle resolves symbols to the running core's own addresses.
    void* core = LoadExternalModule("tumblemgr.dll", "C:\\Elsewhere\\TumbleMgr.DLL");
    ASSERT_NE(nullptr, core);
    EXPECT_EQ(reinterpret_cast<void*>(&TumbleMgr_GetScriptingModule), dlsym(core, "TumbleMgr_GetScriptingModule"));
    EXPECT_EQ(0, ReleaseExternalModule(core));
    // Releasing the core's handle leaves its symbols resolvable.
    EXPECT_NE(nullptr, dlsym(RTLD_DEFAULT, "TumbleMgr_GetScriptingModule"));
}

TEST_F(ExternalModuleTest, NamesOutsideTheFolderAreRefusedWithALogLine)
{
    const std::string outside = std::string(zelGetProgramFolder()) + "outside.so";
    const std::string names[] = {outside, "../outside.so", "ScriptModules/../outside.dll",
                                 "..",    "missing.dll",   "gear.so/"};
    for (const std::string& name : names)
    {
        // Cleared for each name so that the count of one proves a single line per refusal. The
        // line must begin with the name as it was passed, not a shortened or converted form.
        lines.clear();
        EXPECT_EQ(nullptr, LoadExternalModule(name.c_str(), name.c_str())) << name;
        ASSERT_EQ(1u, lines.size()) << name;
        EXPECT_EQ(0u, lines[0].find("Refused script module '" + name + "'")) << lines[0];
    }
    EXPECT_FALSE(Loaded(outside));
    // A null name or an empty path gives null even when the other argument is usable.
    EXPECT_EQ(nullptr, LoadExternalModule(nullptr, "gear.dll"));
    EXPECT_EQ(nullptr, LoadExternalModule("gear.dll", ""));
}
