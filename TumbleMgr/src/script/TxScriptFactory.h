// The script-made kinds' table, and the test-only hook that adds a kind to it.
#pragma once

class CTxWorldObject;

// Adds a kind after the table's own rows (names are not copied). Tests only: the core's kinds
// join the table where they are built.
void TxAddScriptKindForTest(const char* createName, const char* destroyName, CTxWorldObject* (*make)());
void TxClearScriptKindsForTest();
