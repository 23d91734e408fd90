// The toy box: the column of toys at the left edge of the play screen from which the player takes
// machines and places them in the level. Each toy (CTxoToyBoxNode) is one kind of machine with
// the number of them left; the pane (CTxoToyBoxPane) lays the toys out top to bottom; the toy box
// (CTxoToyBox) plays: taking a toy into the hand, placing it (game command 33 with the placed
// matrix in field 0 and the toy in pointer field 1), putting it back, and taking back objects the
// user action returns (game command 61).
//
// The toy box asks the screen it plays on for the cursor, the hit under it, the user action's
// state and the posting of commands through ITxoToyBoxScreen; a screen without it gives no hit.
// Command 33 is executed a frame after it was posted: the toy it names is looked up among the
// toy box's current toys first (FindNode), so a toy that went with a deactivation is never used.
// Main thread only.
#pragma once

#include "TxObject.h"
#include "TxTypes.h"
#include "TxoPlayCmds.h"
#include "TxoToolTip.h"
#include "zelArray.h"
#include "zelGUID.h"
#include "zelLuaBinder.h"
#include "zelMathTypes.h"
#include "zelString.h"
#include "zelVideoInterface.h"

class CTxBasicDominoSet;
class CTxMachineTemplate;
class CTxToyBoxItem;
class CTxUnlockItem;
class CTxWorldObject;
class CTxoGameCmdPayload;
class CZelGameEngine;
class CZelGameInitParam;
class CZelGameModule;
class CZelReallocMemMgr;
class CZelVLight;

// The user action's current action while it moves objects.
constexpr long TXO_ACTION_MOVE_OBJECTS = 21;
// Viewport x below which the cursor is in the toy column, and at or below which objects being
// moved go back into the box.
constexpr float TXO_TOY_COLUMN_X = -0.83f;
constexpr float TXO_TOY_RETURN_X = -0.85f;
// A node within this distance of the cursor is hovered and grows by (range - d) x 0.4 a side.
constexpr float TXO_TOY_HOVER_RANGE = 0.1f;
// A surface whose normal's y is below this is too steep to place on (unless it is a trigger box).
constexpr float TXO_TOY_MIN_NORMAL_Y = 0.5f;

// What the toy box asks of the screen it plays on. The play screen implements it; the toy box
// finds it on the screen given at Init.
class TX_API ITxoToyBoxScreen
{
public:
    virtual ~ITxoToyBoxScreen() = default;
    // The cursor in viewport coordinates (x -1 left .. 1 right, y -1 bottom .. 1 top).
    virtual void GetToyBoxCursor(float& x, float& y) = 0;
    // The level under the cursor: 0 when nothing is; else 1 with the hit point, the hit surface's
    // plane (normal first; null when none) and the name of the object hit ("" for none).
    virtual int GetToyBoxHit(VTriple& point, const float*& plane, CZelString& objectName) = 0;
    // The user action's current action and the first object of the group it carries (null when
    // it carries none).
    virtual long GetToyBoxUserAction() { return 0; }
    virtual CTxWorldObject* GetToyBoxMovedObject() { return nullptr; }
    // Posts a game command with its payload (flattened into the screen's payload memory).
    virtual void PostToyBoxCmd(long command, CTxoGameCmdPayload& payload) = 0;
    // The memory payloads of this screen are flattened into.
    virtual CZelReallocMemMgr* GetToyBoxCmdMemory() = 0;
    // Shows the text as a tool tip over the rectangle (viewport coordinates).
    virtual void ShowToyBoxTip(const CZelString& /*text*/, float /*x1*/, float /*y1*/, float /*x2*/, float /*y2*/) {}
    // A named interface sound.
    virtual void PlayToyBoxSound(const char* name);
    // The heads-up display's tutorial step (0 outside the tutorial).
    virtual int GetToyBoxTutorialStep() { return 0; }
};

// One toy: a kind of machine of the level (or one the player has unlocked), how many are left,
// and the matrix it is placed with. The template is not owned.
class TX_API CTxoToyBoxNode : public CTxObject, public ITxoToolTipToy
{
public:
    // From a toy-box item of the level (its texts, GUID, template, quantity and matrix).
    explicit CTxoToyBoxNode(CTxToyBoxItem* item);
    // From an unlock item of the player's profile; identity matrix.
    explicit CTxoToyBoxNode(CTxUnlockItem* item);
    ~CTxoToyBoxNode() override;

    // Scripts get a node as the class "CTxoToyBoxNode", without methods.
    static const char luaclassName[];
    static const CZelLuaBinder<CTxoToyBoxNode>::LuaRegType luamethods[];
    explicit CTxoToyBoxNode(lua_State* L);

    // The preview inside the node's viewport: the template seen from (0.6L, 1.5 max.y, 0.6L) at
    // its centre (L = 1.3 x its diagonal); greyed when none is left. The caller sets the lighting.
    void Render(CZelVideoInterface& gfx);

