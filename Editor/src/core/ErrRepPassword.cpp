/*
 * Keeps the error report password in the editor settings, encrypted with AES-256-GCM under a
 * random key stored in a separate file in the user folder. Writing loads or creates the key, seals
 * the password into a line of text and stores that; reading runs the same path backwards but never
 * creates a key. The sealed text is the prefix, nonce, ciphertext and tag in hex, joined by
 * colons. Failures come back as empty optionals, false or an empty string, without saying which
 * step failed.
 */
#include "ErrRepPassword.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "EditorSettings.h"
#include "zelConfig.h"

namespace editor
{
namespace
{
// Marks the layout of the sealed text; SplitSealed refuses text that starts otherwise.
constexpr const char* kPrefix = "gcm1";
// In bytes, and twice as many characters in hex. An 8-byte password therefore seals to 4 + 24 + 16
// + 32 characters plus three colons, 79 in all.
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
// Longer sealed texts are no password the settings page wrote.
constexpr std::size_t kMaxPassword = 1024;
constexpr mode_t kKeyFileMode = 0600;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::string Hex(const std::uint8_t* bytes, std::size_t count)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
    {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xF];
    }
    return text;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    // Capital letters are refused as well, since Hex writes only small ones.
    return -1;
}

bool Unhex(const std::string& text, std::vector<std::uint8_t>& bytes)
{
    // Two digits make a byte, so an odd count cannot be valid. Empty text passes and gives no
    // bytes.
    if (text.size() % 2 != 0)
        return false;
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); i += 2)
    {
        const int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
        // On this return the output may already hold the bytes before the bad digit, so callers
        // must not use it.
        if (high < 0 || low < 0)
            return false;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return true;
}

// The three hex fields after the prefix.
bool SplitSealed(const std::string& sealed, std::string fields[3])
{
    const std::string head = std::string(kPrefix) + ":";
    if (sealed.compare(0, head.size(), head) != 0)
        return false;
    std::size_t start = head.size();
    for (int i = 0; i < 3; ++i)
    {
        // The last field runs to the end of the text. A surplus colon ends up inside it and is
        // then refused by Unhex.
        const std::size_t end = i < 2 ? sealed.find(':', start) : sealed.size();
        if (end == std::string::npos)
            return false;
        fields[i] = sealed.substr(start, end - start);
        start = end + 1;
    }
    return true;
}

std::string KeyPath()
{
    // Nothing is put between the two parts, so the separator has to come from one of them.
    return std::string(zelGetUserPath().GetString()) + kPasswordKeyFile;
}

bool ReadAll(int fd, std::uint8_t* bytes, std::size_t count)
{
    std::size_t done = 0;
    while (done < count)
    {
        // One read may deliver fewer bytes than asked for, so the loop continues from where it
        // stopped. An early end of file counts as failure.
        const ssize_t n = read(fd, bytes + done, count - done);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    std::uint8_t extra;
    // One more read must find the end of the file; a longer file is not a key.
    return read(fd, &extra, 1) == 0;
}

bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t count)
{
    std::size_t done = 0;
    while (done < count)
    {
        const ssize_t n = write(fd, bytes + done, count - done);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<PasswordKey> ReadKeyFile(const std::string& path)
{
    // A symbolic link in place of the key file makes the open fail.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    PasswordKey key{};
    struct stat info;
    // The checks use the open descriptor, so they apply to the very file that is read. It must be
    // a regular file owned by the effective user, with no access for group or others, and exactly
    // as long as the key.
    const bool usable = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
                        (info.st_mode & (S_IRWXG | S_IRWXO)) == 0 && ReadAll(fd, key.data(), key.size());
    close(fd);
    if (!usable)
        return std::nullopt;
    return key;
}

std::optional<PasswordKey> MakeKeyFile(const std::string& path)
{
    PasswordKey key{};
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1)
        return std::nullopt;
    // O_EXCL makes this fail if the file exists, so an existing key is never overwritten; losing
    // it would make the stored password unreadable.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kKeyFileMode);
    if (fd < 0)
        return std::nullopt;
    // The key must reach the disk before a password sealed with it is stored.
    const bool written = WriteAll(fd, key.data(), key.size()) && fsync(fd) == 0;
    close(fd);
    if (!written)
    {
        // A partial file would count as an unusable key and block later attempts to create one.
        unlink(path.c_str());
        return std::nullopt;
    }
    return key;
}
} // namespace

