/*
 * Finds the version text an ELF file carries in a note and turns it into a plain four-part
 * version. The header is parsed for word size, byte order and table positions; then the program
 * headers, and after them the section headers, are searched for note areas. A note area is loaded
 * into memory and walked record by record until the matching record turns up. One entry point
 * gives the raw text, the other normalises it and falls back to a fixed version.
 */
#include "ElfVersionNote.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

const char* const kNoVersion = "0.0.0.0";
const uint32_t kNoteTypeVersion = 1;
const uint32_t kProgramNote = 4; // PT_NOTE
const uint32_t kSectionNote = 7; // SHT_NOTE
// Note areas are small; anything larger is not ours to read.
const uint64_t kMaxNoteArea = 1u << 20;

// Borrows the descriptor and does not close it, so it must stay open while this object is used.
// Parse has to return true before FindVersion is called.
class ElfFile
{
public:
    explicit ElfFile(int fd, uint64_t size) : m_fd(fd), m_size(size) {}

    bool ReadAt(uint64_t offset, void* out, uint64_t length) const
    {
        // Written as a subtraction because offset + length could wrap for huge values read from
        // the file. With a size of 100, offset 90 and length 20 fail because 20 > 10.
        if (offset > m_size || length > m_size - offset)
            return false;
        size_t done = 0;
        while (done < length)
        {
            const ssize_t got =
                pread(m_fd, static_cast<char*>(out) + done, length - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            // A return of 0 means the file is now shorter than the size it was opened with; going
            // on would loop for ever.
            if (got <= 0)
                return false;
            done += static_cast<size_t>(got);
        }
        return true;
    }

    bool Parse()
    {
        unsigned char ident[16];
        if (!ReadAt(0, ident, sizeof(ident)) || memcmp(ident,
                                                       "\x7f"
                                                       "ELF",
                                                       4) != 0)
            return false;
        if ((ident[4] != 1 && ident[4] != 2) || (ident[5] != 1 && ident[5] != 2))
            return false;
        m_is64 = ident[4] == 2;
        // Both flags must be set before the first Get, which picks its byte order from
        // m_bigEndian.
        m_bigEndian = ident[5] == 2;
        const uint64_t headerSize = m_is64 ? 64 : 52;
        if (!ReadAt(0, m_header, headerSize))
            return false;
        if (m_is64)
        {
            m_phoff = Get(m_header + 32, 8);
            m_shoff = Get(m_header + 40, 8);
            m_phentsize = Get(m_header + 54, 2);
            m_phnum = Get(m_header + 56, 2);
            m_shentsize = Get(m_header + 58, 2);
            m_shnum = Get(m_header + 60, 2);
        }
        else
        {
            m_phoff = Get(m_header + 28, 4);
            m_shoff = Get(m_header + 32, 4);
            m_phentsize = Get(m_header + 42, 2);
            m_phnum = Get(m_header + 44, 2);
            m_shentsize = Get(m_header + 46, 2);
            m_shnum = Get(m_header + 48, 2);
        }
        return true;
    }

    // Looks through the note segments, then the note sections.
    bool FindVersion(std::string& text) const
    {
        // The smallest entry that holds the fields read below. The file's own entry size is the
        // stride, so longer entries still work.
        const uint64_t phMin = m_is64 ? 56 : 32;
        if (m_phentsize >= phMin)
        {
            for (uint64_t i = 0; i < m_phnum; ++i)
            {
                unsigned char entry[56];
                // An unreadable entry ends this table but not the search: the section headers are
                // still tried.
                if (!ReadAt(m_phoff + i * m_phentsize, entry, phMin))
                    break;
                if (Get(entry, 4) != kProgramNote)
                    continue;
                const uint64_t offset = m_is64 ? Get(entry + 8, 8) : Get(entry + 4, 4);
                const uint64_t size = m_is64 ? Get(entry + 32, 8) : Get(entry + 16, 4);
                const uint64_t align = m_is64 ? Get(entry + 48, 8) : Get(entry + 28, 4);
                if (ScanNotes(offset, size, align, text))
                    return true;
            }
        }
        const uint64_t shMin = m_is64 ? 64 : 40;
        if (m_shentsize >= shMin)
        {
            for (uint64_t i = 0; i < m_shnum; ++i)
            {
                unsigned char entry[64];
                if (!ReadAt(m_shoff + i * m_shentsize, entry, shMin))
                    break;
                if (Get(entry + 4, 4) != kSectionNote)
                    continue;
                const uint64_t offset = m_is64 ? Get(entry + 24, 8) : Get(entry + 16, 4);
                const uint64_t size = m_is64 ? Get(entry + 32, 8) : Get(entry + 20, 4);
                const uint64_t align = m_is64 ? Get(entry + 48, 8) : Get(entry + 32, 4);
                if (ScanNotes(offset, size, align, text))
                    return true;
            }
        }
        return false;
    }

private:
    // Joins bytes in the file's order, whatever the order of the machine. The bytes 01 02 give
    // 0x0201 from a little-endian file and 0x0102 from a big-endian one.
    uint64_t Get(const unsigned char* p, int bytes) const
    {
        uint64_t value = 0;
        for (int i = 0; i < bytes; ++i)
        {
            const int shift = m_bigEndian ? 8 * (bytes - 1 - i) : 8 * i;
            value |= static_cast<uint64_t>(p[i]) << shift;
        }
        return value;
    }

    // Walks the records of one note area: a 12-byte head (name size, descriptor size, type), then
    // the padded name, then the padded descriptor. A malformed record gives up on this area, and
    // FindVersion goes on to the next.
    bool ScanNotes(uint64_t offset, uint64_t size, uint64_t align, std::string& text) const
    {
        if (size == 0 || size > kMaxNoteArea)
            return false;
        std::vector<unsigned char> area(size);
        if (!ReadAt(offset, area.data(), size))
            return false;
        const uint64_t pad = align == 8 ? 8 : 4;
        const auto roundUp = [pad](uint64_t n) { return (n + pad - 1) / pad * pad; };
        uint64_t at = 0;
        // at does not pass size, so the subtraction cannot wrap; a remainder shorter than a record
        // head ends the walk.
        while (size - at >= 12)
        {
            const uint64_t nameSize = Get(&area[at], 4);
            const uint64_t descSize = Get(&area[at + 4], 4);
            const uint64_t type = Get(&area[at + 8], 4);
            const uint64_t nameAt = at + 12;
            if (nameSize > size - nameAt)
                return false;
            // With 4-byte padding, a record at 0 with a 7-byte name has its descriptor at 12 + 8 =
            // 20, and a 7-byte descriptor puts the next record at 28. Padding can run past the
            // area, hence the test of descAt before the subtraction.
            const uint64_t descAt = nameAt + roundUp(nameSize);
            if (descAt > size || descSize > size - descAt)
                return false;
            const char* name = reinterpret_cast<const char*>(&area[nameAt]);
            // The name size may or may not count the closing NUL, so both 8 and 7 are accepted.
            const bool ours = (nameSize == 8 && memcmp(name, "Ostrane", 8) == 0) ||
                              (nameSize == 7 && memcmp(name, "Ostrane", 7) == 0);
            if (ours && type == kNoteTypeVersion)
            {
                text.assign(reinterpret_cast<const char*>(&area[descAt]), descSize);
                return true;
            }
            const uint64_t next = descAt + roundUp(descSize);
            if (next <= at || next > size)
                return false;
            at = next;
        }
        return false;
    }

    int m_fd;
    uint64_t m_size;
    bool m_is64 = false;
    bool m_bigEndian = false;
    unsigned char m_header[64] = {};
    uint64_t m_phoff = 0, m_shoff = 0, m_phentsize = 0, m_phnum = 0, m_shentsize = 0, m_shnum = 0;
};

// Four dot-separated decimals from 0 to 65535, written back without leading zeros.
bool NormaliseVersion(std::string text, std::string& out)
{
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    unsigned parts[4];
    size_t at = 0;
    for (int i = 0; i < 4; ++i)
    {
        if (i > 0)
        {
            if (at >= text.size() || text[at] != '.')
                return false;
            ++at;
        }
        const size_t start = at;
        unsigned long long value = 0;
        // Ten digits at most keep value far from overflow. An eleventh is left unread and makes
        // the next dot or end-of-text check fail.
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 10)
            value = value * 10 + static_cast<unsigned long long>(text[at++] - '0');
        if (at == start || value > 65535)
            return false;
        parts[i] = static_cast<unsigned>(value);
    }
    if (at != text.size())
        return false;
    char buffer[32];
    snprintf(buffer, sizeof(buffer), "%u.%u.%u.%u", parts[0], parts[1], parts[2], parts[3]);
    out = buffer;
    return true;
}

} // namespace

bool ReadElfVersionNote(const std::string& path, std::string& text)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool found = false;
    // A regular file is required because st_size then serves as the bound for ReadAt.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    {
        ElfFile file(fd, static_cast<uint64_t>(st.st_size));
        found = file.Parse() && file.FindVersion(text);
    }
    close(fd);
    while (found && !text.empty() && text.back() == '\0')
        text.pop_back();
    return found;
}

std::string GetFileVersionText(const std::string& path)
{
    std::string text;
    std::string normalised;
    if (ReadElfVersionNote(path, text) && NormaliseVersion(text, normalised))
        return normalised;
    return kNoVersion;
}
