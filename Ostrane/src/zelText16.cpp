/*
 * Provides copying, comparing, searching and converting for zero-terminated texts of 16-bit units,
 * plus a small printf-style formatter. Conversion to and from bytes is Latin-1, so a unit above
 * 0xFF has no byte form and makes the calls that need one fail. The formatter walks the format
 * once and sends each output unit through a FormatSink, which counts and stores; with a null
 * destination it only counts, so callers can measure first and write second.
 */
#include "zelText16.h"

#include <climits>
#include <cstdint>

namespace
{
// The whole 8-bit <-> 16-bit mapping: Latin-1, one unit per byte.
inline bool UnitToByte(zelwchar unit, char& byte)
{
    if (unit > 0xFF)
        return false;
    byte = static_cast<char>(static_cast<unsigned char>(unit));
    return true;
}

inline zelwchar ByteToUnit(char byte)
{
    // The step through unsigned char prevents sign extension: byte 0xE9 becomes 0x00E9, not
    // 0xFFE9.
    return static_cast<zelwchar>(static_cast<unsigned char>(byte));
}

// Output of the formatter: counts every unit, stores those that fit before the last slot (kept
// for the terminator) and remembers when something did not fit.
class FormatSink
{
public:
    FormatSink(zelwchar* dst, std::size_t capacity) : m_dst(dst), m_capacity(capacity) {}

    void Put(zelwchar unit)
    {
        if (m_dst != nullptr)
        {
            // With capacity 4, units 0 to 2 are stored and slot 3 is kept for the terminator.
            if (m_count + 1 < m_capacity)
                m_dst[m_count] = unit;
            else
                m_overflow = true;
        }
        ++m_count;
    }

    // Writes the terminator and gives the formatter's result.
    int Finish()
    {
        if (m_dst == nullptr)
            return m_count > static_cast<std::size_t>(INT_MAX) ? -1 : static_cast<int>(m_count);
        if (m_capacity == 0)
            return -1;
        if (m_overflow)
        {
            m_dst[m_capacity - 1] = 0;
            return -1;
        }
        m_dst[m_count] = 0;
        return m_count > static_cast<std::size_t>(INT_MAX) ? -1 : static_cast<int>(m_count);
    }

    // Empties the output and returns 0, the same result as for a format that produces nothing.
    int Fail()
    {
        if (m_dst != nullptr && m_capacity > 0)
            m_dst[0] = 0;
        return 0;
    }

private:
    zelwchar* m_dst;
    std::size_t m_capacity;
    // Goes on counting after the buffer is full, so it can exceed the number of units stored.
    std::size_t m_count = 0;
    bool m_overflow = false;
};

// The width applies only with zero fill and includes the sign: -42 at width 5 has length 3, so the
// output is '-', two zeros and "42", giving "-0042".
void PutInteger(FormatSink& sink, std::int64_t value, bool zeroFill, std::size_t width)
{
    // Magnitude as unsigned so that the most negative value prints too.
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    // Digits are collected lowest first and sent out in reverse. A 64-bit magnitude has at most 20
    // of them, and the do loop gives 0 its single digit.
    char digits[24];
    std::size_t n = 0;
    do
    {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);

    const std::size_t length = n + (value < 0 ? 1 : 0);
    if (value < 0)
        sink.Put(u'-');
    if (zeroFill)
        for (std::size_t i = length; i < width; ++i)
            sink.Put(u'0');
    while (n > 0)
        sink.Put(static_cast<zelwchar>(digits[--n]));
}
} // namespace

std::size_t gwcslen16(const zelwchar* s)
{
    std::size_t n = 0;
    while (s[n] != 0)
        ++n;
    return n;
}

// Returns the number of units copied without the terminator, not the destination pointer as wcscpy
// does. dst must have room for the terminator too.
std::size_t gwcscpy16(zelwchar* dst, const zelwchar* src)
{
    std::size_t n = 0;
    while ((dst[n] = src[n]) != 0)
        ++n;
    return n;
}

// Stops at n units or at the end of src, and writes neither a terminator nor zero fill.
std::size_t gwcsncpy16(zelwchar* dst, const zelwchar* src, std::size_t n)
{
    std::size_t i = 0;
    for (; i < n && src[i] != 0; ++i)
        dst[i] = src[i];
    return i;
}

zelwchar* gwcscat16(zelwchar* dst, const zelwchar* src)
{
    gwcscpy16(dst + gwcslen16(dst), src);
    return dst;
}

zelwchar* gwcsncat16(zelwchar* dst, const zelwchar* src, std::size_t n)
{
    gwcsncpy16(dst + gwcslen16(dst), src, n);
    return dst;
}

// Units compare as unsigned values, and a text that is a prefix of the other sorts first because
// its terminator is the smallest unit.
int gwcscmp16(const zelwchar* a, const zelwchar* b)
{
    for (;; ++a, ++b)
    {
        if (*a != *b)
            return *a < *b ? -1 : 1;
        if (*a == 0)
            return 0;
    }
}

int gwcsncmp16(const zelwchar* a, const zelwchar* b, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
    {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
        if (a[i] == 0)
            return 0;
    }
    return 0;
}

