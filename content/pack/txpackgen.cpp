// txpackgen: assembles the standard content pack from the generated pieces (the stdpack table's
// pictures and the synthesised sound clips) with the video engine over its headless driver and
// the audio library's clip writer (TxStdPack.h), into one file.
//
//   txpackgen --sounds <folder> --out <file>
//
// The file is rewritten only when its bytes change. One thread, no clock: the same pieces give the
// same bytes. Prints the file's size and the share of its music.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "TxContentNames.h"
#include "TxStdPack.h"
#include "zelVTestDriver.h"
#include "zelVideoInit.h"

namespace fs = std::filesystem;

namespace
{

bool UpdateFile(const fs::path& path, const txpack::Bytes& bytes)
{
    {
        std::ifstream in(path, std::ios::binary);
        const txpack::Bytes old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.is_open() && old == bytes)
            return true;
    }
    std::error_code ignored;
    fs::create_directories(path.parent_path(), ignored);
    const fs::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out.flush())
            return false;
    }
    fs::rename(temporary, path, ignored);
    return !ignored;
}

int Run(const std::string& sounds, const fs::path& out)
{
    txpack::StdPackPieces pieces;
    std::string error;
    if (!txpack::LoadStdPackPieces(sounds, pieces, error))
    {
        std::fprintf(stderr, "txpackgen: %s\n", error.c_str());
        return 1;
    }
    CZelVTestEngine* engine = new CZelVTestEngine();
    txpack::Bytes bytes;
    const bool ok = txpack::AssembleStdPack(engine, pieces, bytes, error);
    engine->Destroy();
    engine->Release();
    if (!ok)
    {
        std::fprintf(stderr, "txpackgen: %s\n", error.c_str());
        return 1;
    }
    if (!UpdateFile(out, bytes))
    {
        std::fprintf(stderr, "txpackgen: cannot write %s\n", out.string().c_str());
        return 1;
    }
    std::size_t music = 0;
    for (int i = 0; i < TxContentNames::kSoundClipCount; ++i)
        if (std::string(TxContentNames::kSoundClips[i].group) == "music")
            music += pieces.clips[std::size_t(i)].size();
    std::printf("%s: %zu bytes, %zu of them music\n", out.filename().string().c_str(), bytes.size(), music);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5 || std::string(argv[1]) != "--sounds" || std::string(argv[3]) != "--out")
    {
        std::fprintf(stderr, "usage: %s --sounds <folder> --out <file>\n", argv[0]);
        return 2;
    }
    zelVideoInit();
    const int status = Run(argv[2], argv[4]);
    zelVideoDestroy();
    return status;
}
