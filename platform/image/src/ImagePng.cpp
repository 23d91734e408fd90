// PNG through libpng. libpng reports errors by longjmp: everything that must survive a jump
// lives in the caller's objects, never in locals of the function that calls setjmp.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "ImageCodecs.h"

namespace
{

// Decodes PNG from memory and encodes it into a byte vector, with libpng calling back for its
// bytes. The outer functions create the libpng structs and the state objects, and destroy the
// structs after ReadInto or WriteFrom returns. Those two call setjmp first; a later libpng error
// runs Fail, which jumps back and turns into a false return. Rows are flipped by the order of the
// row pointers or by the target row, and libpng itself swaps red and blue.
struct PngSource
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position;
};

// Working state of one decode, owned by zelDecodePng so that its vectors outlive a jump out of
// ReadInto and are destroyed normally.
struct PngRead
{
    PngSource source;
    ZelRawImage* out;
    // One row of four-channel pixels when the file is not interlaced, the whole image when it is,
    // and empty for three channels.
    std::vector<std::uint8_t> rows;
    std::vector<png_bytep> rowPointers;
    bool tooLarge = false;
    bool split = false; // colour and alpha already in place
};

// position never passes size, so the subtraction cannot wrap. png_error does not return, so a
// short read never reaches the copy.
void ReadBytes(png_structp png, png_bytep buffer, png_size_t count)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->position)
        png_error(png, "truncated");
    std::memcpy(buffer, source->data + source->position, count);
    source->position += count;
}

// Warnings are dropped and do not stop the work.
void Quiet(png_structp, png_const_charp) {}

// libpng requires that an error handler does not return; the jump goes to the setjmp in ReadInto
// or WriteFrom.
[[noreturn]] void Fail(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

bool ReadInto(png_structp png, png_infop info, PngRead& state)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &state.source, ReadBytes);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (!zelImageSizeAllowed(width, height))
    {
        state.tooLarge = true;
        return false;
    }
    const int colorType = png_get_color_type(png, info);
    // These requests bring each colour type to 8-bit B G R, with a fourth channel if there is
    // alpha: 16-bit samples lose their low byte, packed ones get a byte each, and palette and grey
    // become colour.
    png_set_strip_16(png);
    png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
    {
        png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }
    // Turns transparency given by a palette or a key colour into an alpha channel, so files
    // without one of their own can also end up with four.
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    // Puts the requests above into effect, so they must come before it, and the channel count and
    // row size must be asked for after it.
    png_read_update_info(png, info);
    const int channels = png_get_channels(png, info);
    if (channels != 3 && channels != 4)
        return false;
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    // The rows must be tightly packed, because three-channel rows are written straight into the
    // image buffer.
    if (rowBytes != std::size_t(width) * channels)
        return false;
    if (!zelImageAllocate(*state.out, width, height, channels == 4))
        return false;
    // Interlaced files are left out because their rows are only complete after several passes over
    // the image.
    if (channels == 4 && png_get_interlace_type(png, info) == PNG_INTERLACE_NONE)
    {
        // One row at a time, split into colour and alpha at once: no whole-image copy.
        state.rows.resize(rowBytes);
        for (png_uint_32 y = 0; y < height; ++y)
        {
            png_read_row(png, state.rows.data(), nullptr);
            const std::size_t target = std::size_t(height - 1 - y) * width;
            std::uint8_t* bits = state.out->bits.data() + target * 3;
            std::uint8_t* alpha = state.out->alpha.data() + target;
            const std::uint8_t* row = state.rows.data();
            for (png_uint_32 x = 0; x < width; ++x)
            {
                bits[x * 3 + 0] = row[x * 4 + 0];
                bits[x * 3 + 1] = row[x * 4 + 1];
                bits[x * 3 + 2] = row[x * 4 + 2];
                alpha[x] = row[x * 4 + 3];
            }
        }
        // Reads on to the end of the file, so an error after the pixels still fails the decode.
        png_read_end(png, nullptr);
        state.split = true;
        return true;
    }
    // Interlaced images with alpha are gathered here whole and split later by zelDecodePng.
    if (channels == 4)
        state.rows.resize(rowBytes * height);
    state.rowPointers.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
    {
        // PNG rows run top to bottom; the image keeps the bottom row first. Three-channel rows go
        // straight into place.
        const std::size_t target = std::size_t(height - 1 - y);
        state.rowPointers[y] =
            channels == 4 ? state.rows.data() + target * rowBytes : state.out->bits.data() + target * rowBytes;
    }
    png_read_image(png, state.rowPointers.data());
    png_read_end(png, nullptr);
    return true;
}

