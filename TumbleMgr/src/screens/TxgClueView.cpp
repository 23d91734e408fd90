// The clue view: the parrot's flight to the hint, the speech box, and the hand-back to main play.
#include "TxgClueView.h"

#include <cmath>

#include "TxCheckpoint.h"
#include "TxMatrix.h"
#include "TxParrot.h"
#include "TxgMainPlayScreen.h"
#include "zelGameEngine.h"
#include "zelVContext.h"

// Shows a hint's text on top of a main play screen that goes on acting and drawing underneath.
// Activate takes its pointers from a one-shot record, saves the camera, moves play to the hint and
// either sends the parrot there or lets it talk at once. Action waits for a flying parrot to go
// idle before it sets m_bTalked, and Render draws the speech box only once that flag is set. Left
// clicks and keys end the view through Close, and Deactivate puts the saved camera back, so the
// saving has to come before the jump.
CTxgClueView::CTxgClueView() : CTxgBase(CZelString("ClueView"))
{
    MatIdentity(m_SavedZoom);
}

void CTxgClueView::Init(CZelGameInitParam* param)
{
    BindVideo(param);
}

// Makes the text sway gently. The angle grows by 0.1 degree per unit of totalTime, so a full cycle
// takes 3600 units. At 900 the sine is 1 and the cosine 0: x is kBoxLeft + 0.003, y is kBoxBottom
// - 0.02, the x scale is 0.7035 times the given one and the y scale 0.7 times.
TXGCLUETEXTLAYOUT CTxgClueView::GetTextLayout(std::int64_t totalTime, float xScale, float yScale)
{
    const double a = double(totalTime) * M_PI / 180.0 * 0.1;
    const float s = float(std::sin(a));
    const float c = float(std::cos(a));
    TXGCLUETEXTLAYOUT out;
    out.x = s * 0.003f + kBoxLeft;
    out.y = c * 0.003f + kBoxBottom - 0.02f;
    out.xScale = (s * 0.005f + 1.0f) * (xScale * 0.7f);
    out.yScale = (c * 0.0051f + 1.0f) * (yScale * 0.7f);
    return out;
}

