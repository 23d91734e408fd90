/*
 * Loads a file's preview image, and returns null if the file, the preview or the memory for it is
 * not available.
 */
#include "SetThumbnail.h"

#include <new>

#include "CxImage.h"
#include "TxThumbnail.h"

namespace editor
{

std::unique_ptr<CxImage> LoadSetThumbnail(const std::string& path)
{
    try
    {
        CTxFileReadStream stream(path);
        if (!stream.IsValid())
            return nullptr;
        auto image = std::make_unique<CxImage>();
        // A successful load must also leave a valid image.
        if (TxLoadPreviewImage(stream, *image) != TX_THUMBNAIL_OK || !image->IsValid())
            return nullptr;
        return image;
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

} // namespace editor
