/*
 * Lays marble track pieces in the domino set from left clicks in the editor view. A length piece
 * takes two clicks: the first fixes the start and brings up a preview, cursor moves stretch that
 * preview, and the second makes the world object and waits for a new start. A curve takes one
 * click and only a position. Preview and laid piece get their matrix from the same function, so a
 * piece lands where it was drawn. The tools own their previews, make them when first needed and
 * release them when destroyed.
 */
#include "TrackTools.h"

#include <algorithm>

#include "StockMaths.h"
#include "TxEditorModule.h"
#include "TxTracks.h"
#include "TxVariant.h"

namespace stockbars
{
namespace
{

void Translated(float m[16], const VTriple& p)
{
    MatrixIdentity(m);
    m[12] = p.x;
    m[13] = p.y;
    m[14] = p.z;
}

// A preview piece: its own model, the editor module, named "Preview".
template <class Piece>
Piece* PreparePreview(Piece* piece, CTxEditorModule* editor, CTxVideoModule* video)
{
    piece->SetName("Preview");
    piece->SetEditorModule(editor);
    if (video != nullptr)
        piece->SetModel(static_cast<CZelVModel*>(video->gfxCreateModel()), 1);
    return piece;
}

} // namespace

void TrackMatrix(const VTriple& start, const VTriple& end, float out[16])
{
    // Builds a frame whose rows are the track direction, its up and its side, then moves it to the
    // start. For start (0,0,0) and end (0,0,5) the direction is (0,0,1), the side (-1,0,0) and the
    // up (0,1,0).
    float translation[16];
    Translated(translation, start);
    VTriple f{end.x - start.x, end.y - start.y, end.z - start.z};
    // Squared lengths are compared, so no root is needed. Too short a direction cannot be
    // normalized, so the piece keeps the world's axes at the start; this is the case right after
    // the first click, until the cursor moves away.
    if (Dot(f, f) < kTrackMinDirection * kTrackMinDirection)
    {
        std::copy(translation, translation + 16, out);
        return;
    }
    VecNormalize(f);
    const VTriple up{0.0f, 1.0f, 0.0f};
    VTriple s{f.y * up.z - f.z * up.y, f.z * up.x - f.x * up.z, f.x * up.y - f.y * up.x};
    // A vertical piece has no side from the world's up: it takes the x axis.
    if (Dot(s, s) < kZeroLengthSquared)
        s = VTriple{1.0f, 0.0f, 0.0f};
    // On a slope the cross product is shorter than 1. Normalizing it here makes the up vector
    // below a unit vector without a step of its own.
    VecNormalize(s);
    const VTriple u{s.y * f.z - s.z * f.y, s.z * f.x - s.x * f.z, s.x * f.y - s.y * f.x};
    float rotation[16] = {f.x, f.y, f.z, 0.0f, u.x, u.y, u.z, 0.0f, s.x, s.y, s.z, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    // Rotation goes first, so the piece turns about its own origin; the other order would turn the
    // start point as well.
    MatrixMultiply(rotation, translation, out);
}

void CurveMatrix(const VTriple& point, float out[16])
{
    Translated(out, VTriple{point.x, point.y + kCurveLift, point.z});
}

// --- length pieces

CTrackLengthTool::CTrackLengthTool(const char* createName, const char* objectName)
    : m_CreateName(createName), m_ObjectName(objectName)
{
}

CTrackLengthTool::~CTrackLengthTool()
{
    if (m_pPreview != nullptr)
        m_pPreview->Release();
}

float CTrackLengthTool::TrackLength() const
{
    // Measured to the current world position, so it follows the cursor and means something only
    // once the first click has set m_Start.
    return PointDistance(m_Start, m_WorldPosition);
}

ETXEditorToolbarResult CTrackLengthTool::Editor_OnSelectedFromToolbar()
{
    // Picking the tool again drops a half-laid piece: the next click is a first click.
    m_nPhase = 0;
    return 1;
}

ETxCmdResult CTrackLengthTool::OnCursorOn(const VDouble& position, VTriple* worldPoint)
{
    if (m_nPhase == 1 && m_pPreview != nullptr)
        m_pPreview->SetLength(TrackLength());
    return 0;
}

void CTrackLengthTool::OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnBtnDown(button, position, worldPoint);
    if (button != TXCMD_LEFT || m_pEditor == nullptr || !m_pEditor->IsCursorInView())
        return;
    if (m_nPhase == 0)
    {
        // Made here and not in the constructor, because MakePreview is virtual and the editor and
        // video modules are not known that early.
        if (m_pPreview == nullptr)
            m_pPreview = PreparePreview(MakePreview(), m_pEditor, m_pVideo);
        // The preview is reused from piece to piece and would otherwise still show the last one's
        // length.
        m_pPreview->SetLength(0.0f);
        ApplyCurrentMaterial(m_pPreview);
        m_Start = m_WorldPosition;
        m_nPhase = 1;
    }
    else
    {
        // The cast gives null when creation fails or yields another kind; nothing is laid then,
        // but the phase still goes back to 0.
        auto* piece = dynamic_cast<CTxMarbleTrackLength*>(CreateWorldObject(m_CreateName, m_ObjectName));
        if (piece != nullptr)
        {
            // Stored as measured: two clicks on one point lay a piece of length 0.
            piece->SetProperty("Length", CTxVariant(TrackLength()));
            float m[16];
            TrackMatrix(m_Start, m_WorldPosition, m);
            piece->SetMatrix(m, 1);
            ApplyCurrentMaterial(piece);
        }
        m_nPhase = 0;
    }
    m_pEditor->RefreshViews();
}

void CTrackLengthTool::Render()
{
    // Outside phase 1 m_Start belongs to an earlier piece or to none, so nothing is drawn.
    if (m_nPhase != 1 || m_pPreview == nullptr || m_pVideo == nullptr)
        return;
    float m[16];
    TrackMatrix(m_Start, m_WorldPosition, m);
    m_pVideo->gfxPushMatrix();
    m_pVideo->gfxMatMul(m);
    m_pPreview->Render();
    m_pVideo->gfxPopMatrix();
}

CTrackFlat::CTrackFlat() : CTrackLengthTool("CreateTxMarbleTrackFlat", "TrackFlat")
{
    SetToolTip("Add a flat straightaway track to the domino set");
    m_HelpLocation = CZelString("Tracks_Toolbar.htm#Flat");
}

CTxMarbleTrackLength* CTrackFlat::MakePreview()
{
    return new CTxMarbleTrackFlat();
}

CTrackStraight::CTrackStraight() : CTrackLengthTool("CreateTxMarbleTrackStraight", "TrackStraight")
{
    SetToolTip("Add a marble straightaway track to the domino set");
    m_HelpLocation = CZelString("Tracks_Toolbar.htm#Straightaway");
}

CTxMarbleTrackLength* CTrackStraight::MakePreview()
{
    return new CTxMarbleTrackStraight();
}

CTrackStart::CTrackStart() : CTrackLengthTool("CreateTxMarbleTrackStart", "TrackStart")
{
    SetToolTip("Add the start of a marble straightaway track to the domino set");
    m_HelpLocation = CZelString("Tracks_Toolbar.htm#Start");
}

CTxMarbleTrackLength* CTrackStart::MakePreview()
{
    return new CTxMarbleTrackStart();
}

// --- curve

CTrackCurve::CTrackCurve()
{
    SetToolTip("Add a 90 degree marble track curve to the domino set");
    m_HelpLocation = CZelString("Tracks_Toolbar.htm#Curve");
}

CTrackCurve::~CTrackCurve()
{
    if (m_pPreview != nullptr)
        m_pPreview->Release();
}

ETXEditorToolbarResult CTrackCurve::Editor_OnSelectedFromToolbar()
{
    if (m_pPreview == nullptr)
    {
        m_pPreview = PreparePreview(new CTxMarbleTrackCurve(), m_pEditor, m_pVideo);
        // A curve has no length to follow, so its mesh is built once, on the first selection,
        // ready to be drawn before any click.
        m_pPreview->RebuildMesh(nullptr);
    }
    // Done on each selection, so a kept preview takes up a material chosen since the last one.
    ApplyCurrentMaterial(m_pPreview);
    return 1;
}

void CTrackCurve::OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnBtnDown(button, position, worldPoint);
    if (button != TXCMD_LEFT || m_pEditor == nullptr || !m_pEditor->IsCursorInView())
        return;
    if (auto* curve = dynamic_cast<CTxMarbleTrack*>(CreateWorldObject("CreateTxMarbleTrackCurve", "TrackCurve")))
    {
        curve->RebuildMesh(nullptr);
        float m[16];
        CurveMatrix(m_WorldPosition, m);
        curve->SetMatrix(m, 1);
        ApplyCurrentMaterial(curve);
    }
    m_pEditor->RefreshViews();
}

void CTrackCurve::Render()
{
    if (m_pPreview == nullptr || m_pVideo == nullptr)
        return;
    float m[16];
    CurveMatrix(m_WorldPosition, m);
    m_pVideo->gfxPushMatrix();
    m_pVideo->gfxMatMul(m);
    m_pPreview->Render();
    m_pVideo->gfxPopMatrix();
}

} // namespace stockbars
