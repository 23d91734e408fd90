// The plug-in's entry: the nine default toolbars handed to the editor (LoadDefaultToolbars) and
// taken back (UnloadDefaultToolbars). The module exports them as LoadToolbars and UnloadToolbars
// (extern "C"), the pair by which the editor knows a toolbar plug-in.
//
// Ownership: each tool and each toolbar is made here with one reference, which passes to the
// editor with AddToolbar; a core toolbar holds no references on its buttons, so unloading removes
// every button (the gaps too) and releases it once, then releases the toolbar. Called on the
// editor's interface thread when its main frame is made and destroyed.
#pragma once

#include <cstdint>
#include <vector>

class CTxButton;
class CTxEditorModule;
struct TxResourceTable;

namespace stockbars
{

// The pixel widths of the two gaps: the editor puts its physics-type choice for new objects in
// the one on "Shapes" and its time bar in the one on "Test".
constexpr std::int32_t kShapesGapWidth = 125;
constexpr std::int32_t kTestGapWidth = 250;
// The name the parrot button is made for.
constexpr const char* kToolbarParrotName = "Pimento";

// One place on a toolbar: a tool made by make with its picture, or a gap of gapWidth pixels.
struct ToolbarSlot
{
    CTxButton* (*make)();
    std::uint32_t picture;
    std::int32_t gapWidth;
};

struct ToolbarLayout
{
    const char* name;
    std::uint32_t supportedUIs;
    std::vector<ToolbarSlot> slots;
};

// The nine toolbars in the order they are handed over.
const std::vector<ToolbarLayout>& DefaultToolbars();

// The 32 x 32, 24-bit picture number id of the table as the button's image; the button is
// returned as given. A null button, a missing or malformed picture, or no video module leaves the
// button without an image.
CTxButton* LoadButtonImage(CTxButton* button, std::uint32_t id, const TxResourceTable* table);

// Builds the nine toolbars (pictures from the table; the plug-in's own when null) and hands them
// to the editor in order. 0 in every case; a null editor gets nothing and nothing is made.
int LoadDefaultToolbars(CTxEditorModule* editor, const TxResourceTable* table = nullptr);
// Takes back every toolbar the editor holds, releasing each button once and then the toolbar.
// 0 in every case; at once for a null editor or one without toolbars.
int UnloadDefaultToolbars(CTxEditorModule* editor);

} // namespace stockbars
