// TIFF through libtiff over memory: reads go through TIFFReadRGBAImageOriented, which handles
// every photometric interpretation libtiff knows; writes are uncompressed RGB or RGBA strips.
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "ImageCodecs.h"

namespace
{

// Decodes and encodes TIFF by giving libtiff callbacks over this struct in place of a file.
// Setting data makes it a reader over fixed bytes, setting out a writer whose vector grows, and
// the callbacks test these pointers to refuse the wrong direction and choose seek limits. Reads,
// writes and seeks share one position, while size marks the end of the valid bytes. Each instance
// is a local of the decoder or encoder, which closes the TIFF handle before returning. Both
// directions swap red and blue and turn the rows, because the image is kept as B, G, R with the
// bottom row first.
struct TiffMemory
{
    const std::uint8_t* data = nullptr;       // reading
    std::vector<std::uint8_t>* out = nullptr; // writing
    std::size_t size = 0;
    std::size_t position = 0;
};

tsize_t ReadProc(thandle_t handle, tdata_t buffer, tsize_t count)
{
    auto* m = static_cast<TiffMemory*>(handle);
    if (count < 0 || m->data == nullptr || m->position >= m->size)
        return 0;
    // Near the end this gives a short read: with 100 bytes and position 96, a request for 10
    // returns 4. The test above ensures the subtraction cannot wrap.
    const std::size_t n = std::min<std::size_t>(std::size_t(count), m->size - m->position);
    std::memcpy(buffer, m->data + m->position, n);
    m->position += n;
    return tsize_t(n);
}

tsize_t WriteProc(thandle_t handle, tdata_t buffer, tsize_t count)
{
    auto* m = static_cast<TiffMemory*>(handle);
    if (count < 0 || m->out == nullptr)
        return 0;
    const std::size_t end = m->position + std::size_t(count);
    if (end > m->out->size())
        m->out->resize(end);
    std::memcpy(m->out->data() + m->position, buffer, std::size_t(count));
    m->position = end;
    // A write may go back over earlier bytes, so size only ever grows: after 100 bytes, writing 4
    // at position 4 ends at 8 and size stays 100.
    m->size = std::max(m->size, end);
    return count;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence)
{
    auto* m = static_cast<TiffMemory*>(handle);
    // SEEK_SET, like any whence not handled below, counts from 0.
    std::uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = m->position;
    else if (whence == SEEK_END)
        base = m->size;
    // The offset is unsigned, so a step back relies on wrapping: from 100, an offset of -8 arrives
    // as a huge number and the sum is 92. A target before the start wraps to a huge value and is
    // refused below.
    const std::uint64_t target = base + offset;
    // A reader may not seek past its bytes; a writer may (the gap is filled when written).
    if (m->out == nullptr && target > m->size)
        return toff_t(-1);
    if (target > (std::uint64_t(1) << 31))
        return toff_t(-1);
    m->position = std::size_t(target);
    // The skipped bytes become zeros at once, but size stays as it is until something is written
    // there.
    if (m->out != nullptr && m->position > m->out->size())
        m->out->resize(m->position);
    return m->position;
}

// There is nothing to release here, as the bytes belong to the caller.
int CloseProc(thandle_t)
{
    return 0;
}
toff_t SizeProc(thandle_t handle)
{
    return static_cast<TiffMemory*>(handle)->size;
}
// Returning 0 tells libtiff that the data cannot be mapped, so it goes through ReadProc.
int MapProc(thandle_t, tdata_t*, toff_t*)
{
    return 0;
}
void UnmapProc(thandle_t, tdata_t, toff_t) {}

void SilenceLibTiff()
{
    // libtiff's handlers are global to the process, so they are set once even when several threads
    // decode, and other users of libtiff in the process lose its messages too.
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

} // namespace

bool zelDecodeTiff(const std::uint8_t* data, std::size_t size, ZelRawImage& out)
{
    SilenceLibTiff();
    TiffMemory memory;
    memory.data = data;
    memory.size = size;
    TIFF* tiff =
        TIFFClientOpen("memory", "rm", &memory, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc, UnmapProc);
    if (tiff == nullptr)
        return false;
    bool ok = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    std::uint16_t extraCount = 0;
    std::uint16_t* extraTypes = nullptr;
    const bool alpha = TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes) == 1 && extraCount > 0;
    std::uint16_t bits = 0, samples = 0, planar = 0, photometric = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    char message[1024] = {};
    // Plain 8-bit RGB strips are read as they are: the RGBA path would premultiply the alpha of
    // images that store it unassociated, which loses colour where alpha is low.
    if (bits == 8 && (samples == 3 || samples == 4) && planar == PLANARCONFIG_CONTIG &&
        photometric == PHOTOMETRIC_RGB && !TIFFIsTiled(tiff) && zelImageSizeAllowed(width, height) &&
        zelImageAllocate(out, width, height, samples == 4))
    {
        const tmsize_t lineSize = TIFFScanlineSize(tiff);
        // A scanline shorter than width * samples would let the loop below read past the buffer,
        // so such a file fails before a row is read.
        ok = lineSize >= tmsize_t(width) * samples;
        std::vector<std::uint8_t> line(ok ? std::size_t(lineSize) : 0);
        for (std::uint32_t y = 0; y < height && ok; ++y)
        {
            ok = TIFFReadScanline(tiff, line.data(), y, 0) == 1;
            // File row 0 goes to the last row of the output: at height 5 and width 7 it starts at
            // pixel 28.
            const std::size_t row = std::size_t(height - 1 - y) * width;
            for (std::uint32_t x = 0; x < width && ok; ++x)
            {
                const std::uint8_t* p = &line[std::size_t(x) * samples];
                out.bits[(row + x) * 3 + 0] = p[2];
                out.bits[(row + x) * 3 + 1] = p[1];
                out.bits[(row + x) * 3 + 2] = p[0];
                if (samples == 4)
                    out.alpha[row + x] = p[3];
            }
        }
    }
    else if (zelImageSizeAllowed(width, height) && TIFFRGBAImageOK(tiff, message) == 1 &&
             zelImageAllocate(out, width, height, alpha))
    {
        std::vector<std::uint32_t> raster(std::size_t(width) * height);
        // The bottom-left orientation matches the output, so the raster is copied in order. The
        // final 0 asks libtiff to carry on after a read error, while the strip path above stops at
        // the first bad row.
        if (TIFFReadRGBAImageOriented(tiff, width, height, raster.data(), ORIENTATION_BOTLEFT, 0) == 1)
        {
            for (std::size_t i = 0; i < raster.size(); ++i)
            {
                const std::uint32_t p = raster[i];
                out.bits[i * 3 + 0] = static_cast<std::uint8_t>(TIFFGetB(p));
                out.bits[i * 3 + 1] = static_cast<std::uint8_t>(TIFFGetG(p));
                out.bits[i * 3 + 2] = static_cast<std::uint8_t>(TIFFGetR(p));
                if (alpha)
                    out.alpha[i] = static_cast<std::uint8_t>(TIFFGetA(p));
            }
            ok = true;
        }
    }
    // Failures above set ok and do not return early, so the handle is closed on every path after a
    // successful open.
    TIFFClose(tiff);
    return ok;
}

