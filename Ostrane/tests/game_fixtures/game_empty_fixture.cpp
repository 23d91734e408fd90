// A module that loads but has neither game entry: the engine must call nothing and end up with no
// active module.
#include "zelTypes.h"

ZEL_EXPORT_C int GameEmptyFixtureMarker()
{
    return 1;
}
