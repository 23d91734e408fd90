/*
 * Implements a variant value: a type tag selects which member of one storage slot is live, with a
 * length, flags and an owning flag beside it. Numbers sit in the slot itself; text, binary data
 * and vectors sit behind a pointer that is either borrowed or a malloc block the variant frees.
 * Setters such as SetText and SetOwnedBytes overwrite the fields without freeing, so assignments
 * run Empty first, and take a copy before that where the source may live inside this variant. Each
 * variant can also carry a list of permitted values, heap copies it owns, which plain assignments
 * leave alone.
 */
#include "zelVariant.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "zelText16.h"

CZelVariant::CZelVariant() = default;

// Sets the tag alone; no value or length is stored with it.
CZelVariant::CZelVariant(ZelVarType type)
{
    m_eType = type;
}

CZelVariant::CZelVariant(char value)
{
    m_eType = ZELVAR_CHAR;
    m_Value.cVal = value;
}

CZelVariant::CZelVariant(signed char value) : CZelVariant(static_cast<char>(value)) {}

CZelVariant::CZelVariant(unsigned char value) : CZelVariant(static_cast<char>(value)) {}

CZelVariant::CZelVariant(short value)
{
    m_eType = ZELVAR_SHORT;
    m_Value.sVal = value;
}

CZelVariant::CZelVariant(unsigned short value) : CZelVariant(static_cast<short>(value)) {}

// A plain int is kept as a boolean, not as a number: CZelVariant(5) formats as "Yes", while
// CZelVariant(5u) becomes ZELVAR_LONG and formats as "5".
CZelVariant::CZelVariant(int value)
{
    m_eType = ZELVAR_BOOL;
    m_Value.bVal = value;
}

// The bits are kept in a signed 32-bit field, so 4000000000 is stored, and formatted, as
// -294967296.
CZelVariant::CZelVariant(unsigned int value)
{
    m_eType = ZELVAR_LONG;
    m_Value.lVal = static_cast<std::int32_t>(value);
}

// Only the low 32 bits survive: where long has 64 bits, 4294967297 is stored as 1. Wider values
// need the long long overload.
CZelVariant::CZelVariant(long value) : CZelVariant(static_cast<unsigned int>(value)) {}

CZelVariant::CZelVariant(unsigned long value) : CZelVariant(static_cast<unsigned int>(value)) {}

CZelVariant::CZelVariant(long long value)
{
    m_eType = ZELVAR_INT64;
    m_Value.i64Val = value;
}

CZelVariant::CZelVariant(unsigned long long value) : CZelVariant(static_cast<long long>(value)) {}

CZelVariant::CZelVariant(float value)
{
    m_eType = ZELVAR_FLOAT;
    m_Value.fVal = value;
}

CZelVariant::CZelVariant(double value)
{
    m_eType = ZELVAR_DOUBLE;
    m_Value.dVal = value;
}

CZelVariant::CZelVariant(const char* text)
{
    SetText(text);
}

CZelVariant::CZelVariant(const zelwchar* text)
{
    SetText(text);
}

// Vectors share the ZELVAR_FLOAT tag with plain floats. The stored byte length is what tells them
// apart, see IsVector.
CZelVariant::CZelVariant(const VDouble& value)
{
    SetOwnedBytes(ZELVAR_FLOAT, &value, sizeof(value));
}

CZelVariant::CZelVariant(const VTriple& value)
{
    SetOwnedBytes(ZELVAR_FLOAT, &value, sizeof(value));
}

CZelVariant::CZelVariant(const VQuad& value)
{
    SetOwnedBytes(ZELVAR_FLOAT, &value, sizeof(value));
}

