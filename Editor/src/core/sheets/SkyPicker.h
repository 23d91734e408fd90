// The "Add Sky" picker's buttons, left to right: each button's control id, its picture (a bitmap
// of the editor's resource table, shown at 64 by 64 pixels) and the choice a click returns. The
// choice names the sky material (kSkyMaterials of edit/EditContent.h, choice 1 first). A click
// ends the picker with its choice; Cancel, Escape or the close box end it with none, and the
// caller then creates no sky.
#pragma once

#include <cstdint>
#include <iterator>

namespace editor
{

struct SkyButton
{
    std::uint32_t controlId;
    int bitmapId;
    int choice;
};

inline constexpr SkyButton kSkyButtons[] = {
    {1296, 511, 1}, {1099, 513, 3}, {1100, 514, 4}, {1101, 515, 5}, {1098, 512, 2},
};
inline constexpr std::size_t kSkyButtonCount = std::size(kSkyButtons);
// The pictures' side in pixels.
constexpr int kSkyPictureSide = 64;
constexpr const char* kSkyPickerCaption = "Add Sky";
constexpr const char* kSkyPickerPrompt = "Please choose the layout of the sky by clicking on one of the options below";

} // namespace editor
