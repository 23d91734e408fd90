// Whether a program is running: the editor starts the graph viewer ("Scopewell") only when no
// process of that program runs yet. Processes come from /proc: each one's program file is the
// base name of its /proc/<pid>/exe link; a process whose link cannot be read (another user's, or
// one that just ended) is reported with an empty name and never matches. Any thread.
#pragma once

#include <functional>
#include <string>

namespace editor
{

// The graph viewer's program file name.
constexpr const char* kGraphViewerProgram = "Scopewell";

// Calls back once per process with its id and program file name (empty when unreadable); a
// callback answer of false stops. False when the process list cannot be read.
bool EnumerateProcesses(const std::function<bool(int pid, const std::string& name)>& callback);
// True when some process's program file name equals fileName, ignoring case.
bool IsProcessRunning(const std::string& fileName);

} // namespace editor
