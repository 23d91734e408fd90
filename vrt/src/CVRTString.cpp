/*
 * Holds text as 16-bit units in one heap block, with an 8-bit copy made on demand. The setters,
 * Format, += and Replace build a complete new block first and then pass it to Adopt, which frees
 * the old block and drops the 8-bit copy; a source that lies inside the string itself can
 * therefore still be read while the new text is made. A null block stands for a string without
 * text and has length 0. 8-bit input is widened byte by byte as Latin-1, and units above 0xFF have
 * no 8-bit form.
 */
#include "CVRTString.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "vrtText16.h"

namespace
{

char16_t* NewText(int length)
{
    char16_t* text = new char16_t[static_cast<size_t>(length) + 1];
    text[length] = 0;
    return text;
}

// Stops at the first zero even when count is larger: 'a', 'b', 0, 'c' with count 4 gives 2.
int BoundedLength8(const char* text, int count)
{
    int n = 0;
    while (n < count && text[n])
        ++n;
    return n;
}

int BoundedLength16(const char16_t* text, int count)
{
    int n = 0;
    while (n < count && text[n])
        ++n;
    return n;
}

// The Latin-1 byte of a unit, or -1 when it has none.
int Narrow(char16_t unit)
{
    return unit <= 0xFF ? unit : -1;
}

int UpperByte(char16_t unit)
{
    int b = Narrow(unit);
    if (b >= 'a' && b <= 'z')
        b -= 'a' - 'A';
    return b;
}

} // namespace

CVRTString::CVRTString(const char* text)
{
    SetString(text);
}
CVRTString::CVRTString(const char* text, int count)
{
    SetString(text, count);
}
CVRTString::CVRTString(const char16_t* text)
{
    SetString(text);
}
CVRTString::CVRTString(const char16_t* text, int count)
{
    SetString(text, count);
}
CVRTString::CVRTString(const CVRTString& other)
{
    SetString(other.m_text, other.m_length);
}

// The source is left without a block, so its destructor frees nothing that moved here.
CVRTString::CVRTString(CVRTString&& other) noexcept
    : m_text(other.m_text), m_length(other.m_length), m_narrow(other.m_narrow)
{
    other.m_text = nullptr;
    other.m_length = 0;
    other.m_narrow = nullptr;
}

CVRTString::~CVRTString()
{
    delete[] m_text;
    delete[] m_narrow;
}

// Takes ownership of text, which must come from new[] and have a zero after its length units.
// Pointers into the old block or the old 8-bit copy are dead afterwards.
void CVRTString::Adopt(char16_t* text, int length)
{
    delete[] m_text;
    m_text = text;
    m_length = text ? length : 0;
    DropNarrow();
}

void CVRTString::DropNarrow() const
{
    delete[] m_narrow;
    m_narrow = nullptr;
}

void CVRTString::SetString(const char* text)
{
    SetString(text, text ? static_cast<int>(strlen(text)) : 0);
}

void CVRTString::SetString(const char* text, int count)
{
    if (!text)
    {
        Clear();
        return;
    }
    // A negative count is taken as 0 and gives an allocated empty text, unlike a null pointer,
    // which leaves no block at all.
    int length = BoundedLength8(text, count < 0 ? 0 : count);
    char16_t* block = NewText(length);
    // Going through unsigned char prevents sign extension: byte 0xE9 becomes unit 0x00E9 and not
    // 0xFFE9.
    for (int i = 0; i < length; ++i)
        block[i] = static_cast<unsigned char>(text[i]);
    Adopt(block, length);
}

void CVRTString::SetString(const char16_t* text)
{
    SetString(text, wcslen16(text));
}

void CVRTString::SetString(const char16_t* text, int count)
{
    if (!text)
    {
        Clear();
        return;
    }
    int length = BoundedLength16(text, count < 0 ? 0 : count);
    char16_t* block = NewText(length);
    memcpy(block, text, static_cast<size_t>(length) * sizeof(char16_t));
    Adopt(block, length);
}

