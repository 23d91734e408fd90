// The readers of older records (a scripted subdivision, a bare machine template) over whole,
// damaged and cut records: an object or template only from a record that reads, never a read
// past the record.
#include <gtest/gtest.h>

#include "TxChunkSet.h"
#include "TxConsole.h"
#include "TxLaser.h"
#include "TxRecords.h"
#include "machines/machines_fixture.h"

namespace
{

// The property tree of an object holding these text properties, as written.
Bytes PropertyTree(std::initializer_list<std::pair<const char*, const char*>> properties)
{
    auto* holder = new CTxObject();
    for (const auto& [name, value] : properties)
        holder->SetProperty(name, CTxVariant(value));
    CTxChunkSet sequence;
    holder->WritePropertyTree(&sequence);
    holder->Release();
    const auto* raw = static_cast<const std::uint8_t*>(sequence.GetRawChunk());
    return Bytes(raw, raw + sequence.GetTotalSize());
}

// Reads the record at the start of bytes with the reader, as its caller does: header first,
// then the reader up to the record's end.
template <class Read> auto ReadRecord(const Bytes& bytes, Read read)
{
    CTxMemoryStream stream(bytes.data(), ZELDWORD(bytes.size()), 0);
    EXPECT_NE(0u, stream.ReadChunkHeader());
    const ZELDWORD end = ZELDWORD(stream.GetTotalBytesProcessed() + stream.GetInputChunkDataSize());
    auto made = read(&stream, end);
    EXPECT_LE(stream.GetTotalBytesProcessed(), bytes.size());
    return made;
}

// The bytes with the size field of the child at offset grown by 100, past the record's end.
Bytes Overrun(Bytes bytes, std::size_t offset)
{
    std::uint32_t size = LE32At(bytes, offset);
    size += 100;
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = std::uint8_t(size >> (8 * i));
    return bytes;
}

class OlderReaders : public MachinesTest
{
protected:
    void SetUp() override
    {
        MachinesTest::SetUp();
        console = new CTxConsole(CZelString("Older"), &Collect, &lines);
        TumbleMgr_AddConsole(console);
    }
    void TearDown() override
    {
        TumbleMgr_RemoveConsole(console);
        console->Release();
        MachinesTest::TearDown();
    }
    static void Collect(CTxConsole*, const void* data, ETxConMsgFormat format, ETxConMsgType, ETxConMsgPriority,
                        void* param)
    {
        if (format != TX_MSGFMT_TEXT)
            return;
        std::string line;
        for (const zelwchar* unit = static_cast<const zelwchar*>(data); *unit != 0; ++unit)
            line.push_back(static_cast<char>(*unit));
        static_cast<std::vector<std::string>*>(param)->push_back(line);
    }

    CTxConsole* console = nullptr;
    std::vector<std::string> lines;
};

constexpr std::uint32_t kScriptedSubdivision = 0x80000400u; // any tag: the caller chose the reader

} // namespace

