// The saved-game picker: the entry lists, the board's slots, hover and click, and the drawing.
#include "TxoSavePicker.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "TxObjectTips.h"
#include "TxResources.h"
#include "TxStream.h"
#include "TxVariant.h"
#include "TxgBase.h"
#include "zelGameEngine.h"
#include "zelVContext.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVRasterTextParams.h"
#include "zelVideoEngine.h"

// GetEntryUnderCursor returns these in place of a path. The quotes and question marks are part of
// the text, so a caller must compare against the whole constant.
const char* const TXO_PICKER_NEW_ENTRY_TEXT = "\"?NEWENTRY?\"";
const char* const TXO_PICKER_MORE_TEXT = "\"?MORE?\"";

namespace
{

constexpr std::uint32_t kCardResource = 230;
constexpr std::uint32_t kMoreResource = 243;
constexpr std::uint32_t kBackCardResource = 151;
constexpr std::uint32_t kTackResource = 247;
constexpr std::uint32_t kTackModels[9] = {256, 251, 254, 252, 249, 250, 255, 248, 257};
// Tilts in degrees, picked by entry number modulo 5, so a card keeps its angle from frame to
// frame.
constexpr float kTilts[5] = {5.0f, -1.0f, -3.0f, 2.0f, -4.0f};
constexpr float kDegree = 0.017453292f;
constexpr int kCheckpointBoard = 'B';
constexpr int kCheckpointList = 'K';
// The top of the list and the height of a row serve both the layout given to m_List and the row
// arithmetic in UpdateHover. The constructor writes the top as a plain 0.62, so the two must be
// changed together.
constexpr float kListTop = 0.62f;
constexpr float kRowHeight = 0.055f;
constexpr float kBackX = -0.8f;
constexpr float kBackY = 0.47f;
// A card's two label lines on its white strip (card units, the strip from -8 to -5).
constexpr float kTitleLineY = -6.3f;
constexpr float kDateLineY = -7.7f;
constexpr float kLabelLineHeight = 1.3f;

// Nulling the pointer through the reference lets the clean-up methods run more than once: a second
// pass finds null and does nothing.
template <class T> void ReleaseObject(T*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

// The save's title: the name of the file's second record (the first is the profile), and a line
// feed; "(" + file name + ")\n" when the file cannot be opened or has no second record.
CZelString ReadLabel(const CZelString& path, const CZelString& fileName)
{
    // The fallback is set first and replaced only when every step below succeeds, so any early
    // failure still yields a label with its line feed.
    CZelString label = CZelString("(") + fileName + ")\n";
    auto* stream = new CTxFileStream(path, TX_FILESTREAM_READ);
    if (stream->IsValid() && stream->ReadChunkHeader() != 0)
    {
        const std::uint64_t at = stream->GetTotalBytesProcessed();
        const std::uint64_t size = stream->GetInputChunkDataSize();
        // The first record's claimed size is checked against the file's length before skipping, so
        // a cut-off file keeps the fallback label.
        if (at + size <= stream->GetTotalStreamSize())
        {
            if (size != 0)
                stream->FastForward(static_cast<ZELDWORD>(size));
            // A skip that stopped short, or a size cut down by the cast, leaves the position off
            // the expected end. The next header would then be read from the middle of the data, so
            // the name is not used.
            if (stream->GetTotalBytesProcessed() == at + size && stream->ReadChunkHeader() != 0)
            {
                const char* name = stream->GetInputChunkName();
                label = CZelString(name != nullptr ? name : "") + "\n";
            }
        }
    }
    // Reached on every path, whether or not the file opened.
    stream->Release();
    return label;
}

// The text up to the first occurrence of the character (all of it when there is none).
CZelString UpTo(const char* text, char stop)
{
    std::string s = text != nullptr ? text : "";
    const size_t at = s.find(stop);
    // When the character is missing, find gives npos and substr takes the whole text. Null counts
    // as an empty text.
    return CZelString(s.substr(0, at).c_str());
}

float Distance(float x1, float y1, float x2, float y2)
{
    return std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
}

} // namespace

CZelString ITxoSavePickerScreen::GetSaveFolder()
{
    return GetSaveGameFolderPath();
}

CTxoMainMenuLoadUI::CTxoMainMenuLoadUI()
{
    m_List.SetLayout(VRectangle{0.18f, 0.64f, 0.23f, 0.71f}, VRectangle{0.49f, 0.64f, 0.54f, 0.71f},
                     VRectangle{0.01f, -0.64f, 0.78f, 0.62f}, kRowHeight);
    m_List.SetEntriesPerPage(kPerPage);
}

CTxoMainMenuLoadUI::~CTxoMainMenuLoadUI()
{
    Destroy();
}

void CTxoMainMenuLoadUI::Init(CZelGameInitParam* /*param*/, ITxoSavePickerScreen* screen)
{
    // The screen is kept as a plain pointer with no reference taken, so it must outlive its use
    // here. The other methods allow for it being null.
    m_pScreen = screen;
    CTxgBase* base = screen != nullptr ? screen->GetPickerBase() : nullptr;
    if (base != nullptr && base->GetGameEngine() != nullptr)
        SetVideoEngine(base->GetGameEngine()->GetVideoEngine());
    m_List.LoadMaterials();
    m_pCardMaterial = LoadResourceMaterial(kCardResource, "SURFACE", nullptr, TXMATERIAL_JPEG, 0);
    m_pMorePicture = LoadResourceMaterial(kMoreResource, "SURFACE", nullptr, TXMATERIAL_PNG, 0);
    m_pBackCardPicture = LoadResourceMaterial(kBackCardResource, "SURFACE", nullptr, TXMATERIAL_PNG, 0);
    m_pTackMaterial = LoadResourceMaterial(kTackResource, "SURFACE", "T_TACK.PNG", TXMATERIAL_PNG, 0);
    for (int k = 0; k < 9; ++k)
        m_pTacks[k] = static_cast<CZelVModel*>(LoadResourceModel(kTackModels[k]));
}

void CTxoMainMenuLoadUI::Destroy()
{
    // Clear lets go of what belongs to the current entries. The new-entry picture, the tacks and
    // the shared card materials outlive a refresh and are released only in the lines after it.
    Clear();
    ReleaseObject(m_pNewEntryPicture);
    m_List.Destroy();
    for (CZelVModel*& tack : m_pTacks)
        ReleaseObject(tack);
    ReleaseObject(m_pCardMaterial);
    ReleaseObject(m_pMorePicture);
    ReleaseObject(m_pBackCardPicture);
    ReleaseObject(m_pTackMaterial);
}

void CTxoMainMenuLoadUI::Activate()
{
    m_nViewMode = 0;
    m_bVisible = true;
    m_nPage = 0;
    m_nHoveredEntry = -1;
    m_nHoveredExtra = -1;
    CTxgBase* base = m_pScreen != nullptr ? m_pScreen->GetPickerBase() : nullptr;
    // The cursor is placed before the refresh so that the cards' growth starts from the real mouse
    // position, not from one left over from the last visit.
    if (base != nullptr)
        PointToViewport(base->GetCursorX(), base->GetCursorY(), m_Cursor[0], m_Cursor[1]);
    // Passing true drops any new-entry picture, so each activation starts in load mode. A caller
    // that wants save mode must call SetNewEntryPicture after Activate.
    Refresh(true);
}

void CTxoMainMenuLoadUI::Deactivate()
{
    Clear();
    ReleaseObject(m_pNewEntryPicture);
}

void CTxoMainMenuLoadUI::Clear()
{
    // Each thumbnail is a reference held by the vector, so it must be released before the vector
    // is emptied. Entries whose thumbnail failed to load are null and are skipped by
    // ReleaseObject.
    for (CZelVMaterial*& thumbnail : m_Thumbnails)
        ReleaseObject(thumbnail);
    m_Thumbnails.clear();
    m_Labels.clear();
    m_Paths.clear();
    m_Times.clear();
    m_List.Clear();
    ReleaseObject(m_pPreview);
    // Both hover values index the vectors just emptied and must not survive them. Resetting the
    // second one also makes the next UpdateHover load its preview again.
    m_nHoveredEntry = -1;
    m_nHoveredExtra = -1;
}

CZelString CTxoMainMenuLoadUI::SaveFolder()
{
    return m_pScreen != nullptr ? m_pScreen->GetSaveFolder() : GetSaveGameFolderPath();
}

std::vector<CTxoMainMenuLoadUI::Found> CTxoMainMenuLoadUI::FindSaves()
{
    std::vector<Found> found;
    const std::string folder = SaveFolder().GetString() != nullptr ? SaveFolder().GetString() : "";
    std::error_code error;
    // With the error code form, a folder that is missing or cannot be opened gives an empty loop
    // instead of an exception, and so an empty list of saves.
    for (const auto& item : std::filesystem::directory_iterator(folder, error))
    {
        const std::filesystem::path& p = item.path();
        if (p.extension() != ".txs" || !item.is_regular_file(error))
            continue;
        struct stat st
        {
        };
        // A file whose time cannot be read is still listed, with time 0. That sorts it behind
        // files with later times, and timeKnown keeps a false date out of its label.
        Found f{CZelString(p.c_str()), CZelString(p.filename().c_str()), 0, false};
        if (stat(p.c_str(), &st) == 0)
        {
            // Seconds and nanoseconds become one number, so two saves within the same second still
            // order correctly: 2 s and 5 ns give 2000000005.
            f.time = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
            f.timeKnown = true;
        }
        found.push_back(f);
    }
    // The folder search in name order, so files of equal time keep it.
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return std::string(a.name.GetString()) < b.name.GetString(); });
    return found;
}

