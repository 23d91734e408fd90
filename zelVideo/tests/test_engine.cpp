// The engine base: properties, console commands, the unbound queue, the shader cache, the mirror
// schedule, list consolidation, bitmap info, scratch memory, type detection and the
// render-control lock.
#include <atomic>
#include <chrono>
#include <thread>

#include "video_test_support.h"
#include "zelMemory.h"
#include "zelVCollisionInfo.h"
#include "zelVShader.h"
#include "zelVVertexBuffer.h"
#include "zelVVtx3List.h"
#include "zelVariant.h"

using namespace zelVideoNamespace;

namespace
{

using EngineTest = VideoTest;

// Checks the engine's bookkeeping without drawing a frame: what it registers, caches and queues,
// who holds a reference, and what it answers to bad input. Tests call the engine directly, or go
// through SendCommand, which hands OnConsoleRecv a command the way the console would. Much of the
// checking rests on reference counts and container sizes, so the order of creating, sharing and
// releasing in a test matters. The wide text passed on belongs to a local string and lasts for the
// one call.
int SendCommand(CZelVideoEngine* engine, CZelConsole* console, const char* text, EZelConMsgType type = ZEL_MSG_COMMAND,
                EZelConMsgFormat format = ZEL_MSGFMT_TEXT)
{
    CZelString command(text);
    return engine->OnConsoleRecv(console, command.GetWString(), format, type, ZEL_PRI_NORMAL, nullptr);
}

// A property is both stored, so that GetProperty finds it, and turned into a flag when its name is
// one the engine knows.
TEST_F(EngineTest, PropertiesSetTheirFlagsWhateverTheCaseOfTheName)
{
    EXPECT_EQ(engine->GetShadersEnabled(), 1);
    EXPECT_EQ(engine->GetUpdateMirrorsEnabled(), 1);
    engine->SetProperty("updatemirrors", CZelVariant(0));
    EXPECT_EQ(engine->GetUpdateMirrorsEnabled(), 0);
    ASSERT_NE(engine->GetProperty("updatemirrors"), nullptr);
    // Console commands deliver text values.
    SendCommand(engine, console, "set EnableVertexShaders = 0");
    // The value arrived as the text "0" and has to be read as a number, not as a text that is
    // simply there.
    EXPECT_EQ(engine->GetShadersEnabled(), 0);
    // The equals sign may be left out.
    SendCommand(engine, console, "set EnableVertexShaders 1");
    EXPECT_EQ(engine->GetShadersEnabled(), 1);
    engine->SetProperty("Other", CZelVariant(0));
    // Shaders are on at this point, so the 0 given to the unknown name would show if it reached
    // this flag.
    EXPECT_EQ(engine->GetShadersEnabled(), 1);
    EXPECT_EQ(engine->GetUpdateMirrorsEnabled(), 0);
}

// b is created before a but listed after it, so the order is that of the keys. The number in
// brackets is the reference count: 1 for a, held by the registry alone, and 2 for b.
TEST_F(EngineTest, ReportMaterialsListsInKeyOrderAndAnswersZero)
{
    CZelVMaterial* b = engine->CreateMaterial("b", nullptr, nullptr); // creation + registry
    CZelVMaterial* a = engine->CreateMaterial("a", nullptr, nullptr);
    a->Release(); // only the registry's reference is left
    // The console may already hold messages, so lines are counted from here.
    const ZELDWORD before = console->GetMessageCount();
    EXPECT_EQ(SendCommand(engine, console, "REPORT MATERIALS"), 0);
    const std::vector<std::string> lines = Messages();
    ASSERT_EQ(lines.size(), before + 2);
    EXPECT_EQ(lines[before], "a (1)");
    EXPECT_EQ(lines[before + 1], "b (2)");
    // Other message types and the chunk format are not commands for the engine.
    EXPECT_EQ(SendCommand(engine, console, "report materials", ZEL_MSG_INFO), 0);
    // The answer is 0 for a command and for an ignored message alike; only the message count tells
    // them apart.
    EXPECT_EQ(console->GetMessageCount(), before + 2);
    // Without a context the frame report does nothing.
    EXPECT_EQ(SendCommand(engine, console, "report frameinfo"), 0);
    EXPECT_EQ(console->GetMessageCount(), before + 2);
    b->Release();
}

// Queueing a material takes its shader away. The count falls from 2 to 1, the cache's own, and
// with that the shader leaves the cache.
TEST_F(EngineTest, UnboundQueueHoldsAMaterialOnceAndDropsItsShaderOnce)
{
    CZelVMaterial* material = engine->CreateMaterial(nullptr, nullptr, nullptr);
    CZelVShader* shader = engine->CreateShader("s", "vertex", "pixel"); // the cache's reference
    material->SetShader(shader);                                        // 2
    engine->SetUnboundMaterial(material);
    EXPECT_EQ(material->GetShader(), nullptr);
    EXPECT_EQ(engine->GetShaderCache().GetSize(), 0u); // only the cache held it: gone
    material->SetShader(nullptr);
    // Queued again, this time without a shader: nothing more is released, and the queue still has
    // one entry.
    engine->SetUnboundMaterial(material);
    ASSERT_EQ(engine->GetUnboundMaterials().GetSize(), 1u);
    // The answer tells whether the material was in the queue, so the second removal gives 0.
    EXPECT_EQ(engine->RemoveUnboundMaterial(material), 1);
    EXPECT_EQ(engine->RemoveUnboundMaterial(material), 0);
    // The queue does not keep the material alive, so a deleted one has to take itself out or a
    // dead pointer would stay behind.
    engine->SetUnboundMaterial(material);
    material->Release(); // a material leaves the queue when it goes
    EXPECT_EQ(engine->GetUnboundMaterials().GetSize(), 0u);
}

// The references go 1 for the cache, 2 for the second CreateShader and 3 for AddRef, then back
// down. At 1 only the cache is left and the pair is dropped.
TEST_F(EngineTest, ShaderCacheKeepsPairsUntilOnlyItsReferenceIsLeft)
{
    EXPECT_EQ(engine->CreateShader("empty", "", "pixel"), nullptr);
    CZelVShader* shader = engine->CreateShader("s", "Vertex Text", "Pixel Text");
    // Another name with the same texts gives the same shader: the texts are the key, the name is
    // not.
    EXPECT_EQ(engine->CreateShader("t", "vertex text", "PIXEL TEXT"), shader); // same pair ignoring case
    shader->AddRef();
    ASSERT_EQ(shader->GetRefCount(), 3);
    engine->ReleaseShader(shader);
    EXPECT_EQ(shader->GetRefCount(), 2);
    // Looking up must not add a reference, or the next release would leave 2 and the pair would
    // stay.
    EXPECT_EQ(engine->GetShader("VERTEX TEXT", "pixel text"), shader);
    engine->ReleaseShader(shader);
    EXPECT_EQ(engine->GetShader("Vertex Text", "Pixel Text"), nullptr);
    EXPECT_EQ(engine->GetShaderCache().GetSize(), 0u);
    engine->ReleaseShader(nullptr);
}

// 90 calls give 18 updates, which is six faces for the first mirror, six for the second, and six
// for the first again.
TEST_F(EngineTest, MirrorsGetOneFaceEveryFifthCallInTurn)
{
    // If this call counted, the first update would come at call 4 of the loop instead of 5.
    engine->ScheduleNextEnvMirrorFaceUpdate(); // no mirrors: nothing counts
    CZelVEnvMirror* first = engine->CreateEnvMirror();
    CZelVEnvMirror* second = engine->CreateEnvMirror();
    std::vector<std::pair<int, int>> scheduled; // (mirror, face) after each fifth call
    for (int call = 1; call <= 90; ++call)
    {
        // Both targets are reset before each call, so a face found afterwards was scheduled by
        // that call.
        first->SetScheduledUpdateTarget(-1);
        second->SetScheduledUpdateTarget(-1);
        engine->ScheduleNextEnvMirrorFaceUpdate();
        const int a = first->GetScheduledUpdateTarget();
        const int b = second->GetScheduledUpdateTarget();
        if (call % 5 != 0)
        {
            EXPECT_EQ(a, -1);
            EXPECT_EQ(b, -1);
            continue;
        }
        // If neither mirror had a face, this would store face -1, which the check below refuses.
        scheduled.emplace_back(a >= 0 ? 0 : 1, a >= 0 ? a : b);
    }
    ASSERT_EQ(scheduled.size(), 18u);
    for (int i = 0; i < 18; ++i)
    {
        // For i = 7 this is mirror 1, face 1; for i = 12 it is mirror 0, face 0 again.
        EXPECT_EQ(scheduled[i].first, (i / 6) % 2) << i;
        EXPECT_EQ(scheduled[i].second, i % 6) << i;
    }
    engine->ReleaseEnvMirror(first);
    EXPECT_EQ(engine->GetEnvMirrors().GetSize(), 1u);
    engine->ReleaseEnvMirror(nullptr);
}

// Builds a list that owns its arrays. The tag goes into x of the positions and z of the normals,
// so that merged data can be traced to the list it came from.
CZelVVtx3List* PlainList(ZELDWORD vertices, ZELDWORD indices, float tag)
{
    CZelVVtx3List* list = new CZelVVtx3List();
    auto* positions = static_cast<VTriple*>(zelAllocateBuffer(sizeof(VTriple) * vertices, __FILE__, __LINE__));
    auto* normals = static_cast<VTriple*>(zelAllocateBuffer(sizeof(VTriple) * vertices, __FILE__, __LINE__));
    // At least one element is allocated, so a list without indices still gets a buffer.
    auto* index =
        static_cast<ZELWORD*>(zelAllocateBuffer(sizeof(ZELWORD) * (indices ? indices : 1), __FILE__, __LINE__));
    for (ZELDWORD i = 0; i < vertices; ++i)
    {
        positions[i] = VTriple{tag, float(i), 0.0f};
        normals[i] = VTriple{0.0f, 1.0f, tag};
    }
    for (ZELDWORD i = 0; i < indices; ++i)
        index[i] = static_cast<ZELWORD>(i % vertices);
    list->SetVtxAry(positions);
    list->SetNormalAry(normals);
    list->SetIndices(index);
    list->SetVtxCount(vertices);
    list->SetIdxCount(indices);
    // The list frees the arrays itself, which is why they come from zelAllocateBuffer and not from
    // the stack.
    list->SetSelfDelete(1);
    return list;
}

TEST_F(EngineTest, ConsolidateFloatListsMergesAChainBelowTheLimit)
{
    CZelVVtx3List* first = PlainList(10, 12, 1.0f);
    first->SetNext(PlainList(10, 12, 2.0f));
    first->GetNext()->SetNext(PlainList(10, 12, 3.0f));
    engine->ConsolidateFloatLists(first);
    // The other two lists have been merged in and are gone from the chain, so only the first is
    // released below.
    EXPECT_EQ(first->GetNext(), nullptr);
    ASSERT_EQ(first->GetVtxCount(), 30u);
    ASSERT_EQ(first->GetIdxCount(), 36u);
    // Indices are moved by the vertices in front of them: element 12 is the second list's first
    // index, 0 + 10, and element 24 the third's, 0 + 20.
    EXPECT_EQ(first->GetIndices()[12], 10);
    EXPECT_EQ(first->GetIndices()[24], 20);
    // Vertex 25 is number 5 of the third list, hence tag 3; normal 15 is number 5 of the second,
    // hence tag 2.
    EXPECT_EQ(first->GetVtxAry()[25].x, 3.0f);
    EXPECT_EQ(first->GetNormalAry()[15].z, 2.0f);
    // No list had texture coordinates, so the merged one gets none.
    EXPECT_EQ(first->GetTexCoordAry(), nullptr);
    first->Release();

    // 64000 vertices in total: left as it is.
    CZelVVtx3List* big = PlainList(32000, 3, 1.0f);
    big->SetNext(PlainList(32000, 3, 2.0f));
    engine->ConsolidateFloatLists(big);
    ASSERT_NE(big->GetNext(), nullptr);
    EXPECT_EQ(big->GetVtxCount(), 32000u);
    // Nothing was merged, so both lists are released, the second first because it is reached
    // through big.
    big->GetNext()->Release();
    big->Release();
    engine->ConsolidateFloatLists(nullptr);
}

// With one texture loaded, reading works at index 0 and fails at 1, while setting still takes 1
// and fails only at 2.
TEST_F(EngineTest, BitmapInfoFailsAtTheCountButSettingAcceptsIt)
{
    CZelVMaterial* material = engine->CreateMaterial(nullptr, nullptr, nullptr);
    const std::vector<std::uint8_t> png = Encode(Pattern(8, 4, false), ZEL_IMAGE_FORMAT_PNG);
    CZelMemoryStream* stream = Stream(png);
    material->Load(ZEL_MATERIAL_DETECT, stream, 0, 0, 0);
    // The picture has been read by now; the checks below work on the material alone.
    stream->Release();
    ASSERT_EQ(material->GetTextureCount(), 1u);
    _MATERIALINFO info{};
    EXPECT_EQ(engine->GetBitmapInfo(material, 1, &info), CZelVideoEngine::kFailed);
    EXPECT_EQ(engine->GetBitmapInfo(nullptr, 0, &info), CZelVideoEngine::kFailed);
    EXPECT_EQ(engine->GetBitmapInfo(material, 0, nullptr), CZelVideoEngine::kFailed);
    ASSERT_EQ(engine->GetBitmapInfo(material, 0, &info), 0u);
    EXPECT_EQ(info.width, 8u);
    EXPECT_EQ(info.height, 4u);
    // The pattern was made without alpha, so three bytes a pixel.
    EXPECT_EQ(info.bpp, 24u);
    EXPECT_EQ(info.ambient.r, 0.5f);
    info.diffuse = Color4{0.25f, 0.5f, 0.75f, 1.0f};
    EXPECT_EQ(engine->SetBitmapInfo(material, 1, &info), 0u);
    // The colour is set on the material although index 1 names no texture.
    EXPECT_EQ(material->GetDiffuseColor().g, 0.5f);
    EXPECT_EQ(engine->SetBitmapInfo(material, 2, &info), CZelVideoEngine::kFailed);
    material->Release();
}

TEST_F(EngineTest, SmallOperationsAnswerTheirFailureValues)
{
    CZelVMaterial* material = engine->CreateMaterial(nullptr, nullptr, nullptr);
    engine->FreeMaterial(material); // no context: nothing
    EXPECT_EQ(material->GetRefCount(), 1);
    // A material with nothing loaded counts as not valid, just like null.
    EXPECT_EQ(engine->IsMaterialValid(material), 0);
    EXPECT_EQ(engine->IsMaterialValid(nullptr), 0);
    EXPECT_EQ(engine->IsModelValid(nullptr), 0);
    // Two nulls match each other, but null does not match a material, whichever side it is on.
    EXPECT_EQ(engine->MaterialsMatch(nullptr, nullptr), 1);
    EXPECT_EQ(engine->MaterialsMatch(nullptr, material), 0);
    EXPECT_EQ(engine->MaterialsMatch(material, nullptr), 0);
    EXPECT_EQ(engine->MaterialsMatch(material, material), 1);
    EXPECT_EQ(engine->CreateLight(nullptr), nullptr);
    EXPECT_EQ(engine->SetContext(nullptr, nullptr), nullptr);
    EXPECT_EQ(engine->FreeIndependentCollisionInfo(nullptr), CZelVideoEngine::kFailed);
    // 6 and -1 lie outside the default shader types on either side; the answer is an empty string,
    // not a failure code.
    EXPECT_EQ(engine->GetDefaultVertexShaderScript(EDefaultShaderType(6)).GetLength(), 0);
    EXPECT_EQ(engine->GetDefaultPixelShaderScript(EDefaultShaderType(-1)).GetLength(), 0);
    CZelVVertexBuffer* heap = engine->CreateVertexBuffer();
    ASSERT_NE(heap, nullptr);
    // The one reference is the caller's, so the release below pairs with the creation.
    EXPECT_EQ(heap->GetRefCount(), 1);
    heap->Release();

    CZelVCollisionInfo* chain = new CZelVCollisionInfo();
    chain->next = new CZelVCollisionInfo();
    chain->next->next = new CZelVCollisionInfo();
    // Freeing the head follows next to the end, so the links must be in place and none of the
    // three may be used afterwards.
    EXPECT_EQ(engine->FreeIndependentCollisionInfo(chain), 0u); // all three go (the leak check sees it)
    material->Release();
}

TEST_F(EngineTest, ScratchMemoryGrowsAndEmpties)
{
    char* first = static_cast<char*>(engine->AllocateTempData(100));
    ASSERT_NE(first, nullptr);
    std::memset(first, 7, 100);
    char* big = static_cast<char*>(engine->AllocateTempData(100000));
    ASSERT_NE(big, nullptr);
    std::memset(big, 8, 100000);
    // The last byte of the first block would hold 8 if the big block overlapped it, and growth
    // must not move blocks already given out.
    EXPECT_EQ(first[99], 7); // earlier blocks stay readable after growth
    // Takes back both blocks at once, so first and big are not used after this; new requests work
    // again.
    engine->FreeTempData();
    EXPECT_NE(engine->AllocateTempData(10), nullptr);
    // A request for no bytes gives null, not an empty block.
    EXPECT_EQ(engine->AllocateTempData(0), nullptr);
}

TEST_F(EngineTest, MaterialTypesAreDetectedFromTheFirstBytes)
{
    struct Case
    {
        std::vector<std::uint8_t> bytes;
        EMaterialType type;
    };
    const std::vector<std::uint8_t> chunk = {0x20, 0, 0, 0, 0x20, 0x01, 0, 0xC0};
    // Two letters alone are too short to be taken for BMP and give the general image type; a third
    // byte settles it.
    const std::vector<Case> cases = {
        {{'B', 'M'}, ZEL_MATERIAL_IMAGE},
        {{'B', 'M', 0}, ZEL_MATERIAL_BMP},
        {{0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'}, ZEL_MATERIAL_JPEG},
        {{'3', 'd', 'f', ' ', 'v', '1', '.', '1', '\n', 0}, ZEL_MATERIAL_3DF},
        {chunk, ZEL_MATERIAL_ZEL},
        {{0x89, 'P', 'N', 'G'}, ZEL_MATERIAL_IMAGE},
    };
    for (const Case& c : cases)
    {
        CZelMemoryStream* stream = Stream(c.bytes);
        EXPECT_EQ(CZelVideoEngine::DetectMaterialType(stream), c.type);
        // The bytes are only looked at, so whoever loads the stream next still reads it from the
        // start.
        EXPECT_EQ(stream->GetTotalBytesProcessed(), 0u); // nothing consumed
        stream->Release();
    }
    // The cast picks the stream overload over the one for file names. A null stream and a file
    // that cannot be opened both give the general image type.
    EXPECT_EQ(CZelVideoEngine::DetectMaterialType(static_cast<CZelStream*>(nullptr)), ZEL_MATERIAL_IMAGE);
    EXPECT_EQ(CZelVideoEngine::DetectMaterialType(CZelString("/nonexistent/file.png")), ZEL_MATERIAL_IMAGE);
}

// The control passes between threads: the test takes it, the releaser gives it up, the loader then
// gets it and ends without releasing, and the test releases it in the loader's place.
TEST_F(EngineTest, RenderControlIsReleasedFromAnotherThread)
{
    engine->GetRenderControl(__FILE__, __LINE__);
    std::atomic<bool> started{false};
    std::atomic<bool> taken{false};
    std::thread loader([&] {
        started = true;
        engine->GetRenderControl(__FILE__, __LINE__);
        taken = true;
    });
    // However long the loader has had, it cannot be through while the control is held.
    while (!started.load())
        std::this_thread::yield();
    // Gives the loader time to reach the lock. A pause too short could only hide a broken lock,
    // not fail a working one.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(taken.load());
    // A lock, not a mutex: the thread that did not take it may release it.
    std::thread releaser([&] { engine->ReleaseRenderControl(); });
    releaser.join();
    // Joined only after the release, because until then the loader is waiting for the control and
    // would not end.
    loader.join();
    EXPECT_TRUE(taken.load());
    engine->ReleaseRenderControl();
}

} // namespace
