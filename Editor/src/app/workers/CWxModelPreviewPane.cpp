/*
 * Draws the preview scene in a render window inside a panel and passes the mouse on to its
 * viewport. The constructor links canvas, viewport window and viewport in that order, then gives
 * the scene its light and font. Afterwards the canvas's notices drive the pane: paint notices draw
 * a frame, and those for neither paint nor cursor go to the viewport as mouse input. The
 * destructor undoes the links before the objects go.
 */
#include "CWxModelPreviewPane.h"

#include <cmath>

#include <wx/sizer.h>

#include "CWxRenderWindow.h"
#include "CWxViewportWindow.h"
#include "ThumbEvents.h"
#include "zelMemoryStream.h"
#include "zelVContext.h"
#include "zelVFont.h"
#include "zelVLight.h"
#include "zelVideoEngine.h"

#if __has_include("TxResources_editor.h")
#include "TxResources_editor.h"
#define EDITOR_HAS_RESOURCES 1
#endif

namespace editor
{
namespace
{
// The overlay font of the editor's views (a MATERIAL resource of the editor's table).
constexpr std::uint32_t kOverlayFontResource = 235;
// Fonts are drawn from a texture of their own.
constexpr int kFontTextureFlags = 1;

// A directional light from above and in front, as the physics configuration window lights its
// objects.
CZelVLight* MakePreviewLight(CZelVideoEngine& engine)
{
    CZelVLight* light = engine.CreateLight(nullptr);
    if (light == nullptr)
        return nullptr;
    // 0.5 / sqrt(0.5) is about 0.7071, so the direction (0, 0.7071, 0.7071) has length 1, as 0.5 +
    // 0.5 = 1.
    const float half = 0.5f / std::sqrt(0.5f);
    light->SetEnabled(1);
    light->SetType(zelVideoNamespace::ZEL_LIGHT_DIRECTIONAL);
    light->SetDirection(VTriple{0, half, half});
    // Ambient 0.2 and diffuse 0.8 add up to 1, so a white face turned to the light is fully lit
    // and one turned away keeps 0.2.
    light->SetAmbientColor(Color4{0.2f, 0.2f, 0.2f, 1});
    light->SetDiffuseColor(Color4{0.8f, 0.8f, 0.8f, 1});
    light->SetSpecularColor(Color4{1, 1, 1, 1});
    return light;
}
} // namespace

CWxModelPreviewPane::CWxModelPreviewPane(wxWindow* parent, CZelVideoEngine* engine, CModelImportPreviewModel& model,
                                         const CTxCamera* start)
    : wxPanel(parent, wxID_ANY), m_pEngine(engine), m_scene(std::make_unique<CModelPreviewScene>(model, m_viewport))
{
    // Without a start camera the viewport keeps its own initial state.
    if (start != nullptr)
        m_viewport.CopyCameraState(*start, m_viewport.GetActiveIndex());
    m_pCanvas = new CWxRenderWindow(this, engine, wxDefaultPosition, wxDefaultSize);
    m_pCanvas->GetRules().EnableViewportInput(false);
    auto* fill = new wxBoxSizer(wxVERTICAL);
    fill->Add(m_pCanvas, 1, wxEXPAND);
    SetSizer(fill);
    m_viewportWindow = std::make_unique<CWxViewportWindow>(m_pCanvas);
    m_viewport.SetWindow(m_viewportWindow.get());
    m_pCanvas->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        m_viewport.OnSize();
        // Skipped so that the canvas's other size handling still runs.
        event.Skip();
    });
    Bind(EVT_RENDER_NOTICE, &CWxModelPreviewPane::OnRenderNotice, this);
    LoadLightAndFont();
}

CWxModelPreviewPane::~CWxModelPreviewPane()
{
    // The render window goes first: no notice of it reaches the pane once the pane is going.
    m_viewport.SetWindow(nullptr);
    DestroyChildren();
    // DestroyChildren has deleted the canvas, so the pointer would dangle.
    m_pCanvas = nullptr;
    m_scene.reset();
}

// Without an engine the scene gets neither light nor font; without the resource header it gets the
// light alone.
void CWxModelPreviewPane::LoadLightAndFont()
{
    if (m_pEngine == nullptr)
        return;
    m_scene->SetLight(MakePreviewLight(*m_pEngine));
#ifdef EDITOR_HAS_RESOURCES
    const auto font = TxFindResource(g_txResources_editor, "MATERIAL", kOverlayFontResource);
    if (!font.empty())
    {
        // The stream is a local over the resource's bytes, and the font is loaded from it within
        // this block.
        CZelMemoryStream stream(font.data(), static_cast<ZELDWORD>(font.size()), 0);
        m_scene->SetFont(m_pEngine->LoadFont(&stream, static_cast<long>(font.size()), kFontTextureFlags));
    }
#endif
}

// The calls nest: the frame encloses the render, and the render the pane's drawing. A failed
// BeginFrame returns false with nothing to end. Without an active camera the frame is still begun
// and ended, with no pane drawn.
bool CWxModelPreviewPane::PaintNow()
{
    if (!m_pCanvas->BeginFrame())
        return false;
    CZelVContext* context = m_pCanvas->GetContext();
    context->BeginRender();
    if (CCamera* active = m_viewport.GetActiveCamera())
    {
        // Brought up to date before drawing, as the canvas may have been resized since the last
        // frame.
        active->UpdateViewportSize();
        m_viewport.RenderPane(context, active);
    }
    context->EndRender(static_cast<ZELHDC>(m_pCanvas->GetDevice()));
    m_pCanvas->EndFrame();
    return true;
}

void CWxModelPreviewPane::OnRenderNotice(CRenderNoticeEvent& event)
{
    switch (event.notice)
    {
    case ERenderNotice::Paint: PaintNow(); break;
    case ERenderNotice::SetCursor: event.answer = 0; break; // the arrow
    default: ForwardMouse(event); break;
    }
}

void CWxModelPreviewPane::ForwardMouse(CRenderNoticeEvent& event)
{
    // The pane cameras' rays are taken in the render window's context.
    const bool selected = m_pCanvas->BeginFrame();
    ForwardRenderMouse(m_viewport, event.notice, event.mouse);
    if (selected)
        m_pCanvas->EndFrame();
}

PreviewPaneFactory MakeModelPreviewPaneFactory(CZelVideoEngine* engine, std::function<const CTxCamera*()> mainCamera)
{
    // An empty factory, which the dialog tests for and answers with a plain panel.
    if (engine == nullptr)
        return {};
    return
        [engine, mainCamera](wxWindow* parent, CModelImportPreviewModel& model, IModelPreviewView*& view) -> wxWindow* {
            // The main camera is asked for when the pane is made, not when the factory is, so the
            // preview starts from where that camera is then. The parent window owns the pane.
            auto* pane = new CWxModelPreviewPane(parent, engine, model, mainCamera ? mainCamera() : nullptr);
            // Points into the pane, so it must not be used after the pane is destroyed.
            view = &pane->GetView();
            return pane;
        };
}

} // namespace editor
