// A box of the level-select screen: the level header, the unlock rule, the lid and the drawing.
#include "TxoLevelBox.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "TumbleMgr.h"
#include "TxObjectTips.h"
#include "TxPlayerProfile.h"
#include "TxResources.h"
#include "TxStream.h"
#include "TxVariant.h"
#include "TxgBase.h"
#include "zelGameEngine.h"
#include "zelGameParams.h"
#include "zelVFindPoly.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"

namespace
{

constexpr ZELDWORD kChunkLevel = 0x80000100u;
constexpr ZELDWORD kChunkDominoCount = 0x80000252u;
constexpr ZELDWORD kChunkUnlockItemCount = 0x80000253u;
constexpr std::uint32_t kBoxModel = 236;
constexpr float kLidSpeed = 0.003f; // radians per millisecond
// A quarter turn. At 0.003 radians per millisecond the lid takes about 524 ms to open or close
// fully.
constexpr float kLidOpen = 1.5707964f;

CZelString LevelFileName(int index)
{
    // Indices count from 0 and file names from 1, so index 0 gives "l1d.set".
    return FormatString("l%dd.set", index + 1);
}

// Skips the input record's data; false when it reaches past the stream's end.
bool SkipData(CTxStream* stream)
{
    const std::uint64_t at = stream->GetTotalBytesProcessed();
    const std::uint64_t size = stream->GetInputChunkDataSize();
    // The size comes from the file, so it is checked against the stream's length before moving.
    // The position is checked again afterwards, so true means the stream stands exactly at the
    // next record.
    if (at + size > stream->GetTotalStreamSize())
        return false;
    if (size != 0)
        stream->FastForward(static_cast<ZELDWORD>(size));
    return stream->GetTotalBytesProcessed() == at + size;
}

// A 4-byte count record's value; false for another size or a short read.
bool ReadCount(CTxStream* stream, ZELDWORD& out)
{
    // A wrong size is refused before anything is read, which leaves the stream where it was. A
    // short read may have moved it. Callers compare positions to tell the two failures apart.
    if (stream->GetInputChunkDataSize() != 4)
        return false;
    std::uint32_t value = 0;
    if (stream->ReadDirect(4, &value) != 4)
        return false;
    out = value;
    return true;
}

// Gives every partition of the model's part the material (the part's state otherwise kept).
void SetPartMaterial(CZelVModel* model, const char* part, CZelVMaterial* material)
{
    CZelVSubdivisionInfo* subdivision = model->GetSubdivision(part);
    // A missing part or a null material leaves the model as it is, so callers can pass on whatever
    // their screen or file supplied.
    if (subdivision == nullptr || material == nullptr)
        return;
    // A partition that changes state goes last in its part: the partitions are taken first.
    std::vector<CZelVVtx3List_Partition*> partitions;
    for (ZELDWORD i = 0; i < subdivision->GetPartitionCount(); ++i)
        partitions.push_back(subdivision->GetPartition(i));
    for (CZelVVtx3List_Partition* partition : partitions)
    {
        CZelVVtx3List* list = partition != nullptr ? partition->GetVtx3List() : nullptr;
        if (list == nullptr)
            continue;
        // The change is made on a copy of the list's state and then given to this partition alone;
        // the list's own state node is not edited.
        CZelVStateNode state(list->GetStateNode(), 0);
        // The state holds one reference to its material.
        material->AddRef();
        // The new reference is taken before the old one is dropped. If both are the same material,
        // its count therefore cannot reach zero in between.
        if (CZelVMaterial* old = state.GetMaterial())
            old->Release();
        state.SetMaterial(material);
        partition->ChangeState(&state);
    }
}

} // namespace

CZelString ITxoLevelSelectScreen::GetLevelFolder()
{
    return GetDataPath();
}

CTxoLevelSelectBox::CTxoLevelSelectBox(ITxoLevelSelectScreen* screen, int index, const VTriple& position)
    : m_pScreen(screen), m_nIndex(index), m_Position(position)
{
    Build();
}

