// Cost of the driver against bare OpenAL, on a loopback device (no sound card, no real time).
//
// Streams: 16, 64 and 256 looping sources of one WAV or one Ogg clip, 10 s of audio rendered.
// Both sides refill their streams every 1024 frames: the driver inside its render requests (a
// tenth of a second each, served on its audio thread, which polls its sources between periods as
// it polls while a real device mixes), the bare run after each 1024-frame render on the calling
// thread (Ogg decoded with vorbisfile). Reported: CPU seconds per second of
// audio for the whole process, mean over the run and the worst 1-second window, and the ratio;
// each side runs three times and the least disturbed run is reported.
//
// Round trip: SetPosition on a playing source (a request to the audio thread and back) against a
// bare alSource3f, mean and worst window of 1000 calls.
//
// Run it from the optimised build without sanitizers that scripts/build makes:
//   bash scripts/build && build/release/bench/zeloal_bench_sources
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <time.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CZelAOpenALEngine.h"
#include "CZelAOpenALSource.h"
#include "sound_fixtures.h"
#include "zelMemoryStream.h"
#include "zelBenchReport.h"

namespace
{

constexpr int kRate = 44100;
constexpr int kStep = 1024;    // frames between two polls, both sides
constexpr int kRequest = 4410; // frames of one render request to the driver
constexpr double kSeconds = 10.0;
constexpr int kRounds = 3;

double CpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Figures
{
    double mean = 0;  // CPU seconds per second of audio
    double worst = 0; // the same, worst 1-second window
};

// Renders the seconds, step frames a call; render(frames) makes one call. CPU is sampled at each
// whole audio second.
template <class Render>
Figures Measure(int step, Render render)
{
    std::vector<double> windows;
    const long total = long(kSeconds * kRate);
    const double start = CpuSeconds();
    double windowStart = start;
    long windowFrames = 0;
    for (long done = 0; done < total;)
    {
        const int n = int(std::min<long>(step, total - done));
        render(n);
        done += n;
        windowFrames += n;
        if (windowFrames >= kRate)
        {
            const double now = CpuSeconds();
            windows.push_back((now - windowStart) / (double(windowFrames) / kRate));
            windowStart = now;
            windowFrames = 0;
        }
    }
    Figures f;
    f.mean = (CpuSeconds() - start) / kSeconds;
    f.worst = windows.empty() ? f.mean : *std::max_element(windows.begin(), windows.end());
    return f;
}

Figures RunDriver(const Bytes& file, int count)
{
    CZelAOpenALEngine* engine = new CZelAOpenALEngine();
    engine->UseLoopbackDevice(kRate);
    engine->Init();
    CZelMemoryStream stream(file.data(), ZELDWORD(file.size()), 0);
    CZelASoundClip* clip = engine->LoadSoundClip("clip", ZEL_SOUNDCLIP_DETECT, &stream, 0, 0);
    std::vector<CZelASource*> sources;
    for (int i = 0; i < count; ++i)
    {
        CZelASource* source = engine->CreateSource();
        source->PlaySoundClip(clip, 1);
        if (!source->IsPlaying())
            std::fprintf(stderr, "source %d does not play\n", i);
        sources.push_back(source);
    }
    // The worker polls every kStep frames inside a request, as it polls a real device between
    // requests; one request carries a tenth of a second.
    std::vector<float> out(kRequest * 2);
    const Figures f = Measure(kRequest, [&](int frames) { engine->RenderLoopback(out.data(), frames); });
    for (CZelASource* source : sources)
        engine->DestroySource(source);
    engine->Destroy();
    engine->Release();
    return f;
}

// The bare program: one context on a loopback device, four queued buffers per source.
struct MemoryFile
{
    const Bytes* bytes;
    std::size_t at;
};

size_t MemRead(void* out, size_t size, size_t count, void* source)
{
    auto* f = static_cast<MemoryFile*>(source);
    std::size_t n = std::min(size * count, f->bytes->size() - f->at);
    std::memcpy(out, f->bytes->data() + f->at, n);
    f->at += n;
    return size ? n / size : 0;
}

int MemSeek(void* source, ogg_int64_t offset, int origin)
{
    auto* f = static_cast<MemoryFile*>(source);
    const std::int64_t base = origin == SEEK_SET   ? 0
                              : origin == SEEK_CUR ? std::int64_t(f->at)
                                                   : std::int64_t(f->bytes->size());
    const std::int64_t target = base + offset;
    if (target < 0 || target > std::int64_t(f->bytes->size()))
        return -1;
    f->at = std::size_t(target);
    return 0;
}

long MemTell(void* source)
{
    return long(static_cast<MemoryFile*>(source)->at);
}

struct BareStream
{
    ALuint source = 0;
    ALuint buffers[4] = {};
    MemoryFile file{};
    OggVorbis_File ogg{};
    std::size_t pcmAt = 0;
};

Figures RunBare(const Bytes& file, bool isOgg, const std::vector<std::int16_t>& pcm, int count)
{
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    ALCdevice* device = open(nullptr);
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY,
                                 kRate,
                                 ALC_HRTF_SOFT,
                                 ALC_FALSE,
                                 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    alcMakeContextCurrent(context);

    // The same buffer lengths as the driver: 2 s of Ogg, 1 s of WAV.
    const std::size_t bufferFrames = isOgg ? 2 * kRate : kRate;
    std::vector<std::int16_t> chunk(bufferFrames);
    const ov_callbacks callbacks = {MemRead, MemSeek, nullptr, MemTell};
    auto fill = [&](BareStream& s) -> ALsizei {
        if (isOgg)
        {
            std::size_t done = 0;
            while (done < bufferFrames * 2)
            {
                int section = 0;
                long got = ov_read(&s.ogg, reinterpret_cast<char*>(chunk.data()) + done, int(bufferFrames * 2 - done),
                                   0, 2, 1, &section);
                if (got == 0)
                {
                    ov_raw_seek(&s.ogg, 0);
                    continue;
                }
                if (got < 0)
                    break;
                done += std::size_t(got);
            }
            return ALsizei(done);
        }
        std::size_t done = 0;
        while (done < bufferFrames)
        {
            const std::size_t n = std::min(bufferFrames - done, pcm.size() - s.pcmAt);
            std::memcpy(chunk.data() + done, pcm.data() + s.pcmAt, n * 2);
            done += n;
            s.pcmAt = (s.pcmAt + n) % pcm.size();
        }
        return ALsizei(done * 2);
    };

    std::vector<BareStream> streams(static_cast<std::size_t>(count));
    for (BareStream& s : streams)
    {
        alGenSources(1, &s.source);
        alSourcef(s.source, AL_REFERENCE_DISTANCE, 400.0f);
        alSourcef(s.source, AL_MAX_DISTANCE, 7000.0f);
        alGenBuffers(4, s.buffers);
        if (isOgg)
        {
            s.file = MemoryFile{&file, 0};
            ov_open_callbacks(&s.file, &s.ogg, nullptr, 0, callbacks);
        }
        for (ALuint b : s.buffers)
        {
            const ALsizei bytes = fill(s);
            alBufferData(b, AL_FORMAT_MONO16, chunk.data(), bytes, kRate);
            alSourceQueueBuffers(s.source, 1, &b);
        }
        alSourcePlay(s.source);
    }
    std::vector<float> out(kStep * 2);
    const Figures f = Measure(kStep, [&](int frames) {
        render(device, out.data(), frames);
        for (BareStream& s : streams)
        {
            ALint processed = 0;
            alGetSourcei(s.source, AL_BUFFERS_PROCESSED, &processed);
            while (processed-- > 0)
            {
                ALuint b = 0;
                alSourceUnqueueBuffers(s.source, 1, &b);
                const ALsizei bytes = fill(s);
                alBufferData(b, AL_FORMAT_MONO16, chunk.data(), bytes, kRate);
                alSourceQueueBuffers(s.source, 1, &b);
            }
        }
    });
    for (BareStream& s : streams)
    {
        alSourceStop(s.source);
        alSourcei(s.source, AL_BUFFER, 0);
        alDeleteSources(1, &s.source);
        alDeleteBuffers(4, s.buffers);
        if (isOgg)
            ov_clear(&s.ogg);
    }
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    return f;
}

struct Latency
{
    double mean = 0;  // microseconds a call
    double worst = 0; // worst window of 1000 calls
};

template <class Call>
Latency TimeCalls(Call call)
{
    constexpr int kWindows = 20, kCalls = 1000;
    double total = 0, worst = 0;
    for (int w = 0; w < kWindows; ++w)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i)
            call(w * kCalls + i);
        const double us =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / kCalls;
        total += us;
        worst = std::max(worst, us);
    }
    return Latency{total / kWindows, worst};
}

