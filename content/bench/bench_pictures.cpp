// Picture generation: every picture of the catalogue made from its description and encoded (what
// the build does for it), against the baseline of encoding the same pixel buffers alone, so the
// difference is the cost of drawing them. Each figure is the mean over the runs with the worst run
// beside it. Run it on one core: taskset -c 2 build/release/bench/content_bench_pictures [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "TxAssetCatalogue.h"
#include "TxAssetEncode.h"
#include "TxAssetLua.h"
#include "zelBenchReport.h"

namespace
{

using txbench::Figure;
using txbench::Time;

using namespace txasset;

bool IsPicture(const std::string& kind)
{
    return kind == "BMP" || kind == "DIB" || kind == "PNG" || kind == "JPEG" || kind == "GIF" || kind == "CUR" ||
           kind == "ICO";
}

Bytes EncodeAs(const std::string& kind, const Image& image, int hotX = 0, int hotY = 0)
{
    if (kind == "CUR")
        return EncodeCursor(image, hotX, hotY);
    if (kind == "ICO")
        return EncodeIcon(image);
    if (kind == "BMP")
        return EncodeBMP(image);
    if (kind == "DIB")
        return EncodeDIB(image);
    if (kind == "PNG")
        return EncodePNG(image);
    if (kind == "JPEG")
        return EncodeJPEG(image);
    return EncodeGIF(image);
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string sources = CONTENT_SOURCE_DIR "/src/";
    std::vector<CatalogueRow> rows;
    std::string error;
    if (!ReadCatalogue(sources + "catalogue/resources.tsv", rows, error))
    {
        std::fprintf(stderr, "catalogue: %s\n", error.c_str());
        return 1;
    }
    struct Job
    {
        const CatalogueRow* row;
        std::string description;
        Image image;
        int hotX = 0, hotY = 0;
    };
    std::vector<Job> jobs;
    std::size_t pixels = 0;
    for (const CatalogueRow& row : rows)
    {
        if (row.placeholder || !IsPicture(row.info.kind))
            continue;
        std::ifstream in(sources + row.source, std::ios::binary);
        Job job{&row, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), {}};
        Description d;
        if (!RunDescription(job.description, row.source, row.info, 1, d, error))
        {
            std::fprintf(stderr, "%s %u: %s\n", row.info.type.c_str(), unsigned(row.info.id), error.c_str());
            return 1;
        }
        job.image = d.image;
        job.hotX = d.hotX;
        job.hotY = d.hotY;
        pixels += std::size_t(d.image.width) * std::size_t(d.image.height);
        jobs.push_back(std::move(job));
    }
    // Text on pictures comes from the face the build gives the generator.
    const std::vector<std::pair<std::string, std::string>> faces = {
        {"DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}};
    std::size_t sink = 0;
    const Figure encode = Time(runs, [&] {
        for (const Job& job : jobs)
            sink += EncodeAs(job.row->info.kind, job.image, job.hotX, job.hotY).size();
    });
    const Figure make = Time(runs, [&] {
        for (const Job& job : jobs)
        {
            Description d;
            RunDescription(job.description, job.row->source, job.row->info, 1, d, error);
            if (!d.labels.empty())
                DrawLabels(d.image, d.labels, faces, error);
            sink += EncodeAs(job.row->info.kind, d.image, d.hotX, d.hotY).size();
        }
    });
    zelBenchPrintf("pictures: %zu (%zu pixels), %d runs (%zu bytes made)\n", jobs.size(), pixels, runs, sink);
    zelBenchPrintf("encode only (baseline): mean %.3f s, worst %.3f s\n", encode.mean, encode.worst);
    zelBenchPrintf("draw and encode:        mean %.3f s, worst %.3f s\n", make.mean, make.worst);
    zelBenchPrintf("drawing alone:          %.3f s (%.0f ns a pixel)\n", make.mean - encode.mean,
                   (make.mean - encode.mean) * 1e9 / double(std::max<std::size_t>(pixels, 1)));
    return 0;
}
