#include "TxConsole.h"

#include <cstdlib>
#include <cstring>

#include "TxChunkSet.h"
#include "zelConsole.h"

namespace
{

// The receive callback of every base console the core makes: hands the message to the wrapper's
// own callback, with the wrapper and the wrapper's parameter.
int ForwardToWrapper(CZelConsole*, const void* data, EZelConMsgFormat format, EZelConMsgType type,
                     EZelConMsgPriority priority, void* param)
{
    auto* wrapper = static_cast<CTxConsole*>(param);
    if (wrapper != nullptr && wrapper->GetRecvCallback() != nullptr)
        wrapper->GetRecvCallback()(wrapper, data, static_cast<ETxConMsgFormat>(format),
                                   static_cast<ETxConMsgType>(type), static_cast<ETxConMsgPriority>(priority),
                                   wrapper->GetRecvParam());
    return 1;
}

char* CopyText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const std::size_t length = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(std::malloc(length));
    if (copy != nullptr)
        std::memcpy(copy, text, length);
    return copy;
}

} // namespace

CTxConsole::CTxConsole(const CZelString& name, TXCONRECVCALLBACK callback, void* param)
    : m_pConsole(new CZelConsole(name.GetString(), &ForwardToWrapper, this)), m_pfnRecv(callback), m_pRecvParam(param)
{
    SetName(name.GetString());
}

CTxConsole::CTxConsole(CZelConsole* console)
    : m_pConsole(console), m_pfnRecv(nullptr), m_pRecvParam(console->GetRecvCallbackParam())
{
    // The base console keeps calling its own callback, whose signature is the base library's: the
    // wrapper keeps only its parameter, so nothing can call that callback through the wrong type.
    m_pConsole->AddRef();
    SetName(console->GetName());
}

CTxConsole::~CTxConsole()
{
    m_pConsole->Release();
}

void CTxConsole::Log(const CZelString& text, ETxConMsgType type, ETxConMsgPriority priority)
{
    m_pConsole->Log(CZelString(text.GetString()), static_cast<EZelConMsgType>(type),
                    static_cast<EZelConMsgPriority>(priority));
}

void CTxConsole::Log(const CTxChunkSet* chunkSet)
{
    if (chunkSet != nullptr)
        m_pConsole->Log(chunkSet->GetInternalData());
}

void CTxConsole::Indent(int n)
{
    m_pConsole->Indent(n);
}
void CTxConsole::Unindent(int n)
{
    m_pConsole->Unindent(n);
}
long CTxConsole::GetIndent()
{
    return m_pConsole->GetIndent();
}

CTxException::CTxException(const char* text1, long number1, const char* text2, long number2)
    : m_pszText1(CopyText(text1)), m_nNumber1(number1), m_pszText2(CopyText(text2)), m_nNumber2(number2)
{
}

CTxException::~CTxException()
{
    std::free(m_pszText1);
    std::free(m_pszText2);
}

void CTxException::Delete()
{
    delete this;
}

void CTxException::Throw(const char* text1, long number1, const char* text2, long number2)
{
    throw new CTxException(text1, number1, text2, number2);
}

CTxExtensionData::CTxExtensionData() : m_Data{} {}
CTxExtensionData::~CTxExtensionData() = default;
