// txlevelc stdpack: the standard content pack rebuilt through the core's template-set writer
// (TxStdPackBuild.h).
#include "TxStdPackBuild.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "TumbleMgr.h"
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
// Units are the level's: a domino is 2.51 wide (x), 5.01 high (y) and 1 thick (z), standing on
// y = 0. Every template stands on y = 0 about the origin, so a placing matrix puts its foot where
// the player points.

enum class PartShape
{
    Box,      // size: x, y, z extents
    Wedge,    // size: x width, y rise at the back (z = -size.z / 2), z run down to the front
    Cylinder, // size: x radius, y length along the axis; axis: 0 x, 1 y, 2 z
    Ball,     // size: x radius
};

struct PartRecipe
{
    const char* name;
    PartShape shape;
    VTriple centre;
    VTriple size;
    int axis;
    Color4 colour;
};

struct DominoPlace
{
    VTriple position; // of the domino's foot
};

enum class JointKind
{
    Hinge,
    BallAndSocket,
};

struct JointRecipe
{
    JointKind kind;
    const char* name;
    const char* parent;
    const char* child;
    VTriple pivot;
    VTriple direction; // hinges only
};

struct TemplateRecipe
{
    TxStdTemplateInfo info;
    std::vector<PartRecipe> parts;
    std::vector<DominoPlace> dominoes;
    std::vector<JointRecipe> joints;
};

// Colours of the parts: wood for frames and planks, steel for moving metal, brass for gears, red
// for what the player triggers.
constexpr Color4 kWood = {0.72f, 0.53f, 0.32f, 1.0f};
constexpr Color4 kSteel = {0.62f, 0.65f, 0.70f, 1.0f};
constexpr Color4 kBrass = {0.80f, 0.65f, 0.25f, 1.0f};
constexpr Color4 kRed = {0.80f, 0.15f, 0.12f, 1.0f};
constexpr Color4 kGlass = {0.75f, 0.90f, 0.95f, 1.0f};

// Dominoes stand 3 apart: far enough not to touch, near enough that each reaches the next when it
// falls (it is 5.01 high).
constexpr float kDominoSpacing = 3.0f;

std::vector<DominoPlace> DominoRow(int count, float x, float y, float firstZ)
{
    std::vector<DominoPlace> row;
    for (int i = 0; i < count; ++i)
        row.push_back({{x, y, firstZ + kDominoSpacing * float(i)}});
    return row;
}

