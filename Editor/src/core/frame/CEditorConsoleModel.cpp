/*
 * Keeps the console list, the current console and the text of its log. Arriving lines are appended
 * only for the current console; choosing a tab switches it and rebuilds the text from its stored
 * messages. Commands go to the interpreter first, then to the current console.
 */
#include "CEditorConsoleModel.h"

#include "EditorShared.h"
#include "IEditorUi.h"
#include "zelConsole.h"

namespace editor
{
namespace
{
constexpr const char* kLineEnd = "\r\n";
constexpr const char* kClearLogAnswer = "This doesn't work yet";
} // namespace

CEditorConsoleModel::~CEditorConsoleModel()
{
    ReleaseConsoles();
}

std::string CEditorConsoleModel::AddConsole(CZelConsole* console)
{
    if (console == nullptr)
        return {};
    console->AddRef();
    m_Consoles.push_back(console);
    // Only the pointer is set; the log is not rebuilt, so messages the console already holds are
    // not in it yet.
    if (m_pCurrent == nullptr)
        m_pCurrent = console;
    const char* name = console->GetName();
    return name != nullptr ? name : "";
}

int CEditorConsoleModel::GetCurrentIndex() const
{
    for (std::size_t i = 0; i < m_Consoles.size(); ++i)
        if (m_Consoles[i] == m_pCurrent)
            return static_cast<int>(i);
    return -1;
}

void CEditorConsoleModel::ReleaseConsoles()
{
    for (CZelConsole* console : m_Consoles)
        console->Release();
    m_Consoles.clear();
    // Cleared along with the list, since it points at one of the consoles just released.
    m_pCurrent = nullptr;
}

bool CEditorConsoleModel::OnConsoleLine(CZelConsole* console, int type, const std::string& text, bool windowVisible)
{
    if (console == nullptr || console != m_pCurrent)
        return false;
    m_Log += text;
    m_Log += kLineEnd;
    // The line is in the log either way; the answer only concerns showing the window.
    return type == kConsoleErrorType && !windowVisible;
}

bool CEditorConsoleModel::SelectTab(int index)
{
    if (index < 0 || index >= static_cast<int>(m_Consoles.size()))
        return false;
    m_pCurrent = m_Consoles[static_cast<std::size_t>(index)];
    RebuildLog();
    return true;
}

void CEditorConsoleModel::RebuildLog()
{
    m_Log.clear();
    if (m_pCurrent == nullptr)
        return;
    const ZELDWORD count = m_pCurrent->GetMessageCount();
    for (ZELDWORD i = 0; i < count; ++i)
    {
        m_Log += m_pCurrent->GetConsoleMessage(i).GetString();
        m_Log += kLineEnd;
    }
}

bool CEditorConsoleModel::SubmitCommand(const std::string& text,
                                        const std::function<bool(const std::string&)>& interpreter)
{
    if (m_pCurrent == nullptr)
        return false;
    // An empty interpreter counts as one that did not handle the text.
    if (!interpreter || !interpreter(text))
        m_pCurrent->SendCmd(CZelString(text.c_str()));
    return true;
}

void CEditorConsoleModel::OnClearLog()
{
    GetEditorUi().MessageBox(kClearLogAnswer, kEditorTitle, MessageStyle{});
}

} // namespace editor
