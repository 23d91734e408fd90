// The game-command payload: its lists, its typed fields and its flat form.
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "TxBasicDominoSet.h"
#include "TxDomino.h"
#include "TxGameCmdPayload.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldTypes.h"
#include "zelMemory.h"
#include "zelReallocMemMgr.h"
#include "zelString.h"

namespace
{

void PutU32(std::uint8_t* out, std::uint32_t value)
{
    // Lowest byte first, whatever the machine's own order: 0x114 is stored as 14 01 00 00, which
    // GetU32 puts together again.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t GetU32(const std::uint8_t* in)
{
    return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
           static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

// The length of the NUL-terminated name at text within the bytes left, or -1 without a NUL.
long NameLength(const std::uint8_t* text, std::uint32_t left)
{
    const void* nul = std::memchr(text, 0, left);
    return nul != nullptr ? static_cast<const std::uint8_t*>(nul) - text : -1;
}

// A kind byte and the name with its NUL.
std::uint32_t NameRecordSize(const char* name)
{
    return 1 + static_cast<std::uint32_t>(std::strlen(name)) + 1;
}

constexpr std::uint32_t kDominoRecordSize = 1 + 4;

} // namespace

void CTxoGameCmdPayload::FreeBuffer::operator()(std::uint8_t* block) const
{
    zelFree(block);
}

CTxoGameCmdPayload::CTxoGameCmdPayload(CZelReallocMemMgr* allocator) : m_pAllocator(allocator) {}

// Without an allocator FormatData returns at once, so a payload made by a script gets its flat
// form through FormatDataInto.
CTxoGameCmdPayload::CTxoGameCmdPayload(lua_State*) : m_pAllocator(nullptr) {}

CTxoGameCmdPayload::~CTxoGameCmdPayload()
{
    Clear();
    ZelLuaDetachObject(this);
}

void CTxoGameCmdPayload::Clear()
{
    m_WorldObjects.Clear();
    m_Groups.Clear();
    // The allocator's buffer is left alone; a flat size of 0 is what says that it holds no block
    // of this payload.
    m_nFlatSize = 0;
    SetFieldsBorrowed(nullptr, 0);
}

// --- filling ---

void CTxoGameCmdPayload::AddWorldObject(CTxWorldObject* object, int reformat)
{
    m_WorldObjects.Add(object);
    // Formatting rebuilds the whole block, so a caller adding several things passes 0 until the
    // last one.
    if (reformat != 0)
        FormatData();
}

void CTxoGameCmdPayload::AddGroup(CTxWorldObjectGroup* group, int includeMembers, int reformat)
{
    if (group == nullptr)
        return;
    m_Groups.Add(group);
    // Members are listed as objects besides the group itself; elements that are not world objects
    // are passed over by the cast.
    if (includeMembers != 0)
        for (ZELDWORD i = 0; i < group->GetSize(); ++i)
            if (auto* member = dynamic_cast<CTxWorldObject*>(group->GetElement(i)))
                m_WorldObjects.Add(member);
    if (reformat != 0)
        FormatData();
}

void CTxoGameCmdPayload::AddVertexField(const VTriple& vertex)
{
    const float value[3] = {vertex.x, vertex.y, vertex.z};
    AppendField(TX_FIELD_VERTEX_SIZE, value, sizeof(value));
}

void CTxoGameCmdPayload::AddDominoCommand(const TxDominoGameCmd& command)
{
    // A group takes precedence over the object. Neither path formats, so the flat block does not
    // yet hold this command when the method returns.
    if (command.group != nullptr)
        AddGroup(command.group, 1, 0);
    else
        AddWorldObject(command.object, 0);
    AddVertexField(command.vertex);
}

void CTxoGameCmdPayload::AddNumberField(float number)
{
    AppendField(TX_FIELD_NUMBER_SIZE, &number, sizeof(number));
}

void CTxoGameCmdPayload::AddPtrField(void* pointer)
{
    // The address itself is stored, not what it points to, so the field has meaning only within
    // this process and while the target lives.
    AppendField(TX_FIELD_POINTER_SIZE, &pointer, sizeof(pointer));
}

void CTxoGameCmdPayload::AddMatrixField(const float matrix[16])
{
    AppendField(TX_FIELD_MATRIX_SIZE, matrix, 16 * sizeof(float));
}

void CTxoGameCmdPayload::AddTextField(const CZelString& text)
{
    AddTextField(text.GetString());
}

void CTxoGameCmdPayload::AddTextField(const char* text)
{
    if (text == nullptr)
        text = "";
    const std::size_t length = std::strlen(text) + 1;
    // The sum is tested by subtracting from the limit, since adding first could wrap around. A
    // text that would push the fields past 32 bits is dropped without a sign to the caller.
    if (length > std::numeric_limits<std::uint32_t>::max() - TX_FIELD_SIZE_WORD - m_nFieldLength)
        return;
    const auto valueLength = static_cast<std::uint32_t>(length);
    AppendField(TX_FIELD_SIZE_WORD + valueLength, text, valueLength);
}

// Fields lie end to end, each a size word followed by its value, and the size counts its own word.
// With a four-byte word the text "hi" has size 7: 07 00 00 00, then two letters and the NUL. Size
// must therefore equal the word plus valueLength.
void CTxoGameCmdPayload::AppendField(std::uint32_t size, const void* value, std::uint32_t valueLength)
{
    const std::uint32_t length = m_nFieldLength + size;
    OwnedBytes bytes(static_cast<std::uint8_t*>(zelAllocateBuffer(length, __FILE__, __LINE__)));
    // Throwing here, before a member has changed, leaves the existing fields intact.
    if (bytes == nullptr)
        throw std::bad_alloc();
    if (m_nFieldLength != 0)
        std::memcpy(bytes.get(), m_pFieldData, m_nFieldLength);
    PutU32(bytes.get() + m_nFieldLength, size);
    std::memcpy(bytes.get() + m_nFieldLength + TX_FIELD_SIZE_WORD, value, valueLength);
    // The old bytes are released here, after both copies: they may be the source of the first, and
    // value may point into them too, as a text obtained from GetTextField does.
    SetFieldsOwned(std::move(bytes), length);
}

void CTxoGameCmdPayload::OwnFieldData()
{
    if (m_nFieldLength == 0 || m_OwnedFields != nullptr)
        return;
    OwnedBytes bytes(static_cast<std::uint8_t*>(zelAllocateBuffer(m_nFieldLength, __FILE__, __LINE__)));
    if (bytes == nullptr)
        throw std::bad_alloc();
    std::memcpy(bytes.get(), m_pFieldData, m_nFieldLength);
    SetFieldsOwned(std::move(bytes), m_nFieldLength);
}

void CTxoGameCmdPayload::SetFieldsOwned(OwnedBytes bytes, std::uint32_t length)
{
    // The move frees the previous block, so m_pFieldData has to be set again from the new owner
    // straight after it.
    m_OwnedFields = std::move(bytes);
    m_pFieldData = m_OwnedFields.get();
    m_nFieldLength = length;
}

void CTxoGameCmdPayload::SetFieldsBorrowed(const std::uint8_t* bytes, std::uint32_t length)
{
    // An owned block is freed here, so bytes must not point into it. A length of 0 stores a null
    // pointer, which keeps "no fields" in one form.
    m_OwnedFields.reset();
    m_pFieldData = length != 0 ? bytes : nullptr;
    m_nFieldLength = length;
}

// --- the flat form ---

void CTxoGameCmdPayload::FormatData()
{
    if (m_pAllocator == nullptr)
        return;
    // Fields read from this allocator's buffer would move or be overwritten by the write below.
    OwnFieldData();
    // The leading 1 is the end byte. This count must match the writing below byte for byte: one
    // domino (5), an object named "ab" (4) and 16 bytes of fields make 1 + 16 + 5 + 4 = 26.
    std::uint32_t size = 1 + m_nFieldLength;
    // Groups are found again by name, so a nameless one is left out, here and in the writing loop
    // alike. A nameless object still gets its record of two bytes.
    for (ZELDWORD i = 0; i < m_Groups.GetSize(); ++i)
        if (*m_Groups[i]->GetName() != 0)
            size += NameRecordSize(m_Groups[i]->GetName());
    for (ZELDWORD i = 0; i < m_WorldObjects.GetSize(); ++i)
        size += m_WorldObjects[i]->IsDomino() ? kDominoRecordSize : NameRecordSize(m_WorldObjects[i]->GetName());

    auto* out = static_cast<std::uint8_t*>(m_pAllocator->Allocate(size));
    if (out == nullptr)
    {
        // The lists and the fields survive a failed allocation, the fields because they were made
        // the payload's own above; just the flat form is lost.
        m_nFlatSize = 0;
        return;
    }
    m_nFlatSize = size;
    auto putName = [&out](std::uint8_t kind, const char* name)
    {
        *out++ = kind;
        // The NUL is copied along, as ReadObjectRecords finds the end of a name by it.
        const std::size_t length = std::strlen(name) + 1;
        std::memcpy(out, name, length);
        out += length;
    };
    for (ZELDWORD i = 0; i < m_Groups.GetSize(); ++i)
        if (*m_Groups[i]->GetName() != 0)
            putName(TX_PAYLOAD_GROUP_NAME, m_Groups[i]->GetName());
    for (ZELDWORD i = 0; i < m_WorldObjects.GetSize(); ++i)
    {
        CTxWorldObject* object = m_WorldObjects[i];
        if (!object->IsDomino())
        {
            putName(TX_PAYLOAD_OBJECT_NAME, object->GetName());
            continue;
        }
        *out++ = TX_PAYLOAD_DOMINO_ID;
        PutU32(out, static_cast<std::uint32_t>(object->GetID()));
        out += 4;
    }
    *out++ = TX_PAYLOAD_END;
    // With no fields the pointer is null, which memcpy may not be given even for zero bytes.
    if (m_nFieldLength != 0)
        std::memcpy(out, m_pFieldData, m_nFieldLength);
}

void CTxoGameCmdPayload::FormatDataInto(CZelReallocMemMgr* allocator)
{
    CZelReallocMemMgr* const own = m_pAllocator;
    // The allocator is swapped in for this one call. The block is then to be read from the
    // allocator passed in, since GetFormattedData goes by the payload's own; m_nFlatSize gives its
    // length.
    m_pAllocator = allocator;
    FormatData();
    m_pAllocator = own;
}

const void* CTxoGameCmdPayload::GetFormattedData() const
{
    return m_pAllocator != nullptr ? m_pAllocator->GetData() : nullptr;
}

// --- rebuilding ---

void CTxoGameCmdPayload::LoadFormatted(CTxBasicDominoSet* set, const void* data, std::uint32_t length)
{
    // Objects and groups are dropped before the arguments are tested, so a call with no data still
    // empties both lists, while the fields stay as they were.
    m_WorldObjects.Clear();
    m_Groups.Clear();
    m_nFlatSize = 0;
    if (data == nullptr || length == 0 || m_pAllocator == nullptr)
        return;
    // The fields may point into the buffer that the copy below overwrites or moves.
    OwnFieldData();
    // The block may lie in the allocator's own buffer (a payload reloading what it posted), which
    // growing it would free: such bytes are copied aside first.
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const auto* buffer = static_cast<const std::uint8_t*>(m_pAllocator->GetData());
    std::vector<std::uint8_t> aside;
    if (buffer != nullptr && bytes >= buffer && bytes < buffer + m_pAllocator->GetCapacity())
    {
        aside.assign(bytes, bytes + length);
        bytes = aside.data();
    }
    auto* flat = static_cast<std::uint8_t*>(m_pAllocator->Allocate(length));
    if (flat == nullptr)
        return;
    std::memmove(flat, bytes, length);
    m_nFlatSize = length;
    const std::uint32_t fields = ReadObjectRecords(set, flat, length);
    // The fields are not copied but point into the allocator's buffer, so they last until that
    // buffer is next written or grown; that is why OwnFieldData runs before such writes here.
    SetFieldsBorrowed(flat + fields, length - fields);
}

// Returns the offset just past the end byte, where the fields begin. For the records of an object
// "ab" (4 bytes) and a domino (5) that is 10, and a block of 26 bytes has 16 left for fields. A
// record cut short, or a missing end byte, gives length, which means no fields.
std::uint32_t CTxoGameCmdPayload::ReadObjectRecords(CTxBasicDominoSet* set, const std::uint8_t* flat,
                                                    std::uint32_t length)
{
    std::uint32_t at = 0;
    while (at < length)
    {
        const std::uint8_t kind = flat[at++];
        const std::uint32_t left = length - at;
        if (kind == TX_PAYLOAD_END)
            return at;
        if (kind == TX_PAYLOAD_DOMINO_ID)
        {
            if (left < 4)
                return length;
            // Without a set the records are still walked, as the start of the fields is known only
            // from their lengths. An id that finds no domino is skipped.
            CTxWorldObject* domino =
                set != nullptr ? set->GetDomino(static_cast<std::int32_t>(GetU32(flat + at))) : nullptr;
            if (domino != nullptr)
                m_WorldObjects.Add(domino);
            at += 4;
            continue;
        }
        if (kind != TX_PAYLOAD_OBJECT_NAME && kind != TX_PAYLOAD_GROUP_NAME)
            continue; // an unknown kind byte is passed over alone
        // The search stops at the end of the block, so a name without its NUL ends the reading
        // instead of running on.
        const long nameLength = NameLength(flat + at, left);
        if (nameLength < 0)
            return length;
        const char* name = reinterpret_cast<const char*>(flat + at);
        if (set != nullptr && kind == TX_PAYLOAD_OBJECT_NAME)
        {
            if (CTxWorldObject* object = set->GetObject(name, nullptr, TX_HINT_NAMED_PART_KINDS))
                m_WorldObjects.Add(object);
        }
        else if (set != nullptr)
        {
            if (CTxWorldObjectGroup* group = set->GetGroup(name, nullptr))
                m_Groups.Add(group);
        }
        // Steps over the name and its NUL: 3 bytes for "ab".
        at += static_cast<std::uint32_t>(nameLength) + 1;
    }
    return length;
}

// --- reading fields ---

const std::uint8_t* CTxoGameCmdPayload::FindField(std::uint32_t index, std::uint32_t* valueLength) const
{
    std::uint32_t at = 0;
    for (std::uint32_t i = 0;; ++i)
    {
        // This cannot wrap: a step is taken only after its size was found to be no more than what
        // is left.
        const std::uint32_t left = m_nFieldLength - at;
        if (left < TX_FIELD_SIZE_WORD)
            return nullptr;
        const std::uint32_t size = GetU32(m_pFieldData + at);
        // A size below its own word, such as 0, would keep the walk in place, and one above left
        // would lead past the data; either ends the search.
        if (size < TX_FIELD_SIZE_WORD || size > left)
            return nullptr;
        if (i == index)
        {
            *valueLength = size - TX_FIELD_SIZE_WORD;
            return m_pFieldData + at + TX_FIELD_SIZE_WORD;
        }
        at += size;
    }
}

int CTxoGameCmdPayload::GetVertexField(std::uint32_t index, VTriple& out) const
{
    std::uint32_t length = 0;
    const std::uint8_t* value = FindField(index, &length);
    // Fields carry no type, so the length alone is tested and a longer value passes: a matrix
    // field read here yields its first three floats. On failure out is untouched, which the Lua
    // getters rely on for their defaults.
    if (value == nullptr || length < TX_FIELD_VERTEX_SIZE - TX_FIELD_SIZE_WORD)
        return 0;
    float xyz[3];
    // Copied bytewise because a text field of odd length ahead of it can leave the value unaligned
    // for a float.
    std::memcpy(xyz, value, sizeof(xyz));
    out = VTriple{xyz[0], xyz[1], xyz[2]};
    return 1;
}

int CTxoGameCmdPayload::GetNumberField(std::uint32_t index, float& out) const
{
    std::uint32_t length = 0;
    const std::uint8_t* value = FindField(index, &length);
    if (value == nullptr || length < TX_FIELD_NUMBER_SIZE - TX_FIELD_SIZE_WORD)
        return 0;
    std::memcpy(&out, value, sizeof(out));
    return 1;
}

int CTxoGameCmdPayload::GetPtrField(std::uint32_t index, void*& out) const
{
    std::uint32_t length = 0;
    const std::uint8_t* value = FindField(index, &length);
    if (value == nullptr || length < TX_FIELD_POINTER_SIZE - TX_FIELD_SIZE_WORD)
        return 0;
    std::memcpy(&out, value, sizeof(out));
    return 1;
}

int CTxoGameCmdPayload::GetMatrixField(std::uint32_t index, float out[16]) const
{
    std::uint32_t length = 0;
    const std::uint8_t* value = FindField(index, &length);
    if (value == nullptr || length < TX_FIELD_MATRIX_SIZE - TX_FIELD_SIZE_WORD)
        return 0;
    std::memcpy(out, value, 16 * sizeof(float));
    return 1;
}

int CTxoGameCmdPayload::GetTextField(std::uint32_t index, const char*& out) const
{
    std::uint32_t length = 0;
    const std::uint8_t* value = FindField(index, &length);
    // A text must hold its NUL within the value; an empty value has none and is refused as well.
    if (value == nullptr || std::memchr(value, 0, length) == nullptr)
        return 0;
    // The result points into the field bytes and is good until the fields are next replaced, for
    // example by adding another.
    out = reinterpret_cast<const char*>(value);
    return 1;
}
