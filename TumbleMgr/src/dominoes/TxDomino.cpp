// A domino over its slot of the level's shared domino model: construction, id, slot, partition,
// properties, topple neighbours and the resting object.
#include "TxDomino.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "TxBasicDominoSet.h"
#include "TxPhysicsModule.h"
#include "TxVariant.h"
#include "zelVFindPoly.h"
#include "zelVVtx3List_Partition.h"

namespace
{

constexpr float kDefaultMass = 0.008f;
constexpr float kDefaultRestTime = 0.2f;
// What a "SmartSnappable" or "ViewOnly" value holds as a flag: numbers by their value, other
// types as unset.
int FlagOf(const CTxVariant& value)
{
    switch (value.GetType())
    {
    case TXVAR_CHAR:
        return value.GetByte() != 0 ? 1 : 0;
    case TXVAR_SHORT:
        return value.GetWord() != 0 ? 1 : 0;
    case TXVAR_LONG:
        return value.GetDWord() != 0 ? 1 : 0;
    case TXVAR_BOOL:
        return value.GetBool() != 0 ? 1 : 0;
    case TXVAR_FLOAT:
        return value.GetFloat() != 0.0f ? 1 : 0;
    case TXVAR_DOUBLE:
        return value.GetDouble() != 0.0 ? 1 : 0;
    default:
        // A negative result differs from a cleared flag: OnPropertyChanged acts only on 0 or 1, so
        // a string value leaves the stored flag as it was.
        return -1;
    }
}

bool Named(const char* name, const char* expected)
{
    return name != nullptr && strcasecmp(name, expected) == 0;
}

// One target serves all dominoes. It is not owned here, and while it is null MainPlayActive
// reports that no play is running.
CTxDominoCommandTarget* g_pCommandTarget = nullptr;

} // namespace

// Hands back the target that was set before, so a caller can install its own for a while and then
// restore the earlier one.
CTxDominoCommandTarget* TxSetDominoCommandTarget(CTxDominoCommandTarget* target)
{
    CTxDominoCommandTarget* before = g_pCommandTarget;
    g_pCommandTarget = target;
    return before;
}

CTxDominoCommandTarget* TxGetDominoCommandTarget()
{
    return g_pCommandTarget;
}

CTxDomino::CTxDomino()
{
    InitDominoFields();
}

CTxDomino::CTxDomino(CTxBasicDominoSet* world, CTxBasicDominoSet* level) : m_pDominoWorld(world)
{
    InitDominoFields();
    if (level != nullptr)
        SetWorld(level);
}

// Takes over an existing slot only if both counts match a domino's and ownVertices lies a whole
// number of dominoes past vertexBase. With 16 vertices to a domino, an offset of 32 is slot 2,
// while an offset of 20 leaves a remainder of 4 and is refused.
CTxDomino::CTxDomino(CTxBasicDominoSet* world, CTxBasicDominoSet* level, ZELDWORD vertexCount, VTriple* vertexBase,
                     VTriple* ownVertices, ZELDWORD indexCount, ZELWORD* ownIndices, VTriple*)
    : CTxDomino(world, level)
{
    if (vertexCount == GetVertexCount() && indexCount == GetIndexCount() && vertexBase != nullptr &&
        ownVertices >= vertexBase && (ownVertices - vertexBase) % GetVertexCount() == 0)
    {
        m_pVertexBase = vertexBase;
        m_pVertices = ownVertices;
        if (CTxPBody* body = GetPhysicsBody(); body != nullptr && ownIndices != nullptr)
        {
            // The body gets the start of the shared array, not this domino's vertices, because
            // AddToWorldDominoModel writes indices that count from that start.
            body->SetVertexList(reinterpret_cast<float*>(vertexBase));
            body->SetVertexCount(static_cast<long>(vertexCount));
            body->SetIndexList(ownIndices);
            body->SetIndexCount(static_cast<long>(indexCount));
        }
    }
}

CTxDomino::CTxDomino(lua_State*) : CTxDomino() {}

CTxDomino::~CTxDomino()
{
    FreeCopies();
}

