// txmodelgen: builds every generated model (the recipes under src/models/) in the video engine
// over its headless driver and saves each with the engine's own writer into
// <out>/<module>/MESH_<id>.mdl, where txassetgen packs it for the catalogue row whose source
// names the recipe file. The animated models (TxAnimatedModels.h) are written by their own 3DS
// and FBX writers into <out>/<module>/MESH_<id>.3ds and .fbx.
//
//   txmodelgen --out <folder>
//
// Files are rewritten only when their bytes change, and <out>/models.list (one line per model:
// module, number, size, hash) last, so the build runs nothing further after a run that changed
// nothing. No locale, no thread, no clock: the same sources give the same bytes.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "TxAnimatedModels.h"
#include "TxModelBuild.h"
#include "zelVTestDriver.h"
#include "zelVideoInit.h"

namespace fs = std::filesystem;

namespace
{

bool UpdateFile(const fs::path& path, const std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.is_open() && old == bytes)
        return true;
    in.close();
    std::error_code ignored;
    fs::create_directories(path.parent_path(), ignored);
    const fs::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out.flush())
            return false;
    }
    fs::rename(temporary, path, ignored);
    return !ignored;
}

// One line of the list: module, number, size and a hash of the bytes, so that the list (and the
// packing that depends on it) changes whenever a model does, also at the same size.
std::string ListLine(const std::string& module, unsigned id, const std::string& bytes)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes)
        hash = (hash ^ std::uint8_t(c)) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return module + " MESH " + std::to_string(id) + " " + std::to_string(bytes.size()) + " " + hex + "\n";
}

int Run(const fs::path& out)
{
    CZelVTestEngine* engine = new CZelVTestEngine();
    std::string list;
    int status = 0;
    for (const txmodel::ModelRecipe& recipe : txmodel::AllModelRecipes())
    {
        std::vector<std::uint8_t> bytes;
        std::string error;
        if (!txmodel::SaveModelBytes(engine, recipe.make(), bytes, error))
        {
            std::fprintf(stderr, "txmodelgen: %s MESH %u: %s\n", recipe.module.c_str(), recipe.id, error.c_str());
            status = 1;
            break;
        }
        const fs::path file = out / recipe.module / ("MESH_" + std::to_string(recipe.id) + ".mdl");
        if (!UpdateFile(file, std::string(bytes.begin(), bytes.end())))
        {
            std::fprintf(stderr, "txmodelgen: cannot write %s\n", file.string().c_str());
            status = 1;
            break;
        }
        list += ListLine(recipe.module, recipe.id, std::string(bytes.begin(), bytes.end()));
    }
    engine->Destroy();
    engine->Release();
    for (const txmodel::AnimatedModel& model : txmodel::AllAnimatedModels())
    {
        if (status != 0)
            break;
        const txmodel::Bytes bytes = model.make();
        const fs::path file = out / model.module / ("MESH_" + std::to_string(model.id) + "." + model.extension);
        if (!UpdateFile(file, std::string(bytes.begin(), bytes.end())))
        {
            std::fprintf(stderr, "txmodelgen: cannot write %s\n", file.string().c_str());
            status = 1;
            break;
        }
        list += ListLine(model.module, model.id, std::string(bytes.begin(), bytes.end()));
    }
    if (status == 0 && !UpdateFile(out / "models.list", list))
    {
        std::fprintf(stderr, "txmodelgen: cannot write the list\n");
        status = 1;
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || std::string(argv[1]) != "--out")
    {
        std::fprintf(stderr, "usage: %s --out <folder>\n", argv[0]);
        return 2;
    }
    zelVideoInit();
    const int status = Run(argv[2]);
    zelVideoDestroy();
    return status;
}
