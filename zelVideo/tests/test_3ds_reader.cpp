// The 3DS reader through the model's Load (type 4): the chunk walk and its messages, objects
// split by material into partitions, render states, object space and mirrored frames, normals,
// lights, cameras, map files found by base name, and damaged or cut files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model_file_test_support.h"
#include "writer_3ds.h"
#include "zelFileStream.h"
#include "zelVCamera.h"
#include "zelVMaterial.h"
#include "zelVMath.h"

using namespace writer3ds;
using namespace zelVideoNamespace;

namespace
{

// A unit right triangle and its neighbour, standing at right angles on the shared edge v0-v2.
const std::vector<float> kCorner = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};

bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

class ThreeDSTest : public ModelFileTest
{
protected:
    void SetUp() override
    {
        ModelFileTest::SetUp();
        CZelConsole* recorder = new CZelConsole("Kinds", &ThreeDSTest::Receive, &kinds);
        engine->AddConsole(recorder);
        recorder->Release();
    }

    // The type and priority of each text message, by its text.
    struct Kind
    {
        std::string text;
        int type;
        int priority;
        bool operator==(const Kind& other) const
        {
            return text == other.text && type == other.type && priority == other.priority;
        }
    };
    static int Receive(CZelConsole*, const void* data, EZelConMsgFormat format, EZelConMsgType type,
                       EZelConMsgPriority priority, void* param)
    {
        if (format != ZEL_MSGFMT_TEXT)
            return 0;
        std::string text;
        for (const zelwchar* c = static_cast<const zelwchar*>(data); c != nullptr && *c != 0; ++c)
            text.push_back(char(*c));
        static_cast<std::vector<Kind>*>(param)->push_back(Kind{text, int(type), int(priority)});
        return 0;
    }
    bool Logged(const std::string& text, EZelConMsgType type, EZelConMsgPriority priority) const
    {
        return std::find(kinds.begin(), kinds.end(), Kind{text, int(type), int(priority)}) != kinds.end();
    }

    std::vector<Kind> kinds;

    CZelVModel* Load3DS(const std::vector<std::uint8_t>& bytes) { return Read(bytes, 0, ZEL_MODEL_3DS); }

    // The corner positions of every triangle the partition draws, in index order.
    static std::vector<VTriple> Corners(const CZelVVtx3List_Partition* partition)
    {
        CZelVVtx3List* list = partition->GetVtx3List();
        const std::vector<VTriple> positions = HeapPositions(list);
        std::vector<VTriple> out;
        for (ZELWORD i : HeapIndices(list))
            out.push_back(positions.at(i));
        return out;
    }

    static std::vector<VTriple> HeapNormals(CZelVVtx3List* list)
    {
        CZelVVtxBufferLock lock(list->GetVertexHeap(), 1);
        const VTriple* n = list->GetBufferNormals();
        return std::vector<VTriple>(n, n + list->GetVtxCount());
    }

    static CZelVStateNode* StateOf(const CZelVVtx3List_Partition* partition)
    {
        return partition->GetVtx3List()->GetStateNode();
    }
};

TEST_F(ThreeDSTest, LogsObjectsAndIgnoredChunksWithLowerCaseIds)
{
    const auto bytes = File({Chunk3DS(0xABCD).U32(7), Mesh("Box", kCorner, {{0, 1, 2}})});
    Load3DS(bytes);
    const auto lines = Messages();
    EXPECT_TRUE(Contains(lines, "(abcd) - Chunk ignored"));
    EXPECT_TRUE(Contains(lines, "(4000) - Loading object 'Box'"));
    // The walk's own lines are information of low priority.
    EXPECT_TRUE(Logged("(abcd) - Chunk ignored", ZEL_MSG_INFO, ZEL_PRI_LOW));
    EXPECT_TRUE(Logged("(4000) - Loading object 'Box'", ZEL_MSG_INFO, ZEL_PRI_LOW));
    // Chunks read without a message stay silent.
    EXPECT_FALSE(Contains(lines, "(3d3e) - Chunk ignored"));
}

