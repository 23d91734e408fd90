// What a game command carries besides its id: world objects and groups of the level, and a
// sequence of typed fields (vertex, number, pointer, matrix, text), with the flat byte form in
// which the command queue copies it between threads.
//
// Flat form (little-endian, packed): object records, each a kind byte and its data (3 a group's
// name with its NUL, groups first; 1 a world object's name with its NUL; 2 a domino's u32 id),
// then the end byte 0, then the field data byte for byte. A field is a u32 size that counts its
// own four bytes, then the value; fields carry no type: the reader knows what stands at which
// index. A group without a name is left out of the flat form.
//
// A payload is a value made on the stack of whoever posts or handles one command. It holds no
// reference to the objects it lists and must not outlive that command's handling. The flat block
// lives in the allocator given at construction: it, and field data that LoadFormatted left
// pointing into it, stay valid only until the allocator's next Allocate (another payload's
// FormatData or LoadFormatted on the same allocator included). One thread at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "TxTypes.h"
#include "zelArray.h"
#include "zelLuaBinder.h"
#include "zelMathTypes.h"

class CTxBasicDominoSet;
class CTxWorldObject;
class CTxWorldObjectGroup;
class CZelReallocMemMgr;
class CZelString;
struct lua_State;

// The kind bytes of the flat form's object records.
constexpr std::uint8_t TX_PAYLOAD_END = 0;
constexpr std::uint8_t TX_PAYLOAD_OBJECT_NAME = 1;
constexpr std::uint8_t TX_PAYLOAD_DOMINO_ID = 2;
constexpr std::uint8_t TX_PAYLOAD_GROUP_NAME = 3;

// The size words of the fixed-size fields: the four-byte size word plus the value. A pointer
// field holds a whole pointer of this process (8 bytes on x86-64); it never reaches a file.
constexpr std::uint32_t TX_FIELD_SIZE_WORD = 4;
constexpr std::uint32_t TX_FIELD_VERTEX_SIZE = TX_FIELD_SIZE_WORD + 12;
constexpr std::uint32_t TX_FIELD_NUMBER_SIZE = TX_FIELD_SIZE_WORD + 4;
constexpr std::uint32_t TX_FIELD_POINTER_SIZE = TX_FIELD_SIZE_WORD + sizeof(void*);
constexpr std::uint32_t TX_FIELD_MATRIX_SIZE = TX_FIELD_SIZE_WORD + 64;

struct TxDominoGameCmd;

class TX_API CTxoGameCmdPayload
{
public:
    // Without an allocator the payload can be filled and read but neither flattened nor loaded.
    explicit CTxoGameCmdPayload(CZelReallocMemMgr* allocator = nullptr);
    ~CTxoGameCmdPayload();
    CTxoGameCmdPayload(const CTxoGameCmdPayload&) = delete;
    CTxoGameCmdPayload& operator=(const CTxoGameCmdPayload&) = delete;

    // Empties both lists and the fields; the flat size becomes 0.
    void Clear();

    // --- filling ---
    // A non-zero reformat flag writes the flat form at once (FormatData).
    void AddWorldObject(CTxWorldObject* object, int reformat);
    // Nothing for a null group. includeMembers appends every member as a world object too.
    void AddGroup(CTxWorldObjectGroup* group, int includeMembers, int reformat);
    void AddVertexField(const VTriple& vertex);
    // A domino's click or push as a play screen receives it: the domino's group with its members
    // when it has one, else the domino, then the point as vertex 0.
    void AddDominoCommand(const TxDominoGameCmd& command);
    void AddNumberField(float number);
    void AddPtrField(void* pointer);
    // Sixteen floats, row by row, the translation in elements 12 to 14.
    void AddMatrixField(const float matrix[16]);
    // The 8-bit text and its NUL.
    void AddTextField(const CZelString& text);
    void AddTextField(const char* text);

    // --- the flat form ---
    // Writes the flat form into the allocator's buffer; nothing without an allocator (or when
    // it has no memory left: the flat size is then 0).
    void FormatData();
    // The same flat form written into the given allocator's buffer (its GetData(), the flat size
    // long), the payload's own allocator, or its lack of one, left alone: how a screen posts a
    // payload made without an allocator (the hand's, a script's).
    void FormatDataInto(CZelReallocMemMgr* allocator);
    // The allocator's current buffer (null without one) and the size of the last flat form.
    const void* GetFormattedData() const;
    std::uint32_t GetFormattedDataSize() const { return m_nFlatSize; }

