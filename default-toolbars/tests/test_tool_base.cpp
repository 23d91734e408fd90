// The placement tool base: an object made through the core's script factory and handed to the
// editor, nothing at all for a kind the core does not make, and the plug-in's resource lookup.
#include "StockToolBase.h"
#include "TxResourceTable.h"
#include "TxWorldObject.h"
#include "recording_editor.h"

using namespace stockbars;
using namespace stockbars_test;

namespace
{

class AddingEditor : public ToolEditor
{
public:
    ~AddingEditor() { ReleaseObjects(); }
    void ReleaseObjects()
    {
        for (CTxWorldObject* object : added)
            object->Release();
        added.clear();
    }
    void AddWorldObject(CTxWorldObject* object, ETXPhysicsBodyType bodyType, const char* name) override
    {
        calls.push_back(std::string("object ") + name + " " + std::to_string(static_cast<int>(bodyType)));
        object->AddRef(); // held as a level holds what it takes, released with the editor
        added.push_back(object);
    }
    ETXPhysicsBodyType GetNewObjectPhysicsType() override { return static_cast<ETXPhysicsBodyType>(3); }
    std::vector<CTxWorldObject*> added;
};

class PrimitiveTool : public CAddPrimitive
{};

class ToolBaseTest : public ToolTest
{
protected:
    ToolBaseTest() { watched = &adding.calls; }
    void TearDown() override
    {
        adding.ReleaseObjects();
        ToolTest::TearDown();
    }
    AddingEditor adding;
};

TEST_F(ToolBaseTest, CreatedObjectJoinsTheLevelThroughTheEditorWithThePalettesBodyType)
{
    PrimitiveTool tool;
    tool.SetEditorModule(&adding);
    CTxWorldObject* box = tool.CreateWorldObject("CreateTxBox", "Box");
    ASSERT_NE(nullptr, box);
    ASSERT_EQ(1u, adding.added.size());
    EXPECT_EQ(box, adding.added[0]);
    EXPECT_EQ((std::vector<std::string>{"object Box 3", "modified"}), adding.calls);
    tool.ApplyCurrentMaterial(box); // an unknown material name applies null, without harm
}

TEST_F(ToolBaseTest, KindTheCoreDoesNotMakeCreatesNothing)
{
    PrimitiveTool tool;
    EXPECT_EQ(nullptr, tool.CreateWorldObject("CreateTxBox", "Box")); // no editor yet
    tool.SetEditorModule(&adding);
    EXPECT_EQ(nullptr, tool.CreateWorldObject("CreateTxNothingKnown", "Thing"));
    EXPECT_TRUE(adding.calls.empty());
}

TEST(PluginResource, FoundByTypeAndNumberOrMinusOneWithOutputsUntouched)
{
    static const unsigned char bulb[] = {1, 2, 3, 4, 5};
    static const TxResourceEntry entries[] = {{"MODEL", 7, bulb, sizeof bulb}};
    const TxResourceTable table{entries, 1};
    const unsigned char* data = nullptr;
    std::uint32_t size = 0;
    ASSERT_EQ(0, LoadPluginResource(&table, 7, "Model", &data, &size));
    EXPECT_EQ(bulb, data);
    EXPECT_EQ(5u, size);

    const unsigned char* const kept = data;
    const struct
    {
        const TxResourceTable* table;
        std::uint32_t id;
        const char* type;
    } missing[] = {{&table, 8, "MODEL"}, {&table, 7, "SURFACE"}, {nullptr, 7, "MODEL"}};
    for (const auto& c : missing)
    {
        EXPECT_EQ(-1, LoadPluginResource(c.table, c.id, c.type, &data, &size));
        EXPECT_EQ(kept, data);
        EXPECT_EQ(5u, size);
    }
}

} // namespace
