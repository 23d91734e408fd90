/*
 * Starts the game program as a child process in throwaway folders and plays it from outside, as a
 * user would: it finds the window through the X server, sends pointer, button and key input with
 * XTest, and reads the screen back as RGB pixels for tests to measure or save. The folders must be
 * set up before a run starts, because the child gets its paths from them. WaitForWindow must
 * succeed before grabbing, clicking, moving or closing has any effect, as these use the window it
 * stored. Every wait polls, and stops early once the child has ended.
 */
#include "tx_play_driver.h"

#include "tx_play_frames.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <png.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace txplay
{
namespace
{

// How often a wait looks again; the bound of every wait is kWait.
constexpr std::chrono::milliseconds kLookAgain{50};

// A pixel counts as lit above this level in any channel.
constexpr int kLitLevel = 24;

// A file that does not exist reads as empty text, so a log can be polled before the program has
// created it.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counts the zero bits below a channel's mask: 0xFF0000 gives 16, 0x00FF00 gives 8 and 0x0000FF
// gives 0. The test for zero keeps an empty mask from looping for ever.
int PixelShift(unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1ul) == 0)
    {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

} // namespace

// The rectangle excludes x1 and y1 and is clipped to the frame, so one that is empty or wholly
// outside counts 0.
long Frame::Count(int x0, int y0, int x1, int y1, const std::function<bool(const std::uint8_t* rgb)>& test) const
{
    long passed = 0;
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(width, x1); ++x)
            if (test(&rgb[(std::size_t(y) * width + x) * 3]))
                ++passed;
    return passed;
}

double Frame::Share(int x0, int y0, int x1, int y1, const std::function<bool(const std::uint8_t* rgb)>& test) const
{
    // The same clipping as in Count, so the share is of the part inside the frame: in a frame 100
    // wide, columns 90 to 110 count as 10. An empty part gives 0.0 instead of a division by zero.
    const long columns = std::max(0, std::min(width, x1) - std::max(0, x0));
    const long rows = std::max(0, std::min(height, y1) - std::max(0, y0));
    return columns * rows != 0 ? double(Count(x0, y0, x1, y1, test)) / double(columns * rows) : 0.0;
}

// One channel is enough, and it must be above the level: 25 is lit, 24 is not.
double Frame::LitShare(int x0, int y0, int x1, int y1) const
{
    return Share(x0, y0, x1, y1, [](const std::uint8_t* pixel) {
        return pixel[0] > kLitLevel || pixel[1] > kLitLevel || pixel[2] > kLitLevel;
    });
}

bool Frame::WritePpm(const fs::path& path) const
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
    return bool(out);
}

bool Frame::WritePng(const fs::path& path) const
{
    // The row loop below trusts the size to match the buffer, so a mismatch would read past its
    // end.
    if (width <= 0 || height <= 0 || rgb.size() != std::size_t(width) * std::size_t(height) * 3)
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool written = false;
    // libpng reports an error by jumping back to this setjmp with a nonzero value, which skips the
    // block and goes on to the clean-up.
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0)
    {
        png_init_io(png, file);
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y)
            png_write_row(png, rgb.data() + std::size_t(y) * std::size_t(width) * 3);
        png_write_end(png, nullptr);
        // Set after the last libpng call, so no jump can follow the change and an error at any
        // earlier step leaves it false.
        written = true;
    }
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    // fclose stands first so that the file is closed even after a failed write. Its result counts
    // too, because buffered bytes may fail only when they are flushed.
    return std::fclose(file) == 0 && written;
}

// ---------------------------------------------------------------------------------------------

GameFolders::GameFolders(const fs::path& stage) : m_Stage(stage)
{
    // mkdtemp writes the unique name into this array, so it cannot be a string constant. If it
    // fails, a fixed folder under the system's temporary one is used.
    char pattern[] = "/tmp/tumblix_play_XXXXXX";
    const char* made = mkdtemp(pattern);
    m_Root = made != nullptr ? fs::path(made) : fs::temp_directory_path() / "tumblix_play";
    m_Install = m_Root / "install";
    m_Docs = m_Root / "docs";
    fs::create_directories(m_Root / "home");
    fs::create_directories(m_Root / "cache");
    fs::create_directories(m_Root / "data");
    fs::create_directories(m_Root / "tmp");
    fs::create_directories(m_Root / "config" / "Ostrane" / "Tumblix Demo");
    fs::create_directories(m_Docs);
    // A window of the test screen's size, and the installation folder in the registry store.
    std::ofstream(m_Root / "config" / "Ostrane" / "Tumblix Demo" / "tumblix.ini")
        << "[Graphics]\nDisplayMode=1024x768:24@60\nFullScreen=0\n";
    // GameRun points the program at this file through OSTRANE_REGISTRY, so the path written here
    // must be the folder MakeInstall fills.
    std::ofstream(m_Root / "registry.ini")
        << "[HKLM\\SOFTWARE\\Ostrane\\Tumblix Demo]\nInstallPath=sz:" << m_Install.string() << "\n";
    MakeInstall();
}