bool zelEncodeTiff(const ZelRawImage& image, std::vector<std::uint8_t>& out)
{
    SilenceLibTiff();
    TiffMemory memory;
    memory.out = &out;
    out.clear();
    TIFF* tiff =
        TIFFClientOpen("memory", "w", &memory, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc, UnmapProc);
    if (tiff == nullptr)
        return false;
    const bool alpha = !image.alpha.empty();
    const std::uint16_t channels = alpha ? 4 : 3;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, image.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, image.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    // The tag has to agree with the loop below, which writes the image's top row first.
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
    if (alpha)
    {
        // A fourth sample goes beyond what RGB defines, so its meaning must be declared.
        // Unassociated means that the colours are stored without being multiplied by alpha, as
        // they are copied here.
        std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    std::vector<std::uint8_t> row(std::size_t(image.width) * channels);
    bool ok = true;
    for (std::uint32_t y = 0; y < image.height && ok; ++y)
    {
        const std::size_t sourceRow = std::size_t(image.height - 1 - y) * image.width;
        for (std::uint32_t x = 0; x < image.width; ++x)
        {
            const std::uint8_t* p = &image.bits[(sourceRow + x) * 3];
            row[x * channels + 0] = p[2];
            row[x * channels + 1] = p[1];
            row[x * channels + 2] = p[0];
            if (alpha)
                row[x * channels + 3] = image.alpha[sourceRow + x];
        }
        ok = TIFFWriteScanline(tiff, row.data(), y, 0) == 1;
    }
    // Closing flushes what libtiff still holds, including the directory, through WriteProc. It
    // must come before the resize, while memory and out are still in place.
    TIFFClose(tiff);
    // A seek may have left the vector longer than the written data; this cuts it back to the
    // highest byte written.
    out.resize(memory.size);
    return ok;
}
