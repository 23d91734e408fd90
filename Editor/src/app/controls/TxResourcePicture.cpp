/*
 * Looks up entries of the compiled-in resource table by type and number and decodes them into
 * pixels for the controls. Icons and cursors share one path that copies RGBA pixels into a
 * wxImage, while 24-bit bitmaps stay a TxPicture until ToImage or SplitStrip converts them. A
 * failed decode travels on as an empty picture or invalid image, so callers test the result.
 * Without the table's header the loaders still compile and return that empty value.
 */
#include "TxResourcePicture.h"

#include <cstring>

#include "TxIconPicture.h"

#if __has_include("TxResources_editor.h")
#include "TxResources_editor.h"
#define EDITOR_HAS_RESOURCES 1
#endif

namespace editor
{

TxPicture LoadResourcePicture(int id)
{
#ifdef EDITOR_HAS_RESOURCES
    const auto bytes = TxFindResource(g_txResources_editor, TX_RESOURCE_BITMAP, static_cast<std::uint32_t>(id));
    return DecodeDib24(bytes.data(), bytes.size());
#else
    (void)id;
    return TxPicture();
#endif
}

namespace
{
#ifdef EDITOR_HAS_RESOURCES
// The icon or cursor of that resource type and number as an image with its alpha; invalid when
// missing or not a 32-bit picture of its kind.
wxImage LoadIconImage(std::uint32_t type, int id, bool cursor)
{
    const auto bytes = TxFindResource(g_txResources_editor, type, static_cast<std::uint32_t>(id));
    const TxIconPicture icon = DecodeIcon32(bytes.data(), bytes.size());
    // Cursor data found under an icon request, or the reverse, counts as missing.
    if (icon.IsEmpty() || icon.cursor != cursor)
        return wxImage();
    // The false leaves the pixels uncleared, since the loop below writes each of them.
    wxImage image(icon.width, icon.height, false);
    image.InitAlpha();
    const std::size_t pixels = static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height);
    for (std::size_t i = 0; i < pixels; ++i)
    {
        // wxImage keeps colour and alpha in separate arrays: pixel 2 moves source bytes 8 to 10 to
        // colour bytes 6 to 8, and byte 11 to alpha byte 2.
        image.GetData()[i * 3] = icon.rgba[i * 4];
        image.GetData()[i * 3 + 1] = icon.rgba[i * 4 + 1];
        image.GetData()[i * 3 + 2] = icon.rgba[i * 4 + 2];
        image.GetAlpha()[i] = icon.rgba[i * 4 + 3];
    }
    if (cursor)
    {
        // wxCursor reads the hot spot from these options when it is built from the image, so they
        // are set before the conversion.
        image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, icon.hotX);
        image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, icon.hotY);
    }
    return image;
}
#endif
} // namespace

wxBitmap LoadResourceIcon(int id)
{
#ifdef EDITOR_HAS_RESOURCES
    constexpr std::uint32_t kIconType = 14;
    const wxImage image = LoadIconImage(kIconType, id, false);
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
#else
    (void)id;
    return wxBitmap();
#endif
}

wxCursor LoadResourceCursor(int id)
{
#ifdef EDITOR_HAS_RESOURCES
    constexpr std::uint32_t kCursorType = 12;
    const wxImage image = LoadIconImage(kCursorType, id, true);
    return image.IsOk() ? wxCursor(image) : wxCursor();
#else
    (void)id;
    return wxCursor();
#endif
}

wxImage ToImage(const TxPicture& picture)
{
    if (picture.IsEmpty())
        return wxImage();
    wxImage image(picture.width, picture.height, false);
    std::memcpy(image.GetData(), picture.rgb.data(), picture.rgb.size());
    return image;
}

std::vector<wxBitmap> SplitStrip(const TxPicture& picture, unsigned char maskRed, unsigned char maskGreen,
                                 unsigned char maskBlue)
{
    std::vector<wxBitmap> squares;
    const wxImage strip = ToImage(picture);
    if (!strip.IsOk())
        return squares;
    const int side = picture.height;
    // A strip 45 wide and 14 high gives squares at 0, 14 and 28; the last 3 columns are dropped.
    for (int left = 0; left + side <= picture.width; left += side)
    {
        wxImage square = strip.GetSubImage(wxRect(left, 0, side, side));
        square.SetMaskColour(maskRed, maskGreen, maskBlue);
        squares.emplace_back(square);
    }
    return squares;
}

} // namespace editor
