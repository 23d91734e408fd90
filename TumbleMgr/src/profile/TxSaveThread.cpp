// The save thread: chooses the file name, writes the snapshot's bytes to a temporary file beside
// the target and renames it over the target. It reads nothing of the game but the snapshot and
// the level's file (for its checksum).
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "TumbleMgr.h"
#include "TxConsole.h"
#include "TxResources.h"
#include "TxSaveEngine.h"

namespace
{

// Guards choosing a free name and putting the file in place, for every engine of the process, so
// that two saves never take the same number. Nothing else is locked while it is held.
std::mutex g_SaveFilesLock;
std::atomic<CTxoSaveEngine::WriteHook> g_WriteHook{nullptr};
// A saved game is the user's own file, readable by others like any document.
constexpr mode_t kSaveFileMode = 0644;
// Bytes written between two looks at the cancel flag.
constexpr std::size_t kWriteBlock = 1024 * 1024;

bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t size)
{
    while (size > 0)
    {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

void CTxoSaveEngine::SetWriteHook(WriteHook hook)
{
    g_WriteHook.store(hook);
}

ZELDWORD CTxoSaveEngine::ThreadProc(void* data)
{
    auto* engine = static_cast<CTxoSaveEngine*>(data);
    const int result = static_cast<int>(engine->RunSave());
    engine->m_nResult = result;
    engine->m_bDone.store(1);
    engine->PostResult(result);
    return 0;
}

ZELDWORD CTxoSaveEngine::RunSave()
{
    std::vector<std::uint8_t> head;
    if (m_pSnapshot == nullptr || !TxAssembleSavedGameHead(*m_pSnapshot, head))
        return 0;
    static const std::vector<std::uint8_t> kNothing;
    const std::vector<std::uint8_t>& rest = m_pSnapshot->withLevel ? m_pSnapshot->levelState : kNothing;
    std::lock_guard<std::mutex> hold(g_SaveFilesLock);
    const CZelString target =
        m_pSnapshot->target.IsEmpty() ? TxNextFreeSaveName(GetSaveGameFolderPath()) : m_pSnapshot->target;
    if (target.IsEmpty())
    {
        LogToConsoles(TX_MSG_ERROR, "Could not choose a name for a saved game in '%s'\n",
                      GetSaveGameFolderPath().GetString());
        return 0;
    }
    if (!WriteFile(head, rest, target))
    {
        LogToConsoles(TX_MSG_ERROR, "Could not write the saved game '%s'\n", target.GetString());
        return 0;
    }
    m_strWritten = target;
    return 1;
}

// A new temporary file in the target's folder, written in blocks (the cancel flag is tested before
// each), flushed to the disk, then renamed over the target. On any failure the temporary file is
// removed and the target is left as it was.
bool CTxoSaveEngine::WriteFile(const std::vector<std::uint8_t>& head, const std::vector<std::uint8_t>& rest,
                               const CZelString& target)
{
    std::string temporary = std::string(target.GetString()) + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return false;
    bool ok = fchmod(fd, kSaveFileMode) == 0;
    for (const std::vector<std::uint8_t>* bytes : {&head, &rest})
        for (std::size_t at = 0; ok && at < bytes->size(); at += kWriteBlock)
        {
            if (WriteHook hook = g_WriteHook.load())
                hook(this);
            ok = m_bCancel.load() == 0 && WriteAll(fd, bytes->data() + at, std::min(kWriteBlock, bytes->size() - at));
        }
    ok = ok && m_bCancel.load() == 0 && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), target.GetString()) == 0;
    if (!ok)
        unlink(temporary.c_str());
    return ok;
}
