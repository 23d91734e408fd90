// txassetgen: makes every built-in resource of the modules from the catalogue and the Lua
// descriptions beside it (a TEXT row under lua/ names the hand-written script itself), and writes one packing per module (an assembler file with one .incbin
// per resource and the C++ lookup table over them).
//
//   txassetgen --catalogue <resources.tsv> --sources <folder> --out <folder>
//              [--cache <folder>] [--font <face.ttf>]... [--tool-source <file>]... [--timings 1]
//              [--models <folder>]
//
// A model row whose source lies under models/ names a recipe of txmodelgen, which has saved the
// model through the video engine into <models folder>/<module>/MESH_<id>.mdl: those bytes are
// packed as they are (txmodelgen already rewrites a model only when it changes); so are the 3DS
// and FBX rows under models/, which txmodelgen writes as <module>/MESH_<id>.3ds and .fbx.
//
// With --timings 1 it prints to standard error how long each kind took to make.
//
// A resource's bytes depend only on its catalogue row, its description, the fonts given, the
// generator's own sources and the encoding libraries' versions; a hash of all of them is its key
// in the cache, which several build folders may share (entries are written whole, then renamed).
// Files in the output folder are rewritten only when their bytes change, so the build runs no
// step after a generation that changed nothing. The generator sets no locale and starts no thread.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "TxAssetCatalogue.h"
#include "TxCacheHash.h"
#include "TxAssetEncode.h"
#include "TxAssetLua.h"

namespace fs = std::filesystem;
using namespace txasset;

namespace
{

// Raised when anything about the generated files changes incompatibly: old cache entries
// then stop matching.
constexpr const char* kCacheFormat = "txassetgen cache 1";

struct Options
{
    std::string catalogue;
    std::string sources;
    std::string out;
    std::string cache;
    std::vector<std::string> fonts;
    std::vector<std::string> toolSources;
    std::string models;
    bool timings = false;
};

struct Counts
{
    int generated = 0;
    int cached = 0;
    int written = 0;
    std::map<std::string, double> secondsByKind; // making only, not cache reads
};

bool ReadFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Writes through a temporary file in the same folder and a rename, so that a reader (another
// build sharing the cache) never sees half a file.
bool WriteFileWhole(const fs::path& path, const std::string& bytes)
{
    std::error_code ignored;
    fs::create_directories(path.parent_path(), ignored);
    const fs::path temporary = path.string() + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out.flush())
            return false;
    }
    fs::rename(temporary, path, ignored);
    if (ignored)
        fs::remove(temporary, ignored);
    return !ignored;
}

// Rewrites the file only when its bytes differ; counts real writes.
bool UpdateFile(const fs::path& path, const std::string& bytes, Counts& counts)
{
    std::string old;
    if (ReadFile(path.string(), old) && old == bytes)
        return true;
    ++counts.written;
    return WriteFileWhole(path, bytes);
}

using txcache::Hash;

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string name = argv[i], value = argv[i + 1];
        if (name == "--catalogue")
            options.catalogue = value;
        else if (name == "--sources")
            options.sources = value;
        else if (name == "--out")
            options.out = value;
        else if (name == "--cache")
            options.cache = value;
        else if (name == "--font")
            options.fonts.push_back(value);
        else if (name == "--tool-source")
            options.toolSources.push_back(value);
        else if (name == "--models")
            options.models = value;
        else if (name == "--timings")
            options.timings = value == "1";
        else
            return false;
    }
    return argc % 2 == 1 && !options.catalogue.empty() && !options.sources.empty() && !options.out.empty();
}

// What every resource's key starts with: the generator itself and its libraries.
bool ToolIdentity(const Options& options, std::string& identity, std::string& error)
{
    Hash hash;
    hash.Add(kCacheFormat).Add(EncoderLibraryVersions()).Add(LuaVersion());
    std::vector<std::string> sources = options.toolSources;
    std::sort(sources.begin(), sources.end());
    for (const std::string& path : sources)
    {
        std::string bytes;
        if (!ReadFile(path, bytes))
        {
            error = "cannot read " + path;
            return false;
        }
        hash.Add(fs::path(path).filename().string()).Add(bytes);
    }
    identity = hash.Hex();
    return true;
}

struct Inputs
{
    std::string identity;
    std::map<std::string, std::string> fontBytes; // by file name
    std::map<std::string, std::string> fontPaths; // by file name
};

