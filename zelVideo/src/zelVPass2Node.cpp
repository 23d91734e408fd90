/*
 * Collects partitions that receive or cast shadows into two frame arrays. Both entry points go
 * through Append, which stores the context's current model and projection matrices with the
 * partition, so those must be set before a partition is added.
 */
#include "zelVPass2Node.h"

#include "zelVContext.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"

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

void CZelVPass2Node::Append(T_ZELArray<_ZelVPass2Frame>& frames, CZelVVtx3List_Partition* partition)
{
    if (partition == nullptr || partition->GetVtx3List() == nullptr)
        return;
    const EZelMeshType locked = m_pContext->GetLockedRenderMesh();
    _ZelVPass2Frame frame;
    frame.pPartition = partition;
    // A locked render mesh overrides the list's own mesh type; ZEL_MESH_NONE means no lock.
    frame.eMeshType = locked != ZEL_MESH_NONE ? locked : partition->GetVtx3List()->GetMeshType();
    frame.pModelMatrix = m_pContext->GetCurrentModelMatrix();
    frame.pProjMatrix = m_pContext->GetCurrentProjMatrix();
    frames.Add(frame);
}
