// The heads-up display of the main-play screen: the bars around the picture, the buttons
// (highlight interactive objects, help, menu, overhead view, first domino), the camera navigation
// controls, the row of hint icons, the counters of fallen dominoes and hint tokens, the level
// name, the tips of all of these and the tutorial highlighting. It owns no window: it is the
// core's interface skin model drawn in its own orthographic space (x -4.1..4.1, y -3.1..3.1) and
// picked with rays along -z; the tips go through the play screen's tool-tip window.
//
// The play screen owns one, calls Init, Activate, Action, Render, Deactivate and Destroy from its
// own, passes its mouse and key input here and posts the command ids the clicks return. What it
// needs of the screen (tool-tip window, checkpoint manager, toy box) it reaches through
// ITxoHudScreen when the screen implements it. Main thread only.
#pragma once

#include <cstdint>

#include "TxTypes.h"
#include "zelLuaBinder.h"
#include "zelString.h"
#include "zelVideoInterface.h"

class CTxBasicDominoSet;
class CTxCheckpoint;
class ITxoToolTipToy;
class CTxWorldObject;
class CTxWorldObjectGroup;
class CZelGameActivateParam;
class CZelGameEngine;
class CZelGameFrameParam;
class CZelGameInitParam;
class CZelGameModule;
class CZelVFont;
class CZelVLight;
class CZelVMaterial;
class CZelVModel;
class ITxoHudScreen;

// Game commands the heads-up display returns.
constexpr long TXO_HUD_CMD_NEXT_CHECKPOINT = 9;
constexpr long TXO_HUD_CMD_PREV_CHECKPOINT = 10;
constexpr long TXO_HUD_CMD_TURN_CW = 12;
constexpr long TXO_HUD_CMD_TURN_CCW = 13;
constexpr long TXO_HUD_CMD_HIGHLIGHT = 35;
constexpr long TXO_HUD_CMD_HELP = 36;
constexpr long TXO_HUD_CMD_MENU = 37;
constexpr long TXO_HUD_CMD_OVERHEAD = 43;
constexpr long TXO_HUD_CMD_FIRST_DOMINO = 44;
constexpr long TXO_HUD_CMD_UNLOCK_HINT = 58;
constexpr long TXO_HUD_CMD_ZOOM_IN = 59;
constexpr long TXO_HUD_CMD_ZOOM_OUT = 60;
constexpr long TXO_HUD_CMD_SHOW_HINT = 78;

// The HUD space's half extents: viewport coordinates times these.
constexpr float TXO_HUD_HALF_WIDTH = 4.1f;
constexpr float TXO_HUD_HALF_HEIGHT = 3.1f;

class TX_API CTxoUI : public CZelVideoInterface
{
public:
    CTxoUI();
    ~CTxoUI() override;
    CTxoUI(const CTxoUI&) = delete;
    CTxoUI& operator=(const CTxoUI&) = delete;

    // ---- life cycle ----
    // Stores the screen and its engine, binds the drawing facade, makes the HUD light and loads the
    // button material. 0.
    int Init(CZelGameInitParam* param, CZelGameModule* screen);
    // Every flag but the hint icons' back on, tutorial off, the set stored, missing resources loaded.
    void Activate(CZelGameActivateParam* param, CTxBasicDominoSet* set);
    // Forgets the set and everything under the cursor that belonged to it.
    void Deactivate();
    // Releases what Init and Activate loaded (the cached skin model is not the HUD's). 0.
    int Destroy();
    // Advances the screen's tool-tip window by the frame time.
    void Action(CZelGameFrameParam* frame);
    // The sparkle at the play screen's elapsed time (ms): while sparkles are visible, every 7000 ms
    // (the first 7000 ms after the first step) a random interactive object of the set becomes the
    // sparkle object, its centre the sparkle point and now the sparkle start; hidden sparkles or no
    // set name none.
    void StepSparkle(std::uint64_t elapsedMs);

    // ---- input ----
    void OnMouseMove(int x, int y);
    // The game command of a click, or 0.
    long OnMouseBtnDown(int button, int x, int y);
    void OnCharDown(int c);
    void OnCharUp(int c);
    int IsHighlightKeyHeld() const { return m_bHighlightKeyHeld; }

