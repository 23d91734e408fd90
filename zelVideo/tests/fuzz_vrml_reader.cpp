/*
 * Fuzz entry point of the VRML reader: any text read into a model must not leave an array or
 * the stack, and whatever model comes out must survive the operations that walk it: rebuilding
 * its heap vertices, a transform, its checksum, an octree, picking, and the VRML writer, whose
 * text is read back.
 *
 * Under g++ it is linked with the base library's corpus driver and run by ctest over
 * corpus/vrml_reader, every input also cut at every byte boundary. For open-ended runs build
 * with clang and -DZEL_LIBFUZZER=ON.
 */
#include <cstdint>

#include "zelMemoryStream.h"
#include "zelVFindPoly.h"
#include "zelVModel.h"
#include "zelVVRML.h"
#include "fuzz_model_support.h"

namespace
{

CZelVModel* Read(CZelVideoEngine* engine, const void* data, std::size_t size)
{
    CZelMemoryStream* stream = new CZelMemoryStream(data, ZELDWORD(size), 0);
    CZelVModel* model = engine->CreateModel();
    CZelVRML reader;
    reader.Load(engine, stream, ZELDWORD(size), model);
    stream->Release();
    return model;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static ZelFuzzVideoEngine harness;
    CZelVideoEngine* engine = harness.engine;
    CZelVModel* model = Read(engine, data, size);

    model->EnsureActiveVertexLists();
    const float shift[16] = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    model->Transform(nullptr, shift, 1);
    unsigned int checksum = 0;
    model->GetChecksum(checksum);
    model->BuildOctree();
    ZelFindPolyIn query{};
    query.origin = VTriple{0.25f, 10.0f, 0.25f};
    query.direction = VTriple{0.0f, -1.0f, 0.0f};
    ZelFindPolyResult hit;
    model->FindClosestPolygon(query, hit);

    CZelMemoryStream* text = new CZelMemoryStream();
    engine->SaveModel(zelVideoNamespace::ZEL_MODEL_VRML, text, model, 0, nullptr);
    CZelVModel* again = Read(engine, text->GetBasePointer(), text->GetTotalStreamSize());
    text->Release();
    engine->FreeModel(again);
    engine->FreeModel(model);
    return 0;
}
