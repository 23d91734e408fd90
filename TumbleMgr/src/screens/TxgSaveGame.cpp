// The save screen: activation, the thumbnail, picking, the prompts and messages, and leaving.
#include "TxgSaveGame.h"

#include <cstring>
#include <strings.h>
#include <vector>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxGameCmdPayload.h"
#include "TxResources.h"
#include "TxVideoModule.h"
#include "TxgMainPlayScreen.h"
#include "TxoControls.h"
#include "zelConsole.h"
#include "zelFile.h"
#include "zelGameEngine.h"
#include "zelGameParams.h"
#include "zelVContext.h"
#include "zelVMaterial.h"
#include "zelVideoEngine.h"

namespace
{

constexpr std::uint32_t kTitlePanelResource = 241;
constexpr std::uint32_t kDeleteIconResource = 301;
constexpr int kTextureFlags = 4;
// The picture's pixels: 24 bits (the driver's scaling counts bits per pixel, not bytes).
constexpr int kThumbnailBits = 24;
constexpr unsigned long kClearAllBuffers = 0xFFFFFFFFul;
constexpr const char* kPresentCommand = "finishvideorender";
// The main menu room's checkpoints: its resting view, the saved-game board, the further saves and
// the level select's view.
constexpr int kCheckpointMenu = 'A';
constexpr int kCheckpointBoard = 'B';
constexpr int kCheckpointList = 'K';
constexpr int kCheckpointLevelSelect = 'J';
// The left-aligned print flag of a static text.
constexpr int kTextLeft = 1;
const Color4 kDeleteOn{0.6f, 0.6f, 0.6f, 1.0f};
const Color4 kDeleteOff{1.0f, 1.0f, 1.0f, 1.0f};

// Compares without regard to case. A null string matches nothing, not even an empty expected name.
bool NameIs(const CZelString& name, const char* expected)
{
    return name.GetString() != nullptr && strcasecmp(name.GetString(), expected) == 0;
}

// The picker's display text up to its first line break.
CZelString FirstLine(const CZelString& text)
{
    const char* s = text.GetString() != nullptr ? text.GetString() : "";
    // Stops at whichever break character comes first, so "Castle\r\nRoom 2" gives "Castle". Text
    // without a break is returned whole, and null text becomes empty.
    const char* end = std::strpbrk(s, "\r\n");
    return end != nullptr ? CZelString(std::string(s, std::size_t(end - s)).c_str()) : CZelString(s);
}

} // namespace

CTxgSaveGame::CTxgSaveGame() : CTxgBase(CZelString("SaveGame")) {}

void CTxgSaveGame::Init(CZelGameInitParam* param)
{
    BindVideo(param);
    if (GetVideoEngine() != nullptr)
    {
        // Both materials are loaded before the windows are made, because the delete button takes
        // its icon when it is constructed.
        m_pTitlePanel = LoadResourceMaterial(kTitlePanelResource, "SURFACE", nullptr, TXMATERIAL_PNG, kTextureFlags);
        m_pDeleteIcon = LoadResourceMaterial(kDeleteIconResource, "PNG", nullptr, TXMATERIAL_PNG, kTextureFlags);
    }
    AddWindow(new CTxoButtonWnd(CZelString("Cancel"), int(TXG_CMD_SAVE_CANCEL),
                                VRectangle{0.65f, -0.96f, 0.95f, -0.83f}, nullptr, this));
    m_pStatusLine = new CTxoStaticWnd(CZelString(""), VRectangle{-0.95f, -0.96f, 0.0f, -0.83f}, nullptr, this);
    m_pStatusLine->SetTextFlags(kTextLeft);
    AddWindow(m_pStatusLine);
    m_pDeleteButton = new CTxoButtonWnd(m_pDeleteIcon, int(TXG_CMD_SAVE_DELETE),
                                        VRectangle{0.4f, -0.96f, 0.52f, -0.83f}, nullptr, this);
    AddWindow(m_pDeleteButton);
    m_pSavingWnd = new CTxoWnd(VRectangle{-0.3f, -0.1f, 0.3f, 0.1f}, nullptr, this);
    m_pSavingWnd->SetBackColor(Color4{0.0f, 0.0f, 0.0f, 1.0f});
    m_pSavingWnd->SetBorder(1);
    // The notice is made as a child of the saving window, so only the parent is added to the
    // screen, and hiding the parent is enough until RequestSave shows it.
    auto* notice = new CTxoStaticWnd(CZelString("Saving..."), VRectangle{-1.0f, -1.0f, 1.0f, 1.0f}, m_pSavingWnd, this);
    notice->SetForeColor(Color4{0.0f, 0.0f, 0.0f, 0.0f});
    notice->SetBackColor(Color4{0.0f, 0.0f, 0.0f, 0.0f});
    AddWindow(m_pSavingWnd);
    SetWindowVisible(m_pSavingWnd, 0);
    m_Picker.Init(param, this);
}