const std::vector<TemplateRecipe>& Recipes()
{
    static const std::vector<TemplateRecipe> recipes = {
        {{"Domino Row", "Dominoes", "Ten dominoes in a straight row on a board: push the first and the row falls."},
         {{"Row Board", PartShape::Box, {0, -0.1f, 13.5f}, {4, 0.2f, 31}, 0, kWood}},
         DominoRow(10, 0, 0, 0),
         {}},
        {{"Ramp and Ball", "Ramps and Balls",
          "A steel ball waiting on top of a ramp; let it roll and it knocks over the dominoes at the foot."},
         {{"Ramp", PartShape::Wedge, {0, 0, 0}, {4, 6, 12}, 0, kWood},
          {"Ball", PartShape::Ball, {0, 7.0f, -5.0f}, {1.0f, 0, 0}, 0, kSteel}},
         DominoRow(3, 0, 0, 8),
         {}},
        {{"Seesaw", "Levers", "A plank on a pivot: weight on one end lifts the other and tips the domino beside it."},
         {{"Fulcrum", PartShape::Wedge, {0, 0, 0}, {2, 2, 2}, 0, kWood},
          {"Lever", PartShape::Box, {0, 2.2f, 0}, {2.5f, 0.4f, 14}, 0, kWood}},
         DominoRow(1, 0, 0, 9),
         {{JointKind::Hinge, "Lever Pivot", "Fulcrum", "Lever", {0, 2.0f, 0}, {1, 0, 0}}}},
        {{"Marble Run Start", "Tracks", "The top of a marble run: a marble held on a raised start track."},
         {{"Start Post", PartShape::Box, {0, 3.0f, -2.0f}, {2, 6, 2}, 0, kWood},
          {"Start Track", PartShape::Box, {0, 6.2f, 3.0f}, {4, 0.4f, 10}, 0, kSteel},
          {"Marble", PartShape::Ball, {0, 7.0f, 0}, {0.6f, 0, 0}, 0, kGlass}},
         {},
         {}},
        {{"Gate with Trigger", "Gates",
          "A gate on a hinged post and the plate that opens it when something lands on it."},
         {{"Gate Post", PartShape::Box, {-3.0f, 3.0f, 0}, {1, 6, 1}, 0, kWood},
          {"Gate", PartShape::Box, {0, 3.0f, 0}, {5, 5, 0.4f}, 0, kWood},
          {"Trigger Plate", PartShape::Box, {0, 0.1f, -5.0f}, {4, 0.2f, 4}, 0, kRed}},
         {},
         {{JointKind::Hinge, "Gate Hinge", "Gate Post", "Gate", {-2.5f, 3.0f, 0}, {0, 1, 0}}}},
        {{"Laser with Mirror", "Lasers", "A laser and a mirror on a turning stand that sends its beam aside."},
         {{"Laser Housing", PartShape::Box, {0, 1.0f, -6.0f}, {1.5f, 2, 3}, 0, kSteel},
          {"Mirror Stand", PartShape::Cylinder, {0, 0.75f, 4.0f}, {0.5f, 1.5f, 0}, 1, kSteel},
          {"Mirror", PartShape::Box, {0, 2.5f, 4.0f}, {3, 2, 0.2f}, 0, kGlass}},
         {},
         {{JointKind::Hinge, "Mirror Swivel", "Mirror Stand", "Mirror", {0, 1.5f, 4.0f}, {0, 1, 0}}}},
        {{"Gear Pair", "Gears", "Two meshing gears on one stand: turn the small one and the large one turns back."},
         {{"Gear Stand", PartShape::Box, {1.0f, 3.0f, -1.0f}, {8, 6, 1}, 0, kWood},
          {"Drive Gear", PartShape::Cylinder, {-1.0f, 4.0f, 0}, {1.5f, 0.6f, 0}, 2, kBrass},
          {"Driven Gear", PartShape::Cylinder, {2.5f, 4.0f, 0}, {2.0f, 0.6f, 0}, 2, kBrass}},
         {},
         {{JointKind::Hinge, "Drive Axle", "Gear Stand", "Drive Gear", {-1.0f, 4.0f, 0}, {0, 0, 1}},
          {JointKind::Hinge, "Driven Axle", "Gear Stand", "Driven Gear", {2.5f, 4.0f, 0}, {0, 0, 1}}}},
        {{"Pulley with Bucket", "Pulleys",
          "A wheel on a frame with a bucket hanging from it: fill the bucket to pull."},
         {{"Pulley Frame", PartShape::Box, {0, 5.0f, -1.0f}, {1, 10, 1}, 0, kWood},
          {"Pulley Wheel", PartShape::Cylinder, {0, 9.0f, 0}, {1.5f, 0.5f, 0}, 2, kSteel},
          {"Bucket", PartShape::Box, {1.5f, 4.0f, 0}, {2, 2, 2}, 0, kRed}},
         {},
         {{JointKind::Hinge, "Wheel Axle", "Pulley Frame", "Pulley Wheel", {0, 9.0f, 0}, {0, 0, 1}},
          {JointKind::BallAndSocket, "Bucket Hook", "Pulley Wheel", "Bucket", {1.5f, 7.5f, 0}, {0, 0, 0}}}},
    };
    return recipes;
}

// --- the parts' meshes ---------------------------------------------------------------------

// A mesh under construction: triangles, each vertex with the face's normal.
struct Mesh
{
    std::vector<TXVtx3> vertices;
    std::vector<unsigned short> indices;
    Color4 colour;

