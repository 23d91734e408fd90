// Help bubbles: level scripts explain a puzzle with a text in a wobbling soap bubble, in a dark
// panel, or in a panel with Yes and No buttons, shown one at a time over the play screen.
//
// A script asks through the level's PopUpTextBubble; the play screen hands the request to its
// CTxoHelpBubbleMgr, which queues the bubbles, shows the first (its entrance takes 500 ms), times
// it out, plays "BOING_01" when a floating bubble appears and "POP_02" when it is dismissed, lets
// a dismissed floating bubble fade for 150 ms and draws what is shown. Each bubble tells the
// level script when it is shown and when it goes through the level's handlers
// "OnDisplayTextBubble" and "OnDiscardTextBubble" (called with the level and the bubble; errors
// are logged as "TXLUA : " lines and otherwise ignored).
//
// Time is the frame parameter's total time in milliseconds, as the screen's Action passes it, so
// tests step it. Main thread only.
#pragma once

#include <cstdint>

#include "TxObject.h"
#include "zelArray.h"
#include "zelLuaBinder.h"
#include "zelString.h"
#include "zelVideoInterface.h"

class CTxBasicDominoSet;
class CTxgBase;
class CZelGameEngine;
class CZelGameFrameParam;
class CZelGameInitParam;
class CZelVFont;
class CZelVMaterial;
class CZelVModel;

enum EHelpBubbleStyle : int
{
    TXO_BUBBLE_FLOATING = 0,
    TXO_BUBBLE_PANEL = 1,
    TXO_BUBBLE_YES_NO = 2,
};

// A rectangle in viewport coordinates (-1 to 1, y up): x0 <= x1, y0 <= y1.
struct TxRect
{
    float x0, y0, x1, y1;
};

// The bubbles' resources in the core.
constexpr std::uint32_t TXO_RES_BUBBLE_LAYER0 = 132; // "SURFACE"
constexpr std::uint32_t TXO_RES_BUBBLE_LAYER1 = 131; // "SURFACE"
constexpr std::uint32_t TXO_RES_BUBBLE_LAYER2 = 133; // bitmap
constexpr std::uint32_t TXO_RES_BUBBLE_MARKER = 164; // bitmap
constexpr std::uint32_t TXO_RES_BUBBLE_FONT = 105;   // "SURFACE"

// The bubbles' clips.
constexpr const char* TXO_BUBBLE_APPEAR_SOUND = "BOING_01";
constexpr const char* TXO_BUBBLE_POP_SOUND = "POP_02";

class TX_API CTxoHelpBubble : public CTxObject
{
public:
    // Looks the level's two handlers up in the state "DominoSet": the level's script procedure
    // prefix followed by "OnDisplayTextBubble" or "OnDiscardTextBubble", present when that global
    // is a function.
    CTxoHelpBubble(long id, EHelpBubbleStyle style, int clickToDismiss, const CZelString& text, const TxRect& rect,
                   std::uint32_t duration, CTxBasicDominoSet* level);
    ~CTxoHelpBubble() override;

    using CTxObject::operator new;
    using CTxObject::operator delete;

    // The display handler with (level, bubble), when present.
    void OnDisplay();
    // Marks the bubble discarded, then the discard handler with (level, bubble), when present.
    void Discard();

    long GetID() const { return m_nID; }
    EHelpBubbleStyle GetStyle() const { return m_eStyle; }
    int GetClickToDismiss() const { return m_bClickToDismiss; }
    const CZelString& GetText() const { return m_strText; }
    const TxRect& GetRect() const { return m_Rect; }
    std::uint32_t GetDuration() const { return m_nDuration; }
    int IsDiscarded() const { return m_bDiscarded; }
    int HasDisplayHandler() const { return m_bDisplayHandler; }
    int HasDiscardHandler() const { return m_bDiscardHandler; }

    // --- the Lua class "CTxoHelpBubble": GetID ---
    static const char luaclassName[];
    static const CZelLuaBinder<CTxoHelpBubble>::LuaRegType luamethods[];
    static constexpr bool luaReleaseOnCollect = true;
    explicit CTxoHelpBubble(lua_State* L);
    int LuaGetID(lua_State* L);

private:
    void CallHandler(int present, const CZelString& name);

    long m_nID = 0;
    EHelpBubbleStyle m_eStyle = TXO_BUBBLE_FLOATING;
    int m_bClickToDismiss = 0;
    CZelString m_strText;
    TxRect m_Rect{0, 0, 0, 0};
    std::uint32_t m_nDuration = 0;
    int m_bDiscarded = 0;
    CTxBasicDominoSet* m_pLevel = nullptr;
    int m_bDisplayHandler = 0;
    CZelString m_strDisplayHandler;
    int m_bDiscardHandler = 0;
    CZelString m_strDiscardHandler;
};

