// Lights: defaults, the directional reset, Copy and Compare, the light's chunk set, the light
// list, and how a model holds its lights.
#include <cstring>
#include <functional>

#include "model_file_test_support.h"

using namespace zelVideoNamespace;

namespace
{

// A driver light that counts how its setters reach the modified flag through the slot.
class CountingLight : public CZelVLight
{
public:
    CountingLight() : CZelVLight(nullptr, nullptr) {}
    // Counts the call and then forwards it, so IsModified still answers as for a plain light.
    // Calls made while the base constructor runs would not arrive here, because the override is
    // not yet in place then.
    void SetModifiedFlag(int modified) override
    {
        ++calls;
        CZelVLight::SetModifiedFlag(modified);
    }
    int calls = 0;
};

} // namespace

TEST(Light, DefaultsAreAnEnabledBlackPointLightAtTheOriginAndModified)
{
    CountingLight light;
    EXPECT_EQ(light.GetEnabled(), 1);
    EXPECT_EQ(light.GetType(), ZEL_LIGHT_POINT);
    EXPECT_EQ(light.GetIlluminateDynamic(), 1);
    EXPECT_EQ(light.GetIlluminateLightMap(), 1);
    EXPECT_EQ(light.IsModified(), 1);
    const Color4 black{0, 0, 0, 0};
    // The colours are compared byte by byte, so alpha must be 0 too, and a component of -0.0f
    // would fail although it equals 0.
    const Color4 a = light.GetAmbientColor(), d = light.GetDiffuseColor(), s = light.GetSpecularColor();
    EXPECT_EQ(std::memcmp(&a, &black, sizeof black), 0);
    EXPECT_EQ(std::memcmp(&d, &black, sizeof black), 0);
    EXPECT_EQ(std::memcmp(&s, &black, sizeof black), 0);
    EXPECT_EQ(light.GetDirection().y, -1.0f);
    EXPECT_EQ(light.GetConstantAttenuation(), 1.0f);
    EXPECT_EQ(light.GetLinearAttenuation(), 0.0f);
    EXPECT_EQ(light.GetQuadraticAttenuation(), 0.0f);

    // Every setter goes through the driver's slot.
    light.calls = 0;
    // Three setters must give exactly three calls: one that wrote the flag directly, or reached
    // the slot twice, would change the count.
    light.SetPosition(VTriple{1, 2, 3});
    light.SetSpotCutoff(10);
    light.SetIlluminateLightMap(0);
    EXPECT_EQ(light.calls, 3);
}

TEST(Light, MakingALightDirectionalResetsOnlyADirectionShorterThanAHundredth)
{
    const struct
    {
        VTriple direction;
        VTriple expected;
    } cases[] = {
        {{0, 0, 0}, {0, -1, 0}},
        {{0.005f, 0.005f, 0}, {0, -1, 0}},
        {{0.02f, 0, 0}, {0.02f, 0, 0}}, // kept as it is, not normalised
        {{3, 4, 0}, {3, 4, 0}},
    };
    for (const auto& c : cases)
    {
        CZelVLight light(nullptr, nullptr);
        // The direction has to be set before the type, because the reset happens in SetType; the
        // other way round it would only see the default direction.
        light.SetDirection(c.direction);
        light.SetType(ZEL_LIGHT_DIRECTIONAL);
        EXPECT_TRUE(Near(light.GetDirection(), c.expected)) << c.direction.x;
        // Spot lights keep even a zero direction.
        CZelVLight spot(nullptr, nullptr);
        spot.SetDirection(VTriple{0, 0, 0});
        spot.SetType(ZEL_LIGHT_SPOT);
        EXPECT_TRUE(Near(spot.GetDirection(), VTriple{0, 0, 0}));
    }
}

