/*
 * Maintains a tree of windows whose rectangles are given in the parent's -1 to 1 space, and
 * converts points up and down that tree. A window joins its parent's child list on construction;
 * on destruction it first drops out of the modules that point at it and then releases its
 * children. Depth and ancestry follow the parent links while focus and descendant searches follow
 * the child lists, so both have to agree.
 */
#include "zelGameWnd.h"

#include "GameWindowRegistry.h"

CZelGameWnd::CZelGameWnd(CZelGameWnd* parent) : m_pParent(parent)
{
    if (m_pParent != nullptr)
        m_pParent->AddChild(this);
}

CZelGameWnd::~CZelGameWnd()
{
    // Modules hold plain pointers to windows (hover, focus, modal, tracking, window list): drop
    // them before the memory goes, so input arriving afterwards cannot reach a freed window.
    zelForgetGameWindow(this);
    for (ZELDWORD i = 0; i < m_Children.GetSize(); ++i)
    {
        CZelGameWnd* child = m_Children[i];
        if (child != nullptr)
            child->Release();
    }
    m_Children.ClearAndFreeHeap();
}

ZELDWORD CZelGameWnd::GetDepth() const
{
    ZELDWORD depth = 0;
    for (const CZelGameWnd* w = m_pParent; w != nullptr; w = w->m_pParent)
        ++depth;
    return depth;
}

void CZelGameWnd::SetRect(float minX, float minY, float maxX, float maxY)
{
    m_Rect.x1 = minX;
    m_Rect.y1 = minY;
    m_Rect.x2 = maxX;
    m_Rect.y2 = maxY;
}

VDouble CZelGameWnd::GetCenter() const
{
    VDouble c;
    c.x = (m_Rect.x1 + m_Rect.x2) * 0.5f;
    c.y = (m_Rect.y1 + m_Rect.y2) * 0.5f;
    return c;
}

void CZelGameWnd::AddChild(CZelGameWnd* child)
{
    // The child's m_pParent is not touched here, so the child must already have been constructed
    // with this window as its parent. It must not be null, because the depth loop below uses the
    // descendants unchecked.
    m_Children.Add(child);

    // Every level of a window tree gets its own slice of the depth range when drawn, so the whole
    // subtree learns how deep it reaches. Depths count from the top-level window; the ancestors
    // keep what they had.
    T_ZELArray<CZelGameWnd*> descendants;
    GetDescendants(descendants);
    ZELDWORD maxDepth = 0;
    for (ZELDWORD i = 0; i < descendants.GetSize(); ++i)
    {
        const ZELDWORD d = descendants[i]->GetDepth();
        if (d > maxDepth)
            maxDepth = d;
    }
    // When a child at depth 1 gains a grandchild at depth 2, both of them store 2 while the root
    // still stores 1.
    m_nMaxDepth = maxDepth;
    for (ZELDWORD i = 0; i < descendants.GetSize(); ++i)
        descendants[i]->m_nMaxDepth = maxDepth;
}

void CZelGameWnd::RemoveChild(CZelGameWnd* child)
{
    for (ZELDWORD i = 0; i < m_Children.GetSize(); ++i)
    {
        if (m_Children[i] == child)
        {
            m_Children.RemoveAt(i);
            return;
        }
    }
}

void CZelGameWnd::GetChildren(T_ZELArray<CZelGameWnd*>& out) const
{
    // Appends without clearing, so a caller that reuses its array has to empty it first.
    out.Append(m_Children);
}

void CZelGameWnd::GetDescendants(T_ZELArray<CZelGameWnd*>& out) const
{
    for (ZELDWORD i = 0; i < m_Children.GetSize(); ++i)
    {
        CZelGameWnd* child = m_Children[i];
        // Parents are listed before their own children, depth first.
        out.Add(child);
        if (child != nullptr)
            child->GetDescendants(out);
    }
}

CZelGameWnd* CZelGameWnd::GetFirstChildTabStop() const
{
    for (ZELDWORD i = 0; i < m_Children.GetSize(); ++i)
    {
        CZelGameWnd* child = m_Children[i];
        if (child != nullptr && child->GetVisible() && child->IsTabStop())
            return child;
    }
    return nullptr;
}

int CZelGameWnd::ThisOrChildHasFocus() const
{
    if (m_bHasFocus)
        return 1;
    for (ZELDWORD i = 0; i < m_Children.GetSize(); ++i)
    {
        const CZelGameWnd* child = m_Children[i];
        if (child != nullptr && child->ThisOrChildHasFocus())
            return 1;
    }
    return 0;
}

bool CZelGameWnd::IsSelfOrDescendant(const CZelGameWnd* w) const
{
    // Climbs from w towards the root, so the cost depends on depth and not on the size of the
    // tree. A null w gives false.
    for (; w != nullptr; w = w->m_pParent)
        if (w == this)
            return true;
    return false;
}

void CZelGameWnd::ClientToScreen(VDouble& p) const
{
    for (const CZelGameWnd* w = this; w != nullptr; w = w->m_pParent)
    {
        const VRectangle& r = w->m_Rect;
        // One level up is the rectangle's centre plus half its size times p. For x from 0 to 1,
        // p.x = 0.5 becomes 0.5 + 0.5 * 0.5 = 0.75.
        p.x = (r.x1 + r.x2) * 0.5f + (r.x2 - r.x1) * 0.5f * p.x;
        p.y = (r.y1 + r.y2) * 0.5f + (r.y2 - r.y1) * 0.5f * p.y;
    }
}

void CZelGameWnd::ClientToScreen(VRectangle& r) const
{
    VDouble a;
    a.x = r.x1;
    a.y = r.y1;
    VDouble b;
    b.x = r.x2;
    b.y = r.y2;
    ClientToScreen(a);
    ClientToScreen(b);
    r.x1 = a.x;
    r.y1 = a.y;
    r.x2 = b.x;
    r.y2 = b.y;
}

void CZelGameWnd::ScreenToClient(VDouble& p) const
{
    // The ancestors convert first, because this window's rectangle is expressed in its parent's
    // coordinates.
    if (m_pParent != nullptr)
        m_pParent->ScreenToClient(p);
    const float cx = (m_Rect.x1 + m_Rect.x2) * 0.5f;
    const float cy = (m_Rect.y1 + m_Rect.y2) * 0.5f;
    const float hx = (m_Rect.x2 - m_Rect.x1) * 0.5f;
    const float hy = (m_Rect.y2 - m_Rect.y1) * 0.5f;
    // Undoes the ClientToScreen step: with x from 0 to 1, 0.75 becomes (0.75 - 0.5) / 0.5 = 0.5.
    p.x = (p.x - cx) / hx;
    p.y = (p.y - cy) / hy;
}
