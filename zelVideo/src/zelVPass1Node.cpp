#include "zelVPass1Node.h"

CZelVPass1Node::CZelVPass1Node(CZelVContext* context) : m_pContext(context), m_nPassIndex(0)
{
    Reset();
}

void CZelVPass1Node::Reset()
{
    for (ZELLONG& slot : m_LastTemporaryList)
        slot = -1;
    m_ViewFrames.Clear();
    m_ReflectionFrames.Clear();
    m_VertexLists.Clear();
    m_VertexStarts.Clear();
    m_VertexEnds.Clear();
    m_ModelMatrices.Clear();
    m_ProjMatrices.Clear();
    m_TexMatrices.Clear();
    m_Data.Clear();
    m_MeshTypes.Clear();
}

void CZelVPass1Node::AddPermanentVertexList(CZelVVtx3List*) {}
void CZelVPass1Node::AddPermanentVertexList(CZelVVtx3List_Partition*, int) {}
void CZelVPass1Node::AddTemporaryVertexList(EZelMeshType, long, const PolyVert*, long, const ZELWORD*) {}
void CZelVPass1Node::SetDataEx(EZelMeshType, void*) {}
void CZelVPass1Node::Render(CZelVStateNode*) {}
void CZelVPass1Node::RenderFrames(const T_ZELArray<_ZelVPass1Frame>&, CZelVStateNode*) {}
void CZelVPass1Node::UpdateEnvironmentMaps() {}
void CZelVPass1Node::RenderLists(CZelVStateNode*) {}
void CZelVPass1Node::RasterizeFrame(const _ZelVPass1Frame&, CZelVStateNode*) {}
