// The tabbed settings window's toolkit side (see the header).
#include "CGeneralPropertiesDlg.h"

#include <wx/button.h>
#include <wx/dcclient.h>

#include "CChildDlg.h"
#include "CTxListCtrl.h"
#include "CTxTreeModel.h"
#include "EditorWxShared.h"
#include "TxResourcePicture.h"

namespace editor
{
namespace
{
// Layout in client pixels: margins, the icon column's right edge, the title band's and the page
// area's left edge, the band's bottom, the area's top, and the room below the area for the buttons.
constexpr int kMargin = 5;
constexpr int kListRight = 73;
constexpr int kContentLeft = 83;
constexpr int kTitleBottom = 55;
constexpr int kAreaTop = 65;
constexpr int kButtonRoom = 40;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;
constexpr int kButtonGap = 6;
constexpr int kHelpId = 1097;
// The first size of a sheet; a derived sheet may set its own.
constexpr int kSheetWidth = 680;
constexpr int kSheetHeight = 560;
// The title: bold 18-point Arial, 10 pixels in from the band's left.
constexpr int kTitlePoints = 18;
constexpr int kTitleIndent = 10;
constexpr int kGradientLeftToRight = 2;
constexpr unsigned char kFrameGrey = 128;
constexpr TxColor kDarkGrey = TxRgb(16, 16, 16);
constexpr TxColor kSilver = TxRgb(192, 192, 192);

// Takes right and bottom as the first pixels outside, while wxRect's second corner lies inside.
// Left 5 and right 73 thus cover pixels 5 to 72, a width of 68.
wxRect Spanning(int left, int top, int right, int bottom)
{
    return wxRect(wxPoint(left, top), wxPoint(right - 1, bottom - 1));
}

// Room under each icon for its title, and the title's size.
constexpr int kIconTop = 2;
constexpr int kTitleRoom = 18;
constexpr int kIconTitlePoints = 7;
} // namespace

// The icon column: each page's icon centred with its title under it.
class CPageIconList : public CTxBitmapListCtrl
{
public:
    CPageIconList(wxWindow* parent, wxWindowID id, CTxBitmapListModel& model)
        : CTxBitmapListCtrl(parent, id, model), m_Icons(model)
    {
        // The row height must match what DrawRow stacks: 2 pixels, the picture, then 18 for the
        // title. A picture 32 pixels high gives rows of 52.
        SetRowPixels(kIconTop + model.GetPictureHeight() + kTitleRoom);
    }