    void Quad(const VTriple& a, const VTriple& b, const VTriple& c, const VTriple& d, const VTriple& normal)
    {
        const auto first = static_cast<unsigned short>(vertices.size());
        for (const VTriple* p : {&a, &b, &c, &d})
            vertices.push_back({*p, normal, 0, 0, colour});
        for (int i : {0, 1, 2, 0, 2, 3})
            indices.push_back(static_cast<unsigned short>(first + i));
    }
    void Triangle(const VTriple& a, const VTriple& b, const VTriple& c, const VTriple& normal)
    {
        const auto first = static_cast<unsigned short>(vertices.size());
        for (const VTriple* p : {&a, &b, &c})
            vertices.push_back({*p, normal, 0, 0, colour});
        for (int i : {0, 1, 2})
            indices.push_back(static_cast<unsigned short>(first + i));
    }
    void Vertex(const VTriple& p, const VTriple& normal) { vertices.push_back({p, normal, 0, 0, colour}); }
};

VTriple Add(const VTriple& a, float x, float y, float z)
{
    return {a.x + x, a.y + y, a.z + z};
}

VTriple Normalised(float x, float y, float z)
{
    const float length = std::sqrt(x * x + y * y + z * z);
    return {x / length, y / length, z / length};
}

void BoxMesh(Mesh& mesh, const VTriple& c, const VTriple& s)
{
    const float x = s.x / 2, y = s.y / 2, z = s.z / 2;
    auto at = [&](float dx, float dy, float dz) { return Add(c, dx, dy, dz); };
    mesh.Quad(at(-x, -y, z), at(x, -y, z), at(x, y, z), at(-x, y, z), {0, 0, 1});
    mesh.Quad(at(x, -y, -z), at(-x, -y, -z), at(-x, y, -z), at(x, y, -z), {0, 0, -1});
    mesh.Quad(at(x, -y, z), at(x, -y, -z), at(x, y, -z), at(x, y, z), {1, 0, 0});
    mesh.Quad(at(-x, -y, -z), at(-x, -y, z), at(-x, y, z), at(-x, y, -z), {-1, 0, 0});
    mesh.Quad(at(-x, y, z), at(x, y, z), at(x, y, -z), at(-x, y, -z), {0, 1, 0});
    mesh.Quad(at(-x, -y, -z), at(x, -y, -z), at(x, -y, z), at(-x, -y, z), {0, -1, 0});
}

// A ramp on the rectangle centred on c at its foot: the back wall rises s.y at z = c.z - s.z/2,
// the slope runs down to the front edge.
void WedgeMesh(Mesh& mesh, const VTriple& c, const VTriple& s)
{
    const float x = s.x / 2, z = s.z / 2, h = s.y;
    auto at = [&](float dx, float dy, float dz) { return Add(c, dx, dy, dz); };
    mesh.Quad(at(-x, 0, -z), at(x, 0, -z), at(x, 0, z), at(-x, 0, z), {0, -1, 0});
    mesh.Quad(at(x, 0, -z), at(-x, 0, -z), at(-x, h, -z), at(x, h, -z), {0, 0, -1});
    mesh.Quad(at(-x, h, -z), at(-x, 0, z), at(x, 0, z), at(x, h, -z), Normalised(0, s.z, h));
    mesh.Triangle(at(x, 0, -z), at(x, h, -z), at(x, 0, z), {1, 0, 0});
    mesh.Triangle(at(-x, 0, -z), at(-x, 0, z), at(-x, h, -z), {-1, 0, 0});
}

// The sides a round part is made with: smooth enough for a thumbnail, few enough for the pack.
constexpr int kRoundSides = 16;
constexpr int kBallRings = 8;
constexpr float kPi = 3.14159265358979f;

// Maps (across 1, across 2, along) to the axis' frame.
VTriple OnAxis(int axis, float a, float b, float along)
{
    if (axis == 0)
        return {along, a, b};
    if (axis == 1)
        return {a, along, b};
    return {a, b, along};
}