GameFolders::~GameFolders()
{
    // The calls take an error code so that a failed clean-up does not throw out of the destructor.
    // Each folder gets its permissions before the increment that enters it.
    std::error_code error;
    // A read-only folder left by a test must not stop the clean-up.
    for (fs::recursive_directory_iterator it(m_Root, error), end; !error && it != end; it.increment(error))
        if (it->is_directory(error))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    // Removes the links in the installation, not the stage files they point to.
    fs::remove_all(m_Root, error);
}

// Builds the installation from links to the stage, with chosen data files missing or replaced.
// Each call starts from an empty folder, so nothing left out or replaced by an earlier call
// carries over.
void GameFolders::MakeInstall(const std::set<std::string>& dataLeftOut,
                              const std::map<std::string, std::vector<std::uint8_t>>& dataReplaced)
{
    std::error_code error;
    fs::remove_all(m_Install, error);
    // A real folder, not a link, so that single files in it can differ from the stage's.
    fs::create_directories(m_Install / "Data");
    for (const fs::directory_entry& entry : fs::directory_iterator(m_Stage))
    {
        const std::string name = entry.path().filename().string();
        // Data is filled file by file below. A linked log would bring in old text and let writes
        // reach the stage.
        if (name == "Data" || name == "tumblixlog.txt")
            continue;
        fs::create_symlink(entry.path(), m_Install / name);
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(m_Stage / "Data"))
    {
        const std::string name = entry.path().filename().string();
        // A replaced file must not be linked first, or writing it below would go through the link
        // and overwrite the stage's own file.
        if (dataLeftOut.count(name) != 0 || dataReplaced.count(name) != 0)
            continue;
        fs::create_symlink(entry.path(), m_Install / "Data" / name);
    }
    // A name the stage does not have is simply added, and one that is also in dataLeftOut is still
    // written.
    for (const auto& [name, bytes] : dataReplaced)
    {
        std::ofstream out(m_Install / "Data" / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
}

// Lies under the folder that the child receives as XDG_DOCUMENTS_DIR. Only the path is formed
// here; the folder may not exist yet.
fs::path GameFolders::SaveFolder() const
{
    return m_Docs / "Ostrane" / "Tumblix Demo" / "SaveGame";
}

std::string GameFolders::Log() const
{
    return ReadAll(LogFile());
}

// ---------------------------------------------------------------------------------------------

GameRun::GameRun(GameFolders& folders, const std::vector<std::string>& arguments) : m_Folders(folders)
{
    // The process id and the clock give each run its own file, so several runs in the same folders
    // keep their error output apart.
    m_Stderr = folders.Root() / ("stderr" + std::to_string(::getpid()) + "_" +
                                 std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    // Opens the display named by the environment. Without one the pointer stays null, and the
    // methods that use it then do nothing or return an empty result.
    m_pDisplay = XOpenDisplay(nullptr);
    const fs::path program = folders.Stage() / "Tumblix";
    std::vector<std::string> words = {program.string(), "skipintro=1"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const std::string root = folders.Root().string();
    // The parent goes on at once without waiting for the program to start. A failed fork leaves
    // -1, which Running treats as not running.
    m_Pid = ::fork();
    if (m_Pid == 0)
    {
        // Set in the child only, so the test process keeps its own environment.
        setenv("HOME", (root + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", folders.Documents().c_str(), 1);
        // Nothing of an earlier test's run (the GL driver's shader cache, a temporary file) meets
        // this one's: every folder a program may write in by the environment is the test's own.
        setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("TMPDIR", (root + "/tmp").c_str(), 1);
        setenv("OSTRANE_REGISTRY", (root + "/registry.ini").c_str(), 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        // The GL driver's buffers go with driver modules unloaded before a leak check could tell
        // them from the program's; the program's logic is leak-checked by its own tests.
        const char* asan = std::getenv("ASAN_OPTIONS");
        // Options already set are kept and this one is appended: "verbosity=1" becomes
        // "verbosity=1:detect_leaks=0".
        setenv("ASAN_OPTIONS", ((asan != nullptr ? std::string(asan) + ":" : std::string()) + "detect_leaks=0").c_str(),
               1);
        // Error output is kept for Stderr to read, while standard output is dropped.
        const int err = ::open(m_Stderr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int out = ::open("/dev/null", O_WRONLY);
        if (err >= 0)
            ::dup2(err, 2);
        if (out >= 0)
            ::dup2(out, 1);
        ::chdir(folders.Root().c_str());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        // execv needs the closing null and returns only on failure. The child then leaves with
        // status 127 through _exit, without running the exit handlers it copied from the test
        // process.
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
}

GameRun::~GameRun()
{
    // Once the child has been collected its id may belong to another process, so it is killed only
    // while m_bEnded is false. The wait after the kill keeps it from staying a zombie.
    if (!m_bEnded && m_Pid > 0)
    {
        ::kill(m_Pid, SIGKILL);
        ::waitpid(m_Pid, nullptr, 0);
    }
    if (m_pDisplay != nullptr)
        XCloseDisplay(m_pDisplay);
}

// Also collects the child when it has ended. That can succeed only once, so the outcome is stored
// and later calls answer from m_bEnded.
bool GameRun::Running()
{
    if (m_bEnded || m_Pid <= 0)
        return false;
    int status = 0;
    if (::waitpid(m_Pid, &status, WNOHANG) == m_Pid)
    {
        m_bEnded = true;
        // Exit code 3 gives status 3 and signal 0; an end by signal 11 gives status -1 and signal
        // 11.
        m_Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        m_Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        return false;
    }
    return true;
}

std::string GameRun::Ending()
{
    // Must come first, since this call is what fills in the signal and the status.
    if (Running())
        return "still running";
    if (m_Signal != 0)
        return "ended by signal " + std::to_string(m_Signal);
    return "exit status " + std::to_string(m_Status);
}

bool GameRun::WaitUntil(const std::function<bool()>& test)
{
    // A steady clock, so a change of the system time neither shortens nor stretches the wait.
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (test())
            return true;
        // The awaited thing may have happened between the test and the program's end, such as a
        // last log line, so it is tested once more.
        if (!Running())
            return test();
        std::this_thread::sleep_for(kLookAgain);
    }
    return false;
}

// Reads the whole log at each look, so text that was already there before the call counts as well.
bool GameRun::WaitForLog(const std::string& text)
{
    return WaitUntil([&] { return m_Folders.Log().find(text) != std::string::npos; });
}

unsigned long GameRun::FindWindow()
{
    if (m_pDisplay == nullptr)
        return 0;
    // The program's top-level window: a mapped child of the root carrying the program's title.
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(m_pDisplay, DefaultRootWindow(m_pDisplay), &root, &parent, &children, &count) == 0)
        return 0;
    // Asks for the atom without creating it. If no client has made it yet the result is None, and
    // the title alone decides.
    const Atom pidAtom = XInternAtom(m_pDisplay, "_NET_WM_PID", True);
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i)
    {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(m_pDisplay, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
            continue;
        char* name = nullptr;
        const bool titled = XFetchName(m_pDisplay, children[i], &name) != 0 && name != nullptr &&
                            std::string(name).find("Tumblix") != std::string::npos;
        if (name != nullptr)
            XFree(name);
        if (!titled)
            continue;
        // Tells this run's window from another with the same title. A window without a readable
        // process id is still accepted.
        if (pidAtom != None)
        {
            Atom type = None;
            int format = 0;
            unsigned long items = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(m_pDisplay, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                   &after, &data) == Success &&
                data != nullptr)
            {
                // Xlib hands over 32-bit property items as unsigned longs, even where a long has
                // 64 bits, hence the cast.
                const bool other =
                    items == 1 && format == 32 && pid_t(*reinterpret_cast<unsigned long*>(data)) != m_Pid;
                XFree(data);
                if (other)
                    continue;
            }
        }
        found = children[i];
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

// Keeps the window for the later calls; after a failed wait it is 0, which they treat as no
// window.
bool GameRun::WaitForWindow()
{
    return WaitUntil([&] {
        m_Window = FindWindow();
        return m_Window != 0;
    });
}

Frame GameRun::Grab()
{
    Frame frame;
    if (m_pDisplay == nullptr || m_Window == 0)
        return frame;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(m_pDisplay, m_Window, &attributes) == 0)
        return frame;
    frame.width = attributes.width;
    frame.height = attributes.height;
    // Starts black, so any part of the window beyond the screen's edge stays black while the frame
    // keeps the window's full size.
    frame.rgb.assign(std::size_t(frame.width) * frame.height * 3, 0);
    // The window's part on the screen, read from the root window: a window reaching past the
    // screen's edge cannot be read itself.
    const Window root = DefaultRootWindow(m_pDisplay);
    int left = 0;
    int top = 0;
    Window child = 0;
    XTranslateCoordinates(m_pDisplay, m_Window, root, 0, 0, &left, &top, &child);
    const int screenWidth = DisplayWidth(m_pDisplay, DefaultScreen(m_pDisplay));
    const int screenHeight = DisplayHeight(m_pDisplay, DefaultScreen(m_pDisplay));
    // The part of the window on the screen, in screen coordinates. A window 1024 wide at left -10
    // on a screen 1024 wide gives x0 = 0 and x1 = 1014, and screen column 0 then lands in frame
    // column 10.
    const int x0 = std::max(0, left);
    const int y0 = std::max(0, top);
    const int x1 = std::min(screenWidth, left + frame.width);
    const int y1 = std::min(screenHeight, top + frame.height);
    if (x1 <= x0 || y1 <= y0)
        return frame;
    XImage* image = XGetImage(m_pDisplay, root, x0, y0, unsigned(x1 - x0), unsigned(y1 - y0), AllPlanes, ZPixmap);
    if (image == nullptr)
        return frame;
    // The server decides where each channel lies in a pixel, so the shifts come from the image's
    // own masks.
    const int red = PixelShift(image->red_mask);
    const int green = PixelShift(image->green_mask);
    const int blue = PixelShift(image->blue_mask);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
            const unsigned long pixel = XGetPixel(image, x - x0, y - y0);
            std::uint8_t* out = &frame.rgb[(std::size_t(y - top) * frame.width + (x - left)) * 3];
            out[0] = std::uint8_t((pixel & image->red_mask) >> red);
            out[1] = std::uint8_t((pixel & image->green_mask) >> green);
            out[2] = std::uint8_t((pixel & image->blue_mask) >> blue);
        }
    XDestroyImage(image);
    // Reached only when pixels were really read; the early returns leave the last noted frame as
    // it was.
    NoteLastFrame(frame);
    return frame;
}

void GameRun::Click(int x, int y)
{
    if (m_pDisplay == nullptr || m_Window == 0)
        return;
    // A button event carries no position and acts where the pointer is, so the move has to come
    // first.
    MoveTo(x, y);
    XTestFakeButtonEvent(m_pDisplay, 1, True, CurrentTime);
    XTestFakeButtonEvent(m_pDisplay, 1, False, CurrentTime);
    XSync(m_pDisplay, False);
}

void GameRun::CloseWindow()
{
    if (m_pDisplay == nullptr || m_Window == 0)
        return;
    // Sends the message a window manager sends for its close button, so the program can end by its
    // own path and no window manager is needed.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = m_Window;
    event.xclient.message_type = XInternAtom(m_pDisplay, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(m_pDisplay, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_pDisplay, m_Window, False, NoEventMask, &event);
    XSync(m_pDisplay, False);
}

int GameRun::WaitForExit()
{
    WaitUntil([&] { return !Running(); });
    // -1 stands for both a timeout and an end by signal; Ending tells the two apart.
    return m_bEnded ? m_Status : -1;
}

std::string GameRun::Stderr() const
{
    return ReadAll(m_Stderr);
}

void GameRun::MoveTo(int x, int y)
{
    if (m_pDisplay == nullptr || m_Window == 0)
        return;
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    // XTest moves in screen coordinates while callers give window ones. The place is looked up at
    // each move, so a window that has moved is still hit.
    XTranslateCoordinates(m_pDisplay, m_Window, DefaultRootWindow(m_pDisplay), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(m_pDisplay, DefaultScreen(m_pDisplay), rootX, rootY, CurrentTime);
    XSync(m_pDisplay, False);
}

// Press and release are separate so that a test can drag: press, MoveTo, then release. The pointer
// stays where it is.
void GameRun::Button(int button, bool down)
{
    if (m_pDisplay == nullptr || m_Window == 0)
        return;
    XTestFakeButtonEvent(m_pDisplay, static_cast<unsigned int>(button), down ? True : False, CurrentTime);
    XSync(m_pDisplay, False);
}

// Needs no window, since the key goes to whichever one has the focus. No modifier is pressed, so a
// symbol that needs Shift arrives as its key's plain one.
void GameRun::Key(unsigned long keySymbol)
{
    if (m_pDisplay == nullptr)
        return;
    const KeyCode code = XKeysymToKeycode(m_pDisplay, KeySym(keySymbol));
    // No key on the current keyboard map gives this symbol, so nothing is sent.
    if (code == 0)
        return;
    XTestFakeKeyEvent(m_pDisplay, code, True, CurrentTime);
    XTestFakeKeyEvent(m_pDisplay, code, False, CurrentTime);
    XSync(m_pDisplay, False);
}

} // namespace txplay
