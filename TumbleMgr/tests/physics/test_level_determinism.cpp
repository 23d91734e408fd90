// A replay must show what the player saw: the same level pushed the same way at the same frame
// times runs bit-identically through the level's step (physics, objects, topple states, fall
// times), twice in one process and in a second process started from this one.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "physics_fixture.h"

namespace
{

constexpr const char* kDigestFileVariable = "TX_RUN_DIGEST_FILE";

// FNV-1a over raw bytes: any bit that differs changes it.
class Digest
{
public:
    void Add(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i)
            m_Value = (m_Value ^ bytes[i]) * 1099511628211ull;
    }
    template <class T> void Add(const T& value) { Add(&value, sizeof(value)); }
    unsigned long long Value() const { return m_Value; }

private:
    unsigned long long m_Value = 1469598103934665603ull;
};

class LevelDeterminism : public PhysicsBridge
{
protected:
    // A fresh level of a floor and a bent row of dominoes, pushed at frame 8 and run for 4 s of
    // 80 frames a second; the digest of every frame's matrices and states and of the end.
    unsigned long long Run()
    {
        TearDown();
        SetUp();
        AddFloor();
        for (int i = 0; i < 20; ++i)
            AddDomino(0.4f * static_cast<float>(i % 5), -3.0f * static_cast<float>(i), 0.08f * static_cast<float>(i));
        module->Begin(level);
        level->RememberPreSimulationState();
        level->OnSimulationBegin();
        Digest digest;
        for (int frame = 0; frame < 320; ++frame)
        {
            if (frame == 8)
            {
                auto* first = static_cast<TestDomino*>(level->dominoes[0]);
                level->BeginDominoToppling(first, first->GetForwardDirection());
            }
            level->Action(0.0125f);
            for (ZELDWORD i = 0; i < level->dominoes.GetSize(); ++i)
            {
                digest.Add(level->dominoes[i]->GetMatrix(), 16 * sizeof(float));
                digest.Add(level->dominoes[i]->GetToppleState());
            }
        }
        digest.Add(level->GetElapsedTime());
        digest.Add(level->GetFirstDominoFallTime());
        digest.Add(level->GetMostRecentDominoFallTime());
        digest.Add(level->GetDominoAtRestCount());
        digest.Add(level->GetDominoInMotionCount());
        level->OnSimulationEnd();
        module->End();
        return digest.Value();
    }
};

TEST_F(LevelDeterminism, TheSameRunTwiceInOneProcessIsBitIdentical)
{
    const unsigned long long first = Run();
    const unsigned long long second = Run();
    EXPECT_EQ(first, second);
    // The push made a difference, so the digest is not of a world standing still.
    EXPECT_NE(level->GetFirstDominoFallTime(), 0.0f);
}

// Run by the test below in a second process: writes its digest where it is told to.
TEST_F(LevelDeterminism, WritesItsDigestForAnotherProcess)
{
    const char* path = std::getenv(kDigestFileVariable);
    if (path == nullptr)
        GTEST_SKIP() << "only as the second process of the cross-process test";
    std::ofstream(path) << Run() << "\n";
}

TEST_F(LevelDeterminism, ASecondProcessRunsItBitIdentically)
{
    char path[] = "/tmp/tx_run_digest_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        setenv(kDigestFileVariable, path, 1);
        execl("/proc/self/exe", "/proc/self/exe", "--gtest_filter=LevelDeterminism.WritesItsDigestForAnotherProcess",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    unsigned long long theirs = 0;
    std::ifstream(path) >> theirs;
    std::remove(path);
    EXPECT_EQ(Run(), theirs);
}

} // namespace