TEST_F(ThreeDSTest, OnlyVersionThreeIsRead)
{
    const std::vector<Chunk3DS> box = {Mesh("Box", kCorner, {{0, 1, 2}})};
    EXPECT_EQ(SubdivisionNames(Load3DS(File(box, {}, 3))), std::vector<std::string>{"Box"});

    CZelVModel* refused = Load3DS(File(box, {}, 4));
    EXPECT_EQ(refused->GetFirstSubdivision(), nullptr);
    EXPECT_EQ(refused->GetFirstStateNode(), nullptr);
    // Refused after an object: the walk ends there, and the object read before is still finished.
    Chunk3DS late(0x4D4D);
    late.Add(Chunk3DS(0x3D3D).Add(box[0])).Add(Version(4)).Add(Chunk3DS(0x3D3D).Add(Mesh("Lid", kCorner, {{0, 1, 2}})));
    EXPECT_EQ(SubdivisionNames(Load3DS(late.Bytes())), std::vector<std::string>{"Box"});
    // The engine's detection reaches the reader too, and an unreadable file gives no model.
    const auto bytes = File(box, {}, 4);
    CZelMemoryStream* stream = Stream(bytes);
    EXPECT_EQ(engine->LoadModel(stream, long(bytes.size()), "refused", ZEL_MODEL_DETECT, 0), nullptr);
    stream->Release();
    // A level's world model from a 3DS file, the way the level loader asks for it.
    const auto good = File(box);
    stream = Stream(good);
    CZelVModel* level = engine->LoadModel(stream, long(good.size()), "level", ZEL_MODEL_3DS, 0);
    stream->Release();
    ASSERT_NE(level, nullptr);
    EXPECT_STREQ(level->GetName(), "level");
    EXPECT_NE(level->GetSubdivision("Box"), nullptr);
    engine->FreeModel(level);
}

TEST_F(ThreeDSTest, EachMaterialOfAnObjectIsOnePartitionAndEqualStatesAreJoined)
{
    const auto bytes = File({Material("Red", 255, 0, 0), Material("Blue", 0, 0, 255),
                             Mesh("Box", kCorner, {{0, 1, 2}, {0, 2, 3}, {1, 2, 3}}, {{"Red", {0}}, {"Blue", {1}}}),
                             Mesh("Lid", kCorner, {{0, 1, 2}}, {{"Red", {0}}})});
    CZelVModel* loaded = Load3DS(bytes);
    ASSERT_EQ(SubdivisionNames(loaded), (std::vector<std::string>{"Lid", "Box"}));
    CZelVSubdivisionInfo* box = loaded->GetSubdivision("Box");
    // Red, Blue, then the face without a group in the object's own material-less state.
    ASSERT_EQ(box->GetPartitionCount(), 3u);
    EXPECT_STREQ(StateOf(box->GetPartition(1))->GetName(), "Box---===***===---Blue");
    EXPECT_STREQ(StateOf(box->GetPartition(2))->GetName(), "Box---===***===---");
    EXPECT_FLOAT_EQ(StateOf(box->GetPartition(0))->GetDiffuse().r, 1.0f);
    EXPECT_FLOAT_EQ(StateOf(box->GetPartition(1))->GetDiffuse().b, 1.0f);
    for (ZELDWORD p = 0; p < 3; ++p)
        EXPECT_EQ(box->GetPartition(p)->GetVtx3List()->GetIdxCount(), 3u);
    // The same material in another object makes a state that compares equal: after the import
    // both objects draw through one node, the one made last (the front of the state list).
    CZelVSubdivisionInfo* lid = loaded->GetSubdivision("Lid");
    EXPECT_EQ(StateOf(lid->GetPartition(0)), StateOf(box->GetPartition(0)));
    EXPECT_STREQ(StateOf(box->GetPartition(0))->GetName(), "Lid---===***===---Red");
}

