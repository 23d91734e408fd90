// The level sheet's toy box page (see the header).
#include "CToyBoxDlg.h"

#include <memory>

#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "CTxToyBoxThumbRenderWnd.h"
#include "CWxThumbWindow.h"
#include "ThumbEvents.h"
#include "TxBasicDominoSet.h"

namespace editor
{
namespace
{
constexpr int kMargin = 10;
constexpr int kListWidth = 220;
constexpr int kListHeight = 260;
constexpr int kListTop = 28;
constexpr int kFieldsLeft = kMargin + kListWidth + 2 * kMargin;
constexpr int kLabelWidth = 70;
constexpr int kFieldWidth = 200;
constexpr int kCentreWidth = 60;
constexpr int kRowHeight = 30;
constexpr int kSummaryHeight = 70;
constexpr int kNoteTop = 300;
constexpr int kNoteHeight = 140;
constexpr int kAxisLabelRoom = 16;
constexpr int kNoteWidth = 560;
enum EBox
{
    kName,
    kQuantity,
    kX,
    kY,
    kZ,
    kSummary,
    kBoxCount
};

constexpr const char* kNotes[] = {
    "After adding an object to the toy box, you may no longer edit its properties, physics information, or scripts.",
    "If you must make a change to any of these things, you may drag and drop the toy into the domino set, delete "
    "the toy from the toybox,  modify it in the domino set, and drag it back into the toy box.",
};

wxString Text(const std::string& text)
{
    return wxString::FromUTF8(text.c_str());
}
} // namespace

CToyBoxDlg::CToyBoxDlg(ILevelSheetHost& host, IThumbHost& thumbs, CZelVideoEngine* video)
    : CChildDlg(kTemplateId), m_Host(host), m_ThumbHost(thumbs), m_pVideo(video),
      m_List([this] { return m_Host.GetActiveDominoSet(); })
{
    // An add or a delete through the grid: a new item is selected by the drop that made it (and
    // told as a click is); a deleted one leaves nothing selected.
    m_List.SetChanged([this] { FollowSelection(false); });
}

bool CToyBoxDlg::InitPage()
{
    wxPanel* page = GetWindow();
    new wxStaticText(page, wxID_ANY, "Toys", wxPoint(kMargin, kMargin));
    m_pThumbs = new CWxThumbWindow(
        page, m_pVideo,
        [this](IThumbParent& parent) {
            return std::make_unique<CTxToyBoxThumbRenderWnd>(parent, m_List, m_ThumbHost, true);
        },
        wxPoint(kMargin, kListTop), wxSize(kListWidth, kListHeight));
    m_pThumbs->SetId(kListId);
    m_List.SetThumbs(&m_pThumbs->GetThumbs());
    page->Bind(EVT_THUMB_NOTICE, &CToyBoxDlg::OnThumbNotice, this);
    new wxStaticBox(page, wxID_ANY, "Current Selection", wxPoint(kFieldsLeft - kMargin / 2, kMargin),
                    wxSize(kLabelWidth + kFieldWidth + 3 * kMargin, kListHeight + kListTop - kMargin));
    m_Boxes.assign(kBoxCount, nullptr);
    int top = kListTop + kMargin;
    const int fieldLeft = kFieldsLeft + kLabelWidth;
    new wxStaticText(page, wxID_ANY, "Name", wxPoint(kFieldsLeft, top + 4));
    m_Boxes[kName] = new wxTextCtrl(page, kNameId, "", wxPoint(fieldLeft, top), wxSize(kFieldWidth, -1));
    top += kRowHeight;
    new wxStaticText(page, wxID_ANY, "Quantity", wxPoint(kFieldsLeft, top + 4));
    m_Boxes[kQuantity] = new wxTextCtrl(page, kQuantityId, "", wxPoint(fieldLeft, top), wxSize(kCentreWidth, -1), 0,
                                        wxTextValidator(wxFILTER_DIGITS));
    top += kRowHeight + kAxisLabelRoom;
    new wxStaticText(page, wxID_ANY, "Center", wxPoint(kFieldsLeft, top + 4));
    int left = fieldLeft;
    for (int box : {kX, kY, kZ})
    {
        static const char* const axes[] = {"X", "Y", "Z"};
        new wxStaticText(page, wxID_ANY, axes[box - kX], wxPoint(left + 2, top - kAxisLabelRoom));
        m_Boxes[static_cast<std::size_t>(box)] =
            new wxTextCtrl(page, kCentreXId + (box - kX), "", wxPoint(left, top), wxSize(kCentreWidth, -1));
        left += kCentreWidth + kMargin / 2;
    }
    top += kRowHeight;
    new wxStaticText(page, wxID_ANY, "Summary", wxPoint(kFieldsLeft, top + 4));
    m_Boxes[kSummary] = new wxTextCtrl(page, kSummaryId, "", wxPoint(fieldLeft, top),
                                       wxSize(kFieldWidth, kSummaryHeight), wxTE_MULTILINE);
    new wxStaticBox(page, wxID_ANY, "Note", wxPoint(kMargin, kNoteTop), wxSize(kNoteWidth + 2 * kMargin, kNoteHeight));
    int noteTop = kNoteTop + 2 * kMargin;
    for (const char* note : kNotes)
    {
        auto* label = new wxStaticText(page, wxID_ANY, note, wxPoint(2 * kMargin, noteTop));
        label->Wrap(kNoteWidth);
        noteTop += label->GetSize().GetHeight() + kMargin / 2;
    }
    // The list's window selects its first thumbnail once it exists.
    m_pShown = nullptr;
    SelectFirstThumbnail();
    ShowItem(m_List.GetSelectedToyBoxItem());
    return true;
}

void CToyBoxDlg::OnPageDestroy()
{
    m_List.SetThumbs(nullptr);
    m_pThumbs = nullptr;
    m_pShown = nullptr;
    m_Boxes.clear();
}

void CToyBoxDlg::OnThumbNotice(CThumbNoticeEvent& event)
{
    if (event.notice.message != EThumbNotice::SelectionChanged)
        return;
    // The thumbnail is valid for this call only; its item is the level's (or, when the level went
    // while the grid was stale, a pointer compared before any read).
    auto* next = dynamic_cast<CTxToyBoxItemRenderThumbnail*>(event.notice.second);
    ShowItem(next != nullptr ? next->GetItem() : nullptr);
}

void CToyBoxDlg::SelectFirstThumbnail()
{
    CTxThumbRenderWnd& thumbs = m_pThumbs->GetThumbs();
    thumbs.RebuildLayout();
    for (const CTxRenderCategory* category : thumbs.GetCategoryList())
        if (!category->GetThumbnails().empty())
        {
            auto* first = dynamic_cast<CTxToyBoxItemRenderThumbnail*>(category->GetThumbnails().front().get());
            m_List.SelectToyBoxItem(first != nullptr ? first->GetItem() : nullptr);
            return;
        }
}

void CToyBoxDlg::FollowSelection(bool reloaded)
{
    if (m_pThumbs == nullptr)
        return;
    CTxBasicDominoSet* set = m_Host.GetActiveDominoSet();
    if (reloaded && m_List.GetSelectedToyBoxItem() == nullptr)
        SelectFirstThumbnail();
    CTxToyBoxItem* selected = m_List.GetSelectedToyBoxItem();
    if (!IsToyBoxItemOf(set, selected))
        selected = nullptr;
    if (selected != nullptr && selected == m_pShown)
    {
        if (reloaded)
            ShowBoxes(m_Edits.ShowFields(selected));
        return;
    }
    // What the boxes showed belongs to no item of the level any more: nothing is stored.
    m_pShown = nullptr;
    ShowItem(selected);
}

ToyBoxFields CToyBoxDlg::ReadBoxes() const
{
    ToyBoxFields fields;
    if (m_Boxes.size() != kBoxCount)
        return fields;
    std::string* targets[] = {&fields.name, &fields.quantity, &fields.x, &fields.y, &fields.z, &fields.summary};
    for (std::size_t i = 0; i < kBoxCount; ++i)
        *targets[i] = m_Boxes[i]->GetValue().utf8_string();
    return fields;
}

void CToyBoxDlg::ShowBoxes(const ToyBoxFields& fields)
{
    if (m_Boxes.size() != kBoxCount)
        return;
    const std::string* sources[] = {&fields.name, &fields.quantity, &fields.x, &fields.y, &fields.z, &fields.summary};
    for (std::size_t i = 0; i < kBoxCount; ++i)
        m_Boxes[i]->ChangeValue(Text(*sources[i]));
}

void CToyBoxDlg::ShowItem(CTxToyBoxItem* next)
{
    // The grid's items may belong to a level that went while the sheet was open: only the active
    // level's items are read.
    CTxBasicDominoSet* set = m_Host.GetActiveDominoSet();
    if (IsToyBoxItemOf(set, m_pShown))
        m_Edits.StoreFields(*m_pShown, ReadBoxes());
    m_pShown = IsToyBoxItemOf(set, next) ? next : nullptr;
    ShowBoxes(m_Edits.ShowFields(m_pShown));
}

void CToyBoxDlg::RefreshPage()
{
    m_Edits.DropStale(m_Host.GetActiveDominoSet());
    if (m_pThumbs == nullptr)
        return;
    // The boxes show the selected item's held values again (what was typed without leaving the
    // item is dropped, as every page drops its unapplied typing on Cancel).
    m_List.ReloadThumbnails();
    FollowSelection(true);
    m_pThumbs->Refresh(false);
}

void CToyBoxDlg::ApplyPage()
{
    if (m_pThumbs != nullptr && IsToyBoxItemOf(m_Host.GetActiveDominoSet(), m_pShown))
        m_Edits.StoreFields(*m_pShown, ReadBoxes());
    m_Edits.Apply(m_Host.GetActiveDominoSet());
    // A renamed item keeps its thumbnail selected: the grid keeps the selection by the name the
    // item has when it is rebuilt.
    if (m_pThumbs != nullptr)
        m_List.ReloadThumbnails();
}

} // namespace editor
