// A radial option menu for the play screen: a small square button at a centre point and the
// options as labelled tiles on a circle round it, the first straight above the centre. Scripts
// fill it through the Lua class "CTxoPopupMenu"; the owning screen asks what lies under the
// cursor: 2 the centre, an enabled option's id, 1 a disabled option, 0 nothing. Script numbers
// become ids by adding 0x8000, so they never meet those results. Drawn in screen coordinates
// (-1..1, y up) through its own drawing facade. Main thread only.
#pragma once

#include "TxObject.h"
#include "zelLuaBinder.h"
#include "zelMathTypes.h"
#include "zelString.h"
#include "zelVideoInterface.h"

#include <vector>

class CZelGameEngine;
class CZelGameInitParam;
class CZelGameModule;
class CZelVFont;
class CZelVMaterial;
struct lua_State;

constexpr int TXO_POPUP_HIT_NONE = 0;
constexpr int TXO_POPUP_HIT_DISABLED = 1;
constexpr int TXO_POPUP_HIT_CENTRE = 2;
constexpr int TXO_POPUP_SCRIPT_ID_BASE = 0x8000;

class TX_API CTxoPopupOption : public CTxObject
{
public:
    CTxoPopupOption(int id, const CZelString& text) : m_nId(id), m_strText(text) {}

    int m_nId;
    CZelString m_strText;
    int m_bEnabled = 1;
    // Top-right, top-left, bottom-right, bottom-left.
    PolyVert m_Quad[4] = {};
};

class TX_API CTxoPopupMenu : public CTxObject, public CZelVideoInterface
{
public:
    CTxoPopupMenu();
    explicit CTxoPopupMenu(lua_State* L);
    ~CTxoPopupMenu() override;

    // Binds the menu to the screen and loads its pictures and font. 0.
    int Init(CZelGameInitParam* param, CZelGameModule* module);
    int Destroy();

    void AddItem(int id, const CZelString& text);
    void EnableItem(int id, int flag);
    int IsItemEnabled(int id) const;
    void SetDefaultItem(int id) { m_nDefaultId = id; }
    int GetDefaultItem() const { return m_nDefaultId; }
    int GetItemCount() const { return static_cast<int>(m_Options.size()); }
    const CTxoPopupOption* GetItem(int index) const;
    // Removes every option; with the flag also the target. No default option afterwards.
    void Clear(int releaseTarget);

    CTxObject* GetTarget() const { return m_pTarget; }
    void SetTarget(CTxObject* target);
    int GetTag() const { return m_nTag; }
    void SetTag(int tag) { m_nTag = tag; }
    int GetShown() const { return m_bShown; }
    void SetShown(int shown) { m_bShown = shown; }
    int GetHot() const { return m_nHot; }

    void SetCenter(float x, float y);
    void OnSize(int width, int height);
    int HitTest(int x, int y);
    int UpdateHot(int x, int y);
    void Render();

    // The centre button's quad (top-right, top-left, bottom-right, bottom-left).
    const PolyVert* GetCenterQuad() const { return m_CenterQuad; }
    // Inside the quad's left/right and bottom/top edges, edges included.
    static bool IsPointInQuad(const PolyVert* quad, float x, float y);

    // ---- the Lua class "CTxoPopupMenu" ----
    static const char luaclassName[];
    static const CZelLuaBinder<CTxoPopupMenu>::LuaRegType luamethods[];
    int LuaClear(lua_State* L);
    int LuaAddItem(lua_State* L);
    int LuaEnableItem(lua_State* L);
    int LuaDisableItem(lua_State* L);
    int LuaSetDefaultItem(lua_State* L);

private:
    void Layout();
    float Aspect() const;

    CZelGameEngine* m_pGameEngine = nullptr;
    CZelGameModule* m_pModule = nullptr;
    CZelVMaterial* m_pCenterPicture = nullptr;
    CZelVMaterial* m_pOptionPicture = nullptr;
    CZelVFont* m_pFont = nullptr;
    float m_NormalColor[3] = {0.35f, 0.35f, 0.8f};
    float m_HotColor[3] = {0.5f, 0.5f, 1.0f};
    float m_DefaultColor[3] = {0.7f, 0.35f, 0.7f};
    float m_HotDefaultColor[3] = {0.9f, 0.6f, 0.9f};
    float m_DisabledColor[3] = {0.4f, 0.4f, 0.4f};
    std::vector<CTxoPopupOption*> m_Options;
    CTxObject* m_pTarget = nullptr;
    int m_nTag = 0;
    float m_Center[2] = {0.0f, 0.0f};
    PolyVert m_CenterQuad[4] = {};
    int m_bShown = 0;
    int m_nHot = 0;
    int m_nDefaultId = -1;
};
