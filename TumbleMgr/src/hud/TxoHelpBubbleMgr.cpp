// The help bubbles' queue, timing, sounds and drawing.
#include <cmath>
#include <vector>

#include "TumbleMgr.h"
#include "TxGeneratedMeshes.h"
#include "TxResources.h"
#include "TxVideoModule.h"
#include "TxgBase.h"
#include "TxoHelpBubble.h"
#include "zelGameEngine.h"
#include "zelGameParams.h"
#include "zelVContext.h"
#include "zelVFont.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVTexture.h"
#include "zelVideoEngine.h"

namespace
{

constexpr float kPi = 3.14159265358979f;
constexpr ZELDWORD kSphereBands = 16;
constexpr float kSphereRadius = 0.75f;
constexpr int kTextureFlags = 4;
// Render-state lock while the bubble's sphere is drawn.
constexpr ZELDWORD kSphereStateLock = 56;
constexpr int kFloatingTextFlags = 10;
constexpr int kPanelTextFlags = 8;

// The first texture of a material loaded from the resource, with one reference for the caller.
CZelVTexture* TakeTexture(std::uint32_t id, const char* type, std::uint32_t numericType)
{
    // The resource type comes either as a name or as a number; a null name selects the number.
    CZelVMaterial* source = type != nullptr
                                ? LoadResourceMaterial(id, type, nullptr, TXMATERIAL_DETECT, kTextureFlags)
                                : LoadResourceMaterial(id, numericType, nullptr, TXMATERIAL_DETECT, kTextureFlags);
    if (source == nullptr)
        return nullptr;
    CZelVTexture* texture = source->GetTexture(0);
    // The extra reference is taken before the material is released, since the material may hold
    // the only one. The caller must release it.
    if (texture != nullptr)
        texture->AddRef();
    source->Release();
    return texture;
}

void Vertex(PolyVert& v, float x, float y, float z, float u, float t, const Color4& colour)
{
    v = PolyVert{{x, y, z}, {0.0f, 0.0f, 1.0f}, u, t, colour};
}

} // namespace

// Destroy clears each pointer it releases, so an earlier explicit call does no harm.
CTxoHelpBubbleMgr::~CTxoHelpBubbleMgr()
{
    Destroy();
}

void CTxoHelpBubbleMgr::Init(CZelGameInitParam* param, CTxgBase* screen)
{
    m_pGameEngine = param != nullptr ? param->GetGameEngine() : nullptr;
    m_pScreen = screen;
    if (m_pGameEngine != nullptr)
        SetVideoEngine(m_pGameEngine->GetVideoEngine());
}