void CVRTString::Clear()
{
    Adopt(nullptr, 0);
}

CVRTString& CVRTString::operator=(const char* text)
{
    SetString(text);
    return *this;
}

CVRTString& CVRTString::operator=(const char16_t* text)
{
    // Assigning a string's own block to itself must copy before freeing.
    if (text == m_text)
        return *this;
    SetString(text);
    return *this;
}

CVRTString& CVRTString::operator=(const CVRTString& other)
{
    if (this != &other)
        SetString(other.m_text, other.m_length);
    return *this;
}

CVRTString& CVRTString::operator=(CVRTString&& other) noexcept
{
    if (this != &other)
    {
        Adopt(other.m_text, other.m_length);
        // Adopt has already freed this string's own 8-bit copy, so overwriting the pointer leaks
        // nothing.
        m_narrow = other.m_narrow;
        other.m_text = nullptr;
        other.m_length = 0;
        other.m_narrow = nullptr;
    }
    return *this;
}

CVRTString& CVRTString::operator+=(const CVRTString& other)
{
    if (!other.m_text)
        return *this;
    int length = m_length + other.m_length;
    // Appending a string to itself works because the old block is read twice before Adopt frees
    // it.
    char16_t* block = NewText(length);
    if (m_length)
        memcpy(block, m_text, static_cast<size_t>(m_length) * sizeof(char16_t));
    memcpy(block + m_length, other.m_text, static_cast<size_t>(other.m_length) * sizeof(char16_t));
    Adopt(block, length);
    return *this;
}

CVRTString& CVRTString::operator+=(char c)
{
    // A zero character appends nothing, since the constructor with a count stops at the first
    // zero.
    char16_t unit[2] = {static_cast<unsigned char>(c), 0};
    return *this += CVRTString(unit, 1);
}

const char16_t* CVRTString::GetString() const
{
    return m_text ? m_text : u"";
}

CVRTString::operator const char*() const
{
    // The copy is kept until Adopt or the destructor drops it, so the returned pointer stays good
    // while the text is unchanged. Conversion ends at the first unit above 0xFF: the units 'a',
    // 0x20AC, 'b' give just "a".
    if (!m_narrow)
    {
        m_narrow = new char[static_cast<size_t>(m_length) + 1];
        int i = 0;
        for (; i < m_length && Narrow(m_text[i]) >= 0; ++i)
            m_narrow[i] = static_cast<char>(m_text[i]);
        m_narrow[i] = 0;
    }
    return m_narrow;
}

// The caller's buffer needs room for the length plus one unit for the closing zero.
void CVRTString::CopyTo(char16_t* buffer) const
{
    if (!buffer)
        return;
    if (m_length)
        memcpy(buffer, m_text, static_cast<size_t>(m_length) * sizeof(char16_t));
    buffer[m_length] = 0;
}

void CVRTString::CopyTo(char* buffer) const
{
    if (!buffer)
        return;
    strcpy(buffer, GetString8());
}

char CVRTString::GetChar(int index) const
{
    if (index < 0 || index >= m_length)
        return 0;
    const char* narrow = GetString8();
    // The 8-bit form may be cut short by a unit without an 8-bit form.
    return index < static_cast<int>(strlen(narrow)) ? narrow[index] : 0;
}

char16_t CVRTString::GetChar16(int index) const
{
    if (index < 0 || index >= m_length)
        return 0;
    return m_text[index];
}

void CVRTString::Format(const char* format, ...)
{
    if (!format)
    {
        Clear();
        return;
    }
    va_list args;
    va_start(args, format);
    va_list count;
    va_copy(count, args);
    // This pass only measures. It uses up its argument list, so it gets the copy and args stays
    // fresh for the pass that writes.
    int length = vsnprintf(nullptr, 0, format, count);
    va_end(count);
    if (length <= 0)
    {
        va_end(args);
        Clear();
        return;
    }
    char* buffer = new char[static_cast<size_t>(length) + 1];
    vsnprintf(buffer, static_cast<size_t>(length) + 1, format, args);
    va_end(args);
    // The bytes are widened like other 8-bit text, so a two-byte UTF-8 sequence in the result
    // becomes two units.
    SetString(buffer, length);
    delete[] buffer;
}

