/*
 * Reads the update host, fetches the version file below it, compares the two version texts and
 * turns the outcome into a message the user can answer. RunUpdateCheck does the fetch and
 * comparison on whichever thread calls it, while CUpdateCheckWorker moves it to a thread of its
 * own and posts the result back. The worker's token links that thread to its owner: once it is
 * reset, no result is reported. Cancelled threads collect in one shared list until
 * JoinAbandonedUpdateChecks takes them over.
 */
#include "UpdateCheck.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include "EditorSettings.h"
#include "IEditorUi.h"
#include "TxXmlDocument.h"

namespace editor
{
namespace
{
// The root element's text is read into this many bytes.
constexpr std::size_t kMaxVersionText = 512;
constexpr const char* kSchemeMark = "://";

std::mutex g_AbandonedMutex; // leaf: guards g_Abandoned
std::vector<std::thread> g_Abandoned;

// The numbers of a dotted version ("1.2.3"), or nothing for any other text.
std::optional<std::vector<unsigned long>> DottedNumbers(const std::string& text)
{
    std::vector<unsigned long> numbers;
    std::size_t at = 0;
    constexpr std::size_t kMaxDigits = 9; // every part fits an unsigned long
    while (true)
    {
        const std::size_t end = text.find('.', at);
        const std::string part = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // An empty part rejects the whole text, so "1..2", "1.2." and "" are not dotted versions;
        // the digit test also keeps std::stoul from throwing.
        if (part.empty() || part.size() > kMaxDigits || part.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        numbers.push_back(std::stoul(part));
        if (end == std::string::npos)
            return numbers;
        at = end + 1;
    }
}

std::string Format(const char* format, const std::string& a, const std::string& b)
{
    // The format's own "%s" marks count towards the size although they are replaced, so two values
    // and the final zero fit.
    std::vector<char> text(std::string(format).size() + a.size() + b.size() + 1);
    std::snprintf(text.data(), text.size(), format, a.c_str(), b.c_str());
    return text.data();
}
} // namespace

std::string GetUpdateHost()
{
    const CZelString value = ReadEditorString(kUpdateHostKey, "");
    std::string host = value.GetString() != nullptr ? value.GetString() : "";
    // The file path starts with "/", so a slash left here would double it in the URL.
    while (!host.empty() && host.back() == '/')
        host.pop_back();
    return host;
}

std::string GetUpdateFileUrl(const std::string& host)
{
    return host.empty() ? std::string() : host + kUpdateFilePath;
}

std::string GetUpdateHostName(const std::string& host)
{
    std::string name = host;
    const std::size_t scheme = name.find(kSchemeMark);
    if (scheme != std::string::npos)
        name.erase(0, scheme + std::string(kSchemeMark).size());
    return name.substr(0, name.find_first_of(":/"));
}

bool IsNewerVersion(const std::string& published, const std::string& own)
{
    const auto newer = DottedNumbers(published);
    const auto mine = DottedNumbers(own);
    if (!newer || !mine)
        return published != own;
    // The shorter version is padded with zeros, so "1.2" and "1.2.0" compare equal and "1.2.1" is
    // newer than "1.2".
    const std::size_t count = std::max(newer->size(), mine->size());
    for (std::size_t i = 0; i < count; ++i)
    {
        const unsigned long a = i < newer->size() ? (*newer)[i] : 0;
        const unsigned long b = i < mine->size() ? (*mine)[i] : 0;
        if (a != b)
            return a > b;
    }
    return false;
}

UpdateCheckResult EvaluateUpdate(bool reached, const std::optional<std::string>& published, const std::string& hostName,
                                 const std::string& own)
{
    if (!reached)
        return {"Could not access " + hostName +
                    " to check for updates.\n\nPlease ensure you are connected to the internet, and try again later.",
                false};
    if (!published)
        return {kUpdateUnexpectedText, false};
    if (IsNewerVersion(*published, own))
        return {Format("A new update is available!\n\nUpdate version: %s\nYour version  : %s\n\nWould you like to "
                       "update now?",
                       *published, own),
                true};
    return {kNoUpdatesText, false};
}

UpdateCheckResult RunUpdateCheck(const std::string& host, const std::string& own)
{
    const std::string url = GetUpdateFileUrl(host);
    const std::string hostName = host.empty() ? std::string(kNoUpdateHostName) : GetUpdateHostName(host);
    if (url.empty())
        return EvaluateUpdate(false, std::nullopt, hostName, own);
    CXmlDocument document;
    if (!document.Load(url.c_str()))
        return EvaluateUpdate(false, std::nullopt, hostName, own);
    std::optional<std::string> published;
    long count = 0;
    if (CXmlNodeList* children = document.SelectNodes(document.GetRootNode(), nullptr, &count))
    {
        char text[kMaxVersionText + 1] = {};
        TxXmlNode root = document.GetListItem(children, 1);
        // An empty text is no version either.
        if (root != nullptr && document.GetNodeText(root, text, sizeof text) && text[0] != '\0')
            published = text;
        children->Release();
    }
    return EvaluateUpdate(true, published, hostName, own);
}

bool AnswerUpdateResult(const UpdateCheckResult& result, bool documentModified)
{
    if (!result.offerUpdate)
    {
        GetEditorUi().MessageBox(result.text, kUpdateCaption, {EMsgButtons::Ok, EMsgIcon::Information});
        return false;
    }
    if (GetEditorUi().MessageBox(result.text, kUpdateCaption, {EMsgButtons::YesNo, EMsgIcon::Question}) !=
        EMsgAnswer::Yes)
        return false;
    // Changes are looked at only after a Yes, so a user who declined is not asked to save.
    if (documentModified)
    {
        GetEditorUi().MessageBox(kUpdateSaveFirstText, kUpdateCaption, {EMsgButtons::Ok, EMsgIcon::Information});
        return false;
    }
    return true;
}

CUpdateCheckWorker::CUpdateCheckWorker(Poster post, Reporter report)
    : m_Post(std::move(post)), m_Report(std::move(report))
{
}

CUpdateCheckWorker::~CUpdateCheckWorker()
{
    Cancel();
}

void CUpdateCheckWorker::Start(const std::string& host, const std::string& own)
{
    m_pToken = std::make_shared<int>(0);
    std::weak_ptr<int> token = m_pToken;
    // The lambda captures copies and a weak token but not this, so the thread may outlive the
    // worker object. m_Thread must not be joinable here: assigning over a joinable std::thread
    // ends the program, so call Cancel before a second Start.
    m_Thread = std::thread([host, own, token, post = m_Post, report = m_Report] {
        const UpdateCheckResult result = RunUpdateCheck(host, own);
        if (token.expired())
            return;
        // The token is tested again when the posted call runs, since Cancel may come between
        // posting and running.
        post([token, report, result] {
            if (token.lock() != nullptr)
                report(result);
        });
    });
}

void CUpdateCheckWorker::Cancel()
{
    m_pToken.reset();
    // A thread that has finished but was not joined is still joinable and goes to the list too;
    // after the move a second Cancel stops here.
    if (!m_Thread.joinable())
        return;
    const std::lock_guard<std::mutex> lock(g_AbandonedMutex);
    g_Abandoned.push_back(std::move(m_Thread));
}

void JoinAbandonedUpdateChecks()
{
    std::vector<std::thread> threads;
    {
        const std::lock_guard<std::mutex> lock(g_AbandonedMutex);
        // Taking the list out under the lock and joining outside it keeps Cancel from waiting on a
        // slow fetch.
        threads.swap(g_Abandoned);
    }
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace editor
