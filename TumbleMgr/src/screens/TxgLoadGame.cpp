// The saved-game and custom-puzzle pickers.
#include "TxgLoadGame.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "TumbleMgr.h"
#include "TxObjectTips.h"
#include "TxPlayerProfile.h"
#include "TxResources.h"
#include "TxgMenuRoom.h"
#include "TxoControls.h"
#include "zelFile.h"
#include "zelGameEngine.h"
#include "zelGameParams.h"
#include "zelVContext.h"
#include "zelVMaterial.h"

const char* const kTxNoSavedGames = "There are no saved games available.";
const char* const kTxNoCustomPuzzles = "There are no custom puzzles available.";
const char* const kTxCouldNotDeleteFile = "Could not delete file";

namespace
{
// Nulling the pointer makes repeated calls harmless. SetHovered depends on this, as it releases
// the picture on each change whether or not one was loaded.
void ReleaseMaterial(CZelVMaterial*& material)
{
    if (material != nullptr)
        material->Release();
    material = nullptr;
}

// Compares the text of the names and not their addresses. A null screen or a screen without a name
// matches nothing.
bool IsNamed(const CZelGameModule* screen, const char* name)
{
    return screen != nullptr && screen->GetName() != nullptr && CZelString(screen->GetName()) == CZelString(name);
}
} // namespace

// Cuts a path down to the part after its last slash or backslash: "saves/first.sav" becomes
// "first.sav". A path with no separator, or with its last one at the very start, comes back whole,
// and one that ends in a separator gives an empty name.
CZelString TxPickerShownName(const CZelString& path)
{
    const std::string text = path.GetString() != nullptr ? path.GetString() : "";
    const std::size_t at = text.find_last_of("\\/");
    if (at == std::string::npos || at == 0)
        return path;
    return CZelString(text.substr(at + 1).c_str());
}

// ---------------------------------------------------------------------------------------------
// Shared

void CTxgPickerBase::InitShared(CZelGameInitParam* param, const VRectangle& lineRect)
{
    // The part of Init that both pickers have in common. It must run before anything uses
    // m_pStaticLine, which is created here.
    BindVideo(param);
    AddWindow(new CTxoButtonWnd(CZelString("Cancel"), int(TXG_PICKER_CMD_CANCEL),
                                VRectangle{0.65f, -0.96f, 0.95f, -0.83f}, nullptr, this));
    m_pStaticLine = new CTxoStaticWnd(CZelString(""), lineRect, nullptr, this);
    m_pStaticLine->SetTextFlags(1);
    AddWindow(m_pStaticLine);
}

void CTxgPickerBase::Activate(CZelGameActivateParam* param)
{
    CTxgBase::Activate(param);
    m_pMainMenu = TxFindMainMenu(this);
    // Remembered for the whole visit: Activate uses it to decide whether to move the camera, and
    // Deactivate to decide where to send it back.
    m_pPreviousScreen = param != nullptr ? param->GetPreviousModule() : nullptr;
}

// When this is true the pickers do not jump the camera in Activate. The level select, for one, has
// already begun its own zoom by the time it hands over to the saved games.
bool CTxgPickerBase::OpenedFromMenuRoom() const
{
    return IsNamed(m_pPreviousScreen, "MainMenu") || IsNamed(m_pPreviousScreen, "LevelSelect");
}

// Moves the room camera to the checkpoint with this key. Zero seconds is a direct cut, and without
// a main menu there is no camera to move.
void CTxgPickerBase::Zoom(int key, float seconds)
{
    if (m_pMainMenu != nullptr)
        m_pMainMenu->ZoomToCheckpoint(key, seconds);
}

// Sends the camera back to where the previous screen needs it: a half-second glide to 'A' for the
// main menu or 'J' for the level select, and a cut to 'A' for other screens.
void CTxgPickerBase::Deactivate()
{
    if (IsNamed(m_pPreviousScreen, "MainMenu"))
        Zoom('A', 0.5f);
    else if (IsNamed(m_pPreviousScreen, "LevelSelect"))
        Zoom('J', 0.5f);
    else
        Zoom('A', 0.0f);
    CTxgBase::Deactivate();
}

void CTxgPickerBase::Action(CZelGameFrameParam* frame)
{
    // The room is drawn behind the picker, so the picker has to keep it updated while it is the
    // active screen.
    if (m_pMainMenu != nullptr)
        m_pMainMenu->UpdateRoom(frame);
    CTxgBase::Action(frame);
}

