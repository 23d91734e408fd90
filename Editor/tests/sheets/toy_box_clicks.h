// Clicks on the toy box page's grid of thumbnails, handed to the grid's canvas (or, for the
// right-button menu, to the grid's logic as the window hands them on) as the toolkit would.
#pragma once

#include <gtest/gtest.h>

#include <wx/event.h>
#include <wx/window.h>

#include "CToyBoxDlg.h"
#include "CTxToyBoxThumbRenderWnd.h"
#include "CWxRenderWindow.h"
#include "CWxThumbWindow.h"

namespace editortest
{

// The middle of the item's thumbnail in the toy box page's grid, in the canvas's pixels.
inline ::testing::AssertionResult ToyPoint(editor::CToyBoxDlg& page, const CTxToyBoxItem* item, wxPoint& point)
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
inline void ClickToy(editor::CToyBoxDlg& page, const CTxToyBoxItem* item)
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
inline void DeleteToy(editor::CToyBoxDlg& page, const CTxToyBoxItem* item)
{
    wxPoint point;
    ASSERT_TRUE(ToyPoint(page, item, point));
    editor::CTxThumbRenderWnd& thumbs = page.GetThumbWindow()->GetThumbs();
    thumbs.UpdateHover(point.x, point.y);
    thumbs.OnRightDown();
    ASSERT_EQ(1u, thumbs.GetContextMenu().size());
    thumbs.OnCommand(thumbs.GetContextMenu().front().command);
}

} // namespace editortest
