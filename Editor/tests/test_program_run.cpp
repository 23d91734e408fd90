// The staged Editor driven end to end on a private X server: it opens a level named on the
// command line with the default toolbars, takes its commands as their keys through XTest (Select
// All through the Edit menu, which gives it none), deletes every object, saves, and ends when its
// window is asked to close; the saved file loads in the core without its dominoes.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>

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
            XCloseDisplay(m_display);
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
    }

    // The editor's main window: mapped and titled exactly as the editor.
    Window FindEditorWindow()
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
                if (std::string(name) == editor::kEditorTitle &&
                    XGetWindowAttributes(m_display, children[i], &attributes) != 0 &&
                    attributes.map_state == IsViewable)
                    found = children[i];
                XFree(name);
            }
        }
        if (children != nullptr)
            XFree(children);
        return found;
    }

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

    txplay::PrivateXServer m_server;
    Display* m_display = nullptr;
    pid_t m_pid = -1;
    int m_popUpsBefore = 0;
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
    EXPECT_TRUE(Eventually([&] {
        Key(window, XK_s, XK_Control_L);
        return fs::last_write_time(level) != before;
    })) << Log();

    Close(window);
    int status = -1;
    ASSERT_TRUE(Eventually([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; })) << Log();
    m_pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(std::string::npos, Log().find("MessageBox")) << Log();

    editor::CEditorDoc reopened(&host);
    ASSERT_TRUE(reopened.OnOpenDocument(level.string()));
    ASSERT_NE(nullptr, reopened.GetLevel());
    EXPECT_EQ(0u, reopened.GetLevel()->GetAllDominoCount());
}
