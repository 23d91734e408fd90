// The FBX import plug-in: its exports through the plug-in folder, streams it refuses, the mesh it
// takes, the fan triangulation, texture materials, frames with and without skins, and release.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "fbx_test_support.h"
#include "zelModule.h"
#include "zelPlugIn.h"
#include "zelPlugInMgr.h"
#include "zelVMaterial.h"

using namespace zelVideoNamespace;
using FbxFixture::Scene;

namespace
{

// Without ZEL_STAGE_DIR the folder is looked for below the current one, as ./Data/PlugIns, so the
// test then depends on where it is started.
std::string PlugInFolder()
{
    const char* stage = std::getenv("ZEL_STAGE_DIR");
    return (std::filesystem::path(stage != nullptr ? stage : ".") / "Data" / "PlugIns").string();
}

// Passing an error_code makes a folder that can't be opened list as empty instead of throwing. An
// empty result therefore means "nothing written" only if the caller has created the folder first.
std::set<std::string> Listing(const std::filesystem::path& folder)
{
    std::set<std::string> out;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        out.insert(entry.path().filename().string());
    return out;
}

// The two meshes differ in nothing but their names, so the name on the imported model is what
// tells which one was taken.
Scene TwoQuads()
{
    Scene scene;
    FbxFixture::Mesh first;
    first.name = "First";
    first.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    first.polygons = {{0, 1, 2, 3}};
    FbxFixture::Mesh second = first;
    second.name = "Second";
    scene.meshes = {first, second};
    return scene;
}

// A zero vector comes back as zero. Dividing by its length would give NaN, and comparisons for
// corners lying exactly on the centre would then fail.
VTriple Normalised(const VTriple& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0 ? VTriple{v.x / length, v.y / length, v.z / length} : VTriple{0, 0, 0};
}

} // namespace

// Does without the FbxImportTest fixture because it has to control the whole life cycle itself:
// video set-up, engine, loading the plug-ins, and then unloading them before the engine goes.
TEST(FbxPlugIn, ExportsAndTheEngineReachesItThroughThePlugInFolder)
{
    zelVideoInit();
    CZelVTestEngine* engine = new CZelVTestEngine();
    ASSERT_GE(zelLoadPlugIns(PlugInFolder().c_str()), 1u);
    ZELMODULE module = nullptr;
    for (ZELDWORD i = 0; i < zelGetPlugInCount(); ++i)
    {
        const std::string path = zelGetPlugIn(i)->GetFilePath().GetString();
        // 15 is the length of "zelimportfbx.so". The size test comes first because size() - 15 is
        // unsigned and would wrap to a huge position for a shorter path. The comparison is
        // case-sensitive.
        if (path.size() >= 15 && path.compare(path.size() - 15, 15, "zelimportfbx.so") == 0)
            module = zelGetPlugIn(i)->GetModule();
    }
    ASSERT_NE(module, nullptr);
    // The cast supplies the signature by hand, so it has to match the exported function; the
    // compiler can't check it.
    auto formats = reinterpret_cast<const char* (*)()>(zelGetProcAddr(module, "GetSupportedModelFormats"));
    ASSERT_NE(formats, nullptr);
    EXPECT_STREQ(formats(), "FBX Files (.fbx)|*.fbx||");
    for (const char* absent : {"ImportMaterial", "ImportAudio", "ExportModel"})
        EXPECT_EQ(zelGetProcAddr(module, absent), nullptr) << absent;

    const std::string text = FbxFixture::AsciiScene(TwoQuads());
    CZelMemoryStream* stream = new CZelMemoryStream(text.data(), ZELDWORD(text.size()), 1);
    // Goes through the engine rather than calling zelFBX::ImportModel as the other tests do. No
    // format is named, and the KFBXName property checked below shows that the FBX import built the
    // model.
    CZelVModel* model = engine->LoadModel(stream, long(text.size()), nullptr, ZEL_MODEL_DETECT, 0);
    stream->Release();
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->GetProperty("KFBXName"), nullptr);
    EXPECT_STREQ(static_cast<const char*>(model->GetProperty("KFBXName")->GetPointer()), "First");
    // The model goes first: its release runs the plug-in's code.
    model->Release();
    zelUnloadAllPlugIns();
    EXPECT_EQ(zelGetPlugInCount(), 0u);
    engine->Destroy();
    engine->Release();
    zelVideoDestroy();
}