    // ---- tool tips (rectangles in viewport coordinates) ----
    // 1 when the cursor is over a HUD part or a checkpoint key.
    int RenderToolTips();
    void ShowObjectToolTip(float x1, float y1, float x2, float y2, CTxWorldObject* object);
    void ShowGroupToolTip(float x1, float y1, float x2, float y2, CTxWorldObjectGroup* group);
    void ShowToyToolTip(float x1, float y1, float x2, float y2, ITxoToolTipToy* node);
    void ShowCheckpointToolTip(float x1, float y1, float x2, float y2, CTxCheckpoint* checkpoint);
    void ShowTextToolTip(float x1, float y1, float x2, float y2, const CZelString& text);
    void HideToolTip();

    // ---- drawing ----
    void Render();
    void RenderScene();
    void RenderBars();
    void RenderPart(const char* name, float alpha, float scale);
    void RenderHintTokens(float alpha, float scale);
    void RenderNavControls(float pulse);
    void RenderHintIcons(float alpha, float scale);
    void RenderToyBox();
    void RenderDominoCount();
    void RenderTokenCount();
    void RenderLevelName();
    void RenderTutorialPicture();

    // ---- state ----
    int GetButtonsVisible() const { return m_bButtonsVisible; }
    void SetButtonsVisible(int on) { m_bButtonsVisible = on; }
    int GetParrotButtonVisible() const { return m_bParrotButtonVisible; }
    void SetParrotButtonVisible(int on) { m_bParrotButtonVisible = on; }
    int GetBackgroundVisible() const { return m_bBackgroundVisible; }
    void SetBackgroundVisible(int on) { m_bBackgroundVisible = on; }
    int GetDominoCountVisible() const { return m_bDominoCountVisible; }
    void SetDominoCountVisible(int on) { m_bDominoCountVisible = on; }
    int GetTokenCountVisible() const { return m_bTokenCountVisible; }
    void SetTokenCountVisible(int on) { m_bTokenCountVisible = on; }
    int GetCheckpointsVisible() const { return m_bCheckpointsVisible; }
    void SetCheckpointsVisible(int on) { m_bCheckpointsVisible = on; }
    int GetSparklesVisible() const { return m_bSparklesVisible; }
    void SetSparklesVisible(int on) { m_bSparklesVisible = on; }
    int GetHelpBtnVisible() const { return m_bHelpEnabled; }
    void SetHelpBtnVisible(int on) { m_bHelpEnabled = on; }
    int GetMagnifyBtnVisible() const { return m_bMagnifyEnabled; }
    void SetMagnifyBtnVisible(int on) { m_bMagnifyEnabled = on; }
    int GetMenuBtnVisible() const { return m_bMenuEnabled; }
    void SetMenuBtnVisible(int on) { m_bMenuEnabled = on; }
    int GetNavCtrlsVisible() const { return m_bNavCtrlsVisible; }
    void SetNavCtrlsVisible(int on) { m_bNavCtrlsVisible = on; }
    int GetToysVisible() const { return m_bToysVisible; }
    void SetToysVisible(int on) { m_bToysVisible = on; }
    int GetHintIconsVisible() const { return m_bHintIconsVisible; }
    void SetHintIconsVisible(int on) { m_bHintIconsVisible = on; }
    int GetTutorialStep() const { return m_nTutorialStep; }
    // Step 7 (the checkpoint keys) also makes the checkpoints visible.
    void SetTutorialStep(int step);
    int GetClueViewMode() const { return m_bClueView; }
    void SetClueViewMode(int on) { m_bClueView = on; }
    CZelVMaterial* GetButtonMaterial() const { return m_pButtonMaterial; }
    // Shows or hides the screen's drawn cursor when the screen is a game screen.
    void SetCursorVisible(int on);

    // ---- the Lua class "CTxoUI" (the play screen hands its own object to scripts) ----
    static const char luaclassName[];
    static const CZelLuaBinder<CTxoUI>::LuaRegType luamethods[];
    // Scripts do not make their own display: this one is inert (no screen).
    explicit CTxoUI(lua_State* L);
    int LuaGetButtonsVisible(lua_State* L);
    int LuaSetButtonsVisible(lua_State* L);
    int LuaGetParrotButtonVisible(lua_State* L);
    int LuaSetParrotButtonVisible(lua_State* L);
    int LuaGetBackgroundVisible(lua_State* L);
    int LuaSetBackgroundVisible(lua_State* L);
    int LuaGetDominoCountVisible(lua_State* L);
    int LuaSetDominoCountVisible(lua_State* L);
    int LuaGetTokenCountVisible(lua_State* L);
    int LuaSetTokenCountVisible(lua_State* L);
    int LuaGetCheckpointsVisible(lua_State* L);
    int LuaSetCheckpointsVisible(lua_State* L);
    int LuaSetSparklesVisible(lua_State* L);
    int LuaSetMagnifyBtnVisible(lua_State* L);
    int LuaSetHelpBtnVisible(lua_State* L);
    int LuaSetMenuBtnVisible(lua_State* L);
    int LuaSetNavCtrlsVisible(lua_State* L);
    int LuaSetCursorVisible(lua_State* L);
    int LuaSetToysVisible(lua_State* L);

