// The generated models read back through the video engine as the game reads them (type 0 from
// the packed bytes, their named materials loaded first): parts, the dimensions the game relies
// on, the HUD skin's atlas regions and picking, the core's reshaping of the socket and the laser,
// and rebuilds giving the packed bytes again.
#include <cmath>
#include <functional>
#include <set>

#include "TxModelBuild.h"
#include "content_test_support.h"
#include "zelConsole.h"
#include "zelMemoryStream.h"
#include "zelVFindPoly.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"
#include "zelVTestDriver.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"
#include "zelVVtxBufferLock.h"
#include "zelVideoInit.h"

namespace
{

constexpr float kTolerance = 0.01f;

// The corners, texture coordinates and triangles that a part's partitions draw.
struct Geometry
{
    std::vector<VTriple> positions; // three a triangle
    std::vector<VTriple> normals;
    std::vector<VDouble> uvs;
    std::size_t triangles = 0;
    VTriple low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
};

void AddPartition(CZelVVtx3List_Partition* partition, Geometry& g)
{
    CZelVVtx3List* list = partition->GetVtx3List();
    CZelVVtxBufferLock lock(list->GetVertexHeap(), 1);
    const VTriple* positions = list->GetBufferVertices();
    const VDouble* uvs = list->GetBufferTexCoords();
    const VTriple* normals = list->GetBufferNormals();
    const ZELWORD* indices = list->GetBufferIndices();
    const ZELWORD base = list->GetIndexValueBase();
    for (ZELDWORD i = partition->GetStart(); i < partition->GetEnd(); ++i)
    {
        const ZELWORD at = ZELWORD(indices[i] - base);
        const VTriple p = positions[at];
        g.positions.push_back(p);
        g.uvs.push_back(uvs[at]);
        g.normals.push_back(normals[at]);
        g.low = {std::min(g.low.x, p.x), std::min(g.low.y, p.y), std::min(g.low.z, p.z)};
        g.high = {std::max(g.high.x, p.x), std::max(g.high.y, p.y), std::max(g.high.z, p.z)};
    }
    g.triangles += (partition->GetEnd() - partition->GetStart()) / 3;
}

// Triangles whose corners run clockwise about their normals: drawn from behind, they vanish
// under back-face culling.
std::size_t WoundBackwards(const Geometry& g)
{
    std::size_t backwards = 0;
    for (std::size_t t = 0; t + 2 < g.positions.size(); t += 3)
    {
        const VTriple& a = g.positions[t];
        const VTriple& b = g.positions[t + 1];
        const VTriple& c = g.positions[t + 2];
        const VTriple e{b.x - a.x, b.y - a.y, b.z - a.z}, f{c.x - a.x, c.y - a.y, c.z - a.z};
        const VTriple face{e.y * f.z - e.z * f.y, e.z * f.x - e.x * f.z, e.x * f.y - e.y * f.x};
        float along = 0;
        for (std::size_t k = t; k < t + 3; ++k)
            along += face.x * g.normals[k].x + face.y * g.normals[k].y + face.z * g.normals[k].z;
        backwards += along < 0 ? 1 : 0;
    }
    return backwards;
}

// The named part's geometry, or the whole model's for a null name.
Geometry GeometryOf(CZelVModel* model, const char* part)
{
    Geometry g;
    for (CZelVSubdivisionInfo* s = model->GetFirstSubdivision(); s != nullptr; s = s->GetNext())
        if (part == nullptr || std::string(s->GetName()) == part)
            for (ZELDWORD p = 0; p < s->GetPartitionCount(); ++p)
                AddPartition(s->GetPartition(p), g);
    return g;
}

bool Near(float a, float b)
{
    return std::fabs(a - b) <= kTolerance;
}

void ExpectBounds(const Geometry& g, VTriple low, VTriple high)
{
    EXPECT_TRUE(Near(g.low.x, low.x) && Near(g.low.y, low.y) && Near(g.low.z, low.z))
        << "low corner " << g.low.x << " " << g.low.y << " " << g.low.z;
    EXPECT_TRUE(Near(g.high.x, high.x) && Near(g.high.y, high.y) && Near(g.high.z, high.z))
        << "high corner " << g.high.x << " " << g.high.y << " " << g.high.z;
}

bool HasCorner(const Geometry& g, float x, float y, float z)
{
    for (const VTriple& p : g.positions)
        if (Near(p.x, x) && Near(p.y, y) && Near(p.z, z))
            return true;
    return false;
}

// The cross-section points (across, up), mirrored, at the station x.
void ExpectSection(const Geometry& g, float x, const std::vector<std::pair<float, float>>& points)
{
    for (const auto& [across, up] : points)
        for (float z : {across, -across})
            EXPECT_TRUE(HasCorner(g, x, up, z)) << "no corner at x " << x << " (" << z << ", " << up << ")";
}

// The largest distance of a corner from the axis through the origin along y (or x).
float Radius(const VTriple& p, bool alongX)
{
    return alongX ? std::hypot(p.y, p.z) : std::hypot(p.x, p.z);
}

struct DimensionCase
{
    const char* module;
    std::uint32_t id;
    const char* part; // null: the whole model
    std::function<void(const Geometry&)> check;
};

const std::vector<DimensionCase>& DimensionCases()
{
    static const std::vector<DimensionCase> cases = {
        {"tumblemgr", 105, nullptr,
         [](const Geometry& g) {
             ExpectBounds(g, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
         }},
        {"tumblemgr", 107, nullptr,
         [](const Geometry& g) {
             // The camera moves start from the marker's bounds centre: it must be its origin.
             EXPECT_TRUE(Near(g.low.x + g.high.x, 0) && Near(g.low.y + g.high.y, 0) && Near(g.low.z + g.high.z, 0));
         }},
        {"tumblemgr", 202, nullptr,
         [](const Geometry& g) {
             // The win screen looks at it from 100 units with a 60 degree view: at 4:3 it sees
             // x -77..77 at the bar's front. The bar stays inside that, lies under its row's icon
             // (y -8..14) and leaves a gap to the next row 30 units lower.
             const float halfWidth = 100.0f * std::tan(30.0f * 3.14159265f / 180.0f) * 4.0f / 3.0f;
             EXPECT_LT(g.high.x, halfWidth);
             EXPECT_GT(g.low.x, -halfWidth);
             EXPECT_LE(g.low.y, -8.0f);
             EXPECT_GE(g.high.y, 14.0f);
             EXPECT_LT(g.high.y - g.low.y, 30.0f);
             EXPECT_LE(g.high.z, 0.0f) << "behind the icons and texts at depth 4 and 5";
         }},
        {"tumblemgr", 213, "Uncarved",
         [](const Geometry& g) {
             ExpectBounds(g, {0, 0, -2}, {10, 1.4f, 2});
             EXPECT_EQ(g.triangles, 12u);
         }},
        {"tumblemgr", 209, "FlatTrack",
         [](const Geometry& g) {
             ExpectBounds(g, {0, 0, -2}, {10, 1.403f, 2});
             for (float x : {0.0f, 10.0f})
                 ExpectSection(g, x,
                               {{1.312f, 1.403f}, {1.149f, 1.120f}, {0.750f, 0.786f}, {0.260f, 0.607f}, {2, 1.4f}});
         }},
        {"tumblemgr", 211, "StartTrack",
         [](const Geometry& g) {
             ExpectBounds(g, {0, 0, -2}, {10, 1.403f, 2});
             // From the bowl's end the straight's channel, so that a marble crosses onto the next
             // piece with no step.
             for (float x : {4.4f, 10.0f})
                 ExpectSection(g, x, {{1.312f, 1.403f}, {1.149f, 1.120f}, {0.750f, 0.786f}, {0.260f, 0.607f}});
             // Solid up to 3.1: nothing lies below the top there but the slab's own box.
             for (const VTriple& p : g.positions)
             {
                 if (p.x < 3.1f - 2 * kTolerance)
                 {
                     EXPECT_TRUE(Near(p.y, 0) || Near(p.y, 1.4f)) << p.x << " " << p.y << " " << p.z;
                 }
             }
         }},
        {"tumblemgr", 212, "CurveTrack",
         [](const Geometry& g) {
             ExpectBounds(g, {-2, -2, -2}, {2, 2, 2});
             // Every corner lies on the block's surface or on the bore: 1.5 from the quarter
             // circle of radius 2 about (-2, 0, -2) in the plane y = 0.
             int bore = 0;
             for (const VTriple& p : g.positions)
             {
                 const float ring = std::hypot(p.x + 2, p.z + 2) - 2;
                 const bool onBore = Near(std::hypot(ring, p.y), 1.5f);
                 const bool onFace = Near(std::fabs(p.x), 2) || Near(std::fabs(p.y), 2) || Near(std::fabs(p.z), 2);
                 bore += onBore ? 1 : 0;
                 EXPECT_TRUE(onBore || onFace) << p.x << " " << p.y << " " << p.z;
             }
             EXPECT_GT(bore, 0);
             EXPECT_TRUE(HasCorner(g, 0, 1.5f, -2) && HasCorner(g, -2, 1.5f, 0)) << "the bore opens on both faces";
         }},
        {"tumblemgr", 214, nullptr,
         [](const Geometry& g) {
             EXPECT_TRUE(Near(g.low.x, 0));
             EXPECT_GT(g.high.x, 1.5f);
             for (const VTriple& p : g.positions)
                 EXPECT_TRUE(Near(Radius(p, true), 1)) << p.x << " " << p.y << " " << p.z;
         }},
        {"tumblemgr", 258, "Cylinder01",
         [](const Geometry& g) {
             ExpectBounds(g, {-1.1f, 0, -1.1f}, {1.1f, 0.18f, 1.1f});
         }},
        {"tumblemgr", 258, "Cylinder02",
         [](const Geometry& g) {
             ExpectBounds(g, {-0.98f, 0.18f, -0.98f}, {0.98f, 1.37f, 0.98f});
         }},
        {"tumblemgr", 258, "Cylinder03",
         [](const Geometry& g) {
             ExpectBounds(g, {-1.1f, 1.2f, -1.1f}, {1.1f, 1.39f, 1.1f});
         }},
        {"tumblemgr", 258, "Tube01",
         [](const Geometry& g) {
             ExpectBounds(g, {-0.37f, 1.33f, -0.37f}, {0.37f, 2.06f, 0.37f});
             float inner = 1e9f;
             for (const VTriple& p : g.positions)
                 inner = std::min(inner, Radius(p, false));
             EXPECT_TRUE(Near(inner, 0.18f)) << inner;
         }},
        {"tumblemgr", 225, nullptr,
         [](const Geometry& g) {
             EXPECT_GE(g.low.x, -4.1f);
             EXPECT_LE(g.high.x, 4.1f);
             EXPECT_GE(g.low.y, -3.1f);
             EXPECT_LE(g.high.y, 3.1f);
         }},
    };
    return cases;
}

// The regions of the atlases (v down) that the HUD's button parts draw from: the button sheet
// (bitmap 174: three columns of buttons in u 0..0.68, rows in thirds; the hint token at u 0.68..1,
// v 0.31..0.62) and the navigation bar (bitmap 216, one sixth a control).
struct Region
{
    const char* part;
    float u0, v0, u1, v1;
};

constexpr float kColumn = 0.68f / 3;
const Region kButtonRegions[] = {{"Clickable", 0, 0, kColumn, 1.0f / 3},
                                 {"Help", kColumn, 0, 2 * kColumn, 1.0f / 3},
                                 {"Menu", 2 * kColumn, 0, 0.68f, 1.0f / 3},
                                 {"Journal", 0, 1.0f / 3, kColumn, 2.0f / 3},
                                 {"Overhead", kColumn, 1.0f / 3, 2 * kColumn, 2.0f / 3},
                                 {"First", 2 * kColumn, 1.0f / 3, 0.68f, 2.0f / 3},
                                 {"HintTkn", 0.68f, 0.31f, 1, 0.62f},
                                 {"BCW", 0, 0, 1.0f / 6, 1},
                                 {"BCCW", 1.0f / 6, 0, 2.0f / 6, 1},
                                 {"BZoomIn", 2.0f / 6, 0, 3.0f / 6, 1},
                                 {"BZoomOut", 3.0f / 6, 0, 4.0f / 6, 1},
                                 {"BPrevCP", 4.0f / 6, 0, 5.0f / 6, 1},
                                 {"BNextCP", 5.0f / 6, 0, 1, 1}};

// Materials the game loads by name before the models that name them.
const char* const kNamedMaterials[] = {"ASHSEN_2.GIF", "INVDOMIN.BMP", "T_TACK.PNG", "BIRDCAGE.JPG"};

class GeneratedModels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zelVideoInit();
        engine = new CZelVTestEngine();
        console = new CZelConsole("Video");
        engine->AddConsole(console);
        for (const char* name : kNamedMaterials)
            materials.push_back(engine->CreateMaterial(name, nullptr, nullptr));
    }

