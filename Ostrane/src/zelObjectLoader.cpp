/*
 * Keeps a list of reference-counted consoles and passes log text and progress on to them, and
 * stores named properties in a tree that it deletes at the end. Each entry in m_aConsoles stands
 * for one reference, taken when the console is added and given back on removal or destruction.
 */
#include "zelObjectLoader.h"
#include "PropertyTree.h"

CZelObjectLoader::CZelObjectLoader() = default;

CZelObjectLoader::~CZelObjectLoader()
{
    while (m_aConsoles.GetSize() > 0)
    {
        CZelConsole* console = m_aConsoles[0];
        // The entry leaves the array before Release, which may destroy the console.
        m_aConsoles.RemoveAt(0);
        console->Release();
    }
    m_aConsoles.ClearAndFreeHeap();
    delete m_pProperties;
    m_pProperties = nullptr;
}

const CZelVariant* CZelObjectLoader::GetProperty(const CZelString& name) const
{
    return zelPropertyTreeGet(m_pProperties, name);
}

void CZelObjectLoader::SetProperty(const CZelString& name, const CZelVariant& value)
{
    zelPropertyTreeSet(m_pProperties, name, value);
}

void CZelObjectLoader::AddConsole(const T_ZELArray<CZelConsole*>& consoles)
{
    for (ZELDWORD i = 0; i < consoles.GetSize(); ++i)
        AddConsole(consoles[i]);
}

void CZelObjectLoader::AddConsole(CZelConsole* console)
{
    // Null is kept out because the logging loops call through the entries without a test.
    if (console == nullptr)
        return;
    m_aConsoles.Add(console);
    console->AddRef();
}

void CZelObjectLoader::RemoveConsole(CZelConsole* console)
{
    for (ZELDWORD i = 0; i < m_aConsoles.GetSize(); ++i)
    {
        // Removes the first match alone, so a console added twice needs two removals.
        if (m_aConsoles[i] == console)
        {
            m_aConsoles.RemoveAt(i);
            console->Release();
            return;
        }
    }
}

void CZelObjectLoader::Log(const CZelString& text, EZelConMsgType type, EZelConMsgPriority priority)
{
    for (ZELDWORD i = 0; i < m_aConsoles.GetSize(); ++i)
        m_aConsoles[i]->Log(text, type, priority);
}

void CZelObjectLoader::LogProgress(ZELDWORD done, ZELDWORD total)
{
    for (ZELDWORD i = 0; i < m_aConsoles.GetSize(); ++i)
        m_aConsoles[i]->LogProgress(done, total);
}