    // The object the sparkle was last given (only named, never reached through: it may have left
    // the set since), null for none; its centre then; the elapsed time (ms) it was given at.
    CTxWorldObject* GetSparkleObject() const { return m_pSparkleObject; }
    const VTriple& GetSparklePoint() const { return m_SparklePoint; }
    std::uint64_t GetSparkleStartTime() const { return m_nSparkleStart; }

    // What the tests and the screen read.
    const char* GetHoveredPart() const { return m_pHoveredPart; }
    CTxWorldObject* GetHoveredRevealedHint() const { return m_pHoveredRevealedHint; }
    CTxWorldObject* GetHoveredLockedHint() const { return m_pHoveredLockedHint; }
    CTxBasicDominoSet* GetDominoSet() const { return m_pDominoSet; }
    // The topple view lends the display its set while it is active (not owned).
    void SetDominoSet(CTxBasicDominoSet* set) { m_pDominoSet = set; }
    CZelVModel* GetSkinModel() const { return m_pSkinModel; }
    CZelVModel* GetPickingModel() const { return m_pPickingModel; }
    CZelVLight* GetLight() const { return m_pLight; }
    // The pulse 0.65 + 0.34 cos(6t) at the set's elapsed time t (0.99 without a set).
    float GetPulse() const;
    // 1 when the ray at the HUD point hits the named part of the picking model.
    int PickPart(const char* name, float hx, float hy);

private:
    ITxoHudScreen* Hooks() const;
    void ShowToolTip(float x1, float y1, float x2, float y2, CTxWorldObject* object, CTxWorldObjectGroup* group,
                     ITxoToolTipToy* node, CTxCheckpoint* checkpoint, const CZelString* text);
    void CursorToHud(float& hx, float& hy, float& vx, float& vy);
    void ReleaseResources();
    void PrintCounter(const char* text, float x, float y, int alignment, float fontScale);

    CZelGameEngine* m_pGameEngine = nullptr;
    CZelGameModule* m_pScreen = nullptr;
    CTxBasicDominoSet* m_pDominoSet = nullptr;
    CZelVMaterial* m_pCounterMaterial = nullptr;
    CZelVMaterial* m_pButtonMaterial = nullptr;
    CZelVMaterial* m_pNavMaterial = nullptr;
    CZelVMaterial* m_pLockedHintMaterial = nullptr;
    CZelVModel* m_pSkinModel = nullptr;    // the core's cache: drawn, not owned
    CZelVModel* m_pPickingModel = nullptr; // owned
    CZelVModel* m_pTutorialModels[5] = {};
    CZelVFont* m_pFont = nullptr;
    const char* m_pHoveredPart = nullptr;
    CZelVLight* m_pLight = nullptr;
    int m_nTutorialStep = 0;
    int m_bButtonsVisible = 1;
    int m_bParrotButtonVisible = 1;
    int m_bBackgroundVisible = 1;
    int m_bDominoCountVisible = 1;
    int m_bTokenCountVisible = 1;
    int m_bCheckpointsVisible = 1;
    int m_bSparklesVisible = 1;
    int m_bClueView = 0;
    int m_bMagnifyEnabled = 1;
    int m_bHelpEnabled = 1;
    int m_bMenuEnabled = 1;
    int m_bNavCtrlsVisible = 1;
    int m_bToysVisible = 1;
    int m_bHintIconsVisible = 1;
    int m_bHighlightKeyHeld = 0;
    CTxWorldObject* m_pHoveredRevealedHint = nullptr;
    CTxWorldObject* m_pHoveredLockedHint = nullptr;
    CTxWorldObject* m_pSparkleObject = nullptr; // named only
    VTriple m_SparklePoint{0.0f, 0.0f, 0.0f};
    std::uint64_t m_nSparkleStart = 0;
    int m_bSparkleTimerRunning = 0;
};
