/*
 * Implements a text value that keeps each string twice, as 16-bit units and as an 8-bit Latin-1
 * copy. The 16-bit form is the master: lengths, searching, cutting and joining go by it, and the
 * 8-bit form may end earlier. Changes build fresh buffers in a SetString overload and hand them to
 * Adopt, which swaps them in, frees the old pair and ends any token walk. A string is either null
 * (no buffers, length 0) or holds text that may be empty; the getters show both as empty text, but
 * several operations keep them apart. GetFirstToken has to start a walk before GetNextToken yields
 * anything.
 */
#include "zelString.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <vector>

#include "zelText16.h"
#include "zelVariant.h"

namespace
{
// Returned for a null string, so that GetWString can hand out a readable, terminated pointer.
const zelwchar kEmptyWide[1] = {0};

// Numbers are formatted in the "C" locale whatever the process locale is, so that a decimal point
// is always '.'. The locale object lives for the whole process.
locale_t CLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Formats into a fresh general-heap buffer; returns its length, or -1 on failure (no buffer).
int FormatNarrow(const char* format, va_list args, char** out)
{
    *out = nullptr;
    if (format == nullptr)
        return -1;
    // uselocale switches the calling thread only, so other threads keep their locale while this
    // one formats. If the "C" locale could not be created, previous stays null, nothing is
    // switched and nothing is restored at the end.
    const locale_t c = CLocale();
    const locale_t previous = c != static_cast<locale_t>(nullptr) ? uselocale(c) : static_cast<locale_t>(nullptr);

    // Measuring uses up a va_list, so the first pass runs on a copy and args stays fresh for the
    // pass that writes.
    va_list counting;
    va_copy(counting, args);
    const int length = std::vsnprintf(nullptr, 0, format, counting);
    va_end(counting);

    int result = -1;
    if (length >= 0)
    {
        char* buffer = static_cast<char*>(std::malloc(static_cast<std::size_t>(length) + 1));
        if (buffer != nullptr)
        {
            result = std::vsnprintf(buffer, static_cast<std::size_t>(length) + 1, format, args);
            if (result >= 0)
                *out = buffer;
            else
                std::free(buffer);
        }
    }
    if (previous != static_cast<locale_t>(nullptr))
        uselocale(previous);
    return result;
}

// Length of a narrow text limited to n bytes.
int NarrowLength(const char* text, int n)
{
    // The bound is tested before the read, so a text of n bytes needs no terminator.
    int i = 0;
    while (i < n && text[i] != '\0')
        ++i;
    return i;
}

int WideLength(const zelwchar* text, int n)
{
    int i = 0;
    while (i < n && text[i] != 0)
        ++i;
    return i;
}
} // namespace

// Adopt frees whatever the pointer members hold, so the constructors that go through SetString
// rely on those members starting out null.
CZelString::CZelString() = default;

CZelString::CZelString(const char* text)
{
    SetString(text);
}

CZelString::CZelString(const char* text, int length)
{
    SetString(text, length);
}

CZelString::CZelString(const zelwchar* text)
{
    SetString(text);
}

CZelString::CZelString(const zelwchar* text, int length)
{
    SetString(text, length);
}

// A null source leaves this string null too, and a token walk under way in the source is not
// carried over.
CZelString::CZelString(const CZelString& other)
{
    if (other.m_pwszString != nullptr)
        SetString(other.m_pwszString, other.m_nLength);
}

CZelString::CZelString(const CZelVariant& variant)
{
    // The variant's type decides how its pointer is read. Any other type gives an empty, non-null
    // string, while a null pointer of a string type gives a null one.
    switch (variant.GetType())
    {
    case ZELVAR_STRING: SetString(static_cast<const char*>(variant.GetPointer())); break;
    case ZELVAR_WSTRING: SetString(static_cast<const zelwchar*>(variant.GetPointer())); break;
    default: SetString(""); break;
    }
}

CZelString::~CZelString()
{
    Clear();
}

CZelString& CZelString::operator=(const CZelString& other)
{
    // Self-assignment keeps the buffers but still ends a token walk, as assignment from another
    // string does through Adopt.
    if (this == &other)
    {
        ClearTokens();
        return *this;
    }
    if (other.m_pwszString == nullptr)
        Clear();
    else
        SetString(other.m_pwszString, other.m_nLength);
    return *this;
}

CZelString& CZelString::operator=(const char* text)
{
    SetString(text);
    return *this;
}

