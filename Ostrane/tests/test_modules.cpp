// Module loading by name, and the process's threads.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <unistd.h>

#include "zelInit.h"
#include "zelModule.h"

namespace
{

// Loads small fixture modules by bare name or path and identifies the file found by calling a
// function it exports. LoadedName runs the whole cycle of load, look up, call and unload, and
// returns a distinct text for each way it can fail, so lookup tests reduce to string comparisons.
// The last test is separate: it checks thread identity between zelInit and zelDestroy.
typedef int (*AnswerProc)();
typedef const char* (*NameProc)();

// The file the module was loaded from, through its own export.
std::string LoadedName(const char* name)
{
    ZELMODULE module = zelLoadModule(name);
    if (!module)
        return "(none)";
    NameProc proc = reinterpret_cast<NameProc>(zelGetProcAddr(module, "FixtureName"));
    // The name is copied into a string before the module is unloaded, because the returned pointer
    // may refer to memory that goes away with the module.
    std::string loaded = proc ? proc() : "(no export)";
    zelUnloadModule(module);
    return loaded;
}

} // namespace

TEST(Modules, BareNamesAreFoundInTheProgramFolderUnderEveryRule)
{
    const struct
    {
        const char* name;
        const char* expected;
    } cases[] = {
        {"zelfixture", "zelfixture"},                                             // name.so
        {"ZelFixture", "zelfixture"},                                             // any case
        {"zelfixture.so", "zelfixture"},                                          // the file name itself
        {"zelfixture.dll", "zelfixture"},                                         // a stored ".dll" stands for ".so"
        {"ZELFIXTURE.DLL", "zelfixture"},      {"zelprefixed", "libzelprefixed"}, // libname.so
        {"zelprefixed.DLL", "libzelprefixed"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoadedName(c.name), c.expected) << c.name;
}

TEST(Modules, PathsAreOpenedAsGivenThenWithSoAppended)
{
    const std::string folder = zelGetProgramFolder();
    ASSERT_FALSE(folder.empty());
    // The trailing slash lets the paths below be built by plain concatenation.
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(LoadedName((folder + "zelfixture.so").c_str()), "zelfixture");
    EXPECT_EQ(LoadedName((folder + "zelfixture").c_str()), "zelfixture");
    EXPECT_EQ(LoadedName((folder + "ZELFIXTURE.so").c_str()), "zelfixture"); // stored case
    EXPECT_EQ(LoadedName((folder + "zelfixture.dll").c_str()), "zelfixture");

    // Relative paths count from the working folder.
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    // The working folder belongs to the whole process, so it is put back at the end. The checks in
    // between use EXPECT, which carries on after a failure and so cannot skip the restoring call.
    ASSERT_EQ(chdir(folder.c_str()), 0);
    EXPECT_EQ(LoadedName("./zelfixture"), "zelfixture");
    EXPECT_EQ(LoadedName(".\\ZelFixture.DLL"), "zelfixture"); // a stored name with a Windows separator
    ASSERT_EQ(chdir(previous), 0);
}

TEST(Modules, ExportsAreFoundByName)
{
    ZELMODULE module = zelLoadModule("zelfixture");
    ASSERT_NE(module, nullptr);
    AnswerProc answer = reinterpret_cast<AnswerProc>(zelGetProcAddr(module, "FixtureAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    // An unknown name, a null name and a null module all answer null, so a caller has one result
    // to test for.
    EXPECT_EQ(zelGetProcAddr(module, "NoSuchExport"), nullptr);
    EXPECT_EQ(zelGetProcAddr(module, nullptr), nullptr);
    EXPECT_EQ(zelGetProcAddr(nullptr, "FixtureAnswer"), nullptr);
    zelUnloadModule(module);
    zelUnloadModule(nullptr);
}

TEST(Modules, MissingModulesGiveNull)
{
    EXPECT_EQ(zelLoadModule("no_such_module_anywhere"), nullptr);
    EXPECT_EQ(zelLoadModule("/no/such/folder/module"), nullptr);
    // An empty or null name is refused like a missing file.
    EXPECT_EQ(zelLoadModule(""), nullptr);
    EXPECT_EQ(zelLoadModule(nullptr), nullptr);
}

TEST(ProcessThreads, MainThreadIsTheOneThatRanInit)
{
    zelInit();
    EXPECT_EQ(zelInMainThread(), 1);
    const ZELDWORD mainId = zelGetCurrentThreadID();
    ZELDWORD otherId = 0;
    // Starts at -1, a value distinct from both answers, so the 0 expected below can only have been
    // written by the other thread.
    int otherInMain = -1;
    std::thread other([&] {
        otherId = zelGetCurrentThreadID();
        otherInMain = zelInMainThread();
    });
    // The thread writes these locals by reference, so they may be read only after the join.
    other.join();
    EXPECT_NE(otherId, mainId);
    EXPECT_EQ(otherInMain, 0);
    zelSetThreadName(mainId, "Main Thread"); // no effect, no failure
    zelDestroy();
}
