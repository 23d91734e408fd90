/*
 * Holds the pixels of an image and moves them between codecs, raw arrays, files and a table of
 * registered copies. Whatever produces new pixels fills a ZelRawImage first, and
 * ZelImageAccess::Take swaps it in only once it is complete, so a failure leaves the image invalid
 * and not half filled. Sizes pass through zelImageSizeAllowed, directly or by way of
 * zelImageAllocate, before Create, CreateFromArray and Resample2 allocate. A nonzero width is what
 * marks an image as valid. Only the bitmap table is shared between threads, under its own mutex.
 */
#include "CxImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "ImageCodecs.h"

namespace
{

// Registered bitmaps stand for the device-independent bitmaps of the original platform. The
// table is shared by every thread of the process.
std::mutex g_bitmapMutex;
// Built on first use. The reference gives unguarded access, so callers hold g_bitmapMutex for as
// long as they use the table or an iterator into it.
std::map<ZELHBITMAP, CxImage>& Bitmaps()
{
    static std::map<ZELHBITMAP, CxImage> table;
    return table;
}
// Guarded by g_bitmapMutex as well. It never rests at 0, the id that stands for no bitmap.
ZELHBITMAP g_nextBitmap = 1;

// The length is passed explicitly because some signatures contain a zero byte. The size is tested
// first, so memcmp does not read past short data.
bool StartsWith(const std::uint8_t* data, std::size_t size, const char* magic, std::size_t length)
{
    return size >= length && std::memcmp(data, magic, length) == 0;
}

// The cubic convolution kernel with a = -0.5: weights sum to 1, so a flat area stays flat.
float CubicWeight(float t)
{
    // The kernel is symmetric. Halfway between two pixels the inner taps at distance 0.5 weigh
    // 0.5625 each and the outer ones at 1.5 weigh -0.0625 each, which adds up to 1. At distance 0
    // the weight is 1 and at 1 and 2 it is 0, so a position exactly on a pixel returns that pixel.
    t = std::fabs(t);
    if (t <= 1.0f)
        return (1.5f * t - 2.5f) * t * t + 1.0f;
    if (t < 2.0f)
        return ((-0.5f * t + 2.5f) * t - 4.0f) * t + 2.0f;
    return 0.0f;
}

// Four source indices (clamped to the edge) and their weights for each destination position.
struct Taps
{
    // Both arrays hold four entries per destination position: those of position d start at d × 4.
    std::vector<std::uint32_t> index;
    std::vector<float> weight;
};

// Works along one axis, so ResamplePlane calls it once for columns and once for rows. Both lengths
// must be nonzero, as the scale divides by target and the clamp needs a last index.
Taps MakeTaps(std::uint32_t source, std::uint32_t target)
{
    Taps taps;
    taps.index.resize(std::size_t(target) * 4);
    taps.weight.resize(std::size_t(target) * 4);
    const float scale = float(source) / float(target);
    for (std::uint32_t d = 0; d < target; ++d)
    {
        // Maps pixel centres, not corners. Shrinking 4 pixels to 2 gives scale 2 and, for d = 0,
        // centre 0.5: the taps lie at -1, 0, 1 and 2, and the first is clamped to 0.
        const float centre = (float(d) + 0.5f) * scale - 0.5f;
        const float base = std::floor(centre);
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k)
        {
            const float position = base - 1.0f + float(k);
            const float w = CubicWeight(centre - position);
            // Clamping needs the signed type, because taps left of the first pixel are negative.
            // The weight still uses the unclamped position, so an edge pixel simply collects the
            // weights of several taps.
            long i = long(position);
            i = std::clamp(i, 0L, long(source) - 1);
            taps.index[std::size_t(d) * 4 + k] = std::uint32_t(i);
            taps.weight[std::size_t(d) * 4 + k] = w;
            sum += w;
        }
        // Dividing by the sum removes float rounding, so that a flat area keeps its exact level.
        for (int k = 0; k < 4; ++k)
            taps.weight[std::size_t(d) * 4 + k] /= sum;
    }
    return taps;
}

