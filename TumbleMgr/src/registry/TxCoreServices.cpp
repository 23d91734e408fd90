// The running program's version, the newest player profile, the module lookup that also answers in
// the editor, the test-mode flag, and the level grid and placement helpers of the interface.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <strings.h>
#include <system_error>
#include <vector>

#include "ElfVersionNote.h"
#include "TumbleMgr.h"
#include "TxConsole.h"
#include "TxStream.h"
#include "TxVariant.h"
#include "TxWorldObjectRecords.h"
#include "zelGameEngine.h"
#include "zelGameModule.h"
#include "zelMathTypes.h"

namespace
{

std::mutex g_VersionLock;
CZelString g_Version; // empty until a version was read

CZelGameEngine* g_pGameEngine = nullptr;       // not owned; none in the editor
CZelGameModule* g_pSilentPlayScreen = nullptr; // not owned
int g_bTestMode = 0;

constexpr ZELDWORD kTriggerBoxHint = 0x200;

// Cells of the 3 x 3 level-select grid, filled by anti-diagonals from the top left.
constexpr int kGridRows[9] = {0, 0, 1, 0, 1, 2, 1, 2, 2};
constexpr int kGridColumns[9] = {0, 1, 0, 2, 1, 0, 2, 1, 2};

int IsProfileStream(CTxStream& stream)
{
    return stream.ReadChunkHeader() != 0 && stream.GetInputChunkTag() == TX_CHUNK_PLAYER_PROFILE;
}

// Nested records are followed no deeper than this when a file is checked.
constexpr int kMaxCheckedNesting = 32;

// True when the records from the stream's position lie whole inside a container ending at end and
// fill it exactly; with nested set, the records of nested type are followed down the same way.
bool RecordsReadToEnd(CTxStream& stream, std::uint64_t end, bool nested, int depth)
{
    while (stream.GetTotalBytesProcessed() < end)
    {
        if (!TxReadChildHeader(&stream, end))
            return false;
        const std::uint64_t childEnd = TxChildEnd(&stream);
        if (nested && stream.GetInputChunkType() == TXVAR_CHUNKSET)
        {
            if (depth >= kMaxCheckedNesting || !RecordsReadToEnd(stream, childEnd, true, depth + 1))
                return false;
        }
        TxSkipTo(&stream, childEnd);
        if (stream.GetTotalBytesProcessed() != childEnd)
            return false;
    }
    return stream.GetTotalBytesProcessed() == end;
}

// A profile file the start-up may read and the auto-save may replace: it begins with the profile
// record, every record of the profile reads to the profile's end, and the records after it (the
// saved game) fill the file to its last byte. A truncated or garbled file is passed over, so the
// player's progress in it is neither half loaded nor overwritten.
bool IsWholeProfileFile(const std::string& path)
{
    CTxFileStream file(CZelString(path.c_str()), TX_FILESTREAM_READ);
    if (!file.IsValid())
        return false;
    const std::uint64_t size = file.GetTotalStreamSize();
    if (!TxReadChildHeader(&file, size) || file.GetInputChunkTag() != TX_CHUNK_PLAYER_PROFILE)
        return false;
    const std::uint64_t profileEnd = TxChildEnd(&file);
    if (!RecordsReadToEnd(file, profileEnd, true, 1))
        return false;
    return RecordsReadToEnd(file, size, false, 0);
}

// True when the file's first record header, whole or not, carries the profile's tag.
bool NamesProfileRecord(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    unsigned char header[8] = {};
    const bool read = std::fread(header, 1, sizeof header, file) == sizeof header;
    std::fclose(file);
    const ZELDWORD tag =
        ZELDWORD(header[4]) | ZELDWORD(header[5]) << 8 | ZELDWORD(header[6]) << 16 | ZELDWORD(header[7]) << 24;
    return read && tag == TX_CHUNK_PLAYER_PROFILE;
}

bool HasProfileExtension(const std::string& name)
{
    return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".txs") == 0;
}