// Each resource is made only if its pointer is still null. Calling again therefore keeps what
// exists and retries what failed before.
void CTxoHelpBubbleMgr::LoadResources()
{
    CZelVideoEngine* engine = GetVideoEngine();
    if (engine == nullptr)
        return;
    if (m_pBubbleMaterial == nullptr)
    {
        m_pBubbleMaterial =
            engine->CreateMaterial(nullptr, static_cast<zelVideoNamespace::EMaterialType>(11), nullptr, 0, 0, nullptr);
        if (m_pBubbleMaterial != nullptr)
        {
            const struct
            {
                std::uint32_t id;
                const char* type;
                CZelVTexture::ETexEnv env;
            } layers[3] = {{TXO_RES_BUBBLE_LAYER0, "SURFACE", CZelVTexture::TEXENV_MODULATE},
                           {TXO_RES_BUBBLE_LAYER1, "SURFACE", CZelVTexture::TEXENV_ADD},
                           {TXO_RES_BUBBLE_LAYER2, nullptr, CZelVTexture::TEXENV_MODULATE}};
            for (ZELDWORD i = 0; i < 3; ++i)
            {
                // A texture that fails to load leaves its layer with a null texture; the remaining
                // layers are still set up.
                CZelVTexture* texture = TakeTexture(layers[i].id, layers[i].type, TX_RESOURCE_TYPE_BITMAP);
                m_pBubbleMaterial->SetTexture(i, texture);
                m_pBubbleMaterial->SetTexEnv(i, layers[i].env);
                if (texture != nullptr)
                    texture->Release();
            }
        }
    }
    if (m_pMarkerMaterial == nullptr)
        m_pMarkerMaterial = LoadResourceMaterial(TXO_RES_BUBBLE_MARKER, TX_RESOURCE_TYPE_BITMAP, nullptr,
                                                 TXMATERIAL_DETECT, kTextureFlags);
    if (m_pFont == nullptr)
    {
        CZelVFont* font = engine->CreateFontA();
        if (font != nullptr && LoadResourceFont(TXO_RES_BUBBLE_FONT, "SURFACE", font) == 0)
        {
            // A font that cannot be filled is dropped, so m_pFont stays null and Render keeps the
            // font already set.
            font->Release();
            font = nullptr;
        }
        m_pFont = font;
    }
    CTxVideoModule* video = TumbleMgr_GetVideoModule();
    if (m_pSphereModel == nullptr && video != nullptr)
    {
        // Both buffers are sized from the same band count that BuildUVSphere receives; changing
        // one without the others would overrun them or leave part unused.
        std::vector<TXVtx3> vertices(GetSphereVertexCount(kSphereBands));
        std::vector<ZELWORD> indices(GetSphereIndexCount(kSphereBands));
        BuildUVSphere(kSphereBands, kSphereRadius, vertices.data(), indices.data(), 0);
        void* model = video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr);
        if (model != nullptr)
        {
            video->gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, static_cast<std::uint32_t>(vertices.size()),
                                           vertices.data(), static_cast<std::uint32_t>(indices.size()), indices.data(),
                                           "Sphere", nullptr);
            video->gfxBuildCollisionInfo(model, 0, 0, 0);
            m_pSphereModel = static_cast<CZelVModel*>(model);
        }
    }
}

void CTxoHelpBubbleMgr::Destroy()
{
    // This empties the queue but not the bubble that is fading out, which has its own reference
    // and is released next.
    DismissAllBubbles();
    if (m_pFading != nullptr)
    {
        m_pFading->Release();
        m_pFading = nullptr;
    }
    m_nFadeEnd = 0;
    if (m_pSphereModel != nullptr)
    {
        // The model came from the video module, so it goes back through it while the module
        // exists; otherwise its reference is simply released.
        if (CTxVideoModule* video = TumbleMgr_GetVideoModule())
            video->gfxFreeModel(m_pSphereModel);
        else
            m_pSphereModel->Release();
        m_pSphereModel = nullptr;
    }
    for (CZelVMaterial** material : {&m_pBubbleMaterial, &m_pMarkerMaterial})
    {
        if (*material != nullptr)
            (*material)->Release();
        *material = nullptr;
    }
    if (m_pFont != nullptr)
        m_pFont->Release();
    m_pFont = nullptr;
}

// The manager owns the new bubble's first reference through the queue. Without a game engine the
// request is dropped.
void CTxoHelpBubbleMgr::AddBubble(long id, EHelpBubbleStyle style, int clickToDismiss, const CZelString& text,
                                  const TxRect& rect, std::uint32_t duration, CTxBasicDominoSet* level)
{
    if (m_pGameEngine == nullptr)
        return;
    auto* bubble = new CTxoHelpBubble(id, style, clickToDismiss, text, rect, duration, level);
    m_Queue.Add(bubble);
    // Only a bubble that finds the queue empty is shown at once. The others wait until
    // DismissVisibleBubble reaches them, so the shown bubble is the one at the front.
    if (m_Queue.GetSize() == 1)
        ShowBubble(bubble);
}

