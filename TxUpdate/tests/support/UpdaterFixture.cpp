/*
 * Builds a throwaway installation and update store for a test and runs the updater against them.
 * SetUp makes the folders and registers the install path and public key; Publish writes the files
 * and a catalogue signed with the matching private key; RunUpdate then runs the worker on the
 * calling thread. The recording window, the scripted prompt and the server's request list keep
 * what happened, and the helpers at the end read it back.
 */
#include "UpdaterFixture.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <fstream>
#include <ftw.h>
#include <openssl/evp.h>
#include <sstream>

#include "RegistryStore.h"
#include "UpdateFiles.h"

namespace
{

// Two lower-case digits per byte, high half first: 0x2f gives '2' from 0x2f >> 4 and 'f' from 0x2f
// & 15.
std::string Hex(const unsigned char* bytes, size_t size)
{
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i)
    {
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 15];
    }
    return text;
}

std::string Digest(const std::string& bytes, const EVP_MD* kind)
{
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), value, &size, kind, nullptr);
    return Hex(value, size);
}

// Called by nftw for each entry. A result other than 0, as from a failed remove, ends the walk
// there.
int RemoveEntry(const char* path, const struct stat*, int, FTW*)
{
    return remove(path);
}

} // namespace

TestKeyPair::TestKeyPair()
{
    m_key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
}

TestKeyPair::~TestKeyPair()
{
    EVP_PKEY_free(m_key);
}

std::string TestKeyPair::PublicKeyHex() const
{
    // A raw Ed25519 public key is 32 bytes, which gives the 64 digits the setting holds.
    unsigned char key[32];
    size_t size = sizeof(key);
    EVP_PKEY_get_raw_public_key(m_key, key, &size);
    return Hex(key, size);
}

std::string TestKeyPair::SignHex(const std::string& message) const
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    unsigned char signature[64];
    size_t size = sizeof(signature);
    // The digest is null because Ed25519 does its own hashing. It also needs the whole message in
    // one EVP_DigestSign call rather than piece by piece.
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key);
    EVP_DigestSign(context, signature, &size, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    EVP_MD_CTX_free(context);
    return Hex(signature, size);
}

void ScriptedPrompt::ShowMessage(const std::string& text, const std::string& caption, EPromptIcon icon)
{
    boxes.push_back(Box{text, caption, icon});
}

