// The level's shared domino model: its creation, growth, the filing of dominoes on it, the
// partitions that group runs of alike dominoes, its material, drawing, and its four records.
//
// The model's one vertex list keeps plain arrays that the level allocates (zelAllocateBuffer) and
// the list frees; the level grows them a whole step at a time and moves every domino with them.
// A slot k covers vertices 16k to 16k + 15 and indices 36k to 36k + 35, and index values are
// vertex numbers of the whole list.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "TxBasicDominoSet.h"
#include "TxChunkSet.h"
#include "TxDomino.h"
#include "TxStream.h"
#include "TxVideoModule.h"
#include "zelMemory.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"

namespace
{

constexpr ZELDWORD kSlotVertices = 16;
constexpr ZELDWORD kSlotIndices = 36;
constexpr ZELDWORD kPositionBytes = sizeof(VTriple);
constexpr ZELDWORD kTexCoordBytes = sizeof(VDouble);
constexpr ZELDWORD kIndexBytes = sizeof(ZELWORD);
// 192 bytes, the positions of one domino; a vertex record is split into slots by this size, so
// 1920 bytes hold ten dominoes.
constexpr ZELDWORD kSlotPositionBytes = kSlotVertices * kPositionBytes;
constexpr ZELDWORD kDoublingLimit = 2048;
// A partition takes a domino while it spans at most 40 dominoes (so it holds at most 41), and
// only one whose centre is within this distance of the previous domino's.
constexpr ZELDWORD kPartitionJoinSpan = 40 * kSlotIndices;
constexpr float kPartitionJoinDistance = 20.0f;

static_assert(sizeof(VTriple) == 12 && sizeof(VDouble) == 8, "the records store packed floats");

// A subdivision of the domino model: no face optimisation, no separate partition vertices.
CZelVSubdivisionInfo* AppendSubdivision(CZelVModel* model)
{
    CZelVSubdivisionInfo* subdivision = model->ReadSubdivisionRecord("");
    subdivision->SetOptimizeFaces(0);
    subdivision->SetUseOriginalPartitionVertices(0);
    return subdivision;
}

// The bounds are index positions with the end left out, so the domino of slot 2 alone is [72,
// 108).
CZelVVtx3List_Partition* AddRange(CZelVSubdivisionInfo* subdivision, CZelVVtx3List* list, ZELDWORD start, ZELDWORD end)
{
    CZelVVtx3List_Partition* partition = subdivision->AddPartition(list, start, end, 0, nullptr, nullptr);
    // [0, 0) stays empty (the partition would otherwise cover the whole list).
    partition->SetStart(start);
    partition->SetEnd(end);
    return partition;
}

// The decimal number at the start of a shadow-group text (spaces skipped); 0 when none.
ZELDWORD LeadingNumber(const char* text)
{
    if (text == nullptr)
        return 0;
    while (*text == ' ' || *text == '\t')
        ++text;
    // Clamping after each digit keeps the value below 2^32, so the next multiplication by ten fits
    // in 64 bits however long the text is. "12,7" gives 12 and "4294967300" gives 4294967295.
    std::uint64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(*text - '0'), 0xFFFFFFFFu);
    return static_cast<ZELDWORD>(value);
}

float Distance(const VTriple& a, const VTriple& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void BuildDominoModelFaceList(CZelVModel* model)
{
    for (CZelVSubdivisionInfo* subdivision = model->GetFirstSubdivision(); subdivision != nullptr;
         subdivision = subdivision->GetNext())
        for (ZELDWORD i = 0; i < subdivision->GetPartitionCount(); ++i)
            BuildDominoFaceList(subdivision->GetPartition(i), nullptr);
}

} // namespace

void* CTxBasicDominoSet::AllocateDominoModelBuffer(std::size_t bytes)
{
    return zelAllocateBuffer(bytes, __FILE__, __LINE__);
}

CZelVStateNode* CTxBasicDominoSet::GetDominoStateNode() const
{
    return m_pDominoModel != nullptr ? m_pDominoModel->GetFirstStateNode() : nullptr;
}

