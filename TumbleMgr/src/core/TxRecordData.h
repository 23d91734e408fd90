// The chunk record data of a core value, shared by the stream and chunk-set writers and the
// property tree: 1 byte for type 1, 2 for type 2, 4 for types 3, 4 (scalar) and 8, 8 for types 5
// and 12, the bytes of binary data, 8-bit text with its terminator, 16-bit text with its zero
// unit, nothing for type 0. Types 7, 11, 13 and above, and float vectors, have no record form.
#pragma once

#include "TxVariant.h"

struct TxRecordData
{
    const void* data = nullptr;
    ZELDWORD length = 0;
};

// false when the value has no record form.
bool TxGetRecordData(const CTxVariant& value, TxRecordData& out);
