// The document's change notices on their way to the sidebar. The document's call returns after
// the frame handled it; notices that arrive while one is handled (from the handling itself, or
// posted by another thread) wait and are then handled together as one merged notice, the flags
// ORed and the objects in arrival order. Notify and Drain run on the interface thread; Post on
// any thread (a leaf lock guards the waiting notices only, never held while a notice is handled).
#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "EditorFrameRules.h"

namespace editor
{

// The sidebar as the frame updates it; the sheets are missing until they exist.
class IEditorSidebarSheets
{
public:
    virtual ~IEditorSidebarSheets() = default;
    // False while the first dock is missing: nothing is updated then.
    virtual bool HasSheets() = 0;
    virtual void UpdateAllSheets() = 0;
    virtual void UpdateOutlineMarks() = 0;
    virtual void UpdateProperties() = 0;
    virtual void UpdateTransform() = 0;
    virtual void AddOutlineRow(CTxWorldObject* object) = 0;
    virtual void RemoveOutlineRow(CTxWorldObject* object) = 0;
    virtual void RedrawSidebar() = 0;
};

class CDocChangeDispatcher
{
public:
    // sheets: not owned, may be null (no sheets); refresh: the views, after each handled notice.
    CDocChangeDispatcher(IEditorSidebarSheets* sheets, std::function<void()> refresh)
        : m_pSheets(sheets), m_Refresh(std::move(refresh))
    {
    }

    void SetSheets(IEditorSidebarSheets* sheets) { m_pSheets = sheets; }
    // Any thread: the notice waits for the next Drain.
    void Post(DocChange change);
    // Interface thread: the notice and every one waiting, handled before the call returns
    // (inside a handling, it only waits).
    void Notify(DocChange change);
    // Interface thread: handles what waits, merged.
    void Drain();

private:
    void Apply(const DocChange& change);

    IEditorSidebarSheets* m_pSheets;
    std::function<void()> m_Refresh;
    std::mutex m_Lock; // leaf: guards m_Waiting only
    std::vector<DocChange> m_Waiting;
    bool m_bHandling = false; // interface thread only
};

} // namespace editor
