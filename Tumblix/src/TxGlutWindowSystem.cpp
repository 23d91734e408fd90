#include "TxGlutWindowSystem.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "TxCallbacks.h"

static_assert(kTxGlutLeftButton == GLUT_LEFT_BUTTON && kTxGlutMiddleButton == GLUT_MIDDLE_BUTTON &&
                  kTxGlutRightButton == GLUT_RIGHT_BUTTON && kTxGlutDown == GLUT_DOWN && kTxGlutUp == GLUT_UP,
              "the callbacks take freeglut's button numbers");
static_assert((GLUT_ACTIVE_SHIFT | GLUT_ACTIVE_CTRL | GLUT_ACTIVE_ALT) == kTxModifierMask,
              "freeglut's modifier bits are the engine's");

namespace
{
// The modifiers of the last keyboard, special-key or mouse event.
int g_nModifiers = 0;

// A screen of depth 24 stores 32 bits per pixel; modes of either count name it.
constexpr int kTrueColourDepth = 24;
constexpr int kTrueColourBits = 32;
// Room a window manager's decorations take round a window's client area: the title bar above and
// the frame's sides (generous for common themes; the exact extents are only known once mapped).
constexpr int kWindowTitleRoom = 40;
constexpr int kWindowFrameRoom = 16;

void ReadModifiers()
{
    g_nModifiers = glutGetModifiers() & kTxModifierMask;
}

void Keyboard(unsigned char key, int x, int y)
{
    ReadModifiers();
    OnGlutKeyboard(key, x, y);
}
void KeyboardUp(unsigned char key, int x, int y)
{
    ReadModifiers();
    OnGlutKeyboardUp(key, x, y);
}
void Special(int key, int x, int y)
{
    ReadModifiers();
    OnGlutSpecial(key, x, y);
}
void SpecialUp(int key, int x, int y)
{
    ReadModifiers();
    OnGlutSpecialUp(key, x, y);
}
void Mouse(int button, int state, int x, int y)
{
    ReadModifiers();
    OnGlutMouse(button, state, x, y);
}

// The mode without its anti-aliasing option.
std::string ModePart(const char* mode)
{
    std::string text = mode != nullptr ? mode : "";
    const size_t end = text.find_first_of(" \t");
    return end == std::string::npos ? text : text.substr(0, end);
}

// The level of the "fsaa%dx" option, 0 when there is none.
int AntiAliasingLevel(const char* mode)
{
    const char* option = mode != nullptr ? std::strstr(mode, "fsaa") : nullptr;
    int level = 0;
    if (option == nullptr || std::sscanf(option, "fsaa%dx", &level) != 1 || level < 0)
        return 0;
    return level;
}

void SetSampleCount(const char* mode)
{
    const int level = AntiAliasingLevel(mode);
    if (level > 0)
        glutSetOption(GLUT_MULTISAMPLE, level);
}
} // namespace

void CTxGlutWindowSystem::Init(int* argc, char** argv)
{
    // freeglut takes out the arguments it knows: it works on a copy so the program's stay whole
    // for the next cycle.
    static char programName[] = "Tumblix";
    std::vector<char*> arguments;
    if (argc == nullptr || *argc < 1 || argv == nullptr)
        arguments.push_back(programName);
    else
        arguments.assign(argv, argv + *argc);
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    glutInit(&count, arguments.data());
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | GLUT_STENCIL | GLUT_MULTISAMPLE);
    m_bScreenRead = false;
}

void CTxGlutWindowSystem::ReadScreen()
{
    if (m_bScreenRead)
        return;
    m_bScreenRead = true;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    const int screen = DefaultScreen(display);
    m_nScreenWidth = DisplayWidth(display, screen);
    m_nScreenHeight = DisplayHeight(display, screen);
    m_nScreenDepth = DefaultDepth(display, screen);
    XCloseDisplay(display);
}

bool CTxGlutWindowSystem::IsScreenMode(const char* mode)
{
    int width = 0, height = 0, bits = 0, rate = 0;
    if (std::sscanf(ModePart(mode).c_str(), "%dx%d:%d@%d", &width, &height, &bits, &rate) != 4)
        return false;
    ReadScreen();
    const bool sameDepth = bits == m_nScreenDepth || (m_nScreenDepth == kTrueColourDepth && bits == kTrueColourBits);
    return width == m_nScreenWidth && height == m_nScreenHeight && sameDepth;
}

bool CTxGlutWindowSystem::IsModePossible(const char* mode, bool /*fullScreen*/)
{
    const std::string modePart = ModePart(mode);
    int width = 0, height = 0, bits = 0, rate = 0;
    const bool fourNumbers = std::sscanf(modePart.c_str(), "%dx%d:%d@%d", &width, &height, &bits, &rate) == 4;
    // The stored "0x0:0@0" names no mode; freeglut would only complain about it.
    if (fourNumbers && (width <= 0 || height <= 0))
        return false;
    glutGameModeString(modePart.c_str());
    return glutGameModeGet(GLUT_GAME_MODE_POSSIBLE) || IsScreenMode(mode);
}

