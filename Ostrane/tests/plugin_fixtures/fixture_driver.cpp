// A minimal engine driver: its engine says what it is, and its destruction entry reports each
// call through a counter whose address the test stores in the property "DestroyCounter".
#include <cstdint>

#include "zelEngine.h"

namespace
{

class CFixtureEngine : public CZelEngine
{
public:
    CFixtureEngine() { SetProperty("Driver", CZelVariant("fixture")); }
};

} // namespace

ZEL_EXPORT_C CZelEngine* CreateVideoEngine()
{
    return new CFixtureEngine();
}

ZEL_EXPORT_C void DestroyVideoEngine(CZelEngine* engine)
{
    if (engine == nullptr)
        return;
    const CZelVariant* counter = engine->GetProperty("DestroyCounter");
    if (counter != nullptr && counter->GetType() == ZELVAR_INT64)
        ++*reinterpret_cast<int*>(static_cast<std::intptr_t>(counter->GetInt64()));
    engine->Release();
}
