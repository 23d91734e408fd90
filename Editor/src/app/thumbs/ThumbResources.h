// Materials made from the editor's bitmap resources (the content table txres_editor): the
// thumbnail windows' own-content marker (468), category button (485) and sound clip icon (435).
// Interface thread only (the engine's material registry).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CZelVMaterial;
class CZelVideoEngine;

namespace editor
{

// A BMP file of a device-independent bitmap (header, optional palette, pixels): the 14-byte file
// header in front. Empty when the bytes are not a whole DIB.
std::vector<std::uint8_t> DibToBmpFile(const std::uint8_t* dib, std::size_t size);

// A material (one reference, the caller's) of the editor's bitmap resource, named after it; null
// when the resource is missing or cannot be read.
CZelVMaterial* LoadEditorBitmapMaterial(CZelVideoEngine& engine, int bitmapId);

} // namespace editor
