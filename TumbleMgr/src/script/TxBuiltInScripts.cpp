// The built-in Lua scripts are TEXT resources of the core (content/src/lua/system, packed with
// CR LF line ends), read here from the core's resource table by number.
#include "TxBuiltInScripts.h"

#include <string>

#include "TxResources_tumblemgr.h"

CZelString TxLoadBuiltInScript(int resourceId)
{
    if (resourceId != TX_TEXT_MATRIX_FUNCTIONS && resourceId != TX_TEXT_GEOMETRY_FUNCTIONS &&
        resourceId != TX_TEXT_DEFINITIONS)
        return CZelString();
    const auto bytes = TxFindResource(g_txResources_tumblemgr, "TEXT", static_cast<std::uint32_t>(resourceId));
    return CZelString(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()).c_str());
}
