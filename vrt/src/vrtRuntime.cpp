/*
 * Holds the library's process-wide state and its small platform services. vrtInit makes the global
 * locks that vrtGlobalLock hands out; vrtDestroy clears the server, zones, authorities and
 * properties, then removes the locks and may start an update program. Both change plain variables,
 * so they must not run at the same time as each other or as code using the locks. The rest covers
 * allocation, a last error per thread, CRC-32 checksums, file search and date parsing. File
 * functions turn 16-bit paths into native ones through vrtNativePath.
 */
#include "vrtRuntime.h"

#include <dirent.h>
#include <fnmatch.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "CVRTAuthority.h"
#include "CVRTZone.h"
#include "vrtGlobals.h"
#include "vrtGuard.h"
#include "vrtMutex.h"
#include "vrtText16.h"
#include "server/vrtServerInternal.h"

extern char** environ;

namespace
{

// The table for the reflected CRC-32 polynomial: entry i is what eight single-bit steps make of i.
// Entry 128 shows it: seven shifts bring it to 1, and the eighth drops that bit and leaves
// 0xEDB88320.
constexpr std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
    }
    return table;
}

// Built at compile time, so the checksums work even before vrtInit.
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

VRTMUTEX g_locks[VRT_LOCK_COUNT] = {};
bool g_initialised = false;
bool g_checkForUpdates = false;

// The last error of each thread lives in the thread itself; teardown clears every thread's
// code at once by moving to a new generation, so a code from before is read as 0.
std::atomic<uint32_t> g_errorGeneration{1};
// Generation 0 differs from the counter's first value, 1, so a thread that has set nothing reads
// as having no error.
struct LastError
{
    uint32_t generation = 0;
    int code = 0;
};
thread_local LastError t_lastError;

// Does nothing when no program is set or its path cannot be converted. The directory change
// applies to the whole process and comes before the start, so a relative program path is resolved
// from the new folder.
void StartUpdateProgram()
{
    VRTUpdateLaunch launch = vrtGetUpdateLaunch();
    std::string program, folder;
    if (launch.program.IsEmpty() || !vrtNativePath(launch.program.GetString(), program))
        return;
    if (!launch.folder.IsEmpty() && vrtNativePath(launch.folder.GetString(), folder))
    {
        // The updater expects to run in the application folder; a failure only means it
        // starts where the host already is.
        if (chdir(folder.c_str()) != 0)
        {
        }
    }
    char* argv[] = {program.data(), nullptr};
    pid_t pid;
    // Started without waiting: the host is on its way out. The result is not reported.
    posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ);
}

// The buffer must hold VRT_FIND_NAME_CAPACITY characters. Longer names are cut to leave room for
// the terminating zero.
bool CopyFoundName(const std::string& name, char16_t* buffer)
{
    int count = static_cast<int>(std::min<size_t>(name.size(), VRT_FIND_NAME_CAPACITY - 1));
    mbstowcs16(buffer, name.c_str(), count);
    buffer[count] = 0;
    return true;
}

} // namespace

// A search is a finished list of names taken when it was opened; next is the index of the name to
// hand out next. Files that appear later are not seen.
struct VRTFindObject
{
    std::vector<std::string> names;
    size_t next = 0;
};

VRTMUTEX vrtGlobalLock(EVRTGlobalLock which)
{
    return (which >= 0 && which < VRT_LOCK_COUNT) ? g_locks[which] : nullptr;
}

// Turns backslashes into slashes and each character into one byte: "data\maps" becomes
// "data/maps". A null path or a character above 0xFF gives false, and out may then hold the part
// already converted, so use it only after true. An empty path succeeds.
bool vrtNativePath(const char16_t* path, std::string& out)
{
    out.clear();
    if (!path)
        return false;
    for (const char16_t* p = path; *p; ++p)
    {
        if (*p > 0xFF)
            return false;
        out.push_back(*p == u'\\' ? '/' : static_cast<char>(*p));
    }
    return true;
}

