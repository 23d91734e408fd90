// The main menu: the menu room, its Lua menu and command words, the saved-game picker, the earned
// unlock items and the once-per-run update check with its icon.
#include "TxgMainMenu.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "TumbleMgr.h"
#include "TxCheckpoint.h"
#include "TxContentNames.h"
#include "TxDominoSet.h"
#include "TxMachine.h"
#include "TxParrot.h"
#include "TxPlayerProfile.h"
#include "TxResources.h"
#include "TxSoundClipMgr.h"
#include "TxStartup.h"
#include "TxStream.h"
#include "TxUnlockItem.h"
#include "TxWorldObjectIterator.h"
#include "TxXmlDocument.h"
#include "TxZelScriptingModule.h"
#include "TxgMenuRoom.h"
#include "vrtRuntime.h"
#include "zelConfig.h"
#include "zelConsole.h"
#include "zelGameEngine.h"
#include "zelGameParams.h"
#include "zelLuaMenuSelection.h"
#include "zelMenuModule.h"
#include "zelMenuSelection.h"
#include "zelThread.h"
#include "zelVMaterial.h"

// Runs the main menu: a room with parrots drawn behind a script-built menu, a saved-game picker,
// earned machines and an update icon. Init wires up the camera, checkpoint manager and picker;
// Activate then rebuilds the menus, loads the room and may start the update thread. Action moves
// the room through UpdateRoom, and Render draws it. Menu choices come back as command text to
// OnConsoleRecv, which names the next module and retires this one. The update thread reports to
// drawing and input through m_bUpdateAvailable. Deactivate silences the screen but keeps the room,
// which Destroy frees.
const char* const kTxUpdateFilePath = "/updates/tumblixdemo/version.xml";
const char* const kTxUpdateHostKey = "UpdateHost";
const char* const kTxUpdateHostDefault = "";

namespace
{
constexpr const char* kGameSection = "Game";
constexpr std::size_t kMaxVersionText = 512;

// Where an earned unlock item stands in the room, by its checksum.
struct UnlockPlace
{
    ZELDWORD checksum;
    float x, z, rotation;
};
// RenderUnlockItems draws an item only if its checksum has a row here, so a new item needs its own
// row to appear in the room.
constexpr UnlockPlace kUnlockPlaces[] = {
    {0x33C4B484u, 91.0f, -67.0f, 0.0f}, {0x9C3E23C0u, 72.0f, -73.0f, 0.0f}, {0xFEA60BD7u, 79.0f, -81.0f, 0.0f}};
} // namespace

CZelString TxGetUpdateFileUrl()
{
    CZelString host = zelReadUserConfigString(kGameSection, kTxUpdateHostKey, kTxUpdateHostDefault);
    std::string text = host.GetString() != nullptr ? host.GetString() : "";
    // The file path brings its own leading slash, so trailing ones are cut from the host: "host//"
    // becomes "host" and then "host/updates/tumblixdemo/version.xml".
    while (!text.empty() && text.back() == '/')
        text.pop_back();
    // Without a host there is nothing to fetch; CheckForUpdates takes the empty result as a reason
    // to stop before loading anything.
    if (text.empty())
        return CZelString("");
    text += kTxUpdateFilePath;
    return CZelString(text.c_str());
}

// Loads the XML document at the URL and copies the text of one child of its root. The caller's
// string is written only when every step has succeeded, so on false it keeps its old value.
bool TxReadPublishedVersion(const char* url, CZelString& out)
{
    CXmlDocument document;
    if (!document.Load(url))
        return false;
    long count = 0;
    CXmlNodeList* children = document.SelectNodes(document.GetRootNode(), nullptr, &count);
    if (children == nullptr)
        return false;
    TxXmlNode node = document.GetListItem(children, 1);
    // One byte more than the 512-character limit leaves room for the terminator, and the zero fill
    // keeps the buffer a valid empty string before the read.
    char text[kMaxVersionText + 1] = {};
    const bool read = node != nullptr && document.GetNodeText(node, text, sizeof text);
    // The list is released before the result is tested, so a failed read gives it back too.
    children->Release();
    if (!read)
        return false;
    out = text;
    return true;
}

CTxgMainMenu::CTxgMainMenu() : CTxgBase(CZelString("MainMenu")) {}

CTxgMainMenu::~CTxgMainMenu() = default;

