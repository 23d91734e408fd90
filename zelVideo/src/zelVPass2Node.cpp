#include "zelVPass2Node.h"

CZelVPass2Node::CZelVPass2Node(CZelVContext* context) : m_pContext(context) {}

void CZelVPass2Node::AddShadowReceiver(CZelVVtx3List_Partition* partition)
{
    Append(m_Receivers, partition);
}

void CZelVPass2Node::AddShadowCaster(CZelVVtx3List_Partition* partition)
{
    Append(m_Casters, partition);
}

void CZelVPass2Node::Clear()
{
    m_Receivers.Clear();
    m_Casters.Clear();
}

void CZelVPass2Node::Append(T_ZELArray<_ZelVPass2Frame>&, CZelVVtx3List_Partition*) {}
