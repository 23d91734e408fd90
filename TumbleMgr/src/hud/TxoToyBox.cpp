// The toy box's nodes, its pane geometry and its play: taking, placing, putting back and taking
// back toys.
#include "TxoToyBox.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxContentPack.h"
#include "TxDomino.h"
#include "TxGameCmdPayload.h"
#include "TxGear.h"
#include "TxMachine.h"
#include "TxMatrix.h"
#include "TxPlayerProfile.h"
#include "TxScriptBridge.h"
#include "TxUnlockItem.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "TxWorldTypes.h"
#include "TxZelScriptingModule.h"
#include "zelGameEngine.h"
#include "zelGameModule.h"
#include "zelGameParams.h"
#include "zelLua.h"
#include "zelLuaBinder.h"
#include "zelPlayer.h"
#include "zelVLight.h"
#include "zelVideoEngine.h"

namespace
{

constexpr std::uint32_t kAllKinds = 0xFFFFFFFFu;
constexpr float kNodeGap = 0.02f;

void Identity(float m[16])
{
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void Translation(float m[16], float x, float y, float z)
{
    Identity(m);
    m[12] = x;
    m[13] = y;
    m[14] = z;
}

bool SameGUID(const zelGUID& a, const zelGUID& b)
{
    return std::memcmp(&a, &b, sizeof(zelGUID)) == 0;
}

// A point of the template carried by the toy's own matrix (row vectors: rows right, up, ahead,
// position), and a direction turned by it.
VTriple TurnPoint(const VTriple& p, const float m[16])
{
    return VTriple{p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                   p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}

VTriple TurnDirection(const VTriple& d, const float m[16])
{
    return VTriple{d.x * m[0] + d.y * m[4] + d.z * m[8], d.x * m[1] + d.y * m[5] + d.z * m[9],
                   d.x * m[2] + d.y * m[6] + d.z * m[10]};
}

// The first gear among the template's objects, or null.
CTxGear* FirstGear(CTxMachineTemplate* machine)
{
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = machine->GetFirstObject(kAllKinds, iterator); object != nullptr;
         object = machine->GetNextObject(iterator))
    {
        if (auto* gear = dynamic_cast<CTxGear*>(object))
            return gear;
    }
    return nullptr;
}

// The top of a gear socket's axle: the point on its axis (through its origin, along its up
// direction) level with the highest corner of its bounds.
VTriple AxleTop(CTxWorldObject* socket)
{
    const float* m = socket->GetMatrix();
    const VTriple origin{m[12], m[13], m[14]};
    const VTriple up = socket->GetUpDirection();
    VTriple lower{}, upper{};
    socket->GetBounds(lower, upper);
    float height = 0.0f;
    for (int corner = 0; corner < 8; ++corner)
    {
        const VTriple p{(corner & 1) != 0 ? upper.x : lower.x, (corner & 2) != 0 ? upper.y : lower.y,
                        (corner & 4) != 0 ? upper.z : lower.z};
        height = std::max(height, (p.x - origin.x) * up.x + (p.y - origin.y) * up.y + (p.z - origin.z) * up.z);
    }
    return VTriple{origin.x + up.x * height, origin.y + up.y * height, origin.z + up.z * height};
}
} // namespace

void ITxoToyBoxScreen::PlayToyBoxSound(const char* name)
{
    PlayGlobalSoundClip(name, 0);
}

// ---------------------------------------------------------------------------------------------
// CTxoToyBoxNode

CTxoToyBoxNode::CTxoToyBoxNode(CTxToyBoxItem* item)
{
    Identity(m_Matrix);
    if (item == nullptr)
        return;
    SetName(item->GetName());
    m_Guid = item->GetGUID();
    m_strSummary = item->GetSummaryInfo();
    m_strPrimary = item->GetPrimaryBtnInfo();
    m_strSecondary = item->GetSecondaryBtnInfo();
    std::memcpy(m_Matrix, item->GetMatrix(), sizeof(m_Matrix));
    m_pTemplate = item->GetTemplate();
    m_nQuantity = item->GetQuantity();
    CalculateBounds();
}

CTxoToyBoxNode::CTxoToyBoxNode(CTxUnlockItem* item)
{
    Identity(m_Matrix);
    if (item == nullptr)
        return;
    SetName(item->GetName());
    m_Guid = item->GetGUID();
    m_strSummary = item->GetSummaryInfo();
    m_strPrimary = item->GetPrimaryBtnInfo();
    m_strSecondary = item->GetSecondaryBtnInfo();
    m_pTemplate = item->GetMachineTemplate();
    m_nQuantity = item->GetQuantity();
    CalculateBounds();
}

CTxoToyBoxNode::~CTxoToyBoxNode()
{
    ZelLuaDetachObject(this);
}

CTxBasicDominoSet* CTxoToyBoxNode::GetToyTemplate()
{
    return m_pTemplate;
}

void CTxoToyBoxNode::CalculateBounds()
{
    if (m_pTemplate == nullptr)
        return;
    m_pTemplate->CalculateBoundsForAllObjects();
    m_pTemplate->GetBounds(m_Min, m_Max);
}

// ---------------------------------------------------------------------------------------------
// CTxoToyBoxPane

CTxoToyBoxPane::CTxoToyBoxPane() = default;

CTxoToyBoxPane::~CTxoToyBoxPane()
{
    Destroy();
}

long CTxoToyBoxPane::Init(CZelGameInitParam* param)
{
    m_pGameEngine = param != nullptr ? param->GetGameEngine() : nullptr;
    CZelVideoEngine* engine = m_pGameEngine != nullptr ? m_pGameEngine->GetVideoEngine() : nullptr;
    SetVideoEngine(engine);
    if (engine != nullptr && m_pLight == nullptr)
    {
        m_pLight = engine->CreateLight(nullptr);
        if (m_pLight != nullptr)
        {
            const float n = 1.0f / std::sqrt(3.0f);
            m_pLight->SetType(zelVideoNamespace::ZEL_LIGHT_DIRECTIONAL);
            m_pLight->SetConstantAttenuation(0.0f);
            m_pLight->SetDirection(VTriple{n, n, n});
            m_pLight->SetAmbientColor(Color4{0.5f, 0.5f, 0.5f, 1.0f});
            m_pLight->SetDiffuseColor(Color4{1.0f, 1.0f, 1.0f, 1.0f});
        }
    }
    return 0;
}

long CTxoToyBoxPane::Destroy()
{
    if (m_pLight != nullptr)
    {
        m_pLight->Release();
        m_pLight = nullptr;
    }
    ClearNodes();
    return 0;
}

CTxoToyBoxNode* CTxoToyBoxPane::AddItemNode(CTxToyBoxItem* item)
{
    auto* node = new CTxoToyBoxNode(item);
    m_Nodes.Add(node);
    return node;
}

CTxoToyBoxNode* CTxoToyBoxPane::AddUnlockNode(CTxUnlockItem* item)
{
    auto* node = new CTxoToyBoxNode(item);
    m_Nodes.Add(node);
    return node;
}

void CTxoToyBoxPane::ClearNodes()
{
    for (ZELDWORD i = 0; i < m_Nodes.GetSize(); ++i)
        m_Nodes[i]->Release();
    m_Nodes.Clear();
}

CTxoToyBoxNode* CTxoToyBoxPane::GetNode(ZELDWORD index) const
{
    return index < m_Nodes.GetSize() ? m_Nodes[index] : nullptr;
}

long CTxoToyBoxPane::FindNode(const void* node) const
{
    if (node == nullptr)
        return -1;
    for (ZELDWORD i = 0; i < m_Nodes.GetSize(); ++i)
    {
        if (static_cast<const void*>(m_Nodes[i]) == node)
            return long(i);
    }
    return -1;
}

void CTxoToyBoxPane::GetRect(VDouble& topLeft, VDouble& bottomRight) const
{
    topLeft = m_RectTopLeft;
    bottomRight = m_RectBottomRight;
}

void CTxoToyBoxPane::SetRect(const VDouble& topLeft, const VDouble& bottomRight)
{
    m_RectTopLeft = topLeft;
    m_RectBottomRight = bottomRight;
}

void CTxoToyBoxPane::GetNodeRect(ZELDWORD index, VDouble& topLeft, VDouble& bottomRight) const
{
    topLeft.x = m_RectTopLeft.x;
    topLeft.y = m_RectTopLeft.y - (m_fNodeHeight + kNodeGap) * float(index);
    bottomRight.x = topLeft.x + m_fNodeWidth;
    bottomRight.y = topLeft.y - m_fNodeHeight;
}

// ---------------------------------------------------------------------------------------------
// CTxoToyBox

CTxoToyBox::CTxoToyBox()
{
    Identity(m_Override);
}

CTxoToyBox::~CTxoToyBox()
{
    ZelLuaDetachObject(this);
}

long CTxoToyBox::Init(CZelGameInitParam* param, CZelGameModule* screen)
{
    CTxoToyBoxPane::Init(param);
    m_pScreen = screen;
    return 0;
}

long CTxoToyBox::Destroy()
{
    m_pActiveToy = nullptr;
    m_pHoveredNode = nullptr;
    return CTxoToyBoxPane::Destroy();
}

void CTxoToyBox::Activate(CTxBasicDominoSet* level)
{
    m_bEnabled = 1;
    m_pLevel = level;
    Populate();
}

void CTxoToyBox::Deactivate()
{
    m_pActiveToy = nullptr;
    m_pHoveredNode = nullptr;
    m_pHitObject = nullptr;
    m_bHitValid = 0;
    m_bSnapped = 0;
    m_bOnSocket = 0;
    ClearNodes();
    m_pLevel = nullptr;
}

void CTxoToyBox::Populate()
{
    m_pActiveToy = nullptr;
    m_pHoveredNode = nullptr;
    ClearNodes();
    if (m_pLevel == nullptr)
        return;
    for (ZELDWORD i = 0; i < m_pLevel->GetToyBoxItemCount(); ++i)
    {
        if (CTxToyBoxItem* item = m_pLevel->GetToyBoxItem(i))
            AddItemNode(item);
    }
    if (m_pLevel->IsTrainerSet())
        return;
    CZelPlayer* self = m_pGameEngine != nullptr ? m_pGameEngine->GetSelfPlayer() : nullptr;
    auto* profile = self != nullptr ? dynamic_cast<CTxoPlayerProfile*>(self->GetPlayerData()) : nullptr;
    if (profile == nullptr)
        return;
    for (ZELDWORD i = 0; i < profile->GetUnlockItemCount(); ++i)
    {
        if (CTxUnlockItem* item = profile->GetUnlockItem(i))
            AddUnlockNode(item);
    }
}

ITxoToyBoxScreen* CTxoToyBox::Hooks() const
{
    return dynamic_cast<ITxoToyBoxScreen*>(m_pScreen);
}

void CTxoToyBox::Cursor(float& x, float& y) const
{
    x = 0.0f;
    y = 0.0f;
    if (ITxoToyBoxScreen* hooks = Hooks())
        hooks->GetToyBoxCursor(x, y);
}

void CTxoToyBox::Sound(const char* name)
{
    if (ITxoToyBoxScreen* hooks = Hooks())
        hooks->PlayToyBoxSound(name);
    else
        PlayGlobalSoundClip(name, 0);
}

void CTxoToyBox::SetOverrideMatrix(const float m[16])
{
    std::memcpy(m_Override, m, sizeof(m_Override));
}

void CTxoToyBox::SetActiveToy(CTxoToyBoxNode* node)
{
    if (node == m_pActiveToy)
        return;
    if (m_pActiveToy != nullptr)
        m_pActiveToy->SetQuantity(m_pActiveToy->GetQuantity() + 1);
    if (node != nullptr && node->GetQuantity() > 0)
        node->SetQuantity(node->GetQuantity() - 1);
    m_pActiveToy = node;
    TellScript();
}

void CTxoToyBox::TellScript()
{
    if (m_pLevel == nullptr)
        return;
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    if (L == nullptr)
        return;
    const int top = lua_gettop(L);
    const CZelString name = TxGetScriptProcPrefix(m_pLevel) + "OnToyBoxItemSelected";
    lua_getglobal(L, name.GetString());
    if (lua_isfunction(L, -1))
    {
        CTxBasicDominoSet::PushLua(L, m_pLevel);
        CZelLuaBinder<CTxoToyBox>::push(L, this, false);
        if (m_pActiveToy != nullptr)
            CZelLuaBinder<CTxoToyBoxNode>::push(L, m_pActiveToy, false);
        else
            lua_pushnil(L);
        TxLuaCall(L, 3, 0); // an error is logged there and otherwise ignored
        m_pLevel->ReleaseScriptTemporaries();
    }
    lua_settop(L, top);
}

int CTxoToyBox::UpdateHit()
{
    ITxoToyBoxScreen* hooks = Hooks();
    if (hooks == nullptr)
        return 0;
    VTriple point{0, 0, 0};
    const float* plane = nullptr;
    CZelString objectName;
    if (!hooks->GetToyBoxHit(point, plane, objectName))
        return 0;
    m_HitPoint = point;
    m_bHitPlane = plane != nullptr ? 1 : 0;
    if (plane != nullptr)
        std::memcpy(m_HitPlane, plane, sizeof(m_HitPlane));
    m_pHitObject = nullptr;
    if (m_pLevel != nullptr && objectName.GetLength() > 0)
        m_pHitObject = m_pLevel->GetObject(objectName.GetString(), nullptr, TX_HINT_NAMED_PART_KINDS);
    return 1;
}

void CTxoToyBox::OnMouseMove()
{
    if (!m_bEnabled)
        return;
    float cx = 0.0f, cy = 0.0f;
    Cursor(cx, cy);
    if (cx < TXO_TOY_COLUMN_X)
    {
        m_bHitValid = 0;
        return;
    }
    m_bHitValid = UpdateHit();
    if (m_bHitValid && m_pActiveToy != nullptr)
        SnapActiveToy();
    else
    {
        m_bSnapped = 0;
        m_bOnSocket = 0;
    }
}

void CTxoToyBox::SnapActiveToy()
{
    m_SnapPosition = VTriple{0, 0, 0};
    m_bSnapped = 0;
    m_bOnSocket = 0;
    CTxMachineTemplate* machine = m_pActiveToy != nullptr ? m_pActiveToy->GetTemplate() : nullptr;
    if (machine == nullptr || m_pLevel == nullptr)
        return;
    if (SnapGearOnSocket(machine))
        return;
    const VTriple& mn = m_pActiveToy->GetBoundsMin();
    const VTriple& mx = m_pActiveToy->GetBoundsMax();
    // The toy stands as its ghost does, turned by its own matrix about its origin: its bottom
    // centre, its dominoes' centres and their forward directions are taken turned.
    const float* turn = m_pActiveToy->GetMatrix();
    const VTriple bottom = TurnPoint(VTriple{(mn.x + mx.x) * 0.5f, mn.y - 0.01f, (mn.z + mx.z) * 0.5f}, turn);
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = machine->GetFirstObject(TX_HINT_DOMINO, iterator); object != nullptr && !m_bSnapped;
         object = machine->GetNextObject(iterator))
    {
        auto* domino = dynamic_cast<CTxDomino*>(object);
        if (domino == nullptr || !domino->GetSmartSnappable())
            continue;
        const VTriple c = TurnPoint(domino->GetCenter(), turn);
        const VTriple q{c.x + m_HitPoint.x - bottom.x, c.y + m_HitPoint.y - bottom.y, c.z + m_HitPoint.z - bottom.z};
        const VTriple d = TurnDirection(domino->GetForwardDirection(), turn);
        const VTriple back{-d.x, -d.y, -d.z};
        SMARTSNAP_RESULT result{};
        if (m_pLevel->SmartSnap(nullptr, q, d, 0, 0, &result) || m_pLevel->SmartSnap(nullptr, q, back, 0, 0, &result))
        {
            // Standing on the surface as an unsnapped toy does (its lowest point on the hit): a
            // template whose origin is its dominoes' foot would otherwise be dropped from half its
            // height, and a domino dropped so falls over in its gap.
            m_SnapPosition = VTriple{result.x - c.x, m_HitPoint.y - mn.y, result.z - c.z};
            m_bSnapped = 1;
        }
    }
}

