// Walking the children of a record read from outside data: each child must lie wholly inside its
// parent, which ends at stream position end.
#pragma once

#include <cstdint>

#include "TxTypes.h"

class CTxStream;

// Reads the next child's header when the whole child lies before end; false at the end, for a
// malformed header or for a child that would cross end (then nothing more is read from the parent).
bool TxReadChildHeader(CTxStream* stream, std::uint64_t end);
// Where the data of the child whose header was just read ends.
std::uint64_t TxChildEnd(CTxStream* stream);
// Moves forward to end when the stream stands before it; never back.
void TxSkipTo(CTxStream* stream, std::uint64_t end);
// Reads the child's data when it has exactly size bytes; false (nothing read) otherwise.
bool TxReadFixedChild(CTxStream* stream, ZELDWORD size, void* out);