TEST_F(OlderReaders, AScriptedSubdivisionIsMadeOnlyByTheCoreFromARecordThatReads)
{
    const Bytes params =
        PropertyTree({{"ScriptConstructorParam", "CreateTxLaser"}, {"ScriptDestructorParam", "DestroyTxLaser"}});
    const Bytes names = Join({Record(TX_CHUNK_MACHINE_CONSTRUCTOR_NAME, "_TumbleMgr_ScriptCreate", 0),
                              Record(TX_CHUNK_MACHINE_DESTRUCTOR_NAME, "_TumbleMgr_ScriptDestroy", 0)});
    const Bytes flagOn = Record(TX_CHUNK_MACHINE_SCRIPT_TYPE, "", 3, LE32(1));
    struct Case
    {
        const char* what;
        Bytes children;
        const char* module;
        bool made;
    };
    const Case cases[] = {
        {"whole", Join({params, flagOn, names}), "TumbleMgr.dll", true},
        {"another module", Join({params, flagOn, names}), "gears.so", false},
        {"no module", Join({params, flagOn, names}), nullptr, false},
        {"flag clear", Join({params, Record(TX_CHUNK_MACHINE_SCRIPT_TYPE, "", 3, LE32(0)), names}), "tumblemgr.dll",
         false},
        {"short flag", Join({params, Record(TX_CHUNK_MACHINE_SCRIPT_TYPE, "", 3, Bytes{1, 0}), names}), "tumblemgr.dll",
         false},
        {"damaged properties", Join({Record(TX_CHUNK_PROPERTY_TREE, "", 7, Bytes(20, 0xEE)), flagOn}), "tumblemgr.dll",
         false},
        {"no constructor parameter", Join({flagOn, names}), "tumblemgr.dll", false},
        {"unknown child passed over", Join({Record(0x80009999u, "x", 0), params, flagOn, names}), "tumblemgr.dll",
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Bytes record = Record(kScriptedSubdivision, "Part", 7, c.children);
        CTxWorldObject* object = ReadRecord(record, [&](CTxStream* stream, ZELDWORD end)
                                            { return ReadScriptedSubdivisionChunk(stream, end, c.module); });
        EXPECT_EQ(c.made, object != nullptr);
        if (object == nullptr)
            continue;
        EXPECT_NE(nullptr, dynamic_cast<CTxLaser*>(object));
        EXPECT_STREQ("_TumbleMgr_ScriptCreate", object->GetScriptConstructorName().GetString());
        ASSERT_NE(nullptr, object->GetProperty("ScriptDestructorParam"));
        EXPECT_STREQ("DestroyTxLaser", object->GetProperty("ScriptDestructorParam")->AsString().GetString());
        object->Release();
    }
    EXPECT_EQ(1, std::count(lines.begin(), lines.end(),
                            "At least one subdivision has a script chunk with no valid script type. The script "
                            "information will therefore be ignored."));

    // A child whose size runs past its record ends the reading there: the properties after the
    // flag are never read, so nothing is made, and nothing past the record is read.
    const Bytes record = Record(kScriptedSubdivision, "Part", 7, Join({flagOn, params, names}));
    EXPECT_EQ(nullptr, ReadRecord(Overrun(record, 10 + 4 + flagOn.size()), [](CTxStream* stream, ZELDWORD end)
                                  { return ReadScriptedSubdivisionChunk(stream, end, "tumblemgr.dll"); }));
}

TEST_F(OlderReaders, ABareTemplateReadsItsChildrenAndIsDroppedWhenOneFails)
{
    const Bytes whole = Record(TX_CHUNK_PACK_TEMPLATE, "Ramp", 7,
                               Join({Record(0x80009999u, "skipped", 0), Record(TX_CHUNK_PACK_CATEGORY, "Ramps", 0),
                                     Record(TX_CHUNK_MACHINE_CONSTRUCTOR_NAME, "MakeRamp", 0)}));
    CTxMachineTemplate* made =
        ReadRecord(whole, [](CTxStream* stream, ZELDWORD end) { return ReadMachineTemplateChunk(stream, end); });
    ASSERT_NE(nullptr, made);
    EXPECT_STREQ("Ramp", made->GetName());
    EXPECT_EQ("Ramps", std::string(made->GetCategory().GetString()));
    EXPECT_STREQ("MakeRamp", made->GetScriptConstructorName().GetString());
    made->Release();

    // A material that cannot be loaded fails the template.
    const Bytes failing =
        Record(TX_CHUNK_PACK_TEMPLATE, "Bad", 7, Join({Record(TX_CHUNK_MACHINE_MATERIAL, "Rust", 7, Bytes(12, 0xEE))}));
    TumbleMgr_SetVideoModule(nullptr);
    EXPECT_EQ(nullptr, ReadRecord(failing, [](CTxStream* stream, ZELDWORD end)
                                  { return ReadMachineTemplateChunk(stream, end); }));
    TumbleMgr_SetVideoModule(video);

    // A child whose size runs past the record ends the reading; what came before stays.
    const std::size_t lastChild = whole.size() - Record(TX_CHUNK_MACHINE_CONSTRUCTOR_NAME, "MakeRamp", 0).size();
    CTxMachineTemplate* partial = ReadRecord(Overrun(whole, lastChild), [](CTxStream* stream, ZELDWORD end)
                                             { return ReadMachineTemplateChunk(stream, end); });
    ASSERT_NE(nullptr, partial);
    EXPECT_EQ("Ramps", std::string(partial->GetCategory().GetString()));
    EXPECT_TRUE(partial->GetScriptConstructorName().IsEmpty());
    partial->Release();
}