int CTxoToyBox::SnapGearOnSocket(CTxMachineTemplate* machine)
{
    if (m_pHitObject == nullptr || (m_pHitObject->GetHint() & TX_HINT_GEAR_SOCKET) == 0)
        return 0;
    CTxGear* gear = FirstGear(machine);
    if (gear == nullptr)
        return 0;
    // Whichever face of the socket the pointer is on (the axle's side, the collar, the base), the
    // gear goes onto the axle as a moved gear does: its centre on the axis, standing on the
    // axle's top as a toy stands on a surface (its lowest point there), level with the gears a
    // level stands on its sockets.
    const VTriple centre = TurnPoint(gear->GetCenter(), m_pActiveToy->GetMatrix());
    const VTriple top = AxleTop(m_pHitObject);
    m_SnapPosition = VTriple{top.x - centre.x, top.y - m_pActiveToy->GetBoundsMin().y, top.z - centre.z};
    m_bSnapped = 1;
    m_bOnSocket = 1;
    return 1;
}

int CTxoToyBox::CanPlaceOnHit(const float* plane, CTxWorldObject* object)
{
    // The play screen's one rule for a surface, as for the hand's moves.
    const VTriple normal = plane != nullptr ? VTriple{plane[0], plane[1], plane[2]} : VTriple{0, 1, 0};
    return ::CanPlaceOnHit(plane != nullptr ? &normal : nullptr, object);
}

