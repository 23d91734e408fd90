// Edit-history nodes: the stack through the next links, child chains, and each kind's edit.
#include "TxStackNode.h"

#include <cmath>

#include "TxMatrix.h"
#include "TxVariant.h"
#include "TxWorldObject.h"

namespace
{
// Records editor changes as nodes that can be applied with Invoke and taken back with Revert.
// Nodes stack through their next links, with the newest at the far end, and can also carry a
// separate child chain. Each kind finds its target through WorldObject and turns the edit into
// calls on that object.
constexpr std::uint32_t kFailed = 0xFFFFFFFFu;
} // namespace

// The object is held as a plain pointer and no reference is added here.
CTxStackNode::CTxStackNode(CTxObject* object, double time) : m_pObject(object), m_dTime(time) {}

// Later children hang below earlier ones: adding B and then C to A gives A, B, C along the child
// links.
void CTxStackNode::AddChild(CTxStackNode* node)
{
    if (node == nullptr || node == this)
        return;
    if (m_pChild == nullptr)
        m_pChild = node;
    else if (node != m_pChild)
        m_pChild->AddChild(node);
}

// Walks to the end of the stack. The self test repeats at each node, so pushing one already on the
// stack changes nothing and makes no loop.
void CTxStackNode::Push(CTxStackNode* node)
{
    if (node == nullptr || node == this)
        return;
    if (CTxStackNode* next = static_cast<CTxStackNode*>(GetNext()))
        next->Push(node);
    else
        SetNext(node);
}

// With A, B, C stacked, C is returned and B becomes the end. A lone bottom node returns itself and
// stays, so callers must recognize that case. Nothing is deleted here.
CTxStackNode* CTxStackNode::Pop()
{
    CTxStackNode* next = static_cast<CTxStackNode*>(GetNext());
    if (next == nullptr)
        return this;
    CTxStackNode* top = next->Pop();
    if (top == next)
        SetNext(nullptr);
    return top;
}

std::uint32_t CTxStackNode::Invoke()
{
    return 0;
}

std::uint32_t CTxStackNode::Revert()
{
    return 0;
}

void CTxStackNode::Clear(CTxStackNode* bottom)
{
    while (bottom != nullptr)
    {
        // The next link must be read before the node holding it is deleted.
        CTxStackNode* next = static_cast<CTxStackNode*>(bottom->GetNext());
        delete bottom;
        bottom = next;
    }
}

CTxWorldObject* CTxStackNode::WorldObject() const
{
    return dynamic_cast<CTxWorldObject*>(m_pObject);
}

CTxSDeleteNode::CTxSDeleteNode(CTxWorldObject* object, double time) : CTxStackNode(object, time)
{
    SetName("Delete");
}

std::uint32_t CTxSDeleteNode::Invoke()
{
    if (CTxWorldObject* object = WorldObject())
        object->Editor_OnDelete();
    return 0;
}

std::uint32_t CTxSDeleteNode::Revert()
{
    if (CTxWorldObject* object = WorldObject())
        object->Editor_OnUndelete();
    return 0;
}

CTxSInstantiateNode::CTxSInstantiateNode(CTxWorldObject* object, double time) : CTxStackNode(object, time) {}

// The mirror image of the delete node: redoing a creation undeletes the existing object instead of
// building another.
std::uint32_t CTxSInstantiateNode::Invoke()
{
    if (CTxWorldObject* object = WorldObject())
        object->Editor_OnUndelete();
    return 0;
}

std::uint32_t CTxSInstantiateNode::Revert()
{
    if (CTxWorldObject* object = WorldObject())
        object->Editor_OnDelete();
    return 0;
}

CTxSTransformNode::CTxSTransformNode(CTxWorldObject* object, const float matrix[16], double time)
    : CTxStackNode(object, time)
{
    SetName("Transform");
    // Without a matrix the node holds the identity, an edit that moves nothing.
    if (matrix != nullptr)
        MatCopy(m_Matrix, matrix);
    else
        MatIdentity(m_Matrix);
}

std::uint32_t CTxSTransformNode::Invoke()
{
    CTxWorldObject* object = WorldObject();
    if (object == nullptr)
        return kFailed;
    object->Transform(m_Matrix, 1);
    return 0;
}

// A matrix without an inverse cannot be taken back: the object stays where it is.
std::uint32_t CTxSTransformNode::Revert()
{
    CTxWorldObject* object = WorldObject();
    if (object == nullptr || MatDeterminant(m_Matrix) == 0.0f)
        return kFailed;
    float inverse[16];
    MatInvert(m_Matrix, inverse);
    // A tiny but nonzero determinant can still overflow into infinities. Every element is checked
    // before Transform, so a failed revert leaves the object untouched.
    for (float value : inverse)
        if (!std::isfinite(value))
            return kFailed;
    object->Transform(inverse, 1);
    return 0;
}

CTxSPropertyNode::CTxSPropertyNode(CTxWorldObject* object, const char* name, const CTxVariant& value, double time)
    : CTxStackNode(object, time), m_Property(name, value)
{
}

std::uint32_t CTxSPropertyNode::Invoke()
{
    return Swap();
}

std::uint32_t CTxSPropertyNode::Revert()
{
    return Swap();
}

// One exchange serves both directions. If the property is 5 and the node holds 8, Invoke sets 8
// and keeps 5, then Revert sets 5 and keeps 8. The calls must therefore alternate.
std::uint32_t CTxSPropertyNode::Swap()
{
    CTxWorldObject* object = WorldObject();
    if (object == nullptr)
        return 0;
    // A missing property reads as an empty value.
    CTxVariant* current = object->GetProperty(m_Property.GetName());
    // A real copy is needed, because the returned variant may belong to the object and change
    // later.
    CTxVariant old = current != nullptr ? CTxVariant(*current) : CTxVariant();
    object->SetProperty(m_Property.GetName(), m_Property.GetValue());
    m_Property.GetValue() = old;
    return 0;
}

CTxSPasteNode::CTxSPasteNode(CTxWorldObject* object, const float*, int, double time) : CTxStackNode(object, time) {}

CTxSToppleLinkNode::CTxSToppleLinkNode(CTxWorldObject* first, CTxWorldObject* second, double time)
    : CTxStackNode(first, time), m_pSecond(second)
{
}