void CTxgMainMenu::Init(CZelGameInitParam* param)
{
    BindVideo(param);
    // The camera and the checkpoint manager each receive the other's address, so the camera is
    // handed a manager whose own Init has yet to run.
    m_Camera.Init(param, this, &m_CheckpointMgr, nullptr);
    m_CheckpointMgr.Init(param, this, &m_Camera, nullptr);
    m_Picker.Init(param, this);
    SetShowVersion(1);
}

void CTxgMainMenu::Destroy()
{
    // The thread goes first because its procedure works on this object; the members it may touch
    // must outlive it.
    if (m_pUpdateThread != nullptr)
    {
        m_pUpdateThread->End();
        delete m_pUpdateThread;
        m_pUpdateThread = nullptr;
    }
    if (m_pRoomSet != nullptr)
    {
        // The room is held through its base type, and only a CDominoSet has a simulation to end.
        // That has to happen before the object is destroyed.
        if (auto* room = dynamic_cast<CDominoSet*>(m_pRoomSet))
            room->EndSimulation(0);
        TumbleMgr_DestroyObject(m_pRoomSet);
        m_pRoomSet = nullptr;
    }
    if (m_pUpdateIconMaterial != nullptr)
        m_pUpdateIconMaterial->Release();
    m_pUpdateIconMaterial = nullptr;
    m_Picker.Destroy();
    m_CheckpointMgr.Destroy();
    m_Camera.Destroy();
    CTxgBase::Destroy();
}

// ---------------------------------------------------------------------------------------------
// Activation

void CTxgMainMenu::Activate(CZelGameActivateParam* param)
{
    CTxgBase::Activate(param);
    // The thread pointer stays set until Destroy, so returning to the menu does not start a second
    // check. If the setting was 0, it is read again at the next activation.
    if (m_pUpdateThread == nullptr && zelReadUserConfigDWord(kGameSection, "CheckForUpdates", 1) != 0)
    {
        // Loaded before the thread starts, so the icon's material has been requested by the time
        // the thread can raise the flag that makes Render draw it.
        if (m_pUpdateIconMaterial == nullptr)
            m_pUpdateIconMaterial = LoadResourceMaterial(299, "Surface", nullptr, TXMATERIAL_DETECT, 0);
        m_pUpdateThread = zelCreateThread(&CTxgMainMenu::UpdateThreadProc, this, true, false);
    }

    // Has to come before the push below, because it destroys the engine's menu modules and builds
    // them anew.
    RebuildMenus();
    if (CZelGameEngine* engine = GetGameEngine())
        engine->PushMenuModule(CZelString("MainMenu"));

    LoadRoom();
    if (m_pRoomSet != nullptr)
    {
        m_CheckpointMgr.Activate(param, m_pRoomSet);
        m_Camera.Activate(param);
        // Zero seconds puts the camera at the start checkpoint without a glide; the menu commands
        // use 0.5 for a visible move.
        ZoomToCheckpoint('A', 0.0f);
        // Music is only requested here. UpdateRoom starts it on the first frame in which this
        // module is the active one, then clears the request so that it starts once per activation.
        m_bMusicPending = 1;
        PrepareParrots();
        SetMenuRoomSet(m_pRoomSet);
    }
    else if (GetVideoEngine() != nullptr && gfxGetContext() != nullptr)
        gfxClearColor(0.0f, 0.0f, 0.0f, 0.0f);

    m_Picker.Activate();
    // Restarting the clock makes the update icon fade in again each time the menu is entered.
    m_fUpdateIconTime = 0.0f;
    zelTrace("TX : Main menu activated\n");
}

void CTxgMainMenu::RebuildMenus()
{
    CZelGameEngine* engine = GetGameEngine();
    if (engine == nullptr)
        return;
    // The old modules go before the scripts are parsed, so repeated activations do not pile up
    // menus or "Continue" entries.
    engine->DestroyMenuModules();
    if (auto* scripting = static_cast<CTxZelScriptingModule*>(TumbleMgr_GetScriptingModule()))
        scripting->ParseMenuScripts(engine->GetMenuModules());
    engine->InitMenuModules();
    // "Continue" is added only outside test mode and when the picker has a saved game to continue
    // from.
    if (IsTestMode() || !m_Picker.HasSavedGames())
        return;
    if (CZelMenuModule* menu = engine->GetMenuModule(CZelString("MainMenu")))
        // A script menu draws and chooses only its own kind of entry.
        menu->_AddMenuSelection(new CZelLuaMenuSelection(TXG_MAINMENU_CONTINUE_ID, CZelString("Continue")), 0);
}

