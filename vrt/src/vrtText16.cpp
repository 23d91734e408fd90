#include "vrtText16.h"

#include <cstdint>

namespace
{

// Appends units to a bounded destination while counting everything the result would hold.
struct BoundedOutput
{
    char16_t* destination;
    size_t size;
    size_t produced = 0;

    void Put(char16_t unit)
    {
        // Keep the last unit of the buffer for the NUL.
        if (destination && produced + 1 < size)
            destination[produced] = unit;
        ++produced;
    }
    void Terminate()
    {
        if (!destination || size == 0)
            return;
        destination[produced < size ? produced : size - 1] = 0;
    }
};

void PutDecimal(BoundedOutput& out, int64_t value, bool zeroPad, int width)
{
    char digits[24];
    int count = 0;
    // Work on the magnitude as unsigned so that the most negative value survives.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do
    {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    int length = count + (value < 0 ? 1 : 0);
    if (value < 0)
        out.Put(u'-');
    if (zeroPad)
        for (int i = length; i < width; ++i)
            out.Put(u'0');
    while (count > 0)
        out.Put(static_cast<char16_t>(digits[--count]));
}

} // namespace

extern "C" {

int wcslen16(const char16_t* text)
{
    if (!text)
        return 0;
    int n = 0;
    while (text[n])
        ++n;
    return n;
}

int wcscpy16(char16_t* destination, const char16_t* text)
{
    int n = 0;
    while ((destination[n] = text[n]) != 0)
        ++n;
    return n;
}

int wcsncpy16(char16_t* destination, const char16_t* text, int n)
{
    int i = 0;
    for (; i < n && text[i]; ++i)
        destination[i] = text[i];
    return i;
}

char16_t* wcscat16(char16_t* destination, const char16_t* text)
{
    wcscpy16(destination + wcslen16(destination), text);
    return destination;
}

char16_t* wcsncat16(char16_t* destination, const char16_t* text, int n)
{
    wcsncpy16(destination + wcslen16(destination), text, n);
    return destination;
}

int wcscmp16(const char16_t* a, const char16_t* b)
{
    for (;; ++a, ++b)
    {
        if (*a != *b)
            return *a < *b ? -1 : 1;
        if (*a == 0)
            return 0;
    }
}

int wcsncmp16(const char16_t* a, const char16_t* b, int n)
{
    for (int i = 0; i < n; ++i)
    {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
        if (a[i] == 0)
            return 0;
    }
    return 0;
}

const char16_t* wcsstr16(const char16_t* text, const char16_t* part)
{
    int partLength = wcslen16(part);
    if (partLength == 0)
        return text;
    for (; *text; ++text)
        if (wcsncmp16(text, part, partLength) == 0)
            return text;
    return nullptr;
}

char16_t* wcsupr16(char16_t* text)
{
    for (char16_t* p = text; *p; ++p)
    {
        if (*p > 0xFF)
            return nullptr;
        if (*p >= u'a' && *p <= u'z')
            *p = static_cast<char16_t>(*p - u'a' + u'A');
    }
    return text;
}

int wcstombs16(char* destination, const char16_t* text, int n)
{
    int i = 0;
    for (; i < n && text[i]; ++i)
    {
        if (text[i] > 0xFF)
            return -1;
        destination[i] = static_cast<char>(text[i]);
    }
    if (i < n)
        destination[i] = 0;
    return i;
}

int mbstowcs16(char16_t* destination, const char* bytes, int n)
{
    int i = 0;
    for (; i < n && bytes[i]; ++i)
        destination[i] = static_cast<unsigned char>(bytes[i]);
    if (i < n)
        destination[i] = 0;
    return i;
}

int swprintf16(char16_t* destination, size_t size, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = vswprintf16(destination, size, format, args);
    va_end(args);
    return result;
}

int vswprintf16(char16_t* destination, size_t size, const char16_t* format, va_list args)
{
    BoundedOutput out{destination, size};
    if (!format)
    {
        out.Terminate();
        return 0;
    }
    const char16_t* p = format;
    while (*p)
    {
        if (*p != u'%')
        {
            out.Put(*p++);
            continue;
        }
        ++p;
        bool zeroPad = false;
        int width = 0;
        enum
        {
            Default,
            Bits16,
            Bits32,
            Bits64
        } sizePrefix = Default;
        if (*p == u'0')
        {
            zeroPad = true;
            ++p;
        }
        while (*p >= u'0' && *p <= u'9')
        {
            // Widths beyond a few thousand units serve no text of the library.
            if (width < 100000)
                width = width * 10 + (*p - u'0');
            ++p;
        }
        if (*p == u'.')
            ++p;
        if (*p == u'h')
        {
            sizePrefix = Bits16;
            ++p;
        }
        else if (*p == u'l')
        {
            sizePrefix = Bits32;
            ++p;
        }
        else if (*p == u'I')
        {
            if (p[1] == u'3' && p[2] == u'2')
                sizePrefix = Bits32;
            else if (p[1] == u'6' && p[2] == u'4')
                sizePrefix = Bits64;
            else
            {
                out.produced = 0;
                out.Terminate();
                return 0;
            }
            p += 3;
        }
        if (*p == u'd' || *p == u'i')
        {
            int64_t value;
            if (sizePrefix == Bits64)
                value = va_arg(args, long long);
            else if (sizePrefix == Bits16)
                value = static_cast<int16_t>(va_arg(args, int));
            else
                value = va_arg(args, int);
            PutDecimal(out, value, zeroPad, width);
            ++p;
        }
        else if (*p == u's' && sizePrefix == Default)
        {
            const char* text = va_arg(args, const char*);
            for (; text && *text; ++text)
                out.Put(static_cast<unsigned char>(*text));
            ++p;
        }
        else
        {
            out.produced = 0;
            out.Terminate();
            return 0;
        }
    }
    out.Terminate();
    return static_cast<int>(out.produced);
}

} // extern "C"
