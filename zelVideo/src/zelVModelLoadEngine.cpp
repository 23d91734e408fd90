// The engine's entry points for models and fonts from streams: loading with the plug-ins as the
// last resort, and writing models to streams and buffers.
#include <cstring>

#include "zelChunkSet.h"
#include "zelPlugIn.h"
#include "zelPlugInMgr.h"
#include "zelStream.h"
#include "zelVFont.h"
#include "zelVModel.h"
#include "zelVVRML.h"
#include "zelVideoEngine.h"

using namespace zelVideoNamespace;

// Turns streams into models and fonts and writes models back out, with null, false or a failure
// code when that does not work. A load builds the object first and then tests it, releasing one
// that came out unusable. Native saving goes through a chunk tree that the model builds and the
// caller here deletes, while named formats are left to plug-ins.
CZelVModel* CZelVideoEngine::CreateModel(EModelType type, CZelStream* stream, long size)
{
    CZelVModel* model = new CZelVModel(this, type, stream, static_cast<unsigned long>(size));
    if (model->IsValid())
        return model;
    model->Release();
    return nullptr;
}

CZelVModel* CZelVideoEngine::LoadModel(CZelStream* stream, long size, const char* name, EModelType type, int flag)
{
    CZelVModel* model = new CZelVModel(this, type, stream, static_cast<unsigned long>(size));
    if (name != nullptr)
        model->SetName(name);
    // An empty model is returned without the validity test, since it has no content yet to pass
    // it.
    if (type == ZEL_MODEL_EMPTY || IsModelValid(model))
        return model;
    model->Release();
    // Without a stream there is nothing a plug-in could read, and nothing to rewind.
    if (stream == nullptr)
        return nullptr;
    CZelVModel* result = nullptr;
    bool asked = false;
    // Stops at the first plug-in that delivers a model, so their order decides who wins.
    for (ZELDWORD i = 0; i < zelGetPlugInCount() && result == nullptr; ++i)
    {
        CZelPlugIn* plugIn = zelGetPlugIn(i);
        if (plugIn == nullptr || !plugIn->IsValid() || !plugIn->SupportsContentImports())
            continue;
        // The first plug-in gets the stream where the engine's own reader left it.
        if (asked)
            stream->Rewind();
        // Set only for a plug-in that is really tried: if the first is skipped as unsuitable, the
        // second still gets the stream without a rewind.
        asked = true;
        CZelObject* imported = plugIn->TryImportModel(this, nullptr, stream, ZELDWORD(size), name, flag);
        result = dynamic_cast<CZelVModel*>(imported);
        // An import may give back an object that is not a model; it is released here and the
        // search goes on.
        if (result == nullptr && imported != nullptr)
            imported->Release();
    }
    return result;
}

void CZelVideoEngine::SaveModel(EModelType type, CZelStream* stream, CZelVModel* model, int saveFlags,
                                float* /*matrix*/)
{
    if (stream == nullptr || model == nullptr)
        return;
    if (type == ZEL_MODEL_VRML)
    {
        CZelVRML writer;
        writer.AddConsole(GetConsoles());
        writer.Save(this, stream, model);
        return;
    }
    if (type != ZEL_MODEL_ZEL)
        return;
    CZelChunkSet* set = model->Save(saveFlags);
    if (set == nullptr)
    {
        Log(CZelString("Could not build the model's chunk tree for saving.\r\n"), ZEL_MSG_ERROR, ZEL_PRI_NORMAL);
        return;
    }
    const ZELDWORD written = stream->WriteChunk(set);
    // A short write is only logged, as this overload returns nothing to its caller.
    if (written != set->GetTotalSize())
        Log(CZelString("Could not write the model to the stream.\r\n"), ZEL_MSG_ERROR, ZEL_PRI_NORMAL);
    delete set;
}

// Meant for two calls: one with sizeOnly set, where buffer may be null, to learn the size, then
// one to copy. The incoming *size is not read, so the buffer must already have room for the whole
// tree.
ZELDWORD CZelVideoEngine::SaveModel(EModelType type, void* model, void* buffer, unsigned long* size,
                                    unsigned char sizeOnly, int saveFlags, float* /*matrix*/)
{
    if (type != ZEL_MODEL_ZEL || size == nullptr || model == nullptr || (buffer == nullptr && sizeOnly == 0))
        return kFailed;
    CZelChunkSet* set = static_cast<CZelVModel*>(model)->Save(saveFlags);
    if (set == nullptr)
        return kFailed;
    *size = set->GetTotalSize();
    if (sizeOnly == 0)
        std::memcpy(buffer, set->GetRawChunk(), set->GetTotalSize());
    delete set;
    return 0;
}

bool CZelVideoEngine::SaveModel(const char* formatName, CZelStream* stream, CZelVModel* model, int, float*)
{
    if (formatName == nullptr || model == nullptr || !model->IsValid())
        return false;
    for (ZELDWORD i = 0; i < zelGetPlugInCount(); ++i)
    {
        CZelPlugIn* plugIn = zelGetPlugIn(i);
        // The checks run left to right, so only a valid plug-in that supports exports is asked,
        // and the first success ends the search.
        if (plugIn != nullptr && plugIn->IsValid() && plugIn->SupportsContentExports() &&
            plugIn->TryExportModel(model, stream, formatName))
            return true;
    }
    return false;
}

CZelVFont* CZelVideoEngine::LoadFont(CZelStream* stream, long size, int textureFlags)
{
    CZelVFont* font = new CZelVFont(this);
    font->Load(ZEL_FONT_DEFAULT, stream, size, textureFlags);
    // Callers test for null; a font without its sheet could draw nothing.
    if (font->GetMaterial() == nullptr)
    {
        font->Release();
        return nullptr;
    }
    // Only queues the font's material; its binding happens later, when the engine binds what is
    // waiting.
    SetUnboundMaterial(font->GetMaterial());
    return font;
}
