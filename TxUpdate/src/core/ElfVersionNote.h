// The version text of an installed file: the ELF note named "Ostrane" of type 1 that the build
// writes into every program and module, holding "a.b.c.d".
//
// The reader trusts nothing in the file: every offset and size is checked against the file's
// length before it is read, and the note areas it reads are bounded.
#pragma once

#include <string>

// "a.b.c.d" with each part a decimal number from 0 to 65535; "0.0.0.0" for any file that is
// not an ELF file, has no such note, or whose note does not hold four such numbers.
std::string GetFileVersionText(const std::string& path);

// The note's text as stored (trailing NULs removed), whatever its form; false for a file that is
// not an ELF file or has no such note. The game core reads its program's version through it.
bool ReadElfVersionNote(const std::string& path, std::string& text);
