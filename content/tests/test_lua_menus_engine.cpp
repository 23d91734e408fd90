// The packed menu scripts through the real Lua menu module: registered as the game registers them,
// parsed into the one shared menu state, initialised, and chosen from, with the words reaching the
// game engine as console commands.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "TxResources_tumblemgr.h"
#include "zelGameEngine.h"
#include "zelLuaMenuModule.h"
#include "zelMenuSelection.h"
#include "zelScript.h"

namespace
{

// Drives packed menu scripts through a game engine whose Run does nothing and which records the
// console commands it receives. The fixture's Start builds Lua menu modules from packed TEXT
// resources, then parses and initialises them, before a test pushes a menu. Choose marks an entry
// and executes it, which opens another menu on the stack or sends a word. The word reaches
// OnConsoleRecv, which adds it to commands for the test to compare.
class MenuHost : public CZelGameEngine
{
public:
    MenuHost() { m_pScriptingEngine = &scripting; }
    // The shutdown runs while scripting is still alive. Members are destroyed before the base
    // destructor runs, so the pointer is cleared to leave the base no address of a dead object.
    ~MenuHost() override
    {
        ShutdownInternalDependencies();
        m_pScriptingEngine = nullptr;
    }
    void Run() override {}
    int OnConsoleRecv(CZelEngine*, CZelConsole*, const void* data, EZelConMsgFormat, EZelConMsgType, EZelConMsgPriority,
                      void*) override
    {
        commands.push_back(CZelString(static_cast<const zelwchar*>(data)).GetString());
        return 1;
    }

    CZelScriptingEngine scripting;
    std::vector<std::string> commands;
};

std::string ScriptText(std::uint32_t id)
{
    const auto bytes = TxFindResource(g_txResources_tumblemgr, "TEXT", id);
    return std::string(bytes.begin(), bytes.end());
}

class PackedMenus : public ::testing::Test
{
protected:
    // Registers the menus (name, TEXT) in order and starts them as the game does.
    void Start(const std::vector<std::pair<const char*, std::uint32_t>>& menus)
    {
        // All menus are added before the single parse, which takes the whole list; initialising
        // comes last.
        for (const auto& [name, id] : menus)
            host.AddMenuModule(
                new CZelLuaMenuModule(&host, &host.scripting, CZelString(name), CZelString(ScriptText(id).c_str())),
                nullptr, 0);
        host.scripting.ParseMenuScripts(host.GetMenuModules());
        host.InitMenuModules();
    }

    // Null names are skipped because std::string cannot be built from null. The cast holds because
    // Start adds only Lua menu modules. An unknown name fails the test and returns null.
    CZelLuaMenuModule* Menu(const char* name)
    {
        auto& modules = host.GetMenuModules();
        for (ZELDWORD i = 0; i < modules.GetSize(); ++i)
            if (modules[i]->GetName() != nullptr && std::string(modules[i]->GetName()) == name)
                return static_cast<CZelLuaMenuModule*>(modules[i]);
        ADD_FAILURE() << name;
        return nullptr;
    }

    // Writes the id and text of each entry in the menu's own order: Yes with id 1 and No with id 0
    // give "1 Yes; 0 No; ". A menu that is not found gives an empty text.
    std::string Entries(const char* name)
    {
        std::string out;
        CZelLuaMenuModule* menu = Menu(name);
        for (ZELDWORD i = 0; menu != nullptr && i < menu->GetMenuSelectionCount(); ++i)
            out += std::to_string(menu->GetMenuSelection(i)->_GetID()) + " " +
                   menu->GetMenuSelection(i)->_GetText().GetString() + "; ";
        return out;
    }

    // Chooses the entry at the index of the top menu.
    void Choose(const char* name, ZELDWORD index)
    {
        // The selection is set on the named menu but executed on the host's active one, so the
        // name must be that of the top menu. The index counts positions from 0 and is not the id.
        Menu(name)->_SetActiveSelection(index);
        host.ExecuteActiveMenuSelection();
    }