TEST(Light, CopyLeavesTheSwitchesAndCompareIgnoresThem)
{
    CZelVLight source(nullptr, nullptr);
    source.SetIlluminateDynamic(0);
    source.SetIlluminateLightMap(0);
    source.SetType(ZEL_LIGHT_SPOT);
    source.SetDiffuseColor(Color4{1, 0, 0, 1});
    source.SetQuadraticAttenuation(2);

    CZelVLight target(nullptr, nullptr);
    // A new light is already modified, so the flag is cleared here; otherwise the check after Copy
    // could not tell whether Copy had set it.
    target.SetModifiedFlag(0);
    target.Copy(source);
    EXPECT_EQ(target.GetIlluminateDynamic(), 1);
    EXPECT_EQ(target.GetIlluminateLightMap(), 1);
    EXPECT_EQ(target.GetType(), ZEL_LIGHT_SPOT);
    EXPECT_EQ(target.IsModified(), 0) << "Copy sets no modified flag";
    // Compare returns 0 for equal lights and 1 for different ones, the reverse of
    // CZelVMaterial::Compare.
    EXPECT_EQ(target.Compare(source), 0);

    // Compare looks at colours, position, direction, cut-off and attenuation only.
    const std::function<void(CZelVLight&)> changes[] = {
        [](CZelVLight& l) {
            // Only alpha differs from the source's black ambient colour, so this shows that alpha
            // counts as well.
            l.SetAmbientColor(Color4{0, 0, 0, 0.5f});
        },
        [](CZelVLight& l) {
            l.SetSpecularColor(Color4{0, 0.1f, 0, 0});
        },
        [](CZelVLight& l) {
            l.SetPosition(VTriple{0, 0, 1});
        },
        [](CZelVLight& l) {
            l.SetDirection(VTriple{1, 0, 0});
        },
        [](CZelVLight& l) { l.SetSpotCutoff(5); },
        [](CZelVLight& l) { l.SetConstantAttenuation(3); },
        [](CZelVLight& l) { l.SetLinearAttenuation(3); },
    };
    for (const auto& change : changes)
    {
        // Each change starts from a fresh copy of the source, so a difference can come from that
        // one setter only.
        CZelVLight other(source);
        change(other);
        EXPECT_EQ(other.Compare(source), 1);
    }
    CZelVLight switches(source);
    // The source is an enabled spot light with the dynamic switch at 0; all three are set to
    // something else here, and the result must still be equal.
    switches.SetEnabled(0);
    switches.SetType(ZEL_LIGHT_POINT);
    switches.SetIlluminateDynamic(1);
    EXPECT_EQ(switches.Compare(source), 0);
}

TEST(Light, TheChunkSetHoldsTwelveRecordsInOrderWithoutTheEnabledFlag)
{
    CZelVLight light(nullptr, nullptr);
    light.SetPosition(VTriple{1, 2, 3});
    CZelChunkSet* set = light.Save();
    // The bytes are copied out first because the caller owns the set that Save returns and deletes
    // it.
    const std::vector<std::uint8_t> bytes = VideoTest::Bytes(set);
    delete set;
    ZelChunkHeader root;
    ASSERT_EQ(zelParseChunkHeader(bytes.data(), bytes.size(), root), ZEL_CHUNK_OK);
    EXPECT_EQ(root.tag, ZEL_CHUNK_LIGHT);
    // The rows are in file order, which is not ascending by tag: 0xC0000138 and 0xC0000139 come
    // directly after 0xC0000131. Sizes are payload bytes: 16 for a colour of four floats, 12 for a
    // vector of three, 4 for a single value.
    const struct
    {
        ZELDWORD tag;
        int type;
        ZELDWORD size;
    } expected[] = {{0xC0000131u, 3, 4},  {0xC0000138u, 8, 4},  {0xC0000139u, 8, 4},  {0xC0000132u, 4, 16},
                    {0xC0000133u, 4, 16}, {0xC0000134u, 4, 16}, {0xC0000135u, 4, 12}, {0xC0000136u, 4, 12},
                    {0xC0000137u, 4, 4},  {0xC000013Au, 4, 4},  {0xC000013Bu, 4, 4},  {0xC000013Cu, 4, 4}};
    std::size_t at = root.headerSize;
    for (const auto& e : expected)
    {
        ZelChunkHeader h;
        ASSERT_EQ(zelParseChunkHeader(bytes.data() + at, bytes.size() - at, h), ZEL_CHUNK_OK);
        EXPECT_EQ(h.tag, e.tag);
        EXPECT_EQ(int(h.type), e.type) << std::hex << e.tag;
        EXPECT_EQ(h.dataSize, e.size) << std::hex << e.tag;
        EXPECT_EQ(h.nameLength, 0u);
        if (h.tag == ZEL_CHUNK_LIGHT_POSITION)
        {
            float p[3];
            // The payload may start at any byte offset, so it is copied out instead of being read
            // through a float pointer.
            std::memcpy(p, bytes.data() + at + h.headerSize, 12);
            EXPECT_EQ(p[2], 3.0f);
        }
        // The size of a record includes its header, so this lands on the next record.
        at += h.size;
    }
    // Ending exactly at the last byte proves that no further record follows the expected ones.
    EXPECT_EQ(at, bytes.size());

    // Records of the wrong size are not taken.
    CZelVLight reader(nullptr, nullptr);
    const float two[2] = {5, 6};
    // A position needs 12 bytes, so 8 are refused with 0; the next call offers 4 bytes of the same
    // array, which is right for one float, and takes the 5.
    EXPECT_EQ(reader.ReadRecord(ZEL_CHUNK_LIGHT_POSITION, two, 8), 0);
    EXPECT_EQ(reader.ReadRecord(ZEL_CHUNK_LIGHT_CONSTANT, two, 4), 1);
    EXPECT_EQ(reader.GetConstantAttenuation(), 5.0f);
}

