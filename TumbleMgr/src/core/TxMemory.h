// The three named memory managers of the object model, made on first use and deleted by
// TumbleMgr_Destroy. Blocks come from the general heap whatever manager serves them, so a block
// may be freed after its manager was deleted and made again.
#pragma once

#include <cstddef>

enum ETxMemManager
{
    TX_MEM_OBJECT = 0,   // "TxObject"
    TX_MEM_PROPERTY = 1, // "TxProperty"
    TX_MEM_VARIANT = 2,  // "TxVariant"
};

void* TxAllocate(ETxMemManager manager, std::size_t size, int line);
void TxFree(ETxMemManager manager, void* block);
// Deletes the managers that exist.
void TxDestroyMemManagers();
// 1 when the manager exists.
int TxMemManagerExists(ETxMemManager manager);