void CTxgMainMenu::LoadRoom()
{
    // The room survives Deactivate, so a later activation reuses it instead of reading the file
    // again.
    if (m_pRoomSet != nullptr)
        return;
    zelTrace("TX : Loading Main menu set\n");
    const CZelString path = GetDataPath() + "mainmenu.set";
    CTxFileStream stream(path, TX_FILESTREAM_READ);
    if (!stream.IsValid())
    {
        // The menu still works, drawn over black.
        LogToConsoles(TX_MSG_WARNING, "TX : The menu room %s does not open; the menu is shown without it\n",
                      path.GetString());
        return;
    }
    CTxObject* loaded = TumbleMgr_Load(&stream, ZELDWORD(stream.GetTotalStreamSize()), TxGetStandardTemplateSet(), 64);
    m_pRoomSet = dynamic_cast<CTxBasicDominoSet*>(loaded);
    // A file may load as some other kind of object. The cast then gives null, and the object must
    // be destroyed here because no member keeps it.
    if (m_pRoomSet == nullptr && loaded != nullptr)
        TumbleMgr_DestroyObject(loaded);
    if (m_pRoomSet == nullptr)
        LogToConsoles(TX_MSG_WARNING, "TX : The menu room %s could not be read; the menu is shown without it\n",
                      path.GetString());
    // Reached whether or not the read gave a usable room, so no domino set is left active after
    // the load.
    TumbleMgr_SetActiveDominoSet(nullptr);
    zelTrace("TX : Main menu set loaded\n");
}

void CTxgMainMenu::PrepareParrots()
{
    auto* room = dynamic_cast<CDominoSet*>(m_pRoomSet);
    if (room == nullptr)
        return;
    room->EnsureParrotPlacements();
    // Gathered first: a parrot that moves is filed again, which ends a walk of the room.
    std::vector<CTxParrot*> parrots;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = room->GetFirstObject(TX_HINT_PARROT, iterator); object != nullptr;
         object = room->GetNextObject(iterator))
        if (auto* parrot = dynamic_cast<CTxParrot*>(object))
            parrots.push_back(parrot);
    for (CTxParrot* parrot : parrots)
    {
        // Every parrot of the room sits on its perch beside the lead, turned as the lead is (the
        // lead keeps its own matrix; identity without a lead).
        float facing[16];
        room->ComputeParrotPerchMatrix(parrot, facing);
        parrot->SetMatrix(facing, 1);
        parrot->EnableThinking(0);
        parrot->EnableSleeping(0);
        parrot->EnableFlyingToHops(0);
    }
    // The lead is sent off last, after the loop has computed the perch matrices of the other
    // parrots, which depend on where the lead is.
    if (CTxParrot* lead = room->GetParrot("Pimento"))
        lead->FlyToPerch("World", 0.0f, VTriple{0.0f, 0.0f, 0.0f});
}

void CTxgMainMenu::Deactivate()
{
    StopMusicClip();
    StopAllSoundClips();
    if (m_pRoomSet != nullptr)
    {
        CTxWorldObjectIterator iterator;
        // Parrots have sound sources of their own, which are stopped one by one in addition to the
        // general stop above.
        for (CTxWorldObject* object = m_pRoomSet->GetFirstObject(TX_HINT_PARROT, iterator); object != nullptr;
             object = m_pRoomSet->GetNextObject(iterator))
            if (auto* parrot = dynamic_cast<CTxParrot*>(object))
                StopSoundClipSource(parrot->GetSoundSource());
    }
    m_CheckpointMgr.Reset();
    m_Picker.Deactivate();
    // Entries marked as new count as seen once the player leaves the menu; the achievements
    // command removes its own mark earlier.
    if (CTxoPlayerProfile* profile = TxMenuRoomProfile(this))
        profile->ClearNewMenuEntries();
    CTxgBase::Deactivate();
}

// ---------------------------------------------------------------------------------------------
// Frames

