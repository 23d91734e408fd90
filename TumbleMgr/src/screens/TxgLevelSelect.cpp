// The level select: nine level boxes in the menu room, the fly-in to the chosen box and the
// information panel of the hovered one.
#include "TxgLevelSelect.h"

#include <cstdio>

#include "TumbleMgr.h"
#include "TxCheckpoint.h"
#include "TxContentNames.h"
#include "TxDominoSet.h"
#include "TxMatrix.h"
#include "TxPlayerProfile.h"
#include "TxResources.h"
#include "TxSoundClipMgr.h"
#include "TxWorldObjectIterator.h"
#include "TxgMainPlay.h"
#include "TxgMenuRoom.h"
#include "TxoControls.h"
#include "TxoUI.h"
#include "zelGameEngine.h"
#include "zelGameParams.h"
#include "zelVContext.h"
#include "zelVMaterial.h"

namespace
{
// Both the Menu button and the Escape key push this module, so they share one name.
constexpr const char* kMenuName = "LevelSelectMenu";

// Takes the pointer by reference and nulls it, so a second call on the same member does nothing.
void ReleaseMaterial(CZelVMaterial*& material)
{
    if (material != nullptr)
        material->Release();
    material = nullptr;
}
} // namespace

// Turns a level index into a spot in the menu room. The grid cell supplies column and row, and y
// is fixed: column 2, row 1 gives x = 2 * 24 + 136 = 184, y = 537 and z = 1 * 20 + 171 = 191. Box
// creation and the fly-in both call it, so the camera heads for where the box was placed.
VTriple TxLevelBoxPosition(int index)
{
    int row = 0;
    int column = 0;
    GetLevelGridCell(index, &row, &column);
    return VTriple{float(column) * 24.0f + 136.0f, 537.0f, float(row) * 20.0f + 171.0f};
}

CTxgLevelSelect::CTxgLevelSelect() : CTxgBase(CZelString("LevelSelect")) {}

// Deletes whatever boxes are left. Destroy and Deactivate null the slots they delete, so no box is
// deleted twice.
CTxgLevelSelect::~CTxgLevelSelect()
{
    for (CTxoLevelSelectBox*& box : m_pBoxes)
    {
        delete box;
        box = nullptr;
    }
}

// Loads the panel pictures and builds the command buttons. The box materials are left to
// LoadBoxMaterials, which runs at activation.
void CTxgLevelSelect::Init(CZelGameInitParam* param)
{
    BindVideo(param);
    m_pTitlePanel = LoadResourceMaterial(242, "SURFACE", nullptr, TXMATERIAL_DETECT, 4);
    m_pDominoIcon = LoadResourceMaterial(204, TX_RESOURCE_TYPE_BITMAP, nullptr, TXMATERIAL_BMP, 4);
    m_pCompletedStamp = LoadResourceMaterial(294, "SURFACE", nullptr, TXMATERIAL_DETECT, 4);
    AddWindow(new CTxoButtonWnd(CZelString("Cancel"), int(TXG_LEVELSELECT_CMD_CANCEL),
                                VRectangle{0.65f, -0.96f, 0.95f, -0.83f}, nullptr, this));
    AddWindow(new CTxoButtonWnd(CZelString("Menu"), int(TXG_LEVELSELECT_CMD_MENU),
                                VRectangle{0.3f, -0.96f, 0.6f, -0.83f}, nullptr, this));
    // The pointer is kept because RevealAll hides this button once it has done its work.
    m_pRevealAllButton = new CTxoButtonWnd(CZelString("Reveal All (Beta Cheat)"), int(TXG_LEVELSELECT_CMD_REVEAL_ALL),
                                           VRectangle{-0.35f, -0.96f, 0.25f, -0.83f}, nullptr, this);
    AddWindow(m_pRevealAllButton);
}

void CTxgLevelSelect::Destroy()
{
    for (CTxoLevelSelectBox*& box : m_pBoxes)
    {
        delete box;
        box = nullptr;
    }
    // The list holds addresses of the members, so each one is nulled as well as released.
    // LoadBoxMaterials relies on those nulls to know what it has to load.
    for (CZelVMaterial** material : {&m_pBoxMaterial, &m_pLockMaterial, &m_pLockedLidPicture, &m_pFloorMaterial,
                                     &m_pTitlePanel, &m_pDominoIcon, &m_pCompletedStamp})
        ReleaseMaterial(*material);
    CTxgBase::Destroy();
}

