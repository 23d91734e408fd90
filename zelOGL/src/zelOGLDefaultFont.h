// The driver's built-in default font: a font chunk stream generated at build time.
#pragma once

extern const unsigned char g_zelOGLDefaultFont[];
extern const unsigned long g_zelOGLDefaultFontSize;
// The font's licence notice, carried with it in the module.
extern const char g_zelOGLDefaultFontNotice[];