    const zelGUID& GetGUID() const { return m_Guid; }
    CTxMachineTemplate* GetTemplate() const { return m_pTemplate; }
    ZELDWORD GetQuantity() const { return m_nQuantity; }
    void SetQuantity(ZELDWORD quantity) { m_nQuantity = quantity; }
    const float* GetMatrix() const { return m_Matrix; }
    CZelString GetSummaryInfo() const { return m_strSummary; }
    void SetSummaryInfo(const char* text) { m_strSummary = text != nullptr ? text : ""; }
    void SetPrimaryBtnInfo(const char* text) { m_strPrimary = text != nullptr ? text : ""; }
    void SetSecondaryBtnInfo(const char* text) { m_strSecondary = text != nullptr ? text : ""; }
    // The template's bounds as calculated when the node was made (zero without a template).
    const VTriple& GetBoundsMin() const { return m_Min; }
    const VTriple& GetBoundsMax() const { return m_Max; }

    // ITxoToolTipToy.
    CTxObject* GetToyObject() override { return this; }
    CZelString GetPrimaryBtnInfo() override { return m_strPrimary; }
    CZelString GetSecondaryBtnInfo() override { return m_strSecondary; }
    CTxBasicDominoSet* GetToyTemplate() override;

private:
    void CalculateBounds();

    zelGUID m_Guid{};
    CZelString m_strSummary;
    CZelString m_strPrimary;
    CZelString m_strSecondary;
    CTxMachineTemplate* m_pTemplate = nullptr; // not owned
    ZELDWORD m_nQuantity = 0;
    float m_Matrix[16];
    VTriple m_Min{0, 0, 0};
    VTriple m_Max{0, 0, 0};
};

// The column of toys: nodes top to bottom, each 0.11 wide and 0.15 high with 0.02 between them,
// from (-0.97, 0.82).
class TX_API CTxoToyBoxPane : public CTxObject, public CZelVideoInterface
{
public:
    CTxoToyBoxPane();
    ~CTxoToyBoxPane() override;

    // Stores the game engine, binds the drawing to its video engine and makes the previews'
    // light (directional, along the normalised (1, 1, 1), ambient 0.5, diffuse 1). 0.
    virtual long Init(CZelGameInitParam* param);
    // Releases the light and deletes every node. 0.
    virtual long Destroy();

    CTxoToyBoxNode* AddItemNode(CTxToyBoxItem* item);
    CTxoToyBoxNode* AddUnlockNode(CTxUnlockItem* item);
    void ClearNodes();
    ZELDWORD GetNodeCount() const { return m_Nodes.GetSize(); }
    CTxoToyBoxNode* GetNode(ZELDWORD index) const;
    // The node's index among the current nodes, or -1 (a node from before a ClearNodes is unknown).
    long FindNode(const void* node) const;
    CZelVLight* GetLight() const { return m_pLight; }
    void GetRect(VDouble& topLeft, VDouble& bottomRight) const;
    void SetRect(const VDouble& topLeft, const VDouble& bottomRight);
    // Node i: left -0.97, top 0.82 - 0.17 i, right left + 0.11, bottom top - 0.15.
    void GetNodeRect(ZELDWORD index, VDouble& topLeft, VDouble& bottomRight) const;

protected:
    CZelGameEngine* m_pGameEngine = nullptr;
    T_ZELArray<CTxoToyBoxNode*> m_Nodes; // owned
    CZelVLight* m_pLight = nullptr;
    VDouble m_RectTopLeft{-0.97f, 0.82f};
    VDouble m_RectBottomRight{-0.2f, -0.82f};
    float m_fNodeWidth = 0.11f;
    float m_fNodeHeight = 0.15f;
};

class TX_API CTxoToyBox : public CTxoToyBoxPane
{
public:
    CTxoToyBox();
    ~CTxoToyBox() override;

    // --- the Lua class "CTxoToyBox" ---
    static const char luaclassName[];
    static const CZelLuaBinder<CTxoToyBox>::LuaRegType luamethods[];
    explicit CTxoToyBox(lua_State* L);
    // SetVisible (number): SetEnabled.
    int LuaSetVisible(lua_State* L);
    // 1 with a toy in hand, else 0.
    int LuaHasActiveToy(lua_State* L);
    // The toy in hand or nil.
    int LuaGetActiveToy(lua_State* L);
    // (number; a non-number counts as 0).
    int LuaSetUseObjectMoveOverrideMatrix(lua_State* L);
    // A table of exactly 16 entries (a non-number entry counts as 0); anything else does nothing.
    int LuaSetActiveObjectMoveOverrideMatrix(lua_State* L);