// Hands out the menu room's camera whenever the main menu has been found, so that the fly-in and
// the room drawing work on the same camera.
CTxoCamera* CTxgLevelSelect::GetCamera()
{
    return m_pMainMenu != nullptr ? m_pMainMenu->GetCamera() : CTxgBase::GetCamera();
}

void CTxgLevelSelect::Activate(CZelGameActivateParam* param)
{
    CTxgBase::Activate(param);
    PrepareFromSet(GetMenuRoomSet());
}

// Puts the screen in its starting state: no box chosen, no flight under way, the camera at the 'J'
// checkpoint and the boxes built. The main menu has to be looked up first, since it does the
// camera move and GetCamera depends on it.
void CTxgLevelSelect::PrepareFromSet(CTxBasicDominoSet* roomSet)
{
    m_pMainMenu = TxFindMainMenu(this);
    m_pChosenBox = nullptr;
    m_fFlyTimeLeft = 0.0f;
    // The clip is started by the next Action, which then clears the flag, so it is started once
    // per activation.
    m_bMusicPending = 1;
    if (roomSet != nullptr && m_pMainMenu != nullptr)
    {
        CTxWorldObjectIterator iterator;
        for (CTxWorldObject* object = roomSet->GetFirstObject(TX_HINT_CHECKPOINT, iterator); object != nullptr;
             object = roomSet->GetNextObject(iterator))
        {
            auto* checkpoint = dynamic_cast<CTxCheckpoint*>(object);
            // The key is accepted in either case, and the first match ends the search. The zero
            // duration places the camera there without a glide.
            if (checkpoint != nullptr && (checkpoint->GetKey() == 'J' || checkpoint->GetKey() == 'j'))
            {
                m_pMainMenu->ZoomToCheckpointObject(checkpoint, 0.0f);
                break;
            }
        }
    }
    LoadBoxMaterials();
    CreateLevelBoxes();
}

// Each load is guarded by a null test because Deactivate keeps these materials. Coming back to the
// screen therefore reuses them, and Destroy lets them go.
void CTxgLevelSelect::LoadBoxMaterials()
{
    if (m_pBoxMaterial == nullptr)
        m_pBoxMaterial = LoadResourceMaterial(237, "SURFACE", nullptr, TXMATERIAL_DETECT, 4);
    if (m_pLockMaterial == nullptr)
        m_pLockMaterial = LoadResourceMaterial(238, "SURFACE", nullptr, TXMATERIAL_DETECT, 4);
    if (m_pLockedLidPicture == nullptr)
        m_pLockedLidPicture = LoadResourceMaterial(239, "SURFACE", nullptr, TXMATERIAL_DETECT, 4);
    if (m_pFloorMaterial == nullptr)
        m_pFloorMaterial = LoadResourceMaterial(103, "SURFACE", nullptr, TXMATERIAL_DETECT, 4);
}

// Fills the empty slots and leaves the existing boxes alone. That lets RevealAll delete just the
// locked boxes and call this to replace them. After the loop no slot is null, which the access to
// slot 8 below depends on.
void CTxgLevelSelect::CreateLevelBoxes()
{
    for (int i = 0; i < kBoxCount; ++i)
        if (m_pBoxes[i] == nullptr)
        {
            m_pBoxes[i] = new CTxoLevelSelectBox(this, i, TxLevelBoxPosition(i));
            m_pBoxes[i]->SetVideoEngine(GetVideoEngine());
        }
    CTxoPlayerProfile* profile = TxMenuRoomProfile(this);
    // The test for an empty custom path keeps a cut scene box that is already in place from being
    // built again when RevealAll comes through here a second time.
    if (profile != nullptr && profile->AreAllLevelsComplete() && m_pBoxes[8]->GetCustomPath().IsEmpty())
    {
        // The demo-end cut scene takes the last box's place, from the data folder like the
        // numbered levels.
        delete m_pBoxes[8];
        m_pBoxes[8] = new CTxoLevelSelectBox(this, 8, TxLevelBoxPosition(8), GetDataPath() + "endcut.set");
        m_pBoxes[8]->SetVideoEngine(GetVideoEngine());
    }
}