// Null while there is no model or no state node. MakeDominoModel adds one list, so the first is
// the shared one; the list object stays the same when the capacity grows, but its arrays are
// replaced.
CZelVVtx3List* CTxBasicDominoSet::GetDominoVertexList() const
{
    CZelVStateNode* node = GetDominoStateNode();
    return node != nullptr ? node->GetVertexLists() : nullptr;
}

// Builds a model without installing it as the level's own, so a caller can make the new one before
// it gives up the old. Null when there is no video module or it gives no model.
CZelVModel* CTxBasicDominoSet::MakeDominoModel(const Color4& ambient, int cull)
{
    CTxVideoModule* video = GetVideoModule();
    auto* model = video != nullptr ? static_cast<CZelVModel*>(video->gfxCreateModel()) : nullptr;
    if (model == nullptr)
        return nullptr;
    auto* node = new CZelVStateNode();
    node->SetAmbient(ambient);
    node->SetDiffuse(Color4{1.0f, 1.0f, 1.0f, 1.0f});
    node->SetSpecular(Color4{0.0f, 0.0f, 0.0f, 0.0f});
    node->SetCull(static_cast<ECullState>(cull));
    // A list of plain arrays (no vertex heap): the level grows them itself.
    node->AddVertexList(new CZelVVtx3List());
    model->AddState(node);
    AddRange(AppendSubdivision(model), node->GetVertexLists(), 0, 0);
    if (void* material = GetDominoModelMaterial())
    {
        video->gfxAssociateMaterialWithModel(material, model);
        node->SetMaterial(static_cast<CZelVMaterial*>(material));
    }
    return model;
}

int CTxBasicDominoSet::LoadEmptyDominoSet()
{
    if (m_pDominoModel != nullptr)
        return 0;
    // The node culls back faces (state 2): a domino is a closed box.
    CZelVModel* model = MakeDominoModel(Color4{0.5f, 0.5f, 0.5f, 1.0f}, ZEL_CULL_BACK);
    if (model == nullptr)
    {
        Log(TX_MSG_ERROR, "Could not create domino set;  Could not allocate domino state node!");
        return -1;
    }
    model->SetUseDirtyBoxRendering(1);
    m_nDominoModelCapacity = 0;
    m_nDominoesInModel = 0;
    EnsureMandatoryProperties();
    m_pDominoModel = model;
    return 0;
}

// This does not touch m_Dominoes, whose vertex pointers can lead into the arrays freed here.
// ReadDominoPositions therefore calls it only when that array is empty.
void CTxBasicDominoSet::DestroyDominoModel()
{
    FreeLoadDominoTable();
    if (m_pDominoModel != nullptr)
    {
        // The model releases its subdivisions, its state node (with the node's material
        // reference) and the vertex list with its arrays.
        m_pDominoModel->Release();
        m_pDominoModel = nullptr;
    }
    // Both counts go back to 0 with the arrays, or the next EnsureDominoModelCapacity would count
    // room that is gone.
    m_nDominoModelCapacity = 0;
    m_nDominoesInModel = 0;
}

