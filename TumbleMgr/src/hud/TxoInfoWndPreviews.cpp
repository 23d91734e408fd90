// The information windows that draw 3D previews: the learned puzzle objects and the objective's
// view.
#include <cmath>
#include <cstring>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxCamera.h"
#include "TxMachine.h"
#include "TxMatrix.h"
#include "TxPlayerProfile.h"
#include "TxRecords.h"
#include "TxResources.h"
#include "TxWorldObject.h"
#include "TxgBase.h"
#include "TxoInfoWnd.h"
#include "zelGameEngine.h"
#include "zelGameModule.h"
#include "zelPlayer.h"
#include "zelVContext.h"
#include "zelVMaterial.h"

namespace
{
constexpr int kTextureFlags = 4;
constexpr int kTemplateRenderFlags = 307;
// The puzzle objects' columns.
constexpr float kColumnsX = -0.77f;
constexpr float kColumnsY = 0.43f;
constexpr float kColumnWidth = 0.27f;
// Item 0's box spans x -0.77 to -0.5 and y 0.43 down to -0.47, which puts its centre at (-0.635,
// -0.02).
constexpr float kBoxHeight = 0.9f;
// This is a radius round a box's centre. It is smaller than half a column (0.135), so the hover
// circles of neighbouring boxes cannot overlap.
constexpr float kHoverDistance = 0.1f;
// The objective view's field of view: the in-game camera's default.
constexpr float kObjectiveFov = 45.0f;

bool HasText(const CZelString& text)
{
    return text.GetString() != nullptr && text.GetString()[0] != '\0';
}

float CentreDistance(const TxoPreviewBox& box, float x, float y)
{
    // Taking the mean of the two edges gives the centre whichever edge is larger; in these boxes
    // y1 is the top and y2 the bottom.
    const float cx = (box.x1 + box.x2) * 0.5f - x;
    const float cy = (box.y1 + box.y2) * 0.5f - y;
    return std::sqrt(cx * cx + cy * cy);
}

// The player's profile: the data of the engine's own player, or null.
CTxoPlayerProfile* Profile(CZelGameModule* module)
{
    CZelGameEngine* engine = module != nullptr ? module->GetGameEngine() : nullptr;
    CZelPlayer* self = engine != nullptr ? engine->GetSelfPlayer() : nullptr;
    // The cast gives null when the player's data is of another type, so callers have a single null
    // test for every missing link in the chain.
    return self != nullptr ? dynamic_cast<CTxoPlayerProfile*>(self->GetPlayerData()) : nullptr;
}
} // namespace

// ---- puzzle objects ----

CTxoPuzzleObjectsWnd::CTxoPuzzleObjectsWnd(const VRectangle& rect, CTxoWnd* parent, CZelGameModule* module)
    : CTxoInfoWnd(rect, parent, module)
{
    // Both hint pictures are loaded once here and kept until the destructor; either may be null,
    // which is why each is tested there before its release.
    m_pPrimaryPicture = LoadResourceMaterial(273, TX_RESOURCE_TYPE_BITMAP, nullptr, TXMATERIAL_DETECT, kTextureFlags);
    m_pSecondaryPicture = LoadResourceMaterial(274, TX_RESOURCE_TYPE_BITMAP, nullptr, TXMATERIAL_DETECT, kTextureFlags);
}

CTxoPuzzleObjectsWnd::~CTxoPuzzleObjectsWnd()
{
    if (m_pPrimaryPicture != nullptr)
        m_pPrimaryPicture->Release();
    if (m_pSecondaryPicture != nullptr)
        m_pSecondaryPicture->Release();
}

