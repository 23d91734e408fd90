/*
 * Carries the light-map settings between a level's properties, the settings window's texts and the
 * engine's bake parameters, then runs a bake and follows it. ApplyBakeSettings stores the values
 * in the level, and Start reads them back from there through ReadBakeParameters, so settings have
 * to be applied before the bake starts. Console messages pass from ReceiveBakeMessage through
 * Deliver into the mailbox, and reach OnConsoleEvent when the window pumps it. The end flag set
 * there decides whether Close waits for the bake or cancels it.
 */
#include "BakeLightMap.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "EditorShared.h"
#include "IEditorUi.h"
#include "TxBasicDominoSet.h"
#include "TxVariant.h"
#include "edit/EditOperations.h"
#include "zelCheck.h"
#include "zelConsole.h"
#include "zelVModel.h"
#include "zelVideoEngine.h"

namespace editor
{
namespace
{
constexpr const char* kQualityLabel = "Quality";
constexpr const char* kEnergyLabel = "Energy Multiplier";
// The window's label, used in the refusal message; the property itself is stored with the display
// name "Shadow Lightness".
constexpr const char* kLightnessLabel = "Lightness";
// How often the window looks whether a bake that showed its end has finished its last steps.
constexpr auto kBakeEndPoll = std::chrono::milliseconds(5);

// "%g" keeps six significant digits and drops trailing zeros: 0.75 stays "0.75", 1 becomes "1",
// and 0.12345678 becomes "0.123457", which is then what "Go" writes back.
std::string FormatNumber(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return text;
}

// A null set looks like a level without the property, so the readers built on this need no null
// test of their own.
CTxVariant* FindProperty(CTxBasicDominoSet* set, const char* name)
{
    return set != nullptr ? set->GetProperty(name, nullptr) : nullptr;
}

// A float property's value as the window shows it, or nothing when the level lacks it.
std::optional<float> FloatProperty(CTxBasicDominoSet* set, const char* name)
{
    CTxVariant* value = FindProperty(set, name);
    if (value == nullptr)
        return std::nullopt;
    // Nothing is converted: an integer property of 2 reads as 0. It still counts as present, so
    // the caller's default is not used.
    return value->GetType() == TXVAR_FLOAT ? value->GetFloat() : 0.0f;
}

std::optional<bool> FlagProperty(CTxBasicDominoSet* set, const char* name)
{
    CTxVariant* value = FindProperty(set, name);
    if (value == nullptr)
        return std::nullopt;
    return value->GetType() == TXVAR_BOOL && value->GetBool() != 0;
}

// The whole text as a finite decimal number (spaces around it allowed).
std::optional<float> ParseNumber(const std::string& text)
{
    const char* start = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(start, &end);
    if (end == start)
        return std::nullopt;
    while (*end == ' ' || *end == '\t')
        ++end;
    // Refuses trailing text such as "0.5x", and "inf" or "nan", which strtod accepts. The check
    // after the cast catches numbers like 1e300, finite as a double but too large for a float.
    if (*end != 0 || !std::isfinite(value) || !std::isfinite(static_cast<float>(value)))
        return std::nullopt;
    return static_cast<float>(value);
}

int ReceiveBakeMessage(CZelConsole*, const void* data, EZelConMsgFormat format, EZelConMsgType type, EZelConMsgPriority,
                       void* param)
{
    static_cast<CBakeLightMapModel*>(param)->Deliver(data, format, type);
    return 0;
}
} // namespace

// The values come from the engine's own parameter defaults, the same source ReadBakeParameters
// starts from, so the number defaults of window and bake cannot drift apart.
BakeSettingsValues DefaultBakeSettings()
{
    const CZelVLightMapParameters defaults;
    BakeSettingsValues values;
    values.quality = FormatNumber(defaults.quality);
    values.energy = FormatNumber(defaults.energyMultiplier);
    values.lightness = FormatNumber(defaults.shadowLightness);
    values.shadows = defaults.shadows != 0;
    values.blackShadows = defaults.blackShadows != 0;
    return values;
}

BakeSettingsValues ReadBakeSettings(CTxBasicDominoSet* set)
{
    BakeSettingsValues values = DefaultBakeSettings();
    if (const std::optional<float> quality = FloatProperty(set, kLightMapQuality))
        values.quality = FormatNumber(*quality);
    if (const std::optional<float> energy = FloatProperty(set, kLightMapEnergy))
        values.energy = FormatNumber(*energy);
    if (const std::optional<float> lightness = FloatProperty(set, kLightMapLightness))
        values.lightness = FormatNumber(*lightness);
    if (const std::optional<bool> shadows = FlagProperty(set, kLightMapShadows))
        values.shadows = *shadows;
    if (const std::optional<bool> black = FlagProperty(set, kLightMapBlackShadows))
        values.blackShadows = *black;
    return values;
}

bool ApplyBakeSettings(const EditContext& context, const BakeSettingsValues& values)
{
    struct Field
    {
        const std::string* text;
        const char* label;
        std::optional<float> number;
    };
    // Listed in the order of writing, the reverse of the window's; the loop below and the writes
    // after it rely on these index positions.
    Field fields[] = {{&values.lightness, kLightnessLabel, {}},
                      {&values.energy, kEnergyLabel, {}},
                      {&values.quality, kQualityLabel, {}}};
    // In the window's top-down order, so the first wrong field is the one named.
    for (Field* field : {&fields[2], &fields[1], &fields[0]})
    {
        // All three texts are parsed before the first write, so a refusal leaves the level
        // untouched. If quality and energy are both wrong, only "Quality" is named. Past the loop
        // every number is set, which the dereferences below need.
        field->number = ParseNumber(*field->text);
        if (field->number)
            continue;
        char message[256];
        std::snprintf(message, sizeof(message), kBakeValueRefusedFormat, field->label);
        GetEditorUi().MessageBox(message, kEditorTitle, MessageStyle{EMsgButtons::Ok, EMsgIcon::Warning});
        return false;
    }
    SetDominoSetProperty(context, kLightMapBlackShadows, CTxVariant(values.blackShadows ? 1 : 0), kLightMapCategory,
                         "Black Shadows", true);
    SetDominoSetProperty(context, kLightMapShadows, CTxVariant(values.shadows ? 1 : 0), kLightMapCategory, "Shadows",
                         true);
    SetDominoSetProperty(context, kLightMapLightness, CTxVariant(*fields[0].number), kLightMapCategory,
                         "Shadow Lightness", true);
    SetDominoSetProperty(context, kLightMapEnergy, CTxVariant(*fields[1].number), kLightMapCategory,
                         "Energy Multiplier", true);
    SetDominoSetProperty(context, kLightMapQuality, CTxVariant(*fields[2].number), kLightMapCategory, "Quality", true);
    return true;
}

CZelVLightMapParameters ReadBakeParameters(CTxBasicDominoSet* set)
{
    CZelVLightMapParameters parameters;
    parameters.quality = FloatProperty(set, kLightMapQuality).value_or(parameters.quality);
    parameters.energyMultiplier = FloatProperty(set, kLightMapEnergy).value_or(parameters.energyMultiplier);
    parameters.shadowLightness = FloatProperty(set, kLightMapLightness).value_or(parameters.shadowLightness);
    // A missing flag gives 0 here, while ReadBakeSettings keeps the default for it. The number
    // fields do fall back to their defaults.
    parameters.shadows = FlagProperty(set, kLightMapShadows).value_or(false) ? 1 : 0;
    parameters.blackShadows = FlagProperty(set, kLightMapBlackShadows).value_or(false) ? 1 : 0;
    return parameters;
}

// ---- the bake window ----

CBakeLightMapModel::CBakeLightMapModel(std::shared_ptr<CWorkerMailbox> mailbox, CZelVideoEngine* video,
                                       CTxBasicDominoSet* set)
    : m_Mailbox(std::move(mailbox)), m_pVideo(video), m_pSet(set)
{
    // Pump, Deliver and Close use the mailbox without testing it.
    ZEL_CHECK(m_Mailbox != nullptr, "the bake window needs its mailbox");
}

CBakeLightMapModel::~CBakeLightMapModel()
{
    Close();
}

bool CBakeLightMapModel::Start()
{
    ZEL_CHECK(m_pModel == nullptr && m_pConsole == nullptr, "the bake window starts its bake once");
    CZelVModel* model = m_pSet != nullptr ? m_pSet->GetModel() : nullptr;
    // Leaves before any member is set, so a later Close has no model or console to undo.
    if (m_pVideo == nullptr || model == nullptr)
        return false;
    // The console gets a bare pointer to this window, so it has to be removed before the window is
    // gone; Close does that, also from the destructor.
    m_pConsole = new CZelConsole(kBakeConsoleName, &ReceiveBakeMessage, this);
    m_pVideo->AddConsole(m_pConsole);
    m_pModel = model;
    const CZelVLightMapParameters parameters = ReadBakeParameters(m_pSet);
    m_pModel->BakeLightMap(&parameters);
    return true;
}

void CBakeLightMapModel::Deliver(const void* data, int format, int type)
{
    // The record is read here, during the callback, and the event is captured by value because the
    // posted function runs later, when the window pumps.
    const ConsoleEvent event = ReadConsoleEvent(data, format, type);
    if (event.kind != ConsoleEvent::EKind::Ignored)
        m_Mailbox->Post([this, event] { OnConsoleEvent(event); });
}

void CBakeLightMapModel::OnConsoleEvent(const ConsoleEvent& event)
{
    if (event.kind == ConsoleEvent::EKind::Text)
    {
        m_Log.push_back(event.text);
    }
    else if (event.kind == ConsoleEvent::EKind::Progress)
    {
        m_nBar = ProgressBarPosition(event.fraction);
        // The flag is never cleared again, so a later, lower fraction moves the bar back but
        // leaves the button at "Close". A fraction of 0.9999 does not set it yet, 1.0 does.
        if (event.fraction >= kBakeCloseFraction)
            m_bReachedEnd = true;
    }
}

// Can run twice, by the button and then by the destructor: the pointers are nulled as each part is
// finished, so the second call only closes the mailbox again.
void CBakeLightMapModel::Close()
{
    m_Mailbox->Close();
    if (m_pModel != nullptr)
    {
        // The flag tells what the window has pumped, not how far the bake is: a bake whose end
        // record still waits in the mailbox is cancelled.
        if (m_bReachedEnd)
        {
            // Blocks the interface thread until the bake reports that it is no longer running; no
            // messages are pumped meanwhile.
            while (m_pModel->IsBakingLightMap() != 0)
                std::this_thread::sleep_for(kBakeEndPoll);
        }
        else
        {
            // Before the end: the bake stops (when it still runs) and its light maps go.
            m_pModel->CancelLightMapBake();
        }
        m_pModel = nullptr;
    }
    // Comes after the model's part, so the console stays registered while the bake may still log
    // to it. m_pVideo needs no test, as a console exists only if Start found an engine.
    if (m_pConsole != nullptr)
    {
        m_pVideo->RemoveConsole(m_pConsole);
        m_pConsole->Release();
        m_pConsole = nullptr;
    }
}

} // namespace editor
