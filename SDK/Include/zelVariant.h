// The typed value of the base library: engine and loader properties, chunk values and console
// command arguments.
//
// A variant holds one value of one ZelVarType, may own the memory behind a text, vector or binary
// value, carries a 32-bit flag word for its owner, has its own (non-atomic) reference count and
// can list permitted values. Variants live on the general heap (new/delete), not in the base
// library allocator.
//
// Which C++ type makes which variant type (LP64: int32_t is int, int64_t is long):
//   char, signed char, unsigned char        -> 1  character
//   short, unsigned short                   -> 2  16-bit integer
//   int (and bool)                          -> 8  boolean: an int makes a boolean, not an integer
//   unsigned int, long, unsigned long       -> 3  32-bit integer (long is cut to its low 32 bits)
//   long long, unsigned long long           -> 12 64-bit integer
//   float -> 4, double -> 5, VDouble/VTriple/VQuad -> 4 vector, const char* -> 9,
//   const zelwchar* -> 10, (pointer, length, copy) -> 6 binary.
// So a ZELLONG or int32_t value makes a boolean: cast it to long for a 32-bit integer, and pass a
// 64-bit value as long long (an int64_t is a long here and would be cut to 32 bits).
//
// Text forms (Format): 0, 7, 11, 12 and unknown codes "(unknown)"; 1 "%c"; 2 "%d" of the value
// read as unsigned 16-bit; 3 "%d"; 4 "%f" of the float, or for a vector the components as
// "%f %f", "%f %f %f" or "%f %f %f %f"; 5 "%lf"; 6 "<Binary>"; 8 "Yes"/"No"; 9 and 10 the text.
// Numbers are formatted in the "C" locale.
#pragma once

#include <cstdint>

#include "zelArray.h"
#include "zelMathTypes.h"
#include "zelString.h"
#include "zelTypes.h"

// Type codes. They are also the value-type byte of every chunk record: never renumber.
enum ZelVarType : std::int32_t
{
    ZELVAR_EMPTY = 0,    // no value
    ZELVAR_CHAR = 1,     // 8-bit character
    ZELVAR_SHORT = 2,    // 16-bit integer
    ZELVAR_LONG = 3,     // 32-bit integer
    ZELVAR_FLOAT = 4,    // 32-bit float; length 8, 12, 16: a VDouble, VTriple, VQuad
    ZELVAR_DOUBLE = 5,   // 64-bit float
    ZELVAR_BINARY = 6,   // pointer and byte length
    ZELVAR_CHUNKSET = 7, // a sequence of chunk records; no variant is built with it
    ZELVAR_BOOL = 8,     // boolean held as a 32-bit int
    ZELVAR_STRING = 9,   // 8-bit text
    ZELVAR_WSTRING = 10, // 16-bit text
    ZELVAR_INT64 = 12,   // 64-bit integer
};

// The 8 value bytes, read according to the type.
union ZelVarValue
{
    char cVal;
    std::int16_t sVal;
    std::int32_t lVal;
    float fVal;
    double dVal;
    std::int32_t bVal;
    std::int64_t i64Val;
    void* pVal; // types 6, 9, 10 and vectors of type 4
};

class ZEL_API CZelVariant
{
public:
    CZelVariant();
    CZelVariant(ZelVarType type);
    CZelVariant(char value);
    CZelVariant(signed char value);
    CZelVariant(unsigned char value);
    CZelVariant(short value);
    CZelVariant(unsigned short value);
    CZelVariant(int value); // boolean (type 8)
    CZelVariant(unsigned int value);
    CZelVariant(long value);
    CZelVariant(unsigned long value);
    CZelVariant(long long value);
    CZelVariant(unsigned long long value);
    CZelVariant(float value);
    CZelVariant(double value);
    CZelVariant(const char* text);     // owned copy; null gives the empty text
    CZelVariant(const zelwchar* text); // owned copy; null gives the empty text
    CZelVariant(const VDouble& value);
    CZelVariant(const VTriple& value);
    CZelVariant(const VQuad& value);
    // Binary data: with copy set and a non-zero length an owned copy of the bytes, otherwise the
    // caller's pointer, borrowed. The owns-data flag equals copy.
    CZelVariant(const void* data, ZELDWORD length, int copy);
    // A value read from memory, as chunk readers have it: 1 byte for type 1, 2 for type 2, 4 for
    // types 3, 4 and 8, 8 for types 5 and 12. Types 6, 9 and 10 keep the pointer itself, borrowed.
    // Type 4 with a length of 8, 12 or 16 copies that vector (owned). Any other type gives type 0.
    CZelVariant(ZelVarType type, const void* value, ZELDWORD length);
    // Deep copies, permitted values included. A null pointer gives the empty variant.
    CZelVariant(const CZelVariant& other);
    explicit CZelVariant(const CZelVariant* other);
    virtual ~CZelVariant();

