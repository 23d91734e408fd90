#include "CEditorObjectStore.h"

#include <algorithm>
#include <unordered_set>

#include "TxBasicDominoSet.h"
#include "TxPJoint.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"

namespace editor
{
namespace
{
// Copy flag of the core's group copy: copies are placed (not frozen into a run).
constexpr int kCopyPlaced = 1;

// Whether a joint connects only objects of the set (and at least one).
bool JoinsOnly(const CTxPJoint* joint, const std::unordered_set<CTxWorldObject*>& members)
{
    const ZELDWORD count = joint->GetRelatedWorldObjectCount();
    if (count == 0)
        return false;
    for (ZELDWORD i = 0; i < count; ++i)
        if (members.count(joint->GetRelatedWorldObject(i)) == 0)
            return false;
    return true;
}

// A group listing the objects, without references of its own, with the joints that connect them
// only to each other; a joint reaching an object left out is not copied, whether it was listed or
// found through the objects.
void FillGroup(CTxWorldObjectGroup& group, const std::vector<CTxWorldObject*>& objects, CTxBasicDominoSet* world)
{
    group.SetWorld(world);
    std::unordered_set<CTxWorldObject*> members;
    for (CTxWorldObject* object : objects)
        if (dynamic_cast<CTxPJoint*>(object) == nullptr)
            members.insert(object);
    std::unordered_set<CTxPJoint*> joints;
    auto addJoint = [&](CTxPJoint* joint) {
        if (joint != nullptr && JoinsOnly(joint, members) && joints.insert(joint).second)
            group.CTxGroup::AddElement(joint);
    };
    for (CTxWorldObject* object : objects)
        if (auto* joint = dynamic_cast<CTxPJoint*>(object))
            addJoint(joint);
        else
            group.CTxGroup::AddElement(object);
    for (CTxWorldObject* object : objects)
        for (std::int32_t j = 0; j < object->GetRelatedJointCount(); ++j)
            addJoint(object->GetRelatedJoint(j));
}

std::vector<CTxWorldObject*> Copy(const std::vector<CTxWorldObject*>& objects, CTxBasicDominoSet* from,
                                  CTxBasicDominoSet* into, const float* matrix)
{
    std::vector<CTxWorldObject*> made;
    if (objects.empty() || into == nullptr)
        return made;
    auto* group = new CTxWorldObjectGroup();
    FillGroup(*group, objects, from);
    T_ZELArray<CTxWorldObject*> out;
    into->CopyGroupToDominoSet(group, matrix, kCopyPlaced, &out);
    group->Clear(0);
    group->Release();
    made.assign(out.GetData(), out.GetData() + out.GetSize());
    return made;
}
} // namespace

CEditorObjectStore::~CEditorObjectStore()
{
    Clear();
}

void CEditorObjectStore::Clear()
{
    m_Objects.clear();
    if (m_pLevel != nullptr)
    {
        m_pLevel->Release();
        m_pLevel = nullptr;
    }
}

void CEditorObjectStore::Store(const std::vector<CTxWorldObject*>& objects)
{
    Clear();
    if (objects.empty())
        return;
    m_pLevel = new CTxBasicDominoSet();
    m_Objects = Copy(objects, objects.front()->GetWorld(), m_pLevel, nullptr);
}

std::vector<CTxWorldObject*> CEditorObjectStore::CopyInto(CTxBasicDominoSet* level, const float* matrix) const
{
    return Copy(m_Objects, m_pLevel, level, matrix);
}

bool CEditorObjectStore::GetBounds(float minimum[3], float maximum[3]) const
{
    if (m_Objects.empty())
        return false;
    for (std::size_t i = 0; i < m_Objects.size(); ++i)
    {
        VTriple low;
        VTriple high;
        m_Objects[i]->GetBounds(low, high);
        const float lows[3] = {low.x, low.y, low.z};
        const float highs[3] = {high.x, high.y, high.z};
        for (int axis = 0; axis < 3; ++axis)
        {
            minimum[axis] = i == 0 ? lows[axis] : std::min(minimum[axis], lows[axis]);
            maximum[axis] = i == 0 ? highs[axis] : std::max(maximum[axis], highs[axis]);
        }
    }
    return true;
}

} // namespace editor