// Gives an item's preview box in device coordinates, enlarged as the cursor nears its centre. The
// growth per side runs from 0 at distance 0.1 to 0.07 at the centre; at distance 0.05 it is (0.1 -
// 0.05) * 0.7 = 0.035. At the edge of the circle the growth is zero, so the box does not jump when
// the cursor enters.
TxoPreviewBox CTxoPuzzleObjectsWnd::PreviewBox(int index, float cursorX, float cursorY)
{
    TxoPreviewBox box{kColumnsX + static_cast<float>(index) * kColumnWidth, kColumnsY,
                      kColumnsX + static_cast<float>(index + 1) * kColumnWidth, kColumnsY - kBoxHeight};
    const float d = CentreDistance(box, cursorX, cursorY);
    if (d < kHoverDistance)
    {
        const float grow = (kHoverDistance - d) * 0.7f;
        box.x1 -= grow;
        // y points up here, so the top edge is raised and the bottom edge lowered. The centre
        // stays where it was.
        box.y1 += grow;
        box.x2 += grow;
        box.y2 -= grow;
    }
    return box;
}

// Returns the index of the item under the cursor, or -1 for none. It measures against the same
// resting boxes and radius as PreviewBox, so the item whose hints are shown is the one whose
// preview is enlarged. Both must change together.
int CTxoPuzzleObjectsWnd::HoveredItem(int count, float cursorX, float cursorY)
{
    int hovered = -1;
    for (int i = 0; i < count; ++i)
    {
        const TxoPreviewBox box{kColumnsX + static_cast<float>(i) * kColumnWidth, kColumnsY,
                                kColumnsX + static_cast<float>(i + 1) * kColumnWidth, kColumnsY - kBoxHeight};
        if (CentreDistance(box, cursorX, cursorY) < kHoverDistance)
            hovered = i;
    }
    return hovered;
}

void CTxoPuzzleObjectsWnd::DrawContents()
{
    // The vertical divider: the hovered item's button hints are drawn just right of it, from x =
    // 0.42.
    DrawLine(0.4f, -0.9f, 0.4f, 0.5f);
}