// With copy set, the bytes are duplicated and owned; otherwise the caller's pointer is borrowed
// and must outlive its use here.
CZelVariant::CZelVariant(const void* data, ZELDWORD length, int copy)
{
    if (copy && length != 0 && data != nullptr)
    {
        SetOwnedBytes(ZELVAR_BINARY, data, length);
    }
    else
    {
        m_eType = ZELVAR_BINARY;
        m_nLength = length;
        m_Value.pVal = const_cast<void*>(data);
    }
    // The flag can be set on a borrowed pointer when length is 0. Empty frees binary data only if
    // its length is nonzero, so that pointer is left to its owner.
    m_bSelfDelete = copy != 0;
}

// Builds a value from raw bytes. For numbers, value must point to at least as many bytes as the
// type is wide (1, 2, 4 or 8), whatever length says; for text and binary it is the data pointer
// itself.
CZelVariant::CZelVariant(ZelVarType type, const void* value, ZELDWORD length)
{
    // A missing value reads as zero rather than through a null pointer.
    static const unsigned char kZero[8] = {};
    const void* source = value != nullptr ? value : kZero;
    switch (type)
    {
    case ZELVAR_CHAR: std::memcpy(&m_Value, source, 1); break;
    case ZELVAR_SHORT: std::memcpy(&m_Value, source, 2); break;
    case ZELVAR_FLOAT:
        // A vector here would otherwise leave a float where a pointer is expected; it is copied.
        if ((length == 8 || length == 12 || length == 16) && value != nullptr)
        {
            // Sets type, length and owning flag itself, so the common tail below must not run
            // after it.
            SetOwnedBytes(ZELVAR_FLOAT, value, length);
            return;
        }
        // A null value with a vector length, say 12, also lands here and becomes the float 0. The
        // tail then stores length 0, without which IsVector would take the float's bits for a
        // pointer.
        std::memcpy(&m_Value, source, 4);
        break;
    case ZELVAR_LONG:
    case ZELVAR_BOOL: std::memcpy(&m_Value, source, 4); break;
    case ZELVAR_DOUBLE:
    case ZELVAR_INT64: std::memcpy(&m_Value, source, 8); break;
    case ZELVAR_BINARY:
    case ZELVAR_STRING:
    // Borrowed: the owning flag is not set, so the data stays the caller's to free.
    case ZELVAR_WSTRING: m_Value.pVal = const_cast<void*>(value); break;
    default: return;
    }
    m_eType = type;
    // Only a vector length means anything for type 4: any other keeps it a float.
    m_nLength = type == ZELVAR_FLOAT ? 0 : length;
}

// VariantCopy carries the value but drops any permitted values of the target, so the list is
// copied after it. Each entry is itself copy-constructed, which brings nested lists along.
CZelVariant::CZelVariant(const CZelVariant& other)
{
    VariantCopy(other, 1);
    CopyPossibleValues(other);
}

CZelVariant::CZelVariant(const CZelVariant* other)
{
    if (other == nullptr)
        return;
    VariantCopy(*other, 1);
    CopyPossibleValues(*other);
}

CZelVariant::~CZelVariant()
{
    EmptyPossibleValues();
    Empty();
    m_PossibleValues.ClearAndFreeHeap();
}

ZELLONG CZelVariant::AddRef()
{
    return ++m_nRefCount;
}

// Reaching zero deletes the object, so a counted variant must have been created with new, and the
// caller must not touch it afterwards.
ZELLONG CZelVariant::Release()
{
    const ZELLONG count = --m_nRefCount;
    if (count == 0)
        delete this;
    return count;
}

ZELLONG CZelVariant::GetRefCount() const
{
    return m_nRefCount;
}

CZelVariant& CZelVariant::operator=(const CZelVariant& other)
{
    if (this == &other)
        return *this;
    // Built apart first: other may be one of this variant's own permitted values.
    CZelVariant copy(other);
    // Empty decides what to free from the current type, length and owning flag, so it has to run
    // before they are overwritten. The reference count is not assigned: it belongs to this object,
    // not to its value.
    Empty();
    EmptyPossibleValues();
    m_eType = copy.m_eType;
    m_nLength = copy.m_nLength;
    m_dwFlags = copy.m_dwFlags;
    m_Value = copy.m_Value;
    m_bSelfDelete = copy.m_bSelfDelete;
    m_PossibleValues = std::move(copy.m_PossibleValues);
    // The copy no longer owns what it handed over.
    copy.m_bSelfDelete = 0;
    copy.m_eType = ZELVAR_EMPTY;
    copy.m_Value.pVal = nullptr;
    return *this;
}

