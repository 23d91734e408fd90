// The staged Editor driven end to end on a private X server: it opens a level named on the
// command line with the default toolbars, takes its commands as their keys and clicks through
// XTest, saves, and ends when its window is asked to close; the saved file loads in the core.
// One run edits by keys (Select All through the Edit menu, which gives it none, then Delete);
// another plays the level in the editor from the "Test" toolbar, found by the pictures its tab
// brings, seeks back on the time bar while paused, stops, and test-plays it with a stub game.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestPlayInGame.h"
#include "TxBasicDominoSet.h"
#include "TxShapes.h"
#include "TxWorldObjectIterator.h"
#include "document_fixture.h"
#include "tx_play_driver.h"
#include "wait_support.h"

// Last: the X headers' macros would rename the editor's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

extern char** environ;

namespace
{
namespace fs = std::filesystem;

// A rectangle of the screen.
struct Box
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A toolbar button as its picture shows on the screen: its columns and the centre of its colour.
struct Button
{
    int left = 0;
    int right = 0;
    int centreX = 0;
    int centreY = 0;
};

// The colours of the time bar's two progress bars: the current time and the furthest time.
constexpr std::uint8_t kCurrentBarGreen = 0x7F;
constexpr std::uint8_t kFurthestBarRed = 0x93;
constexpr std::uint8_t kFurthestBarGreen = 0xC0;
// A pixel counts as part of a button's picture when its channels are this far apart (the
// toolkit's frames, texts and backgrounds are grey).
constexpr int kColourSpread = 60;
// Columns of one picture may be this far apart (the pause button's two bars).
constexpr int kPictureGap = 8;
// The switcher's tabs lie just above the view; its first tab starts at its left.
constexpr int kTabAboveView = 12;
constexpr int kFirstTabX = 40;
// Play runs until the current time covers this many pixels, then seeks back to this share of it.
constexpr int kSeekableBar = 40;
constexpr int kSeekShare = 8;
constexpr int kBarHalfHeight = 16;
constexpr int kQuietReadings = 10;
// The "Shapes" toolbar's coloured pictures: the box, the smooth box, the sphere, the cylinder and
// the incline (the stairs and the pipe are grey).
constexpr std::size_t kShapesPictures = 5;
// Every kind of object a level holds.
constexpr std::uint32_t kAnyObject = 0xFFFFFFFFu;
// The editor's end under the sanitizers (its leak check included) on a busy machine.
constexpr auto kClosePatience = std::chrono::seconds(90);

bool IsCurrentBar(const std::uint8_t* rgb)
{
    return rgb[0] == 0 && rgb[1] == kCurrentBarGreen && rgb[2] == 0;
}

bool IsFurthestBar(const std::uint8_t* rgb)
{
    return rgb[0] == kFurthestBarRed && rgb[1] == kFurthestBarGreen && rgb[2] == kFurthestBarRed;
}

const std::uint8_t* Pixel(const txplay::Frame& frame, int x, int y)
{
    return &frame.rgb[(static_cast<std::size_t>(y) * frame.width + x) * 3];
}

bool IsColoured(const std::uint8_t* rgb)
{
    return std::max({rgb[0], rgb[1], rgb[2]}) - std::min({rgb[0], rgb[1], rgb[2]}) > kColourSpread;
}

// The coloured pictures of the band above the view that were not there before, left to right.
std::vector<Button> NewPictures(const txplay::Frame& before, const txplay::Frame& after, int bandBottom)
{
    std::vector<Button> found;
    long sumY = 0;
    long count = 0;
    int last = -kPictureGap - 1;
    for (int x = 0; x < after.width; ++x)
        for (int y = 0; y < bandBottom; ++y)
        {
            const std::uint8_t* now = Pixel(after, x, y);
            if (!IsColoured(now) || std::equal(now, now + 3, Pixel(before, x, y)))
                continue;
            if (x - last > kPictureGap)
            {
                found.push_back({x, x, 0, 0});
                sumY = 0;
                count = 0;
            }
            Button& button = found.back();
            button.right = x;
            button.centreX = (button.left + button.right) / 2;
            sumY += y;
            ++count;
            button.centreY = static_cast<int>(sumY / count);
            last = x;
        }
    return found;
}

// The columns a colour covers in a band of rows: first and last, or {-1, -1} when none.
std::pair<int, int> Extent(const txplay::Frame& frame, int top, int bottom, bool (*test)(const std::uint8_t*))
{
    std::pair<int, int> extent{-1, -1};
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < frame.width; ++x)
            if (test(Pixel(frame, x, y)))
            {
                extent.first = extent.first < 0 ? x : std::min(extent.first, x);
                extent.second = std::max(extent.second, x);
            }
    return extent;
}