CTxoLevelSelectBox::CTxoLevelSelectBox(ITxoLevelSelectScreen* screen, int index, const VTriple& position,
                                       const CZelString& customPath)
    : m_strCustomPath(customPath), m_pScreen(screen), m_nIndex(index), m_Position(position)
{
    // The custom path must already be set when Build runs: it selects the file to read and makes
    // the box count as unlocked.
    Build();
}

CTxoLevelSelectBox::~CTxoLevelSelectBox()
{
    // SetPartMaterial takes a reference of its own for each state it changes, so the box gives
    // back only the two it got from loading the model and the picture.
    if (m_pModel != nullptr)
        m_pModel->Release();
    if (m_pPicture != nullptr)
        m_pPicture->Release();
}

// Sets the box up once, and the order matters. The level header comes first because it supplies
// the picture, and IsUnlocked treats a numbered level without a picture as locked. The model is
// loaded next, given the screen's materials and moved into place, and the lid pictures are set
// last.
void CTxoLevelSelectBox::Build()
{
    CTxgBase* base = m_pScreen != nullptr ? m_pScreen->GetLevelSelectBase() : nullptr;
    if (base != nullptr && base->GetGameEngine() != nullptr)
        SetVideoEngine(base->GetGameEngine()->GetVideoEngine());
    ReadLevelHeader();
    m_pModel = static_cast<CZelVModel*>(LoadResourceModel(kBoxModel));
    if (m_pModel == nullptr)
    {
        // Without the model only the unlock state and the won flag are decided.
        if (IsUnlocked())
            m_bWon = HasWonLevel(m_nIndex) ? 1 : 0;
        return;
    }
    static const char* const kBoxParts[3] = {"MainBox", "MainLid", "LidTop"};
    static const char* const kLockParts[4] = {"BoxLock1", "BoxLock2", "Lock", "BoxFlap"};
    if (m_pScreen != nullptr)
    {
        // These materials belong to the screen and are shared by its boxes. The box takes them
        // through SetPartMaterial and never releases them itself.
        for (const char* part : kBoxParts)
            SetPartMaterial(m_pModel, part, m_pScreen->GetBoxMaterial());
        for (const char* part : kLockParts)
            SetPartMaterial(m_pModel, part, m_pScreen->GetLockMaterial());
        SetPartMaterial(m_pModel, "BoxInBtm", m_pScreen->GetInnerBottomMaterial());
    }
    m_pModel->FlattenNormals("TopImg");
    m_pModel->FlattenNormals("InImg");
    const float s = 1.5f;
    // A uniform scale of 1.5 with the position in the last row, so the model grows about its own
    // origin and the position itself is not scaled.
    const float matrix[16] = {s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, m_Position.x, m_Position.y, m_Position.z, 1};
    m_pModel->Transform(nullptr, matrix, 1);
    SetUpPictures();
}