// Every ", " written "." ("2, 1, 0, 5" is "2.1.0.5").
std::string ReplaceCommaSpaces(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == ',' && i + 1 < text.size() && text[i + 1] == ' ')
        {
            out.push_back('.');
            ++i;
        }
        else
        {
            out.push_back(text[i]);
        }
    }
    return out;
}

} // namespace

CZelString TxFileVersionOf(const char* path)
{
    std::string text;
    if (path == nullptr || !ReadElfVersionNote(path, text) || text.empty())
        return CZelString("<n/a>");
    return CZelString(ReplaceCommaSpaces(text).c_str());
}

CZelString GetFileVersionString()
{
    std::lock_guard<std::mutex> hold(g_VersionLock);
    if (!g_Version.IsEmpty())
        return g_Version;
    // The program that loaded the core, not the core itself.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return CZelString("<n/a>");
    const CZelString version = TxFileVersionOf(program.c_str());
    if (version != "<n/a>")
        g_Version = version;
    return version;
}

int TxIsProfileHeader(const void* bytes, ZELDWORD size)
{
    if (bytes == nullptr)
        return 0;
    CTxMemoryStream stream(bytes, size, 0);
    return IsProfileStream(stream);
}

CZelString FindNewestProfile(const char* folder)
{
    if (folder == nullptr || folder[0] == 0)
        return CZelString();
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        const std::string name = it->path().filename().string();
        if (HasProfileExtension(name) && it->is_regular_file(error))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    CZelString newest;
    std::filesystem::file_time_type newestTime;
    for (const std::string& name : names)
    {
        const std::string path = std::string(folder) + name;
        if (!NamesProfileRecord(path))
            continue;
        if (!IsWholeProfileFile(path))
        {
            LogToConsoles(TX_MSG_WARNING, "TX : Passing over the damaged profile file %s\n", path.c_str());
            continue;
        }
        const std::filesystem::file_time_type written = std::filesystem::last_write_time(path, error);
        if (error)
            continue;
        // Only a strictly later file replaces the kept one: of equal times the first by name stays.
        if (newest.IsEmpty() || written > newestTime)
        {
            newest = path.c_str();
            newestTime = written;
        }
    }
    return newest;
}

void TxSetGameEngine(CZelGameEngine* engine)
{
    g_pGameEngine = engine;
}

CZelGameEngine* TxGetGameEngine()
{
    return g_pGameEngine;
}

void TxSetSilentPlayScreen(CZelGameModule* screen)
{
    g_pSilentPlayScreen = screen;
}

void* FindGameModule(const char* name)
{
    if (name == nullptr)
        return nullptr;
    if (g_pGameEngine != nullptr)
        return g_pGameEngine->GetGameModule(CZelString(name));
    if (std::strncmp(name, "MainPlay", 8) == 0 || std::strncmp(name, "SilentPlay", 10) == 0)
        return g_pSilentPlayScreen;
    return nullptr;
}

CZelGameModule* GetActiveGameModule()
{
    return g_pGameEngine != nullptr ? g_pGameEngine->GetActiveModule() : nullptr;
}

int IsTestMode()
{
    return g_bTestMode;
}

void TxSetTestMode(int testMode)
{
    g_bTestMode = testMode;
}

int GetLevelGridCell(int index, int* row, int* column)
{
    if (index < 0 || index > 8 || row == nullptr || column == nullptr)
        return 0;
    *row = kGridRows[index];
    *column = kGridColumns[index];
    return 1;
}

float GetScaledDistance(const VTriple& a, const VTriple& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz) * 1.3f;
}

int CanPlaceOnHit(const VTriple* normal, CTxObject* hit)
{
    // A shape seen from inside (its normals flipped: the sky dome round the level) is no surface:
    // a move or a toy aimed a little past the table's edge would land on it hundreds of units away.
    const CTxVariant* flipped = hit != nullptr ? hit->GetProperty("FlipNormals") : nullptr;
    if (flipped != nullptr && flipped->GetBool() != 0)
        return 0;
    if (normal != nullptr && hit != nullptr && normal->y < 0.5f && hit->GetHint() != kTriggerBoxHint)
        return 0;
    return 1;
}