CZelString CTxoMainMenuLoadUI::FormatWriteDate(std::int64_t nanoseconds)
{
    // Only whole seconds matter here; the finer part serves the sorting alone.
    const std::time_t seconds = static_cast<std::time_t>(nanoseconds / 1000000000);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr)
        return CZelString();
    char text[64];
    // The line feed at the end belongs to the label format: a title line, then a date line.
    // RenderCard and Refresh split the label at these feeds.
    if (std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M\n", &local) == 0)
        return CZelString();
    return CZelString(text);
}

void CTxoMainMenuLoadUI::Refresh(bool releaseNewEntry)
{
    // Clear also resets the hover, so nothing refers to the old entries while the new ones are
    // built.
    Clear();
    if (releaseNewEntry)
        ReleaseObject(m_pNewEntryPicture);
    for (const Found& f : FindSaves())
    {
        CZelString label = ReadLabel(f.path, f.name);
        if (f.timeKnown)
            label += FormatWriteDate(f.time);
        auto* thumbnail = static_cast<CZelVMaterial*>(LoadFileThumbnail(f.path.GetString()));
        size_t at = 0;
        // Finds the place that keeps the newest first. A new time goes behind equal ones, which
        // keeps their name order: with 30, 20 in the list, 25 goes to index 1 and another 20 to
        // index 2.
        while (at < m_Times.size() && !(m_Times[at] < f.time))
            ++at;
        // The four vectors share one index, so each insert must use the same place. A null
        // thumbnail is inserted too, or the later entries would show the wrong picture.
        m_Thumbnails.insert(m_Thumbnails.begin() + long(at), thumbnail);
        m_Labels.insert(m_Labels.begin() + long(at), label);
        m_Paths.insert(m_Paths.begin() + long(at), f.path);
        m_Times.insert(m_Times.begin() + long(at), f.time);
    }
    if (HasMoreCard())
        for (int k = GetFirstExtraEntry(); k < GetEntryCount(); ++k)
        {
            const char* label = m_Labels[size_t(k)].GetString();
            const CZelString title = UpTo(label, '\n');
            const char* feed = label != nullptr ? std::strchr(label, '\n') : nullptr;
            // The label's second line holds date and time separated by a space, so cutting at the
            // space leaves the date alone for the list's narrow column.
            const CZelString date = feed != nullptr ? UpTo(feed + 1, ' ') : CZelString();
            m_List.AddEntry(m_Paths[size_t(k)], title, date);
        }
    // Saves may have gone since the last refresh. GetPageCount is at least 1, so the page cannot
    // be pushed below 0 here.
    m_nPage = std::min(m_nPage, GetPageCount() - 1);
    m_List.SetPage(m_nPage);
    CTxgBase* base = m_pScreen != nullptr ? m_pScreen->GetPickerBase() : nullptr;
    if (base != nullptr)
        UpdateHover(base->GetCursorX(), base->GetCursorY());
}

