/*
 * Keeps a texture's pixels in either of two places, a main-memory image or a GL texture named by
 * the device handle, and moves them between the two. Upload turns the image into a GL texture and
 * drops the image; EnsureBitsInMainMemory reads the pixels back into an image, and Unload gives up
 * both. Readers take the image first and ask GL only when there is none. GL work is done only
 * while the calling thread has a current GLX context, and transfers run under a guard that puts
 * the touched GL state back.
 */
#include "zelOGLTexture.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glx.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "CxImage.h"
#include "zelOGLContext.h"
#include "zelVMaterial.h"
#include "zelVideoEngine.h"

#ifndef GL_BGR_EXT
#define GL_BGR_EXT 0x80E0
#define GL_BGRA_EXT 0x80E1
#endif
#ifndef GL_GENERATE_MIPMAP
#define GL_GENERATE_MIPMAP 0x8191
#endif
#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#endif

namespace
{

// Restores the 2D texture binding of the active unit and the pixel-store alignments on leaving,
// so reading or uploading a texture leaves the context's GL state as it found it.
class TextureStateGuard
{
public:
    TextureStateGuard()
    {
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &m_nBinding);
        glGetIntegerv(GL_PACK_ALIGNMENT, &m_nPack);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &m_nUnpack);
        // Rows in the pixel buffers are tight. A 24-bit row 5 pixels wide takes 15 bytes, but
        // under GL's initial alignment of 4 GL would step 16 and run past the buffer's end.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
    ~TextureStateGuard()
    {
        // The binding goes back to whichever unit is active now, so code under the guard must not
        // switch the active texture unit.
        glBindTexture(GL_TEXTURE_2D, GLuint(m_nBinding));
        glPixelStorei(GL_PACK_ALIGNMENT, m_nPack);
        glPixelStorei(GL_UNPACK_ALIGNMENT, m_nUnpack);
    }
    TextureStateGuard(const TextureStateGuard&) = delete;
    TextureStateGuard& operator=(const TextureStateGuard&) = delete;

private:
    GLint m_nBinding = 0;
    GLint m_nPack = 4;
    GLint m_nUnpack = 4;
};

bool IsPowerOfTwo(ZELDWORD side)
{
    // Subtracting 1 flips the lowest set bit and those below it: 64 & 63 is 0, while 48 & 47
    // leaves 32. Zero would pass the mask test and is excluded first.
    return side != 0 && (side & (side - 1)) == 0;
}

bool HaveGLContext()
{
    return glXGetCurrentContext() != nullptr;
}

} // namespace

CZelVOpenGLTexture::CZelVOpenGLTexture(CZelVideoEngine* engine) : CZelVTexture(engine) {}

CZelVOpenGLTexture::~CZelVOpenGLTexture()
{
    // Has to happen here: once the base destructor runs, a virtual call no longer reaches this
    // class's Unload and the GL name would stay behind.
    Unload();
}

int CZelVOpenGLTexture::CanReadBits() const
{
    // An existing image decides alone; the device copy is not consulted even when the image is
    // invalid.
    if (GetImage() != nullptr)
        return GetImage()->IsValid() && (GetBpp() == 24 || GetBpp() == 32) ? 1 : 0;
    // The order matters: glIsTexture is a GL call and may run only after HaveGLContext has
    // answered yes.
    return GetDeviceHandle() > 0 && (GetBpp() == 24 || GetBpp() == 32) && GetWidth() > 0 && GetHeight() > 0 &&
                   HaveGLContext() && glIsTexture(GLuint(GetDeviceHandle()))
               ? 1
               : 0;
}

int CZelVOpenGLTexture::ReadDeviceBits(void* destination) const
{
    // With an image present this checks the image and not the GL name, so callers come here only
    // when there is no image.
    if (!CanReadBits())
        return 0;
    const GLenum format = GetBpp() == 32 ? GL_BGRA_EXT : GL_BGR_EXT;
    const std::size_t step = GetBpp() / 8;
    // Must be built before the bind below, or it would save this texture as the binding to
    // restore.
    TextureStateGuard guard;
    glBindTexture(GL_TEXTURE_2D, GLuint(GetDeviceHandle()));
    GLint width = 0;
    GLint height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    if (width <= 0 || height <= 0)
        return 0;
    if (ZELDWORD(width) == GetWidth() && ZELDWORD(height) == GetHeight())
    {
        glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, destination);
        return 1;
    }
    // The device copy is not the size the texture states: take the overlap, zeros elsewhere,
    // and never write past the caller's width × height buffer.
    std::vector<unsigned char> device(std::size_t(width) * std::size_t(height) * step);
    glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, device.data());
    auto* out = static_cast<unsigned char*>(destination);
    std::memset(out, 0, std::size_t(GetWidth()) * GetHeight() * step);
    const std::size_t columns = std::min<std::size_t>(GetWidth(), std::size_t(width));
    const std::size_t rows = std::min<std::size_t>(GetHeight(), std::size_t(height));
    // Each side has its own row step. For a 24-bit texture stated as 4 × 4 with a 2 × 8 device
    // copy, 4 rows of 6 bytes are copied, read every 6 bytes and written every 12.
    for (std::size_t y = 0; y < rows; ++y)
        std::memcpy(out + y * GetWidth() * step, device.data() + y * std::size_t(width) * step, columns * step);
    return 1;
}