void RoundTrip(const Bytes& wav)
{
    CZelAOpenALEngine* engine = new CZelAOpenALEngine();
    engine->UseLoopbackDevice(kRate);
    engine->Init();
    CZelMemoryStream stream(wav.data(), ZELDWORD(wav.size()), 0);
    CZelASoundClip* clip = engine->LoadSoundClip("clip", ZEL_SOUNDCLIP_DETECT, &stream, 0, 0);
    CZelASource* source = engine->CreateSource();
    source->PlaySoundClip(clip, 1);
    // Each position differs from the last, so every call is sent.
    const Latency driver = TimeCalls([&](int i) { source->SetPosition(VTriple{float(i % 97), 0, -400}); });
    engine->DestroySource(source);
    engine->Destroy();
    engine->Release();

    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    ALCdevice* device = open(nullptr);
    const ALCint attributes[] = {
        ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY, kRate, 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    alcMakeContextCurrent(context);
    ALuint bare = 0;
    alGenSources(1, &bare);
    const Latency direct = TimeCalls([&](int i) { alSource3f(bare, AL_POSITION, float(i % 97), 0, -400); });
    alDeleteSources(1, &bare);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);

    zelBenchPrintf(
        "\nSetPosition round trip: driver %.2f us (worst window %.2f), bare alSource3f %.3f us (worst %.3f), "
        "ratio %.0fx\n",
        driver.mean, driver.worst, direct.mean, direct.worst, driver.mean / direct.mean);
}

} // namespace

