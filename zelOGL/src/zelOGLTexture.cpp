#include "zelOGLTexture.h"

#include <GL/gl.h>

#include <vector>

CZelVOpenGLTexture::CZelVOpenGLTexture(CZelVideoEngine* engine) : CZelVTexture(engine)
{
}

CZelVOpenGLTexture::~CZelVOpenGLTexture() = default;

void CZelVOpenGLTexture::GetBits(void* destination)
{
    if (destination != nullptr)
        GetImageBits(destination);
}

void CZelVOpenGLTexture::Unload()
{
    SetDeviceHandle(0);
    DeleteImage();
}

void CZelVOpenGLTexture::Copy(const CZelVTexture* source)
{
    CopyPixelsFrom(source);
}

void CZelVOpenGLTexture::EnsureBitsInMainMemory()
{
}

void CZelVOpenGLTexture::EnsureNotBitsInMainMemory()
{
}

void CZelVOpenGLTexture::EnsureAlphaChannel()
{
    MakeAlphaChannel();
}

int CZelVOpenGLTexture::Upload(CZelVOpenGLContext*, const CZelVMaterial*)
{
    if (GetDeviceHandle() > 0)
        return 1;
    if (GetImage() == nullptr || (GetBpp() != 24 && GetBpp() != 32) || GetWidth() == 0 || GetHeight() == 0)
        return 0;
    std::vector<unsigned char> bits(std::size_t(GetRowBytes()) * GetHeight());
    GetImageBits(bits.data());
    GLuint name = 0;
    glGenTextures(1, &name);
    if (name == 0)
        return 0;
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const bool alpha = GetBpp() == 32;
    glTexImage2D(GL_TEXTURE_2D, 0, alpha ? GL_RGBA : GL_RGB, GLsizei(GetWidth()), GLsizei(GetHeight()), 0,
                 alpha ? GL_BGRA : GL_BGR, GL_UNSIGNED_BYTE, bits.data());
    SetDeviceHandle(int(name));
    DeleteImage();
    return 1;
}
