// The achievements board over the dimmed menu room.
#include "TxgAchievements.h"

#include <cmath>
#include <cstdio>

#include "TumbleMgr.h"
#include "TxObjectTips.h"
#include "TxPlayerProfile.h"
#include "TxResources.h"
#include "TxgMainPlay.h"
#include "TxgMenuRoom.h"
#include "TxoControls.h"
#include "TxoUI.h"
#include "zelFile.h"
#include "zelGameEngine.h"
#include "zelGameParams.h"
#include "zelVContext.h"
#include "zelVMaterial.h"

namespace
{
// Level numbers in board order. Level 7 is left out, so a row index can't be turned into a level
// by adding one: row 5 is level 6, but row 6 is level 8.
constexpr int kBoardLevels[CTxgAchievements::kLevelCount] = {1, 2, 3, 4, 5, 6, 8, 9};
} // namespace

// Turns one level's record into the three texts of its row. Zero in a record field means "nothing
// achieved yet" and shows as dashes, so a level never finished reads "--:--" and "-- / --".
TxAchievementRow TxFormatAchievementRow(const CTxoLevelRecord& record)
{
    TxAchievementRow row;
    row.bestTime = record.m_nBestTime != 0 ? TxFormatBestTime(record.m_nBestTime) : CZelString("--:--");
    if (record.m_nBestToppled != 0)
        row.dominoes.Format("%u / %u", unsigned(record.m_nBestToppled), unsigned(record.m_nDominoCount));
    else
        row.dominoes = "-- / --";
    // The number of listed limits is the number of tokens the level offers, and an empty list
    // shows a single dash instead of "0 / 0".
    const ZELDWORD listed = record.m_TokenTimes.GetSize();
    if (listed == 0)
        row.hintTokens = "-";
    else
    {
        unsigned earned = 0;
        for (ZELDWORD i = 0; i < listed; ++i)
        {
            const ZELDWORD limit = record.m_TokenTimes[i];
            // A token needs a finished level; a limit of 0 then counts whatever the time.
            // Otherwise the best time, cut to whole thousands, must be strictly below the limit.
            // With a best time of 95500 and limits 0, 100 and 95, the value compared is 95, so the
            // first two count, the third doesn't, and the text is "2 / 3".
            if (record.m_nBestTime != 0 && (limit == 0 || record.m_nBestTime / 1000 < limit))
                ++earned;
        }
        row.hintTokens.Format("%u / %u", earned, unsigned(listed));
    }
    return row;
}

CTxgAchievements::CTxgAchievements() : CTxgBase(CZelString("Achievements")) {}

CTxgAchievements::~CTxgAchievements() = default;

// Rows outside the board give 0, which is not a level number, and GetLevelThumbnail answers null
// for it.
int CTxgAchievements::LevelOfRow(int row)
{
    return row >= 0 && row < kLevelCount ? kBoardLevels[row] : 0;
}

// Slots are indexed by level number minus one, not by board row. Null also comes back when the
// level's file was absent at activation. The pointer stays owned by this screen, which releases it
// in Destroy.
CZelVMaterial* CTxgAchievements::GetLevelThumbnail(int level) const
{
    return level >= 1 && level <= 9 ? m_pThumbnails[level - 1] : nullptr;
}

void CTxgAchievements::Init(CZelGameInitParam* param)
{
    BindVideo(param);
    const struct
    {
        const char* caption;
        ZELLONG command;
        VRectangle rect;
    } buttons[] = {{"Close", TXG_ACHIEVEMENTS_CMD_CLOSE, {-0.15f, -0.96f, 0.15f, -0.83f}},
                   {"<< Prev", TXG_ACHIEVEMENTS_CMD_PREV, {-0.9f, -0.96f, -0.6f, -0.83f}},
                   {"Next >>", TXG_ACHIEVEMENTS_CMD_NEXT, {0.6f, -0.96f, 0.9f, -0.83f}}};
    // The buttons have no parent window and only post their command; the paging and closing happen
    // in OnGameCmd.
    for (const auto& b : buttons)
        AddWindow(new CTxoButtonWnd(CZelString(b.caption), int(b.command), b.rect, nullptr, this));
}

