// The updater's worker: reads the update store, updates the updater itself when a newer one is
// published, asks the user, fetches and verifies the out-of-date files and swaps them in.
//
// It runs on its own thread and reaches the window only through IUpdaterWindow; the window
// reaches it only through the WorkerInbox. Settings come from UpdaterSettings.
//
// Authenticity: beside "catalog.xml" the store publishes "catalog.xml.sig", the Ed25519
// signature of the catalogue's exact bytes as 128 hexadecimal digits, checked against the
// installed key "UpdatePublicKey". The catalogue's root element carries serial="N"; a serial
// lower than the highest one accepted before ("UpdateCatalogSerial") is a rollback and refused.
// Every entry carries "sha256"; a fetched file counts only when its SHA-256 matches. The
// locator and the change log install nothing and are not signed.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "CTxCatalogFile.h"
#include "CXmlDocument.h"
#include "ConfinedFolder.h"

class IProgramStarter;
class InstallTransaction;
class IUpdaterWindow;
class WorkerInbox;

using CatalogList = std::vector<CTxCatalogFile>;

class CTxUpdateWorker
{
public:
    CTxUpdateWorker(IUpdaterWindow& window, WorkerInbox& inbox, IProgramStarter& starter);

    // The whole run; every way out posts the close command to the window. The run holds the
    // installation's lock throughout: a second updater of the same installation says so and
    // changes nothing.
    void RunUpdate();

    // True while files are being swapped in: a window that closes then waits for the worker,
    // because an install is never abandoned half-way.
    bool IsInstalling() const { return m_installing.load(); }

    // The steps of a run, in the order RunUpdate takes them. The installation folder is read by
    // RunUpdate; callers of single steps set it first.
    void SetInstallFolder(const std::string& folder) { m_installFolder = folder; }
    std::string ReadLocator(const std::string& locatorUrl);
    bool ReadCatalog(const std::string& baseUrl, CatalogList& list);
    bool CheckSelfUpdate(const std::string& baseUrl, CatalogList& list);
    bool RemoveUpToDateFiles(CatalogList& list);
    std::string ReadChangeLog(const std::string& baseUrl);
    bool DownloadCatalogFiles(const std::string& baseUrl, CatalogList& list);
    // Fetches into a file of its own name under the temporary tree, hashed as it is written,
    // and on a match renames it to "Temp/<relative name>", where a later run may take it again.
    // A failed fetch leaves no partial file; a full disk also gives back the run's fetched copies.
    bool DownloadCatalogFile(const std::string& baseUrl, CTxCatalogFile& entry, long row);
    // Installs every entry or, on a failure, none; a failure also deletes every fetched copy of
    // the run, so the room they took is given back.
    bool InstallCatalogFiles(const CatalogList& list);
    // Deletes the fetched copies of these relative names from the temporary tree (links and
    // folders stay) and forgets this run's copies.
    void FreeCopies(const std::vector<std::string>& names);
    bool CheckForStop();

    // "http://" in front of a base URL that starts with neither "http://" nor "https://" (any case).
    static std::string NormaliseBaseUrl(const std::string& baseUrl);

    // The updater's own file in the catalogue (any case, installation folder's root).
    static const char* const kSelfName; // "txdemoupdate"

private:
    void Status(const std::string& text);
    void Error(const std::string& text);
    bool Ask(const std::string& text, bool questionIcon);
    void Close();

    bool FetchWithStatus(const std::string& location, const std::string& label, size_t maxBytes, std::string& bytes);
    std::unique_ptr<CXmlDocument> LoadXmlWithStatus(const std::string& location, const std::string& label);
    bool CheckCatalogAuthenticity(const std::string& baseUrl, const std::string& bytes, const CXmlDocument& document);
    void ReadCatalogNode(const CXmlDocument& document, const CXmlDocument::Node& node, CatalogList& list);
    void ReadChangeNode(const CXmlDocument& document, const CXmlDocument::Node& node, std::string& text, int& count,
                        bool& full);
    bool InstallCatalogFile(const CTxCatalogFile& entry, InstallTransaction& transaction, std::string& error);
    void RunSteps();
    void FetchFailed(const std::string& name, const std::string& detail);
    // Clears the temporary tree (see CleanUpdateTemp) while the run holds the lock.
    void CleanTemp(bool everything);

    IUpdaterWindow& m_window;
    WorkerInbox& m_inbox;
    IProgramStarter& m_starter;
    std::string m_installFolder;
    std::atomic<bool> m_installing{false};
    FolderFd m_lock;                    // the installation folder, locked for the run
    std::vector<std::string> m_fetched; // this run's verified copies, relative names
};
