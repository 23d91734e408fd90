/*
 * Loads one template set from disk and holds it together with a linked-file record on its path. A
 * failed load leaves both members as they were, so a later Load tries again. Once a pack is held,
 * Load answers it whatever folder is passed; Unload must come first to change it.
 */
#include "CStandardContentPack.h"

#include <filesystem>

#include "TumbleMgr.h"
#include "TxMachine.h"
#include "TxStream.h"

namespace editor
{

CTxMachineTemplateSet* CStandardContentPack::Load(const std::string& dataFolder,
                                                  const std::function<void(const std::string&)>& log)
{
    if (m_pPack != nullptr)
        return m_pPack;
    const std::string path = dataFolder + "/" + kStandardPackName;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
    {
        if (log)
            log("The standard content pack " + path + " is missing; the editor runs without it.");
        return nullptr;
    }
    auto* stream = new CTxFileStream(CZelString(path.c_str()), TX_FILESTREAM_READ);
    CTxObject* loaded = nullptr;
    if (stream->IsValid())
        loaded = TumbleMgr_Load(stream, stream->GetTotalStreamSize(), nullptr, kStandardPackLoadFlags);
    stream->Release();
    // The loader answers a general object, so a file holding another kind gives null here and that
    // object must still be destroyed.
    auto* pack = dynamic_cast<CTxMachineTemplateSet*>(loaded);
    if (pack == nullptr)
    {
        if (loaded != nullptr)
            TumbleMgr_DestroyObject(loaded);
        if (log)
            log("The standard content pack " + path + " could not be loaded; the editor runs without it.");
        return nullptr;
    }
    m_pPack = pack;
    m_Path = path;
    TumbleMgr_LinkedFileAddRef(m_Path.c_str());
    return m_pPack;
}

void CStandardContentPack::Unload()
{
    if (m_pPack == nullptr)
        return;
    // Must run before m_Path is cleared, since the record is found by that path.
    TumbleMgr_LinkedFileRelease(m_Path.c_str());
    TumbleMgr_DestroyObject(m_pPack);
    m_pPack = nullptr;
    m_Path.clear();
}

} // namespace editor
