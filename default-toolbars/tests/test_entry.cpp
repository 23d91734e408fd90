// The plug-in's entry: the nine toolbars as the editor receives them (order, names, modes,
// buttons, gaps, tooltips, help anchors and pictures), and unloading that gives every button and
// toolbar back exactly once.
#include <string>
#include <vector>

#include "StockbarsEntry.h"
#include "TxMaterial.h"
#include "TxResourceTable.h"
#include "recording_editor.h"

using namespace stockbars;
using namespace stockbars_test;

namespace
{

// An editor that holds toolbars as the main frame does: appended in order, removed by index.
class ToolbarEditor : public ToolEditor
{
public:
    // Ignores the position and appends, so the vector shows the order of the load calls. It keeps
    // the bare pointer and takes no reference of its own.
    int AddToolbar(CTxToolbar* toolbar, int position) override
    {
        toolbars.push_back(toolbar);
        return 0;
    }
    // Hands the pointer back without releasing it, which leaves that to the caller. Later toolbars
    // move down by one index, so a loop that removes them must allow for the shift. An index out
    // of range gives null.
    CTxToolbar* RemoveToolbar(int index) override
    {
        if (index < 0 || index >= static_cast<int>(toolbars.size()))
            return nullptr;
        CTxToolbar* toolbar = toolbars[static_cast<std::size_t>(index)];
        toolbars.erase(toolbars.begin() + index);
        return toolbar;
    }
    int GetToolbarCount() override { return static_cast<int>(toolbars.size()); }
    std::vector<CTxToolbar*> toolbars;
};

// One expected slot on a toolbar. A null tooltip selects the gap check, which uses only the width;
// otherwise the tooltip and help are compared and the width is ignored.
struct Entry
{
    const char* tooltip; // null for a gap
    const char* help;
    int gap;
};

// Leaving out the help does not skip its check: the default is compared like any other value.
Entry T(const char* tooltip, const char* help = "")
{
    return Entry{tooltip, help, 0};
}

Entry Gap(int width)
{
    return Entry{nullptr, "", width};
}

// One expected toolbar. Names are not unique, as Dominoes appears once with modes 1 and once with
// modes 2, so toolbars are matched by index and never looked up by name.
struct Bar
{
    const char* name;
    std::uint32_t modes;
    std::vector<Entry> entries;
};

// The order of toolbars and entries is part of the expectation. The table is built on the first
// call and lives until the program ends, so callers may keep the reference.
const std::vector<Bar>& Expected()
{
    static const std::vector<Bar> bars = {
        {"Library",
         2,
         {T("Add a new machine template to the template set"), T("Rename the currently selected machine template")}},
        {"Dominoes",
         1,
         {T("Add a single domino to the domino set", "Dominoes_Toolbar.htm#Single Domino"),
          T("Add a straight line of dominoes to the domino set", "Dominoes_Toolbar.htm#Domino Row"),
          T("Add a curved row of dominoes to the domino set", "Dominoes_Toolbar.htm#Curved Domino Row"),
          T("Force dominoes to knock down only certain other dominoes"),
          T("Add a block of dominoes that, when toppled, make up a picture", "Dominoes_Toolbar.htm#Domino Picture")}},
        {"Dominoes",
         2,
         {T("Add a single domino to the domino set", "Dominoes_Toolbar.htm#Single Domino"),
          T("Add a straight line of dominoes to the domino set", "Dominoes_Toolbar.htm#Domino Row"),
          T("Add a curved row of dominoes to the domino set", "Dominoes_Toolbar.htm#Curved Domino Row")}},
        {"Shapes",
         3,
         {Gap(125), T("Add a box to the domino set", "Shapes_Toolbar.htm#Box"),
          T("Add a box with smooth edges to the domino set", "Shapes_Toolbar.htm#ChamferBox"),
          T("Add a sphere or ball to the domino set", "Shapes_Toolbar.htm#Sphere"),
          T("Add a cylinder to the domino set", "Shapes_Toolbar.htm#Cylinder"),
          T("Add an incline to the domino set", "Shapes_Toolbar.htm#Incline"),
          T("Add a flight of stairs to the domino set", "Shapes_Toolbar.htm#Stairs"),
          T("Add a pipe to the domino set", "Shapes_Toolbar.htm#Pipe")}},
        {"Widgets",
         3,
         {T("Add a laser to the domino set", "Widgets_Toolbar.htm#Laser"),
          T("Add a simple pulley to the domino set", "Widgets_Toolbar.htm#Pulley"),
          T("Add an electrically conductive wire to the domino set", "Widgets_Toolbar.htm#Wire"),
          T("Add a gear to the domino set", "Widgets_Toolbar.htm#Gear"),
          T("Add a gear socket to the domino set", "Widgets_Toolbar.htm#Socket"),
          T("Add a light source", "Widgets_Toolbar.htm#Light"),
          T("Add a particle emitter to the domino set", "Widgets_Toolbar.htm#Particles"),
          T("Add an action trigger to the domino set", "Widgets_Toolbar.htm#Triggers")}},
        {"Tracks",
         3,
         {T("Add a flat straightaway track to the domino set", "Tracks_Toolbar.htm#Flat"),
          T("Add a marble straightaway track to the domino set", "Tracks_Toolbar.htm#Straightaway"),
          T("Add the start of a marble straightaway track to the domino set", "Tracks_Toolbar.htm#Start"),
          T("Add a 90 degree marble track curve to the domino set", "Tracks_Toolbar.htm#Curve")}},
        {"Cameras",
         1,
         {T("Add a camera to the domino set"), T("Sets the overhead camera position in the domino set"),
          T("Adds a hint that a parrot can relay to the player to the domino set"),
          T("Sets the position of the thumbnail preview camera"),
          T("Adds a fly-by point used in Tumblix puzzle introduction sequences"),
          T("Begins a preview of the introductory fly-by for this puzzle"),
          T("Adds a chase point used in Tumblix puzzle domino falling sequences"),
          T("Begins a preview of the domino falling chase camera sequence for this puzzle")}},
        {"Parrots",
         1,
         {T("Add a parrot perch to the domino set", "Parrots_Toolbar.htm#Parrot Perch"),
          T("Add a parrot hop to the domino set", "Parrots_Toolbar.htm#Parrot Hop"),
          T("Add Pimento to the domino set", "Parrots_Toolbar.htm#Parrot")}},
        {"Test",
         1,
         {T("Ends a test simulation"), T("Begins a test simulation in the Editor"), Gap(250),
          T("Pauses a test simulation"), T("Begins a test simulation in the Tumblix Game")}},
    };
    return bars;
}

class EntryTest : public ToolTest
{
protected:
    // Runs even when an ASSERT has ended a test halfway, so loaded toolbars are still given back,
    // and before the base class takes down its own state. After a test that has already unloaded,
    // it finds nothing to do.
    void TearDown() override
    {
        UnloadDefaultToolbars(&holder);
        ToolTest::TearDown();
    }
    ToolbarEditor holder;
};

TEST_F(EntryTest, NullEditorGetsNothing)
{
    EXPECT_EQ(0, LoadDefaultToolbars(nullptr));
    EXPECT_EQ(0, UnloadDefaultToolbars(nullptr));
    // Both calls above return 0, the same as a successful load, so the return value alone proves
    // little. The model count shows that no model was built.
    EXPECT_EQ(0, video->modelsMade);
}

TEST_F(EntryTest, NineToolbarsInTheTablesOrderWithTheirButtonsGapsTooltipsAndPictures)
{
    ASSERT_EQ(0, LoadDefaultToolbars(&holder));
    const auto& expected = Expected();
    // Must stop the test on a mismatch, because the loop indexes the held toolbars by the expected
    // count.
    ASSERT_EQ(expected.size(), holder.toolbars.size());
    for (std::size_t t = 0; t < expected.size(); ++t)
    {
        CTxToolbar* bar = holder.toolbars[t];
        // The index is in the trace because the name alone would not tell the two Dominoes
        // toolbars apart.
        SCOPED_TRACE(std::to_string(t) + " " + expected[t].name);
        EXPECT_STREQ(expected[t].name, bar->GetName());
        EXPECT_EQ(expected[t].modes, bar->GetSupportedUIs());
        // Guards the GetButton calls below in the same way; gaps count as buttons here, so Shapes
        // must report 8: one gap and seven tools.
        ASSERT_EQ(static_cast<std::int32_t>(expected[t].entries.size()), bar->GetButtonCount());
        for (std::size_t b = 0; b < expected[t].entries.size(); ++b)
        {
            const Entry& want = expected[t].entries[b];
            CTxButton* button = bar->GetButton(static_cast<std::int32_t>(b));
            SCOPED_TRACE(b);
            ASSERT_NE(nullptr, button);
            if (want.tooltip == nullptr)
            {
                // A gap is a button object too, with a width and no image. It skips the tooltip
                // and picture checks that follow.
                EXPECT_EQ(want.gap, button->GetWidth());
                EXPECT_EQ(nullptr, button->GetImage());
                continue;
            }
            EXPECT_STREQ(want.tooltip, button->GetToolTip().GetString());
            EXPECT_STREQ(want.help, button->GetHtmlHelpLocation().GetString());
            // Every tool has its 32 x 32 picture, which the editor's toolbar needs to show it as a
            // button rather than a gap.
            ASSERT_NE(nullptr, button->GetImage());
            // The image is a material, so the picture's size has to be read from its first
            // texture.
            CTxTexture* texture = button->GetImage()->GetTexture(0);
            ASSERT_NE(nullptr, texture);
            EXPECT_EQ(32u, texture->GetWidth());
            EXPECT_EQ(32u, texture->GetHeight());
        }
    }
    // The two domino toolbars hold tools of their own.
    EXPECT_NE(holder.toolbars[1]->GetButton(0), holder.toolbars[2]->GetButton(0));
}

TEST_F(EntryTest, UnloadReleasesEveryButtonAndToolbarOnce)
{
    EXPECT_EQ(0, UnloadDefaultToolbars(&holder)); // nothing held: at once
    ASSERT_EQ(0, LoadDefaultToolbars(&holder));
    // Hold each button once more: after unloading, each must be down to that hold alone.
    std::vector<CTxButton*> buttons;
    // The buttons have to be collected before unloading, since afterwards the holder has no
    // toolbars left through which to reach them.
    for (CTxToolbar* bar : holder.toolbars)
        for (std::int32_t b = 0; b < bar->GetButtonCount(); ++b)
        {
            buttons.push_back(bar->GetButton(b));
            // This reference also keeps the button alive past the unload; without it, reading the
            // count below would touch a destroyed object.
            buttons.back()->AddRef();
        }
    // By toolbar: 2 + 5 + 3 + 8 + 8 + 4 + 8 + 3 + 5 = 46. A tool added to the expected table must
    // be added to this number too.
    ASSERT_EQ(46u, buttons.size()); // 44 tools and 2 gaps
    EXPECT_EQ(0, UnloadDefaultToolbars(&holder));
    EXPECT_EQ(0, holder.GetToolbarCount());
    for (CTxButton* button : buttons)
    {
        // A count above 1 means the unload left a reference behind, and one below 1 means it
        // released the button too often.
        EXPECT_EQ(1, button->GetRefCount()) << button->GetToolTip().GetString();
        button->Release(); // the tool's destructor runs here, once
    }
}

TEST_F(EntryTest, PictureLoadingPassesNullAndMissingPicturesThrough)
{
    // A null button comes back as null and is not used, even though a picture number is given.
    EXPECT_EQ(nullptr, LoadButtonImage(nullptr, 116, nullptr));
    CTxButton button;
    // The same pointer comes back when no picture can be loaded, so a caller can use the result
    // directly and still gets its button, just without an image.
    EXPECT_EQ(&button, LoadButtonImage(&button, 116, nullptr));
    const TxResourceTable empty{nullptr, 0};
    // A table without entries is a separate case from no table at all, and must end the same way.
    EXPECT_EQ(&button, LoadButtonImage(&button, 116, &empty));
    // Checked once after both calls, as an image set by either of them would still be there.
    EXPECT_EQ(nullptr, button.GetImage());
}

} // namespace
