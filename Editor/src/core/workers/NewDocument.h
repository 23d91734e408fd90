// The "New Domino Set" window's content, toolkit-free: the tree of template folders under the
// editor's templates folder, and the preview list of the selected folder ("Blank" first, then
// every set file of that folder with its preview picture) filled by a loader thread, so the
// window stays responsive while a folder of many sets is read.
//
// Threads: at most one loader runs, started by SelectFolder. It reads the folder and decodes the
// previews on its own thread and hands them over through its own mailbox: "Blank" by a send, the
// sets' previews posted a few at a time, each few closed by a send that waits (at most one second)
// until the window has filed them; every change of the list is made on the interface thread. Stopping it (a new folder, or the window's end) sets its stop flag and closes
// its mailbox, so a loader blocked handing a preview over gives up at once without its preview
// reaching the window, then waits at most one second for it to end. A loader still busy after
// that (a slow file) is left to finish on its own: it holds only its own copies and its closed
// mailbox, never the window, and is joined at the latest when the process ends.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CWorkerMailbox.h"

class CxImage;

namespace editor
{

constexpr const char* kNewDocumentCaption = "New Domino Set";
constexpr const char* kBlankRowText = "Blank";
constexpr const char* kSelectTemplateWarning = "Please select a template";
// How long a hand-over and the window's wait for a stopping loader may take.
constexpr auto kLoaderPatience = std::chrono::milliseconds(1000);
// The preview grid: rows from the fourth on go three to a line, a line 160 pixels below the last.
constexpr int kPreviewColumns = 3;
constexpr int kPreviewLineHeight = 160;
constexpr int kPreviewTop = 2;

struct TemplateFolder
{
    std::string name;
    std::string path;
    std::vector<TemplateFolder> children; // sorted by name
};

// The subfolders of root, recursively, each level sorted by name; the root's own files are never
// listed. Links are not followed and nesting is capped, so a loop in the disk cannot hang it.
std::vector<TemplateFolder> ListTemplateFolders(const std::string& root);
// The set files (".set", not folders) directly in the folder, sorted by name.
std::vector<std::string> ListTemplateSets(const std::string& folder);
// A row's text: what follows the last separator ("Blank" stays "Blank").
std::string PreviewRowText(const std::string& fullText);

struct GridPlace
{
    int column = 0;
    int y = 0;
};
// Where a row from the fourth on goes; nothing for the first three (the list places them).
std::optional<GridPlace> PreviewGridPlace(int row);

struct PreviewRow
{
    std::string text;                 // shown
    std::string fullText;             // "Blank" or the set's full path
    std::shared_ptr<CxImage> picture; // null: the row has no picture ("Blank" draws its own)
};

class CNewDocumentModel
{
public:
    explicit CNewDocumentModel(std::string templatesRoot);
    ~CNewDocumentModel(); // the loader stopped
    CNewDocumentModel(const CNewDocumentModel&) = delete;
    CNewDocumentModel& operator=(const CNewDocumentModel&) = delete;

    const std::vector<TemplateFolder>& GetFolders() const { return m_Folders; }
    // The tree's selection changed: the loader stopped, the list emptied, a new loader started.
    void SelectFolder(const std::string& path);
    // Interface thread: files the previews handed over; the number filed.
    int Pump();
    // The window's wake for the current loader (called on the loader's thread).
    void SetWake(std::function<void()> wake) { m_Wake = std::move(wake); }
    // Told on the interface thread after each row is filed (its index).
    void SetRowListener(std::function<void(int)> listener) { m_RowListener = std::move(listener); }

    const std::vector<PreviewRow>& GetRows() const { return m_Rows; }
    int GetSelectedRow() const { return m_nSelected; }
    void SelectRow(int row) { m_nSelected = row >= 0 && row < static_cast<int>(m_Rows.size()) ? row : -1; }
    // OK: the template path ("" for "Blank"), or nothing after the warning "Please select a
    // template" (no row selected), the window staying open.
    std::optional<std::string> Accept();
    int GetDocumentType() const { return 0; }

    // Stops the loader; true when it ended within the wait.
    bool StopLoader();
    bool IsLoading() const;

private:
    struct Loader;
    void FilePreview(PreviewRow row);

    std::string m_Root;
    std::vector<TemplateFolder> m_Folders;
    std::vector<PreviewRow> m_Rows;
    int m_nSelected = -1;
    std::function<void()> m_Wake;
    std::function<void(int)> m_RowListener;
    std::shared_ptr<Loader> m_pLoader;
    std::shared_ptr<CWorkerMailbox> m_Mailbox; // the current loader's
    std::thread m_Thread;
};

} // namespace editor
