// The library's string: UTF-16 code units with an 8-bit (Latin-1) copy made on demand.
// Not shared between threads without the owner's lock: even a read may build the 8-bit copy.
#pragma once

#include "vrtTypes.h"

class VRT_API CVRTString
{
public:
    CVRTString() = default;
    CVRTString(const char* text);
    CVRTString(const char* text, int count);
    CVRTString(const char16_t* text);
    CVRTString(const char16_t* text, int count);
    CVRTString(const CVRTString& other);
    CVRTString(CVRTString&& other) noexcept;
    ~CVRTString();

    // A count takes exactly that many bytes or units, or fewer when the source ends first.
    // A null source makes the string unset (reads as empty).
    void SetString(const char* text);
    void SetString(const char* text, int count);
    void SetString(const char16_t* text);
    void SetString(const char16_t* text, int count);
    void Clear();

    CVRTString& operator=(const char* text);
    CVRTString& operator=(const char16_t* text);
    CVRTString& operator=(const CVRTString& other);
    CVRTString& operator=(CVRTString&& other) noexcept;
    CVRTString& operator+=(const CVRTString& other);
    CVRTString& operator+=(char c);

    // The text block itself; null while unset.
    operator const char16_t*() const { return m_text; }
    // The text; an empty text while unset.
    const char16_t* GetString() const;
    // The 8-bit copy, cut before the first unit above 0xFF; valid until the next change.
    operator const char*() const;
    const char* GetString8() const { return static_cast<const char*>(*this); }
    // The text with its NUL; a null buffer does nothing.
    void CopyTo(char16_t* buffer) const;
    void CopyTo(char* buffer) const;

    int GetLength() const { return m_length; }
    bool IsEmpty() const { return m_length == 0; }
    bool IsSet() const { return m_text != nullptr; }
    // 0 for an index outside the text.
    char GetChar(int index) const;
    char16_t GetChar16(int index) const;

    // printf-style. An empty result makes the string unset.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Through vswprintf16 (8-bit text arguments for "%s").
    void Format(const char16_t* format, ...);

    CVRTString Left(int count) const;
    CVRTString Right(int count) const;
    CVRTString Mid(int start, int count) const;

    int Find(const CVRTString& part, int start = 0) const;
    int ReverseFind(const CVRTString& part) const;
    // -1, 0 or 1 ignoring the case of a to z.
    int CompareNoCase(const CVRTString& other) const;
    void Replace(const CVRTString& oldText, const CVRTString& newText);
    void TrimLeft();
    void TrimRight();

    // Escapes a name for use as one label of a dotted zone name.
    void MakeZoneFriendly();
    // Percent-encodes the 8-bit form.
    void URLEncode();

private:
    void Adopt(char16_t* text, int length);
    void DropNarrow() const;

    char16_t* m_text = nullptr;
    int m_length = 0;
    mutable char* m_narrow = nullptr;
};

VRT_API bool operator==(const CVRTString& a, const CVRTString& b);
VRT_API bool operator!=(const CVRTString& a, const CVRTString& b);
// Mixed forms, so that comparing with a literal never falls back to comparing pointers.
VRT_API bool operator==(const CVRTString& a, const char16_t* b);
VRT_API bool operator==(const CVRTString& a, const char* b);
inline bool operator!=(const CVRTString& a, const char16_t* b)
{
    return !(a == b);
}
inline bool operator!=(const CVRTString& a, const char* b)
{
    return !(a == b);
}
VRT_API bool operator<(const CVRTString& a, const CVRTString& b);
VRT_API bool operator>(const CVRTString& a, const CVRTString& b);
VRT_API CVRTString operator+(const CVRTString& a, const CVRTString& b);
