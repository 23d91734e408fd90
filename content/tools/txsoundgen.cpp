// txsoundgen: synthesises every sound clip of the standard content and writes the shared names
// header (the clips, the playlist, and the standard content pack's materials with their GUIDs).
//
//   txsoundgen --out <folder> [--only <clip name>]... [--cache <folder>] [--tool-source <file>]...
//              [--timings 1]
//
// Writes <folder>/sounds/<clip>.wav or .ogg and <folder>/include/TxContentNames.h. A file is
// rewritten only when its bytes change, so the build runs no step after a generation that changed
// nothing. One thread, no locale, no time stamps: the same sources give the same bytes.
// With a cache folder, a clip is stored under the SHA-256 of its name, the tool's sources and the
// encoder's version, and later runs (other build folders of the checkout) copy it from there.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>
#include <vorbis/codec.h>

#include "TxCacheHash.h"
#include "TxPackMaterials.h"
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

std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Raised when the cached files change incompatibly: old entries then stop matching.
constexpr const char* kCacheFormat = "txsoundgen cache 1";

using txcache::Hash;

// The clip's bytes from the cache when an entry matches, else made (and stored when caching).
txsynth::Bytes MakeOrReuse(const txsynth::ClipInfo& clip, const std::string& cache, const std::string& toolKey)
{
    fs::path entry;
    if (!cache.empty())
    {
        entry = fs::path(cache) / "sounds" /
                (Hash().Add(toolKey).Add(clip.name).Hex() + "." + txsynth::ClipExtension(clip));
        const std::string cached = ReadWhole(entry);
        if (!cached.empty())
            return txsynth::Bytes(cached.begin(), cached.end());
    }
    txsynth::Bytes bytes = txsynth::MakeClip(clip);
    // A cache that cannot be written only costs time later.
    if (!entry.empty() && !bytes.empty())
        WriteIfChanged(entry, std::string(bytes.begin(), bytes.end()));
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    std::string out;
    std::string cache;
    std::set<std::string> only;
    std::vector<std::string> toolSources;
    bool timings = false;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string name = argv[i], value = argv[i + 1];
        if (name == "--out")
            out = value;
        else if (name == "--only")
            only.insert(value);
        else if (name == "--cache")
            cache = value;
        else if (name == "--tool-source")
            toolSources.push_back(value);
        else if (name == "--timings")
            timings = value == "1";
        else
            out.clear(), i = argc;
    }
    if (out.empty() || argc % 2 == 0)
    {
        std::fprintf(stderr,
                     "usage: %s --out <folder> [--only <clip name>]... [--cache <folder>]"
                     " [--tool-source <file>]... [--timings 1]\n",
                     argv[0]);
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

    Hash tool;
    tool.Add(kCacheFormat).Add(vorbis_version_string());
    for (const std::string& source : toolSources)
    {
        if (!fs::is_regular_file(source))
        {
            std::fprintf(stderr, "txsoundgen: cannot read %s\n", source.c_str());
            return 1;
        }
        tool.Add(fs::path(source).filename().string()).Add(ReadWhole(source));
    }
    const std::string toolKey = tool.Hex();

    const fs::path folder(out);
    if (!WriteIfChanged(folder / "include" / "TxContentNames.h",
                        txsynth::ContentNamesHeader() + txpack::PackMaterialsHeader()))
    {
        std::fprintf(stderr, "txsoundgen: cannot write %s\n", (folder / "include").c_str());
        return 1;
    }
    for (const txsynth::ClipInfo& clip : txsynth::SoundClips())
    {
        if (!only.empty() && !only.count(clip.name))
            continue;
        const auto start = std::chrono::steady_clock::now();
        const txsynth::Bytes bytes = MakeOrReuse(clip, cache, toolKey);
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