// Frees only the arrays the domino owns; m_pVertices and m_pVertexBase point into the level's list
// and must not be deleted. Each pointer is nulled, so the destructor can run this again after
// InitDominoFields.
void CTxDomino::FreeCopies()
{
    for (VTriple** copy : {&m_pHidden, &m_pPrivateVertices, &m_pPrivateNormals, &m_pOriginalVertices,
                           &m_pOriginalNormals, &m_pPreSimVertices, &m_pPreSimNormals})
    {
        delete[] * copy;
        *copy = nullptr;
    }
    delete[] m_pPrivateTexCoords;
    m_pPrivateTexCoords = nullptr;
}

void CTxDomino::InitDominoFields()
{
    FreeCopies();
    m_pPartition = nullptr;
    // -1 means no explicit number, so GetID derives one from the slot.
    m_nExplicitID = -1;
    m_pRestingObject = nullptr;
    StoreToppleState(TOPPLE_STANDING);
    SetHint(TX_HINT_DOMINO);
    SetName("DOMINO");
    SetPhysicsBodyType(static_cast<ETXPhysicsBodyType>(1), 0);
    SetCollisionSound(static_cast<ETXCollisionSound>(8), 1);
}

int CTxDomino::Init()
{
    // The base class goes first, so the domino's own name, hint and body type are written last and
    // stay.
    CTxWorldObject::Init();
    InitDominoFields();
    SetDefaultProperties();
    return 0;
}

// The slot number is the distance from the shared base in whole dominoes: 48 vertices past it, at
// 16 each, is slot 3. A domino without a slot gives -1.
std::int32_t CTxDomino::GetVtxIndexGroup() const
{
    if (m_pVertexBase == nullptr || m_pVertices == nullptr)
        return -1;
    return static_cast<std::int32_t>((m_pVertices - m_pVertexBase) / GetVertexCount());
}

// An explicit number wins over the slot. Otherwise numbers start at 1, so slot 0 is domino 1, and
// 0 means the domino has neither.
std::int32_t CTxDomino::GetID() const
{
    if (m_nExplicitID != -1)
        return m_nExplicitID;
    const std::int32_t slot = GetVtxIndexGroup();
    return slot >= 0 ? slot + 1 : 0;
}

// Replaces an explicit number only; a number derived from the slot cannot be overridden here.
// Passing -1 returns the domino to its slot number.
void CTxDomino::SetID(std::int32_t id)
{
    if (m_nExplicitID != -1)
        m_nExplicitID = id;
}

// Turns the slot into a position counted from the partition's start. With 36 indices to a domino,
// slot 5 begins at index 180; in a partition starting at 72 that is (180 - 72) / 36 = 3. Without a
// partition the slot itself is returned.
std::int32_t CTxDomino::GetPartitionPositionIndex() const
{
    const std::int32_t slot = GetVtxIndexGroup();
    if (m_pPartition == nullptr || slot < 0)
        return slot;
    // The 64-bit signed type keeps the product from overflowing and lets the subtraction below go
    // negative instead of wrapping.
    const std::int64_t first = static_cast<std::int64_t>(slot) * GetIndexCount();
    return static_cast<std::int32_t>((first - static_cast<std::int64_t>(m_pPartition->GetStart())) /
                                     static_cast<std::int64_t>(GetIndexCount()));
}

int CTxDomino::GetSmartSnappable()
{
    const CTxVariant* value = GetProperty("SmartSnappable");
    if (value == nullptr)
        return 0;
    switch (value->GetType())
    {
    case TXVAR_CHAR:
        return value->GetByte();
    case TXVAR_SHORT:
        return value->GetWord();
    case TXVAR_LONG:
        return static_cast<int>(static_cast<std::int32_t>(value->GetDWord()));
    case TXVAR_BOOL:
        return value->GetBool();
    case TXVAR_FLOAT:
    {
        const float number = value->GetFloat();
        // The self-comparison rejects NaN, and the limits keep the cast inside the range of int:
        // 1.9 gives 1, 3e9 gives 0.
        return number == number && number > -2e9f && number < 2e9f ? static_cast<int>(number) : 0;
    }
    case TXVAR_DOUBLE:
    {
        const double number = value->GetDouble();
        return number == number && number > -2e9 && number < 2e9 ? static_cast<int>(number) : 0;
    }
    default:
        return 0;
    }
}