    void TearDown() override
    {
        for (CZelVModel* model : models)
            engine->FreeModel(model);
        for (CZelVMaterial* material : materials)
            material->Release();
        engine->Destroy();
        engine->Release();
        console->Release();
        zelVideoDestroy();
    }

    static std::vector<CatalogueEntry> Rows()
    {
        std::vector<CatalogueEntry> rows;
        for (const CatalogueEntry& e : ReadCatalogueRows())
            if (e.kind == "model" && e.source.rfind("models/", 0) == 0)
                rows.push_back(e);
        return rows;
    }

    // The packed model read as the game reads it (type 0 over a stream that does not own the
    // bytes); kept until the test ends.
    CZelVModel* Load(const std::string& module, std::uint32_t id)
    {
        CatalogueEntry e;
        e.module = module, e.type = "MESH", e.id = id;
        const auto bytes = Packed(e);
        CZelMemoryStream* stream = new CZelMemoryStream(bytes.data(), ZELDWORD(bytes.size()), 0);
        CZelVModel* model =
            engine->LoadModel(stream, long(bytes.size()), nullptr, zelVideoNamespace::ZEL_MODEL_DETECT, 0);
        stream->Release();
        if (model != nullptr)
            models.push_back(model);
        return model;
    }

    CZelVTestEngine* engine = nullptr;
    CZelConsole* console = nullptr;
    std::vector<CZelVMaterial*> materials;
    std::vector<CZelVModel*> models;
};

