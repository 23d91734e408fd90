// The set being edited, its selection and the focus object, as the editor's tools and panels
// reach them. What the frame and document know (editor mode, the document's set, the template
// selected in the sidebar, whether grouping is ignored) comes in a SelectionContext, filled by
// the frame; the functions themselves keep nothing but the focus object. Interface thread.
#pragma once

#include <cstdint>
#include <functional>

#include "zelMathTypes.h"

class CTxBasicDominoSet;
class CTxWorldObject;
class CTxWorldObjectIterator;

namespace editor
{

// Editor modes.
constexpr int kModeDominoSet = 1;
constexpr int kModeContentPack = 2;

struct SelectionContext
{
    int editorMode = 0;
    CTxBasicDominoSet* documentSet = nullptr;      // the active document's set, null without one
    CTxBasicDominoSet* selectedTemplate = nullptr; // the sidebar's machine template (content packs)
    bool ignoreGrouping = false;
};

// In content-pack mode the selected template; otherwise the document's set, else the core's
// active set. May be null.
CTxBasicDominoSet* GetActiveDominoSet(const SelectionContext& context);
std::uint32_t GetSelectedObjectCount(const SelectionContext& context);
// Clears the iterator first; null without a set.
CTxWorldObject* GetFirstSelectedObject(const SelectionContext& context, CTxWorldObjectIterator& iterator,
                                       std::uint32_t kinds);
CTxWorldObject* GetNextSelectedObject(const SelectionContext& context, CTxWorldObjectIterator& iterator);
// 1 when exactly one object of the selectable kinds is selected and it does not stand for a group
// (a member of a group, or in content-pack mode of a template group, while grouping is respected).
int IsSingleObjectSelected(const SelectionContext& context);

// What the views turn about for the object: the centre of its group when it has one that is
// selected and grouping is respected (the template group in content-pack mode), else its own
// centre; the zero point for null.
VTriple GetFocusPivot(const CTxWorldObject* object, const SelectionContext& context);
// Stores the focus object (GetFocusObject) and, when the main window exists, hands its pivot and
// whether there is one (1, or 0 for null) to each pane camera of the active viewport.
void SetFocusObject(CTxWorldObject* object, const SelectionContext& context, bool mainWindowExists,
                    const std::function<void(const VTriple& pivot, int enabled)>& toPaneCameras);

} // namespace editor