TEST_F(ThreeDSTest, TransparencySetsBlendingAndAlpha)
{
    struct Case
    {
        int transparency; // -1: no transparency chunk
        EBlendState source, destination;
        float alpha;
    };
    const Case cases[] = {
        {-1, ZEL_BLEND_SRC_ALPHA, ZEL_BLEND_INV_SRC_ALPHA, 0.0f}, // none given counts as fully transparent
        {0, ZEL_BLEND_OFF, ZEL_BLEND_OFF, 1.0f},
        {50, ZEL_BLEND_SRC_ALPHA, ZEL_BLEND_INV_SRC_ALPHA, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.transparency);
        CZelVModel* loaded = Load3DS(File(
            {Material("Glass", 51, 102, 204, c.transparency), Mesh("Pane", kCorner, {{0, 1, 2}}, {{"Glass", {0}}})}));
        const CZelVStateNode* state = StateOf(loaded->GetSubdivision("Pane")->GetPartition(0));
        EXPECT_EQ(state->GetSrcBlend(), c.source);
        EXPECT_EQ(state->GetDstBlend(), c.destination);
        EXPECT_NEAR(state->GetDiffuse().a, c.alpha, 1e-6);
        EXPECT_NEAR(state->GetAmbient().a, c.alpha, 1e-6);
        // An untextured material keeps its colours.
        EXPECT_NEAR(state->GetDiffuse().g, 102 / 255.0f, 1e-6);
    }
}

TEST_F(ThreeDSTest, VerticesGoToObjectSpaceAndMirroredFramesTurnTheWinding)
{
    struct Case
    {
        const char* name;
        std::vector<float> axes;  // X axis, Y axis, Z axis, origin
        std::vector<float> local; // the stored vertices in object space, in stored order
        bool swapped;             // corners drawn (0, 2, 1)
    };
    const std::vector<float> stored = {1, 2, 3, 4, 2, 3, 1, 6, 3};
    const Case cases[] = {
        {"no axes: identity", {}, stored, false},
        {"moved frame", {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 20, 30}, {-9, -18, -27, -6, -18, -27, -9, -14, -27}, false},
        {"mirrored frame", {-1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 0, 0}, {-4, 2, 3, -1, 2, 3, -4, 6, 3}, true},
        // Local (x, y, z) lies at world (10 - y, x, z): the axes are the matrix's columns.
        {"quarter-turned frame", {0, 1, 0, -1, 0, 0, 0, 0, 1, 10, 0, 0}, {2, 9, 3, 2, 6, 3, 6, 9, 3}, false},
        // x and y exchanged: mirrored although no axis points backwards.
        {"exchanged axes", {0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0}, {-2, 1, 3, -2, 4, 3, -6, 1, 3}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CZelVModel* loaded = Load3DS(File({Mesh("Tri", stored, {{0, 1, 2}}, {}, c.axes)}));
        const auto corners = Corners(loaded->GetSubdivision("Tri")->GetPartition(0));
        ASSERT_EQ(corners.size(), 3u);
        const int order[3] = {0, c.swapped ? 2 : 1, c.swapped ? 1 : 2};
        for (int k = 0; k < 3; ++k)
        {
            const float* v = &c.local[std::size_t(3 * order[k])];
            EXPECT_TRUE(Near(corners[k], VTriple{v[0], v[1], v[2]}))
                << k << ": " << corners[k].x << " " << corners[k].y << " " << corners[k].z;
        }
    }
}

TEST_F(ThreeDSTest, NormalsAddUpOverEveryMaterialOfTheObject)
{
    // Red: the triangle in z = 0 and a degenerate one; Blue: the triangle in x = 0. They share
    // v0 and v2.
    CZelVModel* loaded =
        Load3DS(File({Material("Red", 255, 0, 0), Material("Blue", 0, 0, 255),
                      Mesh("Fold", kCorner, {{0, 1, 2}, {0, 2, 3}, {0, 0, 1}}, {{"Red", {0, 2}}, {"Blue", {1}}})}));
    CZelVSubdivisionInfo* fold = loaded->GetSubdivision("Fold");
    ASSERT_EQ(fold->GetPartitionCount(), 2u);
    const float k = 1.0f / std::sqrt(2.0f);
    auto expected = [&](const VTriple& p) {
        if (Near(p, VTriple{1, 0, 0}))
            return VTriple{0, 0, 1};
        if (Near(p, VTriple{0, 0, 1}))
            return VTriple{1, 0, 0};
        return VTriple{k, 0, k}; // the shared corners
    };
    for (ZELDWORD p = 0; p < 2; ++p)
    {
        CZelVVtx3List* list = fold->GetPartition(p)->GetVtx3List();
        const auto positions = HeapPositions(list);
        const auto normals = HeapNormals(list);
        for (std::size_t i = 0; i < positions.size(); ++i)
            EXPECT_TRUE(Near(normals[i], expected(positions[i]), 1e-3f))
                << p << "/" << i << ": " << normals[i].x << " " << normals[i].y << " " << normals[i].z;
    }
}

TEST_F(ThreeDSTest, FacesAndCoordinatesNeedTheirVertices)
{
    // A face naming vertex 7 of three is dropped; coordinates past the vertices are not stored.
    CZelVModel* loaded = Load3DS(File({Mesh("Tri", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}, {0, 1, 7}}, {}, {},
                                            {0.5f, 0.25f, 1, 0, 0, 1, 9, 9, 9, 9})}));
    CZelVSubdivisionInfo* tri = loaded->GetSubdivision("Tri");
    ASSERT_NE(tri, nullptr);
    ASSERT_EQ(tri->GetPartitionCount(), 1u);
    CZelVVtx3List* list = tri->GetPartition(0)->GetVtx3List();
    EXPECT_EQ(list->GetIdxCount(), 3u);
    EXPECT_EQ(list->GetVtxCount(), 3u);
    CZelVVtxBufferLock lock(list->GetVertexHeap(), 1);
    EXPECT_FLOAT_EQ(list->GetBufferTexCoords()[0].x, 0.5f);
    EXPECT_FLOAT_EQ(list->GetBufferTexCoords()[0].y, 0.25f);

    // An object with vertices and no faces adds nothing.
    CZelVModel* bare = Load3DS(File({Mesh("Cloud", kCorner, {})}));
    EXPECT_EQ(bare->GetFirstSubdivision(), nullptr);
    EXPECT_EQ(bare->GetFirstStateNode(), nullptr);
}

