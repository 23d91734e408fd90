// The win screen: the profile update, the captions' steps, the auto-save and the way out.
#include "TxgWin.h"

#include <cmath>
#include <cstring>
#include <strings.h>
#include <vector>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxCheckpoint.h"
#include "TxDominoSet.h"
#include "TxGameCmdPayload.h"
#include "TxParrot.h"
#include "TxPlayerProfile.h"
#include "TxResources.h"
#include "TxStream.h"
#include "TxVideoModule.h"
#include "TxgMainPlayScreen.h"
#include "TxoControls.h"
#include "zelASource.h"
#include "zelConfig.h"
#include "zelGameEngine.h"
#include "zelGameParams.h"
#include "zelPlayer.h"
#include "zelVLight.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVideoEngine.h"

namespace
{

// Runs the screen shown after a level is won as a chain of stages: the dominoes run on briefly,
// then come the results board, the hint tokens, the rescued parrot and the auto-save. Activate
// takes the main play screen from the activation data, records the results in the player's profile
// and resets the stage. From then on both the timer in Action and the player's input go through
// AdvanceStage, which passes over a caption with nothing to show. The save reports back through
// OnGameCmd, and Leave goes on to the next screen through Retire, which gives up the shared domino
// set.
constexpr std::uint32_t kBoardResource = 222;
constexpr std::uint32_t kBarModelResource = 202;
constexpr std::uint32_t kTimeIconResource = 203;
constexpr std::uint32_t kDominoIconResource = 204;
constexpr std::uint32_t kHeldResource = 205;
constexpr int kTextureFlags = 4;
// The rescue checkpoint is reached over this many seconds.
constexpr float kRescueJumpSeconds = 2.0f;

// A null engine is passed on as a null player. The users of the result, RecordResults and
// ChooseAutoSaveTarget, both accept a null profile.
CTxoPlayerProfile* SelfProfile(CZelGameEngine* engine)
{
    return TxGetPlayerProfile(engine != nullptr ? engine->GetSelfPlayer() : nullptr);
}

// The title of a saved game: the name of its saved-game record (the records before it skipped);
// empty when the file cannot be read or holds none.
CZelString ReadSaveTitle(const CZelString& path)
{
    CTxFileStream stream(path, TX_FILESTREAM_READ);
    if (!stream.IsValid())
        return CZelString();
    const ZELDWORD total = stream.GetTotalStreamSize();
    // Each turn reads one chunk header; the loop ends at the end of the file or at a header that
    // reads as 0.
    while (stream.GetTotalBytesProcessed() < total && stream.ReadChunkHeader() != 0)
    {
        if (stream.GetInputChunkTag() == TX_CHUNK_SAVED_GAME)
        {
            const char* name = stream.GetInputChunkName();
            return CZelString(name != nullptr ? name : "");
        }
        const ZELDWORD size = stream.GetInputChunkDataSize();
        // A chunk that claims more bytes than are left ends the search. With 100 bytes in all and
        // 60 processed, a size of 50 exceeds the remaining 40, so the title comes back empty.
        if (size > total - stream.GetTotalBytesProcessed())
            break;
        if (size != 0)
            stream.FastForward(size);
    }
    return CZelString();
}

// A reward is identified by time and token count together, so a level whose target keeps its time
// but changes its tokens counts as a new one. The two arrays run in parallel, and the shorter one
// sets the limit.
bool HoldsPair(const CTxoLevelRecord* record, ZELDWORD time, ZELDWORD tokens)
{
    const ZELDWORD count = std::min(record->m_TokenTimes.GetSize(), record->m_TokenValues.GetSize());
    for (ZELDWORD i = 0; i < count; ++i)
        if (record->m_TokenTimes[i] == time && record->m_TokenValues[i] == tokens)
            return true;
    return false;
}

} // namespace

CTxgWin::CTxgWin() : CTxgBase(CZelString("WinGame")) {}