// Makes room for count dominoes beyond those in the model, returning 1 on success and 0 on
// refusal. Growth replaces all four arrays, so an array pointer taken from the list before the
// call must be fetched again after it.
int CTxBasicDominoSet::EnsureDominoModelCapacity(ZELDWORD count)
{
    if (count == 0)
        return 1;
    CZelVVtx3List* list = GetDominoVertexList();
    if (list == nullptr)
        return 0;
    // Testing count by itself first keeps a huge value from wrapping the sum round to a small one
    // that would pass.
    if (count > kMaxDominoes || m_nDominoesInModel + count > kMaxDominoes)
    {
        Log(TX_MSG_ERROR, "Can't make room for %u more dominoes; a level holds at most %u.", count, kMaxDominoes);
        return 0;
    }
    ZELDWORD capacity = m_nDominoModelCapacity;
    // The comparison is >=, so at least one slot stays spare. A request for 16 in an empty model
    // goes 0, 16, 32 and stops at 32; with 2047 in use and a capacity of 2048, a request for 10
    // gives 2058.
    while (m_nDominoesInModel + count >= capacity)
        capacity = capacity == 0 ? 16 : capacity < kDoublingLimit ? capacity * 2 : capacity + count;
    if (capacity == m_nDominoModelCapacity)
        return 1;

    // Every array is had before anything changes, so a refusal leaves the model as it was.
    const std::size_t vertices = std::size_t(capacity) * kSlotVertices;
    auto* positions = static_cast<VTriple*>(AllocateDominoModelBuffer(vertices * kPositionBytes));
    auto* indices =
        static_cast<ZELWORD*>(AllocateDominoModelBuffer(std::size_t(capacity) * kSlotIndices * kIndexBytes));
    auto* normals = static_cast<VTriple*>(AllocateDominoModelBuffer(vertices * kPositionBytes));
    auto* texCoords = static_cast<VDouble*>(AllocateDominoModelBuffer(vertices * kTexCoordBytes));
    if (positions == nullptr || indices == nullptr || normals == nullptr || texCoords == nullptr)
    {
        zelFree(positions);
        zelFree(indices);
        zelFree(normals);
        zelFree(texCoords);
        return 0;
    }

    VTriple* oldPositions = list->GetVtxAry();
    const std::size_t usedVertices = std::min<std::size_t>(list->GetVtxCount(), vertices);
    const std::size_t usedIndices = std::min<std::size_t>(list->GetIdxCount(), std::size_t(capacity) * kSlotIndices);
    if (usedVertices != 0)
    {
        std::memcpy(positions, oldPositions, usedVertices * kPositionBytes);
        std::memcpy(normals, list->GetNormalAry(), usedVertices * kPositionBytes);
        std::memcpy(texCoords, list->GetTexCoordAry(), usedVertices * kTexCoordBytes);
    }
    if (usedIndices != 0)
        std::memcpy(indices, list->GetIndices(), usedIndices * kIndexBytes);

    // The dominoes move with their slots.
    for (ZELDWORD i = 0; i < m_Dominoes.GetSize(); ++i)
    {
        auto* domino = dynamic_cast<CTxDomino*>(m_Dominoes[i]);
        if (domino == nullptr || oldPositions == nullptr || domino->GetVertexBase() != oldPositions ||
            domino->GetVertices() == nullptr)
            continue;
        // The offset in vertices carries over: slot 3 sits at old + 48 and moves to new + 48.
        domino->SetVertices(positions + (domino->GetVertices() - oldPositions));
        domino->SetVertexBase(positions);
    }

    zelFree(list->GetVtxAry());
    zelFree(list->GetIndices());
    zelFree(list->GetNormalAry());
    zelFree(list->GetTexCoordAry());
    list->SetVtxAry(positions);
    list->SetIndices(indices);
    list->SetNormalAry(normals);
    list->SetTexCoordAry(texCoords);
    m_nDominoModelCapacity = capacity;
    return 1;
}

// Files a domino, takes the level's own reference and counts it, returning 1, or 0 for null or a
// full level. It does not give the domino a slot; AddDominoes does that beforehand with
// AddToWorldDominoModel.
int CTxBasicDominoSet::AddDomino(CTxDomino* domino)
{
    if (domino == nullptr)
        return 0;
    if (m_nDominoesInModel >= kMaxDominoes)
    {
        Log(TX_MSG_ERROR, "Can't add another domino; a level holds at most %u.", kMaxDominoes);
        return 0;
    }
    if (m_Dominoes.GetSize() == 0 && !domino->IsLoading())
        domino->SetViewOnly(0);
    domino->AddRef();
    if (domino->GetWorld() != this)
        domino->SetWorld(this);
    m_Dominoes.Add(domino);
    domino->SetEditorModule(GetEditorModule());
    // EnsureDominoModelCapacity measures room from this count, so it has to go up once for each
    // domino filed here.
    ++m_nDominoesInModel;
    return 1;
}

