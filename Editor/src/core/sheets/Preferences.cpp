// The preferences pages' reads, checks and writes (see the header).
#include "Preferences.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "EditorSettings.h"
#include "EditorShared.h"
#include "IEditorUi.h"

namespace editor
{
namespace
{
// Moves the preferences between the editor's stored settings and the values the pages show. The
// general page is driven by a table of control ids, keys and defaults, and its model goes through
// Refresh, TransferFromControls and Write, storing nothing before the last step. Input settings
// are also pushed into the shared InputSettings, and the video page passes two switches to the
// engine when there is one.
constexpr const char* kGroupSelectKey = "GroupSelectHoldDown";
constexpr const char* kInvertMouseKey = "InvertMouseY";
constexpr std::uint32_t kGroupSelectDefault = 16;
constexpr const char* kImmobileKey = "ImmobileVolumeClr";
constexpr const char* kInteractiveKey = "InteractiveVolumeClr";
constexpr const char* kAntiAliasKey = "DesiredAntiAliasingLevel";
constexpr const char* kShadersProperty = "EnableVertexShaders";
constexpr const char* kMirrorsProperty = "UpdateMirrors";

// An unknown id gives the table's size, one past the last row. Get and Set test for that;
// TransferFromControls does not, so each id in kGeneralExchangeOrder needs a row in the table.
std::size_t IndexOf(std::uint32_t controlId)
{
    for (std::size_t i = 0; i < kGeneralSettings.size(); ++i)
        if (kGeneralSettings[i].controlId == controlId)
            return i;
    return kGeneralSettings.size();
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}
} // namespace

// A row's position is also its position in m_Values. The last column marks typed numbers; the
// other rows are check boxes.
const std::array<GeneralSetting, kGeneralSettingCount> kGeneralSettings = {{
    {kIdDisplayNumbers, "DisplayNumbers", 0, false},
    {kIdSkipNumbers, "SkipDominoNumberDisplay", 0, false},
    {kIdSkipInterval, "SkipDominoNumberInterval", 5, true},
    {kIdHideDistant, "HideDistantDominoes", 0, false},
    {kIdHideDistance, "HideDistance", 200, true},
    {1006, "DisplayCtrlPointNumbers", 0, false},
    {1140, "ShowAlignmentWhenTranslating", kShowAlignmentPageDefault, false},
    {1005, "MaximizeOnStartup", 0, false},
    {1002, "ShowStartupMenu", 0, false},
    {1007, "ShowCamerasOnPlayback", 0, false},
}};

// The order in which the controls are read, which decides the bad number reported first when there
// are several.
const std::array<std::uint32_t, kGeneralSettingCount> kGeneralExchangeOrder = {1003, 1140, 1006, 1004, 1069,
                                                                               1068, 1071, 1005, 1002, 1007};

// The label's form matters: FindAntiAliasEntry builds the same text from a level, and
// AntiAliasLevelOfEntry cuts off the final "x" to get it back.
const std::array<const char*, kAntiAliasEntryCount> kAntiAliasEntries = {"Off", "1x", "2x", "4x", "8x", "16x"};

std::optional<std::uint32_t> ParseUnsigned(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    if (begin == end)
        return std::nullopt;
    std::uint32_t value = 0;
    const auto [at, error] = std::from_chars(text.data() + begin, text.data() + end, value);
    // Requiring the whole text to be used refuses "5a" and "1 2". A minus sign and values above
    // 4294967295 are reported as errors, while " 12 " was trimmed and gives 12.
    if (error != std::errc() || at != text.data() + end)
        return std::nullopt;
    return value;
}

// Display numbers is the master switch: with it off everything is disabled, even when skip or hide
// is ticked. The two number fields also need their own check box.
GeneralEnables ComputeGeneralEnables(bool displayNumbers, bool skip, bool hide)
{
    GeneralEnables enables;
    enables.skipCheck = displayNumbers;
    enables.hideCheck = displayNumbers;
    enables.cmAwayLabel = displayNumbers;
    enables.skipField = displayNumbers && skip;
    enables.distanceField = displayNumbers && hide;
    return enables;
}

void CGeneralPrefsModel::Refresh()
{
    for (std::size_t i = 0; i < kGeneralSettings.size(); ++i)
        m_Values[i] = ReadEditorDWord(kGeneralSettings[i].key, kGeneralSettings[i].defaultValue);
}

bool CGeneralPrefsModel::TransferFromControls(const std::function<std::string(std::uint32_t)>& controlText)
{
    for (std::uint32_t id : kGeneralExchangeOrder)
    {
        const std::size_t index = IndexOf(id);
        const std::string text = controlText(id);
        if (!kGeneralSettings[index].numberField)
        {
            // Only the text "1" counts as ticked; anything else, empty text included, gives 0.
            m_Values[index] = text == "1" ? 1 : 0;
            continue;
        }
        const std::optional<std::uint32_t> number = ParseUnsigned(text);
        if (!number)
        {
            GetEditorUi().MessageBox(kNotUnsignedText, kEditorTitle, {EMsgButtons::Ok, EMsgIcon::Warning});
            // Stops at the first bad field. Values read before it stay in m_Values, and the bad
            // field keeps its old one.
            return false;
        }
        m_Values[index] = *number;
    }
    return true;
}

void CGeneralPrefsModel::Write() const
{
    for (std::size_t i = 0; i < kGeneralSettings.size(); ++i)
        WriteEditorDWord(kGeneralSettings[i].key, m_Values[i]);
}

std::uint32_t CGeneralPrefsModel::Get(std::uint32_t controlId) const
{
    const std::size_t index = IndexOf(controlId);
    // An id without a row reads as 0, and Set ignores it.
    return index < m_Values.size() ? m_Values[index] : 0;
}

void CGeneralPrefsModel::Set(std::uint32_t controlId, std::uint32_t value)
{
    const std::size_t index = IndexOf(controlId);
    if (index < m_Values.size())
        m_Values[index] = value;
}

GeneralEnables CGeneralPrefsModel::GetEnables() const
{
    return ComputeGeneralEnables(Get(kIdDisplayNumbers) != 0, Get(kIdSkipNumbers) != 0, Get(kIdHideDistant) != 0);
}

bool CInputPrefsModel::Refresh()
{
    m_nGroupSelectKey = ReadEditorInputsDWord(kGroupSelectKey, kGroupSelectDefault);
    // Starts from the current settings so that fields not set here keep their values; Apply does
    // the same.
    InputSettings settings = GetInputSettings();
    settings.groupSelectKey = m_nGroupSelectKey;
    settings.invertMouseY = ReadEditorInputsDWord(kInvertMouseKey, 0);
    SetInputSettings(settings);
    // Any stored value other than 0 ticks the box; Apply then writes exactly 1 or 0.
    return settings.invertMouseY != 0;
}

void CInputPrefsModel::Apply(bool invertChecked) const
{
    InputSettings settings = GetInputSettings();
    settings.groupSelectKey = m_nGroupSelectKey;
    settings.invertMouseY = invertChecked ? 1 : 0;
    SetInputSettings(settings);
    WriteEditorInputsDWord(kGroupSelectKey, m_nGroupSelectKey);
    WriteEditorInputsDWord(kInvertMouseKey, settings.invertMouseY);
}

void CColorPrefsModel::Refresh()
{
    m_nImmobile = ReadEditorDWord(kImmobileKey, kImmobileFacesDefault);
    m_nInteractive = ReadEditorDWord(kInteractiveKey, kInteractiveVolumesDefault);
}

void CColorPrefsModel::Write() const
{
    WriteEditorDWord(kImmobileKey, m_nImmobile);
    WriteEditorDWord(kInteractiveKey, m_nInteractive);
}

int FindAntiAliasEntry(std::uint32_t level)
{
    const std::string text = level == 0 ? std::string("Off") : std::to_string(level) + "x";
    // Position 0 makes rfind a prefix test. Level 4 becomes "4x" and matches entry 3; level 1
    // becomes "1x", which does not match "16x"; level 3 matches nothing and gives -1.
    for (std::size_t i = 0; i < kAntiAliasEntries.size(); ++i)
        if (std::string(kAntiAliasEntries[i]).rfind(text, 0) == 0)
            return static_cast<int>(i);
    return -1;
}

std::uint32_t AntiAliasLevelOfEntry(int entry)
{
    if (entry < 0 || entry >= static_cast<int>(kAntiAliasEntries.size()))
        return 0;
    const std::string text = kAntiAliasEntries[static_cast<std::size_t>(entry)];
    if (text == "Off")
        return 0;
    // Entry 5, "16x", loses its last character and is read as 16. An entry outside the list, such
    // as the -1 of an unmatched level, has already returned 0 above.
    return ParseUnsigned(text.substr(0, text.size() - 1)).value_or(0);
}

VideoPageState RefreshVideoPage(IVideoSwitches* engine)
{
    VideoPageState state;
    state.entry = FindAntiAliasEntry(ReadEditorVideoDWord(kAntiAliasKey, 0));
    // Without an engine the two switches keep the defaults of VideoPageState.
    if (engine != nullptr)
    {
        state.shaders = engine->GetShadersEnabled();
        state.mirrors = engine->GetUpdateMirrorsEnabled();
    }
    return state;
}

void ApplyVideoPage(const VideoPageState& state, IVideoSwitches* engine)
{
    const std::uint32_t level = AntiAliasLevelOfEntry(state.entry);
    // Compared before the write below; afterwards the stored level would equal the new one and the
    // message would never appear.
    if (level != ReadEditorVideoDWord(kAntiAliasKey, 0))
        GetEditorUi().MessageBox(kRestartText, kEditorTitle, {EMsgButtons::Ok, EMsgIcon::Information});
    WriteEditorVideoDWord(kAntiAliasKey, level);
    // The level is stored by now, so a missing engine skips only the two switches.
    if (engine == nullptr)
        return;
    engine->SetSwitch(kShadersProperty, state.shaders ? 1 : 0);
    engine->SetSwitch(kMirrorsProperty, state.mirrors ? 1 : 0);
}

} // namespace editor