    virtual ZELLONG AddRef();
    // The release that reaches 0 deletes the variant: only for variants made with new.
    virtual ZELLONG Release();
    virtual ZELLONG GetRefCount() const;

    // Every assignment first empties the old value (flags included). Assigning a variant copies
    // its value deeply and replaces the permitted values by copies of the other's.
    virtual CZelVariant& operator=(const CZelVariant& other);
    virtual CZelVariant& operator=(const VQuad& value);
    virtual CZelVariant& operator=(const VTriple& value);
    virtual CZelVariant& operator=(const VDouble& value);
    virtual CZelVariant& operator=(void* data); // type 6, borrowed, length 0
    virtual CZelVariant& operator=(int value);  // boolean (type 8)
    virtual CZelVariant& operator=(double value);
    virtual CZelVariant& operator=(float value);
    virtual CZelVariant& operator=(long value);
    virtual CZelVariant& operator=(unsigned long value);
    virtual CZelVariant& operator=(unsigned short value);
    virtual CZelVariant& operator=(unsigned char value);
    virtual CZelVariant& operator=(const zelwchar* text);
    virtual CZelVariant& operator=(const char* text);
    // The remaining integer widths, matching the constructors, so that e.g. assigning a char
    // does not silently make a boolean through int promotion.
    CZelVariant& operator=(char value);
    CZelVariant& operator=(signed char value);
    CZelVariant& operator=(short value);
    CZelVariant& operator=(unsigned int value);
    CZelVariant& operator=(long long value);
    CZelVariant& operator=(unsigned long long value);

    // Count 1, type 0, no value, flags 0, not owning.
    void Init();
    // Frees owned data, then type 0, length 0, flags 0, value 0, not owning. Permitted values stay.
    void Empty();

    int GetSelfDelete() const { return m_bSelfDelete; }
    void SetSelfDelete(int selfDelete) { m_bSelfDelete = selfDelete != 0; }

    // Makes this variant a copy of source's value (permitted values are not copied, this one's
    // are discarded). Binary data the source owns is copied when deep is set and its length is
    // non-zero; otherwise the pointer is shared, borrowed. Texts and vectors are always copied.
    void VariantCopy(const CZelVariant& source, int deep);

    ZelVarType GetType() const { return m_eType; }
    ZELDWORD GetLength() const { return m_nLength; }
    ZELDWORD GetFlags() const { return m_dwFlags; }
    void SetFlags(ZELDWORD flags) { m_dwFlags = flags; }
    const ZelVarValue& GetValue() const { return m_Value; }
    // A vector is type 4 with a length of 8, 12 or 16; its components are behind GetPointer().
    bool IsVector() const;

    char GetChar() const { return m_Value.cVal; }
    std::int16_t GetShort() const { return m_Value.sVal; }
    std::int32_t GetLong() const { return m_Value.lVal; }
    float GetFloat() const { return m_Value.fVal; }
    double GetDouble() const { return m_Value.dVal; }
    bool GetBool() const { return m_Value.bVal != 0; }
    std::int64_t GetInt64() const { return m_Value.i64Val; }
    // The data of types 6, 9, 10 and vectors; null for other types.
    const void* GetPointer() const;

    // The text form (see the top of this file).
    CZelString Format() const;
    // Writes the 8-bit text form, at most size bytes, without a terminator when the text fills
    // the buffer. A null buffer is left alone. Returns buffer.
    char* Format(char* buffer, ZELDWORD size) const;

    void AddPossibleValue(const CZelVariant& value);
    const T_ZELArray<CZelVariant*>& GetPossibleValueList() const { return m_PossibleValues; }
    void EmptyPossibleValues();

    // Null-tolerant text helpers (a null text has length 0 and copies as nothing).
    static ZELDWORD Strlen(const char* text);
    static ZELDWORD UStrlen(const zelwchar* text);
    static void Strcpy(char* dst, const char* src);
    static void UStrcpy(zelwchar* dst, const zelwchar* src);
    static void Memcpy(void* dst, const void* src, ZELDWORD length);
    // Length of this variant's own 8-bit (16-bit) text; 0 for any other type or without data.
    ZELDWORD Strlen() const;
    ZELDWORD UStrlen() const;

private:
    void SetText(const char* text);
    void SetText(const zelwchar* text);
    void SetOwnedBytes(ZelVarType type, const void* data, ZELDWORD length);
    void CopyPossibleValues(const CZelVariant& other);
    bool HoldsPointer() const;

    ZELLONG m_nRefCount = 1;
    ZelVarType m_eType = ZELVAR_EMPTY;
    ZELDWORD m_nLength = 0;
    ZELDWORD m_dwFlags = 0;
    ZelVarValue m_Value{};
    ZELDWORD m_bSelfDelete = 0;
    T_ZELArray<CZelVariant*> m_PossibleValues;
};
