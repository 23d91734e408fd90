/*
 * Builds the graphics options page and moves its settings between the controls, the user
 * configuration and the engine. The constructor gathers the engine's display modes as strings and
 * lists their resolutions; Load selects the stored settings, and the depth and frequency lists are
 * then filled from the modes of the chosen resolution. Save joins the selections back into a mode
 * string and writes it only when something differs from what the engine runs now. New settings are
 * not applied here: Save raises the restart flag instead.
 */
#include <cstdio>
#include <cstdlib>

#include "TxoOptionsPage.h"
#include "zelConfig.h"
#include "zelGameEngine.h"
#include "zelGameModule.h"
#include "zelGraphicsSettings.h"

namespace
{
constexpr const char* kSection = "Graphics";
// The level the page offers first when none is stored.
constexpr ZELDWORD kDefaultAntiAliasing = 2;
// Load and Save depend on this spelling: Load builds "4x" from the number 4, and Save compares
// with "Off" and otherwise drops the last character to get the number back.
const char* const kAntiAliasingItems[] = {"Off", "2x", "4x", "8x", "16x"};

const char* const kResolutionHelp = "Changes the display resolution for Tumblix (also used when running in Windowed "
                                    "mode).\nHigher numbers mean better visual quality.";
const char* const kFullScreenHelp = "If this option is enabled, Tumblix will take up the entire screen.";
const char* const kDepthHelp = "This option configures the color depth. Higher numbers mean better quality.";
const char* const kFrequencyHelp = "This option configures the display refresh frequency.";
const char* const kAntiAliasingHelp =
    "This option configures how smoothly the edges of objects are rendered;\nimproving the realism of the render.";

// A mode's parts: the resolution before the first ':', then depth and frequency around the first
// '@' after it. Answers false without a ':' (and fills only the resolution without an '@').
struct ModeParts
{
    CZelString resolution;
    CZelString depth;
    CZelString frequency; // everything after the '@'
    bool hasAt = false;
};

// For "1024x768:32@60" the parts are "1024x768", "32" and "60".
bool SplitMode(const CZelString& mode, ModeParts& parts)
{
    const int colon = mode.Find(CZelString(":"));
    if (colon < 0)
        return false;
    parts.resolution = mode.Left(colon);
    // The search starts after the colon, so an '@' inside the resolution part is not taken for the
    // separator.
    const int at = mode.Find(CZelString("@"), colon + 1);
    parts.hasAt = at >= 0;
    if (parts.hasAt)
    {
        parts.depth = mode.Mid(colon + 1, at - colon - 1);
        parts.frequency = mode.Mid(at + 1, mode.GetLength() - at - 1);
    }
    return true;
}

CZelString CutAtBlank(const CZelString& text)
{
    const int blank = text.Find(CZelString(" "));
    // A text without a blank comes back whole.
    return blank >= 0 ? text.Left(blank) : text;
}

CTxoComboWnd* AddCombo(CTxoWnd* page, const VRectangle& rect, const char* help)
{
    constexpr Color4 kBoxColour{0.4f, 0.4f, 0.4f, 0.3f};
    auto* combo = new CTxoComboWnd(rect, page, nullptr);
    combo->SetColor(kBoxColour);
    combo->SetHelpText(CZelString(help));
    return combo;
}

// The captions take their rows up to just before the drop-down list or check box they name; the
// right column's begin just after the resolution list ends.
constexpr float kLeftCaptionRight = -0.67f;
constexpr float kRightCaptionLeft = -0.25f;
constexpr float kRightCaptionRight = 0.28f;

CZelString Selected(const CTxoComboWnd* combo)
{
    return combo->GetItemText(combo->GetCurSel());
}
} // namespace

