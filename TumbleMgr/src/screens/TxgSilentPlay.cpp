// The silent play screen: main play driven by the editor without a game engine.
#include "TxgSilentPlay.h"

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxDomino.h"
#include "TxGameCmdPayload.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "zelGameEngine.h"
#include "zelGameParams.h"

// The dominoes' clicks and pushes while silent play is active: posted to the screen as the game's
// play screen would receive them.
class CTxgSilentPlay::DominoClicks final : public CTxDominoCommandTarget
{
public:
    explicit DominoClicks(CTxgSilentPlay* screen) : m_pScreen(screen) {}
    // Main play counts as present for as long as this target exists, but as active only between
    // the screen's Activate and Deactivate.
    int IsMainPlayPresent() override { return 1; }
    int IsMainPlayActive() override { return m_pScreen->IsActive(); }
    // The command is posted rather than carried out here. The payload takes its memory from the
    // screen's command memory manager, and the toppling itself is done by the domino cases of
    // OnGameCmd.
    void PostGameCmd(const TxDominoGameCmd& command) override
    {
        CTxoGameCmdPayload payload(m_pScreen->GetGameCmdMemMgr());
        payload.AddDominoCommand(command);
        m_pScreen->CTxgBase::PostPayloadGameCmd(command.command, payload);
    }

private:
    CTxgSilentPlay* m_pScreen;
};

namespace
{

CTxgSilentPlay* g_pSilentPlay = nullptr; // the core's instance, not owned here

} // namespace

// Null before the first screen is constructed and again once that screen is destroyed, so callers
// must check the result.
CTxgSilentPlay* TxGetSilentPlay()
{
    return g_pSilentPlay;
}

CTxgSilentPlay::CTxgSilentPlay()
{
    CTxgBase::SetName("SilentPlay");
    LoadDefaultInputMap();
    m_pClicks = new DominoClicks(this);
    // The first instance keeps the global pointer; a later one leaves it alone, and the destructor
    // clears it only for the instance that holds it.
    if (g_pSilentPlay == nullptr)
        g_pSilentPlay = this;
}

CTxgSilentPlay::~CTxgSilentPlay()
{
    // The click target must be unhooked before the delete below, or the global target would point
    // at freed memory. If another target has been installed since, it is left in place.
    if (TxGetDominoCommandTarget() == m_pClicks)
        TxSetDominoCommandTarget(m_pPreviousTarget);
    delete m_pClicks;
    if (g_pSilentPlay == this)
        g_pSilentPlay = nullptr;
}

void CTxgSilentPlay::Init(CZelGameInitParam* /*param*/)
{
    m_pScripting = TumbleMgr_GetScriptingModule();
}

void CTxgSilentPlay::Activate(CZelGameActivateParam* /*param*/)
{
    CTxgBase::SetDominoSet(TumbleMgr_GetActiveDominoSet());
    m_bActive = 1;
    // Without this test a second Activate with no Deactivate between would save m_pClicks as its
    // own predecessor, and the real previous target could no longer be put back.
    if (TxGetDominoCommandTarget() != m_pClicks)
        m_pPreviousTarget = TxSetDominoCommandTarget(m_pClicks);
}

// Undoes Activate. The hovered object is forgotten together with the set, since a pointer kept
// past this point could outlive the object.
void CTxgSilentPlay::Deactivate()
{
    CTxgBase::SetDominoSet(nullptr);
    m_bActive = 0;
    m_pHovered = nullptr;
    m_bHoverPointValid = 0;
    if (TxGetDominoCommandTarget() == m_pClicks)
        TxSetDominoCommandTarget(m_pPreviousTarget);
    m_pPreviousTarget = nullptr;
}