std::uint64_t SeedOf(const ResourceInfo& info)
{
    // FNV-1a over the identity: fixed, and different for every resource.
    std::uint64_t seed = 1469598103934665603ull;
    for (char c : info.module + "/" + info.type + "/" + std::to_string(info.id))
        seed = (seed ^ std::uint8_t(c)) * 1099511628211ull;
    return seed;
}

bool IsPowerOfTwo(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

// The catalogue's size rules, checked on what was made.
bool CheckRules(const ResourceInfo& info, const Description& description, const Bytes& bytes, std::string& error)
{
    const auto rule = [&](const char* key) {
        const auto found = info.rules.find(key);
        return found == info.rules.end() ? std::string() : found->second;
    };
    const Image& image = description.image;
    if (!rule("bytes").empty() && std::to_string(bytes.size()) != rule("bytes"))
        error = "size " + std::to_string(bytes.size()) + " instead of " + rule("bytes");
    else if (!rule("width").empty() && std::to_string(image.width) != rule("width"))
        error = "width " + std::to_string(image.width) + " instead of " + rule("width");
    else if (!rule("height").empty() && std::to_string(image.height) != rule("height"))
        error = "height " + std::to_string(image.height) + " instead of " + rule("height");
    else if (rule("pow2") == "1" && !(IsPowerOfTwo(image.width) && IsPowerOfTwo(image.height)))
        error = "the picture's sides must be powers of two";
    return error.empty();
}

bool Encode(const ResourceInfo& info, const Description& d, const Inputs& inputs, Bytes& bytes, std::string& error)
{
    const std::string& kind = info.kind;
    if (kind == "TEXT" || kind == "HTML")
    {
        bytes.assign(d.text.begin(), d.text.end());
        if (kind == "TEXT" && !ParsesAsLua(d.text, info.module + "/TEXT_" + std::to_string(info.id), error))
            return false;
    }
    else if (kind == "model")
        bytes = EncodeModel(d.parts);
    else if (kind == "3DS")
        error = "3DS files are not made from descriptions";
    else if (kind == "FBX")
        bytes = EncodeFBX(d.parts);
    else if (kind == "font")
    {
        const auto path = inputs.fontPaths.find(d.face);
        if (path == inputs.fontPaths.end())
        {
            error = "the font face " + d.face + " was not given to the generator";
            return false;
        }
        bytes = EncodeFont(path->second, d.pixelSize, d.glyphs, error);
    }
    else if (kind == "BMP")
        bytes = EncodeBMP(d.image);
    else if (kind == "DIB")
        bytes = EncodeDIB(d.image);
    else if (kind == "PNG")
        bytes = EncodePNG(d.image);
    else if (kind == "JPEG")
        bytes = EncodeJPEG(d.image);
    else if (kind == "GIF")
        bytes = EncodeGIF(d.image);
    else if (kind == "CUR")
        bytes = EncodeCursor(d.image, d.hotX, d.hotY);
    else if (kind == "ICO")
        bytes = EncodeIcon(d.image);
    if (bytes.empty() && error.empty())
        error = "the encoder produced nothing";
    return error.empty() && CheckRules(info, d, bytes, error);
}

// A hand-written script (a TEXT row whose source lies under lua/) is the resource itself, stored
// as the game reads its texts: 8-bit, CR LF line ends, ending with a line break. The repository
// keeps LF; a byte outside printable ASCII, tab and the line ends is refused.
bool IsWrittenText(const CatalogueRow& row)
{
    return row.info.kind == "TEXT" && row.source.rfind("lua/", 0) == 0;
}

bool StoredText(const std::string& written, std::string& text, std::string& error)
{
    text.clear();
    for (const char c : written)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte == '\r')
            continue;
        if (byte == '\n')
            text += "\r\n";
        else if (byte == '\t' || (byte >= 0x20 && byte <= 0x7E))
            text += c;
        else
        {
            error = "the script holds a byte outside printable ASCII";
            return false;
        }
    }
    if (text.empty())
        error = "the script is empty";
    else if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0)
        text += "\r\n";
    return error.empty();
}

bool Make(const CatalogueRow& row, const std::string& description, const Inputs& inputs, Bytes& bytes,
          std::string& error)
{
    Description answer;
    if (IsWrittenText(row))
        return StoredText(description, answer.text, error) && Encode(row.info, answer, inputs, bytes, error);
    if (!RunDescription(description, row.source, row.info, SeedOf(row.info), answer, error))
        return false;
    if (!answer.labels.empty())
    {
        const std::vector<std::pair<std::string, std::string>> faces(inputs.fontPaths.begin(), inputs.fontPaths.end());
        if (!DrawLabels(answer.image, answer.labels, faces, error))
            return false;
    }
    return Encode(row.info, answer, inputs, bytes, error);
}