void CTxgAchievements::Destroy()
{
    // Iterating by reference lets each slot be nulled after its release, so a second Destroy
    // releases nothing twice and a later Activate loads the picture again.
    for (CZelVMaterial*& thumbnail : m_pThumbnails)
    {
        if (thumbnail != nullptr)
            thumbnail->Release();
        thumbnail = nullptr;
    }
    // The list holds the addresses of the members, not their values, so that the members
    // themselves are cleared.
    for (CZelVMaterial** material : {&m_pBackground, &m_pTimeIcon, &m_pDominoIcon, &m_pLockedImage})
    {
        if (*material != nullptr)
            (*material)->Release();
        *material = nullptr;
    }
    CTxgBase::Destroy();
}

// Materials are loaded only into empty slots, so returning to the board reuses what an earlier
// visit loaded. The base runs first because it takes the menu room set from the hand-over, which
// Render draws.
void CTxgAchievements::Activate(CZelGameActivateParam* param)
{
    CTxgBase::Activate(param);
    if (m_pBackground == nullptr)
        m_pBackground = LoadResourceMaterial(228, "SURFACE", nullptr, TXMATERIAL_DETECT, 4);
    if (m_pTimeIcon == nullptr)
        m_pTimeIcon = LoadResourceMaterial(203, TX_RESOURCE_TYPE_BITMAP, nullptr, ETXMaterialType(3), 4);
    if (m_pDominoIcon == nullptr)
        m_pDominoIcon = LoadResourceMaterial(204, TX_RESOURCE_TYPE_BITMAP, nullptr, ETXMaterialType(3), 4);
    if (m_pLockedImage == nullptr)
        m_pLockedImage = LoadResourceMaterial(292, "Surface", nullptr, TXMATERIAL_DETECT, 4);
    // All nine slots are tried, including level 7, which has no row. A missing file leaves its
    // slot null and is looked for again at the next activation.
    for (int level = 1; level <= 9; ++level)
    {
        if (m_pThumbnails[level - 1] != nullptr)
            continue;
        char name[32];
        std::snprintf(name, sizeof name, "l%dd.set", level);
        const CZelString path = GetDataPath() + name;
        if (zelDoesFileExist(path.GetString()))
            m_pThumbnails[level - 1] = static_cast<CZelVMaterial*>(LoadFileThumbnail(path.GetString()));
    }
    // The lookup may find no menu, so each use of the pointer in this class tests it first.
    m_pMainMenu = TxFindMainMenu(this);
    if (m_pMainMenu != nullptr)
        m_pMainMenu->ZoomToCheckpoint('C', 0.5f);
    // Starting one page before page 0 makes the board slide in: the origin is then -2, which puts
    // page 0 a full screen width to the right.
    m_fShownPage = -1.0f;
    m_nCurrentPage = 0;
    // A full countdown means full room brightness; Action runs it down from here.
    m_nDimCountdown = kDimMs;
}

void CTxgAchievements::Deactivate()
{
    // Sends the menu camera back to the checkpoint it uses outside this board, undoing the move
    // made in Activate.
    if (m_pMainMenu != nullptr)
        m_pMainMenu->ZoomToCheckpoint('A', 0.5f);
    CTxgBase::Deactivate();
}

void CTxgAchievements::Action(CZelGameFrameParam* frame)
{
    // Each frame keeps 81% of the shown position and takes 19% of the target, so from -1 it goes
    // to -0.81, then -0.6561. The pace follows the number of frames, not the time passed.
    m_fShownPage = m_fShownPage * 0.81f + float(m_nCurrentPage) * 0.19f;
    // The blend alone would only creep towards the target, so the last ten-thousandth is closed by
    // a jump. A one-page move gets there after about 44 frames.
    if (std::fabs(m_fShownPage - float(m_nCurrentPage)) < 0.0001f)
        m_fShownPage = float(m_nCurrentPage);
    if (m_nDimCountdown > 0)
    {
        // A missing frame parameter counts as no time passed, and the subtraction stops at 0 so
        // that the brightness can't turn negative.
        const std::int64_t ms = frame != nullptr ? frame->GetFrameTime() : 0;
        m_nDimCountdown = m_nDimCountdown > ms ? m_nDimCountdown - ms : 0;
        // The menu room is advanced from here only while the dimming lasts; once the countdown is
        // at 0 it stands still behind the board.
        if (m_pMainMenu != nullptr)
            m_pMainMenu->Action(frame);
    }
    CTxgBase::Action(frame);
}