void CTxgSaveGame::Destroy()
{
    // The save engine is stopped before the picker and the materials are torn down.
    m_SaveEngine.Stop();
    m_Picker.Destroy();
    if (m_pTitlePanel != nullptr)
        m_pTitlePanel->Release();
    m_pTitlePanel = nullptr;
    if (m_pDeleteIcon != nullptr)
        m_pDeleteIcon->Release();
    m_pDeleteIcon = nullptr;
    CTxgBase::Destroy();
}

void CTxgSaveGame::Activate(CZelGameActivateParam* param)
{
    CTxgBase::Activate(param);
    const CZelVariant* value = GetActivateText(param);
    // Every screen is a screen base first, so the carried address is the screen base's.
    m_pSavedScreen = value != nullptr && value->GetType() == ZELVAR_BINARY && value->GetPointer() != nullptr
                         ? static_cast<CTxgBase*>(const_cast<void*>(value->GetPointer()))
                         : nullptr;
    // The same module is kept under two types: as a screen base for its camera and drawing, and as
    // a picker screen for the checkpoints. Either may be null, and the code that uses it then
    // skips its work.
    auto* menu = static_cast<CZelGameModule*>(FindGameModule("MainMenu"));
    m_pMainMenu = dynamic_cast<CTxgBase*>(menu);
    m_pMenuPicker = dynamic_cast<ITxoSavePickerScreen*>(menu);
    m_pPrevious = param != nullptr ? param->GetPreviousModule() : nullptr;
    // The name steers three later steps: which view the thumbnail shows, whether the camera moves
    // here, and where Deactivate sends it.
    m_strPrevious = m_pPrevious != nullptr ? CZelString(m_pPrevious->GetName()) : CZelString("");
    m_strPicked = "";
    m_strTargetFile = "";
    // Null when no screen was passed in. RequestSave then passes 0 as the flag that goes with the
    // set.
    m_pSavedSet = m_pSavedScreen != nullptr ? m_pSavedScreen->GetDominoSet() : nullptr;
    // Must come after m_pMenuPicker is set, as ZoomToCheckpoint does nothing without it. Coming
    // from the main menu or the level select, the camera is left where it is.
    if (!NameIs(m_strPrevious, "MainMenu") && !NameIs(m_strPrevious, "LevelSelect"))
        ZoomToCheckpoint(kCheckpointBoard, 0);
    // Drops a picture still held from an earlier activation before the pointer is overwritten.
    if (m_pThumbnail != nullptr)
        m_pThumbnail->Release();
    m_pThumbnail = GetVideoEngine() != nullptr ? GetVideoEngine()->CreateMaterial(nullptr, nullptr, nullptr) : nullptr;
    // The picture is made in the first Action, and Render draws nothing until then.
    m_bThumbnailPending = 1;
    SetDeleteMode(0);
    m_Picker.Activate();
    m_Picker.SetViewMode(0);
    m_SaveEngine.SetGameEngine(GetGameEngine());
    // With no save to pick, the player goes straight to naming a new one. The count is read after
    // the picker has been activated.
    if (m_Picker.GetEntryCount() == 0)
        ShowTextPrompt(CZelString(kNewSavePrompt), CZelString(""));
}