void CTxgClueView::Activate(CZelGameActivateParam* param)
{
    CTxgBase::Activate(param);
    const CZelVariant* data = GetActivateText(param);
    // Any other variant type, or no data at all, counts as no record and ends in the early retire
    // below.
    auto* record = data != nullptr && data->GetType() == ZELVAR_BINARY
                       ? static_cast<TXGCLUERECORD*>(const_cast<void*>(data->GetPointer()))
                       : nullptr;
    // The record is main play's (TxgMainPlayScreen.h).
    m_pMainPlay = record != nullptr ? record->pMainPlay : nullptr;
    m_pParrot = record != nullptr ? dynamic_cast<CTxParrot*>(record->pParrot) : nullptr;
    m_pHint = record != nullptr ? dynamic_cast<CTxHint*>(record->pHint) : nullptr;
    m_bFlew = 0;
    m_bTalked = 0;
    m_strClue = CZelString("");
    // This screen owns the record from here on, so the pointers are copied out first. Deleting
    // null is harmless when there was none.
    delete record;
    // With m_pMainPlay cleared, Deactivate skips its restore block and cannot write a camera state
    // that this activation never saved.
    if (m_pMainPlay == nullptr || m_pParrot == nullptr || m_pHint == nullptr)
    {
        // Nothing to show: back to the parked screen.
        m_pMainPlay = nullptr;
        Retire(CZelString(""), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
        return;
    }

    const float* parrot = m_pParrot->GetMatrix();
    // Elements 12 to 14 of the matrix hold the translation, which is the point the parrot flies
    // back to.
    m_StartPosition = VTriple{parrot[12], parrot[13], parrot[14]};
    m_StartDirection = m_pParrot->GetDirectionVector();

    CTxoCamera* camera = m_pMainPlay->CTxgBase::GetCamera();
    m_SavedUp = camera->GetUp();
    m_SavedDirection = camera->GetDirection();
    m_SavedAttitude = camera->GetAttitude();
    m_SavedCenter = camera->GetCenter();
    MatCopy(m_SavedZoom, camera->GetZoomMatrix());

    // Main play stays alive underneath rather than coming back on the first frame it is given.
    m_pMainPlay->KeepRunningWhileParked();
    m_strClue = m_pHint->GetSummaryInfo();
    m_pMainPlay->JumpToCheckpoint(m_pHint, 1.0f);
    m_pMainPlay->GetHud()->SetClueViewMode(1);

    CTxHintCenter* centre = m_pHint->GetHintCenter();
    const VTriple target = centre != nullptr ? centre->GetCenter() : m_pHint->GetCenter();
    VTriple direction{0, 0, 1};
    if (centre != nullptr)
    {
        float m[16];
        MatCopy(m, centre->GetMatrix());
        // Drops the translation and the last column so that only the rotation part turns the
        // forward vector; with a translation left in, the result would be a point and not a
        // direction.
        for (int i : {3, 7, 11, 12, 13, 14})
            m[i] = 0.0f;
        float transposed[16];
        MatTranspose(m, transposed);
        const VTriple forward{0, 0, 1};
        MatTransformVertices(&forward, &direction, transposed, 1);
    }
    const VTriple away = VecSubtract(m_StartPosition, target);
    // A parrot already within kTalkDistance of the hint talks at once and the box shows from the
    // first frame. Otherwise m_bTalked stays 0 for the flight, which keeps the box hidden until
    // Action sees the parrot idle.
    if (std::sqrt(VecDot(away, away)) > kTalkDistance)
    {
        m_pParrot->FlyToPoint(target, direction, 1, TX_PARROT_REPLACE, 1.0f);
        m_bFlew = 1;
        m_bTalked = 0;
    }
    else
    {
        m_bFlew = 0;
        m_bTalked = 1;
        m_pParrot->Talk(4.0f, 1.0f);
    }
}

// Undoes what Activate did to main play: camera, parrot and HUD mode. Main play is not owned here,
// so its pointers are only dropped at the end.
void CTxgClueView::Deactivate()
{
    if (m_pMainPlay != nullptr)
    {
        CTxoCamera* camera = m_pMainPlay->CTxgBase::GetCamera();
        // A glide to the hint still under way would carry on from the restored view.
        if (camera->GetDesiredOrientationTime() > 0.0f)
            camera->SetDesiredOrientation(camera->GetEye(), camera->GetCenter(), camera->GetUp(), 0.0f);
        camera->SetUp(m_SavedUp, 0);
        camera->SetDirection(m_SavedDirection, 0);
        camera->SetAttitude(m_SavedAttitude, 0);
        camera->SetCenter(m_SavedCenter, 0);
        camera->SetZoomMatrix(m_SavedZoom);
        // Runs after all the setters, so that it works from the complete restored view.
        camera->UpdateFormulae(m_pMainPlay->CTxgBase::GetDominoSet());
        if (m_pParrot != nullptr)
        {
            // Only a parrot that was sent away has to fly back; one that talked on the spot is
            // just returned to idle.
            if (m_bFlew)
                m_pParrot->FlyToPoint(m_StartPosition, m_StartDirection, 0, TX_PARROT_REPLACE, 1.0f);
            else
                m_pParrot->ResetToIdle();
        }
        m_pMainPlay->GetHud()->SetClueViewMode(0);
    }
    m_pMainPlay = nullptr;
    m_pParrot = nullptr;
    m_pHint = nullptr;
    CTxgBase::Deactivate();
}

void CTxgClueView::Action(CZelGameFrameParam* frame)
{
    CTxgBase::Action(frame);
    if (m_pMainPlay == nullptr)
        return;
    // Main play acts before the parrot test below, so the behavior read there is the one left by
    // this frame's update.
    m_pMainPlay->Action(frame);
    // Setting m_bTalked with the first idle frame makes Talk run once per flight, even though the
    // parrot goes idle again afterwards.
    if (!m_bTalked && m_pParrot != nullptr && m_pParrot->GetBehavior().type == TX_PARROT_IDLE)
    {
        m_bTalked = 1;
        m_pParrot->Talk(4.0f, 1.0f);
    }
}

void CTxgClueView::Render()
{
    CZelGameEngine* engine = GetGameEngine();
    if (engine != nullptr && engine->RetiringActiveModule())
        return;
    if (m_pMainPlay != nullptr)
    {
        m_pMainPlay->Render();
        if (GetVideoEngine() != nullptr && gfxGetContext() != nullptr)
        {
            // Main play's pending drawing is flushed before the box changes the depth range and
            // blending.
            gfxFlush("clue view");
            if (m_bTalked)
                RenderSpeechBox();
        }
    }
    CTxgBase::Render();
}

void CTxgClueView::RenderSpeechBox()
{
    CZelVContext* context = gfxGetContext();
    CZelGameEngine* engine = GetGameEngine();
    const float savedX = GetFontXScale();
    const float savedY = GetFontYScale();
    const TXGCLUETEXTLAYOUT layout = GetTextLayout(engine != nullptr ? engine->GetTotalTime() : 0, savedX, savedY);
    CZelVFont* savedFont = gfxGetFont();
    SetFontXScale(layout.xScale);
    SetFontYScale(layout.yScale);
    if (engine != nullptr && engine->GetDefaultMenuFont() != nullptr)
        gfxSetFont(engine->GetDefaultMenuFont());
    // The narrow range places the box and its text in a near slice of the depth buffer, whatever
    // the depths of the scene behind. The full range returns at the end.
    context->SetDepthRange(0.15f, 0.2f);

    gfxAllIdentityTransforms(1);
    gfxPushState();
    gfxEnableLighting(0);
    gfxMaterial(nullptr);
    gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 0.0f, 0.0f, 0.0f, 0.75f);
    context->DrawChamferedRectangle(VDouble{kBoxLeft, kBoxBottom}, VDouble{kBoxRight, kBoxTop}, 0.0f, 0.04f, 0.04f);
    const char* text = m_strClue.GetString() != nullptr ? m_strClue.GetString() : "";
    const float width = kBoxRight - kBoxLeft;
    const float height = kBoxTop - kBoxBottom;
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 0.0f, 0.0f, 0.0f, 1.0f);
    // The text is drawn twice: first in black, 0.01 to the right and below, as a shadow, then in
    // white. Both follow the swaying layout, while the box itself stays still.
    gfxPrint(layout.x + 0.01f, layout.y - 0.01f, -0.98f, width, height, text, 74);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
    gfxPrint(layout.x, layout.y, -1.0f, width, height, text, 74);
    // The text has to go out while the depth range and the font set for it still apply; everything
    // after this line restores them.
    gfxFlush("clue text");
    gfxPopState();
    gfxAllIdentityTransforms(0);
    context->SetDepthRange(0.0f, 1.0f);
    gfxSetFont(savedFont);
    SetFontXScale(savedX);
    SetFontYScale(savedY);
}