void CTxgWin::Init(CZelGameInitParam* param)
{
    BindVideo(param);
    // Without a video engine the materials, the model and the light stay unloaded, while the
    // saving window below is still made. The drawing code therefore checks the model and the light
    // for null before using them.
    if (GetVideoEngine() != nullptr)
    {
        m_pBoard =
            LoadResourceMaterial(kBoardResource, TX_RESOURCE_TYPE_BITMAP, nullptr, TXMATERIAL_BMP, kTextureFlags);
        m_pBarModel = static_cast<CZelVModel*>(LoadResourceModel(kBarModelResource));
        m_pTimeIcon =
            LoadResourceMaterial(kTimeIconResource, TX_RESOURCE_TYPE_BITMAP, nullptr, TXMATERIAL_BMP, kTextureFlags);
        m_pDominoIcon =
            LoadResourceMaterial(kDominoIconResource, TX_RESOURCE_TYPE_BITMAP, nullptr, TXMATERIAL_BMP, kTextureFlags);
        m_pMaterial205 =
            LoadResourceMaterial(kHeldResource, TX_RESOURCE_TYPE_BITMAP, nullptr, TXMATERIAL_DETECT, kTextureFlags);
        m_pLight = GetVideoEngine()->CreateLight(nullptr);
        if (m_pLight != nullptr)
        {
            m_pLight->SetType(zelVideoNamespace::ELightType(1));
            m_pLight->SetConstantAttenuation(0.0f);
            // Three equal parts of 1/sqrt(3), about 0.577, give the direction a length of 1.
            const float n = 1.0f / std::sqrt(3.0f);
            m_pLight->SetDirection(VTriple{n, n, n});
            m_pLight->SetAmbientColor(Color4{1.0f, 1.0f, 1.0f, 1.0f});
            m_pLight->SetDiffuseColor(Color4{1.0f, 1.0f, 1.0f, 1.0f});
        }
    }
    m_pSavingWnd = new CTxoWnd(VRectangle{-0.3f, -0.1f, 0.3f, 0.1f}, nullptr, this);
    m_pSavingWnd->SetBackColor(Color4{0.0f, 0.0f, 0.0f, 1.0f});
    m_pSavingWnd->SetBorder(1);
    auto* notice =
        new CTxoStaticWnd(CZelString("Auto-Saving..."), VRectangle{-1.0f, -1.0f, 1.0f, 1.0f}, m_pSavingWnd, this);
    notice->SetForeColor(Color4{0.0f, 0.0f, 0.0f, 0.0f});
    notice->SetBackColor(Color4{0.0f, 0.0f, 0.0f, 0.0f});
    AddWindow(m_pSavingWnd);
    // The window stays hidden until BeginAutoSave shows it; OnGameCmd hides it again when the
    // result arrives.
    SetWindowVisible(m_pSavingWnd, 0);
}

void CTxgWin::Destroy()
{
    // Saving stops before the resources go. Each pointer below is set to null after its release,
    // so a second call finds nothing left to release.
    m_SaveEngine.Stop();
    for (CZelVMaterial** material : {&m_pBoard})
        if (*material != nullptr)
            (*material)->Release(), *material = nullptr;
    if (m_pBarModel != nullptr)
        m_pBarModel->Release();
    m_pBarModel = nullptr;
    for (CZelVMaterial** material : {&m_pDominoIcon, &m_pMaterial205, &m_pTimeIcon})
        if (*material != nullptr)
            (*material)->Release(), *material = nullptr;
    if (m_pLight != nullptr)
        m_pLight->Release();
    m_pLight = nullptr;
    CTxgBase::Destroy();
}

