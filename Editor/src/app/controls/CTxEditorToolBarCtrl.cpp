/*
 * Mirrors a CTxToolbar on a wxToolBar through m_Model. CreateFromToolbar makes one toolkit id per
 * model entry, separators included, so m_WxIds and the entries share their indices, and every
 * lookup between ids and commands rests on that. A click goes from toolkit id to command, changes
 * the model, and ShowStates then copies the model's state back to the tools. Pictures come from an
 * entry's own pixels or from the program's resources, with one grey as the transparent colour.
 */
#include "CTxEditorToolBarCtrl.h"

#include <algorithm>
#include <cstring>

#include <wx/image.h>
#include <wx/stattext.h>

#include "CEditorToolTipWnd.h"
#include "TxButton.h"
#if __has_include("TxResources_editor.h")
#include "TxResources_editor.h"
// Defined only when the generated header is there; without it every resource picture becomes the
// plain grey one.
#define EDITOR_HAS_RESOURCES 1
#endif

namespace editor
{
namespace
{
// Used for all three channels: MakePicture turns pixels of exactly (192, 192, 192) transparent.
constexpr unsigned char kTransparentGrey = 192;
constexpr std::size_t kDibHeaderSize = 40;
constexpr int kDibDepth = 24;

struct FixedToolTip
{
    std::uint32_t command;
    const char* text;
};
constexpr FixedToolTip kFixedToolTips[] = {
    {kCmdSelectCursor, "Select Cursor"},          {kCmdMoveObjects, "Move objects"},
    {kCmdRotateObjects, "Rotate objects"},        {kCmdScaleObjects, "Scale objects"},
    {kCmdSmartSnapping, "Toggle Smart Snapping"}, {kCmdHelpManual, "Show the help manual"},
};

// Copies the bytes because the address need not be aligned for an integer; the value is taken in
// the machine's own byte order.
std::int32_t ReadInt32(const unsigned char* at)
{
    std::int32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

std::uint16_t ReadUInt16(const unsigned char* at)
{
    std::uint16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Pixels in blue, green, red order, rows top down.
wxImage ImageFromBgr(const std::vector<std::uint8_t>& pixels)
{
    wxImage image(kToolPictureSide, kToolPictureSide);
    unsigned char* rgb = image.GetData();
    // Stops at the shorter of the source and a full picture; pixels not supplied stay black, as
    // wxImage starts out. Source bytes 10, 20, 30 become red 30, green 20, blue 10.
    for (std::size_t i = 0; i + 2 < pixels.size() && i + 2 < kToolPictureBytes; i += 3)
    {
        rgb[i] = pixels[i + 2];
        rgb[i + 1] = pixels[i + 1];
        rgb[i + 2] = pixels[i];
    }
    return image;
}

// Filled wholly with the mask colour, so a tool without a usable picture ends up with a fully
// transparent one of the right size.
wxImage GreyPicture()
{
    wxImage image(kToolPictureSide, kToolPictureSide);
    image.SetRGB(wxRect(0, 0, kToolPictureSide, kToolPictureSide), kTransparentGrey, kTransparentGrey,
                 kTransparentGrey);
    return image;
}

// Falls back to the grey picture when the resource cannot be decoded, so the caller gets a valid
// image in each case.
wxImage ResourcePicture(int id)
{
#ifdef EDITOR_HAS_RESOURCES
    const auto bytes = TxFindResource(g_txResources_editor, TX_RESOURCE_BITMAP, static_cast<std::uint32_t>(id));
    const wxImage image = DecodeToolPicture(bytes.data(), bytes.size());
    if (image.IsOk())
        return image;
#else
    (void)id;
#endif
    return GreyPicture();
}
} // namespace

// Reads an uncompressed bitmap that starts at its info header, with no file header before it. Only
// 24-bit pictures of the exact tool size are taken, stored bottom up or top down; for others it
// returns an invalid image, which callers test with IsOk.
wxImage DecodeToolPicture(const unsigned char* bytes, std::size_t size)
{
    if (bytes == nullptr || size < kDibHeaderSize)
        return wxImage();
    const std::int32_t width = ReadInt32(bytes + 4), height = ReadInt32(bytes + 8);
    // The header's first field is its own length, and with 24 bits per pixel the pixels follow it
    // directly.
    const std::size_t offset = ReadInt32(bytes);
    if (width != kToolPictureSide || (height != kToolPictureSide && height != -kToolPictureSide) ||
        ReadUInt16(bytes + 14) != kDibDepth || offset < kDibHeaderSize)
        return wxImage();
    // Stored rows are padded to a multiple of four bytes: 15 pixels would need 45 bytes and take
    // up 48.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    if (size < offset + stride * kToolPictureSide)
        return wxImage();
    std::vector<std::uint8_t> pixels(kToolPictureBytes);
    for (int row = 0; row < kToolPictureSide; ++row)
    {
        const int stored = height > 0 ? kToolPictureSide - 1 - row : row; // positive heights are bottom up
        // Copies the pixels without the row padding, because ImageFromBgr expects packed rows.
        std::memcpy(&pixels[static_cast<std::size_t>(row) * kToolPictureSide * 3],
                    bytes + offset + static_cast<std::size_t>(stored) * stride, kToolPictureSide * 3);
    }
    return ImageFromBgr(pixels);
}

CTxEditorToolBarCtrl::CTxEditorToolBarCtrl(wxWindow* parent, wxWindowID id)
    : wxToolBar(parent, id, wxDefaultPosition, wxDefaultSize, wxTB_FLAT | wxTB_HORIZONTAL)
{
    SetToolBitmapSize(wxSize(kToolPictureSide, kToolPictureSide));
    Bind(wxEVT_TOOL, &CTxEditorToolBarCtrl::OnToolClicked, this);
    Bind(wxEVT_TOOL_ENTER, &CTxEditorToolBarCtrl::OnToolEnter, this);
}

// Gives back the ids that NewControlId reserved for tools. A separator's id belongs to its static
// text window, which releases it itself.
CTxEditorToolBarCtrl::~CTxEditorToolBarCtrl()
{
    const auto& entries = m_Model.GetEntries();
    for (std::size_t i = 0; i < m_WxIds.size() && i < entries.size(); ++i)
        if (entries[i].style != EToolbarEntryStyle::Separator)
            wxWindow::UnreserveControlId(m_WxIds[i]);
}

// Returns an empty string, not null, for a command outside the table; OnToolEnter shows no tooltip
// for such a tool.
const char* CTxEditorToolBarCtrl::GetFixedToolTip(std::uint32_t command)
{
    for (const FixedToolTip& tip : kFixedToolTips)
        if (tip.command == command)
            return tip.text;
    return "";
}

wxBitmap CTxEditorToolBarCtrl::MakePicture(const TxToolbarPicture& picture) const
{
    wxImage image = picture.pixels.empty() ? ResourcePicture(picture.resourceId) : ImageFromBgr(picture.pixels);
    image.SetMaskColour(kTransparentGrey, kTransparentGrey, kTransparentGrey);
    return wxBitmap(image);
}

// Fills the model first, then adds one toolbar item per entry. The ids are appended and never
// cleared here, so the shared indices hold for one call per control. Returns whether the toolkit
// could lay the bar out.
bool CTxEditorToolBarCtrl::CreateFromToolbar(CTxToolbar* core,
                                             const CTxEditorToolBarModel::CommandSource& nextCommandId,
                                             CTxEditorModule* module)
{
    m_Model.CreateFromToolbar(core, nextCommandId, module);
    const auto& entries = m_Model.GetEntries();
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const TxToolbarEntry& entry = entries[i];
        // The toolkit gets an id of its own because an entry's command may lie outside the range
        // it accepts.
        const int id = wxWindow::NewControlId();
        m_WxIds.push_back(id);
        if (entry.style == EToolbarEntryStyle::Separator)
        {
            // A separator of the entry's width; it keeps the entry's command id.
            AddControl(
                new wxStaticText(this, id, wxEmptyString, wxDefaultPosition, wxSize(entry.width, kToolPictureSide)));
            continue;
        }
        const wxBitmap bitmap = MakePicture(m_Model.GetPictures()[static_cast<std::size_t>(entry.picture)]);
        const wxItemKind kind = entry.style == EToolbarEntryStyle::Check ? wxITEM_CHECK : wxITEM_NORMAL;
        // A button's own tooltip wins; commands without a button object take the fixed text.
        const CTxButton* tool = m_Model.GetButtonByCommand(entry.command);
        const wxString tip = tool != nullptr ? wxString::FromUTF8(tool->GetToolTip().GetString())
                                             : wxString::FromUTF8(GetFixedToolTip(entry.command));
        AddTool(id, wxEmptyString, bitmap, tip, kind);
    }
    const bool laidOut = Realize();
    ShowStates();
    return laidOut;
}

// Gives wxID_NONE for a command the model does not know, and also before the tools have been made.
int CTxEditorToolBarCtrl::GetWxId(std::uint32_t command) const
{
    const int index = m_Model.CommandToIndex(command);
    return index < 0 || static_cast<std::size_t>(index) >= m_WxIds.size() ? wxID_NONE
                                                                          : m_WxIds[static_cast<std::size_t>(index)];
}

// Must run after any change to the model's checked or enabled flags. ToggleTool sends no click
// event, so calling this from OnToolClicked does not loop.
void CTxEditorToolBarCtrl::ShowStates()
{
    const auto& entries = m_Model.GetEntries();
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const TxToolbarEntry& entry = entries[i];
        if (entry.style == EToolbarEntryStyle::Separator)
            continue;
        const int id = m_WxIds[i];
        ToggleTool(id, entry.checked);
        EnableTool(id, entry.enabled);
    }
}

void CTxEditorToolBarCtrl::OnToolClicked(wxCommandEvent& event)
{
    const auto at = std::find(m_WxIds.begin(), m_WxIds.end(), event.GetId());
    // An id that is not one of ours is passed on untouched.
    if (at == m_WxIds.end())
        return event.Skip();
    const std::uint32_t command = m_Model.GetEntries()[static_cast<std::size_t>(at - m_WxIds.begin())].command;
    m_Model.PressCheckButton(command);
    // The toolkit has already flipped a clicked check tool by itself; this puts the model's answer
    // in its place, for that tool and the others.
    ShowStates();
    // The frame hears the entry's own command (which may lie beyond the toolkit's id range).
    event.SetInt(static_cast<int>(command));
    event.Skip(); // the frame selects the tool or runs the mode command
}

} // namespace editor

namespace editor
{
// Runs when the cursor enters a tool, and with wxID_ANY when it leaves the tools. Without a
// tooltip window it does nothing beyond passing the event on.
void CTxEditorToolBarCtrl::OnToolEnter(wxCommandEvent& event)
{
    event.Skip();
    if (m_pToolTip == nullptr)
        return;
    const wxToolBarToolBase* tool = event.GetInt() != wxID_ANY ? FindById(event.GetInt()) : nullptr;
    const std::string text = tool != nullptr ? std::string(tool->GetShortHelp().utf8_str()) : std::string();
    if (text.empty())
    {
        // Null stands for no control, so the tooltip of the tool just left goes away.
        m_pToolTip->TrackControlUnderCursor(nullptr);
        return;
    }
    // Below the cursor, as a tooltip sits.
    constexpr int kBelowCursor = 20;
    // The tool's address serves only as its identity: a tooltip that belongs to another tool is
    // hidden before the new one is placed.
    m_pToolTip->TrackControlUnderCursor(tool);
    m_pToolTip->ShowFor(tool, text, wxGetMousePosition() + wxPoint(0, kBelowCursor));
}

} // namespace editor
