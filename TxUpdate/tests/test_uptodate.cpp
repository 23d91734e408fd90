// The up-to-date test (size, then version, then the SHA-256 or the MD5) and the version note reader.
#include <cstring>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "ElfVersionNote.h"
#include "UpdaterFixture.h"

namespace
{

// The tests start from an entry that agrees with the installed file in every field, then spoil one
// field at a time, so a changed verdict can be traced to that field.
class UpToDateTest : public UpdaterFixture
{
protected:
    // The default version is the one a file without a version note is given. Both digests and the
    // size come from the content passed in, so the same bytes must be installed as Data/file.dat
    // for the entry to match.
    CTxCatalogFile EntryFor(const std::string& content, const std::string& version = "0.0.0.0")
    {
        CTxCatalogFile entry;
        entry.fileName = "file.dat";
        entry.relativePath = "Data/";
        entry.version = version;
        entry.md5 = Md5Hex(content);
        entry.sha256 = Sha256Hex(content);
        entry.size = static_cast<int32_t>(content.size());
        return entry;
    }
};

TEST_F(UpToDateTest, SizeVersionAndMd5DecideInOrder)
{
    const std::string content = "installed bytes";
    WriteInstalled("Data/file.dat", content);
    EXPECT_TRUE(EntryFor(content).IsUpToDate(m_install));

    // Size, version and digests still fit the installed bytes. Only the name points to a file that
    // was never written, and an absent file must count as out of date.
    CTxCatalogFile missing = EntryFor(content);
    missing.fileName = "other.dat";
    EXPECT_FALSE(missing.IsUpToDate(m_install));

    // A data file has no version note: only "0.0.0.0" matches it.
    EXPECT_FALSE(EntryFor(content, "1.0.0.0").IsUpToDate(m_install));

    CTxCatalogFile capitals = EntryFor(content);
    for (char& c : capitals.md5)
        c = static_cast<char>(toupper(c));
    // Guards the next check: a digest made of digits alone would come through toupper unchanged,
    // and nothing would be tested.
    ASSERT_NE(capitals.md5, EntryFor(content).md5);
    EXPECT_FALSE(capitals.IsUpToDate(m_install));
}

// Entries that give a well-formed SHA-256 (every entry the updater can fetch) are decided by
// it; entries without one by the MD5, as before.
TEST_F(UpToDateTest, TheSha256DecidesWhereTheEntryGivesOne)
{
    const std::string content = "installed bytes";
    // Equal length keeps the size check from settling the matter before a digest is looked at.
    const std::string other = "INSTALLED BYTES"; // the same size
    WriteInstalled("Data/file.dat", content);
    auto upper = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(toupper(c));
        return text;
    };
    // The rows pin two less obvious rules. A matching SHA-256 outweighs a wrong MD5, but not one
    // that is empty or in capitals. A SHA-256 in capitals counts as not given, so the MD5 decides.
    struct Case
    {
        const char* what;
        std::string md5;
        std::string sha256;
        bool current;
    } cases[] = {
        {"both digests of the file", Md5Hex(content), Sha256Hex(content), true},
        {"the SHA-256 of other bytes", Md5Hex(content), Sha256Hex(other), false},
        {"the SHA-256 of the file, the MD5 of other bytes", Md5Hex(other), Sha256Hex(content), true},
        {"the SHA-256 of the file, an MD5 in capitals", upper(Md5Hex(content)), Sha256Hex(content), false},
        {"the SHA-256 of the file, no MD5", "", Sha256Hex(content), false},
        {"no SHA-256, the MD5 of the file", Md5Hex(content), "", true},
        {"no SHA-256, the MD5 of other bytes", Md5Hex(other), "", false},
        {"a SHA-256 in capitals, the MD5 of the file", Md5Hex(content), upper(Sha256Hex(other)), true},
        {"a SHA-256 in capitals, the MD5 of other bytes", Md5Hex(other), upper(Sha256Hex(content)), false},
    };
    for (const Case& c : cases)
    {
        CTxCatalogFile entry = EntryFor(content);
        entry.md5 = c.md5;
        entry.sha256 = c.sha256;
        EXPECT_EQ(entry.IsUpToDate(m_install), c.current) << c.what;
    }
}

TEST_F(UpToDateTest, WrongSizeIsNeverOpened)
{
    const std::string content = "installed bytes";
    WriteInstalled("Data/file.dat", content);
    CTxCatalogFile entry = EntryFor(content);
    entry.size += 1;

    // Without IN_NONBLOCK the first read below would wait forever, because it expects no event to
    // be queued.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The watch is added after the file is written, so the open done by WriteInstalled is not
    // among the events.
    ASSERT_GE(inotify_add_watch(watch, (m_install + "Data/file.dat").c_str(), IN_OPEN), 0);
    EXPECT_FALSE(entry.IsUpToDate(m_install));
    char events[4096];
    EXPECT_LT(read(watch, events, sizeof(events)), 0) << "the file was opened although its size differs";

    // The same watch sees the opens once the size matches, so it would have caught them.
    entry.size -= 1;
    EXPECT_TRUE(entry.IsUpToDate(m_install));
    EXPECT_GT(read(watch, events, sizeof(events)), 0);
    close(watch);
}

