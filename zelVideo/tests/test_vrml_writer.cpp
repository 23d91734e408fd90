// VRML writer: the exact text of a shape and of the lights, vertex records merged within 0.001,
// a partition without faces, texture files beside the output, and a failed write.
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include "model_file_test_support.h"
#include "zelVFace.h"
#include "zelVMaterial.h"
#include "zelVVRML.h"

using namespace zelVideoNamespace;

namespace
{

// A memory stream that says where its text would be stored, as a file stream does.
class LocatedStream : public CZelMemoryStream
{
public:
    // The writer derives the folder for texture files from this location, so a test chooses by it
    // where textures go, or that none are saved.
    explicit LocatedStream(const char* location) { SetSourceLocation(location); }
};

std::string Lines(std::initializer_list<const char*> lines)
{
    std::string out;
    for (const char* line : lines)
    {
        out += line;
        out += "\r\n";
    }
    return out;
}

// The length comes from the stream and not from a closing zero. The result is a copy, so it
// outlives the stream.
std::string Text(CZelMemoryStream* stream)
{
    return std::string(static_cast<const char*>(stream->GetBasePointer()), stream->GetTotalStreamSize());
}

// What the coordinate list and the coordIndex rows of the first shape hold.
struct ShapeGeometry
{
    // One line of the point list is one record, so this counts the corners left after merging.
    int records = 0;
    std::vector<std::string> rows;
};

// Goes through the text line by line and remembers which list it is in. Opening lines are tested
// before the closing bracket and before the contents, so neither the opening nor the closing line
// of a list is counted. Rows of several shapes would run together, so callers write a single
// shape.
ShapeGeometry GeometryOf(const std::string& text)
{
    ShapeGeometry out;
    std::istringstream in(text);
    std::string line;
    enum
    {
        kNone,
        kCoord,
        kIndex
    } where = kNone;
    while (std::getline(in, line))
    {
        // The leading blank matters: it keeps "TextureCoordinate { point [" from matching, whose
        // lines would otherwise be counted as position records.
        if (line.find(" Coordinate { point [") != std::string::npos)
            where = kCoord;
        else if (line.find("coordIndex [") != std::string::npos)
            where = kIndex;
        else if (line.find(']') != std::string::npos)
            where = kNone;
        else if (where == kCoord)
            ++out.records;
        else if (where == kIndex)
            out.rows.push_back(line);
    }
    return out;
}

class VrmlWriterTest : public ModelFileTest
{
protected:
    // A triangle list of the model in the named subdivision, drawn in the given state.
    CZelVVtx3List_Partition* AddTriangles(const char* subdivision, const std::vector<float>& positions,
                                          const std::vector<float>& normals, const std::vector<float>& texCoords,
                                          const std::vector<ZELWORD>& indices, const CZelVStateNode& state)
    {
        // The vertex count comes from the positions alone. Normals need three numbers and texture
        // coordinates two for each of those vertices, as they are passed as bare pointers.
        return model->AddPolygonToModel(ZEL_MESH_TRIANGLES, ZELDWORD(positions.size() / 3), positions.data(),
                                        normals.data(), texCoords.data(), nullptr, indices.data(),
                                        ZELDWORD(indices.size()), subdivision, 0, &state);
    }

    std::string Write()
    {
        CZelMemoryStream* stream = new CZelMemoryStream();
        engine->SaveModel(ZEL_MODEL_VRML, stream, model, 0, nullptr);
        std::string text = Text(stream);
        stream->Release();
        return text;
    }

    // A textured material of the registry, 4 × 2 pixels (the caller releases it).
    CZelVMaterial* Textured(const char* name)
    {
        CZelMemoryStream* png = Stream(Encode(Pattern(4, 2, false), ZEL_IMAGE_FORMAT_PNG));
        CZelVMaterial* material =
            engine->LoadMaterial(png, long(png->GetTotalStreamSize()), name, ZEL_MATERIAL_PNG, 0, 0, nullptr);
        png->Release();
        return material;
    }

