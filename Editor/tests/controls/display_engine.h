// The OpenGL engine of a display test, and the game core's video module over it where the test
// draws the core's objects: made as the editor makes them and released in the reverse order,
// once, at Stop() where the test's TearDown wants it (after its windows and levels are gone) or
// when the fixture goes.
#pragma once

#include "TumbleMgr.h"
#include "TxZelVideoModule.h"
#include "zelOGLEngine.h"
#include "zelVideoInit.h"

namespace editortest
{

class DisplayEngine
{
public:
    enum class Init
    {
        Lazily, // the engine starts at its first context
        Now,    // Init() before anything is drawn, as the main frame does
    };
    enum class CoreModule
    {
        Without,
        Installed, // the core's video module over the engine, installed as the core's
    };

    DisplayEngine() = default;
    DisplayEngine(const DisplayEngine&) = delete;
    DisplayEngine& operator=(const DisplayEngine&) = delete;
    ~DisplayEngine() { Stop(); }

    void Start(CoreModule module, Init init = Init::Lazily)
    {
        zelVideoInit();
        m_started = true;
        m_engine = new CZelVOpenGLEngine();
        if (init == Init::Now)
            m_engine->Init();
        if (module == CoreModule::Installed)
        {
            m_video = new CTxZelVideoModule(m_engine);
            TumbleMgr_SetVideoModule(m_video);
        }
    }

    void Stop()
    {
        if (m_video != nullptr)
        {
            TumbleMgr_SetVideoModule(nullptr);
            m_video->Release();
            m_video = nullptr;
        }
        if (m_engine != nullptr)
        {
            m_engine->Destroy();
            m_engine->Release();
            m_engine = nullptr;
        }
        if (m_started)
            zelVideoDestroy();
        m_started = false;
    }

    CZelVOpenGLEngine* Engine() const { return m_engine; }
    CTxZelVideoModule* Video() const { return m_video; }

private:
    CZelVOpenGLEngine* m_engine = nullptr;
    CTxZelVideoModule* m_video = nullptr;
    bool m_started = false;
};

} // namespace editortest