TEST_F(ThreeDSTest, LargeObjectsKeepEveryFace)
{
    // More faces of one material than 16-bit index counts can hold in one list.
    const std::size_t faceCount = 22000;
    std::vector<Face3DS> faces(faceCount, Face3DS{0, 1, 2});
    CZelVModel* loaded = Load3DS(File({Mesh("Big", kCorner, faces)}));
    CZelVSubdivisionInfo* big = loaded->GetSubdivision("Big");
    ASSERT_NE(big, nullptr);
    ZELDWORD indices = 0;
    for (ZELDWORD p = 0; p < big->GetPartitionCount(); ++p)
        indices += big->GetPartition(p)->GetVtx3List()->GetIdxCount();
    EXPECT_EQ(indices, 3 * faceCount);
    EXPECT_EQ(big->GetPartitionCount(), 2u);
}

TEST_F(ThreeDSTest, LightsAndCamerasAreTurnedToTheEngineAxes)
{
    Chunk3DS spot(0x4000);
    spot.Str("Spot").Add(Chunk3DS(0x4600)
                             .Vec(1, 2, 3)
                             .Add(Chunk3DS(0x0010).Vec(0.5f, 0.25f, 1.0f))
                             .Add(Chunk3DS(0x4610).Vec(1, 2, 0).F32(20).F32(30)));
    Chunk3DS lamp(0x4000);
    lamp.Str("Lamp").Add(Chunk3DS(0x4600).Vec(0, 0, 5));
    Chunk3DS camera(0x4000);
    camera.Str("Cam").Add(Chunk3DS(0x4700).Vec(0, -10, 0).Vec(0, 0, 0).F32(0).F32(50));
    CZelVModel* loaded = Load3DS(File({spot, lamp, camera}));

    ASSERT_NE(loaded->GetEnvNode(), nullptr);
    ASSERT_EQ(loaded->GetEnvNode()->GetLightCount(), 2u);
    const CZelVLight* s = loaded->GetEnvNode()->GetLightByIndex(0);
    EXPECT_EQ(s->GetType(), ZEL_LIGHT_SPOT);
    EXPECT_TRUE(Near(s->GetPosition(), VTriple{1, 3, -2}));
    // The direction points from the target back to the light: the cone looks at the target.
    EXPECT_TRUE(Near(s->GetDirection(), VTriple{0, 1, 0}));
    EXPECT_FLOAT_EQ(s->GetSpotCutoff(), 30.0f);
    EXPECT_FLOAT_EQ(s->GetConstantAttenuation(), 0.0f);
    EXPECT_FLOAT_EQ(s->GetDiffuseColor().g, 0.25f);
    EXPECT_FLOAT_EQ(s->GetAmbientColor().r, 0.0f);
    EXPECT_FLOAT_EQ(s->GetAmbientColor().a, 1.0f);
    const CZelVLight* l = loaded->GetEnvNode()->GetLightByIndex(1);
    EXPECT_EQ(l->GetType(), ZEL_LIGHT_POINT);
    EXPECT_TRUE(Near(l->GetPosition(), VTriple{0, 5, 0}));
    EXPECT_FLOAT_EQ(l->GetDiffuseColor().r, 1.0f);

    ASSERT_EQ(loaded->GetCameraCount(), 1u);
    EXPECT_STREQ(loaded->GetCamera(0)->GetName(), "Cam");
    EXPECT_TRUE(Near(loaded->GetCamera(0)->GetEye(), VTriple{0, 0, 10}));
    EXPECT_TRUE(Near(loaded->GetCamera(0)->GetCenter(), VTriple{0, 0, 0}));
}

