// UTF-16 text as UTF-8, as the server writes it to its log and its report store plug-ins
// hand it to their databases. An unpaired surrogate becomes U+FFFD.
#pragma once

#include <cstddef>
#include <string>

#include "vrtTypes.h"

// The first length units of the text (a NUL among them is kept as a byte 0).
VRT_API std::string vrtUtf8(const char16_t* text, size_t length);

// The text up to its NUL; null is empty.
inline std::string vrtUtf8(const char16_t* text)
{
    return vrtUtf8(text, text ? std::char_traits<char16_t>::length(text) : 0);
}
