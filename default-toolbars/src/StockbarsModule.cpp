// The default toolbars plug-in module: its tool classes come whole from StockbarsTools (linked
// as a whole archive). Loading the module does no work (the game loads the plug-in folder too);
// the editor calls the two exports when its main frame is made and destroyed.
#include "StockbarsEntry.h"

extern "C" __attribute__((visibility("default"))) int LoadToolbars(CTxEditorModule* module)
{
    return stockbars::LoadDefaultToolbars(module);
}

extern "C" __attribute__((visibility("default"))) int UnloadToolbars(CTxEditorModule* module)
{
    return stockbars::UnloadDefaultToolbars(module);
}