// The negative weights can overshoot the byte range. Taps 0, 255, 255, 0 at a halfway position
// give 286.875, stored as 255; the inverse pattern gives -31.875, stored as 0.
std::uint8_t ToByte(float v)
{
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// Resamples a plane of `channels` interleaved bytes per pixel.
std::vector<std::uint8_t> ResamplePlane(const std::uint8_t* source, std::uint32_t sw, std::uint32_t sh,
                                        std::uint32_t dw, std::uint32_t dh, int channels)
{
    // The two axes are independent, so the 4 × 4 neighbourhood is handled as two passes of four
    // taps. The intermediate plane has the new width but still the old height.
    const Taps tx = MakeTaps(sw, dw);
    const Taps ty = MakeTaps(sh, dh);
    // Horizontal pass into floats, then the vertical pass.
    std::vector<float> middle(std::size_t(dw) * sh * channels);
    for (std::uint32_t y = 0; y < sh; ++y)
    {
        const std::uint8_t* row = source + std::size_t(y) * sw * channels;
        float* out = middle.data() + std::size_t(y) * dw * channels;
        for (std::uint32_t x = 0; x < dw; ++x)
        {
            for (int c = 0; c < channels; ++c)
            {
                // Kept as an unrounded, unclamped float: overshoot from this pass can still be
                // cancelled by the vertical one.
                float v = 0.0f;
                for (int k = 0; k < 4; ++k)
                    v += tx.weight[std::size_t(x) * 4 + k] *
                         row[std::size_t(tx.index[std::size_t(x) * 4 + k]) * channels + c];
                out[std::size_t(x) * channels + c] = v;
            }
        }
    }
    std::vector<std::uint8_t> result(std::size_t(dw) * dh * channels);
    const std::size_t stride = std::size_t(dw) * channels;
    for (std::uint32_t y = 0; y < dh; ++y)
    {
        std::uint8_t* out = result.data() + std::size_t(y) * stride;
        // The four source rows and their weights are the same for the whole output row, so they
        // are fetched once. The loop below then runs over bytes, without regard to channels.
        const float* rows[4];
        float w[4];
        for (int k = 0; k < 4; ++k)
        {
            rows[k] = middle.data() + std::size_t(ty.index[std::size_t(y) * 4 + k]) * stride;
            w[k] = ty.weight[std::size_t(y) * 4 + k];
        }
        for (std::size_t i = 0; i < stride; ++i)
            out[i] = ToByte(w[0] * rows[0][i] + w[1] * rows[1][i] + w[2] * rows[2][i] + w[3] * rows[3][i]);
    }
    return result;
}

} // namespace

// Lets the codecs' raw images move in and out of the class without copies.
struct ZelImageAccess
{
    // Swaps the planes instead of copying them, so raw is left with whatever the image held. The
    // caller must have checked that the plane sizes match the width and height, since pixel access
    // relies on it.
    static void Take(CxImage& image, ZelRawImage& raw, int format)
    {
        image.m_nWidth = raw.width;
        image.m_nHeight = raw.height;
        image.m_nFormat = format;
        image.m_Bits.swap(raw.bits);
        image.m_Alpha.swap(raw.alpha);
    }
    // Fills the raw image with copies of both planes, so the result does not depend on the image
    // afterwards.
    static ZelRawImage View(const CxImage& image)
    {
        ZelRawImage raw;
        raw.width = image.m_nWidth;
        raw.height = image.m_nHeight;
        raw.bits = image.m_Bits;
        raw.alpha = image.m_Alpha;
        return raw;
    }
};

// The sides are checked before the product, so the 64-bit multiplication cannot overflow. The
// product is the tighter limit for large squares: 16384 × 2048 is exactly kMaxPixels and passes,
// 16384 × 16384 does not.
bool zelImageSizeAllowed(std::uint64_t width, std::uint64_t height)
{
    return width != 0 && height != 0 && width <= CxImage::kMaxSide && height <= CxImage::kMaxSide &&
           width * height <= CxImage::kMaxPixels;
}

// Makes a black colour plane and, on request, an opaque alpha plane. Width and height are written
// last, so on failure they keep their earlier values and the planes are not left half allocated.
bool zelImageAllocate(ZelRawImage& image, std::uint32_t width, std::uint32_t height, bool alpha)
{
    if (!zelImageSizeAllowed(width, height))
        return false;
    try
    {
        image.bits.assign(std::size_t(width) * height * 3, 0);
        if (alpha)
            image.alpha.assign(std::size_t(width) * height, 255);
        else
            image.alpha.clear();
    }
    catch (const std::bad_alloc&)
    {
        image.bits.clear();
        image.alpha.clear();
        return false;
    }
    image.width = width;
    image.height = height;
    return true;
}

