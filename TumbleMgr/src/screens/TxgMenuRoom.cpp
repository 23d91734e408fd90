// The menu-room screens' shared helpers.
#include "TxgMenuRoom.h"

#include "TxPlayerProfile.h"
#include "zelGameEngine.h"
#include "zelVContext.h"

// Small stateless helpers for the menu-room screens. The lookups walk from a screen to its game
// engine and on to a module or player, and give null as soon as one step is missing. The light and
// header helpers change render state on the context or screen passed in, and the formatters split
// a millisecond count by integer division.
CTxgMainMenu* TxFindMainMenu(CZelGameModule* screen)
{
    CZelGameEngine* engine = screen != nullptr ? screen->GetGameEngine() : nullptr;
    return engine != nullptr ? dynamic_cast<CTxgMainMenu*>(engine->GetGameModule(CZelString("MainMenu"))) : nullptr;
}

CTxoPlayerProfile* TxMenuRoomProfile(CZelGameModule* screen)
{
    CZelGameEngine* engine = screen != nullptr ? screen->GetGameEngine() : nullptr;
    CZelPlayer* player = engine != nullptr ? engine->GetSelfPlayer() : nullptr;
    return player != nullptr ? TxGetPlayerProfile(player) : nullptr;
}

void TxSetRoomLightFactor(CZelVContext* context, float f)
{
    if (context == nullptr)
        return;
    const Color4 factor{f, f, f, 1.0f};
    context->SetGlobalAmbientFactor(factor);
    context->SetGlobalDiffuseFactor(factor);
    context->SetGlobalSpecularFactor(factor);
}

// The screen must not be null. The blend functions are not put back: the caller is left with alpha
// blending, white material colours and no material.
void TxRenderMenuRoomHeader(CTxgBase* screen, CZelVMaterial* title, const VRectangle& titleRect)
{
    screen->gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    screen->gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    screen->gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 0.0f, 0.0f, 0.0f, 0.5f);
    screen->gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 0.0f, 0.0f, 0.0f, 0.5f);
    screen->gfxMaterial(nullptr);
    screen->gfxDrawRectangle(-1.0f, 0.8f, 1.0f, 1.0f, 0.0f);
    screen->gfxDrawRectangle(-1.0f, -1.0f, 1.0f, -0.8f, 0.0f);
    // Back to white before the title, or the bars' half-transparent black would tint its material.
    screen->gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
    screen->gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 1.0f, 1.0f, 1.0f, 1.0f);
    screen->gfxMaterial(title);
    screen->gfxDrawRectangle(titleRect.x1, titleRect.y1, titleRect.x2, titleRect.y2, 0.0f);
    screen->gfxMaterial(nullptr);
}

CZelString TxFormatBestTime(ZELDWORD ms)
{
    CZelString text;
    // Minutes are not wrapped into hours: 83456 gives "01:23.456" and 3661001 gives "61:01.001".
    text.Format("%02u:%02u.%03u", unsigned(ms / 60000), unsigned((ms / 1000) % 60), unsigned(ms % 1000));
    return text;
}

CZelString TxFormatShortTime(ZELDWORD ms)
{
    CZelString text;
    // The milliseconds are cut off, not rounded, so 59999 gives "0m 59s".
    text.Format("%um %02us", unsigned(ms / 60000), unsigned((ms / 1000) % 60));
    return text;
}