    void DrawRow(wxDC& dc, int row, const wxRect& rect) override
    {
        // The list may ask for a row past the last item; nothing is painted for it.
        if (row < 0 || row >= m_Icons.GetRowCount())
            return;
        wxColour text, back;
        RowColours(row, text, back);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(back));
        dc.DrawRectangle(rect);
        const TxPicture& picture = m_Icons.GetItemPicture(row);
        // An item without a picture keeps its background and title; the title's place comes from
        // the model's common picture height, not from this picture.
        if (!picture.IsEmpty())
            dc.DrawBitmap(wxBitmap(ToImage(picture)), rect.x + (rect.width - picture.width) / 2, rect.y + kIconTop,
                          false);
        dc.SetFont(wxFont(kIconTitlePoints, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
        dc.SetTextForeground(text);
        const wxString title = wxString::FromUTF8(m_Icons.GetItemText(row, 0));
        const wxSize extent = dc.GetTextExtent(title);
        const wxRect band(rect.x, rect.y + kIconTop + m_Icons.GetPictureHeight(), rect.width, kTitleRoom);
        // A title that fits is centred in the band under the icon; a wider one would start left of
        // the row, so it goes to DrawCellText with the row's width as its limit.
        if (extent.GetWidth() <= rect.width)
            dc.DrawText(title, band.x + (band.width - extent.GetWidth()) / 2,
                        band.y + (band.height - extent.GetHeight()) / 2);
        else
            DrawCellText(dc, m_Icons.GetItemText(row, 0), band.x, band.width, band);
    }

private:
    CTxBitmapListModel& m_Icons;
};

CGeneralPropertiesDlg::CGeneralPropertiesDlg() : m_nTitleFrom(kDarkGrey), m_nTitleTo(kSilver) {}

CGeneralPropertiesDlg::~CGeneralPropertiesDlg()
{
    // The icon column draws from a member model: it goes while the model is there.
    DestroyChildren();
}

// Makes the window and its fixed children, then lets the derived sheet add its pages. False means
// that the dialog itself could not be created, and InitSheet has not run.
bool CGeneralPropertiesDlg::CreateSheet(wxWindow* parent)
{
    if (!Create(parent, wxID_ANY, "Properties", wxDefaultPosition, wxSize(kSheetWidth, kSheetHeight),
                wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER))
        return false;
    // The background is not erased before painting, which avoids flicker; OnPaint therefore has to
    // clear the whole client area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_pList = new CPageIconList(this, kPageListId, m_PageList);
    m_PageList.SetNotify([this](const TxListNotification& n) { OnPageListNotify(n); });
    m_pPageArea = new wxWindow(this, wxID_ANY);
    m_pTitleBand = new wxWindow(this, wxID_ANY);
    m_pTitleBand->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_pTitleBand->Bind(wxEVT_PAINT, &CGeneralPropertiesDlg::OnPaintTitle, this);
    // Selection runs in a loop: m_Sheet asks for a row here, the list model selects it, and its
    // notification comes back through OnPageListNotify to m_Sheet.OnRowSelected.
    m_Sheet.SetSelectRow([this](int row) { SelectRow(row); });
    m_Sheet.SetTitleChanged([this] { m_pTitleBand->Refresh(false); });
    auto* ok = new wxButton(this, wxID_OK, "OK");
    auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    new wxButton(this, kHelpId, "Help"); // no action
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); });
    SetEscapeId(wxID_NONE); // Escape on the sheet itself is the close box's Cancel (OnCharHook)
    Bind(wxEVT_PAINT, &CGeneralPropertiesDlg::OnPaint, this);
    Bind(wxEVT_SIZE, &CGeneralPropertiesDlg::OnSize, this);
    Bind(wxEVT_CLOSE_WINDOW, &CGeneralPropertiesDlg::OnClose, this);
    Bind(wxEVT_CHAR_HOOK, &CGeneralPropertiesDlg::OnCharHook, this);
    // Comes before InitSheet because a page made there takes its first size from the page area.
    PlaceChildren(GetClientSize());
    InitSheet();
    return true;
}

// Lays everything out from the client size. For 600 by 500 the page area spans x 83 to 594 and y
// 65 to 459, and the buttons stand at y 467, centred in the 40 pixels below it.
void CGeneralPropertiesDlg::PlaceChildren(const wxSize& client)
{
    const int width = client.GetWidth();
    const int height = client.GetHeight();
    m_ListRect = Spanning(kMargin, kMargin, kListRight, height - kMargin);
    m_TitleRect = Spanning(kContentLeft, kMargin, width - kMargin, kTitleBottom);
    m_AreaRect = Spanning(kContentLeft, kAreaTop, width - kMargin, height - kButtonRoom);
    m_pList->SetSize(m_ListRect);
    m_pTitleBand->SetSize(m_TitleRect);
    m_pPageArea->SetSize(m_AreaRect);
    // Hidden pages are resized too, so the one shown next already fits.
    for (wxWindow* page : m_pPageArea->GetChildren())
        page->SetSize(m_pPageArea->GetClientSize());
    int right = width - kMargin;
    // Placed from the right edge leftwards, 86 pixels apart: at a width of 600 Help starts at x
    // 515, Cancel at 429 and OK at 343.
    for (int id : {kHelpId, static_cast<int>(wxID_CANCEL), static_cast<int>(wxID_OK)})
    {
        if (wxWindow* button = FindWindow(id))
            button->SetSize(right - kButtonWidth, height - kButtonRoom + (kButtonRoom - kButtonHeight) / 2,
                            kButtonWidth, kButtonHeight);
        right -= kButtonWidth + kButtonGap;
    }
}