std::string KeyOf(const CatalogueRow& row, const std::string& description, const Inputs& inputs)
{
    Hash hash;
    hash.Add(inputs.identity).Add(row.line).Add(description);
    if (row.info.kind == "font" || description.find("labels") != std::string::npos)
        for (const auto& [name, bytes] : inputs.fontBytes)
            hash.Add(name).Add(bytes);
    return hash.Hex();
}

bool IsEngineModel(const CatalogueRow& row)
{
    const std::string& kind = row.info.kind;
    return (kind == "model" || kind == "3DS" || kind == "FBX") && row.source.rfind("models/", 0) == 0;
}

// The resource's bytes: from the cache when its key is there, else made (and then cached).
bool Produce(const CatalogueRow& row, const Options& options, const Inputs& inputs, std::string& bytes, Counts& counts,
             std::string& error)
{
    if (IsEngineModel(row))
    {
        const fs::path made = fs::path(options.models) / row.info.module / ResourceFileName(row.info);
        if (options.models.empty() || !ReadFile(made.string(), bytes))
        {
            error = "the model generator made no " + made.string();
            return false;
        }
        return true;
    }
    std::string description;
    const fs::path descriptionPath = fs::path(options.sources) / row.source;
    if (!ReadFile(descriptionPath.string(), description))
    {
        error = "cannot read " + descriptionPath.string();
        return false;
    }
    const std::string key = KeyOf(row, description, inputs);
    const fs::path cached = options.cache.empty() ? fs::path() : fs::path(options.cache) / key.substr(0, 2) / key;
    if (!cached.empty() && ReadFile(cached.string(), bytes))
    {
        ++counts.cached;
        return true;
    }
    Bytes made;
    const auto start = std::chrono::steady_clock::now();
    if (!Make(row, description, inputs, made, error))
        return false;
    counts.secondsByKind[row.info.kind] +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    bytes.assign(made.begin(), made.end());
    ++counts.generated;
    // A cache that cannot be written only costs time.
    if (!cached.empty() && !WriteFileWhole(cached, bytes))
        std::fprintf(stderr, "txassetgen: cannot write the cache entry %s\n", cached.string().c_str());
    return true;
}

struct Packed
{
    const CatalogueRow* row;
    std::string file;
    std::size_t size;
    std::string hash;
};

std::string Symbol(const std::string& module, std::size_t index)
{
    return "txres_" + module + "_" + std::to_string(index);
}

std::string AssemblerText(const std::string& module, const std::vector<Packed>& packed)
{
    std::ostringstream s;
    s << "/* Resources of the module " << module << ", generated by txassetgen; do not edit.\n"
      << "   Each line's hash names the bytes, so the file changes whenever a resource does. */\n"
      << "\t.section .rodata.txres_" << module << ",\"a\",@progbits\n";
    for (std::size_t i = 0; i < packed.size(); ++i)
    {
        const std::string symbol = Symbol(module, i);
        s << "/* " << packed[i].row->info.type << " " << packed[i].row->info.id << " sha256 " << packed[i].hash
          << " */\n\t.balign 16\n\t.globl " << symbol << "\n\t.hidden " << symbol << "\n\t.type " << symbol
          << ", @object\n\t.size " << symbol << ", " << packed[i].size << "\n"
          << symbol << ":\n\t.incbin \"" << packed[i].file << "\"\n";
    }
    s << "\t.section .note.GNU-stack,\"\",@progbits\n";
    return s.str();
}

std::string TableText(const std::string& module, const std::vector<Packed>& packed)
{
    std::ostringstream s;
    s << "// Lookup table of the module " << module << "'s resources, generated by txassetgen; do not edit.\n"
      << "#include \"TxResources_" << module << ".h\"\n\n";
    for (std::size_t i = 0; i < packed.size(); ++i)
        s << "extern \"C\" const unsigned char " << Symbol(module, i)
          << "[] __attribute__((visibility(\"hidden\")));\n";
    s << "\nnamespace\n{\n\n// Sorted by type, then id: the lookup searches by halves.\n"
      << "const TxResourceEntry kEntries[] = {\n";
    for (std::size_t i = 0; i < packed.size(); ++i)
        s << "    {\"" << packed[i].row->info.type << "\", " << packed[i].row->info.id << ", " << Symbol(module, i)
          << ", " << packed[i].size << "u},\n";
    s << "};\n\n} // namespace\n\nconst TxResourceTable g_txResources_" << module << " = {kEntries, " << packed.size()
      << "};\n";
    return s.str();
}

