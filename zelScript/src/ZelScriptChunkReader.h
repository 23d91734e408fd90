// Reads one script chunk from a stream (the scripting engine's LoadScript).
#pragma once

class CZelScript;
class CZelStream;

// A new script with one reference, or null when no kind record made one.
CZelScript* ZelReadScriptChunk(CZelStream* stream);