void CTxgMainMenu::UpdateRoom(CZelGameFrameParam* frame)
{
    // Without a room the rest of the frame is skipped, including the picker, the icon clock and
    // the start of the music.
    if (m_pRoomSet == nullptr)
        return;
    m_CheckpointMgr.Action(frame);
    m_Picker.Action(frame);
    m_Camera.Action(frame, 0);
    // Milliseconds become seconds: 16 gives 0.016. A null frame counts as no time passed.
    const float seconds = float(frame != nullptr ? frame->GetFrameTime() : 0) * 0.001f;
    // The clock runs only once an update is known, so the fade begins when the icon first appears
    // and not when the menu opened.
    if (m_bUpdateAvailable.load() != 0)
        m_fUpdateIconTime += seconds;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = m_pRoomSet->GetFirstObject(TX_HINT_PARROT, iterator); object != nullptr;
         object = m_pRoomSet->GetNextObject(iterator))
        object->Action(seconds);

    CZelGameEngine* engine = GetGameEngine();
    // The room above keeps moving under another active module, but a menu or music started now
    // would intrude on that module.
    if (engine == nullptr || engine->GetActiveModule() != this)
        return;
    // Several commands close the menu before parking this screen, so it is pushed again once the
    // screen is active without one.
    if (engine->GetActiveMenu() == nullptr)
        engine->PushMenuModule(CZelString("MainMenu"));
    if (m_bMusicPending)
    {
        PlayMusicClip(TxContentNames::kMenuMusic);
        m_bMusicPending = 0;
    }
}

void CTxgMainMenu::Action(CZelGameFrameParam* frame)
{
    CTxgBase::Action(frame);
    UpdateRoom(frame);
}

// ---------------------------------------------------------------------------------------------
// Camera

void CTxgMainMenu::ZoomToCheckpoint(int key, float seconds)
{
    if (m_pRoomSet == nullptr)
        return;
    // An unknown key finds no checkpoint and leaves the camera where it is.
    if (CTxCheckpoint* checkpoint = m_CheckpointMgr.FindCheckpoint(key))
        ZoomToCheckpointObject(checkpoint, seconds);
}

void CTxgMainMenu::ZoomToCheckpointObject(CTxCheckpoint* checkpoint, float seconds)
{
    if (checkpoint == nullptr)
        return;
    m_CheckpointMgr.JumpToCheckpoint(checkpoint, seconds);
}

int CTxgMainMenu::IsCameraAtCheckpoint(int key)
{
    CTxCheckpoint* wanted = m_CheckpointMgr.FindCheckpoint(key);
    // A target, when there is one, decides alone: with current 'A' and target 'B', asking for 'B'
    // gives 1 and for 'A' gives 0. The current checkpoint counts only when there is no target.
    return wanted != nullptr && (m_CheckpointMgr.GetTargetCheckpoint() == wanted ||
                                 (m_CheckpointMgr.GetTargetCheckpoint() == nullptr &&
                                  m_CheckpointMgr.GetCurrentCheckpoint() == wanted))
               ? 1
               : 0;
}

// ---------------------------------------------------------------------------------------------
// The saved-game picker

void CTxgMainMenu::RefreshSavedGames()
{
    m_Picker.Refresh(true);
}

void CTxgMainMenu::SetNewSaveThumbnail(CZelVMaterial* material)
{
    // The picture is set before the refresh so that the refreshed entries can use it.
    m_Picker.SetNewEntryPicture(material);
    m_Picker.Refresh(false);
}

void CTxgMainMenu::EnableSavedGameHover(int enable)
{
    m_Picker.SetVisible(enable != 0);
    // Hover is worked out at once from the present cursor position, since OnMouseMove would update
    // it only at the next movement.
    if (enable != 0)
        m_Picker.UpdateHover(GetCursorX(), GetCursorY());
}

// ---------------------------------------------------------------------------------------------
// Input

