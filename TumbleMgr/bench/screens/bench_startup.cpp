// Start-up of the game program, from its start to the main menu's first frame, against reading
// the bytes of the game's own files it reads at start-up, in the same run:
//   start       the stage's Tumblix started with fresh settings and documents folders (as a new
//               player starts it), until its window first shows a lit frame (the main menu over
//               its room; the start-up module before it draws nothing), read back from the X
//               server every few milliseconds; then the program is ended;
//   read bytes  the baseline: the program, its modules and plug-ins and the Data files it opens
//               before the menu (std.ats, loader.set, mainmenu.set) read with fread.
// Each is timed 5 times (mean, median, slowest); the ratio of the means is printed (aim: at most
// 1.5x, and at most 2 s on a quiet 8-core machine) with the program's peak resident size.
//
// Run under an X server, from an optimised build without sanitizers, e.g.:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench/tumblemgr_bench_startup [runs] [stage folder]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "zelBenchReport.h"

#ifndef TX_BENCH_STAGE_DIR
#define TX_BENCH_STAGE_DIR "build/release/stage"
#endif

namespace
{

using Clock = std::chrono::steady_clock;
constexpr auto kPoll = std::chrono::milliseconds(5);
constexpr auto kGiveUp = std::chrono::seconds(120);
// The share of the window's pixels brighter than black that counts as a drawn frame.
constexpr double kLitShare = 0.005;
constexpr int kSampleStep = 4; // every fourth pixel of every fourth row is looked at

// The game's top-level window: a viewable child of the root titled "Tumblix..." of this process.
Window FindGameWindow(Display* display, pid_t pid)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return 0;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i)
    {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
            continue;
        char* name = nullptr;
        const bool titled = XFetchName(display, children[i], &name) != 0 && name != nullptr &&
                            std::string(name).find("Tumblix") != std::string::npos;
        if (name != nullptr)
            XFree(name);
        if (!titled)
            continue;
        bool other = false;
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (pidAtom != None &&
            XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &data) == Success &&
            data != nullptr)
        {
            other = items == 1 && format == 32 && pid_t(*reinterpret_cast<unsigned long*>(data)) != pid;
            XFree(data);
        }
        if (!other)
            found = children[i];
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

// The share of sampled pixels of the window's part on the screen that are not black.
double LitShare(Display* display, Window window)
{
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0)
        return 0.0;
    const Window root = DefaultRootWindow(display);
    int left = 0;
    int top = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, root, 0, 0, &left, &top, &child);
    const int x0 = std::max(0, left);
    const int y0 = std::max(0, top);
    const int x1 = std::min(DisplayWidth(display, DefaultScreen(display)), left + attributes.width);
    const int y1 = std::min(DisplayHeight(display, DefaultScreen(display)), top + attributes.height);
    if (x1 <= x0 || y1 <= y0)
        return 0.0;
    XImage* image = XGetImage(display, root, x0, y0, unsigned(x1 - x0), unsigned(y1 - y0), AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0.0;
    long lit = 0;
    long seen = 0;
    for (int y = 0; y < y1 - y0; y += kSampleStep)
        for (int x = 0; x < x1 - x0; x += kSampleStep)
        {
            ++seen;
            if ((XGetPixel(image, x, y) & 0xFFFFFFu) != 0)
                ++lit;
        }
    XDestroyImage(image);
    return seen != 0 ? double(lit) / double(seen) : 0.0;
}

struct Start
{
    double seconds = 0.0;
    double peakMiB = 0.0;
    bool shown = false;
};