// matrices holds 16 floats per domino, count times over, so the third domino's matrix starts at
// float 32. One that fails to be placed or filed is dropped and the rest go on; out receives the
// ones that succeeded.
void CTxBasicDominoSet::AddDominoes(ZELDWORD count, const float* matrices, T_ZELArray<CTxDomino*>* out, int flag)
{
    if (matrices == nullptr)
    {
        Log(TX_MSG_ERROR, "Can't create domino with no matrix");
        return;
    }
    if (count == 0)
        return;
    // Holds off RepartitionDominoModel during the loop, so a call made from within it returns at
    // once and the partitions are rebuilt one time at the end.
    SetCanRepartitionDominoModel(0);
    for (ZELDWORD i = 0; i < count; ++i)
    {
        auto* domino = new CTxDomino(GetDominoWorld(), this);
        domino->SetDefaultProperties();
        if (domino->AddToWorldDominoModel(this, matrices + std::size_t(i) * 16, flag) != 0 && AddDomino(domino) != 0 &&
            out != nullptr)
            out->Add(domino);
        // The level holds its own reference; a domino that was not placed goes.
        domino->Release();
    }
    // The switch has to be on again first, or the call below would return without doing anything.
    SetCanRepartitionDominoModel(1);
    RepartitionDominoModel();
}

// Rebuilds the partitions from nothing by walking the dominoes in id order and extending the
// current range while the next domino is alike, near and in the next slot. Three alike dominoes in
// slots 0 to 2 give [0, 36), [0, 72), then [0, 108); a hidden one in slot 3 starts [108, 144).
void CTxBasicDominoSet::RepartitionDominoModel()
{
    if (m_bCanRepartitionDominoModel == 0 || m_pDominoModel == nullptr)
        return;
    CZelVModel* model = m_pDominoModel;
    CZelVVtx3List* list = GetDominoVertexList();
    model->FreeOctree();
    model->FreeSubdivisionInfo();

    // By id, the first domino of the array with it (as GetDomino finds it); every old partition
    // is gone, so no domino keeps one it is not given again.
    const ZELDWORD n = m_Dominoes.GetSize();
    std::vector<CTxDomino*> byID(std::size_t(n) + 1, nullptr);
    for (ZELDWORD i = 0; i < n; ++i)
    {
        auto* domino = dynamic_cast<CTxDomino*>(m_Dominoes[i]);
        if (domino == nullptr)
            continue;
        domino->SetDominoModelPartition(nullptr);
        const std::int32_t id = domino->GetID();
        // With n dominoes, ids outside 1 to n and repeats of an id find no place here and are left
        // without a partition. With ids 1, 2 and 5, id 3 is reported as missing and domino 5 gets
        // none.
        if (id >= 1 && ZELDWORD(id) <= n && byID[std::size_t(id)] == nullptr)
            byID[std::size_t(id)] = domino;
    }

    const ZELDWORD indexCount = list != nullptr ? list->GetIdxCount() : 0;
    CZelVVtx3List_Partition* current = nullptr;
    CTxDomino* previous = nullptr;
    int previousSnap = 0;
    for (ZELDWORD id = 1; id <= n; ++id)
    {
        CTxDomino* domino = byID[id];
        if (domino == nullptr)
        {
            Log(TX_MSG_ERROR, "No domino has id %u; it is left out of the domino model's partitions.", id);
            continue;
        }
        // A domino without a slot inside the indices cannot be drawn from the model.
        const std::int32_t slot = domino->GetVtxIndexGroup();
        // The product is made in 64 bits so a large slot cannot wrap. With 360 indices slot 9 ends
        // at 360 and passes, while slot 10 would end at 396 and is skipped.
        if (slot < 0 || (std::uint64_t(slot) + 1) * kSlotIndices > indexCount)
            continue;
        const ZELDWORD first = ZELDWORD(slot) * kSlotIndices;
        const ZELDWORD group = LeadingNumber(domino->GetCastShadowGroups().GetString());
        const int visible = domino->GetVisible() != 0 ? 1 : 0;
        const int snap = domino->GetSmartSnappable();
        bool join = current != nullptr;
        if (join)
        {
            const T_ZELArray<ZELDWORD>& groups = current->GetCastShadowGroups();
            // Group 0 stands for no shadow group and matches a partition whose list is empty; a
            // real group must equal the partition's first entry.
            join = group == 0 ? groups.GetSize() == 0 : groups.GetSize() != 0 && groups[0] == group;
            // A range of 1440 indices, 40 dominoes, still takes one more; at 1476 it is full.
            // Nearness is measured from the previous domino, not from the start, so a long row
            // stays together while its steps are at most 20.
            join =
                join && visible == (current->GetVisible() != 0 ? 1 : 0) && snap == previousSnap &&
                current->GetEnd() - current->GetStart() <= kPartitionJoinSpan &&
                (previous == nullptr || Distance(previous->GetCenter(), domino->GetCenter()) <= kPartitionJoinDistance);
            // The range grows by the next 36 indices: only the domino of the next slot fits.
            join = join && current->GetEnd() == first;
        }
        if (join)
        {
            current->SetEnd(current->GetEnd() + kSlotIndices);
        }
        else
        {
            current = AddRange(AppendSubdivision(model), list, first, first + kSlotIndices);
            if (group > 0)
                current->GetCastShadowGroups().Add(group);
            current->SetVisible(visible);
        }
        domino->SetDominoModelPartition(current);
        previous = domino;
        // The snap setting is not stored on the partition here, so the last placed domino's value
        // stands for the whole range, whose members share it.
        previousSnap = snap;
    }
    if (model->GetFirstSubdivision() == nullptr)
        AddRange(AppendSubdivision(model), list, 0, 0);
    BuildDominoModelFaceList(model);
}

