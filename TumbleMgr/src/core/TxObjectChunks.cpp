// CTxObject's chunk layouts: the property tree (0x80000126) and the single property record
// (0x80000107).
//
// Trees come from level files that players share, so a stored tree is trusted only as far as it
// checks out. Each node is placed in its stored slot, with its stored balance marker, only while
// its name lies strictly between the names that bound that slot (so the placed part is always a
// search tree with distinct names); a node out of order or repeating a name, and every node below
// it, is set aside and inserted normally once the tree has been read, so nothing read is lost.
// When the placed part's balance markers do not describe its real heights, the map is rebuilt
// before those insertions, since the balancing code relies on the markers. Paths deeper than
// kMaxTreeDepth end the read with failure. Every record must end inside its parent.
#include <cstring>
#include <vector>

#include "TumbleMgr.h"
#include "TxChunkSet.h"
#include "TxObject.h"
#include "TxProperty.h"
#include "TxPropertyMap.h"
#include "TxRecordData.h"
#include "TxStream.h"
#include "zelChunk.h"
#include "zelChunkSet.h"
#include "zelMemory.h"

// Deepest path of a stored tree. An AVL tree of 64 levels would hold more properties than any
// record can, so only a crafted tree goes deeper.
constexpr int kMaxTreeDepth = 64;

struct TxTreeReadState
{
    CTxPropertyMap* map = nullptr;
    // Nodes that could not take their stored place, in file order.
    T_ZELArray<CTxProperty*> deferred;
    // The names read, in file order, each with its terminator, for the notifications.
    std::vector<char> names;
    // Bounds of the slot being read (null: unbounded) and whether it hangs under a placed node.
    const CZelString* low = nullptr;
    const CZelString* high = nullptr;
    bool placeable = true;
    bool atRoot = true;
    int depth = 0;
};

