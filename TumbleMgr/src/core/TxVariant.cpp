// CTxVariant. Copy rules (VariantCopy): texts are always copied and owned; binary data with a
// non-zero length is copied when asked, else borrowed; float vectors are always copied, so a
// copy never points into a variant that may be freed before it; other types take the 8 value
// bytes. A variant that owns its data drops its allowed values before taking a new value.
#include "TxVariant.h"

#include <charconv>
#include <cstring>

#include "TxMemory.h"
#include "zelCRC32.h"
#include "zelMathTypes.h"
#include "zelMemory.h"

namespace
{

// AsString () formats into a buffer of this many characters, terminator included.
constexpr int kTextFormSize = 2048;

// A request for 0 bytes is raised to 1, so even empty data asks for a real block. Blocks from here
// are given back with zelFree in Empty.
void* AllocateData(std::size_t size)
{
    return zelAllocateBuffer(size != 0 ? size : 1, "TxVariant", __LINE__);
}

// A non-zero length is the sole mark of a vector: the value is then a pointer to floats instead of
// an inline float. Reading one form as the other would treat an address as a number.
bool IsVector(const _TXVARIANT& record)
{
    return record.type == TXVAR_FLOAT && record.length != 0;
}

// Texts are recognised by type because SetText does not record their length in the record.
bool HoldsText(const _TXVARIANT& record)
{
    return record.type == TXVAR_STRING || record.type == TXVAR_WSTRING;
}

} // namespace

// Must stay paired with operator delete below: both name the same memory category, TX_MEM_VARIANT.
void* CTxVariant::operator new(std::size_t size)
{
    return TxAllocate(TX_MEM_VARIANT, size, __LINE__);
}

void CTxVariant::operator delete(void* block)
{
    TxFree(TX_MEM_VARIANT, block);
}

// Each constructor calls this first, because the setters and VariantCopy rely on the owned flag
// and the pointers having defined values. It frees nothing, so running it on a variant that holds
// data would lose that data.
void CTxVariant::Init()
{
    std::memset(&m_Var, 0, sizeof(m_Var));
    m_bOwnsData = 0;
    m_pPossibleValues = nullptr;
    m_pNext = nullptr;
}

CTxVariant::CTxVariant()
{
    Init();
}
CTxVariant::CTxVariant(TXVarType type)
{
    Init();
    m_Var.type = type;
}
// Goes through unsigned char, so a negative character such as -1 is stored as 255.
CTxVariant::CTxVariant(char value)
{
    Init();
    m_Var.type = TXVAR_CHAR;
    m_Var.value.bVal = static_cast<unsigned char>(value);
}
CTxVariant::CTxVariant(unsigned char value)
{
    Init();
    m_Var.type = TXVAR_CHAR;
    m_Var.value.bVal = value;
}
CTxVariant::CTxVariant(short value)
{
    Init();
    m_Var.type = TXVAR_SHORT;
    m_Var.value.iVal = value;
}
// Stored in a signed field with its bits kept: 65535 is held as -1, and GetWord turns it back into
// 65535.
CTxVariant::CTxVariant(unsigned short value)
{
    Init();
    m_Var.type = TXVAR_SHORT;
    m_Var.value.iVal = static_cast<std::int16_t>(value);
}
CTxVariant::CTxVariant(long value)
{
    Init();
    m_Var.type = TXVAR_LONG;
    m_Var.value.lVal = static_cast<std::int32_t>(value);
}
// Only the low 32 bits are kept where unsigned long is wider.
CTxVariant::CTxVariant(unsigned long value)
{
    Init();
    m_Var.type = TXVAR_LONG;
    m_Var.value.lVal = static_cast<std::int32_t>(value);
}
CTxVariant::CTxVariant(unsigned int value)
{
    Init();
    m_Var.type = TXVAR_LONG;
    m_Var.value.lVal = static_cast<std::int32_t>(value);
}
CTxVariant::CTxVariant(float value)
{
    Init();
    m_Var.type = TXVAR_FLOAT;
    m_Var.value.fltVal = value;
}
CTxVariant::CTxVariant(double value)
{
    Init();
    m_Var.type = TXVAR_DOUBLE;
    m_Var.value.dblVal = value;
}
// An int makes a boolean, not a number: CTxVariant(5) has type TXVAR_BOOL and keeps the 5. Pass a
// long to get TXVAR_LONG.
CTxVariant::CTxVariant(int value)
{
    Init();
    m_Var.type = TXVAR_BOOL;
    m_Var.value.boolVal = value;
}
CTxVariant::CTxVariant(long long value)
{
    Init();
    m_Var.type = TXVAR_INT64;
    m_Var.value.llVal = value;
}
CTxVariant::CTxVariant(const char* text)
{
    Init();
    SetText(text);
}
CTxVariant::CTxVariant(const zelwchar* text)
{
    Init();
    SetText(text);
}
// Vectors of two, three and four floats share the type TXVAR_FLOAT and are told apart by their
// length in bytes.
CTxVariant::CTxVariant(const VDouble& value)
{
    Init();
    SetOwnedBytes(TXVAR_FLOAT, &value, sizeof(value));
}
CTxVariant::CTxVariant(const VTriple& value)
{
    Init();
    SetOwnedBytes(TXVAR_FLOAT, &value, sizeof(value));
}
CTxVariant::CTxVariant(const VQuad& value)
{
    Init();
    SetOwnedBytes(TXVAR_FLOAT, &value, sizeof(value));
}

