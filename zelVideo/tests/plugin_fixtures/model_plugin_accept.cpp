// An import plug-in that answers streams whose next bytes are "FBXM:" with an empty model of the
// given video engine named after the rest of the content, and refuses anything else.
#include <cstring>

#include "zelStream.h"
#include "zelVModel.h"
#include "zelVideoEngine.h"

ZEL_EXPORT_C CZelObject* ImportModel(CZelEngine* engine, CZelEngine*, CZelStream* stream, ZELDWORD size, ZELDWORD,
                                     const char*, int)
{
    auto* video = dynamic_cast<CZelVideoEngine*>(engine);
    if (video == nullptr || stream == nullptr)
        return nullptr;
    if (size == 0)
        size = stream->GetTotalStreamSize();
    char text[64] = {};
    if (size >= sizeof(text))
        size = sizeof(text) - 1;
    if (stream->ReadDirect(size, text) < 5 || std::memcmp(text, "FBXM:", 5) != 0)
        return nullptr;
    CZelVModel* model = video->CreateModel();
    model->SetName(text + 5);
    return model;
}
