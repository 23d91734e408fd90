// The domino record of a level file and the copy of a domino (which carries its own geometry).
#include <cstring>
#include <new>
#include <vector>

#include "TxBasicDominoSet.h"
#include "TxChunkSet.h"
#include "TxDomino.h"
#include "TxStream.h"
#include "TxWorldObjectGroup.h"
#include "zelVVtx3List.h"

// Builds the domino's record as a nested set and appends it to the level's set last, once it is
// filled. The resting object is stored by name, the topple neighbours by number.
void CTxDomino::Save(CTxChunkSet* chunkSet)
{
    if (chunkSet == nullptr)
        return;
    CTxChunkSet record("", TX_CHUNK_DOMINO);
    const ZELDWORD id = static_cast<ZELDWORD>(GetID());
    record.Append(sizeof(id), TX_CHUNK_DOMINO_ID, "", TXVAR_LONG, &id);
    SaveScriptInfoToMemory(&record);
    SavePropertiesToMemory(&record);
    SaveGroupMembershipInfoToMemory(&record);
    if (m_pRestingObject != nullptr)
    {
        const char* name = m_pRestingObject->GetName();
        const std::size_t length = name != nullptr ? std::strlen(name) : 0;
        // The terminating zero is counted: "table" takes 6 bytes, and an object without a name
        // still writes one.
        record.Append(static_cast<ZELDWORD>(length + 1), TX_CHUNK_DOMINO_RESTING_OBJECT, "", TXVAR_STRING,
                      name != nullptr ? name : "");
    }
    for (ZELDWORD i = 0; i < m_Neighbors.GetSize(); ++i)
    {
        const ZELDWORD neighbour = static_cast<ZELDWORD>(m_Neighbors[i]);
        record.Append(sizeof(neighbour), TX_CHUNK_DOMINO_TOPPLE_NEIGHBOR, "", TXVAR_LONG, &neighbour);
    }
    chunkSet->Append(&record);
}

namespace
{

// Longer names than any object can have are not read.
constexpr ZELDWORD kMaxRestingNameBytes = 4096;
// Every kind but the null bit: the resting object may be any object of the level.
constexpr std::uint32_t kAnyKind = 0x7FFFFFFFu;

} // namespace

// Handles the domino's own chunks and passes other tags to the base class. The processed flag is
// set before the size checks, so a chunk with an unusable size is skipped without failing the
// load; only a short read returns TX_READ_FAILED.
ZELDWORD CTxDomino::ReadChunkData(CTxStream* stream)
{
    if (stream == nullptr)
        return TX_READ_OK;
    const ZELDWORD size = stream->GetInputChunkDataSize();
    switch (stream->GetInputChunkTag())
    {
    case TX_CHUNK_DOMINO_RESTING_OBJECT:
    {
        stream->SetProcessedChunkFlag(1);
        if (size == 0 || size > kMaxRestingNameBytes)
            return TX_READ_OK;
        // The extra zeroed byte ends the string even if the stored bytes lack a terminator.
        std::vector<char> name(size + 1, 0);
        if (stream->ReadChunkData(name.data()) != size)
            return TX_READ_FAILED;
        CTxBasicDominoSet* set = GetWorld();
        // The name is resolved at once, among the objects the level holds at this moment. Without
        // a level the pointer is cleared.
        m_pRestingObject = set != nullptr ? set->GetObject(name.data(), this, kAnyKind) : nullptr;
        return TX_READ_OK;
    }
    case TX_CHUNK_DOMINO_TOPPLE_NEIGHBOR:
    {
        stream->SetProcessedChunkFlag(1);
        std::int32_t id = 0;
        if (size != sizeof(id))
            return TX_READ_OK;
        if (stream->ReadChunkData(&id) != sizeof(id))
            return TX_READ_FAILED;
        // Goes through the duplicate check, so a repeated chunk adds nothing.
        AddToppleNeighbor(id);
        return TX_READ_OK;
    }
    case TX_CHUNK_GROUP_ID:
    case TX_CHUNK_TEMPLATE_GROUP_ID:
    {
        // The group the domino's record names (written by its membership records): the domino
        // joins it again, as any other object of the level does when read.
        stream->SetProcessedChunkFlag(1);
        ZELDWORD id = 0;
        CTxBasicDominoSet* set = GetWorld();
        if (size != sizeof(id) || set == nullptr)
            return TX_READ_OK;
        if (stream->ReadChunkData(&id) != sizeof(id))
            return TX_READ_FAILED;
        // Both tags carry a bare number, and the tag decides which kind of group it is looked up
        // in. A number that finds no group is ignored.
        if (stream->GetInputChunkTag() == TX_CHUNK_GROUP_ID)
        {
            if (CTxWorldObjectGroup* group = set->GetGroupByID(static_cast<long>(id)))
                SetGroup(group, 1);
        }
        else if (CTxWorldObjectGroup* group = set->GetTemplateGroupByID(static_cast<long>(id)))
            SetTemplateGroup(group, 1);
        return TX_READ_OK;
    }
    default:
        return CTxToppleLink::ReadChunkData(stream);
    }
}