TEST_F(GeneratedModels, EachLoadsValidWithItsPartsAndNamedMaterialsAndLogsNothing)
{
    const std::vector<CatalogueEntry> rows = Rows();
    EXPECT_EQ(rows.size(), 32u) << "30 models of the core, the bulb and the handles";
    for (const CatalogueEntry& e : rows)
    {
        SCOPED_TRACE(e.Name());
        CZelVModel* model = Load(e.module, e.id);
        ASSERT_NE(model, nullptr);
        EXPECT_TRUE(model->IsValid());
        std::set<std::string> names;
        for (const CZelVSubdivisionInfo* s = model->GetFirstSubdivision(); s != nullptr; s = s->GetNext())
        {
            EXPECT_TRUE(names.insert(s->GetName()).second) << "part named twice: " << s->GetName();
            const Geometry g = GeometryOf(model, s->GetName());
            EXPECT_GT(g.triangles, 0u) << s->GetName();
            EXPECT_EQ(WoundBackwards(g), 0u) << s->GetName();
        }
        std::istringstream parts(e.parts);
        for (std::string part; std::getline(parts, part, ',');)
        {
            if (part != "-")
            {
                EXPECT_EQ(names.count(part), 1u) << "part " << part;
            }
        }
    }
    // Named materials resolve to the ones loaded first.
    CZelVModel* skin = Load("tumblemgr", 225);
    ASSERT_NE(skin, nullptr);
    std::set<std::string> used;
    for (const CZelVStateNode* s = skin->GetFirstStateNode(); s != nullptr; s = s->GetNextState())
        if (s->GetMaterial() != nullptr)
            used.insert(s->GetMaterial()->GetName());
    EXPECT_EQ(used, (std::set<std::string>{"ASHSEN_2.GIF", "INVDOMIN.BMP"}));
    EXPECT_EQ(console->GetMessageCount(), 0u) << console->GetConsoleMessage(0).GetString();
}

