/*
 * Runs one update from start to end: lock the installation, repair what an interrupted run left,
 * read the signed catalogue, ask the user, download, then install. RunUpdate wraps RunSteps, which
 * hands a CatalogList from step to step; the list shrinks to the files that need replacing and
 * gains the paths of their fetched copies. The window is told through messages: Send for steps and
 * questions, whose result comes back, Post for progress and closing. m_lock is held across the
 * steps, and m_fetched names the copies this run downloaded, so that a failure can give their disk
 * space back.
 */
#include "CTxUpdateWorker.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <strings.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "CatalogSignature.h"
#include "ElfVersionNote.h"
#include "FileDigest.h"
#include "HttpClient.h"
#include "InstallTransaction.h"
#include "ProgramStarter.h"
#include "UpdateFiles.h"
#include "UpdaterMessages.h"
#include "UpdaterSettings.h"
#include "WorkerInbox.h"

namespace
{

const char* const kQuestionCaption = "Tumblix Update";
// Both limits bound what a server can make the updater hold in memory: 16 MiB (16,777,216 bytes)
// for an XML file and 4 KiB for the signature.
const size_t kMaxXmlBytes = 16u << 20;
const size_t kMaxSignatureBytes = 4096;
const int kMaxChanges = 10;

std::string Quote(const char* format, const std::string& text)
{
    // Every format here holds exactly one %s.
    const std::string pattern = format;
    const size_t at = pattern.find("%s");
    return pattern.substr(0, at) + text + pattern.substr(at + 2);
}

std::string DownloadFailedText(const std::string& location)
{
    return Quote("The updater could not download the file '%s'.\n\nPlease ensure you have a working internet "
                 "connection, or try updating again later.",
                 location);
}

bool EqualsNoCase(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

// The catalogue's serial: decimal digits only, within 32 bits.
bool ParseSerial(const std::string& text, uint32_t& serial)
{
    // Ten characters are enough for the largest 32-bit value, 4294967295, and keep stoull far from
    // overflow, so it cannot throw here. 4294967296 passes this test and is refused by the
    // comparison below.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long long value = std::stoull(text);
    if (value > 0xFFFFFFFFull)
        return false;
    serial = static_cast<uint32_t>(value);
    return true;
}

} // namespace

const char* const CTxUpdateWorker::kSelfName = "txdemoupdate";

CTxUpdateWorker::CTxUpdateWorker(IUpdaterWindow& window, WorkerInbox& inbox, IProgramStarter& starter)
    : m_window(window), m_inbox(inbox), m_starter(starter)
{
}

void CTxUpdateWorker::Status(const std::string& text)
{
    UpdaterMessage message;
    message.id = WM_UPDATER_STATUS;
    message.text = text;
    m_window.Send(message);
}

void CTxUpdateWorker::Error(const std::string& text)
{
    UpdaterMessage message;
    message.id = WM_UPDATER_ERROR;
    message.text = text;
    m_window.Send(message);
}

// Puts a yes/no question to the window and waits for the result. Only the answer 1 means yes;
// another result is taken as a no, so the caller goes on only with a clear consent.
bool CTxUpdateWorker::Ask(const std::string& text, bool questionIcon)
{
    UpdaterMessage message;
    message.id = WM_UPDATER_QUESTION;
    message.text = text;
    message.caption = kQuestionCaption;
    message.icon = questionIcon ? EPromptIcon::Question : EPromptIcon::None;
    return m_window.Send(message) == 1;
}

void CTxUpdateWorker::Close()
{
    UpdaterMessage message;
    message.id = WM_UPDATER_CLOSE;
    m_window.Post(message);
}

// True means carry on, false means that a stop was asked for: DownloadCatalogFiles and the
// keepGoing callback both pass it on in that sense.
bool CTxUpdateWorker::CheckForStop()
{
    return m_inbox.CheckForStop();
}

// Adds plain http when the address names neither scheme; case does not matter in the comparison.
// Callers append names such as catalog.xml directly, so the base address must already end in a
// slash.
std::string CTxUpdateWorker::NormaliseBaseUrl(const std::string& baseUrl)
{
    if (strncasecmp(baseUrl.c_str(), "http://", 7) == 0 || strncasecmp(baseUrl.c_str(), "https://", 8) == 0)
        return baseUrl;
    return "http://" + baseUrl;
}

void CTxUpdateWorker::RunUpdate()
{
    try
    {
        RunSteps();
    }
    catch (...)
    {
        m_installing = false;
        Error("An unexpected error has occured, and the update will now close.");
    }
    // The lock goes before this last request to close. RunSteps may have posted one already; the
    // dialog acts only on the first.
    m_lock = FolderFd();
    m_fetched.clear();
    Close();
}

void CTxUpdateWorker::CleanTemp(bool everything)
{
    // Only the holder of the lock may clean, since another run's downloads would live in the same
    // folder. A missing Temp is not made, and a failure to open it is passed over: what stays is
    // left for a later run.
    if (!m_lock)
        return;
    FolderProblem problem;
    const FolderFd temp = OpenBelow(m_lock.Get(), "Temp", false, problem);
    if (temp)
        CleanUpdateTemp(temp.Get(), everything);
}

void CTxUpdateWorker::RunSteps()
{
    m_installFolder = UpdaterSettings::GetInstallPath();
    if (m_installFolder.empty())
    {
        Error(std::string("The updater could not get the install path from HKLM/Software/Ostrane/") +
              UpdaterSettings::kProductKey + "/InstallPath");
        Close();
        return;
    }
    bool busy = false;
    // The lock is taken before the repair and the clean-up, because both change files that another
    // running update could be using. m_lock also serves as the folder descriptor from which Temp
    // is opened.
    m_lock = LockInstallFolder(m_installFolder, busy);
    if (!m_lock)
    {
        Error(busy ? "Another update of " + m_installFolder + " is running, so this one stops. Nothing was changed."
                   : "The updater could not open the installation folder " + m_installFolder + ": " + strerror(errno) +
                         ". Nothing was changed.");
        Close();
        return;
    }
    {
        // The temporary folder is made here if missing; a link or a file in its place stops the run.
        FolderProblem problem;
        if (!OpenBelow(m_lock.Get(), "Temp", true, problem))
        {
            Error("The updater cannot use its temporary folder: " + DescribeProblem(problem, m_installFolder) +
                  " Nothing was changed.");
            Close();
            return;
        }
    }
    std::string repairError;
    // The repair must come before CleanTemp, which deletes the parked copies that an interrupted
    // update left behind.
    if (!InstallTransaction::Repair(m_installFolder, GetUpdateTempFolder(m_installFolder), repairError))
    {
        Error("The updater could not put back the files of an interrupted update.\n\n" + repairError);
        Close();
        return;
    }
    // Parked copies and partial downloads of earlier runs go; verified copies wait for reuse.
    CleanTemp(false);
    const std::string locatorUrl = UpdaterSettings::GetUpdateURL();
    if (locatorUrl.empty())
    {
        Error(std::string("The updater has no update address: the value UpdateURL of HKLM/Software/Ostrane/") +
              UpdaterSettings::kProductKey + " is not set.");
        Close();
        return;
    }
    std::string baseUrl = ReadLocator(locatorUrl);
    if (baseUrl.empty())
    {
        Close();
        return;
    }
    baseUrl = NormaliseBaseUrl(baseUrl);

    CatalogList list;
    // The order of these tests matters, and they do not share one meaning for true: ReadCatalog
    // gives false on failure, CheckSelfUpdate gives true when the run must end, and
    // RemoveUpToDateFiles gives false when nothing is left to update. The self-update is settled
    // before the other files are hashed.
    if (!ReadCatalog(baseUrl, list) || CheckSelfUpdate(baseUrl, list) || !RemoveUpToDateFiles(list))
    {
        Close();
        return;
    }
    const std::string changes = ReadChangeLog(baseUrl);
    Status("Found files to update");
    const std::string count = std::to_string(list.size());
    const std::string question = changes.empty()
                                     ? "There are " + count + " new file(s) available. Would you like to update now?"
                                     : "There are " + count + " new file(s) available with these changes:\r\n\r\n" +
                                           changes + "\r\nWould you like to update now?";
    // All files are fetched and verified before the first is installed, so a failed or stopped
    // download leaves the installed files as they were.
    if (!Ask(question, true) || !DownloadCatalogFiles(baseUrl, list) || !InstallCatalogFiles(list))
    {
        Close();
        return;
    }
    // Every file is in: nothing in the temporary tree is needed any more.
    CleanTemp(true);
    Status("Upgrade complete");
    UpdaterMessage done;
    done.id = WM_UPDATER_DONE;
    m_window.Send(done);
    Close();
}

bool CTxUpdateWorker::FetchWithStatus(const std::string& location, const std::string& label, size_t maxBytes,
                                      std::string& bytes)
{
    Status("Downloading " + label + "...");
    std::string reason;
    if (HttpClient::FetchToMemory(location, maxBytes, bytes, reason))
        return true;
    Error(DownloadFailedText(location));
    return false;
}

std::unique_ptr<CXmlDocument> CTxUpdateWorker::LoadXmlWithStatus(const std::string& location, const std::string& label)
{
    std::string bytes;
    if (!FetchWithStatus(location, label, kMaxXmlBytes, bytes))
        return nullptr;
    auto document = std::make_unique<CXmlDocument>();
    if (!document->Load(bytes))
    {
        Error(DownloadFailedText(location));
        return nullptr;
    }
    return document;
}

std::string CTxUpdateWorker::ReadLocator(const std::string& locatorUrl)
{
    std::unique_ptr<CXmlDocument> document = LoadXmlWithStatus(locatorUrl, "master location file");
    std::string baseUrl;
    if (document)
    {
        // The base address is taken from a child of the root by its position, not by its name, so
        // the order of elements in the locator file matters.
        const CXmlDocument::Node item = CXmlDocument::GetChildItem(document->GetChildNodes(document->GetRootNode()), 1);
        if (item && document->GetNodeText(item, baseUrl))
            return baseUrl;
    }
    Error(Quote("The updater could not process the file '%s'.\n\nPlease try updating again later.", locatorUrl));
    return std::string();
}

// Accepts the catalogue when its signature fits the raw bytes and its serial is not lower than the
// highest accepted so far. The document must have been parsed from the same bytes, because the
// serial is read from it while only the bytes are verified.
bool CTxUpdateWorker::CheckCatalogAuthenticity(const std::string& baseUrl, const std::string& bytes,
                                               const CXmlDocument& document)
{
    const std::string key = UpdaterSettings::GetPublicKey();
    std::string signature;
    std::string reason;
    const std::string signatureUrl = baseUrl + "catalog.xml.sig";
    if (!HttpClient::FetchToMemory(signatureUrl, kMaxSignatureBytes, signature, reason))
    {
        Error("The file catalog could not be verified: its signature '" + signatureUrl + "' could not be downloaded (" +
              reason + "). Nothing was updated.");
        return false;
    }
    if (!CatalogSignature::Verify(key, bytes, signature))
    {
        Error("The file catalog could not be verified: its signature does not match the publisher's key. "
              "Nothing was updated.");
        return false;
    }
    std::string serialText;
    uint32_t serial = 0;
    if (!document.GetAttribute(document.GetDocumentElement(), "serial", serialText) || !ParseSerial(serialText, serial))
    {
        Error("The file catalog could not be verified: it carries no valid serial number. Nothing was updated.");
        return false;
    }
    const uint32_t accepted = UpdaterSettings::GetAcceptedSerial();
    // An equal serial passes, so the same catalogue can be used again. With 41 stored, 40 is
    // refused, 41 passes and stores nothing, and 42 passes and becomes the new minimum. It is
    // stored before the user is asked, so it holds even if the update is then declined.
    if (serial < accepted)
    {
        Error("The file catalog was refused: its serial number " + std::to_string(serial) +
              " is lower than that of a catalog already used (" + std::to_string(accepted) +
              "), so it would roll the installation back. Nothing was updated.");
        return false;
    }
    if (serial > accepted)
        UpdaterSettings::SetAcceptedSerial(serial);
    return true;
}

bool CTxUpdateWorker::ReadCatalog(const std::string& baseUrl, CatalogList& list)
{
    // Without the key nothing can be trusted, so nothing is fetched at all.
    if (!CatalogSignature::IsValidPublicKey(UpdaterSettings::GetPublicKey()))
    {
        Error(std::string("The updater has no valid publisher key (the value UpdatePublicKey of "
                          "HKLM/Software/Ostrane/") +
              UpdaterSettings::kProductKey + "), so it cannot verify the file catalog. Nothing was updated.");
        return false;
    }
    const std::string location = baseUrl + "catalog.xml";
    std::string bytes;
    if (!FetchWithStatus(location, "file catalog", kMaxXmlBytes, bytes))
        return false;
    CXmlDocument document;
    // The text is parsed before the signature is checked because the check needs the serial
    // attribute; no entry is taken from the document until it has passed.
    if (!document.Load(bytes))
    {
        Error(DownloadFailedText(location));
        return false;
    }
    if (!CheckCatalogAuthenticity(baseUrl, bytes, document))
        return false;
    ReadCatalogNode(document, document.GetRootNode(), list);
    // Two entries for one file would park and replace it twice: the catalogue is refused.
    std::set<std::string> names;
    for (const CTxCatalogFile& entry : list)
    {
        if (!names.insert(entry.Name()).second)
        {
            Error("The file catalog is malformed: it lists " + entry.Name() + " more than once. Nothing was updated.");
            list.clear();
            return false;
        }
    }
    return true;
}

// Walks the tree depth first. An element not named file is just a container and its children are
// visited; a file element is read as one entry, from its direct children only. A field given twice
// keeps the last text, and a missing one stays empty.
void CTxUpdateWorker::ReadCatalogNode(const CXmlDocument& document, const CXmlDocument::Node& node, CatalogList& list)
{
    std::string name;
    if (!document.GetNodeName(node, name))
        return;
    const std::vector<CXmlDocument::Node> children = document.GetChildNodes(node);
    if (name != "file")
    {
        for (const CXmlDocument::Node& child : children)
            ReadCatalogNode(document, child, list);
        return;
    }
    CTxCatalogFile entry;
    std::string sizeText;
    for (const CXmlDocument::Node& child : children)
    {
        std::string field, text;
        if (!document.GetNodeName(child, field) || !document.GetNodeText(child, text))
            continue;
        if (field == "filename")
            entry.fileName = text;
        else if (field == "relativepath")
            entry.relativePath = text;
        else if (field == "date")
            entry.date = text;
        else if (field == "version")
            entry.version = text;
        else if (field == "md5")
            entry.md5 = text;
        else if (field == "sha256")
            entry.sha256 = text;
        else if (field == "size")
            sizeText = text;
    }
    entry.size = CTxCatalogFile::ParseSize(sizeText);
    if (EqualsNoCase(entry.fileName, "Thumbs.db") || !CTxCatalogFile::IsSafeName(entry.fileName, entry.relativePath))
        return;
    // One spelling per file: "Data//./x.dat" is "Data/x.dat".
    std::string folder, file;
    SplitName(CTxCatalogFile::ToSlashes(entry.relativePath) + CTxCatalogFile::ToSlashes(entry.fileName), folder, file);
    if (file.empty() || file == ".")
        return;
    // The test for duplicates in ReadCatalog compares Name() as plain text, so it depends on this
    // single spelling.
    entry.relativePath = NormaliseFolder(folder);
    entry.fileName = file;
    list.push_back(entry);
}

// Returns true when the run must end here, false when the ordinary update may go on. An
// out-of-date updater ends the run whatever follows: a refusal, a failed download and a finished
// install all return true.
bool CTxUpdateWorker::CheckSelfUpdate(const std::string& baseUrl, CatalogList& list)
{
    Status("Checking for self-update...");
    // Every entry for the updater's own file leaves the list: the ordinary update never takes it.
    CTxCatalogFile self;
    bool found = false;
    for (auto entry = list.begin(); entry != list.end();)
    {
        // Only an entry at the top of the installation counts as the updater; the same file name
        // in a subfolder remains an ordinary file. Of several matches, which can differ only in
        // case, the first is used.
        if (entry->relativePath.empty() && EqualsNoCase(entry->fileName, kSelfName))
        {
            if (!found)
                self = *entry;
            found = true;
            entry = list.erase(entry);
        }
        else
        {
            ++entry;
        }
    }
    if (!found)
        return false;
    // File names are case-sensitive here: the running program's own file is the one to compare
    // and replace, whatever spelling the catalogue uses.
    self.storeName = self.Name();
    // storeName was saved first and keeps the catalogue's spelling for the download. A catalogue
    // entry TxDemoUpdate is fetched under that name and installed as txdemoupdate.
    self.fileName = kSelfName;
    if (self.IsUpToDate(m_installFolder))
        return false;
    if (!Ask("A new version of the Tumblix Updater is available! Would you like to install it now?", false))
    {
        Close();
        return true;
    }
    // Row -1 stands for no row: the updater's own file is not added to the window's list.
    if (DownloadCatalogFile(baseUrl, self, -1))
    {
        const CatalogList single{self};
        if (InstallCatalogFiles(single))
        {
            // The new updater takes the installation's lock itself.
            m_lock = FolderFd();
            m_starter.Start(m_installFolder + self.Name());
        }
    }
    Close();
    return true;
}

bool CTxUpdateWorker::RemoveUpToDateFiles(CatalogList& list)
{
    // The files are hashed on up to four threads at once, the largest first so that no large
    // file starts last and runs alone; the window hears of them in order.
    std::vector<char> current(list.size(), 0);
    std::vector<size_t> order(list.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return list[a].size > list[b].size; });
    std::atomic<size_t> next{0};
    // Each thread draws the next position from the shared counter, so no file is handled twice.
    // The results need no lock: each goes to its own char, which would not hold for the packed
    // bits of a vector<bool>.
    const auto check = [&] {
        for (size_t k = next++; k < order.size(); k = next++)
            current[order[k]] = list[order[k]].IsUpToDate(m_installFolder) ? 1 : 0;
    };
    // This thread works too, so it is taken off the helper count. With 3 files on 8 processors
    // this gives min(3, 4) - 1 = 2 helpers. hardware_concurrency may report 0, which the clamp
    // raises to 1, and an empty list gives 0 - 0.
    const size_t helpers =
        std::min<size_t>(list.size(), std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4)) -
        (list.empty() ? 0 : 1);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < helpers; ++t)
        threads.emplace_back(check);
    check();
    for (std::thread& thread : threads)
        thread.join();

    // Kept entries move to the front in step with the rows sent to the window, so an entry's index
    // is also its row, which DownloadCatalogFiles relies on for progress. With A, B, C and B
    // current, the rows are A and C, and C moves from index 2 to 1.
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i)
    {
        const CTxCatalogFile& entry = list[i];
        Status("Checking " + entry.Name() + " for updates...");
        if (current[i])
            continue;
        UpdaterMessage row;
        row.id = WM_UPDATER_ADDFILE;
        row.text = entry.Name();
        row.lParam = entry.size;
        m_window.Send(row);
        if (kept != i)
            list[kept] = list[i];
        ++kept;
    }
    list.resize(kept);
    if (!list.empty())
        return true;
    Status("Upgrade complete");
    UpdaterMessage upToDate;
    upToDate.id = WM_UPDATER_UPTODATE;
    m_window.Send(upToDate);
    return false;
}

