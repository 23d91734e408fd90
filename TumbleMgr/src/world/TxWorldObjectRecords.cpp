// A world object's records: the object record (0x80000102) with its script, property, group and
// collision children, the replay record of a saved game (0x80000604), the child readers the level
// and template readers call, the volume list, the collision copy and the checksum.
//
// Records come from level files and saved games that players share: every child must end inside
// its parent, fixed-size children of another size are skipped, and nothing is read past the end
// the caller gives.
#include <cmath>
#include <cstring>
#include <vector>

#include "MemMgrPwr.h"
#include "TxBasicDominoSet.h"
#include "TxChunkSet.h"
#include "TxOrientationStamps.h"
#include "TxPhysicsModule.h"
#include "TxProperty.h"
#include "TxScript.h"
#include "TxStream.h"
#include "TxSubdivision.h"
#include "TxVolume.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectRecords.h"
#include "zelCRC32.h"
#include "zelChunkSet.h"
#include "zelDLLScript.h"
#include "zelLuaScript.h"
#include "zelVSubdivisionInfo.h"

namespace
{

// Turns an object's state into tagged child chunks and applies such chunks back to a live object.
// Writers gather children in a CTxChunkSet and append it to the caller's set. Readers share one
// loop: read a child header, note where the child ends, handle its tag, then skip to that end, so
// a child that was half read or refused cannot shift the next one. Physics volumes enter m_Volumes
// through AddPhysicsVolume, which keeps nulls out, and the list owns a reference that
// DeleteAllPhysicsVolumes gives up.
constexpr ZELDWORD kMatrixBytes = 16 * sizeof(float);
constexpr ZELDWORD kBoundsBytes = 6 * sizeof(float);
constexpr ZELDWORD kVectorBytes = 3 * sizeof(float);
constexpr ZELDWORD kWordBytes = 4;
// A stamp is 4 bytes of time plus 16 floats of 4 bytes, 68 in all. Stamps are written and read as
// raw memory, so any padding or new field would change the record layout; the assertion below
// stops the build in that case.
constexpr ZELDWORD kStampBytes = sizeof(TxOrientationStamp);
static_assert(kStampBytes == 68, "a replay stamp is a time and 16 floats");

float Length(const VTriple& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Appends the engine's script record as a child; releases the engine's set.
void AppendEngineSet(CTxChunkSet* chunkSet, CZelChunkSet* record)
{
    // A null record means there is nothing to append. Otherwise the release comes last, because
    // Append still reads the record.
    if (record == nullptr)
        return;
    chunkSet->GetInternalData()->Append(record);
    record->Release();
}

} // namespace

// --- chunk walking ---

bool TxReadChildHeader(CTxStream* stream, std::uint64_t end)
{
    // The whole child, its data included, lies before end once its header is read.
    return stream->ReadChunkHeaderWithin(end) != 0;
}

// Call this straight after the header is read, because reading data moves the processed count and
// would push the result too far. With 120 bytes processed and a 68-byte child the end is 188. The
// sum is made in 64 bits so that a large position plus a size does not wrap.
std::uint64_t TxChildEnd(CTxStream* stream)
{
    return std::uint64_t(stream->GetTotalBytesProcessed()) + stream->GetInputChunkDataSize();
}

void TxSkipTo(CTxStream* stream, std::uint64_t end)
{
    // The comparison also protects the unsigned subtraction below from wrapping. Standing at 150
    // with an end of 188 skips 38 bytes; standing at 188 or later skips none.
    const std::uint64_t at = stream->GetTotalBytesProcessed();
    if (at < end)
        stream->FastForward(static_cast<ZELDWORD>(end - at));
}

// The size is compared before any data is read, so out needs room for exactly size bytes, whatever
// the record claims. A short read also returns false, so callers use out only on true.
bool TxReadFixedChild(CTxStream* stream, ZELDWORD size, void* out)
{
    if (stream->GetInputChunkDataSize() != size)
        return false;
    return stream->ReadChunkData(out) == size;
}

// --- volume list ---

CTxVolume* CTxWorldObject::GetPhysicsVolume(std::int32_t index) const
{
    // The signed index is tested for negatives first, since -1 would turn into a huge value in the
    // cast below.
    if (index < 0 || index >= GetPhysicsVolumeCount())
        return nullptr;
    return m_Volumes[static_cast<ZELDWORD>(index)];
}

// Takes over the caller's reference without adding one. Null is ignored, which lets callers pass
// on the result of an unknown tag or an empty copy unchecked.
void CTxWorldObject::AddPhysicsVolume(CTxVolume* volume)
{
    if (volume != nullptr)
        m_Volumes.Add(volume);
}

void CTxWorldObject::DeleteAllPhysicsVolumes()
{
    // Later volumes may borrow from earlier ones' bindings; release in reverse.
    for (ZELDWORD i = m_Volumes.GetSize(); i > 0; --i)
        if (m_Volumes[i - 1] != nullptr)
            m_Volumes[i - 1]->Release();
    m_Volumes.Clear();
}

// --- writing ---

void CTxWorldObject::Save(CTxChunkSet* chunkSet)
{
    if (chunkSet == nullptr)
        return;
    // The record is built on the stack and appended once its children are complete, so the
    // caller's set receives the whole object record in one step.
    CTxChunkSet record(GetName(), TX_CHUNK_WORLD_OBJECT);
    SaveDetailsToMemory(&record);
    chunkSet->Append(&record);
}

// Fixes the order of the children: scripts, properties, groups, then collision data. The return
// value is 0 on every path, so it tells the caller nothing about success.
std::uint32_t CTxWorldObject::SaveDetailsToMemory(CTxChunkSet* chunkSet)
{
    if (chunkSet == nullptr)
        return 0;
    SaveScriptInfoToMemory(chunkSet);
    SavePropertiesToMemory(chunkSet);
    SaveGroupMembershipInfoToMemory(chunkSet);
    SaveCollisionInfoToMemory(chunkSet);
    return 0;
}

// Writes one record for the DLL script, if the object has one, and one for each usable Lua script.
// The DLL record comes from a temporary script object filled from this object's settings, while
// Lua scripts already have engine objects that save themselves.
std::uint32_t CTxWorldObject::SaveScriptInfoToMemory(CTxChunkSet* chunkSet)
{
    if (chunkSet == nullptr)
        return 0;
    if (m_eScriptType != TX_SCRIPT_NONE)
    {
        auto* record = new CTxDLLScript(new CZelDLLScript());
        record->SetScriptFilename(GetScriptFileName());
        record->SetConstructorName(GetScriptConstructorName());
        record->SetDestructorName(GetScriptDestructorName());
        const CTxVariant* constructorParam = GetScriptConstructorParam();
        // A parameter that was not set is stored as a default CTxVariant, because the setter takes
        // a value and the pointer must not be dereferenced when null.
        record->SetConstructorParam(constructorParam != nullptr ? *constructorParam : CTxVariant());
        const CTxVariant* destructorParam = GetScriptDestructorParam();
        record->SetDestructorParam(destructorParam != nullptr ? *destructorParam : CTxVariant());
        AppendEngineSet(chunkSet, static_cast<CZelDLLScript*>(record->GetInternal())->Save());
        // The temporary wrapper goes only after its engine object has produced the saved set,
        // since GetInternal reaches that object through the wrapper.
        record->Release();
    }
    for (ZELDWORD i = 0; i < m_LuaScripts.GetSize(); ++i)
        if (m_LuaScripts[i] != nullptr && m_LuaScripts[i]->GetInternal() != nullptr)
            AppendEngineSet(chunkSet, static_cast<CZelLuaScript*>(m_LuaScripts[i]->GetInternal())->Save());
    return 0;
}

std::uint32_t CTxWorldObject::SavePropertiesToMemory(CTxChunkSet* chunkSet)
{
    WritePropertyTree(chunkSet);
    return 0;
}

// Each membership is a child named after the group with the group's ID as its 4-byte data. An
// object in neither kind of group writes no child here.
std::uint32_t CTxWorldObject::SaveGroupMembershipInfoToMemory(CTxChunkSet* chunkSet)
{
    if (chunkSet == nullptr)
        return 0;
    if (m_pGroup != nullptr)
    {
        const ZELDWORD id = static_cast<ZELDWORD>(m_pGroup->GetID());
        chunkSet->Append(kWordBytes, TX_CHUNK_GROUP_ID, m_pGroup->GetName(), TXVAR_LONG, &id);
    }
    if (m_pTemplateGroup != nullptr)
    {
        const ZELDWORD id = static_cast<ZELDWORD>(m_pTemplateGroup->GetID());
        chunkSet->Append(kWordBytes, TX_CHUNK_TEMPLATE_GROUP_ID, m_pTemplateGroup->GetName(), TXVAR_LONG, &id);
    }
    return 0;
}

// Volumes write themselves first, then come body type, matrix and bounds, which are written even
// when the object has no volumes.
std::uint32_t CTxWorldObject::SaveCollisionInfoToMemory(CTxChunkSet* chunkSet)
{
    if (chunkSet == nullptr)
        return 0;
    for (ZELDWORD i = 0; i < m_Volumes.GetSize(); ++i)
        if (m_Volumes[i] != nullptr)
            m_Volumes[i]->SaveDetails(chunkSet);
    const ZELDWORD bodyType = static_cast<ZELDWORD>(m_eBodyType);
    chunkSet->Append(kWordBytes, TX_CHUNK_BODY_TYPE, "", TXVAR_LONG, &bodyType);
    chunkSet->Append(kMatrixBytes, TX_CHUNK_OBJECT_MATRIX, "", TXVAR_FLOAT, m_Matrix);
    // Bounds are packed as minimum x, y, z and then maximum x, y, z, which gives the 24 bytes of
    // kBoundsBytes.
    const float bounds[6] = {m_BoundsMin.x, m_BoundsMin.y, m_BoundsMin.z, m_BoundsMax.x, m_BoundsMax.y, m_BoundsMax.z};
    chunkSet->Append(kBoundsBytes, TX_CHUNK_OBJECT_BOUNDS, "", TXVAR_FLOAT, bounds);
    return 0;
}

// Writes what LoadReplayData needs to put the object back as it is at the given time. The child
// order matters on loading: velocity and omega come before the body record, which makes the loader
// destroy the body.
void CTxWorldObject::SaveReplayData(CTxChunkSet* chunkSet, float time)
{
    if (chunkSet == nullptr)
        return;
    const std::int32_t count = GetSimOrientationStampCount();
    // With at most one stamp there is no recorded movement to keep, so the object is left out of
    // the save unless it has a valid toy box source GUID.
    if (count <= 1 && !HasValidToyBoxItemSourceGUID())
        return;
    // A domino's record has an empty name and is identified by the ID child instead; other objects
    // are identified by name.
    CTxChunkSet record(IsDomino() ? "" : GetName(), TX_CHUNK_REPLAY);
    if (IsDomino())
    {
        const ZELDWORD id = static_cast<ZELDWORD>(GetID());
        record.Append(kWordBytes, TX_CHUNK_DOMINO_ID, "", TXVAR_LONG, &id);
    }

    // One extra entry is reserved for the current pose, so there is always a last stamp. Three
    // held stamps give four entries and 4 * 68 = 272 bytes; a count of zero or less gives one
    // entry of 68 bytes.
    const std::size_t stamps = count > 0 ? static_cast<std::size_t>(count) : 0;
    std::vector<TxOrientationStamp> entries(stamps + 1);
    CPwrBlock* block = GetSimOrientations();
    if (stamps != 0 && block != nullptr)
    {
        const auto* held = static_cast<const TxOrientationStamp*>(block->Lock());
        if (held != nullptr)
            std::memcpy(entries.data(), held, stamps * kStampBytes);
        block->Unlock();
    }
    // The current matrix goes after the copied history, because the loader takes the last entry as
    // the object's pose.
    entries[stamps].time = time;
    std::memcpy(entries[stamps].matrix, m_Matrix, kMatrixBytes);
    record.Append(static_cast<ZELDWORD>(entries.size() * kStampBytes), TX_CHUNK_REPLAY_STAMPS, "", TXVAR_BINARY,
                  entries.data());

    if (m_bChangedDuringSim)
        WritePropertyTree(&record);
    if (m_pBody != nullptr)
    {
        VTriple velocity{};
        m_pBody->GetVelocity(velocity);
        // A zero vector is not stored. Loading then makes no velocity call and leaves the body's
        // own value alone; the same holds for omega below.
        if (Length(velocity) > 0.0f)
            record.Append(kVectorBytes, TX_CHUNK_REPLAY_VELOCITY, "", TXVAR_FLOAT, &velocity);
        VTriple omega{};
        m_pBody->GetOmega(omega);
        if (Length(omega) > 0.0f)
            record.Append(kVectorBytes, TX_CHUNK_REPLAY_OMEGA, "", TXVAR_FLOAT, &omega);
    }
    // Flags are widened to a full 4-byte word because the loader refuses these children at any
    // other size.
    const ZELDWORD visible = static_cast<ZELDWORD>(m_bVisible);
    record.Append(kWordBytes, TX_CHUNK_REPLAY_VISIBLE, "", TXVAR_BOOL, &visible);
    const ZELDWORD rays = static_cast<ZELDWORD>(m_bAllowRayCollisions);
    record.Append(kWordBytes, TX_CHUNK_REPLAY_RAYS, "", TXVAR_BOOL, &rays);
    // This child is written only for a body that exists and is disabled. Its absence therefore
    // means that the loader leaves the body in place.
    if (m_pBody != nullptr && !m_pBody->IsEnabled())
    {
        const ZELDWORD zero = 0;
        record.Append(kWordBytes, TX_CHUNK_REPLAY_BODY, "", TXVAR_BOOL, &zero);
    }
    chunkSet->Append(&record);
}

// --- reading ---

void CTxWorldObject::LoadReplayData(CTxStream* stream, ZELDWORD end)
{
    if (stream == nullptr || m_pSet == nullptr)
        return;
    SetLoadingFlag(1);
    // The caller's end is cut to the stream's size, so neither the child checks nor the final skip
    // aim beyond the data.
    const std::uint64_t limit = std::min<std::uint64_t>(end, stream->GetTotalStreamSize());
    while (TxReadChildHeader(stream, limit))
    {
        const std::uint64_t childEnd = TxChildEnd(stream);
        stream->SetProcessedChunkFlag(0);
        switch (stream->GetInputChunkTag())
        {
        case TX_CHUNK_REPLAY_VELOCITY:
        case TX_CHUNK_REPLAY_OMEGA:
        {
            VTriple value{};
            // The child is read before the body is tested. Without a body, for instance after an
            // earlier body record removed it, the value is dropped.
            if (TxReadFixedChild(stream, kVectorBytes, &value) && m_pBody != nullptr)
            {
                if (stream->GetInputChunkTag() == TX_CHUNK_REPLAY_VELOCITY)
                    m_pBody->SetVelocity(value);
                else
                    m_pBody->SetOmega(value);
            }
            break;
        }
        case TX_CHUNK_REPLAY_VISIBLE:
        case TX_CHUNK_REPLAY_RAYS:
        case TX_CHUNK_REPLAY_BODY:
        {
            ZELDWORD value = 0;
            if (!TxReadFixedChild(stream, kWordBytes, &value))
                break;
            if (stream->GetInputChunkTag() == TX_CHUNK_REPLAY_VISIBLE)
                SetVisible(value != 0 ? 1 : 0, 1);
            else if (stream->GetInputChunkTag() == TX_CHUNK_REPLAY_RAYS)
                SetAllowRayCollisions(value != 0 ? 1 : 0);
            else if (value == 0 && m_pBody != nullptr)
            {
                // The member is cleared before the set destroys the body, so the object does not
                // point to it during or after destruction. A nonzero value changes nothing.
                CTxPBody* body = m_pBody;
                m_pBody = nullptr;
                m_pSet->DestroySimulatorBody(body);
            }
            break;
        }
        case TX_CHUNK_PROPERTY:
            ReadPropertyChunk(stream, static_cast<ZELDWORD>(childEnd));
            break;
        case TX_CHUNK_PROPERTY_TREE:
            ReadPropertyTree(stream, static_cast<ZELDWORD>(childEnd));
            break;
        case TX_CHUNK_REPLAY_STAMPS:
        {
            // Whole entries only; the size already lies inside the record, so the buffer is
            // bounded by the bytes there are.
            const ZELDWORD size = stream->GetInputChunkDataSize();
            // A size of 136 gives two entries; 100 is not a multiple of 68 and the child is
            // skipped. Refusing zero also guarantees that entries.back() below has an element.
            if (size == 0 || size % kStampBytes != 0)
                break;
            std::vector<TxOrientationStamp> entries(size / kStampBytes);
            if (stream->ReadChunkData(entries.data()) != size)
                break;
            // Every entry joins the stamp history, including the pose added at save time, and that
            // last pose then becomes the object's matrix.
            for (const TxOrientationStamp& entry : entries)
                AddSimOrientationBlock(entry.time, entry.matrix);
            SetMatrix(entries.back().matrix, 1);
            break;
        }
        default:
            break;
        }
        TxSkipTo(stream, childEnd);
        stream->SetProcessedChunkFlag(1);
    }
    TxSkipTo(stream, limit);
    SetLoadingFlag(0);
}

// Handles one child whose header the caller has already read. For a tag not listed here it returns
// TX_READ_OK and leaves the processed flag as it was. A property tree that fails returns before
// the flag is set.
ZELDWORD CTxWorldObject::ReadChunkData(CTxStream* stream)
{
    if (stream == nullptr)
        return TX_READ_OK;
    const std::uint64_t childEnd = TxChildEnd(stream);
    switch (stream->GetInputChunkTag())
    {
    case TX_CHUNK_PROPERTY:
        ReadPropertyChunk(stream, static_cast<ZELDWORD>(childEnd));
        stream->SetProcessedChunkFlag(1);
        break;
    case TX_CHUNK_PROPERTY_TREE:
        if (ReadPropertyTree(stream, static_cast<ZELDWORD>(childEnd)) != TX_READ_OK)
            return TX_READ_FAILED;
        stream->SetProcessedChunkFlag(1);
        break;
    default:
        break;
    }
    return TX_READ_OK;
}

// Builds the volume named by the current tag, adds it to the list and then applies the children up
// to end. An unknown tag creates no volume; its children are skipped, except that a matrix or
// subdivision child makes the read fail. A volume added before a failure stays in the list.
ZELDWORD CTxWorldObject::ReadVolumeChunkData(CTxStream* stream, ZELDWORD end)
{
    if (stream == nullptr)
        return TX_READ_FAILED;
    CTxVolume* volume = nullptr;
    CTxPolyVolume* polygon = nullptr;
    switch (stream->GetInputChunkTag())
    {
    case TX_CHUNK_BOX_VOLUME:
        volume = new CTxBoxVolume(this);
        break;
    case TX_CHUNK_SPHERE_VOLUME:
        volume = new CTxSphereVolume(this, kTxSphereVolumeDetail);
        break;
    case TX_CHUNK_CYLINDER_VOLUME:
        volume = new CTxCylinderVolume(this);
        break;
    case TX_CHUNK_POLY_VOLUME:
        polygon = new CTxPolyVolume(this);
        // Face children below need a face list on the polygon. Objects with the trigger box hint
        // do not ask for one here.
        if ((GetHint() & TX_HINT_TRIGGER_BOX) == 0)
            polygon->EnsureFaceList();
        volume = polygon;
        break;
    default:
        break;
    }
    AddPhysicsVolume(volume);
    stream->SetProcessedChunkFlag(1);

    const std::uint64_t limit = std::min<std::uint64_t>(end, stream->GetTotalStreamSize());
    CZelVVtx3List_Partition* partition = nullptr;
    // The object's part, looked up at the first partition record and again after a subdivision
    // record (which may change the model's parts).
    CZelVSubdivisionInfo* ownPart = nullptr;
    bool ownPartKnown = false;
    // One face's record and its indices, reused from face to face.
    std::vector<unsigned char> bytes;
    std::vector<unsigned short> indices;
    ZELDWORD result = TX_READ_OK;
    while (result == TX_READ_OK && TxReadChildHeader(stream, limit))
    {
        const std::uint64_t childEnd = TxChildEnd(stream);
        const ZELDWORD size = stream->GetInputChunkDataSize();
        switch (stream->GetInputChunkTag())
        {
        case TX_CHUNK_VOLUME_MATRIX:
        {
            float matrix[16];
            if (volume == nullptr)
                result = TX_READ_FAILED;
            else if (TxReadFixedChild(stream, kMatrixBytes, matrix))
                volume->SetMatrix(matrix, 1);
            break;
        }
        case TX_CHUNK_VOLUME_PARTITION:
        {
            ZELDWORD id = 0;
            if (!TxReadFixedChild(stream, kWordBytes, &id))
                break;
            if (!ownPartKnown)
            {
                ownPart = GetOwnSubdivision();
                ownPartKnown = true;
            }
            // The partition found here applies to the face children that follow, until another
            // partition child replaces it. An unknown ID or a missing part resets it to null.
            partition = ownPart != nullptr ? ownPart->GetPartitionByID(id) : nullptr;
            break;
        }
        case TX_CHUNK_VOLUME_FACE:
        {
            if (polygon == nullptr || polygon->GetFaceCount() == 0 || polygon->GetFaceCount() == 0xFFFFFFFFu ||
                size < sizeof(unsigned short))
                break;
            // The index count rounds down while the byte buffer holds the whole child. A 7-byte
            // child gives 3 indices; all 7 bytes are read and 6 are copied.
            indices.resize(size / sizeof(unsigned short));
            bytes.resize(size);
            if (stream->ReadChunkData(bytes.data()) != size)
                break;
            std::memcpy(indices.data(), bytes.data(), indices.size() * sizeof(unsigned short));
            CZelVVtx3List_Partition* target = partition;
            // With no partition chosen, a face uses the partition of the polygon's first collision
            // face, if it has one.
            if (target == nullptr && polygon->GetCollisionFaceCount() != 0)
                target = polygon->GetCollisionFace(0).partition;
            // The volume refuses indices past the partition's vertex list.
            polygon->AddCollisionFace(static_cast<std::uint32_t>(indices.size()), indices.data(), target);
            break;
        }
        case TX_CHUNK_VOLUME_FACE_INDEX:
        {
            ZELDWORD index = 0;
            if (polygon == nullptr || !TxReadFixedChild(stream, kWordBytes, &index))
                break;
            // With 12 faces, index 11 adds the last face, while 12 or more clears every collision
            // face gathered so far.
            if (index < polygon->GetFaceCount() && polygon->GetFaceCount() != 0xFFFFFFFFu)
                polygon->AddCollisionFace(polygon->GetFaceFromIndex(index));
            else
                polygon->ClearAllCollisionFaces();
            break;
        }
        case TX_CHUNK_SUBDIVISION:
        {
            if (volume == nullptr)
            {
                result = TX_READ_FAILED;
                break;
            }
            // Cleared before the read, because the subdivision record can replace the part that
            // ownPart points to.
            ownPartKnown = false;
            CTxModelSubdivisionInfo* read = ReadSubdivisionChunk(stream, static_cast<ZELDWORD>(childEnd));
            if (read == nullptr)
                result = TX_READ_FAILED;
            else
                read->Release();
            break;
        }
        default:
            break;
        }
        // After a failure the loop ends without this skip; the one below it still moves the stream
        // past the whole volume record.
        if (result == TX_READ_OK)
            TxSkipTo(stream, childEnd);
    }
    TxSkipTo(stream, limit);
    return result;
}

// --- copies and checksum ---

void CTxWorldObject::CopyCollisionInfo(CTxWorldObject* target)
{
    // Copying onto itself must be refused, because the next step deletes the target's volumes and
    // would empty the source.
    if (target == nullptr || target == this)
        return;
    target->DeleteAllPhysicsVolumes();
    for (ZELDWORD i = 0; i < m_Volumes.GetSize(); ++i)
    {
        if (m_Volumes[i] == nullptr)
            continue;
        CTxObject* copy = nullptr;
        // Each copy is made with target as its owner, and the reference it returns passes to
        // target's list.
        m_Volumes[i]->Copy(&copy, target);
        target->AddPhysicsVolume(static_cast<CTxVolume*>(copy));
    }
}

// Adds to the caller's running value, so several objects can be chained into one checksum.
// Properties go in first in iterator order, then the 64 bytes of the matrix; volumes and bounds
// are not fed in here.
void CTxWorldObject::GetChecksum(ZELDWORD& running)
{
    CTxObjectPropIterator properties(this);
    for (CTxProperty* property = properties.GetFirstProperty(); property != nullptr;
         property = properties.GetNextProperty())
        property->GetChecksum(running);
    zelCalcBlockChecksum32(m_Matrix, kMatrixBytes, running);
}