TEST_F(GeneratedModels, DimensionsTheGameReliesOn)
{
    for (const DimensionCase& c : DimensionCases())
    {
        SCOPED_TRACE(std::string(c.module) + " MESH " + std::to_string(c.id) + " " + (c.part ? c.part : "(all)"));
        CZelVModel* model = Load(c.module, c.id);
        ASSERT_NE(model, nullptr);
        const Geometry g = GeometryOf(model, c.part);
        ASSERT_GT(g.triangles, 0u);
        c.check(g);
    }
}

TEST_F(GeneratedModels, SkinButtonsDrawFromTheirAtlasRegionsAndArePickedAtTheirCentres)
{
    CZelVModel* skin = Load("tumblemgr", 225);
    ASSERT_NE(skin, nullptr);
    for (const Region& r : kButtonRegions)
    {
        SCOPED_TRACE(r.part);
        const Geometry g = GeometryOf(skin, r.part);
        ASSERT_GT(g.triangles, 0u);
        for (const VDouble& uv : g.uvs)
            EXPECT_TRUE(uv.x >= r.u0 - 1e-4f && uv.x <= r.u1 + 1e-4f && uv.y >= r.v0 - 1e-4f && uv.y <= r.v1 + 1e-4f)
                << uv.x << " " << uv.y;
        // As the HUD picks: from z = 10 straight down, restricted to the part.
        VTriple centre{};
        ASSERT_TRUE(skin->GetCenter(r.part, centre));
        ZelFindPolyIn query;
        query.origin = {centre.x, centre.y, 10};
        query.direction = {0, 0, -1};
        query.subdivisionName = r.part;
        ZelFindPolyResult hit;
        ASSERT_EQ(skin->FindClosestPolygon(query, hit), 1);
        EXPECT_STREQ(hit.subdivisionName, r.part);
    }
}