void CTxgClueView::Close(const char* next)
{
    if (m_pParrot != nullptr)
        m_pParrot->ClueAcknowledged();
    Retire(CZelString(next), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
}

void CTxgClueView::OnMouseBtnDown(EZelMouseButton button, int x, int y)
{
    // Buttons other than the left one, and every click while the console is open, belong to main
    // play and leave the clue on screen.
    if (IsConsoleVisible() || button != ZEL_MOUSE_LEFT)
    {
        if (m_pMainPlay != nullptr)
            static_cast<CTxgBase*>(m_pMainPlay)->OnMouseBtnDown(button, x, y);
        return;
    }
    CTxgBase::OnMouseBtnDown(button, x, y);
    // The empty name returns to the parked screen, whereas the key handlers below ask for
    // "MainPlay" by name.
    Close("");
}

void CTxgClueView::OnMouseBtnUp(EZelMouseButton button, int x, int y)
{
    if (m_pMainPlay != nullptr)
        static_cast<CTxgBase*>(m_pMainPlay)->OnMouseBtnUp(button, x, y);
}

void CTxgClueView::OnMouseMove(int x, int y)
{
    if (m_pMainPlay != nullptr)
        m_pMainPlay->OnMouseMove(x, y);
}

void CTxgClueView::OnMouseWheel(int value, int x, int y)
{
    if (m_pMainPlay != nullptr)
        m_pMainPlay->OnMouseWheel(value, x, y);
}

void CTxgClueView::OnCharDown(unsigned char, EZelKeyboardState)
{
    if (IsConsoleVisible())
        return;
    Close("MainPlay");
}

void CTxgClueView::OnSpecialKeyDown(ZELLONG)
{
    if (IsConsoleVisible())
        return;
    Close("MainPlay");
}
