// The start-up menu's window, made as its switch would make it: its links, the recent files'
// links in order and place, link clicks that choose, Return that chooses nothing, and the check
// box written back when the window goes.
#include <gtest/gtest.h>

#include <wx/checkbox.h>

#include "CStartupMenuDlg.h"
#include "CTxHyperlinkCtrl.h"
#include "EditorSettings.h"
#include "controls/wx_display_session.h"
#include "editor_test_fixture.h"

using namespace editor;

namespace
{
class StartupMenuDlg : public editortest::EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        ASSERT_TRUE(m_wx.Start("editor_startup_menu_dlg"));
    }
    void TearDown() override
    {
        m_wx.Stop();
        EditorTest::TearDown();
    }
    editortest::WxDisplaySession m_wx;
};
} // namespace

TEST_F(StartupMenuDlg, LinksChooseAndTheCheckBoxIsWrittenBack)
{
    CStartupMenuModel model;
    model.AddRecentFile("/levels/first.set");
    model.AddRecentFile("bare.set");
    int newProjectAsked = 0;
    auto* dialog = new CStartupMenuDlg(nullptr, model, [&] {
        ++newProjectAsked;
        return std::optional<std::pair<bool, std::string>>(std::make_pair(true, std::string()));
    });
    ASSERT_EQ(2u, dialog->GetRecentLinks().size());
    EXPECT_EQ(std::string("first.set"), std::string(dialog->GetRecentLinks()[0]->GetLabel().utf8_str().data()));
    EXPECT_EQ(std::string("bare.set"), std::string(dialog->GetRecentLinks()[1]->GetLabel().utf8_str().data()));
    EXPECT_EQ(kRecentLinkFirstId + 1, dialog->GetRecentLinks()[1]->GetId());
    EXPECT_EQ(25, dialog->GetRecentLinks()[1]->GetPosition().y - dialog->GetRecentLinks()[0]->GetPosition().y);
    EXPECT_TRUE(dialog->GetShowCheckBox()->GetValue());

    // Choose File cancelled: no choice, the dialog stays.
    m_ui->QueueCancel(ScriptedAnswer::Kind::File);
    dialog->OnLinkClicked(kChooseFileLinkId);
    EXPECT_FALSE(model.CanEnd());
    EXPECT_EQ(kStartupMenuFilter, m_ui->GetCalls().back().text);

    dialog->OnLinkClicked(kRecentLinkFirstId);
    EXPECT_TRUE(model.CanEnd());
    EXPECT_EQ(EStartupChoice::OpenFile, model.GetChoice());
    EXPECT_EQ("/levels/first.set", model.GetPath());
    dialog->OnLinkClicked(kNewProjectLinkId);
    EXPECT_EQ(1, newProjectAsked);
    EXPECT_EQ(EStartupChoice::NewContentPack, model.GetChoice());

    dialog->GetShowCheckBox()->SetValue(false);
    delete dialog;
    EXPECT_EQ(0u, ReadEditorDWord("ShowStartupMenu", 1));
}
