// The level sheet's "Toy Box" page: the level's toy-box items as a grid of 3D thumbnails (the
// toy-box list over a thumbnail window of the toy-box kind, drawn from the frame's thumbnail
// host), and the selected item's name, quantity, centre and summary. What the boxes hold is
// stored for an item when the selection leaves it and written at OK (ToyBoxEdits.h). A machine
// thumbnail dropped on the grid becomes a new toy-box item and is selected; "&Delete Toy" takes
// the selected item out of the level at once (no undo) and leaves nothing selected, the boxes
// empty. When the page's window is made, and when a reload lost the selected item, the first
// thumbnail is selected. Interface thread only; the thumbnail host and the video engine outlive
// the page.
#pragma once

#include <vector>

#include "CBrowserItemLists.h"
#include "CChildDlg.h"
#include "LevelSheet.h"
#include "ToyBoxEdits.h"

class CZelVideoEngine;
class wxTextCtrl;

namespace editor
{

class CThumbNoticeEvent;
class CWxThumbWindow;
class IThumbHost;

class CToyBoxDlg : public CChildDlg
{
public:
    static constexpr std::uint32_t kTemplateId = 301;
    static constexpr int kBitmapId = 481;
    static constexpr int kListId = 1231;
    static constexpr int kNameId = 1001;
    static constexpr int kQuantityId = 1110;
    static constexpr int kCentreXId = 1069;
    static constexpr int kCentreYId = 1070;
    static constexpr int kCentreZId = 1071;
    static constexpr int kSummaryId = 1304;

    // thumbs: the thumbnails' host (the frame's); video: the engine they draw with (null: none).
    CToyBoxDlg(ILevelSheetHost& host, IThumbHost& thumbs, CZelVideoEngine* video);
    // The page's window goes while the list its thumbnail window works on is there.
    ~CToyBoxDlg() override { DestroyPageWindow(); }

    void RefreshPage() override;
    void ApplyPage() override;

    CTxToyBoxList& GetList() { return m_List; }
    // The thumbnail window once the page's window exists, else null.
    CWxThumbWindow* GetThumbWindow() const { return m_pThumbs; }
    // The item the boxes show (null: none).
    CTxToyBoxItem* GetShownItem() const { return m_pShown; }
    CToyBoxEdits& GetEdits() { return m_Edits; }
    // The boxes as they are, and filled.
    ToyBoxFields ReadBoxes() const;
    void ShowBoxes(const ToyBoxFields& fields);

protected:
    bool InitPage() override;
    void OnPageDestroy() override;

private:
    void OnThumbNotice(CThumbNoticeEvent& event);
    // The selection moved from the item the boxes show to next: the boxes' values are stored for
    // the shown item (while it is one of the level's), then next's values are shown.
    void ShowItem(CTxToyBoxItem* next);
    // The grid was rebuilt (reloaded: by a refresh of the page, else by an add or a delete): the
    // boxes follow its selection. Another item than the one shown shows its own values without
    // storing the boxes for the one shown before, which is gone or belongs to another level. After
    // a reload the same item shows its held values again (typing not yet stored is dropped) and,
    // when nothing is selected, the first thumbnail is selected.
    void FollowSelection(bool reloaded);
    // Selects the first thumbnail of the grid when there is one.
    void SelectFirstThumbnail();

    ILevelSheetHost& m_Host;
    IThumbHost& m_ThumbHost;
    CZelVideoEngine* m_pVideo;
    CToyBoxEdits m_Edits;
    CTxToyBoxList m_List;
    CWxThumbWindow* m_pThumbs = nullptr; // the toolkit's, a child of the page's window
    CTxToyBoxItem* m_pShown = nullptr;   // the level's, borrowed; compared with it before any read
    std::vector<wxTextCtrl*> m_Boxes;    // name, quantity, x, y, z, summary
};

} // namespace editor