// Works by pointing both TMPDIR and the current folder at fresh empty folders, running the refused
// inputs, and then listing the two. The checks are EXPECT, which carry on after a failure. An
// ASSERT would return early and leave later tests with the changed folder and environment.
TEST_F(FbxImportTest, StreamsThatAreNotScenesGiveNullAndLeaveNothingOnDisk)
{
    const std::string text = FbxFixture::AsciiScene(TwoQuads());
    const std::vector<std::uint8_t> binary = FbxFixture::BinaryScene(TwoQuads());
    // Private temporary and current folders, so that nothing else running writes into them.
    const std::filesystem::path root = std::filesystem::path(::testing::TempDir()) / "FbxNothingWritten";
    // Files left by an interrupted earlier run would otherwise show up in the listings and fail
    // the test.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "tmp");
    std::filesystem::create_directories(root / "cwd");
    const std::filesystem::path previous = std::filesystem::current_path();
    const char* previousTemp = std::getenv("TMPDIR");
    // The text is copied because setenv may invalidate the pointer that getenv returned. From here
    // on previousTemp serves just to tell whether the variable was set at all.
    const std::string savedTemp = previousTemp != nullptr ? previousTemp : "";
    setenv("TMPDIR", (root / "tmp").c_str(), 1);
    std::filesystem::current_path(root / "cwd");

    // The bytes are a complete scene, so the null engine is the one reason left for a null result.
    // The caller still holds its reference after the refusal and releases it.
    CZelMemoryStream* stream = Stream(binary);
    EXPECT_EQ(zelFBX::ImportModel(nullptr, stream, 0), nullptr);
    stream->Release();
    EXPECT_EQ(zelFBX::ImportModel(engine, nullptr, 0), nullptr);
    // Both encodings are cut at half their length, which leaves a valid beginning: the reader has
    // to notice the missing end rather than return a partial scene. The last entry keeps the 27
    // header bytes and no records.
    const struct
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } refused[] = {
        {"empty", {}},
        {"not FBX", {'s', 'o', 'l', 'i', 'd', ' ', 'x', '\n', 'e', 'n', 'd', 's', 'o', 'l', 'i', 'd'}},
        {"ASCII cut in half", std::vector<std::uint8_t>(text.begin(), text.begin() + text.size() / 2)},
        {"binary cut in half", std::vector<std::uint8_t>(binary.begin(), binary.begin() + binary.size() / 2)},
        {"binary header only", std::vector<std::uint8_t>(binary.begin(), binary.begin() + 27)},
    };
    for (const auto& r : refused)
        EXPECT_EQ(Import(r.bytes), nullptr) << r.what;
    EXPECT_TRUE(Listing(root / "tmp").empty());
    EXPECT_TRUE(Listing(root / "cwd").empty());
    // The current folder is restored before remove_all, since the process would otherwise be
    // standing in a folder that is being deleted.
    std::filesystem::current_path(previous);
    // An unset TMPDIR is not the same as an empty one, so the null pointer decides between
    // restoring and unsetting, not whether savedTemp is empty.
    if (previousTemp != nullptr)
        setenv("TMPDIR", savedTemp.c_str(), 1);
    else
        unsetenv("TMPDIR");
    std::filesystem::remove_all(root);
}

