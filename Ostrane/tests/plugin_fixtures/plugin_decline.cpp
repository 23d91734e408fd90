// An import plug-in that reads the start of every stream and then refuses it, so that the next
// plug-in only sees the content from its start when the caller rewinds.
#include "zelObject.h"
#include "zelStream.h"

class CZelEngine;
class CZelVModel;

ZEL_EXPORT_C CZelObject* ImportModel(CZelEngine*, CZelEngine*, CZelStream* stream, ZELDWORD, ZELDWORD, const char*, int)
{
    if (stream != nullptr)
    {
        char head[4];
        stream->ReadDirect(sizeof(head), head);
    }
    return nullptr;
}
