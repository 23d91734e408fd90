// The checkpoint and soft-shadow preview tool windows: each makes a render window over its
// client area when opened and destroys it when closed (a reopened window gets a new one), and
// titles itself after the object it was given (PreviewTitle). The checkpoint preview draws the
// level from the checkpoint's camera with the game's frame over it, and a cleared frame for an
// object it cannot show; the soft-shadow preview presents an empty frame. Modeless; interface
// thread only.
#pragma once

#include <wx/frame.h>

#include "PreviewWindowRules.h"

class CTxObject;
class CZelVContext;
class CZelVModel;
class CZelVideoEngine;

namespace editor
{

class CRenderNoticeEvent;
class CWxRenderWindow;

class CPreviewToolWindow : public wxFrame
{
public:
    enum class EKind
    {
        Checkpoint,
        SoftShadow,
    };
    CPreviewToolWindow(wxWindow* parent, CZelVideoEngine* engine, EKind kind);
    ~CPreviewToolWindow() override;

    // The frame's show request: the render window is made when missing, then the object is set.
    void ShowFor(CTxObject* object);
    void SetPreviewObject(CTxObject* object);
    CTxObject* GetPreviewObject() const { return m_pObject; }
    CWxRenderWindow* GetRenderWindow() const { return m_slot.Get(); }
    // Draws a frame now; false without a render window or its context.
    bool PaintNow();
    int GetPaintCount() const { return m_nPaints; }

private:
    // Inside the frame, with the game's frame model fetched before it (null: the level alone).
    void DrawCheckpointView(CZelVContext& context, const CheckpointCamera& camera, CZelVModel* frame,
                            const wxSize& size);
    void OnRenderNotice(CRenderNoticeEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnSize(wxSizeEvent& event);

    CZelVideoEngine* m_pEngine;
    EKind m_eKind;
    CTxObject* m_pObject = nullptr;
    int m_nPaints = 0;
    // The render window whose context has the frame's light (a new window gets its own).
    const CWxRenderWindow* m_pLitWindow = nullptr;
    CPreviewRenderSlot<CWxRenderWindow> m_slot;
};

} // namespace editor
