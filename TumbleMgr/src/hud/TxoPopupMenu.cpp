// The radial pop-up menu: layout, hit test, drawing and its Lua class.
#include "TxoPopupMenu.h"

#include <cmath>

#include "TxResources.h"
#include "TxgBase.h"
#include "zelGameEngine.h"
#include "zelGameModule.h"
#include "zelLua.h"
#include "zelVContext.h"
#include "zelVFont.h"
#include "zelVMaterial.h"
#include "zelVideoEngine.h"

namespace
{

constexpr std::uint32_t kCenterPicture = 160;
constexpr std::uint32_t kOptionPicture = 161;
constexpr std::uint32_t kFontResource = 148;
// Half-extents in device units, where the screen runs from -1 to 1 on both axes. The vertical ones
// are multiplied by the aspect in Layout, so the centre picture comes out square in pixels.
constexpr float kHalf = 0.05f;
constexpr float kTileHalfWidth = 0.1f;
constexpr float kTileHalfHeight = 0.03f; // times the aspect
constexpr float kPi = 3.14159265358979f;

// Top-right, top-left, bottom-right, bottom-left: a square strip with the picture upright.
void BuildQuad(PolyVert quad[4], float cx, float cy, float hx, float hy)
{
    // The corner order matters beyond the strip itself: Render takes index 1 as the left edge and
    // averages indices 0 and 2 for the vertical middle, so a change here must be carried over
    // there.
    const float xs[4] = {cx + hx, cx - hx, cx + hx, cx - hx};
    const float ys[4] = {cy + hy, cy + hy, cy - hy, cy - hy};
    const float us[4] = {1.0f, 0.0f, 1.0f, 0.0f};
    const float vs[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    for (int k = 0; k < 4; ++k)
    {
        quad[k] = PolyVert{};
        quad[k].pos = VTriple{xs[k], ys[k], 0.0f};
        quad[k].normal = VTriple{0.0f, 0.0f, 1.0f};
        quad[k].u = us[k];
        quad[k].v = vs[k];
        quad[k].color = Color4{1.0f, 1.0f, 1.0f, 1.0f};
    }
}

int ScriptId(lua_State* L)
{
    // A script's number is cut toward zero and then shifted by the base, so 2.9 and 2 name the
    // same item. C++ callers of AddItem and EnableItem pass ids unshifted, so they must add the
    // base themselves to reach a script's item. An argument that is not a number raises a Lua
    // error here.
    return static_cast<int>(std::trunc(luaL_checknumber(L, 1))) + TXO_POPUP_SCRIPT_ID_BASE;
}

} // namespace

CTxoPopupMenu::CTxoPopupMenu() = default;

CTxoPopupMenu::CTxoPopupMenu(lua_State* /*L*/) : CTxoPopupMenu() {}

CTxoPopupMenu::~CTxoPopupMenu()
{
    // The argument 1 also drops the reference held on the target; Destroy then gives up the
    // pictures and the font.
    Clear(1);
    Destroy();
}

int CTxoPopupMenu::Init(CZelGameInitParam* param, CZelGameModule* module)
{
    m_pModule = module;
    m_pGameEngine = param != nullptr ? param->GetGameEngine() : nullptr;
    // The parameter's engine comes first; the module is asked only when that gives none.
    if (m_pGameEngine == nullptr && module != nullptr)
        m_pGameEngine = module->GetGameEngine();
    CZelVideoEngine* engine = m_pGameEngine != nullptr ? m_pGameEngine->GetVideoEngine() : nullptr;
    SetVideoEngine(engine);
    // The null tests let Init run again without loading over a picture or font it still holds.
    // Destroy nulls the pointers, so a later Init loads them afresh.
    if (m_pCenterPicture == nullptr)
        m_pCenterPicture = LoadResourceMaterial(kCenterPicture, TX_RESOURCE_TYPE_BITMAP, nullptr, TXMATERIAL_BMP, 4);
    if (m_pOptionPicture == nullptr)
        m_pOptionPicture = LoadResourceMaterial(kOptionPicture, TX_RESOURCE_TYPE_BITMAP, nullptr, TXMATERIAL_BMP, 4);
    if (m_pFont == nullptr && engine != nullptr)
    {
        m_pFont = engine->CreateFontA();
        if (m_pFont != nullptr)
            LoadResourceFont(kFontResource, "SURFACE", m_pFont);
    }
    return 0;
}

int CTxoPopupMenu::Destroy()
{
    if (m_pFont != nullptr)
        m_pFont->Release();
    m_pFont = nullptr;
    if (m_pCenterPicture != nullptr)
        m_pCenterPicture->Release();
    m_pCenterPicture = nullptr;
    if (m_pOptionPicture != nullptr)
        m_pOptionPicture->Release();
    m_pOptionPicture = nullptr;
    return 0;
}

void CTxoPopupMenu::AddItem(int id, const CZelString& text)
{
    // The list owns the reference that new creates, and Clear gives it back. The whole ring is
    // laid out again because the angle between items depends on their number, so one more item
    // moves the others too.
    m_Options.push_back(new CTxoPopupOption(id, text));
    Layout();
}

void CTxoPopupMenu::EnableItem(int id, int flag)
{
    // Only the first item with this id is changed, so a later duplicate keeps its flag. An unknown
    // id does nothing.
    for (CTxoPopupOption* option : m_Options)
        if (option->m_nId == id)
        {
            option->m_bEnabled = flag;
            return;
        }
}

int CTxoPopupMenu::IsItemEnabled(int id) const
{
    for (const CTxoPopupOption* option : m_Options)
        if (option->m_nId == id)
            return option->m_bEnabled;
    // An unknown id reads the same as a disabled item.
    return 0;
}

const CTxoPopupOption* CTxoPopupMenu::GetItem(int index) const
{
    return index >= 0 && index < GetItemCount() ? m_Options[static_cast<size_t>(index)] : nullptr;
}

void CTxoPopupMenu::Clear(int releaseTarget)
{
    for (CTxoPopupOption* option : m_Options)
        option->Release();
    m_Options.clear();
    if (releaseTarget != 0)
        SetTarget(nullptr);
    // Ids may be reused by the next set of items, so the old default must not carry over to them.
    m_nDefaultId = -1;
}

void CTxoPopupMenu::SetTarget(CTxObject* target)
{
    // The new target is referenced before the old one is released. If both are the same object,
    // the opposite order could destroy it in between.
    if (target != nullptr)
        target->AddRef();
    if (m_pTarget != nullptr)
        m_pTarget->Release();
    m_pTarget = target;
}

void CTxoPopupMenu::SetCenter(float x, float y)
{
    m_Center[0] = x;
    m_Center[1] = y;
    Layout();
}

void CTxoPopupMenu::OnSize(int /*width*/, int /*height*/)
{
    Layout();
}

float CTxoPopupMenu::Aspect() const
{
    if (m_pModule == nullptr || m_pModule->GetRenderHeight() == 0)
        return 1.0f;
    return float(m_pModule->GetRenderWidth()) / float(m_pModule->GetRenderHeight());
}

void CTxoPopupMenu::Layout()
{
    // With no items or no module the old quads stay as they were; AddItem and SetCenter call this
    // again later.
    if (m_Options.empty() || m_pModule == nullptr)
        return;
    const float a = Aspect();
    const float hx = kHalf;
    // Device units are not square in pixels. At 1600 by 900 the aspect is about 1.78: 0.05 across
    // is 40 pixels, and 0.05 * 1.78 up is also 40 pixels.
    const float hy = kHalf * a;
    BuildQuad(m_CenterQuad, m_Center[0], m_Center[1], hx, hy);
    const float n = float(m_Options.size());
    for (size_t i = 0; i < m_Options.size(); ++i)
    {
        // The first item sits straight above the centre and the rest follow counter-clockwise at
        // equal angles. Four items land at the top, left, bottom and right.
        const float theta = kPi / 2.0f + float(i) * 2.0f * kPi / n;
        const float tx = m_Center[0] + 0.22f * std::cos(theta);
        const float ty = m_Center[1] + 0.136f * a * std::sin(theta);
        BuildQuad(m_Options[i]->m_Quad, tx, ty, kTileHalfWidth, kTileHalfHeight * a);
    }
    // The quads may have moved under a resting cursor, so the hot item is worked out again without
    // waiting for a mouse move.
    UpdateHot(m_pModule->GetCursorX(), m_pModule->GetCursorY());
}

bool CTxoPopupMenu::IsPointInQuad(const PolyVert* quad, float x, float y)
{
    // Takes the bounding box of the four corners, so the result does not depend on their order.
    // Points on an edge count as inside.
    float left = quad[0].pos.x, right = quad[0].pos.x, bottom = quad[0].pos.y, top = quad[0].pos.y;
    for (int k = 1; k < 4; ++k)
    {
        left = std::fmin(left, quad[k].pos.x);
        right = std::fmax(right, quad[k].pos.x);
        bottom = std::fmin(bottom, quad[k].pos.y);
        top = std::fmax(top, quad[k].pos.y);
    }
    return x >= left && x <= right && y >= bottom && y <= top;
}

int CTxoPopupMenu::HitTest(int x, int y)
{
    if (m_pModule == nullptr || m_Options.empty())
        return TXO_POPUP_HIT_NONE;
    const int width = m_pModule->GetRenderWidth();
    const int height = m_pModule->GetRenderHeight();
    float sx = 0.0f, sy = 0.0f;
    if (auto* screen = dynamic_cast<CTxgBase*>(m_pModule))
        screen->ScreenToDeviceCoords(x, y, sx, sy, width, height);
    else
    {
        // Pixels run down from the top, device units run up. At 800 by 600 the pixel (200, 150)
        // gives -0.5 across and 450 / 600 * 2 - 1 = 0.5 up.
        sx = width != 0 ? float(x) / float(width) * 2.0f - 1.0f : 0.0f;
        sy = height != 0 ? float(height - y) / float(height) * 2.0f - 1.0f : 0.0f;
    }
    // The centre is tested before the items, so it wins where quads overlap.
    if (IsPointInQuad(m_CenterQuad, sx, sy))
        return TXO_POPUP_HIT_CENTRE;
    for (const CTxoPopupOption* option : m_Options)
        if (IsPointInQuad(option->m_Quad, sx, sy))
            return option->m_bEnabled != 0 ? option->m_nId : TXO_POPUP_HIT_DISABLED;
    return TXO_POPUP_HIT_NONE;
}

int CTxoPopupMenu::UpdateHot(int x, int y)
{
    m_nHot = HitTest(x, y);
    return m_nHot;
}

void CTxoPopupMenu::Render()
{
    if (m_bShown == 0 || m_Options.empty() || gfxGetContext() == nullptr)
        return;
    gfxPushState();
    // Without a depth test, drawing order alone decides what is on top: each tile first, then its
    // text.
    gfxDepthFunc(ZEL_DEPTH_OFF);
    gfxEnableLighting(0);
    gfxAllIdentityTransforms(1);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 0.7f, 0.7f, 0.7f, 1.0f);
    gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);

    gfxMaterial(m_pCenterPicture);
    gfxDrawPolygon(ZEL_MESH_TRIANGLE_STRIP, 4, m_CenterQuad);
    gfxMaterial(m_pOptionPicture);
    // The caller's font is kept here and put back after the loop.
    CZelVFont* savedFont = gfxGetFont();
    if (m_pFont != nullptr)
        gfxSetFont(m_pFont);
    for (const CTxoPopupOption* option : m_Options)
    {
        PolyVert quad[4];
        const float* colour = m_DisabledColor;
        const bool isDefault = option->m_nId == m_nDefaultId;
        if (option->m_bEnabled != 0)
        {
            // HitTest never reports a disabled item's own id, and the outer test keeps such an
            // item in the disabled colour even if it is the default.
            if (option->m_nId == m_nHot)
                colour = isDefault ? m_HotDefaultColor : m_HotColor;
            else
                colour = isDefault ? m_DefaultColor : m_NormalColor;
        }
        for (int k = 0; k < 4; ++k)
        {
            // Colours go into a copy, so the laid-out quad stays white and the state is chosen
            // anew on each draw.
            quad[k] = option->m_Quad[k];
            quad[k].color = Color4{colour[0], colour[1], colour[2], 1.0f};
        }
        gfxDrawPolygon(ZEL_MESH_TRIANGLE_STRIP, 4, quad);
        const float left = option->m_Quad[1].pos.x;
        const float middle = (option->m_Quad[0].pos.y + option->m_Quad[2].pos.y) * 0.5f;
        // The text is printed twice: first in black, slightly left and down, as a shadow, then in
        // grey or, for the hot item, in white.
        gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 0.0f, 0.0f, 0.0f, 1.0f);
        gfxPrint(left + 0.015f, middle - 0.027f, 0.0f, option->m_strText.GetString(), 5);
        const float shade = option->m_nId == m_nHot ? 1.0f : 0.7f;
        gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, shade, shade, shade, 1.0f);
        gfxPrint(left + 0.02f, middle - 0.025f, 0.0f, option->m_strText.GetString(), 5);
    }
    gfxSetFont(savedFont);
    gfxPopState();
    gfxFlush("popup menu");
}

