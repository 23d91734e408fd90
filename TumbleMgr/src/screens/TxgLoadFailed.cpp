// The load-failure screen.
#include "TxgLoadFailed.h"

#include "TxResources.h"
#include "zelGameEngine.h"
#include "zelVMaterial.h"

namespace
{

constexpr std::uint32_t kBackgroundResource = 227;

} // namespace

CTxgLoadFailed::CTxgLoadFailed() : CTxgBase(CZelString("LoadFailed")) {}

// Takes the failure text from the activation parameter. A missing value or one that is not a
// string leaves the reason empty, and the screen then shows just its heading.
void CTxgLoadFailed::Activate(CZelGameActivateParam* param)
{
    CTxgBase::Activate(param);
    const CZelVariant* text = GetActivateText(param);
    const char* reason =
        text != nullptr && text->GetType() == ZELVAR_STRING ? static_cast<const char*>(text->GetPointer()) : nullptr;
    m_strReason = reason != nullptr ? reason : "";
    if (m_pBackground == nullptr)
        m_pBackground = LoadResourceMaterial(kBackgroundResource, "SURFACE", nullptr, TXMATERIAL_DETECT, 4);
    // The clear colour is shared graphics state that outlives this screen, so Deactivate sets it
    // to black again.
    if (GetVideoEngine() != nullptr)
        gfxClearColor(0.0f, 0.0f, 0.5f, 0.0f);
}

void CTxgLoadFailed::Deactivate()
{
    if (GetVideoEngine() != nullptr)
        gfxClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    if (m_pBackground != nullptr)
        m_pBackground->Release();
    // Activate loads the picture only when this is null, so clearing it makes the next visit load
    // a fresh one.
    m_pBackground = nullptr;
    CTxgBase::Deactivate();
}

void CTxgLoadFailed::Render()
{
    if (GetVideoEngine() != nullptr && gfxGetContext() != nullptr)
    {
        gfxClear(0xFFFFFFFFul);
        gfxPushState();
        gfxAllIdentityTransforms(1);
        gfxEnableLighting(0);
        gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
        gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 1.0f, 1.0f, 1.0f, 1.0f);
        if (m_pBackground != nullptr)
        {
            gfxMaterial(m_pBackground);
            gfxDrawRectangle(-1.0f, -1.0f, 1.0f, 1.0f, 0.1f);
        }
        gfxMaterial(nullptr);
        // With the depth test off, the text below cannot be hidden by the background rectangle
        // already drawn across the whole screen.
        gfxDepthFunc(ZEL_DEPTH_OFF);
        gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
        gfxLoadIdentity();
        gfxOrtho(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
        gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
        gfxLoadIdentity();
        gfxPrint(0.0f, -0.045f, -1.0f, "Load Failed. Reason Given:", 2);
        gfxPrint(0.0f, -0.1f, 0.0f, m_strReason.GetString() != nullptr ? m_strReason.GetString() : "", 2);
        gfxAllIdentityTransforms(0);
        gfxPopState();
    }
    CTxgBase::Render();
}

// The single way out, shared by every mouse button and key. While the console is visible nothing
// happens, so typing there does not close the screen.
void CTxgLoadFailed::ReturnToMenu()
{
    if (IsConsoleVisible())
        return;
    Retire(CZelString("MainMenu"), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
}

void CTxgLoadFailed::OnMouseBtnDown(EZelMouseButton, int, int)
{
    ReturnToMenu();
}

void CTxgLoadFailed::OnCharDown(unsigned char, EZelKeyboardState)
{
    ReturnToMenu();
}

void CTxgLoadFailed::OnSpecialKeyDown(ZELLONG)
{
    ReturnToMenu();
}
