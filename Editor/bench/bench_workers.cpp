// What the editor's worker dialogs cost over the work itself, in the same run, each figure the
// mean of the rounds with the slowest round beside it:
// - the new-document loader reading the previews of 100 level files of one folder and handing
//   them to the window (pumped here, as the interface thread would), against decoding the same
//   previews in a loop; and the longest the window's thread spent in one pump (a frame is 16.7 ms);
// - the summary of a level of 10,000 objects, against writing the same rows with a plain string
//   builder;
// - the bake through the bake window (its console, mailbox and pumps), against the engine's bake
//   alone, on a small lit room.
// Targets: the loader within 1.3 x, the summary within 3 x, the bake within 1.05 x.
// Run it from the optimised build without sanitizers:
//   build/release/bench/editor_bench_workers [rounds]
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

#include <cstring>

#include "BakeLightMap.h"
#include "CEditorDoc.h"
#include "CScriptedEditorUi.h"
#include "CxImage.h"
#include "EditorSettings.h"
#include "EditorShared.h"
#include "NewDocument.h"
#include "SetSummary.h"
#include "SetThumbnail.h"
#include "TumbleMgr.h"
#include "TxDomino.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectIterator.h"
#include "bench_environment.h"
#include "bench_timing.h"
#include "levelfile/level_file_fixture.h"
#include "zelBenchReport.h"
#include "zelConfig.h"
#include "zelInit.h"
#include "zelVLight.h"
#include "zelVLightMapParameters.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List_Partition.h"

