// The console window's model over the editor's four consoles: which lines show, when an error
// line brings up the hidden window, the log rebuilt from a console's kept messages on a tab
// change, and where a typed command goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CEditorConsoleModel.h"
#include "CEditorConsoleQueue.h"
#include "editor_test_fixture.h"
#include "zelConsole.h"

using namespace editor;

namespace
{
// Runs the console model against four real consoles and catches what the model sends back to them.
// Line logs to a console first and then tells the model, keeping the answer about showing the
// window in m_shown. In the other direction, a submitted command that the interpreter does not
// take reaches the current console, whose callback is Receive, and ends up in m_commands. The
// consoles exist from SetUp on, but the model knows none of them until a test calls AddAll. At the
// end the model lets go of the consoles before the fixture releases its own references.
class ConsoleModel : public editortest::EditorTest
{
protected:
    void SetUp() override
    {
        // The library has to be running before the first console is created.
        EditorTest::SetUp();
        for (const char* name : {"Tumblix", "Video", "Physics", "Scripting"})
            m_consoles.push_back(new CZelConsole(name, &ConsoleModel::Receive, this));
    }

    void TearDown() override
    {
        m_model.ReleaseConsoles();
        for (CZelConsole* console : m_consoles)
            console->Release();
        EditorTest::TearDown();
    }

    void AddAll()
    {
        for (CZelConsole* console : m_consoles)
            m_tabs.push_back(m_model.AddConsole(console));
    }

    // A line logged as the console's callback posts it: kept by the console, then handed over.
    void Line(int console, int type, const std::string& text, bool visible = false)
    {
        // Logging comes first because a tab change rebuilds the text from what the console kept; a
        // line given only to the model would be lost on the next change.
        m_consoles[static_cast<std::size_t>(console)]->Log(CZelString(text.c_str()), static_cast<EZelConMsgType>(type),
                                                           ZEL_PRI_NORMAL);
        m_shown = m_model.OnConsoleLine(m_consoles[static_cast<std::size_t>(console)], type, text, visible);
    }

    static int Receive(CZelConsole* console, const void* data, EZelConMsgFormat format, EZelConMsgType type,
                       EZelConMsgPriority, void* param)
    {
        auto* self = static_cast<ConsoleModel*>(param);
        // Only text of type 4 counts as a command, so the lines of types 0 to 3 that the tests log
        // can never appear in m_commands. The data arrives as UTF-16 and is converted for plain
        // comparison.
        if (type == 4 && format == ZEL_MSGFMT_TEXT)
            self->m_commands.emplace_back(console->GetName(), Utf16ToUtf8(static_cast<const char16_t*>(data)));
        return 0;
    }

    std::vector<CZelConsole*> m_consoles;
    CEditorConsoleModel m_model;
    std::vector<std::string> m_tabs;
    bool m_shown = false;
    std::vector<std::pair<std::string, std::string>> m_commands;
};
} // namespace

TEST_F(ConsoleModel, TheTabsAreTheConsolesInOrderAndTheFirstIsCurrent)
{
    EXPECT_EQ(-1, m_model.GetCurrentIndex());
    AddAll();
    EXPECT_EQ((std::vector<std::string>{"Tumblix", "Video", "Physics", "Scripting"}), m_tabs);
    EXPECT_EQ(m_consoles[0], m_model.GetCurrent());
    // A null console gives an empty name and no tab, so the count below stays at four.
    EXPECT_EQ("", m_model.AddConsole(nullptr));
    EXPECT_EQ(4u, m_model.GetConsoles().size());
}

TEST_F(ConsoleModel, ALineShowsOnlyOnItsConsolesTabAndATabChangeRebuildsFromTheKeptMessages)
{
    AddAll();
    Line(0, 1, "core line");
    // Tab 0 is current, so this line stays out of the log for now. Console 1 keeps it, and
    // selecting tab 1 brings it back.
    Line(1, 1, "video line");
    EXPECT_EQ("core line\r\n", m_model.GetLog());
    ASSERT_TRUE(m_model.SelectTab(1));
    EXPECT_EQ("video line\r\n", m_model.GetLog());
    Line(1, 2, "second");
    EXPECT_EQ("video line\r\nsecond\r\n", m_model.GetLog());
    // Four tabs make 0 to 3 the valid indexes. A refused index leaves tab 1 current.
    EXPECT_FALSE(m_model.SelectTab(4));
    EXPECT_FALSE(m_model.SelectTab(-1));
    EXPECT_EQ(1, m_model.GetCurrentIndex());
    EXPECT_TRUE(m_model.SelectTab(2));
    // Nothing was logged to Physics, so the rebuilt log is empty and holds no text left over from
    // Video.
    EXPECT_EQ("", m_model.GetLog());
}

TEST_F(ConsoleModel, AnErrorLineOfTheCurrentConsoleShowsTheHiddenWindow)
{
    AddAll();
    struct Case
    {
        const char* name;
        int console;
        int type;
        bool visible;
        bool shows;
    };
    // The window comes up only when three things hold together: the type is 3, the window is
    // hidden, and the line belongs to the current console. Each later row breaks one of them; in
    // the last, console 3 logs while tab 0 is current.
    const Case cases[] = {
        {"error, hidden", 0, 3, false, true},
        {"error, visible", 0, 3, true, false},
        {"warning, hidden", 0, 0, false, false},
        {"error of another tab", 3, 3, false, false},
    };
    for (const Case& c : cases)
    {
        Line(c.console, c.type, c.name, c.visible);
        EXPECT_EQ(c.shows, m_shown) << c.name;
    }
}

TEST_F(ConsoleModel, ReturnSendsTheTextUnchangedToTheInterpreterThenTheConsole)
{
    std::vector<std::string> interpreted;
    // Returning true means the interpreter took the command, and the console then does not get it.
    const auto interpreter = [&](const std::string& text) {
        interpreted.push_back(text);
        return text == "resetcamera";
    };
    EXPECT_FALSE(m_model.SubmitCommand("  set fog 1 ", interpreter)) << "no console: nothing is sent";
    EXPECT_TRUE(interpreted.empty());

    AddAll();
    // Makes Video current, so a command the interpreter declines has to arrive there and not at
    // the first console.
    m_model.SelectTab(1);
    EXPECT_TRUE(m_model.SubmitCommand("  set fog 1 ", interpreter));
    EXPECT_TRUE(m_model.SubmitCommand("resetcamera", interpreter));
    EXPECT_EQ((std::vector<std::string>{"  set fog 1 ", "resetcamera"}), interpreted);
    // Both texts reached the interpreter, but it took "resetcamera", which leaves one for the
    // console. The spaces at both ends survive the trip.
    ASSERT_EQ(1u, m_commands.size());
    EXPECT_EQ("Video", m_commands[0].first);
    EXPECT_EQ("  set fog 1 ", m_commands[0].second);
}

TEST_F(ConsoleModel, ClearLogSaysItDoesNotWorkYetAndKeepsTheLog)
{
    AddAll();
    Line(0, 1, "kept");
    // The answer is queued before the call, so the message box has one to return.
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    CEditorConsoleModel::OnClearLog();
    ASSERT_EQ(1u, m_ui->GetCalls().size());
    EXPECT_EQ("This doesn't work yet", m_ui->GetCalls()[0].text);
    EXPECT_EQ("kept\r\n", m_model.GetLog());
    // The console's kept messages survive as well, so a later tab change can still rebuild the
    // line.
    EXPECT_EQ(1u, m_consoles[0]->GetMessageCount());
}