    // The cast is unchecked and relies on the fixture's context being a CZelVTestContext. The log
    // is returned as a copy, so later calls do not change it.
    std::vector<std::string> ContextCalls() const { return static_cast<CZelVTestContext*>(context)->GetCallLog(); }
};

TEST_F(VrmlWriterTest, OneTriangleWritesTheHeaderAndItsShapeExactly)
{
    CZelVStateNode state;
    state.SetDiffuse(Color4{0.5f, 0.25f, 1.0f, 1.0f});
    state.SetSpecular(Color4{0.0f, 0.0f, 0.0f, 1.0f});
    // The written transparency comes from this alpha: 1 - 0.75 = 0.25. The diffuse and specular
    // colours have alpha 1, which would give 0.
    state.SetAmbient(Color4{1.0f, 1.0f, 1.0f, 0.75f});
    CZelVVtx3List_Partition* partition = AddTriangles("box", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 1, 0, 0, 1, 0, 0, 1},
                                                      {0, 0, 1, 0, 0, 1}, {0, 1, 2}, state);
    ASSERT_NE(partition, nullptr);
    // The number becomes part of each DEF name of the shape, so it is fixed here to make the text
    // predictable.
    partition->SetID(0);

    const std::string expected = Lines({
        "#VRML V2.0 utf8",
        "# Tumblix Export",
        "DEF \"box-0\" Transform {",
        "  children [",
        "     Shape {",
        "      appearance Appearance {",
        "        material Material {",
        "          diffuseColor 0.500000 0.250000 1.000000",
        "          specularColor 0.000000 0.000000 0.000000",
        "          transparency 0.250000",
        "        }",
        "      }",
        "      geometry DEF \"box-0-Faces\" IndexedFaceSet {",
        "        ccw TRUE",
        "        solid TRUE",
        "        coord DEF \"box-0-Coord\" Coordinate { point [",
        "          0.000000 0.000000 0.000000,",
        "          1.000000 0.000000 0.000000,",
        "          0.000000 1.000000 0.000000,",
        "        ] }",
        "        normal DEF \"box-0-Coord\" Normal { vector [",
        "          0.000000 0.000000 1.000000,",
        "          0.000000 0.000000 1.000000,",
        "          0.000000 0.000000 1.000000,",
        "        ] }",
        "        texCoord DEF \"box-0-TexCoord\" TextureCoordinate { point [",
        "          0.000000 0.000000,",
        "          1.000000 0.000000,",
        "          0.000000 1.000000,",
        "        ] }",
        "        coordIndex [",
        "           0, 1, 2,  -1,",
        "        ]",
        "      }",
        "     }",
        "  ]",
        "}",
    });
    EXPECT_EQ(Write(), expected);
}

