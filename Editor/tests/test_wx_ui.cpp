// The program's interface service over a real X display: the prompt shows its texts and gives
// back what was typed, or nothing on cancel. (Message boxes and file choosers are GTK's own
// dialogs, which a bare X server cannot be asked about; the scripted service stands in for them.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/textdlg.h>
#include <wx/timer.h>

#include "CWxEditorUi.h"

using namespace editor;

namespace
{
class WxUi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        int argc = 1;
        char name[] = "editor_wx_ui";
        char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp());
        m_started = wxEntryStart(argc, argv);
        ASSERT_TRUE(m_started) << "no X display: " << (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "(unset)");
        ASSERT_TRUE(wxTheApp->CallOnInit());
        m_timer = std::make_unique<wxTimer>();
    }
    void TearDown() override
    {
        m_timer.reset();
        if (!m_started)
            return;
        wxTheApp->OnExit();
        wxEntryCleanup();
    }

    // Answers the next text prompt that opens: its label and default are noted, then it closes
    // with the given button after the text is typed.
    void AnswerPrompt(const wxString& typed, int button)
    {
        m_timer->Bind(wxEVT_TIMER, [this, typed, button](wxTimerEvent&) {
            for (wxWindow* window : wxTopLevelWindows)
            {
                auto* dialog = dynamic_cast<wxTextEntryDialog*>(window);
                if (dialog == nullptr || !dialog->IsModal())
                    continue;
                m_shownDefault = dialog->GetValue();
                m_shownCaption = dialog->GetTitle();
                dialog->SetValue(typed);
                m_timer->Stop();
                dialog->EndModal(button);
                return;
            }
        });
        m_timer->Start(20);
    }

    bool m_started = false;
    std::unique_ptr<wxTimer> m_timer; // made once the toolkit runs
    wxString m_shownDefault;
    wxString m_shownCaption;
};
} // namespace

TEST_F(WxUi, ThePromptGivesBackTheTypedTextOrNothing)
{
    CWxEditorUi ui;
    AnswerPrompt("Level two", wxID_OK);
    EXPECT_EQ("Level two", ui.Prompt("Input", "Name of the level", "untitled", false).value_or("?"));
    EXPECT_EQ("untitled", m_shownDefault);
    EXPECT_EQ("Input", m_shownCaption);

    AnswerPrompt("ignored", wxID_CANCEL);
    EXPECT_FALSE(ui.Prompt("Input", "Hint text", "line one\nline two", true).has_value());
    EXPECT_EQ("line one\nline two", m_shownDefault);
}

TEST(WxUiFilters, TheFilterTextBecomesTheDialogsWildcard)
{
    EXPECT_EQ("Levels (*.txl)|*.txl|All files|*", ToWxWildcard("Levels (*.txl)|*.txl|All files|*||"));
    EXPECT_EQ("*", ToWxWildcard(""));
}
