// An import plug-in that answers streams starting with "MODL:" with an object named after the
// rest of the content, and refuses anything else.
#include <cstring>

#include "zelObject.h"
#include "zelStream.h"

class CZelEngine;
class CZelVModel;

ZEL_EXPORT_C CZelObject* ImportModel(CZelEngine*, CZelEngine*, CZelStream* stream, ZELDWORD size, ZELDWORD, const char*,
                                     int)
{
    if (stream == nullptr)
        return nullptr;
    if (size == 0)
        size = stream->GetTotalStreamSize();
    char text[64] = {};
    if (size >= sizeof(text))
        size = sizeof(text) - 1;
    const ZELDWORD got = stream->ReadDirect(size, text);
    if (got < 5 || std::memcmp(text, "MODL:", 5) != 0)
        return nullptr;
    auto* model = new CZelObject();
    model->SetName(text + 5);
    return model;
}

// Present so that the plug-in also counts as an exporter; it writes nothing and says so.
ZEL_EXPORT_C bool ExportModel(CZelVModel*, CZelStream*, const char*)
{
    return false;
}
