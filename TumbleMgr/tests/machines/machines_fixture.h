// What the machine tests share: the world tests' video and physics, a scratch folder, small
// template sets built in memory and a reader of a record's children.
#pragma once

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "TxMachine.h"
#include "TxMaterial.h"
#include "TxStream.h"
#include "TxWorldObjectIterator.h"
#include "tx_test_support.h"
#include "world/world_fixture.h"
#include "zelVMaterial.h"

// Offers two kinds of help: free functions that take a serialised record apart or search byte
// strings, and a fixture that builds materials and templates in memory. An offset returned by
// Children can be passed back to Children to go one level down. The fixture sets up after the
// world fixture and cleans its folder before the world fixture goes away. Tests call FillSet, or
// the smaller Add helpers, on a set they own.
struct ChildRecord
{
    std::uint32_t tag;
    std::string name;
    std::size_t offset; // of the record in the whole byte string
    std::size_t size;
};

// Builds the value byte by byte, low byte first, so it needs no alignment and does not depend on
// the host's byte order: 04 01 00 00 gives 0x104. The caller must make sure that at + 3 lies
// inside the bytes, as nothing here checks it.
inline std::uint32_t LE32At(const Bytes& bytes, std::size_t at)
{
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16 |
           std::uint32_t(bytes[at + 3]) << 24;
}

// The children of the record at offset (a whole, well-formed record).
inline std::vector<ChildRecord> Children(const Bytes& bytes, std::size_t offset = 0)
{
    std::vector<ChildRecord> out;
    // A record's size counts its own header too, so offset plus size is the first byte after it.
    const std::size_t end = offset + LE32At(bytes, offset);
    // Past the size and the tag, four bytes each, to the first character of the name.
    std::size_t at = offset + 8;
    while (bytes[at] != 0)
        ++at;
    // Over the name's terminator and the one header byte that follows it. For a record named "T"
    // at offset 0 the terminator is at 9, so the children start at 11.
    at += 2;
    // Ten bytes is the smallest header: size, tag, the terminator of an empty name and the byte
    // after it.
    while (at + 10 <= end)
    {
        ChildRecord child{LE32At(bytes, at + 4), "", at, LE32At(bytes, at)};
        for (std::size_t p = at + 8; bytes[p] != 0; ++p)
            child.name.push_back(char(bytes[p]));
        out.push_back(child);
        // The size covers the child's header and everything nested in it, so this lands on the
        // next sibling. A size of zero would never advance, which is why the record must be well
        // formed.
        at += child.size;
    }
    return out;
}

inline Bytes Slice(const Bytes& bytes, std::size_t offset, std::size_t size)
{
    return Bytes(bytes.begin() + std::ptrdiff_t(offset), bytes.begin() + std::ptrdiff_t(offset + size));
}

// A match may start at any byte, not just where a record begins.
inline bool Contains(const Bytes& haystack, const Bytes& needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// The seed goes into the first field and the last byte, so different seeds give different GUIDs:
// seed 1 gives Data1 0x0A0B0C01.
inline zelGUID GuidOf(std::uint8_t seed)
{
    zelGUID guid{};
    guid.Data1 = 0x0A0B0C00u + seed;
    guid.Data4[7] = seed;
    return guid;
}

class MachinesTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // A writable array, because mkdtemp replaces the X characters in place with a unique
        // ending.
        char pattern[] = "/tmp/txmachinesXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }

    void TearDown() override
    {
        // rmdir removes only an empty folder, so a test that writes a file under another name must
        // add that name here. Removing a file that was never written just fails, and the result is
        // ignored.
        for (const char* name : {"set.ats", "out.ats", "other.ats"})
            std::remove((folder + "/" + name).c_str());
        rmdir(folder.c_str());
        WorldTest::TearDown();
    }

    std::string Path(const char* name) const { return folder + "/" + name; }

    // A file that cannot be opened gives empty bytes, not an error.
    static Bytes ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static void WriteFile(const std::string& path, const Bytes& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // A material with one 2 x 2 layer, the pack's reference added.
    static void AddMaterial(CTxContentPack& pack, const char* name, const zelGUID& guid, const char* category)
    {
        CTxMaterial material;
        const unsigned char bits[16] = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255};
        CTxTexture* texture = material.CreateTexture(2, 2, 32, bits);
        material.SetTexture(0, texture);
        texture->Release();
        CZelVMaterial* data = material.GetInternalData();
        data->SetName(name);
        data->SetGUID(guid);
        data->SetCategory(CZelString(category));
        // Taken before the local material goes out of scope at the end of this function.
        data->AddRef();
        pack.AddMaterial(data);
    }

    // A template with a plain object "Plank" and two dominoes, all in one template group.
    static CTxMachineTemplate* AddTemplate(CTxMachineTemplateSet& set, const char* name, const char* category)
    {
        CTxMachineTemplate* made = set.AddMachineTemplate(name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        made->SetCategory(CZelString(category));
        set.AddMachineCategory(category);
        auto* plank = new CTxWorldObject();
        plank->SetName("Plank");
        made->AddWorldObject(plank, 0);
        plank->Release();
        float matrices[32];
        MatIdentity(matrices);
        MatIdentity(matrices + 16);
        // Each domino has 16 floats, with the translation in elements 12 to 14, so the two stand
        // at x = 1 and x = 2.
        matrices[12] = 1.0f;
        matrices[28] = 2.0f;
        T_ZELArray<CTxDomino*> dominoes;
        made->AddDominoes(2, matrices, &dominoes, 1);
        CTxWorldObjectGroup* group = made->GetTemplateGroup(made->GetNewTemplateGroupID(1));
        CTxWorldObjectIterator iterator;
        for (CTxWorldObject* object = made->GetFirstObject(0xFFFFFFFFu, iterator); object != nullptr;
             object = made->GetNextObject(iterator))
            object->SetTemplateGroup(group, 1);
        return made;
    }

    // Set "Kit": materials M1 (Stone) and M2 (Wood), templates A and B (Ramps).
    void FillSet(CTxMachineTemplateSet& set)
    {
        // Only "Stone" is registered by hand; "Wood" appears solely as the category of M2.
        set.AddMaterialCategory("Stone");
        AddMaterial(set, "M1", GuidOf(1), "Stone");
        AddMaterial(set, "M2", GuidOf(2), "Wood");
        AddTemplate(set, "A", "Ramps");
        AddTemplate(set, "B", "Ramps");
    }

    std::string folder;
};
