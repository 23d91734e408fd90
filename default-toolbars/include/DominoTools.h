// The domino placement tools of the "Dominoes" toolbars: one domino per click (CSingleDomino), a
// straight row that follows the mouse (CDominoRow) and a row along an arc chosen in three clicks
// (CCurvedDominoRow). Each shows a translucent preview under the cursor, turns it about the
// vertical axis by whole degrees while the right button is dragged, can snap it beside an
// existing domino (the editor's smart snapping) and adds the dominoes through the editor module,
// which records their undo entries. Rows are never longer than kMaxRowDominoes, in either
// direction. Interface thread only (see StockToolBase.h).
#pragma once

#include <cstdint>

#include "StockToolBase.h"

namespace stockbars
{

// World units between the centres of neighbouring dominoes in a row.
constexpr float kDominoSpacing = 3.7f;
// The most dominoes one row or arc lays.
constexpr int kMaxRowDominoes = 1000;
// Height of a domino's snap probe (and of the preview's marks) above its foot.
constexpr float kSnapProbeHeight = 2.505f;
// The editor's cursor of the domino tools.
constexpr ETXEditorCursorType kDominoCursor = 4;

// The atlas offset of the colour the next domino gets, from the number of dominoes in the set.
struct ColourCell
{
    float u;
    float v;
};
ColourCell DominoColourCell(std::uint32_t dominoCount);

class CSingleDomino : public CTxButton
{
public:
    CSingleDomino();

    void Editor_SetWorldPosition(float x, float y, float z) override;
    void Editor_SetWorldPosition(const VTriple& position) override;
    void Render() override;
    void RenderOverlay() override;
    ETxCmdResult OnCursorOn(const VDouble& position, VTriple* worldPoint) override;
    void Editor_OnUpdateStatusBar(char* buffer, std::int32_t size, int* handled) override;
    void OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;
    void OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;
    ETXEditorToolbarResult Editor_OnSelectedFromToolbar() override;

    // Added after the core button's slots, in this order.
    virtual void RenderSnapped();
    virtual void BeginRotate();
    virtual void RotateByDrag(const VDouble& upAt);
    virtual void SmartSnapPreview();
    virtual void SetPreviewColors();

    // The placement turn: the drag rotation times the committed orientation.
    void GetPlacementMatrix(float out[16]) const;
    float GetAccumulatedAngle() const { return m_fAccumulatedAngle; }
    bool IsSnapped() const { return m_bSnapped; }
    VTriple GetSnappedPosition() const { return m_SnappedPosition; }

protected:
    // While the right button is down: the drag turn of the cursor at position.
    void UpdateDragRotation(const VDouble& position);
    // Smart snapping when the editor has it on.
    void SnapIfEnabled();
    // The preview domino with the colour cell of the set's count + offset at the translation.
    void RenderPreviewAt(const VTriple& position, std::uint32_t colourOffset);
    // The same with a whole placement matrix (translation included).
    void RenderPreviewWith(const float matrix[16], std::uint32_t colourOffset);
    void EnsurePreviewModel();

    float m_DragRotation[16];
    float m_Orientation[16];
    float m_fAccumulatedAngle = 0.0f;
    float m_fDragAngle = 0.0f;
    bool m_bSnapped = false;
    VTriple m_SnappedPosition{0.0f, 0.0f, 0.0f};
};

class CDominoRow : public CSingleDomino
{
public:
    CDominoRow();
    void Render() override;
    ETxCmdResult OnCursorOn(const VDouble& position, VTriple* worldPoint) override;
    void OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;
    void OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;

    int GetPhase() const { return m_nPhase; }
    // Signed: a negative count runs the row against its direction.
    int GetCount() const { return m_nCount; }

private:
    void LayRow();

    int m_nPhase = 0;
    int m_nCount = 1;
    VTriple m_Direction{0.0f, 0.0f, -1.0f};
    float m_fPlaneOffset = 0.0f;
    VTriple m_Start{0.0f, 0.0f, 0.0f};
    VDouble m_PressAt{0.0f, 0.0f};
    bool m_bPressed = false;
};

class CCurvedDominoRow : public CSingleDomino
{
public:
    CCurvedDominoRow();
    void Render() override;
    ETxCmdResult OnCursorOn(const VDouble& position, VTriple* worldPoint) override;
    void Editor_OnUpdateStatusBar(char* buffer, std::int32_t size, int* handled) override;
    void OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;
    void OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;

    // Added after the single domino's slots: adds the arc's dominoes in one transaction.
    virtual void BuildCurve();

    int GetPhase() const { return m_nPhase; }
    float GetSweep() const { return m_fSweep; }
    float GetRadius() const { return m_fRadius; }
    VTriple GetCentre() const { return m_Centre; }
    // How many dominoes the arc of this sweep and step holds (at least 1, at most kMaxRowDominoes).
    static int CountArcDominoes(float sweep, float step);

private:
    // The matrix of the arc's domino at signed angle a from the start.
    void ArcMatrix(float a, float phi0, float out[16]) const;
    void ResetArc();
    void RenderCentreMarks();

    int m_nPhase = 0;
    VTriple m_Start{0.0f, 0.0f, 0.0f};
    VTriple m_Centre{0.0f, 0.0f, 0.0f};
    VTriple m_Direction{0.0f, 0.0f, -1.0f};
    float m_fPlaneOffset = 0.0f;
    float m_fSweep = 0.0f;
    float m_fStep = 0.0f;
    float m_fRadius = 0.0f;
};

} // namespace stockbars
