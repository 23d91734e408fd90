// The material registry: registration by name and GUID, re-registration, removed names, the
// not-found callback, and renaming.
#include "video_test_support.h"

namespace
{

using RegistryTest = VideoTest;

// Two GUIDs from here with different arguments agree in every byte but the last, which lets a test
// tell an exact comparison from a partial one.
zelGUID MakeGuid(std::uint8_t last)
{
    zelGUID guid{0x12345678u, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, last}};
    return guid;
}

// A material that is not registered by its creation.
CZelVMaterial* Loose(CZelVideoEngine* engine, const char* name, const zelGUID* guid = nullptr)
{
    // With a null name nothing is registered, and the later SetName does not register either. The
    // caller owns the one reference that creation gives.
    CZelVMaterial* material = engine->CreateMaterial(nullptr, nullptr, nullptr);
    material->SetName(name);
    if (guid != nullptr)
        material->SetGUID(*guid);
    return material;
}

TEST_F(RegistryTest, ReRegistrationReleasesTheFirstAndKeepsTheSecond)
{
    CZelVMaterial* first = Loose(engine, "stone");
    CZelVMaterial* second = Loose(engine, "stone");
    // The registry takes a reference of its own, so the count goes from the creator's 1 to 2.
    engine->MaterialTreeSetAt("stone", first);
    EXPECT_EQ(first->GetRefCount(), 2);
    second->AddRef(); // watch it outlive the registry's change
    engine->MaterialTreeSetAt("stone", second);
    // Replacing the entry gives back only the registry's reference to the old material, 2 to 1.
    // The second stands at 3: creation, the AddRef above and the registry.
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(second->GetRefCount(), 3);
    first->Release(); // destroyed: its destructor must not unregister the second
    CZelVMaterial* found = nullptr;
    ASSERT_EQ(engine->MaterialTreeLookup("stone", found), 1);
    EXPECT_EQ(found, second);
    // These two give back the creation reference and the extra AddRef, 3 to 1, so the lookup below
    // depends on the registry's reference alone.
    second->Release();
    second->Release();
    EXPECT_EQ(engine->GetMaterial("stone"), second); // the registry's reference keeps it
}

TEST_F(RegistryTest, RemovedNamesAreAbsentUntilRegisteredAgain)
{
    CZelVMaterial* material = Loose(engine, "wood");
    engine->MaterialTreeSetAt("wood", material);
    engine->MaterialTreeRemoveKey("wood");
    // Removing a name that was never registered must do no harm.
    engine->MaterialTreeRemoveKey("never");
    EXPECT_EQ(engine->MaterialTreeLookup("wood"), 0);
    // The creator's reference and the one taken at registration both remain, although the name can
    // no longer be found.
    EXPECT_EQ(material->GetRefCount(), 2); // removal releases nothing
    // The count is taken just before the report, so the comparison shows that a removed name adds
    // no message.
    const ZELDWORD before = console->GetMessageCount();
    engine->MaterialTreeReport(console);
    EXPECT_EQ(console->GetMessageCount(), before);
    engine->MaterialTreeSetAt("wood", material); // reuses the node, releases nothing
    // Registering again takes a new reference on top of the one left behind by the removal, 2 to
    // 3. After the two releases below, the registry holds the only one.
    EXPECT_EQ(material->GetRefCount(), 3);
    EXPECT_EQ(engine->MaterialTreeLookup("wood"), 1);
    material->Release();
    material->Release(); // the stale reference the removed node gave up
}

TEST_F(RegistryTest, LookupsByNameAreCaseSensitiveAndByGuidExact)
{
    const zelGUID guid = MakeGuid(8);
    CZelVMaterial* withGuid = Loose(engine, "Metal", &guid);
    CZelVMaterial* noGuid = Loose(engine, "Glass");
    engine->MaterialTreeSetAt("Metal", withGuid);
    engine->MaterialTreeSetAt("Glass", noGuid);
    EXPECT_EQ(engine->GetMaterial("metal"), nullptr);
    EXPECT_EQ(engine->GetMaterial("Metal"), withGuid);
    EXPECT_EQ(engine->GetMaterial(guid), withGuid);
    EXPECT_EQ(engine->GetMaterial(MakeGuid(9)), nullptr); // differs in the last byte only
    zelGUID zero{};
    EXPECT_EQ(engine->GetMaterial(zero), nullptr); // an all-zero GUID is found by name only
    // The cast selects the overload that takes a name; a null name has to come back as a miss.
    EXPECT_EQ(engine->GetMaterial(static_cast<const char*>(nullptr)), nullptr);
    withGuid->Release();
    noGuid->Release();
}