// Copies the bytes if asked to own them, otherwise keeps the caller's pointer, which must then
// outlive this variant. With length 0 the pointer is kept even when own is set; Empty does not
// free it, because it frees binary data only when the length is non-zero.
CTxVariant::CTxVariant(const void* data, ZELDWORD length, int own)
{
    Init();
    m_Var.type = TXVAR_BINARY;
    m_Var.length = length;
    if (own && length != 0 && data != nullptr)
    {
        m_Var.value.pVal = AllocateData(length);
        std::memcpy(m_Var.value.pVal, data, length);
    }
    else
        m_Var.value.pVal = const_cast<void*>(data);
    m_bOwnsData = own;
}

CTxVariant::CTxVariant(const _TXVARIANT& record)
{
    Init();
    VariantCopy(record, 1);
}

// Takes over value and allowed values, but not the source's place in a list: m_pNext stays null
// from Init, so a copy of a list entry is not linked to that entry's neighbours.
CTxVariant::CTxVariant(const CTxVariant& other)
{
    Init();
    VariantCopy(other.m_Var, 1);
    CopyPossibleValuesFrom(other);
}

// A null pointer gives an empty variant instead of failing.
CTxVariant::CTxVariant(const CTxVariant* other)
{
    Init();
    if (other == nullptr)
        return;
    VariantCopy(other->m_Var, 1);
    CopyPossibleValuesFrom(*other);
}

CTxVariant::~CTxVariant()
{
    Empty();
    EmptyPossibleValues();
}

// Does not free what the variant held before, so callers must have run Init or Empty first. A null
// text becomes an empty one: the length is 0 and the single byte copied is the terminator of the
// literal.
void CTxVariant::SetText(const char* text)
{
    const ZELDWORD length = Strlen(text);
    char* copy = static_cast<char*>(AllocateData(length + 1));
    std::memcpy(copy, text != nullptr ? text : "", length + 1);
    m_Var.type = TXVAR_STRING;
    m_Var.value.pVal = copy;
    m_bOwnsData = 1;
}

void CTxVariant::SetText(const zelwchar* text)
{
    const ZELDWORD length = UStrlen(text);
    // The length counts characters, not bytes. With two-byte characters, a text of three needs (3
    // + 1) * 2 = 8 bytes.
    auto* copy = static_cast<zelwchar*>(AllocateData((length + 1) * sizeof(zelwchar)));
    if (length != 0)
        std::memcpy(copy, text, length * sizeof(zelwchar));
    // The terminator is written separately because a null text has none to copy.
    copy[length] = 0;
    m_Var.type = TXVAR_WSTRING;
    m_Var.value.pVal = copy;
    m_bOwnsData = 1;
}

// Like SetText, this overwrites the old pointer without freeing it, so the variant must already be
// empty. The length is in bytes, and the data must not be null.
void CTxVariant::SetOwnedBytes(TXVarType type, const void* data, ZELDWORD length)
{
    m_Var.type = type;
    m_Var.length = length;
    m_Var.value.pVal = AllocateData(length);
    std::memcpy(m_Var.value.pVal, data, length);
    m_bOwnsData = 1;
}