// The pixels of a box of the frame.
std::vector<std::uint8_t> Crop(const txplay::Frame& frame, const Box& box)
{
    std::vector<std::uint8_t> pixels;
    for (int y = box.y; y < box.y + box.height; ++y)
    {
        const std::uint8_t* row = Pixel(frame, box.x, y);
        pixels.insert(pixels.end(), row, row + static_cast<std::size_t>(box.width) * 3);
    }
    return pixels;
}

int PixelShift(unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0)
    {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

class ProgramRun : public editortest::DocumentTest
{
protected:
    void TearDown() override
    {
        if (m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_display != nullptr)
        {
            XCloseDisplay(m_display);
            XSetErrorHandler(m_previousErrorHandler);
        }
        unsetenv(editor::kScriptedUiVariable);
        DocumentTest::TearDown();
    }

    void Start(const std::string& level)
    {
        fs::create_directories(m_install / "Data" / "PlugIns");
        fs::create_symlink(STOCKBARS_MODULE, m_install / "Data" / "PlugIns" / "stockbars.so");
        // Not a first run: the first-run dialog stays away.
        editor::WriteEditorDWord("EditorUseCount", 1);
        std::ofstream(m_answers) << "message ok\n";
        setenv(editor::kScriptedUiVariable, m_answers.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(EDITOR_PROGRAM), const_cast<char*>(level.c_str()), nullptr};
        ASSERT_EQ(0, posix_spawn(&m_pid, EDITOR_PROGRAM, nullptr, nullptr, argv.data(), environ));
        m_display = XOpenDisplay(nullptr);
        ASSERT_NE(nullptr, m_display);
        // A key for a dialog that closed meanwhile names a window that is gone: not a failure.
        m_previousErrorHandler = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }

    // The editor's main window: mapped and titled exactly as the editor.
    Window FindEditorWindow() { return FindShownWindow(editor::kEditorTitle); }

    void Key(Window window, KeySym key, KeySym modifier = NoSymbol)
    {
        XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
        const KeyCode code = XKeysymToKeycode(m_display, key);
        const KeyCode mod = modifier != NoSymbol ? XKeysymToKeycode(m_display, modifier) : 0;
        if (mod != 0)
            XTestFakeKeyEvent(m_display, mod, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        if (mod != 0)
            XTestFakeKeyEvent(m_display, mod, False, CurrentTime);
        XSync(m_display, False);
    }

    // The menus the toolkit has popped up: its override-redirect windows shown.
    int ShownPopUps()
    {
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        int shown = 0;
        if (XQueryTree(m_display, DefaultRootWindow(m_display), &rootReturn, &parent, &children, &count) == 0)
            return 0;
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(m_display, children[i], &attributes) != 0 && attributes.override_redirect &&
                attributes.map_state == IsViewable)
                ++shown;
        }
        if (children != nullptr)
            XFree(children);
        return shown;
    }

    // Opens the Edit menu by its mnemonic and waits until it shows; false when it never does.
    bool OpenEditMenu(Window window)
    {
        m_popUpsBefore = ShownPopUps();
        Key(window, XK_e, XK_Alt_L);
        return Eventually([&] { return ShownPopUps() > m_popUpsBefore; });
    }

    void Close(Window window)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, window, False, NoEventMask, &event);
        XSync(m_display, False);
    }

    std::string Log() const { return editortest::ReadText(UserFile().parent_path() / "editor.log"); }

    // The whole screen (the editor's window fills it), read after the program's swaps.
    txplay::Frame Grab()
    {
        txplay::Frame frame;
        frame.width = DisplayWidth(m_display, DefaultScreen(m_display));
        frame.height = DisplayHeight(m_display, DefaultScreen(m_display));
        frame.rgb.assign(static_cast<std::size_t>(frame.width) * frame.height * 3, 0);
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), 0, 0, static_cast<unsigned>(frame.width),
                                  static_cast<unsigned>(frame.height), AllPlanes, ZPixmap);
        if (image == nullptr)
            return frame;
        const int red = PixelShift(image->red_mask);
        const int green = PixelShift(image->green_mask);
        const int blue = PixelShift(image->blue_mask);
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
            {
                const unsigned long pixel = XGetPixel(image, x, y);
                std::uint8_t* out = &frame.rgb[(static_cast<std::size_t>(y) * frame.width + x) * 3];
                out[0] = static_cast<std::uint8_t>((pixel & image->red_mask) >> red);
                out[1] = static_cast<std::uint8_t>((pixel & image->green_mask) >> green);
                out[2] = static_cast<std::uint8_t>((pixel & image->blue_mask) >> blue);
            }
        XDestroyImage(image);
        return frame;
    }

    // The largest window of its own inside the editor's, in screen pixels: the 3D view (a GL
    // canvas) once it is mapped, over half the screen wide.
    Box FindView(Window window)
    {
        Box best;
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(m_display, window, &rootReturn, &parent, &children, &count) == 0)
            return best;
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes{};
            Window child = 0;
            Box box;
            if (XGetWindowAttributes(m_display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
                continue;
            XTranslateCoordinates(m_display, children[i], DefaultRootWindow(m_display), 0, 0, &box.x, &box.y, &child);
            box.width = attributes.width;
            box.height = attributes.height;
            if (box.width * box.height > best.width * best.height)
                best = box;
        }
        if (children != nullptr)
            XFree(children);
        return best;
    }

    // The viewable top-level window of that title, or 0.
    Window FindShownWindow(const std::string& title)
    {
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (XQueryTree(m_display, DefaultRootWindow(m_display), &rootReturn, &parent, &children, &count) == 0)
            return 0;
        for (unsigned int i = 0; i < count && found == 0; ++i)
        {
            char* name = nullptr;
            XWindowAttributes attributes{};
            if (XFetchName(m_display, children[i], &name) != 0 && name != nullptr)
            {
                if (title == name && XGetWindowAttributes(m_display, children[i], &attributes) != 0 &&
                    attributes.map_state == IsViewable)
                    found = children[i];
                XFree(name);
            }
        }
        if (children != nullptr)
            XFree(children);
        return found;
    }

    // The screen once the editor has stopped drawing: the same in kQuietReadings readings in a
    // row; false when it never is within the patience.
    bool Settle(txplay::Frame& frame)
    {
        int same = 0;
        return Eventually([&] {
            txplay::Frame now = Grab();
            same = now.rgb == frame.rgb ? same + 1 : 0;
            frame = std::move(now);
            return same >= kQuietReadings;
        });
    }

    void MoveTo(int x, int y)
    {
        XTestFakeMotionEvent(m_display, DefaultScreen(m_display), x, y, CurrentTime);
        XSync(m_display, False);
    }

    // Clicks the left button at the screen point, then takes the pointer to the status bar's
    // corner, where no tooltip or picture it leaves behind covers what the test reads.
    void Click(int x, int y)
    {
        MoveTo(x, y);
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XSync(m_display, False);
        MoveTo(DisplayWidth(m_display, DefaultScreen(m_display)) - 1,
               DisplayHeight(m_display, DefaultScreen(m_display)) - 1);
    }

    void Click(const Button& button) { Click(button.centreX, button.centreY); }

    // Presses, moves or releases the left button at the screen point, then waits for a quiet
    // screen so the view has taken the event before the next one.
    void Press(int x, int y, bool down)
    {
        MoveTo(x, y);
        XTestFakeButtonEvent(m_display, 1, down ? True : False, CurrentTime);
        XSync(m_display, False);
        txplay::Frame quiet;
        Settle(quiet);
    }

    void Drag(int x, int y)
    {
        MoveTo(x, y);
        txplay::Frame quiet;
        Settle(quiet);
    }

    // Ctrl+S until the file is written again (keys given before the window takes them are lost);
    // the next press waits for a quiet screen, so presses never pile up in a slow editor.
    bool SaveByKeys(Window window, const fs::path& file, fs::file_time_type before)
    {
        return Eventually([&] {
            txplay::Frame quiet;
            Key(window, XK_s, XK_Control_L);
            Settle(quiet);
            return fs::last_write_time(file) != before;
        });
    }

    // The editor's window, its view (found once it spans most of the screen and has drawn the
    // level: pixels that differ from one another) and the settled screen after that.
    ::testing::AssertionResult WaitForDrawnView(Window& window, Box& view, txplay::Frame& start)
    {
        if (!Eventually([&] { return (window = FindEditorWindow()) != 0; }))
            return ::testing::AssertionFailure() << "no editor window\n" << Log();
        if (!Eventually([&] { return (view = FindView(window)).width * 2 > DisplayWidth(m_display, 0); }))
            return ::testing::AssertionFailure() << "no view\n" << Log();
        if (!Eventually([&] {
                const std::vector<std::uint8_t> pixels = Crop(Grab(), view);
                return std::any_of(pixels.begin(), pixels.end(),
                                   [&](std::uint8_t value) { return value != pixels[0]; });
            }))
            return ::testing::AssertionFailure() << "the view never drew\n" << Log();
        if (!Settle(start))
            return ::testing::AssertionFailure() << "the screen never settled\n" << Log();
        return ::testing::AssertionSuccess();
    }

    // The toolbar switcher's tab reached by a click on its first tab (which gives the tabs the
    // keys) and the key: the pictures new against the start screen in the band above the view.
    // Input given before the window takes it is lost, so both go again until at least the
    // pictures expected show.
    std::vector<Button> OpenToolbar(Window window, const Box& view, KeySym key, std::size_t atLeast,
                                    const txplay::Frame& start, txplay::Frame& bar)
    {
        std::vector<Button> buttons;
        Eventually([&] {
            Click(view.x + kFirstTabX, view.y - kTabAboveView);
            Key(window, key);
            buttons = Settle(bar) ? NewPictures(start, bar, view.y - kTabAboveView) : std::vector<Button>{};
            return buttons.size() >= atLeast;
        });
        return buttons;
    }

    // Closes the window through the window manager's message: the editor ends with status 0
    // within the patience and showed no message box.
    void CloseAndExpectACleanExit(Window window)
    {
        Close(window);
        int status = -1;
        ASSERT_TRUE(Eventually([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, kClosePatience)) << Log();
        m_pid = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(std::string::npos, Log().find("MessageBox")) << Log();
    }

    txplay::PrivateXServer m_server;
    Display* m_display = nullptr;
    pid_t m_pid = -1;
    int m_popUpsBefore = 0;
    XErrorHandler m_previousErrorHandler = nullptr;
    const fs::path m_answers = m_root / "answers.txt";
};
} // namespace