TEST_F(GeneratedModels, SkinFrameShowsItsGrainAtOneDensityOnEveryPart)
{
    // The wooden frame is seen straight on: a face that squeezed the picture more one way than the
    // other would cost the renderer many samples a pixel and show the grain out of scale.
    CZelVModel* skin = Load("tumblemgr", 225);
    ASSERT_NE(skin, nullptr);
    float density = 0.0f; // picture repeats a HUD unit, the first part's
    for (const char* part : {"TopBar", "TopBar2", "SideBar", "SideBar2", "BottomBar", "BottomBar2", "Box01", "Box02"})
    {
        SCOPED_TRACE(part);
        const Geometry g = GeometryOf(skin, part);
        ASSERT_GT(g.triangles, 0u);
        int seen = 0;
        for (std::size_t t = 0; t + 2 < g.positions.size(); t += 3)
        {
            if (g.normals[t].z < 0.3f)
                continue; // not facing the viewer
            const float x1 = g.positions[t + 1].x - g.positions[t].x, y1 = g.positions[t + 1].y - g.positions[t].y;
            const float x2 = g.positions[t + 2].x - g.positions[t].x, y2 = g.positions[t + 2].y - g.positions[t].y;
            const float det = x1 * y2 - x2 * y1;
            if (std::fabs(det) < 1e-6f)
                continue;
            const float u1 = float(g.uvs[t + 1].x - g.uvs[t].x), u2 = float(g.uvs[t + 2].x - g.uvs[t].x);
            const float v1 = float(g.uvs[t + 1].y - g.uvs[t].y), v2 = float(g.uvs[t + 2].y - g.uvs[t].y);
            // The picture's rate of change across the screen: u along x, v along y.
            const float dudx = (u1 * y2 - u2 * y1) / det, dudy = (x1 * u2 - x2 * u1) / det;
            const float dvdx = (v1 * y2 - v2 * y1) / det, dvdy = (x1 * v2 - x2 * v1) / det;
            EXPECT_NEAR(dudy, 0.0f, 1e-3f);
            EXPECT_NEAR(dvdx, 0.0f, 1e-3f);
            EXPECT_NEAR(std::fabs(dudx), std::fabs(dvdy), 1e-3f) << "squeezed " << dudx << " by " << dvdy;
            if (density == 0.0f)
                density = std::fabs(dudx);
            EXPECT_NEAR(std::fabs(dudx), density, 1e-3f);
            ++seen;
        }
        EXPECT_GT(seen, 0) << "no face towards the viewer";
    }
    EXPECT_GT(density, 0.0f);
}

