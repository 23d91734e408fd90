// The property grid on a real X display: a press in the Property column opens nothing, one in
// the Value cell opens the edit box, Enter applies it and Escape drops it, and a boolean flips.
#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/frame.h>

#include "CTxPropTreeCtrl.h"
#include "wx_display_session.h"
#include "TxObject.h"
#include "TxProperty.h"
#include "TxVariant.h"

using namespace editor;

namespace
{
// Drives the grid with made-up mouse and key events and checks the outcome in up to three places:
// the active editor, the cell text in the tree model and the property on the owning object. SetUp
// gives one object a long and a boolean, puts them as rows under a category, and expands both
// parents so that the rows are on view to be pressed. The display session has to start before the
// first window is made, and TearDown lets the frame go before it stops the session.
class PropTreeCtrl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_wx.Start("editor_prop_tree_ctrl"));
        m_owner.SetProperty("Count", CTxVariant(5L));
        m_owner.SetProperty("Visible", CTxVariant(1));
        m_frame = new wxFrame(nullptr, wxID_ANY, "properties", wxDefaultPosition, wxSize(320, 240));
        m_grid = new CTxPropTreeCtrl(m_frame, wxID_ANY, m_model);
        CTxTreeItem* top = m_model.InsertItem("Domino #1", &m_owner, nullptr);
        CTxTreeItem* category = m_model.InsertItem("General", &m_owner, top);
        for (const char* property : {"Count", "Visible"})
        {
            CTxTreeItem* row = m_model.InsertItem(property, m_owner.GetPropertyObject(property), category);
            // Cell 2 holds the value as separate text, which is why the tests check it as well as
            // the property after an edit.
            m_model.SetItemText(row, 2, m_owner.GetProperty(property)->AsString().GetString());
        }
        m_model.Expand(top);
        m_model.Expand(category);
        m_frame->Show();
    }

    void TearDown() override
    {
        // A failed ASSERT_TRUE leaves SetUp before the frame exists, and gtest still runs
        // TearDown.
        if (m_frame != nullptr)
            m_frame->Destroy();
        m_wx.Stop();
    }

    void Press(int row, int x)
    {
        wxMouseEvent event(wxEVT_LEFT_DOWN);
        // Lands 2 pixels below the row's top edge; row 2 is pressed at two row heights plus 2.
        event.SetPosition(wxPoint(x, row * m_grid->GetRowPixels() + 2));
        event.SetEventObject(m_grid);
        m_grid->GetEventHandler()->ProcessEvent(event);
    }

    void Key(wxWindow* target, int code)
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.SetEventObject(target);
        target->GetEventHandler()->ProcessEvent(event);
    }

    editortest::WxDisplaySession m_wx;
    CTxObject m_owner;
    CTxTreeModel m_model{3};
    wxFrame* m_frame = nullptr;
    CTxPropTreeCtrl* m_grid = nullptr;
};

// Rows: the top row, the category, "Count", "Visible"; the Value cell starts at 14 + 120.
constexpr int kCountRow = 2;
constexpr int kVisibleRow = 3;
constexpr int kPropertyX = 40;
// With the cell starting at 134, x = 40 stays short of it and x = 160 is 26 pixels inside.
constexpr int kValueX = 160;
} // namespace

TEST_F(PropTreeCtrl, ValueCellEditsApplyOnEnterAndEscapeDropsThem)
{
    Press(kCountRow, kPropertyX);
    EXPECT_EQ(nullptr, m_grid->GetActiveEditor());
    EXPECT_EQ(kCountRow, m_model.GetSelectedRow());

    Press(kCountRow, kValueX);
    auto* edit = dynamic_cast<wxTextCtrl*>(m_grid->GetActiveEditor());
    ASSERT_NE(nullptr, edit);
    EXPECT_EQ("5", edit->GetValue());
    edit->ChangeValue("12ab");
    Key(edit, WXK_RETURN);
    EXPECT_EQ(nullptr, m_grid->GetActiveEditor());
    EXPECT_EQ(12u, m_owner.GetProperty("Count")->GetDWord());
    EXPECT_EQ("12", m_model.GetItemAtRow(kCountRow)->GetText(2));

    Press(kCountRow, kValueX);
    // Enter ended the earlier editor, so the old pointer must not be used again.
    edit = dynamic_cast<wxTextCtrl*>(m_grid->GetActiveEditor());
    ASSERT_NE(nullptr, edit);
    edit->ChangeValue("99");
    Key(edit, WXK_ESCAPE);
    EXPECT_EQ(nullptr, m_grid->GetActiveEditor());
    EXPECT_EQ(12u, m_owner.GetProperty("Count")->GetDWord());
}

TEST_F(PropTreeCtrl, ABooleanFlipsInPlace)
{
    Press(kVisibleRow, kValueX);
    EXPECT_EQ(nullptr, m_grid->GetActiveEditor());
    EXPECT_EQ(0, m_owner.GetProperty("Visible")->GetBool(7));
    EXPECT_EQ("No", m_model.GetItemAtRow(kVisibleRow)->GetText(2));
    Press(kVisibleRow, kValueX);
    // Flipping back gives -1, not the 1 that SetUp stored.
    EXPECT_EQ(-1, m_owner.GetProperty("Visible")->GetBool(7));
}
