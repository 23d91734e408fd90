// What the level draws itself (its world model, the shared domino model, particle emitters and the
// cord objects), the editor's selection boxes, its bounds, and its diagnostics: the checksum of
// the whole level and the report of domino ids.
#include <initializer_list>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxCords.h"
#include "TxVideoModule.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "zelConsole.h"
#include "zelVModel.h"

namespace
{

// Draws the level's models and lists, outlines selected objects and groups, and runs the
// operations that cover all objects, such as bounds, checksum and commands. Render picks what to
// draw from the bits of a mask. The other passes mostly walk the objects with GetFirstObject and
// GetNextObject, which share an iterator local to the caller. The level's own bounds come from its
// two models, not from the objects' boxes. The two constants here are mask bits that ask for group
// boxes and are no object kinds.
constexpr std::uint32_t kSelectedGroups = 0x400u;
constexpr std::uint32_t kSelectedTemplateGroups = 0x800u;

// Widens the box on each axis separately: x from 1 to 3 joined with x from 5 to 8 gives 1 to 8.
// Both boxes must be real ones, since an unset box of zeros would pull the result to the origin.
void GrowTo(VTriple& minimum, VTriple& maximum, const VTriple& otherMin, const VTriple& otherMax)
{
    minimum = VTriple{otherMin.x < minimum.x ? otherMin.x : minimum.x, otherMin.y < minimum.y ? otherMin.y : minimum.y,
                      otherMin.z < minimum.z ? otherMin.z : minimum.z};
    maximum = VTriple{otherMax.x > maximum.x ? otherMax.x : maximum.x, otherMax.y > maximum.y ? otherMax.y : maximum.y,
                      otherMax.z > maximum.z ? otherMax.z : maximum.z};
}

void RecalculateOriginGroups(T_ZELArray<CTxWorldObjectGroup*>* groups)
{
    if (groups == nullptr)
        return;
    for (ZELDWORD i = 0; i < groups->GetSize(); ++i)
    {
        const VTriple centre = (*groups)[i]->GetCenter();
        // A centre of exactly 0,0,0 is taken to mean that the bounds were not calculated yet. A
        // group that really lies there is merely calculated again on each call.
        if (centre.x == 0.0f && centre.y == 0.0f && centre.z == 0.0f)
            (*groups)[i]->CalculateBounds();
    }
}

void DrawSelectedGroups(T_ZELArray<CTxWorldObjectGroup*>* groups)
{
    if (groups == nullptr)
        return;
    for (ZELDWORD i = 0; i < groups->GetSize(); ++i)
        if ((*groups)[i]->IsSelected())
            (*groups)[i]->DrawBounds();
}

} // namespace

// Each bit is tested by itself, so kinds can be combined: 0x88 draws the emitters, the wire
// segments and the terminals' temporary segments. An invisible level draws nothing, whatever the
// mask.
void CTxBasicDominoSet::Render(int flags)
{
    if (!GetVisible())
        return;
    const std::uint32_t kinds = static_cast<std::uint32_t>(flags);
    if ((kinds & TX_HINT_WORLD_OBJECT) != 0 && GetModel() != nullptr && GetVideoModule() != nullptr)
        GetVideoModule()->gfxRenderModel(GetModel());
    if ((kinds & TX_HINT_DOMINO) != 0)
        RenderDominoes();
    if ((kinds & 0x8u) != 0)
        Render(m_Emitters);
    if ((kinds & 0x100000u) != 0)
        Render(m_PulleyCtrlPoints);
    if ((kinds & 0x200000u) != 0)
        Render(m_PulleyRopeSegments);
    if ((kinds & 0x2000u) != 0)
        Render(m_WireCtrlPoints);
    if ((kinds & 0x80u) != 0)
    {
        Render(m_WireSegments);
        RenderCircuitTerminatorConnections();
    }
}

void CTxBasicDominoSet::RenderCircuitTerminatorConnections()
{
    // Only the terminal matters here, not the point stored with it; a terminal without a temporary
    // segment adds nothing.
    for (const auto& [terminal, point] : m_TerminalConnections)
        if (terminal != nullptr)
            if (CTxCordSegment* segment = terminal->GetTempSegment())
                segment->Render();
}

void CTxBasicDominoSet::Render(T_ZELArray<CTxWorldObject*>& objects)
{
    for (ZELDWORD i = 0; i < objects.GetSize(); ++i)
        if (objects[i] != nullptr)
            objects[i]->Render();
}