// A missing property and one of a non-numeric type both give the default, which
// ClearDefaultedProperties relies on when it deletes the property.
float CTxDomino::GetMinimumRestTime()
{
    const CTxVariant* value = GetProperty("MinimumRestTime");
    if (value == nullptr)
        return kDefaultRestTime;
    switch (value->GetType())
    {
    case TXVAR_FLOAT:
        return value->GetFloat();
    case TXVAR_DOUBLE:
        return static_cast<float>(value->GetDouble());
    case TXVAR_CHAR:
        return static_cast<float>(value->GetByte());
    case TXVAR_SHORT:
        // The cast keeps the sign of a 16-bit value: 0xFFFF reads as -1, not 65535.
        return static_cast<float>(static_cast<std::int16_t>(value->GetWord()));
    case TXVAR_LONG:
        return static_cast<float>(static_cast<std::int32_t>(value->GetDWord()));
    default:
        return kDefaultRestTime;
    }
}

float CTxDomino::GetMass()
{
    const CTxVariant* value = GetProperty("Mass");
    if (value == nullptr)
        return kDefaultMass;
    return CTxWorldObject::GetMass();
}

// --- properties ---

CTxVariant* CTxDomino::GetProperty(const char* name, CTxVariant* defaultValue)
{
    return CTxWorldObject::GetProperty(name, defaultValue);
}

void CTxDomino::SetDefaultProperties()
{
    SetProperty("ViewOnly", CTxVariant(GetViewOnly() != 0 ? 1 : 0));
    SetDefaultPropertyDisplayNames();
}

void CTxDomino::SetDefaultPropertyDisplayNames()
{
    CTxWorldObject::SetDefaultPropertyDisplayNames();
    SetPropertyDisplayName("MinimumRestTime", "Minimum Rest Time (s)");
    SetPropertyCategory("MinimumRestTime", CZelString("Physics"));
    SetPropertyDisplayName("SmartSnappable", "Smart Snappable");
}

// Drops properties whose getter already returns the default. As the getters return that same
// default for an absent property, the deletion does not change what they report.
void CTxDomino::ClearDefaultedProperties()
{
    CTxWorldObject::ClearDefaultedProperties();
    if (GetMass() == kDefaultMass)
        DeleteProperty("Mass");
    // Exact comparison works because the getter narrows to float first: 0.2 stored as a double
    // becomes the same 0.2f as the constant.
    if (GetMinimumRestTime() == kDefaultRestTime)
        DeleteProperty("MinimumRestTime");
    if (GetSmartSnappable() == 0)
        DeleteProperty("SmartSnappable");
}

// Keeps the cached flags in step with the properties and passes the change to the level. Without a
// level the flags are still stored. Property names match in any case.
void CTxDomino::OnPropertyChanged(const char* name, const CTxVariant& value)
{
    CTxBasicDominoSet* set = GetWorld();
    if (Named(name, "SmartSnappable"))
    {
        if (const int flag = FlagOf(value); flag >= 0)
        {
            m_bSnapFlag = flag;
            if (set != nullptr)
                set->UpdateSmartSnappableStatus(this);
        }
    }
    else if (Named(name, "CastShadowGroups"))
    {
        if (set != nullptr)
            set->RepartitionDominoModel();
    }
    else if (Named(name, "ViewOnly"))
    {
        if (const int flag = FlagOf(value); flag >= 0)
        {
            m_bViewOnlyFlag = flag;
            if (set != nullptr)
                set->UpdateViewOnlyStatus(this);
        }
    }
    else if (Named(name, "LaserBehavior") && (value.GetType() == TXVAR_STRING || value.GetType() == TXVAR_STRINGZ))
    {
        const CZelString text = value.GetString();
        // Unlike the property name, the value must match in exact case: "Block" is taken, "block"
        // changes nothing.
        if (std::strcmp(text.GetString(), "Block") == 0)
            SetLaserBehavior(static_cast<ETXLaserBehaviorType>(0), 0);
        else if (std::strcmp(text.GetString(), "Reflect") == 0)
            SetLaserBehavior(static_cast<ETXLaserBehaviorType>(1), 0);
        else if (std::strcmp(text.GetString(), "Transparent") == 0)
            SetLaserBehavior(static_cast<ETXLaserBehaviorType>(2), 0);
    }
}

