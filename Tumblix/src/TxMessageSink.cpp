/*
 * Writes each message to standard error and flushes it at once.
 */
#include "TxMessageSink.h"

#include <cstdio>

void CTxStderrMessageSink::Show(const CZelString& text)
{
    std::fprintf(stderr, "Tumblix: %s\n", text.GetString());
    std::fflush(stderr);
}
