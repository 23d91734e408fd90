// Fuzz entry point of the FBX import: the bytes through ImportModel, then, for a model, every
// whole frame of its range (at most a few) and the release. Null or a valid model, never a crash.
#include <algorithm>
#include <cstdint>

#include "zelFBXImport.h"
#include "zelMemoryStream.h"
#include "zelVModel.h"
#include "zelVTestDriver.h"
#include "zelVideoInit.h"

namespace
{

// The engine lives for the whole run, as a game's does.
CZelVTestEngine* Engine()
{
    static CZelVTestEngine* engine = [] {
        zelVideoInit();
        return new CZelVTestEngine();
    }();
    return engine;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    CZelMemoryStream* stream = new CZelMemoryStream(data, ZELDWORD(size), 1);
    CZelObject* object = zelFBX::ImportModel(Engine(), stream, 0);
    stream->Release();
    if (auto* model = dynamic_cast<CZelVModel*>(object))
    {
        float low = 0, high = 0;
        model->GetAnimationFrameRange(low, high);
        const float last = std::min(high, low + 3);
        for (float frame = low; frame <= last; frame += 1)
            model->SetAnimationFrame(nullptr, frame, 0);
        model->SetAnimationFrame(nullptr, -1e30f, 0);
    }
    if (object != nullptr)
        object->Release();
    return 0;
}