int CTxgMainMenu::OnConsoleRecv(CZelEngine* engine, CZelConsole* console, const void* data, EZelConMsgFormat format,
                                EZelConMsgType type, EZelConMsgPriority priority, void* userData)
{
    const int result = CTxgBase::OnConsoleRecv(engine, console, data, format, type, priority, userData);
    if (result != 0)
        return result;
    CZelGameEngine* game = GetGameEngine();
    if (game == nullptr)
        return result;
    // Log lines reach here on the thread that logs, which may hold the core's console lock while
    // the main thread, holding the engine's module lock, waits for it: only a command (always
    // the main thread's) may ask the engine about its console.
    if (type != ZEL_MSG_COMMAND || format != ZEL_MSGFMT_TEXT)
        return result;
    auto is = [&](const char* word) { return IsMenuCommand(data, format, type, word) != 0; };
    const bool hidden = !IsConsoleVisible();
    // Covers both conditions, an open menu and a hidden console. With the console showing, retire
    // is the one word below that still acts.
    const bool menuOpen = GetActiveMenu() != nullptr && hidden;
    const CZelVariant none(0);

    if (is("retire"))
        Retire(CZelString(""), none, ZEL_RETIRE_DEACTIVATE);
    else if (is("loadgame"))
    {
        if (menuOpen)
        {
            // The camera starts its half-second move before the screen is parked, and the menu is
            // left open, unlike in the commands that call ExitMenuModule.
            ZoomToCheckpoint('B', 0.5f);
            Retire(CZelString("LoadGame"), none, ZEL_RETIRE_PARK);
        }
    }
    else if (is("tutorial"))
    {
        if (menuOpen)
        {
            game->ExitMenuModule();
            Retire(CZelString("Loader"), CZelVariant((GetDataPath() + "trainer.set").GetString()),
                   ZEL_RETIRE_DEACTIVATE);
        }
    }
    else if (is("loadcustompuzzle"))
    {
        if (menuOpen)
        {
            ZoomToCheckpoint('L', 0.5f);
            Retire(CZelString("LoadCustomPuzzle"), none, ZEL_RETIRE_PARK);
        }
    }
    else if (is("submit"))
    {
        if (hidden)
        {
            game->ExitMenuModule();
            Retire(CZelString("BugReport"), none, ZEL_RETIRE_PARK);
        }
    }
    else if (is("options"))
    {
        if (menuOpen)
            Retire(CZelString("Options"), none, ZEL_RETIRE_PARK);
    }
    else if (is("newgame"))
    {
        if (menuOpen)
        {
            game->ExitMenuModule();
            // The profile is reset before the Loader is requested, so the first level starts from
            // the cleared profile. Without a self player the level is loaded all the same.
            if (CZelPlayer* self = game->GetSelfPlayer())
                ResetPlayerProfile(self);
            Retire(CZelString("Loader"), CZelVariant((GetDataPath() + "l1d.set").GetString()), ZEL_RETIRE_DEACTIVATE);
        }
    }
    else if (is("credits"))
    {
        if (menuOpen)
        {
            game->ExitMenuModule();
            // Passes this screen's address as a binary value, so the receiver must read it back as
            // a pointer to this same type.
            Retire(CZelString("Credits"), CZelVariant(static_cast<const void*>(this), 0, 0), ZEL_RETIRE_PARK);
        }
    }
    else if (is("achievements"))
    {
        if (menuOpen)
        {
            if (CTxoPlayerProfile* profile = TxMenuRoomProfile(this))
                profile->RemoveNewMenuEntry(CZelString("MainMenu"), 5);
            game->ExitMenuModule();
            Retire(CZelString("Achievements"), CZelVariant(static_cast<const void*>(this), 0, 0), ZEL_RETIRE_PARK);
        }
    }
    else if (is("continue"))
    {
        if (menuOpen)
        {
            const CZelString newest = m_Picker.GetNewestSavedGamePath();
            // The path is looked up while the menu is still open, so when no save is found the
            // command does nothing and the menu stays.
            if (!newest.IsEmpty())
            {
                game->ExitMenuModule();
                Retire(CZelString("Loader"), CZelVariant(newest.GetString()), ZEL_RETIRE_DEACTIVATE);
            }
        }
    }
    // Still zero here, even when one of the words above has been acted on.
    return result;
}

