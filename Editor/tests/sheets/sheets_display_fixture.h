// What the settings windows' display tests share: the toolkit on the test command's X server, the
// core over the headless video driver with a new level in a document, a parent frame, and the
// level sheet's host answering that level and document, a thumbnail host over the same level for
// the toy box page's grid. Buttons are pressed, and thumbnails clicked, by handing the click to
// the control's handlers, as a click would.
#pragma once

#include <wx/button.h>
#include <wx/frame.h>

#include "CToyBoxDlg.h"
#include "CTxToyBoxThumbRenderWnd.h"
#include "CWxRenderWindow.h"
#include "CWxThumbWindow.h"
#include "LevelSheet.h"
#include "controls/wx_display_session.h"
#include "document_fixture.h"
#include "thumb_fakes.h"

namespace editortest
{

// The thumbnails' host answering the level the sheet's host answers.
class SheetThumbHost : public thumbtest::FakeHost
{
public:
    explicit SheetThumbHost(editor::ILevelSheetHost& sheetHost) : m_SheetHost(sheetHost) {}
    CTxBasicDominoSet* GetActiveDominoSet() override { return m_SheetHost.GetActiveDominoSet(); }
    CTxBasicDominoSet* GetEditedDominoSet() override { return m_SheetHost.GetActiveDominoSet(); }

private:
    editor::ILevelSheetHost& m_SheetHost;
};

class SheetsDisplayTest : public DocumentTest, public editor::ILevelSheetHost
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        ASSERT_TRUE(m_wx.Start("editor_sheets"));
        ASSERT_TRUE(doc->NewLevel());
        m_frame = new wxFrame(nullptr, wxID_ANY, "editor", wxDefaultPosition, wxSize(900, 700));
        m_frame->Show();
    }

    void TearDown() override
    {
        if (m_frame != nullptr)
            m_frame->Destroy();
        m_wx.Stop();
        DocumentTest::TearDown();
    }

    CTxBasicDominoSet* GetActiveDominoSet() override { return withLevel ? doc->GetLevel() : nullptr; }
    editor::CEditorDoc* GetActiveDocument() override { return withDocument ? doc.get() : nullptr; }

    // A click on the window's button of that id.
    static void Press(wxWindow* window, int id)
    {
        wxWindow* button = window->FindWindow(id);
        ASSERT_NE(nullptr, button) << id;
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }

    // A key pressed in a window, as the toolkit first offers it (the char hook, from the focused
    // window up).
    static void HookKey(wxWindow* window, int code)
    {
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = code;
        key.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(key);
    }

    // The middle of the item's thumbnail in the toy box page's grid, in the canvas's pixels.
    static ::testing::AssertionResult ToyPoint(editor::CToyBoxDlg& page, const CTxToyBoxItem* item, wxPoint& point)
    {
        if (page.GetThumbWindow() == nullptr)
            return ::testing::AssertionFailure() << "the page has no grid";
        editor::CTxThumbRenderWnd& thumbs = page.GetThumbWindow()->GetThumbs();
        thumbs.RebuildLayout();
        for (const editor::CTxRenderCategory* category : thumbs.GetCategoryList())
            for (const auto& thumbnail : category->GetThumbnails())
                if (static_cast<const editor::CTxToyBoxItemRenderThumbnail&>(*thumbnail).GetItem() == item)
                {
                    point.x = (thumbnail->rect.left + thumbnail->rect.right) / 2;
                    point.y = (thumbnail->rect.top + thumbnail->rect.bottom) / 2 - thumbs.GetScrollPosition();
                    return ::testing::AssertionSuccess();
                }
        return ::testing::AssertionFailure() << "no thumbnail shows the item";
    }

    // A left click on the item's thumbnail, handed to the grid's canvas as the toolkit would.
    static void ClickToy(editor::CToyBoxDlg& page, const CTxToyBoxItem* item)
    {
        wxPoint point;
        ASSERT_TRUE(ToyPoint(page, item, point));
        wxWindow& canvas = page.GetThumbWindow()->GetCanvas();
        for (wxEventType type : {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP})
        {
            wxMouseEvent event(type);
            event.SetPosition(point);
            event.SetLeftDown(type == wxEVT_LEFT_DOWN);
            event.SetEventObject(&canvas);
            canvas.GetEventHandler()->ProcessEvent(event);
        }
    }

    // A right click on the item's thumbnail and "&Delete Toy" chosen from its menu (the grid's
    // logic driven as the window drives it, without the modal menu).
    static void DeleteToy(editor::CToyBoxDlg& page, const CTxToyBoxItem* item)
    {
        wxPoint point;
        ASSERT_TRUE(ToyPoint(page, item, point));
        editor::CTxThumbRenderWnd& thumbs = page.GetThumbWindow()->GetThumbs();
        thumbs.UpdateHover(point.x, point.y);
        thumbs.OnRightDown();
        ASSERT_EQ(1u, thumbs.GetContextMenu().size());
        thumbs.OnCommand(thumbs.GetContextMenu().front().command);
    }

    WxDisplaySession m_wx;
    SheetThumbHost m_thumbHost{*this};
    wxFrame* m_frame = nullptr;
    bool withLevel = true;
    bool withDocument = true;
};

} // namespace editortest
