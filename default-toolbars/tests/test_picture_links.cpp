// The domino picture's dialog rules and one placement per selection; the topple-link tool's
// anchor and its link and unlink chain.
#include <cmath>

#include "PictureTools.h"
#include "StockMaths.h"
#include "recording_editor.h"

using namespace stockbars;
using namespace stockbars_test;

namespace
{

TEST(PictureSizeDialog, LimitsAndZeroDimensions)
{
    const struct
    {
        const char* width;
        const char* height;
        bool ok;
        std::uint32_t storedWidth, storedHeight;
    } cases[] = {
        {"500", "3", true, 200, 3},
        {"200", "200", true, 200, 200},
        {"0", "5", false, 0, 5},     // closes as cancelled, the zero kept for next time
        {"12", "abc", false, 12, 0}, // no number reads 0
        {"-1", "7", true, 200, 7},   // read unsigned: far above the limit
        {"99999999999", "1", true, 200, 1},
    };
    for (const auto& c : cases)
    {
        CPictureSizeDialog dialog;
        EXPECT_EQ(c.ok, dialog.Confirm(c.width, c.height)) << c.width << " " << c.height;
        EXPECT_EQ(c.storedWidth, dialog.GetWidth()) << c.width;
        EXPECT_EQ(c.storedHeight, dialog.GetHeight()) << c.height;
    }
    CPictureSizeDialog fresh;
    EXPECT_EQ("20", fresh.GetWidthText());
    EXPECT_EQ("20", fresh.GetHeightText());
}

using PictureTest = ToolTest;

TEST_F(PictureTest, ConfirmedBlockIsLimitedPlacedOnceAndTheToolLetGo)
{
    CDominoPicture tool;
    ui->QueuePromptAnswer("500");
    ui->QueuePromptAnswer("3");
    ASSERT_EQ(1, Pick(tool));
    EXPECT_TRUE(tool.HasPreview());
    Hover(tool, {4, 0, 6}, {0.0f, 0.0f});
    tool.Render();
    Press(tool, TXCMD_LEFT, {4, 0, 6}, {0.0f, 0.0f});
    Release(tool, TXCMD_LEFT, {4, 0, 6}, {0.0f, 0.0f});
    EXPECT_EQ(1u, CountCalls("picture 200x3"));
    ASSERT_EQ(1u, tools.pictures.size());
    EXPECT_EQ(4.0f, tools.pictures[0][12]);
    EXPECT_EQ(6.0f, tools.pictures[0][14]);
    EXPECT_FALSE(tool.HasPreview());
    EXPECT_EQ(nullptr, tools.current);
}

TEST_F(PictureTest, ZeroDimensionOrCancelLeavesTheToolUnselected)
{
    CDominoPicture tool;
    ui->QueuePromptAnswer("0");
    ui->QueuePromptAnswer("8");
    EXPECT_EQ(0, Pick(tool));
    EXPECT_FALSE(tool.HasPreview());

    // The next time the dialog shows the zero; cancelling it selects nothing either.
    ui->QueueCancel(editor::ScriptedAnswer::Kind::Prompt);
    EXPECT_EQ(0, Pick(tool));
    ASSERT_EQ(3u, ui->GetCalls().size());
    EXPECT_EQ(CPictureSizeDialog::kWidthLabel, ui->GetCalls()[2].text);
    EXPECT_EQ("0", ui->GetCalls()[2].defaultText);
    EXPECT_EQ(nullptr, tools.current);
    EXPECT_TRUE(tools.pictures.empty());
}

TEST_F(PictureTest, RightDragTurnsTheBlockAndRightClickDropsIt)
{
    CDominoPicture tool;
    tool.SetDialogRunner(
        [](CPictureSizeDialog& dialog, const char*, ZELHWND) { return dialog.Confirm("4", "5") ? 1 : 0; });
    ASSERT_EQ(1, Pick(tool));
    Press(tool, TXCMD_RIGHT, {0, 0, 0}, {0.0f, 0.0f});
    Hover(tool, {9, 0, 9}, {-0.1f, 0.0f}); // 11 whole degrees
    EXPECT_EQ("Rotate 11.00 (+11.00) degrees", Status(tool));
    Release(tool, TXCMD_RIGHT, {9, 0, 9}, {-0.1f, 0.0f});
    EXPECT_EQ("", Status(tool)); // nothing of its own while the right button is up
    float m[16];
    tool.GetPlacementMatrix(m);
    EXPECT_NEAR(std::cos(11.0f * kPi / 180.0f), m[0], 1e-6f);
    EXPECT_TRUE(tool.HasPreview());
    EXPECT_EQ(&tool, tools.current);

    Press(tool, TXCMD_RIGHT, {0, 0, 0}, {0.5f, 0.5f});
    Release(tool, TXCMD_RIGHT, {0, 0, 0}, {0.5f, 0.5f});
    EXPECT_FALSE(tool.HasPreview());
}

class ToppleTest : public ToolTest
{
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        for (int i = 0; i < 3; ++i)
        {
            dominoes[i] = new CTxDomino();
            dominoes[i]->SetExplicitID(i + 1);
        }
    }
    void TearDown() override
    {
        for (CTxDomino* d : dominoes)
            d->Release();
        ToolTest::TearDown();
    }
    void Click(CToppleConnect& tool, CTxWorldObject* object)
    {
        tool.Editor_SetWorldObject(object);
        Press(tool, TXCMD_LEFT, {0, 0, 0}, {0.0f, 0.0f});
        Release(tool, TXCMD_LEFT, {0, 0, 0}, {0.0f, 0.0f});
    }
    CTxDomino* dominoes[3] = {};
};

