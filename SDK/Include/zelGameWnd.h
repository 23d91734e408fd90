// Base class of the in-game interface's windows (the game core derives its buttons, lists,
// sliders and edit fields from it).
//
// A window is a rectangle in its parent's client coordinates (a top-level window's parent space is
// the viewport: -1 to 1 on both axes, y upwards), with a tree of children that it owns. A window's
// own client coordinates run from -1 to 1 across its rectangle. The game module that shows a tree
// of windows routes input to it and tracks hover, focus and a modal window (CZelGameModule).
#pragma once

#include "zelArray.h"
#include "zelGameInput.h"
#include "zelMathTypes.h"
#include "zelObject.h"

class ZEL_API CZelGameWnd : public CZelObject
{
public:
    // With a parent the window joins the parent's children, which takes over its creation
    // reference.
    explicit CZelGameWnd(CZelGameWnd* parent = nullptr);
    // Releases every child. Every game module forgets the window first (its window list, hover,
    // focus, modal and tracking state), so nothing there points at freed memory.
    ~CZelGameWnd() override;

    virtual int IsTabStop() const { return 0; }
    // Mouse positions are the host's screen pixels, as the module received them.
    virtual void OnMouseMove(int /*x*/, int /*y*/) {}
    virtual void OnMouseEnter(int /*x*/, int /*y*/) {}
    virtual void OnMouseLeave() {}
    virtual void OnMouseBtnDown(EZelMouseButton /*button*/, int /*x*/, int /*y*/) {}
    virtual void OnMouseBtnUp(EZelMouseButton /*button*/, int /*x*/, int /*y*/) {}
    virtual void OnSetFocus() { m_bHasFocus = 1; }
    virtual void OnKillFocus() { m_bHasFocus = 0; }
    virtual void OnCharDown(unsigned char /*c*/, EZelKeyboardState /*state*/) {}
    virtual void Render() {}

    int GetVisible() const { return m_bVisible; }
    void SetVisible(int visible) { m_bVisible = visible; }
    // Kept for derived windows; the base never consults it.
    int GetEnabled() const { return m_bEnabled; }
    void SetEnabled(int enabled) { m_bEnabled = enabled; }
    int HasFocus() const { return m_bHasFocus; }

    CZelGameWnd* GetParent() const { return m_pParent; }
    // Number of ancestors: 0 for a top-level window.
    ZELDWORD GetDepth() const;
    // The deepest depth below the window when a child was last added to it (or to an ancestor of
    // it); the game core slices the depth range by it when drawing window trees.
    ZELDWORD GetMaxDepth() const { return m_nMaxDepth; }

    const VRectangle& GetRect() const { return m_Rect; }
    void SetRect(const VRectangle& rect) { m_Rect = rect; }
    void SetRect(float minX, float minY, float maxX, float maxY);
    VDouble GetCenter() const;

    // Takes over the child's reference; duplicates are not checked.
    void AddChild(CZelGameWnd* child);
    // Drops the first occurrence; neither releases the child nor clears its parent.
    void RemoveChild(CZelGameWnd* child);
    void GetChildren(T_ZELArray<CZelGameWnd*>& out) const;
    // Every descendant, depth first in pre-order.
    void GetDescendants(T_ZELArray<CZelGameWnd*>& out) const;
    // The first direct child that is visible and a tab stop, or null.
    CZelGameWnd* GetFirstChildTabStop() const;
    int ThisOrChildHasFocus() const;
    // True when w is this window or one of its descendants.
    bool IsSelfOrDescendant(const CZelGameWnd* w) const;

    // Client coordinates of this window to viewport coordinates, through every ancestor.
    void ClientToScreen(VDouble& p) const;
    void ClientToScreen(VRectangle& r) const;
    // Viewport coordinates to this window's client coordinates, outermost ancestor first. A window
    // of zero width or height divides by zero: give windows a size before hit-testing them.
    void ScreenToClient(VDouble& p) const;

private:
    VRectangle m_Rect{};
    // Two values kept for derived windows; the base never reads or changes them.
    float m_fReserved[2] = {0.0f, 0.0f};
    int m_bVisible = 1;
    int m_bEnabled = 1;
    int m_bHasFocus = 0;
    ZELDWORD m_nMaxDepth = 0;
    CZelGameWnd* m_pParent;
    T_ZELArray<CZelGameWnd*> m_Children;
};