std::string CTxUpdateWorker::ReadChangeLog(const std::string& baseUrl)
{
    std::unique_ptr<CXmlDocument> document = LoadXmlWithStatus(baseUrl + "changelog.xml", "changes list");
    std::string text;
    // A missing change list does not end the run: the empty text makes RunSteps ask the shorter
    // question.
    if (!document)
        return text;
    int count = 0;
    bool full = false;
    ReadChangeNode(*document, document->GetRootNode(), text, count, full);
    return text;
}

void CTxUpdateWorker::ReadChangeNode(const CXmlDocument& document, const CXmlDocument::Node& node, std::string& text,
                                     int& count, bool& full)
{
    if (full)
        return;
    std::string name;
    if (!document.GetNodeName(node, name))
        return;
    if (name == "change")
    {
        // The note appears only when an eleventh change is met; a list of exactly ten has none.
        // full is passed by reference, so setting it also stops the walk in the callers further up
        // the tree.
        if (count == kMaxChanges)
        {
            text += "\r\n(more changes omitted)\r\n";
            full = true;
            return;
        }
        std::string change;
        document.GetNodeText(node, change);
        text += "- " + change + "\r\n";
        ++count;
        return;
    }
    for (const CXmlDocument::Node& child : document.GetChildNodes(node))
        ReadChangeNode(document, child, text, count, full);
}

