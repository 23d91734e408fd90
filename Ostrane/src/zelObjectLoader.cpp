#include "zelObjectLoader.h"

CZelObjectLoader::CZelObjectLoader() = default;

CZelObjectLoader::~CZelObjectLoader()
{
    while (m_aConsoles.GetSize() > 0)
    {
        CZelConsole* console = m_aConsoles[0];
        m_aConsoles.RemoveAt(0);
        console->Release();
    }
    m_aConsoles.ClearAndFreeHeap();
    delete m_pProperties;
    m_pProperties = nullptr;
}

const CZelVariant* CZelObjectLoader::GetProperty(const CZelString& name) const
{
    if (m_pProperties == nullptr)
        return nullptr;
    const auto* node = m_pProperties->FindNode(name);
    if (node == nullptr || node->m_bRemoved)
        return nullptr;
    return node->m_Value;
}

void CZelObjectLoader::SetProperty(const CZelString& name, const CZelVariant& value)
{
    if (m_pProperties != nullptr)
    {
        auto* node = m_pProperties->FindNode(name);
        if (node != nullptr && !node->m_bRemoved && node->m_Value != nullptr)
        {
            *node->m_Value = value;
            return;
        }
    }
    auto* copy = new CZelVariant(value);
    if (m_pProperties == nullptr)
        m_pProperties = new T_ZELAVL_REFCNT<CZelString, CZelVariant*>(name, copy);
    else
        m_pProperties->Insert(&m_pProperties, name, copy);
    copy->Release();
}

void CZelObjectLoader::AddConsole(const T_ZELArray<CZelConsole*>& consoles)
{
    for (ZELDWORD i = 0; i < consoles.GetSize(); ++i)
        AddConsole(consoles[i]);
}

void CZelObjectLoader::AddConsole(CZelConsole* console)
{
    if (console == nullptr)
        return;
    m_aConsoles.Add(console);
    console->AddRef();
}

void CZelObjectLoader::RemoveConsole(CZelConsole* console)
{
    for (ZELDWORD i = 0; i < m_aConsoles.GetSize(); ++i)
    {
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