void CTxgSilentPlay::Action(CZelGameFrameParam* frame)
{
    // The module's own Action is called directly, passing over CTxgBase's. The set is then stepped
    // in seconds: a frame of 20 ms gives 0.02, and a null frame gives a step of zero.
    AsModule()->CZelGameModule::Action(frame);
    if (CTxBasicDominoSet* set = TumbleMgr_GetActiveDominoSet())
        set->Action(float(frame != nullptr ? frame->GetFrameTime() : 0) * 0.001f);
}

void CTxgSilentPlay::OnSize(int width, int height)
{
    m_nWidth = width;
    m_nHeight = height;
}

void CTxgSilentPlay::OnMouseMove(int x, int y)
{
    // The cursor is kept because the button handlers run later, from OnGameCmd, which carries no
    // pixel position.
    m_nCursorX = x;
    m_nCursorY = y;
    CTxgBase::OnMouseMove(x, y);
}

void CTxgSilentPlay::OnMouseBtnDown(EZelMouseButton button, int x, int y)
{
    m_nCursorX = x;
    m_nCursorY = y;
    const ZELLONG cmd = CTxgBase::GetInputMouse(button);
    // A button with no command in the input map yields nothing to post. A mapped one posts its
    // command on press and the negated value on release, so a button mapped to 5 sends 5 and then
    // -5; mapped commands must therefore be positive.
    if (cmd > 0)
    {
        CTxoGameCmdPayload payload(GetGameCmdMemMgr());
        CTxgBase::PostPayloadGameCmd(cmd, payload);
    }
}

void CTxgSilentPlay::OnMouseBtnUp(EZelMouseButton button, int x, int y)
{
    m_nCursorX = x;
    m_nCursorY = y;
    const ZELLONG cmd = CTxgBase::GetInputMouse(button);
    if (cmd > 0)
    {
        CTxoGameCmdPayload payload(GetGameCmdMemMgr());
        CTxgBase::PostPayloadGameCmd(-cmd, payload);
    }
}

void CTxgSilentPlay::OnGameCmd(ZELLONG player, ZELLONG cmd, void* data, ZELDWORD size)
{
    CTxoGameCmdPayload payload(GetGameCmdMemMgr());
    CTxgBase::OnGameCmd(player, cmd, data, size);
    CTxBasicDominoSet* set = TumbleMgr_GetActiveDominoSet();
    payload.LoadFormatted(set, data, size);
    const T_ZELArray<CTxWorldObject*>& objects = payload.GetWorldObjects();
    CTxWorldObject* first = objects.GetSize() > 0 ? objects[0] : nullptr;

    CZelGameEngine* engine = CTxgBase::GetGameEngine();
    // Button and hover state belongs to the local player. With no engine there are no players to
    // tell apart, so the command is accepted from anyone.
    if (engine == nullptr || player == engine->GetSelfPlayerID())
    {
        switch (cmd)
        {
        case TXG_CMD_PRIMARY_BTN:
            OnPrimaryBtnDown(m_pHovered, m_HoverPoint);
            break;
        case TXG_CMD_SECONDARY_BTN:
            OnSecondaryBtnDown(m_pHovered, m_HoverPoint);
            break;
        case TXG_CMD_MIDDLE_BTN:
            OnMiddleBtnDown(m_pHovered, m_HoverPoint);
            break;
        case -TXG_CMD_PRIMARY_BTN:
            OnPrimaryBtnUp(m_pHovered, m_HoverPoint);
            break;
        case -TXG_CMD_SECONDARY_BTN:
            OnSecondaryBtnUp(m_pHovered, m_HoverPoint);
            break;
        case -TXG_CMD_MIDDLE_BTN:
            OnMiddleBtnUp(m_pHovered, m_HoverPoint);
            break;
        case TXG_CMD_EDITOR_HOVER:
        {
            VTriple point{};
            // A hover counts only when the payload names exactly one object and carries a point;
            // both are stored for the button commands that follow.
            if (objects.GetSize() == 1 && payload.GetVertexField(0, point))
            {
                m_pHovered = first;
                m_HoverPoint = point;
                m_bHoverPointValid = 1;
            }
            else
                m_bHoverPointValid = 0;
            break;
        }
        default:
            break;
        }
    }

    // Unlike the switch above, this one runs for commands from any player.
    switch (cmd)
    {
    case TX_GAMECMD_DOMINO_CLICK:
    {
        VTriple clicked{};
        auto* domino = dynamic_cast<CTxDomino*>(first);
        if (set != nullptr && domino != nullptr && payload.GetVertexField(0, clicked))
        {
            VTriple direction = domino->GetForwardDirection();
            const VTriple centre = domino->GetCenter();
            // The dot product tells which side of the domino was clicked, and the domino falls
            // away from that side. With forward (0,0,1) and a click 0.1 in front of the centre,
            // along is 0.1 and the direction flips to (0,0,-1); a click behind the centre keeps
            // the forward direction.
            const float along = direction.x * (clicked.x - centre.x) + direction.y * (clicked.y - centre.y) +
                                direction.z * (clicked.z - centre.z);
            if (along > 0.0f)
                direction = VTriple{-direction.x, -direction.y, -direction.z};
            set->BeginDominoToppling(domino, direction);
        }
        return;
    }
    // Here the vector field of the payload is the direction itself, not a point, so it is passed
    // on as it comes.
    case TX_GAMECMD_DOMINO_PUSH:
    {
        VTriple direction{};
        auto* domino = dynamic_cast<CTxDomino*>(first);
        if (set != nullptr && domino != nullptr && payload.GetVertexField(0, direction))
            set->BeginDominoToppling(domino, direction);
        return;
    }
    // These commands stop at the screen: the objects and groups do not receive them through
    // ExecuteGameCmd.
    case TXG_CMD_MIDDLE_BTN:
    case 33:
    case TXG_CMD_EDITOR_HOVER:
    case 61:
    case -TXG_CMD_MIDDLE_BTN:
    case -TXG_CMD_EDITOR_HOVER:
        return;
    default:
        // Every other command goes to the level's objects and groups (their hooks and handling):
        // silent play has no screen-level hooks and none of main play's own commands.
        ExecuteGameCmd(player, cmd, payload);
        return;
    }
}