CZelString& CZelString::operator=(const zelwchar* text)
{
    SetString(text);
    return *this;
}

// The cursor points into the token buffer, so both are reset together; a null cursor is how
// GetNextToken knows that no walk is under way.
void CZelString::ClearTokens()
{
    std::free(m_pTokenBuffer);
    m_pTokenBuffer = nullptr;
    m_pTokenCursor = nullptr;
}

void CZelString::Clear()
{
    Adopt(nullptr, nullptr, 0);
}

// Takes ownership of two malloc buffers, either of which may be null after a failed allocation.
// The length follows the 16-bit buffer and is 0 without one, so an index that passes a check
// against m_nLength cannot meet a null m_pwszString.
void CZelString::Adopt(char* narrow, zelwchar* wide, int length)
{
    char* oldNarrow = m_pszString;
    zelwchar* oldWide = m_pwszString;
    ClearTokens();
    m_pszString = narrow;
    m_pwszString = wide;
    m_nLength = wide != nullptr ? length : 0;
    std::free(oldNarrow);
    std::free(oldWide);
}

// The length is an upper bound: a NUL inside ends the text earlier, so the five bytes "ab\0cd"
// give length 2. A zero or negative length gives an empty string, null text a null one.
void CZelString::SetString(const char* text, int length)
{
    if (text == nullptr)
    {
        Clear();
        return;
    }
    const int n = length > 0 ? NarrowLength(text, length) : 0;
    char* narrow = static_cast<char*>(std::malloc(static_cast<std::size_t>(n) + 1));
    zelwchar* wide = static_cast<zelwchar*>(std::malloc((static_cast<std::size_t>(n) + 1) * sizeof(zelwchar)));
    if (narrow != nullptr)
    {
        std::memcpy(narrow, text, static_cast<std::size_t>(n));
        narrow[n] = '\0';
    }
    if (wide != nullptr)
    {
        // n stops short of any NUL, so exactly n units are written; the converter then has no room
        // left for a terminator, which the next line adds.
        gmbstowcs16(wide, text, static_cast<std::size_t>(n));
        wide[n] = 0;
    }
    Adopt(narrow, wide, n);
}

void CZelString::SetString(const char* text)
{
    if (text == nullptr)
    {
        Clear();
        return;
    }
    const std::size_t n = std::strlen(text);
    // Lengths are passed as int, so a longer text is cut at INT32_MAX.
    SetString(text, n > static_cast<std::size_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(n));
}

// text may point into this string's own buffer, as it does when the trim methods call here: both
// copies are complete before Adopt frees the old buffers.
void CZelString::SetString(const zelwchar* text, int length)
{
    if (text == nullptr)
    {
        Clear();
        return;
    }
    const int n = length > 0 ? WideLength(text, length) : 0;
    zelwchar* wide = static_cast<zelwchar*>(std::malloc((static_cast<std::size_t>(n) + 1) * sizeof(zelwchar)));
    char* narrow = static_cast<char*>(std::malloc(static_cast<std::size_t>(n) + 1));
    if (wide != nullptr)
    {
        std::memcpy(wide, text, static_cast<std::size_t>(n) * sizeof(zelwchar));
        wide[n] = 0;
    }
    if (narrow != nullptr)
    {
        // A unit without an 8-bit form ends the 8-bit copy there.
        int i = 0;
        // Units 'a', 'b', 0x0416, 'c' give the 8-bit copy "ab", while the length stays 4.
        for (; i < n && text[i] <= 0xFF; ++i)
            narrow[i] = static_cast<char>(static_cast<unsigned char>(text[i]));
        narrow[i] = '\0';
    }
    Adopt(narrow, wide, n);
}

void CZelString::SetString(const zelwchar* text)
{
    if (text == nullptr)
    {
        Clear();
        return;
    }
    const std::size_t n = gwcslen16(text);
    SetString(text, n > static_cast<std::size_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(n));
}

// The result can be shorter than GetLength says, so take its length from the text itself. The
// pointer is good only until the string is next changed or destroyed.
const char* CZelString::GetString() const
{
    return m_pszString != nullptr ? m_pszString : "";
}

const zelwchar* CZelString::GetWString() const
{
    return m_pwszString != nullptr ? m_pwszString : kEmptyWide;
}

int CZelString::GetLength() const
{
    return m_nLength;
}

char CZelString::GetChar(int i) const
{
    if (i < 0 || i >= m_nLength || m_pszString == nullptr)
        return '\0';
    // The 8-bit copy may end early at a unit without an 8-bit form.
    const zelwchar unit = m_pwszString[i];
    return unit <= 0xFF ? static_cast<char>(static_cast<unsigned char>(unit)) : '\0';
}

