// The editor's safe replacement of a file: nothing the designer saved before is lost when a save
// fails half-way (full disk, read-only folder, a cut power supply).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace editor
{

// Appended to a saved path for the copy of its previous content.
constexpr const char* kBackupSuffix = ".bak";

// Writes the bytes to a temporary file beside path (same folder, exclusive name), flushes and syncs
// it; when a file exists at path its content is first kept as "<path>.bak" (a second link to
// that file, or a copy made the same way where links are refused; an older backup replaced); then the temporary file is renamed over path. Returns nothing on success, or
// the reason of the failure (the system's error text), in which case path and its backup are as
// they were and no temporary file is left.
std::optional<std::string> ReplaceFileSafely(const std::string& path, const void* bytes, std::size_t size);

} // namespace editor
