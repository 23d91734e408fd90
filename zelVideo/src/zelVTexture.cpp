/*
 * Holds a texture's pixels in a CxImage it owns and fills it from raw bits, a stream or another
 * texture. On the stream path, Load has DecodeStream produce a 24-bit image, scales its sides to
 * powers of two and then records size and depth. m_nBpp describes what GetImageBits writes, not
 * how the image is stored: at 32, a fourth byte is added on the way out from the flags, the colour
 * key or the alpha plane. Loading and copying call Unload before the new image is set.
 */
#include "zelVTexture.h"

#include <cstring>
#include <new>
#include <vector>

#include "CxImage.h"
#include "zelConsole.h"
#include "zelMemory.h"
#include "zelMemoryStream.h"
#include "zelStream.h"
#include "zelTime.h"
#include "zelV3DF.h"
#include "zelVideoEngine.h"

using namespace zelVideoNamespace;

namespace
{

// The image library's format number for a material type; 0 (detect) for the others.
int ImageFormatOf(EMaterialType type)
{
    switch (type)
    {
    case ZEL_MATERIAL_BMP: return ZEL_IMAGE_FORMAT_BMP;
    case ZEL_MATERIAL_JPEG: return ZEL_IMAGE_FORMAT_JPEG;
    case ZEL_MATERIAL_PNG: return ZEL_IMAGE_FORMAT_PNG;
    case ZEL_MATERIAL_TIFF: return ZEL_IMAGE_FORMAT_TIFF;
    case ZEL_MATERIAL_PCX: return ZEL_IMAGE_FORMAT_PCX;
    case ZEL_MATERIAL_TGA: return ZEL_IMAGE_FORMAT_TGA;
    default: return ZEL_IMAGE_FORMAT_UNKNOWN;
    }
}

bool EndsWithTga(const CZelString& name)
{
    // The length must exceed 4, so a name that is just ".tga" does not count.
    const int length = name.GetLength();
    return length > 4 && name.Right(4).CompareNoCase(".tga") == 0;
}

// The smallest power of two not below the side, at most 2048.
ZELDWORD TargetSide(ZELDWORD side)
{
    // A side of 100 gives 128, a side of 128 stays, 3000 stops at 2048 and 0 gives 1.
    ZELDWORD target = 1;
    while (target < side && target < CZelVTexture::kMaxTargetSide)
        target <<= 1;
    return target;
}

// 4 × 4: the pixel at column x and row y is red, green or blue by (4x + y) modulo 3.
CxImage* MakePlaceholder()
{
    CxImage* image = new (std::nothrow) CxImage(4, 4, 24);
    if (image == nullptr)
        return nullptr;
    for (std::uint32_t x = 0; x < 4; ++x)
        for (std::uint32_t y = 0; y < 4; ++y)
        {
            // At x = 1, y = 2 the sum is 6, so the remainder is 0 and the pixel is red; equal
            // colours run along diagonals.
            const int colour = int(4 * x + y) % 3;
            image->SetPixelColor(x, y, colour == 0 ? 255 : 0, colour == 1 ? 255 : 0, colour == 2 ? 255 : 0);
        }
    return image;
}

} // namespace

CZelVTexture::CZelVTexture(CZelVideoEngine* engine) : m_pEngine(engine), m_nLastModified(zelGetCurrentTime()) {}

CZelVTexture::~CZelVTexture()
{
    DeleteImage();
}

int CZelVTexture::Compare(const CZelVTexture* other) const
{
    // Returns 1 for a match and 0 otherwise, null included. Pixels are not compared, but the
    // device handle is.
    if (other == nullptr)
        return 0;
    return m_nWidth == other->m_nWidth && m_nHeight == other->m_nHeight && m_nBpp == other->m_nBpp &&
                   m_nFlags == other->m_nFlags && m_eTexEnv == other->m_eTexEnv &&
                   m_nDeviceHandle == other->m_nDeviceHandle
               ? 1
               : 0;
}

void CZelVTexture::SetImage(CxImage* image)
{
    // The texture takes ownership of the image. Passing the one it already holds must do nothing,
    // or the delete below would leave m_pImage dangling.
    if (image == m_pImage)
        return;
    delete m_pImage;
    m_pImage = image;
}

void CZelVTexture::DeleteImage()
{
    delete m_pImage;
    // Cleared so that a later SetImage or the destructor does not delete the same image twice.
    m_pImage = nullptr;
}

void CZelVTexture::Load(ZELDWORD width, ZELDWORD height, ZELDWORD bpp, const void* bits)
{
    // Checked before Unload, so a call with unusable arguments leaves the present texture as it
    // is.
    if (width == 0 || height == 0 || bits == nullptr)
        return;
    Unload();
    CxImage* image = CZelVideoEngine::LoadRawBitsImage(width, height, bpp, bits);
    if (image == nullptr || !image->IsValid())
    {
        delete image;
        return;
    }
    // The size and depth are recorded only once the image has proved valid.
    m_nWidth = width;
    m_nHeight = height;
    m_nBpp = bpp;
    SetImage(image);
}

