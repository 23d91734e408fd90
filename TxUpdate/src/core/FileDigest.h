// Digests of files as lower-case hexadecimal text, read in blocks of 256 KiB.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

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

// SHA-256 of a file while it is being written, taken on a thread of its own that reads back
// through the file's own descriptor what the writer has reported written: the digest is that
// of the file's bytes, not of a copy of them, and it is ready as soon as the last write is.
class FollowingSha256
{
public:
    explicit FollowingSha256(int fd);
    ~FollowingSha256(); // stops the thread without waiting for the rest
    FollowingSha256(const FollowingSha256&) = delete;
    FollowingSha256& operator=(const FollowingSha256&) = delete;

    // The writer: the file now holds this many bytes from its start.
    void Written(uint64_t total);
    // Waits until every byte reported written is hashed: 64 hexadecimal digits, or empty when
    // the file could not be read back.
    std::string Finish();

private:
    void Run();

    int m_fd;
    Sha256Stream m_digest;
    std::mutex m_lock;
    std::condition_variable m_changed;
    uint64_t m_written = 0;
    bool m_finishing = false;
    bool m_abandoned = false;
    bool m_failed = false;
    std::thread m_thread;
};
