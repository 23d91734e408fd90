// Editor-wide helpers that reach the core, the engines or other programs: the recent-file list,
// the naming prompts of new materials and sound clips, the program's version text, the graph
// viewer's launch and the editor's log lines. Interface thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

class CZelAudioEngine;
class CZelVideoEngine;

namespace editor
{

// The recent-file list: 4 entries, "File1" (newest) to "File4", in the registry store's user key
// "Tumblix\Editor\Recent File List".
constexpr int kRecentFileCount = 4;
constexpr const char* kRecentFileKey = "Tumblix\\Editor\\Recent File List";

class CRecentFileList
{
public:
    // Reads the stored entries (empty values are skipped).
    void Load();
    // Writes every entry, empty values for the places not used.
    void Save() const;
    // The path becomes the newest entry (an equal entry moves up; the oldest drops off).
    void Add(const std::string& path);
    void Remove(const std::string& path);
    const std::vector<std::string>& GetEntries() const { return m_Entries; }

private:
    std::vector<std::string> m_Entries;
};

// Asks for a name with the label (one line, the initial text shown) until exists answers false,
// saying retryText after each taken name; empty when cancelled.
std::string PromptForUniqueName(const std::string& label, const std::string& retryText, const std::string& initial,
                                const std::function<bool(const std::string&)>& exists);
// "Please enter a name for the new material", checked against the video engine's materials.
std::string PromptForMaterialName(const std::string& initial, CZelVideoEngine* video);
// "Please enter a name for the new sound clip", checked against the audio engine's clips.
std::string PromptForSoundClipName(const std::string& initial, CZelAudioEngine* audio);

// The editor program's version ("a.b.c.d" from its version note), "<n/a>" without one.
std::string GetEditorFileVersion();

// Starts the graph viewer (install/Scopewell) unless one runs already; false when it was running
// or could not start.
bool StartGraphViewer();

// Logs a line to the editor's console (the core's consoles) with the type, at priority 2.
void LogEditorMessage(int type, const char* format, ...) __attribute__((format(printf, 2, 3)));

} // namespace editor