void CTxBasicDominoSet::Render(T_ZELMap<CZelString, CTxWorldObject*>& objects)
{
    CTxWorldObjectIterator iterator;
    iterator.AddMap(&objects);
    // The iterator reports its end with null, so the objects it returns need no further null test.
    for (CTxWorldObject* object = iterator.GetFirstWorldObject(); object != nullptr;
         object = iterator.GetNextWorldObject())
        object->Render();
}

void CTxBasicDominoSet::DrawObjectSelections(int skipGrouped, int flags)
{
    // A grouped object is left to its group's box when that group is selected.
    DrawSelections(skipGrouped, flags,
                   [](CTxWorldObject* object, int skip)
                   {
                       // With skip nonzero, a selected object in a selected group gets no box of
                       // its own; with skip 0 it gets one even then. An object without a group is
                       // never passed over.
                       CTxWorldObjectGroup* group = object->GetGroup();
                       return skip != 0 && group != nullptr && group->IsSelected();
                   });
}

void CTxBasicDominoSet::DrawSelections(int skipGrouped, int flags, TxSelectionSkip skip)
{
    CTxVideoModule* video = GetVideoModule();
    if (video == nullptr)
        return;
    const std::uint32_t bits = static_cast<std::uint32_t>(flags);
    // Saves the render state that the material calls below change. The only early return comes
    // before this push, so each push meets its gfxPopState.
    video->gfxPushState();
    video->gfxMaterial(nullptr);
    // Full ambient and no diffuse keep the direction of the light from shading the boxes.
    video->gfxMaterialColor(TXMATCLR_AMBIENT, 1, 1, 1, 1);
    video->gfxMaterialColor(TXMATCLR_DIFFUSE, 0, 0, 0, 0);
    CTxWorldObjectIterator iterator;
    // The group bits are removed before the walk, which deals in object kinds: flags of 0xC01 walk
    // the objects with 0x1 and then draw both sorts of group box.
    for (CTxWorldObject* object = GetFirstObject(bits & ~(kSelectedGroups | kSelectedTemplateGroups), iterator);
         object != nullptr; object = GetNextObject(iterator))
        if (object->IsSelected() && !skip(object, skipGrouped))
            object->DrawBounds(1, 1, 1);
    if ((bits & kSelectedGroups) != 0)
        DrawSelectedGroups(GetGroupList());
    if ((bits & kSelectedTemplateGroups) != 0)
        DrawSelectedGroups(GetTemplateGroupList());
    video->gfxPopState();
}

void CTxBasicDominoSet::DrawAllFaces()
{
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = GetFirstObject(TX_HINT_WORLD_OBJECT, iterator); object != nullptr;
         object = GetNextObject(iterator))
        if (object->GetHint() == TX_HINT_WORLD_OBJECT)
            object->DrawAllFaces();
}

// Turns the three lowest bytes of an address into red, green and blue between 0.5 and just under
// 1: a byte of 0 gives 0.5 and 255 gives about 0.998. An object so keeps its colour while it
// lives, but may get another in the next run. Addresses equal in these 24 bits share a colour.
Color4 CTxBasicDominoSet::CollisionFaceColour(std::uintptr_t address)
{
    constexpr float kSpread = 512.0f;
    constexpr float kFloor = 0.5f;
    auto channel = [address](int shift) { return static_cast<float>((address >> shift) & 0xFFu) / kSpread + kFloor; };
    return Color4{channel(0), channel(8), channel(16), 1.0f};
}

void CTxBasicDominoSet::DrawCollisionFaces()
{
    CTxVideoModule* video = GetVideoModule();
    if (video == nullptr)
        return;
    // Material colours are kept while the faces draw.
    constexpr int kLockMaterialColours = 32;
    constexpr float kAmbientShare = 0.3f;
    constexpr std::int32_t kScenic = 3;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = GetFirstObject(TX_HINT_WORLD_OBJECT, iterator); object != nullptr;
         object = GetNextObject(iterator))
    {
        if (object->GetHint() != TX_HINT_WORLD_OBJECT)
            continue;
        const Color4 c = CollisionFaceColour(reinterpret_cast<std::uintptr_t>(object));
        video->gfxMaterialColor(TXMATCLR_AMBIENT, kAmbientShare * c.r, kAmbientShare * c.g, kAmbientShare * c.b, 1);
        video->gfxMaterialColor(TXMATCLR_DIFFUSE, c.r, c.g, c.b, 1);
        // Comes after the two colour calls, which have to take effect first. The unlock at the end
        // of each pass lets the next object set its own colours.
        video->gfxLockRenderState(kLockMaterialColours);
        // Only the drawing is skipped for this body type, not the unlock, so lock and unlock stay
        // paired.
        if (static_cast<std::int32_t>(object->GetPhysicsBodyType()) != kScenic)
            object->DrawCollisionFaces();
        video->gfxUnlockRenderState();
    }
}

