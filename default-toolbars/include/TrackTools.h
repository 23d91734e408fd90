// The "Tracks" toolbar's marble track tools. The flat, straight and start pieces are laid by two
// clicks, the piece's length following the cursor from the first to the second (the tool stays
// selected, so click pairs lay successive pieces); the 90 degree curve is placed by one click, two
// units above the point under the cursor. Previews are made on first use and released with the
// tool. Interface thread only (see StockToolBase.h).
#pragma once

#include "StockToolBase.h"

class CTxMarbleTrack;
class CTxMarbleTrackLength;

namespace stockbars
{

// Below this distance the piece keeps the unrotated matrix.
constexpr float kTrackMinDirection = 0.0001f;
// How far above the picked point the curve sits.
constexpr float kCurveLift = 2.0f;

// The piece's matrix from start to end: its length axis (first row) along end - start, the second
// row the upward side, translation the start; only the translation when they nearly coincide.
void TrackMatrix(const VTriple& start, const VTriple& end, float out[16]);
// The identity translated two units above the point.
void CurveMatrix(const VTriple& point, float out[16]);

// One of the length pieces, by its create name, object name and core kind.
class CTrackLengthTool : public CAddPrimitive
{
public:
    ~CTrackLengthTool() override;

    void Render() override;
    ETxCmdResult OnCursorOn(const VDouble& position, VTriple* worldPoint) override;
    void OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;
    ETXEditorToolbarResult Editor_OnSelectedFromToolbar() override;

    int GetPhase() const { return m_nPhase; }
    float TrackLength() const;

protected:
    CTrackLengthTool(const char* createName, const char* objectName);
    virtual CTxMarbleTrackLength* MakePreview() = 0;

private:
    const char* m_CreateName;
    const char* m_ObjectName;
    int m_nPhase = 0;
    VTriple m_Start{0.0f, 0.0f, 0.0f};
    CTxMarbleTrackLength* m_pPreview = nullptr; // one reference
};

class CTrackFlat : public CTrackLengthTool
{
public:
    CTrackFlat();

protected:
    CTxMarbleTrackLength* MakePreview() override;
};

class CTrackStraight : public CTrackLengthTool
{
public:
    CTrackStraight();

protected:
    CTxMarbleTrackLength* MakePreview() override;
};

class CTrackStart : public CTrackLengthTool
{
public:
    CTrackStart();

protected:
    CTxMarbleTrackLength* MakePreview() override;
};

class CTrackCurve : public CAddPrimitive
{
public:
    CTrackCurve();
    ~CTrackCurve() override;

    void Render() override;
    void OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;
    ETXEditorToolbarResult Editor_OnSelectedFromToolbar() override;

private:
    CTxMarbleTrack* m_pPreview = nullptr; // one reference
};

} // namespace stockbars
