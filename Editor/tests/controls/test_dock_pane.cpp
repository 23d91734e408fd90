// The sidebar bars' pane settings: fixed in place at their side.
#include <gtest/gtest.h>

#include "CTxDockPane.h"

using namespace editor;

// Builds the sidebar pane settings for both sides and checks that neither can be moved, floated,
// resized or closed.
TEST(DockPane, SidebarBarsCannotBeDraggedFloatedOrResized)
{
    for (bool left : {false, true})
    {
        const wxAuiPaneInfo pane = MakeSidebarPaneInfo("General", left);
        EXPECT_FALSE(pane.IsMovable()) << left;
        EXPECT_FALSE(pane.IsFloatable()) << left;
        EXPECT_FALSE(pane.IsResizable()) << left;
        EXPECT_FALSE(pane.HasCloseButton()) << left;
        EXPECT_FALSE(pane.IsTopDockable()) << left;
        EXPECT_FALSE(pane.IsBottomDockable()) << left;
        // The dock direction and the left-dockable flag must both follow the side asked for, or
        // the bar would open at the wrong edge.
        EXPECT_EQ(left, pane.IsLeftDockable());
        EXPECT_EQ(left ? wxAUI_DOCK_LEFT : wxAUI_DOCK_RIGHT, pane.dock_direction);
        EXPECT_EQ("General", pane.caption);
    }
}
