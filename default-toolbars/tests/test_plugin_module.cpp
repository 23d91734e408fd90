// The staged module as the editor finds it: the stage's Data/PlugIns loaded through the engine's
// plug-in manager (as the editor's and the game's start-up load it), the plug-in whose two exports
// make it a toolbar plug-in; loading does nothing by itself, LoadToolbars hands over the nine
// toolbars and UnloadToolbars takes them all back.
#include <filesystem>

#include "TxEditorModule.h"
#include "recording_editor.h"
#include "zelModule.h"
#include "zelPlugIn.h"
#include "zelPlugInMgr.h"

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
    const std::string folder = std::filesystem::path(STOCKBARS_MODULE).parent_path().string();
    const int modelsBefore = video->modelsMade;
    ASSERT_GE(zelLoadPlugIns(CZelString(folder.c_str())), 1u);
    EXPECT_EQ(modelsBefore, video->modelsMade); // loading alone makes nothing
    ToolbarsExport load = nullptr, unload = nullptr;
    int toolbarPlugIns = 0;
    for (ZELDWORD i = 0; i < zelGetPlugInCount(); ++i)
    {
        CZelPlugIn* plugIn = zelGetPlugIn(i);
        if (plugIn == nullptr || !plugIn->IsValid())
            continue;
        auto l = reinterpret_cast<ToolbarsExport>(zelGetProcAddr(plugIn->GetModule(), "LoadToolbars"));
        auto u = reinterpret_cast<ToolbarsExport>(zelGetProcAddr(plugIn->GetModule(), "UnloadToolbars"));
        if (l != nullptr && u != nullptr)
        {
            load = l;
            unload = u;
            ++toolbarPlugIns;
        }
    }
    ASSERT_EQ(1, toolbarPlugIns);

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
    zelUnloadAllPlugIns();
}

} // namespace
