// The preview picture stored in a level file, for the editor's open dialog and start page. The
// walk is the level thumbnailer's (TxThumbnail.h): the hardened chunk reader, every record bounded
// by its parent and by the bytes the file holds, nesting capped; the picture is the first encoded
// image record after the first preview-thumbnail record, at any depth. Any thread.
#pragma once

#include <memory>
#include <string>

class CxImage;

namespace editor
{

// The decoded picture, or null when the file does not open, holds no picture, or the picture
// does not decode.
std::unique_ptr<CxImage> LoadSetThumbnail(const std::string& path);

} // namespace editor
