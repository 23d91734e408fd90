// The "Input" prompts' text rules, answered through the scripted interface service.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "CScriptedEditorUi.h"
#include "CTxTextPrompt.h"

using namespace editor;

// Checks how an answer to a prompt becomes a return code and a final text. The line and blank
// rules are tested alone first. The second test queues answers in the scripted interface, which
// hands them out in queue order, one for each Prompt call, and passes each through FinishPrompt.
TEST(TextPrompt, MultiLineResults)
{
    struct Case
    {
        const char* entered;
        const char* result;
    };
    // CR, LF and CR LF each become one line feed. Blanks and line ends are cut at the end only, so
    // leading ones stay, and a text of nothing but blanks becomes empty.
    const Case cases[] = {
        {"a\rb", "a\nb"},           {"a\nb", "a\nb"},   {"a\r\nb", "a\nb"}, {"a\n\n  \r\n", "a"},
        {"  \n a b  ", "  \n a b"}, {"\n\nx", "\n\nx"}, {"   ", ""},        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, FinishMultiLineText(c.entered)) << c.entered;
}

TEST(TextPrompt, AnswersThroughTheInterfaceService)
{
    CScriptedEditorUi ui;
    ui.QueuePromptAnswer("a\rb\n\n");
    ui.QueueCancel(ScriptedAnswer::Kind::Prompt);
    ui.QueuePromptAnswer("Viewport 1");
    // A single-line answer keeps its outer blanks, unlike a multi-line one.
    ui.QueuePromptAnswer(" kept as typed  ");

    // Starts with text so that a result left unwritten would show; a cancel has to clear it too.
    std::string result = "stale";
    EXPECT_EQ(kPromptOk,
              FinishPrompt(ui.Prompt(kPromptCaption, "Please enter new summary information", "", true), true, result));
    EXPECT_EQ("a\nb", result);
    EXPECT_EQ(kPromptCancel,
              FinishPrompt(ui.Prompt(kPromptCaption, "Choose a new name for the object", "Box", false), false, result));
    EXPECT_EQ("", result);
    // OK on the unchanged default returns it.
    EXPECT_EQ(kPromptOk,
              FinishPrompt(ui.Prompt(kPromptCaption, "Please enter a new name for the viewport", "Viewport 1", false),
                           false, result));
    EXPECT_EQ("Viewport 1", result);
    EXPECT_EQ(kPromptOk, FinishPrompt(ui.Prompt(kPromptCaption, "Name", "", false), false, result));
    EXPECT_EQ(" kept as typed  ", result);

    ASSERT_EQ(4u, ui.GetCalls().size());
    EXPECT_EQ("Input", ui.GetCalls()[1].caption);
    EXPECT_EQ("Choose a new name for the object", ui.GetCalls()[1].text);
    EXPECT_EQ("Box", ui.GetCalls()[1].defaultText);
    EXPECT_TRUE(ui.GetCalls()[0].multiLineOrOpen);
}
