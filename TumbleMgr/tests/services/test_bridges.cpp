// The registry's video bridge slot and editor handle: one reference held for the installed
// bridge, the previous one let go, and the end of the core letting go of it.
#include <gtest/gtest.h>

#include "TumbleMgr.h"
#include "TxZelVideoModule.h"

TEST(TumbleMgrBridges, TheVideoSlotHoldsOneReferenceToTheInstalledBridge)
{
    auto* first = new CTxZelVideoModule(nullptr);
    auto* second = new CTxZelVideoModule(nullptr);
    EXPECT_EQ(nullptr, TumbleMgr_GetVideoModule());

    TumbleMgr_SetVideoModule(first);
    EXPECT_EQ(first, TumbleMgr_GetVideoModule());
    EXPECT_EQ(2, first->GetRefCount());
    EXPECT_EQ(2, first->GetRefCount()) << "the getter adds no reference";

    // Installing the installed bridge again keeps exactly the registry's one reference.
    TumbleMgr_SetVideoModule(first);
    EXPECT_EQ(first, TumbleMgr_GetVideoModule());
    EXPECT_EQ(2, first->GetRefCount());
    // Its only reference being the registry's, it survives a second installation too.
    first->Release();
    TumbleMgr_SetVideoModule(first);
    ASSERT_EQ(first, TumbleMgr_GetVideoModule());
    EXPECT_EQ(1, first->GetRefCount());

    TumbleMgr_SetVideoModule(second); // the last reference to the first one goes
    EXPECT_EQ(second, TumbleMgr_GetVideoModule());
    EXPECT_EQ(2, second->GetRefCount());
    TumbleMgr_SetVideoModule(nullptr);
    EXPECT_EQ(nullptr, TumbleMgr_GetVideoModule());
    EXPECT_EQ(1, second->GetRefCount());

    TumbleMgr_SetVideoModule(second);
    TumbleMgr_Destroy();
    EXPECT_EQ(nullptr, TumbleMgr_GetVideoModule());
    EXPECT_EQ(1, second->GetRefCount());
    second->Release();
}

TEST(TumbleMgrBridges, TheEditorHandleIsStoredAsGiven)
{
    int editor = 0;
    EXPECT_EQ(nullptr, GetCoreEditorHandle());
    TumbleMgr_SetEditorHandle(&editor);
    EXPECT_EQ(&editor, GetCoreEditorHandle());
    TumbleMgr_SetEditorHandle(nullptr);
    EXPECT_EQ(nullptr, GetCoreEditorHandle());
}