// The source may lie in the very block this variant owns, so it is taken onto the stack before
// Empty frees that block. The other two vector assignments do the same.
CZelVariant& CZelVariant::operator=(const VQuad& value)
{
    VQuad v = value;
    Empty();
    SetOwnedBytes(ZELVAR_FLOAT, &v, sizeof(v));
    return *this;
}

CZelVariant& CZelVariant::operator=(const VTriple& value)
{
    VTriple v = value;
    Empty();
    SetOwnedBytes(ZELVAR_FLOAT, &v, sizeof(v));
    return *this;
}

CZelVariant& CZelVariant::operator=(const VDouble& value)
{
    VDouble v = value;
    Empty();
    SetOwnedBytes(ZELVAR_FLOAT, &v, sizeof(v));
    return *this;
}

// Borrows the pointer. Empty has left the length at 0 and the owning flag clear, so it is never
// freed from here.
CZelVariant& CZelVariant::operator=(void* data)
{
    Empty();
    m_eType = ZELVAR_BINARY;
    m_Value.pVal = data;
    return *this;
}

CZelVariant& CZelVariant::operator=(int value)
{
    Empty();
    m_eType = ZELVAR_BOOL;
    m_Value.bVal = value;
    return *this;
}

CZelVariant& CZelVariant::operator=(double value)
{
    Empty();
    m_eType = ZELVAR_DOUBLE;
    m_Value.dVal = value;
    return *this;
}

CZelVariant& CZelVariant::operator=(float value)
{
    Empty();
    m_eType = ZELVAR_FLOAT;
    m_Value.fVal = value;
    return *this;
}

CZelVariant& CZelVariant::operator=(unsigned int value)
{
    Empty();
    m_eType = ZELVAR_LONG;
    m_Value.lVal = static_cast<std::int32_t>(value);
    return *this;
}

CZelVariant& CZelVariant::operator=(long value)
{
    return *this = static_cast<unsigned int>(value);
}

CZelVariant& CZelVariant::operator=(unsigned long value)
{
    return *this = static_cast<unsigned int>(value);
}

CZelVariant& CZelVariant::operator=(short value)
{
    Empty();
    m_eType = ZELVAR_SHORT;
    m_Value.sVal = value;
    return *this;
}

CZelVariant& CZelVariant::operator=(unsigned short value)
{
    return *this = static_cast<short>(value);
}

CZelVariant& CZelVariant::operator=(char value)
{
    Empty();
    m_eType = ZELVAR_CHAR;
    m_Value.cVal = value;
    return *this;
}

CZelVariant& CZelVariant::operator=(unsigned char value)
{
    return *this = static_cast<char>(value);
}

CZelVariant& CZelVariant::operator=(signed char value)
{
    return *this = static_cast<char>(value);
}

CZelVariant& CZelVariant::operator=(long long value)
{
    Empty();
    m_eType = ZELVAR_INT64;
    m_Value.i64Val = value;
    return *this;
}

CZelVariant& CZelVariant::operator=(unsigned long long value)
{
    return *this = static_cast<long long>(value);
}

CZelVariant& CZelVariant::operator=(const zelwchar* text)
{
    // The text may be this variant's own: copy it before the old value goes.
    CZelVariant copy(text);
    Empty();
    // The length needs no swap: Empty and SetText both leave it 0. The temporary ends up with the
    // emptied fields, so its destructor frees nothing.
    std::swap(m_eType, copy.m_eType);
    std::swap(m_Value, copy.m_Value);
    std::swap(m_bSelfDelete, copy.m_bSelfDelete);
    return *this;
}

