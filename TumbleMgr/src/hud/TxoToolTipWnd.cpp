// The play screen's information panel: texts, fade, the panel's drawing and the live previews.
#include "TxoToolTip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxCamera.h"
#include "TxCheckpoint.h"
#include "TxMatrix.h"
#include "TxObjectTips.h"
#include "TxResources.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxgBase.h"
#include "zelGameEngine.h"
#include "zelGameModule.h"
#include "zelVContext.h"
#include "zelVLight.h"
#include "zelVMaterial.h"
#include "zelVideoEngine.h"

namespace
{

constexpr float kFontScale = 0.7f;
// The description's box below the title, in the window's units.
constexpr float kDescriptionWidth = 1.8f;
constexpr float kDescriptionHeight = 0.72f;
constexpr int kTextureFlags = 4;
// The level's own drawing flags used for a toy's template in the preview.
constexpr int kTemplateRenderFlags = 307;
constexpr float kPreviewFov = 45.0f;
constexpr float kPreviewNear = 0.1f;
constexpr float kPreviewFar = 10000.0f;
// The checkpoint view's field of view: the in-game camera's default.
constexpr float kCheckpointFov = 45.0f;

// Null and empty strings count alike as no text. DrawPanel asks this before it hands a string to
// the print calls, so they get a non-null pointer.
bool HasText(const CZelString& text)
{
    return text.GetString() != nullptr && text.GetString()[0] != '\0';
}

} // namespace

// Without a video engine or context the constructor stops before it creates the light or the
// pictures. The light's colours are set once here; its direction is set by DrawPreview each time a
// preview is drawn.
CTxoToolTipWnd::CTxoToolTipWnd(const VRectangle& rect, CTxoWnd* parent, CZelGameModule* module)
    : CTxoWnd(rect, parent, module)
{
    CZelVideoEngine* engine = GetVideoEngine();
    if (engine == nullptr || engine->GetContext() == nullptr)
        return;
    m_pLight = engine->CreateLight(nullptr);
    if (m_pLight != nullptr)
    {
        m_pLight->SetType(zelVideoNamespace::ZEL_LIGHT_DIRECTIONAL);
        m_pLight->SetAmbientColor(Color4{0.65f, 0.65f, 0.65f, 1.0f});
        m_pLight->SetDiffuseColor(Color4{0.75f, 0.75f, 0.75f, 1.0f});
    }
    m_pPrimaryPicture =
        LoadResourceMaterial(TXO_RES_PRIMARY_MOUSE, TX_RESOURCE_TYPE_BITMAP, nullptr, TXMATERIAL_BMP, kTextureFlags);
    m_pSecondaryPicture =
        LoadResourceMaterial(TXO_RES_SECONDARY_MOUSE, TX_RESOURCE_TYPE_BITMAP, nullptr, TXMATERIAL_BMP, kTextureFlags);
}

// Releases what the constructor created or loaded. The subjects get no Release, as the window does
// not own them.
CTxoToolTipWnd::~CTxoToolTipWnd()
{
    if (m_pPrimaryPicture != nullptr)
        m_pPrimaryPicture->Release();
    if (m_pSecondaryPicture != nullptr)
        m_pSecondaryPicture->Release();
    if (m_pLight != nullptr)
        m_pLight->Release();
}

// Drops the subjects but leaves m_strText alone, so the panel falls back to its plain text. Call
// it before a shown subject is destroyed, since Render reads through these pointers.
void CTxoToolTipWnd::ClearSubjects()
{
    m_pWorldObject = nullptr;
    m_pGroup = nullptr;
    m_pToy = nullptr;
    m_pCheckpoint = nullptr;
}

// A null string compares as empty. Setting the same text again returns early, so a caller may do
// it each frame without holding the fade at zero; a different text starts the fade anew.
void CTxoToolTipWnd::SetText(const CZelString& text)
{
    const char* now = m_strText.GetString() != nullptr ? m_strText.GetString() : "";
    const char* next = text.GetString() != nullptr ? text.GetString() : "";
    if (std::strcmp(now, next) == 0)
        return;
    m_strText = text;
    m_fFade = 0.0f;
}

// Hiding clears the fade, so the next showing starts fully transparent. Showing a panel that is
// already visible leaves its fade where it is.
void CTxoToolTipWnd::SetVisible(int visible)
{
    CZelGameWnd::SetVisible(visible);
    if (!visible)
        m_fFade = 0.0f;
}

// The fade climbs from 0 to 1 in 1 / TXO_TOOLTIP_FADE_RATE seconds while the panel is visible. The
// cap keeps a long frame from pushing the alpha past 1.
void CTxoToolTipWnd::Update(float seconds)
{
    if (GetVisible())
        m_fFade = std::min(m_fFade + TXO_TOOLTIP_FADE_RATE * seconds, 1.0f);
}