// Releases the value and returns the record to type 0 with zero length and flags. Borrowed data is
// merely forgotten. The list of allowed values stays as it is; VariantCopy, Attach and the
// destructor clear it by a separate call.
void CTxVariant::Empty()
{
    // A text is freed whatever its length field says. For the other types, length 0 means an
    // inline value or a kept pointer, so there is no block to free.
    if (m_bOwnsData && (HoldsText(m_Var) || m_Var.length != 0))
        zelFree(m_Var.value.pVal);
    std::memset(&m_Var, 0, sizeof(m_Var));
    m_bOwnsData = 0;
}

// Each copy constructor and copy assignment comes through here. The record must not point into
// this variant's own data, since that is freed before the source is read through its pointer.
void CTxVariant::VariantCopy(const _TXVARIANT& record, int copy)
{
    // Without this check, Empty would wipe the value that is about to be copied.
    if (&record == &m_Var)
        return;
    if (m_bOwnsData)
        EmptyPossibleValues();
    const _TXVARIANT source = record;
    Empty();
    m_Var.type = source.type;
    m_Var.length = source.length;
    m_Var.flags = source.flags;
    // Empty has left the owned flag at 0, and the two setters raise it again when they make a
    // copy. The last branch leaves it at 0, so a pointer taken there is borrowed and not freed
    // later.
    if (source.type == TXVAR_STRING)
        SetText(static_cast<const char*>(source.value.pVal));
    else if (source.type == TXVAR_WSTRING)
        SetText(static_cast<const zelwchar*>(source.value.pVal));
    else if (IsVector(source) && source.value.pVal != nullptr)
        SetOwnedBytes(TXVAR_FLOAT, source.value.pVal, source.length);
    else if (source.type == TXVAR_BINARY && copy && source.length != 0 && source.value.pVal != nullptr)
        SetOwnedBytes(TXVAR_BINARY, source.value.pVal, source.length);
    else
        m_Var.value = source.value;
}

// Takes the record as it stands, pointers included, without copying. The owned flag stays 0, so
// the data behind a pointer remains the provider's to free and must outlive its use here.
void CTxVariant::Attach(const _TXVARIANT& record)
{
    if (&record == &m_Var)
        return;
    if (m_bOwnsData)
        EmptyPossibleValues();
    const _TXVARIANT source = record;
    Empty();
    m_Var = source;
}

// Puts a copy at the head of the list, so the newest entry comes first: adding A, B and C gives C,
// B, A.
void CTxVariant::AddPossibleValue(const CTxVariant& value)
{
    auto* copy = new CTxVariant(value);
    copy->m_pNext = m_pPossibleValues;
    m_pPossibleValues = copy;
}

void CTxVariant::EmptyPossibleValues()
{
    while (m_pPossibleValues != nullptr)
    {
        // The link must be read before the entry is deleted. Deleting an entry runs its
        // destructor, which also frees that entry's own allowed values.
        CTxVariant* next = m_pPossibleValues->m_pNext;
        delete m_pPossibleValues;
        m_pPossibleValues = next;
    }
}

// Walks from the head while AddPossibleValue inserts at the head, so the copied entries end up in
// the opposite order.
void CTxVariant::CopyPossibleValuesFrom(const CTxVariant& other)
{
    for (const CTxVariant* entry = other.m_pPossibleValues; entry != nullptr; entry = entry->m_pNext)
        AddPossibleValue(*entry);
}

CTxVariant& CTxVariant::operator=(const CTxVariant& other)
{
    // VariantCopy would return early on self-assignment, but the allowed values would then be
    // copied onto their own list and appear twice.
    if (this == &other)
        return *this;
    VariantCopy(other.m_Var, 1);
    CopyPossibleValuesFrom(other);
    return *this;
}

CTxVariant& CTxVariant::operator=(const _TXVARIANT& record)
{
    VariantCopy(record, 1);
    return *this;
}

// Empty must come first in the vector assignments, because SetOwnedBytes replaces the pointer
// without freeing the old block.
CTxVariant& CTxVariant::operator=(const VQuad& value)
{
    Empty();
    SetOwnedBytes(TXVAR_FLOAT, &value, sizeof(value));
    return *this;
}
CTxVariant& CTxVariant::operator=(const VTriple& value)
{
    Empty();
    SetOwnedBytes(TXVAR_FLOAT, &value, sizeof(value));
    return *this;
}
CTxVariant& CTxVariant::operator=(const VDouble& value)
{
    Empty();
    SetOwnedBytes(TXVAR_FLOAT, &value, sizeof(value));
    return *this;
}

