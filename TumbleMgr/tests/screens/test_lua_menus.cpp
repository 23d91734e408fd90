// The game's Lua menus: the packed menu scripts registered as game menus over the scripting and
// video bridges, chosen from with the words reaching the active screen, drawn into the headless
// driver, and scripts calling the drawing methods with odd or missing arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TumbleMgr.h"
#include "TxResources.h"
#include "TxZelScriptingModule.h"
#include "TxZelVideoModule.h"
#include "TxgLuaMenuModule.h"
#include "startup_fixture.h"
#include "zelChunkSet.h"
#include "zelGameModule.h"
#include "zelMemoryStream.h"
#include "zelVFont.h"

namespace
{

// The active screen: notes every console command word it receives.
class WordScreen : public CZelGameModule
{
public:
    WordScreen() : CZelGameModule(CZelString("MainMenu")) {}
    int OnConsoleRecv(CZelEngine*, CZelConsole*, const void* data, EZelConMsgFormat, EZelConMsgType type,
                      EZelConMsgPriority, void*) override
    {
        if (type == ZEL_MSG_COMMAND && data != nullptr)
            words.push_back(CZelString(static_cast<const zelwchar*>(data)).GetString());
        return 1;
    }
    std::vector<std::string> words;
};

// Notes rectangles and the texts that reach the driver.
class NotingContext : public CZelVTestContext
{
public:
    using CZelVTestContext::CZelVTestContext;
    struct Rectangle
    {
        float x1, y1, x2, y2, z;
    };
    void DrawRectangle(float x1, float y1, float x2, float y2, float z) override
    {
        rectangles.push_back({x1, y1, x2, y2, z});
        CZelVTestContext::DrawRectangle(x1, y1, x2, y2, z);
    }
    void Rasterize(CZelVVtx3List_Partition* partition, CZelVVtx3List* list, long start, long end, EZelMeshType meshType,
                   CZelVStateNode* state, void* data) override
    {
        if (meshType == ZEL_MESH_TEXT && data != nullptr)
            texts.push_back(static_cast<const zelVideoNamespace::_RASTER_TEXT_PARAMS*>(data)->szText);
        CZelVTestContext::Rasterize(partition, list, start, end, meshType, state, data);
    }
    Color4 Colour(zelVideoNamespace::EMatClrType which)
    {
        Color4 c{};
        GetMaterialColor(which, &c.r, &c.g, &c.b, &c.a);
        return c;
    }
    std::vector<Rectangle> rectangles;
    std::vector<std::string> texts;
};

class GameMenus : public StartupTest
{
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        video->DestroyContext(context);
        noting = new NotingContext(video, nullptr);
        context = noting;
        video->SetContext(noting);
        font = MakeFont();
        noting->SetFont(font);
        log = AddConsole("Tumblix");
        coreLog = new CTxConsole(log);
        TumbleMgr_AddConsole(coreLog);

        scriptingBridge = new CTxZelScriptingModule(&scripting);
        videoBridge = new CTxZelVideoModule(video);
        screen = new WordScreen();
        CZelGameInitParam init(&host, nullptr);
        host.AddGameModule(screen, &init, 0);
        host.SetInitialModule(CZelString("MainMenu"), CZelVariant(0));
        host.PercolateGameModules();
        ASSERT_EQ(host.GetActiveModule(), screen);
    }

    void TearDown() override
    {
        host.ShutdownInternalDependencies();
        TumbleMgr_RemoveConsole(coreLog);
        coreLog->Release();
        videoBridge->Release();
        scriptingBridge->Release();
        noting->SetFont(nullptr);
        font->Release();
        StartupTest::TearDown();
    }

    // Registers game menus (name, script) and starts them as start-up does.
    void Start(const std::vector<std::pair<const char*, CZelString>>& menus)
    {
        for (const auto& [name, script] : menus)
            host.AddMenuModule(new CTxgLuaMenuModule(&host, scriptingBridge, videoBridge, CZelString(name), script),
                               nullptr, 0);
        host.DestroyMenuModules();
        scriptingBridge->ParseMenuScripts(host.GetMenuModules());
        host.InitMenuModules();
    }