void CTxBasicDominoSet::UpdateDominoSetMaterial()
{
    CZelVStateNode* node = GetDominoStateNode();
    void* material = GetDominoModelMaterial();
    CTxVideoModule* video = GetVideoModule();
    if (node == nullptr || material == nullptr || video == nullptr)
        return;
    // Read before SetMaterial replaces it; the old material is unassociated after the new one is
    // in place, so the model is not left without one in between.
    CZelVMaterial* old = node->GetMaterial();
    video->gfxAssociateMaterialWithModel(material, m_pDominoModel);
    node->SetMaterial(static_cast<CZelVMaterial*>(material));
    if (old != nullptr)
        video->gfxUnassociateMaterialWithModel(old, m_pDominoModel);
}

void CTxBasicDominoSet::RenderDominoes()
{
    if (GetVisible() != 0 && m_pDominoModel != nullptr && GetVideoModule() != nullptr)
        GetVideoModule()->gfxRenderModel(m_pDominoModel);
}

// Finds a domino by its slot in the loaded index record; null beyond the table, which is empty
// until ReadDominoIndices fills it. The pointer comes without a reference.
CTxDomino* CTxBasicDominoSet::GetLoadDomino(ZELDWORD slot) const
{
    return slot < m_LoadDominoes.size() ? m_LoadDominoes[slot] : nullptr;
}

// Releases no domino: the table holds bare pointers, and the references belong to m_Dominoes.
void CTxBasicDominoSet::FreeLoadDominoTable()
{
    m_LoadDominoes.clear();
    m_LoadDominoes.shrink_to_fit();
}