// Chooses what the lid shows. An unlocked box keeps the level's own picture and looks up its won
// flag. A locked box has its lid's texture coordinates rewritten to one cell of the shared sheet
// and then gets the sheet as its material; its won flag is not touched.
void CTxoLevelSelectBox::SetUpPictures()
{
    if (m_pPicture != nullptr)
    {
        m_pPicture->SetAmbientColor(Color4{1.0f, 1.0f, 1.0f, 1.0f});
        m_pPicture->SetDiffuseColor(Color4{1.0f, 1.0f, 1.0f, 1.0f});
    }
    SetPartMaterial(m_pModel, "TopImg", m_pPicture);
    if (IsUnlocked())
    {
        m_bWon = HasWonLevel(m_nIndex) ? 1 : 0;
        return;
    }
    // Locked: the lid shows the level's cell of the screen's 3 x 3 locked-picture sheet.
    int row = 0, column = 0;
    GetLevelGridCell(m_nIndex, &row, &column);
    float uv[12];
    GetLockedSheetCoords(row, column, uv);
    if (CZelVSubdivisionInfo* lid = m_pModel->GetSubdivision("TopImg"))
        for (ZELDWORD i = 0; i < lid->GetPartitionCount(); ++i)
        {
            CZelVVtx3List_Partition* partition = lid->GetPartition(i);
            CZelVVtx3List* list = partition != nullptr ? partition->GetVtx3List() : nullptr;
            if (list == nullptr)
                continue;
            // The list's own arrays, else the vertex heap's.
            VDouble* coords = list->GetTexCoordAry() != nullptr ? list->GetTexCoordAry() : list->GetBufferTexCoords();
            const ZELWORD* indices = list->GetIndices() != nullptr ? list->GetIndices() : list->GetBufferIndices();
            if (coords == nullptr)
                continue;
            // Up to six vertices per partition are set, one for each coordinate pair of the cell's
            // two triangles. A shorter partition ends the loop early.
            for (ZELDWORD k = 0; k < 6; ++k)
            {
                const ZELDWORD at = partition->GetStart() + k;
                if (at >= partition->GetEnd())
                    break;
                // With indices, the partition's range counts positions in the index list; without
                // them, or past their end, the position itself serves as the vertex number.
                const ZELDWORD vertex = indices != nullptr && at < list->GetIdxCount() ? indices[at] : at;
                // The vertex number comes from the model's data, so it is checked before the
                // coordinate array is written.
                if (vertex < list->GetVtxCount())
                    coords[vertex] = VDouble{uv[2 * k], uv[2 * k + 1]};
            }
        }
    if (m_pScreen != nullptr)
        SetPartMaterial(m_pModel, "TopImg", m_pScreen->GetLockedSheetMaterial());
}

// Gives the two triangles of one sheet cell as six u, v pairs. Row 0 is the top row, where v is 1:
// row 0, column 2 gives left 0.667, right 1, top 1 and bottom 0.667.
void CTxoLevelSelectBox::GetLockedSheetCoords(int row, int column, float out[12])
{
    const float left = float(column) / 3.0f;
    const float right = float(column + 1) / 3.0f;
    const float bottom = 1.0f - float(row + 1) / 3.0f;
    const float top = 1.0f - float(row) / 3.0f;
    // The order is left-top, left-bottom, right-top, then right-bottom, right-top, left-bottom. It
    // has to match the order of the lid's vertices, or the picture would appear turned or torn.
    const float pairs[12] = {left, top, left, bottom, right, top, right, bottom, right, top, left, bottom};
    std::copy(pairs, pairs + 12, out);
}

CZelString CTxoLevelSelectBox::GetLevelPath() const
{
    // A custom path is used whole. Otherwise the numbered file name is added to the screen's
    // folder, or to the data path when there is no screen.
    if (!m_strCustomPath.IsEmpty())
        return m_strCustomPath;
    const CZelString folder = m_pScreen != nullptr ? m_pScreen->GetLevelFolder() : GetDataPath();
    return folder + LevelFileName(m_nIndex);
}

void CTxoLevelSelectBox::ReadLevelHeader()
{
    const CZelString path = GetLevelPath();
    auto* stream = new CTxFileStream(path, TX_FILESTREAM_READ);
    // A file that cannot be opened leaves the title, picture and counts as they were. The stream
    // is released either way.
    if (stream->IsValid())
        ReadLevelHeader(stream);
    stream->Release();
}

