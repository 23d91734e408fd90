/*
 * Builds the default toolbars from a static table and takes toolbars down again. Each table slot
 * holds either a factory with a picture id or a gap width; loading walks the table, makes the
 * buttons, gives them their pictures and hands the filled toolbars to the editor. A picture
 * travels from resource bytes to a registered bitmap, then to a material set on the button. A
 * picture that cannot be loaded does not stop its button from being added.
 */
#include "StockbarsEntry.h"

#include <cstring>

#include "ChainTools.h"
#include "CommandButtons.h"
#include "CxImage.h"
#include "DominoTools.h"
#include "GeneratorTools.h"
#include "ParrotTools.h"
#include "PictureTools.h"
#include "ShapeTools.h"
#include "TrackTools.h"
#include "TxButton.h"
#include "TxEditorModule.h"
#include "TxMaterial.h"
#include "TxResources_stockbars.h"
#include "TxResourceTable.h"
#include "TxStream.h"
#include "WidgetTools.h"

namespace stockbars
{
namespace
{

constexpr std::uint32_t kPictureSide = 32;
constexpr std::uint32_t kPictureDepth = 24;
constexpr std::size_t kDibHeaderSize = 40;
// 32 pixels of 3 bytes make 96, already a multiple of four, so bitmap rows carry no padding.
constexpr std::size_t kPictureRowBytes = kPictureSide * 3;
constexpr std::uint32_t kBitmapHandleBytes = 4;
// Passed as the position to the Add calls, so toolbars, buttons and gaps keep the order of the
// table.
constexpr int kAppend = -1;

// Joins four bytes, lowest first, whatever the alignment of p. The shifts are done unsigned so
// that the top byte can reach the sign bit: E0 FF FF FF reads as -32, the height of a picture
// stored top row first.
std::int32_t ReadInt32(const unsigned char* p)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                     static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

// The picture registered with the image library (the stand-in of a loaded bitmap handle), or 0
// when the bytes are not a 32 x 32, 24-bit picture without a palette.
ZELHBITMAP RegisterPicture(const unsigned char* bytes, std::size_t size)
{
    // The least size is 40 + 96 * 32 = 3112 bytes. Testing it first keeps the header reads below,
    // and the pixel read after them, inside the buffer.
    if (bytes == nullptr || size < kDibHeaderSize + kPictureRowBytes * kPictureSide)
        return 0;
    const std::int32_t headerSize = ReadInt32(bytes);
    const std::int32_t width = ReadInt32(bytes + 4);
    const std::int32_t height = ReadInt32(bytes + 8);
    const unsigned depth = static_cast<unsigned>(bytes[14]) | static_cast<unsigned>(bytes[15]) << 8;
    if (headerSize != static_cast<std::int32_t>(kDibHeaderSize) || width != static_cast<std::int32_t>(kPictureSide) ||
        (height != static_cast<std::int32_t>(kPictureSide) && height != -static_cast<std::int32_t>(kPictureSide)) ||
        depth != kPictureDepth)
        return 0;
    CxImage image;
    // A negative height stores the top row first.
    if (!image.CreateFromArray(bytes + kDibHeaderSize, kPictureSide, kPictureSide, kPictureDepth,
                               static_cast<std::uint32_t>(kPictureRowBytes), height < 0))
        return 0;
    // The handle outlives the local image, so the caller has to give it back with
    // CxImage::DeleteBitmap.
    return image.MakeBitmap();
}

// Gives each tool class a plain function of one common type, so the table can store constructors
// as pointers.
template <class Tool>
CTxButton* Make()
{
    return new Tool();
}

// Needed beside Make because this constructor is given an argument.
CTxButton* MakeParrot()
{
    return new CAddParrot(kToolbarParrotName);
}

ToolbarSlot Tool(CTxButton* (*make)(), std::uint32_t picture)
{
    return ToolbarSlot{make, picture, 0};
}

// The null factory is what marks a slot as a gap; LoadDefaultToolbars tests it before using the
// picture id.
ToolbarSlot Gap(std::int32_t width)
{
    return ToolbarSlot{nullptr, 0, width};
}

} // namespace

// The table is built once, on the first call, and holds factories rather than buttons, so every
// load creates fresh ones. "Dominoes" appears twice because its contents depend on the UI: five
// tools for level editing, three for template editing. Toolbars that are the same in both combine
// the two flags instead.
const std::vector<ToolbarLayout>& DefaultToolbars()
{
    static const std::vector<ToolbarLayout> toolbars = {
        {"Library",
         TXUI_TEMPLATE_EDITING,
         {Tool(Make<CNewMachineTemplate>, 162), Tool(Make<CRenameMachineTemplate>, 205)}},
        {"Dominoes",
         TXUI_LEVEL_EDITING,
         {Tool(Make<CSingleDomino>, 123), Tool(Make<CDominoRow>, 124), Tool(Make<CCurvedDominoRow>, 126),
          Tool(Make<CToppleConnect>, 108), Tool(Make<CDominoPicture>, 229)}},
        {"Dominoes",
         TXUI_TEMPLATE_EDITING,
         {Tool(Make<CSingleDomino>, 123), Tool(Make<CDominoRow>, 124), Tool(Make<CCurvedDominoRow>, 126)}},
        {"Shapes",
         TXUI_LEVEL_EDITING | TXUI_TEMPLATE_EDITING,
         {Gap(kShapesGapWidth), Tool(Make<CPrimAddBox>, 116), Tool(Make<CPrimAddChamferBox>, 156),
          Tool(Make<CPrimAddSphere>, 146), Tool(Make<CPrimAddCylinder>, 154), Tool(Make<CPrimAddIncline>, 170),
          Tool(Make<CPrimAddStairs>, 121), Tool(Make<CPrimAddPipe>, 213)}},
        {"Widgets",
         TXUI_LEVEL_EDITING | TXUI_TEMPLATE_EDITING,
         {Tool(Make<CAddLaser>, 203), Tool(Make<CAddPulleyCtrlPt>, 221), Tool(Make<CAddWireCtrlPt>, 220),
          Tool(Make<CAddGear>, 222), Tool(Make<CAddGearSocket>, 223), Tool(Make<CAddPointLight>, 219),
          Tool(Make<CAddParticleEmitter>, 216), Tool(Make<CAddTrigger>, 230)}},
        {"Tracks",
         TXUI_LEVEL_EDITING | TXUI_TEMPLATE_EDITING,
         {Tool(Make<CTrackFlat>, 209), Tool(Make<CTrackStraight>, 206), Tool(Make<CTrackStart>, 207),
          Tool(Make<CTrackCurve>, 208)}},
        {"Cameras",
         TXUI_LEVEL_EDITING,
         {Tool(Make<CAddCheckpoint>, 125), Tool(Make<CAddOverheadCam>, 197), Tool(Make<CAddHint>, 215),
          Tool(Make<CThumbPoint>, 204), Tool(Make<CAddFlyByPoint>, 224), Tool(Make<CTestFlyBy>, 225),
          Tool(Make<CAddChasePoint>, 226), Tool(Make<CTestChase>, 227)}},
        {"Parrots",
         TXUI_LEVEL_EDITING,
         {Tool(Make<CAddParrotPerch>, 238), Tool(Make<CAddParrotHop>, 239), Tool(MakeParrot, 232)}},
        {"Test",
         TXUI_LEVEL_EDITING,
         {Tool(Make<CTestStop>, 135), Tool(Make<CTestPlay>, 133), Gap(kTestGapWidth), Tool(Make<CTestPause>, 200),
          Tool(Make<CTestPlayInGame>, 217)}},
    };
    return toolbars;
}

// Returns the button it was given in every case, so the call can be nested inside AddButton. On
// any failure the button is left without a new image.
CTxButton* LoadButtonImage(CTxButton* button, std::uint32_t id, const TxResourceTable* table)
{
    if (button == nullptr || table == nullptr)
        return button;
    CTxVideoModule* video = button->GetVideoModule();
    if (video == nullptr)
        return button;
    // A missing resource needs no test here: its size of zero makes RegisterPicture return 0.
    const auto bytes = TxFindResource(*table, TX_RESOURCE_BITMAP, id);
    const ZELHBITMAP bitmap = RegisterPicture(bytes.data(), bytes.size());
    if (bitmap == 0)
        return button;
    unsigned char handle[kBitmapHandleBytes];
    // The loader is given the bitmap's handle, not its pixels, written lowest byte first: handle
    // 0x0102 becomes 02 01 00 00.
    for (std::uint32_t i = 0; i < kBitmapHandleBytes; ++i)
        handle[i] = static_cast<unsigned char>(bitmap >> (8 * i));
    auto* stream = new CTxMemoryStream(handle, kBitmapHandleBytes, 0);
    void* material =
        video->gfxLoadMaterial(stream, kBitmapHandleBytes, nullptr, TXMATERIAL_BITMAP, 0, nullptr, nullptr);
    if (material != nullptr)
    {
        auto* image = new CTxMaterial(static_cast<CZelVMaterial*>(material));
        button->LoadImageA(image);
        // Gives back the reference from new once the button has been handed the image.
        image->Release();
        video->gfxFreeMaterial(material);
    }
    // The stream reads from the local handle array, so it is released before the function returns;
    // the bitmap must stay registered until the material has been loaded from it.
    stream->Release();
    CxImage::DeleteBitmap(bitmap);
    return button;
}

// A null table selects the built-in resources. The result is 0 in every case, including a null
// editor, so it tells the caller nothing about success.
int LoadDefaultToolbars(CTxEditorModule* editor, const TxResourceTable* table)
{
    if (editor == nullptr)
        return 0;
    if (table == nullptr)
        table = &g_txResources_stockbars;
    for (const ToolbarLayout& layout : DefaultToolbars())
    {
        auto* toolbar = new CTxToolbar(layout.name, layout.supportedUIs);
        for (const ToolbarSlot& slot : layout.slots)
        {
            if (slot.make == nullptr)
                toolbar->AddEmptySpace(slot.gapWidth, kAppend);
            else
                toolbar->AddButton(LoadButtonImage(slot.make(), slot.picture, table), kAppend);
        }
        // The editor receives the toolbar only after all its slots are filled.
        editor->AddToolbar(toolbar, kAppend);
    }
    return 0;
}

// Removes every toolbar the editor holds, not just those made by LoadDefaultToolbars.
int UnloadDefaultToolbars(CTxEditorModule* editor)
{
    if (editor == nullptr || editor->GetToolbarCount() == 0)
        return 0;
    do
    {
        // Taking index 0 each time works because the remaining toolbars move down; the buttons
        // below are emptied the same way.
        CTxToolbar* toolbar = editor->RemoveToolbar(0);
        // Leaving on null prevents an endless loop should the count stay above zero while nothing
        // is handed back.
        if (toolbar == nullptr)
            break;
        while (toolbar->GetButtonCount() != 0)
        {
            CTxButton* button = toolbar->RemoveButton(0);
            if (button == nullptr)
                break;
            button->Release();
        }
        toolbar->Release();
    } while (editor->GetToolbarCount() != 0);
    return 0;
}

} // namespace stockbars