// Appends the page to the icon column and to m_Sheet in one step. The two must keep the same
// order, since a selected row's number is passed to m_Sheet as it is. The page stays the caller's
// and must outlive its use here.
void CGeneralPropertiesDlg::AddPage(CChildDlg* page, std::uint32_t templateId, int bitmapId, const std::string& title)
{
    if (page == nullptr)
        return;
    // Without a parent CreatePageWindow fails, so this has to precede any showing of the page.
    page->SetPageParent(m_pPageArea);
    m_pList->AddResourceImageItem(bitmapId, title);
    m_pList->Refresh();
    m_Sheet.AddPage(page, templateId, static_cast<std::uint32_t>(bitmapId), title);
}

void CGeneralPropertiesDlg::ShowPage(CSheetPage* page)
{
    m_Sheet.ShowPage(page);
}

void CGeneralPropertiesDlg::SelectRow(int row)
{
    m_PageList.SelectRow(row);
}

void CGeneralPropertiesDlg::OnPageListNotify(const TxListNotification& notification)
{
    // Only a row that has become the selected one shows its page.
    if (notification.message == WM_TXLIST_ITEMCHANGED && notification.row >= 0 &&
        notification.row == m_PageList.GetSelectedRow())
        m_Sheet.OnRowSelected(notification.row);
}

// When validation refuses, the sheet stays open with its edits.
void CGeneralPropertiesDlg::OnOK()
{
    if (m_Sheet.ValidateAndApply())
        EndSheet(wxID_OK);
}

void CGeneralPropertiesDlg::OnCancel()
{
    EndSheet(wxID_CANCEL);
}

// EndModal is valid only during ShowModal; a modeless sheet is just hidden, so its window and
// pages remain for the next showing.
void CGeneralPropertiesDlg::EndSheet(int code)
{
    if (IsModal())
        EndModal(code);
    else
        Hide();
}

// The close box acts as Cancel: the close is vetoed so that the window survives, and OnCancel
// decides what happens. A close that cannot be vetoed goes on to the toolkit's handling.
void CGeneralPropertiesDlg::OnClose(wxCloseEvent& event)
{
    if (event.CanVeto())
    {
        event.Veto();
        OnCancel();
        return;
    }
    event.Skip();
}

// Escape pressed inside a page does not get this far, because CChildDlg::OnCharHook handles it
// without Skip. This covers focus on the icon column or the buttons.
void CGeneralPropertiesDlg::OnCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE)
    {
        OnCancel();
        return;
    }
    event.Skip();
}

void CGeneralPropertiesDlg::OnSize(wxSizeEvent& event)
{
    if (m_pList != nullptr)
        PlaceChildren(GetClientSize());
    // The outlines drawn by OnPaint move with the size, so the whole client area is repainted, not
    // only the newly exposed part.
    Refresh(false);
    event.Skip();
}

void CGeneralPropertiesDlg::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    dc.SetPen(wxPen(wxColour(kFrameGrey, kFrameGrey, kFrameGrey)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // Each outline lies one pixel outside its child window, which would otherwise cover it: the
    // list's pixels 5 to 72 are framed at 4 and 73. The loop works on copies, so the stored
    // rectangles keep their size.
    for (wxRect rect : {m_TitleRect, m_ListRect, m_AreaRect})
        dc.DrawRectangle(rect.Inflate(1));
}

void CGeneralPropertiesDlg::OnPaintTitle(wxPaintEvent&)
{
    // The band's own window, so that a new title repaints it alone.
    wxPaintDC dc(m_pTitleBand);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    const wxRect band = wxRect(m_pTitleBand->GetClientSize()).Deflate(1);
    DrawGradientRect(dc, band, kGradientLeftToRight, m_nTitleFrom, m_nTitleTo);
    const std::string title = m_Sheet.GetCurrentTitle();
    // Before a page is current the band shows its gradient alone.
    if (m_Sheet.GetCurrentPage() != nullptr && !title.empty())
    {
        wxFont font(kTitlePoints, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false, "Arial");
        dc.SetFont(font);
        dc.SetTextForeground(*wxWHITE);
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        const wxSize extent = dc.GetTextExtent(wxString::FromUTF8(title));
        // Centred by the measured text height: in a band 48 high, a title 28 high starts 10 pixels
        // down.
        dc.DrawText(wxString::FromUTF8(title), band.GetLeft() + kTitleIndent,
                    band.GetTop() + (band.GetHeight() - extent.GetHeight()) / 2);
    }
}

} // namespace editor
