// The packed models, fonts and pictures read through the video engine (headless driver) as the
// modules will read them: from a memory stream over the bytes, type 0 for models (detect).
#include <set>

#include "content_test_support.h"
#include "zelConsole.h"
#include "zelMemoryStream.h"
#include "zelVFont.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVSubdivisionInfo.h"
#include "zelVTestDriver.h"
#include "zelVTexture.h"
#include "zelVideoInit.h"

namespace
{

// Gives each test its own initialised video library and engine. Tests free their models, fonts and
// materials themselves, before TearDown takes the engine away.
class EngineLoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zelVideoInit();
        engine = new CZelVTestEngine();
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse: the engine goes first, then the library it was created under.
        engine->Destroy();
        engine->Release();
        zelVideoDestroy();
    }

    // A stream over the packed bytes that does not own them, as the modules build it.
    static CZelMemoryStream* Over(std::span<const unsigned char> bytes)
    {
        // The bytes must outlive the stream. Callers keep them in a local variable and release the
        // stream once loading is done.
        return new CZelMemoryStream(bytes.data(), ZELDWORD(bytes.size()), 0);
    }

    std::vector<CatalogueEntry> OfKind(const std::set<std::string>& kinds) const
    {
        std::vector<CatalogueEntry> out;
        for (const CatalogueEntry& e : ReadCatalogueRows())
            if (kinds.count(e.kind) != 0)
                out.push_back(e);
        return out;
    }

    CZelVTestEngine* engine = nullptr;
};

// Turns "a,b" into {a, b}. A lone "-" means no parts and gives an empty set, so the caller's loop
// has nothing to check.
std::set<std::string> Split(const std::string& list)
{
    std::set<std::string> out;
    std::istringstream in(list);
    for (std::string part; std::getline(in, part, ',');)
        if (part != "-")
            out.insert(part);
    return out;
}

TEST_F(EngineLoadTest, ModelsLoadWithTheirParts)
{
    for (const CatalogueEntry& e : OfKind({"model"}))
    {
        SCOPED_TRACE(e.Name());
        const auto bytes = Packed(e);
        CZelMemoryStream* stream = Over(bytes);
        CZelVModel* model =
            engine->LoadModel(stream, long(bytes.size()), nullptr, zelVideoNamespace::ZEL_MODEL_DETECT, 0);
        // Released before the result is checked, because a failing ASSERT would leave the test and
        // skip a later release.
        stream->Release();
        ASSERT_NE(model, nullptr);
        EXPECT_TRUE(model->IsValid());
        std::set<std::string> names;
        // Walks the model's linked list of subdivisions. Each must hold at least one partition, so
        // a part that exists by name alone fails.
        for (const CZelVSubdivisionInfo* s = model->GetFirstSubdivision(); s != nullptr; s = s->GetNext())
        {
            names.insert(s->GetName());
            EXPECT_GT(s->GetPartitionCount(), 0u) << s->GetName();
        }
        EXPECT_FALSE(names.empty());
        // Only the parts named in the catalogue are required; a model may contain others.
        for (const std::string& part : Split(e.parts))
            EXPECT_EQ(names.count(part), 1u) << "part " << part;
        // Models go back through the engine, unlike fonts and materials, which are released
        // directly.
        engine->FreeModel(model);
    }
}

TEST_F(EngineLoadTest, FontsLoadWithAGlyphSheet)
{
    for (const CatalogueEntry& e : OfKind({"font"}))
    {
        SCOPED_TRACE(e.Name());
        const auto bytes = Packed(e);
        CZelMemoryStream* stream = Over(bytes);
        CZelVFont* font = engine->LoadFont(stream, long(bytes.size()), 0);
        stream->Release();
        ASSERT_NE(font, nullptr);
        EXPECT_NE(font->GetMaterial(), nullptr);
        EXPECT_GT(font->GetScreenDims('A')->x, 0.0f) << "the letter A has a width";
        font->Release();
    }
}

TEST_F(EngineLoadTest, PicturesLoadAsMaterialsOfTheirFormat)
{
    // GIF has no type of its own here, so both rounds of the loop below would use detection for
    // it.
    const std::map<std::string, zelVideoNamespace::EMaterialType> types = {
        {"BMP", zelVideoNamespace::ZEL_MATERIAL_BMP},
        {"JPEG", zelVideoNamespace::ZEL_MATERIAL_JPEG},
        {"PNG", zelVideoNamespace::ZEL_MATERIAL_PNG},
        {"GIF", zelVideoNamespace::ZEL_MATERIAL_DETECT}};
    for (const CatalogueEntry& e : OfKind({"BMP", "JPEG", "PNG", "GIF"}))
    {
        SCOPED_TRACE(e.Name());
        // Loads each picture twice, first with its declared type and then by detection, so both
        // ways must recognise the same bytes. Each round builds a new stream.
        for (auto type : {types.at(e.kind), zelVideoNamespace::ZEL_MATERIAL_DETECT})
        {
            const auto bytes = Packed(e);
            CZelMemoryStream* stream = Over(bytes);
            CZelVMaterial* material = engine->LoadMaterial(stream, long(bytes.size()), nullptr, type, 0, 4, nullptr);
            stream->Release();
            ASSERT_NE(material, nullptr) << "type " << int(type);
            ASSERT_TRUE(material->IsValid());
            EXPECT_GT(material->GetTexture(0)->GetWidth(), 0u);
            material->Release();
        }
    }
}

} // namespace
