// Small enumerations shared by the video engine's classes.
#pragma once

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
    ZEL_VTHREADING_NONE = 0,  // no locking
    ZEL_VTHREADING_SAFE = 1,  // every heap operation runs under the heap's own mutex
};
} // namespace zelVideoNamespace
