// A named, displayable property of a core object: name, display name, category and value.
//
// A property inside an object's map belongs to that object, which deletes it directly. A free
// property starts with reference count 1 and is deleted by the Release that reaches 0. The count
// is plain, not atomic: a property is used by one thread at a time.
#pragma once

#include "TxVariant.h"

class TX_API CTxProperty
{
public:
    CTxProperty();
    explicit CTxProperty(const char* name);
    CTxProperty(const char* name, const _TXVARIANT& value);
    CTxProperty(const char* name, const CTxVariant& value);
    CTxProperty(const CTxProperty& other);
    virtual ~CTxProperty();

    virtual CTxProperty& operator=(const CTxProperty& other);
    virtual CTxProperty& operator=(const CTxVariant& value);
    virtual CTxProperty& operator=(void* data);
    virtual CTxProperty& operator=(int value);
    virtual CTxProperty& operator=(long value);
    virtual CTxProperty& operator=(double value);
    virtual CTxProperty& operator=(float value);
    virtual CTxProperty& operator=(unsigned long value);
    virtual CTxProperty& operator=(unsigned short value);
    virtual CTxProperty& operator=(unsigned char value);
    virtual CTxProperty& operator=(const zelwchar* text);
    virtual CTxProperty& operator=(const char* text);
    // True when other's name begins with this name and the values are equal.
    virtual bool operator==(const CTxProperty& other) const;
    virtual long AddRef();
    virtual long Release();
    virtual long GetRefCount() const;
    // The value's checksum, then the name's characters.
    virtual void GetChecksum(ZELDWORD& running) const;

    const char* GetName() const { return m_szName; }
    // Null sets the empty name; longer names are cut to 255 characters.
    void SetName(const char* name);
    // The display name, or the name when none is set.
    const char* GetDisplayName() const;
    void SetDisplayName(const char* name);
    CZelString GetCategory() const { return m_strCategory; }
    void SetCategory(const CZelString& category) { m_strCategory = category; }
    CTxVariant& GetValue() { return m_Value; }
    const CTxVariant& GetValue() const { return m_Value; }
    CTxProperty* GetNext() const { return m_pNext; }
    void SetNext(CTxProperty* next) { m_pNext = next; }

    char* Format(char* buffer, int size) const { return m_Value.AsString(buffer, size); }
    static char* Format(const _TXPROPERTY& record, char* buffer, int size);
    // Name and value record; text and binary data are shared, not copied.
    operator _TXPROPERTY() const;

    static void* operator new(std::size_t size);
    static void operator delete(void* block);

private:
    CTxProperty* m_pNext = nullptr;
    CZelString m_strCategory;
    long m_nRefCount = 1;
    char m_szName[TX_MAX_NAME_LENGTH + 1] = {};
    char m_szDisplayName[TX_MAX_NAME_LENGTH + 1] = {};
    CTxVariant m_Value;
};
