// The editor's settings: two copies of "editor.ini" through the base library's configuration
// functions (zelConfig.h), the system copy in the installation folder and the user copy in the
// base library's user folder, both named at start-up (CEditorApp). Every setting is read when it
// is needed, with its default, and written when the user changes it; nothing is kept in memory.
// A missing file, section or key gives the default; a write creates what is missing. Numbers are
// unsigned decimal text; text that is no number reads 0.
//
// The installation folder, the driver names and the crash-report parameters live here too. All
// of it runs on the interface thread (the base library's files are safe from any thread, but the
// editor only touches them there).
#pragma once

#include <cstdint>
#include <string>

#include "zelString.h"

namespace editor
{

// The product key and configuration file both copies are found by.
constexpr const char* kProductName = "Tumblix Demo";
constexpr const char* kConfigFileName = "editor.ini";

// Sections.
constexpr const char* kSectionEditor = "Editor";
constexpr const char* kSectionVideo = "Editor Video";
constexpr const char* kSectionInputs = "Editor Inputs";
constexpr const char* kSectionTest = "Editor Test Settings";

// The registry value "InstallPath" of "Tumblix Demo" (empty when missing, as the registry reader
// writes it back). Empty means the editor is not installed.
CZelString GetInstallPath();
// True when GetInstallPath names a folder that exists.
bool IsInstallFolderPresent();
// The process's current folder.
CZelString GetWorkingDirectory();

// The four engine drivers, by the module-name rule the game's loader uses.
const char* GetScriptingModuleName();
const char* GetVideoModuleName();
const char* GetAudioModuleName();
const char* GetPhysicsModuleName();

// The settings family: system "Editor", user "Editor", "Editor Video", "Editor Inputs" and
// "Editor Test Settings".
CZelString ReadEditorSysString(const char* key, const char* defaultText);
std::uint32_t ReadEditorSysDWord(const char* key, std::uint32_t defaultValue);
void WriteEditorSysString(const char* key, const char* value);
void WriteEditorSysDWord(const char* key, std::uint32_t value);
CZelString ReadEditorString(const char* key, const char* defaultText);
std::uint32_t ReadEditorDWord(const char* key, std::uint32_t defaultValue);
void WriteEditorString(const char* key, const char* value);
void WriteEditorDWord(const char* key, std::uint32_t value);
CZelString ReadEditorVideoString(const char* key, const char* defaultText);
std::uint32_t ReadEditorVideoDWord(const char* key, std::uint32_t defaultValue);
void WriteEditorVideoString(const char* key, const char* value);
void WriteEditorVideoDWord(const char* key, std::uint32_t value);
CZelString ReadEditorInputsString(const char* key, const char* defaultText);
std::uint32_t ReadEditorInputsDWord(const char* key, std::uint32_t defaultValue);
void WriteEditorInputsString(const char* key, const char* value);
void WriteEditorInputsDWord(const char* key, std::uint32_t value);
CZelString ReadEditorTestString(const char* key, const char* defaultText);
std::uint32_t ReadEditorTestDWord(const char* key, std::uint32_t defaultValue);
void WriteEditorTestString(const char* key, const char* value);
void WriteEditorTestDWord(const char* key, std::uint32_t value);

// One key of the table of settings: its section, file and default.
struct SettingDefault
{
    const char* section;
    bool system;
    const char* key; // keys ending in "%d" are formatted with a pane number
    bool number;
    std::uint32_t numberDefault;
    const char* textDefault;
};
// Every key the editor reads with a fixed default, in table order; count in *count.
const SettingDefault* GetSettingDefaults(std::size_t* count);
// The key's default as the table gives it; null when the key is not in the table.
const SettingDefault* FindSettingDefault(const char* section, const char* key);

// "ShowAlignmentWhenTranslating" defaults differently for the views (1) and the interface page (0).
constexpr std::uint32_t kShowAlignmentViewDefault = 1;
constexpr std::uint32_t kShowAlignmentPageDefault = 0;

// The three colours (0x00BBGGRR).
std::uint32_t GetImmobileVolumeColor();
void SetImmobileVolumeColor(std::uint32_t rgb);
std::uint32_t GetImmobileSolidColor();
void SetImmobileSolidColor(std::uint32_t rgb);
std::uint32_t GetInteractiveVolumeColor();
void SetInteractiveVolumeColor(std::uint32_t rgb);

// 1 when "EditorUseCount" is 0.
int IsFirstEditorUse();
// "EditorUseCount" (read with default 1) plus one.
void IncrementEditorUseCount();

// The extra arguments of a test play in the game from "Editor Test Settings": " playmusic=0"
// when "PlayMusic" is 0, " skipintro=1" when "SkipFlyBy" is set, " allowposttopplecamanimation=0"
// when "AllowPostToppleCamAnimation" is 0, in that order.
std::string GetTestPlayArguments();

// Crash reporting: zone "txeditor", the report address (the host of the user setting
// "ReportHost", then "/bugrep.php"), port 80, empty login.
std::u16string GetReportAppId();
std::u16string GetBugReportServer();
std::uint16_t GetBugReportPort();
std::u16string GetBugReportUser();
std::u16string GetBugReportPassword();

} // namespace editor