FILE* vrtOpenFile(const char16_t* path, const char16_t* mode)
{
    return vrtGuard<FILE*>(nullptr, [&]() -> FILE* {
        std::string nativePath, nativeMode;
        if (!vrtNativePath(path, nativePath) || !vrtNativePath(mode, nativeMode))
            return nullptr;
        return fopen(nativePath.c_str(), nativeMode.c_str());
    });
}

extern "C" {

int vrtInit()
{
    if (g_initialised)
        return 1;
    for (VRTMUTEX& lock : g_locks)
    {
        vrtCreateMutex(&lock);
        if (!lock)
        {
            vrtSetLastError(VRT_ERR_OUT_OF_MEMORY);
            // Goes over the whole array, including slots not reached yet, so vrtDestroyMutex has
            // to accept an empty slot.
            for (VRTMUTEX& made : g_locks)
                vrtDestroyMutex(&made);
            return 0;
        }
    }
    g_initialised = true;
    return 1;
}

void vrtDestroy()
{
    vrtGuardVoid([] {
        // Plug-ins first, then the listeners, whose sessions still reach zones and users.
        vrtServerTeardown();
        vrtZoneClearAll();
        vrtAuthorityClearAll();
        vrtPropertiesClear();
        // Codes stored under the old generation no longer match: one set in generation 1 reads as
        // 0 once the counter is 2.
        g_errorGeneration.fetch_add(1);
        for (VRTMUTEX& lock : g_locks)
            vrtDestroyMutex(&lock);
        g_initialised = false;
        // Runs after the teardown, when the library's state is gone. The request is cleared
        // afterwards, so another destroy does not start the program again unless asked to.
        if (g_checkForUpdates)
            StartUpdateProgram();
        g_checkForUpdates = false;
    });
}

// Returns the value just set, not the previous one.
bool vrtSetCheckForUpdatesOnDestroy(bool check)
{
    g_checkForUpdates = check;
    return check;
}

void* vrtAllocate(size_t size)
{
    // A zero-byte request still gives a distinct block, so null always means failure.
    void* block = malloc(size ? size : 1);
    if (!block)
        vrtSetLastError(VRT_ERR_OUT_OF_MEMORY);
    return block;
}

void vrtFree(void* block)
{
    if (!block)
    {
        vrtSetLastError(VRT_ERR_NULL_ARGUMENT);
        return;
    }
    free(block);
}

int vrtGetLastError()
{
    return t_lastError.generation == g_errorGeneration.load(std::memory_order_relaxed) ? t_lastError.code : 0;
}

void vrtSetLastError(int code)
{
    t_lastError.generation = g_errorGeneration.load(std::memory_order_relaxed);
    t_lastError.code = code;
}

void vrtResetLastError()
{
    vrtSetLastError(0);
}

// One table step, with no inversion before or after; a caller wanting the usual CRC-32 starts from
// 0xFFFFFFFF and inverts the result. From crc 0, the byte 0x80 gives entry 128, 0xEDB88320.
uint32_t vrtGetByteChecksum(uint8_t byte, uint32_t crc)
{
    return (crc >> 8) ^ kCrcTable[(crc ^ byte) & 0xFF];
}

// The result can be passed in as crc for the next block, giving the same value as one call over
// both. Null bytes leave crc unchanged.
uint32_t vrtGetBlockChecksum(const void* bytes, uint32_t count, uint32_t crc)
{
    if (!bytes)
        return crc;
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    for (uint32_t i = 0; i < count; ++i)
        crc = (crc >> 8) ^ kCrcTable[(crc ^ p[i]) & 0xFF];
    return crc;
}

// A file that cannot be opened gives 0, while an empty one gives back the crc passed in.
uint32_t vrtGetFileChecksum(const char16_t* path, uint32_t crc)
{
    FILE* file = vrtOpenFile(path, u"rb");
    if (!file)
        return 0;
    uint8_t block[8192];
    size_t n;
    while ((n = fread(block, 1, sizeof(block), file)) > 0)
        crc = vrtGetBlockChecksum(block, static_cast<uint32_t>(n), crc);
    fclose(file);
    return crc;
}

// Wildcards work in the last path component alone. The caller must pass the handle to
// vrtFindClose; null means nothing matched or the search could not be made.
VRTFINDHANDLE vrtFindFirstFile(const char16_t* pattern, char16_t* name)
{
    return vrtGuard<VRTFINDHANDLE>(nullptr, [&]() -> VRTFINDHANDLE {
        std::string native;
        if (!name || !vrtNativePath(pattern, native) || native.empty())
            return nullptr;
        size_t slash = native.rfind('/');
        std::string folder = slash == std::string::npos ? "." : native.substr(0, slash == 0 ? 1 : slash);
        std::string filePattern = slash == std::string::npos ? native : native.substr(slash + 1);
        DIR* dir = opendir(folder.c_str());
        if (!dir)
            return nullptr;
        VRTFindObject* find = new VRTFindObject;
        while (dirent* entry = readdir(dir))
        {
            if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
                continue;
            if (fnmatch(filePattern.c_str(), entry->d_name, FNM_NOESCAPE) == 0)
                find->names.push_back(entry->d_name);
        }
        closedir(dir);
        if (find->names.empty())
        {
            delete find;
            return nullptr;
        }
        // Directory order is arbitrary; name order keeps listings repeatable.
        std::sort(find->names.begin(), find->names.end());
        CopyFoundName(find->names[0], name);
        find->next = 1;
        return find;
    });
}

// Null at the end of the list does not free the search; the caller still has to close the handle
// it kept.
VRTFINDHANDLE vrtFindNextFile(VRTFINDHANDLE handle, char16_t* name)
{
    if (!handle || !name || handle->next >= handle->names.size())
        return nullptr;
    CopyFoundName(handle->names[handle->next++], name);
    return handle;
}

void vrtFindClose(VRTFINDHANDLE handle)
{
    delete handle;
}

// The last component is treated as a pattern, so wildcards may match any entry, and a folder
// counts as existing too.
bool vrtFileExists(const char16_t* path)
{
    char16_t name[VRT_FIND_NAME_CAPACITY];
    VRTFINDHANDLE find = vrtFindFirstFile(path, name);
    vrtFindClose(find);
    return find != nullptr;
}

uint32_t vrtGetFileSize32(const char16_t* path)
{
    FILE* file = vrtOpenFile(path, u"rb");
    if (!file)
        return 0;
    struct stat info;
    uint32_t size = 0;
    // Anything but a regular file, and any size that does not fit in 32 bits, gives 0, the same
    // answer as for an empty or unopenable file.
    if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= 0xFFFFFFFF)
        size = static_cast<uint32_t>(info.st_size);
    fclose(file);
    return size;
}