// Works in two passes with different coordinates. Names and hints are drawn first inside a
// BeginRender/EndRender pair of their own, since the frame's pair is already closed. The 3D
// previews follow, each with its own viewport and matrices, and the old viewport is put back at
// the end.
void CTxoPuzzleObjectsWnd::DrawAfter()
{
    CTxoPlayerProfile* profile = Profile(GetModule());
    CZelVContext* context = gfxGetContext();
    auto* screen = dynamic_cast<CTxgBase*>(GetModule());
    // A profile is found only through a module, so passing this test also means GetModule() is not
    // null, which the viewport sizes below rely on.
    if (profile == nullptr || context == nullptr || profile->GetLearnedItemCount() == 0)
        return;
    const int count = static_cast<int>(profile->GetLearnedItemCount());
    float cursorX = 0.0f;
    float cursorY = 0.0f;
    if (screen != nullptr)
        screen->ScreenToDeviceCoords(screen->GetCursorX(), screen->GetCursorY(), cursorX, cursorY,
                                     screen->GetRenderWidth(), screen->GetRenderHeight());

    // Names and the hovered item's button hints, in the window's own coordinates.
    BeginRender();
    gfxPushState();
    SetColour(1.0f, 1.0f, 1.0f, 1.0f);
    gfxEnableLighting(0);
    for (int i = 0; i < count; ++i)
    {
        CTxLearnedItem* item = profile->GetLearnedItem(static_cast<ZELDWORD>(i));
        // Names step by 1.14 * 0.27 = 0.3078 in the window's coordinates, while the preview boxes
        // step by 0.27 in device coordinates. For item 0, c is -0.6161 and the name is placed at
        // -0.7961. A change to the column width moves both.
        const float c = kColumnsX + (static_cast<float>(i) + 0.5f) * 1.14f * kColumnWidth;
        if (item != nullptr && item->GetName() != nullptr)
            PrintAt(c - 0.18f, -0.8f, 0.0f, item->GetName(), TXO_TEXT_HCENTRE);
    }
    const int hovered = HoveredItem(count, cursorX, cursorY);
    // The index is tested before the cast, because -1 as a ZELDWORD would become a huge index.
    if (CTxLearnedItem* item = hovered >= 0 ? profile->GetLearnedItem(static_cast<ZELDWORD>(hovered)) : nullptr)
    {
        const CZelString primary = item->GetPrimaryBtnInfo();
        const CZelString secondary = item->GetSecondaryBtnInfo();
        gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
        gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
        // Each hint has a fixed place and appears only when it has text. With one hint missing,
        // the other does not move.
        if (HasText(secondary))
        {
            gfxMaterial(m_pSecondaryPicture);
            gfxDrawRectangle(0.42f, -0.53f, 0.52f, -0.23f, -1.0f);
            // The material is cleared so that the text is not printed with the button picture
            // still set.
            gfxMaterial(nullptr);
            PrintFitted(0.57f, -0.38f, -0.8f, secondary.GetString(), TXO_TEXT_LEFT | TXO_TEXT_VCENTRE);
        }
        if (HasText(primary))
        {
            gfxMaterial(m_pPrimaryPicture);
            gfxDrawRectangle(0.42f, -0.13f, 0.52f, 0.17f, -1.0f);
            gfxMaterial(nullptr);
            PrintFitted(0.57f, 0.02f, -0.8f, primary.GetString(), TXO_TEXT_LEFT | TXO_TEXT_VCENTRE);
        }
    }
    // Undoes the blending, lighting and material changes of this pass before the previews are
    // drawn.
    gfxPopState();
    EndRender();

    // The previews: each item's template in its own small viewport in front of the level.
    ZELLONG saved[4];
    gfxGetViewport(saved[0], saved[1], saved[2], saved[3]);
    // All previews share a thin slice of the depth buffer near the front, so their own parts still
    // sort against each other while level geometry at greater depths stays behind them.
    context->SetDepthRange(0.15f, 0.2f);
    const float width = static_cast<float>(GetModule()->GetRenderWidth());
    const float height = static_cast<float>(GetModule()->GetRenderHeight());
    for (int i = 0; i < count; ++i)
    {
        CTxLearnedItem* item = profile->GetLearnedItem(static_cast<ZELDWORD>(i));
        CTxBasicDominoSet* preview = item != nullptr ? item->GetMachineTemplate() : nullptr;
        if (preview == nullptr)
            continue;
        const TxoPreviewBox box = PreviewBox(i, cursorX, cursorY);
        // Maps the box from -1..1 to pixels, with the origin at the bottom edge, hence y2. On a
        // 1000 x 1000 screen, item 0 at rest gets left 115, bottom 265, width 135 and height 450,
        // give or take a pixel of rounding.
        gfxSetViewport(static_cast<ZELLONG>((box.x1 + 1.0f) / 2.0f * width),
                       static_cast<ZELLONG>((box.y2 + 1.0f) / 2.0f * height),
                       static_cast<ZELLONG>((box.x2 - box.x1) / 2.0f * width),
                       static_cast<ZELLONG>((box.y1 - box.y2) / 2.0f * height));
        VTriple minimum{0, 0, 0};
        VTriple maximum{0, 0, 0};
        preview->GetBounds(minimum, maximum);
        // The distance r is taken from the corners of the template's bounds, so the camera backs
        // away in proportion to the object and large and small templates fill their boxes alike.
        const float r = GetScaledDistance(minimum, maximum);
        const VTriple c{(minimum.x + maximum.x) * 0.5f, (minimum.y + maximum.y) * 0.5f, (minimum.z + maximum.z) * 0.5f};
        gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
        gfxLoadIdentity();
        gfxPerspective(45.0f, gfxGetViewportAspect(), 0.1f, 10000.0f);
        gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
        gfxLoadIdentity();
        // The eye sits 1.5 * r from the centre along each axis, about 2.6 * r away in all, and
        // looks down at the centre from a corner.
        gfxLookAt(c.x + 1.5f * r, c.y + 1.5f * r, c.z + 1.5f * r, c.x, c.y, c.z, 0.0f, 1.0f, 0.0f);
        preview->Render(kTemplateRenderFlags);
        // Flushed per item, before the next turn of the loop changes the viewport and matrices.
        gfxFlush("puzzle objects");
    }
    gfxSetViewport(saved[0], saved[1], saved[2], saved[3]);
    context->SetDepthRange(0.0f, 1.0f);
}