void CTxoMainMenuLoadUI::SetNewEntryPicture(CZelVMaterial* material)
{
    // The reference on the new picture is taken before the old one is released, in case both are
    // the same object.
    if (material != nullptr)
        material->AddRef();
    ReleaseObject(m_pNewEntryPicture);
    m_pNewEntryPicture = material;
    // The board depends on whether a picture is set: it takes the first slot and moves the entries
    // by one. The refresh rebuilds the list for that, and false keeps the picture just stored.
    Refresh(false);
}

void CTxoMainMenuLoadUI::SetVisible(bool visible)
{
    m_bVisible = visible;
    CTxgBase* base = m_pScreen != nullptr ? m_pScreen->GetPickerBase() : nullptr;
    if (visible && base != nullptr)
        UpdateHover(base->GetCursorX(), base->GetCursorY());
}

CZelString CTxoMainMenuLoadUI::GetEntryLabel(int index) const
{
    return index >= 0 && index < GetEntryCount() ? m_Labels[size_t(index)] : CZelString();
}

CZelString CTxoMainMenuLoadUI::GetEntryPath(int index) const
{
    return index >= 0 && index < GetEntryCount() ? m_Paths[size_t(index)] : CZelString();
}

CZelVMaterial* CTxoMainMenuLoadUI::GetEntryThumbnail(int index) const
{
    return index >= 0 && index < GetEntryCount() ? m_Thumbnails[size_t(index)] : nullptr;
}

