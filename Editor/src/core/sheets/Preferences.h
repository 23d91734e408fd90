// The preferences sheet's four pages without their windows. Each page reads its settings from
// "editor.ini" (EditorSettings.h) when the sheet first shows it and writes them on OK; a page the
// user never opened is neither read nor written. Numbers are stored as unsigned decimal text;
// colours stay 0x00BBGGRR numbers (red in the low byte); "GroupSelectHoldDown" keeps its Windows
// key number (16, Shift) in storage, which the views map to the toolkit's Shift key. No setting is
// range-checked: the skip interval and hide distance are stored as typed. The two video switches
// change the running engine only and are not stored.
//
// Messages go through IEditorUi. Interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace editor
{

// ---- General Settings (template 224) ----

struct GeneralSetting
{
    std::uint32_t controlId;
    const char* key; // section "Editor"
    std::uint32_t defaultValue;
    bool numberField; // an unsigned number field; otherwise a check box (0 or 1)
};

constexpr std::size_t kGeneralSettingCount = 10;
// In the table's order.
extern const std::array<GeneralSetting, kGeneralSettingCount> kGeneralSettings;
// The order in which the controls are read into the page (a failed number field stops it there).
extern const std::array<std::uint32_t, kGeneralSettingCount> kGeneralExchangeOrder;

constexpr std::uint32_t kIdDisplayNumbers = 1003;
constexpr std::uint32_t kIdSkipNumbers = 1004;
constexpr std::uint32_t kIdSkipInterval = 1069;
constexpr std::uint32_t kIdHideDistant = 1068;
constexpr std::uint32_t kIdHideDistance = 1071;
constexpr std::uint32_t kIdCmAwayLabel = 1072;

// What a number field that holds no unsigned number says.
constexpr const char* kNotUnsignedText = "Please enter a whole number from 0 to 4294967295.";

// Unsigned decimal text (blanks around it allowed) within 32 bits; nothing otherwise.
std::optional<std::uint32_t> ParseUnsigned(const std::string& text);

// Which of the five dependent controls are enabled.
struct GeneralEnables
{
    bool skipCheck = false;
    bool hideCheck = false;
    bool cmAwayLabel = false;
    bool skipField = false;
    bool distanceField = false;
};
GeneralEnables ComputeGeneralEnables(bool displayNumbers, bool skip, bool hide);

class CGeneralPrefsModel
{
public:
    // The ten keys with their defaults.
    void Refresh();
    // Reads the controls in the exchange order: a check box's state is its text "0" or "1", a
    // number field's its text. The first field that holds no unsigned number is told to the user
    // and stops the reading (false): it and the fields after it keep their values.
    bool TransferFromControls(const std::function<std::string(std::uint32_t controlId)>& controlText);
    // The ten keys as the page holds them.
    void Write() const;

    std::uint32_t Get(std::uint32_t controlId) const;
    void Set(std::uint32_t controlId, std::uint32_t value);
    GeneralEnables GetEnables() const;

private:
    std::array<std::uint32_t, kGeneralSettingCount> m_Values{};
};

// ---- Input Options (template 245) ----

class CInputPrefsModel
{
public:
    // "GroupSelectHoldDown" (16) into the page and the editor-wide input settings, then
    // "InvertMouseY" (0) into the editor-wide flag; the check box's state.
    bool Refresh();
    // The page's key to the editor-wide settings and its key, the check box to the editor-wide
    // invert flag (at once) and its key.
    void Apply(bool invertChecked) const;

    std::uint32_t GetGroupSelectKey() const { return m_nGroupSelectKey; }

private:
    std::uint32_t m_nGroupSelectKey = 16;
};

// ---- Color Settings (template 426) ----

constexpr std::uint32_t kImmobileFacesDefault = 192;        // red 192
constexpr std::uint32_t kInteractiveVolumesDefault = 49344; // red 192, green 192

class CColorPrefsModel
{
public:
    void Refresh();
    void Write() const;

    std::uint32_t GetImmobile() const { return m_nImmobile; }
    std::uint32_t GetInteractive() const { return m_nInteractive; }
    void SetImmobile(std::uint32_t color) { m_nImmobile = color; }
    void SetInteractive(std::uint32_t color) { m_nInteractive = color; }
    void ResetImmobile() { m_nImmobile = kImmobileFacesDefault; }
    void ResetInteractive() { m_nInteractive = kInteractiveVolumesDefault; }

private:
    std::uint32_t m_nImmobile = kImmobileFacesDefault;
    std::uint32_t m_nInteractive = kInteractiveVolumesDefault;
};

// ---- Video Settings (template 270) ----

constexpr std::size_t kAntiAliasEntryCount = 6;
extern const std::array<const char*, kAntiAliasEntryCount> kAntiAliasEntries; // "Off", "1x" ... "16x"
constexpr const char* kRestartText =
    "Your video setting changes will take effect the next time you run the Tumblix Editor.";

// The entry shown for a stored level: the first that begins with "Off" (0) or "<level>x"; -1
// when none does (a level such as 3).
int FindAntiAliasEntry(std::uint32_t level);
// The level of an entry's text: "Off" 0, otherwise the number before its last character; -1 (no
// selection) or any other text 0.
std::uint32_t AntiAliasLevelOfEntry(int entry);

// The running video engine's two switches (the program's engine, or a test's stand-in).
class IVideoSwitches
{
public:
    virtual ~IVideoSwitches() = default;
    virtual bool GetShadersEnabled() = 0;
    virtual bool GetUpdateMirrorsEnabled() = 0;
    // Sets the engine property to the integer value.
    virtual void SetSwitch(const char* property, long value) = 0;
};

struct VideoPageState
{
    int entry = -1;
    bool shaders = false;
    bool mirrors = false;
};

// The stored level's entry and the engine's two switches (both off without an engine).
VideoPageState RefreshVideoPage(IVideoSwitches* engine);
// The selected level against the stored one: when they differ the restart message is shown
// once; the level is written; the engine properties "EnableVertexShaders" and "UpdateMirrors" get
// the check states.
void ApplyVideoPage(const VideoPageState& state, IVideoSwitches* engine);

} // namespace editor