CTxoVideoOptions::CTxoVideoOptions(CZelGameModule* screen, CTxoButtonWnd* tab) : CTxoOptionsPage(screen, tab)
{
    CTxoWnd* page = GetWindow();
    AddCaption("Resolution", VRectangle{-0.95f, 0.8f, kLeftCaptionRight, 0.9f}, kResolutionHelp);
    m_pResolution = AddCombo(page, VRectangle{-0.65f, 0.8f, -0.3f, 0.9f}, kResolutionHelp);
    AddCaption("Full Screen", VRectangle{kRightCaptionLeft, 0.8f, kRightCaptionRight, 0.9f}, kFullScreenHelp);
    m_pFullScreen = AddCheckbox(VRectangle{0.3f, 0.8f, 0.36f, 0.9f}, kFullScreenHelp, -1);
    AddCaption("Color Depth", VRectangle{-0.95f, 0.65f, kLeftCaptionRight, 0.75f}, kDepthHelp);
    m_pDepth = AddCombo(page, VRectangle{-0.65f, 0.65f, -0.55f, 0.75f}, kDepthHelp);
    AddCaption("Frequency", VRectangle{kRightCaptionLeft, 0.65f, kRightCaptionRight, 0.75f}, kFrequencyHelp);
    m_pFrequency = AddCombo(page, VRectangle{0.3f, 0.65f, 0.4f, 0.75f}, kFrequencyHelp);
    AddCaption("Antialiasing Level", VRectangle{-0.95f, 0.5f, kLeftCaptionRight, 0.6f}, kAntiAliasingHelp);
    m_pAntiAliasing = AddCombo(page, VRectangle{-0.65f, 0.5f, -0.55f, 0.6f}, kAntiAliasingHelp);
    for (const char* item : kAntiAliasingItems)
        m_pAntiAliasing->InsertString(CZelString(item), -1);

    // Without a screen or engine the mode list stays empty, so no resolution is offered.
    CZelGameEngine* engine = screen != nullptr ? screen->GetGameEngine() : nullptr;
    if (engine != nullptr)
    {
        T_ZELArray<CZelString*> modes;
        engine->GetSupportedDisplayModes(modes);
        for (ZELDWORD i = 0; i < modes.GetSize(); ++i)
        {
            // The engine hands over strings that this code must delete, so each is copied into
            // m_Modes first. The array may hold null entries.
            if (modes[i] != nullptr)
                m_Modes.push_back(*modes[i]);
            delete modes[i];
        }
    }
    // Only consecutive repeats are dropped: the engine groups its modes by resolution.
    for (const CZelString& mode : m_Modes)
    {
        ModeParts parts;
        if (!SplitMode(mode, parts))
            continue;
        const int count = m_pResolution->GetCount();
        if (count == 0 || m_pResolution->GetItemText(count - 1) != parts.resolution)
            m_pResolution->InsertString(parts.resolution, -1);
    }
}

CTxoVideoOptions::~CTxoVideoOptions() = default;

// Gives an empty string when there is no engine; SplitMode then answers false, and callers select
// nothing from it.
CZelString CTxoVideoOptions::CurrentMode() const
{
    CZelGameEngine* engine = GetScreen() != nullptr ? GetScreen()->GetGameEngine() : nullptr;
    return engine != nullptr ? engine->GetCurrentDisplayMode() : CZelString("");
}

void CTxoVideoOptions::Load()
{
    CZelString mode = zelReadUserConfigString(kSection, "DisplayMode", "");
    // With no stored mode, the one the engine runs now decides the resolution.
    if (mode.IsEmpty())
        mode = CurrentMode();
    ModeParts parts;
    if (SplitMode(mode, parts))
        m_pResolution->SelectString(parts.resolution);

    const ZELDWORD level = zelReadUserConfigDWord(kSection, "AntiAliasingLevel", kDefaultAntiAliasing);
    // Levels 0 and 1 both show as "Off"; a level of 4 selects "4x".
    if (level >= 2)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%ux", static_cast<unsigned>(level));
        m_pAntiAliasing->SelectString(CZelString(text));
    }
    else
    {
        m_pAntiAliasing->SelectString(CZelString("Off"));
    }
    m_pFullScreen->SetCheck(zelReadUserConfigDWord(kSection, "FullScreen", ZEL_DEFAULT_FULL_SCREEN) != 0);
    // Has to come after the resolution is selected, since the two lists are built from that
    // selection.
    FillDepthAndFrequency();
}

