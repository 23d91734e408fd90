// The editor toolbar's bookkeeping: fixed entries, tool indexes, pictures and command ids, the
// radio rule of its check buttons, and the copy of tool pictures.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "CTxEditorToolBarModel.h"
#include "EditorSettings.h"
#include "TxButton.h"
#include "TxMaterial.h"
#include "editor_test_fixture.h"

using namespace editor;

namespace
{
// Checks the toolbar's bookkeeping without a widget. Each fixture test fills a core toolbar with
// AddTool or AddEmptySpace and then calls Build, which has the model lay out its entries and draw
// command ids from m_next. Entries, pictures and commands run in parallel, so the tests work out a
// tool's place in each from its index in the core toolbar. The check rules are then tried on the
// built model, and the copying of texture pixels is tested on its own with plain byte arrays.
constexpr std::uint32_t kFirstToolCommand = 40000;

// Three tools: two with an image, an empty space of 12 pixels between them.
class ToolbarModel : public editortest::EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        m_core = new CTxToolbar("Test tools", TXUI_LEVEL_EDITING);
    }

    void TearDown() override
    {
        // The buttons are released one by one before the toolbar; index 0 is valid as long as the
        // count is above zero.
        while (m_core->GetButtonCount() > 0)
            m_core->RemoveButton(0)->Release();
        m_core->Release();
        EditorTest::TearDown();
    }

    CTxButton* AddTool(bool withImage)
    {
        auto* tool = new CTxButton();
        if (withImage)
        {
            auto* image = new CTxMaterial();
            tool->LoadImageA(image);
            image->Release();
        }
        // The new button goes behind those already there, so the order of the AddTool calls is the
        // order of the tool indexes.
        m_core->AddButton(tool, -1);
        return tool;
    }

    void Build(CTxEditorToolBarModel& model)
    {
        // Starting over gives a second model the same command ids as the first, which the
        // navigation bar check relies on when it uses tool1 again.
        m_next = kFirstToolCommand;
        model.CreateFromToolbar(
            m_core, [this] { return m_next++; }, nullptr);
    }

    CTxToolbar* m_core = nullptr;
    std::uint32_t m_next = kFirstToolCommand;
};
} // namespace

TEST_F(ToolbarModel, ACoreToolbarWithoutToolsGivesTheFixedEntries)
{
    CTxEditorToolBarModel model;
    Build(model);
    const std::uint32_t commands[] = {32791, 259, 32780, 32782, 32783, 248, 199, 32841};
    ASSERT_EQ(8u, model.GetEntries().size());
    for (int i = 0; i < 8; ++i)
    {
        const TxToolbarEntry& entry = model.GetEntries()[static_cast<std::size_t>(i)];
        EXPECT_EQ(commands[i], entry.command) << i;
        EXPECT_TRUE(entry.enabled) << i;
        // The seven buttons use pictures 0 to 6 in order; the closing separator has none, shown by
        // -1.
        EXPECT_EQ(i < 7 ? i : -1, entry.picture) << i;
    }
    EXPECT_EQ(EToolbarEntryStyle::Separator, model.GetEntries()[7].style);
    EXPECT_EQ(8, model.GetEntries()[7].width);
    ASSERT_EQ(7u, model.GetPictures().size());
    EXPECT_EQ(278, model.GetPictures()[0].resourceId);
    EXPECT_EQ(134, model.GetPictures()[6].resourceId);
    // "SmartSnapping" absent: Smart Snapping starts unchecked.
    EXPECT_FALSE(model.IsChecked(kCmdSmartSnapping));
    // Without tools no id may be drawn, so the counter has not moved.
    EXPECT_EQ(kFirstToolCommand, m_next);
}

TEST_F(ToolbarModel, ToolsSitAfterTheFixedEntriesWithTheirPicturesAndCommands)
{
    // The setting has to be stored before Build, because the model is expected to come up with the
    // button already checked.
    WriteEditorDWord("SmartSnapping", 1);
    CTxButton* first = AddTool(true);
    m_core->AddEmptySpace(12, -1);
    CTxButton* third = AddTool(true);
    CTxEditorToolBarModel model;
    Build(model);

    ASSERT_EQ(11u, model.GetEntries().size());
    // Seven fixed pictures and three more: the empty space takes up a picture slot as well.
    ASSERT_EQ(10u, model.GetPictures().size());
    for (int i = 0; i < 3; ++i)
    {
        // Tool i is entry 8 + i, has command 40000 + i and uses picture slot 7 + i.
        const TxToolbarEntry& entry = model.GetEntries()[static_cast<std::size_t>(8 + i)];
        EXPECT_EQ(kFirstToolCommand + static_cast<std::uint32_t>(i), entry.command) << i;
        EXPECT_EQ(m_core->GetButton(i), model.GetButtonByCommand(entry.command)) << i;
        // No usable texture: each keeps the default picture.
        EXPECT_EQ(kDefaultToolPictureId, model.GetPictures()[static_cast<std::size_t>(7 + i)].resourceId);
        EXPECT_TRUE(model.GetPictures()[static_cast<std::size_t>(7 + i)].pixels.empty());
    }
    EXPECT_EQ(7, model.GetEntries()[8].picture);
    EXPECT_EQ(EToolbarEntryStyle::Check, model.GetEntries()[8].style);
    // The empty space is a separator of its width that still has a command.
    EXPECT_EQ(EToolbarEntryStyle::Separator, model.GetEntries()[9].style);
    EXPECT_EQ(12, model.GetEntries()[9].width);
    // The unused slot 8 of the empty space keeps the numbering in step, so the third tool has
    // picture 9 and not 8.
    EXPECT_EQ(9, model.GetEntries()[10].picture);

    // Fixed commands have no core button behind them, and 12345 belongs to no entry; both give
    // null.
    for (std::uint32_t fixed : {32791u, 259u, 32780u, 32782u, 32783u, 248u, 199u, 32841u, 12345u})
        EXPECT_EQ(nullptr, model.GetButtonByCommand(fixed)) << fixed;
    EXPECT_TRUE(model.HasButton(first));
    EXPECT_TRUE(model.HasButton(third));
    EXPECT_TRUE(model.IsChecked(kCmdSmartSnapping));
    model.ReleaseTools(); // the plug-in's tools stay alive
    // Releasing through the model leaves the list of three tools as it was.
    EXPECT_EQ(3u, model.GetTools().size());
}

