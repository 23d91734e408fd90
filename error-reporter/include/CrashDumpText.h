// Reading and completing the crash dump "vrtdmp.tmp": the XML text the crash handler writes,
// with every value XML-escaped (& < > "). A field's value runs from the end of its opening tag
// to the next "<"; numbers are unsigned decimal (module bases may be written signed).
#pragma once

#include <cstdint>
#include <string>

namespace errrp
{

// The user's notes and e-mail address are cut to these many characters.
constexpr size_t kMaxNotesCharacters = 1998;
constexpr size_t kMaxEmailCharacters = 253;
// Dumps above this size are not sent.
constexpr size_t kMaxDumpBytes = 32768;

// The whole file; false when it cannot be opened or read.
bool ReadDumpFile(const std::string& path, std::string& text);

// The raw (still escaped) value after the first "<tag>"; false when the tag is absent.
bool FindDumpValue(const std::string& dump, const std::string& tag, std::string& value);

// & < > " as &amp; &lt; &gt; &quot;.
std::string EscapeXml(const std::string& text);
// The five named entities and numeric references (as UTF-8); anything else stays as it is.
std::string UnescapeXml(const std::string& text);
// A dump number: unsigned decimal, or a negative decimal taken as its unsigned 32-bit value;
// 0 when there are no digits.
uint64_t ParseDumpNumber(const std::string& value);

// The details text: one line ending "\r\n" per field present, in the order module, version,
// exception, code address, access type, memory address; numbers as "0x%08llx". An unreadable
// dump gives an empty text.
std::string BuildSummary(const std::string& dumpPath);

// Inserts the notes right after the first "<usernotes>" and the e-mail address right after
// the first "<email>", each escaped and cut to its limit (UTF-8 characters). The file is
// replaced in one step, so a dump that cannot be read or rewritten stays as it was (false).
bool WriteUserNotes(const std::string& dumpPath, const std::string& notes, const std::string& email);

// The report text the error-report store accepts, built from a dump:
// line 1 "module","version",exception,codeaddress,"accesstype",memaddress, the 16 registers
// in the store's order and "e-mail"; line 2 the 16 stack addresses; then base,"name" of each
// module, all comma-separated. Text values are unescaped, with double quotes, CR and LF as
// spaces. The user's notes have no place in it.
std::string BuildStoreReportText(const std::string& dump);

// Cuts UTF-8 text after count characters (never inside a character).
std::string CutCharacters(const std::string& text, size_t count);

} // namespace errrp