// On Linux /proc/self/exe leads to the running program, so the test reads the note in its own
// binary.
TEST(VersionNote, ProgramsOfTheBuildCarryTheirVersion)
{
    EXPECT_EQ(GetFileVersionText("/proc/self/exe"), TXUPDATE_TEST_VERSION);
}

// A little-endian ELF64 file with one note segment holding one note.
std::string MakeElf(const std::string& name, uint32_t type, const std::string& desc, uint32_t nameSizeOverride = 0)
{
    // Appends the low byte first whatever the host's byte order: 62 in two bytes becomes 3E 00.
    auto put = [](std::string& out, uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    std::string note;
    // The size counts the closing zero, so "Ostrane" gives 8. An override changes only this field;
    // the name bytes written stay the same, which makes the note lie about its length.
    put(note, nameSizeOverride ? nameSizeOverride : name.size() + 1, 4);
    put(note, desc.size(), 4);
    put(note, type, 4);
    note += name;
    note += '\0';
    // Name and description each start on a multiple of four, and the sizes above leave the padding
    // out. "Other" with its zero takes 6 bytes and is padded to 8.
    while (note.size() % 4)
        note += '\0';
    note += desc;
    while (note.size() % 4)
        note += '\0';

    // The literal is split because a hex escape takes every hex digit that follows, and the E of
    // "ELF" is one.
    std::string elf = "\x7f"
                      "ELF";
    elf += '\x02'; // 64-bit
    elf += '\x01'; // little-endian
    elf += '\x01';
    elf.resize(16, '\0');
    put(elf, 2, 2);  // type
    put(elf, 62, 2); // machine
    put(elf, 1, 4);  // version
    put(elf, 0, 8);  // entry
    put(elf, 64, 8); // program headers right after this header
    put(elf, 0, 8);  // no section headers
    put(elf, 0, 4);  // flags
    put(elf, 64, 2); // header size
    put(elf, 56, 2); // program header size
    put(elf, 1, 2);  // one program header
    put(elf, 64, 2);
    put(elf, 0, 2);
    put(elf, 0, 2);
    put(elf, 4, 4); // PT_NOTE
    put(elf, 4, 4);
    // The 64-byte header and one 56-byte program header come first, so the note starts at 120.
    put(elf, 120, 8); // offset
    put(elf, 0, 8);
    put(elf, 0, 8);
    put(elf, note.size(), 8);
    put(elf, note.size(), 8);
    put(elf, 4, 8);
    return elf + note;
}

class VersionNoteFiles : public UpdaterFixture
{};

TEST_F(VersionNoteFiles, AnythingButAWellFormedNoteGivesZeros)
{
    const std::string good = MakeElf("Ostrane", 1, std::string("2.10.0.7") + '\0');
    std::string hugeOffset = good;
    // Bytes 32 to 39 hold the program header offset. Setting the lowest and highest makes it
    // 0x7F000000000000FF, still positive as a signed number, so adding to it can overflow.
    hugeOffset[32] = '\xff'; // program headers far beyond the end
    hugeOffset[39] = '\x7f';
    // A version needs exactly four numbers of at most 65535; leading zeros are dropped, and a
    // closing zero byte is optional. The cuts end after the identification bytes (16), inside the
    // program header (100) and inside the description: six bytes remove three of padding, the
    // closing zero and ".7".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {good, "2.10.0.7"},
        {MakeElf("Ostrane", 1, "0065535.0.0.1"), "65535.0.0.1"},
        {MakeElf("Ostrane", 2, "2.10.0.7"), "0.0.0.0"},
        {MakeElf("Other", 1, "2.10.0.7"), "0.0.0.0"},
        {MakeElf("Ostrane", 1, "1.2.3"), "0.0.0.0"},
        {MakeElf("Ostrane", 1, "1.2.3.4.5"), "0.0.0.0"},
        {MakeElf("Ostrane", 1, "1.2.3.65536"), "0.0.0.0"},
        {MakeElf("Ostrane", 1, "1.2.-3.4"), "0.0.0.0"},
        {MakeElf("Ostrane", 1, "1.2.3.4", 0xFFFFFFF0u), "0.0.0.0"},
        {hugeOffset, "0.0.0.0"},
        {good.substr(0, 16), "0.0.0.0"},
        {good.substr(0, 100), "0.0.0.0"},
        {good.substr(0, good.size() - 6), "0.0.0.0"},
        {"plain text, no ELF at all", "0.0.0.0"},
        {"", "0.0.0.0"},
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const std::string path = m_root + "/elf" + std::to_string(i);
        WriteFile(path, cases[i].first);
        EXPECT_EQ(GetFileVersionText(path), cases[i].second) << "case " << i;
    }
    // A file that is absent gives the same zeros as one without a usable note, so callers cannot
    // tell the two apart by the result.
    EXPECT_EQ(GetFileVersionText(m_root + "/does-not-exist"), "0.0.0.0");
}

} // namespace