    // Pane Init and the screen stored.
    long Init(CZelGameInitParam* param, CZelGameModule* screen);
    long Destroy() override;
    // Enabled, the level stored, Populate.
    void Activate(CTxBasicDominoSet* level);
    // Every node deleted (the toy in hand and the hovered node with them); the level forgotten.
    void Deactivate();
    // One node per toy-box item of the level in item order, then, unless the level is the
    // trainer set, one per unlock item of the player's profile in profile order.
    void Populate();

    int IsEnabled() const { return m_bEnabled; }
    void SetEnabled(int enabled) { m_bEnabled = enabled != 0 ? 1 : 0; }
    CTxoToyBoxNode* GetActiveToy() const { return m_pActiveToy; }
    CTxoToyBoxNode* GetHoveredNode() const { return m_pHoveredNode; }
    CTxBasicDominoSet* GetDominoSet() const { return m_pLevel; }

    // The previous toy in hand gets its one back, the new one gives one; the level script's
    // "OnToyBoxItemSelected" (set, toy box, toy or nil) is told. Nothing for the toy in hand.
    void SetActiveToy(CTxoToyBoxNode* node);
    void OnMouseMove();
    // The left button, judged by the node or the level's hit under the pointer as it is now (its
    // hover and hit found again first): 1 when the click was the toy box's.
    int OnMouseBtnDown();
    // The right button: the toy in hand goes back. 1 when there was one.
    int PutDownActiveToy();
    // Objects being moved over the column at x <= -0.85 that came from the toy box.
    int IsReturnTarget();
    // Command 33: node must be one of the current nodes (else nothing).
    void PlaceToy(const float matrix[16], void* node);
    // Command 33 from its payload (matrix field 0, pointer field 1).
    void PlaceToy(const CTxoGameCmdPayload& payload);
    // Command 61: the objects go back into the node their source GUID names.
    void ReturnToToyBox(const T_ZELArray<CTxWorldObject*>& objects);

    // The surface allows placing: no plane, a normal whose y is at least 0.5, no object or a
    // trigger box; never a shape seen from inside (the sky dome).
    static int CanPlaceOnHit(const float* plane, CTxWorldObject* object);
    // The surface allows placing (any face of a gear socket for a gear snapped onto it) and the
    // level script does not veto.
    int CanPlaceActiveToy(const float* plane, CTxWorldObject* object);
    // Where the toy in hand would be placed (without its own matrix).
    void GetPlacementTransform(float out[16]) const;

    // The hover rule of the column drawing: the last node within 0.1 of the cursor (none while
    // objects are moved); the node's rectangle grows by (0.1 - d) x 0.4 a side. Plays
    // "toybox_hover" when the hovered node changes.
    void UpdateHoveredNode(float cx, float cy);
    // The column when enabled: each toy's preview in its own viewport (grown when hovered), a
    // glow behind the toys left in the trainer set, the count when more than one is left, and
    // the "Return to Toy Box" tip.
    void Render();
    // The ghost of the toy in hand at the cursor (the screen calls it while drawing the level,
    // its camera applied): yellow when snapped or steered by a script, white when placeable, red
    // when not.
    void RenderActiveToy();
    // The ghost's colour for the current hit.
    Color4 GetGhostColour();

    // Set by scripts.
    void SetUseOverrideMatrix(int use) { m_bUseOverride = use; }
    int GetUseOverrideMatrix() const { return m_bUseOverride; }
    void SetOverrideMatrix(const float m[16]);
    const float* GetOverrideMatrix() const { return m_Override; }

    int GetHitValid() const { return m_bHitValid; }
    const VTriple& GetHitPoint() const { return m_HitPoint; }
    int GetSnapped() const { return m_bSnapped; }
    const VTriple& GetSnapPosition() const { return m_SnapPosition; }

private:
    ITxoToyBoxScreen* Hooks() const;
    void Cursor(float& x, float& y) const;
    int UpdateHit();
    // The toy in hand snapped to the level under the pointer: a gear onto the gear socket's
    // axle, else a domino into its gap (smart snap).
    void SnapActiveToy();
    // A toy holding a gear over a gear socket: snapped onto its axle. 1 when it was.
    int SnapGearOnSocket(CTxMachineTemplate* machine);
    void Sound(const char* name);
    void TellScript();

    CZelGameModule* m_pScreen = nullptr;
    CTxBasicDominoSet* m_pLevel = nullptr;
    CTxoToyBoxNode* m_pActiveToy = nullptr;
    CTxoToyBoxNode* m_pHoveredNode = nullptr;
    VTriple m_SnapPosition{0, 0, 0};
    int m_bSnapped = 0;
    int m_bOnSocket = 0; // snapped onto a gear socket's axle
    int m_bUseOverride = 0;
    float m_Override[16];
    VTriple m_HitPoint{0, 0, 0};
    float m_HitPlane[4] = {0, 0, 0, 0};
    int m_bHitPlane = 0;
    CTxWorldObject* m_pHitObject = nullptr;
    int m_bHitValid = 0;
    int m_bEnabled = 1;
};