int CTxoToyBox::CanPlaceActiveToy(const float* plane, CTxWorldObject* object)
{
    // A gear snapped onto a socket is placed whatever face of the socket is under the pointer.
    if (!m_bOnSocket && !CanPlaceOnHit(plane, object))
        return 0;
    if (m_pActiveToy == nullptr || m_pLevel == nullptr)
        return 0;
    CTxMachineTemplate* machine = m_pActiveToy->GetTemplate();
    if (machine == nullptr)
        return 1;
    // The script sees the toy as one group of the template's objects, named after it; the group
    // is a view for the question and changes none of the objects.
    auto* group = new CTxWorldObjectGroup(0, machine->GetName());
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* o = machine->GetFirstObject(kAllKinds, iterator); o != nullptr;
         o = machine->GetNextObject(iterator))
        group->AddWorldObject(o, 0);
    const int answer = m_pLevel->RunCanUserMoveWorldObjectGroupScript(group, m_bSnapped ? m_SnapPosition : m_HitPoint);
    // The objects were only listed: the group lets go of them without touching them.
    group->Clear(0);
    group->Release();
    return answer;
}

void CTxoToyBox::GetPlacementTransform(float out[16]) const
{
    const float minY = m_pActiveToy != nullptr ? m_pActiveToy->GetBoundsMin().y : 0.0f;
    if (m_bUseOverride)
    {
        float lift[16];
        Translation(lift, 0.0f, -minY, 0.0f);
        MatMultiply(m_Override, lift, out);
    }
    else if (m_bSnapped)
        Translation(out, m_SnapPosition.x, m_SnapPosition.y, m_SnapPosition.z);
    else
        Translation(out, m_HitPoint.x, m_HitPoint.y - minY, m_HitPoint.z);
}