// Walks the records in file order. A container is entered simply by reading the next header, which
// is its first child's; other data is skipped. When a size or position does not fit, the walk
// stops, since the next header could no longer be found, and the values read so far are kept.
void CTxoLevelSelectBox::ReadLevelHeader(CTxStream* stream)
{
    if (stream == nullptr)
        return;
    while (stream->ReadChunkHeader() != 0)
    {
        const ZELDWORD tag = stream->GetInputChunkTag();
        const bool container = stream->GetInputChunkType() == TXVAR_CHUNKSET;
        if (tag == kChunkLevel)
        {
            // The title is the level record's name, empty when it has none. There is no continue
            // here: the record goes on to the general rule at the end, which enters or skips it.
            const char* name = stream->GetInputChunkName();
            m_strTitle = name != nullptr ? name : "";
        }
        if (tag == TX_CHUNK_PREVIEW_MARKER)
        {
            // The picture is expected in the record after the marker. A plain marker's data is
            // skipped first; in a container that record is the marker's first child.
            if (!container && !SkipData(stream))
                return;
            if (stream->ReadChunkHeader() == 0)
                return;
            if (stream->GetInputChunkTag() == TX_CHUNK_PREVIEW_MATERIAL)
            {
                const std::uint64_t size = stream->GetInputChunkDataSize();
                if (stream->GetTotalBytesProcessed() + size > stream->GetTotalStreamSize())
                    return;
                // The end is worked out before loading, because the loader moves the stream by an
                // amount not known here.
                const std::uint64_t end = stream->GetTotalBytesProcessed() + size;
                CTxVideoModule* video = TumbleMgr_GetVideoModule();
                // Only the first picture is kept. A later one, or one met without a video module,
                // is passed over by the FastForward below.
                if (video != nullptr && m_pPicture == nullptr)
                {
                    m_pPicture = static_cast<CZelVMaterial*>(video->gfxLoadMaterial(
                        stream, static_cast<std::uint32_t>(size), nullptr, TXMATERIAL_ZEL, 0, nullptr, nullptr));
                    if (m_pPicture != nullptr)
                        m_pPicture->SetAmbientColor(Color4{1.0f, 1.0f, 1.0f, 1.0f});
                }
                // Whatever the loader read, the walk goes on right after the material record.
                const std::uint64_t at = stream->GetTotalBytesProcessed();
                // A loader that read beyond the record has consumed part of the next one, so the
                // walk cannot go on.
                if (at > end)
                    return;
                if (at < end)
                    stream->FastForward(static_cast<ZELDWORD>(end - at));
                if (stream->GetTotalBytesProcessed() != end)
                    return;
                continue;
            }
            // Another record after the marker: entered when a container, else skipped.
            if (stream->GetInputChunkType() != TXVAR_CHUNKSET && !SkipData(stream))
                return;
            continue;
        }
        else if (tag == kChunkDominoCount && !container)
        {
            const ZELDWORD at = stream->GetTotalBytesProcessed();
            // An unmoved position means the count had another size: its data is skipped and the
            // walk goes on. A moved position means a short read, which ends the walk.
            if (!ReadCount(stream, m_nDominoCount) && (stream->GetTotalBytesProcessed() != at || !SkipData(stream)))
                return;
            continue;
        }
        else if (tag == kChunkUnlockItemCount && !container)
        {
            const ZELDWORD at = stream->GetTotalBytesProcessed();
            // A good unlock count ends the walk, so the title, picture and domino count are taken
            // only from records that stand before it in the file.
            if (ReadCount(stream, m_nUnlockItemCount))
                return;
            if (stream->GetTotalBytesProcessed() != at || !SkipData(stream))
                return;
            continue;
        }
        if (!container && !SkipData(stream))
            return;
    }
}

CTxoPlayerProfile* CTxoLevelSelectBox::Profile() const
{
    CTxgBase* base = m_pScreen != nullptr ? m_pScreen->GetLevelSelectBase() : nullptr;
    CZelGameEngine* engine = base != nullptr ? base->GetGameEngine() : nullptr;
    // Null when the screen, base or engine is missing. Without a profile no level counts as won,
    // and only the file's domino count is available.
    return engine != nullptr ? TxGetPlayerProfile(engine->GetSelfPlayer()) : nullptr;
}

CTxoLevelRecord* CTxoLevelSelectBox::GetLevelRecord() const
{
    CTxoPlayerProfile* profile = Profile();
    return profile != nullptr ? profile->GetLevelRecordByNumber(m_nIndex) : nullptr;
}

bool CTxoLevelSelectBox::HasWonLevel(int index) const
{
    CTxoPlayerProfile* profile = Profile();
    if (profile == nullptr || index < 0)
        return false;
    const CTxoLevelRecord* record = profile->GetLevelRecordByNumber(index);
    // A level counts as won once its record's best toppled count is not zero. A level without a
    // record is not won.
    return record != nullptr && record->m_nBestToppled != 0;
}