namespace
{
namespace fs = std::filesystem;
using editor_bench::TimeMs;
using editor_bench::Timing;
constexpr int kDefaultRounds = 5;
constexpr int kPreviewFiles = 100;
constexpr int kSummaryObjects = 10000;
constexpr int kPreviewSide = 128;
constexpr float kBakeQuality = 6.0f;

void Report(const char* what, const Timing& measured, const Timing& baseline)
{
    zelBenchPrintf("%s: %.2f ms (worst %.2f ms) against %.2f ms (worst %.2f ms): %.2f x\n", what, measured.Mean(),
                   measured.Worst(), baseline.Mean(), baseline.Worst(),
                   baseline.Mean() > 0 ? measured.Mean() / baseline.Mean() : 0.0);
}

// A level file whose preview is a 128 x 128 picture, as the editor saves its levels.
std::vector<std::uint8_t> LevelWithPreview()
{
    CxImage picture(kPreviewSide, kPreviewSide, 24);
    std::uint8_t* encoded = nullptr;
    std::size_t size = 0;
    picture.Encode(encoded, size, ZEL_IMAGE_FORMAT_PNG);
    // Header record 0x80000251 holding the preview record 0x8000011D, then the image record.
    std::vector<std::uint8_t> image;
    const auto record = [](std::uint32_t tag, std::uint8_t type, const std::vector<std::uint8_t>& data) {
        std::vector<std::uint8_t> out(10 + data.size());
        const std::uint32_t total = static_cast<std::uint32_t>(out.size());
        std::memcpy(out.data(), &total, 4);
        std::memcpy(out.data() + 4, &tag, 4);
        out[8] = 0;
        out[9] = type;
        std::copy(data.begin(), data.end(), out.begin() + 10);
        return out;
    };
    const std::vector<std::uint8_t> pictureBytes(encoded, encoded + size);
    CxImage::FreeMemory(encoded);
    const std::vector<std::uint8_t> preview = record(0x8000011Du, 7, record(0xC0000127u, 6, pictureBytes));
    const std::vector<std::uint8_t> header = record(0x80000251u, 7, preview);
    return record(0x80000100u, 7, header);
}

void BenchLoader(const fs::path& folder, int rounds)
{
    fs::create_directories(folder / "Sets");
    const std::vector<std::uint8_t> bytes = LevelWithPreview();
    for (int i = 0; i < kPreviewFiles; ++i)
        std::ofstream(folder / "Sets" / ("Level" + std::to_string(1000 + i) + ".set"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    Timing direct, loader;
    double longestPump = 0.0;
    for (int round = 0; round < rounds; ++round)
    {
        direct.ms.push_back(TimeMs([&] {
            for (const std::string& set : editor::ListTemplateSets((folder / "Sets").string()))
                editor::LoadSetThumbnail(set);
        }));
        // The window's thread sleeps until the loader wakes it, as in an event loop.
        std::mutex lock;
        std::condition_variable woken;
        bool wake = false;
        editor::CNewDocumentModel model(folder.string());
        model.SetWake([&] {
            std::lock_guard<std::mutex> hold(lock);
            wake = true;
            woken.notify_one();
        });
        loader.ms.push_back(TimeMs([&] {
            model.SelectFolder((folder / "Sets").string());
            while (model.GetRows().size() < kPreviewFiles + 1)
            {
                {
                    std::unique_lock<std::mutex> hold(lock);
                    woken.wait_for(hold, std::chrono::milliseconds(1), [&] { return wake; });
                    wake = false;
                }
                longestPump = std::max(longestPump, TimeMs([&] { model.Pump(); }));
            }
        }));
    }
    Report("new-document loader, 100 previews", loader, direct);
    zelBenchPrintf("new-document loader: longest pump of the window's thread %.3f ms\n", longestPump);
}

void BenchSummary(CTxBasicDominoSet* set, int rounds)
{
    set->LoadEmptyModel();
    for (int i = 0; i < kSummaryObjects; ++i)
        set->AddShape(("Part" + std::to_string(i)).c_str(), -1);
    const std::string page = "<table><!-- Editor_ShapeList_Begin --><tr><td><!-- Editor_Shape_Name --></td><td>"
                             "<!-- Editor_Shape_Group --></td><td><!-- Editor_Shape_Triangles --></td></tr>"
                             "<!-- Editor_ShapeList_End --></table>[<!-- Editor_Shapes -->]";
    Timing summary, plain;
    for (int round = 0; round < rounds; ++round)
    {
        std::size_t length = 0;
        summary.ms.push_back(
            TimeMs([&] { length = editor::FillSummaryTemplate(page, set, CTxDomino::GetIndexCount()).size(); }));
        // The same reads (name, group, the part's positions, both shadow texts), escaped the
        // same way, written with plain appends.
        plain.ms.push_back(TimeMs([&] {
            std::string out = "<table>";
            std::vector<std::string> rows;
            CTxWorldObjectIterator it;
            for (CTxWorldObject* object = set->GetFirstObject(2, it); object != nullptr;
                 object = set->GetNextObject(it))
            {
                unsigned long long positions = 0;
                CZelVModel* model = object->GetModel();
                if (CZelVSubdivisionInfo* part = model != nullptr ? model->GetSubdivision(object->GetName()) : nullptr)
                    for (ZELDWORD p = 0; p < part->GetPartitionCount(); ++p)
                        positions += part->GetPartition(p)->GetEnd() - part->GetPartition(p)->GetStart();
                const std::string cast = object->GetCastShadowGroups().GetString();
                const std::string capture = object->GetCaptureShadowGroups().GetString();
                CTxWorldObjectGroup* group = object->GetGroup();
                rows.push_back("<tr><td>" + editor::EscapeHtml(object->GetName()) + "</td><td>" +
                               editor::EscapeHtml(group != nullptr ? group->GetName() : "") + "</td><td>" +
                               std::to_string(positions / 3) + "</td></tr>" + cast + capture);
            }
            for (auto row = rows.rbegin(); row != rows.rend(); ++row)
                out += *row;
            out += "</table>";
            length += out.size();
        }));
        if (length == 0)
            std::abort();
    }
    Report("summary, 10,000 objects", summary, plain);
}

void BuildRoom(CTxBasicDominoSet* set)
{
    set->LoadEmptyModel();
    CZelVModel* model = set->GetModel();
    CZelVStateNode state;
    const float floor[] = {0, 0, 0, 0, 0, 20, 20, 0, 20, 20, 0, 0};
    const float up[] = {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0};
    const ZELWORD indices[] = {0, 1, 2, 0, 2, 3};
    model->AddPolygonToModel(ZEL_MESH_TRIANGLES, 4, floor, up, nullptr, nullptr, indices, 6, "Floor", 0, &state);
    const float top[] = {8, 4, 8, 8, 4, 12, 12, 4, 12, 12, 4, 8};
    model->AddPolygonToModel(ZEL_MESH_TRIANGLES, 4, top, up, nullptr, nullptr, indices, 6, "Block", 0, &state);
    CZelVLight* sun = model->AddLight(nullptr);
    sun->SetType(zelVideoNamespace::ZEL_LIGHT_DIRECTIONAL);
    sun->SetDiffuseColor({0.6f, 0.6f, 0.6f, 1});
    sun->SetDirection({0.3f, 1, 0.2f});
    set->SetProperty(editor::kLightMapQuality, CTxVariant(kBakeQuality));
}

void BenchBake(CTxBasicDominoSet* set, CZelVideoEngine* video, int rounds)
{
    BuildRoom(set);
    CZelVModel* model = set->GetModel();
    const CZelVLightMapParameters parameters = editor::ReadBakeParameters(set);
    Timing alone, window;
    for (int round = 0; round < rounds; ++round)
    {
        alone.ms.push_back(TimeMs([&] {
            model->BakeLightMap(&parameters);
            while (model->IsBakingLightMap() != 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }));
        window.ms.push_back(TimeMs([&] {
            editor::CBakeLightMapModel bake(std::make_shared<editor::CWorkerMailbox>(), video, set);
            bake.Start();
            while (!bake.ReachedEnd() || model->IsBakingLightMap() != 0)
            {
                bake.Pump();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            bake.Pump();
        }));
    }
    Report("bake through the window", window, alone);
}
} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRounds;
    const editor_bench::ScratchEnvironment environment;
    const fs::path& scratch = environment.Root();
    {
        HeadlessVideo headless;
        TumbleMgr_Init();
        BenchLoader(scratch, rounds);
        editor_bench::NullDocumentHost host;
        {
            editor::CEditorDoc doc(&host);
            doc.NewLevel();
            BenchSummary(doc.GetLevel(), rounds);
        }
        {
            editor::CEditorDoc doc(&host);
            doc.NewLevel();
            BenchBake(doc.GetLevel(), headless.engine, rounds);
        }
        TumbleMgr_Destroy();
    }
    return 0;
}
