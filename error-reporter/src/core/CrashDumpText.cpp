/*
 * Reads, edits and converts the crash dump, a tagged text that is searched by plain string
 * matching and not by an XML parser. FindDumpValue cuts out raw values; UnescapeXml and
 * ParseDumpNumber decode them for the on-screen summary and for the comma-separated report text.
 * WriteUserNotes goes the other way: it cuts the user's text, escapes it, inserts it and swaps the
 * whole file. A missing tag is no error here: it gives an empty text, a zero or a skipped step.
 */
#include "CrashDumpText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>

namespace errrp
{

namespace
{

// Expects a code that ParseReference has accepted. 0xE9 takes the two-byte branch: 0xC0 | 3 gives
// C3 and 0x80 | 0x29 gives A9.
void AppendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80)
        out += static_cast<char>(code);
    else if (code < 0x800)
    {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else if (code < 0x10000)
    {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The numeric reference "#123" or "#x7b" (without & and ;); false when it is not one.
bool ParseReference(const std::string& name, uint32_t& code)
{
    if (name.size() < 2 || name[0] != '#')
        return false;
    bool hex = name[1] == 'x' || name[1] == 'X';
    size_t start = hex ? 2 : 1;
    // Eight digits at most keep the value within 32 bits even in hex, so the loop needs no
    // overflow test.
    if (start >= name.size() || name.size() - start > 8)
        return false;
    uint32_t value = 0;
    for (size_t i = start; i < name.size(); ++i)
    {
        char c = name[i];
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else
            return false;
        value = value * (hex ? 16 : 10) + digit;
    }
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return false;
    code = value;
    return true;
}

std::string TextValue(const std::string& dump, const std::string& tag)
{
    std::string value;
    FindDumpValue(dump, tag, value);
    // Unescaping comes first, so quotes and line breaks written as entities are blanked too;
    // either would break the quoted field or the line layout of the report.
    std::string text = UnescapeXml(value);
    for (char& c : text)
        if (c == '"' || c == '\r' || c == '\n')
            c = ' ';
    return "\"" + text + "\"";
}

std::string NumberValue(const std::string& dump, const std::string& tag)
{
    std::string value;
    // The result of the search is ignored: a missing tag leaves value empty, which parses to 0 and
    // keeps the later fields in position.
    FindDumpValue(dump, tag, value);
    return std::to_string(ParseDumpNumber(value));
}

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size())
    {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool ReadDumpFile(const std::string& path, std::string& text)
{
    text.clear();
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char buffer[8192];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, got);
    // fread returns 0 both at the end and on an error; only ferror tells them apart.
    bool ok = !ferror(file);
    fclose(file);
    return ok;
}

bool FindDumpValue(const std::string& dump, const std::string& tag, std::string& value)
{
    value.clear();
    // The closing bracket is part of the search, so dependency1 does not match dependency10. The
    // value runs to the next opening bracket, or to the end of a dump that stops short.
    std::string open = "<" + tag + ">";
    size_t at = dump.find(open);
    if (at == std::string::npos)
        return false;
    size_t start = at + open.size();
    size_t end = dump.find('<', start);
    value = dump.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return true;
}

std::string EscapeXml(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string UnescapeXml(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        size_t end = text[i] == '&' ? text.find(';', i + 1) : std::string::npos;
        // A semicolon far away belongs to other text, so the ampersand is kept as it stands. The
        // longest accepted form, #x and eight digits, puts the semicolon 11 places on.
        if (end == std::string::npos || end - i > 12)
        {
            out += text[i];
            continue;
        }
        std::string name = text.substr(i + 1, end - i - 1);
        uint32_t code;
        if (name == "amp")
            out += '&';
        else if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "quot")
            out += '"';
        else if (name == "apos")
            out += '\'';
        else if (ParseReference(name, code))
            AppendUtf8(out, code);
        else
        {
            out += text[i];
            continue;
        }
        // Moves to the semicolon, and the loop steps past it. Decoded text is not scanned again,
        // so an escaped ampersand cannot start a second entity.
        i = end;
    }
    return out;
}

// Reads leading digits after blanks and an optional minus; text without digits gives 0, and too
// large a number stays at UINT64_MAX. A minus wraps the value to 32 bits: -4194304 becomes
// 4290772992, which is 0xFFC00000.
uint64_t ParseDumpNumber(const std::string& value)
{
    size_t i = 0;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t'))
        ++i;
    bool negative = i < value.size() && value[i] == '-';
    if (negative)
        ++i;
    uint64_t magnitude = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
    {
        uint64_t digit = static_cast<uint64_t>(value[i] - '0');
        magnitude = magnitude > (UINT64_MAX - digit) / 10 ? UINT64_MAX : magnitude * 10 + digit;
    }
    // The crash handler writes module bases as signed 32-bit numbers.
    if (negative)
        return static_cast<uint32_t>(0u - static_cast<uint32_t>(magnitude));
    return magnitude;
}

std::string BuildSummary(const std::string& dumpPath)
{
    std::string dump;
    if (!ReadDumpFile(dumpPath, dump))
        return {};
    struct Line
    {
        const char* tag;
        const char* label;
        bool number;
    };
    static const Line kLines[] = {
        {"module", "Module: ", false},
        {"version", "Version: ", false},
        {"exception", "Exception Address: ", true},
        {"codeaddress", "Code Address: ", true},
        {"accesstype", "Access Type: ", false},
        {"memaddress", "Memory Address: ", true},
    };
    std::string summary;
    for (const Line& line : kLines)
    {
        std::string value;
        if (!FindDumpValue(dump, line.tag, value))
            continue;
        summary += line.label;
        if (line.number)
        {
            char digits[32];
            // Pads to eight hex digits but does not cut longer values: 4198400 gives 0x00401000.
            snprintf(digits, sizeof(digits), "0x%08" PRIx64, ParseDumpNumber(value));
            summary += digits;
        }
        else
            summary += UnescapeXml(value);
        summary += "\r\n";
    }
    return summary;
}

// Cuts just before the first byte of the first character over the limit, so no sequence is split.
// A letter of one byte followed by two of two bytes, cut at 2, leaves 3 bytes.
std::string CutCharacters(const std::string& text, size_t count)
{
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // A character starts at every byte that is not a UTF-8 continuation byte.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
        {
            if (characters == count)
                return text.substr(0, i);
            ++characters;
        }
    }
    return text;
}

