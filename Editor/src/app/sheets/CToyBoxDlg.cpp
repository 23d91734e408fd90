// The level sheet's toy box page (see the header).
#include "CToyBoxDlg.h"

#include <algorithm>

#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "CTxListCtrl.h"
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

CToyBoxNameList::CToyBoxNameList(ILevelSheetHost& host, SelectionChanged changed)
    : m_Host(host), m_Changed(std::move(changed))
{
    m_Model.SetNotify([this](const TxListNotification& n) { OnNotify(n); });
}

CTxToyBoxItem* CToyBoxNameList::GetSelectedToyBoxItem()
{
    return m_pSelected;
}

void CToyBoxNameList::ReloadThumbnails()
{
    CTxToyBoxItem* previous = m_pSelected;
    m_bFilling = true;
    m_Items.clear();
    m_Model.DeleteAllItems();
    if (CTxBasicDominoSet* set = m_Host.GetActiveDominoSet())
        for (ZELDWORD i = 0; i < set->GetToyBoxItemCount(); ++i)
            if (CTxToyBoxItem* item = set->GetToyBoxItem(i))
            {
                m_Items.push_back(item);
                m_Model.AddRow(item->GetName() != nullptr ? item->GetName() : "");
            }
    const bool kept = std::find(m_Items.begin(), m_Items.end(), previous) != m_Items.end();
    m_pSelected = kept ? previous : (m_Items.empty() ? nullptr : m_Items.front());
    const auto at = std::find(m_Items.begin(), m_Items.end(), m_pSelected);
    m_Model.SelectRow(m_pSelected != nullptr ? static_cast<int>(at - m_Items.begin()) : -1);
    m_bFilling = false;
    // A selected item that went is not stored: the boxes show the new selection as it is. A kept
    // selection is no change.
    if (!kept)
        m_Changed(nullptr, m_pSelected);
}

void CToyBoxNameList::SelectToyBoxItem(CTxToyBoxItem* item)
{
    const auto at = std::find(m_Items.begin(), m_Items.end(), item);
    m_Model.SelectRow(item != nullptr && at != m_Items.end() ? static_cast<int>(at - m_Items.begin()) : -1);
}

void CToyBoxNameList::OnNotify(const TxListNotification&)
{
    if (m_bFilling)
        return;
    const int row = m_Model.GetSelectedRow();
    CTxToyBoxItem* next =
        row >= 0 && row < static_cast<int>(m_Items.size()) ? m_Items[static_cast<std::size_t>(row)] : nullptr;
    if (next == m_pSelected)
        return;
    CTxToyBoxItem* previous = m_pSelected;
    m_pSelected = next;
    m_Changed(previous, next);
}

CToyBoxDlg::CToyBoxDlg(ILevelSheetHost& host)
    : CChildDlg(kTemplateId), m_Host(host),
      m_List(host, [this](CTxToyBoxItem* previous, CTxToyBoxItem* next) { OnSelectionChanged(previous, next); })
{
}

bool CToyBoxDlg::InitPage()
{
    wxPanel* page = GetWindow();
    new wxStaticText(page, wxID_ANY, "Toys", wxPoint(kMargin, kMargin));
    m_pListCtrl = new CTxListCtrl(page, kListId, m_List.GetModel());
    m_pListCtrl->AddColumn("Toy", kListWidth - 20);
    m_pListCtrl->SetSize(kMargin, kListTop, kListWidth, kListHeight);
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
    // The list's window selects its first item once it exists.
    m_List.ReloadThumbnails();
    return true;
}

void CToyBoxDlg::OnPageDestroy()
{
    m_pListCtrl = nullptr;
    m_Boxes.clear();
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

void CToyBoxDlg::OnSelectionChanged(CTxToyBoxItem* previous, CTxToyBoxItem* next)
{
    // The list's items may belong to a level that went while the sheet was open: only the
    // active level's items are read.
    CTxBasicDominoSet* set = m_Host.GetActiveDominoSet();
    if (IsToyBoxItemOf(set, previous))
        m_Edits.StoreFields(*previous, ReadBoxes());
    ShowBoxes(m_Edits.ShowFields(IsToyBoxItemOf(set, next) ? next : nullptr));
}

void CToyBoxDlg::RefreshPage()
{
    m_Edits.DropStale(m_Host.GetActiveDominoSet());
    if (m_pListCtrl == nullptr)
        return;
    // The boxes show the selected item's held values again (what was typed without leaving the
    // item is dropped, as every page drops its unapplied typing on Cancel).
    CTxToyBoxItem* selected = m_List.GetSelectedToyBoxItem();
    m_List.ReloadThumbnails();
    if (m_List.GetSelectedToyBoxItem() == selected && IsToyBoxItemOf(m_Host.GetActiveDominoSet(), selected))
        ShowBoxes(m_Edits.ShowFields(selected));
    m_pListCtrl->Refresh(false);
}

void CToyBoxDlg::ApplyPage()
{
    CTxToyBoxItem* selected = m_List.GetSelectedToyBoxItem();
    if (m_pListCtrl != nullptr && IsToyBoxItemOf(m_Host.GetActiveDominoSet(), selected))
        m_Edits.StoreFields(*selected, ReadBoxes());
    m_Edits.Apply(m_Host.GetActiveDominoSet());
    if (m_pListCtrl != nullptr)
        m_List.ReloadThumbnails();
}

} // namespace editor
