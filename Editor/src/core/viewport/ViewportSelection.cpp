// The click and rectangle rules of the main viewport's selection.
#include "ViewportSelection.h"

#include <algorithm>
#include <cmath>

#include "TxBasicDominoSet.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"

namespace editor
{
namespace
{
// Turns a click or a drawn rectangle into a SelectionBuild and computes the four planes that
// decide which objects a rectangle holds. The rules copy the current selection into a
// SelectionSnapshot, and its add and remove methods write a request entry only where the copy
// really changes, so the changed flag comes from comparison with the old state. The live selection
// is only read; applying the request is left to the caller. The geometry half builds planes whose
// normals point outwards, and ObjectsInPlanes passes them to each object of the set and returns
// the list that BuildRectSelection takes.
constexpr std::uint32_t kSelectableKinds = 0x7F923AFu;
// Kinds a rectangle never takes even when the view picks them.
constexpr std::uint32_t kRectExcludedKinds = 0x400u | 0x800u;

// Works for const and mutable lists alike because the list type is deduced; the remove methods
// need the mutable iterator for their erase.
template <typename List, typename T>
auto Find(List& list, T item)
{
    return std::find(list.begin(), list.end(), item);
}

// The selection before the change, kept up to date as the rules record objects and groups.
class SelectionSnapshot
{
public:
    explicit SelectionSnapshot(CTxBasicDominoSet* set)
    {
        // A null set gives an empty snapshot, so each add then counts as a change and each remove
        // as none.
        if (set == nullptr)
            return;
        CTxWorldObjectIterator iterator;
        // Selected objects of kinds outside the mask never enter the snapshot, so the rules count
        // them as not selected.
        for (CTxWorldObject* object = set->GetFirstSelectedObject(iterator, kSelectableKinds); object != nullptr;
             object = set->GetNextSelectedObject(iterator))
            m_objects.push_back(object);
        // Flags are read from both group lists whatever the editor mode, while the rules look up
        // an object's group in one of them only.
        AddSelectedGroups(set->GetGroupList());
        AddSelectedGroups(set->GetTemplateGroupList());
    }

    const std::vector<CTxWorldObject*>& Objects() const { return m_objects; }
    bool Holds(CTxWorldObject* object) const { return Find(m_objects, object) != m_objects.end(); }

    // The object rule: records only what changes the list.
    void AddObject(SelectionBuild& build, CTxWorldObject* object)
    {
        // An object already held leaves no trace in the request. This keeps changed false for a
        // click that selects what is selected already.
        if (Holds(object))
            return;
        build.request.objects[object] = 1;
        build.changed = true;
        m_objects.push_back(object);
    }
    void RemoveObject(SelectionBuild& build, CTxWorldObject* object)
    {
        const auto at = Find(m_objects, object);
        if (at == m_objects.end())
            return;
        // Zero asks for unselecting and one for selecting. A later entry for the same object
        // overwrites the earlier one, so the last rule to touch it decides.
        build.request.objects[object] = 0;
        build.changed = true;
        m_objects.erase(at);
    }
    void AddGroupFlag(SelectionBuild& build, CTxWorldObjectGroup* group)
    {
        if (Find(m_groups, group) != m_groups.end())
            return;
        build.request.groups[group] = 1;
        build.changed = true;
        m_groups.push_back(group);
    }
    void RemoveGroupFlag(SelectionBuild& build, CTxWorldObjectGroup* group)
    {
        const auto at = Find(m_groups, group);
        if (at == m_groups.end())
            return;
        build.request.groups[group] = 0;
        build.changed = true;
        m_groups.erase(at);
    }
    // The order is the set's iteration order, followed by whatever the rules added since, which
    // makes the fallback focus predictable.
    CTxWorldObject* FirstObject() const { return m_objects.empty() ? nullptr : m_objects.front(); }

private:
    void AddSelectedGroups(T_ZELArray<CTxWorldObjectGroup*>* groups)
    {
        if (groups == nullptr)
            return;
        for (ZELDWORD i = 0; i < groups->GetSize(); ++i)
            if ((*groups)[i] != nullptr && (*groups)[i]->IsSelected() != 0)
                m_groups.push_back((*groups)[i]);
    }