bool WriteUserNotes(const std::string& dumpPath, const std::string& notes, const std::string& email)
{
    std::string dump;
    if (!ReadDumpFile(dumpPath, dump))
        return false;
    // The dump must be writable where it is; the new text then replaces it in one rename, so
    // a failed write never leaves a cut dump behind.
    int probe = open(dumpPath.c_str(), O_WRONLY | O_CLOEXEC);
    // A rename needs write permission only on the directory, so without this test a read-only dump
    // would be replaced.
    if (probe < 0)
        return false;
    close(probe);

    size_t at = dump.find("<usernotes>");
    // The offset 11 is the length of the opening tag. Cutting before escaping keeps an entity from
    // being cut in half.
    if (at != std::string::npos)
        dump.insert(at + 11, EscapeXml(CutCharacters(notes, kMaxNotesCharacters)));
    // Escaped notes contain no opening bracket, so this search cannot stop at a tag the user
    // typed.
    at = dump.find("<email>");
    if (at != std::string::npos)
        dump.insert(at + 7, EscapeXml(CutCharacters(email, kMaxEmailCharacters)));

    std::string temporary = dumpPath + ".new";
    // A leftover from an earlier run would make O_EXCL fail. The name lies beside the dump, so the
    // rename stays in one directory.
    unlink(temporary.c_str());
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool written = WriteAll(fd, dump) && fsync(fd) == 0;
    // close stands first in the expression so that the descriptor is closed even after a failed
    // write.
    written = close(fd) == 0 && written;
    if (!written || rename(temporary.c_str(), dumpPath.c_str()) != 0)
    {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

// Builds three parts by position: a line of six crash values, 16 registers and the e-mail address;
// a line of 16 stack values; then pairs of base address and dependency text. The order is the
// format, so a field is still written when its tag is missing.
std::string BuildStoreReportText(const std::string& dump)
{
    static const char* const kRegisters[16] = {"eax", "ebx", "ecx", "edx", "cs",    "ss",  "ds", "es",
                                               "eip", "esp", "esi", "edi", "eflgs", "ebp", "fs", "gs"};
    std::string text = TextValue(dump, "module") + "," + TextValue(dump, "version") + "," +
                       NumberValue(dump, "exception") + "," + NumberValue(dump, "codeaddress") + "," +
                       TextValue(dump, "accesstype") + "," + NumberValue(dump, "memaddress");
    for (const char* name : kRegisters)
        text += "," + NumberValue(dump, name);
    text += "," + TextValue(dump, "email") + "\r\n";
    for (int i = 1; i <= 16; ++i)
        text += (i > 1 ? "," : "") + NumberValue(dump, "stack" + std::to_string(i));
    text += "\r\n";
    // Numbering starts at 1 and the first missing number ends the list, whatever follows.
    for (int n = 1;; ++n)
    {
        std::string name;
        if (!FindDumpValue(dump, "dependency" + std::to_string(n), name))
            break;
        text += (n > 1 ? "," : "") + NumberValue(dump, "dependencybaseaddr" + std::to_string(n)) + "," +
                TextValue(dump, "dependency" + std::to_string(n));
    }
    return text;
}

} // namespace errrp
