/*
 * Computes MD5 and SHA-256 digests through OpenSSL and gives them as hexadecimal text, with an
 * empty string standing for failure. A whole file is read in blocks and fed to one digest context;
 * a stream object does the same for bytes handed to it piece by piece. The following variant owns
 * such a stream and a thread: the writer reports how far it has got, the thread reads those bytes
 * back and hashes them, and finishing waits for it to catch up.
 */
#include "FileDigest.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <vector>
#include <openssl/evp.h>
#include <unistd.h>

namespace
{

const size_t kReadBlock = 256 * 1024;

// The provider's implementation fetched once (OpenSSL 3 looks it up on every initialisation
// otherwise); the SHA extensions are used where the processor has them.
const EVP_MD* Sha256()
{
    static EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return md ? md : EVP_sha256();
}

const EVP_MD* Md5()
{
    static EVP_MD* const md = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return md ? md : EVP_md5();
}

// The high half of a byte comes first: 0xAF gives index 10, then 15, so "af".
std::string Hex(const unsigned char* value, unsigned int length)
{
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i)
    {
        text += kHex[value[i] >> 4];
        text += kHex[value[i] & 15];
    }
    return text;
}

std::string DigestHex(const std::string& path, const EVP_MD* kind)
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), kind, nullptr) != 1)
        return std::string();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::string();
    // The file is read once, front to back: the kernel may read further ahead.
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    // One block per thread for all its files: a fresh block per file costs more than a small
    // file's hashing (allocating and clearing it, and faulting its pages in).
    thread_local const std::unique_ptr<unsigned char[]> buffer(new unsigned char[kReadBlock]);
    unsigned char* block = buffer.get();
    bool ok = true;
    for (;;)
    {
        const ssize_t got = read(fd, block, kReadBlock);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        if (EVP_DigestUpdate(context.get(), block, static_cast<size_t>(got)) != 1)
        {
            ok = false;
            break;
        }
    }
    close(fd);
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!ok || EVP_DigestFinal_ex(context.get(), value, &length) != 1)
        return std::string();
    return Hex(value, length);
}

} // namespace

std::string GetFileMD5(const std::string& path)
{
    return DigestHex(path, Md5());
}

std::string GetFileSHA256(const std::string& path)
{
    return DigestHex(path, Sha256());
}

Sha256Stream::Sha256Stream() : m_context(EVP_MD_CTX_new())
{
    m_ok = m_context && EVP_DigestInit_ex(m_context, Sha256(), nullptr) == 1;
}

Sha256Stream::~Sha256Stream()
{
    EVP_MD_CTX_free(m_context);
}

void Sha256Stream::Add(const void* data, size_t size)
{
    if (m_ok)
        m_ok = EVP_DigestUpdate(m_context, data, size) == 1;
}

std::string Sha256Stream::FinishHex()
{
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!m_ok || EVP_DigestFinal_ex(m_context, value, &length) != 1)
        return std::string();
    // The context is spent, so a second call returns an empty string and a later Add is ignored.
    m_ok = false;
    return Hex(value, length);
}

// The thread starts in the body, once the members it uses have been constructed. The descriptor is
// borrowed and has to stay open until Finish or the destructor has joined the thread.
FollowingSha256::FollowingSha256(int fd) : m_fd(fd)
{
    m_thread = std::thread([this] { Run(); });
}

// Run looks at m_abandoned between rounds, so a round already begun is still read to its end
// before the join returns.
FollowingSha256::~FollowingSha256()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_abandoned = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

// total is the whole length so far, not an increment, and must not go down: after Finish, Run
// leaves when its own count equals the last total.
void FollowingSha256::Written(uint64_t total)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_written = total;
    }
    m_changed.notify_one();
}

std::string FollowingSha256::Finish()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_finishing = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    // The join has ended the thread, which is why m_failed and m_digest can be read here without
    // the lock.
    return m_failed ? std::string() : m_digest.FinishHex();
}

void FollowingSha256::Run()
{
    std::vector<unsigned char> block(1u << 20);
    uint64_t hashed = 0;
    for (;;)
    {
        uint64_t target = 0;
        {
            std::unique_lock<std::mutex> guard(m_lock);
            m_changed.wait(guard, [&] { return m_abandoned || m_finishing || m_written > hashed; });
            // Finishing alone is not enough to leave. With 3 MiB reported and 1 MiB hashed, the
            // thread hashes the other 2 MiB and returns on the next pass.
            if (m_abandoned || (m_finishing && m_written == hashed))
                return;
            target = m_written;
        }
        // The lock is released by now, so Written does not wait for reading or hashing.
        while (hashed < target)
        {
            const size_t want = static_cast<size_t>(std::min<uint64_t>(target - hashed, block.size()));
            // pread leaves the descriptor's file offset alone, which the writer may be using for
            // its own writes.
            const ssize_t got = pread(m_fd, block.data(), want, static_cast<off_t>(hashed));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
            {
                // The file lost bytes it was said to hold: no digest.
                m_failed = true;
                return;
            }
            m_digest.Add(block.data(), static_cast<size_t>(got));
            hashed += static_cast<uint64_t>(got);
        }
    }
}