TEST_F(VrmlWriterTest, LightsShareOneCounterAndSpotAnglesAreInRadians)
{
    struct LightCase
    {
        ELightType type;
        float cutoff;
    };
    // The number in a light's name counts lights of all types together, so the second point light
    // is 04 and not 02. The cutoff of 45 degrees is written as 45 * pi / 180 = 0.785398, for
    // cutOffAngle and beamWidth alike. The directional light was given a position as well, but its
    // text has no location line.
    const LightCase lights[] = {
        {ZEL_LIGHT_POINT, 0.0f}, {ZEL_LIGHT_SPOT, 45.0f}, {ZEL_LIGHT_DIRECTIONAL, 0.0f}, {ZEL_LIGHT_POINT, 0.0f}};
    for (const LightCase& c : lights)
    {
        CZelVLight* light = model->AddLight(nullptr);
        ASSERT_NE(light, nullptr);
        light->SetType(c.type);
        light->SetDiffuseColor(Color4{1.0f, 0.5f, 0.25f, 1.0f});
        light->SetPosition(VTriple{1.0f, 2.0f, 3.0f});
        light->SetDirection(VTriple{0.0f, 1.0f, 0.0f});
        light->SetSpotCutoff(c.cutoff);
    }
    const std::string expected = Lines({
        "#VRML V2.0 utf8",
        "# Tumblix Export",
        "DEF FPoint01 PointLight {",
        "  intensity 1",
        "  color 1.000000 0.500000 0.250000",
        "  location 1.000000 2.000000 3.000000",
        "  on TRUE",
        "}",
        "DEF FSpotLight02 SpotLight {",
        "  intensity 1",
        "  color 1.000000 0.500000 0.250000",
        "  direction 0.000000 1.000000 0.000000",
        "  location 1.000000 2.000000 3.000000",
        "  cutOffAngle 0.785398",
        "  beamWidth 0.785398",
        "  on TRUE",
        "}",
        "DEF FDirectional03 DirectionalLight {",
        "  intensity 1",
        "  color 1.000000 0.500000 0.250000",
        "  direction 0.000000 1.000000 0.000000",
        "  on TRUE",
        "}",
        "DEF FPoint04 PointLight {",
        "  intensity 1",
        "  color 1.000000 0.500000 0.250000",
        "  location 1.000000 2.000000 3.000000",
        "  on TRUE",
        "}",
    });
    EXPECT_EQ(Write(), expected);
}

// Corners given as faces by hand, over a list whose vertices differ from vertex 0 in one number.
TEST_F(VrmlWriterTest, CornersWithinAThousandthShareTheFirstMatchingRecord)
{
    struct MergeCase
    {
        const char* what;
        int component;              // 0-2 position, 3-5 normal, 6-7 texture coordinate
        std::vector<float> offsets; // of vertices 1, 2, ... from vertex 0
        std::vector<ZELWORD> corners;
        int records;
        const char* row;
    };
    // Offsets such as 0.0009765625 (1/1024) and 0.001953125 (1/512) add to these start values
    // without rounding, so the distances are exact. In "first of two matches" vertex 1 is 0.0015
    // from vertex 0 and starts record 1; vertex 2 is 0.0008 from record 0 and 0.0007 from record
    // 1, and takes 0 although 1 is nearer. In the last case x is 0.25, which is 125 * 0.002, and
    // 0.2495 lies on the other side of that boundary.
    const MergeCase cases[] = {
        {"identical corners", 0, {0.0f, 0.0f}, {0, 1, 2}, 1, "           0, 0, 0,  -1,"},
        {"position within 0.001", 1, {0.0009765625f, 0.0f}, {0, 1, 2}, 1, "           0, 0, 0,  -1,"},
        {"normal within 0.001", 5, {-0.0009765625f, 0.0f}, {0, 1, 2}, 1, "           0, 0, 0,  -1,"},
        {"texture u 0.002 apart", 6, {0.001953125f, 0.0f}, {0, 1, 2}, 2, "           0, 1, 0,  -1,"},
        {"texture v 0.002 apart", 7, {0.0f, 0.001953125f}, {0, 1, 2}, 2, "           0, 0, 1,  -1,"},
        // Vertex 2 lies within 0.001 of both earlier records: the first one wins.
        {"first of two matches", 0, {0.0015f, 0.0008f}, {0, 1, 2}, 2, "           0, 1, 0,  -1,"},
        // The same with the first match further down in x (positions are filed 0.002 apart).
        {"first match below", 0, {-0.0016f, -0.0008f}, {0, 1, 2}, 2, "           0, 1, 0,  -1,"},
        {"matches across a filing boundary", 0, {-0.0005f, 0.0f}, {0, 1, 2}, 1, "           0, 0, 0,  -1,"},
    };
    for (const MergeCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        model->Clear();
        std::vector<float> v0 = {0.25f, 0.5f, 0.75f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f};
        std::vector<float> positions, normals, texCoords;
        // Runs once more than there are offsets, because vertex 0 is the unchanged start vertex.
        for (std::size_t n = 0; n <= c.offsets.size(); ++n)
        {
            std::vector<float> v = v0;
            if (n > 0)
                v[std::size_t(c.component)] += c.offsets[n - 1];
            positions.insert(positions.end(), {v[0], v[1], v[2]});
            normals.insert(normals.end(), {v[3], v[4], v[5]});
            texCoords.insert(texCoords.end(), {v[6], v[7]});
        }
        CZelVStateNode state;
        CZelVVtx3List_Partition* partition = AddTriangles("m", positions, normals, texCoords, {0, 1, 2}, state);
        ASSERT_NE(partition, nullptr);
        // The faces the partition already has are dropped, so the one made by hand is the only
        // face written and the text has exactly one row.
        partition->ClearFaceList();
        CZelVFace* face = new CZelVFace(partition, ZELDWORD(c.corners.size()), c.corners.data(), 0, nullptr);
        partition->AddFace(face);
        face->Release();

        const ShapeGeometry geometry = GeometryOf(Write());
        EXPECT_EQ(geometry.records, c.records);
        ASSERT_EQ(geometry.rows.size(), 1u);
        // Reading by lines took off the line feed but left the carriage return. Adding the line
        // feed back checks that the row ends in both.
        EXPECT_EQ(geometry.rows[0] + "\n", std::string(c.row) + "\r\n");
    }
}