// Arguments (optional): "wav" or "ogg" and a source count (0 measures the request hand-off alone),
// to run that one case.
int main(int argc, char** argv)
{
    const std::string onlyKind = argc > 1 ? argv[1] : "";
    const int onlyCount = argc > 2 ? std::atoi(argv[2]) : 0;
    const ToneSet tone{{441}, kRate, 3.0, 0.3};
    const Bytes wav = MakeToneWav(tone);
    const Bytes ogg = MakeToneOgg(tone);
    const std::vector<std::int16_t> pcm = MakeTonePcm16(tone);
    zelBenchPrintf("CPU seconds per second of audio (%.0f s rendered, best of %d runs, worst 1 s window of that run in "
                   "brackets)\n",
                   kSeconds, kRounds);
    zelBenchPrintf("%-5s %8s %22s %22s %8s\n", "kind", "sources", "driver", "bare OpenAL", "ratio");
    for (bool isOgg : {false, true})
    {
        std::vector<int> counts = {16, 64, 256};
        if (argc > 2)
            counts = {onlyCount};
        for (int count : counts)
        {
            if (!onlyKind.empty() && onlyKind != (isOgg ? "ogg" : "wav"))
                continue;
            // The machine is shared: each side runs three times, alternating, and the run least
            // disturbed (lowest mean) stands for it.
            Figures driver{1e9, 0}, bare{1e9, 0};
            for (int round = 0; round < kRounds; ++round)
            {
                const Figures d = RunDriver(isOgg ? ogg : wav, count);
                const Figures b = RunBare(isOgg ? ogg : wav, isOgg, pcm, count);
                if (d.mean < driver.mean)
                    driver = d;
                if (b.mean < bare.mean)
                    bare = b;
            }
            zelBenchPrintf("%-5s %8d %10.4f [%8.4f] %10.4f [%8.4f] %7.2fx\n", isOgg ? "Ogg" : "WAV", count, driver.mean,
                           driver.worst, bare.mean, bare.worst, driver.mean / bare.mean);
            std::fflush(stdout);
        }
    }
    RoundTrip(wav);
    return 0;
}
