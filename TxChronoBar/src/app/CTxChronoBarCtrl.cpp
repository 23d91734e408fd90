/*
 * Paints the time bar and turns mouse input into time-warp events. Draw takes its rectangles from
 * LayoutChronoBar and keeps the measured end-text widths, which TimeAtColumn needs to turn a pixel
 * column into a time, so the mouse mapping follows the last drawing. The mouse handlers pass that
 * time to m_drag, which calls back into the OnTimewarp methods; Fire sends each as a synchronous
 * event, so a veto or changed time is known on return. Property changes reach the screen through
 * the redraw handler set in the constructor. The about box is separate and rebuilds its picture
 * from a bitmap resource.
 */
#include "CTxChronoBarCtrl.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/settings.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <cstdint>
#include <vector>

#include "ChronoBarGeometry.h"
#include "TxResources_txchronobar.h"

wxDEFINE_EVENT(TXEVT_TIMEWARP_STARTING, CTxTimewarpEvent);
wxDEFINE_EVENT(TXEVT_TIMEWARP_CHANGING, CTxTimewarpEvent);
wxDEFINE_EVENT(TXEVT_TIMEWARP_FINISHING, CTxTimewarpEvent);
wxDEFINE_EVENT(TXEVT_TIMEWARP_FINISHED, CTxTimewarpEvent);

using namespace chronobar;

