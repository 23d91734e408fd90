// The sound clip calls of scripts and objects. The clip manager belongs to the in-game interface,
// which installs none in the core yet: nothing plays, and every call answers that.
#include "TumbleMgr.h"

void* PlayGlobalSoundClip(const char*, int)
{
    return nullptr;
}

void* PlaySoundClipForObject(CTxWorldObject*, const char*, int)
{
    return nullptr;
}

void SetSoundClipGain(void*, float) {}