TEST_F(ProgramRun, ALevelOpenedOnTheCommandLineIsSavedByItsKeysAndTheWindowClosesCleanly)
{
    ASSERT_TRUE(m_server.Running()) << m_server.Failure();
    NewLevelWithDominoes(3);
    const fs::path level = m_root / "three.txl";
    ASSERT_TRUE(doc->OnSaveDocument(level.string()));
    const auto before = fs::last_write_time(level);

    Start(level.string());
    Window window = 0;
    ASSERT_TRUE(Eventually([&] { return (window = FindEditorWindow()) != 0; })) << Log();
    ASSERT_TRUE(Eventually([&] { return Log().find("Loaded plug-in file") != std::string::npos; })) << Log();

    // Undo and redo have nothing to do on a freshly opened level.
    Key(window, XK_z, XK_Control_L);
    Key(window, XK_y, XK_Control_L);
    // Select All has no key of its own: the Edit menu's last item is "Select Specific Objects",
    // three above it "Select All". Then Del deletes the selection.
    ASSERT_TRUE(OpenEditMenu(window)) << Log();
    Key(window, XK_End);
    Key(window, XK_Up);
    Key(window, XK_Up);
    Key(window, XK_Up);
    Key(window, XK_Return);
    ASSERT_TRUE(Eventually([&] { return ShownPopUps() == m_popUpsBefore; })) << "the menu closes";
    Key(window, XK_Delete);
    // The save writes the emptied level.
    EXPECT_TRUE(SaveByKeys(window, level, before)) << Log();

    CloseAndExpectACleanExit(window);
    ASSERT_FALSE(HasFatalFailure());

    editor::CEditorDoc reopened(&host);
    ASSERT_TRUE(reopened.OnOpenDocument(level.string()));
    ASSERT_NE(nullptr, reopened.GetLevel());
    EXPECT_EQ(0u, reopened.GetLevel()->GetAllDominoCount());
}