// Decides whether the level may be opened. A custom level always may. A numbered one needs its
// picture, and then any one of these: index 0, the screen's reveal-all setting, a win on the level
// itself, or a win on a level directly left, right, above or below in the 3 x 3 grid. Diagonal
// neighbours do not count. The answer is worked out afresh on each call, so a new win in the
// profile takes effect at once.
bool CTxoLevelSelectBox::IsUnlocked() const
{
    if (!m_strCustomPath.IsEmpty())
        return true;
    // This test precedes the index 0 rule, so even the first level stays locked when its picture
    // could not be read.
    if (m_pPicture == nullptr)
        return false;
    if (m_nIndex == 0)
        return true;
    if (m_pScreen != nullptr && m_pScreen->GetRevealAll() != 0)
        return true;
    int row = 0, column = 0;
    if (GetLevelGridCell(m_nIndex, &row, &column) == 0)
        return HasWonLevel(m_nIndex); // off the grid: no neighbours
    // The grid's cell table: row * 3 + column gives the level index.
    static const int kCellIndex[9] = {0, 1, 3, 2, 4, 6, 5, 7, 8};
    // For the middle cell, row 1 and column 1, the table gives level index 4. Its neighbours are
    // indices 2 (left), 6 (right), 1 (above) and 7 (below).
    const auto at = [](int r, int c) { return kCellIndex[r * 3 + c]; };
    if (HasWonLevel(m_nIndex))
        return true;
    // The edge tests come before each lookup; without them, column - 1 in column 0 would land on
    // the last cell of the row above, or before the table.
    if (column > 0 && HasWonLevel(at(row, column - 1)))
        return true;
    if (column < 2 && HasWonLevel(at(row, column + 1)))
        return true;
    if (row > 0 && HasWonLevel(at(row - 1, column)))
        return true;
    if (row < 2 && HasWonLevel(at(row + 1, column)))
        return true;
    return false;
}

// Prefers the count in the player's record. A missing record or a zero there falls back to the
// count read from the level file.
ZELDWORD CTxoLevelSelectBox::GetDominoCount() const
{
    const CTxoLevelRecord* record = GetLevelRecord();
    if (record != nullptr && record->m_nDominoCount != 0)
        return record->m_nDominoCount;
    return m_nDominoCount;
}

void CTxoLevelSelectBox::Action(CZelGameFrameParam* frame)
{
    // Without a frame no time passes, so the lid stays where it is.
    Action(frame != nullptr ? float(frame->GetFrameTime()) : 0.0f);
}

void CTxoLevelSelectBox::Action(float milliseconds)
{
    // Wanting the lid open is not enough: on a locked level the angle keeps falling to 0, whatever
    // the mouse does.
    const bool opening = m_bLidWantedOpen != 0 && IsUnlocked();
    m_fLidAngle += (opening ? kLidSpeed : -kLidSpeed) * milliseconds;
    // A long frame could carry the angle past either end. At 16 ms a step is 0.048 radians, but a
    // 1000 ms frame would add 3 and is cut to a quarter turn.
    m_fLidAngle = std::clamp(m_fLidAngle, 0.0f, kLidOpen);
    // The sine turns the angle into an animation position from 0 to 0.5. The lid moves fast when
    // nearly closed and slows as it opens: half the angle already gives about 0.354.
    if (m_pModel != nullptr)
        m_pModel->SetAnimationFrame(nullptr, std::sin(m_fLidAngle) * 0.5f, 1);
}

