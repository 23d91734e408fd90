// Helpers shared by the game core's tests: chunk record bytes built by hand, an object that
// records its hooks, and reading an object's records back from bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "TxChunkSet.h"
#include "TxObject.h"
#include "TxProperty.h"
#include "TxStream.h"
#include "TxVariant.h"

using Bytes = std::vector<std::uint8_t>;

inline void PutLE32(Bytes& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// One record: size, tag, name with its NUL, type, data.
inline Bytes Record(std::uint32_t tag, const std::string& name, std::uint8_t type, const Bytes& data = {})
{
    Bytes out;
    PutLE32(out, static_cast<std::uint32_t>(10 + name.size() + data.size()));
    PutLE32(out, tag);
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    out.push_back(type);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

inline Bytes LE32(std::uint32_t value)
{
    Bytes out;
    PutLE32(out, value);
    return out;
}

inline Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A tree node record as the writer makes it.
inline Bytes NodeRecord(const std::string& name, const Bytes& valueRecord, std::uint32_t flags, std::uint8_t children,
                        std::uint32_t balance)
{
    return Record(0x80000107u, name, 7,
                  Join({valueRecord, Record(0x8000010Au, "", 8, LE32(flags)), Record(0x80000125u, "", 1, {children}),
                        Record(0x80000128u, "", 3, LE32(balance))}));
}

// A 32-bit integer value record of a node.
inline Bytes LongValue(std::uint32_t value)
{
    return Record(0x80000127u, "", 3, LE32(value));
}

inline Bytes TreeRecord(const Bytes& nodes)
{
    return Record(0x80000126u, "", 7, nodes);
}

// Records every hook call: "changing:<name>" and "changed:<name>=<text>".
class HookObject : public CTxObject
{
public:
    int OnPropertyChanging(const char* name, const CTxVariant& value, CTxVariant& adjusted) override
    {
        calls.push_back(std::string("changing:") + name);
        if (vetoName == name)
            return 0;
        if (adjustName == name)
            adjusted = static_cast<long>(adjustTo);
        return 1;
    }
    void OnPropertyChanged(const char* name, const CTxVariant& value) override
    {
        calls.push_back(std::string("changed:") + name + "=" + value.AsString().GetString());
    }

    std::vector<std::string> calls;
    std::string vetoName;
    std::string adjustName;
    long adjustTo = 0;
};

// The object's tree as the bytes of the 0x80000126 record.
inline Bytes WriteTree(CTxObject& object)
{
    CTxChunkSet set;
    object.WritePropertyTree(&set);
    const auto* raw = static_cast<const std::uint8_t*>(set.GetRawChunk());
    return Bytes(raw, raw + set.GetTotalSize());
}

// Reads the first record of bytes with ReadPropertyTree (0x80000126) or the single-record reader
// (0x80000107). Returns the reader's answer; position gets the stream position afterwards.
inline ZELDWORD ReadRecord(CTxObject& object, const Bytes& bytes, ZELDWORD* position = nullptr)
{
    CTxMemoryStream stream(bytes.data(), static_cast<ZELDWORD>(bytes.size()), 0);
    if (stream.ReadChunkHeader() == 0)
        return 0xDEADu;
    const ZELDWORD end = stream.GetTotalBytesProcessed() + stream.GetInputChunkDataSize();
    const ZELDWORD result = stream.GetInputChunkTag() == 0x80000126u ? object.ReadPropertyTree(&stream, end)
                                                                     : object.ReadPropertyChunk(&stream, end);
    if (position != nullptr)
        *position = stream.GetTotalBytesProcessed();
    return result;
}

// Names in walk order, joined by ','.
inline std::string WalkNames(CTxObject& object)
{
    std::string names;
    CTxObjectPropIterator walk(&object);
    for (CTxProperty* property = walk.GetFirstProperty(); property != nullptr; property = walk.GetNextProperty())
        names += (names.empty() ? "" : ",") + std::string(property->GetName());
    return names;
}