void CTxgSaveGame::Deactivate()
{
    // The save engine was handed the thumbnail and the domino set by RequestSave, so it is stopped
    // before the thumbnail is released below.
    m_SaveEngine.Stop();
    if (NameIs(m_strPrevious, "MainMenu"))
        ZoomToCheckpoint(kCheckpointMenu, 1);
    else if (NameIs(m_strPrevious, "LevelSelect"))
        ZoomToCheckpoint(kCheckpointLevelSelect, 1);
    else
        ZoomToCheckpoint(kCheckpointMenu, 0);
    if (m_pThumbnail != nullptr)
        m_pThumbnail->Release();
    m_pThumbnail = nullptr;
    // The picker was given the thumbnail for its new card, so it must let go of the pointer
    // released above.
    m_Picker.SetNewEntryPicture(nullptr);
    // The name prompts hide the picker and a finished save leaves it hidden, so it is shown again
    // for the next visit.
    m_Picker.SetVisible(true);
    m_Picker.Deactivate();
    CTxgBase::Deactivate();
}

int CTxgSaveGame::IsCameraAtCheckpoint(int key)
{
    return m_pMenuPicker != nullptr ? m_pMenuPicker->IsCameraAtCheckpoint(key) : 0;
}

void CTxgSaveGame::ZoomToCheckpoint(int key, int time)
{
    if (m_pMenuPicker != nullptr)
        m_pMenuPicker->ZoomToCheckpoint(key, time);
}

void CTxgSaveGame::Action(CZelGameFrameParam* frame)
{
    m_SaveEngine.Action();
    if (m_bThumbnailPending)
    {
        // Tried once per activation: the flag is cleared even when MakeThumbnail returns early,
        // since otherwise Render would stay blank.
        MakeThumbnail();
        m_bThumbnailPending = 0;
    }
    if (m_pMainMenu != nullptr)
        m_pMainMenu->GetCamera()->Action(frame, 0);
    m_Picker.Action(frame);
    CTxgBase::Action(frame);
}

// ---- the thumbnail ----

void CTxgSaveGame::MakeThumbnail()
{
    CZelVContext* context = GetVideoEngine() != nullptr ? gfxGetContext() : nullptr;
    const int w = GetRenderWidth();
    const int h = GetRenderHeight();
    if (m_pThumbnail == nullptr)
        return;
    // The new card shows the picture, or stays blank when nothing can be drawn.
    m_Picker.SetNewEntryPicture(m_pThumbnail);
    if (context == nullptr || w <= 0 || h <= 0)
        return;
    // Sized at four bytes a pixel, more than packed 24-bit pixels fill. A 640 by 480 view reserves
    // 1,228,800 bytes, while the packed pixels take 921,600. The casts make the product use the
    // wide type from the start.
    std::vector<std::uint8_t> frame(std::size_t(w) * std::size_t(h) * 4);
    std::vector<std::uint8_t> small(std::size_t(TX_SAVE_PICTURE_SIZE) * TX_SAVE_PICTURE_SIZE * 4);
    // The second of two frames, read before it is presented: after the present the back buffer
    // holds nothing that can be relied on (a cleared or stale frame).
    RenderSavedView();
    PresentFrame();
    RenderSavedView();
    context->ReadFrameBuffer(0, 0, w, h, frame.data(), zelVideoNamespace::ZEL_PIXEL_BGR);
    PresentFrame();
    // The whole view is squeezed into a square, so a wide view comes out narrowed in the picture.
    context->ScalePixels(w, h, TX_SAVE_PICTURE_SIZE, TX_SAVE_PICTURE_SIZE, frame.data(), small.data(), kThumbnailBits);
    m_pThumbnail->Load(TX_SAVE_PICTURE_SIZE, TX_SAVE_PICTURE_SIZE, kThumbnailBits, small.data(), 0, 0);
    context->BindUnboundMaterial(m_pThumbnail);
}