CZelVariant& CZelVariant::operator=(const char* text)
{
    CZelVariant copy(text);
    Empty();
    std::swap(m_eType, copy.m_eType);
    std::swap(m_Value, copy.m_Value);
    std::swap(m_bSelfDelete, copy.m_bSelfDelete);
    return *this;
}

// Resets the fields without freeing anything, so it suits only a variant that owns no block.
// Permitted values are left as they are.
void CZelVariant::Init()
{
    m_nRefCount = 1;
    m_eType = ZELVAR_EMPTY;
    m_nLength = 0;
    m_dwFlags = 0;
    m_Value.i64Val = 0;
    m_bSelfDelete = 0;
}

bool CZelVariant::IsVector() const
{
    return m_eType == ZELVAR_FLOAT && (m_nLength == 8 || m_nLength == 12 || m_nLength == 16);
}

// Tells whether the slot may be read as a pointer. Empty, GetPointer and VariantCopy rely on it,
// so a new pointer-bearing type has to be added here too.
bool CZelVariant::HoldsPointer() const
{
    return m_eType == ZELVAR_BINARY || m_eType == ZELVAR_STRING || m_eType == ZELVAR_WSTRING || IsVector();
}

const void* CZelVariant::GetPointer() const
{
    return HoldsPointer() ? m_Value.pVal : nullptr;
}

// Text is freed whatever its length, because SetText stores 0 there; binary data and vectors need
// a nonzero length. Everything is zeroed afterwards, so a second call does nothing. Permitted
// values and the reference count are untouched.
void CZelVariant::Empty()
{
    // Only the pointer-bearing types can own memory: an owning flag on a number is ignored.
    if (m_bSelfDelete && HoldsPointer() && m_Value.pVal != nullptr &&
        (m_eType == ZELVAR_STRING || m_eType == ZELVAR_WSTRING || m_nLength != 0))
        std::free(m_Value.pVal);
    m_eType = ZELVAR_EMPTY;
    m_nLength = 0;
    m_dwFlags = 0;
    m_Value.i64Val = 0;
    m_bSelfDelete = 0;
}

// Stores an owned copy and treats null as "". The old value is not freed, so callers start from an
// emptied or new variant. If malloc fails, the type is still ZELVAR_STRING with a null pointer,
// which readers must allow for.
void CZelVariant::SetText(const char* text)
{
    if (text == nullptr)
        text = "";
    const std::size_t bytes = std::strlen(text) + 1;
    void* data = std::malloc(bytes);
    if (data != nullptr)
        std::memcpy(data, text, bytes);
    m_eType = ZELVAR_STRING;
    m_nLength = 0;
    m_Value.pVal = data;
    m_bSelfDelete = 1;
}

void CZelVariant::SetText(const zelwchar* text)
{
    static const zelwchar kEmpty[1] = {0};
    if (text == nullptr)
        text = kEmpty;
    // The terminator is counted before scaling: three characters take four units.
    const std::size_t bytes = (gwcslen16(text) + 1) * sizeof(zelwchar);
    void* data = std::malloc(bytes);
    if (data != nullptr)
        std::memcpy(data, text, bytes);
    m_eType = ZELVAR_WSTRING;
    m_nLength = 0;
    m_Value.pVal = data;
    m_bSelfDelete = 1;
}

// Duplicates length bytes into a malloc block, matching the free in Empty. Like SetText it frees
// nothing first; callers pass a nonzero length and non-null data.
void CZelVariant::SetOwnedBytes(ZelVarType type, const void* data, ZELDWORD length)
{
    void* copy = std::malloc(length);
    if (copy == nullptr)
    {
        // Out of memory: an empty value of the type rather than a length without data.
        m_eType = type;
        m_nLength = 0;
        m_Value.pVal = nullptr;
        m_bSelfDelete = 0;
        return;
    }
    std::memcpy(copy, data, length);
    m_eType = type;
    m_nLength = length;
    m_Value.pVal = copy;
    m_bSelfDelete = 1;
}