void CTxoToolTipWnd::SetBackgroundColor(float r, float g, float b)
{
    m_BackgroundColor[0] = r;
    m_BackgroundColor[1] = g;
    m_BackgroundColor[2] = b;
}

// The first subject that is set wins: world object, group, toy, then checkpoint. With none set,
// the plain text becomes the title and keeps the current font, because menuFontTitle is not
// raised.
TxoToolTipTexts CTxoToolTipWnd::ChooseTexts() const
{
    TxoToolTipTexts texts;
    if (m_pWorldObject != nullptr)
    {
        texts.title = GetObjectTipTitle(m_pWorldObject);
        texts.description = GetObjectTipText(m_pWorldObject);
        // A domino gets a fixed primary text and no secondary one, so DrawPanel leaves out its
        // secondary row.
        if (m_pWorldObject->IsDomino())
            texts.primary = CZelString("Knock down");
        else
        {
            texts.primary = m_pWorldObject->GetPrimaryBtnInfo();
            texts.secondary = m_pWorldObject->GetSecondaryBtnInfo();
        }
        texts.menuFontTitle = 1;
    }
    else if (m_pGroup != nullptr)
    {
        texts.title = GetGroupTipTitle(m_pGroup);
        texts.description = GetGroupTipText(m_pGroup);
        texts.primary = m_pGroup->GetPrimaryBtnInfo();
        texts.secondary = m_pGroup->GetSecondaryBtnInfo();
        texts.menuFontTitle = 1;
    }
    else if (m_pToy != nullptr)
    {
        CTxObject* node = m_pToy->GetToyObject();
        texts.title = CZelString(node != nullptr && node->GetName() != nullptr ? node->GetName() : "");
        texts.description = GetToyBoxNodeTipText(node);
        texts.primary = m_pToy->GetPrimaryBtnInfo();
        texts.secondary = m_pToy->GetSecondaryBtnInfo();
        texts.menuFontTitle = 1;
    }
    else if (m_pCheckpoint != nullptr)
        texts.menuFontTitle = 1; // the view from the checkpoint is the content
    else
        texts.title = m_strText;
    return texts;
}

// Draws the flat panel between BeginRender and EndRender, then one 3D preview in its own part of
// the window, then the children. A hidden panel returns first, so its children are not drawn
// either.
void CTxoToolTipWnd::Render()
{
    if (!GetVisible())
        return;
    BeginRender();
    DrawPanel();
    EndRender();
    if (m_pCheckpoint != nullptr)
        DrawCheckpointPreview();
    else
        DrawPreview();
    // The children come last, once the preview has put the viewport and depth range back;
    // otherwise they would be squeezed into the preview's area.
    T_ZELArray<CZelGameWnd*> children;
    GetChildren(children);
    for (ZELDWORD i = 0; i < children.GetSize(); ++i)
        children[i]->Render();
}