bool CTxoMainMenuLoadUI::HasMoreCard() const
{
    // The board has 12 places. In load mode 12 entries just fit and 13 need the extra card; in
    // save mode the new-entry card takes one place, so 12 entries are already too many.
    return m_pNewEntryPicture != nullptr ? GetEntryCount() > 11 : GetEntryCount() > 12;
}

int CTxoMainMenuLoadUI::GetFirstExtraEntry() const
{
    // The new-entry card and the more card take places from the entries. With 13 entries in load
    // mode the board shows 0 to 10 and the list starts at 11.
    return m_pNewEntryPicture != nullptr ? 10 : 11;
}

int CTxoMainMenuLoadUI::GetPageCount() const
{
    const int extras = HasMoreCard() ? GetEntryCount() - GetFirstExtraEntry() : 0;
    // Rounds up, so one entry more than a full page gives two pages. No extras still count as one
    // page, which keeps the modulo in GetEntryUnderCursor away from zero.
    const int pages = (extras + kPerPage - 1) / kPerPage;
    return pages > 0 ? pages : 1;
}

int CTxoMainMenuLoadUI::GetSlotEntry(int slot) const
{
    if (slot < 0 || slot >= kSlots)
        return -1;
    const bool saveMode = m_pNewEntryPicture != nullptr;
    // In save mode the first slot is the new-entry card, so slot 1 holds entry 0. An empty slot
    // gives -1, and so does a slot number of -1 from GetSlotAt.
    if (saveMode && slot == 0)
        return kNewEntrySentinel;
    if (slot == kSlots - 1 && HasMoreCard())
        return kMoreSentinel;
    const int entry = saveMode ? slot - 1 : slot;
    return entry < GetEntryCount() ? entry : -1;
}

