// The game program's first game module. It is drawn once, then loads the game core: the engine's
// module switch (which, with nothing recorded, leaves no module active) followed by the base
// library's loading of the module named by "InternalModule", whose "ZelGameStartup" registers
// the core's screens and chooses the first one. When no screen comes of it, the module tells the
// host, which reports why and ends the main loop instead of showing an empty window.
#pragma once

#include "zelGameModule.h"
#include "zelVideoInterface.h"

#define TX_STARTUP_MODULE_NAME "_CZelInternalStartupModule"

class CZelInternalStartupModule : public CZelGameModule, public CZelVideoInterface
{
public:
    CZelInternalStartupModule() : CZelGameModule(CZelString(TX_STARTUP_MODULE_NAME)) {}
    ~CZelInternalStartupModule() override = default;

    void Action(CZelGameFrameParam* frame) override;
    void Render() override;

    int HasRendered() const { return m_bRenderedOnce; }

private:
    int m_bRenderedOnce = 0;
};

// Why the module of that name cannot serve as the game core: the system loader's own text for a
// file that exists but does not load, or a sentence saying that no such file was found. For a
// module that loads, the text says that it started no screen.
CZelString TxDescribeGameCoreFailure(const CZelString& moduleName);
