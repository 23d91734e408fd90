/*
 * Describes a value's record bytes without copying them: out points into the value or at the
 * buffer it refers to, so it must be used before the value changes or goes away.
 */
#include "TxRecordData.h"

bool TxGetRecordData(const CTxVariant& value, TxRecordData& out)
{
    const _TXVARIANT& record = value.GetRecord();
    out.data = &record.value;
    switch (record.type)
    {
    case TXVAR_EMPTY:
        out.data = nullptr;
        out.length = 0;
        return true;
    case TXVAR_CHAR:
        out.length = 1;
        return true;
    case TXVAR_SHORT:
        out.length = 2;
        return true;
    case TXVAR_LONG:
    case TXVAR_BOOL:
        out.length = 4;
        return true;
    case TXVAR_FLOAT:
        out.length = 4;
        // A non-zero length marks a float vector, which is refused.
        return record.length == 0;
    case TXVAR_DOUBLE:
    case TXVAR_INT64:
        out.length = 8;
        return true;
    case TXVAR_BINARY:
        out.data = record.value.pVal;
        // Null data forces the length to zero, whatever the record says, so a writer never copies
        // from null.
        out.length = out.data != nullptr ? record.length : 0;
        return true;
    case TXVAR_STRING:
        out.data = record.value.pVal != nullptr ? record.value.pVal : "";
        // The terminator counts: "abc" gives 4, and null text gives 1.
        out.length = CTxVariant::Strlen(static_cast<const char*>(out.data)) + 1;
        return true;
    case TXVAR_WSTRING:
    {
        static const zelwchar kEmpty[1] = {0};
        out.data = record.value.pVal != nullptr ? record.value.pVal : kEmpty;
        out.length = (CTxVariant::UStrlen(static_cast<const zelwchar*>(out.data)) + 1) * sizeof(zelwchar);
        return true;
    }
    default:
        return false;
    }
}