bool CTxUpdateWorker::DownloadCatalogFiles(const std::string& baseUrl, CatalogList& list)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (!CheckForStop() || !DownloadCatalogFile(baseUrl, list[i], static_cast<long>(i)))
            return false;
    }
    return true;
}

void CTxUpdateWorker::FetchFailed(const std::string& name, const std::string& detail)
{
    Error("The file " + name + " could not be downloaded, so nothing was updated.\n\n" + detail);
}

// Fetches one entry into the same relative place below Temp and sets localPath once the copy is
// verified. False means that there is no usable copy and, unless the run was stopped, that an
// error has been sent to the window. row is the window's row for progress.
bool CTxUpdateWorker::DownloadCatalogFile(const std::string& baseUrl, CTxCatalogFile& entry, long row)
{
    const std::string temp = GetUpdateTempFolder(m_installFolder);
    const std::string name = entry.Name();
    std::string folderName, file;
    SplitName(name, folderName, file);

    // The temporary tree is reached from the installation folder without following links.
    FolderProblem problem;
    const FolderFd root = OpenRootFolder(m_installFolder);
    if (!root)
    {
        FetchFailed(name,
                    "The installation folder " + m_installFolder + " could not be opened: " + strerror(errno) + ".");
        return false;
    }
    const FolderFd tempRoot = OpenBelow(root.Get(), temp.substr(m_installFolder.size()), true, problem);
    if (!tempRoot)
    {
        FetchFailed(name, DescribeProblem(problem, m_installFolder));
        return false;
    }
    const FolderFd folder = OpenBelow(tempRoot.Get(), folderName, true, problem);
    if (!folder)
    {
        FetchFailed(name, DescribeProblem(problem, temp));
        return false;
    }
    // This comes before any transfer, and it also guarantees that the digest compared after the
    // download is 64 hexadecimal digits and not an empty text.
    if (!CTxCatalogFile::IsWellFormedSha256(entry.sha256))
    {
        Error("The file catalog gives no valid SHA-256 digest for " + name +
              ", so the file cannot be verified. Nothing was updated.");
        return false;
    }

    UpdaterMessage progress;
    progress.id = WM_UPDATER_PROGRESS;
    progress.wParam = row;

    // A verified copy left by an earlier run is taken when it checks out again.
    const std::string copy = temp + name;
    {
        // The copy is checked through its open descriptor, by way of /proc/self/fd, so size,
        // version and digests all come from one file even if the name changes meanwhile.
        // O_NOFOLLOW makes a link fail to open, and the file is then downloaded afresh.
        const FolderFd waiting(openat(folder.Get(), file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st;
        if (waiting && fstat(waiting.Get(), &st) == 0 && S_ISREG(st.st_mode) &&
            entry.MatchesCopy("/proc/self/fd/" + std::to_string(waiting.Get())))
        {
            progress.lParam = 100;
            m_window.Post(progress);
            entry.localPath = copy;
            return true;
        }
    }

    Status("Starting download for " + name + "...");
    // The download goes to a file of its own (another updater's files are never touched), is
    // hashed from that file as it is written, and that same file is renamed once it matches.
    std::string partName;
    int partFd = -1;
    std::unique_ptr<FollowingSha256> digest;
    HttpClient::Download download;
    download.url = baseUrl + EncodeUrlPath(entry.storeName.empty() ? name : entry.storeName);
    download.expectedSize = entry.size;
    download.keepGoing = [this] { return CheckForStop(); };
    download.createFile = [&]() {
        // O_EXCL refuses a name that exists, so a clash means another try with a new tag, up to 16
        // in all; another error ends the loop at once. If getrandom fails, the clock plus the
        // attempt number gives the tag. The part of x.dat may be called x.dat.1234-00ab12cd.tmp.
        for (int attempt = 0; attempt < 16 && partFd < 0; ++attempt)
        {
            uint32_t tag = 0;
            if (getrandom(&tag, sizeof(tag), 0) != sizeof(tag))
                tag = static_cast<uint32_t>(MonotonicMilliseconds()) + static_cast<uint32_t>(attempt);
            char suffix[40];
            snprintf(suffix, sizeof(suffix), ".%d-%08x.tmp", static_cast<int>(getpid()), tag);
            partName = file + suffix;
            partFd = openat(folder.Get(), partName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (partFd < 0 && errno != EEXIST)
                break;
        }
        if (partFd >= 0)
            digest = std::make_unique<FollowingSha256>(partFd);
        return partFd;
    };
    download.onBlock = [&](uint64_t received, uint64_t total) {
        // createFile must have run before the first block, as it makes the digest used here.
        digest->Written(received);
        char text[64];
        snprintf(text, sizeof(text), ": %llu / %llu KB read", static_cast<unsigned long long>(received / 1024),
                 static_cast<unsigned long long>(total / 1024));
        UpdaterMessage status;
        status.id = WM_UPDATER_STATUS;
        status.text = name + text;
        m_window.Post(status);
        // The percentage is cut to a whole number: 2 of 3 bytes gives 66. A total of 0 would mean
        // a division by zero and is shown as 100 instead.
        progress.lParam =
            total ? static_cast<long>(static_cast<double>(received) * 100.0 / static_cast<double>(total)) : 100;
        m_window.Post(progress);
    };
    const HttpClient::Report report = HttpClient::Get(download);
    // part takes the descriptor over only now, because createFile sets partFd during Get. If no
    // file was made, part is empty and removePart has nothing to delete.
    const FolderFd part(partFd);
    const auto removePart = [&] {
        digest.reset();
        if (part)
            unlinkat(folder.Get(), partName.c_str(), 0);
    };
    char text[200];
    std::string detail;
    switch (report.outcome)
    {
    case HttpClient::Outcome::Done: break;
    case HttpClient::Outcome::Stopped: removePart(); return false;
    case HttpClient::Outcome::SendFailed:
        snprintf(text, sizeof(text), "DownloadFile: CHttpFile::SendRequest returned failure. Error %d.", report.error);
        detail = text;
        break;
    case HttpClient::Outcome::StatusUnreadable:
        snprintf(text, sizeof(text), "DownloadFile: CHttpFile::QueryInfoStatusCode failed. Error %d.", report.error);
        detail = text;
        break;
    case HttpClient::Outcome::UnexpectedStatus:
        snprintf(text, sizeof(text), "DownloadFile: CHttpFile::QueryInfoStatusCode returned unexpected code %ld.",
                 report.status);
        detail = text;
        break;
    case HttpClient::Outcome::NoLength:
        snprintf(text, sizeof(text), "DownloadFile: CHttpFile::QueryInfo for content length failed. Error %d.",
                 report.error);
        detail = text;
        break;
    case HttpClient::Outcome::SizeMismatch:
        snprintf(text, sizeof(text), "DownloadFile: Reported file size %lld differs from actual size %lld!",
                 static_cast<long long>(report.contentLength), static_cast<long long>(entry.size));
        detail = text;
        break;
    case HttpClient::Outcome::FileError:
        detail = report.error ? std::string(strerror(report.error))
                              : std::string("An unspecified file exception has occured.");
        break;
    case HttpClient::Outcome::TransferError:
        detail =
            report.message.empty() ? std::string("An unspecified internet exception has occured.") : report.message;
        break;
    case HttpClient::Outcome::TimedOut:
        detail = "The server sent it too slowly (less than " + std::to_string(HttpClient::LowSpeedBytes()) +
                 " bytes a second for " + std::to_string(HttpClient::LowSpeedSeconds()) +
                 " seconds), so the download was given up. " + report.message;
        break;
    }
    if (report.outcome != HttpClient::Outcome::Done)
    {
        removePart();
        // The disk is full, the quota is used up or the file exceeds the size limit. Other file
        // errors keep the copies already fetched, so that a later run can reuse them.
        const bool full = report.error == ENOSPC || report.error == EDQUOT || report.error == EFBIG;
        // A full disk is given back: the copies this run fetched go too.
        if (report.outcome == HttpClient::Outcome::FileError && full)
            FreeCopies(m_fetched);
        FetchFailed(name, detail);
        return false;
    }

    // The catalogue is signed, so its digest is the trusted one; MD5 only decides what is stale.
    if (digest->Finish() != entry.sha256)
    {
        removePart();
        Error("The file " + name +
              " failed its authenticity check: its SHA-256 digest differs from the signed file catalog. "
              "It was deleted and nothing was updated.");
        return false;
    }
    digest.reset();
    if (renameat(folder.Get(), partName.c_str(), folder.Get(), file.c_str()) != 0)
    {
        // errno is saved first because the unlinkat in removePart may overwrite it.
        const int code = errno;
        removePart();
        FetchFailed(name, "UpdateFile: Error moving " + temp + folderName + partName + " to " + copy +
                              ". Error = " + std::to_string(code));
        return false;
    }
    // The name now holds the very file that was hashed (its descriptor is still open).
    struct stat hashed, named;
    // Device and inode numbers together identify a file, and the open descriptor keeps the inode
    // from being reused, so equal pairs show that the name leads to the hashed file.
    if (fstat(part.Get(), &hashed) != 0 || fstatat(folder.Get(), file.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        hashed.st_dev != named.st_dev || hashed.st_ino != named.st_ino)
    {
        unlinkat(folder.Get(), file.c_str(), 0);
        FetchFailed(name, "The downloaded file " + copy + " was replaced while it was being checked.");
        return false;
    }
    entry.localPath = copy;
    m_fetched.push_back(name);
    return true;
}

// Deletes the named copies below Temp to give back disk space. A name without a copy does no harm,
// because the result of unlinkat is ignored, so the list may hold duplicates.
void CTxUpdateWorker::FreeCopies(const std::vector<std::string>& names)
{
    const std::string temp = GetUpdateTempFolder(m_installFolder);
    const FolderFd root = OpenRootFolder(m_installFolder);
    FolderProblem problem;
    const FolderFd tempRoot =
        root ? OpenBelow(root.Get(), temp.substr(m_installFolder.size()), false, problem) : FolderFd();
    if (!tempRoot)
        return;
    for (const std::string& name : names)
    {
        std::string folder, file;
        SplitName(name, folder, file);
        const FolderFd below = OpenBelow(tempRoot.Get(), folder, false, problem);
        if (below)
            unlinkat(below.Get(), file.c_str(), 0);
    }
    // names may be m_fetched itself, so the clearing waits until the loop is done.
    m_fetched.clear();
}

bool CTxUpdateWorker::InstallCatalogFile(const CTxCatalogFile& entry, InstallTransaction& transaction,
                                         std::string& error)
{
    Status("Updating " + entry.Name() + "...");
    return transaction.Install(entry, error);
}

// Installs the whole list as one transaction: the first failure rolls back what was done, and
// Commit is reached only when each entry succeeded. A stop request is not looked at in this loop,
// so it does not break off a batch halfway.
bool CTxUpdateWorker::InstallCatalogFiles(const CatalogList& list)
{
    m_installing = true;
    InstallTransaction transaction(m_installFolder, GetUpdateTempFolder(m_installFolder));
    for (const CTxCatalogFile& entry : list)
    {
        std::string error;
        if (!InstallCatalogFile(entry, transaction, error))
        {
            std::string rollBackError;
            const bool putBack = transaction.RollBack(rollBackError);
            // The run gives back the room its copies took, whatever failed: a later run fetches
            // them again rather than failing the same way on a full disk.
            std::vector<std::string> copies = m_fetched;
            // The list adds the copies reused from earlier runs, which are not in m_fetched; names
            // found in both are simply tried twice.
            for (const CTxCatalogFile& fetched : list)
                copies.push_back(fetched.Name());
            FreeCopies(copies);
            if (putBack)
                Error(error + "\n\nEvery file was put back: nothing was updated.");
            else
                Error(error +
                      "\n\nThe updater could not put back every file; it will try again when it next starts.\n\n" +
                      rollBackError);
            m_installing = false;
            return false;
        }
    }
    transaction.Commit();
    m_installing = false;
    return true;
}