CxImage* CZelVTexture::DecodeStream(EMaterialType type, CZelStream* stream, long size, const CZelString& name)
{
    // The caller owns the returned image. Null means no buffer, a 3DF texture or a bitmap id that
    // could not be used; other decoding failures give the placeholder.
    if (type == ZEL_MATERIAL_DETECT)
        type = CZelVideoEngine::DetectMaterialType(stream);
    // TGA data has no signature at its start, so for a generic image the name decides.
    if (type == ZEL_MATERIAL_IMAGE && EndsWithTga(name))
        type = ZEL_MATERIAL_TGA;
    const ZELDWORD total = stream->GetTotalStreamSize();
    const ZELDWORD wanted = size > 0 ? ZELDWORD(size) : total;
    // The buffer never exceeds what the stream really holds.
    const ZELDWORD processed = stream->GetTotalBytesProcessed();
    // With 100 bytes in total, 40 processed and 80 wanted, 60 are read. The comparison keeps the
    // unsigned subtraction from wrapping round.
    const ZELDWORD available = total > processed ? total - processed : 0;
    const ZELDWORD count = wanted < available ? wanted : available;
    // An empty read still asks for one byte, so a null buffer can only mean that allocation
    // failed.
    unsigned char* buffer =
        static_cast<unsigned char*>(zelAllocateBuffer(count == 0 ? 1 : count, "zelVTexture", __LINE__));
    if (buffer == nullptr)
        return nullptr;
    const ZELDWORD read = count != 0 ? stream->ReadDirect(count, buffer) : 0;
    if (type == ZEL_MATERIAL_3DF)
    {
        // 3DF textures are recognised by their header and load no image.
        CZelMemoryStream* header = new CZelMemoryStream(buffer, read, 0);
        CZel3DF reader;
        // The reader fills in this texture directly; Load sees the null result and leaves what was
        // set alone. The buffer is freed only after the reader and the stream are done with it.
        reader.Load(m_pEngine, header, read, this);
        header->Release();
        zelFree(buffer);
        return nullptr;
    }
    CxImage* image = new (std::nothrow) CxImage();
    if (image != nullptr)
    {
        bool ok;
        // Here the data is not a picture but a bitmap handle in its first four bytes,
        // little-endian.
        if (type == ZEL_MATERIAL_BITMAP)
            ok = read >= 4 && image->CreateFromHBITMAP(zelLoadLE32(buffer));
        else
            ok = image->Decode(buffer, read, ImageFormatOf(type));
        // Shallower images are raised to 24 bits and deeper ones lowered. GetImageBits steps
        // through the pixels three bytes at a time and depends on this.
        if (!ok || !image->IsValid() || (!image->IncreaseBpp(24) && !image->DecreaseBpp(24)))
        {
            delete image;
            image = nullptr;
        }
    }
    zelFree(buffer);
    // An unknown bitmap id leaves the texture empty, as the callers of that path expect.
    if (image == nullptr && type != ZEL_MATERIAL_BITMAP)
        image = MakePlaceholder();
    return image;
}

void CZelVTexture::Load(EMaterialType type, CZelStream* stream, long size)
{
    if (stream == nullptr)
        return;
    const ZELDWORD total = stream->GetTotalStreamSize();
    if (total == 0 || total == 0xFFFFFFFFu)
        return;
    Unload();
    const CZelString name(stream->GetName());
    CxImage* image = DecodeStream(type, stream, size, name);
    if (image == nullptr)
        return;
    const ZELDWORD targetWidth = TargetSide(image->GetWidth());
    const ZELDWORD targetHeight = TargetSide(image->GetHeight());
    if (targetWidth != image->GetWidth() || targetHeight != image->GetHeight())
    {
        // Small results are scaled silently: 20 × 20 becomes 32 × 32 without a word, while 100 ×
        // 50 becomes 128 × 64 with a warning.
        if ((targetWidth > 32 || targetHeight > 32) && m_pEngine != nullptr)
        {
            CZelString text;
            if (name.IsEmpty())
                text.Format("Warning: Resampling unnamed material. Consider resizing to %ux%u. ", targetWidth,
                            targetHeight);
            else
                text.Format("Warning: Resampling material '%s'. Consider resizing to %ux%u. ", name.GetString(),
                            targetWidth, targetHeight);
            m_pEngine->Log(text, ZEL_MSG_WARNING, ZEL_PRI_NORMAL);
        }
        image->Resample2(targetWidth, targetHeight, 5, 5);
    }
    m_nWidth = image->GetWidth();
    m_nHeight = image->GetHeight();
    // The stored colours stay at 24 bits; 32 makes GetImageBits add an alpha byte.
    m_nBpp = (image->AlphaIsValid() || (m_nFlags & (kFlagOpaque | kFlagColorKey)) != 0) ? 32 : 24;
    SetImage(image);
}