void CTxBasicDominoSet::CalculateBounds()
{
    // The union of the world model's and the domino model's bounds, of either alone when the other
    // holds nothing (a set of dominoes only does not reach the origin); 0,0,0 when neither has any.
    VTriple minimum{0, 0, 0};
    VTriple maximum{0, 0, 0};
    bool any = false;
    CTxVideoModule* video = GetVideoModule();
    for (CZelVModel* model : {GetModel(), m_pDominoModel})
    {
        VTriple low{};
        VTriple high{};
        // A missing video module, a missing model or a failed bounds query leaves the box and the
        // flag as they are.
        if (video == nullptr || model == nullptr || video->gfxGetModelBounds(model, nullptr, low, high) == 0)
            continue;
        // The first box found is copied and only the second is merged, because merging into the
        // starting zeros would stretch the box to the origin. A lone box from 5,0,5 to 8,2,9 is
        // therefore kept exactly.
        if (any)
            GrowTo(minimum, maximum, low, high);
        else
        {
            minimum = low;
            maximum = high;
        }
        any = true;
    }
    SetBounds(minimum, maximum);
}

// Covers the objects and then the level itself, but not the groups, which EnsureGroupBounds
// handles.
void CTxBasicDominoSet::CalculateBoundsForAllObjects()
{
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = GetFirstObject(0xFFFFFFFFu, iterator); object != nullptr;
         object = GetNextObject(iterator))
        object->CalculateBounds();
    CalculateBounds();
}

void CTxBasicDominoSet::EnsureGroupBounds()
{
    RecalculateOriginGroups(GetGroupList());
    RecalculateOriginGroups(GetTemplateGroupList());
}

// Each part works on the same running value: the level's base data, the objects in walk order, the
// domino model, then the world model. Sums can be compared only if they began with the same value
// and kept this order.
void CTxBasicDominoSet::GetChecksum(ZELDWORD& running)
{
    CTxWorldObject::GetChecksum(running);
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = GetFirstObject(0xFFFFFFFFu, iterator); object != nullptr;
         object = GetNextObject(iterator))
        object->GetChecksum(running);
    if (m_pDominoModel != nullptr)
        m_pDominoModel->GetChecksum(running);
    if (GetModel() != nullptr)
        GetModel()->GetChecksum(running);
}

void CTxBasicDominoSet::DrawOctreePath(const VTriple& a, const VTriple& b)
{
    if (CZelVModel* model = GetModel())
        model->RenderOctreePath(a, b);
}

// The level executes the command first, whatever the mask; the mask selects only the objects that
// follow. Their results are dropped and the return value is always null.
CTxVariant* CTxBasicDominoSet::ExecuteRecurse(CTxVariant* command, std::uint32_t mask)
{
    Execute(command);
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = GetFirstObject(mask, iterator); object != nullptr; object = GetNextObject(iterator))
        object->Execute(command);
    return nullptr;
}

// The two switches work independently, so a report can go to both outputs. The index is the place
// in m_Dominoes and need not match the id: a first domino with id 17 gives "Index 0: ID = 17". The
// closing line break is written even when there are no dominoes.
void CTxBasicDominoSet::ReportDominoIDs(int toLog, int toTrace)
{
    for (ZELDWORD i = 0; i < m_Dominoes.GetSize(); ++i)
    {
        const int id = static_cast<int>(m_Dominoes[i]->GetID());
        if (toLog)
            LogToConsoles(TX_MSG_INFO, "Index %d: ID = %d\n", static_cast<int>(i), id);
        if (toTrace)
            zelTrace("Index %d: ID = %d\n", static_cast<int>(i), id);
    }
    if (toLog)
        LogToConsoles(TX_MSG_INFO, "%s", "\n");
    if (toTrace)
        zelTrace("\n");
}
