// The one string type of the base library: text kept twice, as 8-bit and as 16-bit text.
//
// Narrow interfaces (file names, INI files, chunk names) and wide ones (console callbacks, 16-bit
// text in chunks) are both served without converting at every use; every change rebuilds both
// copies. The two copies always hold the same number of characters: 8-bit and 16-bit text map
// through Latin-1 (byte n <-> unit n), whatever the process locale. A 16-bit unit above 255 has
// no 8-bit form; where one is met while building the 8-bit copy, that copy ends before it.
//
// A string that was never given text (or was cleared) and an empty string read alike: "" and
// length 0. Strings use the general heap.
//
// Two orders exist on purpose: Compare/CompareNoCase compare the 8-bit forms as signed bytes
// (bytes from 0x80 up sort before ASCII), while ==, !=, <, > compare the 16-bit texts by unsigned
// code unit. Containers keyed by strings use the latter.
#pragma once

#include <cstdarg>

#include "zelTypes.h"

class CZelVariant;

class ZEL_API CZelString
{
public:
    CZelString();
    CZelString(const char* text);
    CZelString(const char* text, int length);
    CZelString(const zelwchar* text);
    CZelString(const zelwchar* text, int length);
    CZelString(const CZelString& other);
    // Type 9 gives the variant's 8-bit text, type 10 its 16-bit text; any other type the empty
    // string (not the variant's text form: use CZelVariant::Format for that).
    CZelString(const CZelVariant& variant);
    ~CZelString();

    // Takes the other's text; token state is never copied.
    CZelString& operator=(const CZelString& other);
    CZelString& operator=(const char* text);
    CZelString& operator=(const zelwchar* text);

    // Frees both copies and any token state.
    void Clear();

    // Null text leaves the string without text. The first length characters are taken (fewer
    // when a terminator comes first).
    void SetString(const char* text, int length);
    void SetString(const char* text);
    void SetString(const zelwchar* text, int length);
    void SetString(const zelwchar* text);

    // Never null: "" when the string has no text.
    const char* GetString() const;
    const zelwchar* GetWString() const;
    operator const char*() const { return GetString(); }
    operator const zelwchar*() const { return GetWString(); }

    int GetLength() const;
    bool IsEmpty() const { return GetLength() == 0; }
    // The character at i when 0 <= i < length, else 0.
    char GetChar(int i) const;
    zelwchar GetWChar(int i) const;

    // The buffer must hold GetLength() + 1 elements. The 16-bit form writes nothing for a string
    // without text; the 8-bit form then writes "". Neither writes to a null buffer.
    void CopyTo(zelwchar* buffer) const;
    void CopyTo(char* buffer) const;

    // Position in units of the first occurrence at or after start, or -1. An empty sub is found
    // at start (when start is within the text).
    int Find(const CZelString& sub, int start = 0) const;
    // Position of the last occurrence, overlapping occurrences included, or -1.
    int ReverseFind(const CZelString& sub) const;

    // -1, 0, 1 on the first signed bytes of the 8-bit forms, terminators taking part (a proper
    // prefix first); -2 when a character has no 8-bit form.
    int Compare(const CZelString& other) const;
    // As Compare with 'a'..'z' taken as 'A'..'Z'.
    int CompareNoCase(const CZelString& other) const;

    // Units from start on, at most count of them; empty when count <= 0, start < 0 or start is
    // at or past the end.
    CZelString Mid(int start, int count) const;
    CZelString Left(int count) const;
    // The last count units; the whole text when count is at least the length.
    CZelString Right(int count) const;

    // Replaces every non-overlapping occurrence, left to right.
    void Replace(const CZelString& find, const CZelString& with);

    // Remove the run of c at the start (end); nothing when c is 0.
    void TrimLeft(char c = ' ');
    void TrimRight(char c = ' ');

    CZelString& operator+=(const CZelString& other);
    CZelString& operator+=(char c);

    // printf rules in the "C" locale; an empty result clears the string.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* format, va_list args);
    // The 16-bit formatter's directives (see zelText16.h); a failed format leaves "".
    void Format(const zelwchar* format, ...);
    void FormatV(const zelwchar* format, va_list args);

    // Splits the text at any of the delimiter units, skipping runs of delimiters. GetFirstToken
    // restarts from a private copy of the text; both return 1 with a token, 0 when none is left.
    int GetFirstToken(CZelString& token, const CZelString& delimiters);
    int GetNextToken(CZelString& token, const CZelString& delimiters);

protected:
    static bool IsToken(zelwchar unit, const zelwchar* delimiters);

private:
    void ClearTokens();
    // Installs a new pair of copies and frees the old one afterwards, so that a source inside
    // this string's own text stays valid while it is read.
    void Adopt(char* narrow, zelwchar* wide, int length);

    char* m_pszString = nullptr;
    zelwchar* m_pwszString = nullptr;
    zelwchar* m_pTokenCursor = nullptr;
    zelwchar* m_pTokenBuffer = nullptr;
    int m_nLength = 0; // units before the terminator, kept so that GetChar is constant time
};

// Lexicographic on the 16-bit texts by unsigned code unit, a proper prefix first.
ZEL_API bool operator==(const CZelString& a, const CZelString& b);
ZEL_API bool operator!=(const CZelString& a, const CZelString& b);
ZEL_API bool operator<(const CZelString& a, const CZelString& b);
ZEL_API bool operator>(const CZelString& a, const CZelString& b);
// Mixed forms, so that comparing with a literal is not ambiguous with the pointer conversions.
ZEL_API bool operator==(const CZelString& a, const char* b);
ZEL_API bool operator!=(const CZelString& a, const char* b);
ZEL_API bool operator==(const CZelString& a, const zelwchar* b);
ZEL_API bool operator!=(const CZelString& a, const zelwchar* b);

ZEL_API CZelString operator+(const CZelString& a, const CZelString& b);

// A new string formatted like CZelString::Format with an 8-bit format.
ZEL_API CZelString FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