// Draws one frame of what is being saved, without widgets or picker. The caller must have checked
// the context. With any previous screen other than the three named here, the frame is just the
// cleared buffer.
void CTxgSaveGame::RenderSavedView()
{
    CZelVContext* context = gfxGetContext();
    context->BeginRender();
    context->Clear(kClearAllBuffers);
    if (NameIs(m_strPrevious, "MainPlay") && m_pSavedScreen != nullptr)
    {
        m_pSavedScreen->GetCamera()->Look();
        m_pSavedScreen->RenderDominoSet(m_pSavedSet);
        gfxFlush("SaveGame");
    }
    else if (NameIs(m_strPrevious, "MainMenu") || NameIs(m_strPrevious, "LevelSelect"))
    {
        // The level select draws its room from its own view when it offers one.
        auto* levelSelect = static_cast<CZelGameModule*>(FindGameModule("LevelSelect"));
        // A null module or one without this view gives null here, and the room is then left out of
        // the picture.
        if (auto* view = dynamic_cast<ITxoSaveView*>(levelSelect))
            view->RenderSaveView(GetMenuRoomSet());
        gfxFlush("SaveGame");
    }
    context->EndRender();
}

void CTxgSaveGame::PresentFrame()
{
    CZelGameEngine* engine = GetGameEngine();
    // The frame is presented through a console command, so without an engine or an active console
    // nothing happens.
    if (CZelConsole* console = engine != nullptr ? engine->GetActiveConsole() : nullptr)
        console->SendCmd(CZelString(kPresentCommand));
}

// ---- picking ----

CZelString CTxgSaveGame::DisplayFileName(const CZelString& path)
{
    const char* s = path.GetString() != nullptr ? path.GetString() : "";
    const char* back = std::strrchr(s, '\\');
    const char* slash = std::strrchr(s, '/');
    // Both pointers are into the same string or null, so the greater one is the last separator of
    // either kind: "saves\old/room.sav" gives "room.sav".
    const char* last = back > slash ? back : slash;
    // A separator in first place does not count, so "/room.sav" is returned unchanged.
    return CZelString(last != nullptr && last != s ? last + 1 : s);
}

void CTxgSaveGame::SetDeleteMode(int on)
{
    m_bDeleteMode = on != 0 ? 1 : 0;
    if (m_pDeleteButton != nullptr)
        m_pDeleteButton->SetForeColor(m_bDeleteMode ? kDeleteOn : kDeleteOff);
}

