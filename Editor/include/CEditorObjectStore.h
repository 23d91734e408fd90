// Detached copies of world objects: the document's clipboard and the stored copy of deleted
// objects that an undo brings back. The copies live in a private level of their own, made by the
// core's group copy (CopyGroupToDominoSet), so links between copied objects (joints, cords,
// resting dominoes) are re-pointed to the copies and links to objects left behind are dropped.
// Interface thread.
#pragma once

#include <vector>

class CTxBasicDominoSet;
class CTxWorldObject;

namespace editor
{

class CEditorObjectStore
{
public:
    CEditorObjectStore() = default;
    ~CEditorObjectStore();
    CEditorObjectStore(const CEditorObjectStore&) = delete;
    CEditorObjectStore& operator=(const CEditorObjectStore&) = delete;

    // Replaces the store's content with copies of the objects (all of one level), joined by the
    // joints that connect them only to each other.
    void Store(const std::vector<CTxWorldObject*>& objects);
    // Adds copies of the stored objects to the level, each moved by matrix when given; the copies
    // made (the level holds them).
    std::vector<CTxWorldObject*> CopyInto(CTxBasicDominoSet* level, const float* matrix) const;
    void Clear();
    bool IsEmpty() const { return m_Objects.empty(); }
    std::size_t GetCount() const { return m_Objects.size(); }
    const std::vector<CTxWorldObject*>& GetObjects() const { return m_Objects; }
    // The union of the stored objects' bounds; false when empty.
    bool GetBounds(float minimum[3], float maximum[3]) const;

private:
    CTxBasicDominoSet* m_pLevel = nullptr;  // owned (one reference), made on the first Store
    std::vector<CTxWorldObject*> m_Objects; // the copies, held by m_pLevel
};

} // namespace editor