// Stops the sound, drops the boxes and returns the camera to checkpoint 'A'. The next activation
// finds the slots empty and builds new boxes, so they start from the profile as it is then.
void CTxgLevelSelect::Deactivate()
{
    StopMusicClip();
    StopAllSoundClips();
    for (CTxoLevelSelectBox*& box : m_pBoxes)
    {
        delete box;
        box = nullptr;
    }
    // The chosen box was deleted in the loop above. A pointer left here would also block every
    // later choice, because ChooseBox refuses while it is set.
    m_pChosenBox = nullptr;
    if (m_pMainMenu != nullptr)
        m_pMainMenu->ZoomToCheckpoint('A', 0.0f);
    TumbleMgr_SetActiveDominoSet(nullptr);
    CTxgBase::Deactivate();
}

// Starts the fly-in. A non-null m_pChosenBox is the screen's flying state: it turns off button
// commands and mouse handling for the boxes, hides the panel and windows, and makes further calls
// here do nothing.
void CTxgLevelSelect::ChooseBox(CTxoLevelSelectBox* box)
{
    if (box == nullptr || m_pChosenBox != nullptr)
        return;
    m_pChosenBox = box;
    // The starting eye is stored once so that Action can work out each position from fixed end
    // points, and uneven frame times do not bend the path or pile up error.
    m_StartEye = GetCamera()->GetEye();
    m_fFlyTimeLeft = m_fFlyTime;
}

// Swaps each locked box for a new one built with the reveal flag set. Boxes that are already
// unlocked are kept as they are.
void CTxgLevelSelect::RevealAll()
{
    for (CTxoLevelSelectBox*& box : m_pBoxes)
        if (box != nullptr && !box->IsUnlocked())
        {
            delete box;
            box = nullptr;
        }
    // The flag must be raised before CreateLevelBoxes, because the new boxes are constructed with
    // this screen as their owner.
    m_bRevealAll = 1;
    CreateLevelBoxes();
    if (m_pRevealAllButton != nullptr)
        m_pRevealAllButton->SetVisible(0);
}

// Advances the room, the boxes and then the flight. While a box is chosen the remaining time
// counts down, and when it runs out the screen retires to the loader with that box's level path.
void CTxgLevelSelect::Action(CZelGameFrameParam* frame)
{
    if (m_pMainMenu != nullptr)
        m_pMainMenu->UpdateRoom(frame);
    for (CTxoLevelSelectBox* box : m_pBoxes)
        if (box != nullptr)
            box->Action(frame);
    CZelGameEngine* engine = GetGameEngine();
    // Once a module change is under way the flight stands still, so it cannot ask for a second
    // one.
    const bool retiring = engine != nullptr && engine->RetiringActiveModule() != 0;
    if (m_pChosenBox != nullptr && !retiring && m_fFlyTimeLeft > 0.0f)
    {
        // Frame time comes in milliseconds and the flight is counted in seconds, so a 250 ms frame
        // takes off 0.25. A null frame takes off nothing.
        m_fFlyTimeLeft -= float(frame != nullptr ? frame->GetFrameTime() : 0) * 0.001f;
        CTxoCamera* camera = GetCamera();
        if (m_fFlyTimeLeft > 0.0f)
        {
            // Progress runs from 0 to 0.65 and not to 1, so the camera stops short of the box.
            // With half the time left t is 0.5 * 0.65 = 0.325, and an eye that started 100 units
            // away has covered 32.5 of them.
            const float t = (m_fFlyTime - m_fFlyTimeLeft) / m_fFlyTime * 0.65f;
            const VTriple target = TxLevelBoxPosition(m_pChosenBox->GetLevelIndex());
            const VTriple& direction = camera->GetDirection();
            const VTriple p{m_StartEye.x + (target.x - m_StartEye.x) * t, m_StartEye.y + (target.y - m_StartEye.y) * t,
                            m_StartEye.z + (target.z - m_StartEye.z) * t};
            // Obstruction compensation is switched off for as long as the camera follows the
            // computed line. The landing branch sets it to 2.
            camera->SetCompensateForObstructions(0);
            // The path point p belongs to the eye, so the centre handed over lies one view
            // direction beyond it. The camera thus keeps looking the same way while it moves.
            camera->SetCenter(VTriple{p.x + direction.x, p.y + direction.y, p.z + direction.z}, 1);
        }
        else
        {
            // The last step usually overshoots below zero. Setting exactly zero closes the outer
            // condition, so Retire is not called again on later frames.
            m_fFlyTimeLeft = 0.0f;
            camera->SetCompensateForObstructions(2);
            Retire(CZelString("Loader"), CZelVariant(m_pChosenBox->GetLevelPath().GetString()), ZEL_RETIRE_DEACTIVATE);
        }
    }
    if (m_bMusicPending)
    {
        PlayMusicClip(TxContentNames::kLevelSelectMusic);
        m_bMusicPending = 0;
    }
    CTxgBase::Action(frame);
}