// Replaces this value with a copy of source and deletes the permitted values held here; those of
// source are not copied. The deep argument matters only for binary data: text and vectors are
// always duplicated.
void CZelVariant::VariantCopy(const CZelVariant& source, int deep)
{
    if (&source == this)
        return;
    // Source may be one of the permitted values about to be destroyed: copy it first.
    for (ZELDWORD i = 0; i < m_PossibleValues.GetSize(); ++i)
    {
        if (m_PossibleValues[i] == &source)
        {
            // The local copy is not in the list, so the nested call passes this check and goes on
            // to the real copy.
            const CZelVariant kept(source);
            VariantCopy(kept, deep);
            return;
        }
    }
    EmptyPossibleValues();
    Empty();
    const ZELDWORD flags = source.m_dwFlags;
    if (source.m_eType == ZELVAR_BINARY)
    {
        // Only data the source owns is duplicated: borrowed data stays borrowed, so that its
        // owner alone decides how long it lives.
        if (deep && source.m_bSelfDelete && source.m_nLength != 0 && source.m_Value.pVal != nullptr)
        {
            SetOwnedBytes(ZELVAR_BINARY, source.m_Value.pVal, source.m_nLength);
        }
        else
        {
            // The owning flag stays 0 after Empty, so the block is not freed twice. If source owns
            // the data and deep is 0, this pointer is valid only as long as source keeps it.
            m_eType = ZELVAR_BINARY;
            m_nLength = source.m_nLength;
            m_Value.pVal = source.m_Value.pVal;
        }
    }
    else if (source.m_eType == ZELVAR_STRING && source.m_Value.pVal != nullptr)
    {
        SetText(static_cast<const char*>(source.m_Value.pVal));
        // SetText has just zeroed the length. The text was copied up to its terminator, not by
        // this number.
        m_nLength = source.m_nLength;
    }
    else if (source.m_eType == ZELVAR_WSTRING && source.m_Value.pVal != nullptr)
    {
        SetText(static_cast<const zelwchar*>(source.m_Value.pVal));
        m_nLength = source.m_nLength;
    }
    else if (source.IsVector() && source.m_Value.pVal != nullptr)
    {
        SetOwnedBytes(ZELVAR_FLOAT, source.m_Value.pVal, source.m_nLength);
    }
    else
    {
        m_eType = source.m_eType;
        // A vector without data must not keep its length, or IsVector would promise a pointer; it
        // becomes a plain float.
        m_nLength = source.IsVector() ? 0 : source.m_nLength;
        m_Value = source.m_Value;
        if (source.HoldsPointer())
            m_Value.pVal = nullptr;
    }
    m_dwFlags = flags;
}

// The list here is emptied before other is read, so other must be a different variant.
void CZelVariant::CopyPossibleValues(const CZelVariant& other)
{
    EmptyPossibleValues();
    for (ZELDWORD i = 0; i < other.m_PossibleValues.GetSize(); ++i)
        AddPossibleValue(*other.m_PossibleValues[i]);
}

CZelString CZelVariant::Format() const
{
    CZelString text;
    switch (m_eType)
    {
    case ZELVAR_CHAR: text.Format("%c", static_cast<unsigned char>(m_Value.cVal)); break;
    // Goes through an unsigned 16-bit type, so a stored -1 prints as 65535.
    case ZELVAR_SHORT: text.Format("%d", static_cast<int>(static_cast<std::uint16_t>(m_Value.sVal))); break;
    case ZELVAR_LONG: text.Format("%d", static_cast<int>(m_Value.lVal)); break;
    case ZELVAR_FLOAT:
        // The vector test comes first because fVal would otherwise show part of a pointer. Two
        // floats 1 and 2.5 give "1.000000 2.500000".
        if (IsVector())
        {
            const float* f = static_cast<const float*>(m_Value.pVal);
            if (f == nullptr)
                text.SetString("");
            else if (m_nLength == 8)
                text.Format("%f %f", f[0], f[1]);
            else if (m_nLength == 12)
                text.Format("%f %f %f", f[0], f[1], f[2]);
            else
                text.Format("%f %f %f %f", f[0], f[1], f[2], f[3]);
        }
        else
        {
            text.Format("%f", m_Value.fVal);
        }
        break;
    case ZELVAR_DOUBLE: text.Format("%lf", m_Value.dVal); break;
    case ZELVAR_BINARY: text.SetString("<Binary>"); break;
    case ZELVAR_BOOL: text.SetString(m_Value.bVal != 0 ? "Yes" : "No"); break;
    case ZELVAR_STRING: text.SetString(m_Value.pVal != nullptr ? static_cast<const char*>(m_Value.pVal) : ""); break;
    case ZELVAR_WSTRING:
        if (m_Value.pVal != nullptr)
            text.SetString(static_cast<const zelwchar*>(m_Value.pVal));
        else
            text.SetString("");
        break;
    // An empty variant ends up here too.
    default: text.SetString("(unknown)"); break;
    }
    return text;
}