int64_t vrtParseDateTime(const char16_t* text)
{
    // Dates are plain digits and separators: a fixed buffer is enough, and longer texts are
    // cut where no date could still be.
    char narrow[64];
    if (!text)
        return 0;
    int n = 0;
    for (; n < 63 && text[n]; ++n)
    {
        if (text[n] > 0xFF)
            return 0;
        narrow[n] = static_cast<char>(text[n]);
    }
    narrow[n] = 0;
    int year, month, day, hour, minute, second;
    // All six numbers must be present; text after them is ignored. A text that does not fit gives
    // 0, whereas a date that cannot be represented gives -1.
    if (sscanf(narrow, "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second) != 6)
        return 0;
    // Out-of-range fields go to mktime, which normalises or refuses them; only the two
    // subtractions below could overflow an int.
    if (year < INT_MIN + 1900 || month == INT_MIN)
        return -1;
    struct tm calendar = {};
    calendar.tm_year = year - 1900;
    calendar.tm_mon = month - 1;
    calendar.tm_mday = day;
    calendar.tm_hour = hour;
    calendar.tm_min = minute;
    calendar.tm_sec = second;
    // Lets mktime decide whether daylight saving applies, the text being taken as local time. It
    // also carries excess days over: "2024-02-30 10:00:00" becomes 1 March 2024.
    calendar.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&calendar));
}

} // extern "C"
