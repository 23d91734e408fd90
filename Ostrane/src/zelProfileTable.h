// The process-wide profile table, emptied by zelInit and destroyed by zelDestroy.
#pragma once

// Deletes the table, releasing every profile; the next hook that ends starts a new one.
void zelDestroyProfileTable();
