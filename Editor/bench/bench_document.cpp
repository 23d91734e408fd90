// What the document costs over the core's own work, in the same run, on a level of 4,096
// dominoes in groups of 64: opening (OnOpenDocument, so LoadPath) and saving (OnSaveDocument, no
// thumbnail camera) against reading and writing the same bytes with the same flush, and against
// the core's load (TumbleMgr_Load) and write (CDominoSet::SaveToBuffer plus the same write); then
// deleting all 4,096 dominoes as one "Delete", undoing and redoing it, against the core's group
// copy (CopyGroupToDominoSet) and removal (RemoveWorldObject) of the same dominoes. Each figure is
// the mean of the rounds with the slowest round beside it. Targets: open and save within 1.25 x
// the core's own, undo and redo within 2 x the direct calls.
// Run it from the optimised build without sanitizers:
//   build/release/bench/editor_bench_document [rounds]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CEditorDoc.h"
#include "CScriptedEditorUi.h"
#include "EditorSettings.h"
#include "TumbleMgr.h"
#include "TxDomino.h"
#include "TxDominoSet.h"
#include "TxWorldObjectGroup.h"
#include "levelfile/level_file_fixture.h"
#include "bench_environment.h"
#include "bench_timing.h"
#include "zelBenchReport.h"
#include "zelConfig.h"
#include "zelInit.h"
#include "zelMemory.h"

namespace
{
namespace fs = std::filesystem;
// Every check after a load, an undo or a copy back compares the level's count with this number, so
// a level that came back incomplete fails the run and is not reported as a fast one.
constexpr int kDominoes = 4096;
// Divides kDominoes without a remainder: 4,096 / 64 gives 64 full groups.
constexpr int kGroupSize = 64;
constexpr int kDefaultRounds = 5;

using editor_bench::ReportRatio;
using editor_bench::TimeMs;
using editor_bench::Timing;

// Sizes the buffer from the file's length and fills it with a single read. A short read aborts,
// because the time for part of the file would be no baseline. The buffer's allocation counts in
// the measured time.
std::vector<char> ReadAll(const fs::path& path)
{
    std::vector<char> bytes(fs::file_size(path));
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr || std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
        std::abort();
    std::fclose(file);
    return bytes;
}

// Written, flushed to the disk and closed, as the document's save does.
void WriteSynced(const fs::path& path, const void* bytes, std::size_t size)
{
    // The same name is written again in each round, so O_TRUNC is needed: without it a longer
    // earlier file would keep its tail.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The tests run in order, so fsync is reached only after the whole buffer was written. A
    // partial write counts as a failure and is not retried.
    if (fd < 0 || write(fd, bytes, size) != static_cast<ssize_t>(size) || fsync(fd) != 0)
        std::abort();
    close(fd);
}

void FillLevel(CTxBasicDominoSet* level)
{
    // Held until the function returns, so every domino is added and grouped while the batch is
    // open.
    const DominoFilingBatch filing(*level);
    for (int i = 0; i < kDominoes; ++i)
    {
        CTxDomino* domino = AddBoxDomino(*level, 1.5f * static_cast<float>(i));
        if (domino == nullptr)
            std::abort();
        // Integer division puts neighbours together: i = 0 to 63 go to group 2, i = 64 starts
        // group 3, and i = 4095 lands in 2 + 63 = 65.
        domino->SetGroup(level->GetGroup(2 + i / kGroupSize), 1);
    }
}

// Ids run from 1 up to and including the count. The result is a list of plain pointers taken at
// this moment, so callers take a new one after dominoes were removed or brought back.
std::vector<CTxWorldObject*> AllDominoes(CTxBasicDominoSet* level)
{
    std::vector<CTxWorldObject*> dominoes;
    for (ZELDWORD id = 1; id <= level->GetAllDominoCount(); ++id)
        dominoes.push_back(level->GetDomino(static_cast<long>(id)));
    return dominoes;
}

} // namespace

