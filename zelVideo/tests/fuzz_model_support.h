/*
 * What the model fuzz entry points share: one engine with a current context for the whole run
 * (lights need one, and embedded materials register by name), and the walk that every model
 * read from outside bytes must survive: a transform, its checksum, and a save read back.
 */
#pragma once

#include "zelChunkSet.h"
#include "zelMemoryStream.h"
#include "zelVContext.h"
#include "zelVModel.h"
#include "zelVTestDriver.h"
#include "zelVideoInit.h"

struct ZelFuzzVideoEngine
{
    ZelFuzzVideoEngine()
    {
        zelVideoInit();
        engine = new CZelVTestEngine();
        engine->SetContext(engine->CreateContext(nullptr));
    }
    CZelVTestEngine* engine;
};

inline void zelFuzzTransformAndResave(CZelVideoEngine* engine, CZelVModel* model)
{
    const float shift[16] = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    model->Transform(nullptr, shift, 1);
    unsigned int checksum = 0;
    model->GetChecksum(checksum);
    CZelChunkSet* saved = model->Save(1);
    if (saved == nullptr)
        return;
    CZelMemoryStream* again = new CZelMemoryStream(saved->GetRawChunk(), saved->GetTotalSize(), 0);
    CZelVModel* reread = new CZelVModel(engine, zelVideoNamespace::ZEL_MODEL_ZEL, again, saved->GetTotalSize());
    again->Release();
    reread->Release();
    delete saved;
}