int CTxDomino::SupportsTransformType(int type)
{
    return (type >= 1 && type <= 7) || type == 9 ? 1 : 0;
}

// --- topple neighbours and the resting object ---

void CTxDomino::AddToppleNeighbor(std::int32_t id)
{
    // Keeps the list free of duplicates, also when a level file names the same neighbour twice.
    // The link is one-way; the other domino is not told.
    if (!IsToppleNeighbor(id))
        m_Neighbors.Add(id);
}

void CTxDomino::RemoveToppleNeighbor(std::int32_t id)
{
    for (ZELDWORD i = 0; i < m_Neighbors.GetSize(); ++i)
        if (m_Neighbors[i] == id)
        {
            m_Neighbors.RemoveAt(i);
            return;
        }
}

// Undoes the links on both sides, so GetID must still give the number the neighbours stored.
// Without a level they cannot be looked up, and the list is kept.
void CTxDomino::ClearToppleNeighbors()
{
    CTxBasicDominoSet* set = GetWorld();
    if (set == nullptr)
        return;
    for (ZELDWORD i = 0; i < m_Neighbors.GetSize(); ++i)
        if (auto* other = dynamic_cast<CTxDomino*>(set->GetDomino(m_Neighbors[i])); other != nullptr && other != this)
            other->RemoveToppleNeighbor(GetID());
    m_Neighbors.Clear();
}

int CTxDomino::IsToppleNeighbor(std::int32_t id) const
{
    for (ZELDWORD i = 0; i < m_Neighbors.GetSize(); ++i)
        if (m_Neighbors[i] == id)
            return 1;
    return 0;
}

// An index out of range gives 0, which is no slot's number, since those begin at 1.
std::int32_t CTxDomino::GetToppleNeighborByIndex(std::int32_t index) const
{
    if (index < 0 || static_cast<ZELDWORD>(index) >= m_Neighbors.GetSize())
        return 0;
    return m_Neighbors[static_cast<ZELDWORD>(index)];
}

void CTxDomino::SetToppleNeighbor(std::int32_t index, std::int32_t id)
{
    if (index >= 0 && static_cast<ZELDWORD>(index) < m_Neighbors.GetSize())
        m_Neighbors[static_cast<ZELDWORD>(index)] = id;
}

namespace
{

int MainPlayActive()
{
    CTxDominoCommandTarget* target = TxGetDominoCommandTarget();
    return target != nullptr && target->IsMainPlayActive() != 0 ? 1 : 0;
}

} // namespace

// Searches once and keeps the hit. A search that finds nothing is repeated on the next call, and
// during main play the stored pointer is returned without a search, even if it is null.
CTxWorldObject* CTxDomino::GetRestingObject()
{
    CTxBasicDominoSet* set = GetWorld();
    if (set == nullptr)
        return nullptr;
    if (m_pRestingObject == nullptr && MainPlayActive() == 0)
    {
        // The ray starts at the centre of the bounds, so they must match the present vertices.
        CalculateBounds();
        VTriple origin = GetCenter();
        VTriple down{0.0f, -1.0f, 0.0f};
        CTxWorldObject* hit = nullptr;
        ZelFindPolyResult result;
        if (set->FindClosestObject(origin, down, hit, result, 0x2u, 0, 0) != 0)
            m_pRestingObject = hit;
    }
    return m_pRestingObject;
}

// Forgets the stored object and searches again; the vertices are not moved. During main play the
// earlier result stays.
void CTxDomino::ValidateAndClampToGround(int)
{
    if (MainPlayActive() != 0)
        return;
    m_pRestingObject = nullptr;
    GetRestingObject();
}

// Index 0 gives a ray along the forward direction and index 1 its opposite, both from the centre.
// Other indices return 0 and leave the outputs untouched.
int CTxDomino::GetSmartSnapRay(std::int32_t index, VTriple& origin, VTriple& direction)
{
    if (index != 0 && index != 1)
        return 0;
    origin = GetCenter();
    direction = GetForwardDirection();
    if (index == 1)
        direction = VTriple{-direction.x, -direction.y, -direction.z};
    return 1;
}