void CylinderMesh(Mesh& mesh, const VTriple& c, float radius, float length, int axis)
{
    const float half = length / 2;
    for (int i = 0; i < kRoundSides; ++i)
    {
        const float a0 = 2 * kPi * float(i) / kRoundSides, a1 = 2 * kPi * float(i + 1) / kRoundSides;
        const float c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
        auto p = [&](float cs, float sn, float along) {
            const VTriple d = OnAxis(axis, radius * cs, radius * sn, along);
            return Add(c, d.x, d.y, d.z);
        };
        const float mid = (a0 + a1) / 2;
        mesh.Quad(p(c0, s0, -half), p(c1, s1, -half), p(c1, s1, half), p(c0, s0, half),
                  OnAxis(axis, std::cos(mid), std::sin(mid), 0));
        mesh.Triangle(Add(c, OnAxis(axis, 0, 0, half).x, OnAxis(axis, 0, 0, half).y, OnAxis(axis, 0, 0, half).z),
                      p(c0, s0, half), p(c1, s1, half), OnAxis(axis, 0, 0, 1));
        mesh.Triangle(Add(c, OnAxis(axis, 0, 0, -half).x, OnAxis(axis, 0, 0, -half).y, OnAxis(axis, 0, 0, -half).z),
                      p(c1, s1, -half), p(c0, s0, -half), OnAxis(axis, 0, 0, -1));
    }
}

void BallMesh(Mesh& mesh, const VTriple& c, float radius)
{
    const auto first = static_cast<unsigned short>(mesh.vertices.size());
    for (int ring = 0; ring <= kBallRings; ++ring)
    {
        const float polar = kPi * float(ring) / kBallRings;
        for (int side = 0; side <= kRoundSides; ++side)
        {
            const float around = 2 * kPi * float(side) / kRoundSides;
            const VTriple n = {std::sin(polar) * std::cos(around), std::cos(polar), std::sin(polar) * std::sin(around)};
            mesh.Vertex(Add(c, radius * n.x, radius * n.y, radius * n.z), n);
        }
    }
    const int row = kRoundSides + 1;
    for (int ring = 0; ring < kBallRings; ++ring)
        for (int side = 0; side < kRoundSides; ++side)
        {
            const int a = ring * row + side, b = a + row;
            for (int i : {a, a + 1, b + 1, a, b + 1, b})
                mesh.indices.push_back(static_cast<unsigned short>(first + i));
        }
}

Mesh PartMesh(const PartRecipe& part)
{
    Mesh mesh;
    mesh.colour = part.colour;
    switch (part.shape)
    {
    case PartShape::Box: BoxMesh(mesh, part.centre, part.size); break;
    case PartShape::Wedge: WedgeMesh(mesh, part.centre, part.size); break;
    case PartShape::Cylinder: CylinderMesh(mesh, part.centre, part.size.x, part.size.y, part.axis); break;
    case PartShape::Ball: BallMesh(mesh, part.centre, part.size.x); break;
    }
    return mesh;
}

// --- building a template ---------------------------------------------------------------------

CTxWorldObject* Find(CTxMachineTemplate* machineTemplate, const char* name, std::string& error)
{
    CTxWorldObject* object = machineTemplate->GetObject(name, nullptr, 0xFFFFFFFFu);
    if (object == nullptr)
        error = std::string("template \"") + machineTemplate->GetName() + "\": no object \"" + name + "\"";
    return object;
}

