// The credits tour through the menu room's checkpoints 'D' to 'I'.
#include "TxgCredits.h"

#include "TxgMenuRoom.h"
#include "zelGameEngine.h"
#include "zelGameParams.h"

namespace
{
// Plays a timed tour by moving the main menu's camera from one lettered checkpoint to the next.
// Activate, Action and the input handlers all advance through NextStop, which moves the camera and
// restarts the wait, and which retires the screen once the last stop is passed. The main menu
// keeps acting during the tour and lends its camera for drawing.
bool Retiring(CZelGameModule* screen)
{
    CZelGameEngine* engine = screen->GetGameEngine();
    return engine != nullptr && engine->RetiringActiveModule() != 0;
}
} // namespace

CTxgCredits::CTxgCredits() : CTxgBase(CZelString("Credits")) {}

std::int64_t CTxgCredits::TotalTime() const
{
    CZelGameEngine* engine = GetGameEngine();
    return engine != nullptr ? std::int64_t(engine->GetTotalTime()) : 0;
}

void CTxgCredits::Activate(CZelGameActivateParam* param)
{
    CTxgBase::Activate(param);
    m_pMainMenu = TxFindMainMenu(this);
    // NextStop increments before it zooms, so starting at 'C' makes 'D' the first stop.
    m_nCurrentStop = 'C';
    NextStop(kFlightSeconds);
}

void CTxgCredits::Deactivate()
{
    // Takes the menu's camera back to 'A', since the tour has moved it away.
    if (m_pMainMenu != nullptr)
        m_pMainMenu->ZoomToCheckpoint('A', 1.0f);
    CTxgBase::Deactivate();
}

// Returns 1 after moving on and 0 when the tour is over. Six calls from Activate onwards visit 'D'
// to 'I'; the seventh finds 'I' and retires.
int CTxgCredits::NextStop(float seconds)
{
    if (m_nCurrentStop == 'I')
    {
        Retire(CZelString(""), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
        return 0;
    }
    ++m_nCurrentStop;
    if (m_pMainMenu != nullptr)
        m_pMainMenu->ZoomToCheckpoint(m_nCurrentStop, seconds);
    // The wait counts from this call, so a stop reached early by a key or click still gets its
    // full kStopMs.
    m_nNextStepTime = TotalTime() + kStopMs;
    return 1;
}

void CTxgCredits::Action(CZelGameFrameParam* frame)
{
    if (m_pMainMenu != nullptr)
        m_pMainMenu->Action(frame);
    CTxgBase::Action(frame);
    const std::int64_t now = frame != nullptr ? std::int64_t(frame->GetTotalTime()) : TotalTime();
    // The retiring test keeps the timer from asking for a second retire while the first one is
    // pending.
    if (now > m_nNextStepTime && !Retiring(this))
        NextStop(kFlightSeconds);
}

void CTxgCredits::Render()
{
    if (Retiring(this))
        return;
    if (GetVideoEngine() != nullptr && gfxGetContext() != nullptr && m_pMainMenu != nullptr)
    {
        gfxClear(6);
        m_pMainMenu->GetCamera()->Look();
        m_pMainMenu->RenderDominoSet(GetMenuRoomSet());
    }
    CTxgBase::Render();
}

void CTxgCredits::OnCharDown(unsigned char c, EZelKeyboardState /*state*/)
{
    if (IsConsoleVisible())
        return;
    // Escape leaves from any stop; other characters only skip ahead.
    if (c == ZEL_CHAR_ESCAPE)
        Retire(CZelString(""), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
    else
        NextStop(kFlightSeconds);
}

void CTxgCredits::OnSpecialKeyDown(ZELLONG /*key*/)
{
    if (!IsConsoleVisible())
        NextStop(kFlightSeconds);
}

void CTxgCredits::OnMouseBtnDown(EZelMouseButton /*button*/, int /*x*/, int /*y*/)
{
    if (!IsConsoleVisible())
        NextStop(kFlightSeconds);
}
