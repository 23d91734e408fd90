// The screens of the game by registered name.
#include "TxStartupScreens.h"

#include "zelGameModule.h"

CZelGameModule* TxCreateStartupScreen(const char* name)
{
    return new CZelGameModule(CZelString(name));
}

CZelVariant TxMakeHandOverVariant(const CZelString& levelPath)
{
    return CZelVariant(levelPath.GetString());
}
