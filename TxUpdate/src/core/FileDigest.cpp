#include "FileDigest.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <unistd.h>

namespace
{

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
    unsigned char block[8192];
    bool ok = true;
    for (;;)
    {
        const ssize_t got = read(fd, block, sizeof(block));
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
    return DigestHex(path, EVP_md5());
}

std::string GetFileSHA256(const std::string& path)
{
    return DigestHex(path, EVP_sha256());
}

Sha256Stream::Sha256Stream() : m_context(EVP_MD_CTX_new())
{
    m_ok = m_context && EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr) == 1;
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
    m_ok = false;
    return Hex(value, length);
}