void CTxgMainMenu::OnCharDown(unsigned char c, EZelKeyboardState state)
{
    CZelGameEngine* engine = GetGameEngine();
    // Sampled before the base handles the key. A menu that was open before and is gone afterwards
    // means this key press closed it, which is the one case that continues below.
    const bool hadMenu = GetActiveMenu() != nullptr;
    CTxgBase::OnCharDown(c, state);
    if (c != ZEL_CHAR_ESCAPE || !hadMenu || GetActiveMenu() != nullptr || engine == nullptr)
        return;
    // Escape on the top menu works as choosing "Exit": the menu is pushed again, its entries are
    // walked from the first, and the one with that text is executed.
    engine->PushMenuModule(CZelString("MainMenu"));
    CZelMenuModule* menu = engine->GetActiveMenu();
    if (menu == nullptr)
        return;
    menu->_SetActiveSelection(ZELDWORD(0));
    // The main menu always has an "Exit" entry; the walk stops after one round all the same.
    for (ZELDWORD step = 0; step < menu->GetMenuSelectionCount(); ++step)
    {
        CZelMenuSelection* active = menu->GetActiveSelection();
        if (active != nullptr && active->_GetText() == CZelString("Exit"))
        {
            engine->ExecuteActiveMenuSelection();
            return;
        }
        menu->IncrementActiveSelection();
    }
}

int CTxgMainMenu::IsCursorOnUpdateIcon(int x, int y)
{
    float dx = 0.0f;
    float dy = 0.0f;
    ScreenToDeviceCoords(x, y, dx, dy, GetRenderWidth(), GetRenderHeight());
    // The square spans 0.4 device units each way around (-0.75, -0.75), the centre at which
    // RenderUpdateIcon draws. It stays fixed while the icon pulses.
    return dx >= -0.95f && dx <= -0.55f && dy >= -0.95f && dy <= -0.55f ? 1 : 0;
}

int CTxgMainMenu::IsUpdateIconHit(int x, int y)
{
    return m_bUpdateAvailable.load() != 0 && IsCursorOnUpdateIcon(x, y) ? 1 : 0;
}

