/*
 * Draws a push button with a rounded face, a border, an optional image and a shadowed caption, and
 * posts its command when pressed. Render calls the drawing steps from back to front between
 * BeginRender and EndRender, and each step puts back the graphics state or font it changes. Being
 * disabled halves the text and image colours and blocks presses; hovering lightens only an enabled
 * face.
 */
#include "TumbleMgr.h"
#include "TxResources.h"
#include "TxStockAssets.h"
#include "TxoControls.h"
#include "zelVContext.h"
#include "zelVMaterial.h"

namespace
{
// How much the face lightens under the cursor, and the face's corner in screen units.
constexpr float kHoverLighten = 0.3f;
constexpr float kFaceCorner = 0.03f;
// The caption's height above the face's middle.
constexpr float kCaptionY = 0.04f;

// Alpha is kept, so a disabled caption or image gets darker but no more transparent.
Color4 Halved(const Color4& c)
{
    return Color4{c.r * 0.5f, c.g * 0.5f, c.b * 0.5f, c.a};
}
} // namespace

CTxoButtonWnd::CTxoButtonWnd(const CZelString& caption, int command, const VRectangle& rect, CTxoWnd* parent,
                             CZelGameModule* module)
    : CTxoWnd(rect, parent, module), m_strCaption(caption), m_nCommand(command)
{
}

// The button takes its own reference to the image and gives it back in the destructor. A null
// image is allowed and leaves just the face, border and caption.
CTxoButtonWnd::CTxoButtonWnd(CZelVMaterial* image, int command, const VRectangle& rect, CTxoWnd* parent,
                             CZelGameModule* module)
    : CTxoWnd(rect, parent, module), m_pImage(image), m_nCommand(command)
{
    if (m_pImage != nullptr)
        m_pImage->AddRef();
}

CTxoButtonWnd::~CTxoButtonWnd()
{
    if (m_pImage != nullptr)
        m_pImage->Release();
}

// Acts on the press, not the release, and for whichever mouse button was used.
void CTxoButtonWnd::OnMouseBtnDown(EZelMouseButton /*button*/, int /*x*/, int /*y*/)
{
    if (!GetEnabled())
        return;
    PlayGlobalSoundClip("menu_decision", 0);
    PostCommand(m_nCommand);
}

void CTxoButtonWnd::Render()
{
    if (!GetVisible())
        return;
    BeginRender();
    RenderFace();
    DrawBorder();
    if (m_pImage != nullptr)
        RenderImage();
    RenderCaption();
    EndRender();
}

void CTxoButtonWnd::RenderFace()
{
    gfxPushState();
    gfxEnableLighting(0);
    gfxMaterial(TumbleMgr_GetStockMaterial(TX_STOCK_MATERIAL_BUTTON_FACE));
    Color4 face = GetEnabled() ? m_FaceColor : m_DisabledFaceColor;
    if (GetEnabled() && IsHovered())
        face = TxoLighten(face, kHoverLighten);
    SetColour(face);
    gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    // The corner is given in screen units and converted for each axis, so that it does not stretch
    // with the button's shape.
    DrawRoundedRect(-1.0f, 1.0f, 1.0f, -1.0f, -1.0f, ScreenUnitsX(kFaceCorner), ScreenUnitsY(kFaceCorner));
    gfxPopState();
}

void CTxoButtonWnd::RenderImage()
{
    gfxPushState();
    gfxEnableLighting(0);
    gfxMaterial(m_pImage);
    gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    SetColour(GetEnabled() ? GetForeColor() : Halved(GetForeColor()));
    gfxDrawRectangle(-0.8f, -0.8f, 0.8f, 0.8f, -0.9f);
    gfxPopState();
}

void CTxoButtonWnd::RenderCaption()
{
    // The font and both font scales are saved here and restored at the end, so that text drawn
    // later is not affected.
    CZelVFont* previousFont = gfxGetFont();
    if (CZelVFont* font = GetButtonFont())
        gfxSetFont(font);
    const float scaleX = GetFontXScale();
    const float scaleY = GetFontYScale();
    // The text scale must be set before LayOutText measures the caption, because the fit is
    // relative to the current size. A font scale of 1 with text scale 0.8 and fit 0.5 prints at
    // 0.4.
    SetFontXScale(scaleX * m_fTextScale);
    SetFontYScale(scaleY * m_fTextScale);
    // A caption longer than the face prints smaller rather than past the face's edges.
    const float fit = LayOutText(m_strCaption.GetString(), 0.0f, kCaptionY, 0).scale;
    SetFontXScale(scaleX * m_fTextScale * fit);
    SetFontYScale(scaleY * m_fTextScale * fit);
    const Color4& fore = GetForeColor();
    // The same flag decides the push here and the pop at the end, which keeps the state stack
    // balanced.
    const bool translucent = fore.a < 1.0f;
    if (translucent)
    {
        gfxPushState();
        gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
        gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    }
    // The black copy is the shadow. It is printed first, slightly to the right and lower, so that
    // the coloured caption lands on top of it.
    SetColour(0.0f, 0.0f, 0.0f, fore.a);
    PrintAt(0.02f, 0.0f, -0.5f, m_strCaption.GetString(), 0);
    SetColour(GetEnabled() ? fore : Halved(fore));
    PrintAt(0.0f, kCaptionY, -0.8f, m_strCaption.GetString(), 0);
    gfxSetFont(previousFont);
    SetFontXScale(scaleX);
    SetFontYScale(scaleY);
    if (translucent)
        gfxPopState();
}