TEST_F(ToolbarModel, UncheckingLeavesTheIndependentTogglesAndKeepsDisabledButtons)
{
    AddTool(true);
    AddTool(true);
    CTxEditorToolBarModel model;
    Build(model);
    const std::uint32_t tool1 = kFirstToolCommand, tool2 = kFirstToolCommand + 1;
    for (std::uint32_t command : {kCmdSmartSnapping, kCmdSelectModeToggle, kCmdMoveObjects, tool1, tool2})
        model.SetChecked(command, true);
    // Checked and disabled at once, to see that unchecking changes the first state without
    // touching the second.
    model.SetEnabled(tool2, false);

    model.UncheckOtherButtons(kUncheckAll);
    EXPECT_TRUE(model.IsChecked(kCmdSmartSnapping));
    EXPECT_TRUE(model.IsChecked(kCmdSelectModeToggle));
    EXPECT_FALSE(model.IsChecked(kCmdMoveObjects));
    EXPECT_FALSE(model.IsChecked(tool1));
    EXPECT_FALSE(model.IsChecked(tool2));
    // Entry 9 is tool2, the second one after the eight fixed entries.
    EXPECT_FALSE(model.GetEntries()[9].enabled);

    // A press makes a tool the only checked one of the group; the toggles flip on their own.
    model.PressCheckButton(kCmdRotateObjects);
    model.PressCheckButton(tool1);
    EXPECT_TRUE(model.IsChecked(tool1));
    EXPECT_FALSE(model.IsChecked(kCmdRotateObjects));
    model.PressCheckButton(kCmdSmartSnapping);
    EXPECT_FALSE(model.IsChecked(kCmdSmartSnapping));
    // Flipping a toggle must not disturb the button checked in the group.
    EXPECT_TRUE(model.IsChecked(tool1));

    // The world navigation bar's rule knows no exceptions and enables what it unchecks.
    CTxEditorToolBarModel nav(CTxEditorToolBarModel::EUncheckRule::AllButtons);
    Build(nav);
    nav.SetChecked(kCmdSmartSnapping, true);
    nav.SetChecked(tool1, true);
    nav.SetEnabled(tool1, false);
    // The command passed in is the one button to be spared, and neither of the two checked above
    // is it.
    nav.UncheckOtherButtons(kCmdMoveObjects);
    EXPECT_FALSE(nav.IsChecked(kCmdSmartSnapping));
    EXPECT_FALSE(nav.IsChecked(tool1));
    // Entry 8 is tool1, which was disabled before the call.
    EXPECT_TRUE(nav.GetEntries()[8].enabled);
}

TEST(ToolbarPicture, OnlyUsableTexturesReplaceTheDefaultPicture)
{
    struct Case
    {
        std::uint32_t width, height, depth;
        std::size_t bytes;
        bool copied;
    };
    // Depth must be 24 and neither side may be zero or above 32. The 33 x 1 texture has only 99
    // bytes and is still refused, as it is one pixel too wide. The last case claims 32 * 32 * 3 =
    // 3072 bytes but brings 100, so copying by the claimed size would read past its end.
    const Case cases[] = {
        {32, 32, 24, 32 * 32 * 3, true},
        {16, 8, 24, 16 * 8 * 3, true},
        {0, 32, 24, 0, false},
        {32, 0, 24, 0, false},
        {32, 32, 32, 32 * 32 * 4, false},
        {32, 32, 8, 32 * 32, false},
        // Larger than the picture: refused rather than written past it.
        {64, 64, 24, 64 * 64 * 3, false},
        {33, 1, 24, 33 * 3, false},
        {32, 32, 24, 100, false}, // fewer bytes than the size claims
    };
    for (const Case& c : cases)
    {
        std::vector<std::uint8_t> bits(c.bytes);
        // Since 7 is odd, the pattern repeats only after 256 bytes, so pixels copied to the wrong
        // place would show up.
        for (std::size_t i = 0; i < bits.size(); ++i)
            bits[i] = static_cast<std::uint8_t>(i * 7);
        std::vector<std::uint8_t> picture;
        EXPECT_EQ(c.copied, CopyTexturePixels(c.width, c.height, c.depth, bits, picture))
            << c.width << "x" << c.height << "x" << c.depth;
        if (!c.copied)
        {
            // A refused texture must leave the target empty, which lets the entry keep its default
            // picture.
            EXPECT_TRUE(picture.empty());
            continue;
        }
        // The picture has its full size even for a smaller texture. This has to stop the test on
        // failure, because std::equal below would otherwise read past the end.
        ASSERT_EQ(kToolPictureBytes, picture.size());
        // Compares only the source's bytes; for the 16 x 8 texture these are the first 384 of the
        // picture.
        EXPECT_TRUE(std::equal(bits.begin(), bits.end(), picture.begin()));
    }
}