// A left click on an entry starts a new save, opens the further saves, asks to delete or asks to
// overwrite, depending on the entry and on delete mode. While a modal window is open the pick is
// left alone, so the file named in a question is still the one its answer acts on.
void CTxgSaveGame::OnMouseBtnDown(EZelMouseButton button, int x, int y)
{
    if (GetModalWindow() == nullptr)
    {
        if (button == ZEL_MOUSE_LEFT)
        {
            m_strPicked = m_Picker.GetEntryUnderCursor(false, x, y);
            if (!m_strPicked.IsEmpty())
            {
                // The index comes from the list on show: mode 0 has its own hovered entry and the
                // further saves have another.
                const int hovered =
                    m_Picker.GetViewMode() == 0 ? m_Picker.GetHoveredEntry() : m_Picker.GetHoveredExtraEntry();
                if (NameIs(m_strPicked, TXO_PICKER_NEW_ENTRY_TEXT))
                {
                    // The new card is no file, so in delete mode a click on it does nothing and
                    // the mode stays on.
                    if (!m_bDeleteMode)
                    {
                        // An empty target stands for a new save; RequestSave hands it on as it is,
                        // together with the typed description.
                        m_strTargetFile = "";
                        ShowTextPrompt(CZelString(kNewSavePrompt), CZelString(""));
                        m_Picker.SetVisible(false);
                    }
                }
                else if (NameIs(m_strPicked, TXO_PICKER_MORE_TEXT))
                {
                    // The target from an earlier overwrite prompt is dropped, as no file has been
                    // chosen in the new view yet.
                    m_strTargetFile = "";
                    ZoomToCheckpoint(kCheckpointList, 1);
                    m_Picker.SetViewMode(1);
                }
                else if (m_bDeleteMode)
                {
                    // Delete mode ends once the question is asked, so another deletion needs the
                    // delete button again. m_strPicked keeps the file for the Yes answer.
                    SetDeleteMode(0);
                    ShowMessageBox(CZelString("Delete ") + DisplayFileName(m_strPicked) + "?", TXG_MSGBOX_YESNO);
                }
                else
                {
                    // The prompt opens with the first line of the old label as its text. With no
                    // hovered index it opens empty and the picked text itself becomes the target
                    // file.
                    const CZelString description = hovered >= 0 ? FirstLine(m_Picker.GetEntryLabel(hovered)) : "";
                    m_strTargetFile = hovered >= 0 ? m_Picker.GetEntryPath(hovered) : m_strPicked;
                    ShowTextPrompt(CZelString(kOverwritePrompt), description);
                    m_Picker.SetVisible(false);
                }
            }
        }
        else if (button == ZEL_MOUSE_RIGHT && m_bDeleteMode)
            SetDeleteMode(0);
    }
    CTxgBase::OnMouseBtnDown(button, x, y);
}

void CTxgSaveGame::OnMouseMove(int x, int y)
{
    CTxgBase::OnMouseMove(x, y);
    // While a prompt or message is open, the hovered entry and the status line stay as they were.
    if (GetModalWindow() != nullptr)
        return;
    m_Picker.UpdateHover(x, y);
    const int hovered = m_Picker.GetViewMode() == 0 ? m_Picker.GetHoveredEntry() : m_Picker.GetHoveredExtraEntry();
    if (m_pStatusLine != nullptr)
        m_pStatusLine->SetText(hovered >= 0 ? m_Picker.GetEntryLabel(hovered) : CZelString(""));
}

// Replays the current cursor position as a mouse move, so that hover and status line are worked
// out again without the player moving the mouse.
void CTxgSaveGame::RefreshHover()
{
    CZelGameEngine* engine = GetGameEngine();
    if (engine != nullptr)
        OnMouseMove(engine->GetCursorX(), engine->GetCursorY());
}

void CTxgSaveGame::OnCharDown(unsigned char c, EZelKeyboardState state)
{
    // The base hands the key to the focused window; Enter confirms the prompt.
    CTxgBase::OnCharDown(c, state);
    // Tested after the base has had the key. An open modal window or the console keeps Escape from
    // leaving the screen.
    if (!IsConsoleVisible() && c == ZEL_CHAR_ESCAPE && GetModalWindow() == nullptr)
    {
        ExitMenuModule();
        Leave();
    }
}

// ---- commands ----

void CTxgSaveGame::RequestSave(const CZelString& description)
{
    // The notice stays up until TX_GAMECMD_SAVE_FINISHED hides it. The thumbnail and the set are
    // passed by pointer and must outlive the save, which is why Deactivate stops the engine first.
    SetWindowVisible(m_pSavingWnd, 1);
    m_SaveEngine.RequestSave(m_strTargetFile, description, this, nullptr, m_pSavedSet, m_pSavedSet != nullptr ? 1 : 0,
                             m_pThumbnail);
}

