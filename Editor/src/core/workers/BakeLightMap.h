// The light-map command's two windows, toolkit-free: the settings ("Light Map Settings": the five
// bake values kept as level properties of category "Light Mapping") and the bake ("Create Light
// Map": the engine bakes the level's model on its own worker while the window shows its log and
// progress). The wx dialogs of src/app/workers draw them.
//
// Threads: the bake runs on the video engine's bake thread (CZelVModel::BakeLightMap), which logs
// to the engine's consoles. The window's console "BakeLightMapDlg" is added to the engine before
// the bake starts and removed only after the bake thread has ended; its callback runs on the bake
// thread under the console's lock and only posts to the window's mailbox, so the window is
// touched on the interface thread alone and a line logged after the window closed is dropped.
// Closing the window before the end was shown cancels the bake (its light maps go); closing after
// the bar reached its end waits for the bake thread's last steps, keeping the light maps.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CWorkerMailbox.h"
#include "ProgressRecord.h"
#include "zelVLightMapParameters.h"

class CTxBasicDominoSet;
class CZelConsole;
class CZelVModel;
class CZelVideoEngine;

namespace editor
{

struct EditContext;

constexpr const char* kLightMapCategory = "Light Mapping";
constexpr const char* kLightMapQuality = "LightMap_Quality";
constexpr const char* kLightMapEnergy = "LightMap_EnergyMultiplier";
constexpr const char* kLightMapLightness = "LightMap_ShadowLightness";
constexpr const char* kLightMapShadows = "LightMap_Shadows";
constexpr const char* kLightMapBlackShadows = "LightMap_BlackShadows";
// A refused value's message names the field by its label.
constexpr const char* kBakeValueRefusedFormat = "The value of \"%s\" is not a number. Please enter a number.";

// What the settings window shows: the three numbers as typed, the two boxes.
struct BakeSettingsValues
{
    std::string quality;
    std::string energy;
    std::string lightness;
    bool shadows = true;
    bool blackShadows = false;
};

// "Reset": 0.75, 1, 0.5 ("%g"), "Cast Shadows" ticked, "Black Shadows" unticked.
BakeSettingsValues DefaultBakeSettings();
// The window's start: the defaults, then each of the five properties the level has (a float of
// another type shows 0, a flag of another type unticks its box).
BakeSettingsValues ReadBakeSettings(CTxBasicDominoSet* set);
// "Go": every number is checked first; a text that is no number (or not finite) is refused with
// the message naming its field, shown through the interface service, and nothing is written
// (false). Otherwise the five properties are written in the window's order (black shadows,
// shadows, lightness, energy, quality), with their category and display names: true.
bool ApplyBakeSettings(const EditContext& context, const BakeSettingsValues& values);
// The parameters the bake takes from the level: a missing float its default, a float of another
// type 0; a flag 1 only when its property is a non-zero flag.
CZelVLightMapParameters ReadBakeParameters(CTxBasicDominoSet* set);

// The button reads "Close" from a fraction of 0.99999 on.
constexpr float kBakeCloseFraction = 0.99999f;
constexpr const char* kBakeCancelText = "Cancel";
constexpr const char* kBakeCloseText = "Close";
constexpr const char* kBakeConsoleName = "BakeLightMapDlg";

// The bake window. Interface thread only (its console's callback excepted, see above).
class CBakeLightMapModel
{
public:
    CBakeLightMapModel(std::shared_ptr<CWorkerMailbox> mailbox, CZelVideoEngine* video, CTxBasicDominoSet* set);
    ~CBakeLightMapModel(); // Close
    CBakeLightMapModel(const CBakeLightMapModel&) = delete;
    CBakeLightMapModel& operator=(const CBakeLightMapModel&) = delete;

    // The window's start: console added to the engine, the bake started with the level's
    // parameters. False (nothing started) without an engine or a model.
    bool Start();
    int Pump() { return m_Mailbox->Pump(); }
    // A log line is appended; a progress record moves the bar and, at its end, the button.
    void OnConsoleEvent(const ConsoleEvent& event);
    // The console's callback, on the bake thread: posts the event when it is one.
    void Deliver(const void* data, int format, int type);
    // "Cancel" / "Close", and the window's destruction: see the header's note. Once only.
    void Close();

    const std::vector<std::string>& GetLog() const { return m_Log; }
    int GetBarPosition() const { return m_nBar; }
    bool ReachedEnd() const { return m_bReachedEnd; }
    const char* GetButtonText() const { return m_bReachedEnd ? kBakeCloseText : kBakeCancelText; }

private:
    std::shared_ptr<CWorkerMailbox> m_Mailbox;
    CZelVideoEngine* m_pVideo;         // not owned
    CTxBasicDominoSet* m_pSet;         // not owned
    CZelVModel* m_pModel = nullptr;    // the level's, baking
    CZelConsole* m_pConsole = nullptr; // one reference while added to the engine
    std::vector<std::string> m_Log;
    int m_nBar = 0;
    bool m_bReachedEnd = false;
};

} // namespace editor
