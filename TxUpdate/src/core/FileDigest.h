// Digests of files as lower-case hexadecimal text, read in blocks of 8192 bytes.
#pragma once

#include <string>

// 32 hexadecimal digits; empty when the file cannot be read.
std::string GetFileMD5(const std::string& path);
// 64 hexadecimal digits; empty when the file cannot be read.
std::string GetFileSHA256(const std::string& path);