void CTxgSaveGame::OnGameCmd(ZELLONG player, ZELLONG cmd, void* data, ZELDWORD size)
{
    CTxgBase::OnGameCmd(player, cmd, data, size);
    const bool withData = data != nullptr && size != 0;
    switch (cmd)
    {
    case TXG_CMD_PROMPT_CANCEL:
        m_Picker.SetVisible(true);
        // With no entries there is nothing to go back to, so cancelling the prompt leaves the
        // screen.
        if (m_Picker.GetEntryCount() == 0)
            Leave();
        break;
    case TXG_CMD_PROMPT_OK:
        if (withData)
        {
            CTxoGameCmdPayload payload(GetGameCmdMemMgr());
            payload.LoadFormatted(nullptr, data, size);
            const char* text = nullptr;
            // Field 0 holds the typed description. An empty one starts no save and brings the
            // picker back.
            if (payload.GetTextField(0, text) != 0 && text != nullptr && text[0] != 0)
                RequestSave(CZelString(text));
            else
                m_Picker.SetVisible(true);
        }
        break;
    case TX_GAMECMD_SAVE_FINISHED:
        if (withData)
        {
            CTxoGameCmdPayload payload(GetGameCmdMemMgr());
            payload.LoadFormatted(nullptr, data, size);
            // Starts at 0, which means failure, so a payload without the number is reported as a
            // failed save.
            float ok = 0.0f;
            payload.GetNumberField(0, ok);
            SetWindowVisible(m_pSavingWnd, 0);
            if (ok != 0.0f)
            {
                ShowMessageBox(CZelString("Save Complete"), TXG_MSGBOX_OK);
                // Only a save made from the main play screen clears its touched mark, and only
                // after success; after a failure the mark stays.
                if (auto* play = dynamic_cast<CTxgMainPlayScreen*>(m_pSavedScreen))
                    play->ClearObjectTouched();
            }
            else
                ShowMessageBox(CZelString("The Save Operation failed"), TXG_MSGBOX_OK);
        }
        break;
    case TXG_CMD_MESSAGE_YES:
        // A result other than 0 means the file is gone, and the picker is then refreshed to drop
        // its entry.
        if (zelDeleteFile(m_strPicked.GetString()) != 0)
        {
            m_Picker.Refresh(false);
            if (m_Picker.GetEntryCount() == 0)
                ShowMessageBox(CZelString("There are no saved games available."), TXG_MSGBOX_OK);
        }
        else
            ShowMessageBox(CZelString("Could not delete file"), TXG_MSGBOX_OK);
        RefreshHover();
        break;
    case TXG_CMD_MESSAGE_NO:
        RefreshHover();
        break;
    // Any message box with only an OK button leads here. The screen therefore leaves after a
    // finished save, a failed one, a failed deletion or the deletion of the last entry.
    case TXG_CMD_MESSAGE_OK:
    case TXG_CMD_SAVE_CANCEL:
        Leave();
        break;
    case TXG_CMD_SAVE_DELETE:
        // The button works as a switch, and the old pick is dropped so that it cannot carry over
        // into the new mode.
        m_strPicked = "";
        SetDeleteMode(m_bDeleteMode ? 0 : 1);
        break;
    default:
        break;
    }
}

