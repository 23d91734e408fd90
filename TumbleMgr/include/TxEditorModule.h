// What the game core asks of the level editor's module. The editor installs its module with
// TumbleMgr_SetEditorHandle; every world object made afterwards keeps it (GetEditorModule), and
// the game, which installs none, leaves objects without one.
#pragma once

class CTxButton;

class CTxEditorModule
{
public:
    virtual ~CTxEditorModule() = default;
    // How a rebuilt shape's layer-0 texture matrix is chosen: 1 a fixed scale, 0 a scale
    // following the shape's size; any other answer leaves the texture matrix alone.
    virtual int GetTextureMappingMode() = 0;
    // The scale of mode 1.
    virtual float GetTextureFixedScale() = 0;
    // The scale per unit of size of mode 0.
    virtual float GetTextureSizeScale() = 0;
    // What the tool buttons ask: repaint the views (the cursor entered a view), a counted lock of
    // the active camera's mouse input (a button is held over a view), and the current tool (null
    // drops it and brings back the arrow).
    virtual void RefreshViews() = 0;
    virtual void LockCameraInputs() = 0;
    virtual void UnlockCameraInputs() = 0;
    virtual void SetCurrentTool(CTxButton* tool) = 0;
};