// ---- objectives ----

CTxoObjectivesWnd::CTxoObjectivesWnd(const VRectangle& rect, CTxoWnd* parent, CZelGameModule* module)
    : CTxoInfoWnd(rect, parent, module)
{
}

// Draws the level again in a small viewport inside the window, seen from the objective's object,
// or a black rectangle when there is no such object. The viewport and depth range are saved first
// and restored on both paths.
void CTxoObjectivesWnd::DrawAfter()
{
    CZelVContext* context = gfxGetContext();
    CZelGameModule* module = GetModule();
    if (context == nullptr || module == nullptr)
        return;
    VDouble low{-0.9f, -0.7f};
    VDouble high{-0.5f, 0.1f};
    // The corners go from window coordinates to screen coordinates and then to pixels, so the view
    // follows the window if its rectangle changes.
    ClientToScreen(low);
    ClientToScreen(high);
    const int left = module->ViewportToScreenX(low.x);
    const int right = module->ViewportToScreenX(high.x);
    const int topRow = module->ViewportToScreenY(high.y);
    const int bottomRow = module->ViewportToScreenY(low.y);
    float savedNear = 0.0f;
    float savedFar = 1.0f;
    context->GetDepthRange(savedNear, savedFar);
    // The front half of the depth range keeps this second view of the level ahead of whatever lies
    // deeper than 0.5.
    context->SetDepthRange(0.0f, 0.5f);
    ZELLONG saved[4];
    gfxGetViewport(saved[0], saved[1], saved[2], saved[3]);
    const int w = right - left;
    const int h = bottomRow - topRow;
    // Rows count down from the top but the viewport is measured from the bottom. With a render
    // height of 600 and bottomRow 500, it starts at 100.
    gfxSetViewport(left, module->GetRenderHeight() - bottomRow, w, h);

    auto* screen = dynamic_cast<CTxgBase*>(module);
    CTxWorldObject* object = m_pObjective != nullptr ? m_pObjective->GetWorldObject() : nullptr;
    if (object != nullptr && screen != nullptr)
    {
        // An empty or inverted rectangle falls back to an aspect of 1, which avoids dividing by
        // zero.
        const float aspect = h > 0 ? static_cast<float>(w) / static_cast<float>(h) : 1.0f;
        gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
        gfxLoadIdentity();
        gfxPerspective(kObjectiveFov, aspect, CTxCamera::GetNearPlane(), CTxCamera::GetFarPlane());
        gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
        gfxLoadIdentity();
        // Works on a copy, so the object's own matrix in the level is not altered.
        float orientation[16];
        std::memcpy(orientation, object->GetMatrix(), sizeof(orientation));
        // Flips the object's x and z axes and leaves y and the position alone. Negating two axes
        // is a half turn about y; negating just one would mirror the picture.
        for (int i : {0, 1, 2, 8, 9, 10})
            orientation[i] = -orientation[i];
        float view[16];
        // The matrix so far places a camera in the world. Its inverse takes the world into that
        // camera's space, which is what the modelview matrix needs.
        MatInvert(orientation, view);
        gfxMatMul(view);
        screen->RenderDominoSet(screen->GetDominoSet());
    }
    else
    {
        // With identity transforms the -1 to 1 rectangle covers the whole small viewport. They are
        // switched off again right after it is drawn.
        gfxAllIdentityTransforms(1);
        gfxEnableLighting(0);
        gfxMaterial(nullptr);
        gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 0.0f, 0.0f, 0.0f, 1.0f);
        context->DrawRectangle(-1.0f, -1.0f, 1.0f, 1.0f, 0.0f);
        gfxAllIdentityTransforms(0);
    }
    gfxSetViewport(saved[0], saved[1], saved[2], saved[3]);
    context->SetDepthRange(savedNear, savedFar);
}