// Borrows the pointer and records length 0, as the size is unknown. Empty therefore does not free
// it, and GetChecksum skips it.
CTxVariant& CTxVariant::operator=(void* data)
{
    Empty();
    m_Var.type = TXVAR_BINARY;
    m_Var.value.pVal = data;
    return *this;
}

// As in the constructor, an int is stored as a boolean; assigning a long stores a number.
CTxVariant& CTxVariant::operator=(int value)
{
    Empty();
    m_Var.type = TXVAR_BOOL;
    m_Var.value.boolVal = value;
    return *this;
}
CTxVariant& CTxVariant::operator=(double value)
{
    SetDouble(value);
    return *this;
}
CTxVariant& CTxVariant::operator=(float value)
{
    SetFloat(value);
    return *this;
}
CTxVariant& CTxVariant::operator=(long value)
{
    SetDWord(static_cast<ZELDWORD>(value));
    return *this;
}
CTxVariant& CTxVariant::operator=(unsigned long value)
{
    SetDWord(static_cast<ZELDWORD>(value));
    return *this;
}
CTxVariant& CTxVariant::operator=(unsigned short value)
{
    SetWord(value);
    return *this;
}
CTxVariant& CTxVariant::operator=(unsigned char value)
{
    SetByte(value);
    return *this;
}

CTxVariant& CTxVariant::operator=(const zelwchar* text)
{
    // The text may be this variant's own.
    CTxVariant copy(text);
    Empty();
    SetText(static_cast<const zelwchar*>(copy.m_Var.value.pVal));
    return *this;
}

CTxVariant& CTxVariant::operator=(const char* text)
{
    // The temporary copy is made before Empty, so assigning a variant its own text still works.
    // The temporary frees its block on return, which is why the text is copied a second time
    // below.
    CTxVariant copy(text);
    Empty();
    SetText(static_cast<const char*>(copy.m_Var.value.pVal));
    return *this;
}

// The owned flag, flags, length and type must match before values are compared, so borrowed binary
// data does not equal an owned copy of the same bytes.
bool CTxVariant::operator==(const CTxVariant& other) const
{
    if (m_bOwnsData != other.m_bOwnsData || m_Var.flags != other.m_Var.flags || m_Var.length != other.m_Var.length ||
        m_Var.type != other.m_Var.type)
        return false;
    switch (m_Var.type)
    {
    case TXVAR_STRING:
        return CZelString(static_cast<const char*>(m_Var.value.pVal)) ==
               CZelString(static_cast<const char*>(other.m_Var.value.pVal));
    case TXVAR_WSTRING:
        return CZelString(static_cast<const zelwchar*>(m_Var.value.pVal)) ==
               CZelString(static_cast<const zelwchar*>(other.m_Var.value.pVal));
    case TXVAR_STRINGZ:
        // Values of this type do not compare equal, not even a variant with itself.
        return false;
    default:
        // Compares the stored bits: 0.0 and -0.0 differ, and a pointer is compared by address, not
        // by what it points to. Narrow types leave part of the field unused, so the zeroing in
        // Init and Empty matters here.
        return std::memcmp(m_Var.value.raw, other.m_Var.value.raw, sizeof(m_Var.value.raw)) == 0;
    }
}

bool CTxVariant::operator!=(const CTxVariant& other) const
{
    return !(*this == other);
}

// The typed getters do not convert: the stored type must match exactly, otherwise the default
// comes back. GetDWord on a short gives its default; AsNumber is the converting way to read a
// number.
unsigned char CTxVariant::GetByte(unsigned char defaultValue) const
{
    return m_Var.type == TXVAR_CHAR ? m_Var.value.bVal : defaultValue;
}
unsigned short CTxVariant::GetWord(unsigned short defaultValue) const
{
    return m_Var.type == TXVAR_SHORT ? static_cast<unsigned short>(m_Var.value.iVal) : defaultValue;
}
ZELDWORD CTxVariant::GetDWord(ZELDWORD defaultValue) const
{
    return m_Var.type == TXVAR_LONG ? static_cast<ZELDWORD>(m_Var.value.lVal) : defaultValue;
}
float CTxVariant::GetFloat(float defaultValue) const
{
    // A vector gives the default, since its value field holds a pointer.
    return m_Var.type == TXVAR_FLOAT && m_Var.length == 0 ? m_Var.value.fltVal : defaultValue;
}
double CTxVariant::GetDouble(double defaultValue) const
{
    return m_Var.type == TXVAR_DOUBLE ? m_Var.value.dblVal : defaultValue;
}
// Returns the stored integer as it is, so a variant made from 5 gives 5, not 1.
int CTxVariant::GetBool(int defaultValue) const
{
    return m_Var.type == TXVAR_BOOL ? m_Var.value.boolVal : defaultValue;
}

