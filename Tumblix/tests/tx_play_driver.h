// A small driver for the real game program under the X server: it starts the program with
// private settings, documents and installation folders, finds its window, reads the window's
// pixels back (XGetImage after the program's swap) and clicks through the XTest extension.
// Every wait is on something the program shows (its window, its log, a file, its pixels, its end)
// with a generous bound.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "private_x_server.h"

typedef struct _XDisplay Display;

namespace txplay
{

// How long a single wait may take: long enough for a sanitizer build on a busy machine.
constexpr std::chrono::seconds kWait{180};

// The pixels of the window, 8-bit red, green, blue.
struct Frame
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    // The pixels of a box of the frame (clipped to it) whose red, green and blue pass the test.
    long Count(int x0, int y0, int x1, int y1, const std::function<bool(const std::uint8_t* rgb)>& test) const;
    // Their share (0 to 1) of the box's pixels.
    double Share(int x0, int y0, int x1, int y1, const std::function<bool(const std::uint8_t* rgb)>& test) const;
    // The share (0 to 1) of pixels brighter than black in a box of the frame.
    double LitShare(int x0, int y0, int x1, int y1) const;
    double LitShare() const { return LitShare(0, 0, width, height); }
    // Writes the frame as a binary PPM picture (for looking at a failure).
    bool WritePpm(const std::filesystem::path& path) const;
    // Writes the frame as an 8-bit RGB PNG picture.
    bool WritePng(const std::filesystem::path& path) const;
};

// The test's own X server (Ostrane/tests/private_x_server.h), 1024 x 768 x 24 unless told.
using ::PrivateXServer;

// The folders of one player on one machine, made fresh for each test under a folder of its own
// (home, settings, documents, caches, data, temporary files and the registry store: the program's
// environment names only these); kept across program runs, removed at the end.
class GameFolders
{
public:
    // stage: the build's stage folder (the program, its modules and its Data folder).
    explicit GameFolders(const std::filesystem::path& stage);
    ~GameFolders();
    GameFolders(const GameFolders&) = delete;
    GameFolders& operator=(const GameFolders&) = delete;

    // Builds the installation folder from the stage's: links to every entry, with the Data
    // files named left out and the files given replaced by the bytes given.
    void MakeInstall(const std::set<std::string>& dataLeftOut = {},
                     const std::map<std::string, std::vector<std::uint8_t>>& dataReplaced = {});

    const std::filesystem::path& Root() const { return m_Root; }
    const std::filesystem::path& Install() const { return m_Install; }
    const std::filesystem::path& Stage() const { return m_Stage; }
    // The folder the game saves into (under the documents folder), once it exists.
    std::filesystem::path SaveFolder() const;
    std::filesystem::path Documents() const { return m_Docs; }
    std::filesystem::path LogFile() const { return m_Install / "tumblixlog.txt"; }
    std::string Log() const;

private:
    std::filesystem::path m_Stage;
    std::filesystem::path m_Root;
    std::filesystem::path m_Install;
    std::filesystem::path m_Docs;
};

// One run of the program in the folders.
class GameRun
{
public:
    GameRun(GameFolders& folders, const std::vector<std::string>& arguments = {});
    // Ends a program still running (killed) and closes the display connection.
    ~GameRun();
    GameRun(const GameRun&) = delete;
    GameRun& operator=(const GameRun&) = delete;

    // True once the program's window is mapped (or false when the program ended first or the
    // bound passed).
    bool WaitForWindow();
    // Waits until the test holds, re-checked as the program goes on; false when the program
    // ended or the bound passed first.
    bool WaitUntil(const std::function<bool()>& test);
    bool WaitForLog(const std::string& text);
    Frame Grab();
    // Moves the pointer to the window position and clicks the left button.
    void Click(int x, int y);
    // Asks the window to close as the window manager's close button does.
    void CloseWindow();
    // Waits for the program's end; its exit status, or -1 when it did not end in time or was
    // ended by a signal.
    int WaitForExit();
    bool Running();
    // How the program ended, for a failure's message: "exit status N", "ended by signal N" or
    // "still running".
    std::string Ending();
    std::string Stderr() const;
    // Moves the pointer to the window position without pressing a button.
    void MoveTo(int x, int y);
    // Presses or releases a pointer button (1 left, 3 right) where the pointer stands.
    void Button(int button, bool down);
    // Presses and releases a key given by its X key symbol (XK_...).
    void Key(unsigned long keySymbol);

private:
    unsigned long FindWindow();

    GameFolders& m_Folders;
    pid_t m_Pid = -1;
    int m_Status = -1;
    int m_Signal = 0;
    bool m_bEnded = false;
    Display* m_pDisplay = nullptr;
    unsigned long m_Window = 0;
    std::filesystem::path m_Stderr;
};

} // namespace txplay
