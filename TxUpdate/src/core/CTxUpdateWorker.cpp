#include "CTxUpdateWorker.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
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

bool CTxUpdateWorker::CheckForStop()
{
    return m_inbox.CheckForStop();
}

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
        m_installFolder = UpdaterSettings::GetInstallPath();
        if (m_installFolder.empty())
        {
            Error(std::string("The updater could not get the install path from HKLM/Software/Ostrane/") +
                  UpdaterSettings::kProductKey + "/InstallPath");
            Close();
            return;
        }
        std::string repairError;
        if (!InstallTransaction::Repair(m_installFolder, GetUpdateTempFolder(m_installFolder), repairError))
        {
            Error("The updater could not put back the files of an interrupted update.\n\n" + repairError);
            Close();
            return;
        }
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
        if (!ReadCatalog(baseUrl, list) || CheckSelfUpdate(baseUrl, list) || !RemoveUpToDateFiles(list))
        {
            Close();
            return;
        }
        const std::string changes = ReadChangeLog(baseUrl);
        Status("Found files to update");
        const std::string count = std::to_string(list.size());
        const std::string question =
            changes.empty()
                ? "There are " + count + " new file(s) available. Would you like to update now?"
                : "There are " + count + " new file(s) available with these changes:\r\n\r\n" + changes +
                      "\r\nWould you like to update now?";
        if (!Ask(question, true) || !DownloadCatalogFiles(baseUrl, list) || !InstallCatalogFiles(list))
        {
            Close();
            return;
        }
        Status("Upgrade complete");
        UpdaterMessage done;
        done.id = WM_UPDATER_DONE;
        m_window.Send(done);
        Close();
    }
    catch (...)
    {
        m_installing = false;
        Error("An unexpected error has occured, and the update will now close.");
    }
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

std::unique_ptr<CXmlDocument> CTxUpdateWorker::LoadXmlWithStatus(const std::string& location,
                                                                 const std::string& label)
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
        const CXmlDocument::Node item =
            CXmlDocument::GetChildItem(document->GetChildNodes(document->GetRootNode()), 1);
        if (item && document->GetNodeText(item, baseUrl))
            return baseUrl;
    }
    Error(Quote("The updater could not process the file '%s'.\n\nPlease try updating again later.", locatorUrl));
    return std::string();
}

bool CTxUpdateWorker::CheckCatalogAuthenticity(const std::string& baseUrl, const std::string& bytes,
                                               const CXmlDocument& document)
{
    const std::string key = UpdaterSettings::GetPublicKey();
    std::string signature;
    std::string reason;
    const std::string signatureUrl = baseUrl + "catalog.xml.sig";
    if (!HttpClient::FetchToMemory(signatureUrl, kMaxSignatureBytes, signature, reason))
    {
        Error("The file catalog could not be verified: its signature '" + signatureUrl +
              "' could not be downloaded (" + reason + "). Nothing was updated.");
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
    if (!document.Load(bytes))
    {
        Error(DownloadFailedText(location));
        return false;
    }
    if (!CheckCatalogAuthenticity(baseUrl, bytes, document))
        return false;
    ReadCatalogNode(document, document.GetRootNode(), list);
    return true;
}

void CTxUpdateWorker::ReadCatalogNode(const CXmlDocument& document, const CXmlDocument::Node& node,
                                      CatalogList& list)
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
    entry.fileName = CTxCatalogFile::ToSlashes(entry.fileName);
    entry.relativePath = CTxCatalogFile::ToSlashes(entry.relativePath);
    list.push_back(entry);
}