std::optional<std::string> SealPassword(const PasswordKey& key, const std::string& password)
{
    if (password.size() > kMaxPassword)
        return std::nullopt;
    std::uint8_t nonce[kNonceSize];
    // A fresh nonce for each call, because GCM must not use the same nonce twice under one key.
    if (RAND_bytes(nonce, sizeof nonce) != 1)
        return std::nullopt;
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    // GCM output is as long as the input; the extra room also keeps the buffer from being empty
    // for an empty password.
    std::vector<std::uint8_t> cipher(password.size() + kTagSize);
    std::uint8_t tag[kTagSize];
    int length = 0, finalLength = 0;
    // The setting's name is authenticated but not encrypted. OpenPassword must pass the same
    // bytes, so renaming the setting makes stored passwords fail to open.
    const auto* aad = reinterpret_cast<const std::uint8_t*>(kPasswordSettingKey);
    // The order matters: cipher, nonce length, then key and nonce, then the extra data, which is
    // passed with a null output, then the text. The tag exists only after the final call. The
    // first failing step skips the rest.
    const bool sealed =
        context && EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key.data(), nonce) == 1 &&
        EVP_EncryptUpdate(context.get(), nullptr, &length, aad, static_cast<int>(std::strlen(kPasswordSettingKey))) ==
            1 &&
        EVP_EncryptUpdate(context.get(), cipher.data(), &length, reinterpret_cast<const std::uint8_t*>(password.data()),
                          static_cast<int>(password.size())) == 1 &&
        EVP_EncryptFinal_ex(context.get(), cipher.data() + length, &finalLength) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1;
    if (!sealed)
        return std::nullopt;
    return std::string(kPrefix) + ":" + Hex(nonce, kNonceSize) + ":" +
           Hex(cipher.data(), static_cast<std::size_t>(length + finalLength)) + ":" + Hex(tag, kTagSize);
}

std::optional<std::string> OpenPassword(const PasswordKey& key, const std::string& sealed)
{
    std::string fields[3];
    std::vector<std::uint8_t> nonce, cipher, tag;
    // Sizes are checked before decryption, since the nonce and tag are handed over as plain
    // pointers with fixed lengths. The ciphertext is as long as the password, so the same limit
    // fits both.
    if (!SplitSealed(sealed, fields) || !Unhex(fields[0], nonce) || !Unhex(fields[1], cipher) ||
        !Unhex(fields[2], tag) || nonce.size() != kNonceSize || tag.size() != kTagSize || cipher.size() > kMaxPassword)
        return std::nullopt;
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    std::vector<std::uint8_t> plain(cipher.size() + kTagSize);
    int length = 0, finalLength = 0;
    const auto* aad = reinterpret_cast<const std::uint8_t*>(kPasswordSettingKey);
    // The expected tag has to be set before the final call, which succeeds only if key, nonce,
    // setting name and ciphertext all match it.
    const bool opened =
        context && EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key.data(), nonce.data()) == 1 &&
        EVP_DecryptUpdate(context.get(), nullptr, &length, aad, static_cast<int>(std::strlen(kPasswordSettingKey))) ==
            1 &&
        EVP_DecryptUpdate(context.get(), plain.data(), &length, cipher.data(), static_cast<int>(cipher.size())) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
        EVP_DecryptFinal_ex(context.get(), plain.data() + length, &finalLength) == 1;
    // Bytes already decrypted are dropped here, because they are not verified until the final call
    // succeeds.
    if (!opened)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(plain.data()), static_cast<std::size_t>(length + finalLength));
}

std::optional<PasswordKey> LoadPasswordKey(bool create)
{
    if (zelGetUserPath().IsEmpty())
        return std::nullopt;
    const std::string path = KeyPath();
    if (std::optional<PasswordKey> key = ReadKeyFile(path))
        return key;
    struct stat info;
    // Uses lstat so that even a link leading nowhere counts as present. Only a path with nothing
    // there gets a new key.
    if (!create || lstat(path.c_str(), &info) == 0)
        return std::nullopt; // an unusable key file is left for the user to look at
    return MakeKeyFile(path);
}

bool WriteErrRepPassword(const std::string& password)
{
    // Clearing the password needs no key, so it works even when the key file cannot be used.
    if (password.empty())
    {
        WriteEditorSysString(kPasswordSettingKey, "");
        return true;
    }
    const std::optional<PasswordKey> key = LoadPasswordKey(true);
    // Failing here or at sealing leaves the previously stored value as it was.
    if (!key)
        return false;
    const std::optional<std::string> sealed = SealPassword(*key, password);
    if (!sealed)
        return false;
    WriteEditorSysString(kPasswordSettingKey, sealed->c_str());
    return true;
}

std::string ReadErrRepPassword()
{
    const CZelString stored = ReadEditorSysString(kPasswordSettingKey, "");
    if (stored.IsEmpty())
        return std::string();
    // A newly made key could not open text sealed earlier, so none is created.
    const std::optional<PasswordKey> key = LoadPasswordKey(false);
    if (!key)
        return std::string();
    // Text that cannot be opened reads the same as no stored password.
    return OpenPassword(*key, stored.GetString()).value_or(std::string());
}

} // namespace editor