void CVRTString::Format(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list count;
    va_copy(count, args);
    int length = vswprintf16(nullptr, 0, format, count);
    va_end(count);
    if (length <= 0)
    {
        va_end(args);
        Clear();
        return;
    }
    char16_t* block = NewText(length);
    vswprintf16(block, static_cast<size_t>(length) + 1, format, args);
    va_end(args);
    Adopt(block, length);
}

CVRTString CVRTString::Mid(int start, int count) const
{
    if (start < 0 || start > m_length || count <= 0)
        return CVRTString();
    // Written as a difference so that a huge count cannot overflow a sum. With 6 units, start 4
    // and count 10, the count is cut to 2.
    if (count > m_length - start)
        count = m_length - start;
    if (count <= 0)
        return CVRTString();
    return CVRTString(m_text + start, count);
}

CVRTString CVRTString::Left(int count) const
{
    return Mid(0, count);
}

CVRTString CVRTString::Right(int count) const
{
    if (count >= m_length)
        return *this;
    // For 6 units and count 2 this is Mid(4, 2). A count of -1 would start at 7, past the end, and
    // Mid answers that with an empty string.
    return Mid(m_length - count, count);
}

int CVRTString::Find(const CVRTString& part, int start) const
{
    // A start equal to the length is allowed, as it points at the closing zero. The result is
    // counted from the beginning of the text and not from start.
    if (start < 0 || start > m_length)
        return -1;
    const char16_t* found = wcsstr16(GetString() + start, part.GetString());
    return found ? static_cast<int>(found - GetString()) : -1;
}

int CVRTString::ReverseFind(const CVRTString& part) const
{
    int partLength = part.m_length;
    // A part longer than the text makes the first i negative and skips the loop. Looking for "."
    // in "a.b.c" tries 4, then matches at 3.
    for (int i = m_length - partLength; i >= 0; --i)
        if (wcsncmp16(m_text + i, part.GetString(), partLength) == 0)
            return i;
    return -1;
}

int CVRTString::CompareNoCase(const CVRTString& other) const
{
    const char16_t* a = GetString();
    const char16_t* b = other.GetString();
    for (int i = 0;; ++i)
    {
        int ca = UpperByte(a[i]);
        int cb = UpperByte(b[i]);
        // A unit above 0xFF on either side ends the comparison with 0, so a result of 0 does not
        // prove that the texts are identical.
        if (ca < 0 || cb < 0)
            return 0;
        // Bytes compare as signed 8-bit numbers, as stored names were always ordered.
        signed char sa = static_cast<signed char>(ca);
        signed char sb = static_cast<signed char>(cb);
        // Byte 0xE9 counts as -23 and sorts before 'A' at 65. When one text ends first, its zero
        // meets the other's next byte: "ab" against "abc" gives -1.
        if (sa != sb)
            return sa < sb ? -1 : 1;
        if (a[i] == 0 || b[i] == 0)
            return 0;
    }
}

void CVRTString::Replace(const CVRTString& oldText, const CVRTString& newText)
{
    int oldLength = oldText.m_length;
    // An empty old text is turned away because the search below would match it without moving i
    // forward.
    if (!m_text || oldLength == 0)
        return;
    int occurrences = 0;
    for (int i = 0; i + oldLength <= m_length;)
    {
        if (wcsncmp16(m_text + i, oldText.m_text, oldLength) == 0)
        {
            ++occurrences;
            i += oldLength;
        }
        else
            ++i;
    }
    if (occurrences == 0)
        return;
    // Doubling the quotes in a'b'c needs 5 + 2 * (2 - 1) = 7 units. The pass below must find
    // exactly the matches counted above, or the block would have the wrong size.
    int length = m_length + occurrences * (newText.m_length - oldLength);
    char16_t* block = NewText(length);
    int out = 0;
    for (int i = 0; i < m_length;)
    {
        // Inserted text is not searched again, so the new text may contain the old one. Matches do
        // not overlap: "aaa" holds "aa" once.
        if (i + oldLength <= m_length && wcsncmp16(m_text + i, oldText.m_text, oldLength) == 0)
        {
            for (int k = 0; k < newText.m_length; ++k)
                block[out++] = newText.m_text[k];
            i += oldLength;
        }
        else
            block[out++] = m_text[i++];
    }
    Adopt(block, length);
}