void CTxoToolTipWnd::DrawPanel()
{
    CZelVContext* context = gfxGetContext();
    if (context == nullptr)
        return;
    context->SetDepthRange(0.0f, 0.1f);
    // The font scales belong to the shared context, so they are kept here and put back at the end
    // for whatever prints next.
    const float savedScaleX = context->GetFontXScale();
    const float savedScaleY = context->GetFontYScale();
    context->SetFontXScale(kFontScale);
    context->SetFontYScale(kFontScale);
    gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    gfxCullFace(ZEL_CULL_NONE);

    // The background's alpha is its opacity times the fade: opacity 0.6 at fade 0.5 gives 0.3. The
    // frame and the texts use the fade alone and end fully opaque.
    SetColour(m_BackgroundColor[0], m_BackgroundColor[1], m_BackgroundColor[2], m_fBackgroundOpacity * m_fFade);
    context->DrawRectangle(VDouble{-1.0f, 1.0f}, VDouble{1.0f, -1.0f}, -0.97f);
    gfxFlush("tool tip");
    SetColour(m_FrameColor.r, m_FrameColor.g, m_FrameColor.b, m_fFade);
    context->DrawFrame(VDouble{-1.0f, 1.0f}, VDouble{1.0f, -1.0f}, -0.9f);

    const TxoToolTipTexts texts = ChooseTexts();
    // The menu font serves the title alone. The saved font is set again before the description and
    // the button rows are printed.
    CZelVFont* savedFont = gfxGetFont();
    CZelGameEngine* engine = GetModule() != nullptr ? GetModule()->GetGameEngine() : nullptr;
    if (texts.menuFontTitle && engine != nullptr && engine->GetDefaultMenuFont() != nullptr)
        gfxSetFont(engine->GetDefaultMenuFont());
    SetColour(1.0f, 1.0f, 1.0f, m_fFade);
    if (HasText(texts.title))
        PrintFitted(0.0f, 0.0f, -1.0f, texts.title.GetString(), TXO_TEXT_HCENTRE);
    gfxSetFont(savedFont);
    gfxFlush("tool tip");

    if (HasText(texts.description))
    {
        // A description too long for its box prints smaller, so its lines still fit.
        const float fit = FitWrappedText(texts.description.GetString(), kDescriptionWidth, kDescriptionHeight);
        // The fit multiplies the panel's own scale: a fit of 0.8 prints at 0.7 * 0.8 = 0.56. The
        // plain scale returns afterwards so the button rows are not shrunk too.
        context->SetFontXScale(kFontScale * fit);
        context->SetFontYScale(kFontScale * fit);
        gfxPrint(-0.9f, -0.95f, -0.8f, kDescriptionWidth, kDescriptionHeight, texts.description.GetString(),
                 TXO_TEXT_HCENTRE | TXO_TEXT_TOP | TXO_TEXT_WRAP);
        context->SetFontXScale(kFontScale);
        context->SetFontYScale(kFontScale);
    }
    gfxFlush("tool tip");

    // The primary row stays 0.2 above the secondary one even when that is empty.
    const struct
    {
        const CZelString* text;
        CZelVMaterial* picture;
        float bottom;
    } rows[2] = {{&texts.secondary, m_pSecondaryPicture, -0.9f}, {&texts.primary, m_pPrimaryPicture, -0.7f}};
    for (const auto& row : rows)
    {
        if (!HasText(*row.text))
            continue;
        gfxMaterial(row.picture);
        // The picture is 0.15 units on each side and the text is centred on half that height. The
        // secondary row spans -0.9 to -0.75 with its text at -0.825, the primary row -0.7 to -0.55
        // with its text at -0.625.
        gfxDrawRectangle(-0.9f, row.bottom, -0.75f, row.bottom + 0.15f, -1.0f);
        gfxMaterial(nullptr);
        PrintFitted(-0.6f, row.bottom + 0.075f, -0.8f, row.text->GetString(), TXO_TEXT_LEFT | TXO_TEXT_VCENTRE);
    }
    context->SetFontXScale(savedScaleX);
    context->SetFontYScale(savedScaleY);
}

// Turns a rectangle in window units, given by its lower left and upper right corners, into x, y,
// width and height in pixels. Screen rows count down from the top while the viewport's y counts up
// from the bottom: with a render height of 600, rows 100 to 400 give y = 200 and height 300. The
// module must not be null; both callers check that first.
void CTxoToolTipWnd::AreaViewport(float x1, float y1, float x2, float y2, ZELLONG out[4]) const
{
    VDouble low{x1, y1};
    VDouble high{x2, y2};
    ClientToScreen(low);
    ClientToScreen(high);
    CZelGameModule* module = GetModule();
    const int left = module->ViewportToScreenX(low.x);
    const int right = module->ViewportToScreenX(high.x);
    const int topRow = module->ViewportToScreenY(high.y);
    const int bottomRow = module->ViewportToScreenY(low.y);
    out[0] = left;
    out[1] = module->GetRenderHeight() - bottomRow;
    out[2] = right - left;
    out[3] = bottomRow - topRow;
}