TEST_F(VrmlWriterTest, ManyCloseCornersGiveTheRecordsOfTheFirstMatchSearch)
{
    // Numbers on a 0.0004 grid, so most corners have several records within 0.001.
    std::uint32_t seed = 12345;
    // The fixed seed gives the same numbers on each run, and the unsigned product simply wraps.
    // The results are twelve steps of 0.0004 from -0.002 to 0.0024. Two steps are 0.0008 apart and
    // match, three are 0.0012 and do not, so no pair falls close enough to 0.001 for rounding to
    // decide it.
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return float((seed >> 16) % 12) * 0.0004f - 0.002f;
    };
    const int vertexCount = 600;
    std::vector<float> positions, normals, texCoords;
    std::vector<std::vector<float>> vertices;
    for (int i = 0; i < vertexCount; ++i)
    {
        std::vector<float> v(8);
        for (float& x : v)
            x = next();
        vertices.push_back(v);
        positions.insert(positions.end(), {v[0], v[1], v[2]});
        normals.insert(normals.end(), {v[3], v[4], v[5]});
        texCoords.insert(texCoords.end(), {v[6], v[7]});
    }
    std::vector<ZELWORD> all(vertexCount);
    for (int i = 0; i < vertexCount; ++i)
        all[std::size_t(i)] = ZELWORD(i);
    CZelVStateNode state;
    CZelVVtx3List_Partition* partition = AddTriangles("many", positions, normals, texCoords, all, state);
    ASSERT_NE(partition, nullptr);
    partition->ClearFaceList();
    for (int f = 0; f < vertexCount / 3; ++f)
    {
        CZelVFace* face = new CZelVFace(partition, 3, &all[std::size_t(3 * f)], 0, nullptr);
        partition->AddFace(face);
        face->Release();
    }

    // The plain search: the first record within 0.001 in all eight numbers.
    std::vector<std::vector<float>> records;
    // Matching does not carry over: with x at 0, 0.0008 and 0.0016, the middle one matches both
    // others, which do not match each other. Which records arise therefore depends on the order of
    // the corners, and this search must visit them in the order in which the faces were added.
    std::vector<std::string> rows;
    for (int f = 0; f < vertexCount / 3; ++f)
    {
        std::string row = "           ";
        for (int k = 0; k < 3; ++k)
        {
            const std::vector<float>& v = vertices[std::size_t(3 * f + k)];
            std::size_t r = 0;
            // Leaves r at the first match, or at records.size() when there is none; that is also
            // the index the new record gets when it is appended below.
            for (; r < records.size(); ++r)
            {
                bool same = true;
                for (int i = 0; i < 8; ++i)
                    same = same && std::fabs(records[r][std::size_t(i)] - v[std::size_t(i)]) <= 0.001f;
                if (same)
                    break;
            }
            if (r == records.size())
                records.push_back(v);
            row += std::to_string(r) + ", ";
        }
        // The carriage return stays at the end because the rows from GeometryOf still carry
        // theirs.
        rows.push_back(row + " -1,\r");
    }
    const ShapeGeometry geometry = GeometryOf(Write());
    EXPECT_EQ(geometry.records, int(records.size()));
    EXPECT_EQ(geometry.rows, rows);
}