TEST_F(ProgramRun, TheLevelPlaysFromTheTestToolbarSeeksBackWhilePausedStopsAsItWasAndTestPlaysInTheGame)
{
    ASSERT_TRUE(m_server.Running()) << m_server.Failure();
    NewLevelWithDominoes(3);
    const float atOrigin[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ASSERT_NE(nullptr, TumbleMgr_AddCheckpoint(atOrigin));
    const fs::path level = m_root / "play.txl";
    ASSERT_TRUE(doc->OnSaveDocument(level.string()));
    const auto saved = fs::last_write_time(level);
    // The game of the installation: a stub that notes its arguments and ends.
    const fs::path record = m_root / "game-arguments.txt";
    const fs::path game = m_install / editor::kGameProgramName;
    std::ofstream(game) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << record.string() << ".part\"\n"
                        << "mv \"" << record.string() << ".part\" \"" << record.string() << "\"\n";
    ASSERT_EQ(0, chmod(game.c_str(), 0755));

    Start(level.string());
    Window window = 0;
    Box view;
    txplay::Frame start;
    ASSERT_TRUE(WaitForDrawnView(window, view, start));

    // The switcher's last tab is "Test" (End goes last): the Test toolbar's pictures appear: stop,
    // play, pause and test play in the game.
    txplay::Frame testBar;
    const std::vector<Button> buttons = OpenToolbar(window, view, XK_End, 4, start, testBar);
    ASSERT_GE(buttons.size(), 4u) << "new pictures";
    const Button stop = buttons[0];
    const Button play = buttons[1];
    const Button pause = buttons[buttons.size() - 2];
    const Button inGame = buttons.back();
    // The time bar lies in the buttons' row.
    const int barTop = std::max(0, stop.centreY - kBarHalfHeight);
    const int barBottom = stop.centreY + kBarHalfHeight;
    const std::vector<std::uint8_t> idleView = Crop(testBar, view);
    ASSERT_EQ((std::pair<int, int>{-1, -1}), Extent(testBar, barTop, barBottom, IsCurrentBar)) << "no time yet";

    // Play: the current time grows on the time bar, step after step.
    Click(play);
    std::pair<int, int> current;
    ASSERT_TRUE(Eventually([&] { return (current = Extent(Grab(), barTop, barBottom, IsCurrentBar)).second >= 0; }))
        << Log();
    ASSERT_GT(current.first, play.right);
    ASSERT_LT(current.first, pause.left);
    const int firstSeen = current.second;
    ASSERT_TRUE(Eventually([&] {
        current = Extent(Grab(), barTop, barBottom, IsCurrentBar);
        return current.second > firstSeen && current.second - current.first >= kSeekableBar;
    }));
    EXPECT_NE(idleView, Crop(Grab(), view)) << "the view shows the play";

    // Pause, then a press an eighth into the bar seeks back: the current time moves there and
    // the furthest time stays well beyond it (even when the bar's scale halved since the grab).
    // The bar takes a press only where a move has shown it the time; the toolkit passes on a
    // move once the screen is quiet, so the moves and the press go again until the seek shows.
    Click(pause);
    const int seekX = current.first + (current.second - current.first) / kSeekShare;
    const int barY = stop.centreY;
    std::pair<int, int> seeked;
    std::pair<int, int> furthest;
    ASSERT_TRUE(Eventually([&] {
        txplay::Frame now;
        MoveTo(seekX + 1, barY);
        Settle(now);
        MoveTo(seekX, barY);
        Settle(now);
        Click(seekX, barY);
        Settle(now);
        seeked = Extent(now, barTop, barBottom, IsCurrentBar);
        furthest = Extent(now, barTop, barBottom, IsFurthestBar);
        return seeked.second >= 0 && furthest.second >= 0 &&
               seeked.second - seeked.first < (furthest.second - seeked.first) / 2;
    })) << "current "
        << seeked.first << ".." << seeked.second << ", furthest to " << furthest.second;

    // Stop: the view shows the level as before the play, and the time bar is empty again.
    Click(stop);
    ASSERT_TRUE(Eventually([&] {
        const txplay::Frame now = Grab();
        return Crop(now, view) == idleView && Extent(now, barTop, barBottom, IsCurrentBar).second < 0 &&
               Extent(now, barTop, barBottom, IsFurthestBar).second < 0;
    })) << Log();

    // Test play in the game: the settings dialog's default button "Begin Testing" by Return
    // (again while the dialog stays: keys given before it takes them are lost), the game's
    // arguments, and its file gone once the game ended.
    Click(inGame);
    ASSERT_TRUE(Eventually([&] { return FindShownWindow(editor::kTestSettingsCaption) != 0; })) << Log();
    ASSERT_TRUE(Eventually([&] {
        const Window settings = FindShownWindow(editor::kTestSettingsCaption);
        txplay::Frame quiet;
        if (settings != 0 && Settle(quiet))
            Key(settings, XK_Return);
        return settings == 0;
    })) << Log();
    ASSERT_TRUE(Eventually([&] { return fs::exists(record); })) << Log();
    const std::string arguments = editortest::ReadText(record);
    const std::string setPrefix = "startupmode=test\nstartupset=";
    ASSERT_EQ(setPrefix, arguments.substr(0, setPrefix.size())) << arguments;
    const std::string setPath =
        arguments.substr(setPrefix.size(), arguments.find('\n', setPrefix.size()) - setPrefix.size());
    EXPECT_EQ(editor::kTestSetFileName, fs::path(setPath).filename().string());
    EXPECT_EQ("playmusic=0\n", arguments.substr(setPrefix.size() + setPath.size() + 1)) << arguments;
    EXPECT_TRUE(Eventually([&] { return !fs::exists(setPath); })) << "the game ended: its file is gone";

    // Saved and closed; the core loads the saved level as it was.
    EXPECT_TRUE(SaveByKeys(window, level, saved)) << Log();
    CloseAndExpectACleanExit(window);
    ASSERT_FALSE(HasFatalFailure());

    editor::CEditorDoc reopened(&host);
    ASSERT_TRUE(reopened.OnOpenDocument(level.string()));
    ASSERT_NE(nullptr, reopened.GetLevel());
    CTxWorldObjectIterator iterator;
    int index = 0;
    for (CTxWorldObject* domino = reopened.GetLevel()->GetFirstObject(1, iterator); domino != nullptr;
         domino = reopened.GetLevel()->GetNextObject(iterator), ++index)
    {
        EXPECT_NEAR(3.0f * static_cast<float>(index), domino->GetCenter().x, 1e-4f) << "domino " << index;
    }
    EXPECT_EQ(3, index);
}

namespace
{
std::vector<CTxWorldObject*> ObjectsOf(CTxBasicDominoSet& level)
{
    std::vector<CTxWorldObject*> objects;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = level.GetFirstObject(kAnyObject, iterator); object != nullptr;
         object = level.GetNextObject(iterator))
        objects.push_back(object);
    return objects;
}
} // namespace