const zelwchar* gwcsstr16(const zelwchar* s, const zelwchar* sub)
{
    if (*sub == 0)
        return s;
    const std::size_t n = gwcslen16(sub);
    // The counted comparison stops at the first difference, so it does not run past the end of s
    // when less than sub's length is left.
    for (; *s != 0; ++s)
        if (*s == *sub && gwcsncmp16(s, sub, n) == 0)
            return s;
    return nullptr;
}

zelwchar* gwcsstr16(zelwchar* s, const zelwchar* sub)
{
    // The cast to const selects the other overload; without it this function would call itself.
    return const_cast<zelwchar*>(gwcsstr16(static_cast<const zelwchar*>(s), sub));
}

// Changes ASCII letters only. A unit above 0xFF ends the work with a null result, but the letters
// before it have already been converted in place.
zelwchar* gwcsupr16(zelwchar* s)
{
    for (zelwchar* p = s; *p != 0; ++p)
    {
        char byte;
        if (!UnitToByte(*p, byte))
            return nullptr;
        if (byte >= 'a' && byte <= 'z')
            *p = ByteToUnit(static_cast<char>(byte - 'a' + 'A'));
    }
    return s;
}

// A null dst only counts, still limited by n. On a unit above 0xFF the bytes before it may already
// be in dst, without a terminator.
std::size_t gwcstombs16(char* dst, const zelwchar* src, std::size_t n)
{
    std::size_t i = 0;
    for (; i < n && src[i] != 0; ++i)
    {
        char byte;
        if (!UnitToByte(src[i], byte))
            return ZEL_TEXT16_ERROR;
        if (dst != nullptr)
            dst[i] = byte;
    }
    // The terminator is written only if there is room, so a result equal to n means dst is not
    // terminated.
    if (dst != nullptr && i < n)
        dst[i] = '\0';
    return i;
}

// Unlike the opposite direction this cannot fail, as each byte has a unit. A result equal to n
// again means that no terminator was written.
std::size_t gmbstowcs16(zelwchar* dst, const char* src, std::size_t n)
{
    std::size_t i = 0;
    for (; i < n && src[i] != '\0'; ++i)
        if (dst != nullptr)
            dst[i] = ByteToUnit(src[i]);
    if (dst != nullptr && i < n)
        dst[i] = 0;
    return i;
}

// Accepts %s with 8-bit text, and %d or %i with an optional h, l, I32 or I64. Any other conversion
// ends the whole call through Fail with result 0, and output already stored is emptied.
int gvswprintf16(zelwchar* dst, std::size_t capacity, const zelwchar* format, va_list args)
{
    FormatSink sink(dst, capacity);
    const zelwchar* p = format;
    while (*p != 0)
    {
        if (*p != u'%')
        {
            sink.Put(*p++);
            continue;
        }
        ++p;

        bool zeroFill = false;
        if (*p == u'0')
        {
            zeroFill = true;
            ++p;
        }
        // Saturate: a width beyond any buffer only matters for counting.
        std::size_t width = 0;
        while (*p >= u'0' && *p <= u'9')
        {
            if (width < 0x10000000u)
                width = width * 10 + (*p - u'0');
            ++p;
        }
        if (*p == u'.')
            ++p;

        enum class Size
        {
            None,
            Short,
            Long,
            Int64
        } size = Size::None;
        if (*p == u'h')
        {
            size = Size::Short;
            ++p;
        }
        else if (*p == u'l')
        {
            size = Size::Long;
            ++p;
        }
        else if (*p == u'I')
        {
            if (p[1] == u'3' && p[2] == u'2')
                size = Size::Long;
            else if (p[1] == u'6' && p[2] == u'4')
                size = Size::Int64;
            else
                return sink.Fail();
            p += 3;
        }

        // A format that ends inside a conversion has its terminator here, which fails below, so
        // the final step never moves past the end.
        const zelwchar conversion = *p;
        if (conversion == u's')
        {
            if (size != Size::None)
                return sink.Fail();
            const char* text = va_arg(args, const char*);
            // A null text prints nothing.
            if (text != nullptr)
                for (; *text != '\0'; ++text)
                    sink.Put(ByteToUnit(*text));
        }
        else if (conversion == u'd' || conversion == u'i')
        {
            std::int64_t value;
            switch (size)
            {
            // A short arrives promoted to int and is narrowed again, so 70000 under %hd prints
            // 4464.
            case Size::Short: value = static_cast<std::int16_t>(va_arg(args, int)); break;
            case Size::Int64: value = va_arg(args, std::int64_t); break;
            // l and I32 read an int as well, so callers must pass a 32-bit value even where long
            // is 64 bits wide.
            default: value = static_cast<std::int32_t>(va_arg(args, int)); break;
            }
            PutInteger(sink, value, zeroFill, width);
        }
        else
        {
            return sink.Fail();
        }
        ++p;
    }
    return sink.Finish();
}

int gswprintf16(zelwchar* dst, std::size_t capacity, const zelwchar* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = gvswprintf16(dst, capacity, format, args);
    va_end(args);
    return result;
}
