// Shared fixture of the model file, light and loading tests: a model of the headless engine with
// a render context made current (lights need one), and helpers that write records by hand and
// read bytes back into a new model.
#pragma once

#include <string>
#include <vector>

#include "model_test_support.h"
#include "zelVContext.h"
#include "zelVEnvNode.h"
#include "zelVLight.h"
#include "zelVTestContext.h"

class ModelFileTest : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        context = engine->CreateContext(nullptr);
        engine->SetContext(context);
    }

    void TearDown() override
    {
        // The models go before the context: their lights point at it.
        for (CZelVModel* loaded : loadedModels)
            engine->FreeModel(loaded);
        engine->FreeModel(model);
        model = nullptr;
        engine->DestroyContext(context);
        VideoTest::TearDown();
    }

public:
    // The bytes of a model's saved tree.
    static std::vector<std::uint8_t> SavedBytes(const CZelVModel* source, int flags = 1)
    {
        CZelChunkSet* set = source->Save(flags);
        std::vector<std::uint8_t> bytes = Bytes(set);
        delete set;
        return bytes;
    }

    // A new model read from the bytes with the given type (kept until the test ends); byteCount
    // 0 means all of them.
    CZelVModel* Read(const std::vector<std::uint8_t>& bytes, unsigned long byteCount = 0,
                     zelVideoNamespace::EModelType type = zelVideoNamespace::ZEL_MODEL_ZEL)
    {
        CZelMemoryStream* stream = Stream(bytes);
        CZelVModel* loaded = new CZelVModel(engine, type, stream, byteCount != 0 ? byteCount : bytes.size());
        stream->Release();
        loadedModels.push_back(loaded);
        return loaded;
    }

    static std::vector<std::string> StateNames(const CZelVModel* m)
    {
        std::vector<std::string> out;
        for (const CZelVStateNode* s = m->GetFirstStateNode(); s != nullptr; s = s->GetNextState())
            out.push_back(s->GetName());
        return out;
    }

    static std::vector<std::string> SubdivisionNames(const CZelVModel* m)
    {
        std::vector<std::string> out;
        for (const CZelVSubdivisionInfo* s = m->GetFirstSubdivision(); s != nullptr; s = s->GetNext())
            out.push_back(s->GetName());
        return out;
    }

    CZelVContext* context = nullptr;
    std::vector<CZelVModel*> loadedModels;
};

// Records written by hand: each call appends one record to the set.
struct RecordWriter
{
    CZelChunkSet set{static_cast<const char*>(nullptr), ZEL_CHUNK_MODEL};

    static void U32(CZelChunkSet& to, ZELDWORD tag, ZELDWORD value, const char* name = nullptr)
    {
        to.Append(4, tag, name, ZELVAR_LONG, &value);
    }

    // A state container with one vertex list of count vertices and no indices.
    static CZelChunkSet* State(const char* name, ZELDWORD count = 3)
    {
        auto* state = new CZelChunkSet(name, ZEL_CHUNK_STATE);
        CZelChunkSet list(static_cast<const char*>(nullptr), ZEL_CHUNK_VTXLIST);
        U32(list, ZEL_CHUNK_VTXLIST_COUNT, count);
        state->Append(&list);
        return state;
    }

    void Add(CZelChunkSet* child)
    {
        set.Append(child);
        delete child;
    }

    std::vector<std::uint8_t> Bytes() const
    {
        const auto* raw = static_cast<const std::uint8_t*>(set.GetRawChunk());
        return std::vector<std::uint8_t>(raw, raw + set.GetTotalSize());
    }
};
