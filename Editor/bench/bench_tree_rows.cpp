// What the world outline's row model costs: 10,000 objects inserted into ten sorted categories,
// then every category expanded and the rows read, against sorting the same names with std::sort
// in the same run. Prints the mean and the worst of the repetitions of each, and their ratio.
// Run it from the optimised build without sanitizers:
//   build/release/bench/editor_bench_tree_rows [repetitions]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "CTxTreeModel.h"
#include "zelBenchReport.h"

namespace
{
using Clock = std::chrono::steady_clock;
// Spread evenly over the ten categories, this makes 1,000 objects in each.
constexpr int kObjects = 10000;
constexpr int kCategories = 10;
constexpr int kDefaultRepetitions = 30;

struct Timing
{
    double meanMs = 0.0;
    double worstMs = 0.0;
};

// Expects at least one repetition; main guarantees that. With none, both figures stay 0.
template <class Work>
Timing TimeRepetitions(int repetitions, Work&& work)
{
    Timing t;
    for (int r = 0; r < repetitions; ++r)
    {
        const auto start = Clock::now();
        work();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        // Adds each repetition's share, so no division is needed at the end: 10 ms and 14 ms over
        // two repetitions give 5 + 7 = 12 ms, with a worst of 14 ms.
        t.meanMs += ms / repetitions;
        t.worstMs = std::max(t.worstMs, ms);
    }
    return t;
}

std::vector<std::string> MakeNames()
{
    static const char* const kKinds[] = {"Domino", "domino", "Gear", "Lamp", "Ramp", "ramp", "Trigger"};
    // The fixed seed gives the same names on each run of a build, so runs can be compared.
    std::mt19937 random(104);
    std::vector<std::string> names;
    names.reserve(kObjects);
    for (int i = 0; i < kObjects; ++i)
        names.push_back(std::string(kKinds[random() % std::size(kKinds)]) + " #" + std::to_string(random() % 100000));
    return names;
}
} // namespace

int main(int argc, char** argv)
{
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRepetitions;
    const std::vector<std::string> names = MakeNames();

    // Both workloads add to this and it is printed at the end, so the compiler cannot drop their
    // results as unused.
    std::size_t checksum = 0;
    const Timing sorted = TimeRepetitions(repetitions, [&] {
        // Each repetition needs unsorted input, so the copy is made inside the timer and counts
        // towards the baseline.
        std::vector<std::string> copy = names;
        std::sort(copy.begin(), copy.end(),
                  [](const std::string& a, const std::string& b) { return editor::CompareNoCase(a, b) < 0; });
        checksum += copy.front().size();
    });
    const Timing tree = TimeRepetitions(repetitions, [&] {
        // The model lives inside the timed work, so its construction and destruction are part of
        // the figure.
        editor::CTxTreeModel model(3);
        model.SetTreeColumn(1);
        std::vector<editor::CTxTreeItem*> categories;
        for (int c = 0; c < kCategories; ++c)
            categories.push_back(model.InsertItem("Category " + std::to_string(c), nullptr, nullptr));
        // Deals the names out in turn, so object 23 goes to category 3 and each category receives
        // a mix of names to sort.
        for (int i = 0; i < kObjects; ++i)
            model.InsertItem(names[static_cast<std::size_t>(i)], nullptr,
                             categories[static_cast<std::size_t>(i % kCategories)]);
        for (editor::CTxTreeItem* category : categories)
            model.Expand(category);
        for (int row = 0; row < model.GetRowCount(); ++row)
            checksum += model.GetItemAtRow(row)->GetText(1).size();
    });

    zelBenchPrintf("std::sort of %d names: %.3f ms (worst %.3f ms)\n", kObjects, sorted.meanMs, sorted.worstMs);
    zelBenchPrintf("row model, %d objects in %d sorted categories, expanded: %.3f ms (worst %.3f ms)\n", kObjects,
                   kCategories, tree.meanMs, tree.worstMs);
    // The lower limit keeps the division defined if the sort's mean is 0.
    zelBenchPrintf("row model against sort: %.2f x\n", tree.meanMs / std::max(sorted.meanMs, 1e-9));
    std::printf("(checksum %zu)\n", checksum);
    return 0;
}