// Reaches the callback through its user data pointer. It lives on the test's stack, so the
// callback must be unset before the test returns.
struct CallbackState
{
    CZelVideoEngine* engine;
    int calls = 0;
    bool load = false;
};

// Runs inside GetMaterial on a miss. With load set it creates a material under the missing name,
// which registers it, and the interrupted GetMaterial can then return it.
void OnNotFound(const char* name, void* userData)
{
    auto* state = static_cast<CallbackState*>(userData);
    ++state->calls;
    // A lookup inside the callback never calls it again.
    EXPECT_EQ(state->engine->GetMaterial(name), nullptr);
    if (state->load)
    {
        CZelVMaterial* material = state->engine->CreateMaterial(name, nullptr, nullptr);
        // Only the creator's reference goes; the registry's own keeps the material alive for the
        // lookup that is still running.
        material->Release();
    }
}

TEST_F(RegistryTest, NotFoundCallbackRunsOncePerMissAndMayLoad)
{
    CallbackState state{engine};
    engine->SetOnMaterialNotFound(OnNotFound, &state);
    // With load still false the callback only counts, so the miss stays a miss.
    EXPECT_EQ(engine->GetMaterial("missing"), nullptr);
    EXPECT_EQ(state.calls, 1);
    state.load = true;
    // The callback registers the name during this call, and the same call returns the new
    // material.
    CZelVMaterial* loaded = engine->GetMaterial("on demand");
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->GetName(), "on demand");
    EXPECT_EQ(state.calls, 2);
    EXPECT_EQ(engine->GetMaterial("on demand"), loaded); // found: no call
    EXPECT_EQ(state.calls, 2);
    // Unset while state still exists, since the engine holds its address. The miss that follows
    // must leave the count at 2.
    engine->SetOnMaterialNotFound(nullptr, nullptr);
    EXPECT_EQ(engine->GetMaterial("still missing"), nullptr);
    EXPECT_EQ(state.calls, 2);
}

TEST_F(RegistryTest, RenamingReKeysARegisteredMaterialOnly)
{
    // Creating with a name registers at once, unlike Loose.
    CZelVMaterial* registered = engine->CreateMaterial("old", nullptr, nullptr);
    const int references = registered->GetRefCount();
    registered->SetName("new");
    EXPECT_EQ(engine->GetMaterial("old"), nullptr);
    EXPECT_EQ(engine->GetMaterial("new"), registered);
    EXPECT_EQ(registered->GetRefCount(), references); // the registry still holds exactly one

    // Renaming an unregistered material changes only its own name; it must not slip into the
    // registry under the new one.
    CZelVMaterial* loose = Loose(engine, "loose");
    loose->SetName("renamed");
    EXPECT_STREQ(loose->GetName(), "renamed");
    EXPECT_EQ(engine->GetMaterial("renamed"), nullptr);
    loose->Release();
    registered->Release();
}

TEST_F(RegistryTest, LoadMaterialRegistersOnceAndSkipsTheStreamForAKnownName)
{
    const std::vector<std::uint8_t> png = Encode(Pattern(4, 4, false), ZEL_IMAGE_FORMAT_PNG);
    std::vector<std::uint8_t> twice = png;
    // Two copies of the image give the second load bytes of its own to pass over.
    twice.insert(twice.end(), png.begin(), png.end());
    CZelMemoryStream* stream = Stream(twice);
    CZelVMaterial* first =
        engine->LoadMaterial(stream, long(png.size()), "tile", zelVideoNamespace::ZEL_MATERIAL_DETECT, 0, 0, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(zelIsValidGUID(&first->GetGUID()));
    const int references = first->GetRefCount();
    CZelVMaterial* second =
        engine->LoadMaterial(stream, long(png.size()), "tile", zelVideoNamespace::ZEL_MATERIAL_DETECT, 0, 0, nullptr);
    EXPECT_EQ(second, first);
    // A known name returns the same material with one more reference for the caller, so each load
    // needs its own Release.
    EXPECT_EQ(first->GetRefCount(), references + 1);
    // The second call still moves the stream past its image: for a PNG of n bytes the total is 2n,
    // leaving the stream ready for whatever follows.
    EXPECT_EQ(stream->GetTotalBytesProcessed(), twice.size());
    // No stream and no type still give a material, one without textures, and the empty name cannot
    // be looked up afterwards.
    CZelVMaterial* empty = engine->LoadMaterial(nullptr, 0, "", zelVideoNamespace::ZEL_MATERIAL_NONE, 0, 0, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetTextureCount(), 0u);
    EXPECT_EQ(engine->GetMaterial(""), nullptr);
    empty->Release();
    first->Release();
    second->Release();
    stream->Release();
}

} // namespace