// Hands a record to its reader by tag, returning 0 for a tag of another kind and -1 when a record
// is refused. The vertex record has to come first, as it makes the model and sets the vertex count
// the others are checked against.
int CTxBasicDominoSet::ReadDominoModelChunkData(CTxStream* stream)
{
    if (stream == nullptr)
        return -1;
    switch (stream->GetInputChunkTag())
    {
    case TX_CHUNK_DOMINO_VERTICES:
        return ReadDominoPositions(stream);
    case TX_CHUNK_DOMINO_NORMALS:
    {
        CZelVVtx3List* list = GetDominoVertexList();
        return ReadDominoArray(stream, list != nullptr ? list->GetNormalAry() : nullptr, kPositionBytes);
    }
    case TX_CHUNK_DOMINO_TEXCOORDS:
    {
        CZelVVtx3List* list = GetDominoVertexList();
        return ReadDominoArray(stream, list != nullptr ? list->GetTexCoordAry() : nullptr, kTexCoordBytes);
    }
    case TX_CHUNK_DOMINO_INDICES:
        return ReadDominoIndices(stream);
    default:
        return 0;
    }
}

int CTxBasicDominoSet::ReadDominoPositions(CTxStream* stream)
{
    const ZELDWORD size = stream->GetInputChunkDataSize();
    if (size % kSlotPositionBytes != 0 || size / kSlotPositionBytes > kMaxDominoes)
    {
        Log(TX_MSG_ERROR, "The domino model's vertices (%u bytes) are not whole dominoes or more than %u; skipped.",
            size, kMaxDominoes);
        return -1;
    }
    // Dominoes point into the model they were made over.
    if (m_Dominoes.GetSize() != 0)
        return -1;
    // Made before the present model goes, so a failure here leaves the level as it was.
    CZelVModel* model = MakeDominoModel(Color4{1.0f, 1.0f, 1.0f, 1.0f}, ZEL_CULL_NONE);
    if (model == nullptr)
        return -1;
    DestroyDominoModel();
    m_pDominoModel = model;
    const ZELDWORD slots = size / kSlotPositionBytes;
    if (slots != 0)
    {
        if (EnsureDominoModelCapacity(slots) == 0)
            return -1;
        CZelVVtx3List* list = GetDominoVertexList();
        stream->SetProcessedChunkFlag(1);
        if (stream->ReadChunkData(list->GetVtxAry()) != size)
            return -1;
        // Normals and texture coordinates are zero until their records come.
        std::memset(static_cast<void*>(list->GetNormalAry()), 0, std::size_t(slots) * kSlotVertices * kPositionBytes);
        std::memset(static_cast<void*>(list->GetTexCoordAry()), 0, std::size_t(slots) * kSlotVertices * kTexCoordBytes);
        list->SetVtxCount(size / kPositionBytes);
        // The dominoes are counted here, before their objects exist. ReadDominoIndices makes them
        // later and adds them to m_Dominoes directly, since AddDomino would count them a second
        // time.
        m_nDominoesInModel = slots;
    }
    stream->SetProcessedChunkFlag(1);
    return 0;
}

// Reads normals or texture coordinates for the vertices already loaded; the size must match
// exactly. For 160 vertices that is 1920 bytes of normals or 1280 of texture coordinates.
int CTxBasicDominoSet::ReadDominoArray(CTxStream* stream, void* target, ZELDWORD elementBytes)
{
    CZelVVtx3List* list = GetDominoVertexList();
    if (list == nullptr)
        return -1;
    const ZELDWORD size = stream->GetInputChunkDataSize();
    if (std::uint64_t(size) != std::uint64_t(list->GetVtxCount()) * elementBytes)
    {
        Log(TX_MSG_ERROR, "A domino model record of %u bytes does not fit its %u vertices; skipped.", size,
            list->GetVtxCount());
        return -1;
    }
    stream->SetProcessedChunkFlag(1);
    if (size != 0 && (target == nullptr || stream->ReadChunkData(target) != size))
        return -1;
    return 0;
}