float CTxgAchievements::GetRoomBrightness() const
{
    // Both operands are made float first, as integer division would drop straight from 1 to 0. A
    // half-run countdown gives 0.5; a tenth left gives 0.1, which the floor lifts to 0.2 so that
    // the room stays visible.
    const float f = float(m_nDimCountdown) / float(kDimMs);
    return f < 0.2f ? 0.2f : f;
}

void CTxgAchievements::OnGameCmd(ZELLONG player, ZELLONG cmd, void* data, ZELDWORD size)
{
    CTxgBase::OnGameCmd(player, cmd, data, size);
    switch (cmd)
    {
    case TXG_ACHIEVEMENTS_CMD_CLOSE:
        // The empty name and the value 0 ask for no particular next screen or data; the base's
        // Retire still wraps them with both domino sets.
        Retire(CZelString(""), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
        break;
    case TXG_ACHIEVEMENTS_CMD_PREV:
        // Only the target page changes here, bounded to 0 and the last page; Action then slides
        // the shown position after it.
        if (m_nCurrentPage > 0)
            --m_nCurrentPage;
        break;
    case TXG_ACHIEVEMENTS_CMD_NEXT:
        if (m_nCurrentPage < m_nPageCount - 1)
            ++m_nCurrentPage;
        break;
    default:
        break;
    }
}

void CTxgAchievements::OnCharDown(unsigned char c, EZelKeyboardState /*state*/)
{
    // Typed characters never reach the base classes on this board.
    if (c != ZEL_CHAR_ESCAPE || IsConsoleVisible())
        return;
    // Escape makes the engine leave the menu module before retiring, a step the Close button
    // doesn't take.
    if (CZelGameEngine* engine = GetGameEngine())
        engine->ExitMenuModule();
    Retire(CZelString(""), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
}

// The empty override keeps special keys from the base class, as OnCharDown does for characters.
void CTxgAchievements::OnSpecialKeyDown(ZELLONG /*key*/) {}

// Draws the text twice: half-transparent black moved 0.01 right and down, then white on top. It
// needs alpha blending switched on, and it leaves both material colours white, which the drawing
// that follows a call starts from.
void CTxgAchievements::PrintShadowed(float x, float y, float z, const char* text, int flags)
{
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 0.0f, 0.0f, 0.0f, 0.5f);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 0.0f, 0.0f, 0.0f, 0.5f);
    gfxPrint(x + 0.01f, y - 0.01f, z, text, flags);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 1.0f, 1.0f, 1.0f, 1.0f);
    gfxPrint(x, y, z, text, flags);
}

void CTxgAchievements::Render()
{
    // Without a video engine the board is skipped, but the base Render at the end still runs.
    CZelVContext* context = GetVideoEngine() != nullptr ? gfxGetContext() : nullptr;
    if (context != nullptr)
    {
        // The room gets the far half of the depth range and the board a thin slice nearer the
        // viewer, so room geometry can't cover the board however close it lies to the camera. The
        // full range is put back before the base draws.
        context->SetDepthRange(0.5f, 1.0f);
        gfxClear(6);
        TxSetRoomLightFactor(context, GetRoomBrightness());
        if (m_pMainMenu != nullptr)
        {
            m_pMainMenu->GetCamera()->Look();
            m_pMainMenu->RenderDominoSet(GetMenuRoomSet());
        }
        // The factor returns to 1 here so that the dimming stays with the room and the board keeps
        // its full colours.
        TxSetRoomLightFactor(context, 1.0f);
        gfxFlush("CTxgAchievements::Render [room]");
        context->SetDepthRange(0.15f, 0.2f);
        // With identity transforms the board's coordinates are screen coordinates from -1 to 1.
        // The call with 0 further down ends this and must stay paired with it.
        gfxAllIdentityTransforms(1);
        RenderBoard();
        gfxAllIdentityTransforms(0);
        gfxFlush("CTxgAchievements::Render [board]");
        context->SetDepthRange(0.0f, 1.0f);
    }
    CTxgBase::Render();
}