void CTxgWin::Activate(CZelGameActivateParam* param)
{
    CTxgBase::Activate(param);
    const CZelVariant* value = GetActivateText(param);
    // The pointer travels as an untyped binary value, so the sender must pass exactly a
    // CTxgMainPlayScreen pointer; the cast cannot check it. Any other kind of value leaves the
    // screen without a main play screen and without a camera.
    m_pMainPlay = value != nullptr && value->GetType() == ZELVAR_BINARY
                      ? static_cast<CTxgMainPlayScreen*>(const_cast<void*>(value->GetPointer()))
                      : nullptr;
    m_pCamera = m_pMainPlay != nullptr ? m_pMainPlay->GetCamera() : nullptr;
    m_SaveEngine.SetGameEngine(GetGameEngine());
    CTxBasicDominoSet* set = GetDominoSet();
    m_fWinTime = 0.0f;
    // Dividing by the speed multiplier takes the speed-up out of the time: 30 simulated seconds at
    // multiplier 2 count as 15. A multiplier of 0 leaves the win time at 0 and avoids the
    // division.
    if (set != nullptr && set->GetSpeedMultiplier() != 0.0f)
        m_fWinTime = set->GetElapsedTime() / set->GetSpeedMultiplier();
    auto* level = dynamic_cast<CDominoSet*>(set);
    m_pRescued = level != nullptr ? level->GetFirstRescuedParrot() : nullptr;
    m_nStage = kRunOn;
    m_bAutoSaving = 0;
    m_bSaveFailed = 0;
    m_bPlayTheEnding = 0;
    m_nTokensEarned = 0;

    // The play time is the main play screen's last visit, compared as unsigned 32-bit.
    std::uint32_t playTime = 0;
    if (m_pMainPlay != nullptr)
        playTime = std::uint32_t(m_pMainPlay->GetDeactivateTime() - m_pMainPlay->GetActivateTime());
    // The results are recorded once per activation, before any caption is drawn, because the
    // tokens stage depends on the count returned here and Leave on the ending flag.
    const TxWinResult result = RecordResults(SelfProfile(GetGameEngine()), set, playTime, m_pRescued);
    m_nTokensEarned = result.tokens;
    m_bPlayTheEnding = result.playTheEnding;

    m_pCheer = static_cast<CZelASource*>(PlayGlobalSoundClip("CHEER_1", 0));
}

// Brings the profile's record for this level up to date and returns the tokens earned, whether the
// record improved, and whether the ending is due. Without a profile or a domino set nothing is
// written and the default result is returned.
TxWinResult CTxgWin::RecordResults(CTxoPlayerProfile* profile, CTxBasicDominoSet* set, std::uint32_t playTime,
                                   CTxParrot* rescued)
{
    TxWinResult result;
    if (profile == nullptr || set == nullptr)
        return result;
    CTxoLevelRecord* record = profile->GetLevelRecordForSet(set);
    record->m_nDominoCount = set->GetVisibleDominoCount();
    record->m_nUnlockItemCount = set->GetUnlockItemCount();

    // Dominoes still moving count as fallen along with those already at rest.
    const ZELDWORD fallen = ZELDWORD(set->GetDominoInMotionCount()) + set->GetDominoAtRestCount();
    if (fallen > record->m_nBestToppled)
    {
        record->m_nBestToppled = fallen;
        result.changed = 1;
    }
    // Completion compares the best count so far, not just this run's, with the current number of
    // visible dominoes. It is set once and not taken back here.
    if (record->m_nBestToppled == record->m_nDominoCount && record->m_nComplete != 1)
    {
        record->m_nComplete = 1;
        result.changed = 1;
    }
    // A stored time of 0 means that there is no best time yet, so the first win sets it.
    if (record->m_nBestTime == 0 || playTime < record->m_nBestTime)
    {
        record->m_nBestTime = playTime;
        result.changed = 1;
    }

    // Every target pair already rewarded is dropped, each of its copies with it; the rest pay
    // when their time is 0 (no limit) or beaten in whole seconds.
    T_ZELArray<ZELDWORD>& times = set->GetTimesToBeat();
    T_ZELArray<ZELDWORD>& values = set->GetTokensAwarded();
    const ZELDWORD pairs = std::min(times.GetSize(), values.GetSize());
    // The candidates are gathered before any reward is added to the record. Adding inside the same
    // loop would make a second copy of a pair in this level look already rewarded.
    std::vector<std::pair<ZELDWORD, ZELDWORD>> candidates;
    for (ZELDWORD i = 0; i < pairs; ++i)
        if (!HoldsPair(record, times[i], values[i]))
            candidates.emplace_back(times[i], values[i]);
    const ZELDWORD seconds = playTime / 1000u;
    for (const auto& [time, tokens] : candidates)
    {
        // The whole seconds must be below the target. For a target of 60, a play time of 59999 ms
        // gives 59 and pays, while 60000 ms gives 60 and does not.
        if (time != 0 && seconds >= time)
            continue;
        record->m_TokenTimes.Add(time);
        record->m_TokenValues.Add(tokens);
        result.tokens += tokens;
    }
    profile->SetHintTokens(profile->GetHintTokens() + result.tokens);

    if (rescued != nullptr)
        profile->MarkParrotRescued(rescued->GetName());

    // The ending is considered when this win changed the toppled count, the completion or the best
    // time; tokens and a rescue alone do not count. The shown flag is set at the same moment, so
    // later wins with this profile do not ask for the ending again.
    if (result.changed && profile->AreAllLevelsComplete() && profile->GetAllLevelsCompleteShown() == 0)
    {
        profile->SetAllLevelsCompleteShown();
        result.playTheEnding = 1;
    }
    return result;
}

