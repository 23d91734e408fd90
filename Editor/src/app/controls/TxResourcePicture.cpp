#include "TxResourcePicture.h"

#include <cstring>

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
    for (int left = 0; left + side <= picture.width; left += side)
    {
        wxImage square = strip.GetSubImage(wxRect(left, 0, side, side));
        square.SetMaskColour(maskRed, maskGreen, maskBlue);
        squares.emplace_back(square);
    }
    return squares;
}

} // namespace editor