// Places the scene behind some leading bytes and moves the stream past them, so the import has to
// count from the current position and not from the start of the stream.
TEST_F(FbxImportTest, BytesReadAreTheGivenSizeWhenItFitsElseWhatRemains)
{
    const std::string junk = "leading bytes;";
    const std::string text = FbxFixture::AsciiScene(TwoQuads());
    // The tail begins with ';', which starts a comment in ASCII FBX, so reading it along with the
    // scene does no harm.
    const std::string trailing = "; a comment after the scene";
    const std::string all = junk + text + trailing;
    const struct
    {
        std::string bytes;
        ZELDWORD size;
        bool read;
    } cases[] = {
        {junk + text, 0, true},                            // 0: what remains
        {junk + text, ZELDWORD(text.size() + 1000), true}, // too large: what remains
        {all, ZELDWORD(text.size()), true},                // exactly the scene
        {all, 0, true},                                    // what remains, tail and all
        {all, ZELDWORD(text.size() / 2), false},           // half the scene
    };
    for (const auto& c : cases)
    {
        CZelMemoryStream* stream = new CZelMemoryStream(c.bytes.data(), ZELDWORD(c.bytes.size()), 1);
        char skipped[64];
        // The leading bytes must fit into the 64 of skipped; they are 14 now.
        ASSERT_EQ(stream->ReadDirect(ZELDWORD(junk.size()), skipped), junk.size());
        // Called directly because the fixture's Import passes 0 as the size. The object is
        // therefore not on the fixture's list and is released here.
        CZelObject* object = zelFBX::ImportModel(engine, stream, c.size);
        stream->Release();
        EXPECT_EQ(object != nullptr, c.read) << c.bytes.size() << " " << c.size;
        if (object != nullptr)
            object->Release();
    }
}

TEST_F(FbxImportTest, TheFirstMeshNodeInDepthFirstOrderIsTaken)
{
    Scene nested;
    // Group has no points or polygons and is passed over. Depth first then reaches its child Inner
    // before the top-level Later; a breadth-first walk would give Later.
    nested.meshes = {{"Group", "", {}, {}, {}, {}, {}}, Quad("Inner", "Group"), Quad("Later")};
    const struct
    {
        Scene scene;
        std::string expected;
    } cases[] = {{TwoQuads(), "First"}, {nested, "Inner"}};
    for (const auto& c : cases)
    {
        for (bool binary : {false, true})
        {
            CZelVModel* m = binary ? Import(FbxFixture::BinaryScene(c.scene)) : Import(c.scene);
            ASSERT_NE(m, nullptr) << c.expected;
            // Names gives one entry per subdivision, so this also checks that the second mesh
            // added no subdivision of its own.
            EXPECT_EQ(Names(m), std::vector<std::string>{c.expected});
            EXPECT_STREQ(static_cast<const char*>(m->GetProperty("KFBXName")->GetPointer()), c.expected.c_str());
            zelFBX::CZelFBXManager* manager = zelFBX::GetManager(m);
            ASSERT_NE(manager, nullptr);
            EXPECT_EQ(Pointer(m, "KFBXScene"), manager->scene);
            // The property points into the manager itself, not at a separate copy of the map, so
            // it is good for no longer than the manager lives.
            EXPECT_EQ(Pointer(m, "KFBXZel2FBXVertexMap"), &manager->vertexMap);
            EXPECT_EQ(manager->vertexMap.count, 6u) << "one quad, two triangles";
        }
    }
}

TEST_F(FbxImportTest, PolygonsAreFannedWithEveryCornerItsOwnVertex)
{
    Scene scene;
    FbxFixture::Mesh mesh;
    mesh.name = "Shape";
    // A quad at the origin corner and a pentagon.
    mesh.points = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {3, 0, 1}, {4, 0, 1}, {5, 1, 1}, {4, 2, 1}, {3, 2, 1}};
    mesh.polygons = {{0, 1, 2, 3}, {4, 5, 6, 7, 8}};
    // The coordinates differ at all nine corners, so a corner given the wrong one is noticed. A
    // flipped y shows too: corner 2 has 0.9 and would become 0.1.
    for (int k = 0; k < 9; ++k)
        mesh.uvs.push_back({0.1 * k, 1.0 - 0.05 * k});
    scene.meshes = {mesh};
    CZelVModel* m = Import(scene);
    ASSERT_NE(m, nullptr);
    const Drawn drawn = Draw(m);
    // Corners of the fans (0, 1, 2) (0, 2, 3) and (4, 5, 6) (4, 6, 7) (4, 7, 8), in the file's
    // corner order: corner k of the file carries uv k.
    const std::vector<int> corners = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 4, 7, 8};
    ASSERT_EQ(drawn.positions.size(), corners.size());
    ASSERT_EQ(drawn.texCoords.size(), corners.size());
    for (std::size_t i = 0; i < corners.size(); ++i)
    {
        const auto& p = mesh.points[std::size_t(corners[i])];
        const VTriple expected{float(p.x), float(p.y), float(p.z)};
        EXPECT_TRUE(Near(drawn.positions[i], expected)) << i;
        // Indices simply count up, which shows that corners on the same point are not merged.
        EXPECT_EQ(drawn.indices[i], ZELWORD(i));
        EXPECT_NEAR(drawn.texCoords[i].x, 0.1 * corners[i], 1e-5) << i;
        EXPECT_NEAR(drawn.texCoords[i].y, 1.0 - 0.05 * corners[i], 1e-5) << "not flipped " << i;
        EXPECT_FALSE(std::isnan(drawn.normals[i].x)) << i;
    }
    // The frame applied at import points the normals away from the centre of the vertices.
    VTriple centre{0, 0, 0};
    // The mean is over the 15 drawn vertices, not the 9 points, so points shared by several
    // triangles of a fan count more than once. Here x is 40 / 15, about 2.67, where the mean of
    // the points would be 23 / 9, about 2.56.
    for (const VTriple& p : drawn.positions)
        centre = VTriple{centre.x + p.x / 15, centre.y + p.y / 15, centre.z + p.z / 15};
    for (std::size_t i = 0; i < corners.size(); ++i)
    {
        const VTriple& p = drawn.positions[i];
        EXPECT_TRUE(Near(drawn.normals[i], Normalised({p.x - centre.x, p.y - centre.y, p.z - centre.z}))) << i;
    }
}

