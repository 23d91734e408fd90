// The main viewport's handle drag and its click flow. A handle drag moves the selection together
// with what must move with it (dominoes resting on dragged platforms and wire points as the
// frame's switches say, pulley points always, joints whose objects all move and joints linking
// nothing), previews each step without touching the physics bodies, and records one "Transform"
// when it ends. Interface thread, under the play lock the viewport's dispatch holds.
#pragma once

#include <string>
#include <vector>

#include "ViewportSelection.h"
#include "edit/EditOperations.h"
#include "zelMathTypes.h"

class CTxWorldObject;

namespace editor
{

using Matrix16 = std::array<float, 16>;

// a x b for row-vector matrices (translation in elements 12 to 14).
Matrix16 MultiplyMatrices(const float a[16], const float b[16]);
Matrix16 TranslationMatrix(const VTriple& offset);

class CHandleDrag
{
public:
    // Gathers the drag objects and their matrices; false (and no drag) when nothing is selected.
    bool Begin(const EditContext& context);
    // Each object at its start matrix times drag; final also moves the physics bodies.
    void Update(const float drag[16], int handleZone, bool final = false);
    // The final step and one "Transform" by drag over every drag object; the drag is over after.
    void End(const EditContext& context, const float drag[16], int handleZone);
    bool IsActive() const { return !m_objects.empty(); }
    const std::vector<CTxWorldObject*>& Objects() const { return m_objects; }

private:
    std::vector<CTxWorldObject*> m_objects;
    std::vector<Matrix16> m_start;
};

// The status bar's text during a handle drag of the zone: moves 1-6, rotations 8-10, scales
// 12-18; empty for the others.
std::string DragStatusText(int handleZone, const VTriple& translation, float angleRadians, const VTriple& scale);

// What a click in the main viewport sees.
struct ClickInput
{
    CTxWorldObject* hover = nullptr; // the object under the cursor when the hover pick hit
    VTriple point{};                 // the point under the cursor
    SelectionModifiers keys;
    bool pickUpMode = false; // the frame's edit mode 1
    bool blocked = false;    // a tool is current, or play runs or is paused
};

enum class EClickOutcome
{
    Ignored,   // blocked: nothing happened
    Dropped,   // the carried objects moved to the point, one "Transform"
    PickedUp,  // the selection is carried from now on
    Selection, // a "Selection" step was applied
    Unchanged, // nothing to change
};

// A primary click with no drag running and no handle under the cursor. After anything but
// Ignored the caller tells the frame the selection changed and redraws.
EClickOutcome ClickSelect(const EditContext& context, const ClickInput& input);
// A click on empty space: carrying ends without a move, the selection is emptied.
EClickOutcome ClickEmpty(const EditContext& context, const ClickInput& input);
// The end of a selection rectangle: a rectangle whose corners coincide acts as a click (on
// input.hover); otherwise the set's objects of the pick kinds inside the planes are selected by
// the rectangle rules.
EClickOutcome EndRectSelect(const EditContext& context, const ViewportRect& rect, const RectPlanes& planes,
                            std::uint32_t pickKinds, const ClickInput& input);

} // namespace editor
