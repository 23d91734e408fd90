// The plug-in's two exports, looked up by name by the plug-in manager.
#include "zelFBXImport.h"

ZEL_EXPORT_C CZelObject* ImportModel(CZelEngine* engine, CZelEngine* /*secondEngine*/, CZelStream* stream,
                                     ZELDWORD size, ZELDWORD /*reserved*/, const char* /*name*/, int /*flag*/)
{
    return zelFBX::ImportModel(engine, stream, size);
}

ZEL_EXPORT_C const char* GetSupportedModelFormats()
{
    return zelFBX::GetSupportedModelFormats();
}