int CZelVOpenGLTexture::ReadBits(void* destination)
{
    if (destination == nullptr)
        return 0;
    if (GetImage() != nullptr)
        return GetImageBits(destination) && GetImage()->IsValid() && (GetBpp() == 24 || GetBpp() == 32) ? 1 : 0;
    return ReadDeviceBits(destination);
}

void CZelVOpenGLTexture::GetBits(void* destination)
{
    ReadBits(destination);
}

void CZelVOpenGLTexture::Unload()
{
    if (GetDeviceHandle() > 0 && HaveGLContext())
    {
        const GLuint name = GLuint(GetDeviceHandle());
        glDeleteTextures(1, &name);
    }
    // A zero handle makes a second Unload, such as the destructor's after an explicit one, delete
    // no name twice.
    SetDeviceHandle(0);
    DeleteImage();
}

void CZelVOpenGLTexture::Copy(const CZelVTexture* source)
{
    CopyPixelsFrom(source);
}

void CZelVOpenGLTexture::EnsureBitsInMainMemory()
{
    if (GetImage() != nullptr || GetDeviceHandle() <= 0)
        return;
    std::vector<unsigned char> pixels(std::size_t(GetRowBytes()) * GetHeight());
    // A side of 0 gives an empty buffer. After a failed read no image is set, since its zeros
    // would pass for real pixels.
    if (pixels.empty() || !ReadDeviceBits(pixels.data()))
        return;
    SetImage(CZelVideoEngine::LoadRawBitsImage(GetWidth(), GetHeight(), GetBpp(), pixels.data()));
}

void CZelVOpenGLTexture::EnsureNotBitsInMainMemory()
{
    // Without a device copy the image is the only holder of the pixels, so it stays.
    if (GetImage() != nullptr && GetDeviceHandle() > 0)
        DeleteImage();
}

void CZelVOpenGLTexture::EnsureAlphaChannel()
{
    // Pixels that cannot be had would turn into a transparent black texture.
    if (GetBpp() != 24 || !CanReadBits())
        return;
    MakeAlphaChannel();
}

int CZelVOpenGLTexture::Upload(CZelVOpenGLContext* context, const CZelVMaterial* material)
{
    // Filtering and mipmaps are chosen once, at the first upload; a call with another material
    // changes nothing while the handle lasts.
    if (GetDeviceHandle() > 0)
        return 1;
    if (GetImage() == nullptr || (GetBpp() != 24 && GetBpp() != 32) || GetWidth() == 0 || GetHeight() == 0 ||
        !HaveGLContext())
        return 0;
    std::vector<unsigned char> bits(std::size_t(GetRowBytes()) * GetHeight());
    if (!ReadBits(bits.data()))
        return 0;

    const bool wanted = (GetFlags() & kFlagNormalMap) == 0 && material != nullptr && material->GetAllowMipmapping();
    const bool mipmaps = wanted && (context == nullptr || context->GetMipmappingSetting());
    TextureStateGuard guard;
    GLuint name = 0;
    glGenTextures(1, &name);
    if (name == 0)
        return 0;
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    if (mipmaps)
    {
        // This filter needs a complete mipmap chain, without which GL treats the texture as
        // incomplete. Both ways of filling the levels below exist for that.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        if (context != nullptr && context->GetAnisotropicSetting() &&
            context->IsGLExtensionSupported("GL_EXT_texture_filter_anisotropic"))
        {
            GLfloat maximum = 0.0f;
            glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maximum);
            if (maximum > 0.0f)
                glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, maximum);
        }
    }
    else
    {
        // GL's initial minifying filter uses mipmaps, so a texture with level 0 alone must be
        // given another one to be usable.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    const bool alpha = GetBpp() == 32;
    const GLint components = alpha ? 4 : 3;
    const GLenum format = alpha ? GL_BGRA_EXT : GL_BGR_EXT;
    // gluBuild2DMipmaps scales a side that is not a power of two and replaces level 0 with the
    // scaled image, so read-back would no longer give the texture's pixels: such textures (raw
    // pixels of any size) let GL derive the chain from level 0 instead.
    const bool powerOfTwo = IsPowerOfTwo(GetWidth()) && IsPowerOfTwo(GetHeight());
    // Set before glTexImage2D, because GL derives the chain at the moment level 0 is specified. A
    // 100 × 64 texture goes this way, a 256 × 64 one through gluBuild2DMipmaps.
    if (mipmaps && !powerOfTwo)
        glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    glTexImage2D(GL_TEXTURE_2D, 0, components, GLsizei(GetWidth()), GLsizei(GetHeight()), 0, format, GL_UNSIGNED_BYTE,
                 bits.data());
    if (mipmaps && powerOfTwo)
        gluBuild2DMipmaps(GL_TEXTURE_2D, components, GLint(GetWidth()), GLint(GetHeight()), format, GL_UNSIGNED_BYTE,
                          bits.data());
    SetDeviceHandle(int(name));
    DeleteImage();
    return 1;
}