TEST_F(VrmlWriterTest, APartitionWithoutFacesWritesNoVertexLists)
{
    // Faces are built only for lists on a heap: a plain list gives none.
    CZelVStateNode* state = new CZelVStateNode();
    CZelVVtx3List* plain = PlainList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    state->AddVertexList(plain);
    model->AddState(state);
    model->AddSubdivision("flat", plain, 0, 3);

    // The shape is still written, with an empty coordIndex, but the coordinate, normal and texture
    // lists are left out altogether. The name is checked up to its hyphen because no ID was set on
    // this partition.
    const std::string text = Write();
    EXPECT_NE(text.find("DEF \"flat-"), std::string::npos);
    EXPECT_NE(text.find("        coordIndex [\r\n        ]\r\n      }\r\n"), std::string::npos) << text;
    for (const char* absent : {"Coordinate", "Normal {", "TextureCoordinate"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
}

// Gives each test a new folder of its own for the texture files and removes it afterwards, so
// files from one run cannot satisfy the checks of another.
class VrmlTextureTest : public VrmlWriterTest
{
protected:
    void SetUp() override
    {
        VrmlWriterTest::SetUp();
        // mkdtemp writes the folder's name over the six X characters in place, so it needs a
        // writable string that ends in them.
        std::string pattern = ::testing::TempDir() + "vrmlXXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }

    void TearDown() override
    {
        // The files have to go first, since rmdir removes a folder only when it is empty. The list
        // holds what Exists found, so a file that no test asked about would keep the folder in
        // place.
        for (const std::string& file : created)
            unlink(file.c_str());
        rmdir(folder.c_str());
        VrmlWriterTest::TearDown();
    }

    // A textured triangle in its own state; the material is held by the state node.
    void AddTexturedTriangle(const char* subdivision, const char* materialName)
    {
        CZelVMaterial* material = Textured(materialName);
        ASSERT_NE(material, nullptr);
        CZelVStateNode state;
        state.SetSelfDelete(0);
        state.SetMaterial(material);
        ASSERT_NE(AddTriangles(subdivision, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 1, 0, 0, 1, 0, 0, 1},
                               {0, 0, 1, 0, 0, 1}, {0, 1, 2}, state),
                  nullptr);
        material->Release();
    }

    std::string WriteTo(const char* location)
    {
        LocatedStream* stream = new LocatedStream(location);
        engine->SaveModel(ZEL_MODEL_VRML, stream, model, 0, nullptr);
        std::string text = Text(stream);
        stream->Release();
        return text;
    }

    // Besides answering, this notes a found file for removal in TearDown, so tests should look for
    // each file they expect through this method. Opening for reading does not create a missing
    // file.
    bool Exists(const std::string& file)
    {
        std::ifstream in(file);
        if (in.good())
            created.push_back(file);
        return in.good();
    }

    std::string folder;
    std::vector<std::string> created;
};

TEST_F(VrmlTextureTest, TexturesAreSavedBesideTheOutputUnderTheirUrlNames)
{
    AddTexturedTriangle("a", "wood");
    // Separators and control characters in a name would leave the folder or break the url line.
    AddTexturedTriangle("b", "../sub\\bark\x01");
    // The slash, the backslash and the control character each become an underscore while the dots
    // stay, so "../sub\bark" with its final control character is saved as ".._sub_bark_". The url
    // and the file must carry the same changed name.
    const std::string text = WriteTo((folder + "/level.wrl").c_str());

    EXPECT_NE(text.find("          url \"wood.png\"\r\n"), std::string::npos);
    EXPECT_NE(text.find("          url \".._sub_bark_.png\"\r\n"), std::string::npos);
    for (const char* name : {"/wood.png", "/.._sub_bark_.png"})
    {
        const std::string file = folder + name;
        ASSERT_TRUE(Exists(file)) << file;
        CxImage image;
        // Loading the file back shows that it is a complete PNG with the 4 by 2 pixels Textured
        // made, and not just a file of the right name.
        ASSERT_TRUE(image.Load(file.c_str(), ZEL_IMAGE_FORMAT_PNG)) << file;
        EXPECT_EQ(image.GetWidth(), 4u);
        EXPECT_EQ(image.GetHeight(), 2u);
    }
}

TEST_F(VrmlTextureTest, NoFolderInTheLocationOrNoContextSavesNoTexture)
{
    AddTexturedTriangle("a", "wood");
    struct Case
    {
        const char* what;
        std::string location;
        bool withContext;
    };
    // The folder is what stands before a forward slash. The first three locations have no such
    // slash, so there is no folder to save into; the last one has a folder but no context to save
    // with.
    const Case cases[] = {
        {"a bare name", "level.wrl", true},
        {"backslashes only", "C:\\levels\\level.wrl", true},
        {"no location", "", true},
        {"no render context", folder + "/level.wrl", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        static_cast<CZelVTestContext*>(context)->ClearLog();
        if (!c.withContext)
            engine->SetContext(nullptr);
        const std::string text = WriteTo(c.location.c_str());
        // The context is put back straight after the write, before any check and before the next
        // case, so taking it away affects this one save.
        engine->SetContext(context);
        EXPECT_NE(text.find("url \"wood.png\""), std::string::npos) << "the text is written all the same";
        // For the first three cases this is the check that counts: a file saved for them would not
        // land in the test's folder, so looking there could not reveal it. Without a context, the
        // look into the folder below is the one that counts.
        for (const std::string& call : ContextCalls())
            EXPECT_NE(call, "SaveMaterialFile");
        EXPECT_FALSE(Exists(folder + "/wood.png"));
    }
}

TEST_F(VrmlWriterTest, AWriteTheStreamRefusesIsLoggedAndEndsTheOutput)
{
    CZelVStateNode state;
    ASSERT_NE(AddTriangles("box", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 1, 0, 0, 1, 0, 0, 1}, {0, 0, 1, 0, 0, 1},
                           {0, 1, 2}, state),
              nullptr);
    // The two header lines take 17 + 18 = 35 bytes with their line ends and fit; the shape does
    // not, so the write fails partway through the text. The buffer is declared before the stream
    // that uses it and outlives it.
    char small[64];
    std::memset(small, 0, sizeof small);
    CZelMemoryStream* stream = new CZelMemoryStream(small, ZELDWORD(sizeof small), 0);
    engine->SaveModel(ZEL_MODEL_VRML, stream, model, 0, nullptr);
    stream->Release();
    const std::vector<std::string> messages = Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find("Could not write the model to the stream."), std::string::npos);

    // A stream that takes everything logs nothing.
    const std::size_t before = Messages().size();
    // The message of the failed write is still in the log, so the check compares counts before and
    // after instead of asking for an empty log.
    Write();
    EXPECT_EQ(Messages().size(), before);
}

TEST_F(VrmlWriterTest, NothingIsWrittenWithoutAModelOrStream)
{
    CZelVRML writer;
    CZelMemoryStream* stream = new CZelMemoryStream();
    // Leaves out the model, the engine and the stream in turn. The size of 0 shows that the check
    // comes before the header is written.
    writer.Save(engine, stream, nullptr);
    writer.Save(nullptr, stream, model);
    writer.Save(engine, nullptr, model);
    EXPECT_EQ(stream->GetTotalStreamSize(), 0u);
    stream->Release();
}

} // namespace