int main(int argc, char** argv)
{
    // Text that is not a number reads as 0 and is raised to 1, so the means have at least one
    // round to work on.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRounds;
    const editor_bench::ScratchEnvironment environment;
    const fs::path& root = environment.Root();
    // Lives outside the block below, so the headless video and the documents are gone before the
    // value is returned, while the environment still stands.
    int status = 0;
    {
        HeadlessVideo headless;
        TumbleMgr_Init();
        editor_bench::NullDocumentHost host;
        const fs::path path = root / "big.set";
        {
            // This document only writes the level file, which is the input of every later load,
            // and it is destroyed before anything is measured.
            editor::CEditorDoc doc(&host);
            doc.NewLevel();
            FillLevel(doc.GetLevel());
            if (!doc.OnSaveDocument(path.string()))
                return 1;
        }
        const std::size_t fileSize = fs::file_size(path);

        Timing rawRead, rawWrite, coreOpen, coreSave, docOpen, docSave;
        for (int round = 0; round < rounds; ++round)
        {
            std::vector<char> bytes;
            // The read comes first because its bytes are what the raw write puts back on the disk.
            rawRead.ms.push_back(TimeMs([&] { bytes = ReadAll(path); }));
            rawWrite.ms.push_back(TimeMs([&] { WriteSynced(root / "raw.set", bytes.data(), bytes.size()); }));
            // Declared outside the timed call so that the check, the save and the destruction
            // below can use the level without being part of the load's time.
            CDominoSet* level = nullptr;
            coreOpen.ms.push_back(TimeMs([&] {
                CTxFileStream stream(CZelString(path.c_str()), TX_FILESTREAM_READ);
                level = dynamic_cast<CDominoSet*>(TumbleMgr_Load(&stream, stream.GetTotalStreamSize(), nullptr, 0));
            }));
            if (level == nullptr || level->GetAllDominoCount() != kDominoes)
                return 1;
            // The same WriteSynced as the raw write, so the two figures differ by the serialising
            // and the release of the buffer, which SaveToBuffer allocates and the caller frees
            // with zelFree.
            coreSave.ms.push_back(TimeMs([&] {
                void* buffer = nullptr;
                ZELDWORD size = 0;
                if (level->SaveToBuffer(&buffer, &size, nullptr) != 0)
                    std::abort();
                WriteSynced(root / "core.set", buffer, size);
                zelFree(buffer);
            }));
            // Destroyed before the document opens the same file, so the core's copy of the level
            // does not stay in memory during the document's figures.
            TumbleMgr_DestroyObject(level);
            editor::CEditorDoc doc(&host);
            docOpen.ms.push_back(TimeMs([&] { doc.OnOpenDocument(path.string()); }));
            if (doc.GetLevel() == nullptr || doc.GetLevel()->GetAllDominoCount() != kDominoes)
                return 1;
            // Saved under a name of its own, so the file that each round opens stays as it was
            // first written.
            docSave.ms.push_back(TimeMs([&] { doc.OnSaveDocument((root / "doc.set").string()); }));
        }
        zelBenchPrintf("level of %d dominoes in groups of %d: %zu bytes, %d rounds\n", kDominoes, kGroupSize, fileSize,
                       rounds);
        ReportRatio("open through the document", docOpen, "core load", coreOpen);
        ReportRatio("save through the document", docSave, "core write and the same write", coreSave);
        // This line and the next show how much of the core's time is plain file work: a ratio of
        // 0.10 means a tenth of the load is reading.
        ReportRatio("read of the same bytes", rawRead, "core load", coreOpen);
        ReportRatio("write of the same bytes with the same flush", rawWrite, "core write and the same write", coreSave);

        // Deletion, undo and redo against the core's own copy and removal.
        Timing del, undo, redo, coreCopyOut, coreRemove, coreCopyBack;
        // One document serves all the rounds, so each round has to leave the level full for the
        // next.
        editor::CEditorDoc doc(&host);
        doc.OnOpenDocument(path.string());
        for (int round = 0; round < rounds; ++round)
        {
            const std::vector<CTxWorldObject*> dominoes = AllDominoes(doc.GetLevel());
            // The count goes from 4,096 to 0, back to 4,096 with the undo and to 0 again with the
            // redo. The second undo, which is not timed, restores the level for the check and the
            // next round.
            del.ms.push_back(TimeMs([&] { doc.DeleteGroup(dominoes); }));
            undo.ms.push_back(TimeMs([&] { doc.Undo(); }));
            redo.ms.push_back(TimeMs([&] { doc.Redo(); }));
            doc.Undo();
            if (doc.GetLevel()->GetAllDominoCount() != kDominoes)
                status = 1;

            // The core's side loads its own level in each round, apart from the document's.
            CTxFileStream stream(CZelString(path.c_str()), TX_FILESTREAM_READ);
            auto* level =
                dynamic_cast<CTxBasicDominoSet*>(TumbleMgr_Load(&stream, stream.GetTotalStreamSize(), nullptr, 0));
            auto* scratch = new CTxBasicDominoSet();
            auto* group = new CTxWorldObjectGroup();
            group->SetWorld(level);
            // The qualified call selects CTxGroup's own AddElement, whatever the derived group
            // defines.
            for (CTxWorldObject* domino : AllDominoes(level))
                group->CTxGroup::AddElement(domino);
            T_ZELArray<CTxWorldObject*> copies;
            coreCopyOut.ms.push_back(TimeMs([&] { scratch->CopyGroupToDominoSet(group, nullptr, 1, &copies); }));
            // The group must stop listing the dominoes before the removal below takes them out of
            // the level.
            group->Clear(0);
            coreRemove.ms.push_back(TimeMs([&] {
                // All pointers are gathered before the first removal, so the walk from the last
                // domino to the first does not depend on ids or on a count that shrinks meanwhile.
                std::vector<CTxWorldObject*> all = AllDominoes(level);
                for (auto it = all.rbegin(); it != all.rend(); ++it)
                    level->RemoveWorldObject(*it, 1, 0);
            }));
            // The same group now lists the copies in the scratch set, which makes them the source
            // of the copy back.
            group->SetWorld(scratch);
            for (ZELDWORD i = 0; i < copies.GetSize(); ++i)
                group->CTxGroup::AddElement(copies[i]);
            coreCopyBack.ms.push_back(TimeMs([&] { level->CopyGroupToDominoSet(group, nullptr, 1, nullptr); }));
            if (level->GetAllDominoCount() != kDominoes)
                status = 1;
            // The group lets go of the copies before the set that holds them is released.
            group->Clear(0);
            group->Release();
            scratch->Release();
            TumbleMgr_DestroyObject(level);
        }
        Timing coreDelete;
        Timing coreRedo;
        for (int round = 0; round < rounds; ++round)
        {
            // Summed round by round, so the worst figure is that of one real round: with 3 + 5 ms
            // and 6 + 1 ms it is 8 ms, not 6 + 5 = 11 ms.
            coreDelete.ms.push_back(coreCopyOut.ms[round] + coreRemove.ms[round]);
            coreRedo.ms.push_back(coreCopyOut.ms[round] + coreRemove.ms[round]);
        }
        ReportRatio("delete of every domino as one step", del, "core copy out and removal", coreDelete);
        zelBenchPrintf("core copy out: %.2f ms (worst %.2f ms); core removal one by one: %.2f ms (worst %.2f ms)\n",
                       coreCopyOut.Mean(), coreCopyOut.Worst(), coreRemove.Mean(), coreRemove.Worst());
        ReportRatio("undo of the delete", undo, "core copy back", coreCopyBack);
        ReportRatio("redo of the delete", redo, "core copy out and removal", coreRedo);
        doc.OnCloseDocument();
        TumbleMgr_Destroy();
    }
    return status;
}
