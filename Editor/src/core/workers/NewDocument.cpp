#include "NewDocument.h"

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "CxImage.h"
#include "EditorShared.h"
#include "IEditorUi.h"
#include "SetThumbnail.h"

namespace editor
{
namespace fs = std::filesystem;

namespace
{
// Deeper template folders than this are not listed (a folder tree that deep is not a template
// library; the cap keeps a damaged disk from running the recursion away).
constexpr int kMaxFolderDepth = 32;
constexpr const char* kSetExtension = ".set";
// How many previews the loader may post before it waits for the window to file them.
constexpr int kPreviewsAhead = 8;

bool IsRealFolder(const fs::directory_entry& entry)
{
    std::error_code error;
    return entry.symlink_status(error).type() == fs::file_type::directory && !error;
}

bool IsSetFile(const fs::directory_entry& entry)
{
    std::error_code error;
    const fs::file_status status = entry.status(error);
    return !error && fs::is_regular_file(status) && entry.path().extension() == kSetExtension;
}

std::vector<TemplateFolder> ListFolders(const fs::path& folder, int depth)
{
    std::vector<TemplateFolder> found;
    if (depth > kMaxFolderDepth)
        return found;
    std::error_code error;
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error))
    {
        if (!IsRealFolder(*it))
            continue;
        TemplateFolder child;
        child.name = it->path().filename().string();
        child.path = it->path().string();
        child.children = ListFolders(it->path(), depth + 1);
        found.push_back(std::move(child));
    }
    std::sort(found.begin(), found.end(),
              [](const TemplateFolder& a, const TemplateFolder& b) { return a.name < b.name; });
    return found;
}

// Loaders that did not end within the window's wait: joined when the process ends. They hold
// only their own copies and a closed mailbox.
class CLoaderStragglers
{
public:
    ~CLoaderStragglers()
    {
        for (std::thread& thread : m_Threads)
            thread.join();
    }
    void Add(std::thread thread)
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        m_Threads.push_back(std::move(thread));
    }

private:
    std::mutex m_Lock;
    std::vector<std::thread> m_Threads;
};

CLoaderStragglers& Stragglers()
{
    static CLoaderStragglers stragglers;
    return stragglers;
}
} // namespace

struct CNewDocumentModel::Loader
{
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::condition_variable changed;
    bool ended = false;

    void End()
    {
        std::lock_guard<std::mutex> hold(lock);
        ended = true;
        changed.notify_all();
    }
};

std::vector<TemplateFolder> ListTemplateFolders(const std::string& root)
{
    return ListFolders(fs::path(root), 0);
}

std::vector<std::string> ListTemplateSets(const std::string& folder)
{
    std::vector<std::string> sets;
    std::error_code error;
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error))
        if (IsSetFile(*it))
            sets.push_back(it->path().string());
    std::sort(sets.begin(), sets.end());
    return sets;
}

std::string PreviewRowText(const std::string& fullText)
{
    const std::size_t separator = fullText.find_last_of("/\\");
    return separator == std::string::npos ? fullText : fullText.substr(separator + 1);
}

std::optional<GridPlace> PreviewGridPlace(int row)
{
    if (row < kPreviewColumns)
        return std::nullopt;
    return GridPlace{row % kPreviewColumns, (row / kPreviewColumns) * kPreviewLineHeight + kPreviewTop};
}

CNewDocumentModel::CNewDocumentModel(std::string templatesRoot)
    : m_Root(std::move(templatesRoot)), m_Folders(ListTemplateFolders(m_Root))
{
}

CNewDocumentModel::~CNewDocumentModel()
{
    StopLoader();
}

void CNewDocumentModel::SelectFolder(const std::string& path)
{
    StopLoader();
    m_Rows.clear();
    m_nSelected = -1;
    m_Mailbox = std::make_shared<CWorkerMailbox>();
    m_Mailbox->SetWake(m_Wake);
    m_pLoader = std::make_shared<Loader>();
    m_Thread = std::thread([this, loader = m_pLoader, mailbox = m_Mailbox, folder = path] {
        // The filing tasks run on the interface thread and only while the mailbox is open: the
        // model closes it before anything of it goes.
        // Previews are posted a few at a time and then handed over with a send that waits (at
        // most the patience) until the window has filed them all: the loader decodes the next
        // ones meanwhile, and never gets further ahead of the window than that.
        int unfiled = 0;
        const auto handOver = [&](PreviewRow row) {
            auto shared = std::make_shared<PreviewRow>(std::move(row));
            if (++unfiled < kPreviewsAhead)
                return mailbox->Post([this, shared] { FilePreview(std::move(*shared)); });
            unfiled = 0;
            return mailbox->Send([this, shared] { FilePreview(std::move(*shared)); }, kLoaderPatience);
        };
        if (mailbox->Send([this] { FilePreview(PreviewRow{kBlankRowText, kBlankRowText, nullptr}); }, kLoaderPatience))
        {
            for (const std::string& set : ListTemplateSets(folder))
            {
                if (loader->stop.load())
                    break;
                std::shared_ptr<CxImage> picture = LoadSetThumbnail(set);
                if (!handOver(PreviewRow{PreviewRowText(set), set, std::move(picture)}))
                    break;
            }
        }
        loader->End();
    });
}

int CNewDocumentModel::Pump()
{
    return m_Mailbox != nullptr ? m_Mailbox->Pump() : 0;
}

void CNewDocumentModel::FilePreview(PreviewRow row)
{
    m_Rows.push_back(std::move(row));
    const int index = static_cast<int>(m_Rows.size()) - 1;
    if (index == 0)
        m_nSelected = 0;
    if (m_RowListener)
        m_RowListener(index);
}

std::optional<std::string> CNewDocumentModel::Accept()
{
    if (m_nSelected < 0 || m_nSelected >= static_cast<int>(m_Rows.size()))
    {
        GetEditorUi().MessageBox(kSelectTemplateWarning, kNewDocumentCaption,
                                 MessageStyle{EMsgButtons::Ok, EMsgIcon::Warning});
        return std::nullopt;
    }
    if (m_nSelected == 0)
        return std::string();
    return m_Rows[static_cast<std::size_t>(m_nSelected)].fullText;
}

bool CNewDocumentModel::StopLoader()
{
    if (!m_Thread.joinable())
        return true;
    m_pLoader->stop = true;
    m_Mailbox->Close();
    bool ended = false;
    {
        std::unique_lock<std::mutex> hold(m_pLoader->lock);
        ended = m_pLoader->changed.wait_for(hold, kLoaderPatience, [this] { return m_pLoader->ended; });
    }
    if (ended)
        m_Thread.join();
    else
        Stragglers().Add(std::move(m_Thread));
    m_pLoader.reset();
    return ended;
}

bool CNewDocumentModel::IsLoading() const
{
    if (m_pLoader == nullptr)
        return false;
    std::lock_guard<std::mutex> hold(m_pLoader->lock);
    return !m_pLoader->ended;
}

} // namespace editor
