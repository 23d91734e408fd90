// Base class of menus: a list of entries laid out along a straight line in the viewport, with
// decorations, one active entry, and the hooks a derived menu (the scripting engine's script-driven
// menu) fills with its script, drawing, sounds and entry actions. The base draws and executes
// nothing. The game engine keeps the registered menus and the menu stack; keys and mouse events
// reach the active menu through the active game module.
#pragma once

#include "zelArray.h"
#include "zelMathTypes.h"
#include "zelMenuSelection.h"
#include "zelMenuVisual.h"
#include "zelObject.h"
#include "zelString.h"

class CZelGameEngine;
class CZelGameFrameParam;

class ZEL_API CZelMenuModule : public CZelObject
{
public:
    CZelMenuModule() = default;
    CZelMenuModule(CZelGameEngine* engine, const CZelString& name);
    // Frees the two lists without touching their items: Destroy releases them.
    ~CZelMenuModule() override;

    // rebuild: the derived menu rebuilds the shared menu state after taking the text.
    virtual void SetScript(const CZelString& text, int rebuild) = 0;
    virtual CZelString GetScript() = 0;

    // The first entry, in menu order, whose box holds the viewport point in x and y (borders
    // included, depth ignored); null when none.
    virtual CZelMenuSelection* GetSelectionByPoint(const VDouble& point);
    virtual CZelMenuSelection* GetActiveSelection() { return m_pActiveSelection; }
    virtual CZelMenuSelection* _GetActiveSelection() const { return m_pActiveSelection; }
    // The entry at the index; an index past the end changes nothing.
    virtual void _SetActiveSelection(ZELDWORD index);
    // Any pointer, null included, is stored as it is.
    virtual void _SetActiveSelection(CZelMenuSelection* selection);
    // Move the active entry one place along the list, wrapping; nothing while the active entry is
    // not in the list.
    virtual void IncrementActiveSelection();
    virtual void DecrementActiveSelection();
    // Appends; the menu takes over the visual's creation reference.
    virtual void _AddMenuVisual(CZelMenuVisual* visual);
    // Inserts at the index (-1 or past the end appends) and lays every entry out again; the menu
    // takes over the entry's creation reference.
    virtual void _AddMenuSelection(CZelMenuSelection* selection, int index);
    // The layout: the first entry's centre, the step from one centre to the next, the size of
    // every box. Changing them lays nothing out until the next _AddMenuSelection.
    virtual VTriple _GetMenuSelectionPivot() { return m_vPivot; }
    virtual void _SetMenuSelectionPivot(const VTriple& pivot) { m_vPivot = pivot; }
    virtual VTriple _GetMenuSelectionDelta() { return m_vDelta; }
    virtual void _SetMenuSelectionDelta(const VTriple& delta) { m_vDelta = delta; }
    virtual VTriple _GetMenuSelectionDims() { return m_vDims; }
    virtual void _SetMenuSelectionDims(const VTriple& dims) { m_vDims = dims; }
    // The box of the first entry with the id, with its minimum corner (not its centre) at the
    // entry's laid-out position; the outputs are untouched when no entry has the id.
    virtual void _GetMenuSelectionBox(ZELDWORD id, VTriple& minimum, VTriple& maximum);
    virtual void ExecuteActiveSelection() {}
    // Tells this menu that an entry of the menu stacked on it ran; parent is the entry that was
    // executed here to open that menu.
    virtual void ExecuteParentSelection(CZelMenuSelection* /*parent*/, CZelMenuSelection* /*child*/) {}
    virtual void Init() {}
    // Releases every visual, then every entry, and clears the active entry.
    virtual void Destroy();
    virtual void Activate() { m_pActiveSelection = nullptr; }
    virtual void Deactivate() { m_pActiveSelection = nullptr; }
    virtual void Action(CZelGameFrameParam* /*frame*/) {}
    virtual void Render() {}

    CZelGameEngine* GetGameEngine() const { return m_pGameEngine; }
    ZELDWORD GetMenuSelectionCount() const { return m_Selections.GetSize(); }
    CZelMenuSelection* GetMenuSelection(ZELDWORD index) const
    {
        return index < m_Selections.GetSize() ? m_Selections[index] : nullptr;
    }
    ZELDWORD GetMenuVisualCount() const { return m_Visuals.GetSize(); }
    CZelMenuVisual* GetMenuVisual(ZELDWORD index) const
    {
        return index < m_Visuals.GetSize() ? m_Visuals[index] : nullptr;
    }

protected:
    CZelGameEngine* m_pGameEngine = nullptr;
    T_ZELArray<CZelMenuVisual*> m_Visuals;
    T_ZELArray<CZelMenuSelection*> m_Selections;
    VTriple m_vPivot{};
    VTriple m_vDelta{};
    VTriple m_vDims{};
    CZelMenuSelection* m_pActiveSelection = nullptr;
};
