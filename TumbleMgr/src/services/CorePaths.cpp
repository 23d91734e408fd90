/*
 * The install path is whatever zelGetSysPath() returns; callers add the final slash.
 */
#include "TumbleMgr.h"
#include "zelConfig.h"

CZelString GetInstallPath()
{
    return zelGetSysPath();
}
