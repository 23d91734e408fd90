// Internal: a line for every console alive (zelConsole.cpp).
#pragma once

// Logs the text as an error of the highest priority on every console alive.
void zelLogToEveryConsole(const char* text);