// Completes the load: it checks the indices, then makes one domino for each slot of the shared
// arrays. It needs the vertices in place and no dominoes yet.
int CTxBasicDominoSet::ReadDominoIndices(CTxStream* stream)
{
    CZelVVtx3List* list = GetDominoVertexList();
    if (list == nullptr || m_Dominoes.GetSize() != 0)
        return -1;
    const ZELDWORD size = stream->GetInputChunkDataSize();
    const ZELDWORD vertexCount = list->GetVtxCount();
    const ZELDWORD slots = vertexCount / kSlotVertices;
    if (std::uint64_t(size) != std::uint64_t(slots) * kSlotIndices * kIndexBytes)
    {
        Log(TX_MSG_ERROR, "The domino model's indices (%u bytes) are not 36 for each of its %u dominoes; skipped.",
            size, slots);
        return -1;
    }
    stream->SetProcessedChunkFlag(1);
    const ZELDWORD count = size / kIndexBytes;
    if (count != 0)
    {
        ZELWORD* indices = list->GetIndices();
        if (stream->ReadChunkData(indices) != size)
            return -1;
        // An index past the last vertex would make drawing read outside the arrays, so the index
        // count is set only after the whole record passes.
        for (ZELDWORD i = 0; i < count; ++i)
            if (indices[i] >= vertexCount)
            {
                Log(TX_MSG_ERROR, "The domino model's index %u names vertex %u of %u; skipped.", i,
                    unsigned(indices[i]), vertexCount);
                return -1;
            }
    }
    list->SetIdxCount(count);
    CZelVModel* model = m_pDominoModel;
    // Widens the model's first partition over all indices. RepartitionDominoModel replaces it
    // below, but if repartitioning is switched off this one stays and still covers every domino.
    if (CZelVSubdivisionInfo* first = model->GetFirstSubdivision())
        if (CZelVVtx3List_Partition* partition = first->GetPartition(0))
            partition->SetEnd(count);
    for (CZelVSubdivisionInfo* subdivision = model->GetFirstSubdivision(); subdivision != nullptr;
         subdivision = subdivision->GetNext())
    {
        subdivision->SetOptimizeFaces(0);
        subdivision->SetUseOriginalPartitionVertices(0);
    }
    BuildDominoModelFaceList(model);

    FreeLoadDominoTable();
    m_LoadDominoes.resize(slots, nullptr);
    VTriple* base = list->GetVtxAry();
    for (ZELDWORD i = 0; i < slots; ++i)
    {
        // Passes slices of the shared arrays, so for i = 2 the vertices and normals start at 32
        // and the indices at 72.
        auto* domino = new CTxDomino(GetDominoWorld(), this, kSlotVertices, base, base + std::size_t(i) * kSlotVertices,
                                     kSlotIndices, list->GetIndices() + std::size_t(i) * kSlotIndices,
                                     list->GetNormalAry() + std::size_t(i) * kSlotVertices);
        domino->SetName("DOMINO");
        domino->SetEditorModule(GetEditorModule());
        if (GetDominoWorld() == nullptr)
            domino->CalculateBounds();
        m_LoadDominoes[i] = domino;
    }
    // The level keeps the creation references.
    for (CTxDomino* domino : m_LoadDominoes)
        m_Dominoes.Add(domino);
    RepartitionDominoModel();
    return 0;
}

// Writes the filled part of the arrays, not the spare capacity, and puts the vertices first, as
// the reader needs them before the other three records.
void CTxBasicDominoSet::WriteDominoChunks(CTxChunkSet* chunkSet)
{
    CZelVVtx3List* list = GetDominoVertexList();
    if (chunkSet == nullptr || m_pDominoModel == nullptr || list == nullptr)
        return;
    const ZELDWORD vertices = list->GetVtxCount();
    const ZELDWORD indices = list->GetIdxCount();
    chunkSet->Append(vertices * kPositionBytes, TX_CHUNK_DOMINO_VERTICES, "", TXVAR_FLOAT, list->GetVtxAry());
    chunkSet->Append(vertices * kPositionBytes, TX_CHUNK_DOMINO_NORMALS, "", TXVAR_FLOAT, list->GetNormalAry());
    chunkSet->Append(vertices * kTexCoordBytes, TX_CHUNK_DOMINO_TEXCOORDS, "", TXVAR_FLOAT, list->GetTexCoordAry());
    chunkSet->Append(indices * kIndexBytes, TX_CHUNK_DOMINO_INDICES, "", TXVAR_SHORT, list->GetIndices());
}