TEST_F(GeneratedModels, CoreReshapingKeepsTheGeometry)
{
    // The socket's four parts merged into one keep every triangle.
    CZelVModel* socket = Load("tumblemgr", 258);
    ASSERT_NE(socket, nullptr);
    const std::size_t before = GeometryOf(socket, nullptr).triangles;
    for (const char* part : {"Cylinder02", "Cylinder03", "Tube01"})
        socket->Merge("Cylinder01", part);
    socket->GetSubdivision("Cylinder01")->SetName("GearSocket");
    EXPECT_EQ(socket->GetFirstSubdivision()->GetNext(), nullptr) << "one part left";
    EXPECT_EQ(GeometryOf(socket, "GearSocket").triangles, before);

    // The laser names its model's first part after itself.
    CZelVModel* laser = Load("tumblemgr", 208);
    ASSERT_NE(laser, nullptr);
    CZelVSubdivisionInfo* first = laser->GetFirstSubdivision();
    first->SetName("Laser");
    EXPECT_EQ(laser->GetSubdivision("Laser"), first);
    // The beam leaves from the laser's centre along +x: the housing is centred on the origin and
    // the lens is its front.
    ExpectBounds(GeometryOf(laser, nullptr), VTriple{-1.1f, -0.7f, -0.5f}, VTriple{1.1f, 0.7f, 0.5f});
    const Geometry lens = GeometryOf(laser, "Lens");
    EXPECT_NEAR(lens.low.x, 0.9f, 1e-4f);
    EXPECT_NEAR(lens.high.x, 1.1f, 1e-4f);
}

TEST_F(GeneratedModels, RebuildingGivesThePackedBytes)
{
    std::set<std::string> made;
    for (const txmodel::ModelRecipe& recipe : txmodel::AllModelRecipes())
    {
        SCOPED_TRACE(recipe.module + " MESH " + std::to_string(recipe.id));
        std::vector<std::uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(txmodel::SaveModelBytes(engine, recipe.make(), bytes, error)) << error;
        CatalogueEntry e;
        e.module = recipe.module, e.type = "MESH", e.id = recipe.id;
        const auto packed = Packed(e);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), packed.begin(), packed.end()));
        made.insert(e.Name());
    }
    std::set<std::string> listed;
    for (const CatalogueEntry& e : Rows())
        listed.insert(e.Name());
    EXPECT_EQ(made, listed) << "every recipe has its catalogue row and the other way round";
}

} // namespace