TEST_F(FbxImportTest, NormalsAtImportAreNormalisedPositionsAndZeroAtTheOrigin)
{
    // Frame 0 replaces the conversion's normals (normalised positions) with directions from the
    // centre of the vertices; with the centre at the origin both rules agree, and the corners at
    // the origin keep a zero normal under either instead of NaN.
    Scene scene;
    FbxFixture::Mesh mesh;
    mesh.name = "Centred";
    mesh.points = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {0, 0, 0}};
    // Each outer point is a corner of two triangles, so the outer corners cancel out and the mean
    // of the 12 vertices is the origin. Point 4 lies on that centre and is drawn four times, which
    // is the zero-normal case.
    mesh.polygons = {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}};
    scene.meshes = {mesh};
    CZelVModel* m = Import(scene);
    ASSERT_NE(m, nullptr);
    const Drawn drawn = Draw(m);
    ASSERT_EQ(drawn.positions.size(), 12u);
    for (std::size_t i = 0; i < drawn.positions.size(); ++i)
    {
        EXPECT_TRUE(Near(drawn.normals[i], Normalised(drawn.positions[i]))) << i;
        EXPECT_FALSE(std::isnan(drawn.normals[i].x)) << i;
    }
}

TEST_F(FbxImportTest, ABadFaceOrAnOversizedSegmentLeavesNoGeometryButTheModelStays)
{
    Scene line;
    FbxFixture::Mesh mesh = Quad("Lined");
    // A polygon of two corners can't form a triangle. The good quad before it is dropped as well:
    // a bad face costs the whole mesh its geometry.
    mesh.polygons.push_back({0, 2});
    line.meshes = {mesh};

    // 21846 triangles: 65538 indices, two past what 16 bits address.
    Scene big;
    FbxFixture::Mesh strip;
    strip.name = "Big";
    for (int i = 0; i < 21846; ++i)
    {
        strip.points.push_back({double(i), 0, 0});
        strip.polygons.push_back({i, i + 1, i + 2});
    }
    // The loop makes 21846 points, but its last triangle names 21845, 21846 and 21847. These two
    // complete the set, so that the size is what gets the mesh refused and not a missing point.
    strip.points.push_back({0, 1, 0});
    strip.points.push_back({1, 1, 0});
    big.meshes = {strip};

    for (const Scene* scene : {&line, &big})
    {
        CZelVModel* m = Import(*scene);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetFirstSubdivision(), nullptr);
        zelFBX::CZelFBXManager* manager = zelFBX::GetManager(m);
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->vertexMap.count, 0u);
        EXPECT_NE(m->GetProperty("KFBXName"), nullptr);
        EXPECT_EQ(Pointer(m, "KFBXScene"), manager->scene);
        // The callbacks are installed: setting a frame reaches the plug-in and changes nothing.
        m->SetAnimationFrame(nullptr, 3, 0);
        // Starting from -1 shows that the call really wrote the zeros; the ranges read further
        // down start the same way.
        float low = -1, high = -1;
        m->GetAnimationFrameRange(low, high);
        EXPECT_EQ(low, 0.0f);
        EXPECT_EQ(high, 0.0f);
    }
}

