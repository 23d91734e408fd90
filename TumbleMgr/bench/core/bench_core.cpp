// Benchmark of the game core's object model, each part against a baseline in the same run:
//   lookup  GetProperty on objects of 24 properties, against std::map look-ups of the same keys
//           (aim: within 2x);
//   trees   writing and reading the property trees of 10,000 such objects through memory
//           streams, against memcpy of the same bytes, in MB/s (aim: within 4x);
//   pwr     4,096 CMemMgr_Pwr blocks each grown by 68 bytes 3,000 times (the orientation track's
//           growth), against std::vector growth (aim: within 1.5x), with the peak memory of each.
// Every part is timed in 10 windows; the mean and the slowest window are printed, and beside them
// the mean in processor time, which a busy machine does not inflate. The growth runs
// each in a child process so that each peak memory (VmHWM) is its own.
//
// Usage, from an optimised build without sanitizers (scripts/build style, ZEL_BUILD_TESTS=OFF):
//   taskset -c 2 build/release/bench/tumblemgr_bench_core
// TUMBLEMGR_BENCH_ONLY=lookup, =trees or =pwr runs one part.
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "MemMgrPwr.h"
#include "TxChunkSet.h"
#include "TxObject.h"
#include "TxProperty.h"
#include "TxStream.h"
#include "zelBenchReport.h"

