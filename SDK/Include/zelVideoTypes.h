// Small enumerations and handles shared by the video engine's classes.
#pragma once

// Window-system handles pass through the engine unread: a window and its drawing surface.
typedef void* ZELHDC;
typedef void* ZELHWND;

// The primitive type a vertex list is drawn with.
enum EZelMeshType : int
{
    ZEL_MESH_POINTS = 0,
    ZEL_MESH_LINES = 1,
    ZEL_MESH_LINE_STRIP = 2,
    ZEL_MESH_WIRE_TRIANGLES = 3,
    ZEL_MESH_TRIANGLES = 4,
    ZEL_MESH_TRIANGLE_STRIP = 5,
    ZEL_MESH_TRIANGLE_FAN = 6,
    ZEL_MESH_TEXT = 7,
    ZEL_MESH_NONE = 8,
};

namespace zelVideoNamespace
{
// How a vertex heap guards itself. Mode 1 is switched on while a light map is baked on another
// thread; otherwise the heap is used from one thread at a time and does no locking.
enum EZelVThreadingMode : int
{
    ZEL_VTHREADING_NONE = 0, // no locking
    ZEL_VTHREADING_SAFE = 1, // every heap operation runs under the heap's own mutex
};

// How a material's data is stored in a stream. 6 and 7 are the TIFF and PCX decoders of the
// image library, with no detection rule of their own.
enum EMaterialType : int
{
    ZEL_MATERIAL_DETECT = 0,
    ZEL_MATERIAL_IMAGE = 1, // any image the image library decodes
    ZEL_MATERIAL_3DF = 2,
    ZEL_MATERIAL_BMP = 3,
    ZEL_MATERIAL_JPEG = 4,
    ZEL_MATERIAL_PNG = 5,
    ZEL_MATERIAL_TIFF = 6,
    ZEL_MATERIAL_PCX = 7,
    ZEL_MATERIAL_TGA = 8,
    ZEL_MATERIAL_BITMAP = 9, // the first 4 bytes: the id of a bitmap registered with the image library
    ZEL_MATERIAL_ZEL = 10,   // the material chunk format
    ZEL_MATERIAL_NONE = 11,  // an empty material that reads nothing
};

// How a model is stored in a stream.
enum EModelType : int
{
    ZEL_MODEL_DETECT = 0,
    ZEL_MODEL_UNKNOWN = 1, // only plug-ins can read it
    ZEL_MODEL_EMPTY = 2,
    ZEL_MODEL_VRML = 3,
    ZEL_MODEL_3DS = 4,
    ZEL_MODEL_ZEL = 5,
};

// The built-in shader program pairs.
enum EDefaultShaderType : int
{
    ZEL_SHADER_DEFAULT = 0, // bump-mapped lighting
    ZEL_SHADER_CUBE_REFLECTION = 1,
    ZEL_SHADER_PLANAR_REFLECTION = 2,
    ZEL_SHADER_SIMPLE_TEXTURING = 3,
    ZEL_SHADER_SOFT_SHADOW = 4, // depth pass
    ZEL_SHADER_SHADOW_TERM = 5, // off-screen soft shadow
};

enum EMaterialMode : int
{
    ZEL_MATERIAL_MODE_NORMAL = 0,
    ZEL_MATERIAL_MODE_ENV_MIRROR = 1,     // cube-map reflection
    ZEL_MATERIAL_MODE_PERFECT_MIRROR = 2, // planar reflection
};

// Accepted by font loading for the callers' sake; every font is read from the font chunk format.
enum EFontType : int
{
    ZEL_FONT_DEFAULT = 0,
};
} // namespace zelVideoNamespace