TEST(LightList, KeepsOneEntryPerLightAndRemovesEveryOccurrence)
{
    CZelVLight a(nullptr, nullptr), b(nullptr, nullptr), c(nullptr, nullptr);
    CZelVEnvNode* node = new CZelVEnvNode();
    node->AddLight(&a);
    node->AddLight(&b);
    node->AddLight(&a);
    node->AddLight(&c);
    node->AddLight(nullptr);
    // Of the five calls, the second &a and the null add nothing, which leaves a, b, c.
    ASSERT_EQ(node->GetLightCount(), 3u);
    node->RemoveLight(&b);
    // Removing b closes the gap: c moves from index 2 to 1, and index 2 is now past the end and
    // gives null.
    EXPECT_EQ(node->GetLightByIndex(0), &a);
    EXPECT_EQ(node->GetLightByIndex(1), &c);
    EXPECT_EQ(node->GetLightByIndex(2), nullptr);
    // Removing a light that is no longer in the list changes nothing.
    node->RemoveLight(&b);
    EXPECT_EQ(node->GetLightCount(), 2u);
    // The lights are on the stack, so the node must not delete them when it goes.
    node->Release();
}

TEST_F(ModelFileTest, AModelHoldsDriverLightsOnlyWhileThereIsARenderContext)
{
    CZelVLight source(nullptr, nullptr);
    source.SetDiffuseColor(Color4{0.5f, 0.5f, 0.5f, 1});
    source.SetEnabled(0);
    // The model returns a light of its own with the looks of the source; the source stays with the
    // caller and may live on the stack.
    CZelVLight* light = model->AddLight(&source);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetContext(), context);
    EXPECT_EQ(light->Compare(source), 0);
    EXPECT_EQ(light->GetEnabled(), 1) << "a light added to a model is switched on";
    EXPECT_TRUE(model->IsValid()) << "a model with only lights is valid";

    // Delete releases only a light the model holds.
    CZelVLight stranger(nullptr, nullptr);
    // This light is on the stack, so releasing it without first looking it up in the model's list
    // would be an error.
    model->Delete(&stranger);
    EXPECT_EQ(model->GetEnvNode()->GetLightCount(), 1u);
    model->Delete(light);
    EXPECT_EQ(model->GetEnvNode()->GetLightCount(), 0u);

    engine->SetContext(nullptr);
    EXPECT_EQ(model->AddLight(nullptr), nullptr);
    // The context comes from the fixture, so it is put back before the test ends.
    engine->SetContext(context);
}
