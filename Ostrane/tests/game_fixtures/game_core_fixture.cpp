// A small game core: registers two screens and a menu from ZelGameStartup, chooses "Title" as the
// first screen, and writes what happens to it into the engine property "FixtureTrace" so that the
// test can read the order of events after this module is gone.
#include "zelGameEngine.h"
#include "zelGameModule.h"
#include "zelMenuModule.h"
#include "zelVariant.h"

namespace
{
// Leaves a semicolon-separated history of module events in an engine property, which outlives the
// objects that wrote it. ZelGameStartup stores the engine and registers the modules, and their
// overrides then report through Trace. Screens keep their own engine pointer from Init, while
// menus use this shared one. ZelGameShutdown clears the shared pointer, so a menu event after it
// leaves no trace but a screen event still does.
CZelGameEngine* g_pEngine = nullptr;

// Reads the old text, extends it and writes the whole back: "startup" followed by "init Pause"
// becomes "startup;init Pause". A null engine drops the event.
void Trace(CZelGameEngine* engine, const CZelString& event)
{
    if (engine == nullptr)
        return;
    CZelString text;
    const CZelVariant* old = engine->GetProperty(CZelString("FixtureTrace"));
    if (old != nullptr)
        text = CZelString(*old);
    if (!text.IsEmpty())
        text += CZelString(";");
    text += event;
    engine->SetProperty(CZelString("FixtureTrace"), CZelVariant(text.GetString()));
}

class FixtureScreen : public CZelGameModule
{
public:
    explicit FixtureScreen(const char* name) : CZelGameModule(CZelString(name)) {}
    // A screen that was not initialised still has a null engine here, so its release goes
    // unrecorded.
    ~FixtureScreen() override { Trace(m_pTraceEngine, CZelString("release ") + GetName()); }

    void Init(CZelGameInitParam* param) override
    {
        CZelGameModule::Init(param);
        m_pTraceEngine = GetGameEngine();
    }
    void Activate(CZelGameActivateParam* param) override
    {
        // Without data the entry ends in a space, as in "activate Intro "; with "first" it reads
        // "activate Title first".
        CZelString data;
        if (param->GetData() != nullptr)
            data = CZelString(*param->GetData());
        Trace(m_pTraceEngine, CZelString("activate ") + GetName() + " " + data);
    }
    void Deactivate() override { Trace(m_pTraceEngine, CZelString("deactivate ") + GetName()); }
    void Destroy() override
    {
        // Recorded before the base call, so events that call causes come later in the trace.
        Trace(m_pTraceEngine, CZelString("destroy ") + GetName());
        CZelGameModule::Destroy();
    }

private:
    CZelGameEngine* m_pTraceEngine = nullptr;
};

class FixtureMenu : public CZelMenuModule
{
public:
    FixtureMenu(CZelGameEngine* engine, const char* name) : CZelMenuModule(engine, CZelString(name)) {}
    ~FixtureMenu() override { Trace(g_pEngine, CZelString("release ") + GetName()); }

    void SetScript(const CZelString& text, int rebuild) override { m_strScript = text; }
    CZelString GetScript() override { return m_strScript; }
    void Init() override { Trace(g_pEngine, CZelString("init ") + GetName()); }
    void Destroy() override
    {
        Trace(g_pEngine, CZelString("destroy ") + GetName());
        CZelMenuModule::Destroy();
    }
    void Deactivate() override
    {
        Trace(g_pEngine, CZelString("deactivate ") + GetName());
        CZelMenuModule::Deactivate();
    }

private:
    CZelString m_strScript;
};
} // namespace

ZEL_EXPORT_C void ZelGameStartup(CZelGameInitParam* param)
{
    g_pEngine = param->GetGameEngine();
    Trace(g_pEngine, CZelString("startup"));
    g_pEngine->AddGameModule(new FixtureScreen("Intro"), param, 0);
    g_pEngine->AddGameModule(new FixtureScreen("Title"), param, 0);
    g_pEngine->AddMenuModule(new FixtureMenu(g_pEngine, "Pause"), param, 0);
    g_pEngine->InitMenuModules();
    // The lower-case name differs from the registered "Title", so finding the screen relies on the
    // engine ignoring case.
    g_pEngine->SetInitialModule(CZelString("title"), CZelVariant("first"));
}

ZEL_EXPORT_C void ZelGameShutdown()
{
    // Must precede the reset below, because Trace drops events once the pointer is null.
    Trace(g_pEngine, CZelString("shutdown"));
    g_pEngine = nullptr;
}
