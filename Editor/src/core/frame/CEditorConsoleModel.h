// The console window without its widgets: one tab per console in the order they were added, the
// log of the selected console (extended as its lines arrive, rebuilt from the console's kept
// messages when the tab changes), when an error line makes the hidden window appear, and where a
// typed command goes. The window holds one reference on each console until it goes. Interface
// thread only: lines logged on other threads reach it through the frame's console queue.
#pragma once

#include <functional>
#include <string>
#include <vector>

class CZelConsole;

namespace editor
{

constexpr const char* kConsoleWindowTitle = "Tumblix Editor Console";
// The message type that shows the hidden window.
constexpr int kConsoleErrorType = 3;

class CEditorConsoleModel
{
public:
    CEditorConsoleModel() = default;
    // Releases the consoles.
    ~CEditorConsoleModel();
    CEditorConsoleModel(const CEditorConsoleModel&) = delete;
    CEditorConsoleModel& operator=(const CEditorConsoleModel&) = delete;

    // Takes a reference and appends the console; the first becomes the current console. Answers
    // the new tab's text (the console's name). Null is refused (empty answer, nothing added).
    std::string AddConsole(CZelConsole* console);
    const std::vector<CZelConsole*>& GetConsoles() const { return m_Consoles; }
    CZelConsole* GetCurrent() const { return m_pCurrent; }
    int GetCurrentIndex() const;
    void ReleaseConsoles();

    // A line of a console: appended when it is the current console's. True when the window,
    // hidden now, is to appear (an error line of the current console).
    bool OnConsoleLine(CZelConsole* console, int type, const std::string& text, bool windowVisible);
    // The tab at index was selected: its console becomes current and the log is rebuilt; false
    // (nothing changes) outside the consoles.
    bool SelectTab(int index);
    const std::string& GetLog() const { return m_Log; }

    // Return in the command entry: the text, unchanged, to the interpreter (true: handled), else
    // to the current console as a command. False when there is no current console (nothing
    // sent); the views are refreshed after a true answer.
    bool SubmitCommand(const std::string& text, const std::function<bool(const std::string&)>& interpreter);

    // "Clear Log": says that it does not work yet and keeps the log and the messages.
    static void OnClearLog();

private:
    void RebuildLog();

    std::vector<CZelConsole*> m_Consoles; // one reference each
    CZelConsole* m_pCurrent = nullptr;
    std::string m_Log;
};

} // namespace editor
