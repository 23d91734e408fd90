// The restart screen.
#include "TxgRestart.h"

#include "TxBasicDominoSet.h"
#include "TxDominoSet.h"
#include "TxgMainPlayScreen.h"
#include "zelGameParams.h"
#include "zelVContext.h"

// Fades the level to black and then puts it back to its starting state. Activate takes the main
// play screen from the activation value and starts a countdown, Action runs it down by the frame
// time, and Render uses the share that is left as the light factor while the main play screen
// draws the dominoes. At zero, Action ends the simulation and retires to MainPlay.
CTxgRestart::CTxgRestart() : CTxgBase(CZelString("Restart")) {}

void CTxgRestart::Activate(CZelGameActivateParam* param)
{
    CTxgBase::Activate(param);
    const CZelVariant* value = GetActivateText(param);
    // Without a binary value Render draws no dominoes, but the countdown still runs and the level
    // is still reset.
    m_pMainPlay = value != nullptr && value->GetType() == ZELVAR_BINARY
                      ? static_cast<CTxgMainPlayScreen*>(const_cast<void*>(value->GetPointer()))
                      : nullptr;
    m_nCountdown = kFadeTime;
}

void CTxgRestart::Action(CZelGameFrameParam* frame)
{
    CTxgBase::Action(frame);
    m_nCountdown -= frame != nullptr ? frame->GetFrameTime() : 0;
    if (m_nCountdown > 0)
        return;
    // Every object back to its state before the push; the screen base hands the level on.
    if (auto* level = dynamic_cast<CDominoSet*>(GetDominoSet()))
        level->EndSimulation(1);
    Retire(CZelString("MainPlay"), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
}

void CTxgRestart::Render()
{
    CZelVContext* context = GetVideoEngine() != nullptr ? gfxGetContext() : nullptr;
    if (context == nullptr)
        return;
    // Converted to float before dividing to keep the fraction: half the time left gives 0.5.
    const float f = float(m_nCountdown) / float(kFadeTime);
    const Color4 factor{f, f, f, 1.0f};
    context->SetGlobalAmbientFactor(factor);
    context->SetGlobalDiffuseFactor(factor);
    context->SetGlobalSpecularFactor(factor);
    if (m_pMainPlay != nullptr)
        m_pMainPlay->RenderDominoSet(GetDominoSet());
}