void CTxoToolTipWnd::DrawPreview()
{
    // Without a light there was no context at construction: no preview.
    CZelVContext* context = gfxGetContext();
    if (m_pLight == nullptr || context == nullptr || GetModule() == nullptr)
        return;
    CTxBasicDominoSet* toyTemplate = m_pToy != nullptr ? m_pToy->GetToyTemplate() : nullptr;
    // A panel with plain text, or a toy without a template, has nothing to show. These returns
    // come before the depth range and viewport are changed, so nothing needs restoring.
    if (m_pGroup == nullptr && m_pWorldObject == nullptr && toyTemplate == nullptr)
        return;
    float savedNear = 0.0f;
    float savedFar = 1.0f;
    context->GetDepthRange(savedNear, savedFar);
    context->SetDepthRange(0.0f, 0.5f);
    ZELLONG saved[4];
    gfxGetViewport(saved[0], saved[1], saved[2], saved[3]);
    ZELLONG view[4];
    // The preview takes the middle of the upper half, clear of the title printed at height 0.
    AreaViewport(-0.5f, 0.1f, 0.5f, 0.98f, view);
    gfxSetViewport(view[0], view[1], view[2], view[3]);

    CZelGameEngine* engine = GetModule()->GetGameEngine();
    const float angle = engine != nullptr ? static_cast<float>(engine->GetTotalTime()) * 0.0005f : 0.0f;
    gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
    gfxLoadIdentity();
    gfxPerspective(kPreviewFov, gfxGetViewportAspect(), kPreviewNear, kPreviewFar);

    VTriple minimum{0, 0, 0};
    VTriple maximum{0, 0, 0};
    // The render calls below test the subjects in this same order. The two chains must agree, or
    // one subject would be framed by another's bounds.
    if (m_pGroup != nullptr)
        m_pGroup->GetBounds(minimum, maximum);
    else if (m_pWorldObject != nullptr)
        m_pWorldObject->GetBounds(minimum, maximum);
    else
        toyTemplate->GetBounds(minimum, maximum);
    const float r = GetScaledDistance(minimum, maximum);
    const VTriple c{(minimum.x + maximum.x) * 0.5f, (minimum.y + maximum.y) * 0.5f, (minimum.z + maximum.z) * 0.5f};

    gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    gfxLoadIdentity();
    // The eye stands r / 2 from the centre along each axis, looking down at it from a corner. For
    // r = 10 that is an offset of (5, 5, 5), about 8.66 away.
    gfxLookAt(c.x + r * 0.5f, c.y + r * 0.5f, c.z + r * 0.5f, c.x, c.y, c.z, 0.0f, 1.0f, 0.0f);
    // These three steps move the centre to the origin, turn, and move it back, so the subject
    // spins in place instead of circling the world's origin.
    gfxTranslate(c.x, c.y, c.z);
    gfxRotate(angle, 0.0f, 1.0f, 0.0f);
    gfxTranslate(-c.x, -c.y, -c.z);

    gfxPushState();
    gfxEnableLighting(1);
    // This is (0, 1, 1) turned by the opposite of the subject's angle. Change the sign here
    // together with the one in gfxRotate, or the light and the turn no longer match.
    VTriple direction{std::sin(-angle), 1.0f, std::cos(-angle)};
    VecNormalize(direction);
    // Lights left from earlier drawing are dropped so that the panel's own light is the one that
    // counts. This happens inside the pushed state, which is popped after the subject is drawn.
    gfxResetAllLights();
    gfxAddLight(m_pLight);
    m_pLight->SetDirection(direction);
    if (m_pGroup != nullptr)
        m_pGroup->RenderInToolTip();
    else if (m_pWorldObject != nullptr)
        m_pWorldObject->RenderInToolTip();
    else
        toyTemplate->Render(kTemplateRenderFlags);
    gfxPopState();

    gfxSetViewport(saved[0], saved[1], saved[2], saved[3]);
    context->SetDepthRange(savedNear, savedFar);
}

// Draws the screen's level as seen from the checkpoint. It needs a module that is a CTxgBase and
// draws nothing for another. Render calls it only with a checkpoint set, so the pointer is not
// tested here.
void CTxoToolTipWnd::DrawCheckpointPreview()
{
    CZelVContext* context = gfxGetContext();
    CTxgBase* screen = dynamic_cast<CTxgBase*>(GetModule());
    if (context == nullptr || screen == nullptr)
        return;
    float savedNear = 0.0f;
    float savedFar = 1.0f;
    context->GetDepthRange(savedNear, savedFar);
    context->SetDepthRange(0.0f, 0.5f);
    ZELLONG saved[4];
    gfxGetViewport(saved[0], saved[1], saved[2], saved[3]);
    ZELLONG view[4];
    // The view fills the window except for a margin of 0.02 on each side, which leaves the frame
    // visible.
    AreaViewport(-0.98f, -0.98f, 0.98f, 0.98f, view);
    gfxSetViewport(view[0], view[1], view[2], view[3]);

    // An area with no height would divide by zero, so the aspect falls back to 1.
    const float aspect = view[3] > 0 ? static_cast<float>(view[2]) / static_cast<float>(view[3]) : 1.0f;
    gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
    gfxLoadIdentity();
    gfxPerspective(kCheckpointFov, aspect, CTxCamera::GetNearPlane(), CTxCamera::GetFarPlane());
    gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    gfxLoadIdentity();
    // The checkpoint's stored orientation ("Checkpoint Orientation" is its matrix), read without
    // the property's per-read copy so a panel shown for a long time keeps nothing.
    float orientation[16];
    std::memcpy(orientation, m_pCheckpoint->GetMatrix(), sizeof(orientation));
    // Negates the right and ahead rows, leaving the up row and the position alone. That is a half
    // turn about the up axis, since flipping two rows keeps a rotation where flipping one would
    // mirror the view. The signs change in the local copy, so the checkpoint's own matrix stays as
    // it was.
    for (int i : {0, 1, 2, 8, 9, 10})
        orientation[i] = -orientation[i];
    float viewMatrix[16];
    // The matrix places the camera in the world; its inverse brings the world to the camera, so
    // the checkpoint's position lands on the origin.
    MatInvert(orientation, viewMatrix);
    gfxMatMul(viewMatrix);
    screen->RenderDominoSet(screen->GetDominoSet());

    gfxSetViewport(saved[0], saved[1], saved[2], saved[3]);
    context->SetDepthRange(savedNear, savedFar);
}