class TX_API CTxoHelpBubbleMgr : public CZelVideoInterface
{
public:
    CTxoHelpBubbleMgr() = default;
    ~CTxoHelpBubbleMgr() override;
    CTxoHelpBubbleMgr(const CTxoHelpBubbleMgr&) = delete;
    CTxoHelpBubbleMgr& operator=(const CTxoHelpBubbleMgr&) = delete;

    // Binds the game engine (and its video engine) and the play screen.
    void Init(CZelGameInitParam* param, CTxgBase* screen);
    // Loads what is not loaded yet: bubble material, marker material, bubble font, sphere model.
    void LoadResources();
    // Releases the resources and every bubble, queued or fading.
    void Destroy();

    // Only after Init: queues a new bubble and shows it when it is the only one.
    void AddBubble(long id, EHelpBubbleStyle style, int clickToDismiss, const CZelString& text, const TxRect& rect,
                   std::uint32_t duration, CTxBasicDominoSet* level);
    // Nothing when the shown bubble is already discarded; else discards it (a floating one pops
    // and fades), and shows the next one in the queue.
    void DismissVisibleBubble();
    // Releases every queued bubble without their discard handlers; a fading bubble fades on.
    void DismissAllBubbles();
    // The same, when the screen deactivates.
    void ClearQueue() { DismissAllBubbles(); }

    int IsBubbleVisible() const { return m_pShown != nullptr ? 1 : 0; }
    CTxoHelpBubble* GetVisibleBubble() const { return m_pShown; }
    // The style, or -1 with no bubble shown.
    int GetVisibleBubbleStyle() const { return m_pShown != nullptr ? m_pShown->GetStyle() : -1; }
    // The flag, or 1 with no bubble shown.
    int GetVisibleBubbleClickToDismiss() const { return m_pShown != nullptr ? m_pShown->GetClickToDismiss() : 1; }
    // Pixels (y down): false with no bubble; any point for a text panel; else inside the
    // rectangle, edges included.
    int IsPointInBubble(int x, int y);
    ZELDWORD GetQueueSize() const { return m_Queue.GetSize(); }
    CTxoHelpBubble* GetFadingBubble() const { return m_pFading; }

    // now = the frame's total time; ends a finished fade; dismisses a bubble past its expiry.
    void Action(CZelGameFrameParam* frame);
    void Render();

    // The play interface's shared button material the Yes/No panel's buttons are cut from (not
    // referenced; the heads-up display sets it).
    void SetButtonMaterial(CZelVMaterial* material) { m_pButtonMaterial = material; }
    // The blinking arrow beside a marker shows while floor(now / 500) is odd.
    static int IsArrowLit(std::uint64_t now) { return (now / 500) % 2 == 1 ? 1 : 0; }

    CZelVMaterial* GetBubbleMaterial() const { return m_pBubbleMaterial; }
    CZelVMaterial* GetMarkerMaterial() const { return m_pMarkerMaterial; }
    CZelVModel* GetSphereModel() const { return m_pSphereModel; }

private:
    void ShowBubble(CTxoHelpBubble* bubble);
    void DrawFloating(CTxoHelpBubble* bubble, float alpha, float size, int markerAllowed);
    void DrawPanel(CTxoHelpBubble* bubble);
    void DrawYesNo(CTxoHelpBubble* bubble);
    void DrawMarker(float x0, float y0, float x1, float y1);
    void PrintShadowed(float x, float y, const char* text, float alpha, int flags);

    std::uint64_t m_nAppearTime = 500;
    CZelGameEngine* m_pGameEngine = nullptr;
    CTxgBase* m_pScreen = nullptr;
    CZelVModel* m_pSphereModel = nullptr;
    CZelVMaterial* m_pBubbleMaterial = nullptr;
    CZelVMaterial* m_pMarkerMaterial = nullptr;
    CZelVFont* m_pFont = nullptr;
    T_ZELArray<CTxoHelpBubble*> m_Queue;
    std::uint64_t m_nNow = 0;
    std::uint64_t m_nAppearEnd = 0;
    std::uint64_t m_nExpiry = 0;
    CTxoHelpBubble* m_pShown = nullptr;
    CTxoHelpBubble* m_pFading = nullptr;
    std::uint64_t m_nFadeEnd = 0;
    std::uint64_t m_nFadeTime = 150;
    CZelVMaterial* m_pButtonMaterial = nullptr;
};