CZelString CTxVariant::GetString(const CZelString& defaultValue) const
{
    if (m_Var.type == TXVAR_STRING)
        return CZelString(static_cast<const char*>(m_Var.value.pVal));
    if (m_Var.type == TXVAR_WSTRING)
        return CZelString(static_cast<const zelwchar*>(m_Var.value.pVal));
    return defaultValue;
}

void CTxVariant::SetByte(unsigned char value)
{
    Empty();
    m_Var.type = TXVAR_CHAR;
    m_Var.value.bVal = value;
}
void CTxVariant::SetWord(unsigned short value)
{
    Empty();
    m_Var.type = TXVAR_SHORT;
    m_Var.value.iVal = static_cast<std::int16_t>(value);
}
// Keeps the bit pattern: 4294967295 is stored as -1 and read back by GetDWord as 4294967295.
void CTxVariant::SetDWord(ZELDWORD value)
{
    Empty();
    m_Var.type = TXVAR_LONG;
    m_Var.value.lVal = static_cast<std::int32_t>(value);
}
void CTxVariant::SetFloat(float value)
{
    // Besides freeing old data, this resets the length to 0, which marks the float as inline. A
    // length left over from a vector would make the number be taken for a pointer.
    Empty();
    m_Var.type = TXVAR_FLOAT;
    m_Var.value.fltVal = value;
}
void CTxVariant::SetDouble(double value)
{
    Empty();
    m_Var.type = TXVAR_DOUBLE;
    m_Var.value.dblVal = value;
}

ZELDWORD CTxVariant::Strlen() const
{
    return m_Var.type == TXVAR_STRING ? Strlen(static_cast<const char*>(m_Var.value.pVal)) : 0;
}

ZELDWORD CTxVariant::UStrlen() const
{
    return m_Var.type == TXVAR_WSTRING ? UStrlen(static_cast<const zelwchar*>(m_Var.value.pVal)) : 0;
}

ZELDWORD CTxVariant::Strlen(const char* text)
{
    return text != nullptr ? static_cast<ZELDWORD>(std::strlen(text)) : 0;
}

// Counts characters up to the terminator, not bytes; null counts as 0.
ZELDWORD CTxVariant::UStrlen(const zelwchar* text)
{
    ZELDWORD length = 0;
    if (text != nullptr)
        while (text[length] != 0)
            ++length;
    return length;
}

// The destination needs room for the text and its terminator and must not overlap the source. A
// null source writes just the terminator.
void CTxVariant::Strcpy(char* destination, const char* source)
{
    std::memcpy(destination, source != nullptr ? source : "", Strlen(source) + 1);
}

void CTxVariant::UStrcpy(zelwchar* destination, const zelwchar* source)
{
    const ZELDWORD length = UStrlen(source);
    if (length != 0)
        std::memcpy(destination, source, length * sizeof(zelwchar));
    destination[length] = 0;
}

void CTxVariant::Memcpy(void* destination, const void* source, ZELDWORD length)
{
    // With length 0 neither pointer is touched, so both may be null.
    if (length != 0)
        std::memcpy(destination, source, length);
}