namespace
{

using Node = CTxPropertyMap::Node;

constexpr ZELDWORD kBooleanSize = 4;
constexpr ZELDWORD kChildFlagsSize = 1;
constexpr ZELDWORD kBalanceSize = 4;

// Appends one record; returns the offset of its header.
std::size_t PutRecord(std::vector<unsigned char>& out, ZELDWORD tag, const char* name, ZELDWORD type, const void* data,
                      ZELDWORD length)
{
    const std::size_t nameLength = std::strlen(name);
    const std::size_t start = out.size();
    out.resize(start + ZEL_CHUNK_MIN_SIZE + nameLength + length);
    unsigned char* at = out.data() + start;
    zelStoreLE32(at, static_cast<ZELDWORD>(ZEL_CHUNK_MIN_SIZE + nameLength + length));
    zelStoreLE32(at + 4, tag);
    std::memcpy(at + 8, name, nameLength + 1);
    at[9 + nameLength] = static_cast<unsigned char>(type);
    if (length != 0)
        std::memcpy(at + ZEL_CHUNK_MIN_SIZE + nameLength, data, length);
    return start;
}

void CloseRecord(std::vector<unsigned char>& out, std::size_t start)
{
    zelStoreLE32(out.data() + start, static_cast<ZELDWORD>(out.size() - start));
}

void PutNodes(std::vector<unsigned char>& out, const Node* node)
{
    for (; node != nullptr; node = node->right)
    {
        const CTxVariant& value = node->value->GetValue();
        const std::size_t start = PutRecord(out, TX_CHUNK_PROPERTY, node->value->GetName(), TXVAR_CHUNKSET, nullptr, 0);
        TxRecordData data;
        if (TxGetRecordData(value, data))
            PutRecord(out, TX_CHUNK_NODE_VALUE, "", value.GetType(), data.data, data.length);
        const ZELDWORD flags = value.GetFlags();
        PutRecord(out, TX_CHUNK_PROPERTY_FLAGS, "", TXVAR_BOOL, &flags, kBooleanSize);
        const unsigned char children = (node->left ? TX_NODE_HAS_LEFT : 0) | (node->right ? TX_NODE_HAS_RIGHT : 0);
        PutRecord(out, TX_CHUNK_NODE_CHILDREN, "", TXVAR_CHAR, &children, kChildFlagsSize);
        const ZELDWORD balance = static_cast<ZELDWORD>(node->balance);
        PutRecord(out, TX_CHUNK_NODE_BALANCE, "", TXVAR_LONG, &balance, kBalanceSize);
        CloseRecord(out, start);
        PutNodes(out, node->left);
    }
}

std::uint64_t Position(CTxStream* stream)
{
    return stream->GetTotalBytesProcessed();
}

// Moves to end when the stream stands before it; never past it.
void SkipTo(CTxStream* stream, std::uint64_t end)
{
    const std::uint64_t at = Position(stream);
    if (at < end)
        stream->FastForward(static_cast<ZELDWORD>(end - at));
}

// Reads the next header only when the whole record, header included, lies before end: a header
// that would cross the end of its parent is left unread.
bool ReadHeaderWithin(CTxStream* stream, std::uint64_t end)
{
    return stream->ReadChunkHeaderWithin(end) != 0;
}

// Reads a fixed-size record whose header was just read: exactly size bytes of the given type.
bool ReadFixed(CTxStream* stream, TXVarType type, ZELDWORD size, void* out)
{
    if (stream->GetInputChunkType() != type || stream->GetInputChunkDataSize() != size)
        return false;
    return stream->ReadChunkData(out) == size;
}

// Frees the buffer ReadVariantChunk made for a value.
void FreeRecordBuffer(_TXVARIANT& record)
{
    if (record.type == TXVAR_BINARY || record.type == TXVAR_STRING || record.type == TXVAR_WSTRING)
        zelFree(record.value.pVal);
    std::memset(&record, 0, sizeof(record));
}

// A property that takes over the buffer of a record read by ReadVariantChunk.
CTxProperty* AdoptRecord(const char* name, _TXVARIANT& record)
{
    auto* property = new CTxProperty(name);
    CTxVariant& value = property->GetValue();
    value.Attach(record);
    if (record.type == TXVAR_BINARY || record.type == TXVAR_STRING || record.type == TXVAR_WSTRING)
        value.SetSelfDelete(record.value.pVal != nullptr);
    std::memset(&record, 0, sizeof(record));
    return property;
}

// The real height of a placed subtree, or -1 when a balance marker does not describe it.
int CheckedHeight(const Node* node)
{
    if (node == nullptr)
        return 0;
    const int left = CheckedHeight(node->left);
    const int right = CheckedHeight(node->right);
    if (left < 0 || right < 0)
        return -1;
    const int expected = left == right ? 0 : left == right + 1 ? 1 : right == left + 1 ? 2 : -1;
    if (expected != node->balance)
        return -1;
    return (left > right ? left : right) + 1;
}

} // namespace

void CTxObject::WritePropertyChunkRecurse(CTxChunkSet* chunkSet, TxPropertyNode* node)
{
    if (chunkSet == nullptr || node == nullptr)
        return;
    std::vector<unsigned char> bytes;
    PutNodes(bytes, CTxPropertyMap::FromHandle(node));
    chunkSet->AppendDirect(static_cast<ZELDWORD>(bytes.size()), bytes.data());
}

void CTxObject::WritePropertyTree(CTxChunkSet* chunkSet)
{
    if (chunkSet == nullptr || !HasProperties())
        return;
    m_pProperties->Compact();
    // One scratch buffer per thread: writing many objects allocates it once.
    thread_local std::vector<unsigned char> bytes;
    bytes.clear();
    const std::size_t start = PutRecord(bytes, TX_CHUNK_PROPERTY_TREE, "", TXVAR_CHUNKSET, nullptr, 0);
    PutNodes(bytes, m_pProperties->GetRoot());
    CloseRecord(bytes, start);
    chunkSet->AppendDirect(static_cast<ZELDWORD>(bytes.size()), bytes.data());
}

