// The shared fixture of the updater tests: a temporary installation and update store, the
// store served by a loopback HTTP server, a throwaway Ed25519 key pair whose public half is the
// installed publisher key, and a window that records every worker message and answers the
// questions from a script.
#pragma once

#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "CTxUpdateWorker.h"
#include "IUserPrompt.h"
#include "LoopbackHttpServer.h"
#include "ProgramStarter.h"
#include "UpdaterDialogModel.h"
#include "WorkerInbox.h"

struct evp_pkey_st;

// An Ed25519 key pair made for one test.
class TestKeyPair
{
public:
    TestKeyPair();
    ~TestKeyPair();
    TestKeyPair(const TestKeyPair&) = delete;
    TestKeyPair& operator=(const TestKeyPair&) = delete;
    std::string PublicKeyHex() const;
    std::string SignHex(const std::string& message) const;

private:
    evp_pkey_st* m_key = nullptr;
};

class ScriptedPrompt : public IUserPrompt
{
public:
    struct Box
    {
        std::string text;
        std::string caption;
        EPromptIcon icon;
    };
    void ShowMessage(const std::string& text, const std::string& caption, EPromptIcon icon) override;
    bool AskYesNo(const std::string& text, const std::string& caption, EPromptIcon icon) override;

    std::deque<bool> answers; // taken in order; yes once they run out
    std::vector<Box> boxes;
    std::vector<Box> questions;
};

// Handles every message at once on the worker's thread, as the window would.
class RecordingWindow : public IUpdaterWindow
{
public:
    explicit RecordingWindow(UpdaterDialogModel& model) : m_model(model) {}
    long Send(const UpdaterMessage& message) override;
    void Post(const UpdaterMessage& message) override;

    std::vector<UpdaterMessage> messages;
    // Runs before the window handles each message.
    std::function<void(const UpdaterMessage&)> onMessage;

private:
    UpdaterDialogModel& m_model;
};

class RecordingStarter : public IProgramStarter
{
public:
    bool Start(const std::string& path) override
    {
        started.push_back(path);
        return true;
    }
    std::vector<std::string> started;
};

struct StoreFile
{
    StoreFile() = default;
    StoreFile(std::string fileName, std::string bytes) : name(std::move(fileName)), content(std::move(bytes)) {}

    std::string name; // relative path + file name, with '/' or '\'
    std::string content;
    std::string version = "0.0.0.0";
    bool omitSha256 = false;
    std::string sha256; // empty: the content's
    std::string md5;    // empty: the content's
};

class UpdaterFixture : public ::testing::Test
{
public:
    void SetUp() override;
    void TearDown() override;

    // Serves the store (started on first use, so a test may fork before any thread exists).
    LoopbackHttpServer& Server();
    void WriteLocator();
    // Writes the files into the store and a signed catalogue listing them.
    void Publish(const std::vector<StoreFile>& files, uint32_t serial = 1);
    // A catalogue of any text, signed with the given key (the installed one by default).
    void PublishCatalog(const std::string& xml, const TestKeyPair* signer = nullptr);
    void PublishChangeLog(int changes);

    // A value of the product's registry key.
    void SetSetting(const std::string& name, const std::string& value);
    void SetAcceptedSerial(uint32_t serial);

    void WriteInstalled(const std::string& name, const std::string& content);
    std::string ReadInstalled(const std::string& name) const; // "<missing>" when absent
    static void WriteFile(const std::string& path, const std::string& content);
    static std::string ReadFile(const std::string& path);

    // Runs a whole update on the test's thread.
    void RunUpdate();
    std::vector<std::string> ErrorTexts() const;
    std::vector<std::string> FileRequests() const; // requests other than the store's XML files
    // Every entry that is no folder anywhere below the folder, as sorted relative paths.
    static std::vector<std::string> FilesUnder(const std::string& folder);
    // Those of them whose name ends in ".tmp" (partial downloads) below the temporary folder.
    std::vector<std::string> PartialDownloads() const;

    static std::string CatalogEntryXml(const StoreFile& file);
    static std::string Md5Hex(const std::string& bytes);
    static std::string Sha256Hex(const std::string& bytes);

    std::string m_root;
    std::string m_install; // ends in '/'
    std::string m_temp;    // m_install + "Temp/"
    std::string m_store;   // ends in '/'
    TestKeyPair m_key;
    std::unique_ptr<LoopbackHttpServer> m_server;

    ScriptedPrompt m_prompt;
    UpdaterDialogModel m_model{m_prompt};
    RecordingWindow m_window{m_model};
    WorkerInbox m_inbox;
    RecordingStarter m_starter;
    CTxUpdateWorker m_worker{m_window, m_inbox, m_starter};
};