// Sets up one image for each way a texture can be found: by its path despite '\' and different
// case, by its upper-cased base name in the current folder, and from the bytes embedded in the
// document. The fourth case finds nothing.
TEST_F(FbxImportTest, TextureMaterialsAreNamedAfterTheUpperCasedBaseName)
{
    const std::vector<std::uint8_t> png = Encode(Pattern(4, 4, false), ZEL_IMAGE_FORMAT_PNG);
    ASSERT_FALSE(png.empty());
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "FbxTextures" / "Art";
    std::filesystem::create_directories(folder);
    // A private current folder for the second try's file.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::create_directories(folder.parent_path() / "cwd");
    std::filesystem::current_path(folder.parent_path() / "cwd");
    {
        std::ofstream(folder / "Wood.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), png.size());
        // The second try: the base name in the current folder.
        std::ofstream("STONE", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    }
    // Written with '\' and another case than the file's.
    std::string wood = (folder.parent_path() / "ART" / "wood.PNG").string();
    std::replace(wood.begin(), wood.end(), '/', '\\');

    // For ".jpg" the dot is the first character, so the name is kept whole as ".JPG" instead of
    // being cut down to nothing. Its embedded bytes are a PNG, so the extension in the path does
    // not have to match the data.
    const struct
    {
        std::string path;
        bool embed;
        const char* material;
    } cases[] = {
        {wood, false, "WOOD"},
        {"C:\\Art\\Stone.png", false, "STONE"},
        {"C:\\Art\\.jpg", true, ".JPG"},
        {"C:\\Art\\Missing.png", false, nullptr},
    };
    for (const auto& c : cases)
    {
        Scene scene;
        FbxFixture::Mesh mesh = Quad("Textured");
        mesh.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        mesh.texture = c.path;
        if (c.embed)
            mesh.embedded = png;
        scene.meshes = {mesh};
        CZelVModel* m = Import(FbxFixture::BinaryScene(scene));
        ASSERT_NE(m, nullptr) << c.path;
        CZelVStateNode* state = m->GetFirstStateNode();
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->GetNextState(), nullptr);
        if (c.material == nullptr)
        {
            // A texture that can't be found is no reason to refuse the model: the state node is
            // there, without a material.
            EXPECT_EQ(state->GetMaterial(), nullptr) << c.path;
            continue;
        }
        ASSERT_NE(state->GetMaterial(), nullptr) << c.path;
        EXPECT_STREQ(state->GetMaterial()->GetName(), c.material);
        // The material is also registered with the engine under that name, and a lookup gives the
        // same object, not a copy.
        EXPECT_EQ(engine->GetMaterial(c.material), state->GetMaterial());
        for (const Color4& colour : {state->GetAmbient(), state->GetDiffuse(), state->GetSpecular()})
        {
            EXPECT_EQ(colour.r, 1.0f);
            EXPECT_EQ(colour.g, 1.0f);
            EXPECT_EQ(colour.b, 1.0f);
            EXPECT_EQ(colour.a, 1.0f);
        }
    }
    // Leaves the private folder before it is deleted.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder.parent_path());
}

class FbxFrames : public FbxImportTest
{
protected:
    // Two bones skinning a quad and a triangle: bone A moves +0.1 along x a frame from the
    // origin, bone B -0.05 a frame from (1, 0, 0). Frames 0 to 100.
    static Scene Skinned()
    {
        Scene scene;
        FbxFixture::Mesh mesh;
        mesh.name = "Parrot";
        mesh.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}};
        mesh.polygons = {{0, 1, 2, 3}, {1, 4, 2}};
        scene.meshes = {mesh};
        // Point 1: weights 0.25 + 0.25 = 0.5; point 3: none; point 4: only B.
        scene.bones = {{"BoneA", {0, 0, 0}, 0.1, {{0, 1.0}, {1, 0.25}, {2, 0.5}}},
                       {"BoneB", {1, 0, 0}, -0.05, {{1, 0.25}, {2, 0.5}, {4, 0.8}}}};
        scene.animationFrames = 100;
        return scene;
    }

    // Where point p ends at frame f, from the fixture's definition.
    static VTriple Expected(const FbxFixture::Mesh& mesh, const Scene& scene, int point, float frame)
    {
        const auto& p = mesh.points[std::size_t(point)];
        double weight = 0, x = 0;
        for (const auto& bone : scene.bones)
            for (const auto& w : bone.weights)
                if (w.first == point)
                {
                    weight += w.second;
                    x += w.second * (p.x + bone.xPerFrame * frame);
                }
        // A point without weights, such as point 3, keeps its place; the test also avoids dividing
        // by zero.
        return VTriple{float(weight != 0 ? x / weight : p.x), float(p.y), float(p.z)};
    }
};