int CTxoToyBox::OnMouseBtnDown()
{
    if (!m_bEnabled)
        return 0;
    float cx = 0.0f, cy = 0.0f;
    Cursor(cx, cy);
    // The press is judged by what lies under the pointer now: the column's hover is otherwise
    // worked out only when a frame is drawn and the level's hit only when the pointer moves, and
    // on a slow frame a move and the press after it, or a camera move under a pointer at rest,
    // come before either.
    if (cx < TXO_TOY_COLUMN_X)
        UpdateHoveredNode(cx, cy);
    else
        OnMouseMove();
    if (cx < TXO_TOY_COLUMN_X)
    {
        CTxoToyBoxNode* node = m_pHoveredNode;
        if (node == nullptr)
            return 0;
        if (node == m_pActiveToy)
        {
            SetActiveToy(nullptr);
            Sound("putdown");
            return 1;
        }
        if (node->GetQuantity() > 0)
        {
            SetActiveToy(node);
            Sound("pickup");
            return 1;
        }
        return 0;
    }
    if (m_pActiveToy == nullptr)
        return 0;
    // Over nothing of the level the toy stays in hand: the hit kept from before is not under the
    // pointer.
    if (!m_bHitValid || !CanPlaceActiveToy(m_bHitPlane ? m_HitPlane : nullptr, m_pHitObject))
        return 1;
    ITxoToyBoxScreen* hooks = Hooks();
    if (hooks == nullptr)
        return 1;
    float placement[16];
    float placed[16];
    GetPlacementTransform(placement);
    // The toy's own matrix first (a turn about the toy's origin), then the carry to the cursor:
    // the machine lands where its ghost is drawn, whatever the toy's turn.
    MatMultiply(m_pActiveToy->GetMatrix(), placement, placed);
    CTxoToyBoxNode* node = m_pActiveToy;
    CTxoGameCmdPayload payload(hooks->GetToyBoxCmdMemory());
    payload.AddMatrixField(placed);
    payload.AddPtrField(node);
    Sound("putdown");
    hooks->PostToyBoxCmd(TXO_CMD_PLACE_TOY, payload);
    SetActiveToy(nullptr);
    m_bUseOverride = 0;
    // The toy that went back on leaving the hand is the one being placed.
    if (node->GetQuantity() > 0)
        node->SetQuantity(node->GetQuantity() - 1);
    return 1;
}

