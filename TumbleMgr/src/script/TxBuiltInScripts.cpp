// The built-in Lua scripts are TEXT resources of the core (content/src/lua/system, packed with
// CR LF line ends), read here from the core's resource table by number.
#include "TxBuiltInScripts.h"

#include "TxResources.h"

CZelString TxLoadBuiltInScript(int resourceId)
{
    if (resourceId != TX_TEXT_MATRIX_FUNCTIONS && resourceId != TX_TEXT_GEOMETRY_FUNCTIONS &&
        resourceId != TX_TEXT_DEFINITIONS)
        return CZelString();
    return LoadResourceText(static_cast<std::uint32_t>(resourceId));
}
