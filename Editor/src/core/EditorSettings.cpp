/*
 * Gives the editor its paths, module names, stored settings with their defaults, and bug report
 * details. Settings go through thin wrappers that fix the section name, one set on the system
 * configuration and the others on the user one. The wrappers don't consult the defaults table:
 * callers pass a default, which the color getters take from the table. The use count and the test
 * play arguments give theirs inline, so changing a row there doesn't change them.
 */
#include "EditorSettings.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <iterator>

#include "zelConfig.h"
#include "zelRegistry.h"

namespace editor
{
namespace
{
constexpr const char* kInstallPathValue = "InstallPath";
constexpr const char* kDefaultReportHost = "reports.tumblix.example";
constexpr const char* kReportFormPath = "/bugrep.php";
constexpr std::uint16_t kReportPort = 80;

// Widens byte by byte up to the terminator; null gives an empty string. The unsigned cast matters
// where char is signed: byte 0xE9 becomes 0x00E9, where a direct cast would give 0xFFE9.
std::u16string Wide(const CZelString& text)
{
    const char* s = text.GetString();
    std::u16string out;
    for (; s != nullptr && *s != '\0'; ++s)
        out += static_cast<char16_t>(static_cast<unsigned char>(*s));
    return out;
}

// Section, file, key, number?, number default, text default.
constexpr SettingDefault kDefaults[] = {
    {kSectionEditor, true, "MaxUndoRedoStackSize", true, 50, nullptr},
    {kSectionEditor, false, "MaximizeOnStartup", true, 0, nullptr},
    {kSectionEditor, false, "ShowStartupMenu", true, 0, nullptr},
    {kSectionEditor, false, "DisplayNumbers", true, 0, nullptr},
    {kSectionEditor, false, "DisplayCtrlPointNumbers", true, 0, nullptr},
    {kSectionEditor, false, "ShowAlignmentWhenTranslating", true, kShowAlignmentViewDefault, nullptr},
    {kSectionEditor, false, "SkipDominoNumberDisplay", true, 0, nullptr},
    {kSectionEditor, false, "SkipDominoNumberInterval", true, 5, nullptr},
    {kSectionEditor, false, "HideDistantDominoes", true, 0, nullptr},
    {kSectionEditor, false, "HideDistance", true, 200, nullptr},
    {kSectionEditor, false, "ShowCamerasOnPlayback", true, 0, nullptr},
    {kSectionEditor, false, "DebugViewActiveDominoes", true, 0, nullptr},
    {kSectionEditor, false, "SmartSnapping", true, 0, nullptr},
    {kSectionEditor, false, "EditorUseCount", true, 0, nullptr},
    {kSectionEditor, false, "ImmobileVolumeClr", true, 0x0000C0, nullptr},
    {kSectionEditor, false, "ImmobileSolidClr", true, 0xC030FF, nullptr},
    {kSectionEditor, false, "InteractiveVolumeClr", true, 0x00C0C0, nullptr},
    {kSectionEditor, false, "LuaEditDlgWidth", true, 600, nullptr},
    {kSectionEditor, false, "LuaEditDlgHeight", true, 800, nullptr},
    {kSectionEditor, false, "MachineMgrDlgWidth", true, 800, nullptr},
    {kSectionEditor, false, "MachineMgrHeight", true, 600, nullptr},
    {kSectionEditor, false, "MaterialMgrDlgWidth", true, 800, nullptr},
    {kSectionEditor, false, "MaterialMgrHeight", true, 600, nullptr},
    {kSectionEditor, false, "SoundClipMgrDlgWidth", true, 800, nullptr},
    {kSectionEditor, false, "SoundClipMgrHeight", true, 600, nullptr},
    {kSectionEditor, false, "ViewportTrackballPos%d", false, 0, "0.0,0.85,0.11,0.99"},
    {kSectionEditor, false, "ViewportTrackballVisibility%d", false, 0, "1"},
    {kSectionEditor, false, "ViewportScalePos%d", false, 0, "0.89,0.89,0.99,0.99"},
    {kSectionEditor, false, "ViewportScaleVisibility%d", false, 0, "1"},
    // The main viewport's pane count; the camera page keeps its own key of the same name below.
    {kSectionEditor, false, "VisibleViewports", true, 1, nullptr},
    {kSectionEditor, false, "ReportHost", false, 0, kDefaultReportHost},
    {kSectionEditor, false, "UpdateHost", false, 0, ""},
    {kSectionVideo, false, "DesiredAntiAliasingLevel", true, 0, nullptr},
    {kSectionInputs, false, "GroupSelectHoldDown", true, 16, nullptr},
    {kSectionInputs, false, "InvertMouseY", true, 0, nullptr},
    {kSectionInputs, false, "VisibleViewports", true, 1, nullptr},
    {kSectionInputs, false, "TrackballVisibilityKey", true, 16, nullptr},
    {kSectionInputs, false, "TrackballShowOnKeyPress", true, 0, nullptr},
    {kSectionTest, false, "PlayMusic", true, 0, nullptr},
    {kSectionTest, false, "SkipFlyBy", true, 0, nullptr},
    {kSectionTest, false, "AllowPostToppleCamAnimation", true, 1, nullptr},
};

// Searches the editor section alone. An unknown key gives 0, and so does a text row, whose number
// column is 0.
std::uint32_t TableDefault(const char* key)
{
    const SettingDefault* entry = FindSettingDefault(kSectionEditor, key);
    return entry != nullptr ? entry->numberDefault : 0;
}
} // namespace

CZelString GetInstallPath()
{
    return zelReadRegString(ZEL_HKEY_LOCAL_MACHINE, kProductName, kInstallPathValue, "");
}

// The order of the tests matters: info is read only after stat has filled it. A plain file at the
// path gives false, while a link to a folder gives true.
bool IsInstallFolderPresent()
{
    const CZelString path = GetInstallPath();
    struct stat info;
    return !path.IsEmpty() && stat(path.GetString(), &info) == 0 && S_ISDIR(info.st_mode);
}

CZelString GetWorkingDirectory()
{
    char folder[PATH_MAX];
    if (getcwd(folder, sizeof folder) == nullptr)
        return CZelString("");
    return CZelString(folder);
}

// The module name getters return string literals, so the pointers stay valid for the whole run and
// must not be freed.
const char* GetScriptingModuleName()
{
    return "zelscript";
}

const char* GetVideoModuleName()
{
    return "zelogl";
}

const char* GetAudioModuleName()
{
    return "zeloal";
}

const char* GetPhysicsModuleName()
{
    return "zelnewton";
}

// This and the next three functions use the system configuration. ReadEditorString with the same
// key asks the user configuration instead, so one setting must keep to one family.
CZelString ReadEditorSysString(const char* key, const char* defaultText)
{
    return zelReadSysConfigString(kSectionEditor, key, defaultText);
}
std::uint32_t ReadEditorSysDWord(const char* key, std::uint32_t defaultValue)
{
    return zelReadSysConfigDWord(kSectionEditor, key, defaultValue);
}
void WriteEditorSysString(const char* key, const char* value)
{
    zelWriteSysConfigString(kSectionEditor, key, value);
}
void WriteEditorSysDWord(const char* key, std::uint32_t value)
{
    zelWriteSysConfigDWord(kSectionEditor, key, value);
}

// Each use defines four functions with the section built in and the name pasted into theirs:
// EditorVideo gives ReadEditorVideoString, ReadEditorVideoDWord and the two matching writers. The
// family chosen matters, since a key such as VisibleViewports belongs to both the editor and the
// inputs section.
#define EDITOR_USER_SETTINGS(Name, section)                                                                            \
    CZelString Read##Name##String(const char* key, const char* defaultText)                                            \
    {                                                                                                                  \
        return zelReadUserConfigString(section, key, defaultText);                                                     \
    }                                                                                                                  \
    std::uint32_t Read##Name##DWord(const char* key, std::uint32_t defaultValue)                                       \
    {                                                                                                                  \
        return zelReadUserConfigDWord(section, key, defaultValue);                                                     \
    }                                                                                                                  \
    void Write##Name##String(const char* key, const char* value)                                                       \
    {                                                                                                                  \
        zelWriteUserConfigString(section, key, value);                                                                 \
    }                                                                                                                  \
    void Write##Name##DWord(const char* key, std::uint32_t value)                                                      \
    {                                                                                                                  \
        zelWriteUserConfigDWord(section, key, value);                                                                  \
    }

EDITOR_USER_SETTINGS(Editor, kSectionEditor)
EDITOR_USER_SETTINGS(EditorVideo, kSectionVideo)
EDITOR_USER_SETTINGS(EditorInputs, kSectionInputs)
EDITOR_USER_SETTINGS(EditorTest, kSectionTest)
#undef EDITOR_USER_SETTINGS

const SettingDefault* GetSettingDefaults(std::size_t* count)
{
    *count = std::size(kDefaults);
    // Points at the static table itself, so it stays valid and isn't the caller's to free. The
    // count pointer must not be null, as it is written unconditionally.
    return kDefaults;
}

// Compares without regard to case; neither argument may be null. The section has to match too,
// because VisibleViewports appears under two of them. Numbered keys are stored as patterns, so
// "ViewportScalePos%d" finds its row while "ViewportScalePos0" gives null.
const SettingDefault* FindSettingDefault(const char* section, const char* key)
{
    for (const SettingDefault& entry : kDefaults)
        if (strcasecmp(entry.section, section) == 0 && strcasecmp(entry.key, key) == 0)
            return &entry;
    return nullptr;
}

// With nothing stored the table row decides, here 0x0000C0. The key is spelled twice, and a
// misspelling in the TableDefault call would quietly make the default 0.
std::uint32_t GetImmobileVolumeColor()
{
    return ReadEditorDWord("ImmobileVolumeClr", TableDefault("ImmobileVolumeClr"));
}
void SetImmobileVolumeColor(std::uint32_t rgb)
{
    WriteEditorDWord("ImmobileVolumeClr", rgb);
}
std::uint32_t GetImmobileSolidColor()
{
    return ReadEditorDWord("ImmobileSolidClr", TableDefault("ImmobileSolidClr"));
}
void SetImmobileSolidColor(std::uint32_t rgb)
{
    WriteEditorDWord("ImmobileSolidClr", rgb);
}
std::uint32_t GetInteractiveVolumeColor()
{
    return ReadEditorDWord("InteractiveVolumeClr", TableDefault("InteractiveVolumeClr"));
}
void SetInteractiveVolumeColor(std::uint32_t rgb)
{
    WriteEditorDWord("InteractiveVolumeClr", rgb);
}

// A missing count and a stored 0 both mean first use, so this has to be asked before
// IncrementEditorUseCount.
int IsFirstEditorUse()
{
    return ReadEditorDWord("EditorUseCount", 0) == 0 ? 1 : 0;
}

void IncrementEditorUseCount()
{
    // A missing count is taken as 1, so the first call writes 2; a stored 4 becomes 5.
    constexpr std::uint32_t kCountDefault = 1;
    WriteEditorDWord("EditorUseCount", ReadEditorDWord("EditorUseCount", kCountDefault) + 1);
}

// Each piece starts with a space, so the pieces can follow one another or other arguments. With
// nothing stored the result is " playmusic=0", as music defaults to off; setting SkipFlyBy to 1
// makes it " playmusic=0 skipintro=1". It is empty with music on, the fly-by kept and the
// animation allowed.
std::string GetTestPlayArguments()
{
    std::string arguments;
    if (ReadEditorTestDWord("PlayMusic", 0) == 0)
        arguments += " playmusic=0";
    if (ReadEditorTestDWord("SkipFlyBy", 0) != 0)
        arguments += " skipintro=1";
    // Works the other way round from SkipFlyBy: the default is 1, and a stored 0 is what adds the
    // argument.
    if (ReadEditorTestDWord("AllowPostToppleCamAnimation", 1) == 0)
        arguments += " allowposttopplecamanimation=0";
    return arguments;
}

std::u16string GetReportAppId()
{
    return u"txeditor";
}

// Joins host and form path without a scheme or port; the port comes from GetBugReportPort. The
// path brings its own leading slash, so the host setting should end without one.
std::u16string GetBugReportServer()
{
    return Wide(ReadEditorString("ReportHost", kDefaultReportHost) + kReportFormPath);
}

std::uint16_t GetBugReportPort()
{
    return kReportPort;
}

std::u16string GetBugReportUser()
{
    return u"";
}

std::u16string GetBugReportPassword()
{
    return u"";
}

} // namespace editor