int CTxoToyBox::PutDownActiveToy()
{
    if (m_pActiveToy == nullptr)
        return 0;
    Sound("putdown");
    SetActiveToy(nullptr);
    return 1;
}

int CTxoToyBox::IsReturnTarget()
{
    ITxoToyBoxScreen* hooks = Hooks();
    if (hooks == nullptr || hooks->GetToyBoxUserAction() != TXO_ACTION_MOVE_OBJECTS)
        return 0;
    float cx = 0.0f, cy = 0.0f;
    Cursor(cx, cy);
    if (cx > TXO_TOY_RETURN_X)
        return 0;
    CTxWorldObject* first = hooks->GetToyBoxMovedObject();
    return first != nullptr && first->HasValidToyBoxItemSourceGUID() ? 1 : 0;
}

void CTxoToyBox::PlaceToy(const float matrix[16], void* node)
{
    const long index = FindNode(node);
    if (index < 0 || m_pLevel == nullptr)
        return;
    // The node's quantity went down when the toy was taken in hand.
    CTxoToyBoxNode* toy = m_Nodes[ZELDWORD(index)];
    m_pLevel->PlaceToy(toy->GetTemplate(), toy->GetGUID(), matrix);
}

void CTxoToyBox::PlaceToy(const CTxoGameCmdPayload& payload)
{
    float matrix[16];
    void* node = nullptr;
    if (!payload.GetMatrixField(0, matrix) || !payload.GetPtrField(1, node))
        return;
    PlaceToy(matrix, node);
}