// Relies on Render having checked the video engine, since the context is used here without a test.
// The font is saved and put back by hand, next to the pushed graphics state.
void CTxgAchievements::RenderBoard()
{
    CZelGameEngine* engine = GetGameEngine();
    CZelVContext* context = gfxGetContext();
    CZelVFont* previousFont = context->GetFont();
    if (engine != nullptr && engine->GetDefaultMenuFont() != nullptr)
        context->SetFont(engine->GetDefaultMenuFont());
    gfxPushState();
    gfxEnableLighting(0);
    gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 1.0f, 1.0f, 1.0f, 1.0f);
    gfxMaterial(m_pBackground);
    gfxDrawRectangle(-1.0f, 0.78f, -0.4f, 1.0f, 0.0f);
    gfxMaterial(m_pTimeIcon);
    gfxDrawRectangle(-0.65f, 0.65f, -0.45f, 0.85f, 0.0f);
    gfxMaterial(m_pDominoIcon);
    gfxDrawRectangle(-0.15f, 0.65f, 0.05f, 0.85f, 0.0f);
    // The hint token picture is borrowed from the play screen's interface. It stays null if there
    // is no engine, no such module or no interface, and dynamic_cast on a null pointer simply
    // gives null.
    CZelVMaterial* hud = nullptr;
    if (auto* play =
            dynamic_cast<CTxgMainPlay*>(engine != nullptr ? engine->GetGameModule(CZelString("MainPlay")) : nullptr))
        if (auto* ui = static_cast<CTxoUI*>(play->GetUI()))
            hud = ui->GetButtonMaterial();
    gfxMaterial(hud);
    // The texture coordinates cut one piece out of the shared button material: 0.68 to 1.0 across
    // and 0.31 to 0.62 up. The corner order, top pair then bottom pair, is what a triangle strip
    // needs.
    const PolyVert token[4] = {{{0.55f, 0.85f, 0.0f}, {0, 0, 1}, 1.0f, 0.62f, {1, 1, 1, 1}},
                               {{0.35f, 0.85f, 0.0f}, {0, 0, 1}, 0.68f, 0.62f, {1, 1, 1, 1}},
                               {{0.55f, 0.65f, 0.0f}, {0, 0, 1}, 1.0f, 0.31f, {1, 1, 1, 1}},
                               {{0.35f, 0.65f, 0.0f}, {0, 0, 1}, 0.68f, 0.31f, {1, 1, 1, 1}}};
    gfxDrawPolygon(ZEL_MESH_TRIANGLE_STRIP, 4, token);
    gfxMaterial(nullptr);
    PrintShadowed(-0.55f, 0.75f, -0.1f, "Best Time", 10);
    PrintShadowed(-0.05f, 0.75f, -0.1f, "Dominoes", 10);
    PrintShadowed(0.45f, 0.75f, -0.1f, "Hint Tokens", 10);

    CTxoPlayerProfile* profile = TxMenuRoomProfile(this);
    // A page is two units wide, the full width of the screen, hence the factor 2.
    const float origin = 2.0f * m_fShownPage;
    for (int page = 0; page < m_nPageCount; ++page)
    {
        const float left = float(page) * 2.0f;
        // Skips pages wholly outside the view. With 0.5 shown the origin is 1: page 0 is drawn
        // shifted by -1 and page 1 by +1, while page 2 starts at 4, beyond the right edge at 3.
        if (left + 2.0f < origin || left > origin + 2.0f)
            continue;
        const float shift = left - origin;
        char label[32];
        std::snprintf(label, sizeof label, "Page %d", page + 1);
        PrintShadowed(0.87f + shift, 0.93f, -0.1f, label, 10);
        for (int slot = 0; slot < kRowsPerPage; ++slot)
        {
            const int row = page * kRowsPerPage + slot;
            // The last page may have fewer rows than slots.
            if (row >= kLevelCount)
                break;
            const int level = LevelOfRow(row);
            // Rows are 0.15 high at a pitch of 0.25, so slot 0 spans 0.64 down to 0.49 and slot 1
            // spans 0.39 down to 0.24.
            const float top = 0.64f - 0.25f * float(slot);
            const float bottom = top - 0.15f;
            const float middle = (top + bottom) * 0.5f;
            gfxMaterial(nullptr);
            // The row's blue bar fades through its vertex alpha, from 0.7 at the left to nothing
            // at the right.
            const PolyVert quad[4] = {{{-0.88f + shift, bottom, 0.0f}, {0, 0, 1}, 0, 0, {0.0f, 0.0f, 1.0f, 0.7f}},
                                      {{0.8f + shift, bottom, 0.0f}, {0, 0, 1}, 1, 0, {0.0f, 0.0f, 1.0f, 0.0f}},
                                      {{-0.88f + shift, top, 0.0f}, {0, 0, 1}, 0, 1, {0.0f, 0.0f, 1.0f, 0.7f}},
                                      {{0.8f + shift, top, 0.0f}, {0, 0, 1}, 1, 1, {0.0f, 0.0f, 1.0f, 0.0f}}};
            gfxDrawPolygon(ZEL_MESH_TRIANGLE_STRIP, 4, quad);
            char key[32];
            // Profile records are keyed by this relative path with a backslash, such as
            // "data\l3d.set", not by the full path used to load the thumbnails. The two must not
            // be swapped.
            std::snprintf(key, sizeof key, "data\\l%dd.set", level);
            CTxoLevelRecord* record = profile != nullptr ? profile->GetLevelRecord(CZelString(key)) : nullptr;
            // A level without a record gets a default-constructed row, not the dashes that an
            // unfinished record would give.
            const TxAchievementRow texts = record != nullptr ? TxFormatAchievementRow(*record) : TxAchievementRow{};
            PrintShadowed(-0.55f + shift, middle, -0.1f, texts.bestTime.GetString(), 10);
            PrintShadowed(-0.05f + shift, middle, -0.1f, texts.dominoes.GetString(), 10);
            PrintShadowed(0.45f + shift, middle, -0.1f, texts.hintTokens.GetString(), 10);
            // Only a best time unlocks the picture; a toppled count alone leaves the level black
            // and locked.
            const bool done = record != nullptr && record->m_nBestTime != 0;
            gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, done ? 1.0f : 0.0f, done ? 1.0f : 0.0f,
                             done ? 1.0f : 0.0f, 1.0f);
            gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, done ? 1.0f : 0.0f, done ? 1.0f : 0.0f,
                             done ? 1.0f : 0.0f, 1.0f);
            CZelVMaterial* picture = done ? GetLevelThumbnail(level) : nullptr;
            if (done && picture == nullptr)
                gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 0.0f, 0.0f, 0.0f, 1.0f);
            gfxMaterial(picture);
            gfxDrawRectangle(-0.98f + shift, bottom - 0.03f, -0.78f + shift, top + 0.03f, 0.0f);
            if (!done)
            {
                gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
                gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 1.0f, 1.0f, 1.0f, 1.0f);
                gfxMaterial(m_pLockedImage);
                // Same rectangle as the black one, but at depth -0.05 so that it lies in front of
                // it; the frame at -0.1 comes in front of both.
                gfxDrawRectangle(-0.98f + shift, bottom - 0.03f, -0.78f + shift, top + 0.03f, -0.05f);
            }
            gfxMaterial(nullptr);
            gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
            // Five points for four corners: a line strip doesn't close itself, so the first corner
            // is repeated.
            const PolyVert frame[5] = {{{-0.98f + shift, bottom - 0.03f, -0.1f}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}},
                                       {{-0.78f + shift, bottom - 0.03f, -0.1f}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}},
                                       {{-0.78f + shift, top + 0.03f, -0.1f}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}},
                                       {{-0.98f + shift, top + 0.03f, -0.1f}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}},
                                       {{-0.98f + shift, bottom - 0.03f, -0.1f}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}}};
            gfxDrawPolygon(ZEL_MESH_LINE_STRIP, 5, frame);
        }
    }
    gfxPopState();
    context->SetFont(previousFont);
}
