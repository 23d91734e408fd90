// What the settings windows' display tests share: the toolkit on the test command's X server, the
// core over the headless video driver with a new level in a document, a parent frame, and the
// level sheet's host answering that level and document, a thumbnail host over the same level for
// the toy box page's grid. Buttons are pressed by handing their click to the button's handlers,
// as a click would (thumbnails: toy_box_clicks.h).
#pragma once

#include <wx/button.h>
#include <wx/frame.h>

#include "LevelSheet.h"
#include "controls/wx_display_session.h"
#include "document_fixture.h"
#include "thumb_fakes.h"
#include "toy_box_clicks.h"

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

    WxDisplaySession m_wx;
    SheetThumbHost m_thumbHost{*this};
    wxFrame* m_frame = nullptr;
    bool withLevel = true;
    bool withDocument = true;
};

} // namespace editortest
