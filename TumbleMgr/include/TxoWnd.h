// The base of every two-dimensional window the game core draws over the 3D scene: buttons, check
// boxes, sliders, static texts, edit fields, lists, drop-down lists and the play screen's
// information windows.
//
// A window is a node of the game module's window tree (CZelGameWnd: the module hit-tests it and
// routes mouse and key events to it) and a drawing facade bound to the module's video engine.
// Each window covers its own square from (-1, -1) to (1, 1), y upward, mapped onto its rectangle
// in the parent's coordinates (the screen's for a top-level window). Inside its render bracket the
// projection is the identity and depth -1 is the nearest; every window takes its own slice of the
// depth range, so children always cover their parents whatever the draw order.
//
// Mouse buttons are the engine's: 0 left, 1 right, 2 middle. Main thread only.
#pragma once

#include "TxTypes.h"
#include "zelGameWnd.h"
#include "zelString.h"
#include "zelVideoInterface.h"

class CZelGameModule;

// Print flags of the in-game interface (the video engine's text placement).
constexpr int TXO_TEXT_LEFT = 0x1;
constexpr int TXO_TEXT_HCENTRE = 0x2;
constexpr int TXO_TEXT_BOTTOM = 0x4;
constexpr int TXO_TEXT_VCENTRE = 0x8;
constexpr int TXO_TEXT_TOP = 0x20;
constexpr int TXO_TEXT_WRAP = 0x40;
constexpr int TXO_TEXT_MODEL_SPACE = 0x80;

// Where a window prints one text: the factor on the font scales it prints with (at most 1) and the
// pixels the text then covers (x from the left, y from the top of the render area).
struct TxoTextLayout
{
    float scale = 1.0f;
    VRectangle pixels{0.0f, 0.0f, 0.0f, 0.0f};
};

class TX_API CTxoWnd : public CZelGameWnd, public CZelVideoInterface
{
public:
    // With a parent the window joins its children and takes the parent's module; otherwise the
    // module given (the creator adds a top-level window to it with AddWindow).
    CTxoWnd(const VRectangle& rect, CTxoWnd* parent, CZelGameModule* module);
    // Leaves the module's non-client tracking list (a window may stay registered for life).
    ~CTxoWnd() override;

    void Render() override;
    virtual int GetNonClientMouseTracking() const { return m_bNonClientTracking; }
    // Non-zero registers the window with its module for mouse events outside its rectangle; zero
    // unregisters it. Either is harmless when already so.
    virtual void SetNonClientMouseTracking(int on);
    // The bracket every Render draws in: the window's depth slice, identity projection and the
    // window's own coordinates as model-view; EndRender puts the depth range back.
    virtual void BeginRender();
    virtual void EndRender();

    CZelGameModule* GetModule() const { return m_pModule; }
    const Color4& GetForeColor() const { return m_ForeColor; }
    void SetForeColor(const Color4& colour) { m_ForeColor = colour; }
    const Color4& GetBackColor() const { return m_BackColor; }
    void SetBackColor(const Color4& colour) { m_BackColor = colour; }
    int GetBorder() const { return m_bBorder; }
    void SetBorder(int border) { m_bBorder = border; }
    CZelString GetHelpText() const { return m_strHelpText; }
    void SetHelpText(const CZelString& text) { m_strHelpText = text; }

    // The cursor in the window's coordinates; beyond ±1 when it is outside the window.
    void GetCursorPos(float& x, float& y) const;
    // The border around the whole window, and the same frame around any rectangle of the window
    // (top-left and bottom-right corners): 0.005 screen units thick with rounded corners.
    void DrawBorder();
    void DrawRoundedFrame(const VDouble& topLeft, const VDouble& bottomRight, float depth);

    // The window's rectangle in pixels of its module's render area (x from the left, y from the
    // top); all zero without a module or a render size.
    VRectangle GetPixelRect() const;
    // Lays a text out as PrintAt prints it at the point of the window (flags: TXO_TEXT_LEFT or
    // centred across; TXO_TEXT_TOP or centred up and down) with the context's font and font
    // scales: the text shrinks until it fits inside the window's rectangle, and a left-placed or
    // top-placed text also left of right and above bottom (window coordinates); it never grows.
    // Without a context, font or render size the scale is 1 and the pixels are empty.
    TxoTextLayout LayOutText(const char* text, float x, float y, int flags, float right = 1.0f, float bottom = -1.0f);

protected:
    // 1 when the module's window under the cursor is this window.
    int IsHovered() const;
    // A length in screen units as window units across (x) and up (y).
    float ScreenUnitsX(float length) const;
    float ScreenUnitsY(float length) const;
    // Posts the command to the module with no data and the value -1.
    void PostCommand(int command) const;
    void SetColour(const Color4& colour);
    void SetColour(float r, float g, float b, float a);
    void DrawRoundedRect(float x1, float y1, float x2, float y2, float depth, float cornerX, float cornerY);
    void PrintAt(float x, float y, float z, const char* text, int flags);
    // The factor, at most 1, on the font scales that keeps a text wrapped at the width given
    // (window units) within the height given; a text that would need less than 0.3 of its size
    // keeps to that size.
    float FitWrappedText(const char* text, float width, float height);
    // PrintAt with the text laid out by LayOutText: smaller when it would not fit.
    void PrintFitted(float x, float y, float z, const char* text, int flags, float right = 1.0f, float bottom = -1.0f);

private:
    CZelGameModule* m_pModule = nullptr;
    int m_bBorder = 0;
    float m_fSavedNear = 0.0f;
    float m_fSavedFar = 1.0f;
    int m_bNonClientTracking = 0;
    Color4 m_ForeColor{1.0f, 1.0f, 1.0f, 1.0f};
    Color4 m_BackColor{0.0f, 0.0f, 0.0f, 0.3f};
    CZelString m_strHelpText;
};

// A colour with red, green and blue raised by the amount and limited to 1 (alpha kept): the
// widgets' hover highlight.
TX_API Color4 TxoLighten(const Color4& colour, float amount);