TEST_F(ThreeDSTest, DamagedAndCutFilesKeepWhatCameBefore)
{
    const Chunk3DS first = Mesh("First", kCorner, {{0, 1, 2}});
    const Chunk3DS second = Mesh("Second", kCorner, {{0, 1, 2}});
    const Chunk3DS third = Mesh("Third", kCorner, {{0, 1, 2}});

    // A vertex count past its chunk: that chunk is skipped, the next object still loads.
    Chunk3DS liar(0x4000);
    liar.Str("Liar").Add(Chunk3DS(0x4100).Add(Chunk3DS(0x4110).U16(500).Vec(0, 0, 0)));
    EXPECT_EQ(SubdivisionNames(Load3DS(File({first, liar, third}))), (std::vector<std::string>{"Third", "First"}));
    EXPECT_TRUE(Contains(Messages(), "(4110) - Chunk damaged, skipped"));

    // A chunk shorter than its own header ends the walk.
    EXPECT_EQ(SubdivisionNames(Load3DS(File({first, Chunk3DS(0x1234).Length(2), third}))),
              std::vector<std::string>{"First"});

    // A file cut inside the second object's vertex list keeps the first object.
    auto whole = File({first, second});
    const auto cut = std::search(whole.begin() + 20, whole.end(), std::begin("Second"), std::end("Second") - 1);
    ASSERT_NE(cut, whole.end());
    whole.resize(std::size_t(cut - whole.begin()) + 7 + 6 + 6 + 2 + 10);
    EXPECT_EQ(SubdivisionNames(Load3DS(whole)), std::vector<std::string>{"First"});
}

class ThreeDSMapTest : public ThreeDSTest
{
protected:
    void SetUp() override
    {
        ThreeDSTest::SetUp();
        folder =
            std::filesystem::temp_directory_path() / ("zel3ds_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder / "maps");
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder);
        ThreeDSTest::TearDown();
    }

    void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // The fixture's model read from the file, with the material folder given.
    // Hosts count materials loaded with a model against the model's stream.
    static void CountMaterial(CZelVMaterial* material, CZelStream* stream, void* user)
    {
        auto* self = static_cast<ThreeDSMapTest*>(user);
        self->loadedMaterials.push_back(material->GetName());
        self->reportedStreams.push_back(stream);
    }

