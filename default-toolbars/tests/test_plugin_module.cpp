// The staged module as the editor finds it: loaded by path from the stage's Data/PlugIns, it is a
// toolbar plug-in by its two exports; loading it does nothing by itself (the game loads the folder
// too), LoadToolbars hands over the nine toolbars and UnloadToolbars takes them all back.
#include <filesystem>

#include "TxEditorModule.h"
#include "recording_editor.h"
#include "zelModule.h"

using namespace stockbars_test;

namespace
{

typedef int (*ToolbarsExport)(CTxEditorModule* module);

class HoldingEditor : public ToolEditor
{
public:
    int AddToolbar(CTxToolbar* toolbar, int position) override
    {
        toolbars.push_back(toolbar);
        return 0;
    }
    CTxToolbar* RemoveToolbar(int index) override
    {
        if (index < 0 || index >= static_cast<int>(toolbars.size()))
            return nullptr;
        CTxToolbar* toolbar = toolbars[static_cast<std::size_t>(index)];
        toolbars.erase(toolbars.begin() + index);
        return toolbar;
    }
    int GetToolbarCount() override { return static_cast<int>(toolbars.size()); }
    std::vector<CTxToolbar*> toolbars;
};

class PlugInModuleTest : public ToolTest
{};

TEST_F(PlugInModuleTest, StagedModuleIsAToolbarPlugInThatGivesAndTakesBackNineToolbars)
{
    ASSERT_TRUE(std::filesystem::exists(STOCKBARS_MODULE)) << STOCKBARS_MODULE;
    const int modelsBefore = video->modelsMade;
    ZELMODULE module = zelLoadModule(STOCKBARS_MODULE);
    ASSERT_NE(nullptr, module);
    EXPECT_EQ(modelsBefore, video->modelsMade); // loading alone makes nothing
    auto load = reinterpret_cast<ToolbarsExport>(zelGetProcAddr(module, "LoadToolbars"));
    auto unload = reinterpret_cast<ToolbarsExport>(zelGetProcAddr(module, "UnloadToolbars"));
    ASSERT_NE(nullptr, load);
    ASSERT_NE(nullptr, unload);

    EXPECT_EQ(0, load(nullptr));
    EXPECT_EQ(0, unload(nullptr));
    HoldingEditor holder;
    EXPECT_EQ(0, unload(&holder));
    EXPECT_EQ(0, load(&holder));
    ASSERT_EQ(9u, holder.toolbars.size());
    EXPECT_STREQ("Shapes", holder.toolbars[3]->GetName());
    EXPECT_EQ(8, holder.toolbars[3]->GetButtonCount());
    EXPECT_EQ(0, unload(&holder));
    EXPECT_TRUE(holder.toolbars.empty());
    zelUnloadModule(module);
}

} // namespace
