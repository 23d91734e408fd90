// The handle drag's gathering, preview and record, and the click flow with pick-up and drop.
#include "ViewportDrag.h"

#include <algorithm>
#include <cstdio>

#include "EditorShared.h"
#include "EditorUtil.h"
#include "TxBasicDominoSet.h"
#include "TxDomino.h"
#include "TxPJoint.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"

namespace editor
{
namespace
{
// Moves selected objects by handle drag or by carrying them between two clicks, and turns clicks
// and rectangles into selection changes. A handle drag runs Begin, any number of Update calls,
// then End; Begin stores the start matrices that the later steps multiply. Carrying keeps its
// state in the edit context instead: one ClickSelect picks up, the next drops. Selection changes
// go through ApplySelection, with rules read afresh from the context and the global focus object.
constexpr std::uint32_t kSelectableKinds = 0x7F923AFu;
constexpr int kRecalculate = 1;
// The transform type and space of a drop of carried objects.
constexpr int kDropTransformType = 7;
constexpr int kWorldSpace = 1;
constexpr int kPreview = 0;
constexpr int kFinal = 1;

// Compares pointers in a linear scan. A null object is reported as outside the group unless the
// group itself holds a null element.
bool InGroup(CTxWorldObjectGroup& group, CTxWorldObject* object)
{
    for (ZELDWORD i = 0; i < group.GetSize(); ++i)
        if (group.GetElement(i) == object)
            return true;
    return false;
}

// Joints whose related objects all move, and joints that relate nothing, move too.
void AddCarriedJoints(CTxBasicDominoSet& set, CTxWorldObjectGroup& group)
{
    for (ZELDWORD j = 0; j < set.GetJointCount(); ++j)
    {
        // A joint already in the group, for instance because it was selected itself, is skipped so
        // that it isn't added and transformed twice.
        CTxPJoint* joint = set.GetJoint(j);
        if (joint == nullptr || InGroup(group, joint))
            continue;
        // Starts true so that a joint with no related objects passes. A joint relating A and B
        // with just A in the group fails at B and stays behind.
        bool all = true;
        for (ZELDWORD k = 0; k < joint->GetRelatedWorldObjectCount() && all; ++k)
            all = InGroup(group, joint->GetRelatedWorldObject(k));
        if (all)
            group.AddElement(joint, 0);
    }
}

// Without an editor state, grouping is respected, as ignoreGrouping comes out false.
SelectionRules RulesOf(const EditContext& context)
{
    SelectionRules rules;
    rules.set = context.set;
    rules.editorMode = context.editorMode;
    rules.displayFlags = context.displayFlags;
    rules.ignoreGrouping = context.state != nullptr && context.state->IsIgnoreGrouping();
    rules.focus = GetFocusObject();
    return rules;
}

bool AnySelected(CTxBasicDominoSet* set)
{
    CTxWorldObjectIterator iterator;
    return set != nullptr && set->GetFirstSelectedObject(iterator, kSelectableKinds) != nullptr;
}

void ClearSelection(const EditContext& context)
{
    SelectionRequest clear;
    clear.clearFirst = true;
    ApplySelection(context, clear);
}

bool IsDragging(const EditContext& context)
{
    return context.state != nullptr && context.state->IsDragging();
}
} // namespace

// Element (row, column) is at row * 4 + column. With identity rotations, a holding x translation 5
// and b holding 3, element 12 sums 5 * 1 + 1 * 3 = 8, so a is applied first, then b.
Matrix16 MultiplyMatrices(const float a[16], const float b[16])
{
    Matrix16 out{};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[row * 4 + k] * b[k * 4 + column];
            out[static_cast<std::size_t>(row * 4 + column)] = sum;
        }
    return out;
}

Matrix16 TranslationMatrix(const VTriple& offset)
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, offset.x, offset.y, offset.z, 1};
}

bool CHandleDrag::Begin(const EditContext& context)
{
    // Leftovers of an earlier drag go first, so a failed Begin leaves IsActive false.
    m_objects.clear();
    m_start.clear();
    if (context.set == nullptr)
        return false;
    // A stack group serves as the working set because the EnsureRelated calls extend a group in
    // place. It has to be emptied again before it goes out of scope.
    CTxWorldObjectGroup group(0, nullptr);
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = context.set->GetFirstSelectedObject(iterator, kSelectableKinds); object != nullptr;
         object = context.set->GetNextSelectedObject(iterator))
        group.AddElement(object, 0);
    if (group.GetSize() == 0)
        return false;
    if (context.moveDominoesWithPlatforms)
        group.EnsureRelatedDominoesInGroup(kRecalculate);
    group.EnsureRelatedPulleyPointsInGroup(kRecalculate);
    if (context.moveWirePointsWithPlatforms)
        group.EnsureRelatedWirePointsInGroup(kRecalculate);
    // Joints come last, since the test needs the dominoes, pulley points and wire points that the
    // calls above may have added.
    AddCarriedJoints(*context.set, group);
    for (ZELDWORD i = 0; i < group.GetSize(); ++i)
    {
        auto* object = dynamic_cast<CTxWorldObject*>(group.GetElement(i));
        if (object == nullptr)
            continue;
        if (object->IsDomino() != 0)
            static_cast<CTxDomino*>(object)->EnsureOriginalVertices();
        // Matrix and object are pushed together, so index i means the same object in both vectors;
        // Update relies on that.
        Matrix16 start{};
        std::copy(object->GetMatrix(), object->GetMatrix() + 16, start.begin());
        m_start.push_back(start);
        m_objects.push_back(object);
    }
    // The temporary group lets go of its members without touching their own groups.
    while (group.GetSize() > 0)
        group.RemoveElement(ZELDWORD{0}, 0);
    return !m_objects.empty();
}

