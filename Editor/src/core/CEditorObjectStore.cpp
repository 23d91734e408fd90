#include "CEditorObjectStore.h"

#include <algorithm>

#include "TxBasicDominoSet.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"

namespace editor
{
namespace
{
// Copy flag of the core's group copy: copies are placed (not frozen into a run).
constexpr int kCopyPlaced = 1;

// A group listing the objects, without references of its own; joints connecting members are
// added by the core's relation walk.
void FillGroup(CTxWorldObjectGroup& group, const std::vector<CTxWorldObject*>& objects, CTxBasicDominoSet* world)
{
    group.SetWorld(world);
    for (CTxWorldObject* object : objects)
        group.CTxGroup::AddElement(object);
}

std::vector<CTxWorldObject*> Copy(const std::vector<CTxWorldObject*>& objects, CTxBasicDominoSet* from,
                                  CTxBasicDominoSet* into, const float* matrix)
{
    std::vector<CTxWorldObject*> made;
    if (objects.empty() || into == nullptr)
        return made;
    auto* group = new CTxWorldObjectGroup();
    FillGroup(*group, objects, from);
    group->EnsureRelatedJointsInGroup();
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
