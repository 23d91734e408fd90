/*
 * Writes a material out in two ways: as a chunk set, or as a picture file made from layer 0. Save
 * first makes sure that the pixels can be had and then leaves the writing to WriteChunkSet.
 * SaveMaterialFile needs the texture on the device, so it binds the material first if necessary,
 * reads the pixels back and hands them to an image object for encoding.
 */
#include "zelOGLMaterial.h"

#include <GL/gl.h>

#include <memory>
#include <vector>

#include "CxImage.h"
#include "zelOGLContext.h"
#include "zelOGLTexture.h"
#include "zelVideoEngine.h"

#ifndef GL_TEXTURE0_ARB
#define GL_TEXTURE0_ARB 0x84C0
#endif

using namespace zelVideoNamespace;

namespace
{

// 1 when the texture's pixels can be had: from its image, or read back from the device.
bool PixelsAvailable(CZelVTexture* texture)
{
    if (texture->GetImage() != nullptr)
        return true;
    if (auto* own = dynamic_cast<CZelVOpenGLTexture*>(texture))
        return own->CanReadBits() != 0;
    return false;
}

int ImageFormatFor(EMaterialType type)
{
    switch (type)
    {
    case ZEL_MATERIAL_BMP: return ZEL_IMAGE_FORMAT_BMP;
    case ZEL_MATERIAL_JPEG: return ZEL_IMAGE_FORMAT_JPEG;
    case ZEL_MATERIAL_PNG: return ZEL_IMAGE_FORMAT_PNG;
    case ZEL_MATERIAL_TIFF: return ZEL_IMAGE_FORMAT_TIFF;
    // Other material types have no picture format here, and SaveMaterialFile then writes nothing.
    default: return ZEL_IMAGE_FORMAT_UNKNOWN;
    }
}

} // namespace

CZelVOpenGLMaterial::CZelVOpenGLMaterial(CZelVideoEngine* engine, const CZelVMaterial* source, const zelGUID* guid)
    : CZelVMaterial(engine, source, guid)
{
}

CZelChunkSet* CZelVOpenGLMaterial::Save(int withAlpha)
{
    CZelVTexture* layer = GetTexture(0);
    if (layer == nullptr || !PixelsAvailable(layer))
        return nullptr;
    CZelVTexture* normal = GetNormalMap();
    // A normal map without pixels (zero row bytes or height) does not stop the save.
    if (normal != nullptr && normal->GetRowBytes() * normal->GetHeight() != 0 && !PixelsAvailable(normal))
        return nullptr;
    // Read-back goes through texture unit 0.
    if (auto* context = dynamic_cast<CZelVOpenGLContext*>(GetEngine()->GetContext()))
    {
        context->glActiveTextureARB_Safe(GL_TEXTURE0_ARB);
        context->glClientActiveTextureARB_Safe(GL_TEXTURE0_ARB);
    }
    return WriteChunkSet(withAlpha);
}

void CZelVOpenGLContext::SaveMaterialFile(CZelVMaterial* material, EMaterialType type, const char* path)
{
    if (material == nullptr || path == nullptr || path[0] == '\0')
        return;
    CZelVTexture* texture = material->GetTexture(0);
    if (texture == nullptr)
        return;
    if (texture->GetDeviceHandle() <= 0)
    {
        // Not on the device yet: the material is handed over and bound at once. The handle is
        // tested again below, because binding may not have produced one.
        GetEngine()->SetUnboundMaterial(material);
        GetEngine()->BindUnboundMaterials(this);
    }
    auto* own = dynamic_cast<CZelVOpenGLTexture*>(texture);
    if (own == nullptr || texture->GetDeviceHandle() <= 0)
        return;
    const int format = ImageFormatFor(type);
    if (format == ZEL_IMAGE_FORMAT_UNKNOWN)
        return;
    // Widened before multiplying, so the size is computed in size_t: 4096 row bytes by 1024 rows
    // gives 4194304.
    std::vector<unsigned char> pixels(std::size_t(texture->GetRowBytes()) * texture->GetHeight());
    if (pixels.empty() || !own->ReadBits(pixels.data()))
        return;
    // Owned here and deleted on return; pixels is declared earlier and so outlives it.
    std::unique_ptr<CxImage> image(
        GetEngine()->Internal_LoadRawBits(texture->GetWidth(), texture->GetHeight(), texture->GetBpp(), pixels.data()));
    if (image == nullptr || !image->IsValid())
        return;
    image->Save(path, format);
}