namespace
{

using Clock = std::chrono::steady_clock;

// Windows divides by this count for its means, and the growth runs split kGrowths by it.
constexpr int kWindows = 10;
// Must equal the number of distinct entries in kNames. A shorter list would leave null pointers at
// its end, and a repeated name would set the same property twice, so an object would hold fewer
// than 24.
constexpr int kPropertiesPerObject = 24;
constexpr int kLookupObjects = 1000;
constexpr int kLookupRoundsPerWindow = 40;
constexpr int kTreeObjects = 10000;
constexpr int kBlocks = 4096;
// Keep this a multiple of kWindows. Each window does kGrowths / kWindows rounds in integer
// division, here 300, while the units handed to Windows are computed in floating point, so a
// remainder would be counted but not run.
constexpr int kGrowths = 3000;
constexpr int kRecordSize = 68; // one orientation record

// Names like those of a world object's properties.
const char* const kNames[kPropertiesPerObject] = {"Mass",
                                                  "Friction",
                                                  "Elasticity",
                                                  "Softness",
                                                  "Visible",
                                                  "Locked",
                                                  "ScriptConstructorParam",
                                                  "ScriptDestructorParam",
                                                  "Material",
                                                  "Color",
                                                  "Scale",
                                                  "Group",
                                                  "ToppleDirection",
                                                  "Sound",
                                                  "Volume",
                                                  "Hint",
                                                  "Name",
                                                  "Layer",
                                                  "Frozen",
                                                  "Static",
                                                  "Trigger",
                                                  "Light",
                                                  "Shadow",
                                                  "Category"};

// Gives every property a repeatable value that depends only on its two indices, so separate runs
// build the same objects. The kind follows property % 4, which gives each object six values from
// each branch.
CTxVariant ValueFor(int object, int property)
{
    switch (property % 4)
    {
    case 0:
        // The cast settles which CTxVariant constructor is taken. Object 2, property 4 gives 2 *
        // 31 + 4 = 66.
        return CTxVariant(static_cast<long>(object * 31 + property));
    case 1:
        return CTxVariant(0.5 * object + property);
    case 2:
        return CTxVariant(property & 1);
    default:
        // The modulo keeps the index inside kNames for any object number: object 5, property 23
        // gives 28 % 24 = 4, the string "Visible".
        return CTxVariant(kNames[(object + property) % kPropertiesPerObject]);
    }
}

// Figures of one timed run, in ns per unit or units per second depending on the higherIsBetter
// flag given to Windows. InChild fills it by position, so the order of the fields matters.
struct Summary
{
    double mean = 0;
    double worst = 0;
    // Not covered by worst, which is taken from wall-clock values only.
    double cpuMean = 0; // the same figure in the process's processor time
};

// Processor time of the process: other programs on a busy machine do not inflate it.
double CpuSeconds()
{
    // Only differences between two calls are used, so the starting point of the clock does not
    // matter.
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + now.tv_nsec * 1e-9;
}

// Runs body once per window; result per window = units / seconds (or seconds / units when
// perUnit); the mean and the worst window.
template <class Body> Summary Windows(double units, bool higherIsBetter, Body body)
{
    Summary summary;
    // Starts at the far end of the scale so that the first window always replaces it: a huge rate
    // when the minimum is kept, zero when the maximum time is kept.
    summary.worst = higherIsBetter ? 1e300 : 0;
    for (int w = 0; w < kWindows; ++w)
    {
        const auto start = Clock::now();
        const double cpuStart = CpuSeconds();
        body();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double cpu = CpuSeconds() - cpuStart;
        const double value = higherIsBetter ? units / seconds : seconds * 1e9 / units;
        // Averages the per-window values, each weighted 1 / kWindows. For rates this is not the
        // same as total units over total time.
        summary.mean += value / kWindows;
        summary.cpuMean += (higherIsBetter ? units / cpu : cpu * 1e9 / units) / kWindows;
        summary.worst = higherIsBetter ? std::min(summary.worst, value) : std::max(summary.worst, value);
    }
    return summary;
}

void BenchLookups()
{
    std::vector<CTxObject*> objects;
    // The maps hold bare pointers to the variants that GetProperty returns, so both sides yield
    // the same addresses. They own nothing and must not be followed once the objects are released.
    std::vector<std::map<std::string, CTxVariant*>> maps(kLookupObjects);
    for (int o = 0; o < kLookupObjects; ++o)
    {
        auto* object = new CTxObject();
        for (int p = 0; p < kPropertiesPerObject; ++p)
            object->SetProperty(kNames[p], ValueFor(o, p));
        // A second pass, so that no pointer is taken before the object's last SetProperty.
        for (int p = 0; p < kPropertiesPerObject; ++p)
            maps[o][kNames[p]] = object->GetProperty(kNames[p]);
        objects.push_back(object);
    }
    // Built before the timing, because passing a const char* to find would construct a std::string
    // on every look-up and charge that to the map.
    const std::vector<std::string> keys(kNames, kNames + kPropertiesPerObject);
    // 1,000 objects * 24 names * 40 rounds = 960,000 look-ups per window.
    const double lookups = double(kLookupObjects) * kPropertiesPerObject * kLookupRoundsPerWindow;
    // Each result is added into a volatile, so the compiler has to carry out every look-up. Both
    // loops pay the same price for it.
    volatile std::uintptr_t sink = 0;
    const Summary core = Windows(lookups, false,
                                 [&]
                                 {
                                     for (int r = 0; r < kLookupRoundsPerWindow; ++r)
                                         for (CTxObject* object : objects)
                                             for (const char* name : kNames)
                                                 sink =
                                                     sink + reinterpret_cast<std::uintptr_t>(object->GetProperty(name));
                                 });
    const Summary baseline = Windows(lookups, false,
                                     [&]
                                     {
                                         // find is dereferenced without a test against end(),
                                         // which holds only because each map was filled from the
                                         // same kNames as keys.
                                         for (int r = 0; r < kLookupRoundsPerWindow; ++r)
                                             for (const auto& map : maps)
                                                 for (const std::string& key : keys)
                                                     sink =
                                                         sink + reinterpret_cast<std::uintptr_t>(map.find(key)->second);
                                     });
    zelBenchPrintf("lookup  GetProperty       %7.1f ns mean  %7.1f ns worst window  (%.1f ns processor time)\n",
                   core.mean, core.worst, core.cpuMean);
    // Both figures are times, so the ratio is core over baseline: 100 ns against 50 ns prints
    // 2.00.
    zelBenchPrintf("        std::map          %7.1f ns mean  %7.1f ns worst window  (%.1f ns processor time)   "
                   "ratio %.2f, processor time %.2f (aim <= 2)\n",
                   baseline.mean, baseline.worst, baseline.cpuMean, core.mean / baseline.mean,
                   core.cpuMean / baseline.cpuMean);
    for (CTxObject* object : objects)
        object->Release();
}

void BenchTrees()
{
    std::vector<CTxObject*> objects;
    for (int o = 0; o < kTreeObjects; ++o)
    {
        auto* object = new CTxObject();
        for (int p = 0; p < kPropertiesPerObject; ++p)
            object->SetProperty(kNames[p], ValueFor(o, p));
        objects.push_back(object);
    }
    // The bytes once, for the sizes and the baseline.
    CTxMemoryStream sample(1u << 20);
    // Each object becomes one chunk, and the chunks follow each other in object order. The read
    // windows rely on this to step from one reader to the next.
    for (CTxObject* object : objects)
    {
        CTxChunkSet set;
        object->WritePropertyTree(&set);
        sample.WriteChunk(&set);
    }
    const ZELDWORD total = sample.GetTotalBytesProcessed();
    // Points into the buffer of sample, which must therefore stay alive and unwritten until the
    // read and memcpy windows are done.
    const auto* bytes = static_cast<const unsigned char*>(sample.GetBasePointer());
    // Decimal megabytes, 1e6 bytes, used as the units of all three measurements so that their
    // rates can be divided by each other.
    const double megabytes = total / 1e6;

    // One stream for every window, as memcpy gets one target: fresh pages are not what is measured.
    CTxMemoryStream target(total);
    const Summary write = Windows(megabytes, true,
                                  [&]
                                  {
                                      CTxMemoryStream& stream = target;
                                      // Each window writes the same bytes from the start again
                                      // instead of adding another copy behind the last one.
                                      stream.Rewind();
                                      for (CTxObject* object : objects)
                                      {
                                          // A fresh set for each object, so building and
                                          // destroying it is part of the write time.
                                          CTxChunkSet set;
                                          object->WritePropertyTree(&set);
                                          stream.WriteChunk(&set);
                                      }
                                  });
    // Created once, outside the timing, and reused. From the second window on, the readers have
    // already been through a read of the same trees.
    std::vector<CTxObject*> readers;
    for (int o = 0; o < kTreeObjects; ++o)
        readers.push_back(new CTxObject());
    int failures = 0;
    const Summary read = Windows(megabytes, true,
                                 [&]
                                 {
                                     // Every window reads from offset 0 of the sample bytes
                                     // through a new stream.
                                     CTxMemoryStream stream(bytes, total, 0);
                                     for (CTxObject* object : readers)
                                     {
                                         // The header has to be read first: it moves the stream to
                                         // the chunk's data and makes the data size available. The
                                         // end of the tree is then position plus size, so data of
                                         // 500 bytes starting at offset 1,008 ends at 1,508.
                                         stream.ReadChunkHeader();
                                         const ZELDWORD end =
                                             stream.GetTotalBytesProcessed() + stream.GetInputChunkDataSize();
                                         // A non-zero result counts as a failure. The count runs
                                         // over all windows, and the report only tells whether it
                                         // is zero.
                                         failures += object->ReadPropertyTree(&stream, end) != 0;
                                     }
                                 });
    // Filling the vector with zeros touches its pages before the first timed memcpy.
    std::vector<unsigned char> copy(total);
    const Summary baseline = Windows(megabytes, true,
                                     [&]
                                     {
                                         std::memcpy(copy.data(), bytes, total);
                                         // Emits no instruction, but tells the compiler that the
                                         // copied bytes may be read here, so it cannot remove the
                                         // memcpy.
                                         asm volatile("" : : "r"(copy.data()) : "memory");
                                     });
    zelBenchPrintf("trees   %u bytes of %d trees of %d properties%s\n", total, kTreeObjects, kPropertiesPerObject,
                   failures ? " (READ FAILURES)" : "");
    // These are rates, so the ratio is turned round, baseline over core: 8,000 MB/s for memcpy
    // against 2,000 for write prints 4.0. As in the look-up part, a larger ratio means a slower
    // core.
    zelBenchPrintf("        write             %7.1f MB/s mean  %7.1f MB/s worst window  (%.1f MB/s processor time)   "
                   "memcpy/write %.1f, processor time %.1f (aim <= 4)\n",
                   write.mean, write.worst, write.cpuMean, baseline.mean / write.mean,
                   baseline.cpuMean / write.cpuMean);
    zelBenchPrintf("        read              %7.1f MB/s mean  %7.1f MB/s worst window  (%.1f MB/s processor time)   "
                   "memcpy/read %.1f, processor time %.1f (aim <= 4)\n",
                   read.mean, read.worst, read.cpuMean, baseline.mean / read.mean, baseline.cpuMean / read.cpuMean);
    zelBenchPrintf("        memcpy            %7.1f MB/s mean  %7.1f MB/s worst window  (%.1f MB/s processor time)\n",
                   baseline.mean, baseline.worst, baseline.cpuMean);
    for (CTxObject* object : objects)
        object->Release();
    for (CTxObject* object : readers)
        object->Release();
}

// Peak resident size of the calling process in KiB, or -1 if the status file has no VmHWM line.
// The offset 6 skips "VmHWM:"; atol then passes over the blanks and stops at the unit.
long PeakKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

void GrowPwr(Summary& summary)
{
    CMemMgr_Pwr manager;
    std::vector<CPwrBlock*> blocks;
    for (int b = 0; b < kBlocks; ++b)
        blocks.push_back(manager.Allocate(kRecordSize));
    unsigned char record[kRecordSize];
    std::memset(record, 7, sizeof(record));
    // Counts on across the windows, so later windows work on larger blocks. The last one starts at
    // growth 2,700, resizing to 2,701 * 68 = 183,668 bytes and writing at offset 183,600.
    int growth = 0;
    // 4,096 blocks * 300 rounds = 1,228,800 growths per window.
    summary = Windows(double(kBlocks) * kGrowths / kWindows, false,
                      [&]
                      {
                          // Every block grows once before any grows again, so the growths of all
                          // blocks interleave. The payload ends at 204,000 bytes per block, about
                          // 797 MiB in all.
                          for (int g = 0; g < kGrowths / kWindows; ++g, ++growth)
                              for (CPwrBlock* block : blocks)
                              {
                                  block->Resize(ZELDWORD(growth + 1) * kRecordSize);
                                  // The address is fetched anew after each Resize and used only
                                  // until Unlock, so nothing here depends on a block staying in
                                  // place.
                                  auto* at = static_cast<unsigned char*>(block->Lock());
                                  std::memcpy(at + std::size_t(growth) * kRecordSize, record, kRecordSize);
                                  block->Unlock();
                              }
                      });
    // The blocks go back while the manager still exists. Freeing them before the peak is read does
    // no harm, as VmHWM is a high-water mark.
    for (CPwrBlock* block : blocks)
        manager.Free(block);
}

void GrowVectors(Summary& summary)
{
    // Starts empty and reserves nothing, so the vectors' own growth policy is what gets measured,
    // in the same interleaved order as in GrowPwr.
    std::vector<std::vector<unsigned char>> blocks(kBlocks);
    unsigned char record[kRecordSize];
    std::memset(record, 7, sizeof(record));
    summary = Windows(double(kBlocks) * kGrowths / kWindows, false,
                      [&]
                      {
                          for (int g = 0; g < kGrowths / kWindows; ++g)
                              for (auto& block : blocks)
                                  block.insert(block.end(), record, record + kRecordSize);
                      });
}

// Runs grow in a child; prints its figures with its peak memory.
template <class Grow> Summary InChild(const char* label, Grow grow)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0)
    {
        Summary summary;
        grow(summary);
        const double peak = PeakKiB() / 1024.0;
        // The order mean, worst, peak, processor time is shared with the in array below; the
        // printing and the returned Summary pick from it by index.
        const double out[4] = {summary.mean, summary.worst, peak, summary.cpuMean};
        (void)!write(pipeEnds[1], out, sizeof(out));
        // _exit instead of exit, so that the child does not flush stdio buffers copied from the
        // parent, which would print earlier output twice.
        _exit(0);
    }
    double in[4] = {};
    (void)!read(pipeEnds[0], in, sizeof(in));
    // Reaps the child before returning, so the two growth runs never overlap and compete for
    // memory.
    waitpid(child, nullptr, 0);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    zelBenchPrintf("        %-17s %7.1f ns mean  %7.1f ns worst window per growth  (%.1f ns processor time)   "
                   "peak %.0f MiB\n",
                   label, in[0], in[1], in[3], in[2]);
    return Summary{in[0], in[1], in[3]};
}

} // namespace

int main()
{
    // TUMBLEMGR_BENCH_ONLY=lookup, trees or pwr runs one part (for profiling).
    const char* only = std::getenv("TUMBLEMGR_BENCH_ONLY");
    // With the variable unset every part runs. Otherwise the name must match exactly, and an
    // unknown name runs nothing and still returns 0.
    auto runs = [only](const char* part) { return only == nullptr || std::strcmp(only, part) == 0; };
    if (runs("lookup"))
        BenchLookups();
    if (runs("trees"))
        BenchTrees();
    if (!runs("pwr"))
        return 0;
    zelBenchPrintf("pwr     %d blocks grown by %d bytes %d times\n", kBlocks, kRecordSize, kGrowths);
    const Summary pwr = InChild("CMemMgr_Pwr", GrowPwr);
    const Summary vectors = InChild("std::vector", GrowVectors);
    if (vectors.mean > 0)
        zelBenchPrintf("        ratio %.2f, processor time %.2f (aim <= 1.5)\n", pwr.mean / vectors.mean,
                       pwr.cpuMean / vectors.cpuMean);
    return 0;
}
