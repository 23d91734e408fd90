// The level's HTML summary: a template (the editor's HTML resource 417) filled with the level's
// name, author and comments, its counts of dominoes, shapes and triangles, one row per world
// object (last object first) and one row per object in a shadow group, written to "summary.htm"
// in the editor's temporary folder by a worker while a progress window ("Generating
// Summary...") waits; the summary window then shows the file. Texts from the level are written
// HTML-escaped, so a level cannot add markup or script to the page.
//
// Threads: the generator's worker reads the level (nobody changes it while the modal progress
// window runs) and writes the file; it reaches the window only by posting to the window's
// mailbox. The window's end joins it; the frame reads the outcome after the modal run.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "CProgressDlgModel.h"

class CTxBasicDominoSet;

namespace editor
{

constexpr const char* kSummaryFileName = "summary.htm";
constexpr const char* kGeneratingSummaryCaption = "Generating Summary...";
constexpr const char* kSummaryWriteFailedFormat = "Failed to write to the file %s!";

// &, <, > and " as character references.
std::string EscapeHtml(const std::string& text);
// The template filled for the level (markers of a list without its Begin/End pair stay as they
// are). dominoIndexCount is one domino's index count. Any thread, the level left unchanged.
std::string FillSummaryTemplate(const std::string& templateText, CTxBasicDominoSet* set, unsigned dominoIndexCount);
// The editor's temporary folder (made when missing) followed by "/summary.htm".
std::string GetSummaryPath();
// The whole text in one write; false when the file cannot be made or the write is short.
bool WriteSummaryFile(const std::string& path, const std::string& text);

class CGenerateSummaryModel : public CProgressDlgModel
{
public:
    CGenerateSummaryModel(std::shared_ptr<CWorkerMailbox> mailbox, CTxBasicDominoSet* set, std::string templateText,
                          std::string path);
    ~CGenerateSummaryModel(); // mailbox closed, worker joined
    CGenerateSummaryModel(const CGenerateSummaryModel&) = delete;
    CGenerateSummaryModel& operator=(const CGenerateSummaryModel&) = delete;

    // The window's start: caption "Generating Summary...", the worker started.
    void Start();
    int Pump() { return m_Mailbox->Pump(); }
    // The window's wake (called on the worker).
    void SetWake(std::function<void()> wake) { m_Mailbox->SetWake(std::move(wake)); }
    // After the window ended: the file was written completely.
    bool Succeeded() const { return m_bSucceeded; }
    const std::string& GetPath() const { return m_Path; }

private:
    std::shared_ptr<CWorkerMailbox> m_Mailbox;
    CTxBasicDominoSet* m_pSet; // not owned
    std::string m_Template;
    std::string m_Path;
    bool m_bSucceeded = false; // set on the interface thread from the worker's posted outcome
    std::thread m_Worker;
};

// The frame's summary command: runGenerate shows the progress window until the model has ended;
// on success showSummary gets the path, otherwise the message "Failed to write to the file
// <path>!" is shown through the interface service. Interface thread.
void RunSummaryCommand(CTxBasicDominoSet* set, const std::string& templateText,
                       const std::function<void(CGenerateSummaryModel&)>& runGenerate,
                       const std::function<void(const std::string&)>& showSummary);

} // namespace editor
