// The typed value of the game core: property values, values passed through the core's C
// interface, and the entries of a list of allowed values.
//
// A variant holds one _TXVARIANT record, may own the memory behind a text, vector or binary value
// (the owns-data flag, GetSelfDelete) and always owns its list of allowed values. Variants and
// properties allocate from the core's "TxVariant" manager so that one made in one module can be
// deleted in another. A variant is used by one thread at a time.
#pragma once

#include <cstddef>

#include "TxTypes.h"
#include "zelString.h"

struct VDouble;
struct VTriple;
struct VQuad;

class TX_API CTxVariant
{
public:
    // Every constructor starts from the empty state: type 0, length 0, flag word 0, owning
    // nothing, no allowed values, no link.
    CTxVariant();
    explicit CTxVariant(TXVarType type);
    CTxVariant(char value);           // 1
    CTxVariant(unsigned char value);  // 1
    CTxVariant(short value);          // 2
    CTxVariant(unsigned short value); // 2
    CTxVariant(long value);           // 3: the low 32 bits
    CTxVariant(unsigned long value);  // 3: the low 32 bits
    CTxVariant(unsigned int value);   // 3
    CTxVariant(float value);          // 4
    CTxVariant(double value);         // 5
    CTxVariant(int value);            // 8: a plain int makes a boolean
    CTxVariant(long long value);      // 12
    CTxVariant(const char* text);     // 9, owned copy; null gives the empty text
    CTxVariant(const zelwchar* text); // 10, owned copy; null gives the empty text
    CTxVariant(const VDouble& value); // 4, length 8, owned
    CTxVariant(const VTriple& value); // 4, length 12, owned
    CTxVariant(const VQuad& value);   // 4, length 16, owned
    // Binary data: an owned copy when own is set and length is non-zero, else the caller's
    // pointer, borrowed (the lender keeps the bytes alive). The owns-data flag is own.
    CTxVariant(const void* data, ZELDWORD length, int own);
    CTxVariant(const _TXVARIANT& record);
    // Deep copies with the allowed values (prepended, so the copy lists them reversed).
    CTxVariant(const CTxVariant& other);
    explicit CTxVariant(const CTxVariant* other);
    virtual ~CTxVariant();

    // Each assignment from a plain type empties the value first (the allowed values stay).
    virtual CTxVariant& operator=(const CTxVariant& other);
    virtual CTxVariant& operator=(const _TXVARIANT& record);
    virtual CTxVariant& operator=(const VQuad& value);
    virtual CTxVariant& operator=(const VTriple& value);
    virtual CTxVariant& operator=(const VDouble& value);
    virtual CTxVariant& operator=(void* data); // borrowed binary of length 0
    virtual CTxVariant& operator=(int value);
    virtual CTxVariant& operator=(double value);
    virtual CTxVariant& operator=(float value);
    virtual CTxVariant& operator=(long value);
    virtual CTxVariant& operator=(unsigned long value);
    virtual CTxVariant& operator=(unsigned short value);
    virtual CTxVariant& operator=(unsigned char value);
    virtual CTxVariant& operator=(const zelwchar* text);
    virtual CTxVariant& operator=(const char* text);
    virtual bool operator==(const CTxVariant& other) const;
    virtual bool operator!=(const CTxVariant& other) const;

    // Typed reads: the value when the type matches, else the default.
    unsigned char GetByte(unsigned char defaultValue = 0) const;
    unsigned short GetWord(unsigned short defaultValue = 0) const;
    ZELDWORD GetDWord(ZELDWORD defaultValue = 0) const;
    ZELDWORD GetLong(ZELDWORD defaultValue = 0) const { return GetDWord(defaultValue); }
    float GetFloat(float defaultValue = 0.0f) const;
    double GetDouble(double defaultValue = 0.0) const;
    int GetBool(int defaultValue = 0) const;
    CZelString GetString(const CZelString& defaultValue = CZelString()) const;
    void SetByte(unsigned char value);
    void SetWord(unsigned short value);
    void SetDWord(ZELDWORD value);
    void SetLong(ZELDWORD value) { SetDWord(value); }
    void SetFloat(float value);
    void SetDouble(double value);

    TXVarType GetType() const { return static_cast<TXVarType>(m_Var.type); }
    ZELDWORD GetLength() const { return m_Var.length; }
    ZELDWORD GetFlags() const { return m_Var.flags; }
    void SetFlags(ZELDWORD flags) { m_Var.flags = flags; }
    const _TXVARIANT& GetRecord() const { return m_Var; }
    int GetSelfDelete() const { return m_bOwnsData; }
    void SetSelfDelete(int owns) { m_bOwnsData = owns; }
    CTxVariant* GetNext() const { return m_pNext; }
    void SetNext(CTxVariant* next) { m_pNext = next; }

    // Length of this variant's 8-bit (16-bit) text, 0 for any other value.
    ZELDWORD Strlen() const;
    ZELDWORD UStrlen() const;
    // Raw buffer helpers; null counts as the empty text. Copies include the terminator.
    static ZELDWORD Strlen(const char* text);
    static ZELDWORD UStrlen(const zelwchar* text);
    static void Strcpy(char* destination, const char* source);
    static void UStrcpy(zelwchar* destination, const zelwchar* source);
    static void Memcpy(void* destination, const void* source, ZELDWORD length);

    // The empty state without freeing anything (constructors only).
    void Init();
    // Frees owned data; type, length, value and flag word 0, owning nothing. Allowed values stay.
    void Empty();
    // Becomes a copy of the record (see the class comment of the source file for the rules).
    void VariantCopy(const _TXVARIANT& record, int copy);
    // Takes the record's type, length, flag word and value without owning anything.
    void Attach(const _TXVARIANT& record);

    // Prepends a deep copy to the list of allowed values.
    void AddPossibleValue(const CTxVariant& value);
    CTxVariant* GetPossibleValueList() const { return m_pPossibleValues; }
    void EmptyPossibleValues();

    // The text form into buffer (cut to size - 1 characters, always terminated); null when the
    // type has no text form. A size of 0 or less returns the buffer untouched.
    char* AsString(char* buffer, int size) const;
    // The same, at most 2047 characters; empty when the type has no text form.
    CZelString AsString() const;
    double AsNumber() const;
    // Adds the data bytes of binary values and float vectors to the running CRC-32.
    void GetChecksum(ZELDWORD& running) const;

    static void* operator new(std::size_t size);
    static void operator delete(void* block);

private:
    void SetText(const char* text);
    void SetText(const zelwchar* text);
    void SetOwnedBytes(TXVarType type, const void* data, ZELDWORD length);
    void CopyPossibleValuesFrom(const CTxVariant& other);

    _TXVARIANT m_Var;
    int m_bOwnsData;
    CTxVariant* m_pPossibleValues; // owned list, linked through m_pNext
    CTxVariant* m_pNext;
};