std::string HeaderText(const std::string& module)
{
    return "// The resource table of the module " + module +
           ", generated by txassetgen; do not edit.\n"
           "#pragma once\n\n#include \"TxResourceTable.h\"\n\nextern const TxResourceTable g_txResources_" +
           module + ";\n";
}

std::string ManifestText(const std::vector<Packed>& packed)
{
    std::string text = "type\tid\tkind\tbytes\tsha256\tstatus\tfile\n";
    for (const Packed& p : packed)
        text += p.row->info.type + "\t" + std::to_string(p.row->info.id) + "\t" + p.row->info.kind + "\t" +
                std::to_string(p.size) + "\t" + p.hash + "\t" + (p.row->placeholder ? "placeholder" : "final") + "\t" +
                p.file + "\n";
    return text;
}

bool WriteModule(const std::string& module, const std::vector<Packed>& packed, const Options& options, Counts& counts)
{
    const fs::path folder = fs::path(options.out) / module;
    return UpdateFile(folder / "resources.S", AssemblerText(module, packed), counts) &&
           UpdateFile(folder / "resources.cpp", TableText(module, packed), counts) &&
           UpdateFile(folder / ("TxResources_" + module + ".h"), HeaderText(module), counts) &&
           UpdateFile(folder / "manifest.tsv", ManifestText(packed), counts);
}

bool LoadFonts(const Options& options, Inputs& inputs, std::string& error)
{
    for (const std::string& path : options.fonts)
    {
        const std::string name = fs::path(path).filename().string();
        if (!ReadFile(path, inputs.fontBytes[name]))
        {
            error = "cannot read the font face " + path;
            return false;
        }
        inputs.fontPaths[name] = path;
    }
    return true;
}

// Sorted by module, then by type and id as the lookup expects.
void SortRows(std::vector<CatalogueRow>& rows)
{
    std::sort(rows.begin(), rows.end(), [](const CatalogueRow& a, const CatalogueRow& b) {
        return std::tie(a.info.module, a.info.type, a.info.id) < std::tie(b.info.module, b.info.type, b.info.id);
    });
}

int Run(const Options& options)
{
    std::vector<CatalogueRow> rows;
    Inputs inputs;
    std::string error;
    if (!ReadCatalogue(options.catalogue, rows, error) || !ToolIdentity(options, inputs.identity, error) ||
        !LoadFonts(options, inputs, error))
    {
        std::fprintf(stderr, "txassetgen: %s\n", error.c_str());
        return 1;
    }
    SortRows(rows);
    Counts counts;
    std::map<std::string, std::vector<Packed>> modules;
    for (const CatalogueRow& row : rows)
    {
        std::string bytes;
        if (!Produce(row, options, inputs, bytes, counts, error))
        {
            std::fprintf(stderr, "txassetgen: %s %s %u (%s): %s\n", row.info.module.c_str(), row.info.type.c_str(),
                         unsigned(row.info.id), row.source.c_str(), error.c_str());
            return 1;
        }
        const std::string file = ResourceFileName(row.info);
        if (!UpdateFile(fs::path(options.out) / row.info.module / file, bytes, counts))
            return 1;
        modules[row.info.module].push_back({&row, file, bytes.size(), Hash().Add(bytes).Hex()});
    }
    for (const auto& [module, packed] : modules)
        if (!WriteModule(module, packed, options, counts))
        {
            std::fprintf(stderr, "txassetgen: cannot write the packing of %s\n", module.c_str());
            return 1;
        }
    std::printf("txassetgen: %zu resources: %d generated, %d from the cache, %d files written\n", rows.size(),
                counts.generated, counts.cached, counts.written);
    if (options.timings)
        for (const auto& [kind, seconds] : counts.secondsByKind)
            std::fprintf(stderr, "txassetgen: %-6s %8.3f s\n", kind.c_str(), seconds);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options))
    {
        std::fprintf(stderr,
                     "usage: %s --catalogue <resources.tsv> --sources <folder> --out <folder> [--cache <folder>]"
                     " [--font <face.ttf>]... [--tool-source <file>]... [--timings 1] [--models <folder>]\n",
                     argv[0]);
        return 2;
    }
    return Run(options);
}