    void Choose(ZELDWORD index)
    {
        host.GetActiveMenu()->_SetActiveSelection(index);
        host.ExecuteActiveMenuSelection();
    }

    // Every glyph 10 by 16 pixels.
    CZelVFont* MakeFont()
    {
        std::vector<float> table(256 * 8, 0.0f);
        for (int k = 0; k < 256; ++k)
        {
            table[k * 8 + 2] = 10.0f;
            table[k * 8 + 3] = 16.0f;
        }
        CZelChunkSet root("Font", ZEL_CHUNK_FONT);
        root.Append(ZELDWORD(table.size() * 4), ZEL_CHUNK_FONT_GLYPHS, "", ZELVAR_BINARY, table.data());
        CZelVFont* made = video->CreateFontA();
        auto* stream =
            new CZelMemoryStream(static_cast<const std::uint8_t*>(root.GetRawChunk()), root.GetTotalSize(), 1);
        made->Load(zelVideoNamespace::ZEL_FONT_DEFAULT, stream, long(root.GetTotalSize()), 0);
        stream->Release();
        return made;
    }

    NotingContext* noting = nullptr;
    CZelVFont* font = nullptr;
    CZelConsole* log = nullptr;
    CTxConsole* coreLog = nullptr;
    CTxZelScriptingModule* scriptingBridge = nullptr;
    CTxZelVideoModule* videoBridge = nullptr;
    WordScreen* screen = nullptr;
};

} // namespace

// Exit asks first: Yes sends "retire" to the active screen, No sends nothing; either way the
// question closes and the main menu is back on top.
TEST_F(GameMenus, ExitAsksAndOnlyYesRetires)
{
    Start({{"MainMenu", LoadResourceText(184)},
           {"ExtrasMenu", LoadResourceText(295)},
           {"ConfirmYesNoMenu", LoadResourceText(151)}});
    ASSERT_EQ(host.GetMenuModule(CZelString("MainMenu"))->GetMenuSelectionCount(), 7u);

    struct Case
    {
        ZELDWORD answer;
        std::vector<std::string> words;
        ZELDWORD stackAfter;
    };
    const Case cases[] = {{0, {"retire"}, 1}, {1, {}, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answer);
        screen->words.clear();
        host.ExitMenuModule();
        host.PushMenuModule(CZelString("MainMenu"));
        Choose(6); // Exit
        ASSERT_EQ(host.GetMenuStackSize(), 2u);
        EXPECT_STREQ(host.GetActiveMenu()->GetName(), "ConfirmYesNoMenu");
        Choose(c.answer);
        EXPECT_EQ(screen->words, c.words);
        ASSERT_EQ(host.GetMenuStackSize(), c.stackAfter);
        EXPECT_STREQ(host.GetActiveMenu()->GetName(), "MainMenu");
    }
}

// The confirmation menu draws its logo rectangle, its title, and each entry twice (shadow, then
// the text); the active entry ends white, and the shadow is the last colour-0 call's dark grey.
TEST_F(GameMenus, AMenuDrawsItsLogoTitleAndEntries)
{
    Start({{"ConfirmYesNoMenu", LoadResourceText(151)}});
    host.PushMenuModule(CZelString("ConfirmYesNoMenu"));
    CZelMenuModule* menu = host.GetActiveMenu();
    ASSERT_NE(menu, nullptr);
    menu->_SetActiveSelection(ZELDWORD(0));
    noting->ClearLog();
    menu->Render();
    noting->Flush("menu");

    ASSERT_EQ(noting->rectangles.size(), 1u);
    EXPECT_FLOAT_EQ(noting->rectangles[0].x1, -0.5f);
    EXPECT_FLOAT_EQ(noting->rectangles[0].y1, 0.2f);
    EXPECT_FLOAT_EQ(noting->rectangles[0].x2, 0.5f);
    EXPECT_FLOAT_EQ(noting->rectangles[0].y2, 0.9f);
    std::vector<std::string> sorted = noting->texts;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"Are you sure you wish to quit?", "No", "No", "Yes", "Yes"}));
    // The last entry drawn is "No", inactive: grey.
    const Color4 last = noting->Colour(zelVideoNamespace::ZEL_MATCLR_AMBIENT);
    EXPECT_FLOAT_EQ(last.r, 0.5f);
    EXPECT_FLOAT_EQ(last.a, 1.0f);
}

