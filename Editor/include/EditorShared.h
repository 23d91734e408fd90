// Editor-wide state and the small functions every part of the editor shares: the registered
// editor module, the display words, the visible object kinds, the library-editing option, the
// focus object, the input settings read at start-up, the colour chooser's custom colours, the
// interface service and the editor module's message box. One value each, used on the interface
// thread only (nothing here is locked).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "IEditorUi.h"

class CTxWorldObject;

namespace editor
{

class CTxMainEditorModule;

// The caption of the editor's own message boxes.
constexpr const char* kEditorTitle = "Tumblix Editor";

// The module the main frame registers when its window is created; null before and after.
CTxMainEditorModule* GetEditorModule();
void SetEditorModule(CTxMainEditorModule* module);

// The main window, stored once it exists (null before and after it).
void* GetAppMainWnd();
void SetAppMainWnd(void* window);

// (view flags AND NOT hidden mask) OR forced mask: a tool hides kinds of drawing the user switched
// on and forces others while it is current; the frame resets both masks when it drops the tool.
std::uint32_t GetDisplayFlags();
void SetViewDisplayFlags(std::uint32_t flags);
void SetDisplayHiddenMask(std::uint32_t mask);
void SetDisplayForcedMask(std::uint32_t mask);

std::uint32_t GetVisibleObjectKinds();
void SetVisibleObjectKinds(std::uint32_t mask);
int IsLibraryEditingEnabled();
void SetLibraryEditingEnabled(int enabled);

// The object the trackball turns about (no reference held: whoever deletes it clears it first).
CTxWorldObject* GetFocusObject();
void StoreFocusObject(CTxWorldObject* object);

// The status bar's panes by their command ids: the status text, the coordinates and the object.
constexpr std::uint32_t kStatusPaneText = 61210;
constexpr std::uint32_t kStatusPaneCoordinates = 61204;
constexpr std::uint32_t kStatusPaneObject = 61205;
// Where the status texts go: the main window registers itself while it exists (empty: nowhere).
using StatusPaneSink = std::function<void(std::uint32_t pane, const std::string& text)>;
void SetStatusPaneSink(StatusPaneSink sink);
void SetStatusText(const std::string& text);
void SetStatusCoordinates(const std::string& text);
void SetStatusObjectText(const std::string& text);

// Read at start-up from "Editor Inputs".
struct InputSettings
{
    std::uint32_t groupSelectKey = 16; // Shift
    std::uint32_t invertMouseY = 0;
};
const InputSettings& GetInputSettings();
void SetInputSettings(const InputSettings& settings);

// The colour chooser's 16 custom colours (0x00BBGGRR), shared by every PickColor.
std::array<std::uint32_t, 16>& GetCustomColors();

// The editor module's message box: button set 0 abort/retry/ignore, 2 OK/cancel, 3 retry/cancel,
// 4 yes/no, 5 yes/no/cancel, any other OK; answers 0 abort, 1 cancel, 2 ignore, 3 no, 4 OK,
// 5 retry, 6 yes. Shown through the interface service with the editor's caption.
MessageStyle CoreMessageStyle(int buttonSet);
int CoreMessageCode(EMsgAnswer answer);
int ShowCoreMessageBox(int buttonSet, const char* text);

} // namespace editor