TEST_F(ToppleTest, SameDominoTwiceClearsTheAnchorWithoutALink)
{
    CToppleConnect tool;
    ASSERT_EQ(1, Pick(tool));
    Click(tool, dominoes[0]);
    EXPECT_EQ(dominoes[0], tool.GetAnchor());
    Click(tool, dominoes[0]);
    EXPECT_EQ(nullptr, tool.GetAnchor());
    EXPECT_EQ(0u, tools.calls.end() - std::find_if(tools.calls.begin(), tools.calls.end(),
                                                   [](const std::string& c) { return c.rfind("connect", 0) == 0; }));
}

TEST_F(ToppleTest, ClicksChainLinksAndAnAlreadyLinkedPairIsUnlinked)
{
    CToppleConnect tool;
    Pick(tool);
    CTxDomino* a = dominoes[0];
    CTxDomino* b = dominoes[1];
    Click(tool, a);
    Click(tool, b);
    Click(tool, a);
    EXPECT_EQ(1u, CountCalls("connect 2 1 1")); // B to A: linked
    EXPECT_EQ(1u, CountCalls("connect 1 2 0")); // A to B: the pair was linked, so unlinked
    EXPECT_EQ(a, tool.GetAnchor());

    // A chain: A then C links C to A; clicking anything else clears the anchor; picking the
    // tool again clears it too.
    Click(tool, dominoes[2]);
    EXPECT_EQ(1u, CountCalls("connect 3 1 1"));
    Click(tool, nullptr);
    EXPECT_EQ(nullptr, tool.GetAnchor());
    Click(tool, b);
    Pick(tool);
    EXPECT_EQ(nullptr, tool.GetAnchor());
}

TEST_F(ToppleTest, AnchorHeldByTheToolOutlivesItsRemovalFromTheLevel)
{
    CToppleConnect tool;
    Pick(tool);
    auto* gone = new CTxDomino();
    gone->SetExplicitID(9);
    Click(tool, gone);
    gone->Release(); // the level let go of it (an undo, say)
    Click(tool, dominoes[0]);
    EXPECT_EQ(1u, CountCalls("connect 1 9 1"));
    tool.Render();
}

} // namespace
