// The editor's own tools as tool buttons over an editor module that notes what they ask: the
// ruler's presses and text, and the machine placement's keys, turn drag, cancel, status text and
// placing without a template.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ViewportToolButtons.h"
#include "editor/null_editor.h"

using namespace editor;

namespace
{
class NotingEditor : public NullEditor
{
public:
    int IsCursorInView() override { return inView ? 1 : 0; }
    void RefreshViews() override { ++refreshes; }
    void SetCurrentTool(CTxButton* tool) override { currentTools.push_back(tool); }
    int SetCursor(ETXEditorCursorType type) override
    {
        cursors.push_back(type);
        return 1;
    }
    int SetCursorViewportPos(const VDouble& position) override
    {
        cursorMoves.push_back(position);
        return 1;
    }
    // Whole quarter turns.
    void SnapAngle(float* radians) override { *radians = std::round(*radians / 1.5707964f) * 1.5707964f; }
    void AddMachine(CTxMachineTemplate*, const float*, T_ZELArray<CTxWorldObject*>*) override { ++machinesAdded; }

    bool inView = true;
    int refreshes = 0;
    std::vector<CTxButton*> currentTools;
    std::vector<int> cursors;
    std::vector<VDouble> cursorMoves;
    int machinesAdded = 0;
};
} // namespace

TEST(OwnToolButtons, TheRulerMeasuresFromTheAnchorAPressSetsAndTheNextClears)
{
    NotingEditor module;
    auto* ruler = new CRulerTool();
    ruler->SetEditorModule(&module);
    EXPECT_EQ(kOwnToolCursor, ruler->Editor_GetDefaultCursor());
    VTriple anchor{1, 0, 0};
    ruler->OnBtnDown(TXCMD_RIGHT, {0, 0}, &anchor);
    EXPECT_FALSE(ruler->GetState().HasAnchor()) << "only the primary button measures";
    module.inView = false;
    ruler->OnBtnDown(TXCMD_LEFT, {0, 0}, &anchor);
    EXPECT_FALSE(ruler->GetState().HasAnchor()) << "outside the view";
    module.inView = true;
    ruler->OnBtnDown(TXCMD_LEFT, {0, 0}, &anchor);
    ASSERT_TRUE(ruler->GetState().HasAnchor());
    ruler->Editor_SetWorldPosition(VTriple{4, 4, 0});
    ruler->Editor_SetWorldObject(nullptr);
    EXPECT_EQ("Object: (none)\nPos: (4.00,4.00,0.00)\nDir: (0.60,0.80,0.00)\nDistance: 5.00 cm",
              ruler->GetMeasureText());
    ruler->OnBtnDown(TXCMD_LEFT, {0, 0}, &anchor);
    EXPECT_FALSE(ruler->GetState().HasAnchor()) << "a second click clears the measurement";
    EXPECT_EQ("", ruler->GetMeasureText());
    ruler->OnBtnDown(TXCMD_LEFT, {0, 0}, &anchor);
    EXPECT_EQ(1, ruler->Editor_OnSelectedFromToolbar());
    EXPECT_FALSE(ruler->GetState().HasAnchor()) << "choosing the tool again starts without an anchor";
    ruler->Release();
}

TEST(OwnToolButtons, TheMachinePlacementTurnsByKeysAndDragsAndASecondaryClickCancels)
{
    NotingEditor module;
    int deselected = 0;
    auto* tool = new CAddMachineTool([&] { ++deselected; });
    tool->SetEditorModule(&module);
    EXPECT_EQ(1, tool->Editor_OnSelectedFromToolbar());

    // Four Q presses give the first orientation back; a turn is kept for the next use.
    const ToolMatrix start = tool->GetPlacementState().GetKeyMatrix();
    for (int i = 0; i < 4; ++i)
        tool->OnChar('q');
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_NEAR(start[i], tool->GetPlacementState().GetKeyMatrix()[i], 1e-5f) << i;
    tool->OnChar('W');
    tool->Editor_OnSelectedFromToolbar();
    EXPECT_NEAR(0.0f, tool->GetPlacementState().GetKeyMatrix()[0], 1e-5f) << "the key turn stays";

    // The point follows the cursor, except while a turn drag runs.
    tool->Editor_SetWorldPosition(VTriple{3, 0, 5});
    EXPECT_FLOAT_EQ(3.0f, tool->GetPlacement()[12]);
    tool->OnBtnDown(TXCMD_RIGHT, {0, 0}, nullptr);
    EXPECT_EQ(std::vector<int>{0}, module.cursors) << "the cursor hides for the turn";
    tool->Editor_SetWorldPosition(VTriple{9, 0, 9});
    EXPECT_FLOAT_EQ(3.0f, tool->GetPlacement()[12]);
    tool->OnCursorOn({-0.4f, -0.4f}, nullptr); // 1.6 radians, snapped to a quarter turn
    char status[64];
    int handled = 0;
    tool->Editor_OnUpdateStatusBar(status, sizeof status, &handled);
    EXPECT_EQ(1, handled);
    EXPECT_EQ("Rotate 90.00 degrees", std::string(status));
    tool->OnBtnUp(TXCMD_RIGHT, {-0.4f, -0.4f}, nullptr);
    ASSERT_EQ(1u, module.cursorMoves.size()) << "the cursor goes back to where the turn began";
    EXPECT_TRUE(module.currentTools.empty());

    // The status text never runs past the caller's buffer.
    char small[5];
    std::memset(small, 'x', sizeof small);
    tool->Editor_OnUpdateStatusBar(small, sizeof small, &handled);
    EXPECT_EQ("Rota", std::string(small));

    // A secondary click without movement cancels: the template deselected, the tool dropped.
    tool->OnBtnDown(TXCMD_RIGHT, {0.2f, 0.2f}, nullptr);
    tool->OnBtnUp(TXCMD_RIGHT, {0.2f, 0.2f}, nullptr);
    EXPECT_EQ(1, deselected);
    EXPECT_EQ(std::vector<CTxButton*>{nullptr}, module.currentTools);

    // Without a selected template a primary click places nothing and the tool stays.
    tool->OnBtnUp(TXCMD_LEFT, {0, 0}, nullptr);
    EXPECT_EQ(0, module.machinesAdded);
    EXPECT_EQ(2, deselected);
    EXPECT_EQ(1u, module.currentTools.size());
    tool->Release();
}
