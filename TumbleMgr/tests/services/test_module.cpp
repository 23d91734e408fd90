// tumblemgr.so loaded by name, as the game loads its core: the exports are found and work on the
// same registry as the linked library.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "TumbleMgr.h"
#include "zelModule.h"

// Loads the module by path, resolves four exports and runs one console through them, counting
// through both the export and the linked function to show that they share a registry.
TEST(TumbleMgrModule, LoadsByNameAndExportsTheConsoleRegistry)
{
    const char* stage = std::getenv("ZEL_STAGE_DIR");
    // Stops here on null, as building a std::string from a null pointer is undefined.
    ASSERT_NE(nullptr, stage) << "run through ctest, which sets ZEL_STAGE_DIR";
    ZELMODULE module = zelLoadModule((std::string(stage) + "/tumblemgr").c_str());
    ASSERT_NE(nullptr, module);
    auto add = reinterpret_cast<void (*)(CTxConsole*)>(zelGetProcAddr(module, "TumbleMgr_AddConsole"));
    auto remove = reinterpret_cast<void (*)(CTxConsole*)>(zelGetProcAddr(module, "TumbleMgr_RemoveConsole"));
    auto count = reinterpret_cast<ZELDWORD (*)()>(zelGetProcAddr(module, "TumbleMgr_GetConsoleCount"));
    auto destroy = reinterpret_cast<void (*)()>(zelGetProcAddr(module, "TumbleMgr_Destroy"));
    ASSERT_NE(nullptr, add);
    ASSERT_NE(nullptr, remove);
    ASSERT_NE(nullptr, count);
    ASSERT_NE(nullptr, destroy);

    auto* console = new CTxConsole("Game", nullptr, nullptr);
    add(console);
    EXPECT_EQ(1u, TumbleMgr_GetConsoleCount());
    EXPECT_EQ(1u, count());
    remove(console);
    EXPECT_EQ(0u, count());
    console->Release();
    // Called before the unload, because the pointer leads into the module's code.
    destroy();
    zelUnloadModule(module);
}
