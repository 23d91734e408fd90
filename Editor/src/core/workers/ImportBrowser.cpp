/*
 * Lists the materials of added files that the editor does not know yet, then imports the ticked
 * ones one by one. A run is a chain of mailbox tasks: NextFile opens a file, NextRow walks the
 * whole row list for that file and starts a worker on a match, and OnImportFinished queues the
 * next NextRow. The place in the chain is kept in m_nFile, m_nRow and m_pStream, which belong to
 * the interface thread. Each step is posted, not called, so closing the mailbox is enough to stop
 * the run.
 */
#include "ImportBrowser.h"

#include <algorithm>
#include <strings.h>
#include <system_error>

#include "EditorShared.h"
#include "IEditorUi.h"
#include "TxContentPack.h"
#include "TxStream.h"
#include "zelCheck.h"
#include "zelChunk.h"
#include "zelFileStream.h"
#include "zelVMaterial.h"
#include "zelVideoEngine.h"

namespace editor
{
namespace
{
// A pack made only to catalogue a file.
constexpr int kCatalogueOnlyPack = 4;

bool KnownMaterial(const zelGUID& guid, CZelVideoEngine* video, const std::vector<CTxContentPack*>& packs)
{
    // Without a video engine only the packs decide; null packs are passed over.
    if (video != nullptr && video->GetMaterial(guid) != nullptr)
        return true;
    return std::any_of(packs.begin(), packs.end(),
                       [&guid](CTxContentPack* pack) { return pack != nullptr && pack->HasMaterial(guid) != 0; });
}
} // namespace

CImportBrowserModel::CImportBrowserModel(std::shared_ptr<CWorkerMailbox> mailbox, const ImportRequest& base,
                                         std::function<void(CZelVMaterial*)> onImported)
    : m_Mailbox(std::move(mailbox)), m_Base(base), m_OnImported(std::move(onImported))
{
    ZEL_CHECK(m_Mailbox != nullptr, "the import browser needs its mailbox");
}

CImportBrowserModel::~CImportBrowserModel()
{
    m_Mailbox->Close();
    EndCurrentImport();
    CloseStream();
}

void CImportBrowserModel::SetWake(std::function<void()> wake)
{
    // Kept as well as passed on, because each import gets a new progress object that needs the
    // same wake.
    m_Wake = wake;
    m_Mailbox->SetWake(std::move(wake));
}

void CImportBrowserModel::AddFile(const std::string& path, const std::vector<CTxContentPack*>& comparisonPacks)
{
    m_Files.push_back(path);
    CTxFileStream stream(CZelString(path.c_str()), TX_FILESTREAM_READ);
    CZelStream* raw = stream.GetInternalData();
    if (stream.IsValid() == 0 || raw == nullptr || raw->IsChunk() == 0)
    {
        GetEditorUi().MessageBox(kUnsupportedFileMessage, kEditorTitle,
                                 MessageStyle{EMsgButtons::Ok, EMsgIcon::Warning});
        return;
    }
    CTxContentPack catalogue(kCatalogueOnlyPack);
    catalogue.CatalogChunks(&stream, stream.GetTotalStreamSize(), 0);
    catalogue.AddMaterialCategory("");
    for (const CZelString& category : catalogue.GetMaterialCategoryMap())
    {
        T_ZELArray<zelGUID> guids;
        catalogue.GetMaterialsByCategory(category, guids);
        for (ZELDWORD i = 0; i < guids.GetSize(); ++i)
        {
            if (KnownMaterial(guids[i], m_Base.video, comparisonPacks))
                continue;
            const std::string name = catalogue.GetMaterialName(guids[i]).GetString();
            // Rows of earlier files count too: with "oak" listed from a first file, "Oak" in a
            // second is left out, and removing the first file later does not bring it in.
            const bool listed = std::any_of(m_Rows.begin(), m_Rows.end(), [&name](const CatalogRow& row) {
                return strcasecmp(row.name.c_str(), name.c_str()) == 0;
            });
            if (!listed)
                m_Rows.push_back(
                    CatalogRow{name, kMaterialRowType, path, true, catalogue.GetMaterialChunkOffset(guids[i])});
        }
    }
}

void CImportBrowserModel::RemoveFiles(const std::vector<int>& fileIndexes)
{
    // Indexes are turned into paths before anything is erased, since each erasure shifts the later
    // ones. Indexes out of range are ignored.
    std::vector<std::string> removed;
    for (int index : fileIndexes)
        if (index >= 0 && index < static_cast<int>(m_Files.size()))
            removed.push_back(m_Files[static_cast<std::size_t>(index)]);
    for (const std::string& path : removed)
    {
        m_Rows.erase(
            std::remove_if(m_Rows.begin(), m_Rows.end(), [&path](const CatalogRow& row) { return row.source == path; }),
            m_Rows.end());
        const auto file = std::find(m_Files.begin(), m_Files.end(), path);
        if (file != m_Files.end())
            m_Files.erase(file);
    }
}

void CImportBrowserModel::TickAll(bool ticked)
{
    for (CatalogRow& row : m_Rows)
        row.ticked = ticked;
}

void CImportBrowserModel::SetTicked(int row, bool ticked)
{
    if (row >= 0 && row < static_cast<int>(m_Rows.size()))
        m_Rows[static_cast<std::size_t>(row)].ticked = ticked;
}

void CImportBrowserModel::StartImport()
{
    if (m_bRunning)
        return;
    m_bRunning = true;
    m_nFile = -1;
    m_nRow = -1;
    // Counted once at the start, so the bar's range stays fixed for the run.
    m_nBarRange =
        static_cast<int>(std::count_if(m_Rows.begin(), m_Rows.end(), [](const CatalogRow& row) { return row.ticked; }));
    m_nBar = 0;
    m_Mailbox->Post([this] { NextFile(); });
}

int CImportBrowserModel::Pump()
{
    // The mailbox goes first, as a step run there may create the progress pumped next.
    // OnImportFinished only posts, so m_Progress is not replaced while its own Pump is running.
    int run = m_Mailbox->Pump();
    if (m_Progress != nullptr)
        run += m_Progress->Pump();
    return run;
}

void CImportBrowserModel::NextFile()
{
    ++m_nFile;
    // With no files the first step already ends the run.
    if (m_nFile >= static_cast<int>(m_Files.size()))
    {
        m_bRunning = false;
        m_bEnded = true;
        return;
    }
    m_nRow = -1;
    CloseStream();
    // Whether the file opened is checked in StartRowImport, so a missing file does not break the
    // chain.
    m_pStream = new CZelFileStream(CZelString(m_Files[static_cast<std::size_t>(m_nFile)].c_str()), ZEL_FILESTREAM_READ);
    m_Mailbox->Post([this] { NextRow(); });
}

void CImportBrowserModel::NextRow()
{
    ++m_nRow;
    // Each file takes one step per row and one to finish: 2 files and 5 rows make 12 NextRow
    // steps.
    if (m_nRow >= static_cast<int>(m_Rows.size()))
    {
        CloseStream();
        m_Mailbox->Post([this] { NextFile(); });
        return;
    }
    const CatalogRow& row = m_Rows[static_cast<std::size_t>(m_nRow)];
    if (!row.ticked || row.source != m_Files[static_cast<std::size_t>(m_nFile)])
    {
        m_Mailbox->Post([this] { NextRow(); });
        return;
    }
    // The bar moves when a row's turn comes, not when its import succeeds, so it reaches the full
    // range even if entries fail: with 3 ticked rows it reads 1 during the first import.
    ++m_nBar;
    StartRowImport(row);
}

void CImportBrowserModel::StartRowImport(const CatalogRow& row)
{
    // The previous worker reads from the same stream, so it has to be joined before the stream is
    // moved.
    EndCurrentImport();
    if (m_pStream == nullptr || m_pStream->IsValid() == 0)
    {
        // The file cannot be read: its entries fail and are passed over.
        m_Mailbox->Post([this] { NextRow(); });
        return;
    }
    // The row's offset counts from the start of the file, and the last import left the stream
    // elsewhere.
    m_pStream->Rewind();
    m_pStream->FastForward(row.offset);
    ZELDWORD length = m_pStream->GetTotalStreamSize();
    // The worker is given just this record: a chunk size of 24 from zelGetChunkSize and 1000 bytes
    // of data give 1024. Without a readable header the size of the whole stream stands.
    if (m_pStream->PreviewChunkHeader() != 0)
        length = zelGetChunkSize(m_pStream->GetInputChunkName(), 0) + m_pStream->GetInputChunkDataSize();
    ImportRequest request = m_Base;
    request.source = m_pStream;
    request.byteCount = length;
    request.kind = EImportKind::Material;
    request.keepName = true;
    ImportHandlers handlers;
    handlers.onStatus = [this](const std::string& status) { m_Status = status; };
    handlers.onFinished = [this](void* result) { OnImportFinished(result); };
    // A new progress for each import keeps reports of the previous one, already closed, out of
    // this one.
    m_Progress = std::make_shared<CImportProgress>();
    if (m_Wake)
        m_Progress->SetWake(m_Wake);
    try
    {
        m_Worker = std::make_unique<CImportWorker>(request, m_Progress, std::move(handlers));
        // Reached only once the worker exists, so a failed thread start is not counted.
        ++m_nStarted;
    }
    catch (const std::system_error&)
    {
        // No thread: this entry is passed over.
        m_Mailbox->Post([this] { NextRow(); });
    }
}

void CImportBrowserModel::OnImportFinished(void* result)
{
    if (result != nullptr && m_OnImported)
        m_OnImported(static_cast<CZelVMaterial*>(result));
    // Queued after a failure as well, so one bad entry does not stop the run.
    m_Mailbox->Post([this] { NextRow(); });
}

void CImportBrowserModel::EndCurrentImport()
{
    // Closed before the join, so that whatever the worker still sends finds no window.
    if (m_Progress != nullptr)
        m_Progress->Close();
    m_Worker.reset();
}

void CImportBrowserModel::CloseStream()
{
    if (m_pStream != nullptr)
        m_pStream->Release();
    // Cleared so that a second call does nothing: NextFile calls this again after NextRow has
    // closed the previous file.
    m_pStream = nullptr;
}

void FileImportedMaterial(CTxContentPack* pack, CZelVMaterial* material)
{
    if (material == nullptr)
        return;
    // Without a pack the material has nowhere to go, so its reference is released just as for a
    // duplicate.
    if (pack == nullptr || pack->HasMaterial(material->GetGUID()) != 0)
    {
        material->Release();
        return;
    }
    pack->AddMaterial(material);
}

} // namespace editor