void CTxoHelpBubbleMgr::ShowBubble(CTxoHelpBubble* bubble)
{
    m_pShown = bubble;
    // An expiry of 0 means the bubble stays until it is dismissed. Shown at 5000 with a duration
    // of 3000, it expires at 8000, and the first Action after that time dismisses it.
    m_nExpiry = bubble->GetDuration() != 0 ? m_nNow + bubble->GetDuration() : 0;
    m_nAppearEnd = m_nNow + m_nAppearTime;
    // Held for the handler: a handler that clears the queue must not free the bubble under us.
    bubble->AddRef();
    bubble->OnDisplay();
    // The display handler may have dismissed the bubble already; then the sound is left out.
    if (bubble->GetStyle() == TXO_BUBBLE_FLOATING && m_pShown == bubble)
        PlayGlobalSoundClip(TXO_BUBBLE_APPEAR_SOUND, 0);
    bubble->Release();
}

// Runs the discard handler, takes the bubble off the queue, lets a floating one fade and shows the
// next.
void CTxoHelpBubbleMgr::DismissVisibleBubble()
{
    CTxoHelpBubble* bubble = m_pShown;
    // Discard marks the bubble before calling its handler, so a handler that dismisses the visible
    // bubble again returns here instead of recursing.
    if (bubble == nullptr || bubble->IsDiscarded())
        return;
    // This reference belongs to the method itself and keeps the bubble alive through the handler
    // and the removal below.
    bubble->AddRef();
    bubble->Discard();
    // The discard handler may have cleared the queue; then there is nothing more to do.
    if (m_Queue.GetSize() == 0 || m_Queue[0] != bubble)
    {
        bubble->Release();
        return;
    }
    m_Queue.RemoveAt(0);
    m_pShown = nullptr;
    m_nExpiry = 0;
    if (bubble->GetStyle() == TXO_BUBBLE_FLOATING)
    {
        PlayGlobalSoundClip(TXO_BUBBLE_POP_SOUND, 0);
        // Only one bubble fades at a time; an earlier one gives way at once.
        if (m_pFading != nullptr)
            m_pFading->Release();
        m_pFading = bubble; // takes over the queue's reference
        m_nFadeEnd = m_nNow + m_nFadeTime;
    }
    else
        bubble->Release();
    // Gives back the method's own reference, separate from the queue's, which was passed on or
    // released above.
    bubble->Release();
    if (m_Queue.GetSize() > 0)
        ShowBubble(m_Queue[0]);
}

// Drops the shown and waiting bubbles without calling their discard handlers, and leaves a fading
// bubble alone.
void CTxoHelpBubbleMgr::DismissAllBubbles()
{
    T_ZELArray<CTxoHelpBubble*> queued;
    for (ZELDWORD i = 0; i < m_Queue.GetSize(); ++i)
        queued.Add(m_Queue[i]);
    // The queue and the shown pointer are emptied before anything is released, so nothing that
    // runs during a release can find a dead bubble in them.
    m_Queue.Clear();
    m_pShown = nullptr;
    m_nExpiry = 0;
    for (ZELDWORD i = 0; i < queued.GetSize(); ++i)
        queued[i]->Release();
}

int CTxoHelpBubbleMgr::IsPointInBubble(int x, int y)
{
    if (m_pShown == nullptr)
        return 0;
    // A panel takes the whole screen as its area, so a click anywhere counts as in it. The other
    // styles test their rectangle.
    if (m_pShown->GetStyle() == TXO_BUBBLE_PANEL)
        return 1;
    if (m_pScreen == nullptr)
        return 0;
    float vx = 0.0f;
    float vy = 0.0f;
    m_pScreen->ScreenToDeviceCoords(x, y, vx, vy, m_pScreen->GetRenderWidth(), m_pScreen->GetRenderHeight());
    const TxRect& r = m_pShown->GetRect();
    // The edges count as inside. The rectangle needs x0 <= x1 and y0 <= y1, or no point would
    // match.
    return vx >= r.x0 && vx <= r.x1 && vy >= r.y0 && vy <= r.y1 ? 1 : 0;
}

void CTxoHelpBubbleMgr::Action(CZelGameFrameParam* frame)
{
    // The clock is set first because the dismissal and the next bubble's times below are reckoned
    // from it. Without a frame it stands still.
    if (frame != nullptr)
        m_nNow = static_cast<std::uint64_t>(frame->GetTotalTime());
    if (m_nFadeEnd != 0 && m_nNow >= m_nFadeEnd)
    {
        if (m_pFading != nullptr)
            m_pFading->Release();
        m_pFading = nullptr;
        m_nFadeEnd = 0;
    }
    if (m_nExpiry != 0 && m_nNow > m_nExpiry)
        DismissVisibleBubble();
}

