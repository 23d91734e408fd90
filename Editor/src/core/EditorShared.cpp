/*
 * Holds the editor's process-wide state in one lazily built object that the free functions read
 * and write. Display flags are stored as three separate masks and combined only when they are
 * read. Status texts go through a replaceable sink, and message boxes go through the interface
 * service, which must be installed before anything calls GetEditorUi or ShowCoreMessageBox.
 */
#include "EditorShared.h"

#include "zelCheck.h"

namespace editor
{
namespace
{
struct SharedState
{
    CTxMainEditorModule* module = nullptr;
    void* mainWindow = nullptr;
    std::uint32_t viewFlags = 0;
    std::uint32_t hiddenMask = 0;
    std::uint32_t forcedMask = 0;
    // All bits set, so no kind is filtered out until a mask is stored.
    std::uint32_t visibleKinds = 0xFFFFFFFFu;
    int libraryEditing = 0;
    CTxWorldObject* focus = nullptr;
    InputSettings inputs;
    std::array<std::uint32_t, 16> customColors{};
    std::unique_ptr<IEditorUi> ui;
};

SharedState& State()
{
    // Built on the first call, so it is ready even for code that runs during static
    // initialisation.
    static SharedState state;
    return state;
}
} // namespace

CTxMainEditorModule* GetEditorModule()
{
    return State().module;
}

void SetEditorModule(CTxMainEditorModule* module)
{
    State().module = module;
}

void* GetAppMainWnd()
{
    return State().mainWindow;
}

void SetAppMainWnd(void* window)
{
    State().mainWindow = window;
}

std::uint32_t GetDisplayFlags()
{
    const SharedState& s = State();
    // The forced mask is applied last and so wins over the hidden one: view 0110, hidden 0010 and
    // forced 0001 give 0101.
    return (s.viewFlags & ~s.hiddenMask) | s.forcedMask;
}

void SetViewDisplayFlags(std::uint32_t flags)
{
    State().viewFlags = flags;
}

void SetDisplayHiddenMask(std::uint32_t mask)
{
    State().hiddenMask = mask;
}

void SetDisplayForcedMask(std::uint32_t mask)
{
    State().forcedMask = mask;
}

std::uint32_t GetVisibleObjectKinds()
{
    return State().visibleKinds;
}

void SetVisibleObjectKinds(std::uint32_t mask)
{
    State().visibleKinds = mask;
}

int IsLibraryEditingEnabled()
{
    return State().libraryEditing;
}

void SetLibraryEditingEnabled(int enabled)
{
    State().libraryEditing = enabled;
}

namespace
{
StatusPaneSink& StatusSink()
{
    static StatusPaneSink sink;
    return sink;
}

void ShowInPane(std::uint32_t pane, const std::string& text)
{
    // With no sink installed the text is dropped, so status calls are allowed before the window
    // exists.
    if (StatusSink())
        StatusSink()(pane, text);
}
} // namespace

void SetStatusPaneSink(StatusPaneSink sink)
{
    StatusSink() = std::move(sink);
}

void SetStatusText(const std::string& text)
{
    ShowInPane(kStatusPaneText, text);
}

void SetStatusCoordinates(const std::string& text)
{
    ShowInPane(kStatusPaneCoordinates, text);
}

void SetStatusObjectText(const std::string& text)
{
    ShowInPane(kStatusPaneObject, text);
}

CTxWorldObject* GetFocusObject()
{
    return State().focus;
}

void StoreFocusObject(CTxWorldObject* object)
{
    State().focus = object;
}

const InputSettings& GetInputSettings()
{
    return State().inputs;
}

void SetInputSettings(const InputSettings& settings)
{
    State().inputs = settings;
}

std::array<std::uint32_t, 16>& GetCustomColors()
{
    // Hands out the stored array itself, so what a caller writes into it is kept for the next one.
    return State().customColors;
}

std::unique_ptr<IEditorUi> SetEditorUi(std::unique_ptr<IEditorUi> ui)
{
    // After the swap the parameter holds the previous service, which passes to the caller. Passing
    // null uninstalls the current one.
    std::swap(State().ui, ui);
    return ui;
}

bool HasEditorUi()
{
    return State().ui != nullptr;
}

IEditorUi& GetEditorUi()
{
    ZEL_CHECK(State().ui != nullptr, "no editor interface service: install one with SetEditorUi first");
    return *State().ui;
}

MessageStyle CoreMessageStyle(int buttonSet)
{
    // The position is the button set number: 0 gives AbortRetryIgnore, 5 gives YesNoCancel.
    // Reordering the entries changes what callers get.
    static constexpr EMsgButtons kSets[] = {
        EMsgButtons::AbortRetryIgnore, EMsgButtons::Ok,    EMsgButtons::OkCancel,
        EMsgButtons::RetryCancel,      EMsgButtons::YesNo, EMsgButtons::YesNoCancel};
    MessageStyle style;
    // A number outside the table leaves the default buttons of MessageStyle.
    if (buttonSet >= 0 && buttonSet < static_cast<int>(std::size(kSets)))
        style.buttons = kSets[buttonSet];
    return style;
}

int CoreMessageCode(EMsgAnswer answer)
{
    switch (answer)
    {
    case EMsgAnswer::Cancel: return 1;
    case EMsgAnswer::Abort: return 0;
    case EMsgAnswer::Retry: return 5;
    case EMsgAnswer::Ignore: return 2;
    case EMsgAnswer::Yes: return 6;
    case EMsgAnswer::No: return 3;
    case EMsgAnswer::Ok: break;
    }
    // Ok lands here, as does a value that none of the cases names.
    return 4;
}

int ShowCoreMessageBox(int buttonSet, const char* text)
{
    return CoreMessageCode(
        GetEditorUi().MessageBox(text != nullptr ? text : "", kEditorTitle, CoreMessageStyle(buttonSet)));
}

} // namespace editor