int CTxoMainMenuLoadUI::GetSlotAt(float x, float y)
{
    if (!(x >= -0.7f && x <= 0.8f && y > -0.75f && y < 0.82f))
        return -1;
    // Columns are 0.4 wide and rows 0.5 high, counted from the top left. The point (0.15, 0.2)
    // gives column 2 and row 1, so slot 6. The area is slightly larger than the grid in height,
    // and the clamp gives that remainder to the last row.
    const int column = std::min(3, int(std::floor((x + 0.7f) / 0.4f)));
    const int row = std::min(2, int(std::floor((0.82f - y) / 0.5f)));
    return column + 4 * row;
}

void CTxoMainMenuLoadUI::PointToViewport(int x, int y, float& vx, float& vy)
{
    CTxgBase* base = m_pScreen != nullptr ? m_pScreen->GetPickerBase() : nullptr;
    // Without a base the outputs are left untouched, so m_Cursor keeps its last position.
    if (base == nullptr)
        return;
    base->ScreenToDeviceCoords(x, y, vx, vy, base->GetRenderWidth(), base->GetRenderHeight());
}

void CTxoMainMenuLoadUI::UpdateHover(int x, int y)
{
    if (!m_bVisible)
        return;
    // m_Cursor is stored as a member because the drawing code reads it too, for the growth of the
    // cards and of the back card.
    PointToViewport(x, y, m_Cursor[0], m_Cursor[1]);
    const float vx = m_Cursor[0];
    const float vy = m_Cursor[1];
    if (m_nViewMode == 0)
    {
        const int entry = GetSlotEntry(GetSlotAt(vx, vy));
        // Sentinels and empty slots both become -1 here, so m_nHoveredEntry is either -1 or a
        // valid index into the vectors. The two special cards are told apart later, in
        // GetEntryUnderCursor.
        m_nHoveredEntry = entry >= 0 ? entry : -1;
        return;
    }
    CTxgBase* base = m_pScreen != nullptr ? m_pScreen->GetPickerBase() : nullptr;
    m_List.HitTest(base, x, y);
    int hovered = -1;
    if (vx >= 0.01f && vx < 0.78f && vy > -0.64f && vy <= kListTop)
    {
        const int row = int(std::floor((kListTop - vy) / kRowHeight));
        // Row on the page, plus the entries on the board, plus the pages before this one. In load
        // mode on page 0, a height of 0.5 gives 0.12 / 0.055, so row 2 and entry 13.
        const int index = row + GetFirstExtraEntry() + m_nPage * kPerPage;
        if (row < kPerPage && HasMoreCard() && index < GetEntryCount())
            hovered = index;
    }
    // The preview is read from disk only when the hovered row changes, not on every mouse move.
    if (hovered != m_nHoveredExtra)
    {
        ReleaseObject(m_pPreview);
        m_nHoveredExtra = hovered;
        if (hovered >= 0)
        {
            m_pPreview = static_cast<CZelVMaterial*>(LoadFileThumbnail(m_Paths[size_t(hovered)].GetString()));
            if (m_pPreview != nullptr)
            {
                m_pPreview->SetAmbientColor(Color4{1.0f, 1.0f, 1.0f, 1.0f});
                m_pPreview->SetDiffuseColor(Color4{1.0f, 1.0f, 1.0f, 1.0f});
            }
        }
    }
}