bool BuildTemplate(CTxMachineTemplateSet& set, const TemplateRecipe& recipe, std::string& error)
{
    CTxVideoModule* video = TumbleMgr_GetVideoModule();
    void* model = video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr);
    if (model == nullptr)
    {
        error = "the video module made no model";
        return false;
    }
    for (const PartRecipe& part : recipe.parts)
    {
        Mesh mesh = PartMesh(part);
        video->gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, std::uint32_t(mesh.vertices.size()),
                                       mesh.vertices.data(), std::uint32_t(mesh.indices.size()), mesh.indices.data(),
                                       part.name, nullptr);
    }
    CTxMachineTemplate* made = set.AddMachineTemplate(recipe.info.name, static_cast<CZelVModel*>(model), nullptr,
                                                      nullptr, nullptr, nullptr, nullptr);
    if (made == nullptr)
    {
        video->gfxFreeModel(model);
        error = std::string("template \"") + recipe.info.name + "\" could not be added";
        return false;
    }
    made->SetModelName(recipe.info.name);
    made->SetCategory(CZelString(recipe.info.category));
    set.AddMachineCategory(recipe.info.category);
    made->SetSummaryInfo(recipe.info.summary);
    // Each part of the model is one object of the template, in the order described.
    for (const PartRecipe& part : recipe.parts)
        if (made->AddShape(part.name, -1) == nullptr)
        {
            error = std::string("template \"") + recipe.info.name + "\": no object for part \"" + part.name + "\"";
            return false;
        }
    if (!recipe.dominoes.empty())
    {
        std::vector<float> matrices(recipe.dominoes.size() * 16);
        for (std::size_t i = 0; i < recipe.dominoes.size(); ++i)
        {
            float* m = matrices.data() + 16 * i;
            MatIdentity(m);
            m[12] = recipe.dominoes[i].position.x;
            m[13] = recipe.dominoes[i].position.y;
            m[14] = recipe.dominoes[i].position.z;
        }
        made->AddDominoes(ZELDWORD(recipe.dominoes.size()), matrices.data(), nullptr, 1);
    }
    for (const JointRecipe& joint : recipe.joints)
    {
        CTxWorldObject* parent = Find(made, joint.parent, error);
        CTxWorldObject* child = Find(made, joint.child, error);
        if (parent == nullptr || child == nullptr)
            return false;
        const CTxPJoint* added = joint.kind == JointKind::Hinge
                                     ? made->AddHingeJoint(parent, child, joint.pivot, joint.direction, joint.name)
                                     : made->AddBallAndSocketJoint(parent, child, joint.pivot, joint.name);
        if (added == nullptr)
        {
            error = std::string("template \"") + recipe.info.name + "\": joint \"" + joint.name + "\" not made";
            return false;
        }
    }
    // Every element in one template group: placing the template then gives one new group, which
    // takes the template's name.
    CTxWorldObjectGroup* group = made->GetTemplateGroup(made->GetNewTemplateGroupID(1));
    if (group == nullptr)
    {
        error = std::string("template \"") + recipe.info.name + "\": no template group";
        return false;
    }
    group->SetName(recipe.info.name);
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = made->GetFirstObject(0xFFFFFFFFu, iterator); object != nullptr;
         object = made->GetNextObject(iterator))
        object->SetTemplateGroup(group, 1);
    group->CalculateBounds();
    made->CalculateBounds();
    return true;
}

// --- the run ---------------------------------------------------------------------------------

// The headless video engine behind the core's video module, for a process that has none.
class HeadlessVideo
{
public:
    HeadlessVideo()
    {
        if (TumbleMgr_GetVideoModule() != nullptr)
            return;
        zelVideoInit();
        m_pEngine = new CZelVTestEngine();
        m_pContext = m_pEngine->CreateContext(nullptr);
        m_pEngine->SetContext(m_pContext);
        m_pModule = new CTxZelVideoModule(m_pEngine);
        TumbleMgr_SetVideoModule(m_pModule);
    }
    ~HeadlessVideo()
    {
        if (m_pEngine == nullptr)
            return;
        TumbleMgr_SetVideoModule(nullptr);
        m_pModule->Release();
        m_pEngine->SetContext(nullptr);
        m_pEngine->DestroyContext(m_pContext);
        m_pEngine->Destroy();
        m_pEngine->Release();
        zelVideoDestroy();
    }
    HeadlessVideo(const HeadlessVideo&) = delete;
    HeadlessVideo& operator=(const HeadlessVideo&) = delete;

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
    HeadlessVideo video;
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

const std::vector<TxStdTemplateInfo>& TxStdPackTemplates()
{
    static const std::vector<TxStdTemplateInfo> infos = [] {
        std::vector<TxStdTemplateInfo> out;
        for (const TemplateRecipe& recipe : Recipes())
            out.push_back(recipe.info);
        return out;
    }();
    return infos;
}

bool TxBuildStdPackTemplates(CTxMachineTemplateSet& set, const std::string&, std::string& error)
{
    if (TumbleMgr_GetVideoModule() == nullptr)
    {
        error = "no video module";
        return false;
    }
    for (const TemplateRecipe& recipe : Recipes())
        if (!BuildTemplate(set, recipe, error))
            return false;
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