Start StartGame(Display* display, const std::filesystem::path& program, const std::filesystem::path& scratch)
{
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch / "config");
    std::filesystem::create_directories(scratch / "documents");
    Start result;
    const auto begin = Clock::now();
    const pid_t pid = fork();
    if (pid == 0)
    {
        setenv("HOME", scratch.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", (scratch / "documents").c_str(), 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid < 0)
        return result;
    Window window = 0;
    while (Clock::now() - begin < kGiveUp)
    {
        if (window == 0)
            window = FindGameWindow(display, pid);
        if (window != 0 && LitShare(display, window) >= kLitShare)
        {
            result.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
            result.shown = true;
            break;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return result;
        std::this_thread::sleep_for(kPoll);
    }
    kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) == pid)
        result.peakMiB = double(usage.ru_maxrss) / 1024.0;
    return result;
}

// The game's own files read before the menu: the program, the stage's modules, the plug-ins and
// the Data files named.
std::vector<std::filesystem::path> StartupFiles(const std::filesystem::path& stage)
{
    std::vector<std::filesystem::path> files{stage / "Tumblix"};
    for (const auto& folder : {stage, stage / "Data" / "PlugIns"})
    {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.is_regular_file() && entry.path().extension() == ".so")
                files.push_back(entry.path());
    }
    for (const char* name : {"std.ats", "loader.set", "mainmenu.set"})
        files.push_back(stage / "Data" / name);
    return files;
}

double ReadAll(const std::vector<std::filesystem::path>& files, std::uintmax_t& bytes)
{
    std::vector<char> buffer(std::size_t(1) << 20);
    bytes = 0;
    const auto begin = Clock::now();
    for (const auto& file : files)
    {
        std::FILE* in = std::fopen(file.c_str(), "rb");
        if (in == nullptr)
            continue;
        for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;)
            bytes += n;
        std::fclose(in);
    }
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

void Print(const char* name, std::vector<double> seconds)
{
    std::sort(seconds.begin(), seconds.end());
    double mean = 0.0;
    for (double s : seconds)
        mean += s / double(seconds.size());
    zelBenchPrintf("%-12s mean %9.3f ms  median %9.3f ms  slowest %9.3f ms  (%zu runs)\n", name, 1000.0 * mean,
                   1000.0 * seconds[seconds.size() / 2], 1000.0 * seconds.back(), seconds.size());
}

double Mean(const std::vector<double>& values)
{
    double sum = 0.0;
    for (double v : values)
        sum += v;
    return sum / double(values.size());
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::filesystem::path stage = argc > 2 ? argv[2] : TX_BENCH_STAGE_DIR;
    const std::filesystem::path program = stage / "Tumblix";
    if (!std::filesystem::exists(program) || !std::filesystem::exists(stage / "Data" / "mainmenu.set"))
    {
        std::fprintf(stderr, "no game program or content in %s: build everything first (scripts/build)\n",
                     stage.c_str());
        return 1;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fprintf(stderr, "no X server: run under Xvfb\n");
        return 1;
    }
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("bench_startup_" + std::to_string(getpid()));

    const std::vector<std::filesystem::path> files = StartupFiles(stage);
    std::vector<double> starts;
    std::vector<double> reads;
    double peak = 0.0;
    std::uintmax_t bytes = 0;
    for (int i = 0; i < runs; ++i)
    {
        const Start start = StartGame(display, program, scratch);
        if (!start.shown)
        {
            std::fprintf(stderr, "the game showed no menu (run %d)\n", i + 1);
            std::filesystem::remove_all(scratch);
            return 1;
        }
        starts.push_back(start.seconds);
        peak = std::max(peak, start.peakMiB);
        reads.push_back(ReadAll(files, bytes));
    }
    std::filesystem::remove_all(scratch);
    XCloseDisplay(display);

    zelBenchPrintf("start-up to the main menu's first frame, %d runs; %zu files, %.1f MB read as the baseline\n", runs,
                   files.size(), double(bytes) / 1e6);
    Print("start", starts);
    Print("read bytes", reads);
    zelBenchPrintf("ratio of the means %.2fx (aim: 1.5x or better, and 2 s or less on a quiet 8-core machine); the "
                   "program's peak resident size %.1f MiB\n",
                   Mean(starts) / Mean(reads), peak);
    return 0;
}