// The four handlers below share one pattern: the stored cursor pixels become device coordinates,
// using the size from the last OnSize, and the hovered object is notified with button index 0 for
// primary or 1 for secondary. With no object nothing is notified.
void CTxgSilentPlay::OnPrimaryBtnDown(CTxWorldObject* object, const VTriple& hit)
{
    VDouble device{0, 0};
    CTxgBase::ScreenToDeviceCoords(m_nCursorX, m_nCursorY, device.x, device.y, m_nWidth, m_nHeight);
    if (object != nullptr)
        NotifyBtnDown(object, 0, device, hit);
}

void CTxgSilentPlay::OnPrimaryBtnUp(CTxWorldObject* object, const VTriple& hit)
{
    VDouble device{0, 0};
    CTxgBase::ScreenToDeviceCoords(m_nCursorX, m_nCursorY, device.x, device.y, m_nWidth, m_nHeight);
    if (object != nullptr)
        NotifyBtnUp(object, 0, device, hit);
}

void CTxgSilentPlay::OnSecondaryBtnDown(CTxWorldObject* object, const VTriple& hit)
{
    VDouble device{0, 0};
    CTxgBase::ScreenToDeviceCoords(m_nCursorX, m_nCursorY, device.x, device.y, m_nWidth, m_nHeight);
    if (object != nullptr)
        NotifyBtnDown(object, 1, device, hit);
}

void CTxgSilentPlay::OnSecondaryBtnUp(CTxWorldObject* object, const VTriple& hit)
{
    VDouble device{0, 0};
    CTxgBase::ScreenToDeviceCoords(m_nCursorX, m_nCursorY, device.x, device.y, m_nWidth, m_nHeight);
    if (object != nullptr)
        NotifyBtnUp(object, 1, device, hit);
}