// Draws the fading bubble first and then the shown one, in coordinates from -1 to 1 on both axes.
// These are the units of the bubbles' rectangles.
void CTxoHelpBubbleMgr::Render()
{
    if (m_pShown == nullptr && m_pFading == nullptr)
        return;
    CZelVContext* context = gfxGetContext();
    if (context == nullptr)
        return;
    CZelVFont* savedFont = gfxGetFont();
    if (m_pFont != nullptr)
        gfxSetFont(m_pFont);
    gfxPushState();
    for (auto mode : {zelVideoNamespace::ZEL_MATRIX_PROJECTION, zelVideoNamespace::ZEL_MATRIX_MODELVIEW})
    {
        gfxSetMatrixMode(mode);
        gfxLoadIdentity();
    }
    gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
    gfxOrtho(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
    gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);

    // The time test also protects the unsigned subtraction below, which would wrap round once the
    // end had passed.
    if (m_pFading != nullptr && m_nFadeEnd > m_nNow)
    {
        const float f = static_cast<float>(m_nFadeEnd - m_nNow) / static_cast<float>(m_nFadeTime);
        // While fading, the bubble swells as it grows fainter: halfway through, the alpha is 0.5
        // and the size 1.25.
        DrawFloating(m_pFading, f, 1.0f + 0.5f * (1.0f - f), 0);
    }
    if (m_pShown != nullptr)
    {
        switch (m_pShown->GetStyle())
        {
        case TXO_BUBBLE_FLOATING:
            DrawFloating(m_pShown, 1.0f, 1.0f, 1);
            break;
        case TXO_BUBBLE_PANEL:
            DrawPanel(m_pShown);
            break;
        case TXO_BUBBLE_YES_NO:
            DrawYesNo(m_pShown);
            break;
        }
    }
    // The caller's font comes back whether or not the bubble font was set.
    gfxSetFont(savedFont);
    gfxPopState();
    gfxFlush("help bubble");
}

// Prints the text twice, first in black, shifted 0.01 right and down, then in white. The ambient
// colour stays white afterwards.
void CTxoHelpBubbleMgr::PrintShadowed(float x, float y, const char* text, float alpha, int flags)
{
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 0.0f, 0.0f, 0.0f, alpha);
    gfxPrint(x + 0.01f, y - 0.01f, -0.98f, text, flags);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, alpha);
    gfxPrint(x, y, -1.0f, text, flags);
}

void CTxoHelpBubbleMgr::DrawMarker(float xa, float ya, float xb, float yb)
{
    gfxMaterial(m_pMarkerMaterial);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
    gfxDrawRectangle(xa, ya, xb, yb, 0.1f);
    // Cleared before the arrow and on every way out, so later drawing does not pick up the
    // marker's texture.
    gfxMaterial(nullptr);
    if (!IsArrowLit(m_nNow))
        return;
    gfxPushState();
    gfxSrcBlendFunc(ZEL_BLEND_OFF);
    gfxDstBlendFunc(ZEL_BLEND_OFF);
    const Color4 white{1.0f, 1.0f, 1.0f, 1.0f};
    PolyVert arrow[3];
    // The arrow stands to the right of the marker with its tip at xb + 0.035. Its base is inset
    // 0.03 at both ends, so the marker must be higher than 0.06 or the triangle turns over.
    Vertex(arrow[0], xb + 0.02f, ya + 0.03f, 0.2f, 0, 0, white);
    Vertex(arrow[1], xb + 0.035f, (ya + yb) * 0.5f, 0.2f, 0, 0, white);
    Vertex(arrow[2], xb + 0.02f, yb - 0.03f, 0.2f, 0, 0, white);
    gfxDrawPolygon(ZEL_MESH_TRIANGLES, 3, arrow);
    gfxPopState();
}

