// txlevelc stdpack: the standard content pack rebuilt through the core's template-set writer
// (TxStdPackBuild.h).
#include "TxStdPackBuild.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "TumbleMgr.h"
#include "TxLevelBuilders.h"
#include "TxLevelLua.h"
#include "TxRandom.h"
#include "TxContentNames.h"
#include "TxMachine.h"
#include "TxMatrix.h"
#include "TxPJoint.h"
#include "TxStream.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "TxZelVideoModule.h"
#include "zelVModel.h"
#include "zelVTestContext.h"
#include "zelVTestDriver.h"
#include "zelVideoInit.h"

namespace
{

// --- the templates ---------------------------------------------------------------------------
//
// A template description is a level description (TxLevelBuilders.h) with one call of its own,
// template{name, category, summary}, and without the calls that only a level has. Its other calls
// are built through the level compiler's builders into a level of their own, which the core then
// reads back and copies whole into the template (CopyGroupToDominoSet, as placing copies it out).

const std::set<std::string>& LevelOnlyBuilders()
{
    static const std::set<std::string> names = {"level",     "toy",   "unlock", "solution", "checkpoint", "hint",
                                                "objective", "flyby", "chase",  "overhead", "parrot",     "light"};
    return names;
}

// Hints of what a level keeps of its own and a template never holds: checkpoints and their
// centres, objectives, hints, fly-by and chase points (0x6890100), and lights (0x20).
constexpr std::uint32_t kLevelOwnKinds = 0x6890100u | 0x20u;

struct TemplateDescription
{
    std::string file;
    std::string name;
    std::string category;
    std::string summary;
    std::vector<TxBuilderCall> calls; // a level call first, then the description's own
};

bool Fail(const std::string& file, int line, const std::string& reason, std::string& error)
{
    error = file + ":" + std::to_string(line) + ": " + reason;
    return false;
}

bool ReadText(const std::filesystem::path& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

std::string Text(const TxLuaValue& table, const char* field)
{
    const TxLuaValue& value = table.Field(field);
    return value.kind == TxLuaValue::Kind::String ? value.text : std::string();
}

bool ReadDescription(const std::filesystem::path& path, TemplateDescription& out, std::string& error)
{
    out.file = path.string();
    std::string source;
    if (!ReadText(path, source))
        return Fail(out.file, 0, "cannot read the description", error);
    std::vector<std::string> builders = TxLevelBuilderNames();
    builders.push_back("template");
    std::vector<TxBuilderCall> calls;
    if (!TxRunLevelDescription(source, out.file, builders, calls, error))
        return false;
    TxBuilderCall level;
    level.builder = "level";
    level.args.kind = TxLuaValue::Kind::Table;
    out.calls.push_back(level);
    bool named = false;
    for (const TxBuilderCall& call : calls)
    {
        if (LevelOnlyBuilders().count(call.builder) != 0)
            return Fail(out.file, call.line, call.builder + " has no place in a machine template", error);
        if (call.builder != "template")
        {
            out.calls.push_back(call);
            continue;
        }
        if (named)
            return Fail(out.file, call.line, "a description makes one template", error);
        named = true;
        for (const auto& field : call.args.fields)
            if (field.first != "name" && field.first != "category" && field.first != "summary")
                return Fail(out.file, call.line, "template: unknown field '" + field.first + "'", error);
        out.name = Text(call.args, "name");
        out.category = Text(call.args, "category");
        out.summary = Text(call.args, "summary");
        if (out.name.empty() || out.category.empty() || out.summary.empty())
            return Fail(out.file, call.line, "template needs 'name', 'category' and 'summary' texts", error);
        if (out.name.size() > TX_MACHINE_MODEL_NAME_MAX)
            return Fail(out.file, call.line, "template: the name is longer than 255 characters", error);
        out.calls.front().line = call.line;
        out.calls.front().args.fields["name"].kind = TxLuaValue::Kind::String;
        out.calls.front().args.fields["name"].text = out.name;
    }
    if (!named)
        return Fail(out.file, 0, "the description makes no template (call template{name, category, summary})", error);
    return true;
}

// The description's objects, built as a level and read back by the core. Null with the reason.
CTxBasicDominoSet* BuildAsLevel(const TemplateDescription& description, std::string& error)
{
    TxLevelBuildInput input;
    input.file = description.file;
    input.setFileName = description.name + ".set";
    input.referencePack = false;
    TxCompiledLevel compiled;
    if (!TxBuildLevel(description.calls, input, compiled, error))
        return nullptr;
    CTxMemoryStream stream(compiled.setBytes.data(), ZELDWORD(compiled.setBytes.size()), 0);
    auto* level =
        dynamic_cast<CTxBasicDominoSet*>(TumbleMgr_Load(&stream, ZELDWORD(compiled.setBytes.size()), nullptr, 0));
    if (level == nullptr)
        Fail(description.file, 0, "the core cannot read back what the description built", error);
    return level;
}

bool BuildTemplate(CTxMachineTemplateSet& set, const TemplateDescription& description, std::string& error)
{
    CTxBasicDominoSet* level = BuildAsLevel(description, error);
    if (level == nullptr)
        return false;
    CTxMachineTemplate* made =
        set.AddMachineTemplate(description.name.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (made == nullptr)
    {
        TumbleMgr_DestroyObject(level);
        return Fail(description.file, 0, "a template named '" + description.name + "' exists already", error);
    }
    // Every object the description made, in the level's walk order, copied as placing copies;
    // the camera points and lights a level keeps of its own stay behind.
    auto* everything = new CTxWorldObjectGroup();
    CTxWorldObjectIterator walk;
    for (CTxWorldObject* object = level->GetFirstObject(0xFFFFFFFFu, walk); object != nullptr;
         object = level->GetNextObject(walk))
        if ((object->GetHint() & kLevelOwnKinds) == 0)
            everything->CTxGroup::AddElement(object);
    // The level's walk passes over its joints, which the copy takes first.
    for (ZELDWORD i = 0; i < level->GetJointCount(); ++i)
        if (CTxPJoint* joint = level->GetJoint(i))
            everything->CTxGroup::AddElement(joint);
    const ZELDWORD sources = everything->GetSize();
    T_ZELArray<CTxWorldObject*> copies;
    if (sources != 0)
        made->CopyGroupToDominoSet(everything, nullptr, 1, &copies);
    everything->Clear(0);
    everything->Release();
    TumbleMgr_DestroyObject(level);
    if (sources == 0)
        return Fail(description.file, 0, "the template describes nothing to place", error);
    if (copies.GetSize() != sources)
        return Fail(description.file, 0,
                    "the template holds " + std::to_string(copies.GetSize()) + " of the " + std::to_string(sources) +
                        " objects described",
                    error);
    if (made->GetModel() == nullptr)
        made->LoadEmptyModel();
    made->SetModelName(description.name.c_str());
    made->SetCategory(CZelString(description.category.c_str()));
    set.AddMachineCategory(description.category.c_str());
    made->SetSummaryInfo(description.summary.c_str());
    // Every element in one template group: placing the template then gives one new group, which
    // takes the template's name.
    CTxWorldObjectGroup* group = made->GetTemplateGroup(made->GetNewTemplateGroupID(1));
    if (group == nullptr)
        return Fail(description.file, 0, "the template has no group", error);
    group->SetName(description.name.c_str());
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = made->GetFirstObject(0xFFFFFFFFu, iterator); object != nullptr;
         object = made->GetNextObject(iterator))
        object->SetTemplateGroup(group, 1);
    group->CalculateBounds();
    made->CalculateBounds();
    return true;
}

// --- the run ---------------------------------------------------------------------------------

// The core's random sequence starts here in every build of the pack.
constexpr std::uint32_t kBuildSeed = 0x57D0A75u;

// The core over the headless video engine, for as long as the build runs.
class HeadlessCore
{
public:
    HeadlessCore()
    {
        zelVideoInit();
        m_pEngine = new CZelVTestEngine();
        m_pContext = m_pEngine->CreateContext(nullptr);
        m_pEngine->SetContext(m_pContext);
        m_pModule = new CTxZelVideoModule(m_pEngine);
        TumbleMgr_SetVideoModule(m_pModule);
        TumbleMgr_Init();
        TxRandom::Seed(kBuildSeed);
    }
    ~HeadlessCore()
    {
        TumbleMgr_Destroy();
        TumbleMgr_SetVideoModule(nullptr);
        m_pModule->Release();
        m_pEngine->SetContext(nullptr);
        m_pEngine->DestroyContext(m_pContext);
        m_pEngine->Destroy();
        m_pEngine->Release();
        zelVideoDestroy();
    }
    HeadlessCore(const HeadlessCore&) = delete;
    HeadlessCore& operator=(const HeadlessCore&) = delete;

private:
    CZelVTestEngine* m_pEngine = nullptr;
    CZelVContext* m_pContext = nullptr;
    CTxZelVideoModule* m_pModule = nullptr;
};

std::uint32_t LittleEndian32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

struct Arguments
{
    std::string templates;
    std::string first;
    std::string out;
};

bool ParseArguments(int argc, char** argv, Arguments& arguments)
{
    int at = 0;
    if (at < argc && std::strcmp(argv[at], "stdpack") != 0 && argv[at][0] != '-')
        ++at; // the program's name
    if (at < argc && std::strcmp(argv[at], "stdpack") == 0)
        ++at;
    for (; at + 1 < argc; at += 2)
    {
        const std::string option = argv[at];
        std::string* value = option == "--templates" ? &arguments.templates
                             : option == "--first"   ? &arguments.first
                             : option == "--out"     ? &arguments.out
                                                     : nullptr;
        if (value == nullptr || !value->empty())
            return false;
        *value = argv[at + 1];
    }
    return at == argc && !arguments.templates.empty() && !arguments.first.empty() && !arguments.out.empty();
}

// The first version, catalogued: its category records, and where each material and clip record
// lies so that the writer copies them unchanged.
bool CatalogueFirstVersion(CTxMachineTemplateSet& set, const std::string& path, std::string& error)
{
    // The whole file must be one template set: a pack cut at a record's end would otherwise
    // catalogue, and be rebuilt, without the records that were lost.
    std::error_code failed;
    const std::uintmax_t size = std::filesystem::file_size(path, failed);
    std::uint8_t head[8] = {};
    std::FILE* file = failed ? nullptr : std::fopen(path.c_str(), "rb");
    const bool read = file != nullptr && std::fread(head, 1, sizeof(head), file) == sizeof(head);
    if (file != nullptr)
        std::fclose(file);
    if (!read || LittleEndian32(head) != size || LittleEndian32(head + 4) != TX_CHUNK_PACK_TEMPLATE_SET)
    {
        error = path + " is not one whole template set";
        return false;
    }
    auto* stream = new CTxFileStream(CZelString(path.c_str()), TX_FILESTREAM_READ);
    const bool valid = stream->IsValid() != 0;
    const ZELDWORD result = valid ? set.Load(stream, TX_SET_LOAD_CATALOG_ONLY) : 0xFFFFFFFFu;
    stream->Release();
    if (!valid || result != 0)
    {
        error = "cannot read the first version " + path;
        return false;
    }
    // Every material and clip the content names list, none lost to a record cut at its end.
    if (set.GetCataloguedMaterialOffsets().size() != std::size_t(TxContentNames::kPackMaterialCount) ||
        set.GetCataloguedSoundClipOffsets().size() != std::size_t(TxContentNames::kSoundClipCount))
    {
        error = path + " does not hold every material and sound clip of the pack";
        return false;
    }
    return true;
}

int Run(const Arguments& arguments)
{
    HeadlessCore core;
    CTxMachineTemplateSet set("std");
    std::string error;
    bool ok =
        CatalogueFirstVersion(set, arguments.first, error) && TxBuildStdPackTemplates(set, arguments.templates, error);
    if (ok)
    {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(arguments.out).parent_path(), ignored);
        ok = set.SaveToFile(arguments.out.c_str()) == 0;
        // The writer's temporary file is private to its owner; the pack is data every user reads.
        using std::filesystem::perms;
        if (ok)
            std::filesystem::permissions(
                arguments.out, perms::owner_read | perms::owner_write | perms::group_read | perms::others_read,
                ignored);
        if (!ok)
            error = "cannot write " + arguments.out;
    }
    if (!ok)
    {
        std::fprintf(stderr, "txlevelc stdpack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

} // namespace

std::vector<std::filesystem::path> TxStdPackDescriptions(const std::string& templatesFolder)
{
    std::vector<std::filesystem::path> files;
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator(templatesFolder, failed))
        if (entry.is_regular_file() && entry.path().extension() == ".lua")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

bool TxBuildStdPackTemplates(CTxMachineTemplateSet& set, const std::string& templatesFolder, std::string& error)
{
    if (TumbleMgr_GetVideoModule() == nullptr)
    {
        error = "no video module";
        return false;
    }
    const std::vector<std::filesystem::path> files = TxStdPackDescriptions(templatesFolder);
    if (files.empty())
    {
        error = templatesFolder + " holds no template description";
        return false;
    }
    for (const std::filesystem::path& file : files)
    {
        TemplateDescription description;
        if (!ReadDescription(file, description, error) || !BuildTemplate(set, description, error))
            return false;
    }
    return true;
}

int TxBuildStdPack(int argc, char** argv)
{
    Arguments arguments;
    if (!ParseArguments(argc, argv, arguments))
    {
        std::fprintf(stderr,
                     "usage: txlevelc stdpack --templates <folder> --first <first-version std.ats> --out <std.ats>\n");
        return 2;
    }
    return Run(arguments);
}
