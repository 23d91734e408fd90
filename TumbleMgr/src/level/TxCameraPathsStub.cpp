// The level's camera paths until their builder lands: a run has none.
#include "TxDominoSet.h"

void CDominoSet::BuildCameraPaths() {}

void CDominoSet::ClearCameraPaths() {}