// Draws the sphere and text around the rectangle's middle. All motion is worked out from m_nNow,
// so no animation state is kept between frames.
void CTxoHelpBubbleMgr::DrawFloating(CTxoHelpBubble* bubble, float alpha, float size, int markerAllowed)
{
    // Milliseconds are treated as degrees and turned into radians. The factor 0.1 then gives w1 a
    // full swing every 3.6 seconds, while w3 takes 72 seconds and w2 six minutes.
    const float t = static_cast<float>(m_nNow) * kPi / 180.0f;
    const float w1 = std::sin(t * 0.1f);
    const float w2 = std::sin(t * 0.001f);
    const float w3 = std::sin(t * 0.005f);
    const TxRect& r = bubble->GetRect();
    const float cx = (r.x0 + r.x1) * 0.5f;
    const float cy = (r.y0 + r.y1) * 0.5f;

    // Each texture layer drifts on its own.
    gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_TEXTURE);
    for (unsigned long layer = 0; layer < 3; ++layer)
    {
        gfxSetActiveMatrixUnit(layer);
        gfxLoadIdentity();
        if (layer == 0)
        {
            gfxTranslate(0.5f, 0.0f, 0.0f);
            gfxScale(1.0f + 0.2f * w3, 1.0f - 0.2f * w3, 1.0f);
        }
        else if (layer == 1)
            gfxRotate(-0.3f * w2, 0.0f, 0.0f, 1.0f);
        else
            gfxScale(1.0f + 0.5f * w2, 1.0f - 0.5f * w2, 1.0f);
    }
    // Unit 0 is made active again because the code after the loop expects it.
    gfxSetActiveMatrixUnit(0);
    gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    gfxPushMatrix();
    gfxTranslate(cx, cy, 0.0f);
    // A gentle wobble: the width runs between 0.93 and 0.97, while the height, using the square,
    // stays between 0.95 and 0.97.
    gfxScale(0.95f + 0.02f * w1, 0.95f + 0.02f * w1 * w1, 0.95f - 0.02f * w1);
    // From here -1 to 1 spans the rectangle. One 0.8 wide scales by 0.4, so the sphere of radius
    // 0.75 reaches 0.3 to each side before the wobble.
    gfxScale((r.x1 - r.x0) * 0.5f, (r.y1 - r.y0) * 0.5f, 1.0f);

    float k = 1.0f;
    float textAlpha = alpha;
    // A fading bubble is no longer m_pShown, so it never takes the entrance. With an appear time
    // of zero this is false, and the division below is not reached.
    const bool entering = bubble == m_pShown && m_nNow < m_nAppearEnd;
    if (entering)
    {
        const float left = static_cast<float>(m_nAppearEnd - m_nNow);
        const float p = 1.0f - left / static_cast<float>(m_nAppearTime);
        const float s = std::sin(kPi * p);
        // The size overshoots and settles: it is 0 at the start, 1.5 when p is 0.5 and 1 at the
        // end.
        const float g = s * s + p;
        gfxScale(g, g, 1.0f);
        gfxTranslate(0.1f - 0.1f * g, 0.1f * g - 0.1f, 0.0f);
        // Makes the text sway harder during the entrance: 200 ms before the end, with g at 1.5, k
        // is 30. Afterwards it is 1.
        k = 0.1f * left * g;
        textAlpha = p;
    }
    gfxScale(size, size, size);
    gfxEnableLighting(0);
    // The sphere is drawn at half the given alpha, while the text below uses the full value.
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 0.5f * alpha);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 1.0f, 1.0f, 1.0f, 0.5f * alpha);
    gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    if (m_pSphereModel != nullptr)
    {
        gfxMaterial(m_pBubbleMaterial);
        gfxLockRenderState(kSphereStateLock);
        gfxRenderModel(m_pSphereModel);
        gfxUnlockRenderState();
        gfxMaterial(nullptr);
    }
    // The drifting texture matrices are undone here, or the text and marker would be drawn with
    // them.
    gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_TEXTURE);
    for (unsigned long layer = 0; layer < 3; ++layer)
    {
        gfxSetActiveMatrixUnit(layer);
        gfxLoadIdentity();
    }
    gfxSetActiveMatrixUnit(0);
    gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);

    const float q = w1 * k;
    // A bubble without a string prints as empty text instead of passing null on.
    const char* text = bubble->GetText().GetString() != nullptr ? bubble->GetText().GetString() : "";
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 0.0f, 0.0f, 0.0f, textAlpha);
    // Shadow and text share the same sway, so they move as one; the shadow is offset by 0.01 in
    // the bubble's scaled units.
    gfxPrint(0.09f + 0.0005f * q, 0.005f * q - 0.01f, -0.98f, text, kFloatingTextFlags);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, textAlpha);
    gfxPrint(0.08f + 0.0005f * q, 0.005f * q, -1.0f, text, kFloatingTextFlags);
    // Popped before the marker, whose position is given in screen units and must not be scaled
    // with the bubble.
    gfxPopMatrix();

    // The marker waits until the entrance is over. By then k is 1, so it bobs by no more than
    // 0.01.
    if (markerAllowed && bubble == m_pShown && bubble->GetClickToDismiss() && !entering)
        DrawMarker(cx - 0.08f, r.y0 + 0.26f + 0.01f * q, cx + 0.03f, r.y0 + 0.37f + 0.01f * q);
}

