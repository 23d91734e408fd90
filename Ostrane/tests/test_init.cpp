// Library start-up and teardown, and the profile table whose life they bound.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "test_support.h"
#include "wait_support.h"
#include "zelConfig.h"
#include "zelException.h"
#include "zelInit.h"
#include "zelMath.h"
#include "zelMemory.h"
#include "zelModule.h"
#include "zelProfile.h"
#include "zelProfileHook.h"
#include "zelRegistry.h"
#include "zelTime.h"

namespace fs = std::filesystem;

namespace
{

// Checks that start-up and teardown bound the life of the library's shared state: the profile
// table, the memory manager, the last exception, the default paths and the elapsed time. A profile
// hook measures from its construction to its destruction and books the time under its name, where
// zelGetProfile finds it. The derived profile class opens UpdateMetrics so that fixed times can be
// fed in without a clock. Fixture tests that tear the library down midway start it again, because
// the fixture's own teardown still follows.
class CTestProfile : public CZelProfile
{
public:
    using CZelProfile::CZelProfile;
    using CZelProfile::UpdateMetrics;
};

// Every test starts from a library that was started and ends with it torn down.
class Library : public ::testing::Test
{
protected:
    void SetUp() override { zelInit(); }
    void TearDown() override { zelDestroy(); }
};

} // namespace

TEST(Profile, Metrics)
{
    auto* fresh = new CTestProfile("Fresh");
    EXPECT_EQ(fresh->GetTotalCalls(), 0u);
    // The minimum starts at the largest 32-bit value, so that the first duration, here 15 - 10 =
    // 5, becomes the minimum.
    EXPECT_EQ(fresh->GetMinTime(), 4294967295u);
    EXPECT_EQ(fresh->GetMaxTime(), 0u);
    EXPECT_STREQ(fresh->GetName(), "Fresh");

    fresh->UpdateMetrics(10, 15);
    EXPECT_EQ(fresh->GetTotalCalls(), 1u);
    EXPECT_EQ(fresh->GetTotalTime(), 5u);
    EXPECT_EQ(fresh->GetMinTime(), 5u);
    EXPECT_EQ(fresh->GetMaxTime(), 5u);

    // Durations 2 and 9 join the 5: total 16, minimum 2, maximum 9.
    fresh->UpdateMetrics(100, 102);
    fresh->UpdateMetrics(0, 9);
    EXPECT_EQ(fresh->GetTotalCalls(), 3u);
    EXPECT_EQ(fresh->GetTotalTime(), 16u);
    EXPECT_EQ(fresh->GetMinTime(), 2u);
    EXPECT_EQ(fresh->GetMaxTime(), 9u);
    fresh->Release();
}

TEST_F(Library, HooksShareProfilesByName)
{
    EXPECT_EQ(zelGetProfile("Frame"), nullptr);
    // A hook books its call when it ends, so this one counts at once; with the scoped one below,
    // Frame reaches 2 calls.
    delete new CZelProfileHook("Frame");
    {
        CZelProfileHook hook("Frame");
        CZelProfileHook other("Physics");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    CZelProfile* frame = zelGetProfile("Frame");
    CZelProfile* physics = zelGetProfile("Physics");
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(physics, nullptr);
    EXPECT_NE(frame, physics);
    EXPECT_EQ(frame->GetTotalCalls(), 2u);
    EXPECT_EQ(physics->GetTotalCalls(), 1u);
    // Set below the 20 ms slept, which leaves room for clock rounding.
    EXPECT_GE(frame->GetMaxTime(), 15u);
    EXPECT_LE(frame->GetMinTime(), frame->GetMaxTime());
    EXPECT_EQ(frame->GetRefCount(), 1);
    // The table's root entry under the empty name holds no profile.
    EXPECT_EQ(zelGetProfile(""), nullptr);
}

TEST_F(Library, TeardownReleasesEveryProfileAndStartUpBeginsEmpty)
{
    delete new CZelProfileHook("Load");
    CZelProfile* load = zelGetProfile("Load");
    ASSERT_NE(load, nullptr);
    // The extra reference keeps the profile readable after teardown, which drops only the table's
    // own: 2 becomes 1.
    load->AddRef();
    EXPECT_EQ(load->GetRefCount(), 2);
    zelDestroy();
    EXPECT_EQ(load->GetRefCount(), 1);
    EXPECT_EQ(zelGetProfile("Load"), nullptr);
    load->Release();

    // A hook that ends between teardown and start-up makes a table; start-up empties it.
    delete new CZelProfileHook("Load");
    ASSERT_NE(zelGetProfile("Load"), nullptr);
    zelInit();
    EXPECT_EQ(zelGetProfile("Load"), nullptr);
}

TEST_F(Library, StartUpState)
{
    zelDestroy();
    // If the count still ran from the first start-up, it would include these 300 ms and could
    // exceed the bound below.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Counted from this start-up, not the first: no more than the steady clock saw pass since.
    const auto beforeInit = std::chrono::steady_clock::now();
    zelInit();
    EXPECT_LE(zelGetTimeElapsed(), static_cast<std::uint64_t>(MillisecondsAtMostSince(beforeInit)));
    EXPECT_EQ(zelInMainThread(), 1);
    // The value -1 is neither answer, and join makes the thread's write visible before it is read.
    int otherIsMain = -1;
    std::thread([&] { otherIsMain = zelInMainThread(); }).join();
    EXPECT_EQ(otherIsMain, 0);
    EXPECT_NE(zelGetMemManager(), nullptr);
    EXPECT_NE(zelGetLastException(), nullptr);
    EXPECT_NEAR(InvSqrt(16.0f), 0.25f, 1e-6f);
}

TEST(LibraryTeardown, ForgetsPathsManagerAndException)
{
    const ScopedTempFolder temp("zelinit");
    const fs::path& folder = temp.Path();
    // Set before the start-up and the registry write below; the change holds for the whole
    // process, not just for this test.
    setenv("OSTRANE_REGISTRY", (folder / "registry.ini").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);

    zelInit();
    zelWriteRegString(ZEL_HKEY_LOCAL_MACHINE, "InitTest", "InstallPath", folder.c_str());
    zelSetDefaultSysPath("InitTest", "init.ini");
    zelSetDefaultUserPath("InitTest", "init.ini");
    // Without these checks the empty paths after teardown would prove nothing, as the paths might
    // never have been set.
    ASSERT_FALSE(zelGetSysPath().IsEmpty());
    ASSERT_FALSE(zelGetUserPath().IsEmpty());
    zelDestroy();

    EXPECT_TRUE(zelGetSysPath().IsEmpty());
    EXPECT_TRUE(zelGetUserPath().IsEmpty());
    EXPECT_EQ(zelGetMemManager(), nullptr);
    EXPECT_EQ(zelGetLastException(), nullptr);
    // The helpers rebuild what they need on demand.
    EXPECT_NEAR(InvSqrt(4.0f), 0.5f, 1e-6f);

    // A later start-up begins afresh.
    zelInit();
    EXPECT_NE(zelGetMemManager(), nullptr);
    EXPECT_LT(zelGetTimeElapsed(), 100u);
    zelDestroy();
}
