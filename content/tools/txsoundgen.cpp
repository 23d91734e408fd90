// txsoundgen: synthesises every sound clip of the standard content and writes the shared names
// header.
//
//   txsoundgen --out <folder> [--only <clip name>]... [--timings 1]
//
// Writes <folder>/sounds/<clip>.wav or .ogg and <folder>/include/TxContentNames.h. A file is
// rewritten only when its bytes change, so the build runs no step after a generation that changed
// nothing. One thread, no locale, no time stamps: the same sources give the same bytes.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>

#include <unistd.h>

#include "TxSoundClips.h"

namespace fs = std::filesystem;

namespace
{

bool SameBytes(const fs::path& path, const std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return old == bytes;
}

// Through a temporary file and a rename, so no reader sees half a file.
bool WriteIfChanged(const fs::path& path, const std::string& bytes)
{
    if (SameBytes(path, bytes))
        return true;
    std::error_code ignored;
    fs::create_directories(path.parent_path(), ignored);
    const fs::path temporary = path.string() + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out.flush())
            return false;
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    return !error;
}

} // namespace

int main(int argc, char** argv)
{
    std::string out;
    std::set<std::string> only;
    bool timings = false;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string name = argv[i], value = argv[i + 1];
        if (name == "--out")
            out = value;
        else if (name == "--only")
            only.insert(value);
        else if (name == "--timings")
            timings = value == "1";
        else
            out.clear(), i = argc;
    }
    if (out.empty() || argc % 2 == 0)
    {
        std::fprintf(stderr, "usage: %s --out <folder> [--only <clip name>]... [--timings 1]\n", argv[0]);
        return 2;
    }

    for (const std::string& name : only)
    {
        bool known = false;
        for (const txsynth::ClipInfo& clip : txsynth::SoundClips())
            known = known || name == clip.name;
        if (!known)
        {
            std::fprintf(stderr, "txsoundgen: no clip is named \"%s\"\n", name.c_str());
            return 1;
        }
    }

    const fs::path folder(out);
    if (!WriteIfChanged(folder / "include" / "TxContentNames.h", txsynth::ContentNamesHeader()))
    {
        std::fprintf(stderr, "txsoundgen: cannot write %s\n", (folder / "include").c_str());
        return 1;
    }
    for (const txsynth::ClipInfo& clip : txsynth::SoundClips())
    {
        if (!only.empty() && !only.count(clip.name))
            continue;
        const auto start = std::chrono::steady_clock::now();
        const txsynth::Bytes bytes = txsynth::MakeClip(clip);
        if (bytes.empty())
        {
            std::fprintf(stderr, "txsoundgen: clip \"%s\" could not be made\n", clip.name);
            return 1;
        }
        const fs::path path = folder / "sounds" / (std::string(clip.name) + "." + txsynth::ClipExtension(clip));
        if (!WriteIfChanged(path, std::string(bytes.begin(), bytes.end())))
        {
            std::fprintf(stderr, "txsoundgen: cannot write %s\n", path.c_str());
            return 1;
        }
        if (timings)
            std::fprintf(stderr, "%-16s %8zu bytes %7.3f s\n", clip.name, bytes.size(),
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return 0;
}