zelwchar CZelString::GetWChar(int i) const
{
    // This also covers a null string, whose length is 0.
    if (i < 0 || i >= m_nLength)
        return 0;
    return m_pwszString[i];
}

// The buffer needs room for GetLength() + 1 units. A null string leaves it untouched, whereas the
// char overload writes an empty text.
void CZelString::CopyTo(zelwchar* buffer) const
{
    if (buffer == nullptr || m_pwszString == nullptr)
        return;
    std::memcpy(buffer, m_pwszString, (static_cast<std::size_t>(m_nLength) + 1) * sizeof(zelwchar));
}

void CZelString::CopyTo(char* buffer) const
{
    if (buffer == nullptr)
        return;
    const char* narrow = GetString();
    std::memcpy(buffer, narrow, std::strlen(narrow) + 1);
}

// The search starts at start, but the result counts from the beginning of the string: "bc" in
// "abcabc" from 2 gives 4. start may equal the length, where only an empty sub matches; an empty
// sub is found at start itself.
int CZelString::Find(const CZelString& sub, int start) const
{
    if (m_pwszString == nullptr || start < 0 || start > m_nLength)
        return -1;
    const zelwchar* hit = gwcsstr16(m_pwszString + start, sub.GetWString());
    return hit != nullptr ? static_cast<int>(hit - m_pwszString) : -1;
}

int CZelString::ReverseFind(const CZelString& sub) const
{
    if (m_pwszString == nullptr)
        return -1;
    const int n = sub.GetLength();
    const zelwchar* s = sub.GetWString();
    // Tries positions from the last that fits down to 0. A sub longer than the text makes the
    // first pos negative and gives -1; an empty sub matches at once and gives the length.
    for (int pos = m_nLength - n; pos >= 0; --pos)
        if (std::memcmp(m_pwszString + pos, s, static_cast<std::size_t>(n) * sizeof(zelwchar)) == 0)
            return pos;
    return -1;
}