CZelString CTxoMainMenuLoadUI::GetEntryUnderCursor(bool modal, int x, int y)
{
    if (modal || !m_bVisible)
        return CZelString();
    // The hover is worked out from the click's own position first, since the stored one may be
    // from an earlier mouse move.
    UpdateHover(x, y);
    const float vx = m_Cursor[0];
    const float vy = m_Cursor[1];
    if (m_nViewMode == 0)
    {
        if (m_nHoveredEntry >= 0)
            return m_Paths[size_t(m_nHoveredEntry)];
        // m_nHoveredEntry does not tell a special card from an empty slot, so the slot is looked
        // up again. Nothing here changes the view mode when the more card is hit; the caller only
        // gets the text.
        const int entry = GetSlotEntry(GetSlotAt(vx, vy));
        if (entry == kNewEntrySentinel)
            return CZelString(TXO_PICKER_NEW_ENTRY_TEXT);
        if (entry == kMoreSentinel)
            return CZelString(TXO_PICKER_MORE_TEXT);
        return CZelString();
    }
    if (m_nHoveredExtra >= 0)
        return m_Paths[size_t(m_nHoveredExtra)];
    // The list's own arrows first; the picker's zones only when the list did not turn, so one
    // click never turns twice and both always show the same page.
    const int before = m_List.GetPage();
    m_List.OnMouseBtnDown(m_pScreen != nullptr ? m_pScreen->GetPickerBase() : nullptr, 0, x, y);
    const int pages = GetPageCount();
    if (m_List.GetPage() == before)
    {
        if (vx > 0.15f && vx < 0.2f && vy > 0.62f && vy < 0.68f)
            m_List.SetPage((m_nPage + pages - 1) % pages);
        else if (vx > 0.46f && vx < 0.5f && vy > 0.63f && vy < 0.69f)
            m_List.SetPage((m_nPage + 1) % pages);
    }
    m_nPage = m_List.GetPage();
    // The radius of 0.2 is also the one within which RenderList enlarges the back card, so the
    // card reacts where a click works.
    if (Distance(vx, vy, kBackX, kBackY) < 0.2f)
    {
        if (m_pScreen != nullptr)
            m_pScreen->ZoomToCheckpoint(kCheckpointBoard, 1);
        m_nViewMode = 0;
    }
    return CZelString();
}

bool CTxoMainMenuLoadUI::HasSavedGames()
{
    return !FindSaves().empty();
}

CZelString CTxoMainMenuLoadUI::GetNewestSavedGamePath()
{
    const std::vector<Found> found = FindSaves();
    const Found* newest = nullptr;
    for (const Found& f : found)
        if (newest == nullptr || f.time > newest->time)
            newest = &f;
    return newest != nullptr ? newest->path : CZelString();
}

// ---- drawing ----

void CTxoMainMenuLoadUI::Render()
{
    if (gfxGetContext() == nullptr)
        return;
    RenderBoard();
    RenderList();
}