    MenuHost host;
};

TEST_F(PackedMenus, TheNormalMenusStartAndAnswerChoices)
{
    Start({{"MainMenu", 184},
           {"PlayMenu", 142},
           {"LoseGameMenu", 168},
           {"QuitMenu", 196},
           {"LevelSelectMenu", 199},
           {"TutorialQuizMenu", 223},
           {"AchieveMenu", 229},
           {"MainLoadGameMenu", 231},
           {"ToppleViewMenu", 293},
           {"ExtrasMenu", 295},
           {"ConfirmYesNoMenu", 151}});
    EXPECT_EQ(Entries("MainMenu"),
              "1 New Game; 2 Load Game; 12 Play Custom Puzzle; 3 Tutorial; 6 Options; 11 Extras; 9 Exit; ");
    EXPECT_EQ(Entries("ConfirmYesNoMenu"), "1 Yes; 0 No; ");
    EXPECT_EQ(Entries("AchieveMenu"), "1 < Prev; 2 Exit; 3 Next >; ");
    EXPECT_EQ(Menu("MainMenu")->GetMenuVisualCount(), 1u);
    EXPECT_EQ(Menu("AchieveMenu")->GetMenuVisualCount(), 0u);
    EXPECT_EQ(Menu("ExtrasMenu")->GetMenuVisualCount(), 2u);

    host.PushMenuModule(CZelString("MainMenu"));
    Choose("MainMenu", 0); // New Game
    EXPECT_EQ(host.commands, std::vector<std::string>{"newgame"});
    EXPECT_EQ(host.GetMenuStackSize(), 0u);

    // Exit asks first; Yes retires.
    host.commands.clear();
    host.PushMenuModule(CZelString("MainMenu"));
    // Position 6 is Exit, whose id is 9; it opens ConfirmYesNoMenu on top, hence two menus.
    Choose("MainMenu", 6);
    ASSERT_EQ(host.GetMenuStackSize(), 2u);
    Choose("ConfirmYesNoMenu", 0);
    EXPECT_EQ(host.commands, std::vector<std::string>{"retire"});

    // Extras: Credits reaches the main menu, which sends the word.
    host.commands.clear();
    // The size of 2 checked below counts only MainMenu and ExtrasMenu, so nothing of the last
    // round may stay on the stack.
    host.ExitMenuModule();
    host.PushMenuModule(CZelString("MainMenu"));
    Choose("MainMenu", 5);
    ASSERT_EQ(host.GetMenuStackSize(), 2u);
    Choose("ExtrasMenu", 1);
    EXPECT_EQ(host.commands, std::vector<std::string>{"credits"});

    // The pause menu's Quit Game opens the quit menu; Quit to Main Menu sends "mainmenu".
    host.commands.clear();
    host.ExitMenuModule();
    host.PushMenuModule(CZelString("PlayMenu"));
    Choose("PlayMenu", 7);
    ASSERT_EQ(host.GetMenuStackSize(), 2u);
    Choose("QuitMenu", 1);
    EXPECT_EQ(host.commands, std::vector<std::string>{"mainmenu"});
}

TEST_F(PackedMenus, TheTestModeMenusStartAndAnswerChoices)
{
    // PlayMenu and ToppleViewMenu keep their names here but take other scripts, 232 and 297 in
    // place of 142 and 293.
    Start({{"PlayMenu", 232}, {"ToppleViewMenu", 297}, {"TestModeMenu", 296}, {"ConfirmYesNoMenu", 151}});
    EXPECT_EQ(Entries("PlayMenu"),
              "1 Resume Game; 2 Restart Puzzle; 3 Reload Puzzle; 6 Load State; 7 Save State; 8 Change Test Mode; "
              "5 Quit Game; ");
    host.PushMenuModule(CZelString("PlayMenu"));
    Choose("PlayMenu", 2); // Reload Puzzle asks first
    ASSERT_EQ(host.GetMenuStackSize(), 2u);
    Choose("ConfirmYesNoMenu", 0);
    EXPECT_EQ(host.commands, std::vector<std::string>{"reload"});

    host.commands.clear();
    host.ExitMenuModule();
    host.PushMenuModule(CZelString("PlayMenu"));
    Choose("PlayMenu", 5); // Change Test Mode
    ASSERT_EQ(host.GetMenuStackSize(), 2u);
    Choose("TestModeMenu", 1);
    EXPECT_EQ(host.commands, std::vector<std::string>{"testmode_stress"});
}

} // namespace
