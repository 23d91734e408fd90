// The small widgets of the in-game interface: the push button, the check box, the horizontal
// slider and the static text. Widgets report the player's actions only by posting game commands
// to their owning module (no data, value -1); the creator chooses the ids (-1 = post nothing).
#pragma once

#include "TxoWnd.h"

class CZelVMaterial;

class TX_API CTxoButtonWnd : public CTxoWnd
{
public:
    CTxoButtonWnd(const CZelString& caption, int command, const VRectangle& rect, CTxoWnd* parent,
                  CZelGameModule* module);
    // The image button: holds one reference on the material, no caption.
    CTxoButtonWnd(CZelVMaterial* image, int command, const VRectangle& rect, CTxoWnd* parent, CZelGameModule* module);
    ~CTxoButtonWnd() override;

    // An enabled button plays "menu_decision" and posts its command; a disabled one does nothing.
    void OnMouseBtnDown(EZelMouseButton button, int x, int y) override;
    void Render() override;

    const Color4& GetFaceColor() const { return m_FaceColor; }
    void SetFaceColor(const Color4& colour) { m_FaceColor = colour; }
    const Color4& GetDisabledFaceColor() const { return m_DisabledFaceColor; }
    void SetDisabledFaceColor(const Color4& colour) { m_DisabledFaceColor = colour; }
    const CZelString& GetCaption() const { return m_strCaption; }
    void SetCaption(const CZelString& caption) { m_strCaption = caption; }
    void SetTextScale(float scale) { m_fTextScale = scale; }
    int GetCommandId() const { return m_nCommand; }

private:
    void RenderFace();
    void RenderImage();
    void RenderCaption();

    CZelString m_strCaption;
    CZelVMaterial* m_pImage = nullptr;
    Color4 m_FaceColor{0.0f, 0.0f, 0.0f, 1.0f};
    Color4 m_DisabledFaceColor{0.0f, 0.0f, 0.0f, 1.0f};
    float m_fTextScale = 1.0f;
    int m_nCommand;
};

class TX_API CTxoCheckboxWnd : public CTxoWnd
{
public:
    CTxoCheckboxWnd(const VRectangle& rect, CTxoWnd* parent, CZelGameModule* module);

    // Any click toggles (enabled or not, silently), then posts the command unless it is -1.
    void OnMouseBtnDown(EZelMouseButton button, int x, int y) override;
    void Render() override;

    const Color4& GetColor() const { return m_Color; }
    void SetColor(const Color4& colour) { m_Color = colour; }
    int GetCheck() const { return m_bChecked; }
    // Posts nothing.
    void SetCheck(int checked) { m_bChecked = checked; }
    void SetCommandId(int command) { m_nCommand = command; }

private:
    Color4 m_Color{0.0f, 0.0f, 0.0f, 1.0f};
    int m_bChecked = 0;
    int m_nCommand = -1;
};

class TX_API CTxoSliderWnd : public CTxoWnd
{
public:
    CTxoSliderWnd(const VRectangle& rect, CTxoWnd* parent, CZelGameModule* module);

    // The left button starts a drag (tracked also outside the widget) and its release ends it;
    // each press, move while dragging and release sets the value from the cursor.
    void OnMouseMove(int x, int y) override;
    void OnMouseBtnDown(EZelMouseButton button, int x, int y) override;
    void OnMouseBtnUp(EZelMouseButton button, int x, int y) override;
    void Render() override;

    // Clamps the value into the new range; posts nothing.
    void SetRange(float minimum, float maximum);
    void SetStep(float step) { m_fStep = step; }
    // Stored as given: neither clamped nor snapped; posts nothing.
    void SetValue(float value) { m_fValue = value; }
    float GetValue() const { return m_fValue; }
    float GetMinimum() const { return m_fMin; }
    float GetMaximum() const { return m_fMax; }
    void SetCommandId(int command) { m_nCommand = command; }
    int IsDragging() const { return m_bDragging; }

    // The value under the cursor, snapped to the step; nothing while the cursor is beyond either
    // end of the track (the value stays where it last was). Posts the command on a change.
    void UpdateFromCursor();
    // The step snapping: the nearest step for positive values (halves go down), toward zero for
    // negative ones.
    static float SnapToStep(float value, float step);

private:
    float m_fMin = -1.0f;
    float m_fMax = 1.0f;
    float m_fValue = 0.0f;
    float m_fStep = 0.1f;
    int m_nCommand = -1;
    VRectangle m_Track{-0.65f, 0.2f, 0.65f, -0.2f}; // top-left and bottom-right corners
    int m_bDragging = 0;
};

class TX_API CTxoStaticWnd : public CTxoWnd
{
public:
    CTxoStaticWnd(const CZelString& text, const VRectangle& rect, CTxoWnd* parent, CZelGameModule* module);

    void Render() override;

    const CZelString& GetText() const { return m_strText; }
    void SetText(const CZelString& text) { m_strText = text; }
    const Color4& GetFaceColor() const { return m_FaceColor; }
    void SetFaceColor(const Color4& colour) { m_FaceColor = colour; }
    const Color4& GetHoverFaceColor() const { return m_HoverFaceColor; }
    void SetHoverFaceColor(const Color4& colour) { m_HoverFaceColor = colour; }
    // Print flags; TXO_TEXT_LEFT also moves the text to the left edge.
    int GetTextFlags() const { return m_nTextFlags; }
    void SetTextFlags(int flags) { m_nTextFlags = flags; }

private:
    CZelString m_strText;
    Color4 m_FaceColor{0.0f, 0.0f, 0.0f, 0.0f};
    Color4 m_HoverFaceColor{0.0f, 0.0f, 0.0f, 0.0f};
    int m_nTextFlags = 0;
};
