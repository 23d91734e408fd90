// The main of a test program that holds the tests of several source files (zel_add_test with
// PROGRAM, cmake/ZelTargets.cmake). Each source file keeps its own ctest, which runs the program
// with --zel-test-source=<file> (the path below the source tree; several separated by commas): only the tests defined in that
// file run. An explicit --gtest_filter (a person's, or a test that runs its own program again)
// takes precedence. With --zel-test-sources-check the program runs nothing and fails when one of
// its tests is defined in none of the files named, so that no test is left without a ctest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// A test's file is the path the compiler was given: absolute, or relative to the build folder
// when the compiler cache rewrites it.
bool IsSource(const char* file, const std::string& source)
{
    const std::string path = file ? file : "";
    if (path == source)
        return true;
    return path.size() > source.size() && path[path.size() - source.size() - 1] == '/' &&
           path.compare(path.size() - source.size(), source.size(), source) == 0;
}

bool InSources(const char* file, const std::vector<std::string>& sources)
{
    for (const std::string& source : sources)
    {
        if (IsSource(file, source))
            return true;
    }
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> sources;
    bool check = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i)
    {
        static const char kSource[] = "--zel-test-source=";
        if (std::strncmp(argv[i], kSource, sizeof kSource - 1) == 0)
        {
            // One file, or several separated by commas.
            const std::string list = argv[i] + sizeof kSource - 1;
            for (std::size_t from = 0; from <= list.size();)
            {
                const std::size_t comma = std::min(list.find(',', from), list.size());
                if (comma > from)
                    sources.push_back(list.substr(from, comma - from));
                from = comma + 1;
            }
        }
        else if (std::strcmp(argv[i], "--zel-test-sources-check") == 0)
            check = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    testing::InitGoogleTest(&argc, argv);

    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    std::string filter;
    int orphans = 0;
    for (int s = 0; s < unit.total_test_suite_count(); ++s)
    {
        const testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t)
        {
            const testing::TestInfo& info = *suite.GetTestInfo(t);
            if (InSources(info.file(), sources))
            {
                if (!filter.empty())
                    filter += ':';
                filter += std::string(info.test_suite_name()) + '.' + info.name();
            }
            else if (check)
            {
                std::fprintf(stderr, "%s.%s (%s) is in none of the program's source files\n", info.test_suite_name(),
                             info.name(), info.file());
                ++orphans;
            }
        }
    }
    if (check)
        return orphans == 0 ? 0 : 1;
    if (sources.empty() || GTEST_FLAG_GET(filter) != "*")
        return RUN_ALL_TESTS();
    if (filter.empty())
    {
        std::fprintf(stderr, "no test is defined in the source file named\n");
        return 1;
    }
    GTEST_FLAG_SET(filter, filter);
    return RUN_ALL_TESTS();
}