void CTxgMainMenu::OnMouseBtnDown(EZelMouseButton button, int x, int y)
{
    // The hit test needs a detected update, so clicks in this corner are ordinary ones until the
    // icon is shown. A hit retires the screen and the click still goes on to the base.
    if (IsUpdateIconHit(x, y))
    {
        vrtSetCheckForUpdatesOnDestroy(true);
        m_bUpdaterRequested = 1;
        Retire(CZelString(""), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
    }
    CTxgBase::OnMouseBtnDown(button, x, y);
}

void CTxgMainMenu::OnMouseMove(int x, int y)
{
    CTxgBase::OnMouseMove(x, y);
    if (m_Picker.GetVisible())
        m_Picker.UpdateHover(x, y);
}

// ---------------------------------------------------------------------------------------------
// The update check

ZELDWORD CTxgMainMenu::UpdateThreadProc(void* data)
{
    // The data pointer is the screen that Activate passed to zelCreateThread, already of this
    // exact type.
    static_cast<CTxgMainMenu*>(data)->CheckForUpdates();
    return 0;
}

// Runs on the update thread. It touches the configuration first and raises the atomic flag last,
// so once the main thread sees the flag the new version has been recorded.
void CTxgMainMenu::CheckForUpdates()
{
    try
    {
        const CZelString url = TxGetUpdateFileUrl();
        CZelString published;
        if (url.IsEmpty() || !TxReadPublishedVersion(url.GetString(), published))
            return;
        // Before anything is recorded, the program's own file version is the reference. With own
        // version 1.0 and 1.1 published, the first check records 1.1 and shows the icon; a later
        // run finds them equal and stays quiet. Any difference counts, not only a higher number.
        const CZelString seen =
            zelReadUserConfigString(kGameSection, "LastUpdateDetected", GetFileVersionString().GetString());
        if (published == seen)
            return;
        zelWriteUserConfigString(kGameSection, "LastUpdateDetected", published.GetString());
        m_bUpdateAvailable.store(1);
    }
    catch (...)
    {
        // A failed check changes nothing and says nothing.
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CTxgMainMenu::Render()
{
    if (GetVideoEngine() != nullptr && gfxGetContext() != nullptr)
    {
        gfxClear(7);
        m_Camera.Look();
        // The room is drawn first, then the unlocked machines, then the icon, so the icon blends
        // over what is already there. The base follows even without a graphics context.
        RenderDominoSet(m_pRoomSet);
        RenderUnlockItems();
        if (m_bUpdateAvailable.load() != 0)
            RenderUpdateIcon();
    }
    CTxgBase::Render();
}

void CTxgMainMenu::RenderDominoSet(CTxBasicDominoSet* set)
{
    if (set == nullptr || GetVideoEngine() == nullptr || gfxGetContext() == nullptr)
        return;
    gfxEnableLighting(1);
    // The environment is refreshed before the set is drawn, so this frame's drawing uses the
    // refreshed state.
    if (auto* room = dynamic_cast<CDominoSet*>(set))
        room->RefreshEnvironment(1);
    set->Render(int(TumbleMgr_GetDrawFlags()));
    gfxFlush("CTxgMainMenu::RenderDominoSet");
    // The picker is drawn after the room's flush and has a flush of its own. Being drawn here, it
    // appears only together with a room.
    m_Picker.Render();
    gfxFlush("CTxgMainMenu::RenderDominoSet [LoadUI]");
}

void CTxgMainMenu::RenderUnlockItems()
{
    CTxoPlayerProfile* profile = TxMenuRoomProfile(this);
    if (profile == nullptr)
        return;
    for (ZELDWORD i = 0; i < profile->GetUnlockItemCount(); ++i)
    {
        CTxUnlockItem* item = profile->GetUnlockItem(i);
        CTxMachineTemplate* machine = item != nullptr ? item->GetMachineTemplate() : nullptr;
        // Empty slots and items without a machine template have nothing to draw and are passed
        // over.
        if (machine == nullptr)
            continue;
        ZELDWORD checksum = 0;
        item->GetChecksum(checksum);
        const auto place = std::find_if(std::begin(kUnlockPlaces), std::end(kUnlockPlaces),
                                        [checksum](const UnlockPlace& p) { return p.checksum == checksum; });
        if (place == std::end(kUnlockPlaces))
            continue;
        VTriple minimum{};
        VTriple maximum{};
        machine->GetBounds(minimum, maximum);
        gfxPushMatrix();
        // Lifts the machine by half its height above 527.35. With y bounds of -2 and 2 it moves to
        // 529.35, so its lowest point rests at 527.35. This presumes bounds centred on the model's
        // origin.
        gfxTranslate(place->x, (maximum.y - minimum.y) * 0.5f + 527.35f, place->z);
        gfxRotate(place->rotation, 0.0f, 1.0f, 0.0f);
        machine->Render(307);
        gfxPopMatrix();
        gfxFlush("CTxgMainMenu::RenderUnlockItems");
    }
}

void CTxgMainMenu::RenderUpdateIcon()
{
    const int height = GetRenderHeight();
    // The height divides the width below, so a window without height has to leave before that.
    if (height < 1)
        return;
    // Fades in evenly over two seconds, 0.25 after half a second, and stays at 1 from then on.
    const float alpha = std::min(m_fUpdateIconTime / 2.0f, 1.0f);
    const float brightness = IsCursorOnUpdateIcon(GetCursorX(), GetCursorY()) ? 1.0f : 0.8f;
    // The cosine swings the size between 0.36 and 0.44 around 0.4, starting at the largest, with
    // one pulse about every 6.28 seconds.
    const float s = (std::cos(m_fUpdateIconTime) * 0.1f + 1.0f) * 0.4f;
    const float halfHeight = s * 0.5f;
    // Dividing by the aspect ratio keeps the icon square in pixels. At 1600 by 800 with s at 0.4,
    // the half width is 0.1 and the half height 0.2, which makes 160 pixels each way.
    const float halfWidth = s / (float(GetRenderWidth()) / float(height)) * 0.5f;
    CZelVContext* context = gfxGetContext();
    // Confines the icon to the front tenth of the depth range so that the room does not hide it;
    // the last line restores the full range for later drawing.
    context->SetDepthRange(0.0f, 0.1f);
    // With identity transforms the rectangle's corners are device coordinates, matching
    // IsCursorOnUpdateIcon. The later call with 0 must pair with this one.
    gfxAllIdentityTransforms(1);
    // The push and pop keep the icon's colours, blending and material from leaking into what the
    // base draws next.
    gfxPushState();
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, brightness, brightness, brightness, alpha);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, brightness, brightness, brightness, alpha);
    gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    gfxMaterial(m_pUpdateIconMaterial);
    gfxDrawRectangle(-0.75f - halfWidth, -0.75f - halfHeight, -0.75f + halfWidth, -0.75f + halfHeight, 0.0f);
    gfxPopState();
    gfxAllIdentityTransforms(0);
    context->SetDepthRange(0.0f, 1.0f);
}
