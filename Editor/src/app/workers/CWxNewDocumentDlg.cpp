/*
 * Builds the template chooser, fills its list with previews as a loader delivers them, and returns
 * the chosen path. The constructor hooks up the model, list and tree, then selects the first
 * folder. Each folder change stops the loader, empties the list and asks the model for the new
 * folder. The model then reports rows one at a time, and each becomes a list item with its
 * picture. List selections go back to the model by row number, so items and model rows must keep
 * the same order. On OK the model decides whether there is a path to accept.
 */
#include "CWxNewDocumentDlg.h"

#include <wx/button.h>
#include <wx/arrstr.h>
#include <wx/dcclient.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/mstream.h>
#include <wx/notebook.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/treectrl.h>

#include "CxImage.h"
#include "TxResourcePicture.h"

namespace editor
{
namespace
{
constexpr int kPreviewSide = 128;
constexpr int kFolderStripId = 405;
constexpr int kHeaderPictureId = 407;
constexpr int kBlankPictureId = 413;
constexpr int kSpacing = 8;
constexpr int kTreeWidth = 180;
constexpr int kListWidth = 460;
constexpr int kListHeight = 360;
constexpr int kHeaderHeight = 72;
// The header gradient is drawn as this many flat strips.
constexpr int kHeaderStrips = 100;
constexpr int kTitlePoints = 18;
constexpr int kTextPoints = 9;
constexpr int kBandInset = 5;
constexpr int kTitleLeft = 10;
constexpr int kTitleTop = 8;
constexpr int kTextTop = 40;
constexpr unsigned char kFrameGrey = 128;
constexpr const char* kHeaderTitle = "Domino Set";
constexpr const char* kHeaderText = "Create a fully featured domino set. You may start with an empty domino set, or "
                                    "choose to start from one of several existing environments.";

// The tree's item data: the folder's full path.
class CFolderData : public wxTreeItemData
{
public:
    explicit CFolderData(std::string path) : path(std::move(path)) {}
    std::string path;
};

// Converts by encoding to PNG in memory and decoding that with wxWidgets. A failed encode gives an
// invalid image, which the caller detects with IsOk.
wxImage ToWxImage(const CxImage& picture)
{
    std::uint8_t* encoded = nullptr;
    std::size_t size = 0;
    if (!picture.Encode(encoded, size, ZEL_IMAGE_FORMAT_PNG))
        return wxImage();
    // wxImage cannot decode PNG without this handler. It is added only once, and wxImage owns it
    // from then on.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    wxMemoryInputStream stream(encoded, size);
    wxImage image(stream, wxBITMAP_TYPE_PNG);
    // The stream reads the encoded buffer in place, so the buffer may be freed only after the
    // image has been decoded.
    CxImage::FreeMemory(encoded);
    return image;
}

// The text broken between words so that no line is wider than width (a single longer word stays
// whole), lines drawn from top down.
void DrawWrapped(wxDC& dc, const wxString& text, int left, int top, int width)
{
    wxString line;
    int y = top;
    const auto flush = [&] {
        dc.DrawText(line, left, y);
        y += dc.GetCharHeight();
        line.clear();
    };
    for (const wxString& word : wxSplit(text, ' '))
    {
        const wxString longer = line.empty() ? word : line + " " + word;
        // With a width of 100, a line of 90 that would grow to 120 is drawn as it is and the word
        // starts the next line. The test for an empty line keeps an overlong first word from
        // drawing a blank line above itself.
        if (!line.empty() && dc.GetTextExtent(longer).GetWidth() > width)
        {
            flush();
            line = word;
        }
        else
        {
            line = longer;
        }
    }
    // The loop draws a line only when the next word overflows it, so the last one is still waiting
    // here.
    if (!line.empty())
        flush();
}

// Darkens by integer division: a channel of 240 becomes 48 with divisor 5 and 120 with divisor 2.
wxColour Scaled(const wxColour& colour, int divisor)
{
    return wxColour(colour.Red() / divisor, colour.Green() / divisor, colour.Blue() / divisor);
}
} // namespace

// m_Wake is declared after m_Model and so is destroyed before it. A pump still queued at that time
// finds no wake state and cannot touch a destroyed model.
CWxNewDocumentDlg::CWxNewDocumentDlg(wxWindow* parent, const std::string& templatesRoot)
    : wxDialog(parent, wxID_ANY, kNewDocumentCaption, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_Model(templatesRoot), m_Wake([this] { m_Model.Pump(); })
{
    const wxImage header = ToImage(LoadResourcePicture(kHeaderPictureId));
    // Without the resource a blank square stands in, because PaintHeader takes the band's position
    // and height from this control.
    m_pPicture =
        new wxStaticBitmap(this, wxID_ANY, header.IsOk() ? wxBitmap(header) : wxBitmap(kHeaderHeight, kHeaderHeight));
    auto* band = new wxBoxSizer(wxHORIZONTAL);
    band->Add(m_pPicture, 0, wxALL, kSpacing);
    // The band is painted, not a control, so this spacer only keeps some width free beside the
    // picture.
    band->AddSpacer(kHeaderHeight);
    auto* tabs = new wxNotebook(this, wxID_ANY);
    auto* page = new wxPanel(tabs);
    m_pTree = new wxTreeCtrl(page, wxID_ANY, wxDefaultPosition, wxSize(kTreeWidth, kListHeight),
                             wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE);
    m_pList = new wxListCtrl(page, wxID_ANY, wxDefaultPosition, wxSize(kListWidth, kListHeight),
                             wxLC_ICON | wxLC_SINGLE_SEL | wxLC_ALIGN_LEFT);
    auto* split = new wxBoxSizer(wxHORIZONTAL);
    split->Add(m_pTree, 0, wxEXPAND | wxALL, kSpacing / 2);
    split->Add(m_pList, 1, wxEXPAND | wxALL, kSpacing / 2);
    page->SetSizer(split);
    tabs->AddPage(page, kHeaderTitle, true);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(band, 0, wxEXPAND);
    column->Add(tabs, 1, wxEXPAND | wxLEFT | wxRIGHT, kSpacing);
    column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, kSpacing);
    SetSizerAndFit(column);

    auto* folderIcons = new wxImageList(16, 16, true, 1);
    for (const wxBitmap& icon : SplitStrip(LoadResourcePicture(kFolderStripId), 255, 0, 255))
        folderIcons->Add(icon);
    // The tree takes ownership of this list. FillTree uses its first icon for every folder,
    // selected or not.
    m_pTree->AssignImageList(folderIcons);
    m_pPreviews = new wxImageList(kPreviewSide, kPreviewSide, false, 0);
    m_pList->AssignImageList(m_pPreviews, wxIMAGE_LIST_NORMAL);

    // The wake, the listener and the event handlers must be in place before the first folder is
    // selected below, or its rows would be missed.
    m_Model.SetWake(m_Wake.GetWake());
    m_Model.SetRowListener([this](int row) { OnRowFiled(row); });
    Bind(wxEVT_PAINT, &CWxNewDocumentDlg::PaintHeader, this);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
    m_pList->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { OnOk(); });
    m_pList->Bind(wxEVT_LIST_ITEM_SELECTED,
                  [this](wxListEvent& event) { m_Model.SelectRow(static_cast<int>(event.GetIndex())); });
    // Row -1 tells the model that nothing is selected.
    m_pList->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { m_Model.SelectRow(-1); });
    m_pTree->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent&) { OnFolderSelected(); });

    const wxTreeItemId root = m_pTree->AddRoot("");
    FillTree(m_Model.GetFolders(), root);
    wxTreeItemIdValue cookie;
    const wxTreeItemId first = m_pTree->GetFirstChild(root, cookie);
    // Selecting the item raises the selection event, which starts loading the folder. With no
    // template folders nothing is loaded.
    if (first.IsOk())
        m_pTree->SelectItem(first);
    CentreOnParent();
}