    std::vector<CTxWorldObject*> m_objects;
    std::vector<CTxWorldObjectGroup*> m_groups;
};

// Mode 1 reads the ordinary group and every other mode the template group. The result is null for
// an object in no group, and callers then treat the object alone.
CTxWorldObjectGroup* GroupOf(const CTxWorldObject* object, int editorMode)
{
    return editorMode == 1 ? object->GetGroup() : object->GetTemplateGroup();
}

// The group that counts for a click: none while grouping is ignored.
CTxWorldObjectGroup* CountingGroup(const SelectionRules& rules, const CTxWorldObject* object)
{
    return rules.ignoreGrouping ? nullptr : GroupOf(object, rules.editorMode);
}

// Elements that are not world objects fail the cast and are left out, so the result can be shorter
// than the group's own size.
std::vector<CTxWorldObject*> Members(CTxWorldObjectGroup* group)
{
    std::vector<CTxWorldObject*> members;
    for (ZELDWORD i = 0; i < group->GetSize(); ++i)
        if (auto* member = dynamic_cast<CTxWorldObject*>(group->GetElement(i)))
            members.push_back(member);
    return members;
}

// One shared bit between the object's hint and the display flags is enough: hint 0x2 with flags
// 0x6 is shown, with flags 0x4 it is hidden.
bool IsShownKind(const SelectionRules& rules, const CTxWorldObject* object)
{
    return (object->GetHint() & rules.displayFlags) != 0;
}

// The group rule when adding: shown members added, hidden ones unselected, the group flag set
// only when every member can be selected.
void AddGroup(const SelectionRules& rules, SelectionSnapshot& snapshot, SelectionBuild& build,
              CTxWorldObjectGroup* group)
{
    bool whole = true;
    for (CTxWorldObject* member : Members(group))
    {
        // With three members of which one is hidden, the two shown ones are added, the hidden one
        // is unselected if it was selected, and the group flag is cleared if it was set.
        if (IsShownKind(rules, member))
            snapshot.AddObject(build, member);
        else
        {
            snapshot.RemoveObject(build, member);
            whole = false;
        }
    }
    if (whole)
        snapshot.AddGroupFlag(build, group);
    else
        snapshot.RemoveGroupFlag(build, group);
}

// Takes every member out, shown or hidden, and then the flag, so no group stays marked as selected
// without its members.
void RemoveGroup(SelectionSnapshot& snapshot, SelectionBuild& build, CTxWorldObjectGroup* group)
{
    for (CTxWorldObject* member : Members(group))
        snapshot.RemoveObject(build, member);
    snapshot.RemoveGroupFlag(build, group);
}

// The focus after a removal: kept while still selected, else the first selected object left.
void FocusAfterRemoval(const SelectionRules& rules, const SelectionSnapshot& snapshot, SelectionBuild& build)
{
    // Must run after the removals, since it asks the updated snapshot. A null focus is never held,
    // so the first remaining object takes over, or null when nothing is left.
    build.request.focus = snapshot.Holds(rules.focus) ? rules.focus : snapshot.FirstObject();
    if (build.request.focus != rules.focus)
        build.changed = true;
}

// Whether the selection is exactly the group's members.
bool SelectionIsGroup(const SelectionRules& rules, const SelectionSnapshot& snapshot, CTxWorldObjectGroup* group)
{
    // Equal sizes plus membership of each selected object prove equality without listing the
    // group. A group with a hidden member normally fails here: size 3 against 2 selected.
    if (group->GetSize() != snapshot.Objects().size())
        return false;
    return std::all_of(snapshot.Objects().begin(), snapshot.Objects().end(),
                       [&](CTxWorldObject* object) { return GroupOf(object, rules.editorMode) == group; });
}

// A replacing click applied with clear first must name everything that stays selected, so the
// objects the snapshot already held are written too once anything changes.
void CompleteReplacement(SelectionBuild& build, const std::vector<CTxWorldObject*>& target)
{
    // Without a change the request stays as it is, because the caller is not meant to apply it.
    if (!build.changed)
        return;
    for (CTxWorldObject* object : target)
        build.request.objects[object] = 1;
}

// Compares the wanted selection with the snapshot before deciding on a change, since clearFirst by
// itself would make every repeated click look like one. The target list collects what must be
// selected after the clear.
SelectionBuild ReplaceByClick(const SelectionRules& rules, SelectionSnapshot& snapshot, CTxWorldObject* hover)
{
    SelectionBuild build;
    build.request.clearFirst = true;
    build.request.focus = hover;
    CTxWorldObjectGroup* group = CountingGroup(rules, hover);
    std::vector<CTxWorldObject*> target;
    if (group != nullptr)
    {
        if (!SelectionIsGroup(rules, snapshot, group))
        {
            AddGroup(rules, snapshot, build, group);
            for (CTxWorldObject* member : Members(group))
                if (IsShownKind(rules, member))
                    target.push_back(member);
            // Others selected before are unselected by the clear: that is a change too.
            if (snapshot.Objects().size() != target.size())
                build.changed = true;
        }
    }
    else if (!(snapshot.Objects().size() == 1 && snapshot.Holds(hover)))
    {
        snapshot.AddObject(build, hover);
        target.push_back(hover);
    }
    if (hover != rules.focus)
        build.changed = true;
    CompleteReplacement(build, target);
    // The target stays empty when the selection already matched the click. If only the focus
    // changed, the clear would then empty the selection, so the held objects are written back.
    if (build.changed && target.empty())
        for (CTxWorldObject* object : snapshot.Objects())
            build.request.objects[object] = 1;
    return build;
}
} // namespace

SelectionBuild BuildClickSelection(const SelectionRules& rules, CTxWorldObject* hover, SelectionModifiers keys)
{
    SelectionBuild build;
    if (hover == nullptr)
        return build;
    SelectionSnapshot snapshot(rules.set);
    build.request.focus = rules.focus;
    // A click on a selected object that is not the focus only moves the focus and keeps a multiple
    // selection intact. This comes before the Ctrl test, so Ctrl has the same effect there; Alt
    // skips it because it must remove.
    if (hover != rules.focus && hover->IsSelected() != 0 && !keys.alt)
    {
        build.request.focus = hover;
        build.changed = true;
        return build;
    }
    CTxWorldObjectGroup* group = CountingGroup(rules, hover);
    // Tested before Alt, so with both keys held the click adds.
    if (keys.ctrl)
    {
        if (group != nullptr)
            AddGroup(rules, snapshot, build, group);
        else
            snapshot.AddObject(build, hover);
        if (hover != rules.focus)
        {
            build.request.focus = hover;
            build.changed = true;
        }
        return build;
    }
    if (keys.alt)
    {
        if (group != nullptr)
            RemoveGroup(snapshot, build, group);
        else
            snapshot.RemoveObject(build, hover);
        FocusAfterRemoval(rules, snapshot, build);
        return build;
    }
    return ReplaceByClick(rules, snapshot, hover);
}

// Works on single objects: groups are not looked up and no group flags are written. Ctrl is tested
// before Alt, as for a click.
SelectionBuild BuildRectSelection(const SelectionRules& rules, const std::vector<CTxWorldObject*>& inside,
                                  SelectionModifiers keys)
{
    SelectionBuild build;
    SelectionSnapshot snapshot(rules.set);
    const bool focusInside = std::find(inside.begin(), inside.end(), rules.focus) != inside.end();
    CTxWorldObject* firstInside = inside.empty() ? nullptr : inside.front();
    if (keys.ctrl)
    {
        for (CTxWorldObject* object : inside)
            snapshot.AddObject(build, object);
        build.request.focus = focusInside ? rules.focus : firstInside;
        if (!focusInside)
            build.changed = true;
        return build;
    }
    if (keys.alt)
    {
        for (CTxWorldObject* object : inside)
            snapshot.RemoveObject(build, object);
        FocusAfterRemoval(rules, snapshot, build);
        return build;
    }
    // No comparison with the snapshot is made here, so a replacing rectangle always counts as a
    // change. An empty one clears the selection and leaves a null focus.
    build.request.clearFirst = true;
    for (CTxWorldObject* object : inside)
        build.request.objects[object] = 1;
    build.request.focus = focusInside ? rules.focus : firstInside;
    build.changed = true;
    return build;
}

ViewportRect Normalized(const ViewportRect& rect)
{
    return {std::min(rect.x0, rect.x1), std::min(rect.y0, rect.y1), std::max(rect.x0, rect.x1),
            std::max(rect.y0, rect.y1)};
}

// The comparison is exact, so the smallest drag along either axis already makes a rectangle.
bool IsPointRect(const ViewportRect& rect)
{
    return rect.x0 == rect.x1 && rect.y0 == rect.y1;
}

float ClampViewportCoordinate(float value)
{
    return std::clamp(value, -1.0f, 1.0f);
}

namespace
{
VTriple Sub(const VTriple& a, const VTriple& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
VTriple Add(const VTriple& a, const VTriple& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
VTriple Scale(const VTriple& a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}
VTriple Neg(const VTriple& a)
{
    return Scale(a, -1.0f);
}
float Dot(const VTriple& a, const VTriple& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
VTriple Cross(const VTriple& a, const VTriple& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero vector comes back unchanged, which avoids a division by zero. Three points on one line
// therefore give PlaneThrough a zero normal.
VTriple Unit(const VTriple& a)
{
    const float length = std::sqrt(Dot(a, a));
    return length > 0.0f ? Scale(a, 1.0f / length) : a;
}
// The offset makes the given point evaluate to zero. A positive value lies on the side the normal
// points to, a negative one behind it.
Plane4 PlaneWithNormal(const VTriple& normal, const VTriple& point)
{
    return {normal.x, normal.y, normal.z, -Dot(normal, point)};
}
} // namespace

// Swapping q and r flips the normal, so the corner order in the callers decides which side is
// outside. Points (0,0,0), (1,0,0) and (0,1,0) give normal (0,0,1).
Plane4 PlaneThrough(const VTriple& p, const VTriple& q, const VTriple& r)
{
    return PlaneWithNormal(Unit(Cross(Unit(Sub(q, p)), Unit(Sub(r, p)))), p);
}

RectPlanes ParallelRectPlanes(const VTriple& eye, const VTriple& centre, const VTriple& up, const ViewportRect& rect)
{
    const ViewportRect r = Normalized(rect);
    const VTriple toCentre = Sub(centre, eye);
    // The distance from eye to centre serves as half the pane's extent, so viewport 1 lies that
    // far from the middle. With eye (0,0,10), centre at the origin and up (0,1,0), x1 = 0.5 puts
    // the right plane at x = 5. The up vector must be unit length and perpendicular to the view,
    // because it is used unscaled.
    const float size = std::sqrt(Dot(toCentre, toCentre));
    const VTriple right = Cross(Unit(toCentre), up);
    const auto corner = [&](float x, float y) { return Add(eye, Add(Scale(right, size * x), Scale(up, size * y))); };
    return {PlaneWithNormal(Neg(up), corner(r.x0, r.y0)), PlaneWithNormal(right, corner(r.x1, r.y0)),
            PlaneWithNormal(Neg(right), corner(r.x0, r.y1)), PlaneWithNormal(up, corner(r.x1, r.y1))};
}

RectPlanes PerspectiveRectPlanes(const VTriple& eye, const std::function<VTriple(float x, float y)>& rayDirection,
                                 const ViewportRect& rect)
{
    // Normalizing first is essential: the corner order below gives outward normals only when x0 is
    // left of x1 and y0 below y1. The ray directions need no unit length, since PlaneThrough
    // scales them.
    const ViewportRect r = Normalized(rect);
    const auto corner = [&](float x, float y) { return Add(eye, rayDirection(x, y)); };
    return {PlaneThrough(eye, corner(r.x0, r.y0), corner(r.x1, r.y0)),
            PlaneThrough(eye, corner(r.x1, r.y1), corner(r.x0, r.y1)),
            PlaneThrough(eye, corner(r.x0, r.y1), corner(r.x0, r.y0)),
            PlaneThrough(eye, corner(r.x1, r.y0), corner(r.x1, r.y1))};
}

RectPlanes RayRectPlanes(const std::function<ViewportRay(float x, float y)>& ray, const ViewportRect& rect)
{
    const ViewportRect r = Normalized(rect);
    // The plane through the eye of a and the far ends of both rays.
    const auto side = [&](float ax, float ay, float bx, float by) {
        const ViewportRay a = ray(ax, ay), b = ray(bx, by);
        // With one shared eye this equals the perspective case. With parallel rays the second eye
        // differs and supplies the plane's width: eyes (-1,-1,0) and (1,-1,0) looking along
        // (0,0,-1) give the bottom normal (0,-1,0).
        return PlaneThrough(a.eye, Add(a.eye, a.direction), Add(b.eye, b.direction));
    };
    return {side(r.x0, r.y0, r.x1, r.y0), side(r.x1, r.y1, r.x0, r.y1), side(r.x0, r.y1, r.x0, r.y0),
            side(r.x1, r.y0, r.x1, r.y1)};
}

std::vector<CTxWorldObject*> ObjectsInPlanes(CTxBasicDominoSet* set, std::uint32_t pickKinds, const RectPlanes& planes)
{
    std::vector<CTxWorldObject*> inside;
    if (set == nullptr)
        return inside;
    CTxWorldObjectIterator iterator;
    // The excluded bits are masked out of the query itself, so pick kinds 0xC02 ask for 0x2 only
    // and such objects never reach the plane test.
    for (CTxWorldObject* object = set->GetFirstObject(pickKinds & ~kRectExcludedKinds, iterator); object != nullptr;
         object = set->GetNextObject(iterator))
        if (object->InBoundingPlanes(planes.data(), static_cast<int>(planes.size())) != 0)
            inside.push_back(object);
    return inside;
}

} // namespace editor
