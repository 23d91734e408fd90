// A stored level solution is replayed and checked later, so the same scene built
// the same way and stepped the same number of times must give bit-identical
// placements: in a second world of the same process (whose memory is laid out
// differently) and in another process.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "WorldFixture.h"

extern char** environ;

namespace newton_test {
namespace {

constexpr const char* kOutputVariable = "NEWTON_DETERMINISM_OUTPUT";
constexpr int kCount = 24;
constexpr int kSteps = 300;
constexpr dFloat kHeight = 5.01f;
// FNV-1a of the chain's final state bytes, as this layer and the Bullet build it links produced
// them when the test was written. A change here changes stored replays' results: when it is
// meant, say so in the change and store the new value the failure prints. Last stored when a
// settled body began to count as moving again only past twice the sleeping speeds, so toppled
// dominoes leaning on each other fall asleep instead of waking each other (earlier: the same
// contacts made and solved in another order by the broadphase and the one-part pair).
constexpr std::uint64_t kExpectedStateHash = 0xdfaf795293252b28ull;

class DominoDeterminismTest : public WorldFixture {
protected:
    // A row of dominoes that bends halfway, asleep as the game starts them, the
    // first one pushed; every placement and sleeping state after kSteps steps.
    std::vector<dFloat> runChain()
    {
        int group = makeDominoMaterial();
        NewtonBodySetMaterialGroupID(makeFloor(0, 200), group);
        std::vector<NewtonBody*> dominoes;
        dFloat x = 0, z = 0, heading = 0;
        for (int i = 0; i < kCount; ++i) {
            if (i >= kCount / 2) heading += 0.12f;
            const dFloat c = std::cos(heading), s = std::sin(heading);
            // Local z (the thickness) along the heading.
            Matrix m = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, x, kHeight / 2, z, 1};
            NewtonBody* d = makeBox(2.51f, kHeight, 1, m, 0.8f);
            NewtonBodySetMassMatrix(d, 0.8f, 2.51f, 5.01f, 1.0f);
            NewtonBodySetMaterialGroupID(d, group);
            NewtonWorldFreezeBody(world, d);
            dominoes.push_back(d);
            x += 3 * s;
            z += 3 * c;
        }
        const dFloat push[3] = {0, 0, 70};
        const dFloat at[3] = {0, kHeight / 2 + 1.67f, 0};
        NewtonAddBodyImpulse(dominoes[0], push, at);
        step(kSteps);

        std::vector<dFloat> state;
        for (NewtonBody* d : dominoes) {
            Matrix m = matrixOf(d);
            state.insert(state.end(), m.begin(), m.end());
            state.push_back(dFloat(NewtonBodyGetSleepingState(d)));
        }
        return state;
    }

    void freshWorld()
    {
        NewtonDestroy(world);
        world = nullptr;
        SetUp();
    }

    static std::uint64_t hashOf(const std::vector<dFloat>& state)
    {
        std::uint64_t hash = 0xcbf29ce484222325ull;
        const auto* bytes = reinterpret_cast<const unsigned char*>(state.data());
        for (std::size_t i = 0; i < state.size() * sizeof(dFloat); ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
        return hash;
    }

    static bool sameBits(const std::vector<dFloat>& a, const std::vector<dFloat>& b)
    {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(dFloat)) == 0;
    }
};

TEST_F(DominoDeterminismTest, SameChainSameBitsInOneProcess)
{
    std::vector<dFloat> first = runChain();
    // Something the first world did not hold shifts where the second one's
    // objects land in memory.
    std::vector<std::vector<char>> filler;
    for (int i = 0; i < 64; ++i) filler.emplace_back(std::size_t(48 + 16 * i));
    freshWorld();
    std::vector<dFloat> second = runChain();
    ASSERT_EQ(first.size(), second.size());
    EXPECT_TRUE(sameBits(first, second));
    // The chain did topple: a test of nothing moving would prove nothing.
    EXPECT_LT(first[(kCount - 1) * 17 + 5], std::cos(0.5f)) << "the last domino still stands";
}

TEST_F(DominoDeterminismTest, ChainEndsInTheStoredState)
{
    const std::uint64_t hash = hashOf(runChain());
    EXPECT_EQ(hash, kExpectedStateHash) << std::hex << "the chain now ends in state 0x" << hash;
}

// Run by the next test in a child process; writes the chain's state to the file
// named by the environment.
TEST_F(DominoDeterminismTest, WritesTheChainForAnotherProcess)
{
    const char* path = std::getenv(kOutputVariable);
    if (!path) GTEST_SKIP() << "run as a child of SameChainSameBitsInAnotherProcess";
    std::vector<dFloat> state = runChain();
    FILE* f = std::fopen(path, "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fwrite(state.data(), sizeof(dFloat), state.size(), f), state.size());
    EXPECT_EQ(std::fclose(f), 0);
}

TEST_F(DominoDeterminismTest, SameChainSameBitsInAnotherProcess)
{
    std::vector<dFloat> mine = runChain();

    char path[] = "/tmp/newton-determinism-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::string variable = std::string(kOutputVariable) + "=" + path;
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back(variable.data());
    env.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=DominoDeterminismTest.WritesTheChainForAnotherProcess";
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, env.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child run failed";

    std::vector<dFloat> theirs(mine.size());
    FILE* f = std::fopen(path, "rb");
    ASSERT_NE(f, nullptr);
    std::size_t read = std::fread(theirs.data(), sizeof(dFloat), theirs.size(), f);
    std::fclose(f);
    std::remove(path);
    ASSERT_EQ(read, mine.size());
    EXPECT_TRUE(sameBits(mine, theirs));
}

}  // namespace
}  // namespace newton_test
