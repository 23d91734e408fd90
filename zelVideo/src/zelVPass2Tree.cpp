/*
 * Owns one shadow node for its whole lifetime and hands it to the context for rendering.
 */
#include "zelVPass2Tree.h"

#include "zelVContext.h"
#include "zelVPass2Node.h"

T_ZELVPass2Tree::T_ZELVPass2Tree(CZelVContext* context) : m_pNode(new CZelVPass2Node(context)), m_pContext(context) {}

T_ZELVPass2Tree::~T_ZELVPass2Tree()
{
    delete m_pNode;
}

void T_ZELVPass2Tree::Render()
{
    m_pContext->RenderShadows(m_pNode);
}
