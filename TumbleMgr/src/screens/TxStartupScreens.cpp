// The screens of the game by registered name.
#include "TxStartupScreens.h"

#include "TxgBase.h"
#include "TxgLevelIntro.h"
#include "TxgLoadFailed.h"
#include "TxgLoader.h"
#include "TxgMainPlayScreen.h"
#include "TxgOptions.h"
#include "TxgToppleViewScreen.h"

#include <cstring>

namespace
{

// A screen whose own class the core does not carry: the screen base alone under the registered
// name, bound to the engine's video and audio engines like every screen.
class CTxgStandInScreen final : public CTxgBase
{
public:
    explicit CTxgStandInScreen(const char* name) : CTxgBase(CZelString(name)) {}
    void Init(CZelGameInitParam* param) override { BindVideo(param); }
};

} // namespace

CZelGameModule* TxCreateStartupScreen(const char* name)
{
    if (std::strcmp(name, "Options") == 0)
        return new CTxgOptions();
    if (std::strcmp(name, "Loader") == 0)
        return new CTxgLoader();
    if (std::strcmp(name, "LoadFailed") == 0)
        return new CTxgLoadFailed();
    if (std::strcmp(name, "LevelIntro") == 0)
        return new CTxgLevelIntro();
    if (std::strcmp(name, "MainPlay") == 0)
        return (new CTxgMainPlayScreen())->AsModule();
    if (std::strcmp(name, "ToppleView") == 0)
        return (new CTxgToppleViewScreen())->AsModule();
    return new CTxgStandInScreen(name);
}

CZelVariant TxMakeHandOverVariant(const CZelString& levelPath)
{
    CZelVariant out;
    CTxgBase::BuildHandOver(nullptr, nullptr, CZelVariant(levelPath.GetString()), out);
    return out;
}
