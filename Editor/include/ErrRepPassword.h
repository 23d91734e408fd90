// The error-report password of the network settings ("ErrRepPassword" in the system copy's
// "Editor" section) is stored sealed: AES-256-GCM under a per-user key, as the text
// "gcm1:<nonce>:<ciphertext>:<tag>" (lower-case hex; a fresh 12-byte nonce per write; the key name
// is bound in as associated data). The key is 32 random bytes in the file "errrep.key" of the
// base library's user folder, created with mode 0600 on the first write; a key file that is not a
// regular file of the current user, is readable by others or does not hold exactly 32 bytes is
// not used. Neither settings copy ever holds the password in clear. Interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace editor
{

using PasswordKey = std::array<std::uint8_t, 32>;

constexpr const char* kPasswordSettingKey = "ErrRepPassword";
constexpr const char* kPasswordKeyFile = "errrep.key";

// The sealed text of a password; nothing when the cipher fails.
std::optional<std::string> SealPassword(const PasswordKey& key, const std::string& password);
// The password of a sealed text; nothing for any text that is not one sealed under this key
// (wrong form, wrong key, changed bytes).
std::optional<std::string> OpenPassword(const PasswordKey& key, const std::string& sealed);

// The key of the current user: read from the key file, or, when create is set and there is no
// key file yet, made and written (0600). Nothing when no usable key can be had.
std::optional<PasswordKey> LoadPasswordKey(bool create);

// Seals and stores the password (an empty one stores an empty value); false when it could not
// be sealed, in which case nothing is written.
bool WriteErrRepPassword(const std::string& password);
// The stored password, empty when none is stored or it cannot be opened.
std::string ReadErrRepPassword();

} // namespace editor