    void LoadFile(const std::filesystem::path& path)
    {
        model->AddMaterialPath(CZelString((folder / "maps").string().c_str()));
        CZelFileStream* stream = new CZelFileStream(CZelString(path.string().c_str()), ZEL_FILESTREAM_READ);
        ASSERT_TRUE(stream->IsValid());
        engine->AddModelMaterialLoadedCallback(&CountMaterial, this);
        model->Load(ZEL_MODEL_3DS, stream, stream->GetTotalStreamSize());
        engine->RemoveModelMaterialLoadedCallback(&CountMaterial);
        for (CZelStream* reported : reportedStreams)
            EXPECT_EQ(reported, stream);
        stream->Release();
    }

    std::filesystem::path folder;
    std::vector<std::string> loadedMaterials;
    std::vector<CZelStream*> reportedStreams;
};

TEST_F(ThreeDSMapTest, MapsAreFoundByBaseNameBesideTheFileThenInMaterialFolders)
{
    const auto png = Encode(Pattern(8, 8, false), ZEL_IMAGE_FORMAT_PNG);
    WriteFile(folder / "wood.png", png);
    WriteFile(folder / "maps" / "stone.png", png);
    Chunk3DS wood = Material("Wood", 200, 100, 0, -1, "C:\\art\\WOOD.png");
    wood.Add(Chunk3DS(0xA200).Add(Chunk3DS(0xA356).F32(2.0f)));
    const auto bytes =
        File({wood, Material("Stone", 0, 0, 0, 0, "../stone.png"), Material("Escape", 0, 0, 0, 0, ".."),
              Mesh("A", kCorner, {{0, 1, 2}, {0, 2, 3}, {1, 2, 3}}, {{"Wood", {0}}, {"Stone", {1}}, {"Escape", {2}}})});
    WriteFile(folder / "scene.3ds", bytes);
    LoadFile(folder / "scene.3ds");

    CZelVSubdivisionInfo* a = model->GetSubdivision("A");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->GetPartitionCount(), 3u);
    const CZelVStateNode* woodState = StateOf(a->GetPartition(0));
    const CZelVStateNode* stoneState = StateOf(a->GetPartition(1));
    const CZelVStateNode* escapeState = StateOf(a->GetPartition(2));
    // Beside the file, by base name and without regard to case, named as stored.
    ASSERT_NE(woodState->GetMaterial(), nullptr);
    EXPECT_STREQ(woodState->GetMaterial()->GetName(), "C:\\art\\WOOD.png");
    // Textured, so blended onto what is behind, and white once loaded.
    EXPECT_EQ(woodState->GetDstBlend(), ZEL_BLEND_ONE);
    EXPECT_EQ(woodState->GetDiffuse(), (Color4{1, 1, 1, 1}));
    // The V scale is the first coordinate's: T(0.5) S(2, 1) T(-0.5).
    const float* texMatrix = woodState->GetMaterial()->GetTexMatrix(0);
    ASSERT_NE(texMatrix, nullptr);
    EXPECT_FLOAT_EQ(texMatrix[0], 2.0f);
    EXPECT_FLOAT_EQ(texMatrix[5], 1.0f);
    EXPECT_FLOAT_EQ(texMatrix[12], -0.5f);
    // Only the base name counts: found in the material folder.
    ASSERT_NE(stoneState->GetMaterial(), nullptr);
    // A name that would leave the folder finds nothing.
    EXPECT_EQ(escapeState->GetMaterial(), nullptr);
    EXPECT_TRUE(Logged("Could not open material '..'!", ZEL_MSG_WARNING, ZEL_PRI_NORMAL));
    EXPECT_TRUE(Logged("Loading material 'C:\\art\\WOOD.png'...", ZEL_MSG_NOTICE, ZEL_PRI_NORMAL));
    EXPECT_EQ(loadedMaterials, (std::vector<std::string>{"C:\\art\\WOOD.png", "../stone.png"}));
}

