/*
 * Draws one state's blended geometry: depth writing is taken out of the passed state node itself,
 * then the lists are rendered, then the frames in m_ViewFrames are rasterized with the changed
 * state.
 */
#include "zelVPass3Node.h"

#include "zelVContext.h"
#include "zelVStateNode.h"

CZelVPass3Node::CZelVPass3Node(CZelVContext* context) : CZelVPass1Node(context)
{
    m_nPassIndex = 2;
}

void CZelVPass3Node::Render(CZelVStateNode* state)
{
    // Blended geometry tests depth but never writes it.
    if (state->GetDepth() == ZEL_DEPTH_TEST_WRITE)
        state->SetDepth(ZEL_DEPTH_TEST);
    else if (state->GetDepth() == ZEL_DEPTH_WRITE)
        state->SetDepth(ZEL_DEPTH_OFF);
    RenderLists(state);
    for (ZELDWORD i = 0; i < m_ViewFrames.GetSize(); ++i)
        RasterizeFrame(m_ViewFrames[i], state);
}