namespace
{
int CompareNarrowForms(const CZelString& a, const CZelString& b, bool foldCase)
{
    const int a_length = a.GetLength();
    const int b_length = b.GetLength();
    // One more than the shorter length, so the terminator takes part and a text that is a prefix
    // of the other still differs from it.
    const int count = (a_length < b_length ? a_length : b_length) + 1;
    const zelwchar* aw = a.GetWString();
    const zelwchar* bw = b.GetWString();
    for (int i = 0; i < count; ++i)
    {
        // -2 means not comparable. It is returned only if no earlier position differs, and even
        // two identical texts give it when they hold such a unit.
        if (aw[i] > 0xFF || bw[i] > 0xFF)
            return -2;
        // Bytes from 0x80 up compare as negative, so they sort before ASCII.
        signed char ca = static_cast<signed char>(static_cast<unsigned char>(aw[i]));
        signed char cb = static_cast<signed char>(static_cast<unsigned char>(bw[i]));
        if (foldCase)
        {
            if (ca >= 'a' && ca <= 'z')
                ca = static_cast<signed char>(ca - 'a' + 'A');
            if (cb >= 'a' && cb <= 'z')
                cb = static_cast<signed char>(cb - 'a' + 'A');
        }
        // Since the terminator counts as 0, "a" sorts before "ab" but after "a" followed by byte
        // 0xE9, which compares as -23.
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return 0;
}
} // namespace

// Besides -1, 0 and 1 this can return -2, so a test for < 0 also catches texts that cannot be
// compared. The order differs from operator<, which ranks units as unsigned 16-bit values.
int CZelString::Compare(const CZelString& other) const
{
    return CompareNarrowForms(*this, other, false);
}

int CZelString::CompareNoCase(const CZelString& other) const
{
    return CompareNarrowForms(*this, other, true);
}

// Out-of-range arguments give an empty, non-null string. The count is cut to what is left: Mid(2,
// 10) of "hello" has 3 units available and gives "llo".
CZelString CZelString::Mid(int start, int count) const
{
    CZelString result;
    if (start < 0 || count <= 0 || start >= m_nLength)
    {
        result.SetString("");
        return result;
    }
    const int available = m_nLength - start;
    // Comparing count with the rest avoids computing start + count, which could overflow for a
    // large count.
    result.SetString(m_pwszString + start, count < available ? count : available);
    return result;
}

CZelString CZelString::Left(int count) const
{
    return Mid(0, count);
}

CZelString CZelString::Right(int count) const
{
    // Returning a copy of the whole keeps a null string null, whereas Left gives an empty one.
    if (count >= m_nLength)
        return *this;
    if (count <= 0)
        return CZelString("");
    return Mid(m_nLength - count, count);
}

// Scans once from left to right; matches do not overlap and inserted text is not searched again,
// so replacing "aa" by "b" in "aaa" gives "ba". An empty find changes nothing.
void CZelString::Replace(const CZelString& find, const CZelString& with)
{
    const int findLength = find.GetLength();
    if (m_pwszString == nullptr || findLength == 0)
        return;
    const zelwchar* f = find.GetWString();
    const zelwchar* w = with.GetWString();
    const int withLength = with.GetLength();

    // The result is built apart, so find or with may be this very string: their pointers stay
    // valid until SetString at the end.
    std::vector<zelwchar> out;
    out.reserve(static_cast<std::size_t>(m_nLength) + 1);
    bool replaced = false;
    int i = 0;
    while (i < m_nLength)
    {
        if (i + findLength <= m_nLength &&
            std::memcmp(m_pwszString + i, f, static_cast<std::size_t>(findLength) * sizeof(zelwchar)) == 0)
        {
            out.insert(out.end(), w, w + withLength);
            i += findLength;
            replaced = true;
        }
        else
        {
            out.push_back(m_pwszString[i++]);
        }
    }
    // Without a match the buffers stay as they are, and so does a token walk under way.
    if (!replaced)
        return;
    out.push_back(0);
    SetString(out.data(), static_cast<int>(out.size() - 1));
}

void CZelString::TrimLeft(char c)
{
    if (c == '\0' || m_pwszString == nullptr)
        return;
    // Going through unsigned char keeps bytes from 0x80 up in the range of Latin-1 units; a signed
    // char 0xE9 would otherwise widen to 0xFFE9 and match nothing.
    const zelwchar unit = static_cast<zelwchar>(static_cast<unsigned char>(c));
    int i = 0;
    while (i < m_nLength && m_pwszString[i] == unit)
        ++i;
    if (i > 0)
        SetString(m_pwszString + i, m_nLength - i);
}

void CZelString::TrimRight(char c)
{
    if (c == '\0' || m_pwszString == nullptr)
        return;
    const zelwchar unit = static_cast<zelwchar>(static_cast<unsigned char>(c));
    int n = m_nLength;
    while (n > 0 && m_pwszString[n - 1] == unit)
        --n;
    // Rebuilds only if something was trimmed, so an unchanged string keeps its pointers and token
    // walk. A text made up of c alone becomes empty, not null.
    if (n < m_nLength)
        SetString(m_pwszString, n);
}

CZelString& CZelString::operator+=(const CZelString& other)
{
    const int otherLength = other.GetLength();
    if (otherLength == 0)
    {
        // Appending an empty text turns a null string into an empty one; appending a null string
        // leaves it null.
        if (m_pwszString == nullptr && other.m_pwszString != nullptr)
            SetString("");
        return *this;
    }
    // The vector starts zeroed, which supplies the terminator. Joining in a separate buffer also
    // lets a string be appended to itself.
    std::vector<zelwchar> joined(static_cast<std::size_t>(m_nLength) + static_cast<std::size_t>(otherLength) + 1);
    if (m_nLength > 0)
        std::memcpy(joined.data(), m_pwszString, static_cast<std::size_t>(m_nLength) * sizeof(zelwchar));
    std::memcpy(joined.data() + m_nLength, other.GetWString(),
                static_cast<std::size_t>(otherLength) * sizeof(zelwchar));
    SetString(joined.data(), static_cast<int>(joined.size() - 1));
    return *this;
}

CZelString& CZelString::operator+=(char c)
{
    // A NUL character ends the text, so appending it changes nothing.
    const char text[2] = {c, '\0'};
    return *this += CZelString(text);
}

void CZelString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CZelString::FormatV(const char* format, va_list args)
{
    char* buffer = nullptr;
    const int length = FormatNarrow(format, args, &buffer);
    // A failure and an empty result both leave the string null here, unlike the 16-bit overload,
    // which leaves it empty.
    if (length <= 0)
        Clear();
    else
        SetString(buffer, length);
    std::free(buffer);
}

void CZelString::Format(const zelwchar* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

// Runs gvswprintf16 twice, first to measure and then to write. That formatter knows only a few
// conversions, and its %s takes 8-bit text although the format is 16-bit.
void CZelString::FormatV(const zelwchar* format, va_list args)
{
    if (format == nullptr)
    {
        SetString("");
        return;
    }
    va_list counting;
    va_copy(counting, args);
    const int length = gvswprintf16(nullptr, 0, format, counting);
    va_end(counting);
    if (length <= 0)
    {
        SetString("");
        return;
    }
    std::vector<zelwchar> buffer(static_cast<std::size_t>(length) + 1);
    const int written = gvswprintf16(buffer.data(), buffer.size(), format, args);
    if (written <= 0)
        SetString("");
    else
        SetString(buffer.data(), written);
}

bool CZelString::IsToken(zelwchar unit, const zelwchar* delimiters)
{
    if (delimiters == nullptr)
        return false;
    for (; *delimiters != 0; ++delimiters)
        if (*delimiters == unit)
            return true;
    return false;
}

// Starts a walk over a private copy of the text and skips leading delimiters. With "," as
// delimiter, ",,a,b" gives "a", then "b" from GetNextToken, then 0.
int CZelString::GetFirstToken(CZelString& token, const CZelString& delimiters)
{
    ClearTokens();
    if (m_pwszString == nullptr)
        return 0;
    const std::size_t bytes = (static_cast<std::size_t>(m_nLength) + 1) * sizeof(zelwchar);
    m_pTokenBuffer = static_cast<zelwchar*>(std::malloc(bytes));
    if (m_pTokenBuffer == nullptr)
        return 0;
    std::memcpy(m_pTokenBuffer, m_pwszString, bytes);
    m_pTokenCursor = m_pTokenBuffer;
    const zelwchar* d = delimiters.GetWString();
    while (*m_pTokenCursor != 0 && IsToken(*m_pTokenCursor, d))
        ++m_pTokenCursor;
    return GetNextToken(token, delimiters);
}

int CZelString::GetNextToken(CZelString& token, const CZelString& delimiters)
{
    if (m_pTokenCursor == nullptr)
        return 0;
    const zelwchar* d = delimiters.GetWString();
    zelwchar* start = m_pTokenCursor;
    zelwchar* p = start;
    while (*p != 0 && !IsToken(*p, d))
        ++p;
    // Only the end of the text stops the walk. If the delimiters change between calls, the cursor
    // may stand on a new one: "a,;b" read with "," and then ";" gives "a", then an empty token
    // with result 1.
    if (p == start && *p == 0)
        return 0;
    // Built apart first: token may be this very string, whose assignment drops the buffer.
    CZelString found(start, static_cast<int>(p - start));
    while (*p != 0 && IsToken(*p, d))
        ++p;
    // The cursor must move before token is assigned. If token is this string, the assignment frees
    // the buffer and nulls the cursor; storing p afterwards would leave it pointing into freed
    // memory.
    m_pTokenCursor = p;
    token = found;
    return 1;
}

// Null and empty strings compare equal, since GetWString gives an empty text for both.
bool operator==(const CZelString& a, const CZelString& b)
{
    return gwcscmp16(a.GetWString(), b.GetWString()) == 0;
}

bool operator!=(const CZelString& a, const CZelString& b)
{
    return !(a == b);
}

bool operator<(const CZelString& a, const CZelString& b)
{
    return gwcscmp16(a.GetWString(), b.GetWString()) < 0;
}

bool operator>(const CZelString& a, const CZelString& b)
{
    return gwcscmp16(a.GetWString(), b.GetWString()) > 0;
}

bool operator==(const CZelString& a, const char* b)
{
    return a == CZelString(b);
}

bool operator!=(const CZelString& a, const char* b)
{
    return !(a == CZelString(b));
}

bool operator==(const CZelString& a, const zelwchar* b)
{
    // Compares in place without building a temporary string; a null b counts as empty text.
    return gwcscmp16(a.GetWString(), b != nullptr ? b : kEmptyWide) == 0;
}

bool operator!=(const CZelString& a, const zelwchar* b)
{
    return !(a == b);
}

CZelString operator+(const CZelString& a, const CZelString& b)
{
    CZelString result(a);
    result += b;
    return result;
}

CZelString FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    CZelString result;
    result.FormatV(format, args);
    va_end(args);
    // FormatV leaves a null string on failure or empty output; this turns it into an empty one.
    if (result.GetLength() == 0)
        result.SetString("");
    return result;
}
