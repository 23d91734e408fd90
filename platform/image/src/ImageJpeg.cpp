// JPEG through libjpeg. Its errors arrive in error_exit, which jumps back to the reader; the
// state that must survive the jump lives in the caller's objects.
#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "ImageCodecs.h"

namespace
{

// Decodes and encodes JPEG in two layers. The outer functions own the libjpeg struct, the error
// manager and the buffers, and destroy the libjpeg struct whether the work succeeded or not. The
// inner ones, ReadInto and WriteFrom, call setjmp before any libjpeg call, so a later error lands
// there and becomes a false return. ErrorExit casts libjpeg's error pointer back to JpegError,
// which works only while manager stays the first member.
struct JpegError
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return. The jump needs a buffer filled by setjmp in a
// function that is still running.
[[noreturn]] void ErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void NoMessage(j_common_ptr) {}
// libjpeg sends data warnings and trace messages here; they neither print nor stop the work.
void NoEmit(j_common_ptr, int) {}

// The error manager of every decode and encode: errors jump back to the caller, messages are dropped.
jpeg_error_mgr* QuietErrors(JpegError& error)
{
    jpeg_error_mgr* manager = jpeg_std_error(&error.manager);
    manager->error_exit = ErrorExit;
    manager->output_message = NoMessage;
    manager->emit_message = NoEmit;
    return manager;
}

// Held by zelDecodeJpeg, outside the function that calls setjmp, so that row is still destroyed
// normally after a jump.
struct JpegRead
{
    ZelRawImage* out;
    std::vector<std::uint8_t> row;
};

bool ReadInto(jpeg_decompress_struct& cinfo, JpegError& error, const std::uint8_t* data, std::size_t size,
              JpegRead& state)
{
    if (setjmp(error.jump))
        return false;
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK)
        return false;
    // Refuses the size before jpeg_start_decompress sets up its working memory.
    if (!zelImageSizeAllowed(cinfo.image_width, cinfo.image_height))
        return false;
    // libjpeg turns YCCK into CMYK but neither of them into RGB, so four-ink files are read as
    // CMYK and converted in the loop below.
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const std::uint32_t width = cinfo.output_width;
    const std::uint32_t height = cinfo.output_height;
    const int components = cinfo.output_components;
    if ((components != 3 && components != 4) || !zelImageAllocate(*state.out, width, height, false))
        return false;
    state.row.resize(std::size_t(width) * components);
    while (cinfo.output_scanline < height)
    {
        JSAMPROW row = state.row.data();
        // Taken before the read, because jpeg_read_scanlines advances output_scanline.
        const std::uint32_t y = cinfo.output_scanline;
        // Reading no line counts as failure; otherwise the loop could repeat without progress.
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1)
            return false;
        std::uint8_t* target = state.out->bits.data() + std::size_t(height - 1 - y) * width * 3;
        for (std::uint32_t x = 0; x < width; ++x)
        {
            const std::uint8_t* p = &state.row[std::size_t(x) * components];
            if (components == 3)
            {
                target[x * 3 + 0] = p[2];
                target[x * 3 + 1] = p[1];
                target[x * 3 + 2] = p[0];
            }
            else
            {
                // Adobe writes CMYK inverted: colour = ink × black / 255.
                target[x * 3 + 0] = static_cast<std::uint8_t>(p[2] * p[3] / 255);
                target[x * 3 + 1] = static_cast<std::uint8_t>(p[1] * p[3] / 255);
                target[x * 3 + 2] = static_cast<std::uint8_t>(p[0] * p[3] / 255);
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

struct JpegWrite
{
    // A null buffer of size 0 makes jpeg_mem_dest allocate its own, which zelEncodeJpeg must free.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<std::uint8_t> row;
};

// Compresses the colour rows only; the alpha plane is not read.
bool WriteFrom(jpeg_compress_struct& cinfo, JpegError& error, const ZelRawImage& image, JpegWrite& state)
{
    if (setjmp(error.jump))
        return false;
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &state.buffer, &state.size);
    cinfo.image_width = image.width;
    cinfo.image_height = image.height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set before; they also reset the quality,
    // so that is set after.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    state.row.resize(std::size_t(image.width) * 3);
    while (cinfo.next_scanline < image.height)
    {
        // next_scanline counts from the top and the image from the bottom, so the first line comes
        // from the last stored row.
        const std::uint8_t* source =
            image.bits.data() + std::size_t(image.height - 1 - cinfo.next_scanline) * image.width * 3;
        for (std::uint32_t x = 0; x < image.width; ++x)
        {
            state.row[x * 3 + 0] = source[x * 3 + 2];
            state.row[x * 3 + 1] = source[x * 3 + 1];
            state.row[x * 3 + 2] = source[x * 3 + 0];
        }
        JSAMPROW row = state.row.data();
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

} // namespace

bool zelDecodeJpeg(const std::uint8_t* data, std::size_t size, ZelRawImage& out)
{
    if (size < 4)
        return false;
    jpeg_decompress_struct cinfo;
    JpegError error;
    // Zeroing leaves the memory manager pointer null, so the destroy call does nothing if creation
    // fails early. It must come before err is set.
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = QuietErrors(error);
    JpegRead state{&out, {}};
    const bool ok = ReadInto(cinfo, error, data, size, state);
    jpeg_destroy_decompress(&cinfo);
    return ok;
}

bool zelEncodeJpeg(const ZelRawImage& image, std::vector<std::uint8_t>& out)
{
    jpeg_compress_struct cinfo;
    JpegError error;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = QuietErrors(error);
    JpegWrite state;
    const bool ok = WriteFrom(cinfo, error, image, state);
    jpeg_destroy_compress(&cinfo);
    if (ok)
        out.assign(state.buffer, state.buffer + state.size);
    // jpeg_mem_dest allocates with malloc, hence free; out already has its own copy.
    std::free(state.buffer);
    return ok;
}
