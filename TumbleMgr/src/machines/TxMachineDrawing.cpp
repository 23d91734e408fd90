// Drawing a machine template in the toy box and in its tool tip.
#include "TumbleMgr.h"
#include "TxMachine.h"
#include "TxVideoModule.h"

namespace
{

// The model, then the dominoes, then a flush; false without a model or a video module.
bool RenderModelAndDominoes(CTxMachineTemplate& machineTemplate)
{
    CTxVideoModule* video = TumbleMgr_GetVideoModule();
    if (machineTemplate.GetModel() == nullptr || video == nullptr)
        return false;
    video->gfxRenderModel(machineTemplate.GetModel());
    machineTemplate.RenderDominoes();
    video->gfxFlush();
    return true;
}

} // namespace

void CTxMachine::RenderToolTip()
{
    if (m_pTemplate != nullptr)
        m_pTemplate->RenderToolTip();
}

void CTxMachineTemplate::RenderToybox()
{
    RenderModelAndDominoes(*this);
}

void CTxMachineTemplate::RenderToolTip()
{
    RenderModelAndDominoes(*this);
    CTxVideoModule* video = TumbleMgr_GetVideoModule();
    if (video == nullptr)
        return;
    video->gfxLoadIdentity();
    video->gfxOrtho(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
    video->gfxPushState();
    video->gfxEnableLighting(0);
    video->gfxDepthFunc(static_cast<ETXDepthState>(3));
    video->gfxMaterialColor(static_cast<ETXMaterialClrType>(0), 1.0f, 1.0f, 1.0f, 1.0f);
    video->gfxPrint(-0.9f, -0.8f, 1.0f, "Machine description goes here", 0);
    video->gfxFlush();
    video->gfxPopState();
}
