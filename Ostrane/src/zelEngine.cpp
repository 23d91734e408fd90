/*
 * Holds a reference-counted list of consoles, one of them active, and a set of named properties.
 * Log and LogProgress pass their arguments to each listed console. In the other direction,
 * OnConsoleRecv takes command text from a console and turns "set" and "get" into property writes
 * and reads, echoing a value back through that console.
 */
#include "zelEngine.h"
#include "PropertyTree.h"

#include <strings.h>

#include "zelStream.h"

namespace
{

// Case-insensitive test of the command keyword, on the 16-bit text (ASCII letters only).
bool StartsWithKeyword(const CZelString& text, const char* keyword)
{
    // Both keywords, "set " and "get ", have four characters including the space; of a longer one
    // just the first four would be compared.
    const int length = 4;
    if (text.GetLength() < length)
        return false;
    for (int i = 0; i < length; ++i)
    {
        zelwchar c = text.GetWChar(i);
        // Only the text is lowered, so keywords must be given in lower case.
        if (c >= u'A' && c <= u'Z')
            c = static_cast<zelwchar>(c - u'A' + u'a');
        if (c != static_cast<zelwchar>(keyword[i]))
            return false;
    }
    return true;
}

} // namespace

CZelEngine::CZelEngine() = default;

CZelEngine::~CZelEngine()
{
    // Gives back the reference that AddConsole took for each entry.
    for (ZELDWORD i = 0; i < m_aConsoles.GetSize(); ++i)
        m_aConsoles[i]->Release();
    m_aConsoles.ClearAndFreeHeap();
    m_pActiveConsole = nullptr;
    delete m_pProperties;
    m_pProperties = nullptr;
}

const CZelVariant* CZelEngine::GetProperty(const CZelString& name) const
{
    return zelPropertyTreeGet(m_pProperties, name);
}

void CZelEngine::SetProperty(const CZelString& name, const CZelVariant& value)
{
    zelPropertyTreeSet(m_pProperties, name, value);
}

// The first console becomes the active one. Adding a console twice makes two entries with a
// reference each, and RemoveConsole drops one per call.
void CZelEngine::AddConsole(CZelConsole* console)
{
    if (console == nullptr)
        return;
    m_aConsoles.Add(console);
    console->AddRef();
    if (m_pActiveConsole == nullptr)
        m_pActiveConsole = console;
}

void CZelEngine::RemoveConsole(CZelConsole* console)
{
    for (ZELDWORD i = 0; i < m_aConsoles.GetSize(); ++i)
    {
        if (m_aConsoles[i] == console)
        {
            m_aConsoles.RemoveAt(i);
            console->Release();
            break;
        }
    }
    // Only the pointer is compared: the console may have been destroyed by the release above.
    if (console != nullptr && console == m_pActiveConsole)
        SetActiveConsole(m_aConsoles.GetSize() > 0 ? m_aConsoles[0] : nullptr);
}

T_ZELArray<CZelConsole*>& CZelEngine::GetConsoles()
{
    return m_aConsoles;
}

CZelConsole* CZelEngine::GetActiveConsole()
{
    return m_pActiveConsole;
}

CZelConsole* CZelEngine::GetConsole(const CZelString& name)
{
    for (ZELDWORD i = 0; i < m_aConsoles.GetSize(); ++i)
        if (strcasecmp(m_aConsoles[i]->GetName(), name.GetString()) == 0)
            return m_aConsoles[i];
    return nullptr;
}

// Takes no reference and does not add the console to the list, so the caller must keep it alive
// while it is active.
void CZelEngine::SetActiveConsole(CZelConsole* console)
{
    m_pActiveConsole = console;
}

// Returns 1 for a command it recognised and 0 for what it leaves to others.
int CZelEngine::OnConsoleRecv(CZelConsole* console, const void* data, EZelConMsgFormat format, EZelConMsgType type,
                              EZelConMsgPriority priority, void* userData)
{
    if (type != ZEL_MSG_COMMAND || format != ZEL_MSGFMT_TEXT || data == nullptr || m_nEchoing != 0)
        return 0;
    const CZelString text(static_cast<const zelwchar*>(data));

    if (StartsWithKeyword(text, "set "))
    {
        // An equals sign wins over a space. In "set speed = 10" it is found at 10, so the name is
        // "speed " and the value " 10" before trimming; "set speed 10" splits at the space.
        int separator = text.Find(CZelString("="), 4);
        if (separator < 0)
            separator = text.Find(CZelString(" "), 4);
        if (separator < 0)
            return 0;
        CZelString name = text.Mid(4, separator - 4);
        CZelString value = text.Mid(separator + 1, text.GetLength() - separator - 1);
        name.TrimLeft(' ');
        name.TrimRight(' ');
        value.TrimLeft(' ');
        value.TrimRight(' ');
        SetProperty(name, CZelVariant(value.GetString()));
        return 1;
    }

    if (StartsWithKeyword(text, "get "))
    {
        const CZelString name = text.Mid(4, text.GetLength() - 4);
        const CZelVariant* property = GetProperty(name);
        // An unknown property prints nothing, yet the command still counts as handled.
        if (console != nullptr && property != nullptr)
        {
            const CZelString shown = property->Format();
            // The echo is itself a command message and may come back here through the console's
            // callback. The counter makes that call return at once, so a value such as "set a=b"
            // is shown and not executed.
            ++m_nEchoing;
            console->Log(shown, ZEL_MSG_COMMAND, priority);
            --m_nEchoing;
        }
        return 1;
    }
    return 0;
}

void CZelEngine::Log(const CZelString& text, EZelConMsgType type, EZelConMsgPriority priority)
{
    for (ZELDWORD i = 0; i < m_aConsoles.GetSize(); ++i)
        m_aConsoles[i]->Log(text, type, priority);
}

void CZelEngine::LogProgress(CZelStream* stream)
{
    for (ZELDWORD i = 0; i < m_aConsoles.GetSize(); ++i)
        m_aConsoles[i]->LogProgress(stream);
}

void CZelEngine::LogProgress(ZELDWORD done, ZELDWORD total)
{
    for (ZELDWORD i = 0; i < m_aConsoles.GetSize(); ++i)
        m_aConsoles[i]->LogProgress(done, total);
}