void CTxgWin::Deactivate()
{
    m_SaveEngine.Stop();
    CTxgBase::Deactivate();
}

void CTxgWin::Action(CZelGameFrameParam* frame)
{
    CTxgBase::Action(frame);
    m_SaveEngine.Action();
    // The camera comes from the main play screen and is stepped here during the rescue stage, so
    // that the jump started in AdvanceStage can play out.
    if (m_nStage == kRescue && m_pCamera != nullptr)
        m_pCamera->Action(frame, 0);
    CTxBasicDominoSet* set = GetDominoSet();
    if (set != nullptr)
    {
        // Frame time is in milliseconds and the set wants seconds: 16 becomes 0.016. The set is
        // stepped in every stage, so dominoes go on falling behind the captions.
        const float seconds = frame != nullptr ? float(frame->GetFrameTime()) / 1000.0f : 0.0f;
        set->Action(seconds);
        // The same scaled time as in Activate is compared, so the wait lasts kRunOnSeconds
        // whatever the speed multiplier. At multiplier 0 the timer does not fire, and the player's
        // input moves the stage on.
        if (m_nStage == kRunOn && set->GetSpeedMultiplier() != 0.0f &&
            set->GetElapsedTime() / set->GetSpeedMultiplier() > m_fWinTime + kRunOnSeconds)
            AdvanceStage();
    }
}

// Moves one visible stage forward. A stage with nothing to show falls through to the next: with no
// tokens but a rescued parrot, one press goes from the board to the rescue, and with neither it
// goes straight to the save.
void CTxgWin::AdvanceStage()
{
    // After a failed save the stage is still kSaving, which ignores input. This test must come
    // first, or the player could not get out of the screen.
    if (m_bSaveFailed)
    {
        Leave();
        return;
    }
    switch (m_nStage)
    {
    case kSaving:
        return;
    case kRunOn:
        m_nStage = kBoard;
        return;
    case kBoard:
        m_nStage = kTokens;
        if (m_nTokensEarned > 0)
            return;
        [[fallthrough]];
    case kTokens:
        m_nStage = kRescue;
        if (m_pRescued != nullptr)
        {
            auto* level = dynamic_cast<CDominoSet*>(GetDominoSet());
            CTxCheckpoint* rescueCam = level != nullptr ? level->FindRescueCamera() : nullptr;
            if (rescueCam != nullptr && m_pMainPlay != nullptr)
                m_pMainPlay->JumpToCheckpoint(rescueCam, kRescueJumpSeconds);
            return;
        }
        [[fallthrough]];
    case kRescue:
    default:
        // The stage is set before the save begins, so further presses return early and cannot
        // start a second save.
        m_nStage = kSaving;
        StopCheer();
        BeginAutoSave();
        return;
    }
}

void CTxgWin::StopCheer()
{
    if (m_pCheer != nullptr)
        m_pCheer->Stop();
    m_pCheer = nullptr;
}

CZelString CTxgWin::FindNewestSave()
{
    return FindStartupProfile();
}

// Returns the file that the auto-save may overwrite, or an empty string when none qualifies. The
// newest save must be the one this profile wrote last, and its title must begin with the auto-save
// title, which protects a save the player named otherwise.
CZelString CTxgWin::ChooseAutoSaveTarget(CTxoPlayerProfile* profile, const CZelString& newestSave)
{
    if (newestSave.IsEmpty() || profile == nullptr)
        return CZelString();
    // Another playthrough's auto-save is never overwritten: only the file this profile wrote last.
    const CZelString own = profile->GetSavePath();
    if (own.IsEmpty() || std::strcmp(own.GetString(), newestSave.GetString()) != 0)
        return CZelString();
    const CZelString title = ReadSaveTitle(newestSave);
    const std::size_t length = std::strlen(kAutoSaveTitle);
    // Just the beginning is compared, so a title with more text after the auto-save title still
    // matches.
    if (std::size_t(title.GetLength()) < length || std::strncmp(title.GetString(), kAutoSaveTitle, length) != 0)
        return CZelString();
    return newestSave;
}

