// The default toolbars plug-in module: its tool classes come whole from StockbarsTools (linked
// as a whole archive), so every tool is in the module whichever of them its entry names.
#include "DominoTools.h"