// Writes at most size bytes and adds the terminator only if there is room: "Yes" with size 4 is
// terminated, with size 3 it fills the buffer without one.
char* CZelVariant::Format(char* buffer, ZELDWORD size) const
{
    if (buffer == nullptr)
        return buffer;
    const CZelString text = Format();
    const char* narrow = text.GetString();
    const std::size_t length = std::strlen(narrow);
    const std::size_t n = length < size ? length : size;
    std::memcpy(buffer, narrow, n);
    if (n < size)
        buffer[n] = '\0';
    return buffer;
}

// The list owns a separate copy, so the caller keeps its own value and may change or destroy it.
void CZelVariant::AddPossibleValue(const CZelVariant& value)
{
    CZelVariant* copy = new CZelVariant(value);
    const ZELDWORD before = m_PossibleValues.GetSize();
    m_PossibleValues.Add(copy);
    // An unchanged size means the list did not take the pointer, and nothing else would free the
    // copy.
    if (m_PossibleValues.GetSize() == before)
        delete copy;
}

void CZelVariant::EmptyPossibleValues()
{
    for (ZELDWORD i = 0; i < m_PossibleValues.GetSize(); ++i)
        delete m_PossibleValues[i];
    // The list holds raw pointers, now dangling; left in place, they would be deleted again by the
    // next call or the destructor.
    m_PossibleValues.Clear();
}

ZELDWORD CZelVariant::Strlen(const char* text)
{
    return text != nullptr ? static_cast<ZELDWORD>(std::strlen(text)) : 0;
}

ZELDWORD CZelVariant::UStrlen(const zelwchar* text)
{
    return text != nullptr ? static_cast<ZELDWORD>(gwcslen16(text)) : 0;
}

// Copies the terminator too, so dst needs room for strlen(src) + 1 bytes, and the two must not
// overlap.
void CZelVariant::Strcpy(char* dst, const char* src)
{
    if (dst == nullptr || src == nullptr)
        return;
    std::memcpy(dst, src, std::strlen(src) + 1);
}

void CZelVariant::UStrcpy(zelwchar* dst, const zelwchar* src)
{
    if (dst == nullptr || src == nullptr)
        return;
    gwcscpy16(dst, src);
}

void CZelVariant::Memcpy(void* dst, const void* src, ZELDWORD length)
{
    if (dst == nullptr || src == nullptr || length == 0)
        return;
    // memmove lets the two ranges overlap.
    std::memmove(dst, src, length);
}

// Measures the text itself rather than returning the stored length, which is usually 0 for text.
// Other types, wide text included, give 0.
ZELDWORD CZelVariant::Strlen() const
{
    return m_eType == ZELVAR_STRING ? Strlen(static_cast<const char*>(m_Value.pVal)) : 0;
}

// Counts zelwchar units, not bytes.
ZELDWORD CZelVariant::UStrlen() const
{
    return m_eType == ZELVAR_WSTRING ? UStrlen(static_cast<const zelwchar*>(m_Value.pVal)) : 0;
}