// Copies into *target, or makes a new domino when it is null; the caller then holds the new
// object. The base part is copied first, then the geometry moves from the shared slot into arrays
// the copy owns. If the source has no usable slot, the copy keeps only the base part.
void CTxDomino::Copy(CTxObject** target)
{
    if (target == nullptr)
        return;
    if (*target == nullptr)
    {
        auto* made = new CTxDomino();
        if (made == nullptr)
        {
            Log(TX_MSG_ERROR, "A copy of the object '%s' could not be allocated", GetName());
            return;
        }
        *target = made;
    }
    CTxToppleLink::Copy(target);
    auto* copy = dynamic_cast<CTxDomino*>(*target);
    CTxBasicDominoSet* set = GetWorld();
    CZelVVtx3List* list = set != nullptr ? set->GetDominoVertexList() : nullptr;
    // The geometry comes from the domino's own slot, which an explicit number does not name.
    const std::int32_t slot = GetVtxIndexGroup();
    // The slot number is meaningful only against the array it was measured from, so the base must
    // still be the level's. The whole slot must also lie within the used vertices: slot 2 needs (2
    // + 1) * 16 = 48.
    if (copy == nullptr || copy == this || list == nullptr || slot < 0 || m_pVertexBase != list->GetVtxAry() ||
        std::uint64_t(slot + 1) * GetVertexCount() > list->GetVtxCount())
        return;
    const std::size_t first = std::size_t(slot) * GetVertexCount();
    // An existing target may already hold private arrays from an earlier copy.
    delete[] copy->m_pPrivateVertices;
    delete[] copy->m_pPrivateNormals;
    delete[] copy->m_pPrivateTexCoords;
    copy->m_pPrivateVertices = new VTriple[16];
    copy->m_pPrivateNormals = new VTriple[16];
    copy->m_pPrivateTexCoords = new VDouble[16];
    // A hidden source hands over its visible vertices.
    const VTriple* positions = GetVertices() != nullptr ? GetVertices() : list->GetVtxAry() + first;
    std::memcpy(copy->m_pPrivateVertices, positions, sizeof(VTriple) * 16);
    std::memcpy(copy->m_pPrivateNormals, list->GetNormalAry() + first, sizeof(VTriple) * 16);
    std::memcpy(copy->m_pPrivateTexCoords, list->GetTexCoordAry() + first, sizeof(VDouble) * 16);
    // A copy without a slot would report 0, so it carries the source's number explicitly. This
    // also lets SetID renumber it later.
    copy->m_nExplicitID = GetID();
    // Comes after the arrays are filled, since a copy without a slot takes its bounds from its
    // private vertices.
    copy->CalculateBounds();
}

// Frees the geometry Copy gave the domino but leaves its explicit number. Without a slot, Render
// then draws nothing and the bounds come from the base class.
void CTxDomino::DropPrivateGeometry()
{
    delete[] m_pPrivateVertices;
    delete[] m_pPrivateNormals;
    delete[] m_pPrivateTexCoords;
    m_pPrivateVertices = nullptr;
    m_pPrivateNormals = nullptr;
    m_pPrivateTexCoords = nullptr;
}