void CTxoMainMenuLoadUI::RenderCard(int slot, int entry)
{
    // Four cards to a row; integer division gives the row. Slot 5 is column 1, row 1: 20 along and
    // 22 down in world units, with its growth centre at (-0.12, -0.01) on the screen.
    const float bx = float(slot % 4) * 20.0f;
    const float by = -float(slot / 4) * 22.0f;
    const float cx = float(slot % 4) * 0.41f - 0.53f;
    const float cy = 0.59f - float(slot / 4) * 0.6f;
    const bool special = entry == kNewEntrySentinel || entry == kMoreSentinel;
    // The special cards get a fixed tilt of 3 degrees, because the table is indexed by a real
    // entry number and a sentinel is not one.
    const float tilt = special ? 0.05235988f : kTilts[entry % 5] * kDegree;
    float grow = 1.0f;
    const bool atBoard = m_pScreen != nullptr && m_pScreen->IsCameraAtCheckpoint(kCheckpointBoard) != 0;
    const bool growAllowed = entry != kNewEntrySentinel || GetEntryCount() > 0;
    const float d = Distance(cx, cy, m_Cursor[0], m_Cursor[1]);
    // The growth rises evenly from 1 at a distance of 0.2 to 1.5 with the cursor on the centre; at
    // 0.1 it is 1.25. It applies only while the camera is at the board, and the new-entry card
    // stays still when there are no saves.
    if (atBoard && growAllowed && d < 0.2f)
        grow = 1.0f + 0.5f * (0.2f - d) / 0.2f;

    gfxPushMatrix();
    gfxTranslate(114.0f, 581.0f + by, 24.0f + bx);
    gfxRotate(4.712389f, 0.0f, 1.0f, 0.0f);
    gfxRotate(tilt, 0.0f, 0.0f, 1.0f);
    gfxScale(grow, grow, 1.0f);
    CZelVMaterial* picture = entry == kNewEntrySentinel ? m_pNewEntryPicture
                             : entry == kMoreSentinel   ? m_pMorePicture
                                                        : m_Thumbnails[size_t(entry)];
    gfxMaterial(m_pCardMaterial);
    // The card, its picture and the white strip share one plane, so small depth steps keep them
    // apart: card at -0.2, picture and strip at -0.1, text at 0.3.
    gfxDrawRectangle(-8.0f, -9.0f, 8.0f, 9.0f, -0.2f);
    gfxMaterial(picture);
    gfxDrawRectangle(-7.0f, -4.0f, 7.0f, 8.0f, -0.1f);
    gfxMaterial(nullptr);
    gfxDrawRectangle(-7.0f, -8.0f, 7.0f, -5.0f, -0.1f);
    // The font scales are changed below for the label and are not part of the matrix stack, so
    // they are kept here and restored by hand before returning.
    const float scaleX = GetFontXScale();
    const float scaleY = GetFontYScale();
    // Black text on the white strip: lit, the diffuse colour counts as much as the ambient.
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 0.0f, 0.0f, 0.0f, 1.0f);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 0.0f, 0.0f, 0.0f, 1.0f);
    if (entry >= 0)
    {
        SetFontXScale(0.05f);
        SetFontYScale(0.05f);
        std::string label = m_Labels[size_t(entry)].GetString() != nullptr ? m_Labels[size_t(entry)].GetString() : "";
        // Limits the label to 128 bytes before it is split. A title that long loses its date,
        // because the line feed is cut off too.
        if (label.size() > 128)
            label.resize(128);
        // In the card's own units, so the text sizes and turns with the card; model-space text
        // keeps to one line, so the title and the date each get theirs.
        const std::size_t feed = label.find('\n');
        const std::string title = label.substr(0, feed);
        const std::string date = feed != std::string::npos ? label.substr(feed + 1) : std::string();
        gfxPrint(-7.0f, kTitleLineY, 0.3f, 14.0f, kLabelLineHeight, title.c_str(),
                 zelVideoNamespace::ZEL_TEXT_MODEL_SPACE);
        gfxPrint(-7.0f, kDateLineY, 0.3f, 14.0f, kLabelLineHeight, UpTo(date.c_str(), '\n').GetString(),
                 zelVideoNamespace::ZEL_TEXT_MODEL_SPACE);
    }
    else if (entry == kNewEntrySentinel)
    {
        CZelGameEngine* engine = m_pScreen != nullptr && m_pScreen->GetPickerBase() != nullptr
                                     ? m_pScreen->GetPickerBase()->GetGameEngine()
                                     : nullptr;
        CZelVFont* saved = gfxGetFont();
        if (engine != nullptr && engine->GetDefaultMenuFont() != nullptr)
            gfxSetFont(engine->GetDefaultMenuFont());
        gfxPrint(-7.0f, -7.7f, 0.3f, 14.0f, 2.7f, "  New Entry", 0);
        gfxSetFont(saved);
    }
    SetFontXScale(scaleX);
    SetFontYScale(scaleY);
    // White again in both colours, or the tack and the next card would be drawn with the black
    // used for the text.
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 1.0f, 1.0f, 1.0f, 1.0f);
    gfxPopMatrix();

    // The tack goes by slot and the tilt by entry, so the tack at a given place stays the same
    // when the saves change. Slots from 9 on start the models over.
    if (CZelVModel* tack = m_pTacks[slot % 9])
    {
        gfxPushMatrix();
        // The card's matrix has been popped, so its placement, tilt and growth are repeated to
        // keep the tack on the card. The step of 8.5 puts it just inside the top edge, which lies
        // at 9.
        gfxTranslate(114.0f, 581.0f + by, 24.0f + bx);
        gfxRotate(4.712389f, 0.0f, 1.0f, 0.0f);
        gfxRotate(tilt, 0.0f, 0.0f, 1.0f);
        gfxScale(grow, grow, 1.0f);
        gfxTranslate(0.0f, 8.5f, 0.0f);
        gfxScale(0.08f, 0.08f, 0.08f);
        gfxRotate(1.5707964f, 0.0f, 0.0f, 1.0f);
        gfxMaterial(m_pTackMaterial);
        gfxRenderModel(tack);
        gfxPopMatrix();
    }
}

