// The "Import Content" window's content, toolkit-free: the files the user added, the catalogue of
// the materials they hold that the editor does not have yet, and the import run that copies the
// ticked ones into the level one at a time on the content-import worker (EditorImport.h).
//
// Threads: one import runs at a time. The run is a chain of steps posted to the window's mailbox
// (next file, next row) and pumped on the interface thread; each import's worker reports through
// its own import progress, pumped there too. The worker holds its own reference on the stream it
// reads, so closing the window ("Cancel", at any time) never pulls the stream from under it: the
// window closes its mailbox and the progress (the worker's report then finds no window), joins
// the worker and releases its stream.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CWorkerMailbox.h"
#include "EditorImport.h"
#include "TxTypes.h"

class CTxContentPack;
class CZelFileStream;
class CZelVideoEngine;
class CZelVMaterial;

namespace editor
{

constexpr const char* kImportContentCaption = "Import Content";
constexpr const char* kUnsupportedFileMessage = "The file type is unsupported.";
constexpr const char* kImportBrowserFirstStatus =
    "Press \"Add File\" to add a file to import, and press the \"Import\" button to import all selected content";
constexpr const char* kImportBrowserFilter = "Tumblix Files (.set)|*.set|All Files (*.*)|*.*";
constexpr const char* kMaterialRowType = "Material";

struct CatalogRow
{
    std::string name;
    std::string type = kMaterialRowType;
    std::string source; // the file's full path
    bool ticked = true;
    ZELDWORD offset = 0; // of the material's record in the source
};

class CImportBrowserModel
{
public:
    // base carries the engines and the template set of every import; onImported receives each
    // imported material (the caller's reference) on the interface thread.
    CImportBrowserModel(std::shared_ptr<CWorkerMailbox> mailbox, const ImportRequest& base,
                        std::function<void(CZelVMaterial*)> onImported);
    ~CImportBrowserModel();
    CImportBrowserModel(const CImportBrowserModel&) = delete;
    CImportBrowserModel& operator=(const CImportBrowserModel&) = delete;

    // "Add File...": the path is appended to the files and catalogued against the packs the
    // editor already has (the level's own and the loaded template sets', or the edited set's). A
    // file that is not a chunk file shows "The file type is unsupported." and lists nothing (its
    // path stays). Materials the video engine knows by GUID or a pack holds are skipped, and a
    // name already listed (ignoring case) is listed once, from the first file.
    void AddFile(const std::string& path, const std::vector<CTxContentPack*>& comparisonPacks);
    // "Remove Selected": every row from those files, then the files.
    void RemoveFiles(const std::vector<int>& fileIndexes);
    void TickAll(bool ticked);
    void SetTicked(int row, bool ticked);

    const std::vector<std::string>& GetFiles() const { return m_Files; }
    const std::vector<CatalogRow>& GetRows() const { return m_Rows; }

    // "Import": the run starts (file buttons and "Import" disabled, the bar's range the ticked
    // rows); it ends the window with OK after the last file.
    void StartImport();
    // Interface thread: the run's steps and the worker's reports; the number run.
    int Pump();
    void SetWake(std::function<void()> wake);

    bool IsRunning() const { return m_bRunning; }
    bool IsEnded() const { return m_bEnded; }
    int GetBarRange() const { return m_nBarRange; }
    int GetBarPosition() const { return m_nBar; }
    const std::string& GetStatus() const { return m_Status; }
    // How many imports the run started.
    int GetImportsStarted() const { return m_nStarted; }

private:
    void NextFile();
    void NextRow();
    void StartRowImport(const CatalogRow& row);
    void OnImportFinished(void* result);
    void EndCurrentImport();
    void CloseStream();

    std::shared_ptr<CWorkerMailbox> m_Mailbox;
    ImportRequest m_Base;
    std::function<void(CZelVMaterial*)> m_OnImported;
    std::function<void()> m_Wake;
    std::vector<std::string> m_Files;
    std::vector<CatalogRow> m_Rows;
    int m_nFile = -1;
    int m_nRow = -1;
    CZelFileStream* m_pStream = nullptr; // the file being imported, one reference
    std::shared_ptr<CImportProgress> m_Progress;
    std::unique_ptr<CImportWorker> m_Worker;
    bool m_bRunning = false;
    bool m_bEnded = false;
    int m_nBarRange = 0;
    int m_nBar = 0;
    int m_nStarted = 0;
    std::string m_Status = kImportBrowserFirstStatus;
};

// The frame's "material imported": the material joins the pack unless the pack has its GUID
// already (then the caller's reference is released).
void FileImportedMaterial(CTxContentPack* pack, CZelVMaterial* material);

} // namespace editor
