/*
 * Fuzz entry point of model opening with type detection (type 0), as a content pack or the
 * editor opens a file of unknown kind: any bytes must be detected and read without leaving an
 * array, and whatever model comes out must survive the operations that walk it: rebuilding its
 * heap vertices, an octree built from its faces, rays picked through it from outside and from
 * inside, a transform, its checksum, and a save whose bytes read back.
 *
 * Under g++ it is linked with the base library's corpus driver and run by ctest over
 * corpus/model_detect, every input also cut at every byte boundary. For open-ended runs build
 * with clang and -DZEL_LIBFUZZER=ON (see Ostrane/tests/fuzz_chunk_reader.cpp).
 */
#include <cstdint>

#include "zelMemoryStream.h"
#include "zelVFindPoly.h"
#include "zelVModel.h"
#include "fuzz_model_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static ZelFuzzVideoEngine harness;
    CZelVideoEngine* engine = harness.engine;
    CZelMemoryStream* stream = new CZelMemoryStream(data, ZELDWORD(size), 0);
    CZelVModel* model =
        new CZelVModel(engine, zelVideoNamespace::ZEL_MODEL_DETECT, stream, static_cast<unsigned long>(size));
    stream->Release();

    model->EnsureActiveVertexLists();
    model->BuildOctree();
    VTriple low{0, 0, 0}, high{0, 0, 0};
    model->GetBounds(nullptr, low, high);
    const VTriple middle{(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
    const ZelFindPolyIn rays[3] = {
        {VTriple{middle.x, high.y + 10, middle.z}, VTriple{0, -1, 0}},
        {middle, VTriple{1, 0.5f, 0.25f}},
        {VTriple{low.x - 1, low.y - 1, low.z - 1}, VTriple{high.x - low.x + 1, high.y - low.y + 1, high.z - low.z + 1}},
    };
    for (const ZelFindPolyIn& ray : rays)
    {
        ZelFindPolyResult hit;
        model->FindClosestPolygon(ray, hit);
    }
    zelFuzzTransformAndResave(engine, model);
    model->Release();
    return 0;
}