CxImage::CxImage(int format) : m_nFormat(format) {}

CxImage::CxImage(std::uint32_t width, std::uint32_t height, std::uint32_t bpp, int format)
{
    Create(width, height, bpp, format);
}

CxImage::CxImage(const void* data, std::size_t size, int format)
{
    Decode(data, size, format);
}

CxImage::~CxImage() = default;

// The old pixels go first, whatever the outcome. The format is stored before the checks, so
// GetType answers it even for a failed Create.
bool CxImage::Create(std::uint32_t width, std::uint32_t height, std::uint32_t bpp, int format)
{
    Destroy();
    m_nFormat = format;
    if (bpp != 24 && bpp != 32)
        return false;
    ZelRawImage raw;
    if (!zelImageAllocate(raw, width, height, bpp == 32))
        return false;
    ZelImageAccess::Take(*this, raw, format);
    return true;
}

// shrink_to_fit asks for the memory back, as clear alone keeps the capacity. m_nFormat stays,
// which CreateFromArray relies on to keep the type.
void CxImage::Destroy()
{
    m_nWidth = 0;
    m_nHeight = 0;
    m_Bits.clear();
    m_Bits.shrink_to_fit();
    m_Alpha.clear();
    m_Alpha.shrink_to_fit();
}

int CxImage::DetectFormat(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (bytes == nullptr)
        return ZEL_IMAGE_FORMAT_UNKNOWN;
    // Fixed signatures come first. The PCX and TGA checks run only when none of them matches, so
    // they cannot override a clear answer; between the two, PCX wins.
    if (StartsWith(bytes, size, "BM", 2))
        return ZEL_IMAGE_FORMAT_BMP;
    if (StartsWith(bytes, size, "\xFF\xD8\xFF", 3))
        return ZEL_IMAGE_FORMAT_JPEG;
    if (StartsWith(bytes, size, "\x89PNG\r\n\x1A\n", 8))
        return ZEL_IMAGE_FORMAT_PNG;
    if (StartsWith(bytes, size, "II*\0", 4) || StartsWith(bytes, size, "MM\0*", 4))
        return ZEL_IMAGE_FORMAT_TIFF;
    if (StartsWith(bytes, size, "GIF8", 4))
        return ZEL_IMAGE_FORMAT_GIF;
    if (zelLooksLikePcx(bytes, size))
        return ZEL_IMAGE_FORMAT_PCX;
    if (zelLooksLikeTga(bytes, size))
        return ZEL_IMAGE_FORMAT_TGA;
    return ZEL_IMAGE_FORMAT_UNKNOWN;
}

bool CxImage::Decode(const void* data, std::size_t size, int format)
{
    Destroy();
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (bytes == nullptr || size == 0)
        return false;
    // From here on format holds the detected number, and that is what the image remembers. Data
    // detected as GIF ends in the default case and fails.
    if (format == ZEL_IMAGE_FORMAT_UNKNOWN)
        format = DetectFormat(bytes, size);
    ZelRawImage raw;
    bool ok = false;
    try
    {
        switch (format)
        {
        case ZEL_IMAGE_FORMAT_BMP: ok = zelDecodeBmp(bytes, size, raw); break;
        case ZEL_IMAGE_FORMAT_JPEG: ok = zelDecodeJpeg(bytes, size, raw); break;
        case ZEL_IMAGE_FORMAT_PNG: ok = zelDecodePng(bytes, size, raw); break;
        case ZEL_IMAGE_FORMAT_TIFF: ok = zelDecodeTiff(bytes, size, raw); break;
        case ZEL_IMAGE_FORMAT_TGA: ok = zelDecodeTga(bytes, size, raw); break;
        case ZEL_IMAGE_FORMAT_PCX: ok = zelDecodePcx(bytes, size, raw); break;
        default: ok = false; break;
        }
    }
    catch (const std::bad_alloc&)
    {
        ok = false;
    }
    // A codec's success is not taken on its word: pixel access indexes the planes from width and
    // height alone, so the plane sizes must match them exactly.
    if (!ok || raw.width == 0 || raw.bits.size() != std::size_t(raw.width) * raw.height * 3 ||
        (!raw.alpha.empty() && raw.alpha.size() != std::size_t(raw.width) * raw.height))
        return false;
    ZelImageAccess::Take(*this, raw, format);
    return true;
}