// Rebuilds both lists for the selected resolution, leaving them empty if there is none. The values
// of the engine's current mode are preselected, and a list still without a selection falls back to
// its first item.
void CTxoVideoOptions::FillDepthAndFrequency()
{
    m_pDepth->ResetContent();
    m_pFrequency->ResetContent();
    const CZelString resolution = Selected(m_pResolution);
    if (resolution.IsEmpty())
        return;
    for (const CZelString& mode : m_Modes)
    {
        ModeParts parts;
        // Modes without an '@' have no depth or frequency to offer, though their resolution is
        // still listed by the constructor.
        if (!SplitMode(mode, parts) || !parts.hasAt || parts.resolution != resolution)
            continue;
        const CZelString frequency = CutAtBlank(parts.frequency);
        // One depth appears with several frequencies and the reverse, so each list takes a value
        // only once.
        if (m_pDepth->FindString(parts.depth) < 0)
            m_pDepth->InsertString(parts.depth, -1);
        if (m_pFrequency->FindString(frequency) < 0)
            m_pFrequency->InsertString(frequency, -1);
    }
    ModeParts current;
    if (SplitMode(CurrentMode(), current) && current.hasAt)
    {
        m_pDepth->SelectString(current.depth);
        m_pFrequency->SelectString(current.frequency);
    }
    for (CTxoComboWnd* list : {m_pDepth, m_pFrequency})
        if (list->GetCurSel() < 0 && list->GetCount() > 0)
            list->SetCurSel(0);
}

int CTxoVideoOptions::Validate()
{
    // The antialiasing list is not required: Save reads an empty selection as level 0.
    return m_pResolution->GetCurSel() >= 0 && m_pDepth->GetCurSel() >= 0 && m_pFrequency->GetCurSel() >= 0;
}

void CTxoVideoOptions::Save()
{
    if (!Validate())
        return;
    CZelGameEngine* engine = GetScreen() != nullptr ? GetScreen()->GetGameEngine() : nullptr;
    const CZelString current = CurrentMode();
    const int fullScreen = engine != nullptr ? engine->GetFullScreenMode() : 0;
    const long levelNow = engine != nullptr ? static_cast<long>(engine->GetDesiredAntiAliasingLevel()) : 0;

    const CZelString levelText = Selected(m_pAntiAliasing);
    long level = 0;
    // "16x" loses its last character and becomes 16.
    if (levelText != CZelString("Off") && levelText.GetLength() > 0)
        level = std::atol(levelText.Left(levelText.GetLength() - 1));

    CZelString mode;
    // With level 4 the result is, for example, "1024x768:32@60" followed by a tab, a blank and
    // "fsaa4x". It is compared with the engine's current mode as text, so the layout has to match
    // exactly.
    mode.Format("%s:%s@%s", Selected(m_pResolution).GetString(), Selected(m_pDepth).GetString(),
                Selected(m_pFrequency).GetString());
    if (level > 0)
    {
        CZelString ending;
        ending.Format("\t fsaa%ldx", level);
        mode += ending;
    }
    const int box = m_pFullScreen->GetCheck() ? 1 : 0;
    // The engine's full screen value is reduced to 0 or 1 before it is compared with the box.
    // Without an engine the current mode is empty, so the settings always count as changed.
    const bool changed = mode.Compare(current) != 0 || box != (fullScreen != 0 ? 1 : 0) || level != levelNow;
    if (!changed)
        return;
    zelWriteUserConfigString(kSection, "DisplayMode", mode.GetString());
    zelWriteUserConfigDWord(kSection, "FullScreen", static_cast<ZELDWORD>(box));
    zelWriteUserConfigDWord(kSection, "AntiAliasingLevel", static_cast<ZELDWORD>(level));
    // Read through NeedsRestart by TxoApplyOptionsPages after each Save; an unchanged page returns
    // above and leaves the flag as it was.
    m_bRestart = 1;
}