void CTxoHelpBubbleMgr::DrawPanel(CTxoHelpBubble* bubble)
{
    const TxRect& r = bubble->GetRect();
    gfxEnableLighting(0);
    gfxMaterial(nullptr);
    gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 0.0f, 0.0f, 0.0f, 0.5f);
    // Takes the upper left and lower right corners, y growing upwards. Render has already checked
    // that the context exists.
    gfxGetContext()->DrawChamferedRectangle(VDouble{r.x0, r.y1}, VDouble{r.x1, r.y0}, 0.0f, 0.04f, 0.04f);
    if (bubble->GetClickToDismiss())
        DrawMarker(r.x1 - 0.21f, r.y0 - 0.01f, r.x1 - 0.11f, r.y0 + 0.09f);
    const char* text = bubble->GetText().GetString() != nullptr ? bubble->GetText().GetString() : "";
    PrintShadowed((r.x0 + r.x1) * 0.5f, (r.y0 + r.y1) * 0.5f, text, 1.0f, kPanelTextFlags);
}

// The panel follows the bubble's rectangle, but the two buttons have fixed screen places; moving
// the rectangle does not move them.
void CTxoHelpBubbleMgr::DrawYesNo(CTxoHelpBubble* bubble)
{
    DrawPanel(bubble);
    const struct
    {
        const char* label;
        float x0, y0, x1, y1;
    } buttons[2] = {{"No", -0.5f, -0.2f, -0.3f, 0.0f}, {"Yes", 0.35f, -0.2f, 0.55f, 0.0f}};
    gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    const Color4 white{1.0f, 1.0f, 1.0f, 1.0f};
    for (const auto& b : buttons)
    {
        // Set anew for each button, because it is cleared before the label is printed.
        gfxMaterial(m_pButtonMaterial);
        gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
        PolyVert quad[6];
        Vertex(quad[0], b.x0, b.y0, -0.9f, 0.68f, 0.31f, white);
        Vertex(quad[1], b.x1, b.y0, -0.9f, 1.0f, 0.31f, white);
        Vertex(quad[2], b.x1, b.y1, -0.9f, 1.0f, 0.0f, white);
        // Two separate triangles need six vertices, so the corners on the shared diagonal are
        // repeated.
        quad[3] = quad[0];
        quad[4] = quad[2];
        Vertex(quad[5], b.x0, b.y1, -0.9f, 0.68f, 0.0f, white);
        gfxDrawPolygon(ZEL_MESH_TRIANGLES, 6, quad);
        gfxMaterial(nullptr);
        PrintShadowed((b.x0 + b.x1) * 0.5f, (b.y0 + b.y1) * 0.5f, b.label, 1.0f, kPanelTextFlags);
    }
}