void CTxoMainMenuLoadUI::RenderBoard()
{
    for (int slot = 0; slot < kSlots; ++slot)
    {
        const int entry = GetSlotEntry(slot);
        // Only -1 means an empty slot; the sentinels must get through, as RenderCard draws those
        // cards as well.
        if (entry == -1)
            continue;
        RenderCard(slot, entry);
    }
    gfxFlush("save picker");
}

void CTxoMainMenuLoadUI::RenderList()
{
    CZelVContext* context = gfxGetContext();
    // The footer and the rows have separate places in the scene, so each gets its own matrix
    // around the list's drawing.
    const float placements[2][3] = {{101.53f, 528.5f, 37.43f}, {99.63f, 528.5f, 30.43f}};
    for (int k = 0; k < 2; ++k)
    {
        gfxPushMatrix();
        gfxTranslate(placements[k][0], placements[k][1], placements[k][2]);
        gfxRotate(-1.5707964f, 0.0f, 1.0f, 0.0f);
        gfxRotate(-1.5707964f, 1.0f, 0.0f, 0.0f);
        if (k == 0)
            m_List.RenderFooter(context);
        else
            m_List.RenderEntries(context);
        gfxPopMatrix();
    }
    // The back card grows as the cursor nears it while the list view is in sight.
    float scale = 0.5f;
    const float d = Distance(m_Cursor[0], m_Cursor[1], kBackX, kBackY);
    // Grows from 0.5 to 0.8 as the cursor closes in; a distance of 0.1 gives 0.65.
    if (m_pScreen != nullptr && m_pScreen->IsCameraAtCheckpoint(kCheckpointList) != 0 && d < 0.2f)
        scale = 0.5f + 0.3f * (0.2f - d) / 0.2f;
    gfxPushMatrix();
    gfxTranslate(97.53f, 528.5f, 5.43f);
    gfxRotate(-1.5707964f, 0.0f, 1.0f, 0.0f);
    gfxRotate(-1.5707964f, 1.0f, 0.0f, 0.0f);
    gfxScale(scale, scale, scale);
    gfxMaterial(m_pBackCardPicture);
    gfxDrawRectangle(-8.0f, -9.0f, 8.0f, 9.0f, 0.0f);
    gfxPopMatrix();

    gfxPushMatrix();
    gfxTranslate(84.53f, 528.5f, 14.43f);
    gfxRotate(-1.5707964f, 0.0f, 1.0f, 0.0f);
    gfxRotate(-1.5707964f, 1.0f, 0.0f, 0.0f);
    gfxScale(0.6f, 0.6f, 0.6f);
    gfxMaterial(m_pPreview);
    // With no preview the panel is drawn black instead of as a blank white sheet. The colour goes
    // back to white straight after, before the label is printed.
    if (m_pPreview == nullptr)
        gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 0.0f, 0.0f, 0.0f, 1.0f);
    gfxDrawRectangle(-8.0f, -6.0f, 8.0f, 6.0f, 0.0f);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
    // The index is valid here because Clear resets it whenever the labels are emptied.
    if (m_nHoveredExtra >= 0)
    {
        gfxMaterial(nullptr);
        gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 0.0f, 0.0f, 0.0f, 1.0f);
        gfxPrint(-8.0f, -8.0f, 0.1f, 16.0f, 2.0f, m_Labels[size_t(m_nHoveredExtra)].GetString(), 0);
        gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
    }
    gfxPopMatrix();
    gfxMaterial(nullptr);
    gfxFlush("save picker list");
}
