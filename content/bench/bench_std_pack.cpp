// The standard content pack: assembling Data/std.ats from the generated pieces in memory (what
// txpackgen does for the build), and reading the built file back as the sound clip manager does
// (every clip handed to the OpenAL driver's engine on a loopback device, the music left in the
// file) against the baseline of walking the same file's records bare. Each figure is the mean
// over the runs with the worst run beside it. Run it on one core:
// taskset -c 2 build/release/bench/content_bench_std_pack [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench_timing.h"
#include "zelBenchReport.h"
#include "CZelAOpenALEngine.h"
#include "TxStdPack.h"
#include "zelFileStream.h"
#include "zelVTestDriver.h"
#include "zelVideoInit.h"

namespace
{

using txbench::Figure;
using txbench::Time;

// Every record header of the file, nested records entered, other data skipped.
std::size_t BareWalk()
{
    CZelFileStream stream(CZelString(STD_PACK), ZEL_FILESTREAM_READ);
    std::size_t records = 0;
    while (stream.ReadChunkHeader() != 0)
    {
        ++records;
        if (stream.GetInputChunkType() != ZelVarType(ZEL_CHUNK_TYPE_NESTED))
            stream.FastForward(stream.GetInputChunkDataSize());
    }
    return records;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    txpack::StdPackPieces pieces;
    std::string error;
    if (!txpack::LoadStdPackPieces(SOUNDS_DIR, pieces, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    zelVideoInit();
    CZelVTestEngine* video = new CZelVTestEngine();
    txpack::Bytes bytes;
    bool ok = true;
    const Figure assemble = Time(runs, [&] { ok = txpack::AssembleStdPack(video, pieces, bytes, error) && ok; });
    video->Destroy();
    video->Release();
    zelVideoDestroy();

    CZelAOpenALEngine* audio = new CZelAOpenALEngine();
    audio->UseLoopbackDevice(44100);
    audio->Init();
    std::size_t records = 0, clips = 0;
    const Figure walk = Time(runs, [&] { records = BareWalk(); });
    const Figure read = Time(runs, [&] {
        CZelFileStream stream(CZelString(STD_PACK), ZEL_FILESTREAM_READ);
        std::vector<CZelASoundClip*> loaded;
        ok = txpack::ReadPackClips(&stream, audio, loaded) && ok;
        clips = loaded.size();
        for (CZelASoundClip* clip : loaded)
            audio->DestroySoundClip(clip);
    });
    audio->Destroy();
    audio->Release();
    if (!ok)
    {
        std::fprintf(stderr, "the pack could not be assembled or read: %s\n", error.c_str());
        return 1;
    }
    zelBenchPrintf("std.ats: %zu bytes, %zu records, %zu clips, %d runs\n", bytes.size(), records, clips, runs);
    zelBenchPrintf("assemble from the pieces:      mean %.4f s, worst %.4f s\n", assemble.mean, assemble.worst);
    zelBenchPrintf("bare record walk (baseline):   mean %.4f s, worst %.4f s\n", walk.mean, walk.worst);
    zelBenchPrintf("read as the clip manager does: mean %.4f s, worst %.4f s\n", read.mean, read.worst);
    zelBenchPrintf("clip loading over the walk:    %.4f s\n", read.mean - walk.mean);
    return 0;
}