// ---- Lua ----

const char CTxoPopupMenu::luaclassName[] = "CTxoPopupMenu";

// These names are what scripts call, so renaming one breaks the scripts that use it. The null pair
// ends the table.
const CZelLuaBinder<CTxoPopupMenu>::LuaRegType CTxoPopupMenu::luamethods[] = {
    {"Clear", &CTxoPopupMenu::LuaClear},
    {"AddItem", &CTxoPopupMenu::LuaAddItem},
    {"EnableItem", &CTxoPopupMenu::LuaEnableItem},
    {"DisableItem", &CTxoPopupMenu::LuaDisableItem},
    {"SetDefaultItem", &CTxoPopupMenu::LuaSetDefaultItem},
    {nullptr, nullptr},
};

int CTxoPopupMenu::LuaClear(lua_State* /*L*/)
{
    // A script's Clear drops the target as well as the items.
    Clear(1);
    return 0;
}

int CTxoPopupMenu::LuaAddItem(lua_State* L)
{
    const int id = ScriptId(L);
    // The text must be a string or a number, otherwise luaL_checkstring raises a Lua error before
    // any item is created. Returning 0 tells Lua there are no results.
    AddItem(id, CZelString(luaL_checkstring(L, 2)));
    return 0;
}

int CTxoPopupMenu::LuaEnableItem(lua_State* L)
{
    EnableItem(ScriptId(L), 1);
    return 0;
}

int CTxoPopupMenu::LuaDisableItem(lua_State* L)
{
    EnableItem(ScriptId(L), 0);
    return 0;
}

int CTxoPopupMenu::LuaSetDefaultItem(lua_State* L)
{
    SetDefaultItem(ScriptId(L));
    return 0;
}
