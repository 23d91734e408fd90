// Sound clip synthesis: every clip of the standard content synthesised and encoded, against the
// baseline of encoding silence of the same lengths with the same encoders (what any clip costs at
// least). Each figure is the mean over the runs with the worst run beside it; the last run's
// split between effects and music follows.
// Run it on one core: taskset -c 2 build/release/bench/content_bench_sounds [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "TxSoundClips.h"
#include "zelBenchReport.h"

namespace
{

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void Print(const char* name, const std::vector<double>& times)
{
    double sum = 0;
    for (double t : times)
        sum += t;
    zelBenchPrintf("%-44s mean %8.3f s   worst %8.3f s   (%zu runs)\n", name, sum / double(times.size()),
                   *std::max_element(times.begin(), times.end()), times.size());
}

// Keeps the encoders' output alive so no call is optimised away.
std::size_t g_bytes = 0;

} // namespace

int main(int argc, char** argv)
{
    using namespace txsynth;
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
    std::vector<double> whole, baseline;
    double effects = 0, music = 0;
    for (int i = 0; i < runs; ++i)
    {
        effects = music = 0;
        const auto start = Clock::now();
        for (const ClipInfo& clip : SoundClips())
        {
            const auto clipStart = Clock::now();
            g_bytes += MakeClip(clip).size();
            (clip.group == ClipGroup::Music ? music : effects) += Seconds(clipStart);
        }
        whole.push_back(Seconds(start));

        const auto silenceStart = Clock::now();
        for (const ClipInfo& clip : SoundClips())
        {
            const std::size_t frames = ClipFrames(clip);
            if (clip.group == ClipGroup::Music)
                g_bytes += EncodeOgg(Signal(frames * 2, 0.0f), kMusicRate, kVorbisQuality, kVorbisSerial).size();
            else
                g_bytes += EncodeWav(Signal(frames, 0.0f), kEffectRate).size();
        }
        baseline.push_back(Seconds(silenceStart));
    }
    Print("all 61 clips synthesised and encoded", whole);
    Print("baseline: the encoders alone on silence", baseline);
    zelBenchPrintf("last run: effects %.3f s, music %.3f s (%zu bytes made in all runs)\n", effects, music, g_bytes);
    return 0;
}