// Writes the text form, cut to fit the size, which includes the terminator. Types without a case,
// such as TXVAR_WSTRING and TXVAR_INT64, give null and leave the buffer untouched, so check the
// result before reading the buffer.
char* CTxVariant::AsString(char* buffer, int size) const
{
    if (size <= 0 || buffer == nullptr)
        return buffer;
    CZelString text;
    switch (m_Var.type)
    {
    case TXVAR_CHAR:
        text.Format("%c", m_Var.value.bVal);
        break;
    case TXVAR_SHORT:
        // Shorts are shown unsigned, so a stored -1 prints as 65535; longs below are shown signed
        // and print -1.
        text.Format("%d", static_cast<unsigned short>(m_Var.value.iVal));
        break;
    case TXVAR_LONG:
        text.Format("%d", m_Var.value.lVal);
        break;
    case TXVAR_FLOAT:
        if (m_Var.length != 0)
        {
            // A vector: its components, separated by spaces.
            const float* parts = static_cast<const float*>(m_Var.value.pVal);
            // The length is in bytes: 12 / 4 gives three components, so 1, 2.5 and 3 become "1 2.5
            // 3".
            for (ZELDWORD i = 0; parts != nullptr && i < m_Var.length / sizeof(float); ++i)
                text += FormatString(i == 0 ? "%g" : " %g", parts[i]);
        }
        else
            text.Format("%g", m_Var.value.fltVal);
        break;
    case TXVAR_DOUBLE:
        // This format prints six decimals: 1.5 becomes "1.500000".
        text.Format("%lf", m_Var.value.dblVal);
        break;
    case TXVAR_BINARY:
        text = "<Binary>";
        break;
    case TXVAR_BOOL:
        text = m_Var.value.boolVal != 0 ? "Yes" : "No";
        break;
    case TXVAR_STRING:
    {
        const char* own = static_cast<const char*>(m_Var.value.pVal);
        // One place is reserved for the terminator: with size 4, "hello" is cut to "hel". The
        // variant's text goes straight into the buffer without an intermediate string.
        const std::size_t length = strnlen(own != nullptr ? own : "", static_cast<std::size_t>(size - 1));
        std::memcpy(buffer, own != nullptr ? own : "", length);
        buffer[length] = 0;
        return buffer;
    }
    default:
        return nullptr;
    }
    const std::size_t length = strnlen(text.GetString(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.GetString(), length);
    buffer[length] = 0;
    return buffer;
}

// Cuts the text form to 2047 characters, and turns the null result for types without a text form
// into an empty string.
CZelString CTxVariant::AsString() const
{
    char buffer[kTextFormSize];
    return AsString(buffer, kTextFormSize) != nullptr ? CZelString(buffer) : CZelString();
}

// Converts where the typed getters would return a default. Vectors, wide texts and other types
// without a case give 0, which cannot be told from a real zero.
double CTxVariant::AsNumber() const
{
    switch (m_Var.type)
    {
    case TXVAR_CHAR:
        return m_Var.value.bVal;
    case TXVAR_SHORT:
        return static_cast<unsigned short>(m_Var.value.iVal);
    case TXVAR_LONG:
        // Read as unsigned, so a stored -1 gives 4294967295, although AsString prints it as -1.
        return static_cast<std::uint32_t>(m_Var.value.lVal);
    case TXVAR_FLOAT:
        return m_Var.length == 0 ? m_Var.value.fltVal : 0.0;
    case TXVAR_DOUBLE:
        return m_Var.value.dblVal;
    case TXVAR_BOOL:
        return m_Var.value.boolVal;
    case TXVAR_STRING:
    {
        // The leading decimal number, after blanks and an optional '+'; 0 without one.
        const char* text = static_cast<const char*>(m_Var.value.pVal);
        if (text == nullptr)
            return 0.0;
        while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
            ++text;
        // from_chars accepts a leading minus but not a plus, so the plus is skipped by hand.
        if (*text == '+')
            ++text;
        double value = 0.0;
        // Parsing stops at the first character that does not fit and ignores the locale: "12abc"
        // gives 12 and "1e3" gives 1000. A number out of range sets an error and yields 0.
        const auto parsed = std::from_chars(text, text + std::strlen(text), value, std::chars_format::general);
        return parsed.ec == std::errc() ? value : 0.0;
    }
    default:
        return 0.0;
    }
}

// Feeds the bytes of binary data and vectors into the caller's running checksum, so several
// variants can be chained through one variable. Texts and inline numbers leave it unchanged.
void CTxVariant::GetChecksum(ZELDWORD& running) const
{
    const bool hasData = m_Var.type == TXVAR_BINARY || IsVector(m_Var);
    if (hasData && m_Var.length != 0 && m_Var.value.pVal != nullptr)
        zelCalcBlockChecksum32(m_Var.value.pVal, m_Var.length, running);
}