CTxProperty* CTxObject::ReadPropertyChunk(CTxStream* stream, ZELDWORD end, ZELDWORD* childFlags, ZELDWORD* balance)
{
    if (stream == nullptr || !ReadHeaderWithin(stream, end))
        return nullptr;
    const std::uint64_t nodeEnd = Position(stream) + stream->GetInputChunkDataSize();
    if (stream->GetInputChunkTag() != TX_CHUNK_PROPERTY || stream->GetInputChunkType() != TXVAR_CHUNKSET ||
        nodeEnd > end)
        return nullptr;
    char name[TX_MAX_NAME_LENGTH + 1] = {};
    std::strncpy(name, stream->GetInputChunkName(), TX_MAX_NAME_LENGTH);

    _TXVARIANT value{};
    ZELDWORD flagWord = 0;
    ZELDWORD children = 0;
    ZELDWORD marker = 0;
    bool ok = true;
    bool ended = false;
    while (ok && !ended && ReadHeaderWithin(stream, nodeEnd))
    {
        stream->SetProcessedChunkFlag(0);
        if (Position(stream) + stream->GetInputChunkDataSize() > nodeEnd)
        {
            ok = false;
            break;
        }
        switch (stream->GetInputChunkTag())
        {
        case TX_CHUNK_PROPERTY_FLAGS:
            ok = ReadFixed(stream, TXVAR_BOOL, kBooleanSize, &flagWord);
            break;
        case TX_CHUNK_NODE_CHILDREN:
        {
            unsigned char byte = 0;
            ok = ReadFixed(stream, TXVAR_CHAR, kChildFlagsSize, &byte);
            children = byte;
            break;
        }
        case TX_CHUNK_NODE_VALUE:
            FreeRecordBuffer(value);
            ok = ReadVariantChunk(stream, &value) == 0;
            break;
        case TX_CHUNK_NODE_BALANCE:
            ok = ReadFixed(stream, TXVAR_LONG, kBalanceSize, &marker);
            ended = true;
            break;
        default:
            // No writer puts other records in a node; skip them whole.
            stream->FastForward(stream->GetInputChunkDataSize());
            break;
        }
        stream->SetProcessedChunkFlag(1);
    }
    // Whatever follows the balance record inside the node is not read; a node that stops short of
    // its end (a damaged child header) is refused.
    if (ok && ended)
        SkipTo(stream, nodeEnd);
    if (!ok || Position(stream) != nodeEnd)
    {
        FreeRecordBuffer(value);
        return nullptr;
    }
    value.flags = flagWord;
    if (childFlags != nullptr)
        *childFlags = children;
    if (balance != nullptr)
        *balance = marker;
    return AdoptRecord(name, value);
}

ZELDWORD CTxObject::ReadPropertyChunk(CTxStream* stream, ZELDWORD end)
{
    if (stream == nullptr)
        return TX_READ_FAILED;
    const std::uint64_t recordEnd = Position(stream) + stream->GetInputChunkDataSize();
    if (recordEnd > end)
        return TX_READ_FAILED;
    char name[TX_MAX_NAME_LENGTH + 1] = {};
    std::strncpy(name, stream->GetInputChunkName(), TX_MAX_NAME_LENGTH);

    _TXVARIANT value{};
    ZELDWORD flagWord = 0;
    bool ok = true;
    if (stream->GetInputChunkType() != TXVAR_CHUNKSET)
    {
        // A type ReadVariantChunk does not take gives an empty value.
        if (ReadVariantChunk(stream, &value) != 0)
            FreeRecordBuffer(value);
    }
    else
    {
        while (ok && ReadHeaderWithin(stream, recordEnd))
        {
            stream->SetProcessedChunkFlag(0);
            if (Position(stream) + stream->GetInputChunkDataSize() > recordEnd)
            {
                ok = false;
                break;
            }
            if (stream->GetInputChunkTag() == TX_CHUNK_PROPERTY)
            {
                FreeRecordBuffer(value);
                ok = ReadVariantChunk(stream, &value) == 0;
            }
            else if (stream->GetInputChunkTag() == TX_CHUNK_PROPERTY_FLAGS)
                ok = ReadFixed(stream, TXVAR_BOOL, kBooleanSize, &flagWord);
            else
                stream->FastForward(stream->GetInputChunkDataSize());
            stream->SetProcessedChunkFlag(1);
        }
        if (Position(stream) != recordEnd)
            ok = false;
    }
    SkipTo(stream, recordEnd);
    if (!ok)
    {
        FreeRecordBuffer(value);
        return TX_READ_FAILED;
    }
    value.flags = flagWord;
    CTxProperty* read = AdoptRecord(name, value);
    SetProperty(name, read->GetValue());
    delete read;
    return TX_READ_OK;
}

