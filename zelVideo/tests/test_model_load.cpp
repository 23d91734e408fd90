// Models and fonts through the engine: type detection, empty models, the import plug-ins asked in
// order with rewinds between refusals, saving to streams and buffers, fonts without a sheet,
// material loading under the render control, and merging whole models.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "model_file_test_support.h"
#include "zelModule.h"
#include "zelPlugIn.h"
#include "zelPlugInMgr.h"
#include "zelVFont.h"
#include "zelVMaterial.h"

using namespace zelVideoNamespace;

namespace
{

// Counts the rewinds the engine asks for.
class CountingStream : public CZelMemoryStream
{
public:
    CountingStream(const void* bytes, ZELDWORD length) : CZelMemoryStream(bytes, length, 1) {}
    int Rewind() override
    {
        // The count goes up before the base class acts, so it records each request whatever the
        // outcome. The forwarded call still moves the stream, which the next plug-in depends on.
        ++rewinds;
        return CZelMemoryStream::Rewind();
    }
    int rewinds = 0;
};

// The path is built from the program's own folder, so the tests find the plug-ins whatever the
// working directory is.
std::string PlugInFolder()
{
    return (std::filesystem::path(zelGetProgramFolder()) / "videoplugins").string();
}

// Asks the first loaded plug-in that exports ImportCallCount. The number is a running total for
// that plug-in, not one per load, so a test compares it with the sum so far. -1 means that no
// loaded plug-in has the counter, which keeps that case apart from zero calls.
int DeclineCalls()
{
    for (ZELDWORD i = 0; i < zelGetPlugInCount(); ++i)
    {
        // The lookup yields an untyped address, so the cast has to match the export exactly: no
        // arguments, int result.
        auto count = reinterpret_cast<int (*)()>(zelGetProcAddr(zelGetPlugIn(i)->GetModule(), "ImportCallCount"));
        if (count != nullptr)
            return count();
    }
    return -1;
}

} // namespace