void CTxoToyBox::ReturnToToyBox(const T_ZELArray<CTxWorldObject*>& objects)
{
    if (objects.GetSize() == 0 || objects[0] == nullptr || !objects[0]->HasValidToyBoxItemSourceGUID())
        return;
    const zelGUID& guid = objects[0]->GetToyBoxItemSourceGUID();
    CTxoToyBoxNode* node = nullptr;
    for (ZELDWORD i = 0; i < m_Nodes.GetSize() && node == nullptr; ++i)
    {
        if (SameGUID(m_Nodes[i]->GetGUID(), guid))
            node = m_Nodes[i];
    }
    if (node == nullptr)
        return;
    node->SetQuantity(node->GetQuantity() + 1);
    for (ZELDWORD i = 0; i < objects.GetSize(); ++i)
    {
        CTxWorldObject* object = objects[i];
        if (object == nullptr)
            continue;
        object->SetVisible(0, 1);
        object->SetAllowRayCollisions(0);
        object->PhysicsDisable(1);
        if (CTxWorldObjectGroup* group = object->GetGroup())
            group->SetReturnedToToyBox(1);
    }
}

void CTxoToyBox::UpdateHoveredNode(float cx, float cy)
{
    CTxoToyBoxNode* previous = m_pHoveredNode;
    m_pHoveredNode = nullptr;
    ITxoToyBoxScreen* hooks = Hooks();
    const bool moving = hooks != nullptr && hooks->GetToyBoxUserAction() == TXO_ACTION_MOVE_OBJECTS;
    if (moving)
        return;
    for (ZELDWORD i = 0; i < m_Nodes.GetSize(); ++i)
    {
        VDouble tl{}, br{};
        GetNodeRect(i, tl, br);
        const float mx = (tl.x + br.x) * 0.5f - cx;
        const float my = (tl.y + br.y) * 0.5f - cy;
        const float d = std::sqrt(mx * mx + my * my);
        if (d < TXO_TOY_HOVER_RANGE)
            m_pHoveredNode = m_Nodes[i];
    }
    // One sound for a change of the hovered node, however many nodes were in range.
    if (m_pHoveredNode != nullptr && m_pHoveredNode != previous)
        Sound("toybox_hover");
}