bool CTxUpdateWorker::CheckSelfUpdate(const std::string& baseUrl, CatalogList& list)
{
    Status("Checking for self-update...");
    // Every entry for the updater's own file leaves the list: the ordinary update never takes it.
    CTxCatalogFile self;
    bool found = false;
    for (auto entry = list.begin(); entry != list.end();)
    {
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
    self.fileName = kSelfName;
    if (self.IsUpToDate(m_installFolder))
        return false;
    if (!Ask("A new version of the Tumblix Updater is available! Would you like to install it now?", false))
    {
        Close();
        return true;
    }
    if (DownloadCatalogFile(baseUrl, self, -1))
    {
        const CatalogList single{self};
        if (InstallCatalogFiles(single))
            m_starter.Start(m_installFolder + self.Name());
    }
    Close();
    return true;
}

bool CTxUpdateWorker::RemoveUpToDateFiles(CatalogList& list)
{
    for (size_t i = 0; i < list.size();)
    {
        const CTxCatalogFile& entry = list[i];
        Status("Checking " + entry.Name() + " for updates...");
        if (entry.IsUpToDate(m_installFolder))
        {
            list.erase(list.begin() + static_cast<long>(i));
            continue;
        }
        UpdaterMessage row;
        row.id = WM_UPDATER_ADDFILE;
        row.text = entry.Name();
        row.lParam = entry.size;
        m_window.Send(row);
        ++i;
    }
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
    if (!document)
        return text;
    int count = 0;
    bool full = false;
    ReadChangeNode(*document, document->GetRootNode(), text, count, full);
    return text;
}

void CTxUpdateWorker::ReadChangeNode(const CXmlDocument& document, const CXmlDocument::Node& node,
                                     std::string& text, int& count, bool& full)
{
    if (full)
        return;
    std::string name;
    if (!document.GetNodeName(node, name))
        return;
    if (name == "change")
    {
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

bool CTxUpdateWorker::DownloadCatalogFile(const std::string& baseUrl, CTxCatalogFile& entry, long row)
{
    const std::string temp = GetUpdateTempFolder(m_installFolder);
    const std::string name = entry.Name();
    if (!CreateFolderPath(temp))
    {
        Error("Failed to create folder " + temp);
        return false;
    }
    const std::string folder = FolderOf(temp + name);
    if (!CreateFolderPath(folder))
    {
        Error("Failed to create folder " + folder);
        return false;
    }
    if (!CTxCatalogFile::IsWellFormedSha256(entry.sha256))
    {
        Error("The file catalog gives no valid SHA-256 digest for " + name +
              ", so the file cannot be verified. Nothing was updated.");
        return false;
    }

    UpdaterMessage progress;
    progress.id = WM_UPDATER_PROGRESS;
    progress.wParam = row;

    const std::string copy = temp + name;
    if (entry.MatchesCopy(copy))
    {
        progress.lParam = 100;
        m_window.Post(progress);
        entry.localPath = copy;
        return true;
    }

    Status("Starting download for " + name + "...");
    HttpClient::Download download;
    download.url = baseUrl + EncodeUrlPath(entry.storeName.empty() ? name : entry.storeName);
    download.filePath = copy + ".tmp";
    download.expectedSize = entry.size;
    download.keepGoing = [this] { return CheckForStop(); };
    // The digest is taken from the bytes as they are written, so the file is not read again.
    Sha256Stream digest;
    download.onData = [&digest](const char* data, size_t size) { digest.Add(data, size); };
    download.onBlock = [&](uint64_t received, uint64_t total) {
        char text[64];
        snprintf(text, sizeof(text), ": %llu / %llu KB read", static_cast<unsigned long long>(received / 1024),
                 static_cast<unsigned long long>(total / 1024));
        UpdaterMessage status;
        status.id = WM_UPDATER_STATUS;
        status.text = name + text;
        m_window.Post(status);
        progress.lParam = total ? static_cast<long>(static_cast<double>(received) * 100.0 / static_cast<double>(total)) : 100;
        m_window.Post(progress);
    };
    const HttpClient::Report report = HttpClient::Get(download);
    char text[160];
    switch (report.outcome)
    {
    case HttpClient::Outcome::Done:
        break;
    case HttpClient::Outcome::Stopped:
        return false;
    case HttpClient::Outcome::SendFailed:
        snprintf(text, sizeof(text), "DownloadFile: CHttpFile::SendRequest returned failure. Error %d.", report.error);
        Error(text);
        return false;
    case HttpClient::Outcome::StatusUnreadable:
        snprintf(text, sizeof(text), "DownloadFile: CHttpFile::QueryInfoStatusCode failed. Error %d.", report.error);
        Error(text);
        return false;
    case HttpClient::Outcome::UnexpectedStatus:
        snprintf(text, sizeof(text), "DownloadFile: CHttpFile::QueryInfoStatusCode returned unexpected code %ld.",
                 report.status);
        Error(text);
        return false;
    case HttpClient::Outcome::NoLength:
        snprintf(text, sizeof(text), "DownloadFile: CHttpFile::QueryInfo for content length failed. Error %d.",
                 report.error);
        Error(text);
        return false;
    case HttpClient::Outcome::SizeMismatch:
        snprintf(text, sizeof(text), "DownloadFile: Reported file size %lu differs from actual size %lu!",
                 static_cast<unsigned long>(report.contentLength), static_cast<unsigned long>(entry.size));
        Error(text);
        return false;
    case HttpClient::Outcome::FileError:
        Error(report.error ? std::string(strerror(report.error))
                           : std::string("An unspecified file exception has occured."));
        return false;
    case HttpClient::Outcome::TransferError:
        Error(report.message.empty() ? std::string("An unspecified internet exception has occured.") : report.message);
        return false;
    }
    entry.localPath = download.filePath;

    // The catalogue is signed, so its digest is the trusted one; MD5 only decides what is stale.
    if (digest.FinishHex() != entry.sha256)
    {
        unlink(entry.localPath.c_str());
        entry.localPath.clear();
        Error("The file " + name +
              " failed its authenticity check: its SHA-256 digest differs from the signed file catalog. "
              "It was deleted and nothing was updated.");
        return false;
    }
    return true;
}

bool CTxUpdateWorker::InstallCatalogFile(const CTxCatalogFile& entry, InstallTransaction& transaction)
{
    Status("Updating " + entry.Name() + "...");
    std::string error;
    if (transaction.Install(entry, error))
        return true;
    Error(error);
    return false;
}

bool CTxUpdateWorker::InstallCatalogFiles(const CatalogList& list)
{
    m_installing = true;
    InstallTransaction transaction(m_installFolder, GetUpdateTempFolder(m_installFolder));
    for (const CTxCatalogFile& entry : list)
    {
        if (!InstallCatalogFile(entry, transaction))
        {
            std::string error;
            if (!transaction.RollBack(error))
                Error("The updater could not put back every file; it will try again when it next starts.\n\n" +
                      error);
            m_installing = false;
            return false;
        }
    }
    transaction.Commit();
    m_installing = false;
    return true;
}
