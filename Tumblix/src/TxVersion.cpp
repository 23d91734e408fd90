// The program's version text: the build writes "a.b.c.d" into every program as an ELF note
// (name "Ostrane", type 1). It is read from the running program's own loaded note segments.
#include <cstring>
#include <elf.h>
#include <link.h>
#include <string>

#include "CZelStub.h"

namespace
{
constexpr char kNoteName[] = "Ostrane";
constexpr ElfW(Word) kVersionNoteType = 1;
// A version text longer than this is not one of ours.
constexpr size_t kMaxVersionLength = 64;

size_t Align4(size_t n)
{
    return (n + 3) & ~static_cast<size_t>(3);
}

// The version text in one note segment, or empty.
std::string FindVersionNote(const unsigned char* notes, size_t size)
{
    size_t offset = 0;
    while (size - offset >= sizeof(ElfW(Nhdr)))
    {
        ElfW(Nhdr) header;
        std::memcpy(&header, notes + offset, sizeof(header));
        const size_t nameStart = offset + sizeof(header);
        const size_t descStart = nameStart + Align4(header.n_namesz);
        const size_t next = descStart + Align4(header.n_descsz);
        if (header.n_namesz > size || header.n_descsz > size || next > size || next <= offset)
            return std::string();
        if (header.n_type == kVersionNoteType && header.n_namesz == sizeof(kNoteName) &&
            std::memcmp(notes + nameStart, kNoteName, sizeof(kNoteName)) == 0)
        {
            const char* text = reinterpret_cast<const char*>(notes + descStart);
            const size_t length = strnlen(text, header.n_descsz);
            return length <= kMaxVersionLength ? std::string(text, length) : std::string();
        }
        offset = next;
    }
    return std::string();
}

// dl_iterate_phdr visits the program itself first.
int ReadProgramNote(dl_phdr_info* info, size_t /*size*/, void* data)
{
    auto* version = static_cast<std::string*>(data);
    for (ElfW(Half) i = 0; i < info->dlpi_phnum && version->empty(); ++i)
    {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_NOTE)
            continue;
        const auto* notes = reinterpret_cast<const unsigned char*>(info->dlpi_addr + segment.p_vaddr);
        *version = FindVersionNote(notes, segment.p_memsz);
    }
    return 1; // only the program
}
} // namespace

CZelString CZelStub::GetExeFileVersionString()
{
    // Kept until the process ends; a failed read is tried again next time.
    static std::string cached;
    if (cached.empty())
    {
        std::string version;
        dl_iterate_phdr(ReadProgramNote, &version);
        if (version.empty())
            return CZelString("<n/a>");
        cached = version;
    }
    return CZelString(cached.c_str());
}