void CTxgPickerBase::Leave()
{
    Retire(CZelString(""), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
}

void CTxgPickerBase::OnGameCmd(ZELLONG player, ZELLONG cmd, void* data, ZELDWORD size)
{
    CTxgBase::OnGameCmd(player, cmd, data, size);
    // OK and Cancel both end the picker. A message box with a single OK button therefore also
    // closes the screen once it is confirmed, whereas the Yes and No answers do not.
    if (cmd == TXG_CMD_MESSAGE_OK || cmd == TXG_PICKER_CMD_CANCEL)
        Leave();
}

void CTxgPickerBase::OnCharDown(unsigned char c, EZelKeyboardState /*state*/)
{
    if (IsConsoleVisible() || c != ZEL_CHAR_ESCAPE)
        return;
    // Any menu module is closed first, so that none is left open over the screen that follows.
    if (CZelGameEngine* engine = GetGameEngine())
        engine->ExitMenuModule();
    Leave();
}

void CTxgPickerBase::Render()
{
    // Draws from back to front in separate depth ranges: the room and the derived picker's 3D part
    // in the far half, then the header in a thin slice before them. The full range is back in
    // place when the base class draws the windows.
    CZelVContext* context = GetVideoEngine() != nullptr ? gfxGetContext() : nullptr;
    if (context != nullptr)
    {
        gfxClear(6);
        context->SetDepthRange(0.5f, 1.0f);
        if (m_pMainMenu != nullptr)
        {
            // Look sets the view that the room is drawn with, and Render3D afterwards places its
            // content in the same room coordinates.
            m_pMainMenu->GetCamera()->Look();
            m_pMainMenu->RenderDominoSet(GetMenuRoomSet());
        }
        gfxFlush("CTxgPickerBase::Render [room]");
        Render3D();
        context->SetDepthRange(0.15f, 0.2f);
        gfxPushState();
        gfxAllIdentityTransforms(1);
        gfxEnableLighting(0);
        TxRenderMenuRoomHeader(this, m_pTitlePanel, m_TitleRect);
        gfxAllIdentityTransforms(0);
        gfxPopState();
        gfxFlush("CTxgPickerBase::Render [header]");
        context->SetDepthRange(0.0f, 1.0f);
    }
    CTxgBase::Render();
}

// ---------------------------------------------------------------------------------------------
// Saved games

CTxgLoadGame::CTxgLoadGame() : CTxgPickerBase("LoadGame") {}

void CTxgLoadGame::Init(CZelGameInitParam* param)
{
    InitShared(param, VRectangle{-0.95f, -0.96f, 0.0f, -0.83f});
    m_pTitlePanel = LoadResourceMaterial(240, "SURFACE", nullptr, TXMATERIAL_DETECT, 4);
    m_pDeleteIcon = LoadResourceMaterial(301, "PNG", nullptr, TXMATERIAL_PNG, 4);
    // The icon must be loaded before this, as the button is built from it. RenderCursor uses the
    // same material for the picture beside the cursor.
    m_pDeleteButton = new CTxoButtonWnd(m_pDeleteIcon, int(TXG_PICKER_CMD_DELETE),
                                        VRectangle{0.4f, -0.96f, 0.52f, -0.83f}, nullptr, this);
    AddWindow(m_pDeleteButton);
}

void CTxgLoadGame::Destroy()
{
    ReleaseMaterial(m_pTitlePanel);
    ReleaseMaterial(m_pDeleteIcon);
    CTxgPickerBase::Destroy();
}

// Prepares the saved-game view in the room. Without a main menu or without any saves it just shows
// a message, and confirming that closes the picker.
void CTxgLoadGame::Activate(CZelGameActivateParam* param)
{
    CTxgPickerBase::Activate(param);
    m_strPickedPath = "";
    if (m_pMainMenu == nullptr)
    {
        ShowMessageBox(CZelString(kTxNoSavedGames), TXG_MSGBOX_OK);
        return;
    }
    // The list is read again on each activation, before the count is tested, so saves written
    // since the last visit are included.
    m_pMainMenu->RefreshSavedGames();
    m_pMainMenu->SetSavedGameMode(0);
    if (m_pMainMenu->GetSavedGameCount() == 0)
    {
        ShowMessageBox(CZelString(kTxNoSavedGames), TXG_MSGBOX_OK);
        Zoom('A', 0.0f);
        return;
    }
    if (!OpenedFromMenuRoom())
        Zoom('B', 0.0f);
}

// Undoes the changes made to the shared main menu, so its saved-game view is back in mode 0 with
// hovering enabled when another screen uses it.
void CTxgLoadGame::Deactivate()
{
    if (m_pMainMenu != nullptr)
    {
        m_pMainMenu->SetSavedGameMode(0);
        m_pMainMenu->EnableSavedGameHover(1);
    }
    CTxgPickerBase::Deactivate();
}

// Stores any non-zero value as 1 and greys the button face while the mode is on.
void CTxgLoadGame::SetDeleteMode(int on)
{
    m_bDeleteMode = on != 0 ? 1 : 0;
    if (m_pDeleteButton != nullptr)
        m_pDeleteButton->SetFaceColor(m_bDeleteMode ? Color4{0.6f, 0.6f, 0.6f, 1.0f} : Color4{1.0f, 1.0f, 1.0f, 1.0f});
}

// The delete conversation runs through here. The button toggles the mode, OnPicked stores the path
// and asks, and the Yes or No answer comes back as a command. Each of these commands clears the
// stored path, so an answer cannot act on an older pick.
void CTxgLoadGame::OnGameCmd(ZELLONG player, ZELLONG cmd, void* data, ZELDWORD size)
{
    CTxgPickerBase::OnGameCmd(player, cmd, data, size);
    switch (cmd)
    {
    case TXG_PICKER_CMD_DELETE:
        m_strPickedPath = "";
        SetDeleteMode(!m_bDeleteMode);
        break;
    case TXG_CMD_MESSAGE_YES:
        // A non-zero result from zelDeleteFile is taken as success. An empty path skips the call
        // and ends in the failure message.
        if (!m_strPickedPath.IsEmpty() && zelDeleteFile(m_strPickedPath.GetString()) != 0)
        {
            if (m_pMainMenu != nullptr)
            {
                // The deleted file has to leave the list before the count is read. If it was the
                // last one, the message appears and its OK closes the picker.
                m_pMainMenu->RefreshSavedGames();
                if (m_pMainMenu->GetSavedGameCount() == 0)
                    ShowMessageBox(CZelString(kTxNoSavedGames), TXG_MSGBOX_OK);
            }
        }
        else
            ShowMessageBox(CZelString(kTxCouldNotDeleteFile), TXG_MSGBOX_OK);
        m_strPickedPath = "";
        // The entry under a resting cursor may have changed without a mouse move, so the hover is
        // worked out again.
        RefreshHover();
        break;
    case TXG_CMD_MESSAGE_NO:
        m_strPickedPath = "";
        RefreshHover();
        break;
    default:
        break;
    }
}

// Decides what a click on an entry means. The "more" entry moves the camera to 'K' and switches
// the view to mode 1, an entry clicked in delete mode leads to a question, and anything else is
// loaded. An empty entry means that nothing was hit.
void CTxgLoadGame::OnPicked(const CZelString& entry)
{
    if (entry.IsEmpty())
        return;
    if (CTxgBase::IsCommandWord(entry.GetString(), 0, TXO_PICKER_MORE_TEXT))
    {
        Zoom('K', 1.0f);
        if (m_pMainMenu != nullptr)
            m_pMainMenu->SetSavedGameMode(1);
        return;
    }
    if (m_bDeleteMode)
    {
        // Delete mode ends as soon as a file has been picked, so after a No the next click loads a
        // game again.
        SetDeleteMode(0);
        m_strPickedPath = entry;
        CZelString question("Delete ");
        question += TxPickerShownName(entry);
        question += "?";
        ShowMessageBox(question, TXG_MSGBOX_YESNO);
        return;
    }
    Retire(CZelString("Loader"), CZelVariant(entry.GetString()), ZEL_RETIRE_CLEAR_ALL);
}

void CTxgLoadGame::OnMouseBtnDown(EZelMouseButton button, int x, int y)
{
    // A message box shields the entries behind it from clicks. The check comes before the base
    // class is called, so a click that closes a box there cannot also pick the entry beneath it.
    if (GetModalWindow() == nullptr)
    {
        if (button == ZEL_MOUSE_LEFT && m_pMainMenu != nullptr)
            OnPicked(m_pMainMenu->GetPicker()->GetEntryUnderCursor(false, x, y));
        else if (button == ZEL_MOUSE_RIGHT && m_bDeleteMode)
            SetDeleteMode(0);
    }
    CTxgPickerBase::OnMouseBtnDown(button, x, y);
}

// Passes the move on to the main menu, which finds the saved game under the cursor, and shows its
// title in the static line. A negative index means none, which empties the line.
void CTxgLoadGame::OnMouseMove(int x, int y)
{
    CTxgPickerBase::OnMouseMove(x, y);
    if (GetModalWindow() != nullptr || m_pMainMenu == nullptr)
        return;
    m_pMainMenu->OnMouseMove(x, y);
    const int hovered = m_pMainMenu->GetHoveredSavedGame();
    if (m_pStaticLine != nullptr)
        m_pStaticLine->SetText(hovered >= 0 ? m_pMainMenu->GetSavedGameTitle(hovered) : CZelString(""));
}

// Replays the last cursor position as a move. While a message box is up, OnMouseMove stops after
// the base class call and the hover stays unchanged.
void CTxgLoadGame::RefreshHover()
{
    OnMouseMove(GetCursorX(), GetCursorY());
}

// In delete mode the delete icon is drawn beside the normal cursor. Sizes are in device units,
// where the screen is 2 wide and 2 high.
void CTxgLoadGame::RenderCursor()
{
    CTxgBase::RenderCursor();
    if (!m_bDeleteMode || GetVideoEngine() == nullptr || gfxGetContext() == nullptr)
        return;
    float x = 0.0f;
    float y = 0.0f;
    ScreenToDeviceCoords(GetCursorX(), GetCursorY(), x, y, GetRenderWidth(), GetRenderHeight());
    const float s = 0.06f;
    const int height = GetRenderHeight();
    const float aspect = height > 0 ? float(GetRenderWidth()) / float(height) : 1.0f;
    const float left = x + 0.5f * s;
    // Holding the left button lowers the icon by 0.005, which gives a small pressed effect.
    const float top = y - 0.55f * s - (IsLeftButtonHeld() ? 0.005f : 0.0f);
    const float w = 2.5f * s;
    // The aspect factor keeps the icon's shape on every screen. At 800 x 600 the width of 0.15 is
    // 60 pixels and the height of 0.12 * 4 / 3 = 0.16 is 48 pixels, the intended ratio of 2.5 to
    // 2.
    const float h = 2.0f * s * aspect;
    const PolyVert strip[4] = {{{left, top - h, 0.0f}, {0, 0, 1}, 0.0f, 0.0f, {1, 1, 1, 1}},
                               {{left + w, top - h, 0.0f}, {0, 0, 1}, 1.0f, 0.0f, {1, 1, 1, 1}},
                               {{left, top, 0.0f}, {0, 0, 1}, 0.0f, 1.0f, {1, 1, 1, 1}},
                               {{left + w, top, 0.0f}, {0, 0, 1}, 1.0f, 1.0f, {1, 1, 1, 1}}};
    gfxPushState();
    gfxAllIdentityTransforms(1);
    gfxEnableLighting(0);
    gfxDepthFunc(EDepthState(3));
    // Blends by source alpha, so the transparent parts of the icon let the picture behind show
    // through.
    gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 1.0f, 1.0f, 1.0f, 1.0f);
    gfxMaterial(m_pDeleteIcon);
    gfxDrawPolygon(ZEL_MESH_TRIANGLE_STRIP, 4, strip);
    gfxMaterial(nullptr);
    gfxAllIdentityTransforms(0);
    gfxPopState();
}