namespace
{

// The end texts' face and size; fontconfig picks the nearest face the machine has.
constexpr int kTextPointSize = 8;
const char* const kTextFace = "Arial";
// The size the editor gives the bar on its toolbar.
const wxSize kBestSize(230, 30);

// Red sits in the lowest byte and blue in the third: 0xFF8000 gives red 0, green 128, blue 255.
wxColour ToColour(TxColorRef color)
{
    return wxColour(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

wxRect ToWx(const CTxRect& rect)
{
    return wxRect(rect.left, rect.top, rect.Width(), rect.Height());
}

// The transparent pen keeps an outline from being added, so exactly Width() by Height() pixels are
// covered. Empty rectangles are dropped here, which lets callers pass zero-length bars and
// collapsed frames unchecked.
void FillRect(wxDC& dc, const CTxRect& rect, const wxColour& colour)
{
    if (rect.IsEmpty())
        return;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour));
    dc.DrawRectangle(ToWx(rect));
}

// Black along the top and left edges, the window colour along the bottom and right ones; each
// edge one pixel, drawn as fills so no line is smoothed across two pixels.
void DrawFrame(wxDC& dc, const CTxRect& r, const wxColour& bottomRight)
{
    if (r.IsEmpty())
        return;
    // The black edges stop one pixel short, leaving the top-right and bottom-left corners to the
    // other colour. For a frame from 2 to 228 the top edge covers columns 2 to 226 and the right
    // edge owns column 227.
    FillRect(dc, {r.left, r.top, r.right - 1, r.top + 1}, *wxBLACK);
    FillRect(dc, {r.left, r.top, r.left + 1, r.bottom - 1}, *wxBLACK);
    FillRect(dc, {r.right - 1, r.top, r.right, r.bottom}, bottomRight);
    FillRect(dc, {r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
}

// A black line across the bar with a white triangle pointing at it from above and from below.
void DrawBookmark(wxDC& dc, int x, const CTxRect& area)
{
    // The line runs only between the two triangle tips. In an area from 0 to 30 it fills rows 3 to
    // 26, and the upper triangle spans x - 2 to x + 2 at row 0 and points at row 3.
    FillRect(dc, {x, area.top + kBookmarkTipDepth, x + 1, area.bottom - kBookmarkTipDepth}, *wxBLACK);
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    const wxPoint top[] = {
        {x - kBookmarkHalfWidth, area.top}, {x, area.top + kBookmarkTipDepth}, {x + kBookmarkHalfWidth, area.top}};
    const wxPoint bottom[] = {{x - kBookmarkHalfWidth, area.bottom},
                              {x, area.bottom - kBookmarkTipDepth},
                              {x + kBookmarkHalfWidth, area.bottom}};
    dc.DrawPolygon(3, top);
    dc.DrawPolygon(3, bottom);
}

} // namespace

CTxChronoBarCtrl::CTxChronoBarCtrl(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size)
    : m_font(wxFontInfo(kTextPointSize).FaceName(kTextFace))
{
    // Leaves the whole background to OnPaint, so nothing is erased on screen before the finished
    // bitmap is copied over.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The layout depends on the full client size, so a resize must invalidate everything and not
    // just the newly exposed strip.
    wxControl::Create(parent, id, position, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE, wxDefaultValidator,
                      "Chronobar");
    // Installed after Create because Refresh needs an existing window. Refresh only marks the area
    // invalid, so several setters in a row can share one paint. The captured pointer stays valid
    // because the handler is kept in this object's own base.
    SetRedrawHandler([this] { Refresh(false); });
    Bind(wxEVT_PAINT, &CTxChronoBarCtrl::OnPaint, this);
    Bind(wxEVT_SIZE, &CTxChronoBarCtrl::OnSize, this);
    Bind(wxEVT_MOTION, &CTxChronoBarCtrl::OnMouseMove, this);
    Bind(wxEVT_LEFT_DOWN, &CTxChronoBarCtrl::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CTxChronoBarCtrl::OnLeftUp, this);
}

wxSize CTxChronoBarCtrl::DoGetBestSize() const
{
    return kBestSize;
}

float CTxChronoBarCtrl::GetTimeAtCursor() const
{
    return TimeAtColumn(ScreenToClient(wxGetMousePosition()).x);
}

// The two widths are 0 until the first Draw; after that they are those of the latest one, whether
// it came from a paint or from DrawToBitmap.
float CTxChronoBarCtrl::TimeAtColumn(int x) const
{
    wxSize size = GetClientSize();
    return TimeAtCursor(*this, {0, 0, size.x, size.y}, x, m_minTextWidth, m_maxTextWidth);
}

wxBitmap CTxChronoBarCtrl::DrawToBitmap()
{
    wxSize size = GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return wxNullBitmap;
    wxBitmap bitmap(size, 24);
    {
        // The inner scope destroys the memory DC first, which releases the bitmap before it is
        // handed out; a bitmap still selected into a DC must not be used elsewhere.
        wxMemoryDC dc(bitmap);
        Draw(dc, size);
    }
    return bitmap;
}

void CTxChronoBarCtrl::OnPaint(wxPaintEvent&)
{
    // Must be constructed even when there is nothing to draw, since it is what marks the damaged
    // region as handled.
    wxPaintDC dc(this);
    wxSize size = GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return;
    // Created on the first paint after a resize and then reused; OnSize drops it, which keeps its
    // size equal to the client area.
    if (!m_offscreen.IsOk())
        m_offscreen.Create(size, 24);
    wxMemoryDC memory(m_offscreen);
    Draw(memory, size);
    dc.Blit(0, 0, size.x, size.y, &memory, 0, 0);
}

void CTxChronoBarCtrl::OnSize(wxSizeEvent& event)
{
    m_offscreen = wxNullBitmap;
    event.Skip();
}

// Paints back to front: background, end texts, frame and face, bars, bookmarks. The order matters
// because each step may cover the ones before it.
void CTxChronoBarCtrl::Draw(wxDC& dc, const wxSize& size)
{
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    // The font has to be selected before the layout, because the measuring callback asks this same
    // DC for text extents.
    dc.SetFont(m_font);
    CTxChronoBarLayout layout = LayoutChronoBar(*this, {0, 0, size.x, size.y}, [&dc](const std::string& text) {
        return dc.GetTextExtent(wxString::FromUTF8(text)).x;
    });
    m_minTextWidth = layout.texts.minWidth;
    m_maxTextWidth = layout.texts.maxWidth;

    FillRect(dc, layout.bounds, face);
    if (layout.texts.drawn)
    {
        dc.SetTextForeground(*wxBLACK);
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        dc.DrawLabel(wxString::FromUTF8(layout.texts.minText), ToWx(layout.texts.minRect), wxALIGN_CENTRE);
        dc.DrawLabel(wxString::FromUTF8(layout.texts.maxText), ToWx(layout.texts.maxRect), wxALIGN_CENTRE);
    }
    DrawFrame(dc, layout.frame, window);
    FillRect(dc, layout.face, face);
    FillRect(dc, layout.barArea, face);
    // Bars past the control's edge are cut to it here; the geometry keeps their full reach.
    const CTxRect& b = layout.bounds;
    for (const CTxBarFill& bar : layout.bars)
    {
        // With a bar area from 5 to 225, Min 0 and a value of twice Max, the layout gives a right
        // edge of 445, and a control 230 pixels wide cuts it to 230.
        CTxRect clipped = bar.rect;
        clipped.right = std::min(clipped.right, b.right);
        FillRect(dc, clipped, ToColour(bar.color));
    }
    for (int x : layout.bookmarkXs)
    {
        // A mark just outside the control can still show part of its triangles, which reach
        // kBookmarkHalfWidth to each side. Anything farther out is skipped, so extreme coordinates
        // never reach the DC.
        if (x >= b.left - kBookmarkHalfWidth && x <= b.right + kBookmarkHalfWidth)
            DrawBookmark(dc, x, layout.bookmarkArea);
    }
}

void CTxChronoBarCtrl::ShowDragCursor()
{
    // m_shownCursor mirrors the last cursor set, so SetCursor runs only on a change and not on
    // every mouse move. The null cursor gives the window its default one back.
    if (m_drag.GetCursor() == m_shownCursor)
        return;
    m_shownCursor = m_drag.GetCursor();
    SetCursor(m_shownCursor == TxChronoCursor::Timewarp ? wxCursor(wxCURSOR_SIZEWE) : wxNullCursor);
}

void CTxChronoBarCtrl::OnMouseMove(wxMouseEvent& event)
{
    // The drag decides the cursor, so it must see the move before ShowDragCursor reads the result.
    m_drag.MouseMove(*this, TimeAtColumn(event.GetX()), *this);
    ShowDragCursor();
    event.Skip();
}

void CTxChronoBarCtrl::OnLeftDown(wxMouseEvent& event)
{
    m_drag.ButtonDown(*this, TimeAtColumn(event.GetX()), *this);
    // Skipping lets the default handling of the press go on, such as taking the focus.
    event.Skip();
}

void CTxChronoBarCtrl::OnLeftUp(wxMouseEvent& event)
{
    m_drag.ButtonUp(TimeAtColumn(event.GetX()), *this);
    event.Skip();
}

bool CTxChronoBarCtrl::Fire(CTxTimewarpEvent& event)
{
    event.SetEventObject(this);
    // Handlers have finished when this returns, so the event already holds their decision. With no
    // handler it stays allowed, and the drag proceeds.
    GetEventHandler()->ProcessEvent(event);
    return event.IsAllowed();
}

bool CTxChronoBarCtrl::OnTimewarpStarting(float t)
{
    CTxTimewarpEvent event(TXEVT_TIMEWARP_STARTING, GetId(), t);
    return Fire(event);
}

void CTxChronoBarCtrl::OnTimewarpChanging(float t)
{
    CTxTimewarpEvent event(TXEVT_TIMEWARP_CHANGING, GetId(), t);
    // The result is dropped: a veto has no effect on Changing.
    Fire(event);
}

bool CTxChronoBarCtrl::OnTimewarpFinishing(float& t)
{
    CTxTimewarpEvent event(TXEVT_TIMEWARP_FINISHING, GetId(), t);
    bool commit = Fire(event);
    // The event carries its own copy of the time, so a handler's SetTime has to be copied back for
    // OnTimewarpFinished to receive it. After a veto the drag no longer uses it.
    t = event.GetTime();
    return commit;
}

void CTxChronoBarCtrl::OnTimewarpFinished(float t)
{
    CTxTimewarpEvent event(TXEVT_TIMEWARP_FINISHED, GetId(), t);
    Fire(event);
}

namespace
{

// The control's picture: the toolbox bitmap the content build makes (a DIB without its file
// header).
constexpr std::uint32_t kControlPicture = 1;
constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kBitFields = 3; // compression with three colour masks after the header
// The about box's margin between its parts, in pixels.
constexpr int kAboutMargin = 10;

// Reads a little-endian number of up to four bytes, highest byte first, independent of the
// machine's byte order and alignment. The bytes 18 00 (hex) with count 2 give 24.
std::uint32_t Le(const unsigned char* bytes, int count)
{
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

// The picture as a bitmap (the file header put back in front), or an invalid one when the
// resource is missing or not a picture.
wxBitmap ControlPicture()
{
    const auto dib = TxFindResource(g_txResources_txchronobar, TX_RESOURCE_BITMAP, kControlPicture);
    // Guards the header reads below, the farthest of which ends at byte 35.
    if (dib.size() < kInfoHeaderBytes)
        return wxNullBitmap;
    const std::uint32_t headerSize = Le(dib.data(), 4);
    const std::uint32_t bitCount = Le(dib.data() + 14, 2);
    const std::uint32_t compression = Le(dib.data() + 16, 4);
    const std::uint32_t coloursUsed = Le(dib.data() + 32, 4);
    // Palette entries take four bytes. Up to 8 bits per pixel, a colour count of 0 means a full
    // table, so 8 bits give 256 entries or 1024 bytes. The arithmetic is 64-bit so that a huge
    // count cannot wrap past the size check.
    const std::uint64_t palette =
        bitCount <= 8 ? (coloursUsed != 0 ? coloursUsed : (1u << bitCount)) * 4ull : coloursUsed * 4ull;
    // Only the 40-byte header is followed by separate masks, three of four bytes each; longer
    // headers contain them.
    const std::uint64_t masks = headerSize == kInfoHeaderBytes && compression == kBitFields ? 12 : 0;
    // Offset of the pixels from the start of the file: 14 + 40 + 1024 = 1078 for an 8-bit picture
    // with a full palette.
    const std::uint64_t pixels = kFileHeaderBytes + headerSize + palette + masks;
    if (headerSize < kInfoHeaderBytes || pixels > kFileHeaderBytes + dib.size())
        return wxNullBitmap;
    std::vector<unsigned char> file(kFileHeaderBytes, 0);
    file[0] = 'B';
    file[1] = 'M';
    const std::uint32_t total = static_cast<std::uint32_t>(kFileHeaderBytes + dib.size());
    for (int i = 0; i < 4; ++i)
    {
        // The file header wants both numbers little-endian, the total size at byte 2 and the pixel
        // offset at byte 10. The reserved bytes between them stay zero.
        file[2 + i] = static_cast<unsigned char>(total >> (8 * i));
        file[10 + i] = static_cast<unsigned char>(static_cast<std::uint32_t>(pixels) >> (8 * i));
    }
    file.insert(file.end(), dib.begin(), dib.end());
    // The stream reads straight from the vector, which must therefore outlive the load.
    wxMemoryInputStream stream(file.data(), file.size());
    wxImage image;
    if (!image.LoadFile(stream, wxBITMAP_TYPE_BMP))
        return wxNullBitmap;
    return wxBitmap(image);
}

} // namespace

wxDialog* CTxChronoBarCtrl::MakeAboutBox()
{
    auto* dialog = new wxDialog(this, wxID_ANY, "About TxChronoBar Control");
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    const wxBitmap picture = ControlPicture();
    // Without a usable picture the box is still built, with the text alone.
    if (picture.IsOk())
        row->Add(new wxStaticBitmap(dialog, wxID_ANY, picture), 0, wxALL, kAboutMargin);
    row->Add(new wxStaticText(dialog, wxID_ANY, "TxChronoBar Control, Version 1.0"), 1, wxALL | wxALIGN_CENTER_VERTICAL,
             kAboutMargin);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(row, 1, wxEXPAND);
    // The wxID_OK identifier is enough to close the modal dialog; no handler is bound.
    column->Add(new wxButton(dialog, wxID_OK, "OK"), 0, wxALL | wxALIGN_RIGHT, kAboutMargin);
    // The dialog takes ownership of the outer sizer, which already owns the row.
    dialog->SetSizerAndFit(column);
    return dialog;
}

void CTxChronoBarCtrl::AboutBox()
{
    wxDialog* dialog = MakeAboutBox();
    dialog->ShowModal();
    dialog->Destroy();
}
