// The shadow pass of a context: one shadow node, which the tree owns.
#pragma once

#include "zelTypes.h"

class CZelVContext;
class CZelVPass2Node;

class ZEL_API T_ZELVPass2Tree
{
public:
    explicit T_ZELVPass2Tree(CZelVContext* context);
    ~T_ZELVPass2Tree();
    T_ZELVPass2Tree(const T_ZELVPass2Tree&) = delete;
    T_ZELVPass2Tree& operator=(const T_ZELVPass2Tree&) = delete;

    CZelVPass2Node* GetNode() const { return m_pNode; }
    // Hands the node to the driver's RenderShadows.
    void Render();

private:
    CZelVPass2Node* m_pNode;
    CZelVContext* m_pContext;
};