void CVRTString::TrimLeft()
{
    int skip = 0;
    while (skip < m_length && m_text[skip] == u' ')
        ++skip;
    if (skip)
        SetString(m_text + skip, m_length - skip);
}

void CVRTString::TrimRight()
{
    int keep = m_length;
    while (keep > 0 && m_text[keep - 1] == u' ')
        --keep;
    // Only the space character is trimmed; tabs stay. A text made of spaces alone ends as an
    // allocated empty text.
    if (keep != m_length)
        SetString(m_text, keep);
}

void CVRTString::MakeZoneFriendly()
{
    if (!m_text)
        return;
    // Quotes are doubled before the outer pair is added, so that pair stays single: a.b'c becomes
    // 'a.b''c'. vrtZoneGetFirstDivision then sees the dot inside quotes and does not split the
    // name there.
    Replace(CVRTString(u"'"), CVRTString(u"''"));
    Replace(CVRTString(u"\""), CVRTString(u"\"\""));
    if (Find(CVRTString(u".")) >= 0)
    {
        CVRTString wrapped(u"'");
        wrapped += *this;
        wrapped += '\'';
        *this = static_cast<CVRTString&&>(wrapped);
    }
}

void CVRTString::URLEncode()
{
    static const char kHex[] = "0123456789abcdef";
    // Text from the first unit above 0xFF onwards is left out, as the 8-bit form ends there. The
    // pointer belongs to this string, so it is read to its end before SetString drops it.
    const char* narrow = GetString8();
    size_t length = strlen(narrow);
    // In the worst case each byte turns into three characters.
    char* encoded = new char[length * 3 + 1];
    size_t out = 0;
    for (size_t i = 0; i < length; ++i)
    {
        unsigned char c = static_cast<unsigned char>(narrow[i]);
        // The test for zero is needed with strchr, which also finds a string's closing zero.
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     (c != 0 && strchr("$-_.+!*'()", c) != nullptr);
        if (plain)
            encoded[out++] = static_cast<char>(c);
        else
        {
            encoded[out++] = '%';
            // Byte 0xE9 gives "%e9" and a space gives "%20".
            encoded[out++] = kHex[c >> 4];
            encoded[out++] = kHex[c & 0xF];
        }
    }
    encoded[out] = 0;
    SetString(encoded, static_cast<int>(out));
    delete[] encoded;
}

bool operator==(const CVRTString& a, const CVRTString& b)
{
    // GetString turns a missing block into an empty text, so a cleared string equals an empty one.
    return wcscmp16(a.GetString(), b.GetString()) == 0;
}

bool operator!=(const CVRTString& a, const CVRTString& b)
{
    return !(a == b);
}

bool operator==(const CVRTString& a, const char16_t* b)
{
    return wcscmp16(a.GetString(), b ? b : u"") == 0;
}

bool operator==(const CVRTString& a, const char* b)
{
    return a == CVRTString(b);
}

// The maps in a zone's lists sort their CVRTString keys with this operator, so a change here
// changes their lookups and their order.
bool operator<(const CVRTString& a, const CVRTString& b)
{
    return wcscmp16(a.GetString(), b.GetString()) < 0;
}

bool operator>(const CVRTString& a, const CVRTString& b)
{
    return wcscmp16(a.GetString(), b.GetString()) > 0;
}

CVRTString operator+(const CVRTString& a, const CVRTString& b)
{
    CVRTString result(a);
    result += b;
    return result;
}
