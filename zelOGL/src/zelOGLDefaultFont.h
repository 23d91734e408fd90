// The driver's built-in default font: a font chunk stream generated at build time.
#pragma once

extern const unsigned char g_zelOGLDefaultFont[];
extern const unsigned long g_zelOGLDefaultFontSize;