TEST(ModelTypes, DetectionFromTheFirstBytes)
{
    // The rows sit on the edges of each rule. Eight bytes are enough for VRML. 4D 4D counts as 3DS
    // with five bytes but not with four. The ZEL row turns unknown when its fifth byte is 0x20
    // instead of 0x00, or when its eighth byte is missing.
    const struct
    {
        std::vector<std::uint8_t> bytes;
        EModelType expected;
    } cases[] = {
        {{'#', 'V', 'R', 'M', 'L', ' ', 'V', '2'}, ZEL_MODEL_VRML},
        {{'#', 'V', 'R', 'M', 'L', ' ', 'V', '2', ' ', 'u', 't', 'f', '8'}, ZEL_MODEL_VRML},
        {{0x4D, 0x4D, 0, 0}, ZEL_MODEL_UNKNOWN},
        {{0x4D, 0x4D, 0, 0, 0}, ZEL_MODEL_3DS},
        {{20, 0, 0, 0, 0x00, 0x01, 0x00, 0xC0}, ZEL_MODEL_ZEL},
        {{20, 0, 0, 0, 0x20, 0x01, 0x00, 0xC0}, ZEL_MODEL_UNKNOWN},
        {{20, 0, 0, 0, 0x00, 0x01, 0x00}, ZEL_MODEL_UNKNOWN},
    };
    for (const auto& c : cases)
    {
        CZelMemoryStream* stream = VideoTest::Stream(c.bytes);
        EXPECT_EQ(CZelVideoEngine::DetectModelType(stream), c.expected) << c.bytes.size();
        EXPECT_EQ(stream->GetTotalBytesProcessed(), 0u) << "detection consumes nothing";
        stream->Release();
    }
    // DetectModelType also takes a file name, so the cast selects the stream overload for the
    // null.
    EXPECT_EQ(CZelVideoEngine::DetectModelType(static_cast<CZelStream*>(nullptr)), ZEL_MODEL_UNKNOWN);

    // By file name: the file's first bytes, and unknown for a file that does not open.
    const std::string path = ::testing::TempDir() + "detect_model_type.3ds";
    {
        // The inner block closes the file, which flushes the bytes to disk before detection opens
        // it by name.
        std::ofstream file(path, std::ios::binary);
        const char head[] = {0x4D, 0x4D, 0, 0, 0, 0};
        file.write(head, sizeof head);
    }
    EXPECT_EQ(CZelVideoEngine::DetectModelType(CZelString(path.c_str())), ZEL_MODEL_3DS);
    // A file read in blocks holds more than the 8 bytes looked at.
    {
        std::ofstream file(path, std::ios::binary);
        // 0xC0 is 192, which does not fit a signed char. Without the explicit conversion the
        // braces would reject it as narrowing.
        const std::vector<char> model = {20, 0, 0, 0, 0x00, 0x01, 0x00, char(0xC0), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        file.write(model.data(), std::streamsize(model.size()));
    }
    // The name still ends in .3ds while the content is now a ZEL model, so this result shows that
    // the bytes decide and the extension does not.
    EXPECT_EQ(CZelVideoEngine::DetectModelType(CZelString(path.c_str())), ZEL_MODEL_ZEL);
    std::remove(path.c_str());
    EXPECT_EQ(CZelVideoEngine::DetectModelType(CZelString(path.c_str())), ZEL_MODEL_UNKNOWN);

    // Filter strings are pairs of label and pattern separated by bars, with a double bar at the
    // end. The comparison is exact, so a new format or a changed order has to be repeated here.
    EXPECT_STREQ(CZelVideoEngine::GetSupportedModelFormats(), "3DS Files (.3ds)|*.3ds||");
    EXPECT_STREQ(
        CZelVideoEngine::GetSupportedMaterialFormats(),
        "Image files (.jpg;.png;.tif;.tga;.bmp;.3df;.pcx;.gif)|*.jpg;*.png;*.tif;*.tga;*.bmp;*.3df;*.pcx;*.gif|"
        "JPEG Files (.jpg)|*.jpg|PNG Files (.png)|*.png|TIFF Files (.tif)|*.tif|TGA Files (.tga)|*.tga|"
        "Bitmap Files (.bmp)|*.bmp|3DF Files (.3df)|*.3df|PCX Files (.pcx)|*.pcx|GIF Files (.gif)|*.gif||");
}

class ModelLoading : public ModelFileTest
{
protected:
    // Plug-ins are loaded through global functions, not through the fixture's engine. Unloading
    // them here keeps one test's plug-ins out of the next test's import order.
    void TearDown() override
    {
        zelUnloadAllPlugIns();
        ModelFileTest::TearDown();
    }
};

TEST_F(ModelLoading, EmptyModelsNeedNoStreamAndInvalidOnesComeBackNull)
{
    CZelVModel* empty = engine->LoadModel(nullptr, 0, "built", ZEL_MODEL_EMPTY, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->IsValid());
    EXPECT_STREQ(empty->GetName(), "built");
    loadedModels.push_back(empty);

    const std::vector<std::uint8_t> vrml = {'#', 'V', 'R', 'M', 'L', ' ', 'V', '2'};
    CZelMemoryStream* stream = Stream(vrml);
    // These eight bytes are detected as VRML, yet no model comes back: recognising a type does not
    // mean that CreateModel can read it.
    EXPECT_EQ(engine->CreateModel(ZEL_MODEL_DETECT, stream, long(vrml.size())), nullptr);
    stream->Release();
    // A model file through the detecting path.
    ASSERT_NE(AddCube("c"), nullptr);
    const std::vector<std::uint8_t> bytes = SavedBytes(model);
    stream = Stream(bytes);
    CZelVModel* read = engine->CreateModel(ZEL_MODEL_DETECT, stream, long(bytes.size()));
    // The stream goes before the model is examined, so the subdivision names below must already
    // have been read out of it.
    stream->Release();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(SubdivisionNames(read), std::vector<std::string>{"c"});
    loadedModels.push_back(read);
}

TEST_F(ModelLoading, PlugInsAreAskedInOrderAndTheStreamRewoundOnlyAfterARefusal)
{
    // The exact count matters: the rewind numbers below hold for two plug-ins, one of which
    // refuses everything offered here.
    ASSERT_EQ(zelLoadPlugIns(PlugInFolder().c_str()), 2u);
    const std::string content = "FBXM:imported";
    CountingStream* stream = new CountingStream(content.data(), ZELDWORD(content.size()));
    CZelVModel* imported = engine->LoadModel(stream, long(content.size()), nullptr, ZEL_MODEL_DETECT, 0);
    ASSERT_NE(imported, nullptr);
    loadedModels.push_back(imported);
    EXPECT_STREQ(imported->GetName(), "imported");
    // The first plug-in refuses, the stream is rewound once, and the second accepts. No name was
    // passed in, so "imported" comes from the content after the colon.
    EXPECT_EQ(stream->rewinds, 1);
    EXPECT_EQ(DeclineCalls(), 1);

    // Refused by both: one rewind between them, none before the first, and null.
    const std::string other = "nothing anyone reads";
    CountingStream* second = new CountingStream(other.data(), ZELDWORD(other.size()));
    EXPECT_EQ(engine->LoadModel(second, long(other.size()), nullptr, ZEL_MODEL_DETECT, 0), nullptr);
    EXPECT_EQ(second->rewinds, 1);
    // One call from the first load plus one from this one.
    EXPECT_EQ(DeclineCalls(), 2);

    // Type 2 and a null stream reach no plug-in.
    CZelVModel* empty = engine->LoadModel(second, 0, nullptr, ZEL_MODEL_EMPTY, 0);
    loadedModels.push_back(empty);
    EXPECT_EQ(engine->LoadModel(nullptr, 0, nullptr, ZEL_MODEL_DETECT, 0), nullptr);
    EXPECT_EQ(engine->LoadMaterial(nullptr, 0, "nothing", ZEL_MATERIAL_DETECT, 0, 0, nullptr), nullptr);
    EXPECT_EQ(DeclineCalls(), 2);
    EXPECT_EQ(second->rewinds, 1);
    stream->Release();
    second->Release();
}

TEST_F(ModelLoading, SavingToBuffersAndStreams)
{
    ASSERT_NE(AddCube("c"), nullptr);
    const std::vector<std::uint8_t> expected = SavedBytes(model, 1);

    unsigned long size = 0;
    // Size query: with sizeOnly set, a null buffer is accepted and only the size is delivered. The
    // caller then allocates that much and calls again with sizeOnly 0.
    EXPECT_EQ(engine->SaveModel(ZEL_MODEL_ZEL, model, nullptr, &size, 1, 1, nullptr), 0u);
    EXPECT_EQ(size, expected.size());
    std::vector<std::uint8_t> buffer(size);
    unsigned long written = 0;
    EXPECT_EQ(engine->SaveModel(ZEL_MODEL_ZEL, model, buffer.data(), &written, 0, 1, nullptr), 0u);
    EXPECT_EQ(buffer, expected);
    // Each row breaks one condition of the successful call above: the type, the size pointer, or
    // the buffer when more than the size is wanted.
    const struct
    {
        EModelType type;
        void* buffer;
        unsigned long* size;
        unsigned char sizeOnly;
    } refused[] = {{ZEL_MODEL_VRML, buffer.data(), &size, 0},
                   {ZEL_MODEL_ZEL, buffer.data(), nullptr, 0},
                   {ZEL_MODEL_ZEL, nullptr, &size, 0}};
    for (const auto& r : refused)
        EXPECT_EQ(engine->SaveModel(r.type, model, r.buffer, r.size, r.sizeOnly, 1, nullptr), CZelVideoEngine::kFailed);

    CZelMemoryStream* stream = new CZelMemoryStream();
    engine->SaveModel(ZEL_MODEL_ZEL, stream, model, 1, nullptr);
    // This has to be a fatal check, because the memcmp below reads expected.size() bytes from the
    // stream's memory.
    ASSERT_EQ(stream->GetTotalStreamSize(), expected.size());
    EXPECT_EQ(std::memcmp(stream->GetBasePointer(), expected.data(), expected.size()), 0);
    stream->Release();

    // A stream that cannot take the whole tree: the failure is logged, not passed over.
    std::vector<std::uint8_t> tooSmall(16);
    CZelMemoryStream* fixed = new CZelMemoryStream(tooSmall.data(), ZELDWORD(tooSmall.size()), 0);
    // Comparing the message counts proves that the last message came from this save and not from
    // an earlier step.
    const std::size_t before = Messages().size();
    engine->SaveModel(ZEL_MODEL_ZEL, fixed, model, 1, nullptr);
    fixed->Release();
    const std::vector<std::string> after = Messages();
    ASSERT_GT(after.size(), before);
    EXPECT_EQ(after.back(), "Could not write the model to the stream.\r\n");

    // No plug-in exports a model here.
    EXPECT_FALSE(engine->SaveModel("fbx", nullptr, model, 0, nullptr));
    EXPECT_FALSE(engine->SaveModel(static_cast<const char*>(nullptr), nullptr, model, 0, nullptr));
}

TEST_F(ModelLoading, AFontWithoutASheetComesBackNull)
{
    CZelChunkSet root("Font", ZEL_CHUNK_FONT);
    const ZELDWORD height = 12;
    root.Append(4, ZEL_CHUNK_FONT_HEIGHT, nullptr, ZELVAR_LONG, &height);
    const std::vector<std::uint8_t> bytes = Bytes(&root);
    CZelMemoryStream* stream = Stream(bytes);
    EXPECT_EQ(engine->LoadFont(stream, long(bytes.size()), 0), nullptr);
    stream->Release();
}

TEST_F(ModelLoading, ALoaderThreadWaitsForTheFrameToEndBeforeLoadingAMaterial)
{
    // This thread plays the renderer in the middle of a frame: it holds the render control until
    // the release below.
    engine->GetRenderControl(__FILE__, __LINE__);
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    // A plain pointer is enough here, because it is read only after join, which orders the
    // loader's write before the read. The two flags are read while the loader runs, so they are
    // atomic.
    CZelVMaterial* loaded = nullptr;
    std::thread loader([&] {
        started = true;
        loaded = engine->LoadMaterial(nullptr, 0, "late", ZEL_MATERIAL_NONE, 0, 0, nullptr);
        done = true;
    });
    // However long the frame lasts, the loader must not get in.
    while (!started.load())
        std::this_thread::yield();
    // The pause gives the loader time to reach the lock. A slow machine can only make the check
    // less strict, not make it fail wrongly.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Not a fatal check: returning before join would destroy a running std::thread, which ends the
    // whole program.
    EXPECT_FALSE(done.load());
    EXPECT_EQ(engine->GetMaterial("late"), nullptr);
    // The release must come before join, otherwise each thread would wait for the other.
    engine->ReleaseRenderControl();
    loader.join();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(engine->GetMaterial("late"), loaded);
    loaded->Release();
}

TEST_F(ModelLoading, MergedModelsKeepDrawingFromTheOtherHeapUntilCleared)
{
    ASSERT_NE(AddCube("part"), nullptr);
    CZelVModel* other = engine->CreateModel();
    CZelVStateNode state;
    // A state unlike that of the model's own cube, so that the merge has a second state to bring
    // over. Both meshes of the other model share it, hence two state names at the end.
    state.SetCull(ZEL_CULL_FRONT);
    const CubeMesh cube;
    ASSERT_NE(other->AddPolygonToModel(ZEL_MESH_TRIANGLES, 8, cube.positions.data(), cube.normals.data(), nullptr,
                                       nullptr, cube.indices.data(), ZELDWORD(cube.indices.size()), "part", 0, &state),
              nullptr);
    ASSERT_NE(other->AddPolygonToModel(ZEL_MESH_TRIANGLES, 8, cube.positions.data(), cube.normals.data(), nullptr,
                                       nullptr, cube.indices.data(), ZELDWORD(cube.indices.size()), "extra", 0, &state),
              nullptr);
    // Set on the receiving model only. The check on otherHeap further down shows that the merge
    // carries the setting over to the heap it takes in.
    model->SetThreadingMode(ZEL_VTHREADING_SAFE);
    CZelVVertexBuffer* otherHeap = other->GetVertexHeap();

    // A name merges nothing.
    model->Merge(other, "part", false);
    EXPECT_EQ(SubdivisionNames(model), std::vector<std::string>{"part"});

    // The caller keeps a reference of its own: the other model outlives the merge, empty.
    other->AddRef();
    model->Merge(other, nullptr, false); // releases the other model once
    // "extra" keeps its name, while the incoming "part" collides with the existing one and becomes
    // "part_1".
    EXPECT_EQ(SubdivisionNames(model), (std::vector<std::string>{"part", "extra", "part_1"}));
    EXPECT_FALSE(other->IsValid());
    // It stays usable: new geometry goes onto a heap of its own, not the one it gave away.
    ASSERT_NE(other->AddPolygonToModel(ZEL_MESH_TRIANGLES, 8, cube.positions.data(), cube.normals.data(), nullptr,
                                       nullptr, cube.indices.data(), ZELDWORD(cube.indices.size()), "again", 0, &state),
              nullptr);
    EXPECT_NE(other->GetVertexHeap(), otherHeap);
    EXPECT_EQ(other->GetSubdivision("again")->GetPartitionVtxList(0)->GetVertexHeap(), other->GetVertexHeap());
    // Drops the reference added above. From here on otherHeap is usable only because the merged
    // model holds it.
    engine->FreeModel(other);
    EXPECT_EQ(StateNames(model).size(), 2u);
    EXPECT_EQ(otherHeap->GetThreadingMode(), ZEL_VTHREADING_SAFE) << "the held heap runs under this model's settings";
    CZelVVtx3List* moved = model->GetSubdivision("part_1")->GetPartitionVtxList(0);
    EXPECT_EQ(moved->GetVertexHeap(), otherHeap);
    // The state node and the subdivision must point to their new owner, since the model they came
    // from has been freed.
    EXPECT_EQ(moved->GetStateNode()->GetModel(), model);
    EXPECT_EQ(model->GetSubdivision("part_1")->GetModel(), model);
    // The moved lists are still readable after the other model went.
    const std::vector<VTriple> positions = HeapPositions(moved);
    ASSERT_EQ(positions.size(), 8u);
    EXPECT_TRUE(Near(positions[7], VTriple{1, 1, 1}));
    // The translation sits in elements 12 to 14, here (0, 5, 0), so corner 7 moves from (1, 1, 1)
    // to (1, 6, 1). The write goes through to the heap taken over from the other model.
    const float shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 5, 0, 1};
    model->Transform("part_1", shift, 1);
    EXPECT_TRUE(Near(HeapPositions(moved)[7], VTriple{1, 6, 1}));
    model->SetThreadingMode(ZEL_VTHREADING_NONE);
    // Clearing ends the model's use of the merged geometry, so neither moved nor otherHeap is
    // touched after this.
    model->Clear();
    EXPECT_FALSE(model->IsValid());
}