bool CxImage::Encode(std::uint8_t*& buffer, std::size_t& size, int format) const
{
    // Cleared before anything can fail, so the caller may pass the buffer to FreeMemory whatever
    // the result.
    buffer = nullptr;
    size = 0;
    if (!IsValid())
        return false;
    const ZelRawImage raw = ZelImageAccess::View(*this);
    std::vector<std::uint8_t> out;
    bool ok = false;
    try
    {
        switch (format)
        {
        case ZEL_IMAGE_FORMAT_BMP: ok = zelEncodeBmp(raw, out); break;
        case ZEL_IMAGE_FORMAT_JPEG: ok = zelEncodeJpeg(raw, out); break;
        case ZEL_IMAGE_FORMAT_PNG: ok = zelEncodePng(raw, out); break;
        case ZEL_IMAGE_FORMAT_TIFF: ok = zelEncodeTiff(raw, out); break;
        case ZEL_IMAGE_FORMAT_TGA: ok = zelEncodeTga(raw, out); break;
        case ZEL_IMAGE_FORMAT_PCX: ok = zelEncodePcx(raw, out); break;
        default: ok = false; break;
        }
    }
    catch (const std::bad_alloc&)
    {
        ok = false;
    }
    if (!ok || out.empty())
        return false;
    // The vector frees its own memory on return, so the bytes move to a malloc block that
    // FreeMemory can release with free. The empty case has already returned, so the size is never
    // 0.
    buffer = static_cast<std::uint8_t*>(std::malloc(out.size()));
    if (buffer == nullptr)
        return false;
    std::memcpy(buffer, out.data(), out.size());
    size = out.size();
    return true;
}

void CxImage::FreeMemory(void* buffer)
{
    std::free(buffer);
}

bool CxImage::Save(const char* fileName, int format) const
{
    if (fileName == nullptr)
        return false;
    std::uint8_t* buffer = nullptr;
    std::size_t size = 0;
    if (!Encode(buffer, size, format))
        return false;
    bool ok = false;
    if (FILE* file = std::fopen(fileName, "wb"))
    {
        ok = std::fwrite(buffer, 1, size, file) == size;
        // Buffered bytes may reach the disk only at fclose, so its result counts too. It stands
        // first in the expression so that the file is closed even after a failed write.
        ok = (std::fclose(file) == 0) && ok;
    }
    FreeMemory(buffer);
    return ok;
}

bool CxImage::Load(const char* fileName, int format)
{
    Destroy();
    if (fileName == nullptr)
        return false;
    FILE* file = std::fopen(fileName, "rb");
    if (file == nullptr)
        return false;
    std::vector<std::uint8_t> bytes;
    // Reads in chunks until nothing more arrives, so the file size need not be known beforehand.
    // An empty file gives size 0, which Decode refuses.
    std::uint8_t chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(file);
    return Decode(bytes.data(), bytes.size(), format);
}

bool CxImage::CreateFromArray(const void* bits, std::uint32_t width, std::uint32_t height, std::uint32_t bpp,
                              std::uint32_t rowBytes, bool flip)
{
    Destroy();
    // Multiplied in 64 bits: at 32 bits per pixel a width of 0x40000000 would wrap to 0 in 32-bit
    // arithmetic and pass any row length. The source must not be this image's own rows, which
    // Destroy has just released.
    if (bits == nullptr || (bpp != 24 && bpp != 32) || std::uint64_t(rowBytes) < std::uint64_t(width) * (bpp / 8))
        return false;
    ZelRawImage raw;
    if (!zelImageAllocate(raw, width, height, bpp == 32))
        return false;
    const auto* source = static_cast<const std::uint8_t*>(bits);
    const std::uint32_t step = bpp / 8;
    for (std::uint32_t y = 0; y < height; ++y)
    {
        // Storage starts at the bottom row. With flip and a height of 3, stored row 0 comes from
        // source row 2. Stepping by rowBytes skips any padding of the source.
        const std::uint32_t sourceRow = flip ? height - 1 - y : y;
        const std::uint8_t* in = source + std::size_t(sourceRow) * rowBytes;
        std::uint8_t* out = raw.bits.data() + std::size_t(y) * width * 3;
        if (step == 3)
        {
            std::memcpy(out, in, std::size_t(width) * 3);
            continue;
        }
        // Only 32-bit sources get this far, so the alpha plane was allocated.
        std::uint8_t* alpha = raw.alpha.data() + std::size_t(y) * width;
        for (std::uint32_t x = 0; x < width; ++x)
        {
            out[x * 3 + 0] = in[x * 4 + 0];
            out[x * 3 + 1] = in[x * 4 + 1];
            out[x * 3 + 2] = in[x * 4 + 2];
            alpha[x] = in[x * 4 + 3];
        }
    }
    ZelImageAccess::Take(*this, raw, m_nFormat);
    return true;
}

