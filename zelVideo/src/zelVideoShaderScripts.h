// The built-in shader program texts (GLSL 1.20), one vertex and one fragment program per type.
#pragma once

// Null for a type outside 0..5.
const char* zelVideoDefaultVertexProgram(int type);
const char* zelVideoDefaultPixelProgram(int type);
