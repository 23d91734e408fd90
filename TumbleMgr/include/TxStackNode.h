// Edit-history nodes: a node records one edit of a level (the object it touched and when), the
// nodes of one edit hang together as a chain of children, and edits stack on each other through
// the base object's next link (the first node is the bottom, each next link leads to the node
// pushed after it). Each kind performs its edit again (Invoke) and takes it back (Revert), both
// answering 0 when done.
//
// A node holds no reference on its object, its child or its next node; Clear deletes a whole
// stack directly. Nodes are used by one thread at a time (the editor's).
#pragma once

#include <cstdint>

#include "TxObject.h"
#include "TxProperty.h"

class CTxVariant;
class CTxWorldObject;

class TX_API CTxStackNode : public CTxObject
{
public:
    CTxStackNode(CTxObject* object, double time);

    // Appends the node at the end of the child chain; the direct child itself is not added again.
    virtual void AddChild(CTxStackNode* node);
    // Appends the node at the top of the stack; a node pushed onto itself is ignored.
    virtual void Push(CTxStackNode* node);
    // Takes the top node off the stack and answers it; a node without a next node answers itself.
    virtual CTxStackNode* Pop();
    // The base does nothing: 0.
    virtual std::uint32_t Invoke();
    virtual std::uint32_t Revert();

    void SetTime(double time) { m_dTime = time; }
    double GetTime() const { return m_dTime; }
    CTxStackNode* GetChild() const { return m_pChild; }
    void SetObject(CTxObject* object) { m_pObject = object; }
    CTxObject* GetObjectA() const { return m_pObject; }

    // Deletes every node of the stack from the given one up the next links (not through the
    // reference counts). Null does nothing.
    static void Clear(CTxStackNode* bottom);

protected:
    // The object as a world object, or null.
    CTxWorldObject* WorldObject() const;

private:
    CTxStackNode* m_pChild = nullptr; // not referenced
    CTxObject* m_pObject;             // not referenced
    double m_dTime;
};

// "Delete": Invoke deletes the object in the editor's sense, Revert brings it back.
class TX_API CTxSDeleteNode : public CTxStackNode
{
public:
    CTxSDeleteNode(CTxWorldObject* object, double time);
    std::uint32_t Invoke() override;
    std::uint32_t Revert() override;
};

// The opposite of the delete node: Invoke brings the object back, Revert deletes it.
class TX_API CTxSInstantiateNode : public CTxStackNode
{
public:
    CTxSInstantiateNode(CTxWorldObject* object, double time);
    std::uint32_t Invoke() override;
    std::uint32_t Revert() override;
};

// "Transform": Invoke transforms the object by the matrix, Revert by its inverse. Without an
// object, or for a matrix without an inverse (Revert), 0xFFFFFFFF and the object stays.
class TX_API CTxSTransformNode : public CTxStackNode
{
public:
    CTxSTransformNode(CTxWorldObject* object, const float matrix[16], double time);
    std::uint32_t Invoke() override;
    std::uint32_t Revert() override;
    const float* GetMatrix() const { return m_Matrix; }

private:
    float m_Matrix[16];
};

// A property edit: Invoke and Revert both swap the object's current value of the property with
// the held one, so running the swap twice restores both sides.
class TX_API CTxSPropertyNode : public CTxStackNode
{
public:
    CTxSPropertyNode(CTxWorldObject* object, const char* name, const CTxVariant& value, double time);
    std::uint32_t Invoke() override;
    std::uint32_t Revert() override;
    const CTxProperty& GetHeldProperty() const { return m_Property; }

private:
    std::uint32_t Swap();

    CTxProperty m_Property;
};

// A paste: records the object only (the matrix and the flag are not kept); does nothing.
class TX_API CTxSPasteNode : public CTxStackNode
{
public:
    CTxSPasteNode(CTxWorldObject* object, const float matrix[16], int flag, double time);

private:
    float m_Matrix[16] = {};
    int m_nFirst = 0;
    int m_nSecond = 0;
};

// A topple-link edit: the first link is the node's object, the second is kept; does nothing.
class TX_API CTxSToppleLinkNode : public CTxStackNode
{
public:
    CTxSToppleLinkNode(CTxWorldObject* first, CTxWorldObject* second, double time);
    CTxWorldObject* GetSecondLink() const { return m_pSecond; }

private:
    CTxWorldObject* m_pSecond; // not referenced
};
