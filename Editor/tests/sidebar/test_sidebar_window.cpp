// The sidebar inside the editor's window on a real X display: the outline follows the document,
// a value typed into the property grid and confirmed with Return changes the object, Escape
// changes nothing, and the transform sheet shows the selected object.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <wx/textctrl.h>

#include "CEditorSidebar.h"
#include "CPropertyGridModel.h"
#include "EditorMainFrame.h"
#include "EditorShared.h"
#include "TxProperty.h"
#include "TxVariant.h"
#include "TxWorldObject.h"
#include "controls/wx_display_session.h"
#include "document_fixture.h"
#include "edit/EditOperations.h"
#include "zelConsole.h"
#include "zelPlugIn.h"
#include "zelPlugInMgr.h"

using namespace editor;

namespace
{
class SidebarWindow : public editortest::DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        ASSERT_TRUE(m_wx.Start("editor_sidebar_window"));
        m_console = new CZelConsole("Tumblix");
        const std::string folder = std::filesystem::path(STOCKBARS_MODULE).parent_path().string();
        ASSERT_GE(zelLoadPlugIns(CZelString(folder.c_str())), 1u);
        m_frame = new CEditorMainFrame(nullptr, {m_console});
        std::string cause;
        ASSERT_TRUE(m_frame->CreateFrame(cause)) << cause;
        m_frame->Show();
        ASSERT_TRUE(m_frame->GetDocManager().OnFileNew());
        m_sidebar = m_frame->GetSidebar();
        ASSERT_NE(nullptr, m_sidebar);
    }

    void TearDown() override
    {
        StoreFocusObject(nullptr);
        if (m_frame != nullptr)
        {
            m_frame->ShutDown();
            m_frame->Destroy();
        }
        m_wx.Stop();
        zelUnloadAllPlugIns();
        if (m_console != nullptr)
            m_console->Release();
        DocumentTest::TearDown();
    }

    // A shape of the frame's level with one text property, added as the creation tools add
    // objects (recorded, the frame told).
    CTxWorldObject* AddShape(const char* name)
    {
        auto* shape = new CTxWorldObject();
        shape->SetName(name);
        CTxProperty label("Label", CTxVariant("old"));
        label.SetCategory("Custom");
        shape->SetProperty(label);
        AddWorldObject(m_frame->GetEditContext(), shape, TX_BODY_SCENIC, name);
        shape->Release();
        return shape;
    }

    // A press at the middle of the value cell of the row showing text.
    void PressValueOf(const char* text)
    {
        CTxTreeModel& rows = m_sidebar->GetPropertyRows();
        const int row = rows.GetItemRow(rows.FindItemInTree(text));
        ASSERT_GE(row, 0) << text;
        CTxTreeListCtrl* list = m_sidebar->GetPropertyList();
        wxMouseEvent event(wxEVT_LEFT_DOWN);
        event.SetPosition(
            wxPoint(list->GetColumnWidth(0) + list->GetColumnWidth(1) + 10, row * list->GetRowPixels() + 2));
        event.SetEventObject(list);
        list->GetEventHandler()->ProcessEvent(event);
    }

    std::string Label(CTxWorldObject* object)
    {
        CTxVariant* value = object->GetProperty("Label");
        return value != nullptr ? std::string(value->GetString().GetString()) : "(none)";
    }

    editortest::WxDisplaySession m_wx;
    CZelConsole* m_console = nullptr;
    CEditorMainFrame* m_frame = nullptr;
    CEditorSidebar* m_sidebar = nullptr;
};
} // namespace

TEST_F(SidebarWindow, TheGridTakesATypedValueOnReturnAndNothingOnEscape)
{
    CTxWorldObject* crate = AddShape("Crate");
    ASSERT_NE(nullptr, m_sidebar->GetOutlineRows().FindItemInTree("Crate")) << "the outline hears the addition";
    SelectObject(m_frame->GetEditContext(), crate, true);
    ASSERT_NE(nullptr, m_sidebar->GetPropertyRows().FindItemInTree("Label"));

    PressValueOf("Label");
    auto* edit = dynamic_cast<wxTextCtrl*>(m_sidebar->GetPropertyEditor());
    ASSERT_NE(nullptr, edit);
    edit->ChangeValue("new");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, edit->GetId());
    enter.SetEventObject(edit);
    edit->GetEventHandler()->ProcessEvent(enter);
    EXPECT_EQ("new", Label(crate));
    EXPECT_EQ(nullptr, m_sidebar->GetPropertyEditor());
    EXPECT_EQ("Property Change", m_frame->GetDocument().GetUndoName());

    PressValueOf("Label");
    edit = dynamic_cast<wxTextCtrl*>(m_sidebar->GetPropertyEditor());
    ASSERT_NE(nullptr, edit);
    edit->ChangeValue("typed then abandoned");
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(edit);
    edit->GetEventHandler()->ProcessEvent(escape);
    EXPECT_EQ("new", Label(crate));
    EXPECT_EQ(nullptr, m_sidebar->GetPropertyEditor());

    // The transform sheet shows the one selected object.
    ASSERT_NE(nullptr, m_sidebar->GetTransformField(0));
    EXPECT_TRUE(m_sidebar->GetTransformField(0)->IsEnabled());
    EXPECT_EQ("1.0", std::string(m_sidebar->GetTransformField(6)->GetValue().utf8_str()));

    // Closing the document (its changes not saved) empties the sheets.
    m_ui->QueueMessageAnswer(EMsgAnswer::No);
    m_frame->RunCommand(57602);
    EXPECT_EQ(nullptr, m_sidebar->GetOutlineRows().FindItemInTree("Crate"));
    EXPECT_EQ(0, m_sidebar->GetPropertyRows().GetRowCount());
}