void CTxgWin::BeginAutoSave()
{
    // With auto-saves turned off the screen is left at once, without the notice.
    if (zelReadUserConfigDWord("Game", "AllowAutoSaves", 1) == 0)
    {
        Leave();
        return;
    }
    SetWindowVisible(m_pSavingWnd, 1);
    const CZelString target = ChooseAutoSaveTarget(SelfProfile(GetGameEngine()), FindNewestSave());
    // Set before the request, so that a result delivered during the call is not overwritten by
    // this line.
    m_bAutoSaving = 1;
    // The level select draws the saved game's picture of the menu room when it offers one.
    auto* levelSelect = static_cast<CZelGameModule*>(FindGameModule("LevelSelect"));
    auto* view = dynamic_cast<ITxoSaveView*>(levelSelect);
    m_SaveEngine.RequestSave(target, CZelString(kAutoSaveTitle), this, view, GetMenuRoomSet(), 0, nullptr);
}

void CTxgWin::OnGameCmd(ZELLONG player, ZELLONG cmd, void* data, ZELDWORD size)
{
    CTxgBase::OnGameCmd(player, cmd, data, size);
    if (cmd != TXG_CMD_SAVE_RESULT || data == nullptr || size == 0)
        return;
    CTxoGameCmdPayload payload(GetGameCmdMemMgr());
    payload.LoadFormatted(nullptr, data, size);
    // Starts at 0, which means failure, so the save counts as done only if the payload supplies a
    // nonzero number.
    float ok = 0.0f;
    payload.GetNumberField(0, ok);
    SetWindowVisible(m_pSavingWnd, 0);
    m_bAutoSaving = 0;
    if (ok != 0.0f)
    {
        Leave();
        return;
    }
    ShowMessageBox(CZelString("The Save Operation failed"), TXG_MSGBOX_OK);
    // The screen stays up with the message; the next input reaches AdvanceStage, which sees this
    // flag and leaves.
    m_bSaveFailed = 1;
}

CZelString CTxgWin::GetEndCutPath()
{
    return GetDataPath() + "endcut.set";
}

void CTxgWin::Leave()
{
    if (m_bPlayTheEnding)
        Retire(CZelString("Loader"), CZelVariant(GetEndCutPath().GetString()), ZEL_RETIRE_CLEAR_ALL);
    else
        Retire(CZelString("LevelSelect"), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
}

// Every way out of the screen passes through here. Unless the screen is merely parked, the save
// and the cheer are stopped, the simulation is ended, and then the set is released and its pointer
// cleared, before the base class changes screens. Parking keeps the set.
void CTxgWin::Retire(const CZelString& name, const CZelVariant& data, ERetireMode mode)
{
    if (mode != ZEL_RETIRE_PARK)
    {
        m_SaveEngine.Stop();
        StopCheer();
        if (CTxBasicDominoSet* set = GetDominoSet())
        {
            if (auto* level = dynamic_cast<CDominoSet*>(set))
                level->EndSimulation(0);
            set->Release();
            SetDominoSet(nullptr);
        }
    }
    CTxgBase::Retire(name, data, mode);
}

void CTxgWin::OnMouseBtnDown(EZelMouseButton, int, int)
{
    // Input meant for the open console must not move the captions on. The two key handlers below
    // follow the same rule.
    if (!IsConsoleVisible())
        AdvanceStage();
}

void CTxgWin::OnCharDown(unsigned char, EZelKeyboardState)
{
    if (!IsConsoleVisible())
        AdvanceStage();
}

void CTxgWin::OnSpecialKeyDown(ZELLONG)
{
    if (!IsConsoleVisible())
        AdvanceStage();
}

int CTxgWin::OnConsoleRecv(CZelEngine* engine, CZelConsole* console, const void* data, EZelConMsgFormat format,
                           EZelConMsgType type, EZelConMsgPriority priority, void* userData)
{
    const int handled = CTxgBase::OnConsoleRecv(engine, console, data, format, type, priority, userData);
    if (IsMenuCommand(data, format, type, "submit") && !IsConsoleVisible())
    {
        ExitMenuModule();
        // Parking, unlike the retirements in Leave, keeps the domino set while the bug report is
        // open.
        Retire(CZelString("BugReport"), CZelVariant(0), ZEL_RETIRE_PARK);
    }
    return handled;
}