struct PngWrite
{
    std::vector<std::uint8_t>* out;
    std::vector<std::uint8_t> rows;
    std::vector<png_bytep> rowPointers;
};

// Adds each piece libpng hands over to the end of the vector given as its I/O pointer.
void WriteBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Needed although it does nothing: given a null flush function, libpng would use its default,
// which treats the I/O pointer as a FILE.
void FlushNothing(png_structp) {}

bool WriteFrom(png_structp png, png_infop info, const ZelRawImage& image, PngWrite& state)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, state.out, WriteBytes, FlushNothing);
    const bool alpha = !image.alpha.empty();
    png_set_IHDR(png, info, image.width, image.height, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The image stores blue first and PNG stores red first, so libpng swaps them as it writes.
    png_set_bgr(png);
    const std::size_t channels = alpha ? 4 : 3;
    const std::size_t rowBytes = std::size_t(image.width) * channels;
    state.rowPointers.resize(image.height);
    // libpng wants colour and alpha together, so they are interleaved in a copy; without alpha the
    // image rows are used directly.
    if (alpha)
    {
        state.rows.resize(rowBytes * image.height);
        for (std::size_t i = 0, n = std::size_t(image.width) * image.height; i < n; ++i)
        {
            std::memcpy(&state.rows[i * 4], &image.bits[i * 3], 3);
            state.rows[i * 4 + 3] = image.alpha[i];
        }
    }
    for (std::uint32_t y = 0; y < image.height; ++y)
    {
        const std::size_t source = std::size_t(image.height - 1 - y) * rowBytes;
        // The pointers start at the last stored row, which is the top of the picture. libpng takes
        // non-const rows but copies each one before it swaps colours, so the image is not changed.
        state.rowPointers[y] =
            alpha ? state.rows.data() + source : const_cast<std::uint8_t*>(image.bits.data()) + source;
    }
    png_write_image(png, state.rowPointers.data());
    png_write_end(png, nullptr);
    return true;
}

} // namespace

bool zelDecodePng(const std::uint8_t* data, std::size_t size, ZelRawImage& out)
{
    // The length is tested first because the signature check reads eight bytes.
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Bounds the memory libpng itself may take for ancillary chunks of hostile files.
    png_set_chunk_malloc_max(png, 8u * 1024u * 1024u);
    PngRead state{{data, size, 0}, &out, {}, {}};
    const bool ok = ReadInto(png, info, state);
    // Runs after success and failure alike and frees both structs; the pixels already lie in out
    // or state.
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok)
        return false;
    // Only interlaced images with alpha get here. Their row pointers already put the bottom row
    // first, so pixels are copied in order, with no second flip.
    if (!out.alpha.empty() && !state.split)
    {
        const std::size_t pixels = std::size_t(out.width) * out.height;
        for (std::size_t i = 0; i < pixels; ++i)
        {
            std::memcpy(&out.bits[i * 3], &state.rows[i * 4], 3);
            out.alpha[i] = state.rows[i * 4 + 3];
        }
    }
    return true;
}

// Appends to whatever out already holds, and a failure part way leaves the bytes written until
// then.
bool zelEncodePng(const ZelRawImage& image, std::vector<std::uint8_t>& out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    PngWrite state{&out, {}, {}};
    const bool ok = WriteFrom(png, info, image, state);
    png_destroy_write_struct(&png, &info);
    return ok;
}
