// What every editor benchmark sets up around its measurements: a scratch home that keeps the run
// away from the user's settings, the base library started with the editor's paths, the scripted
// user interface answering every question, a document host that ignores what the document tells
// it, and the line that reports a figure beside its baseline.
// Make the ScratchEnvironment first in main: it must outlive everything that uses the base library.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "CEditorDoc.h"
#include "CScriptedEditorUi.h"
#include "EditorSettings.h"
#include "bench_timing.h"
#include "zelBenchReport.h"
#include "zelConfig.h"
#include "zelInit.h"

namespace editor_bench
{
// HOME, the XDG folders and the settings registry point into a fresh folder under /tmp for the
// run; the base library is started with the editor's product paths and the scripted interface
// answers. The destructor ends both and removes the folder.
class ScratchEnvironment
{
public:
    ScratchEnvironment()
    {
        char pattern[] = "/tmp/editor-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
        {
            std::perror("editor benchmark: no scratch folder");
            std::exit(1);
        }
        m_root = pattern;
        setenv("HOME", (m_root / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", (m_root / "documents").c_str(), 1);
        setenv("OSTRANE_REGISTRY", (m_root / "registry.ini").c_str(), 1);
        zelInit();
        zelSetDefaultSysPath(editor::kProductName, editor::kConfigFileName);
        zelSetDefaultUserPath(editor::kProductName, editor::kConfigFileName);
        editor::SetEditorUi(std::make_unique<editor::CScriptedEditorUi>());
    }
    ~ScratchEnvironment()
    {
        editor::SetEditorUi(nullptr);
        zelDestroy();
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    ScratchEnvironment(const ScratchEnvironment&) = delete;
    ScratchEnvironment& operator=(const ScratchEnvironment&) = delete;

    const std::filesystem::path& Root() const { return m_root; }

private:
    std::filesystem::path m_root;
};

// A document host with no frame behind it: the document's notices go nowhere.
class NullDocumentHost : public editor::IEditorDocumentHost
{
public:
    explicit NullDocumentHost(int editorMode = 0) : mode(editorMode) {}
    CTxMachineTemplateSet* LoadStandardContentPack() override { return nullptr; }
    void ReleaseStandardContentPack() override {}
    int GetEditorMode() override { return mode; }
    void SetEditorMode(int value) override { mode = value; }
    bool IsPlaying() override { return false; }
    void StopPlay() override {}
    void OnDocumentReset() override {}
    void OnDocumentChanged(std::uint32_t, const std::vector<CTxWorldObject*>&) override {}
    void OnViewportsChanged() override {}
    int mode;
};

// One figure beside its baseline: means, worst rounds and their ratio, with `decimals` places.
inline void ReportRatio(const char* what, const Timing& mine, const char* baseline, const Timing& theirs,
                        int decimals = 2)
{
    constexpr double kNoTime = 1e-9;
    zelBenchPrintf("%s: %.*f ms (worst %.*f ms); %s: %.*f ms (worst %.*f ms); ratio %.2f x\n", what, decimals,
                   mine.Mean(), decimals, mine.Worst(), baseline, decimals, theirs.Mean(), decimals, theirs.Worst(),
                   mine.Mean() / std::max(theirs.Mean(), kNoTime));
}
} // namespace editor_bench