TEST_F(ThreeDSMapTest, MapParametersBuildTheTextureMatrixInTheirOrder)
{
    // A texture coordinate goes to the centre, is shifted by the offsets, turned, scaled and
    // moved back; U scale and U offset are read into different coordinates than their names say.
    struct Param
    {
        std::uint16_t id;
        float value;
    };
    struct Case
    {
        const char* what;
        std::vector<Param> params;
        float u, v;                 // in
        float expectedU, expectedV; // out
    };
    const Case cases[] = {
        {"U scale to t, V scale to s", {{0xA354, 3.0f}, {0xA356, 2.0f}}, 1.0f, 1.0f, 1.5f, 2.0f},
        {"offsets: s subtracted, t added", {{0xA358, 0.25f}, {0xA35A, 0.125f}}, 0.5f, 0.5f, 0.25f, 0.625f},
        {"shifted before it is scaled", {{0xA356, 2.0f}, {0xA358, 0.25f}}, 0.5f, 0.5f, 0.0f, 0.5f},
        {"a quarter turn", {{0xA35C, 90.0f}}, 1.0f, 0.5f, 0.5f, 0.0f},
        {"turned after the shift, scaled after the turn",
         {{0xA358, 0.25f}, {0xA35C, 90.0f}, {0xA356, 2.0f}},
         0.5f,
         0.5f,
         0.5f,
         0.75f},
    };
    WriteFile(folder / "wood.png", Encode(Pattern(8, 8, false), ZEL_IMAGE_FORMAT_PNG));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        model->Clear();
        reportedStreams.clear();
        Chunk3DS wood = Material("Wood", 200, 100, 0, -1, "wood.png");
        Chunk3DS map(0xA200);
        for (const Param& p : c.params)
            map.Add(Chunk3DS(p.id).F32(p.value));
        wood.Add(map);
        WriteFile(folder / "scene.3ds", File({wood, Mesh("A", kCorner, {{0, 1, 2}}, {{"Wood", {0}}})}));
        LoadFile(folder / "scene.3ds");

        CZelVSubdivisionInfo* a = model->GetSubdivision("A");
        ASSERT_NE(a, nullptr);
        const CZelVMaterial* texture = StateOf(a->GetPartition(0))->GetMaterial();
        ASSERT_NE(texture, nullptr);
        const float* m = texture->GetTexMatrix(0);
        ASSERT_NE(m, nullptr);
        EXPECT_NEAR(m[0] * c.u + m[4] * c.v + m[12], c.expectedU, 1e-5f);
        EXPECT_NEAR(m[1] * c.u + m[5] * c.v + m[13], c.expectedV, 1e-5f);
    }
}

// The fuzz seed with every kind of chunk: everything in it arrives together.
TEST_F(ThreeDSTest, TheFullSeedSceneLoadsWhole)
{
    const char* source = std::getenv("ZEL_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::ifstream in(std::string(source) + "/zelVideo/tests/corpus/3ds_reader/full_scene", std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    CZelVModel* loaded = Load3DS(bytes);
    EXPECT_EQ(SubdivisionNames(loaded), (std::vector<std::string>{"Box.copy", "Lid", "Box"}));
    EXPECT_EQ(loaded->GetSubdivision("Box")->GetPartitionCount(), 3u);
    EXPECT_NE(loaded->GetSubdivision("Box")->GetAnimationInfo(), nullptr);
    EXPECT_EQ(loaded->GetSubdivision("Lid")->GetAnimationInfo(), nullptr);
    ASSERT_NE(loaded->GetEnvNode(), nullptr);
    EXPECT_EQ(loaded->GetEnvNode()->GetLightCount(), 1u);
    EXPECT_EQ(loaded->GetCameraCount(), 1u);
    EXPECT_TRUE(Contains(Messages(), "(7001) - Chunk ignored"));
    EXPECT_TRUE(Contains(Messages(), "Could not open material 'C:\\maps\\wood.png'!"));
}
