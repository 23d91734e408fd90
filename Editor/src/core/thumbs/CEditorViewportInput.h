// The render window's embedded viewport: an editor viewport (its four pane cameras, camera
// navigation and drag state) seen through IRenderViewport. The viewport is borrowed and outlives
// the adapter. Interface thread only.
#pragma once

#include "CTxRenderWindow.h"

namespace editor
{

class CEditorViewport;

class CEditorViewportInput : public IRenderViewport
{
public:
    explicit CEditorViewportInput(CEditorViewport& viewport) : m_viewport(viewport) {}

    void OnPrimaryButtonDown(std::uint32_t keys, int x, int y) override;
    void OnPrimaryButtonUp(std::uint32_t keys, int x, int y) override;
    void OnSecondaryButtonDown(std::uint32_t keys, int x, int y) override;
    void OnSecondaryButtonUp(std::uint32_t keys, int x, int y) override;
    void OnMiddleButtonDown(std::uint32_t keys, int x, int y) override;
    void OnMiddleButtonUp(std::uint32_t keys, int x, int y) override;
    void OnMouseMove(std::uint32_t keys, int x, int y) override;
    void OnMouseWheel(std::uint32_t keys, int delta, int x, int y) override;
    int GetDragMode() const override;
    bool GetCameraMatrix(float out[16]) const override;
    void SetAllowPan(bool allow) override;
    void SetAllowZoom(bool allow) override;

private:
    CEditorViewport& m_viewport;
};

} // namespace editor
