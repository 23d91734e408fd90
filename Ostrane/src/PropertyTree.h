// Named variant properties kept in a reference-counting AVL tree: shared by engines and object
// loaders, which both store deep copies under case-sensitive names.
#pragma once

#include "zelAVL.h"
#include "zelString.h"
#include "zelVariant.h"

typedef T_ZELAVL_REFCNT<CZelString, CZelVariant*> ZelPropertyTree;

// The stored variant, or null when the tree is absent or the name is missing or marked removed.
const CZelVariant* zelPropertyTreeGet(const ZelPropertyTree* tree, const CZelString& name);

// Assigns in place when the name is present, so pointers handed out by zelPropertyTreeGet stay
// valid; otherwise inserts a copy whose only reference is the tree's, creating the tree when absent.
void zelPropertyTreeSet(ZelPropertyTree*& tree, const CZelString& name, const CZelVariant& value);
