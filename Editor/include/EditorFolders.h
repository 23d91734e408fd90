// The editor's folders, all without a trailing separator. "install" is GetInstallPath. The user
// documents folder is the core's ("Ostrane/Tumblix Demo" under the documents folder, made when
// missing; the installation folder when there is none); "User" and "Temp" under it are made when
// missing, the folders under the installation never. Interface thread.
#pragma once

#include <string>

namespace editor
{

std::string GetUserDocumentsPath();
std::string GetEditorDataPath();    // install/Data
std::string GetPlugInsPath();       // install/Data/PlugIns
std::string GetTemplatesPath();     // install/Data/Templates
std::string GetEditorUserPath();    // documents/User, made
std::string GetExtrasPath();        // install/Extras
std::string GetHelpPath();          // install/Help
std::string GetScriptingHelpPath(); // install/Help/Scripting
std::string GetEditorTempPath();    // documents/Temp, made

} // namespace editor