// ---------------------------------------------------------------------------------------------
// Custom puzzles

CTxgLoadCustomPuzzle::CTxgLoadCustomPuzzle() : CTxgPickerBase("LoadCustomPuzzle")
{
    m_TitleRect = VRectangle{-0.98f, 0.85f, -0.2f, 0.98f};
}

void CTxgLoadCustomPuzzle::Init(CZelGameInitParam* param)
{
    InitShared(param, VRectangle{-0.98f, -0.96f, 0.0f, -0.83f});
    CZelString caption("Files located in ");
    caption += GetUserFolderPath();
    // Here the static line carries a fixed caption with the folder, where the saved-game picker
    // uses it for the hovered title.
    m_pStaticLine->SetText(caption);
    m_pPreviewFrame = LoadResourceMaterial(230, "SURFACE", nullptr, TXMATERIAL_JPEG, 4);
    m_pTitlePanel = LoadResourceMaterial(302, "PNG", nullptr, TXMATERIAL_PNG, 4);
    m_List.SetLayout(VRectangle{-0.52f, 0.63f, -0.46f, 0.71f}, VRectangle{-0.18f, 0.63f, -0.12f, 0.71f},
                     VRectangle{-0.74f, -0.62f, 0.1f, 0.62f}, 0.055f);
    m_List.SetEntriesPerPage(kPageSize);
    m_List.LoadMaterials();
}