TEST_F(FbxFrames, TheRangeComesFromTheTakeAndTheRestShapeShowsWithoutBones)
{
    Scene scene;
    FbxFixture::Mesh mesh = Quad("Still");
    scene.meshes = {mesh};
    CZelVModel* still = Import(scene);
    ASSERT_NE(still, nullptr);
    EXPECT_NE(Pointer(still, "FBX_ControlPoints_Still"), nullptr) << "frame 0 is applied at import";
    const Drawn rest = Draw(still);
    for (float frame : {0.0f, 7.0f, 55.5f})
    {
        still->SetAnimationFrame("Still", frame, 0);
        const Drawn now = Draw(still);
        ASSERT_EQ(now.positions.size(), rest.positions.size());
        for (std::size_t i = 0; i < now.positions.size(); ++i)
        {
            EXPECT_TRUE(Near(now.positions[i], rest.positions[i])) << frame << " " << i;
            const VTriple& p = now.positions[i];
            // The centre is (0.5, 0.5, 0) although points 0 and 2 are drawn twice, because they
            // lie opposite each other and balance out.
            EXPECT_TRUE(Near(now.normals[i], Normalised({p.x - 0.5f, p.y - 0.5f, p.z})));
        }
    }

    CZelVModel* skinned = Import(Skinned());
    ASSERT_NE(skinned, nullptr);
    float low = -1, high = -1;
    skinned->GetAnimationFrameRange(low, high);
    EXPECT_EQ(low, 0.0f);
    EXPECT_EQ(high, 100.0f);
    // The range is kept on the subdivisions too and has to agree with the model's.
    for (CZelVSubdivisionInfo* s = skinned->GetFirstSubdivision(); s != nullptr; s = s->GetNext())
    {
        EXPECT_EQ(s->GetMinAnimationFrame(), 0.0f);
        EXPECT_EQ(s->GetMaxAnimationFrame(), 100.0f);
    }
}

TEST_F(FbxFrames, SkinnedVerticesFollowTheBonesFrameByFrame)
{
    const Scene scene = Skinned();
    const std::vector<int> corners = {0, 1, 2, 0, 2, 3, 1, 4, 2};
    for (bool binary : {false, true})
    {
        CZelVModel* m = binary ? Import(FbxFixture::BinaryScene(scene)) : Import(scene);
        ASSERT_NE(m, nullptr);
        // The frames are set one after another on the same model, so each has to start from the
        // rest shape and not from the frame before: point 0 is at x = 1 at frame 10 and at 3.75,
        // not 4.75, at 37.5. The half frame falls between whole ones, and 150 lies past the take,
        // where point 0 stays at 10.
        for (float frame : {0.0f, 10.0f, 37.5f, 100.0f, 150.0f})
        {
            // Past the last key the bones stay where it left them.
            const float held = std::min(frame, 100.0f);
            // Named and unnamed frames give the same vertices.
            m->SetAnimationFrame(binary ? nullptr : "Parrot", frame, 0);
            const Drawn drawn = Draw(m);
            ASSERT_EQ(drawn.positions.size(), corners.size());
            for (std::size_t i = 0; i < corners.size(); ++i)
                EXPECT_TRUE(Near(drawn.positions[i], Expected(scene.meshes[0], scene, corners[i], held), 1e-4f))
                    << "frame " << frame << " corner " << i << " x " << drawn.positions[i].x;
        }
        EXPECT_NE(Pointer(m, "FBX_ControlPoints_Parrot"), nullptr);
    }
}