    // Rebuilds the payload from a flat block against the level (null: every object and group is
    // dropped): the bytes are copied into the allocator's buffer, objects by name (hint mask
    // TX_HINT_NAMED_PART_KINDS), dominoes by id and groups by name are looked up and those the
    // level does not hold are dropped, and the fields are the bytes after the end byte. Every
    // read stays inside the block: a name without its NUL or an id cut short ends the records
    // there, and the payload then has no fields. Without data (or an allocator) the lists are
    // emptied and the fields stay as they were.
    void LoadFormatted(CTxBasicDominoSet* set, const void* data, std::uint32_t length);

    const T_ZELArray<CTxWorldObject*>& GetWorldObjects() const { return m_WorldObjects; }
    const T_ZELArray<CTxWorldObjectGroup*>& GetWorldObjectGroups() const { return m_Groups; }

    // --- reading fields ---
    // index counts every field from 0, whatever its kind. Each answers 1 and fills the output
    // when the field lies wholly inside the field data and its value is large enough, else 0
    // and leaves the output alone. A size word below 4 ends the fields.
    int GetVertexField(std::uint32_t index, VTriple& out) const;
    int GetNumberField(std::uint32_t index, float& out) const;
    int GetPtrField(std::uint32_t index, void*& out) const;
    int GetMatrixField(std::uint32_t index, float out[16]) const;
    // Points at the text inside the field data (valid while the fields are); a value without a
    // NUL is absent.
    int GetTextField(std::uint32_t index, const char*& out) const;

    const std::uint8_t* GetFieldData() const { return m_pFieldData; }
    std::uint32_t GetFieldDataLength() const { return m_nFieldLength; }

    // --- the Lua class "TxoGameCmdPayload" (the leading C is left out, as scripts know it) ---
    static const char luaclassName[];
    static const CZelLuaBinder<CTxoGameCmdPayload>::LuaRegType luamethods[];
    // A script's payload: empty, without an allocator.
    explicit CTxoGameCmdPayload(lua_State* L);
    int LuaAddGroup(lua_State* L);
    int LuaAddWorldObject(lua_State* L);
    int LuaAddVertexField(lua_State* L);
    int LuaAddMatrixField(lua_State* L);
    int LuaAddNumberField(lua_State* L);
    int LuaAddTextField(lua_State* L);
    int LuaGetVertexField(lua_State* L);
    int LuaGetMatrixField(lua_State* L);
    int LuaGetNumberField(lua_State* L);
    int LuaGetTextField(lua_State* L);

private:
    struct FreeBuffer
    {
        void operator()(std::uint8_t* block) const;
    };
    using OwnedBytes = std::unique_ptr<std::uint8_t, FreeBuffer>;

    // Appends one field of the given size word; the value goes after the size word.
    void AppendField(std::uint32_t size, const void* value, std::uint32_t valueLength);
    // Makes field data that points into the flat buffer a copy of its own.
    void OwnFieldData();
    void SetFieldsOwned(OwnedBytes bytes, std::uint32_t length);
    void SetFieldsBorrowed(const std::uint8_t* bytes, std::uint32_t length);
    // The value of field index and its length, or null.
    const std::uint8_t* FindField(std::uint32_t index, std::uint32_t* valueLength) const;
    // Walks the object records of a flat block; returns the offset of the first field byte, or
    // length when the records never reached a complete end byte.
    std::uint32_t ReadObjectRecords(CTxBasicDominoSet* set, const std::uint8_t* flat, std::uint32_t length);

    CZelReallocMemMgr* m_pAllocator; // not owned
    T_ZELArray<CTxWorldObject*> m_WorldObjects;
    T_ZELArray<CTxWorldObjectGroup*> m_Groups;
    const std::uint8_t* m_pFieldData = nullptr; // m_OwnedFields, a span of the flat buffer, or null
    std::uint32_t m_nFieldLength = 0;
    OwnedBytes m_OwnedFields;
    std::uint32_t m_nFlatSize = 0;
};