void CTxgLoadCustomPuzzle::Destroy()
{
    // Must come before the list is destroyed, because m_pHovered points at one of its entries. It
    // also releases the thumbnail.
    SetHovered(nullptr);
    ReleaseMaterial(m_pPreviewFrame);
    ReleaseMaterial(m_pTitlePanel);
    m_Entries.clear();
    m_List.Destroy();
    CTxgPickerBase::Destroy();
}

// Rebuilds the list on each visit, so puzzles added or removed in the meantime are noticed. An
// empty list ends in a message whose OK closes the picker.
void CTxgLoadCustomPuzzle::Activate(CZelGameActivateParam* param)
{
    CTxgPickerBase::Activate(param);
    if (!OpenedFromMenuRoom())
        Zoom('L', 0.0f);
    FillList();
    if (m_List.GetEntryCount() == 0)
    {
        ShowMessageBox(CZelString(kTxNoCustomPuzzles), TXG_MSGBOX_OK);
        Zoom('A', 0.0f);
    }
}

void CTxgLoadCustomPuzzle::Deactivate()
{
    SetHovered(nullptr);
    CTxgPickerBase::Deactivate();
}

// Collects the .set files of the user folder, sorts them and adds one entry each, with the best
// time for puzzles the profile has as complete.
void CTxgLoadCustomPuzzle::FillList()
{
    // The hovered entry belongs to the list about to be cleared, so the pointer to it is dropped
    // first.
    SetHovered(nullptr);
    m_List.Clear();
    m_Entries.clear();
    const std::string folder = GetUserFolderPath().GetString();
    std::vector<std::string> names;
    std::error_code error;
    // With the error code passed in, a folder that cannot be opened yields an empty range instead
    // of an exception, and the list simply stays empty. The extension test is case sensitive, so
    // "a.SET" is passed over.
    for (const auto& item : std::filesystem::directory_iterator(folder, error))
        if (item.path().extension() == ".set" && item.is_regular_file(error))
            names.push_back(item.path().filename().string());
    // A directory iterator gives no fixed order. This sort compares characters by value, so
    // "Zoo.set" comes before "apple.set".
    std::sort(names.begin(), names.end());
    CTxoPlayerProfile* profile = TxMenuRoomProfile(this);
    for (const std::string& name : names)
    {
        // The folder and name are joined without a separator, so the folder path has to end in
        // one. The full path is also the entry's key, used for the record lookup, the thumbnail
        // and the loader.
        const CZelString path((folder + name).c_str());
        CTxoPagedListEntry* entry = m_List.AddEntry(path, CZelString(name.c_str()), CZelString(""));
        m_Entries.push_back(entry);
        CTxoLevelRecord* record = profile != nullptr ? profile->GetLevelRecord(path) : nullptr;
        // Without a profile, a record or completion the entry keeps its empty second label and
        // gets no mark.
        if (entry != nullptr && record != nullptr && record->m_nComplete == 1)
        {
            entry->label2 = TxFormatShortTime(record->m_nBestTime);
            entry->mark = 1;
        }
    }
}