// The colour type is truncated toward zero (0.9 is the ambient colour); types outside the three
// colours change nothing. A missing argument is a Lua error, logged, and the menu goes on: the
// handler's later calls do not run, the next handler does.
TEST_F(GameMenus, DrawingMethodsCheckTheirArguments)
{
    const CZelString script("function OnInit(menu)\n"
                            "  menu:AddMenuVisual(1, 0, 0, 1, 1, 0)\n"
                            "  menu:AddMenuVisual(2, 0, 0, 1, 1, 0)\n"
                            "  menu:AddMenuVisual(3, 0, 0, 1, 1, 0)\n"
                            "end\n"
                            "function OnRenderVisual(menu, visual)\n"
                            "  local id = visual:GetID()\n"
                            "  if id == 1 then\n"
                            "    menu:gfxSetMaterialColorf(0.9, 0.25, 0.5, 0.75, 1)\n"
                            "    menu:gfxSetMaterialColorf(3, 1, 1, 1, 1)\n"
                            "    menu:gfxSetMaterialColorf(-1, 1, 1, 1, 1)\n"
                            "  elseif id == 2 then\n"
                            "    menu:gfxPrintf(0.1, 0.2)\n"
                            "    menu:gfxDrawRectanglef(9, 9, 9, 9, 9)\n"
                            "  else\n"
                            "    menu:gfxDrawRectanglef(0.1, 0.2, 0.3, 0.4, 0.5)\n"
                            "    menu:gfxSetMaterial('no such material')\n"
                            "    menu:gfxPrintf(0.1, 0.2, 0.3, 'after')\n"
                            "  end\n"
                            "end\n");
    Start({{"Probe", script}});
    CZelMenuModule* menu = host.GetMenuModule(CZelString("Probe"));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->GetMenuVisualCount(), 3u);
    noting->ClearLog();
    menu->Render();
    noting->Flush("probe");

    const Color4 ambient = noting->Colour(zelVideoNamespace::ZEL_MATCLR_AMBIENT);
    EXPECT_FLOAT_EQ(ambient.r, 0.25f);
    EXPECT_FLOAT_EQ(ambient.g, 0.5f);
    EXPECT_FLOAT_EQ(ambient.b, 0.75f);
    ASSERT_EQ(noting->rectangles.size(), 1u);
    EXPECT_FLOAT_EQ(noting->rectangles[0].z, 0.5f);
    EXPECT_EQ(noting->texts, std::vector<std::string>{"after"});
    EXPECT_EQ(menu->GetMenuVisualCount(), 3u);
    EXPECT_TRUE(Logged(log, "TXLUA : bad argument #3 to 'gfxPrintf' (number expected, got no value)"));
}

// Without a video bridge a game menu still runs its script; its drawing draws nothing.
TEST_F(GameMenus, WithoutAVideoBridgeMenusDrawNothing)
{
    host.AddMenuModule(
        new CTxgLuaMenuModule(&host, scriptingBridge, nullptr, CZelString("ConfirmYesNoMenu"), LoadResourceText(151)),
        nullptr, 0);
    scriptingBridge->ParseMenuScripts(host.GetMenuModules());
    host.InitMenuModules();
    CZelMenuModule* menu = host.GetMenuModule(CZelString("ConfirmYesNoMenu"));
    ASSERT_EQ(menu->GetMenuSelectionCount(), 2u);
    menu->Render();
    noting->Flush("none");
    EXPECT_TRUE(noting->rectangles.empty());
    EXPECT_TRUE(noting->texts.empty());
}
