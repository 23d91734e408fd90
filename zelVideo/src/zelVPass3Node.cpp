#include "zelVPass3Node.h"

CZelVPass3Node::CZelVPass3Node(CZelVContext* context) : CZelVPass1Node(context)
{
    m_nPassIndex = 2;
}

void CZelVPass3Node::Render(CZelVStateNode*) {}
