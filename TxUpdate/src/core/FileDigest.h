// Digests of files as lower-case hexadecimal text, read in blocks of 8192 bytes.
#pragma once

#include <cstddef>
#include <string>

// 32 hexadecimal digits; empty when the file cannot be read.
std::string GetFileMD5(const std::string& path);
// 64 hexadecimal digits; empty when the file cannot be read.
std::string GetFileSHA256(const std::string& path);

// SHA-256 of bytes handed over piece by piece (a download as it is written).
class Sha256Stream
{
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;
    void Add(const void* data, size_t size);
    // 64 hexadecimal digits of everything added; empty if hashing failed.
    std::string FinishHex();

private:
    struct evp_md_ctx_st* m_context;
    bool m_ok;
};