void CTxgSaveGame::Leave()
{
    Retire(CZelString(""), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
}

// ---- drawing ----

void CTxgSaveGame::Render()
{
    CZelGameEngine* engine = GetGameEngine();
    // Nothing is drawn while the engine is retiring the active module or before the first Action
    // has made the thumbnail.
    if ((engine != nullptr && engine->RetiringActiveModule()) || m_bThumbnailPending)
        return;
    CZelVContext* context = GetVideoEngine() != nullptr ? gfxGetContext() : nullptr;
    if (context == nullptr)
    {
        CTxgBase::Render();
        return;
    }
    // Runs before the clear, ahead of this screen's own drawing.
    m_SaveEngine.Render();
    gfxClear(6);
    // The room and the picker are kept in the far half of the depth range. The bars and title
    // below use 0.15 to 0.2 and so lie in front, whatever depth the room has.
    context->SetDepthRange(0.5f, 1.0f);
    if (m_pMainMenu != nullptr)
    {
        m_pMainMenu->GetCamera()->Look();
        m_pMainMenu->RenderDominoSet(GetMenuRoomSet());
    }
    m_Picker.Render();
    gfxFlush("SaveGame");

    context->SetDepthRange(0.15f, 0.2f);
    gfxPushState();
    gfxAllIdentityTransforms(1);
    gfxEnableLighting(0);
    gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    gfxMaterial(nullptr);
    // Black at half alpha darkens the room behind the two bars: a channel of 0.8 becomes 0.4. The
    // colour is set back to white before the title panel so that its picture is not drawn black.
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 0.0f, 0.0f, 0.0f, 0.5f);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 0.0f, 0.0f, 0.0f, 0.5f);
    gfxDrawRectangle(-1.0f, 0.8f, 1.0f, 1.0f, 0.0f);
    gfxDrawRectangle(-1.0f, -1.0f, 1.0f, -0.8f, 0.0f);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 1.0f, 1.0f, 1.0f, 1.0f);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
    gfxMaterial(m_pTitlePanel);
    gfxDrawRectangle(-1.0f, 0.85f, -0.5f, 0.98f, 0.0f);
    gfxMaterial(nullptr);
    // The identity transforms are ended before the state is popped, the reverse of the order in
    // which they were set up.
    gfxAllIdentityTransforms(0);
    gfxPopState();
    gfxFlush("SaveGame");
    context->SetDepthRange(0.0f, 1.0f);
    CTxgBase::Render();
}

void CTxgSaveGame::RenderCursor()
{
    CTxgBase::RenderCursor();
    // The icon follows the cursor only in delete mode, on top of the normal cursor drawn by the
    // base.
    if (!m_bDeleteMode || m_pDeleteIcon == nullptr || GetVideoEngine() == nullptr || gfxGetContext() == nullptr)
        return;
    CZelGameEngine* engine = GetGameEngine();
    if (engine == nullptr)
        return;
    constexpr float s = 0.06f;
    float x = 0.0f;
    float y = 0.0f;
    ScreenToDeviceCoords(engine->GetCursorX(), engine->GetCursorY(), x, y, GetRenderWidth(), GetRenderHeight());
    // Places the icon right of and below the cursor. At device position 0, 0 its left edge is 0.03
    // and its top -0.033, or -0.038 while the left button is held, so it dips on a press. It is
    // 0.15 wide, and an aspect of 1.5 makes it 0.18 high.
    const float left = x + 0.5f * s;
    const float top = y - 0.55f * s - (IsLeftButtonHeld() ? 0.005f : 0.0f);
    const float width = 2.5f * s;
    const float height = 2.0f * s * gfxGetViewportAspect();
    const Color4 white{1.0f, 1.0f, 1.0f, 1.0f};
    // The corners run top left, bottom left, top right, bottom right, as a strip needs: its two
    // triangles share the middle pair. The second texture coordinate is 0 at the top and 1 at the
    // bottom.
    const PolyVert strip[4] = {
        {VTriple{left, top, 0.0f}, VTriple{0, 0, 1}, 0.0f, 0.0f, white},
        {VTriple{left, top - height, 0.0f}, VTriple{0, 0, 1}, 0.0f, 1.0f, white},
        {VTriple{left + width, top, 0.0f}, VTriple{0, 0, 1}, 1.0f, 0.0f, white},
        {VTriple{left + width, top - height, 0.0f}, VTriple{0, 0, 1}, 1.0f, 1.0f, white},
    };
    gfxPushState();
    gfxAllIdentityTransforms(1);
    gfxEnableLighting(0);
    gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    // The depth test is off so that nothing drawn earlier can hide the icon.
    gfxDepthFunc(ZEL_DEPTH_OFF);
    gfxMaterial(m_pDeleteIcon);
    gfxDrawPolygon(ZEL_MESH_TRIANGLE_STRIP, 4, strip);
    gfxMaterial(nullptr);
    gfxAllIdentityTransforms(0);
    gfxPopState();
}
