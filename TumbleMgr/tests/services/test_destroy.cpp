// TumbleMgr_Destroy: the three named memory managers go, the consoles are let go, and objects
// made before or after still come and go.
#include <gtest/gtest.h>

#include "TumbleMgr.h"
#include "TxMemory.h"
#include "TxObject.h"
#include "TxProperty.h"

TEST(TumbleMgrDestroy, DeletesTheManagersThatExistAndLaterUseMakesThemAgain)
{
    auto* survivor = new CTxObject();
    survivor->SetProperty("Kept", CTxVariant("across the end"));
    auto* loose = new CTxVariant(1);
    EXPECT_TRUE(TxMemManagerExists(TX_MEM_OBJECT));
    EXPECT_TRUE(TxMemManagerExists(TX_MEM_PROPERTY));
    EXPECT_TRUE(TxMemManagerExists(TX_MEM_VARIANT));

    auto* console = new CTxConsole("Log", nullptr, nullptr);
    TumbleMgr_AddConsole(console);
    TumbleMgr_Destroy();
    EXPECT_FALSE(TxMemManagerExists(TX_MEM_OBJECT));
    EXPECT_FALSE(TxMemManagerExists(TX_MEM_PROPERTY));
    EXPECT_FALSE(TxMemManagerExists(TX_MEM_VARIANT));
    EXPECT_EQ(0u, TumbleMgr_GetConsoleCount());
    EXPECT_EQ(1, console->GetRefCount());

    // Memory of any manager goes back to the general heap: an object made before the end is
    // released after it.
    survivor->Release();
    console->Release();
    delete loose;
    CTxObject after;
    after.SetProperty("New", CTxVariant(1));
    EXPECT_TRUE(TxMemManagerExists(TX_MEM_PROPERTY));
    TumbleMgr_Destroy();
    TumbleMgr_Destroy();
}