bool ScriptedPrompt::AskYesNo(const std::string& text, const std::string& caption, EPromptIcon icon)
{
    // The question is recorded before the answer is chosen, so it shows up in the list whether the
    // answer is scripted or the default.
    questions.push_back(Box{text, caption, icon});
    if (answers.empty())
        return true;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

long RecordingWindow::Send(const UpdaterMessage& message)
{
    messages.push_back(message);
    // The callback runs while the worker is still inside its call, so a test can act at an exact
    // point of the update, such as posting a stop to the inbox.
    if (onMessage)
        onMessage(message);
    return m_model.Handle(message);
}

void RecordingWindow::Post(const UpdaterMessage& message)
{
    // Handled at once like a sent message, with the answer dropped, so the recorded order is the
    // order in which the worker spoke.
    Send(message);
}

void UpdaterFixture::SetUp()
{
    const char* base = getenv("TMPDIR");
    // mkdtemp replaces the X characters in place, so the pattern must be a writable string;
    // afterwards it holds the real folder name.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/txupdate-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
    m_install = m_root + "/install/";
    m_temp = GetUpdateTempFolder(m_install);
    m_store = m_root + "/store/";
    ASSERT_TRUE(CreateFolderPath(m_install));
    ASSERT_TRUE(CreateFolderPath(m_store));
    // Set before the registry writes below and removed again in TearDown, so the setting doesn't
    // outlast the test.
    setenv("OSTRANE_REGISTRY", (m_root + "/registry.ini").c_str(), 1);
    // Both spellings are set because HTTP clients differ in which they read. They keep requests to
    // the loopback server away from a configured proxy.
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    RegistryStore::WriteString(0, "Tumblix Demo", "InstallPath", m_install);
    RegistryStore::WriteString(0, "Tumblix Demo", "UpdatePublicKey", m_key.PublicKeyHex());
}

void UpdaterFixture::TearDown()
{
    // The server goes first, so its thread has ended before the store it reads from is deleted.
    m_server.reset();
    // FTW_DEPTH visits a folder's contents before the folder, as remove needs it empty. FTW_PHYS
    // doesn't follow symbolic links, so what they point to outside the root stays.
    nftw(m_root.c_str(), &RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    unsetenv("OSTRANE_REGISTRY");
}

LoopbackHttpServer& UpdaterFixture::Server()
{
    if (!m_server)
        m_server = std::make_unique<LoopbackHttpServer>(m_store);
    return *m_server;
}

void UpdaterFixture::WriteLocator()
{
    // The locator contains the server's address, whose port is known only once it listens, so this
    // call starts the server if needed.
    WriteFile(m_store + "locator.xml", "<?xml version=\"1.0\"?>\n<locator>" + Server().BaseUrl() + "</locator>\n");
    RegistryStore::WriteString(0, "Tumblix Demo", "UpdateURL", Server().BaseUrl() + "locator.xml");
}

std::string UpdaterFixture::CatalogEntryXml(const StoreFile& file)
{
    // "data\maps/a.txt" splits into the folder "data\maps/" and the name "a.txt"; a name without a
    // slash gets an empty folder.
    const size_t slash = file.name.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : file.name.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? file.name : file.name.substr(slash + 1);
    std::ostringstream xml;
    // A digest given in the StoreFile replaces the computed one, so an entry can be made to
    // disagree with its content. The size is taken from the content in either case.
    xml << "<file><filename>" << name << "</filename><relativepath>" << folder
        << "</relativepath><date>2026-12-01</date><version>" << file.version << "</version><md5>"
        << (file.md5.empty() ? Md5Hex(file.content) : file.md5) << "</md5><size>" << file.content.size() << "</size>";
    if (!file.omitSha256)
        xml << "<sha256>" << (file.sha256.empty() ? Sha256Hex(file.content) : file.sha256) << "</sha256>";
    xml << "</file>";
    return xml.str();
}

void UpdaterFixture::Publish(const std::vector<StoreFile>& files, uint32_t serial)
{
    std::string xml = "<?xml version=\"1.0\"?>\n<catalog serial=\"" + std::to_string(serial) + "\"><files>";
    for (const StoreFile& file : files)
    {
        // The path on disk gets its slashes converted, while the catalogue entry keeps the name as
        // the test wrote it.
        WriteFile(m_store + CTxCatalogFile::ToSlashes(file.name), file.content);
        xml += CatalogEntryXml(file);
    }
    xml += "</files></catalog>\n";
    PublishCatalog(xml);
    // A change log the test published beforehand is kept; otherwise one without changes is
    // written.
    if (!FileExists(m_store + "changelog.xml"))
        PublishChangeLog(0);
}

void UpdaterFixture::PublishCatalog(const std::string& xml, const TestKeyPair* signer)
{
    WriteFile(m_store + "catalog.xml", xml);
    // The signature covers the exact bytes of xml; the line break belongs to the signature file
    // alone. Another signer gives a catalogue that doesn't verify against the installed key.
    WriteFile(m_store + "catalog.xml.sig", (signer ? signer : &m_key)->SignHex(xml) + "\n");
}

void UpdaterFixture::PublishChangeLog(int changes)
{
    std::string xml = "<?xml version=\"1.0\"?>\n<changes>";
    for (int i = 1; i <= changes; ++i)
        xml += "<change>Change " + std::to_string(i) + "</change>";
    WriteFile(m_store + "changelog.xml", xml + "</changes>\n");
}

void UpdaterFixture::SetSetting(const std::string& name, const std::string& value)
{
    RegistryStore::WriteString(0, "Tumblix Demo", name, value);
}

void UpdaterFixture::SetAcceptedSerial(uint32_t serial)
{
    RegistryStore::WriteDWord(0, "Tumblix Demo", "UpdateCatalogSerial", serial);
}

void UpdaterFixture::WriteInstalled(const std::string& name, const std::string& content)
{
    WriteFile(m_install + name, content);
}

std::string UpdaterFixture::ReadInstalled(const std::string& name) const
{
    // The marker lets a test tell a missing file from an empty one.
    if (!FileExists(m_install + name))
        return "<missing>";
    return ReadFile(m_install + name);
}

void UpdaterFixture::WriteFile(const std::string& path, const std::string& content)
{
    CreateFolderPath(FolderOf(path));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string UpdaterFixture::ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void UpdaterFixture::RunUpdate()
{
    // A locator already in the store is left alone. WriteLocator is then skipped, so the test must
    // have set UpdateURL as well.
    if (!FileExists(m_store + "locator.xml"))
        WriteLocator();
    m_worker.RunUpdate();
}

std::vector<std::string> UpdaterFixture::ErrorTexts() const
{
    std::vector<std::string> texts;
    for (const ScriptedPrompt::Box& box : m_prompt.boxes)
    {
        if (box.icon == EPromptIcon::Error)
            texts.push_back(box.text);
    }
    return texts;
}

std::vector<std::string> UpdaterFixture::FileRequests() const
{
    std::vector<std::string> files;
    // Without a server nothing can have been requested, and asking must not start one.
    if (!m_server)
        return files;
    for (const std::string& request : m_server->Requests())
    {
        if (request != "locator.xml" && request != "catalog.xml" && request != "catalog.xml.sig" &&
            request != "changelog.xml")
            files.push_back(request);
    }
    return files;
}

std::string UpdaterFixture::Md5Hex(const std::string& bytes)
{
    return Digest(bytes, EVP_md5());
}

std::string UpdaterFixture::Sha256Hex(const std::string& bytes)
{
    return Digest(bytes, EVP_sha256());
}

std::vector<std::string> UpdaterFixture::FilesUnder(const std::string& folder)
{
    std::vector<std::string> files;
    // Holds folders still to be read, relative to the start and ending in '/'; the empty text is
    // the start itself. The folder argument must end in '/' too, as names are simply appended.
    std::vector<std::string> pending{""};
    while (!pending.empty())
    {
        const std::string relative = pending.back();
        pending.pop_back();
        DIR* dir = opendir((folder + relative).c_str());
        // A folder that can't be opened is skipped, so a missing start folder gives an empty list.
        if (!dir)
            continue;
        while (dirent* entry = readdir(dir))
        {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            struct stat st;
            // lstat doesn't follow links, so a link to a folder is listed as an entry and can't
            // lead the walk into a loop.
            if (lstat((folder + relative + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                pending.push_back(relative + name + "/");
            else
                files.push_back(relative + name);
        }
        closedir(dir);
    }
    // readdir promises no order; sorting lets tests compare whole lists.
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> UpdaterFixture::PartialDownloads() const
{
    std::vector<std::string> partial;
    for (const std::string& name : FilesUnder(m_temp))
    {
        // The name must be longer than the ending: "a.tmp" counts, a bare ".tmp" doesn't. The size
        // test also keeps size() - 4 from wrapping around.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0)
            partial.push_back(name);
    }
    return partial;
}