// Keeps the hovered entry and its thumbnail in step. The early return matters because this runs on
// each mouse move, and without it the thumbnail would be loaded from the file again every time.
void CTxgLoadCustomPuzzle::SetHovered(CTxoPagedListEntry* entry)
{
    if (entry == m_pHovered)
        return;
    ReleaseMaterial(m_pPicture);
    m_pHovered = entry;
    if (entry != nullptr)
    {
        m_pPicture = static_cast<CZelVMaterial*>(LoadFileThumbnail(entry->key.GetString()));
        if (m_pPicture != nullptr)
        {
            // The thumbnail is given full white so that the picture appears in its own colours.
            m_pPicture->SetAmbientColor(Color4{1.0f, 1.0f, 1.0f, 1.0f});
            m_pPicture->SetDiffuseColor(Color4{1.0f, 1.0f, 1.0f, 1.0f});
        }
    }
}

void CTxgLoadCustomPuzzle::OnMouseMove(int x, int y)
{
    CTxgPickerBase::OnMouseMove(x, y);
    if (GetModalWindow() != nullptr)
        return;
    // The hit test has to run first, since it decides which entry GetHoveredEntry returns.
    m_List.HitTest(this, x, y);
    SetHovered(m_List.GetHoveredEntry());
}

void CTxgLoadCustomPuzzle::OnMouseBtnDown(EZelMouseButton button, int x, int y)
{
    if (GetModalWindow() == nullptr && button == ZEL_MOUSE_LEFT)
    {
        // The list handles the click first. If that leaves an entry selected its path goes to the
        // loader; otherwise the screen stays.
        m_List.OnMouseBtnDown(this, 0, x, y);
        if (CTxoPagedListEntry* chosen = m_List.GetSelectedEntry())
            Retire(CZelString("Loader"), CZelVariant(chosen->key.GetString()), ZEL_RETIRE_CLEAR_ALL);
    }
    CTxgPickerBase::OnMouseBtnDown(button, x, y);
}

