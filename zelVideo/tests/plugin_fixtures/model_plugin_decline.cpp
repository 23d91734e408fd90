// An import plug-in that reads a few bytes of every stream it is offered and refuses it, counting
// the calls it gets.
#include "zelObject.h"
#include "zelStream.h"

class CZelEngine;

namespace
{
int g_calls = 0;
}

ZEL_EXPORT_C CZelObject* ImportModel(CZelEngine*, CZelEngine*, CZelStream* stream, ZELDWORD, ZELDWORD, const char*, int)
{
    ++g_calls;
    if (stream != nullptr)
    {
        char bytes[4];
        stream->ReadDirect(sizeof bytes, bytes);
    }
    return nullptr;
}

ZEL_EXPORT_C int ImportCallCount()
{
    return g_calls;
}