ZELHBITMAP CxImage::MakeBitmap(void*) const
{
    if (!IsValid())
        return 0;
    std::lock_guard<std::mutex> guard(g_bitmapMutex);
    ZELHBITMAP id = g_nextBitmap++;
    // After the largest id the counter wraps to 0, which means no bitmap, so it restarts at 1.
    if (g_nextBitmap == 0)
        g_nextBitmap = 1;
    Bitmaps()[id] = *this;
    return id;
}

bool CxImage::CreateFromHBITMAP(ZELHBITMAP bitmap)
{
    // The entry is copied under the lock, because another thread may delete it at any time. This
    // image is assigned only after the lookup has succeeded, with the lock already released.
    CxImage copy;
    {
        std::lock_guard<std::mutex> guard(g_bitmapMutex);
        auto it = Bitmaps().find(bitmap);
        if (it == Bitmaps().end())
            return false;
        copy = it->second;
    }
    *this = std::move(copy);
    return true;
}

bool CxImage::DeleteBitmap(ZELHBITMAP bitmap)
{
    std::lock_guard<std::mutex> guard(g_bitmapMutex);
    return Bitmaps().erase(bitmap) != 0;
}

bool CxImage::AlphaCreate()
{
    if (!IsValid())
        return false;
    // An existing plane is kept with its values; only a missing one is filled with 255.
    if (m_Alpha.empty())
        m_Alpha.assign(std::size_t(m_nWidth) * m_nHeight, 255);
    return true;
}

void CxImage::SetPixelColor(std::uint32_t x, std::uint32_t y, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                            std::uint8_t a)
{
    // Coordinates are unsigned, so a negative value from a caller arrives as a huge one and is
    // refused. An invalid image has width 0 and always returns here, before its empty planes are
    // indexed.
    if (x >= m_nWidth || y >= m_nHeight)
        return;
    const std::size_t i = std::size_t(y) * m_nWidth + x;
    m_Bits[i * 3 + 0] = b;
    m_Bits[i * 3 + 1] = g;
    m_Bits[i * 3 + 2] = r;
    if (!m_Alpha.empty())
        m_Alpha[i] = a;
}

void CxImage::GetPixelColor(std::uint32_t x, std::uint32_t y, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b,
                            std::uint8_t& a) const
{
    // Set before the range check, so the outputs are defined for a position outside the image too.
    // Without an alpha plane, 255 also remains the answer for pixels inside.
    r = g = b = 0;
    a = 255;
    if (x >= m_nWidth || y >= m_nHeight)
        return;
    const std::size_t i = std::size_t(y) * m_nWidth + x;
    b = m_Bits[i * 3 + 0];
    g = m_Bits[i * 3 + 1];
    r = m_Bits[i * 3 + 2];
    if (!m_Alpha.empty())
        a = m_Alpha[i];
}

bool CxImage::Resample2(std::uint32_t width, std::uint32_t height, int, int)
{
    if (!IsValid() || !zelImageSizeAllowed(width, height))
        return false;
    if (width == m_nWidth && height == m_nHeight)
        return true;
    try
    {
        // Both planes are finished before either is swapped in, so running out of memory leaves
        // the image as it was. The members still hold the old size here, which ResamplePlane
        // needs; they change only after the swaps.
        std::vector<std::uint8_t> bits = ResamplePlane(m_Bits.data(), m_nWidth, m_nHeight, width, height, 3);
        std::vector<std::uint8_t> alpha;
        if (!m_Alpha.empty())
            alpha = ResamplePlane(m_Alpha.data(), m_nWidth, m_nHeight, width, height, 1);
        m_Bits.swap(bits);
        m_Alpha.swap(alpha);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    m_nWidth = width;
    m_nHeight = height;
    return true;
}
