// The edit operations' write access to the document's edit state.
#pragma once

#include "edit/EditOperations.h"

namespace editor
{

// Each accessor returns a reference to the member itself, so assigning through it changes the
// state at once, as SetIgnoreGrouping does. The reference must not outlive the state.
struct EditStateAccess
{
    static bool& IgnoreGrouping(CEditorEditState& state) { return state.m_bIgnoreGrouping; }
    static bool& Dragging(CEditorEditState& state) { return state.m_bDragging; }
    static VTriple& Anchor(CEditorEditState& state) { return state.m_DragAnchor; }
    static VTriple& Minimum(CEditorEditState& state) { return state.m_DragMin; }
    static VTriple& Maximum(CEditorEditState& state) { return state.m_DragMax; }
    static std::vector<CTxWorldObject*>& Dragged(CEditorEditState& state) { return state.m_Dragged; }
};

} // namespace editor
