// The tests' interface service: answers in order, records every call, refuses a call it has no
// answer for, and reads answers from the file the program's test-only switch names.
#include <fstream>

#include "editor_test_fixture.h"

using namespace editor;
namespace fs = std::filesystem;

// Drives CScriptedEditorUi directly, with no editor around it. Answers go in first, through the
// Queue methods or LoadAnswers, and the MessageBox, Prompt and ChooseFile calls then use them up.
// A call leaves two traces, an entry in GetCalls and a line for the log sink, and the first test
// compares both with what was asked. The other two cover a call that finds no fitting answer and
// the parsing of an answer file.
TEST(ScriptedEditorUi, AnswersInOrderAndRecordsEveryCall)
{
    CScriptedEditorUi ui;
    std::vector<std::string> logged;
    ui.SetLogSink([&](const std::string& line) { logged.push_back(line); });
    ui.QueueMessageAnswer(EMsgAnswer::No);
    ui.QueuePromptAnswer("Level 1");
    ui.QueueCancel(ScriptedAnswer::Kind::File);
    MessageStyle style;
    style.buttons = EMsgButtons::YesNoCancel;
    style.icon = EMsgIcon::Question;
    EXPECT_EQ(EMsgAnswer::No, ui.MessageBox("Save changes?\nNow", "Tumblix Editor", style));
    EXPECT_EQ("Level 1", ui.Prompt("Input", "Name", "untitled", false).value_or("?"));
    FileRequest request;
    request.caption = "Open";
    request.filters = "Levels|*.txl";
    EXPECT_FALSE(ui.ChooseFile(request).has_value());
    ASSERT_EQ(3u, ui.GetCalls().size());
    EXPECT_EQ(EMsgIcon::Question, ui.GetCalls()[0].style.icon);
    EXPECT_EQ("untitled", ui.GetCalls()[1].defaultText);
    EXPECT_EQ("Levels|*.txl", ui.GetCalls()[2].text);
    ASSERT_EQ(3u, logged.size());
    // The line break in the message is logged as the two characters \n, so one call stays one log
    // line.
    EXPECT_EQ("MessageBox caption=Tumblix Editor text=Save changes?\\nNow buttons=yesnocancel icon=question",
              logged[0]);
    EXPECT_EQ("Prompt caption=Input text=Name", logged[1]);
    EXPECT_EQ(0u, ui.GetPendingAnswerCount());
}

TEST(ScriptedEditorUiDeathTest, ACallWithNoAnswerFailsLoudly)
{
    CScriptedEditorUi ui;
    EXPECT_DEATH(ui.MessageBox("text", "caption", MessageStyle()), "no answer of its kind queued");
    // A queued answer of another kind does not help: the prompt's text is waiting, yet the message
    // box still ends the process.
    ui.QueuePromptAnswer("a prompt's answer");
    EXPECT_DEATH(ui.MessageBox("text", "caption", MessageStyle()), "no answer of its kind queued");
}

TEST(ScriptedEditorUi, ReadsAnswersFromAFile)
{
    const ScopedTempFolder temp("editor-answers");
    const fs::path file = temp.Path() / "answers.txt";
    // Six lines give five answers, because the nonsense line is skipped without failing the load.
    // The prompt's answer is the whole rest of its line, spaces included.
    std::ofstream(file) << "message yes\nprompt two words\nnonsense line\ncancel prompt\nfile /tmp/a.txl\n"
                           "message retry\n";
    CScriptedEditorUi ui;
    ASSERT_TRUE(ui.LoadAnswers(file.string()));
    EXPECT_EQ(5u, ui.GetPendingAnswerCount());
    EXPECT_EQ(EMsgAnswer::Yes, ui.MessageBox("", "", MessageStyle()));
    EXPECT_EQ("two words", ui.Prompt("", "", "", false).value_or("?"));
    EXPECT_FALSE(ui.Prompt("", "", "", true).has_value());
    EXPECT_EQ("/tmp/a.txl", ui.ChooseFile(FileRequest()).value_or("?"));
    EXPECT_EQ(EMsgAnswer::Retry, ui.MessageBox("", "", MessageStyle()));
    EXPECT_FALSE(ui.LoadAnswers((temp.Path() / "missing.txt").string()));
}