TEST_F(ProgramRun, TheBoxToolOfTheShapesToolbarDraggedOutInTheViewAddsABoxOnTheGround)
{
    ASSERT_TRUE(m_server.Running()) << m_server.Failure();
    NewLevelWithDominoes(0);
    const fs::path level = m_root / "shapes.txl";
    ASSERT_TRUE(doc->OnSaveDocument(level.string()));
    const auto saved = fs::last_write_time(level);
    std::vector<CTxWorldObject*> before;
    {
        editor::CEditorDoc opened(&host);
        ASSERT_TRUE(opened.OnOpenDocument(level.string()));
        ASSERT_NE(nullptr, opened.GetLevel());
        before = ObjectsOf(*opened.GetLevel());
    }

    Start(level.string());
    Window window = 0;
    Box view;
    txplay::Frame start;
    ASSERT_TRUE(WaitForDrawnView(window, view, start));
    ASSERT_TRUE(Eventually([&] { return Log().find("Loaded plug-in file") != std::string::npos; })) << Log();

    // The switcher opens on the "Dominoes" toolbar; the next tab (Right) is "Shapes".
    txplay::Frame shapesBar;
    const std::vector<Button> shapes = OpenToolbar(window, view, XK_Right, kShapesPictures, start, shapesBar);
    ASSERT_GE(shapes.size(), kShapesPictures) << "new pictures";
    // The box tool is the bar's first picture.
    Click(shapes.front());
    txplay::Frame quiet;
    ASSERT_TRUE(Settle(quiet)) << Log();

    // Press on the ground below the view's centre, drag the base out, release, raise the height
    // and click: the way a designer draws a box.
    int x = view.x + view.width / 2;
    int y = view.y + view.height * 2 / 3;
    constexpr int kSteps = 6;
    constexpr int kBaseStepX = 12;
    constexpr int kBaseStepY = 6;
    constexpr int kRaiseStep = 10;
    Drag(x, y);
    Press(x, y, true);
    for (int step = 0; step < kSteps; ++step)
        Drag(x += kBaseStepX, y += kBaseStepY);
    Press(x, y, false);
    for (int step = 0; step < kSteps; ++step)
        Drag(x, y -= kRaiseStep);
    Press(x, y, true);
    Press(x, y, false);

    EXPECT_TRUE(SaveByKeys(window, level, saved)) << Log();
    CloseAndExpectACleanExit(window);
    ASSERT_FALSE(HasFatalFailure());

    // One more object, a box with sides and a height, standing on the ground (or hanging below
    // it when the height went down) where the base was drawn.
    editor::CEditorDoc reopened(&host);
    ASSERT_TRUE(reopened.OnOpenDocument(level.string()));
    ASSERT_NE(nullptr, reopened.GetLevel());
    const std::vector<CTxWorldObject*> after = ObjectsOf(*reopened.GetLevel());
    ASSERT_EQ(before.size() + 1, after.size());
    CTxBox* box = nullptr;
    for (CTxWorldObject* object : after)
        if (auto* found = dynamic_cast<CTxBox*>(object); found != nullptr)
            box = found;
    ASSERT_NE(nullptr, box) << "the new object is a box";
    EXPECT_EQ(nullptr, dynamic_cast<CTxChamferBox*>(box)) << "a plain box, not the smooth one";
    EXPECT_GT(box->GetWidth(), 0.0f);
    EXPECT_GT(box->GetLength(), 0.0f);
    EXPECT_GT(box->GetHeight(), 0.0f);
    EXPECT_NEAR(box->GetHeight() / 2.0f, std::fabs(box->GetCenter().y), 0.01f + box->GetHeight() * 0.05f);
}