// Draws the box in two steps: first the model with its picture parts hidden, then those parts one
// by one with lighting off, so the pictures keep their full brightness.
void CTxoLevelSelectBox::Render()
{
    if (m_pModel == nullptr || gfxGetContext() == nullptr)
        return;
    static const char* const kInner[3] = {"TopImg", "InImg", "BoxInBtm"};
    for (const char* part : kInner)
        if (CZelVSubdivisionInfo* s = m_pModel->GetSubdivision(part))
            s->SetVisible(0);
    gfxRenderModel(m_pModel);
    // The parts are made visible again before they are drawn singly below, and so the model is
    // left as it was found.
    for (const char* part : kInner)
        if (CZelVSubdivisionInfo* s = m_pModel->GetSubdivision(part))
            s->SetVisible(1);
    gfxEnableLighting(0);
    const bool unlocked = IsUnlocked();
    // The choice must agree with SetUpPictures: the locked sheet goes with texture coordinates
    // that pick out one cell.
    CZelVMaterial* lid = unlocked ? m_pPicture : (m_pScreen != nullptr ? m_pScreen->GetLockedSheetMaterial() : nullptr);
    if (m_bWon != 0)
    {
        gfxMaterial(lid);
        // A won level's picture is dimmed to 65 percent, so the overlay drawn on it at full
        // brightness stands out.
        gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 0.65f, 0.65f, 0.65f, 1.0f);
        gfxLockRenderState(32);
        gfxRenderModelSubdivision(m_pModel, "TopImg");
        gfxUnlockRenderState();
        // Custom levels get the dimmed lid at most, without the overlay.
        if (m_strCustomPath.IsEmpty() && m_pScreen != nullptr)
        {
            gfxPushState();
            gfxMaterial(m_pScreen->GetWonOverlayMaterial());
            gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
            gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
            gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
            // The overlay is drawn on the very polygons of the picture below it, so depth testing
            // is switched off to keep equal depths from hiding it. The push and pop around it
            // confine this, and the blending, to the overlay.
            gfxDepthFunc(ZEL_DEPTH_OFF);
            gfxLockRenderState(0xFFFFFFFFu);
            gfxRenderModelSubdivision(m_pModel, "TopImg");
            gfxUnlockRenderState();
            gfxPopState();
        }
    }
    else
    {
        gfxMaterial(lid);
        gfxRenderModelSubdivision(m_pModel, "TopImg");
    }
    gfxRenderModelSubdivision(m_pModel, "InImg");
    gfxRenderModelSubdivision(m_pModel, "BoxInBtm");
    // Lighting is turned back on for whatever is drawn next; it was switched off for the picture
    // parts.
    gfxEnableLighting(1);
    gfxFlush("level box");
}

// Finds out whether the cursor is over this box by casting a ray from the camera's eye through the
// cursor and testing it against the model's polygons. The result is only a wish: Action and
// OnMouseBtnDown each check the unlock state themselves.
void CTxoLevelSelectBox::OnMouseMove(int x, int y)
{
    CTxgBase* base = m_pScreen != nullptr ? m_pScreen->GetLevelSelectBase() : nullptr;
    if (base == nullptr || m_pModel == nullptr)
    {
        // Without a base there is no camera and without a model nothing to hit, so the lid is told
        // to close instead of keeping an old answer.
        m_bLidWantedOpen = 0;
        return;
    }
    CTxoCamera* camera = base->GetCamera();
    float vx = 0.0f, vy = 0.0f;
    base->ScreenToDeviceCoords(x, y, vx, vy, base->GetRenderWidth(), base->GetRenderHeight());
    float projection[16];
    camera->GetProjectionMatrix(projection);
    VTriple direction = camera->GetRayDirection(vx, vy, projection);
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // Scaled to length 1 for the query. A zero direction is left alone, as dividing by its length
    // would give invalid numbers.
    if (length > 0.0f)
        direction = VTriple{direction.x / length, direction.y / length, direction.z / length};
    ZelFindPolyIn query;
    query.origin = camera->GetEye();
    query.direction = direction;
    ZelFindPolyResult result;
    m_bLidWantedOpen = m_pModel->FindClosestPolygon(query, result) != 0 ? 1 : 0;
}

void CTxoLevelSelectBox::OnMouseBtnDown(bool modal, int /*x*/, int /*y*/)
{
    // The click position is not used. The box goes by the hover flag from the last OnMouseMove, so
    // that call has to come before the click. A modal state, a cursor elsewhere or a locked level
    // makes the click do nothing.
    if (modal || m_bLidWantedOpen == 0 || !IsUnlocked())
        return;
    // The box starts nothing itself: it passes itself to the screen, which can then ask it for the
    // level's path and counts.
    if (m_pScreen != nullptr)
        m_pScreen->OnLevelBoxChosen(this);
}