// Places the list and the preview in the room. Each part has its own matrix push and pop, so the
// offsets are independent of one another.
void CTxgLoadCustomPuzzle::Render3D()
{
    CZelVContext* context = gfxGetContext();
    gfxPushMatrix();
    gfxTranslate(-7.31f, 584.14f, -178.5f);
    m_List.RenderFooter(context);
    gfxPopMatrix();
    gfxPushMatrix();
    gfxTranslate(-15.07f, 582.6f, -178.5f);
    m_List.RenderEntries(context);
    gfxPopMatrix();
    gfxPushMatrix();
    gfxTranslate(19.07f, 572.6f, -178.5f);
    // x and y shrink equally, so the 16 by 18 frame becomes 11.2 by 12.6 without distortion.
    gfxScale(0.7f, 0.7f, 1.0f);
    // The angle is 7 degrees in radians, a slight tilt about the z axis.
    gfxRotate(0.122173056f, 0.0f, 0.0f, -1.0f);
    RenderPreview();
    gfxPopMatrix();
}

// Draws the frame at z = -0.2, and the picture and caption strip at -0.1, so both lie in front of
// it. The material colour is shared state and is set again before each part that needs another
// one.
void CTxgLoadCustomPuzzle::RenderPreview()
{
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 1.0f, 1.0f, 1.0f, 1.0f);
    gfxMaterial(m_pPreviewFrame);
    gfxDrawRectangle(-8.0f, -9.0f, 8.0f, 9.0f, -0.2f);
    if (m_pPicture == nullptr)
    {
        // Without a thumbnail the picture area is drawn as a plain black rectangle.
        gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 0.0f, 0.0f, 0.0f, 1.0f);
        gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 0.0f, 0.0f, 0.0f, 1.0f);
    }
    gfxMaterial(m_pPicture);
    gfxDrawRectangle(-7.0f, -4.0f, 7.0f, 8.0f, -0.1f);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 1.0f, 1.0f, 1.0f, 1.0f);
    // With no material set, the white colour makes this rectangle a blank strip for the caption.
    gfxMaterial(nullptr);
    gfxDrawRectangle(-7.0f, -8.0f, 7.0f, -5.0f, -0.1f);
    if (m_pHovered == nullptr)
        return;
    // The caption is the file name with the best time below it. That second line is empty for a
    // puzzle not yet completed.
    CZelString text = m_pHovered->label1;
    text += "\n";
    text += m_pHovered->label2;
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 0.0f, 0.0f, 0.0f, 1.0f);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 0.0f, 0.0f, 0.0f, 1.0f);
    // The font scale applies to all later text as well, so the old values are saved here and
    // restored after printing.
    const float xScale = GetFontXScale();
    const float yScale = GetFontYScale();
    SetFontXScale(0.05f);
    SetFontYScale(0.05f);
    gfxPrint(-7.0f, -6.5f, -0.1f, 14.0f, 1.5f, text.GetString(), 128);
    SetFontXScale(xScale);
    SetFontYScale(yScale);
}