CWxNewDocumentDlg::~CWxNewDocumentDlg()
{
    // The loader first: nothing it still hands over may reach the list.
    m_Model.StopLoader();
}

void CWxNewDocumentDlg::FillTree(const std::vector<TemplateFolder>& folders, const wxTreeItemId& parent)
{
    for (const TemplateFolder& folder : folders)
    {
        // The tree owns the item data and deletes it with the item.
        const wxTreeItemId item =
            m_pTree->AppendItem(parent, wxString::FromUTF8(folder.name), 0, 0, new CFolderData(folder.path));
        FillTree(folder.children, item);
    }
}

void CWxNewDocumentDlg::OnFolderSelected()
{
    const wxTreeItemId item = m_pTree->GetSelection();
    auto* data = item.IsOk() ? static_cast<CFolderData*>(m_pTree->GetItemData(item)) : nullptr;
    if (data == nullptr)
        return;
    // The order matters: the old folder's loader stops before the list is emptied, so none of its
    // rows can land among the new ones. Emptying the image list as well makes picture indexes
    // start again from 0.
    m_Model.StopLoader();
    m_pList->DeleteAllItems();
    m_pPreviews->RemoveAll();
    m_Model.SelectFolder(data->path);
}

// Adds the item for a row the model has just filed. Row 0 takes its picture from the resources,
// the others from their file. A row without a usable picture is still added, with image index -1.
void CWxNewDocumentDlg::OnRowFiled(int row)
{
    const PreviewRow& filed = m_Model.GetRows()[static_cast<std::size_t>(row)];
    wxImage image;
    if (row == 0)
        image = ToImage(LoadResourcePicture(kBlankPictureId));
    else if (filed.picture != nullptr)
        image = ToWxImage(*filed.picture);
    int imageIndex = -1;
    // The image list takes one fixed size, so the picture is stretched to a square whatever its
    // proportions: 640 x 480 becomes 128 x 128.
    if (image.IsOk())
        imageIndex = m_pPreviews->Add(wxBitmap(image.Rescale(kPreviewSide, kPreviewSide)));
    const long index = m_pList->InsertItem(row, wxString::FromUTF8(filed.text), imageIndex);
    // The x comes from an item already in the list, the y from the computed place. For column 1
    // and y 150, the new item goes to item 1's x and to y 150. Rows without a place stay where the
    // list put them.
    if (const std::optional<GridPlace> place = PreviewGridPlace(row))
    {
        wxPoint column;
        m_pList->GetItemPosition(place->column, column);
        m_pList->SetItemPosition(index, wxPoint(column.x, place->y));
    }
    // Preselecting the first row lets OK work at once. The selection event passes the choice on to
    // the model.
    if (row == 0)
        m_pList->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                              wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

void CWxNewDocumentDlg::OnOk()
{
    // No value means the model refused and the window stays open. An empty string is a valid
    // answer, the blank set.
    const std::optional<std::string> path = m_Model.Accept();
    if (!path)
        return;
    m_Path = *path;
    // EndModal is allowed only inside a modal loop. Otherwise just the path is stored.
    if (IsModal())
        EndModal(wxID_OK);
}

void CWxNewDocumentDlg::PaintHeader(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const wxRect picture = m_pPicture->GetRect();
    const wxRect client = GetClientRect();
    // With the picture's right edge at 79 and the client's at 659, the band starts at 84 and is
    // 659 - 5 - 84 = 570 wide.
    wxRect band(picture.GetRight() + kBandInset, picture.GetTop(),
                client.GetRight() - kBandInset - (picture.GetRight() + kBandInset), picture.GetHeight());
    const wxRect inner = band.Deflate(1);
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    const wxColour from = Scaled(face, 5);
    const wxColour to = Scaled(face, 2);
    dc.SetPen(*wxTRANSPARENT_PEN);
    for (int i = 0; i < kHeaderStrips; ++i)
    {
        // Both edges are computed from the full width, so rounding leaves no gaps. At a width of
        // 570, strip 0 covers 0 to 5 and strip 1 covers 5 to 11.
        const int left = inner.GetLeft() + inner.GetWidth() * i / kHeaderStrips;
        const int right = inner.GetLeft() + inner.GetWidth() * (i + 1) / kHeaderStrips;
        // Runs linearly from a to just short of b: from 48 to 120, the last strip gets 48 + 72 *
        // 99 / 100 = 119.
        const auto channel = [i](int a, int b) { return static_cast<unsigned char>(a + (b - a) * i / kHeaderStrips); };
        dc.SetBrush(wxBrush(wxColour(channel(from.Red(), to.Red()), channel(from.Green(), to.Green()),
                                     channel(from.Blue(), to.Blue()))));
        dc.DrawRectangle(left, inner.GetTop(), right - left, inner.GetHeight());
    }
    dc.SetTextForeground(*wxWHITE);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetFont(wxFont(kTitlePoints, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false, "Arial"));
    dc.DrawText(kHeaderTitle, inner.GetLeft() + kTitleLeft, inner.GetTop() + kTitleTop);
    dc.SetFont(wxFont(kTextPoints, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Arial"));
    DrawWrapped(dc, kHeaderText, inner.GetLeft() + kTitleLeft, inner.GetTop() + kTextTop,
                inner.GetWidth() - 2 * kTitleLeft);
    // The hollow brush keeps the frame from covering the gradient and text already drawn.
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(wxColour(kFrameGrey, kFrameGrey, kFrameGrey)));
    dc.DrawRectangle(band);
}

std::optional<std::string> RunNewDocumentDialog(wxWindow* parent, const std::string& templatesRoot)
{
    CWxNewDocumentDlg dialog(parent, templatesRoot);
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return dialog.GetTemplatePath();
}

} // namespace editor