int CZelVTexture::GetImageBits(void* destination) const
{
    // Returns 0 only when there is no image; 1 does not promise that anything was written. The
    // destination must hold width × height × m_nBpp / 8 bytes.
    if (m_pImage == nullptr)
        return 0;
    if (destination == nullptr || !m_pImage->IsValid() || (m_nBpp != 24 && m_nBpp != 32))
        return 1;
    // Rows are tight on both sides; a texture whose size differs from its image's gets the
    // overlapping part and zeros elsewhere, never a read or write past either buffer.
    const std::uint8_t* bits = m_pImage->GetBits();
    const std::uint8_t* alpha = m_pImage->AlphaGetPointer();
    const ZELDWORD imageWidth = m_pImage->GetWidth();
    const ZELDWORD imageHeight = m_pImage->GetHeight();
    const ZELDWORD step = m_nBpp / 8;
    auto* out = static_cast<std::uint8_t*>(destination);
    for (ZELDWORD y = 0; y < m_nHeight; ++y)
    {
        std::uint8_t* row = out + std::size_t(y) * m_nWidth * step;
        if (y >= imageHeight)
        {
            std::memset(row, 0, std::size_t(m_nWidth) * step);
            continue;
        }
        const std::uint8_t* source = bits + std::size_t(y) * imageWidth * 3;
        // For a texture 4 wide over an image 2 wide, two pixels are copied and the other two are
        // zeroed below.
        const ZELDWORD shared = m_nWidth < imageWidth ? m_nWidth : imageWidth;
        if (step == 3)
        {
            std::memcpy(row, source, std::size_t(shared) * 3);
        }
        else
        {
            const std::uint8_t* a = alpha != nullptr ? alpha + std::size_t(y) * imageWidth : nullptr;
            for (ZELDWORD x = 0; x < shared; ++x)
            {
                const std::uint8_t* p = source + std::size_t(x) * 3;
                std::uint8_t* q = row + std::size_t(x) * 4;
                q[0] = p[0];
                q[1] = p[1];
                q[2] = p[2];
                // The opaque flag wins over the colour key, and the key wins over the image's own
                // alpha. Without an alpha plane the key is used even if its flag is not set.
                if (m_nFlags & kFlagOpaque)
                    q[3] = 255;
                else if ((m_nFlags & kFlagColorKey) || a == nullptr)
                    q[3] = ColorKeyAlpha(p[0], p[1], p[2]);
                else
                    q[3] = a[x];
            }
        }
        if (shared < m_nWidth)
            std::memset(row + std::size_t(shared) * step, 0, std::size_t(m_nWidth - shared) * step);
    }
    return 1;
}

void CZelVTexture::MakeAlphaChannel()
{
    if (m_nBpp != 24 || m_nWidth == 0 || m_nHeight == 0)
        return;
    std::vector<std::uint8_t> pixels(std::size_t(m_nWidth) * m_nHeight * 3, 0);
    // The pixels are taken out before Unload, as the new image is built from this copy.
    GetBits(pixels.data());
    Unload();
    CxImage* image = CZelVideoEngine::LoadRawBitsImage(m_nWidth, m_nHeight, 24, pixels.data());
    if (image == nullptr)
        return;
    image->AlphaCreate();
    std::uint8_t* alpha = image->AlphaGetPointer();
    const std::size_t count = std::size_t(m_nWidth) * m_nHeight;
    // The alpha plane has one byte per pixel, in the same order as the pixel triples.
    for (std::size_t i = 0; i < count; ++i)
        alpha[i] = (m_nFlags & kFlagOpaque) ? 255 : ColorKeyAlpha(pixels[i * 3], pixels[i * 3 + 1], pixels[i * 3 + 2]);
    SetImage(image);
    m_nBpp = 32;
}

void CZelVTexture::CopyPixelsFrom(const CZelVTexture* source)
{
    if (source == nullptr || source == this)
        return;
    Unload();
    // Size, depth and texture environment come from the source; m_nFlags is not copied, so this
    // texture's own flags go on governing its alpha.
    m_nWidth = source->m_nWidth;
    m_nHeight = source->m_nHeight;
    m_nBpp = source->m_nBpp;
    m_eTexEnv = source->m_eTexEnv;
    // A 64 × 32 texture at 32 bits takes 8192 bytes. If any factor is zero, no image is built.
    const std::size_t bytes = std::size_t(m_nWidth) * m_nHeight * (m_nBpp / 8);
    if (bytes == 0)
        return;
    std::vector<std::uint8_t> pixels(bytes, 0);
    const_cast<CZelVTexture*>(source)->GetBits(pixels.data());
    SetImage(CZelVideoEngine::LoadRawBitsImage(m_nWidth, m_nHeight, m_nBpp, pixels.data()));
}