bool CTxGlutWindowSystem::EnterGameMode(const char* mode, const char* title)
{
    glutGameModeString(ModePart(mode).c_str());
    SetSampleCount(mode);
    if (glutGameModeGet(GLUT_GAME_MODE_POSSIBLE))
        return glutEnterGameMode() != 0;
    if (!IsScreenMode(mode))
        return false;
    // The screen already shows this mode: a window covering it needs no mode switch.
    glutInitWindowSize(m_nScreenWidth, m_nScreenHeight);
    glutCreateWindow(title);
    glutFullScreen();
    return true;
}

void CTxGlutWindowSystem::CreateGameWindow(int width, int height, const char* title, const char* mode)
{
    SetSampleCount(mode);
    glutInitWindowSize(width, height);
    glutCreateWindow(title);
}

bool CTxGlutWindowSystem::GetWindowRoom(int& width, int& height)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    const int screen = DefaultScreen(display);
    width = DisplayWidth(display, screen);
    height = DisplayHeight(display, screen);
    // _NET_WORKAREA: x, y, width, height per desktop; the first desktop's is taken.
    const Atom workArea = XInternAtom(display, "_NET_WORKAREA", True);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (workArea != None &&
        XGetWindowProperty(display, RootWindow(display, screen), workArea, 0, 4, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && type == XA_CARDINAL && format == 32 && count >= 4)
    {
        const auto* area = reinterpret_cast<const long*>(data);
        width = std::min(width, int(area[2])) - kWindowFrameRoom;
        height = std::min(height, int(area[3])) - kWindowTitleRoom;
    }
    if (data != nullptr)
        XFree(data);
    XCloseDisplay(display);
    return width > 0 && height > 0;
}

void CTxGlutWindowSystem::RegisterCallbacks()
{
    glutDisplayFunc(OnGlutDisplay);
    glutIdleFunc(OnGlutIdle);
    glutReshapeFunc(OnGlutReshape);
    glutKeyboardFunc(Keyboard);
    glutKeyboardUpFunc(KeyboardUp);
    glutSpecialFunc(Special);
    glutSpecialUpFunc(SpecialUp);
    glutMouseFunc(Mouse);
    glutMotionFunc(OnGlutMotion);
    glutPassiveMotionFunc(OnGlutMotion);
    glutMouseWheelFunc(OnGlutMouseWheel);
}

void CTxGlutWindowSystem::HideCursor()
{
    // Not glutSetCursor(GLUT_CURSOR_NONE): freeglut keeps that cursor from its first display
    // connection, and handing it to the window of a later cycle is an X error that ends the
    // process. The window gets an empty cursor made on its own connection instead.
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable window = glXGetCurrentDrawable();
    if (display == nullptr || window == None)
        return;
    static const char emptyBits[1] = {0};
    const Pixmap pixmap = XCreateBitmapFromData(display, window, emptyBits, 1, 1);
    if (pixmap == None)
        return;
    XColor black = {};
    const Cursor cursor = XCreatePixmapCursor(display, pixmap, pixmap, &black, &black, 0, 0);
    XFreePixmap(display, pixmap);
    if (cursor == None)
        return;
    XDefineCursor(display, window, cursor);
    // The window keeps the cursor as long as it needs it.
    XFreeCursor(display, cursor);
}

void CTxGlutWindowSystem::ContinueOnWindowClose()
{
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
}

void CTxGlutWindowSystem::RunMainLoop()
{
    // When the loop ends freeglut closes its windows and shuts down, so the next cycle's
    // glutInit starts it again.
    glutMainLoop();
}

void CTxGlutWindowSystem::LeaveMainLoop()
{
    glutLeaveMainLoop();
}

void CTxGlutWindowSystem::PostRedisplay()
{
    glutPostRedisplay();
}

void CTxGlutWindowSystem::SwapBuffers()
{
    glutSwapBuffers();
}

int CTxGlutWindowSystem::GetModifiers()
{
    return g_nModifiers;
}

int CTxGlutWindowSystem::GetWindowWidth()
{
    return glutGet(GLUT_WINDOW_WIDTH);
}

int CTxGlutWindowSystem::GetWindowHeight()
{
    return glutGet(GLUT_WINDOW_HEIGHT);
}

void CTxGlutWindowSystem::WarpPointer(int x, int y)
{
    glutWarpPointer(x, y);
}

bool CTxGlutWindowSystem::ConfineCursorToScreen()
{
    // freeglut's game mode grabs the pointer into its full-screen window, which covers the screen;
    // a window covering the screen without a game mode leaves the pointer free.
    return glutGameModeGet(GLUT_GAME_MODE_ACTIVE) != 0;
}

void CTxGlutWindowSystem::ReleaseCursor()
{
    // The grab ends with the game mode.
}
