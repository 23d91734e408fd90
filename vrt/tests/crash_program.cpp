// A program that installs the crash handler and then crashes as its first argument says:
//   vrt_crash_program <write16|divide|threads|abort|overflow> <report folder> <application folder>
// Built without sanitizers: it relies on its own signal handlers.
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CVRTThread.h"
#include "vrt.h"

namespace
{

std::u16string Wide(const char* text)
{
    return std::u16string(text, text + strlen(text));
}

void ExitHandler()
{
    fputs("exit handler ran\n", stderr);
}

std::atomic<int> g_ready{0};
volatile int g_divisor = 0;
// Address 0x10, out of sight of the compiler's bounds checks.
volatile uintptr_t g_sixteen = 0x10;

void* WriteToSixteen(void*)
{
    g_ready.fetch_add(1);
    while (g_ready.load() < 2)
    {
    }
    *reinterpret_cast<volatile int*>(g_sixteen) = 1;
    return nullptr;
}

// Recursion without end: the thread's stack overflows. The frames keep a buffer the compiler
// cannot drop.
int Deeper(int depth)
{
    volatile char frame[512];
    frame[depth % sizeof(frame)] = static_cast<char>(depth);
    return Deeper(depth + 1) + frame[0];
}

uint32_t OverflowProc(void*)
{
    return static_cast<uint32_t>(Deeper(0));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    vrtInit();
    vrtSetErrorRepReportPath(Wide(argv[2]).c_str());
    vrtSetErrorRepAppPath(Wide(argv[3]).c_str());
    vrtSetErrRepServer(u"errors.ostrane", u"reports.example/submit", 8080);
    vrtSetErrRepLogin(u"reporter", u"s3cret");
    vrtSetErrRepUpdateApp(u"txupdate");
    vrtSetErrorReportStyle(1);
    vrtSetExceptionInternalNotes("Hi 2!");
    vrtExceptionAppLog("C:\\Games\\<a&b>");
    vrtExceptionAppLog(std::string(70000, 'x').c_str());
    atexit(ExitHandler);
    vrtOverloadExceptionHandling();

    const std::string mode = argv[1];
    if (mode == "write16")
        *reinterpret_cast<volatile int*>(g_sixteen) = 1;
    else if (mode == "divide")
        printf("%d\n", 7 / g_divisor);
    else if (mode == "abort")
    {
        // Notes longer than the buffer, starting with a byte that is not a letter.
        std::string notes = "\xe9" + std::string(2100, 'a');
        vrtSetExceptionInternalNotes(notes.c_str());
        abort();
    }
    else if (mode == "overflow")
    {
        // On a thread the library starts, whose stack overflows: the handler still reports.
        CVRTThread* thread = vrtCreateThread(OverflowProc, nullptr, true, false);
        vrtDestroyThread(thread);
    }
    else if (mode == "threads")
    {
        pthread_t threads[2];
        for (pthread_t& thread : threads)
            pthread_create(&thread, nullptr, WriteToSixteen, nullptr);
        for (pthread_t& thread : threads)
            pthread_join(thread, nullptr);
    }
    return 0;
}
