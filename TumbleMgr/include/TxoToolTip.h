// The play screen's information panel: when the player rests the cursor on a world object, a
// group, a toy of the toy box or a checkpoint (or a screen wants a plain text shown), the panel
// shows a title, a description, what the left and right mouse buttons do with small mouse
// pictures, and a live 3D preview of the subject turning slowly under its own light (for a
// checkpoint, the view from it). It fades in over a tenth of a second.
//
// The subject pointers are not referenced: whoever shows the panel keeps the subjects alive while
// they are set, and clears them (ClearSubjects) before they may go, e.g. when the level is
// deactivated. When several are set, the texts take the first of object, group, toy, checkpoint
// and the preview the first of checkpoint, group, object, toy. Main thread only.
#pragma once

#include <cstdint>

#include "TxoHudHooks.h"
#include "TxoWnd.h"

class CTxBasicDominoSet;
class CTxCheckpoint;
class CTxObject;
class CTxWorldObject;
class CTxWorldObjectGroup;
class CZelVLight;
class CZelVMaterial;

// What the panel asks of a toy of the toy box: the node (its name and "SummaryInfo"), the texts
// of its mouse buttons and the machine template it places. The toy box's nodes implement it.
class TX_API ITxoToolTipToy
{
public:
    virtual ~ITxoToolTipToy() = default;
    virtual CTxObject* GetToyObject() = 0;
    virtual CZelString GetPrimaryBtnInfo() = 0;
    virtual CZelString GetSecondaryBtnInfo() = 0;
    virtual CTxBasicDominoSet* GetToyTemplate() = 0;
};

// The four texts the panel shows.
struct TxoToolTipTexts
{
    CZelString title;
    CZelString description;
    CZelString primary;
    CZelString secondary;
    int menuFontTitle = 0; // 1: the title is printed in the engine's default menu font
};

// The panel's resources: mouse pictures beside the left and right button texts.
constexpr std::uint32_t TXO_RES_PRIMARY_MOUSE = 273;
constexpr std::uint32_t TXO_RES_SECONDARY_MOUSE = 274;
// The fade rises by this much per second while the panel is shown.
constexpr float TXO_TOOLTIP_FADE_RATE = 10.0f;

// The play screen hands it to the heads-up display as the display's tool tip (ITxoHudToolTip).
class TX_API CTxoToolTipWnd : public CTxoWnd, public ITxoHudToolTip
{
public:
    // Makes the preview's light and loads the two mouse pictures when the video engine has a
    // current context; otherwise the panel has neither (no preview, pictures without material).
    CTxoToolTipWnd(const VRectangle& rect, CTxoWnd* parent, CZelGameModule* module);
    ~CTxoToolTipWnd() override;

    // One subject each; null clears it.
    void SetWorldObject(CTxWorldObject* object) override { m_pWorldObject = object; }
    void SetGroup(CTxWorldObjectGroup* group) override { m_pGroup = group; }
    void SetToyBoxNode(ITxoToolTipToy* toy) override { m_pToy = toy; }
    void SetCheckpoint(CTxCheckpoint* checkpoint) override { m_pCheckpoint = checkpoint; }
    CTxWorldObject* GetWorldObject() const { return m_pWorldObject; }
    CTxWorldObjectGroup* GetGroup() const { return m_pGroup; }
    ITxoToolTipToy* GetToyBoxNode() const { return m_pToy; }
    CTxCheckpoint* GetCheckpoint() const { return m_pCheckpoint; }
    // All four subjects null: nothing of a level that goes away is pointed at any more.
    void ClearSubjects();

    // A text that differs from the current one is stored and fades in from 0; an equal one
    // changes nothing.
    void SetText(const CZelString& text) override;
    const CZelString& GetText() const { return m_strText; }
    // Hiding also sets the fade to 0 (hides the window base's setter).
    void SetVisible(int visible) override;
    int GetVisible() const override { return CTxoWnd::GetVisible(); }
    using CTxoWnd::SetRect;
    void SetRect(float x1, float y1, float x2, float y2) override { CTxoWnd::SetRect(x1, y1, x2, y2); }
    // While visible: fade = min(fade + 10 x seconds, 1).
    void Update(float seconds) override;
    void SetFade(float fade) { m_fFade = fade; }
    float GetFade() const { return m_fFade; }
    void SetFrameColor(const Color4& colour) { m_FrameColor = colour; }
    const Color4& GetFrameColor() const { return m_FrameColor; }
    void SetBackgroundColor(float r, float g, float b);
    void SetBackgroundOpacity(float opacity) { m_fBackgroundOpacity = opacity; }

    // The texts for the current subject (see the class comment for the order).
    TxoToolTipTexts ChooseTexts() const;
    CZelVLight* GetLight() const { return m_pLight; }
    CZelVMaterial* GetPrimaryPicture() const { return m_pPrimaryPicture; }
    CZelVMaterial* GetSecondaryPicture() const { return m_pSecondaryPicture; }

    // Nothing when hidden; else the panel, the preview and the children.
    void Render() override;

protected:
    void DrawPanel();
    void DrawPreview();
    void DrawCheckpointPreview();

private:
    // The window's area (its own corners) as a viewport in pixels: left, bottom row from the
    // bottom, width and height.
    void AreaViewport(float x1, float y1, float x2, float y2, ZELLONG out[4]) const;

    CTxWorldObject* m_pWorldObject = nullptr;
    CTxWorldObjectGroup* m_pGroup = nullptr;
    ITxoToolTipToy* m_pToy = nullptr;
    CTxCheckpoint* m_pCheckpoint = nullptr;
    CZelVLight* m_pLight = nullptr;
    CZelVMaterial* m_pPrimaryPicture = nullptr;
    CZelVMaterial* m_pSecondaryPicture = nullptr;
    CZelString m_strText;
    float m_BackgroundColor[3] = {0.0f, 0.0f, 0.0f};
    float m_fBackgroundOpacity = 0.7f;
    float m_fFade = 0.0f;
    Color4 m_FrameColor{1.0f, 1.0f, 1.0f, 1.0f};
};