void CHandleDrag::Update(const float drag[16], int handleZone, bool final)
{
    // The drag matrix is the whole movement since Begin, not a step. An object starting at x = 5
    // goes to 8 for a drag of 3 and to 9 for a following drag of 4, so rounding errors don't pile
    // up.
    for (std::size_t i = 0; i < m_objects.size(); ++i)
    {
        const Matrix16 matrix = MultiplyMatrices(m_start[i].data(), drag);
        SetMatrixIfSupported(m_objects[i], matrix.data(), handleZone, final ? kFinal : kPreview);
    }
}

void CHandleDrag::End(const EditContext& context, const float drag[16], int handleZone)
{
    // Without a successful Begin nothing is recorded.
    if (m_objects.empty())
        return;
    // The final matrices are set before the operation is recorded, and the object list is cleared
    // last because both calls read it.
    Update(drag, handleZone, true);
    TransformObjects(context, m_objects, drag, handleZone, kWorldSpace, false);
    m_objects.clear();
    m_start.clear();
}

std::string DragStatusText(int handleZone, const VTriple& translation, float angleRadians, const VTriple& scale)
{
    constexpr float kPercent = 100.0f;
    char text[128] = "";
    // Zones outside the three ranges, such as 7 and 11, fall through to the empty text. Scale
    // factors are shown as percentages, so 1.5 reads 150.00%.
    if (handleZone >= 1 && handleZone <= 6)
        std::snprintf(text, sizeof(text), "Move %.02f %.02f %.02f", static_cast<double>(translation.x),
                      static_cast<double>(translation.y), static_cast<double>(translation.z));
    else if (handleZone >= 8 && handleZone <= 10)
        return "Rotate " + FormatAngleDegrees(angleRadians) + " degrees";
    else if (handleZone >= 12 && handleZone <= 18)
        std::snprintf(text, sizeof(text), "Scale %.02f%% %.02f%% %.02f%%", static_cast<double>(scale.x * kPercent),
                      static_cast<double>(scale.y * kPercent), static_cast<double>(scale.z * kPercent));
    return text;
}

EClickOutcome ClickSelect(const EditContext& context, const ClickInput& input)
{
    if (input.blocked || context.doc == nullptr)
        return EClickOutcome::Ignored;
    // Carrying is tested before the hover object, so while objects are carried a click drops them,
    // whatever lies under the cursor.
    if (IsDragging(context))
    {
        // Anchor and objects are read out before SetDragMode ends the carrying below. With the
        // anchor at (2, 0, 1) and a click at (5, 0, 1), the objects move by (3, 0, 0).
        const VTriple anchor = context.state->GetDragAnchor();
        const std::vector<CTxWorldObject*> carried = context.state->GetDragged();
        const Matrix16 move =
            TranslationMatrix({input.point.x - anchor.x, input.point.y - anchor.y, input.point.z - anchor.z});
        TransformObjects(context, carried, move.data(), kDropTransformType, kWorldSpace, true);
        SetDragMode(context, false, &input.point);
        return EClickOutcome::Dropped;
    }
    if (input.hover != nullptr)
    {
        const SelectionRules rules = RulesOf(context);
        // Picking up takes a click on the object that already has the focus; a click on another
        // object selects by the usual rules even in this mode.
        if (input.hover == rules.focus && input.pickUpMode)
        {
            SetDragMode(context, true, &input.point);
            // The state is asked again because SetDragMode may not have started the carrying.
            return IsDragging(context) ? EClickOutcome::PickedUp : EClickOutcome::Unchanged;
        }
        const SelectionBuild build = BuildClickSelection(rules, input.hover, input.keys);
        if (!build.changed)
            return EClickOutcome::Unchanged;
        ApplySelection(context, build.request);
        return EClickOutcome::Selection;
    }
    // An already empty selection returns early, so no needless "Selection" step is applied.
    if (!AnySelected(context.set))
        return EClickOutcome::Unchanged;
    ClearSelection(context);
    return EClickOutcome::Selection;
}

EClickOutcome ClickEmpty(const EditContext& context, const ClickInput& input)
{
    if (input.blocked)
        return EClickOutcome::Ignored;
    // The null point goes with a cancelled carry: unlike the drop in ClickSelect, no
    // TransformObjects call is made.
    if (IsDragging(context))
        SetDragMode(context, false, nullptr);
    if (!AnySelected(context.set))
        return EClickOutcome::Unchanged;
    ClearSelection(context);
    return EClickOutcome::Selection;
}

EClickOutcome EndRectSelect(const EditContext& context, const ViewportRect& rect, const RectPlanes& planes,
                            std::uint32_t pickKinds, const ClickInput& input)
{
    if (input.blocked || context.doc == nullptr || context.set == nullptr)
        return EClickOutcome::Ignored;
    // A rectangle without extent follows the whole click path, so it can also drop or pick up
    // objects.
    if (IsPointRect(rect))
        return ClickSelect(context, input);
    // The planes supply the candidates; the rules and the modifier keys then decide what becomes
    // of them.
    const SelectionBuild build =
        BuildRectSelection(RulesOf(context), ObjectsInPlanes(context.set, pickKinds, planes), input.keys);
    if (!build.changed)
        return EClickOutcome::Unchanged;
    ApplySelection(context, build.request);
    return EClickOutcome::Selection;
}

} // namespace editor