ZELDWORD CTxObject::ReadPropertyTree(CTxStream* stream, ZELDWORD end)
{
    if (stream == nullptr || Position(stream) >= end)
        return TX_READ_FAILED;
    DeleteAllProperties();
    TxTreeReadState state;
    state.map = &Map();
    const ZELDWORD result = ReadPropertyTreeRecurse(stream, end, nullptr, &state);
    SkipTo(stream, end);
    // Nodes were placed without the map's knowledge.
    state.map->MarkChanged();

    // The placed part is a search tree; rebuild it when its markers cannot be trusted.
    if (CheckedHeight(state.map->GetRoot()) < 0)
        state.map->Compact(true);
    for (ZELDWORD i = 0; i < state.deferred.GetSize(); ++i)
    {
        CTxProperty* property = state.deferred[i];
        Node* same = state.map->FindLive(property->GetName());
        if (same != nullptr)
        {
            delete same->value;
            same->value = property;
            state.map->MarkChanged();
        }
        else
            state.map->SetAt(CZelString(property->GetName()), property);
    }
    // Notified once the map is whole, in file order, so a handler may look at or change any
    // property.
    for (std::size_t at = 0; at < state.names.size(); at += std::strlen(&state.names[at]) + 1)
    {
        const char* name = &state.names[at];
        CTxProperty* property = GetPropertyObject(name);
        if (property != nullptr)
            OnPropertyChanged(name, property->GetValue());
    }
    return result;
}

ZELDWORD CTxObject::ReadPropertyTreeRecurse(CTxStream* stream, ZELDWORD end, TxPropertyNode** slot,
                                            TxTreeReadState* state)
{
    if (state == nullptr || state->depth >= kMaxTreeDepth)
        return TX_READ_FAILED;
    ZELDWORD children = 0;
    ZELDWORD marker = 0;
    CTxProperty* property = ReadPropertyChunk(stream, end, &children, &marker);
    if (property == nullptr)
        return TX_READ_FAILED;
    const char* name = property->GetName();
    state->names.insert(state->names.end(), name, name + std::strlen(name) + 1);

    Node* node = nullptr;
    if (state->placeable)
    {
        CZelString key(name);
        if (state->atRoot)
        {
            state->map->SetAt(key, property);
            node = state->map->GetRoot();
            state->atRoot = false;
        }
        else if ((state->low == nullptr || *state->low < key) && (state->high == nullptr || key < *state->high))
        {
            node = new Node(key, property);
            *CTxPropertyMap::FromHandle(slot) = node;
        }
        if (node != nullptr)
            node->balance = marker <= 2 ? static_cast<int>(marker) : -1;
    }
    if (node == nullptr)
        state->deferred.Add(property);

    const CZelString* low = state->low;
    const CZelString* high = state->high;
    const bool placeable = state->placeable;
    ZELDWORD result = TX_READ_OK;
    ++state->depth;
    if (children & TX_NODE_HAS_LEFT)
    {
        state->placeable = node != nullptr;
        state->low = low;
        state->high = node != nullptr ? &node->key : high;
        result = ReadPropertyTreeRecurse(stream, end, node ? CTxPropertyMap::ToHandle(&node->left) : nullptr, state);
    }
    if (result == TX_READ_OK && (children & TX_NODE_HAS_RIGHT))
    {
        state->placeable = node != nullptr;
        state->low = node != nullptr ? &node->key : low;
        state->high = high;
        result = ReadPropertyTreeRecurse(stream, end, node ? CTxPropertyMap::ToHandle(&node->right) : nullptr, state);
    }
    --state->depth;
    state->low = low;
    state->high = high;
    state->placeable = placeable;
    return result;
}
