// A script module for the script-module tests: a constructor and destructor export and the data
// item through which the core hands over its active-level function.
extern "C" __attribute__((visibility("default"))) void* GetDominoSet = nullptr;

extern "C" __attribute__((visibility("default"))) void* CreateGear(void* param)
{
    return param;
}

extern "C" __attribute__((visibility("default"))) void DestroyGear(void*) {}