// ---------------------------------------------------------------------------------------------
// Input

void CTxgLevelSelect::OnGameCmd(ZELLONG player, ZELLONG cmd, void* data, ZELDWORD size)
{
    // The base class sees each command first, even during a flight. This screen's own commands are
    // ignored once a box is chosen, so Cancel cannot compete with the pending load.
    CTxgBase::OnGameCmd(player, cmd, data, size);
    if (m_pChosenBox != nullptr)
        return;
    switch (cmd)
    {
    case TXG_LEVELSELECT_CMD_CANCEL:
        Retire(CZelString("MainMenu"), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
        break;
    case TXG_LEVELSELECT_CMD_MENU:
        PushMenuModule(CZelString(kMenuName));
        break;
    case TXG_LEVELSELECT_CMD_REVEAL_ALL:
        RevealAll();
        break;
    default:
        break;
    }
}

// Passes left clicks to the boxes after the base class has had them. Each box is told whether a
// modal window is up, and the loop ends as soon as one of them has been chosen.
void CTxgLevelSelect::OnMouseBtnDown(EZelMouseButton button, int x, int y)
{
    CTxgBase::OnMouseBtnDown(button, x, y);
    if (m_pChosenBox != nullptr || IsMenuShown() || button != ZEL_MOUSE_LEFT)
        return;
    for (CTxoLevelSelectBox* box : m_pBoxes)
        if (box != nullptr)
        {
            box->OnMouseBtnDown(GetModalWindow() != nullptr, x, y);
            if (m_pChosenBox != nullptr)
                break;
        }
}

// Lets the boxes follow the cursor. They get no moves while the menu is up or a flight is running,
// so their hover state stays as it was.
void CTxgLevelSelect::OnMouseMove(int x, int y)
{
    CTxgBase::OnMouseMove(x, y);
    if (m_pChosenBox != nullptr || IsMenuShown())
        return;
    for (CTxoLevelSelectBox* box : m_pBoxes)
        if (box != nullptr)
            box->OnMouseMove(x, y);
}

// Escape opens the menu, or closes it when it is already up. While the console is visible the key
// is left alone.
void CTxgLevelSelect::OnCharDown(unsigned char c, EZelKeyboardState /*state*/)
{
    if (IsConsoleVisible() || c != ZEL_CHAR_ESCAPE)
        return;
    if (IsMenuShown())
        PopMenuModule();
    else
        PushMenuModule(CZelString(kMenuName));
}

// Acts on the words sent by the in-game menu. A non-zero result from the base class means the
// message is dealt with and ends the handling here. After one of the words below has acted, the
// base's zero is still what is returned.
int CTxgLevelSelect::OnConsoleRecv(CZelEngine* engine, CZelConsole* console, const void* data, EZelConMsgFormat format,
                                   EZelConMsgType type, EZelConMsgPriority priority, void* userData)
{
    const int result = CTxgBase::OnConsoleRecv(engine, console, data, format, type, priority, userData);
    if (result != 0)
        return result;
    CZelGameEngine* game = GetGameEngine();
    if (game == nullptr)
        return result;
    auto is = [&](const char* word) { return IsMenuCommand(data, format, type, word) != 0; };
    // With the console visible this is false, so the commands that test it do nothing. The
    // "mainmenu" word does not test it and works in either case.
    const bool menuOpen = IsMenuShown() && !IsConsoleVisible();
    if (is("upmenu"))
    {
        if (menuOpen)
            game->PopMenuModule();
    }
    else if (is("loadgame") || is("savegame"))
    {
        if (menuOpen)
        {
            const CZelString next(is("loadgame") ? "LoadGame" : "SaveGame");
            game->ExitMenuModule();
            // Starts a half-second glide to the saved games. CTxgLoadGame jumps to 'B' itself only
            // when it was not opened from the menu room, so this glide is not cut short.
            if (m_pMainMenu != nullptr)
                m_pMainMenu->ZoomToCheckpoint('B', 0.5f);
            Retire(next, CZelVariant(0), ZEL_RETIRE_PARK);
        }
    }
    else if (is("options"))
    {
        if (menuOpen)
            Retire(CZelString("Options"), CZelVariant(0), ZEL_RETIRE_PARK);
    }
    else if (is("mainmenu"))
    {
        game->ExitMenuModule();
        Retire(CZelString("MainMenu"), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CTxgLevelSelect::Render()
{
    // Nothing is drawn once the module is being retired.
    CZelGameEngine* engine = GetGameEngine();
    if (engine != nullptr && engine->RetiringActiveModule() != 0)
        return;
    CZelVContext* context = GetVideoEngine() != nullptr ? gfxGetContext() : nullptr;
    if (context == nullptr)
    {
        CTxgBase::Render();
        return;
    }
    gfxClear(6);
    // The depth range is divided between layers: the room gets the far half, and the panel a thin
    // slice in front of it. Nothing in the room can then cover the panel, however near the camera
    // it is. The full range is restored before the base class draws.
    context->SetDepthRange(0.5f, 1.0f);
    if (m_pChosenBox != nullptr)
        TxSetRoomLightFactor(context, m_fFlyTimeLeft / m_fFlyTime);
    else if (IsMenuShown())
        TxSetRoomLightFactor(context, 0.35f);
    RenderDominoSet(GetMenuRoomSet());
    if (m_pChosenBox == nullptr)
    {
        context->SetDepthRange(0.15f, 0.2f);
        gfxPushState();
        gfxAllIdentityTransforms(1);
        gfxEnableLighting(0);
        RenderInfoPanel();
        gfxAllIdentityTransforms(0);
        gfxPopState();
        gfxFlush("CTxgLevelSelect::Render [panel]");
    }
    // The factor would carry over into later drawing, so it is put back under the same conditions
    // that changed it.
    if (m_pChosenBox != nullptr || IsMenuShown())
        TxSetRoomLightFactor(context, 1.0f);
    context->SetDepthRange(0.0f, 1.0f);
    // The buttons and other windows stay hidden during the flight, like the panel.
    if (m_pChosenBox == nullptr)
        CTxgBase::Render();
}

// Draws the room and then the boxes through the current camera. Look has to come before any
// geometry. The boxes are drawn even without a set, but then with whatever view is already in
// force.
void CTxgLevelSelect::RenderDominoSet(CTxBasicDominoSet* set)
{
    if (set != nullptr)
    {
        gfxEnableLighting(1);
        GetCamera()->Look();
        // The refresh exists only on CDominoSet, so a set of another kind is drawn without it.
        if (auto* room = dynamic_cast<CDominoSet*>(set))
            room->RefreshEnvironment(1);
        set->Render(int(TumbleMgr_GetDrawFlags()));
        gfxFlush("CTxgLevelSelect::RenderDominoSet");
    }
    for (CTxoLevelSelectBox* box : m_pBoxes)
        if (box != nullptr)
            box->Render();
}

// Draws the header, and the details of each unlocked box whose lid is wanted open. A level box
// shows its title, its best domino count and its beaten token times, while a box with a custom
// path shows just the title and the prompt.
void CTxgLevelSelect::RenderInfoPanel()
{
    TxRenderMenuRoomHeader(this, m_pTitlePanel, VRectangle{-1.0f, 0.85f, -0.5f, 0.98f});
    CZelGameEngine* engine = GetGameEngine();
    CZelVContext* context = gfxGetContext();
    CTxoPlayerProfile* profile = TxMenuRoomProfile(this);
    for (CTxoLevelSelectBox* box : m_pBoxes)
    {
        if (box == nullptr || box->GetLidWantedOpen() == 0 || !box->IsUnlocked())
            continue;
        // The font belongs to the shared context, so it is remembered here and set back before the
        // prompt is printed.
        CZelVFont* previousFont = context->GetFont();
        if (engine != nullptr && engine->GetDefaultMenuFont() != nullptr)
            context->SetFont(engine->GetDefaultMenuFont());
        gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
        gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 1.0f, 1.0f, 1.0f, 1.0f);
        gfxPrint(-0.4f, 0.92f, 0.0f, box->GetTitle().GetString(), 1);
        if (box->GetCustomPath().IsEmpty())
        {
            CTxoLevelRecord* record = box->GetLevelRecord();
            gfxMaterial(m_pDominoIcon);
            gfxDrawRectangle(0.25f, 0.85f, 0.4f, 0.95f, 0.0f);
            gfxMaterial(nullptr);
            char text[64];
            // A level without a record is shown as 0 toppled out of its domino count.
            std::snprintf(text, sizeof text, "%u / %u", unsigned(record != nullptr ? record->m_nBestToppled : 0),
                          unsigned(box->GetDominoCount()));
            gfxPrint(0.4f, 0.92f, 0.0f, text, 1);
            // The token picture is borrowed from the play screen's button material and is not
            // released here. It stays null if that module or its UI does not exist.
            CZelVMaterial* hud = nullptr;
            if (auto* play = dynamic_cast<CTxgMainPlay*>(
                    engine != nullptr ? engine->GetGameModule(CZelString("MainPlay")) : nullptr))
                if (auto* ui = static_cast<CTxoUI*>(play->GetUI()))
                    hud = ui->GetButtonMaterial();
            gfxMaterial(hud);
            // The texture coordinates cut one picture out of the shared button sheet: u from 0.68
            // to 1.0 and v from 0.31 to 0.62.
            const PolyVert strip[4] = {{{0.81f, 0.95f, 0.0f}, {0, 0, 1}, 1.0f, 0.62f, {1, 1, 1, 1}},
                                       {{0.73f, 0.95f, 0.0f}, {0, 0, 1}, 0.68f, 0.62f, {1, 1, 1, 1}},
                                       {{0.81f, 0.85f, 0.0f}, {0, 0, 1}, 1.0f, 0.31f, {1, 1, 1, 1}},
                                       {{0.73f, 0.85f, 0.0f}, {0, 0, 1}, 0.68f, 0.31f, {1, 1, 1, 1}}};
            gfxDrawPolygon(ZEL_MESH_TRIANGLE_STRIP, 4, strip);
            gfxMaterial(nullptr);
            unsigned beaten = 0;
            const unsigned limits = record != nullptr ? unsigned(record->m_TokenTimes.GetSize()) : 0;
            for (unsigned i = 0; i < limits; ++i)
            {
                const ZELDWORD limit = record->m_TokenTimes[i];
                // The best time is in milliseconds and the limits are in seconds; a best time of 0
                // beats nothing. A limit of 0 is met by any recorded time, and other limits must
                // be strictly above it. A best time of 42500 is 42.5 s, so limits of 0, 60 and 42
                // give "2 / 3".
                if (record->m_nBestTime != 0 && (limit == 0 || float(limit) > float(record->m_nBestTime) / 1000.0f))
                    ++beaten;
            }
            std::snprintf(text, sizeof text, "%u / %u", beaten, limits);
            gfxPrint(0.83f, 0.92f, 0.0f, text, 1);
        }
        context->SetFont(previousFont);
        gfxPrint(-0.4f, 0.83f, 0.0f, "Please left-click to begin playing.", 1);
    }
    (void)profile;
}

// Draws the room and boxes as seen from the 'J' checkpoint, wherever the room camera is at the
// moment. From that camera it takes just the field of view. Without the checkpoint the matrices
// already set are used.
void CTxgLevelSelect::RenderRoomView()
{
    if (m_pMainMenu == nullptr || GetVideoEngine() == nullptr || gfxGetContext() == nullptr)
        return;
    gfxClear(6);
    CTxCheckpoint* checkpoint = m_pMainMenu->GetCheckpointMgr()->FindCheckpoint('J');
    if (checkpoint != nullptr)
    {
        const float* orientation = checkpoint->GetMatrix();
        float inverse[16];
        MatInvert(orientation, inverse);
        const int height = GetRenderHeight();
        // A height of zero would divide by zero, so the aspect falls back to 1.
        const float aspect = height > 0 ? float(GetRenderWidth()) / float(height) : 1.0f;
        CTxoCamera* camera = m_pMainMenu->GetCamera();
        gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
        gfxLoadIdentity();
        gfxPerspective(camera->GetPerspective(), aspect, CTxCamera::GetNearPlane(), CTxCamera::GetFarPlane());
        gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
        gfxLoadIdentity();
        const VTriple centre = checkpoint->GetCheckpointCenterVertex();
        // Elements 12 to 14 of the matrix are the checkpoint's position, used as the eye. For a
        // matrix of rotation and translation, elements 1, 5 and 9 of the inverse equal elements 4,
        // 5 and 6 of the original, which is the checkpoint's own y axis, used here as up.
        gfxLookAt(orientation[12], orientation[13], orientation[14], centre.x, centre.y, centre.z, inverse[1],
                  inverse[5], inverse[9]);
    }
    m_pMainMenu->RenderDominoSet(GetMenuRoomSet());
    for (CTxoLevelSelectBox* box : m_pBoxes)
        if (box != nullptr)
            box->Render();
    gfxFlush("CTxgLevelSelect::RenderRoomView");
}
